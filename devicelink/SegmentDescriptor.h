#pragma once
// What a module's program segment holds, as its segment descriptor tells it: four words, high
// byte first on the wire. Word 0 is the application body's length, word 1 the CRC-16 of the
// plain body, word 2 goes to the module as the image gives it (modules take it as the size of
// their data segment), word 3 is the CRC-16 of the six bytes before it. A module whose program
// segment was never written reads FFFF in every word.
//
// The bootloader has no command that reads the program segment itself, so this is all a host
// can learn of what a module holds, and all it can compare after an application write.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <span>

struct TSegmentDescriptor {
    std::array<quint16, 4> Words{};

    quint16 BodyLength() const { return Words[0]; }
    quint16 BodyCrc() const { return Words[1]; }
    quint16 Word2() const { return Words[2]; }
    bool CrcHolds() const;   // word 3 is the CRC of the six bytes before it
    bool IsBlank() const;    // every word FFFF: never written

    // Whether the module already holds the application `image` would leave: the same body
    // length, body CRC-16 and word 2 (the data segment's size the module was given), all the
    // descriptor tells; a descriptor whose own CRC fails matches nothing.
    bool Holds(const TSegmentDescriptor &image) const;

    // What it holds, to follow "it holds" or an image's name: "an application of 4,000 bytes,
    // CRC 3256", "an empty application", "no application" (blank), or a descriptor whose own
    // CRC does not hold, with its words.
    QString Summary() const;
    // The summary of an image about to be written, with word 2: "..., for a data segment of
    // 512 bytes (word 2)".
    QString ImageSummary() const;
    QString WordsText() const;   // "03E8 F874 0200 81F5"

    friend bool operator==(const TSegmentDescriptor &, const TSegmentDescriptor &) = default;
};

// The CRC-16 of words 0 to 2, high byte first: what word 3 of a sound descriptor holds.
quint16 DescriptorCrc(const std::array<quint16, 4> &words);

// The descriptor as it travels, written and read: its four words, high byte first.
inline constexpr int DescriptorSize = 8;
QByteArray DescriptorBytes(const std::array<quint16, 4> &words);
std::array<quint16, 4> DescriptorWords(std::span<const quint8, DescriptorSize> bytes);

// The descriptor an application write of this image header (8 bytes) leaves in the module: words
// 0 to 2 as the header gives them, word 3 the CRC of the six bytes before it (as the write
// sends it; for a sound header that is the header's own word 3).
TSegmentDescriptor DescriptorOfImage(std::span<const quint8> header);
