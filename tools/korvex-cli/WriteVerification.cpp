#include "tools/korvex-cli/WriteVerification.h"

#include "devicelink/CPPCommands.h"
#include "devicelink/ComPortProgrammator.h"
#include "platform/CommPortDriver.h"

#include <QStringList>

namespace {

QString descriptorText(const std::array<quint16, 4> &words)
{
    QStringList shown;
    for (quint16 word : words)
        shown << QStringLiteral("%1").arg(word, 4, 16, QChar('0')).toUpper();
    return shown.join(QLatin1Char(' '));
}

QString byteText(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QChar('0')).toUpper();
}

} // namespace

QString TWriteVerification::FailedRead(TFailureStep step, const TCPPCommand &command) const
{
    TDeviceFailure failure = command.ExchangeFailure;
    failure.Step = step;
    return DescribeDeviceFailure(failure, Programmator.PortDriver->InputTimeout());
}

// WritePSEGCommand's Header holds the words as they went out: its word 3 was replaced by the
// CRC of the six bytes before it when the descriptor was sent.
QString TWriteVerification::CheckDescriptor()
{
    TCPPCommandReadPSEG &read = *Programmator.ReadPSEGCommand;
    if (!read.Execute())
        return FailedRead(TFailureStep::SegmentDescriptorRead, read);
    const std::array<quint16, 4> &written = Programmator.WritePSEGCommand->Header;
    if (read.Info == written)
        return {};
    return QStringLiteral("the descriptor reads %1, written %2").arg(descriptorText(read.Info), descriptorText(written));
}

// The module answers a data-segment read with its whole segment, so the read asks for the size
// the descriptor gives, not for the length of the file.
QString TWriteVerification::CheckDataSegment(const QByteArray &written)
{
    TCPPCommandReadPSEG &descriptor = *Programmator.ReadPSEGCommand;
    if (!descriptor.Execute())
        return FailedRead(TFailureStep::SegmentDescriptorRead, descriptor);
    const quint16 size = descriptor.Info[TCPPCommandReadPSEG::DataSegmentSizeWord];
    if (written.size() > size)
        return QStringLiteral("the file holds %1 bytes, but the data segment only %2").arg(written.size()).arg(size);
    TCPPCommandReadDSEG &segment = *Programmator.ReadDSEGCommand;
    segment.SetSize(size);
    if (!segment.Execute())
        return FailedRead(TFailureStep::DataSegmentRead, segment);
    for (qsizetype i = 0; i < written.size(); ++i) {
        const quint8 stored = segment.GetByte(int(i));
        const auto sent = quint8(written.at(i));
        if (stored != sent)
            return QStringLiteral("data byte %1 reads %2, written %3").arg(i).arg(byteText(stored), byteText(sent));
    }
    return {};
}
