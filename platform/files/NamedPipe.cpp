/*
 * Wraps mkfifo, which refuses a name already taken, so an existing file stays untouched.
 */
#include "platform/files/NamedPipe.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

bool MakeNamedPipe(const QString &fileName)
{
#ifdef Q_OS_UNIX
    return mkfifo(QFile::encodeName(fileName).constData(), 0600) == 0;
#else
    Q_UNUSED(fileName);
    return false;
#endif
}
