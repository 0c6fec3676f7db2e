#include "platform/picture.h"

#include "platform/error.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace platform::picture {
namespace {

// Qt's own limit (128 MiB) refuses full-size decodes well below kMaxPixels; formats that cannot
// decode at a reduced scale need the whole picture for a moment, at up to 8 bytes a pixel
// (16 bits a channel).
constexpr int kAllocationLimitMiB = int((kMaxPixels * 8 + (1 << 20) - 1) >> 20);

[[noreturn]] void unreadable(const QString& path) {
    throw Error(ErrorCode::InvalidPicture,
                QStringLiteral("ファイル「%1」は画像として読み込めません。").arg(path));
}

} // namespace

QStringList readablePatterns() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    // The JPEG reader takes these too; the formats' list names only jpg and jpeg.
    if (patterns.contains(QStringLiteral("*.jpeg")))
        patterns << QStringLiteral("*.jpe") << QStringLiteral("*.jfif");
    patterns.sort();
    patterns.removeDuplicates();
    return patterns;
}

QImage read(const QString& path, QSize size) {
    if (!QFileInfo(path).isFile())
        throw Error(ErrorCode::FileNotFound,
                    QStringLiteral("画像ファイル「%1」が見つかりません。").arg(path));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    if (!reader.canRead())
        unreadable(path);
    // The size as stored, before the orientation tag turns it. Readers that cannot tell it
    // before decoding are held by the allocation limit alone.
    const QSize stored = reader.size();
    if (stored.isValid() && qint64(stored.width()) * stored.height() > kMaxPixels)
        unreadable(path);
    const bool wanted = size.isValid() && !size.isEmpty();
    if (wanted) {
        // Scaling comes before the turn: a picture turned by a quarter is decoded at the
        // transposed size. The JPEG reader decodes at a reduced scale then, and never holds the
        // full-size picture.
        const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
        reader.setScaledSize(quarterTurn ? size.transposed() : size);
    }
    QImage image = reader.read();
    if (image.isNull())
        unreadable(path);
    if (wanted && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Drawn as it is, without a conversion on every paint.
    const QImage::Format drawn =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != drawn)
        image = std::move(image).convertToFormat(drawn);
    return image;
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

} // namespace platform::picture
