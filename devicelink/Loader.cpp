// Plain forwarding: the loader adds no checks, messages or state beyond the binding and the
// subscriber list. Exceptions from the programmer (file errors) pass through untouched.

#include "devicelink/Loader.h"

#include "devicelink/Programmator.h"

namespace {

// The loader's handler as installed in a programmer. It has a type of its own so that a loader
// can tell its handler from another loader's: std::function cannot be compared, but it can say
// what it holds.
struct TLoaderProgress {
    TLoader *Loader;
    void operator()(TProgrammator *sender) const { Loader->ProgrammatorProgress(sender); }
};

bool installedBy(const TProgrammator &programmator, const TLoader *loader)
{
    const auto *handler = programmator.OnProgress.target<TLoaderProgress>();
    return handler && handler->Loader == loader;
}

} // namespace

TLoader::~TLoader()
{
    // The programmer outlives the loader; make sure it can never call back into a dead one.
    SetProgrammator(nullptr);
}

// A handler installed later by someone else (another loader bound to the same programmer) is
// theirs, and stays.
void TLoader::SetProgrammator(TProgrammator *programmator)
{
    if (FProgrammator && installedBy(*FProgrammator, this))
        FProgrammator->OnProgress = nullptr;
    FProgrammator = programmator;
    if (FProgrammator)
        FProgrammator->OnProgress = TLoaderProgress{this};
}

void TLoader::RequestStop()
{
    if (FProgrammator)
        FProgrammator->RequestStop();
}

void TLoader::ProgrammatorProgress(TProgrammator *)
{
    FObserver.Notify();
}

// An unbound loader answers false rather than crash; the model binds a programmer before any
// caller exists, so this only guards against misuse.
bool TLoader::Connect(const TNamedLine &line) { return FProgrammator && FProgrammator->Connect(line); }

bool TLoader::SelectMcuIndex(const TNamedLine &line, quint8 index)
{
    return FProgrammator && FProgrammator->SelectMcuIndex(line, index);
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

bool TLoader::OpenPort(const TNamedLine &line) { return FProgrammator && FProgrammator->OpenPort(line); }
bool TLoader::ClosePort() { return FProgrammator && FProgrammator->ClosePort(); }
bool TLoader::IsPortOpened() { return FProgrammator && FProgrammator->IsPortOpened(); }
bool TLoader::WriteApplicationImage(const TApplicationImage &image, const QString &label)
{
    return FProgrammator && FProgrammator->WriteApplicationImage(image, label);
}

qint64 TLoader::BytesAcknowledged() { return FProgrammator ? FProgrammator->BytesAcknowledged() : 0; }

std::optional<TLineIdentity> TLoader::OpenLine() { return FProgrammator ? FProgrammator->OpenLine() : std::nullopt; }

bool TLoader::WriteDataSegment(const QByteArray &content, const QString &label)
{
    return FProgrammator && FProgrammator->WriteDataSegment(content, label);
}

std::optional<TSegmentDescriptor> TLoader::ReadSegmentDescriptor()
{
    return FProgrammator ? FProgrammator->ReadSegmentDescriptor() : std::nullopt;
}

TDeviceFailure TLoader::LastFailure() { return FProgrammator ? FProgrammator->LastFailure : TDeviceFailure{}; }
