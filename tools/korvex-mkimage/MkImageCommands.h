#pragma once
// korvex-mkimage's two commands: make an image from firmware, and show what an image holds.
// They write what the user reads to the streams given and return the exit status.

#include "firmware/FirmwareInput.h"

#include <QString>
#include <QTextStream>

enum TMkImageExit {
    ExitDone = 0,
    ExitUnsoundImage = 1,   // --info: the file is an image, but not one to write to a module
    ExitRefused = 2,        // arguments or input refused; nothing written
};

struct TMakeImageRequest {
    QString Input;
    QString Output;   // "-": standard output
    bool Force = false;
    quint16 Word2 = 0;
    TFirmwareOptions Firmware;
};

// Reports on `err`, so that an image written to standard output stays clean.
int MakeImage(const TMakeImageRequest &request, QTextStream &err);

// The image's header and whether it is sound on `out`; a file that is no image is refused on
// `err`, saying what it is where that can be told.
int ShowImageInfo(const QString &fileName, QTextStream &out, QTextStream &err);
