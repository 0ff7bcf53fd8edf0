/*
 * Turns milliseconds into a text to show and a text to speak. Both share one threshold and one
 * rounding, so they agree on the time.
 */
#include "loading/Duration.h"

#include <QStringList>
#include <QTime>

#include <utility>

namespace {

// Shorter is told in tenths of a second.
constexpr qint64 ShortestWholeSecondMs = 950;

QString TenthsOfASecond(qint64 milliseconds) { return QString::number(double(milliseconds) / 1000.0, 'f', 1); }

// Rounds half up: 1499 ms gives 1 and 1500 ms gives 2.
int WholeSeconds(qint64 milliseconds) { return int((milliseconds + 500) / 1000); }

} // namespace

QString ShownDuration(qint64 milliseconds)
{
    // 949 ms is still "0.9 s"; from 950 ms tenths would round to "1.0", and WholeSeconds already
    // gives 1.
    if (milliseconds < ShortestWholeSecondMs)
        return QStringLiteral("%1 s").arg(TenthsOfASecond(milliseconds));
    return QTime(0, 0).addSecs(WholeSeconds(milliseconds)).toString(QStringLiteral("hh:mm:ss"));
}

QString SpokenDuration(qint64 milliseconds)
{
    if (milliseconds < ShortestWholeSecondMs)
        return QStringLiteral("%1 seconds").arg(TenthsOfASecond(milliseconds));
    const int seconds = WholeSeconds(milliseconds);
    // 74 seconds split into 0, 1 and 14; the zero hour is left out below. At least one second
    // remains here, so the text is not empty.
    const std::pair<int, const char *> parts[] = {
        {seconds / 3600, "hour"}, {seconds / 60 % 60, "minute"}, {seconds % 60, "second"}};
    QStringList said;
    for (const auto &[count, unit] : parts) {
        if (count > 0)
            said << QStringLiteral("%1 %2%3").arg(QString::number(count), QLatin1String(unit),
                                                  count == 1 ? QString() : QStringLiteral("s"));
    }
    return said.join(QLatin1Char(' '));
}
