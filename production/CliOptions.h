#pragma once
// The command line of korvex-cli, parsed and checked before anything touches a port or a file.

#include "editions/EditionLink.h"
#include "firmware/FirmwareArguments.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class TCliCommand { WriteApplication, ReadData, WriteData, Info, Forget, Keys };

// Which edition the run connects as, and whose settings file it reads (see CliEditionLink).
enum class TCliEdition { Korvex, Korvex2013 };

// One line's modules, as a --target names them.
struct TLineModules {
    int Port = 1;
    QList<int> Modules;              // each once, in the order given

    friend bool operator==(const TLineModules &, const TLineModules &) = default;
};

// Adds `module` to `port`'s line, the line after the others when it is new; each module once.
void AddLineTarget(QList<TLineModules> &lines, int port, int module);

struct TCliOptions {
    static constexpr int MaxDefaultJobs = 16;

    TCliCommand Command = TCliCommand::WriteApplication;
    QString FileName{};              // may hold {port} and {module}; info: may be empty
    TCliEdition Edition = TCliEdition::Korvex;
    bool Force = false;
    bool Trace = false;
    QList<int> Ports{};              // --port, in order, each once; empty: the stored port
    QList<int> Modules{0};           // --module, in order, each once
    QList<TLineModules> Lines{};     // --target, each port once; set: these instead of Ports x Modules
    bool Verify = true;              // read every write back
    bool SkipSame = false;           // write-app leaves a module that holds the image already
    bool RequireSigned = false;      // write-app: only a file signed by a trusted key
    QString ReleasesFolder{};        // info: the releases to name what a module holds; empty: the user's
    TFirmwareArgumentTexts FirmwareTexts{};   // the firmware options as given
    std::optional<quint16> Word2{};           // ... and their values, for firmware that is no image
    TFirmwareOptions Firmware{};
    int Attempts = 1;                // tries of a target that fails at the module
    int Jobs = 0;                    // line workers at once; 0: one per line, up to MaxDefaultJobs
    QString ReportFile{};            // the JSON report; empty: none; "-": standard output
    QString JUnitFile{};             // the same targets as JUnit XML; empty: none
    QString RetryReport{};           // --retry-failed: the report whose failed targets run again
    bool TakesRunFromReport = false; // --retry-failed alone: the command, file and options are the report's
    bool LineWorker = false;         // runs the modules of one line for a parent korvex-cli
    QStringList Arguments{};         // the command line as given, for the records

    // The run's lines with their modules, in order: the --target lines, or every port with every
    // module. Ports must be set unless Lines is.
    QList<TLineModules> TargetLines() const;

    // Any firmware option (--word2, --base, --section, ...): the image is to be made from firmware.
    bool FirmwareOptionsGiven() const;

    // More than one target, or anything that a run of targets leaves (a report, a JUnit file) or
    // reads (an earlier report): every target is run by a line worker and ends in a row of the
    // summary. Otherwise the one target runs in this process.
    bool IsProductionRun() const;
};

struct TCliParse {
    std::optional<TCliOptions> Options;// unset when the program should stop
    QString Output;                  // help or version text, or the usage error
    bool IsError = false;
};

TCliParse ParseCliArguments(const QStringList &arguments);
QString CliCommandName(TCliCommand command);
QString CliEditionName(TCliEdition edition);        // "2022", "2013", as --edition takes it
TEditionLink CliEditionLink(TCliEdition edition);   // how the run connects, and its settings file

// The hidden option that makes korvex-cli a line worker, and the arguments that make one run
// `line`'s modules of `options`.
inline constexpr char LineWorkerOption[] = "line-worker";
QStringList LineWorkerArguments(const TCliOptions &options, const TLineModules &line);
