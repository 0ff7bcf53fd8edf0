#include "platform/widgets/StatusLine.h"

#include <QAccessibleWidget>

namespace {

const char AnnouncerName[] = "announcer";

// The line as it is read again: a status bar or a label named with the sentence, with no
// children (its announcer would say the sentence a second time).
class TStatusLineAccessible : public QAccessibleWidget {
public:
    explicit TStatusLineAccessible(TStatusLine *line)
        : QAccessibleWidget(line, line->ReadAs() == TStatusLine::TReadAs::StatusBar ? QAccessible::StatusBar
                                                                                   : QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        return static_cast<const TStatusLine *>(widget())->ReadSentence();
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> found = QAccessibleWidget::relations(match);
        QWidget *control = static_cast<const TStatusLine *>(widget())->ToldOf();
        if (control && (match & QAccessible::Controller))
            found.append({QAccessible::queryAccessibleInterface(control), QAccessible::Controller});
        return found;
    }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// The announcement: a notification named as its line is.
class TAnnouncerAccessible : public QAccessibleWidget {
public:
    explicit TAnnouncerAccessible(QWidget *announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        return static_cast<const TStatusLine *>(widget()->parentWidget())->AnnouncedSentence();
    }
};

QAccessibleInterface *StatusLineAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(TStatusLine::staticMetaObject.className()))
        return new TStatusLineAccessible(static_cast<TStatusLine *>(widget));
    if (object->objectName() == QLatin1String(AnnouncerName) && qobject_cast<TStatusLine *>(widget->parentWidget()))
        return new TAnnouncerAccessible(widget);
    return nullptr;
}

} // namespace

TStatusLine::TStatusLine(QWidget *parent, TReadAs readAs)
    : QLabel(parent), FReadAs(readAs), FAnnouncer(new QWidget(this))
{
    static const bool installed = (QAccessible::installFactory(StatusLineAccessible), true);
    Q_UNUSED(installed);
    setTextFormat(Qt::PlainText);
    // Draws nothing and takes no click: it only stands for the line to assistive technology.
    FAnnouncer->setObjectName(QLatin1String(AnnouncerName));
    FAnnouncer->setAttribute(Qt::WA_TransparentForMouseEvents);
    FAnnouncer->setFocusPolicy(Qt::NoFocus);
    FAnnouncer->setVisible(false);
    setVisible(StaysOnView());
}

// A screen reader keeps what it first learnt of an object's visibility and is told later only
// that it shows: a status bar hidden at first stays invisible to it, and "read status bar"
// finds none. So the status bar is on view from the start, with nothing to draw while empty.
bool TStatusLine::StaysOnView() const { return FReadAs == TReadAs::StatusBar; }

void TStatusLine::SetToldOf(QWidget *control) { FToldOf = control; }

void TStatusLine::Say(const QString &sentence, const QString &spoken, const QString &announced)
{
    FAnnounced = announced;
    Show(sentence, spoken, true);
}

void TStatusLine::ShowQuietly(const QString &sentence, const QString &spoken)
{
    FAnnounced.clear();
    Show(sentence, spoken, false);
}

QString TStatusLine::ReadSentence() const { return WithTopic(FSpoken.isEmpty() ? text() : FSpoken); }

QString TStatusLine::AnnouncedSentence() const { return FAnnounced.isEmpty() ? ReadSentence() : WithTopic(FAnnounced); }

QString TStatusLine::WithTopic(const QString &sentence) const
{
    const QString topic = accessibleName();
    return topic.isEmpty() ? sentence : QStringLiteral("%1: %2").arg(topic, sentence);
}

// Left shown, the announcer would come into view again with the panel, and a screen reader
// would speak the old sentence as news.
void TStatusLine::hideEvent(QHideEvent *event)
{
    FAnnouncer->setVisible(false);
    QLabel::hideEvent(event);
}

void TStatusLine::Show(const QString &sentence, const QString &spoken, bool announced)
{
    FSpoken = spoken;
    setText(sentence);
    setToolTip(sentence);
    FAnnouncer->resize(size());
    // Coming into view announces it, so an announcer on view already leaves it for a moment first.
    FAnnouncer->setVisible(false);
    setVisible(StaysOnView() || !sentence.isEmpty());
    FAnnouncer->setVisible(announced && !sentence.isEmpty());
}
