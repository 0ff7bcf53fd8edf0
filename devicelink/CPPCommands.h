#pragma once
// The bootloader's command set: one class per command, each placing its data and running one
// exchange (the segment-descriptor write runs two). Success means a complete reply with a
// correct CRC; no reply byte is compared with an expected value.

#include "devicelink/CPPCommand.h"

#include <array>
#include <functional>

// "C": opens the bootloader session. Its 50 data bytes carry the module that ModuleIndex
// gives, at first the chosen one (CurrentMcuIndex): byte i is (i + index) mod 256. Bootloaders
// that learn the module from Select frames alone take no module here: with ModuleIndex empty
// the data is 00 to 31 (hex) whatever is chosen. Reply: 7 bytes.
class TCPPCommandConnect : public TCPPCommand {
public:
    static constexpr quint8 Code = 0x43;
    static constexpr quint16 ReplyLength = 7;   // its bytes stay readable with GetByte after Execute
    explicit TCPPCommandConnect(TCommPortDriver *portDriver);
    bool Execute() override;

    std::function<quint8()> ModuleIndex;
};

// "I": makes module `Index` the one that answers. Reply: 2 bytes.
class TCPPCommandSelectMCUIndex : public TCPPCommand {
public:
    static constexpr quint8 Code = 0x49;
    explicit TCPPCommandSelectMCUIndex(TCommPortDriver *portDriver);
    bool Execute() override;

    quint8 Index = 0;
};

// "Q": ends the bootloader session. Reply: 2 bytes.
class TCPPCommandDisconnect : public TCPPCommand {
public:
    static constexpr quint8 Code = 0x51;
    explicit TCPPCommandDisconnect(TCommPortDriver *portDriver);
    bool Execute() override;
    // Sends the frame without waiting for the reply, for a module that was just silent for a
    // whole time-out: a second wait would double the time the user waits for nothing.
    bool SendOnly();
};

// "F": announces what the following FlashWrite frames carry. 50 data bytes of random filler,
// with the mode at position 5 and the offset at position 7. Reply: 2 bytes.
class TCPPCommandFlashInit : public TCPPCommand {
public:
    static constexpr quint8 Code = 0x46;
    static constexpr quint8 ModeDescriptor = 0;    // one 8-byte segment descriptor follows
    static constexpr quint8 ModeDataSegment = 1;   // data-segment content follows
    static constexpr quint8 ModeApplication = 2;   // application body follows, raised by Offset
    static constexpr int ModePosition = 5;
    static constexpr int OffsetPosition = 7;

    explicit TCPPCommandFlashInit(TCommPortDriver *portDriver);
    bool Execute() override;

    quint8 Mode() const { return FMode; }
    void SetMode(quint8 mode);   // values above 2 leave the mode unchanged

    quint8 Offset = 0;

private:
    quint8 FMode = ModeDescriptor;
};

// "W": carries Count bytes (1 to 50) that the caller placed with SetByte. Count 0 sends
// nothing and fails. Reply: 2 bytes.
class TCPPCommandFlashWrite : public TCPPCommand {
public:
    static constexpr quint8 Code = 0x57;
    explicit TCPPCommandFlashWrite(TCommPortDriver *portDriver);
    bool Execute() override;

    quint8 Count = 0;
};

// "P": reads the segment descriptor, four words high byte first, into Info. Word 2 is the
// size of the data segment. A failed read leaves Info as it was. Reply: 8 bytes.
class TCPPCommandReadPSEG : public TCPPCommand {
public:
    static constexpr quint8 Code = 0x50;
    static constexpr int DataSegmentSizeWord = 2;
    explicit TCPPCommandReadPSEG(TCommPortDriver *portDriver);
    bool Execute() override;

    std::array<quint16, 4> Info{};
};

// "D": reads Size bytes of the data segment; they are then data positions 0 .. Size-1, which
// Segment() gives. Call SetSize before Execute: it sizes the buffer for the reply. Reply: Size
// bytes.
class TCPPCommandReadDSEG : public TCPPCommand {
public:
    static constexpr quint8 Code = 0x44;
    using TCPPCommand::TCPPCommand;
    bool Execute() override;

    quint16 Size() const { return FSize; }
    void SetSize(quint16 size);
    QByteArray Segment() const;   // what the last read brought

private:
    quint16 FSize = 0;
};

// Writes the segment descriptor: a FlashInit in mode 0, then one 8-byte FlashWrite with the
// four Header words, high byte first. Header[3] is replaced by the CRC of the six bytes before
// it. Uses the programmer's own FlashInit and FlashWrite commands (not owned).
class TCPPCommandWritePSEG : public TCPPCommand {
public:
    explicit TCPPCommandWritePSEG(TCommPortDriver *portDriver);
    bool Execute() override;

    TCPPCommandFlashInit *FlashInit = nullptr;
    TCPPCommandFlashWrite *FlashWrite = nullptr;
    std::array<quint16, 4> Header{};
};
