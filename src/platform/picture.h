#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The picture loader: bitmap, JPEG and whatever else the installed image readers know.
namespace platform::picture {

// The picture in the file at path, decoded straight to size when size is valid (its
// proportions are not kept), else at its own size. Raises Error(FileNotFound) when there is no
// such file and Error(InvalidPicture) when it cannot be read as a picture; either description is
// one sentence naming the file.
QImage read(const QString& path, QSize size = {});

} // namespace platform::picture
