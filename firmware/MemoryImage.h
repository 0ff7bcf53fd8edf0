#pragma once
// The bytes an addressed input (records, ELF segments) puts at each address, gathered in input
// order and then laid out as an image body: from the base to the highest address, gaps filled.
// The bytes are kept in one array and each run of consecutive addresses as one chunk, so a
// hostile file of millions of scattered records costs a few bytes a record, not an allocation.

#include "firmware/FirmwareInput.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

class TMemoryImage {
public:
    // False, and nothing added, when the bytes would run past the last 32-bit address.
    bool Add(quint64 address, QByteArrayView bytes);
    bool IsEmpty() const { return FChunks.empty(); }

    // The body, or a problem that says what the input is (`format`) and gives the numbers in
    // the way: no data, data below the base, a span too long for an image body, one address
    // given two different bytes.
    TFirmwareRead Layout(TFirmwareFormat format, const TFirmwareOptions &options) const;

private:
    struct TChunk {
        quint32 First = 0;
        quint32 Last = 0;
        qsizetype At = 0;   // where its bytes start in FBytes
    };

    QList<TAddressRange> MergedRanges() const;
    QString SpanProblem(TFirmwareFormat format, const QList<TAddressRange> &ranges, quint32 base) const;
    QString FillBody(TFirmwareFormat format, TFirmwareBody &body) const;

    std::vector<TChunk> FChunks;   // in input order
    QByteArray FBytes;
};
