// Draws the program's icon, the circles of pavonel.svg, as a PNG of the given size.
//   pavonel_icon <size> <output.png>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size <= 0 || size > 1024) {
        std::fputs("usage: pavonel_icon <size 1..1024> <output.png>\n", stderr);
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // In the units of the 32 x 32 drawing: radius and colour, from the outside in.
    const struct {
        double radius;
        QColor colour;
    } rings[] = {{15.5, QColor(0x0a, 0x6e, 0x78)},
                 {9.5, QColor(0xf2, 0xc1, 0x4e)},
                 {5.5, QColor(0x1c, 0x3f, 0xaa)},
                 {4.0, QColor(0x17, 0x33, 0x8b)},
                 {2.5, QColor(0x0b, 0x0f, 0x2e)}};
    p.scale(size / 32.0, size / 32.0);
    for (const auto& ring : rings) {
        p.setBrush(ring.colour);
        p.drawEllipse(QPointF(16, 16), ring.radius, ring.radius);
    }
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "pavonel_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
