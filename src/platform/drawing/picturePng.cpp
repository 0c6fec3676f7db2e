/*
 * Shrinks a large PNG while reading it, so that only one input row and the picture at the asked
 * size are held. A caller first asks shrinks() with the file's opening bytes, since the row shrink
 * needs an input no smaller than the output. readShrunk() then owns the libpng state and the
 * buffers, while decode() makes the calls that may fail and passes each row to RowShrink, which
 * writes the finished rows into the output image.
 */
#include "platform/drawing/picturePng.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureShrink.h"

#include <QIODevice>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <png.h>
#include <vector>

namespace platform::picture::png {
namespace {

// Big-endian, whatever the machine: bytes 00 00 0F A0 give 4000. The caller sees to it that four
// bytes follow at.
quint32 be32(const QByteArray& b, int at) {
    const auto* u = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

void readFrom(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<QIODevice*>(png_get_io_ptr(png));
    png_size_t got = 0;
    // A device may give fewer bytes than asked, so reading goes on until length is met; png_error
    // does not return but jumps back into decode().
    while (got < length) {
        const qint64 n = file->read(reinterpret_cast<char*>(data) + got, qint64(length - got));
        if (n <= 0)
            png_error(png, "short read");
        got += png_size_t(n);
    }
}

void warned(png_structp, png_const_charp) {}
// Said nowhere: the program says the file cannot be read.
[[noreturn]] void failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// What libpng's errors may jump over holds nothing that needs destroying: the buffers are the
// caller's.
bool decode(png_structp png, png_infop info, QSize size, qint64 maxPixels, QImage& out,
            std::vector<quint32>& row, std::unique_ptr<RowShrink>& shrink) {
    // The jump target holds only while this function runs, so header and rows are both read here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Multiplied in 64 bits, as two large sides overflow 32. Interlaced rows come in several
    // passes, which a single run down the picture cannot shrink.
    if (w == 0 || h == 0 || qint64(w) * qint64(h) > maxPixels ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    // Every kind of PNG as 8-bit B G R and a filler byte: the 0xffRRGGBB words the covers draw.
    png_set_scale_16(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Only after this does png_get_rowbytes count the conversions above; row has room for exactly
    // four bytes a pixel.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        return false;
    row.resize(w);
    shrink = std::make_unique<RowShrink>(QSize(int(w), int(h)), size,
                                         reinterpret_cast<quint32*>(out.bits()));
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
        shrink->add(row.data());
    }
    return shrink->done();
}

} // namespace

bool shrinks(const QByteArray& start, QSize size) {
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (start.size() < 33 || !start.startsWith(QByteArray(signature, 8)) ||
        start.mid(12, 4) != "IHDR" || !size.isValid() || size.isEmpty())
        return false;
    const quint32 w = be32(start, 16), h = be32(start, 20);
    const int colourType = uchar(start[25]), interlace = uchar(start[28]);
    // Grey, RGB and palette are opaque but for a tRNS chunk; grey and RGB with alpha are not.
    const bool opaque = colourType == 0 || colourType == 2 || colourType == 3;
    // For a size of 100 x 100, a picture of 100 x 200 passes, while 100 x 100 and 99 x 500 do not.
    return opaque && interlace == 0 && w >= quint32(size.width()) && h >= quint32(size.height()) &&
           (w > quint32(size.width()) || h > quint32(size.height()));
}

std::optional<QImage> readShrunk(QIODevice& file, QSize size, qint64 maxPixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &file, readFrom);
    // Lifts libpng's own limits on the sides, leaving maxPixels to decide; both sides still fit an
    // int.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    QImage out = allocate(size);
    std::vector<quint32> row;
    std::unique_ptr<RowShrink> shrink;
    const bool ok = !out.isNull() && decode(png, info, size, maxPixels, out, row, shrink);
    // Reached after a failed decode too, since its jump ends inside decode().
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace platform::picture::png
