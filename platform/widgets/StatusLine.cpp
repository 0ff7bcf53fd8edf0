#include "platform/widgets/StatusLine.h"

#include <QAccessibleWidget>

namespace {

// What assistive technology sees of the line: a notification whose name is the sentence, after
// the line's topic where it has one.
class TStatusLineAccessible : public QAccessibleWidget {
public:
    explicit TStatusLineAccessible(QWidget *line) : QAccessibleWidget(line, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QString sentence = static_cast<const QLabel *>(widget())->text();
        const QString topic = widget()->accessibleName();
        return topic.isEmpty() ? sentence : QStringLiteral("%1: %2").arg(topic, sentence);
    }
};

QAccessibleInterface *StatusLineAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(TStatusLine::staticMetaObject.className()) && object->isWidgetType())
        return new TStatusLineAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

TStatusLine::TStatusLine(QWidget *parent) : QLabel(parent)
{
    static const bool installed = (QAccessible::installFactory(StatusLineAccessible), true);
    Q_UNUSED(installed);
    setTextFormat(Qt::PlainText);
    setVisible(false);
}

void TStatusLine::Say(const QString &sentence)
{
    setText(sentence);
    setToolTip(sentence);
    // Coming into view announces it, so a line on view already leaves it for a moment first.
    setVisible(false);
    setVisible(!sentence.isEmpty());
}
