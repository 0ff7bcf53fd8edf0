// Named and Placed: a control of a hand-laid form given its object name, and its place, in one
// step.
#pragma once

#include <QLatin1String>
#include <QRect>

template <class Control>
Control *Named(Control *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

template <class Control>
Control *Placed(Control *control, const char *name, const QRect &geometry)
{
    Named(control, name)->setGeometry(geometry);
    return control;
}
