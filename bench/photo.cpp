// Writes a photograph-like JPEG for the benchmarks: orange at the top turning purple at the
// bottom, with grain, so that it takes about the bytes per pixel of a camera's picture (0.4)
// and decodes as slowly; flat colour decodes three times faster. Quality 92.
//
//   photo WIDTH HEIGHT OUT.jpg
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: photo WIDTH HEIGHT OUT.jpg\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    QImage image(w, h, QImage::Format_RGB888);
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < h; ++y) {
        // orange (255,165,0) to purple (128,0,128)
        const double t = double(y) / std::max(1, h - 1);
        const int r = int(255 + (128 - 255) * t), g = int(165 * (1 - t)), b = int(128 * t);
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state % 41) - 20;
            line[3 * x] = uchar(std::clamp(r + n, 0, 255));
            line[3 * x + 1] = uchar(std::clamp(g + n, 0, 255));
            line[3 * x + 2] = uchar(std::clamp(b + n, 0, 255));
        }
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[3]), "jpeg");
    writer.setQuality(92);
    if (!writer.write(image)) {
        std::fprintf(stderr, "photo: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
