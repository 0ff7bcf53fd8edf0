// Built on QFile and QSaveFile; QSaveFile writes a temporary file in the same folder and renames
// it over the target only after every byte reached the disk.

#include "FileIo.h"

#include <QFile>
#include <QSaveFile>

namespace {

[[noreturn]] void raise(const QFileDevice &file, const QString &fileName)
{
    throw EInOutError(fileName, file.errorString(), static_cast<int>(file.error()));
}

} // namespace

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        raise(file, fileName);
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise(file, fileName);
    return content;
}

void ReplaceFileContent(const QString &fileName, const QByteArray &content)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        raise(file, fileName);
    // A short write is not an error by itself; writing the rest brings out the real reason
    // (no space left, quota, I/O error) instead of a bare count mismatch.
    for (qint64 written = 0; written < content.size();) {
        const qint64 step = file.write(content.constData() + written, content.size() - written);
        if (step <= 0)
            raise(file, fileName);
        written += step;
    }
    if (!file.commit())
        raise(file, fileName);
}
