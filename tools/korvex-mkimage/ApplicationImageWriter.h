#pragma once
// Produces application image files (.xml) from a plain firmware body: the 8-byte header with its
// CRCs, the body raised by the header's offset byte, and the hex text pieces Korvex reads.
// Used by korvex-mkimage and by the tests that need sound (or deliberately broken) images.

#include "devicelink/ApplicationImage.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

TApplicationImage BuildApplicationImage(const QByteArray &plainBody, quint16 word2);

// The XML text of an image file; the body is split into pieces of `pieceSize` bytes.
QByteArray ApplicationImageXml(const QByteArray &header, const QByteArray &storedBody, int pieceSize = 32);
