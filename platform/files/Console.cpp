/*
 * Answers questions about the process's surroundings: whether its output streams are terminals,
 * whether its arguments survive decoding, and who runs it. Each function asks the system afresh
 * and keeps no state.
 */
#include "platform/files/Console.h"

#include <QFile>
#include <QtGlobal>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
#else
#include <unistd.h>
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
#endif

QString ArgumentNotValidText(int argc, char **argv)
{
#ifdef _WIN32
    // The program takes its arguments from the system as UTF-16: nothing is lost on the way.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#else
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        // A byte the encoding cannot decode does not survive the round trip; in a UTF-8 locale the
        // bytes b, 0xFC, r are shown as b\xFCr.
        if (QFile::encodeName(QFile::decodeName(raw)) == raw)
            continue;
        QString shown;
        for (const char c : raw)
            shown += uchar(c) < 0x80 ? QString(QLatin1Char(c))
                                     : QStringLiteral("\\x") + QString::number(uchar(c), 16).toUpper();
        return shown;
    }
#endif
    return {};
}

#ifdef _WIN32
QString CurrentUserName()
{
    return qEnvironmentVariable("USERNAME");
}
#else
#include <pwd.h>
QString CurrentUserName()
{
    // A user id without a database entry is given as its number.
    if (const struct passwd *user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(geteuid());
}
#endif
