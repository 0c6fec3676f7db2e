#include "platform/drawing/pictureShrink.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::picture {
namespace {

// Which input pixels make each output pixel along one direction, and by how much: fixed-point
// weights that add up to exactly `one` for each output pixel. In units where an input pixel is
// `to` long and an output pixel `from` long, both grids are whole numbers and the overlaps exact.
struct Taps {
    std::vector<int> first;  // per output pixel: its first input pixel
    std::vector<int> count;  // per output pixel: how many input pixels it takes
    std::vector<int> offset; // per output pixel: where its weights start in weight
    std::vector<quint32> weight;
};

Taps taps(int from, int to, quint32 one) {
    Taps t;
    t.first.reserve(to);
    t.count.reserve(to);
    t.offset.reserve(to);
    for (int o = 0; o < to; ++o) {
        const qint64 begin = qint64(o) * from, end = begin + from;
        const int first = int(begin / to), last = int((end - 1) / to);
        t.first.push_back(first);
        t.count.push_back(last - first + 1);
        t.offset.push_back(int(t.weight.size()));
        qint64 given = 0;
        for (int i = first; i <= last; ++i) {
            const qint64 a = std::max(begin, qint64(i) * to);
            const qint64 b = std::min(end, qint64(i + 1) * to);
            t.weight.push_back(quint32(((b - a) * one + from / 2) / from));
            given += t.weight.back();
        }
        // The rounding's remainder goes to the largest share, so that a flat area stays flat.
        auto largest = std::max_element(t.weight.begin() + t.offset.back(), t.weight.end());
        *largest = quint32(qint64(*largest) + qint64(one) - given);
    }
    return t;
}

// One input row shrunk across: red and blue of each output pixel side by side in one word,
// green in another, each 256 times its value.
void shrinkRow(const quint32* in, const Taps& across, quint32* rb, quint32* g) {
    const size_t n = across.first.size();
    for (size_t x = 0; x < n; ++x) {
        const quint32* p = in + across.first[x];
        const quint32* w = across.weight.data() + across.offset[x];
        quint32 sumRb = 0, sumG = 0;
        for (int k = 0; k < across.count[x]; ++k) {
            sumRb += (p[k] & 0x00ff00ffu) * w[k];
            sumG += ((p[k] >> 8) & 0xffu) * w[k];
        }
        rb[x] = sumRb;
        g[x] = sumG;
    }
}

} // namespace

// Output row y takes input rows from floor(y * from / to) on, which is at least y, and so starts
// at or beyond the end of output row y - 1: writing the output rows in order never overwrites an
// input row that is still to be read. Each row is gathered aside and written once complete.
//
// Across, weights of 1/256 keep red and blue apart in one word (at most 255 * 256 each); down,
// weights of 1/32768 on those values stay below 2^32.
void shrinkInPlace(quint32* pixels, QSize from, QSize to) {
    const Taps across = taps(from.width(), to.width(), 256);
    const Taps down = taps(from.height(), to.height(), 32768);
    const size_t width = size_t(to.width());
    std::vector<quint32> rb(width), g(width), r(width), b(width), gg(width);
    int rowIndex = -1; // the input row that rb and g hold
    for (int y = 0; y < to.height(); ++y) {
        std::fill(r.begin(), r.end(), 0u);
        std::fill(b.begin(), b.end(), 0u);
        std::fill(gg.begin(), gg.end(), 0u);
        for (int k = 0; k < down.count[y]; ++k) {
            const int i = down.first[y] + k;
            // Neighbouring output rows share their boundary row: shrunk across once.
            if (i != rowIndex) {
                shrinkRow(pixels + size_t(i) * size_t(from.width()), across, rb.data(), g.data());
                rowIndex = i;
            }
            const quint32 w = down.weight[size_t(down.offset[y] + k)];
            for (size_t x = 0; x < width; ++x) {
                r[x] += (rb[x] >> 16) * w;
                b[x] += (rb[x] & 0xffffu) * w;
                gg[x] += g[x] * w;
            }
        }
        quint32* out = pixels + size_t(y) * width;
        for (size_t x = 0; x < width; ++x) {
            constexpr quint32 half = 1u << 22;
            out[x] = 0xff000000u | ((r[x] + half) >> 23) << 16 | ((gg[x] + half) >> 23) << 8 |
                     ((b[x] + half) >> 23);
        }
    }
}

struct RowShrink::State {
    Taps across, down;
    QSize to;
    quint32* out = nullptr;
    int next = 0; // the input row to come
    int y = 0;    // the output row being gathered; y + 1 may have begun too
    int end = 0;  // the output row after the last one to write
    std::vector<quint32> rb, g;
    std::vector<quint32> sums[2][3]; // red, green, blue of rows y and y + 1
};

RowShrink::RowShrink(QSize from, QSize to, quint32* out)
    : RowShrink(from, to, out, 0, to.height()) {}

RowShrink::RowShrink(QSize from, QSize to, quint32* out, int first, int end) : m(new State) {
    m->across = taps(from.width(), to.width(), 256);
    m->down = taps(from.height(), to.height(), 32768);
    m->to = to;
    m->out = out;
    m->y = first;
    m->end = end;
    m->next = first < end ? m->down.first[size_t(first)] : 0;
    const size_t width = size_t(to.width());
    m->rb.resize(width);
    m->g.resize(width);
    for (auto& row : m->sums)
        for (auto& channel : row)
            channel.assign(width, 0u);
}

RowShrink::~RowShrink() { delete m; }

bool RowShrink::done() const { return m->y >= m->end; }

int RowShrink::firstInput() const { return m->y < m->end ? m->down.first[size_t(m->y)] : 0; }

int RowShrink::endInput() const {
    if (m->y >= m->end)
        return 0;
    const size_t last = size_t(m->end - 1);
    return m->down.first[last] + m->down.count[last];
}

// An input row takes part in at most two output rows, since each output row takes at least one.
void RowShrink::add(const quint32* row) {
    const int i = m->next++;
    if (done())
        return;
    shrinkRow(row, m->across, m->rb.data(), m->g.data());
    const size_t width = size_t(m->to.width());
    for (int k = 0; k < 2; ++k) {
        const int y = m->y + k;
        if (y >= m->end || i < m->down.first[y] || i >= m->down.first[y] + m->down.count[y])
            continue;
        const quint32 w = m->down.weight[size_t(m->down.offset[y] + i - m->down.first[y])];
        auto& s = m->sums[k];
        for (size_t x = 0; x < width; ++x) {
            s[0][x] += (m->rb[x] >> 16) * w;
            s[1][x] += m->g[x] * w;
            s[2][x] += (m->rb[x] & 0xffffu) * w;
        }
    }
    while (!done() && i == m->down.first[m->y] + m->down.count[m->y] - 1) {
        auto& s = m->sums[0];
        quint32* out = m->out + size_t(m->y) * width;
        for (size_t x = 0; x < width; ++x) {
            constexpr quint32 half = 1u << 22;
            out[x] = 0xff000000u | ((s[0][x] + half) >> 23) << 16 | ((s[1][x] + half) >> 23) << 8 |
                     ((s[2][x] + half) >> 23);
        }
        std::swap(m->sums[0], m->sums[1]);
        for (auto& channel : m->sums[1])
            std::fill(channel.begin(), channel.end(), 0u);
        ++m->y;
    }
}

} // namespace platform::picture
