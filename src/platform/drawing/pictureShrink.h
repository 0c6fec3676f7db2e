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

// The same shrink, fed one input row at a time as a decoder gives them, so that the picture at
// its own size is never held: each input row (from.width() pixels as above) goes in once, in
// order, and the output rows (to.width() pixels, to.height() rows at out, no padding) are written
// as soon as every input row they take has come. `to` must fit within `from` and be non-empty.
class RowShrink {
public:
    RowShrink(QSize from, QSize to, quint32* out);
    // The same for output rows first to end - 1 alone (out is still that of row 0), so that
    // bands of a picture can be shrunk side by side: it takes input rows firstInput() to
    // endInput() - 1.
    RowShrink(QSize from, QSize to, quint32* out, int first, int end);
    ~RowShrink();
    int firstInput() const;
    int endInput() const;
    RowShrink(const RowShrink&) = delete;
    RowShrink& operator=(const RowShrink&) = delete;
    void add(const quint32* row);
    // Whether every output row has been written.
    bool done() const;

private:
    struct State;
    State* m;
};

} // namespace platform::picture
