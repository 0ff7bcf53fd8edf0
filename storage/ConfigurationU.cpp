// The store's file settings. The path is fixed at creation, in the platform's own notation.

#include "storage/ConfigurationU.h"

#include <QDir>

const TPropertyTable &TConfig::StaticPublishedProperties()
{
    static const TPropertyTable table = TPublished<TConfig>().Field("Port", &TConfig::Port);
    return table;
}

TConfiguration::TConfiguration(const QString &fileName)
    : Serializer(std::make_unique<TXMLOptionsSerializer>()), Config(TXMLClass::Create<TConfig>())
{
    Serializer->XMLFilePath = QDir::toNativeSeparators(QDir::current().absoluteFilePath(fileName));
    Serializer->ApplicationName = QStringLiteral("TarselKorvex");
    Serializer->RootNodeName = QStringLiteral("config");
    Serializer->Version = 1;
    Serializer->XMLObject = Config.get();
}
