#include "platform/drawing/pictureJpeg.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureShrink.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace platform::picture::jpeg {
namespace {

// Read in large pieces: Qt's reader asks the file for 4 kB at a time, some 11,000 calls for a
// camera's 45 MB photo.
constexpr qint64 kChunk = 256 << 10;

struct Input {
    jpeg_source_mgr manager{};
    QIODevice* file = nullptr;
    std::vector<JOCTET> buffer;
};

struct Errors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
    auto* in = reinterpret_cast<Input*>(info->src);
    qint64 got = in->file->read(reinterpret_cast<char*>(in->buffer.data()), kChunk);
    if (got <= 0) {
        // The data ended early: an end marker makes the rest of the picture grey, as the
        // library itself suggests and Qt's reader does.
        WARNMS(info, JWRN_JPEG_EOF);
        in->buffer[0] = 0xFF;
        in->buffer[1] = JPEG_EOI;
        got = 2;
    }
    in->manager.next_input_byte = in->buffer.data();
    in->manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    auto* in = reinterpret_cast<Input*>(info->src);
    while (count > long(in->manager.bytes_in_buffer)) {
        count -= long(in->manager.bytes_in_buffer);
        fillInput(info);
    }
    if (count > 0) {
        in->manager.next_input_byte += count;
        in->manager.bytes_in_buffer -= size_t(count);
    }
}

[[noreturn]] void failed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}
// Warnings (corrupt data the library reads past) are said nowhere, as Qt's reader does.
void said(j_common_ptr) {}

// What the library's errors may jump over holds nothing that needs destroying: the buffers are
// the caller's, and so is the library's state, destroyed whether made or not.
Outcome decode(jpeg_decompress_struct& info, Errors& errors, Input& input, QSize size, QImage& out,
               std::vector<quint32>& rows, std::vector<JSAMPROW>& pointers,
               std::unique_ptr<RowShrink>& shrink) {
    if (setjmp(errors.jump))
        return Outcome::Refused;
    jpeg_create_decompress(&info);
    info.src = &input.manager;
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB &&
        info.jpeg_color_space != JCS_GRAYSCALE)
        return Outcome::NotMine;
    const int width = int(info.image_width), height = int(info.image_height);
    if (width < size.width() || height < size.height())
        return Outcome::NotMine;
    const double f = std::min(double(width) / size.width(), double(height) / size.height());
    info.scale_num = unsigned(std::clamp(int(std::ceil(8 / f)), 1, 8));
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRX;
    // The library's accurate transform and smoothed chroma, as Qt's reader takes by default.
    jpeg_calc_output_dimensions(&info);
    const QSize decoded(int(info.output_width), int(info.output_height));
    if (decoded.width() < size.width() || decoded.height() < size.height())
        return Outcome::NotMine;
    jpeg_start_decompress(&info);
    if (info.output_components != 4)
        return Outcome::NotMine;
    out = allocate(size);
    if (out.isNull())
        return Outcome::Refused;
    const int batch = std::max(1, info.rec_outbuf_height);
    rows.resize(size_t(decoded.width()) * size_t(batch));
    pointers.resize(size_t(batch));
    for (int i = 0; i < batch; ++i)
        pointers[size_t(i)] =
            reinterpret_cast<JSAMPROW>(rows.data() + size_t(i) * size_t(decoded.width()));
    shrink = std::make_unique<RowShrink>(decoded, size, reinterpret_cast<quint32*>(out.bits()));
    while (info.output_scanline < info.output_height) {
        const JDIMENSION got = jpeg_read_scanlines(&info, pointers.data(), JDIMENSION(batch));
        if (got == 0)
            return Outcome::Refused;
        for (JDIMENSION i = 0; i < got; ++i)
            shrink->add(reinterpret_cast<const quint32*>(pointers[i]));
    }
    return shrink->done() ? Outcome::Read : Outcome::Refused;
}

} // namespace

Outcome readShrunk(QIODevice& file, QSize size, QImage& out) {
    if (!size.isValid() || size.isEmpty())
        return Outcome::NotMine;
    jpeg_decompress_struct info{};
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failed;
    errors.manager.output_message = said;
    Input input;
    input.file = &file;
    input.buffer.resize(size_t(kChunk));
    input.manager.init_source = initSource;
    input.manager.fill_input_buffer = fillInput;
    input.manager.skip_input_data = skipInput;
    input.manager.resync_to_restart = jpeg_resync_to_restart;
    input.manager.term_source = termSource;
    std::vector<quint32> rows;
    std::vector<JSAMPROW> pointers;
    std::unique_ptr<RowShrink> shrink;
    const Outcome outcome = decode(info, errors, input, size, out, rows, pointers, shrink);
    jpeg_destroy_decompress(&info);
    if (outcome != Outcome::Read)
        out = QImage();
    return outcome;
}

} // namespace platform::picture::jpeg
