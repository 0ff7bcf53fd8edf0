#pragma once
// Helpers shared by the shell tests: a temporary current directory (Config.xml lives there),
// the settings file as the program writes it, and scripted dialogs. File reads, writes and the
// file size limit come from the storage tests.

#include "StorageTestSupport.h"
#include "UserDialogs.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

// A fresh temporary folder as the current directory while it lives.
class TTemporaryCurrentDirectory {
public:
    TTemporaryCurrentDirectory() : Previous(QDir::currentPath()) { QDir::setCurrent(Folder.path()); }
    ~TTemporaryCurrentDirectory() { QDir::setCurrent(Previous); }
    TTemporaryCurrentDirectory(const TTemporaryCurrentDirectory &) = delete;
    TTemporaryCurrentDirectory &operator=(const TTemporaryCurrentDirectory &) = delete;

    QString filePath(const QString &name) const { return Folder.filePath(name); }

private:
    const QString Previous;
    QTemporaryDir Folder;
};

inline QByteArray configFile(int port)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<config Application=\"TarselKorvex\" Version=\"1\">\n"
                          "  <Port>%1</Port>\n"
                          "</config>\n")
        .arg(port)
        .toUtf8();
}

// Answers the program's dialogs from a script and records what they were asked.
class TScriptedDialogs : public IUserDialogs {
public:
    QStringList FileNames;   // answers of the file dialogs, in order; none left: cancelled
    QStringList Messages;    // "text" or "text | informative text"
    bool ConfirmAnswer = false;

    std::optional<QString> OpenFileName(const QString &, const QString &) override
    {
        if (FileNames.isEmpty())
            return std::nullopt;
        return FileNames.takeFirst();
    }
    void ShowMessage(const QString &text, const QString &informativeText) override
    {
        Messages << (informativeText.isEmpty() ? text : text + QStringLiteral(" | ") + informativeText);
    }
    bool Confirm(const QString &) override { return ConfirmAnswer; }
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
