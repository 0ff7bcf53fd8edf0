#pragma once
// Writes application image files (.xml), the inverse of KorvexFileConverter's reading: a header
// and stored body as the hex text pieces Korvex reads. Used by korvex-mkimage and by the tests
// that need sound (or deliberately broken) images.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The XML text of an image file; the body is split into pieces of `pieceSize` bytes.
QByteArray ApplicationImageXml(const QByteArray &header, const QByteArray &storedBody, int pieceSize = 32);
