#pragma once

#include <QSize>
#include <QtGlobal>

// Shrinking a decoded picture within its own buffer, so that the picture at the reduced scale
// the decoder gives and the picture at the shown size are never held side by side.
namespace platform::picture {

// Shrinks the 32-bit pixels (0xffRRGGBB, rows of from.width() pixels, no padding) at pixels from
// `from` to `to`, each output pixel the average of the input area it covers (a box filter), and
// leaves them at the start of the same buffer, rows of to.width() pixels. `to` must fit within
// `from` in both directions and be non-empty.
void shrinkInPlace(quint32* pixels, QSize from, QSize to);

} // namespace platform::picture
