#pragma once
// What a screen reader is told, in order, recorded from the widgets: Qt tells assistive
// technology of a notification each time it comes into view, of the focus when a control
// takes it in the active window, of a message box as an alert when it is shown, and of each
// new value of a progress bar. Recorded this way because the offscreen platform has no
// platform accessibility: QAccessible::isActive() stays false there, and Qt passes no event
// on, not even to an update handler (QAccessible::installUpdateHandler). Link the platform's
// widget library to use it.

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

class TToldToScreenReaders : public QObject {
public:
    TToldToScreenReaders() { qApp->installEventFilter(this); }
    ~TToldToScreenReaders() override { qApp->removeEventFilter(this); }

    // "notification <name>", "focus <name>", "alert <text>", "value <n>"
    QStringList Told;

    void ListenTo(QProgressBar *bar)
    {
        connect(bar, &QProgressBar::valueChanged, this, [this](int value) { Told << QStringLiteral("value %1").arg(value); });
    }

    QStringList Notifications() const { return Told.filter(QRegularExpression(QStringLiteral("^notification "))); }
    qsizetype CountOf(const QString &told) const { return Told.count(told); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                Told << QStringLiteral("alert %1").arg(box->text());
            else if (Role(widget) == QAccessible::Notification)
                Told << QStringLiteral("notification %1").arg(Name(widget));
        } else if (event->type() == QEvent::FocusIn && widget->isActiveWindow()) {
            Told << QStringLiteral("focus %1").arg(Name(widget));
        }
        return false;
    }

private:
    static QAccessible::Role Role(QWidget *widget)
    {
        const QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(widget);
        return seen ? seen->role() : QAccessible::NoRole;
    }
    static QString Name(QWidget *widget)
    {
        const QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(widget);
        return seen ? seen->text(QAccessible::Name) : QString();
    }
};
