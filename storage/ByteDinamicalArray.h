#pragma once
// A dynamic array of bytes that knows its length: the image header and body decoded from an
// application image file.

#include <QtGlobal>

#include <initializer_list>
#include <span>
#include <vector>

class TByteDinamicalArray {
public:
    TByteDinamicalArray() = default;
    TByteDinamicalArray(std::initializer_list<quint8> bytes) : Bytes(bytes) {}

    qsizetype Length() const { return qsizetype(Bytes.size()); }
    void SetLength(qsizetype length) { Bytes.resize(size_t(length)); }   // new bytes are 0

    quint8 *Data() { return Bytes.data(); }
    const quint8 *Data() const { return Bytes.data(); }
    std::span<const quint8> View() const { return Bytes; }
    quint8 &operator[](qsizetype index) { return Bytes[size_t(index)]; }
    quint8 operator[](qsizetype index) const { return Bytes[size_t(index)]; }

    bool operator==(const TByteDinamicalArray &) const = default;

private:
    std::vector<quint8> Bytes;
};
