#include "platform/drawing/pictureHeif.h"

#include "platform/drawing/picture.h"
#include "platform/drawing/pictureShrink.h"

#include <libheif/heif.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace platform::picture::heif {
namespace {

// The library and its codecs (x265, aom, dav1d, libde265) take a few milliseconds to load and
// set up, at every start when linked: they are loaded when a HEIF file is first met, or the
// dialog lists the formats, once for the life of the process. Its functions, by name:
#define PAVONEL_HEIF_FUNCTIONS(F)                                                                  \
    F(heif_init)                                                                                   \
    F(heif_check_filetype)                                                                         \
    F(heif_main_brand)                                                                             \
    F(heif_have_decoder_for_format)                                                                \
    F(heif_context_alloc)                                                                          \
    F(heif_context_free)                                                                           \
    F(heif_context_read_from_memory_without_copy)                                                  \
    F(heif_context_get_primary_image_handle)                                                       \
    F(heif_image_handle_release)                                                                   \
    F(heif_image_handle_get_width)                                                                 \
    F(heif_image_handle_get_height)                                                                \
    F(heif_image_handle_has_alpha_channel)                                                         \
    F(heif_image_handle_get_luma_bits_per_pixel)                                                   \
    F(heif_image_handle_get_chroma_bits_per_pixel)                                                 \
    F(heif_decode_image)                                                                           \
    F(heif_image_release)                                                                          \
    F(heif_image_get_plane)                                                                        \
    F(heif_image_get_plane_readonly)                                                               \
    F(heif_image_get_width)                                                                        \
    F(heif_image_get_height)                                                                       \
    F(heif_image_get_colorspace)                                                                   \
    F(heif_image_get_chroma_format)                                                                \
    F(heif_image_get_bits_per_pixel)

struct Library {
#define PAVONEL_HEIF_POINTER(name) decltype(&::name) name = nullptr;
    PAVONEL_HEIF_FUNCTIONS(PAVONEL_HEIF_POINTER)
#undef PAVONEL_HEIF_POINTER
};

// nullptr where the library is not installed, or is not the one this was built with.
const Library* library() {
    static const Library* const loaded = []() -> const Library* {
        // The library this was built against, by its soname.
        void* handle = dlopen(PAVONEL_HEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static Library l;
        bool all = true;
#define PAVONEL_HEIF_LOOKUP(name)                                                                  \
    l.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                            \
    all = all && l.name;
        PAVONEL_HEIF_FUNCTIONS(PAVONEL_HEIF_LOOKUP)
#undef PAVONEL_HEIF_LOOKUP
        if (!all)
            return nullptr;
        l.heif_init(nullptr);
        return &l;
    }();
    return loaded;
}

// Only called once library() has been found.
const Library& lib() { return *library(); }

struct Freed {
    void operator()(heif_context* p) const { lib().heif_context_free(p); }
    void operator()(heif_image_handle* p) const { lib().heif_image_handle_release(p); }
    void operator()(heif_image* p) const { lib().heif_image_release(p); }
};
using Context = std::unique_ptr<heif_context, Freed>;
using Handle = std::unique_ptr<heif_image_handle, Freed>;
using Image = std::unique_ptr<heif_image, Freed>;

// Bands of the shrink at most, one a core.
constexpr int kMaxBands = 4;

bool decodes(heif_compression_format format) {
    return library() && lib().heif_have_decoder_for_format(format) != 0;
}

// The picture's rows shrunk into out, in bands of its rows side by side (the whole decoded picture
// is there, and a phone's photo takes tens of milliseconds to shrink on one core). row(y, line)
// gives input row y as 32-bit pixels, in line (stored.width() of them) or where it already lies.
template <class Row> void shrinkInBands(QSize stored, QImage& out, const Row& row) {
    const QSize size = out.size();
    const int bands =
        std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(kMaxBands, size.height()));
    auto* pixels = reinterpret_cast<quint32*>(out.bits());
    const auto band = [&](int index) {
        const int first = size.height() * index / bands;
        const int end = size.height() * (index + 1) / bands;
        RowShrink shrink(stored, size, pixels, first, end);
        std::vector<quint32> line(size_t(stored.width()));
        for (int y = shrink.firstInput(), last = shrink.endInput(); y < last; ++y)
            shrink.add(row(y, line.data()));
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < bands; ++i)
        helpers.emplace_back(band, i);
    band(0);
    for (std::thread& t : helpers)
        t.join();
}

// The library's RGB in three planes, one byte a sample, put together into 0xffRRGGBB words here,
// band by band beside the shrink: the library's own interleaving runs on one core after its
// conversion and costs a phone's photo about a fifth of its decode.
class Planes {
public:
    // Whether image holds such planes.
    bool take(const heif_image* image) {
        if (lib().heif_image_get_colorspace(image) != heif_colorspace_RGB ||
            lib().heif_image_get_chroma_format(image) != heif_chroma_444)
            return false;
        const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
        for (int i = 0; i < 3; ++i) {
            m_planes[size_t(i)] =
                lib().heif_image_get_plane_readonly(image, channels[i], &m_strides[size_t(i)]);
            // One byte a sample (the range the library states for them is no guide).
            if (!m_planes[size_t(i)] ||
                lib().heif_image_get_bits_per_pixel(image, channels[i]) != 8)
                return false;
        }
        return true;
    }

    const quint32* row(int y, quint32* line, int width) const {
        const uint8_t* r = m_planes[0] + size_t(y) * size_t(m_strides[0]);
        const uint8_t* g = m_planes[1] + size_t(y) * size_t(m_strides[1]);
        const uint8_t* b = m_planes[2] + size_t(y) * size_t(m_strides[2]);
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | quint32(r[x]) << 16 | quint32(g[x]) << 8 | b[x];
        return line;
    }

private:
    std::array<const uint8_t*, 3> m_planes{};
    std::array<int, 3> m_strides{};
};

} // namespace

bool recognises(const QByteArray& start) {
    // A HEIF file begins with its file type box: for anything else the library is not loaded.
    if (start.size() < 12 || start.mid(4, 4) != "ftyp" || !library())
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(start.constData());
    if (lib().heif_check_filetype(bytes, int(start.size())) != heif_filetype_yes_supported)
        return false;
    // The brand says which codec; a file of one the library cannot decode here is no picture.
    const heif_brand brand = lib().heif_main_brand(bytes, int(start.size()));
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
    if (!library())
        return std::nullopt;
    Context context(lib().heif_context_alloc());
    if (!context)
        return std::nullopt;
    if (lib()
            .heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                        size_t(data.size()), nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* primary = nullptr;
    if (lib().heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return std::nullopt;
    Handle handle(primary);
    // The size as shown, after its own turn: bounded before anything is decoded.
    const int width = lib().heif_image_handle_get_width(handle.get());
    const int height = lib().heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0 || qint64(width) * height > maxPixels)
        return std::nullopt;
    const bool alpha = lib().heif_image_handle_has_alpha_channel(handle.get());
    const bool wanted = size.isValid() && !size.isEmpty();
    if (wanted && !alpha && size.width() <= width && size.height() <= height &&
        lib().heif_image_handle_get_luma_bits_per_pixel(handle.get()) == 8 &&
        lib().heif_image_handle_get_chroma_bits_per_pixel(handle.get()) == 8) {
        // Made before the decode, so that the window system can ready its side meanwhile.
        QImage out = allocate(size);
        if (out.isNull())
            return std::nullopt;
        // Turned and made RGB by the library, its planes put together as they are shrunk.
        heif_image* planar = nullptr;
        if (lib()
                .heif_decode_image(handle.get(), &planar, heif_colorspace_RGB, heif_chroma_444,
                                   nullptr)
                .code != heif_error_Ok)
            return std::nullopt;
        Image image(planar);
        Planes planes;
        const int w = lib().heif_image_get_width(planar, heif_channel_R);
        const int h = lib().heif_image_get_height(planar, heif_channel_R);
        if (w >= size.width() && h >= size.height() && planes.take(planar)) {
            shrinkInBands(QSize(w, h), out,
                          [&planes, w](int y, quint32* line) { return planes.row(y, line, w); });
            return out;
        }
    }
    heif_image* decoded = nullptr;
    // Transformations (irot, imir) are applied by the library, as it decodes.
    if (lib()
            .heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                               heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    Image image(decoded);
    int stride = 0;
    uint8_t* plane = lib().heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int w = lib().heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = lib().heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0 || stride < w * 4)
        return std::nullopt;
    const QSize stored(w, h);
    if (wanted && !alpha && size.width() <= w && size.height() <= h) {
        // Shrunk from the library's rows into the picture at size, where red and blue then
        // change places: the shrink keeps each byte's place, and the shrunk picture is far
        // smaller than the decoded one.
        QImage out = allocate(size);
        if (out.isNull())
            return std::nullopt;
        shrinkInBands(stored, out, [plane, stride](int y, quint32*) {
            return reinterpret_cast<const quint32*>(plane + size_t(y) * size_t(stride));
        });
        for (quint32 *p = reinterpret_cast<quint32*>(out.bits()),
                     *stop = p + size_t(size.width()) * size_t(size.height());
             p < stop; ++p)
            *p = (*p & 0xff00ff00u) | (*p & 0xffu) << 16 | ((*p >> 16) & 0xffu);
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
