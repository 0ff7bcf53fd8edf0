// Korvex, the current edition.

#include "editions/Korvex/KorvexEdition.h"
#include "shell/Application.h"

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    return RunKorvex(application, KorvexEdition());
}
