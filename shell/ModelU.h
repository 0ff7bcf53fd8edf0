#pragma once
// The model: the one non-visual container that creates and holds the long-lived services (the
// configuration store, the port programmer and the loader) before the first view is built, and
// takes them down in the right order at the end.
//
// The programmer is owned here and dies last. The configuration and the loader are counted
// services: the model keeps plain pointers to them, and holds one counted reference of each
// only until the main window's presenter takes it over, so that they live exactly as long as
// the presenters that use them.

#include <QString>

#include <functional>
#include <memory>

class TComPortProgrammator;
class TConfiguration;
class TLoader;

class TModelDM {
public:
    using TProgrammatorFactory = std::function<std::unique_ptr<TComPortProgrammator>()>;

    // `configurationFile` is the edition's settings file, taken in the current directory;
    // `createProgrammator` makes the edition's programmer. Without it: the current edition's.
    explicit TModelDM(const QString &configurationFile);
    TModelDM(const QString &configurationFile, const TProgrammatorFactory &createProgrammator);
    ~TModelDM();
    TModelDM(const TModelDM &) = delete;
    TModelDM &operator=(const TModelDM &) = delete;

    TLoader *Loader = nullptr;                             // not counted
    std::unique_ptr<TComPortProgrammator> Programmator;    // owned
    TConfiguration *Configuration = nullptr;               // not counted

    // The counted references for the presenters: each can be taken once; later calls give
    // what is still held, or nothing.
    std::shared_ptr<TLoader> TakeLoader();
    std::shared_ptr<TConfiguration> TakeConfiguration();

private:
    void DataModuleCreate(const QString &configurationFile, const TProgrammatorFactory &createProgrammator);
    void DataModuleDestroy();

    std::shared_ptr<TLoader> FLoaderUntilTaken;
    std::shared_ptr<TConfiguration> FConfigurationUntilTaken;
};

// The model of the running program; set while it exists.
extern TModelDM *ModelDM;
