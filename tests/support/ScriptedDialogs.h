#pragma once
// The user's dialogs answered from a script; link the platform's widget library to use them.

#include "platform/widgets/UserDialogs.h"

#include <QStringList>

#include <memory>
#include <optional>

// Answers the program's dialogs from a script and records what they were asked.
class TScriptedDialogs : public IUserDialogs {
public:
    QStringList FileNames;   // answers of the file dialogs, in order; none left: cancelled
    QStringList Messages;    // "text" or "text | informative text"
    QStringList Shown;       // every dialog in order: "open <filter> <suffix>", a message, "confirm <question>"
    bool ConfirmAnswer = false;

    std::optional<QString> OpenFileName(const QString &filter, const QString &suffix) override
    {
        Shown << QStringLiteral("open %1 %2").arg(filter, suffix);
        if (FileNames.isEmpty())
            return std::nullopt;
        return FileNames.takeFirst();
    }
    void ShowMessage(const QString &text, const QString &informativeText) override
    {
        Messages << (informativeText.isEmpty() ? text : text + QStringLiteral(" | ") + informativeText);
        Shown << Messages.last();
    }
    bool Confirm(const QString &question) override
    {
        Shown << QStringLiteral("confirm ") + question;
        return ConfirmAnswer;
    }
};

// Scripted dialogs in place of the real ones while it lives.
class TInstalledDialogs {
public:
    TInstalledDialogs() { SetUserDialogs(Dialogs); }
    ~TInstalledDialogs() { SetUserDialogs(nullptr); }
    TInstalledDialogs(const TInstalledDialogs &) = delete;
    TInstalledDialogs &operator=(const TInstalledDialogs &) = delete;

    TScriptedDialogs *operator->() const { return Dialogs.get(); }

private:
    const std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
};
