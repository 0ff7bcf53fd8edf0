/*
 * Converts one event to a line of JSON and back. Encode writes only the field that belongs to the
 * kind, and Decode gives absent fields their empty or zero values. Compact JSON escapes newlines
 * inside strings, so the newline at the end is the only one and can separate events.
 */
#include "tools/korvex-cli/LineEvent.h"

#include <QJsonDocument>

namespace {

// In the order of TKind, whose value is the index. Unknown has no name here and must not be
// encoded.
const char *const KindNames[] = {"start", "progress", "said", "done"};

} // namespace

QByteArray TLineEvent::Encode() const
{
    QJsonObject object{{"event", QLatin1String(KindNames[int(Kind)])}, {"module", Module}};
    if (Kind == TKind::Progress)
        object.insert("percent", Percent);
    if (Kind == TKind::Said)
        object.insert("text", Text);
    if (Kind == TKind::Done)
        object.insert("row", Row.ToJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

TLineEvent TLineEvent::Decode(const QByteArray &line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    TLineEvent event;
    const QString kind = object.value("event").toString();
    for (int k = 0; k < int(std::size(KindNames)); ++k)
        if (kind == QLatin1String(KindNames[k]))
            event.Kind = TKind(k);
    event.Module = object.value("module").toInt();
    event.Percent = object.value("percent").toInt();
    event.Text = object.value("text").toString();
    event.Row = TTargetRow::FromJson(object.value("row").toObject());
    return event;
}
