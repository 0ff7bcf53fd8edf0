// The sentences a failure is told in: what happened at which step, then what to check. They
// name the frame the way the user can find it again (with --trace, or in the simulator's log).

#include "devicelink/DeviceFailure.h"

#include "platform/files/NumberText.h"

namespace {

// One setting for the whole process, read each time a sentence is built. It has no lock, so it
// must be set before another thread can describe a failure. A sentence already stored in Text
// keeps the wording it was built with.
TFailureAudience Audience = TFailureAudience::Window;

// The argument is the window's wording and is ignored for the command line, where running the
// command again both reopens the port and connects. It is decoded as Latin-1, so callers must keep
// to that character set.
QString tryAgain(const char *inTheWindow)
{
    return Audience == TFailureAudience::CommandLine ? QStringLiteral("run the command again")
                                                     : QString::fromLatin1(inTheWindow);
}

// Gives a noun phrase without capital or full stop, because callers put it in the middle of a
// sentence, as in "stopped before the Connect frame, because ...". A new step needs a phrase that
// reads well in each of those places.
QString stepName(const TDeviceFailure &failure)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a step added without a phrase.
    switch (failure.Step) {
    case TFailureStep::None:
    case TFailureStep::NotStarted: return QStringLiteral("the operation");
    case TFailureStep::OpenPort: return QStringLiteral("opening the port");
    case TFailureStep::ClosePort: return QStringLiteral("closing the port");
    case TFailureStep::ConnectFrame: return QStringLiteral("the Connect frame");
    case TFailureStep::SelectFrame: return QStringLiteral("the Select frame");
    case TFailureStep::ImageFile: return QStringLiteral("the image file");
    case TFailureStep::ImageDescriptor: return QStringLiteral("the image descriptor");
    case TFailureStep::FlashInit: return QStringLiteral("the FlashInit frame");
    case TFailureStep::BodyFrame:
        // Frame is 1-based and is put in as it stands: Frame 3 with Frames 12 reads "body frame 3
        // of 12".
        return QStringLiteral("body frame %1 of %2").arg(QString::number(failure.Frame), QString::number(failure.Frames));
    case TFailureStep::SegmentDescriptorRead: return QStringLiteral("the segment descriptor read");
    case TFailureStep::DataSegmentRead: return QStringLiteral("the data-segment read");
    case TFailureStep::DataFile: return QStringLiteral("the data file");
    case TFailureStep::DataFrame:
        return QStringLiteral("data frame %1 of %2").arg(QString::number(failure.Frame), QString::number(failure.Frames));
    case TFailureStep::Verify: return QStringLiteral("the read-back");
    }
    // Reached only by a value outside the enumerators; the sentence then has a gap where the step
    // would be.
    return {};
}

// Whole seconds are shown as seconds and anything else stays in milliseconds, so nothing is
// rounded: 2000 gives "2 s", 1500 gives "1500 ms".
QString seconds(int milliseconds)
{
    return milliseconds % 1000 == 0 ? QStringLiteral("%1 s").arg(milliseconds / 1000)
                                    : QStringLiteral("%1 ms").arg(milliseconds);
}

// A module that never answered the first frame is usually not there at all; one that stops
// later was there a moment ago. On a network line the serial server stands between, and its
// address and its own port to the module are as much in question as the module.
QString silenceAdvice(const TDeviceFailure &failure)
{
    // Connect and Select count as first contact, where the module number itself may be wrong. At
    // later steps the module has already answered, so only power, cable and a new connection are
    // suggested.
    const bool firstFrame = failure.Step == TFailureStep::ConnectFrame || failure.Step == TFailureStep::SelectFrame;
    // Must be tested before the local wording below, which speaks of "this port" and would mislead
    // a user whose module hangs on a serial server.
    if (!failure.NetworkLine.isEmpty())
        return firstFrame ? QStringLiteral("check that the serial server at %1 serves the module's line at the right "
                                           "speed, that the module is powered, waiting in its bootloader and wired to "
                                           "that server's port, and that the module number is right")
                                .arg(failure.NetworkLine)
                          : QStringLiteral("check the serial server at %1, the module's power and the cable, then %2")
                                .arg(failure.NetworkLine, tryAgain("connect again"));
    if (firstFrame)
        return QStringLiteral("check that the module is powered, waiting in its bootloader and wired to this "
                              "port, and that the module number is right");
    return QStringLiteral("check the module's power and the cable, then ") + tryAgain("connect again");
}

// The leading space and the brackets belong to the result, so the templates place it directly
// after the word before it ("%2%3;"). An empty message then leaves neither a gap nor empty
// brackets.
QString withReason(const QString &systemMessage)
{
    return systemMessage.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(systemMessage);
}

} // namespace

void SetFailureAudience(TFailureAudience audience)
{
    Audience = audience;
}

// Builds the sentence from the cause first; the step is only a phrase inside it, and some causes
// do not use it. The result is empty for no failure. The silence time is passed in because the
// failure record does not hold it, and it appears only in the NoReply and ShortReply sentences.
QString DescribeDeviceFailure(const TDeviceFailure &failure, int replySilenceMs)
{
    const QString step = stepName(failure);
    switch (failure.Cause) {
    case TFailureCause::None:
        return {};
    case TFailureCause::NotConnected:
        return QStringLiteral("there is no bootloader connection; connect to the module first");
    case TFailureCause::PortNotOpen:
        return QStringLiteral("the port is not open; open it first");
    case TFailureCause::PortAlreadyOpen:
        return QStringLiteral("the port is open already; close it before opening another");
    case TFailureCause::PortGone:
        // A network line has no adapter to check, so a filled NetworkLine selects the wording
        // about the server. Only that wording includes Reason.
        if (!failure.NetworkLine.isEmpty())
            return QStringLiteral("the server closed the connection to %1 during %2%3; check that the serial server "
                                  "still runs, then %4")
                .arg(failure.NetworkLine, step, withReason(failure.Reason), tryAgain("open the port again"));
        // The system's words for a vanished device ("Input/output error", "Resource temporarily
        // unavailable") tell the user nothing this sentence does not.
        return QStringLiteral("the port went away during %1; check that the adapter is still plugged in "
                              "(or the simulator still runs), then %2")
            .arg(step, tryAgain("open the port again"));
    // For these causes Reason is already the whole sentence. Neither step nor advice is added, so
    // whoever records such a failure must fill Reason, or the user gets an empty text.
    case TFailureCause::PortMissing:
    case TFailureCause::PortBusy:
    case TFailureCause::PortNoPermission:
    case TFailureCause::PortOther:
    case TFailureCause::BadImage:
    case TFailureCause::FileError:
    case TFailureCause::FileTooLarge:
    case TFailureCause::ReadBackDiffers:
        return failure.Reason;
    case TFailureCause::WriteFailed:
        return QStringLiteral("%1 could not be sent%2; check the adapter and its driver")
            .arg(step, withReason(failure.Reason));
    // With 2000 ms, the Connect frame and no NetworkLine this reads "no reply from the module
    // within 2 s to the Connect frame; check that the module is powered ...".
    case TFailureCause::NoReply:
        return QStringLiteral("no reply from the module within %1 to %2; %3")
            .arg(seconds(replySilenceMs), step, silenceAdvice(failure));
    // Both counts cover the whole reply block, CRC included, so they are larger than the payload
    // alone.
    case TFailureCause::ShortReply:
        return QStringLiteral("the reply to %1 stopped after %2 of %3 bytes (nothing more came within %4); "
                              "check the cable and the line speed")
            .arg(step, QString::number(failure.ReplyReceived), QString::number(failure.ReplyExpected),
                 seconds(replySilenceMs));
    case TFailureCause::BadCrc:
        return QStringLiteral("the module answered %1, but its reply failed the CRC check; check the line "
                              "speed and that only one device drives the line")
            .arg(step);
    case TFailureCause::TelnetOnRawLine:
        return QStringLiteral("the reply to %1 came through Telnet, which a raw line does not speak: %2")
            .arg(step, failure.Reason);
    case TFailureCause::InvalidFrame:
        return QStringLiteral("%1 does not fit a bootloader frame, so nothing was sent").arg(step);
    case TFailureCause::Interrupted:
        // ReplyExpected is what tells the two interruptions apart. A stop before a frame was sent
        // must leave it at 0, or the user would be told that a reply was cut short.
        if (failure.ReplyExpected > 0)   // a long reply left unread
            return QStringLiteral("stopped during the reply to %1 (%2 of %3 bytes in), because the program was "
                                  "asked to end")
                .arg(step, GroupedCount(failure.ReplyReceived), GroupedCount(failure.ReplyExpected));
        return QStringLiteral("stopped before %1, because the program was asked to end").arg(step);
    }
    return {};
}
