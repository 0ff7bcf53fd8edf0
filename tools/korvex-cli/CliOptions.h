#pragma once
// The command line of korvex-cli, parsed and checked before anything touches a port or a file.

#include "editions/EditionLink.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class TCliCommand { WriteApplication, ReadData, WriteData };

// Which edition the run connects as, and whose settings file it reads (see CliEditionLink).
enum class TCliEdition { Korvex, Korvex2013 };

struct TCliOptions {
    TCliCommand Command = TCliCommand::WriteApplication;
    QString FileName;                // may hold {port} and {module}
    std::optional<int> PortNumber;   // 1..255, the first of Ports; unset: take the stored port setting
    int Module = 0;                  // 0 = main module, 1..4; the first of Modules
    TCliEdition Edition = TCliEdition::Korvex;
    bool Force = false;
    bool Trace = false;
    QList<int> Ports;                // every port given, in order, each once; empty: the stored one
    QList<int> Modules{0};           // every module given, in order, each once
    bool Verify = false;             // read every write back; on by default for a production run
    QString ReportFile;              // the JSON report of a production run; empty: none
    bool LineWorker = false;         // runs the modules of one line for a parent korvex-cli

    // More than one target, or a report: every target is run by a line worker and ends in a row
    // of the summary. Otherwise the one target runs in this process, as it always did.
    bool IsProductionRun() const { return qMax(1, int(Ports.size())) * Modules.size() > 1 || !ReportFile.isEmpty(); }
};

struct TCliParse {
    std::optional<TCliOptions> Options;   // unset when the program should stop
    QString Output;                       // help or version text, or the usage error
    bool IsError = false;
};

TCliParse ParseCliArguments(const QStringList &arguments);
QString CliCommandName(TCliCommand command);
TEditionLink CliEditionLink(TCliEdition edition);   // how the run connects, and its settings file

// The hidden option that makes korvex-cli a line worker, and the arguments that make one run
// `port`'s modules of `options`.
inline constexpr char LineWorkerOption[] = "line-worker";
QStringList LineWorkerArguments(const TCliOptions &options, int port);
