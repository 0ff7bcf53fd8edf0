#pragma once
// The configuration store: one TConfig kept in an XML file in the current directory at the
// time the store is made ("Config.xml" for the current edition). A failed load leaves the
// values as they were; a failed save leaves the previous file as it was.

#include "storage/ConfigurationUIntf.h"
#include "storage/XMLOptionsSerializer.h"

#include <memory>

class TConfig : public TXMLClass {
    KORVEX_PUBLISHED(TConfig, TXMLClass)
public:
    using TXMLClass::TXMLClass;

    qint32 Port = 0;   // zero-based serial port index: 0 is COM1
};

class TConfiguration : public IConfigurationInterface {
public:
    static constexpr const char *DefaultFileName = "Config.xml";

    // A relative name is taken in the current directory now; later changes of the current
    // directory do not move the file. An absolute name is used as it is.
    explicit TConfiguration(const QString &fileName = QString::fromLatin1(DefaultFileName));

    qint32 GetPort() const override { return Config->Port; }
    void SetPort(qint32 value) override { Config->Port = value; }
    bool Save() override { return Serializer->SaveToFile(); }
    QString ErrorString() const override { return Serializer->ErrorString(); }
    bool Load() override { return Serializer->LoadFromFile(); }

    QString FilePath() const override { return Serializer->XMLFilePath; }

private:
    const std::unique_ptr<TXMLOptionsSerializer> Serializer;
    const std::unique_ptr<TConfig> Config;
};
