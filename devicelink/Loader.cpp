// Plain forwarding: the loader adds no checks, messages or state beyond the binding and the
// subscriber list. Exceptions from the programmer (file errors) pass through untouched.

#include "Loader.h"

#include "Programmator.h"

TLoader::~TLoader()
{
    // The programmer outlives the loader; make sure it can never call back into a dead one.
    SetProgrammator(nullptr);
}

void TLoader::SetProgrammator(TProgrammator *programmator)
{
    if (FProgrammator)
        FProgrammator->OnProgress = nullptr;
    FProgrammator = programmator;
    if (FProgrammator)
        FProgrammator->OnProgress = [this](TProgrammator *sender) { ProgrammatorProgress(sender); };
}

void TLoader::ProgrammatorProgress(TProgrammator *)
{
    FObserver.Notify();
}

// An unbound loader answers false rather than crash; the model binds a programmer before any
// caller exists, so this only guards against misuse.
bool TLoader::Connect(int portNumber) { return FProgrammator && FProgrammator->Connect(portNumber); }

bool TLoader::SelectMcuIndex(int portNumber, quint8 index)
{
    return FProgrammator && FProgrammator->SelectMcuIndex(portNumber, index);
}

bool TLoader::Disconnect() { return FProgrammator && FProgrammator->Disconnect(); }
bool TLoader::IsConnected() { return FProgrammator && FProgrammator->IsConnected(); }

bool TLoader::WriteApplication(const QString &fileName)
{
    return FProgrammator && FProgrammator->WriteApplication(fileName);
}

int TLoader::GetProgress() { return FProgrammator ? FProgrammator->Progress : 0; }

bool TLoader::ReadData(const QString &fileName)
{
    return FProgrammator && FProgrammator->ReadData(fileName);
}

bool TLoader::WriteData(const QString &fileName)
{
    return FProgrammator && FProgrammator->WriteData(fileName);
}

bool TLoader::OpenPort(int portNumber) { return FProgrammator && FProgrammator->OpenPort(portNumber); }
bool TLoader::ClosePort() { return FProgrammator && FProgrammator->ClosePort(); }
bool TLoader::IsPortOpened() { return FProgrammator && FProgrammator->IsPortOpened(); }
TDeviceFailure TLoader::LastFailure() { return FProgrammator ? FProgrammator->LastFailure : TDeviceFailure{}; }
