#include "platform/picture.h"

#include "platform/error.h"

#include <QFileInfo>
#include <QImageReader>

namespace platform::picture {

QImage read(const QString& path, QSize size) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw Error(ErrorCode::FileNotFound,
                    QStringLiteral("画像ファイル「%1」が見つかりません。").arg(path));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The JPEG reader decodes at a reduced scale when asked for a smaller size: less time and no
    // full-size buffer.
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        throw Error(ErrorCode::InvalidPicture,
                    QStringLiteral("ファイル「%1」は画像として読み込めません。").arg(path));
    if (size.isValid() && !size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace platform::picture
