/*
 * Assembles the Korvex edition from its link and two panel makers, which create no panel until
 * they are called.
 */
#include "editions/Korvex/KorvexEdition.h"

#include "editions/Korvex/KorvexLink.h"
#include "loading/Loading.h"
#include "shell/AboutU.h"

TEdition KorvexEdition()
{
    return {
        .Link = KorvexLink(),
        .CreateLoadingPanel = [](QWidget *parent) { return new TdlgLoading(parent); },
        .CreateAboutPanel = [](QWidget *parent) { return new TdlgAbout(parent); },
    };
}
