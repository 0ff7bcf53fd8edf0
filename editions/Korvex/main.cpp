// Korvex, the current edition.

#include "Application.h"
#include "ConfigurationU.h"

int main(int argc, char *argv[])
{
    TKorvexApplication application(argc, argv, QStringLiteral("Korvex"));
    return RunKorvex(application, QString::fromLatin1(TConfiguration::DefaultFileName));
}
