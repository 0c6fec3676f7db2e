/*
 * Checks reading a picture at a requested size, the errors raised when a path does not lead to a
 * readable picture, and the translation of a file dialog filter into Qt's form. The picture tests
 * first prepare their input in a shared temporary folder, each row under a name of its own, and
 * then call platform::picture::read on it. The filter test works on strings alone.
 */
#include "platform/desktop.h"
#include "platform/error.h"
#include "platform/picture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::ErrorCode;

class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void readsAtTheAskedSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        // A default QSize is invalid and asks for the picture's own size, here 64 by 48.
        QTest::newRow("bitmap at its own size")
            << "a.bmp" << QByteArray("BMP") << QSize() << QSize(64, 48);
        // Keeping the proportions of 64 by 48 at a height of 30 would give a width of 40, so 200
        // shows that the picture is stretched.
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
        // The format is passed explicitly, so the extension has no say in it; this is how d.bmp
        // comes to hold a JPEG.
        QVERIFY(source.save(path, format.constData()));
        const QImage image = platform::picture::read(path, size);
        QCOMPARE(image.size(), expected);
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        // JPEG is lossy, so blue and red may each be off by up to 7 from the fill colour. Green is
        // not compared.
        QVERIFY(qAbs(centre.blue() - 255) < 8 && qAbs(centre.red()) < 8);
    }

    void failuresNameTheFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        // A null content means that no file is written. The row for the empty file uses an array
        // that is empty but not null, and so does get a file of zero bytes.
        QTest::newRow("missing file") << "gone.jpg" << QByteArray() << int(ErrorCode::FileNotFound);
        QTest::newRow("text under a picture's name")
            << "text.jpg" << QByteArray("not a picture") << int(ErrorCode::InvalidPicture);
        QTest::newRow("empty file")
            << "empty.bmp" << QByteArray("") << int(ErrorCode::InvalidPicture);
        // The length is given because the data contains a zero byte, at which the array would
        // otherwise end after 4 bytes.
        QTest::newRow("truncated JPEG")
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
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            platform::picture::read(path, QSize(100, 100));
            QFAIL("no error raised");
        } catch (const platform::Error& e) {
            QCOMPARE(e.number(), code);
            QVERIFY2(e.description().contains(path), qPrintable(e.description()));
            // The path must not simply close the message: an ideographic full stop has to come
            // last.
            QVERIFY(e.description().endsWith(u'。'));
        }
    }

    // Linux names keep their case; each pattern is offered in lower and upper case, and the
    // descriptions still read as written.
    void dialogFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one entry, lower case") << "Bitmap (*.bmp)|*.bmp"
                                               << "Bitmap (*.bmp) (*.bmp *.BMP)";
        // The patterns come first as written and then in lower case. Their upper-case forms would
        // only repeat the first two and are left out.
        QTest::newRow("upper-case list gains lower case")
            << "JPEG(*.JPG;*.JPE)|*.JPG;*.JPE"
            << "JPEG(*.JPG;*.JPE) (*.JPG *.JPE *.jpg *.jpe)";
        QTest::newRow("two entries") << "A|*.a|B|*.b"
                                     << "A (*.a *.A);;B (*.b *.B)";
        // Descriptions and patterns come in pairs, and B, the third part, has no partner.
        QTest::newRow("a description without its pattern is dropped") << "A|*.a|B"
                                                                      << "A (*.a *.A)";
    }
    void dialogFilter() {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(platform::qtFileDialogFilter(filter), expected);
    }

private:
    QTemporaryDir m_dir;
};

// With QtGui linked, this main sets up a GUI application object, which the guiless variant does
// not.
QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
