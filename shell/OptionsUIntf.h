#pragma once
// The Options panel as its presenter sees it.

#include "platform/serial/ComPortDescription.h"

#include <QList>
#include <QString>

class IOptionsUInterface {
public:
    virtual ~IOptionsUInterface() = default;

    // Selects the port at index in the list (0 is COM1); an index outside the list leaves no
    // selection. Not a user pick: nothing is stored.
    virtual void SetPortIndex(int index) = 0;
    // The line under the list saying where the chosen port leads on this machine.
    virtual void SetPortDescription(const QString &text) = 0;
    // A word on the last pick or Save, under the description, announced to screen readers as
    // it comes (again when it repeats), unless a message box says the same outcome; an empty
    // one takes the word away.
    virtual void SetNotice(const QString &text, bool saidByABox = false) = 0;
    // Marks the list items of the ports that lead to a device present now, each with a few words
    // on the device, and apart those this user may not open, with the reason; every other item
    // loses its mark.
    virtual void MarkPresentPorts(const QList<TPresentComPort> &ports) = 0;
};
