#pragma once
// The current directory changed for a while: the settings file and relative paths live there.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Runs in `folder` as the current directory, then goes back.
class TCurrentDirectory {
public:
    explicit TCurrentDirectory(const QString &folder) : Previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~TCurrentDirectory() { QDir::setCurrent(Previous); }
    TCurrentDirectory(const TCurrentDirectory &) = delete;
    TCurrentDirectory &operator=(const TCurrentDirectory &) = delete;

private:
    const QString Previous;
};

// A fresh temporary folder as the current directory while it lives.
class TTemporaryCurrentDirectory {
public:
    QString filePath(const QString &name) const { return Folder.filePath(name); }

private:
    QTemporaryDir Folder;   // declared first: the directory is left before the folder goes
    TCurrentDirectory Here{Folder.path()};
};
