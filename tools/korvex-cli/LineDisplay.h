#pragma once
// What a production run shows while it lasts. On a terminal, one line per serial line, redrawn
// in place: whether it waits its turn, the module it is at with the step's progress bar, and
// how many modules are done. In a log or a pipe, what each target says, prefixed with its port
// and module, as one run prints it, and each target's result as it ends.

#include "production/RunWatcher.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QTextStream>

class TLineDisplay : public IRunWatcher {
public:
    TLineDisplay(QTextStream &err, bool terminal) : Err(err), Terminal(terminal) {}

    void RunStarting(const QList<TLineModules> &lines, TRunCommand command) override;
    void Started(const TNamedLine &port, int module, int attempt) override;
    void Progress(const TNamedLine &port, int percent) override;
    void Said(const TNamedLine &port, int module, const QString &text) override;
    void AttemptFailed(const TTargetOutcome &outcome) override;
    void Finished(const TTargetOutcome &outcome) override;
    void Stopping(int signalNumber, bool atOnce) override;
    void RunEnded() override;   // leaves the cursor below the lines

private:
    struct TLine {
        TNamedLine Port{};
        int Modules = 0;
        int Module = -1;   // the module it is at; -1 between modules
        int Attempt = 1;
        int Percent = -1;
        int Done = 0;          // ended, not interrupted
        int Failed = 0;
        int Interrupted = 0;
        qsizetype AttemptsTold = 0;   // of the module it is at, in a log
        bool Begun = false;
        QString Note{};
    };

    QString Describe(const TNamedLine &port, const TLine &line) const;
    void Log(const TNamedLine &port, int module, const QString &text);
    void LogAttempts(const TTargetOutcome &outcome, TLine &line);
    void Redraw();
    TLine &LineOf(const TNamedLine &port);

    QTextStream &Err;
    const bool Terminal;
    TRunCommand Command = TRunCommand::WriteApplication;
    QMap<int, TLine> Lines;         // by row: the COM ports by number, then the network lines as named
    QHash<TNamedLine, int> Rows{};  // each line's row
    bool Drawn = false;
};
