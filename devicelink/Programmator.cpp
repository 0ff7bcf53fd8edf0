// The base programmer can do nothing: a programmer over a real transport overrides each operation.

#include "devicelink/Programmator.h"

// The defaults from here on leave LastFailure, Connected and PortOpened untouched, so an operation
// that is not overridden reports failure without recording a cause.
bool TProgrammator::Connect(const TNamedLine &) { return false; }
bool TProgrammator::SelectMcuIndex(const TNamedLine &, quint8) { return false; }
bool TProgrammator::Disconnect() { return false; }
bool TProgrammator::WriteApplication(const QString &) { return false; }
bool TProgrammator::WriteApplicationImage(const TApplicationImage &, const QString &) { return false; }
std::optional<TSegmentDescriptor> TProgrammator::ReadSegmentDescriptor() { return std::nullopt; }
bool TProgrammator::ReadData(const QString &) { return false; }
bool TProgrammator::WriteData(const QString &) { return false; }
bool TProgrammator::WriteDataSegment(const QByteArray &, const QString &) { return false; }
bool TProgrammator::OpenPort(const TNamedLine &) { return false; }
// PortOpened is not cleared here; an override has to do that itself, because the inherited
// IsPortOpened simply returns the flag.
bool TProgrammator::ClosePort() { return false; }
