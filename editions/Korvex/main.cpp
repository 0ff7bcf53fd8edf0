// Korvex, the current edition.

#include "Application.h"
#include "KorvexEdition.h"

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    return RunKorvex(application, KorvexEdition());
}
