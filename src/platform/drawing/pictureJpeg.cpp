#include "platform/drawing/pictureJpeg.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureShrink.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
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

// The decoded rows shrunk on a thread of their own while the next are decoded (the shrink takes
// a fifth of the decode's time at a 4K screen's size): a ring of rows between the two.
struct Rows {
    static constexpr int kSlots = 32;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<quint32> ring;
    size_t width = 0;
    qint64 decoded = 0, shrunk = 0; // rows so far
    bool finished = false;          // no more rows come
    RowShrink* shrink = nullptr;
    std::thread worker;

    JSAMPROW slot(qint64 row) {
        return reinterpret_cast<JSAMPROW>(ring.data() + size_t(row % kSlots) * width);
    }
    void start(size_t rowWidth, RowShrink* into) {
        width = rowWidth;
        ring.resize(width * kSlots);
        shrink = into;
        worker = std::thread([this] { run(); });
    }
    void run() {
        std::unique_lock held(lock);
        for (;;) {
            changed.wait(held, [this] { return decoded > shrunk || finished; });
            if (decoded == shrunk)
                return;
            const qint64 from = shrunk, to = decoded;
            held.unlock();
            for (qint64 r = from; r < to; ++r)
                shrink->add(reinterpret_cast<const quint32*>(slot(r)));
            held.lock();
            shrunk = to;
            changed.notify_all();
        }
    }
    // Room for count more rows.
    void waitForRoom(int count) {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return kSlots - (decoded - shrunk) >= count; });
    }
    void add(int count) {
        {
            const std::lock_guard held(lock);
            decoded += count;
        }
        changed.notify_all();
    }
    // Every row decoded is shrunk once this returns.
    void stop() {
        {
            const std::lock_guard held(lock);
            finished = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
    }
};

// What the library's errors may jump over holds nothing that needs destroying: the buffers and
// the shrinking thread are the caller's, and so is the library's state, destroyed whether made
// or not; no lock is held while the library runs.
Outcome decode(jpeg_decompress_struct& info, Errors& errors, Input& input, QSize size, QImage& out,
               Rows& rows, std::vector<JSAMPROW>& pointers, std::unique_ptr<RowShrink>& shrink) {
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
    const int batch = std::clamp(info.rec_outbuf_height, 1, Rows::kSlots);
    pointers.resize(size_t(batch));
    shrink = std::make_unique<RowShrink>(decoded, size, reinterpret_cast<quint32*>(out.bits()));
    rows.start(size_t(decoded.width()), shrink.get());
    while (info.output_scanline < info.output_height) {
        rows.waitForRoom(batch);
        for (int i = 0; i < batch; ++i)
            pointers[size_t(i)] = rows.slot(rows.decoded + i);
        const JDIMENSION got = jpeg_read_scanlines(&info, pointers.data(), JDIMENSION(batch));
        if (got == 0)
            return Outcome::Refused;
        rows.add(int(got));
    }
    rows.stop();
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
    Rows rows;
    std::vector<JSAMPROW> pointers;
    std::unique_ptr<RowShrink> shrink;
    const Outcome outcome = decode(info, errors, input, size, out, rows, pointers, shrink);
    rows.stop();
    jpeg_destroy_decompress(&info);
    if (outcome != Outcome::Read)
        out = QImage();
    return outcome;
}

} // namespace platform::picture::jpeg
