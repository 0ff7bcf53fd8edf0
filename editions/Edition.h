#pragma once
// What makes one edition of the program: its settings file and the makers of the objects in
// which the editions differ (the programmer, the Load panel with its presenter, the About
// panel). Start-up builds the program from one of these; everything else is shared.

#include <QString>

#include <functional>
#include <memory>

class ILoaderInterface;
class ILoadingViewPresenterInterface;
class QWidget;
class TComPortProgrammator;
class TdlgAbout;
class TdlgLoading;

struct TEdition {
    QString ConfigurationFile;   // the settings file, in the current directory at start-up
    std::function<std::unique_ptr<TComPortProgrammator>()> CreateProgrammator;
    // Panels are made with the host panel as parent, which owns them.
    std::function<TdlgLoading *(QWidget *parent)> CreateLoadingPanel;
    std::function<std::shared_ptr<ILoadingViewPresenterInterface>(TdlgLoading *panel,
                                                                  std::shared_ptr<ILoaderInterface> loader)>
        CreateLoadingPresenter;
    std::function<TdlgAbout *(QWidget *parent)> CreateAboutPanel;
};
