#pragma once
// What makes one edition of the program: how it reaches its modules (its link, free of
// widgets and shared with korvex-cli) and the makers of the panels in which the editions
// differ (the Load panel, the About panel). Start-up builds the program from one of these;
// everything else is shared.

#include "editions/EditionLink.h"

#include <functional>

class QWidget;
class TdlgAbout;
class TdlgLoading;

struct TEdition {
    TEditionLink Link;
    // Panels are made with the host panel as parent, which owns them.
    std::function<TdlgLoading *(QWidget *parent)> CreateLoadingPanel;
    std::function<TdlgAbout *(QWidget *parent)> CreateAboutPanel;
};
