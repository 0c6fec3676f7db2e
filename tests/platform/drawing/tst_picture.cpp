/*
 * Compares reading, shrinking and holding pictures with references worked out another way: an
 * exact area average, Qt's own reader and scaler, or known corner colours. Most tests write a
 * picture into one temporary folder, read it back through platform::picture and compare size and
 * pixels; the HEIF ones use stored fixtures. The shrink is first checked against the average, then
 * serves as the reference for the PNG, JPEG and scaling tests, so a failure in shrinkInPlace
 * should be looked at before theirs. Failures are expected as platform::Error, with a code and a
 * message naming the file.
 */
#include "platform/drawing/picture.h"
#include "platform/drawing/pictureShrink.h"
#include "platform/forms/desktop.h"
#include "platform/values/error.h"
#include "support/files.h"
#include "support/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using platform::ErrorCode;
using namespace support;

namespace {

// Each output pixel the exact average of the input area it covers, in double precision.
QImage boxAverage(const QImage& in, QSize to) {
    QImage out(to, QImage::Format_RGB32);
    // Input pixels per output pixel, usually not whole. From 97 to 40 wide, sx is 2.425, so output
    // column 1 covers 2.425 to 4.85: input column 2 weighs 0.575, column 3 weighs 1 and column 4
    // weighs 0.85, together 2.425 again.
    const double sx = double(in.width()) / to.width(), sy = double(in.height()) / to.height();
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x) {
            double sum[3] = {0, 0, 0};
            // The test against the height keeps the last output row inside the picture when (y +
            // 1) * sy is rounded to slightly more than the input height.
            for (int iy = int(y * sy); iy < in.height() && iy < (y + 1) * sy; ++iy) {
                // The share of input row iy that lies inside the output row: 1 for a row fully
                // covered, less for one cut by the upper or lower edge.
                const double wy =
                    std::min<double>(iy + 1, (y + 1) * sy) - std::max<double>(iy, y * sy);
                for (int ix = int(x * sx); ix < in.width() && ix < (x + 1) * sx; ++ix) {
                    const double wx =
                        std::min<double>(ix + 1, (x + 1) * sx) - std::max<double>(ix, x * sx);
                    const QRgb p = in.pixel(ix, iy);
                    sum[0] += wx * wy * qRed(p);
                    sum[1] += wx * wy * qGreen(p);
                    sum[2] += wx * wy * qBlue(p);
                }
            }
            // The weights add up to this area, so dividing by it turns the sum into an average; a
            // picture of one colour keeps its colour.
            const double area = sx * sy;
            out.setPixel(x, y,
                         qRgb(qRound(sum[0] / area), qRound(sum[1] / area), qRound(sum[2] / area)));
        }
    return out;
}

} // namespace

// Each slot with a _data partner runs once per row of it. The slots share the folder m_dir, so a
// file name used by two of them, or by two rows, is overwritten by the later one.
class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void readsAtTheAskedSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        // An invalid QSize() asks for the picture's own size, here 64 x 48.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("bitmap at its own size")
            << "a.bmp" << QByteArray("BMP") << QSize() << QSize(64, 48);
        QTest::newRow("JPEG stretched, proportions not kept")
            << "a.jpg" << QByteArray("JPEG") << QSize(200, 30) << QSize(200, 30);
        QTest::newRow("JPEG shrunk")
            << "b.jpeg" << QByteArray("JPEG") << QSize(16, 16) << QSize(16, 16);
        QTest::newRow("upper-case name, content decides")
            << "C.JPG" << QByteArray("JPEG") << QSize() << QSize(64, 48);
        QTest::newRow("JPEG content under a .bmp name")
            << "d.bmp" << QByteArray("JPEG") << QSize() << QSize(64, 48);
    }
    void readsAtTheAskedSize() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        QImage source(64, 48, QImage::Format_RGB32);
        source.fill(QColor(0, 128, 255));
        const QString path = m_dir.filePath(name);
        // The format is given explicitly, so the name's ending has no say in what is written; this
        // is how JPEG content gets under a .bmp name.
        QVERIFY(source.save(path, format.constData()));
        const QImage image = platform::picture::read(path, size);
        QCOMPARE(image.size(), expected);
        // One pixel in the middle is enough for a picture of a single colour, and the margin of 7
        // leaves room for JPEG's loss. Blue near 255 and red near 0 would also reveal the two
        // channels swapped.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY(qAbs(centre.blue() - 255) < 8 && qAbs(centre.red()) < 8);
    }

    void failuresNameTheFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::newRow("missing file") << "gone.jpg" << QByteArray() << int(ErrorCode::FileNotFound);
        QTest::newRow("text under a picture's name")
            << "text.jpg" << QByteArray("not a picture") << int(ErrorCode::InvalidPicture);
        // QByteArray("") is empty but not null, so the file is created with no bytes; the null
        // QByteArray() of the missing file creates none.
        QTest::newRow("empty file")
            << "empty.bmp" << QByteArray("") << int(ErrorCode::InvalidPicture);
        // The length is given because the bytes contain a zero: taken as a C string they would end
        // after four.
        QTest::newRow("JPEG cut off in its header")
            << "cut.jpg" << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)
            << int(ErrorCode::InvalidPicture);
        QTest::newRow("a folder") << "folder.jpg" << QByteArray() << int(ErrorCode::FileNotFound);
    }
    void failuresNameTheFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        const QString path = m_dir.filePath(name);
        if (name.startsWith(u"folder"))
            QVERIFY(QDir().mkpath(path));
        else if (!content.isNull()) {
            // Declared inside this block so that the file is flushed and closed before read()
            // opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            platform::picture::read(path, QSize(100, 100));
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            // The code travels through the data table as an int, hence number() here. The message
            // has to contain the full path and end as a Japanese sentence.
            QCOMPARE(e.number(), code);
            QVERIFY2(e.description().contains(path), qPrintable(e.description()));
            QVERIFY(e.description().endsWith(u'。'));
        }
    }

    // JPEGs that the reader does not decode into the shrinking buffer (grey ones come in a
    // format of their own) still come out at the asked size in the right colours.
    void jpegColourModels_data() {
        QTest::addColumn<QString>("colour"); // ImageMagick's canvas
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("colour") << "xc:#2060c0" << QStringList{} << QColor(0x20, 0x60, 0xc0);
        QTest::newRow("grey") << "xc:gray40" << QStringList{} << QColor(102, 102, 102);
        QTest::newRow("CMYK") << "xc:#c02020" << QStringList{"-colorspace", "CMYK"}
                              << QColor(0xc0, 0x20, 0x20);
    }
    void jpegColourModels() {
        QFETCH(QString, colour);
        QFETCH(QStringList, extra);
        QFETCH(QColor, expected);
        // The row's name is part of the file name, so each colour model has a file of its own and
        // none is read in place of another.
        const QString path =
            m_dir.filePath(QStringLiteral("model-%1.jpg").arg(QTest::currentDataTag()));
        // The order of the arguments matters to ImageMagick: the size comes before the canvas it
        // applies to, the colour space after it, and the output path last. An empty result means
        // success.
        const QString failure =
            convert(QStringList{"-size", "640x480", colour} + extra + QStringList{path});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QImage image = platform::picture::read(path, QSize(100, 70));
        QCOMPARE(image.size(), QSize(100, 70));
        // Grey and CMYK sources must come out as RGB32 too, so callers can treat the pixels as
        // 32-bit values whatever the file held.
        QCOMPARE(image.format(), QImage::Format_RGB32);
        const QColor seen = image.pixelColor(50, 35);
        QVERIFY2(near(seen, expected), qPrintable(seen.name()));
    }

    // The orientation tag turns the picture before it is stretched: the corners land where the
    // tag says, and a picture turned by a quarter is decoded at the transposed size (800 x 600
    // stored, asked for 90 x 160 upright: shrunk at the JPEG's reduced scale).
    void orientation_data() {
        QTest::addColumn<QString>("maker"); // "jpeg": an Exif block; "tiff": ImageMagick's tag
        QTest::addColumn<int>("orientation");
        // The colours seen clockwise from the top left: top left, top right, bottom right, bottom
        // left. For 6 the stored left edge becomes the top one, so the stored bottom left is seen
        // first, then the stored top left: {bl, tl, tr, br}.
        QTest::addColumn<QList<QColor>>("expected");
        const QColor tl = kTopLeft, tr = kTopRight, br = kBottomRight, bl = kBottomLeft;
        QTest::newRow("1 upright") << "jpeg" << 1 << QList<QColor>{tl, tr, br, bl};
        QTest::newRow("2 mirrored") << "jpeg" << 2 << QList<QColor>{tr, tl, bl, br};
        QTest::newRow("3 half a turn") << "jpeg" << 3 << QList<QColor>{br, bl, tl, tr};
        QTest::newRow("4 flipped") << "jpeg" << 4 << QList<QColor>{bl, br, tr, tl};
        QTest::newRow("5 transposed") << "jpeg" << 5 << QList<QColor>{tl, bl, br, tr};
        QTest::newRow("6 a quarter clockwise: top left lands top right")
            << "jpeg" << 6 << QList<QColor>{bl, tl, tr, br};
        QTest::newRow("7 transversed") << "jpeg" << 7 << QList<QColor>{br, tr, tl, bl};
        QTest::newRow("8 a quarter anticlockwise") << "jpeg" << 8 << QList<QColor>{tr, br, bl, tl};
        QTest::newRow("TIFF, 6") << "tiff" << 6 << QList<QColor>{bl, tl, tr, br};
    }
    void orientation() {
        QFETCH(QString, maker);
        QFETCH(int, orientation);
        QFETCH(QList<QColor>, expected);
        const QString path = m_dir.filePath(QStringLiteral("o%1.%2").arg(orientation).arg(maker));
        if (maker == u"jpeg") {
            const QString plain = m_dir.filePath(QStringLiteral("plain.jpg"));
            const QString failure = quarters(plain, 800, 600, {"-quality", "95"});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            // The tag is put into the finished file's bytes, so the stored pixels are the same in
            // every JPEG row and a difference can come only from how the tag is followed.
            writeAll(path, withOrientation(readAll(plain), orientation));
        } else {
            // RightTop is ImageMagick's name for orientation 6. The row's number does not reach
            // the file here, so a TIFF row with another orientation would need its own -orient
            // value.
            const QString failure = quarters(path, 800, 600, {"-orient", "RightTop"});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        // Orientations 5 to 8 exchange width and height, so the stored 800 x 600 stands upright as
        // 600 x 800.
        const bool quarterTurn = orientation >= 5;
        // The picture's own size, one smaller than the stored picture both ways and one larger
        // both ways, so the turn is checked with no scaling, with shrinking and with stretching.
        for (const QSize size : {QSize(), QSize(90, 160), QSize(1920, 1080)}) {
            const QImage image = platform::picture::read(path, size);
            const QSize upright = quarterTurn ? QSize(600, 800) : QSize(800, 600);
            QCOMPARE(image.size(), size.isValid() ? size : upright);
            const QList<QColor> seen = corners(image);
            for (int i = 0; i < 4; ++i)
                QVERIFY2(near(seen[i], expected[i]), qPrintable(QStringLiteral("at %1 x %2: %3")
                                                                    .arg(size.width())
                                                                    .arg(size.height())
                                                                    .arg(cornersText(seen))));
        }
    }

    // A picture turned by a quarter is decoded at the transposed size: it matches the picture
    // turned at full size and then stretched, even with fine detail, which decoding at the
    // untransposed size and stretching again would blur.
    void quarterTurnKeepsDetail_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG with an Exif orientation of 6") << "turned.jpg";
        QTest::newRow("TIFF with an orientation of 6") << "turned.tif";
    }
    void quarterTurnKeepsDetail() {
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        const QStringList pattern{"-size", "800x600", "pattern:checkerboard"};
        if (name.endsWith(u".jpg")) {
            const QString plain = m_dir.filePath(QStringLiteral("board.jpg"));
            const QString failure = convert(pattern + QStringList{"-quality", "95", plain});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            // Tagged after the JPEG is written, so the stored checkerboard stays 800 x 600 and the
            // turn is left entirely to the reader.
            writeAll(path, withOrientation(readAll(plain), 6));
        } else {
            const QString failure = convert(pattern + QStringList{"-orient", "RightTop", path});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        // In the stored 800 x 600 this is 160 x 90, a fifth of the width and 0.15 of the height.
        // Not transposed, 90 x 160 would ask for about a ninth of the width and over a quarter of
        // the height.
        const QSize size(90, 160);
        QImageReader full(path);
        // Qt's reader ignores the orientation unless told otherwise. The size check below would
        // not notice a reference left unturned, since it is scaled to the asked size either way;
        // it does catch a file that could not be read, as a null image stays null when scaled.
        full.setAutoTransform(true);
        const QImage reference = full.read()
                                     .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(reference.size(), size);
        const QImage image = platform::picture::read(path, size);
        QCOMPARE(image.size(), size);
        // The sum of the grey differences over 90 x 160 = 14400 pixels; divided by that count
        // below, it gives the mean in grey levels.
        qint64 difference = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                difference += qAbs(qGray(image.pixel(x, y)) - qGray(reference.pixel(x, y)));
        // Decoded at a quarter by the library's transform and averaged, the JPEG's squares
        // differ from Qt's full-size scaling by some 4.5 grey levels on the mean; decoded at the
        // untransposed size and stretched again, by some 10.
        const double mean = double(difference) / (size.width() * size.height());
        // The limit lies between the two means named above, nearer to the good one, so a return to
        // decoding at the untransposed size fails.
        QVERIFY2(mean < 6, qPrintable(QString::number(mean)));
    }

    // The shrink matches an exact average of the covered area to within one step, also where
    // the scale is far from whole and where it leaves a direction as it is.
    void shrinkInPlace_data() {
        // In each row the target is no larger than the source in either direction, as a shrink
        // requires; equal sides are allowed.
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("odd sizes") << QSize(97, 61) << QSize(40, 23);
        QTest::newRow("just smaller") << QSize(50, 40) << QSize(43, 37);
        QTest::newRow("an eighth") << QSize(64, 64) << QSize(8, 8);
        QTest::newRow("one row") << QSize(100, 1) << QSize(7, 1);
        QTest::newRow("the same size") << QSize(9, 5) << QSize(9, 5);
        QTest::newRow("width only") << QSize(30, 20) << QSize(11, 20);
    }
    void shrinkInPlace() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QImage in(from, QImage::Format_RGB32);
        // A fixed seed gives the same noise on every run, so a failing pixel can be found again.
        // Noise also shows a misplaced or badly weighted pixel, which a plain colour would hide.
        QRandomGenerator random(7);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x)
                in.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
        const QImage expected = boxAverage(in, to);
        // A separate copy, because shrinkInPlace overwrites its input. One memcpy is enough since
        // RGB32 has four bytes a pixel and therefore no padding at the end of a row.
        std::vector<quint32> pixels(size_t(from.width()) * from.height());
        std::memcpy(pixels.data(), in.constBits(), pixels.size() * 4);
        // Fed row by row, the same shrink gives the very same pixels.
        std::vector<quint32> byRows(size_t(to.width()) * to.height());
        // The result goes straight into byRows while the input rows are added from top to bottom;
        // it is complete once done() says so.
        platform::picture::RowShrink rows(from, to, byRows.data());
        for (int y = 0; y < from.height(); ++y)
            rows.add(reinterpret_cast<const quint32*>(in.constScanLine(y)));
        QVERIFY(rows.done());
        // And so it does in bands of output rows shrunk apart, each fed only its input rows.
        std::vector<quint32> byBands(byRows.size(), 0u);
        // The bounds come from whole-number division, so each band starts where the one before
        // ends: 23 output rows split at 0, 7, 15 and 23. A single output row splits at 0, 0, 0 and
        // 1, so done() must also hold for a band with no rows.
        for (int band = 0; band < 3; ++band) {
            // Every part gets the start of the whole output, not of its band, and has to place its
            // rows by their number in the full picture.
            platform::picture::RowShrink part(from, to, byBands.data(), to.height() * band / 3,
                                              to.height() * (band + 1) / 3);
            // Neighbouring bands can need the same input row. With 61 rows shrunk to 23, output
            // row 7 starts at 18.57, so input row 18 counts in the first band and in the second.
            for (int y = part.firstInput(), end = part.endInput(); y < end; ++y)
                part.add(reinterpret_cast<const quint32*>(in.constScanLine(y)));
            QVERIFY(part.done());
        }
        QVERIFY(byBands == byRows);
        platform::picture::shrinkInPlace(pixels.data(), from, to);
        // Only the front of the buffer holds the result; what lies behind it is left over from the
        // input, so the comparison stops at the length of byRows.
        QVERIFY(std::equal(byRows.begin(), byRows.end(), pixels.begin()));
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                // The shrunk rows lie packed, so the step from row to row is now the output width,
                // no longer the input width.
                const QRgb got = pixels[size_t(y) * to.width() + x], want = expected.pixel(x, y);
                QVERIFY2(qAlpha(got) == 255 && qAbs(qRed(got) - qRed(want)) <= 1 &&
                             qAbs(qGreen(got) - qGreen(want)) <= 1 &&
                             qAbs(qBlue(got) - qBlue(want)) <= 1,
                         qPrintable(QStringLiteral("(%1, %2): %3 for %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(got, 8, 16)
                                        .arg(want, 8, 16)));
            }
    }

    // Large PNGs of every opaque kind are shrunk as they are read, never held whole: the same
    // picture as Qt's reader and the shrink give, 16 bits a channel taken to 8.
    void pngShrunkAsRead_data() {
        QTest::addColumn<int>("format"); // QImage::Format as written
        QTest::newRow("RGB, 16 bits a channel") << int(QImage::Format_RGBX64);
        QTest::newRow("grey, 16 bits") << int(QImage::Format_Grayscale16);
        QTest::newRow("palette") << int(QImage::Format_Indexed8);
        QTest::newRow("RGB, 8 bits a channel") << int(QImage::Format_RGB32);
    }
    void pngShrunkAsRead() {
        QFETCH(int, format);
        // Both ratios are slightly over 3 (997 / 320 is 3.12, 611 / 200 is 3.06), so the edges of
        // the output pixels keep falling at different places within the input pixels.
        const QSize from(997, 611), to(320, 200);
        QImage in(from, QImage::Format_RGB32);
        QRandomGenerator random(11);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x)
                in.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
        const QString path = m_dir.filePath("shrunk.png");
        QVERIFY(in.convertToFormat(QImage::Format(format)).save(path, "PNG"));
        // The reference is read back from the file rather than taken from in, because writing as
        // grey or with a palette has already changed the colours.
        QImage full = QImage(path).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(full.size(), from);
        // From here on full still claims 997 x 611, but its first 320 x 200 values are the shrunk
        // picture, packed. Its pixel() would look in the wrong place, which is why the loop below
        // indexes the raw values.
        platform::picture::shrinkInPlace(reinterpret_cast<quint32*>(full.bits()), from, to);
        const QImage got = platform::picture::read(path, to);
        QCOMPARE(got.size(), to);
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x) {
                const QRgb a = got.pixel(x, y);
                const QRgb b =
                    reinterpret_cast<const quint32*>(full.constBits())[y * to.width() + x];
                // One step of difference a channel is allowed, since 16-bit values may be brought
                // to 8 bits at another point of the averaging.
                QVERIFY2(qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1 &&
                             qAbs(qBlue(a) - qBlue(b)) <= 1,
                         qPrintable(QStringLiteral("(%1, %2): %3 for %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(a, 8, 16)
                                        .arg(b, 8, 16)));
            }
    }

    // JPEGs are shrunk row by row as libjpeg decodes them at the reduced scale: the same pixels
    // as Qt's reader at that scale followed by the shrink, for every kind of JPEG libjpeg writes
    // and for one whose data ends early. (Sides of whole eighths: Qt's reader asked for a size
    // that is not one decodes at the next eighth up and scales.)
    void jpegShrunkAsRead_data() {
        QTest::addColumn<QStringList>("options"); // ImageMagick's, for writing it
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cut");
        // From 1000 x 616, an eighth is 125 x 77, which still covers 100 x 70. For 600 x 300, four
        // eighths would be only 500 wide, so five are needed: 625 x 385.
        const QSize small(100, 70), large(600, 300); // decoded at 1/8 and at 5/8
        QTest::newRow("colour, 4:2:0, at an eighth") << QStringList{} << small << false;
        QTest::newRow("colour, 4:2:0, at five eighths") << QStringList{} << large << false;
        QTest::newRow("colour, 4:4:4") << QStringList{"-sampling-factor", "1x1"} << large << false;
        QTest::newRow("grey") << QStringList{"-colorspace", "Gray"} << large << false;
        QTest::newRow("progressive") << QStringList{"-interlace", "JPEG"} << large << false;
        QTest::newRow("restart markers")
            << QStringList{"-define", "jpeg:restart-interval=2"} << large << false;
        QTest::newRow("cut off") << QStringList{} << large << true;
    }
    void jpegShrunkAsRead() {
        QFETCH(QStringList, options);
        QFETCH(QSize, size);
        QFETCH(bool, cut);
        const QString path = m_dir.filePath(QStringLiteral("rows.jpg"));
        const QString failure = convert(QStringList{"-size", "1000x616", "plasma:", "-seed", "3"} +
                                        options + QStringList{"-quality", "90", path});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (cut) {
            const QByteArray whole = readAll(path);
            // The first six tenths keep the start of the file but lose the end of the image data,
            // so both readers must fill what is missing in the same way to agree.
            writeAll(path, whole.left(whole.size() * 6 / 10));
        }
        // Has to match the scale read() picks for the size. A row with a third size would be
        // compared at five eighths unless it gets a case here.
        const int eighths = size == QSize(100, 70) ? 1 : 5;
        // Both sides divide by 8 without remainder (125 and 77), so the result is exact: 125 x 77
        // or 625 x 385.
        const QSize decoded(1000 * eighths / 8, 616 * eighths / 8);
        QImageReader reader(path);
        reader.setScaledSize(decoded);
        QImage qt = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(qt.size(), decoded);
        // As with the PNGs, the result is packed at the front of qt, which still states its
        // decoded size; the loop below steps by the output width.
        platform::picture::shrinkInPlace(reinterpret_cast<quint32*>(qt.bits()), decoded, size);
        const QImage got = platform::picture::read(path, size);
        QCOMPARE(got.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = got.pixel(x, y);
                const QRgb b =
                    reinterpret_cast<const quint32*>(qt.constBits())[y * size.width() + x];
                // No tolerance here: both sides start from the same decoded 8-bit pixels and go
                // through the same shrink, so they must agree exactly.
                QVERIFY2(a == b, qPrintable(QStringLiteral("(%1, %2): %3 for %4")
                                                .arg(x)
                                                .arg(y)
                                                .arg(a, 8, 16)
                                                .arg(b, 8, 16)));
            }
    }

    // The covers' scaling: an opaque picture made smaller is averaged over the area each pixel
    // covers, the picture itself left as it was; a larger size, or one with transparency, is
    // Qt's smooth scaling; the same size is the picture itself.
    void scaledAsTheCoversShowIt_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("smaller, a band's height") << QSize(192, 108) << QSize(192, 103) << false;
        QTest::newRow("smaller both ways") << QSize(97, 61) << QSize(40, 23) << false;
        QTest::newRow("larger") << QSize(40, 23) << QSize(97, 61) << false;
        // Larger in one direction is enough to leave the averaging to Qt's smooth scaling, even
        // though the height is halved.
        QTest::newRow("wider, lower") << QSize(40, 60) << QSize(50, 30) << false;
        QTest::newRow("smaller, with transparency") << QSize(97, 61) << QSize(40, 23) << true;
        QTest::newRow("the same size") << QSize(9, 5) << QSize(9, 5) << false;
    }
    void scaledAsTheCoversShowIt() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, alpha);
        QImage in(from, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        QRandomGenerator random(11);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width(); ++x)
                in.setPixel(x, y,
                            alpha ? qPremultiply(random.generate())
                                  : 0xff000000u | (random.generate() & 0xffffffu));
        // A deep copy. A plain assignment would share the pixels, and a change written into them
        // would then show in both and go unnoticed.
        const QImage before = in.copy();
        const QImage out = platform::picture::scaled(in, to);
        QCOMPARE(out.size(), to);
        QVERIFY(in == before);
        if (from == to) {
            // Equal cache keys mean that both images share one set of pixels, so nothing was
            // copied for an unchanged size.
            QCOMPARE(out.cacheKey(), in.cacheKey());
            return;
        }
        // The same choice scaled() has to make. What passes this point is opaque and no larger in
        // either direction.
        if (alpha || to.width() > from.width() || to.height() > from.height()) {
            QVERIFY(out == in.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            return;
        }
        std::vector<quint32> pixels(size_t(from.width()) * from.height());
        std::memcpy(pixels.data(), in.constBits(), pixels.size() * 4);
        platform::picture::shrinkInPlace(pixels.data(), from, to);
        // Compared by rows, because a QImage is addressed by its scan lines while the reference is
        // packed.
        for (int y = 0; y < to.height(); ++y)
            QVERIFY(std::memcmp(out.constScanLine(y), pixels.data() + size_t(y) * to.width(),
                                size_t(to.width()) * 4) == 0);
    }

    // A small file that claims a huge picture is refused before anything is decoded. Just over
    // the bound, Qt's own allocation limit (raised for large pictures) would let it through.
    void decompressionBomb_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("side");
        QTest::newRow("PNG, 30000 x 30000 in about 100 KB") << "png" << 30000;
        QTest::newRow("PNG, 13000 x 13000") << "png" << 13000;
        QTest::newRow("JPEG stating 13000 x 13000") << "jpeg" << 13000;
    }
    void decompressionBomb() {
        QFETCH(QString, kind);
        QFETCH(int, side);
        const QString path = m_dir.filePath(QStringLiteral("bomb%1.%2").arg(side).arg(kind));
        if (kind == u"png") {
            writeAll(path, bombPng(side));
        } else {
            QBuffer small;
            small.open(QIODevice::WriteOnly);
            // A genuine small JPEG whose header is then made to claim the large size, so the file
            // stays small without a large picture having to be encoded.
            QVERIFY(quartersImage(64, 64).save(&small, "JPEG"));
            writeAll(path, withStatedSize(small.data(), QSize(side, side)));
        }
        // The checks up to the try confirm the setup: the file is small, the claim is over the
        // bound, and Qt can read the claimed size. So the refusal is due to the size and not to a
        // broken header.
        QVERIFY(QFileInfo(path).size() < 200 * 1024);
        // Widened before multiplying, since an int would overflow from a side of 46341. Even 13000
        // x 13000 is 169 million pixels, 676 MB at four bytes each.
        QVERIFY(qint64(side) * side > platform::picture::kMaxPixels);
        QCOMPARE(QImageReader(path).size(), QSize(side, side));
        try {
            platform::picture::read(path, QSize(1920, 1080));
            QFAIL("the bomb was read");
        } catch (const platform::Error& e) {
            QCOMPARE(e.code(), ErrorCode::InvalidPicture);
            // The user sees the same message as for a file that is no picture at all; the size is
            // not mentioned.
            QCOMPARE(e.description(),
                     QStringLiteral("ファイル「%1」は画像として読み込めません。").arg(path));
        }
    }

    // Each size is decoded once and held: later requests never touch the file, which may have
    // been replaced or removed meanwhile; a new size needs the file.
    void sourceHoldsOneCopyPerSize() {
        const QString path = m_dir.filePath(QStringLiteral("held.png"));
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(path));
        platform::picture::Source source(path);
        // The first request for this size is what decodes the red file, so it has to come before
        // the file is overwritten with blue.
        const QImage first = source.at(QSize(32, 24));
        QImage blue = red;
        blue.fill(Qt::blue);
        QVERIFY(blue.save(path)); // the file now holds another picture
        const QImage again = source.at(QSize(32, 24));
        QCOMPARE(again.cacheKey(), first.cacheKey()); // the same pixels, not a new decode
        QCOMPARE(again.pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(source.holds(QSize(32, 24)));
        // Blue shows that the new size is decoded from the file as it is now, not scaled down from
        // the red copy already held.
        QCOMPARE(source.at(QSize(10, 10)).pixelColor(5, 5), QColor(Qt::blue));
        QVERIFY(QFile::remove(path));
        // Still red with the file gone, and also after another size was asked for: adding a size
        // does not push out an earlier one.
        QCOMPARE(source.at(QSize(32, 24)).pixelColor(5, 5), QColor(Qt::red));
        try {
            source.at(QSize(16, 16));
            QFAIL("a new size was served without the file");
        } catch (const platform::Error& e) {
            QCOMPARE(e.code(), ErrorCode::FileNotFound);
        }
        // Releasing one size leaves the others held.
        source.release(QSize(32, 24));
        QVERIFY(!source.holds(QSize(32, 24)));
        QVERIFY(source.holds(QSize(10, 10)));
    }

    // A HEIF picture shrunk as decoded gives the pixels of the library's whole picture shrunk
    // after (the same colours, rows and turn), upright; stretched, upright too.
    void heifShrunkAsTheWholeIs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("HEIC, half") << "quarters.heic" << QSize(400, 300);
        QTest::newRow("AVIF, uneven") << "quarters.avif" << QSize(333, 251);
        QTest::newRow("HEIC stored turned") << "turned.heic" << QSize(301, 397);
        QTest::newRow("AVIF, one row") << "quarters.avif" << QSize(799, 1);
        QTest::newRow("HEIC stretched") << "quarters.heic" << QSize(1000, 700);
    }
    void heifShrunkAsTheWholeIs() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        // The pictures are shared with the cover tests. QFINDTESTDATA returns an empty string when
        // the file is not found, which the next line turns into a clear failure.
        const QString path = QFINDTESTDATA(QStringLiteral("../../cover/fixtures/") + name);
        QVERIFY(!path.isEmpty());
        const QImage whole = platform::picture::read(path);
        // This holds for the picture stored turned as well: read() already returns it upright,
        // with its corners in the usual order.
        QCOMPARE(whole.size(), QSize(800, 600));
        QVERIFY2(cornersAre(whole, {kTopLeft, kTopRight, kBottomRight, kBottomLeft}),
                 qPrintable(cornersText(corners(whole))));
        const QImage image = platform::picture::read(path, size);
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        // With a single row the top and bottom corners are the same pixels, so four different
        // colours cannot be seen; that case rests on the comparison below.
        if (size.height() > 1)
            QVERIFY2(cornersAre(image, {kTopLeft, kTopRight, kBottomRight, kBottomLeft}),
                     qPrintable(cornersText(corners(image))));
        // A stretched picture is checked by size, format and corners only; the exact comparison is
        // meant for shrinking.
        if (size.width() > whole.width())
            return;
        // For an opaque picture made smaller, scaled() is the area average checked in
        // scaledAsTheCoversShowIt, so exact equality can be asked for.
        const QImage expected = platform::picture::scaled(whole, size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2(image.pixel(x, y) == expected.pixel(x, y),
                         qPrintable(QStringLiteral("(%1, %2): %3 instead of %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(image.pixel(x, y), 8, 16)
                                        .arg(expected.pixel(x, y), 8, 16)));
    }

    void readablePatterns() {
        const QStringList patterns = platform::picture::readablePatterns();
        // The list may hold more, as the readable formats depend on the installation; these have
        // to be in it.
        for (const char* p : {"*.bmp", "*.gif", "*.jfif", "*.jpe", "*.jpeg", "*.jpg", "*.png"})
            QVERIFY2(patterns.contains(QLatin1String(p)), qPrintable(patterns.join(u' ')));
        // Comparing with a sorted copy freed of duplicates checks both properties at once: an
        // entry out of order or given twice makes the lists differ.
        QStringList sorted = patterns;
        sorted.sort();
        sorted.removeDuplicates();
        QCOMPARE(patterns, sorted);
        for (const QString& p : patterns)
            QCOMPARE(p, p.toLower());
    }

    // Linux names keep their case; each pattern is offered in lower and upper case, and the
    // descriptions still read as written.
    void dialogFilter_data() {
        // The input alternates descriptions and patterns, separated by bars, with semicolons
        // inside a pattern list. Qt wants each entry as a description followed by its patterns in
        // brackets, with ";;" between entries.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one entry, lower case") << "Bitmap (*.bmp)|*.bmp"
                                               << "Bitmap (*.bmp) (*.bmp *.BMP)";
        // The patterns as written come first and their other case follows as a group: *.JPG *.JPE,
        // then *.jpg *.jpe. The brackets already in the description stay.
        QTest::newRow("upper-case list gains lower case")
            << "JPEG(*.JPG;*.JPE)|*.JPG;*.JPE"
            << "JPEG(*.JPG;*.JPE) (*.JPG *.JPE *.jpg *.jpe)";
        QTest::newRow("two entries") << "A|*.a|B|*.b"
                                     << "A (*.a *.A);;B (*.b *.B)";
        QTest::newRow("a description without its pattern is dropped") << "A|*.a|B"
                                                                      << "A (*.a *.A)";
    }
    void dialogFilter() {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(platform::qtFileDialogFilter(filter), expected);
    }

private:
    // One folder for the whole run, deleted with the test object. A file stays for the slots that
    // follow, so a test that relies on a missing file, as "gone.jpg" does, needs a name no other
    // test writes.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
