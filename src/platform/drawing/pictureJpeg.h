#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// JPEGs shrunk row by row as libjpeg decodes them at a reduced scale: Qt's reader decodes the
// whole reduced picture first, and the shrink after it adds its own time and a buffer of that
// size. Here each row, decoded straight to the 0xffRRGGBB words the covers draw, is shrunk
// while it is still in the cache, and only the picture at the asked size is held.
namespace platform::picture::jpeg {

enum class Outcome {
    Read,    // out holds the picture
    Refused, // the data is no JPEG libjpeg can read
    NotMine, // a JPEG read elsewhere: a colour space other than YCbCr, RGB or grey (CMYK), or
             // smaller than size in a direction
};

// The JPEG in file (read from its current position to its end), decoded at the smallest eighth
// of its stored size that still covers size in both directions, each decoded row shrunk to
// size as it comes by averaging the area each pixel covers. Decoded as Qt's reader decodes by
// default (the accurate transform, smoothed chroma), so that both give the same pixels.
// Data that ends early is read as far as it goes, the rest grey, as Qt's reader does.
Outcome readShrunk(QIODevice& file, QSize size, QImage& out);

} // namespace platform::picture::jpeg
