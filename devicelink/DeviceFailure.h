#pragma once
// Why the last device operation failed: the step it had reached, what went wrong there and one
// sentence for the user that says both and what to check. The operations themselves still
// answer with a plain success flag; this is offered beside them so that a window or the
// command line can tell the user more than "Write error".

#include <QString>

enum class TFailureStep {
    None,                    // no failure
    NotStarted,              // refused before its first step: no connection, or no open port
    OpenPort,                // opening the serial port
    ClosePort,               // closing it
    ConnectFrame,            // the Connect frame
    SelectFrame,             // the Select frame
    ImageFile,               // loading and checking the application image file
    ImageDescriptor,         // writing the image's segment descriptor
    FlashInit,               // the FlashInit frame announcing the body or the data
    BodyFrame,               // body frame Frame of Frames
    SegmentDescriptorRead,   // reading the segment descriptor
    DataSegmentRead,         // reading the data segment
    DataFile,                // reading or writing the data-segment file
    DataFrame,               // data frame Frame of Frames
    Verify,                  // reading back what a completed write left in the module
};

enum class TFailureCause {
    None,
    NotConnected,    // the operation needs a bootloader connection, and there is none
    PortNotOpen,     // the port is not open
    PortAlreadyOpen, // the port is open already and is not opened twice
    PortGone,        // the device went away during the exchange (unplugged, simulator stopped)
    PortMissing,     // the device the port name stands for does not exist, or must not be used
    PortBusy,        // another program holds the device
    PortNoPermission,
    PortOther,       // any other refusal to open; Text carries the system's reason
    WriteFailed,     // the frame could not be written to the line
    NoReply,         // nothing came back within the silence time-out
    ShortReply,      // part of the reply came, then silence
    BadCrc,          // a complete reply failed its CRC check
    TelnetOnRawLine, // a raw network line reaches a Telnet server; Reason says which address to use
    InvalidFrame,    // the request does not fit a bootloader frame; nothing was sent
    BadImage,        // the image file is missing, unreadable or breaks a rule of the format
    FileError,       // the data-segment file could not be read or written
    FileTooLarge,    // the data file holds more than the module's data segment; nothing was sent
    ReadBackDiffers, // the module reads back otherwise than written; Reason says where first
    Interrupted,     // asked to stop (RequestStop): ended before the step or frame named, which was not sent,
                     // or, with ReplyExpected set, during a long reply to it, which was left unread
};

struct TDeviceFailure {
    TFailureStep Step = TFailureStep::None;
    TFailureCause Cause = TFailureCause::None;
    int Frame = 0;    // 1-based frame number for BodyFrame and DataFrame (Interrupted: the first not sent)
    int Frames = 0;   // how many frames the transfer has
    int ReplyExpected = 0;   // bytes of the reply block (reply and CRC) the exchange waited for
    int ReplyReceived = 0;   // ... and how many of them came
    // What a failed write left in the module, decided here once for every front end: the bytes
    // of the body or data segment the module acknowledged before the failure, and whether the
    // module is now incomplete (a frame that changes it went out, and the write did not end).
    qint64 BytesAcknowledged = 0;
    bool ModuleIncomplete = false;
    // Why, in words: the operating system's own for a port or the line, where it gave any;
    // for an image or a data file, the whole sentence naming the file and what is wrong with it.
    QString Reason;
    // The address of the network line the operation ran on; empty on a local port. A lost
    // connection is told by it: the user has no adapter to check.
    QString NetworkLine;
    QString Text;     // one sentence for the user: what happened, and what to check

    bool IsFailure() const { return Cause != TFailureCause::None; }
};

// Who reads the advice at the end of a sentence: the window's user reopens the port and
// connects with its buttons; a command-line user runs the command again, which does both.
enum class TFailureAudience { Window, CommandLine };
void SetFailureAudience(TFailureAudience audience);   // once, at start-up; Window by default

// The sentence for Text, built from the other fields; `replySilenceMs` is the silence after
// which a reply was given up. Starts in lower case, so a caller can put "write-app: " before it.
QString DescribeDeviceFailure(const TDeviceFailure &failure, int replySilenceMs);
