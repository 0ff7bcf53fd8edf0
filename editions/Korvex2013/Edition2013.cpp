/*
 * Joins the link with two panel factories; a panel is built only when its factory is called, and a
 * non-null parent then owns it.
 */
#include "editions/Korvex2013/Edition2013.h"

#include "editions/Korvex2013/About2013.h"
#include "editions/Korvex2013/Link2013.h"
#include "editions/Korvex2013/Loading2013.h"

TEdition Edition2013()
{
    return {
        .Link = Korvex2013Link(),
        .CreateLoadingPanel = [](QWidget *parent) { return new TdlgLoading2013(parent); },
        .CreateAboutPanel = [](QWidget *parent) { return new TdlgAbout2013(parent); },
    };
}
