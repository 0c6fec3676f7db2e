#include "platform/drawing/picture.h"

#include "platform/drawing/pictureHeif.h"
#include "platform/drawing/pictureJpeg.h"
#include "platform/drawing/picturePng.h"
#include "platform/drawing/pictureShrink.h"
#include "platform/values/error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace platform::picture {
namespace {

std::atomic<int> g_decoding{0};
std::atomic<Allocator> g_allocator{nullptr};

// Qt's own limit (128 MiB) refuses full-size decodes well below kMaxPixels; formats that cannot
// decode at a reduced scale need the whole picture for a moment, at up to 8 bytes a pixel
// (16 bits a channel).
constexpr int kAllocationLimitMiB = int((kMaxPixels * 8 + (1 << 20) - 1) >> 20);
// A HEIF file is read whole before it is decoded; a phone's photo is a few MB.
constexpr qint64 kMaxHeifBytes = 256 << 20;

[[noreturn]] void unreadable(const QString& path) {
    throw Error(ErrorCode::InvalidPicture,
                QCoreApplication::translate("platform::picture",
                                            "ファイル「%1」は画像として読み込めません。")
                    .arg(path));
}

QImage readScaled(QImageReader& reader, QSize target) {
    reader.setScaledSize(target);
    return reader.read();
}

// The JPEG reader decodes at the smallest of 1/8, 2/8 .. 8/8 of the stored size that still
// covers target in both directions, then scales that to target with a second buffer. Here it
// decodes at that scale into a buffer of ours, which is then shrunk in place and cut to size:
// the reduced picture is the largest buffer ever held, not the reduced and the shown one side
// by side. Where the reader goes its own way (grey pictures, a scale reckoned otherwise), its
// own picture is shrunk as usual.
QImage readJpeg(QImageReader& reader, QSize stored, QSize target) {
    if (target.width() >= stored.width() || target.height() >= stored.height())
        return readScaled(reader, target);
    const double f = std::min(double(stored.width()) / target.width(),
                              double(stored.height()) / target.height());
    const int eighths = std::clamp(int(std::ceil(8 / f)), 1, 8);
    const QSize decoded((stored.width() * eighths + 7) / 8, (stored.height() * eighths + 7) / 8);
    if (decoded == target || decoded.width() < target.width() || decoded.height() < target.height())
        return readScaled(reader, target);
    using Pixels = std::unique_ptr<quint32, decltype(&std::free)>;
    Pixels buffer(
        static_cast<quint32*>(std::malloc(size_t(decoded.width()) * size_t(decoded.height()) * 4)),
        &std::free);
    if (!buffer)
        throw std::bad_alloc();
    const auto* bits = reinterpret_cast<const uchar*>(buffer.get());
    QImage into(reinterpret_cast<uchar*>(buffer.get()), decoded.width(), decoded.height(),
                decoded.width() * 4, QImage::Format_RGB32);
    reader.setScaledSize(decoded);
    const bool read = reader.read(&into);
    if (!read || into.constBits() != bits) {
        const QImage theirs = read ? into : QImage();
        return theirs.isNull()
                   ? theirs
                   : theirs.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    into = QImage();
    shrinkInPlace(buffer.get(), decoded, target);
    const size_t shrunk = size_t(target.width()) * size_t(target.height()) * 4;
    if (auto* cut = static_cast<quint32*>(std::realloc(buffer.get(), shrunk))) {
        (void)buffer.release();
        buffer.reset(cut);
    }
    QImage image(
        reinterpret_cast<uchar*>(buffer.get()), target.width(), target.height(), target.width() * 4,
        QImage::Format_RGB32, [](void* pixels) { std::free(pixels); }, buffer.get());
    (void)buffer.release(); // the image frees it now
    return image;
}

// The picture turned as its orientation tag says, in the order the image readers turn it:
// mirrored and flipped first, then a quarter turn clockwise.
QImage upright(QImage image, QImageIOHandler::Transformations turn) {
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    image = std::move(image).mirrored(turn & QImageIOHandler::TransformationMirror,
                                      turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// Drawn as it is, without a conversion on every paint.
QImage drawable(QImage image) {
    const QImage::Format drawn =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != drawn)
        image = std::move(image).convertToFormat(drawn);
    return image;
}

} // namespace

QStringList readablePatterns() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    // The JPEG reader takes these too; the formats' list names only jpg and jpeg.
    if (patterns.contains(QStringLiteral("*.jpeg")))
        patterns << QStringLiteral("*.jpe") << QStringLiteral("*.jfif");
    patterns << heif::patterns();
    patterns.sort();
    patterns.removeDuplicates();
    return patterns;
}

QImage read(const QString& path, QSize size) {
    // A pipe or a device is read as a file is: the picture comes when it comes.
    if (const QFileInfo info(path); !info.exists() || info.isDir())
        throw Error(
            ErrorCode::FileNotFound,
            QCoreApplication::translate("platform::picture", "画像ファイル「%1」が見つかりません。")
                .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path);
    // Qt has no reader for HEIF; libheif reads it from memory, a phone's photo being a few MB.
    if (heif::recognises(file.peek(64))) {
        if (file.size() > kMaxHeifBytes)
            unreadable(path);
        const QByteArray data = file.read(kMaxHeifBytes + 1);
        if (data.size() > kMaxHeifBytes)
            unreadable(path);
        const bool wanted = size.isValid() && !size.isEmpty();
        std::optional<QImage> image = heif::read(data, wanted ? size : QSize(), kMaxPixels);
        if (!image || image->isNull())
            unreadable(path);
        return drawable(std::move(*image));
    }
    // A large PNG is shrunk as it is read, never held whole (at 16 bits a channel, 8 bytes a
    // pixel, as Qt's reader would).
    if (size.isValid() && png::shrinks(file.peek(33), size)) {
        std::optional<QImage> image = png::readShrunk(file, size, kMaxPixels);
        if (!image)
            unreadable(path);
        return std::move(*image);
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    if (!reader.canRead())
        unreadable(path);
    // The size as stored, before the orientation tag turns it. Readers that cannot tell it
    // before decoding are held by the allocation limit alone.
    const QSize stored = reader.size();
    if (stored.isValid() && qint64(stored.width()) * stored.height() > kMaxPixels)
        unreadable(path);
    // Turned here rather than by the reader, and only once shrunk: a picture turned by a
    // quarter is decoded at the transposed size.
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool wanted = size.isValid() && !size.isEmpty();
    QImage image;
    if (!wanted) {
        image = reader.read();
    } else {
        const QSize target =
            turn & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
        const bool jpeg = reader.format() == "jpeg" && stored.isValid();
        // A file, not a pipe, is read again from its start, past what the reader took.
        if (jpeg && !file.isSequential() && file.seek(0)) {
            switch (jpeg::readShrunk(file, target, image)) {
            case jpeg::Outcome::Read:
                break;
            case jpeg::Outcome::Refused:
                unreadable(path);
            case jpeg::Outcome::NotMine: {
                file.seek(0);
                QImageReader again(&file);
                again.setDecideFormatFromContent(true);
                again.setAllocationLimit(kAllocationLimitMiB);
                image = readJpeg(again, stored, target);
                break;
            }
            }
        } else {
            image = jpeg ? readJpeg(reader, stored, target) : readScaled(reader, target);
        }
    }
    if (image.isNull())
        unreadable(path);
    image = upright(std::move(image), turn);
    if (wanted && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return drawable(std::move(image));
}

QImage scaled(const QImage& picture, QSize size) {
    if (picture.isNull() || size.isEmpty() || picture.size() == size)
        return picture;
    if (picture.format() != QImage::Format_RGB32 || size.width() > picture.width() ||
        size.height() > picture.height())
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage image = picture.copy();
    if (image.isNull())
        throw std::bad_alloc();
    shrinkInPlace(reinterpret_cast<quint32*>(image.bits()), image.size(), size);
    // The shrunk rows lie at the start of the copy's buffer, which the result keeps.
    auto* kept = new QImage(std::move(image));
    return QImage(
        kept->bits(), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
        [](void* held) { delete static_cast<QImage*>(held); }, kept);
}

QImage Source::at(QSize size) {
    if (size.isEmpty())
        return {};
    const auto held = std::find_if(m_copies.begin(), m_copies.end(),
                                   [size](const QImage& copy) { return copy.size() == size; });
    if (held != m_copies.end())
        return *held;
    m_copies.push_back(read(m_path, size));
    return m_copies.back();
}

bool Source::holds(QSize size) const {
    return std::any_of(m_copies.begin(), m_copies.end(),
                       [size](const QImage& copy) { return copy.size() == size; });
}

void Source::release(QSize size) {
    std::erase_if(m_copies, [size](const QImage& copy) { return copy.size() == size; });
}

bool Source::rereadable() const { return QFileInfo(m_path).isFile(); }

bool decodesRunning() { return g_decoding.load() > 0; }

void setAllocator(Allocator allocator) { g_allocator.store(allocator); }

QImage allocate(QSize size) {
    if (const Allocator allocator = g_allocator.load())
        return allocator(size);
    return QImage(size, QImage::Format_RGB32);
}

struct Source::Waiting {
    QSize size;
    bool scaledFromAnother = false; // served from the copy decoded at another size
    std::vector<std::pair<QPointer<QObject>, Ready>> callers;
};

void Source::request(QSize size, QObject* context, Ready ready) {
    const auto call = [context](Ready ready, QImage picture, std::exception_ptr error) {
        QMetaObject::invokeMethod(
            context, [ready = std::move(ready), picture, error] { ready(picture, error); },
            Qt::QueuedConnection);
    };
    if (size.isEmpty() || holds(size))
        return call(std::move(ready), at(size), nullptr);
    for (const auto& w : m_waiting)
        if (w->size == size) {
            w->callers.emplace_back(context, std::move(ready));
            return;
        }
    // A pipe gives its picture once: other sizes are scaled from the copy it gave.
    if ((!m_copies.empty() || !m_waiting.empty()) && !rereadable()) {
        if (!m_copies.empty()) {
            m_copies.push_back(scaled(m_copies.front(), size));
            return call(std::move(ready), m_copies.back(), nullptr);
        }
        auto waiting = std::make_shared<Waiting>();
        waiting->size = size;
        waiting->scaledFromAnother = true;
        waiting->callers.emplace_back(context, std::move(ready));
        m_waiting.push_back(waiting);
        return;
    }
    auto waiting = std::make_shared<Waiting>();
    waiting->size = size;
    waiting->callers.emplace_back(context, std::move(ready));
    m_waiting.push_back(waiting);
    ++g_decoding;
    // A thread of its own rather than a pool's: a pool is waited for at exit, and a picture on
    // a pipe may never come.
    std::thread([self = weak_from_this(), path = m_path, size, reading = m_reading] {
        QImage picture;
        std::exception_ptr error;
        try {
            // One size after another: a second decode beside the first would hold both at
            // once, and a pipe gives its picture to one reader only.
            const std::lock_guard one(*reading);
            picture = read(path, size);
        } catch (...) {
            error = std::current_exception();
        }
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, size, picture = std::move(picture), error] {
                    if (const auto source = self.lock())
                        source->decoded(size, picture, error);
                },
                Qt::QueuedConnection);
        --g_decoding;
    }).detach();
}

void Source::decoded(QSize size, const QImage& picture, std::exception_ptr error) {
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [size](const auto& w) {
        return w->size == size && !w->scaledFromAnother;
    });
    if (it == m_waiting.end())
        return;
    const std::shared_ptr<Waiting> waiting = *it;
    m_waiting.erase(it);
    if (!error && !holds(size))
        m_copies.push_back(picture);
    std::vector<std::shared_ptr<Waiting>> served;
    std::erase_if(m_waiting, [&served](const auto& w) {
        if (w->scaledFromAnother)
            served.push_back(w);
        return w->scaledFromAnother;
    });
    for (auto& [context, ready] : waiting->callers)
        if (context)
            ready(picture, error);
    for (const auto& w : served) {
        QImage copy;
        if (!error) {
            copy = scaled(picture, w->size);
            m_copies.push_back(copy);
        }
        for (auto& [context, ready] : w->callers)
            if (context)
                ready(copy, error);
    }
}

} // namespace platform::picture
