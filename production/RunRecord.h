#pragma once
// What a run's records say about the run itself: where, by whom, when and with which command
// line, and whether a signal stopped it.

#include <QDateTime>
#include <QString>
#include <QStringList>

struct TRunRecord {
    QString Host;
    QString User;
    QDateTime Started;   // local time, with its offset from UTC
    QDateTime Ended;
    QStringList Arguments;   // the command line as given, the program first
    int Signal = 0;          // the stop signal that interrupted the run; 0: none

    // Host, user and the start, now.
    static TRunRecord Begin(const QStringList &arguments);
    void End();   // the end, now
    // The command line as a shell would take it back: arguments with spaces or quotes quoted.
    QString CommandLineText() const;
};

// "2024-05-02T14:03:11.250+02:00"
QString IsoTimeWithOffset(const QDateTime &time);
