// Korvex2013, the earlier edition. Its window reads "Korvex" like the current one; the About
// panel tells them apart.

#include "editions/Korvex2013/Edition2013.h"
#include "shell/Application.h"

int main(int argc, char *argv[])
{
    return StartKorvex(argc, argv, QStringLiteral("Korvex2013"), Edition2013());
}
