#pragma once
// The bytes an addressed input (records, ELF sections) puts at each address, gathered in input
// order and then laid out as an image body: from the base to the highest address, gaps filled.
// The bytes are kept in one array and each run of consecutive addresses as one chunk, so a
// hostile file of millions of scattered records costs a few bytes a record, not an allocation.
// Every piece is held to the body window as it is added: data past the last 32-bit address,
// below the base or widening the span past an image body is refused at once, so no span is ever
// sized that an image cannot hold.

#include "firmware/FirmwareInput.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// Where bytes come from in the input, for a refusal to point at: an ELF section (which
// --remove-section can leave out) or segment.
struct TDataOrigin {
    QString Name;
    bool IsSection = false;
};

class TMemoryImage {
public:
    // Only the addresses of options.KeptRanges are taken; the base bounds the window from below.
    TMemoryImage(TFirmwareFormat format, const TFirmwareOptions &options);

    // The problem, or empty when the bytes are in (or lie outside the ranges kept).
    QString Add(quint64 address, QByteArrayView bytes, const TDataOrigin &origin = {});

    // The body, or a problem: no data, or one address given two different bytes.
    TFirmwareRead Layout() const;

private:
    struct TChunk {
        quint32 First = 0;
        quint32 Last = 0;
        qsizetype At = 0;   // where its bytes start in FBytes
        int Origin = 0;     // index in FOrigins
    };

    QString AddKept(quint32 first, QByteArrayView bytes, int origin);
    QList<TAddressRange> MergedRanges() const;
    QString SpanProblem() const;
    QString FarAwayText(const QList<TAddressRange> &ranges, qsizetype gapAfter) const;
    QString FillBody(TFirmwareBody &body) const;

    const TFirmwareFormat FFormat;
    const TFirmwareOptions FOptions;
    std::vector<TChunk> FChunks;   // in input order
    QByteArray FBytes;
    std::vector<TDataOrigin> FOrigins;
    quint32 FLowest = 0;   // of the chunks so far, valid when there are any
    quint32 FHighest = 0;
};
