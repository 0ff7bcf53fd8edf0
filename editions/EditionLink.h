#pragma once
// How one edition reaches its modules, without any widget: its settings file, its programmer,
// the pause before a connect, how a module is addressed and who opens and closes the port.
// The window's Load presenter and korvex-cli both take their edition's link from here, so an
// edition difference in talking to the module is written once.

#include <QString>

#include <functional>
#include <memory>

class ILoaderInterface;
class TNamedLine;
class TComPortProgrammator;

enum class TConnectSequence {
    ConnectNamesModule,      // one Connect frame whose data carries the module index
    SelectBetweenConnects,   // the main module by a plain Connect, modules 1 to 4 by Connect, Select, Connect
};

// Whether a programmer's Connect frame carries the module index under `sequence`.
constexpr bool ConnectFrameNamesModule(TConnectSequence sequence) { return sequence == TConnectSequence::ConnectNamesModule; }

enum class TPortKeeper {
    Session,        // whoever connects opens the port first and closes it after (the "Holded Port" box, a CLI run)
    Programmator,   // Connect opens the port and Disconnect closes it
};

struct TEditionLink {
    QString ConfigurationFile;   // the settings file, in the current directory at start-up
    std::function<std::unique_ptr<TComPortProgrammator>()> CreateProgrammator;
    int ConnectPauseMs = 0;      // the window's blocking pause before every connect
    TConnectSequence ConnectSequence = TConnectSequence::ConnectNamesModule;
    TPortKeeper PortKeeper = TPortKeeper::Session;

    // Reaches `module` (0 the main one, 1 to 4) on `port`. Where the session keeps the port, it
    // must be open already.
    bool ConnectToModule(ILoaderInterface &loader, const TNamedLine &port, int module) const;
    bool SessionKeepsPort() const { return PortKeeper == TPortKeeper::Session; }
};
