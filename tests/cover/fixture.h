#pragma once

// What every test of the windows sets up: a fake screen, the recording desktop, a settings file
// of its own in a throwaway folder, and a program end that only counts.
#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "cover/widgets.h"
#include "platform/forms/desktop.h"
#include "platform/forms/forms.h"
#include "platform/windowing/screen.h"
#include "startup/mSubMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

namespace fixture {

using platform::screen::Metrics;

// The star field as drawing every dot afresh on black shows it, to compare a window with.
inline QImage freshStarField(const cover::frmMain2& f) {
    QImage image(f.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    for (const cover::DrawnLabel& star : f.lblStar)
        p.drawPixmap(star.rect().topLeft(), star.pixmap());
    return image;
}

// 1920 × 1080 pixels at 96 dots per inch with a 40-pixel panel along the bottom.
inline Metrics panelBottom() {
    return {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 15, 15, "A"};
}
// 3840 × 2160 pixels with the same panel.
inline Metrics uhdPanelBottom() {
    return {QRect(0, 0, 3840, 2160), QRect(0, 0, 3840, 2120), 15, 15, "A"};
}
// The same screen with the panel along the right edge.
inline Metrics panelRight() {
    return {QRect(0, 0, 1920, 1080), QRect(0, 0, 1880, 1080), 15, 15, "A"};
}

inline void flushDeferred() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Cover {
public:
    explicit Cover(const Metrics& screen = panelBottom()) {
        platform::screen::overrideMetrics(screen);
        platform::forms::setProgramEnd([this] { ++programEnds; });
        startup::gSetting = {};
        startup::gSetting.strIniPath = dir.filePath(QStringLiteral("Pavonel.ini"));
        QFile f(startup::gSetting.strIniPath);
        f.open(QIODevice::WriteOnly);
        f.write("[Pavonel]\r\n");
        f.close();
        startup::gIni = std::make_unique<settings::cIniFile>();
        startup::gIni->setFileName(startup::gSetting.strIniPath);
        startup::gIni->setSection(QStringLiteral("Pavonel"));
    }
    ~Cover() {
        platform::forms::unloadAll();
        flushDeferred();
        platform::screen::overrideMetrics(std::nullopt);
        startup::gIni.reset();
        startup::gSetting = {};
    }

    // The picture window loaded from these choices and shown, as a start or a switch back does.
    // Its picture shown or refused.
    cover::frmMain& showCover(std::uint8_t transparent = 0, std::uint8_t text = 0,
                              const QString& image = {}) {
        cover::frmMain& f = startCover(transparent, text, image);
        settle(f);
        return f;
    }
    // The same without waiting for the picture, which decodes beside the event loop.
    cover::frmMain& startCover(std::uint8_t transparent, std::uint8_t text, const QString& image) {
        startup::gSetting.bytTransparent = transparent;
        startup::gSetting.bytText = text;
        startup::gSetting.strImage = image;
        cover::frmMain& f = platform::forms::instance<cover::frmMain>();
        f.show();
        return f;
    }
    // Waits until the pictures asked for are shown or refused (decoded beside the event loop).
    static void settle(const cover::frmMain& f) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!f.pictureSettled() && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The answer is delivered from the event loop; what it posted runs now.
        QCoreApplication::processEvents();
    }

    // The settings file as it stands on disk now.
    QByteArray iniText() const {
        QFile f(startup::gSetting.strIniPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // A picture file of the given kind ("bmp", "jpg") in the throwaway folder.
    QString picture(const QString& name, const char* format, QColor colour = Qt::red) const {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path, format);
        return path;
    }
    // A file that is no picture.
    QString notAPicture(const QString& name) const {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("this is text, not a picture");
        return path;
    }

    platform::ScopedRecordingDesktop desktop;
    QTemporaryDir dir;
    int programEnds = 0;
};

} // namespace fixture
