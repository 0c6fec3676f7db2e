#include "platform/drawing/pictureHeif.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureShrink.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::picture::heif {
namespace {

// The plugins are loaded once, for the life of the process.
void initialise() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

template <auto Free> struct Freed {
    template <class T> void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<heif_context, Freed<heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Freed<heif_image_handle_release>>;
using Image = std::unique_ptr<heif_image, Freed<heif_image_release>>;

// Bands of the shrink at most, one a core.
constexpr int kMaxBands = 4;

bool decodes(heif_compression_format format) {
    initialise();
    return heif_have_decoder_for_format(format) != 0;
}

// The decoded rows shrunk into out, in bands of its rows side by side (the whole decoded picture
// is there, and a phone's photo takes tens of milliseconds to shrink on one core); red and blue
// change places in the shrunk rows: the shrink keeps each byte's place.
void shrinkInBands(const uint8_t* plane, int stride, QSize stored, QImage& out) {
    const QSize size = out.size();
    const int bands =
        std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(kMaxBands, size.height()));
    auto* pixels = reinterpret_cast<quint32*>(out.bits());
    const auto band = [&](int index) {
        const int first = size.height() * index / bands;
        const int end = size.height() * (index + 1) / bands;
        RowShrink shrink(stored, size, pixels, first, end);
        for (int y = shrink.firstInput(), last = shrink.endInput(); y < last; ++y)
            shrink.add(reinterpret_cast<const quint32*>(plane + size_t(y) * size_t(stride)));
        for (quint32 *p = pixels + size_t(first) * size_t(size.width()),
                     *stop = pixels + size_t(end) * size_t(size.width());
             p < stop; ++p)
            *p = (*p & 0xff00ff00u) | (*p & 0xffu) << 16 | ((*p >> 16) & 0xffu);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < bands; ++i)
        helpers.emplace_back(band, i);
    band(0);
    for (std::thread& t : helpers)
        t.join();
}

} // namespace

bool recognises(const QByteArray& start) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(start.constData());
    if (heif_check_filetype(bytes, int(start.size())) != heif_filetype_yes_supported)
        return false;
    // The brand says which codec; a file of one the library cannot decode here is no picture.
    const heif_brand brand = heif_main_brand(bytes, int(start.size()));
    if (brand == heif_avif || brand == heif_avis)
        return decodes(heif_compression_AV1);
    return decodes(heif_compression_HEVC);
}

QStringList patterns() {
    QStringList list;
    if (decodes(heif_compression_HEVC))
        list << QStringLiteral("*.heic") << QStringLiteral("*.heif") << QStringLiteral("*.hif");
    if (decodes(heif_compression_AV1))
        list << QStringLiteral("*.avif");
    return list;
}

std::optional<QImage> read(const QByteArray& data, QSize size, qint64 maxPixels) {
    initialise();
    Context context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                   size_t(data.size()), nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return std::nullopt;
    Handle handle(primary);
    // The size as shown, after its own turn: bounded before anything is decoded.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0 || qint64(width) * height > maxPixels)
        return std::nullopt;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* decoded = nullptr;
    // Transformations (irot, imir) are applied by the library, as it decodes.
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    Image image(decoded);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0 || stride < w * 4)
        return std::nullopt;
    const QSize stored(w, h);
    const bool wanted = size.isValid() && !size.isEmpty();
    if (wanted && !alpha && size.width() <= w && size.height() <= h) {
        // Shrunk from the library's rows into the picture at size, where red and blue then
        // change places: the shrink keeps each byte's place, and the shrunk picture is far
        // smaller than the decoded one.
        QImage out = allocate(size);
        if (out.isNull())
            return std::nullopt;
        shrinkInBands(plane, stride, stored, out);
        return out;
    }
    // In its own buffer: R G B A bytes become the 0xAARRGGBB words the covers draw, rows closed
    // up.
    const size_t line = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = plane + size_t(y) * size_t(stride);
        for (size_t x = 0; x < line; x += 4)
            std::swap(row[x], row[x + 2]);
        if (stride != int(line))
            std::memmove(plane + size_t(y) * line, row, line);
    }
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage view(plane, w, h, int(line), format);
    if (!wanted || size == stored)
        return view.copy();
    return view.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace platform::picture::heif
