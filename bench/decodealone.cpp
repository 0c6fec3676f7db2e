// The least a picture's decode takes, as the floor the program's start-up is measured against:
// a JPEG decoded by Qt's reader (libjpeg) at the reduced scale the program decodes it at (the
// smallest eighth that still covers the screen), a HEIF file by libheif to RGBA at its own size
// (libheif cannot decode at a reduced scale), any other format by Qt's reader at its own size.
// Prints the median of RUNS decodes in ms.
//
//   decodealone FILE SCREEN_WIDTH SCREEN_HEIGHT [RUNS]
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double jpeg(const QByteArray& data, QSize screen) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.format() != "jpeg") {
        // Any other format: Qt's reader at the picture's own size.
        QElapsedTimer t;
        t.start();
        const QImage image = reader.read();
        return image.isNull() ? -1 : t.nsecsElapsed() / 1e6;
    }
    const QSize stored = reader.size();
    const double f = std::min(double(stored.width()) / screen.width(),
                              double(stored.height()) / screen.height());
    const int eighths = std::clamp(int(std::ceil(8 / f)), 1, 8);
    reader.setScaledSize(
        QSize((stored.width() * eighths + 7) / 8, (stored.height() * eighths + 7) / 8));
    QElapsedTimer t;
    t.start();
    const QImage image = reader.read();
    const double ms = t.nsecsElapsed() / 1e6;
    return image.isNull() ? -1 : ms;
}

double heif(const QByteArray& data) {
    QElapsedTimer t;
    t.start();
    heif_context* c = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok = heif_context_read_from_memory_without_copy(c, data.constData(), size_t(data.size()),
                                                         nullptr)
                      .code == heif_error_Ok &&
              heif_context_get_primary_image_handle(c, &handle).code == heif_error_Ok &&
              heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                                nullptr)
                      .code == heif_error_Ok;
    const double ms = t.nsecsElapsed() / 1e6;
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(c);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: decodealone FILE SCREEN_WIDTH SCREEN_HEIGHT [RUNS]\n");
        return 2;
    }
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray data = file.readAll();
    const QSize screen(std::atoi(argv[2]), std::atoi(argv[3]));
    const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
    heif_init(nullptr);
    const bool isHeif = heif_check_filetype(reinterpret_cast<const uint8_t*>(data.constData()),
                                            int(std::min<qsizetype>(data.size(), 64))) ==
                        heif_filetype_yes_supported;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = isHeif ? heif(data) : jpeg(data, screen);
        if (ms < 0)
            return 1;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.0f\n", times[times.size() / 2]);
    return 0;
}
