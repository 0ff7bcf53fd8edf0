#pragma once
// The bytes an addressed input (records, ELF segments) puts at each address, gathered in input
// order and then laid out as an image body: from the base to the highest address, gaps filled.

#include "tools/firmware/FirmwareInput.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

class TMemoryImage {
public:
    // False, and nothing added, when the bytes would run past the last 32-bit address.
    bool Add(quint64 address, QByteArrayView bytes);
    bool IsEmpty() const { return FChunks.empty(); }

    // The body, or a problem that says what the input is (`format`) and gives the numbers in
    // the way: no data, one address given two different bytes, data below the base, a span
    // too long for an image body.
    TFirmwareRead Layout(TFirmwareFormat format, const TFirmwareOptions &options) const;

private:
    struct TChunk {
        quint32 First = 0;
        QByteArray Bytes;
        quint32 Last() const { return First + quint32(Bytes.size()) - 1; }
    };
    struct TConflict {
        quint32 Address = 0;
        quint8 Earlier = 0;   // in address order of the chunks, not input order
        quint8 Later = 0;
    };
    struct TMerged {
        std::vector<TChunk> Chunks;          // ascending, neither overlapping nor touching
        std::optional<TConflict> Conflict;   // the first address given two different bytes
    };

    TMerged Merged() const;

    std::vector<TChunk> FChunks;   // in input order; consecutive bytes in one chunk
};
