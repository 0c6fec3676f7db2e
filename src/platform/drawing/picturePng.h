#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

class QIODevice;

// Large PNGs, 16 bits a channel among them, shrunk row by row as libpng reads them: Qt's reader
// holds the whole picture, at 8 bytes a pixel for 16 bits a channel, and then scales it.
namespace platform::picture::png {

// Whether the file that begins with start (its first 33 bytes: signature and header) is a PNG
// this reader shrinks to size: opaque by its colour type, not interlaced, larger than size in
// both directions.
bool shrinks(const QByteArray& start, QSize size);

// The picture in file (read from its start), shrunk to size by averaging the area each pixel
// covers, 16 bits a channel taken to 8 as read; nullopt when it cannot be read or states more
// than maxPixels.
std::optional<QImage> readShrunk(QIODevice& file, QSize size, qint64 maxPixels);

} // namespace platform::picture::png
