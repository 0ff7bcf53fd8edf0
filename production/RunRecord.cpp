/*
 * Stamps a run's start and end and renders its times and command line as text. Begin leaves the
 * end unset until End is called.
 */
#include "production/RunRecord.h"

#include "platform/files/Console.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace {

QDateTime nowWithOffset()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Qt prints a plain local time without its offset; fixing the offset here makes the ISO text
    // carry it.
    return now.toOffsetFromUtc(now.offsetFromUtc());
}

} // namespace

TRunRecord TRunRecord::Begin(const QStringList &arguments)
{
    return {QSysInfo::machineHostName(), CurrentUserName(), nowWithOffset(), {}, arguments, 0};
}

void TRunRecord::End()
{
    Ended = nowWithOffset();
}

QString IsoTimeWithOffset(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

QString TRunRecord::CommandLineText() const
{
    // An empty argument fails this pattern and is shown as ''; don't becomes 'don'\''t'.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./{}-]+$"));
    QStringList shown;
    for (const QString &argument : Arguments) {
        if (plain.match(argument).hasMatch())
            shown << argument;
        else
            shown << QLatin1Char('\'') + QString(argument).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    }
    return shown.join(QLatin1Char(' '));
}
