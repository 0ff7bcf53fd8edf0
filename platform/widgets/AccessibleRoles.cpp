/*
 * Tells assistive technology what widgets are by marking them with dynamic properties and
 * answering Qt's requests for an accessible interface from a factory. The functions at the end set
 * a mark and install the factory on first use; ContainerAccessible then turns the role mark, or a
 * plain QFrame's shape, into a TContainerAccessible. That interface builds its child list anew at
 * each question, so a widget hidden later drops out too.
 */
#include "platform/widgets/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QVariant>

namespace {

const char RoleProperty[] = "korvexAccessibleRole";
const char HiddenProperty[] = "korvexHiddenFromAssistiveTechnology";

// The children a screen reader is shown: every child widget but the decorations and windows.
QList<QWidget *> ShownChildren(const QWidget *widget)
{
    QList<QWidget *> shown;
    for (QObject *child : widget->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control && !control->isWindow() && !HiddenFromAssistiveTechnology(control))
            shown << control;
    }
    return shown;
}

// A container whose decorations stay out of the tree.
class TContainerAccessible : public QAccessibleWidget {
public:
    TContainerAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Counting, fetching and finding share one filtered list, so their indexes agree: with a
    // hidden picture between two buttons, the count is 2 and the second button is child 1.
    int childCount() const override { return int(ShownChildren(widget()).size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = ShownChildren(widget());
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(ShownChildren(widget()).indexOf(static_cast<QWidget *>(child->object())));
    }
};

// A frame is a grouping of controls in this program, never a window's frame.
QAccessible::Role RoleOfFrame(const QFrame *frame)
{
    const int shape = frame->frameShape();
    return shape == QFrame::HLine || shape == QFrame::VLine ? QAccessible::Separator : QAccessible::Grouping;
}

QAccessibleInterface *ContainerAccessible(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Tested before the class name, so that a QFrame given a role keeps it whatever its shape.
    if (const QVariant role = object->property(RoleProperty); role.isValid())
        return new TContainerAccessible(widget, QAccessible::Role(role.toInt()));
    // Qt asks with the object's own class name first, then with its base classes', so a QLabel is
    // answered as a label before QFrame comes up.
    if (className == QLatin1String("QFrame"))
        return new TContainerAccessible(widget, RoleOfFrame(static_cast<QFrame *>(widget)));
    return nullptr;
}

void InstallOnce()
{
    static const bool installed = (QAccessible::installFactory(ContainerAccessible), true);
    Q_UNUSED(installed);
}

// Qt keeps the interface it has made for an object, so the role must be set before the widget is
// first asked about.
void GiveRole(QWidget *widget, QAccessible::Role role)
{
    InstallOnce();
    widget->setProperty(RoleProperty, int(role));
}

} // namespace

void ShowAsApplicationWindow(QWidget *window)
{
    GiveRole(window, QAccessible::Window);
}

void ShowAsBox(QWidget *box)
{
    GiveRole(box, QAccessible::Dialog);
}

void ShowAsPanel(QWidget *panel, const QString &name)
{
    GiveRole(panel, QAccessible::Grouping);
    panel->setAccessibleName(name);
}

void HideFromAssistiveTechnology(QWidget *decoration)
{
    InstallOnce();
    decoration->setProperty(HiddenProperty, true);
}

bool HiddenFromAssistiveTechnology(const QWidget *widget)
{
    return widget->property(HiddenProperty).toBool();
}
