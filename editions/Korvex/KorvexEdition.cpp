#include "KorvexEdition.h"

#include "AboutU.h"
#include "KorvexLink.h"
#include "Loading.h"

TEdition KorvexEdition()
{
    return {
        .Link = KorvexLink(),
        .CreateLoadingPanel = [](QWidget *parent) { return new TdlgLoading(parent); },
        .CreateAboutPanel = [](QWidget *parent) { return new TdlgAbout(parent); },
    };
}
