#pragma once
// What the Load panel shows, and the operations its presenter changes it through. The
// presenter owns the one status record; the view only reads it while applying it.

#include <QString>

class TStatusView {
public:
    bool Connected = false;   // as last reported by the loader, never assumed
    QString DataFileName;     // source of a data-segment write and destination of a read
    QString AppFileName;
};

// Implemented by the Load panel. The presenter holds it by a plain pointer: the panel owns the
// presenter, never the other way round.
class ILoadingViewInterface {
public:
    virtual ~ILoadingViewInterface() = default;

    virtual void ApplyStatus(const TStatusView &status) = 0;
    virtual void SetAppFileName(const QString &value) = 0;
    virtual void SetDataFileName(const QString &value) = 0;
};
