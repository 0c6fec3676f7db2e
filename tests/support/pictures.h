#pragma once

// Picture files made at test time: by ImageMagick, so that the readers meet files of another
// maker's writing, and by hand where ImageMagick cannot (an orientation tag in a JPEG, a
// picture too large for its limits).
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace support {

// Quarters of the pictures below, clockwise from the top left.
inline const QColor kTopLeft{255, 0, 0};
inline const QColor kTopRight{0, 255, 0};
inline const QColor kBottomRight{255, 255, 0};
inline const QColor kBottomLeft{0, 0, 255};

// Runs ImageMagick's convert; "" when it succeeded, else what went wrong.
inline QString convert(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("convert"), arguments);
    if (!p.waitForFinished(60000))
        return QStringLiteral("convert did not run (scripts/setup installs imagemagick): ") +
               p.errorString();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("convert failed: ") +
               QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

// A picture of width x height in four flat quarters, written by ImageMagick to path in the
// format its name says, with extra options before the output (quality, orientation).
inline QString quarters(const QString& path, int width, int height, const QStringList& extra = {}) {
    const int w = width / 2, h = height / 2;
    const auto rect = [](int x0, int y0, int x1, int y1) {
        return QStringLiteral("rectangle %1,%2 %3,%4").arg(x0).arg(y0).arg(x1).arg(y1);
    };
    return convert(QStringList{QStringLiteral("-size"),
                               QStringLiteral("%1x%2").arg(width).arg(height),
                               QStringLiteral("xc:") + kTopLeft.name(), "-fill", kTopRight.name(),
                               "-draw", rect(w, 0, width - 1, h - 1), "-fill", kBottomLeft.name(),
                               "-draw", rect(0, h, w - 1, height - 1), "-fill", kBottomRight.name(),
                               "-draw", rect(w, h, width - 1, height - 1)} +
                   extra + QStringList{path});
}

// The same in memory, for pictures beyond ImageMagick's limits here (its pixel cache makes a
// 12000 x 9000 picture take seconds).
inline QImage quartersImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const int w = width / 2, h = height / 2;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb left = (y < h ? kTopLeft : kBottomLeft).rgb();
        const QRgb right = (y < h ? kTopRight : kBottomRight).rgb();
        std::fill(line, line + w, left);
        std::fill(line + w, line + width, right);
    }
    return image;
}

// jpeg with an Exif block holding only the orientation tag (1..8), right after the start mark.
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);          // big-endian, first directory at 8
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0'); // value padding
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

// jpeg with the picture size its frame header states changed to size: the data then ends long
// before the picture does.
inline QByteArray withStatedSize(QByteArray jpeg, QSize size) {
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    jpeg[sof + 5] = char(size.height() >> 8);
    jpeg[sof + 6] = char(size.height() & 0xff);
    jpeg[sof + 7] = char(size.width() >> 8);
    jpeg[sof + 8] = char(size.width() & 0xff);
    return jpeg;
}

inline quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray be32(quint32 v) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(v >> (24 - 8 * i));
    return bytes;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return be32(quint32(data.size())) + typed + be32(crc32(typed));
}

// A PNG of side x side black pixels at 1 bit a pixel: a small file (about 100 KB at 30000)
// that claims a picture of side² pixels.
inline QByteArray bombPng(int side) {
    const qsizetype row = 1 + (side + 7) / 8; // filter byte and the pixels
    const QByteArray raw(row * side, '\0');
    const QByteArray zlib = qCompress(raw, 9).mid(4); // without qCompress's length prefix
    QByteArray header = be32(quint32(side)) + be32(quint32(side));
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

// The colours near the corners of image (a tenth of its size in), clockwise from the top left.
inline QList<QColor> corners(const QImage& image) {
    const int l = image.width() / 10, t = image.height() / 10;
    const int r = image.width() - 1 - l, b = image.height() - 1 - t;
    return {image.pixelColor(l, t), image.pixelColor(r, t), image.pixelColor(r, b),
            image.pixelColor(l, b)};
}

inline QString cornersText(const QList<QColor>& colours) {
    QStringList names;
    for (const QColor& c : colours)
        names << c.name();
    return names.join(u' ');
}

// Whether colour is within a small distance of expected (lossy formats shift colours a little);
// an invalid expected colour matches anything.
inline bool near(const QColor& colour, const QColor& expected) {
    if (!expected.isValid())
        return true;
    return qAbs(colour.red() - expected.red()) + qAbs(colour.green() - expected.green()) +
               qAbs(colour.blue() - expected.blue()) <
           48;
}

// Whether each corner of image is near the expected colour (invalid: any).
inline bool cornersAre(const QImage& image, const QList<QColor>& expected) {
    const QList<QColor> seen = corners(image);
    for (int i = 0; i < 4; ++i)
        if (!near(seen[i], expected.value(i)))
            return false;
    return true;
}

} // namespace support
