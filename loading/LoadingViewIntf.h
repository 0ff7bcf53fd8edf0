#pragma once
// What the Load panel shows, and the operations its presenter changes it through. The
// presenter owns the one status record; the view only reads it while applying it.

#include <QString>

class TStatusView {
public:
    bool Connected = false;   // as last reported by the loader, never assumed
    QString DataFileName;     // source of a data-segment write and destination of a read
    QString AppFileName;
};

// An outcome for the line at the foot of the panel.
struct TStatusText {
    QString Shown;
    // What assistive technology reads, where it differs from what is shown (a duration shown
    // "00:01:14" is read "1 minute 14 seconds"); empty: the same.
    QString Spoken{};
    // A message box that says the same outcome speaks for it: one outcome, one utterance.
    bool SaidByABox = false;
    // The part announced as it comes, where a message box says the rest; empty: all of it.
    QString Announced{};
};

// Implemented by the Load panel. The presenter holds it by a plain pointer: the panel owns the
// presenter, never the other way round.
class ILoadingViewInterface {
public:
    virtual ~ILoadingViewInterface() = default;

    virtual void ApplyStatus(const TStatusView &status) = 0;
    virtual void SetAppFileName(const QString &value) = 0;
    virtual void SetDataFileName(const QString &value) = 0;
    // What the chosen application file holds, or why it is no sound image, shown before any write.
    virtual void SetAppFileSummary(const QString &value) = 0;
    // The line at the foot of the panel: the last outcome, with the port and the module;
    // announced to screen readers unless a message box says it.
    virtual void SetStatusText(const TStatusText &text) = 0;
    // The line under the module list: the module and the port the next Connect reaches, and
    // what it takes; told when the list takes the focus and on every choice.
    virtual void SetModuleLine(const QString &value) = 0;
    // Shows whether the port is held, where the panel has a control for it; called when the
    // port closed without the user asking (its device went away).
    virtual void SetPortHeld(bool held) = 0;
    // The name of the module chosen in the list, as the user reads it ("MAIN", "ID #2").
    virtual QString ChosenModuleName() const = 0;
};
