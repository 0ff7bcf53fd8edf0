#pragma once
// How long an action took, as the Load panel's status line shows it and as a screen reader
// speaks it: shown "0.4 s" under a second (where "00:00:00" would say it took no time at all)
// and "00:01:14" after; spoken "0.4 seconds" and "1 minute 14 seconds", where a screen reader
// would read "00 colon 01 colon 14".

#include <QString>
#include <QtGlobal>

QString ShownDuration(qint64 milliseconds);
QString SpokenDuration(qint64 milliseconds);
