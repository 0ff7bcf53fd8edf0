#include "production/LineEvent.h"

#include <QJsonDocument>

namespace {

// In the order of TLineEvent::TKind, Unknown last.
const char *const KindNames[] = {"start", "progress", "traced", "attempted", "done", "unknown"};

} // namespace

QByteArray TLineEvent::Encode() const
{
    QJsonObject object{{"event", QLatin1String(KindNames[int(Kind)])}, {"module", Module}};
    switch (Kind) {
    case TKind::Start: object.insert("attempt", Attempt); break;
    case TKind::Progress: object.insert("percent", Percent); break;
    case TKind::Traced: object.insert("text", Text); break;
    case TKind::Attempted:
    case TKind::Done: object.insert("outcome", Outcome.ToJson()); break;
    case TKind::Unknown: break;
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

TLineEvent TLineEvent::Decode(const QByteArray &line, TCliCommand command)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    TLineEvent event;
    const QString kind = object.value("event").toString();
    for (int k = 0; k < int(std::size(KindNames)); ++k)
        if (kind == QLatin1String(KindNames[k]))
            event.Kind = TKind(k);
    event.Module = object.value("module").toInt();
    event.Attempt = object.value("attempt").toInt(1);
    event.Percent = object.value("percent").toInt();
    event.Text = object.value("text").toString();
    event.Outcome = TTargetOutcome::FromJson(object.value("outcome").toObject(), command);
    return event;
}
