// The picture covers where the toolkit scales (QT_SCALE_FACTOR, set by the test's runner): the
// picture is decoded and drawn at the monitors' device pixels, one to one, while the band's
// layout stays in device-independent pixels and twips as everywhere else.
#include "cover/companion.h"
#include "cover/widgets.h"
#include "cover/frmMain.h"
#include "fixture.h"
#include "support/pictures.h"

#include <QApplication>
#include <QTest>

using cover::frmMain;
using cover::PictureCompanion;
using platform::screen::Metrics;
using namespace support;

class TestScaledCover : public QObject {
    Q_OBJECT
    QTemporaryDir m_files;
    double m_factor = 1;

    // Device pixels of a size in device-independent ones.
    QSize device(QSize logical) const { return (QSizeF(logical) * m_factor).toSize(); }
    Metrics monitor(QRect geometry, QRect workArea, const QString& name) const {
        Metrics m{geometry, workArea, 15, 15, name};
        m.devicePixelRatio = m_factor;
        return m;
    }
    // Every pixel unlike its neighbours: any stretching or blurring shows.
    static QImage checkered(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(x % 256, 0, y % 256));
        return image;
    }

private slots:
    void initTestCase() {
        m_factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QVERIFY(m_factor > 1);
        QVERIFY(qFuzzyCompare(qApp->devicePixelRatio(), m_factor));
    }

    // A picture of the monitor's device pixels is shown as it is, pixel for pixel; the band and
    // the picture's place are those of an unscaled screen of the same logical size.
    void pictureAtDevicePixels_data() {
        QTest::addColumn<int>("text");
        QTest::addColumn<QRect>("ime"); // logical
        QTest::newRow("band off") << 0 << QRect(0, 0, 1920, 1080);
        QTest::newRow("band on at load, where the panel is") << 1 << QRect(0, 0, 1920, 1040);
    }
    void pictureAtDevicePixels() {
        QFETCH(int, text);
        QFETCH(QRect, ime);
        const QImage picture = checkered(device(QSize(1920, 1080)));
        const QString path = m_files.filePath("device.png");
        QVERIFY(picture.save(path));
        fixture::Cover fx(monitor(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), "A"));
        frmMain& f = fx.showCover(0, std::uint8_t(text), path);
        QVERIFY(fx.desktop.messages.empty());
        QCOMPARE(f.ime->geometry(), ime);
        if (text)
            QCOMPARE(f.lblBack->geometry(), QRect(0, 1040, 1920, 1040));
        QCOMPARE(f.ime->source()->holds(picture.size()), true);
        QCOMPARE(f.ime->scaledSize(), device(ime.size()));
        const QImage drawn = f.ime->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), device(ime.size()));
        if (!text) {
            QVERIFY(drawn == picture);
        } else {
            // Shrunk in height only: each row is an average, but the columns stay sharp.
            const QImage top = drawn.copy(0, 0, drawn.width(), 1);
            int alternations = 0;
            for (int x = 1; x < top.width(); ++x)
                alternations += top.pixel(x, 0) != top.pixel(x - 1, 0);
            QVERIFY2(alternations > top.width() * 9 / 10,
                     qPrintable(QString::number(alternations)));
        }
    }

    // A companion holds the picture at its own monitor's device pixels.
    void companionAtDevicePixels() {
        const QImage picture = checkered(device(QSize(1280, 1024)));
        const QString path = m_files.filePath("companion.png");
        QVERIFY(picture.save(path));
        fixture::Cover fx(monitor(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), "A"));
        platform::screen::overrideMonitors(std::vector<Metrics>{
            monitor(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), "A"),
            monitor(QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), "B")});
        frmMain& f = fx.showCover(0, 0, path);
        const auto companions = f.companions();
        QCOMPARE(int(companions.size()), 1);
        auto* c = static_cast<PictureCompanion*>(companions[0]);
        QCOMPARE(c->ime->scaledSize(), picture.size());
        QVERIFY(c->ime->grab().toImage().convertToFormat(QImage::Format_RGB32) == picture);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestScaledCover test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaledCover.moc"
