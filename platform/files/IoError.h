#pragma once
// The input/output error of the platform: raised when a file the user named cannot be created,
// read or written, and carried unchanged to whoever shows it. It keeps the operating system's
// own message so the user sees the real reason (no space, no permission, ...), and the kind of
// failure (QFileDevice::FileError) for callers that branch on it.

#include <QString>
#include <stdexcept>

class EInOutError : public std::runtime_error {
public:
    EInOutError(const QString &fileName, const QString &systemMessage, int errorKind = 0)
        : std::runtime_error((fileName + QStringLiteral(": ") + systemMessage).toStdString()),
          FileName(fileName), SystemMessage(systemMessage), ErrorCode(errorKind) {}

    QString message() const { return QString::fromStdString(what()); }

    const QString FileName;
    const QString SystemMessage;
    const int ErrorCode;
};
