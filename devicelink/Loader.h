#pragma once
// The loader forwards every operation unchanged to the bound programmer and turns the
// programmer's single progress callback into a broadcast to any number of subscribers.

#include "devicelink/LoaderIntf.h"
#include "devicelink/Observer.h"

class TProgrammator;

class TLoader : public ILoaderInterface {
public:
    TLoader() = default;
    ~TLoader() override;
    TLoader(const TLoader &) = delete;
    TLoader &operator=(const TLoader &) = delete;

    // Binds a programmer (not owned), or unbinds with nullptr. Only one loader is ever
    // installed in a programmer's OnProgress, and a rebind leaves the old one silent. Unbinding,
    // here or by destruction, clears OnProgress only while it still calls this loader.
    void SetProgrammator(TProgrammator *programmator);
    void ProgrammatorProgress(TProgrammator *sender);

    TObserver &Observer() { return FObserver; }
    TProgrammator *Programmator() const { return FProgrammator; }

    // Passes a stop request on to the bound programmer (TProgrammator::RequestStop): the
    // operation running now and every later one end before their next frame. Safe from a
    // signal handler, as the programmer's is; the binding is read, never changed.
    void RequestStop();

    bool Connect(const TNamedLine &line) override;
    bool SelectMcuIndex(const TNamedLine &line, quint8 index) override;
    bool Disconnect() override;
    bool IsConnected() override;
    bool WriteApplication(const QString &fileName) override;
    int GetProgress() override;
    bool ReadData(const QString &fileName) override;
    bool WriteData(const QString &fileName) override;
    bool OpenPort(const TNamedLine &line) override;
    bool ClosePort() override;
    bool IsPortOpened() override;
    bool WriteApplicationImage(const TApplicationImage &image, const QString &label) override;
    bool WriteDataSegment(const QByteArray &content, const QString &label) override;
    qint64 BytesAcknowledged() override;
    std::optional<TLineIdentity> OpenLine() override;
    std::optional<TSegmentDescriptor> ReadSegmentDescriptor() override;
    TDeviceFailure LastFailure() override;

private:
    TProgrammator *FProgrammator = nullptr;
    TObserver FObserver;
};
