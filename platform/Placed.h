// Placed: a control of a hand-laid form given its object name and its place in one step.
#pragma once

#include <QLatin1String>
#include <QRect>

template <class Control>
Control *Placed(Control *control, const char *name, const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}
