// Korvex, the current edition.

#include "editions/Korvex/KorvexEdition.h"
#include "shell/Application.h"

int main(int argc, char *argv[])
{
    return StartKorvex(argc, argv, QStringLiteral("Korvex"), KorvexEdition());
}
