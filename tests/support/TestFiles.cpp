/*
 * Whole-file helpers that report failure only through what they return.
 */
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    // write() may only fill Qt's buffer, so flush() is needed for a full disk to give false.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
