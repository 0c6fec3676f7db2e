#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>

#include <optional>

// HEIF pictures (HEIC from phones, AVIF) through libheif, which Qt's own readers lack.
namespace platform::picture::heif {

// Whether the first bytes of a file (a few dozen suffice) begin a HEIF file libheif decodes.
bool recognises(const QByteArray& start);
// The file name patterns of the HEIF formats libheif decodes here ("*.heic", "*.avif", ...).
QStringList patterns();

// The picture in the HEIF file data, turned as its own transformations (irot, imir) say, shrunk
// to size when size is valid and smaller (stretched otherwise; its proportions are not kept),
// else at its own size. nullopt when it cannot be decoded or has more than maxPixels (as
// stated, before decoding).
std::optional<QImage> read(const QByteArray& data, QSize size, qint64 maxPixels);

} // namespace platform::picture::heif
