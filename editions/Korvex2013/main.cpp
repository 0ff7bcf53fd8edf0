// Korvex2013, the earlier edition. Its window reads "Korvex" like the current one; the About
// panel tells them apart.

#include "Application.h"
#include "Edition2013.h"

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex2013"));
    return RunKorvex(application, Edition2013());
}
