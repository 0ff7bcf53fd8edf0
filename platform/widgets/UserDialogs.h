#pragma once
// The file-open dialog, the message box and the yes/no question behind one seam, so that
// presenters can be tested with scripted answers. Every call blocks until the user answers.

#include <QString>

class QWidget;
#include <memory>
#include <optional>

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    // filter in the form "Description|*.ext"; a name that does not exist yet is accepted.
    virtual std::optional<QString> OpenFileName(const QString &filter, const QString &defaultSuffix) = 0;
    virtual void ShowMessage(const QString &text, const QString &informativeText = {}) = 0;   // one OK button
    virtual bool Confirm(const QString &question) = 0;   // Yes / No; true only for Yes
};

std::shared_ptr<IUserDialogs> UserDialogs();              // the Qt dialogs unless replaced
// The window the Qt dialogs open over (centred on it, and kept above it by the desktop). Without
// one, or once it is gone, they open over the active window; while the dimming layer is up
// there may be none, and a dialog without an owner lands wherever the desktop puts it.
void SetDialogOwner(QWidget *owner);
// Tests script answers; nullptr restores the Qt ones. Either way the user is asked again
// (StopAskingTheUser is lifted): a test's next window is a program of its own.
void SetUserDialogs(std::shared_ptr<IUserDialogs> dialogs);
// Closes the Qt dialogs now waiting for the user as if cancelled (a question answered No), so
// that a program told to end does not wait for someone who may not be there.
void CancelOpenDialogs();
// From now on no dialog opens: a message goes unshown, a question is answered No and a file
// dialog is cancelled. For a program asked to end (a signal, the window closing), where nobody
// may be there to answer whatever fails on the way out. Only sets a lock-free flag, so that a
// signal handler may call it; CancelOpenDialogs closes those already open.
void StopAskingTheUser();
