#pragma once
// Numbers as every message shows them, so that a value reads alike wherever it is told and a
// test can spell it out independently: counts grouped in thousands the same on every machine
// ("65,535"), bytes, words and addresses in upper-case hex padded to a fixed number of digits
// ("0A", "3256").

#include <QLocale>
#include <QString>
#include <QtGlobal>

inline QString GroupedCount(qint64 count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

// The same for a count read from a file's 64-bit field, which may exceed qint64's range.
inline QString GroupedUnsignedCount(quint64 count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(count));
}

inline QString HexDigits(quint64 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}
