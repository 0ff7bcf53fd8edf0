#pragma once
// The command line of korvex-cli, parsed and checked before anything touches a port or a file.

#include <QString>
#include <QStringList>

#include <optional>

enum class TCliCommand { WriteApplication, ReadData, WriteData };

// Whose way of connecting, and whose settings file: the current edition holds the port around
// the session and names the module in the Connect frame; the 2013 edition's Connect opens the
// port, and modules 1 to 4 are reached with a Select frame.
enum class TCliEdition { Korvex, Korvex2013 };

struct TCliOptions {
    TCliCommand Command = TCliCommand::WriteApplication;
    QString FileName;
    std::optional<int> PortNumber;   // 1..255; unset: take the stored port setting
    int Module = 0;                  // 0 = main module, 1..4
    TCliEdition Edition = TCliEdition::Korvex;
    bool Force = false;
    bool Trace = false;
};

struct TCliParse {
    std::optional<TCliOptions> Options;   // unset when the program should stop
    QString Output;                       // help or version text, or the usage error
    bool IsError = false;
};

TCliParse ParseCliArguments(const QStringList &arguments);
QString CliCommandName(TCliCommand command);
QString CliConfigurationFile(TCliEdition edition);   // the edition's settings file name
