#pragma once
// What a run of targets is to do, as the front end planned it: the command and its file, the
// edition, the lines with their modules, how images are made of firmware and whether writes are
// read back, the attempts, jobs and reports. Production runs it as it is; it knows no command
// line.

#include "editions/EditionLink.h"
#include "firmware/FirmwareArguments.h"
#include "platform/serial/NamedLine.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class TRunCommand { WriteApplication, ReadData, WriteData, Info, Forget, Keys };

// Which edition the run connects as, and whose settings file it reads (see RunEditionLink).
enum class TRunEdition { Korvex, Korvex2013 };

// One line and its modules.
struct TLineModules {
    TNamedLine Port{};
    QList<int> Modules;              // each once, in the order given

    friend bool operator==(const TLineModules &, const TLineModules &) = default;
};

// Adds `module` to `port`'s line, the line after the others when it is new; each module once.
void AddLineTarget(QList<TLineModules> &lines, const TNamedLine &port, int module);

// An earlier report whose failed targets the run takes again, as it was read.
struct TRetrySource {
    QString File;
    QJsonObject Report;
};

struct TRunPlan {
    static constexpr int MaxDefaultJobs = 16;

    TRunCommand Command = TRunCommand::WriteApplication;
    QString FileName{};              // may hold {port} and {module}; info: may be empty
    TRunEdition Edition = TRunEdition::Korvex;
    QList<TLineModules> Lines{};     // the targets, line by line, each line once
    bool Force = false;              // read-data may replace an existing file
    bool Trace = false;              // every frame told, in hex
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
    QString RetryReport{};           // the report whose failed targets run again; empty: none
    std::optional<TRetrySource> Retry{};   // ... as read; set whenever RetryReport is
    QStringList Arguments{};         // the command line as given, for the records

    // Any firmware option (--word2, --base, --section, ...): the image is to be made from firmware.
    bool FirmwareOptionsGiven() const { return !FirmwareTexts.IsEmpty(); }
};

QString RunCommandName(TRunCommand command);                        // "write-app", "info", ...
std::optional<TRunCommand> RunCommandNamed(const QString &name);    // ... and back
QString RunEditionName(TRunEdition edition);        // "2022", "2013"
TEditionLink RunEditionLink(TRunEdition edition);   // how the run connects, and its settings file
