#pragma once
// Application image files written for a test; link the image writer and the simulator to use
// them.

#include "platform/files/FileIo.h"
#include "devicelink/ApplicationImage.h"
#include "storage/ApplicationImageWriter.h"
#include "simulator/SimulatedTraffic.h"

#include <QString>

// An image file of the given header and stored body at `path`; gives the path back.
inline QString WriteImageFile(const QString &path, const QByteArray &header, const QByteArray &storedBody)
{
    ReplaceFileContent(path, ApplicationImageXml(header, storedBody));
    return path;
}

inline QString WriteImageFile(const QString &path, const TApplicationImage &image)
{
    return WriteImageFile(path, image.Header, image.StoredBody);
}

// The simulator's sample body of `bodySize` bytes as a sound image at `path`.
inline TApplicationImage WriteSampleImageFile(const QString &path, int bodySize, quint16 word2)
{
    const TApplicationImage image = BuildApplicationImage(SampleBody(bodySize), word2);
    WriteImageFile(path, image);
    return image;
}
