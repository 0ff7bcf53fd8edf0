#pragma once
// The stored settings as the Options panel and the loading screen see them: the serial port
// index (0 stands for COM1). Held by std::shared_ptr.

#include <QString>

class IConfigurationInterface {
public:
    virtual ~IConfigurationInterface() = default;

    virtual qint32 GetPort() const = 0;
    virtual void SetPort(qint32 value) = 0;   // in memory only; no range test
    virtual bool Save() = 0;                  // true when the file was written
    virtual bool Load() = 0;                  // true when the file was read
    virtual QString ErrorString() const = 0;
    virtual QString FilePath() const = 0;     // the settings file, as Save writes it  // why the last Save or Load failed; empty after a success
};
