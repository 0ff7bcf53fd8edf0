#pragma once
// Firmware as a developer's build produces it (Intel HEX, Motorola S-records, an ELF executable
// or a raw binary) turned into the plain body of an application image: the bytes from a base
// address to the highest address holding data, gaps filled. The format is told from the content,
// never from a file name. Knows nothing of ports, modules or widgets.

#include "storage/ImageBodyLimit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

enum class TFirmwareFormat { IntelHex, SRecord, Elf, Binary };

// Far above any firmware input: an ELF executable carries its debugging sections too.
inline constexpr qint64 FirmwareInputReadLimit = 64 * 1024 * 1024;

QString FirmwareFormatName(TFirmwareFormat format);   // "Intel HEX", "Motorola S-record", ...
std::optional<TFirmwareFormat> ParseFirmwareFormat(const QString &name);   // "hex", "srec", "elf", "bin"
// A number the user gives with the firmware (base, fill byte, word 2): decimal, or hex after
// "0x". Leading zeros are decimal, never octal: "0512" is 512. Empty when not a number up to max.
std::optional<quint32> ParseFirmwareNumber(const QString &text, quint32 max);

struct TAddressRange {
    quint32 First = 0;
    quint32 Last = 0;   // inclusive
    qint64 Size() const { return qint64(Last) - First + 1; }
    friend bool operator==(const TAddressRange &, const TAddressRange &) = default;
};

struct TFirmwareOptions {
    std::optional<quint32> Base;             // unset: the lowest address holding data
    quint8 Fill = 0xFF;                      // for the gaps between the data
    std::optional<TFirmwareFormat> Format;   // unset: decided from the content
    // An ELF executable's sections by name: only these (empty: every one that holds bytes), and
    // none of these. A build keeps EEPROM or fuse bytes in sections of their own, far from the
    // program, which the program segment never takes.
    QStringList Sections;
    QStringList RemovedSections;
    QList<TAddressRange> KeptRanges;   // only the addresses within these; empty: every address
};

struct TFirmwareBody {
    TFirmwareFormat Format = TFirmwareFormat::Binary;
    QList<TAddressRange> Ranges;   // the address ranges that hold data, ascending, merged
    quint32 Base = 0;              // address of body byte 0
    qint64 FilledBytes = 0;        // gap bytes filled with the fill byte
    QByteArray Body;               // the plain body, Base .. highest address
};

struct TFirmwareRead {
    std::optional<TFirmwareBody> Body;
    // One sentence saying what the input is and why it is refused, without the file's name and
    // without a capital or a full stop, so that a caller can put "fw.hex: " before it; empty on
    // success.
    QString Problem;
};

TFirmwareRead ReadFirmware(const QByteArray &content, const TFirmwareOptions &options);

// Whether the content is an application image file rather than what a build makes: an image
// file is XML, and HEX, S-records, ELF and binaries never begin with '<' (after a UTF-8
// byte-order mark and blanks).
bool LooksLikeImageFile(const QByteArray &content);

// What the content is by the rules ReadFirmware decides by: ELF magic, a first line that is an
// Intel HEX or S-record, else a raw binary.
TFirmwareFormat DetectFirmwareFormat(const QByteArray &content);
