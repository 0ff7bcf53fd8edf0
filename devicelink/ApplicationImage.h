#pragma once
// The checks an application image must pass before a single byte of it goes to a module, and the
// body offset the module needs to undo the stored form.
//
// Header (8 bytes, words high byte first): word 0 body length, word 1 CRC-16 of the plain body,
// word 2 passed to the module as it stands, word 3 CRC-16 of bytes 0..5. The body is stored with
// every byte raised by the offset e (mod 256): e is the sum of the header bytes mod 256, or
// ImageFallbackOffset when that sum is 0.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <span>

// Producers of image files must use the same value.
inline constexpr quint8 ImageFallbackOffset = 0xA5;
inline constexpr int ImageHeaderSize = 8;

// An image held in memory, as read from a file or made from a firmware build.
struct TApplicationImage {
    QByteArray Header;       // 8 bytes
    QByteArray StoredBody;   // the plain body raised by the offset byte
};

enum class TImageProblem { None, HeaderLength, HeaderCrc, BodyLength, BodyCrc };

struct TImageCheck {
    TImageProblem Problem = TImageProblem::None;
    quint8 Offset = 0;   // valid when Problem is None
    bool IsValid() const { return Problem == TImageProblem::None; }
};

TImageCheck CheckApplicationImage(std::span<const quint8> header, std::span<const quint8> body);
TImageCheck CheckApplicationImage(const TApplicationImage &image);
std::span<const quint8> ImageBytes(const QByteArray &bytes);   // header or body as the checks take it
quint8 ImageBodyOffset(std::span<const quint8> header);
quint16 ImageHeaderWord(std::span<const quint8> header, int word);   // word 0..3, high byte first
QString DescribeImageProblem(TImageProblem problem);

// The plain body of a stored one: every byte lowered by the offset again (mod 256).
QByteArray PlainImageBody(const QByteArray &storedBody, quint8 offset);

// The image a producer makes of a plain firmware body: the header with its CRCs (word 2 as
// given) and the body raised by the offset byte, so that CheckApplicationImage passes it.
TApplicationImage BuildApplicationImage(const QByteArray &plainBody, quint16 word2);
