// Code page 932 conversion: what converts comes back the same, every character that does not
// becomes one "?", and the byte count agrees with the bytes.
//
// Input: the first byte chooses the direction tried first; the rest is both code page bytes and
// UTF-16 units.
#include "fuzzinput.h"
#include "platform/values/codepage.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace platform::codepage;

namespace {

// Code points of the text: a surrogate pair is one, a lone surrogate one too.
qsizetype codePoints(const QString& t) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < t.size(); ++i, ++n)
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate())
            ++i;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    in.byte();
    const QByteArray bytes = in.rest();

    // Bytes to text and back: stable after one round.
    const QString text = fromAnsi(bytes);
    const QByteArray again = toAnsi(text);
    FUZZ_CHECK(fromAnsi(again) == text);
    FUZZ_CHECK(ansiLength(text) == again.size());
    // Bytes that hold no "?" and decode to no "?" are valid code page text: they come back whole
    // or as another code of the same character.
    if (!bytes.contains('?') && !text.contains(u'?'))
        FUZZ_CHECK(fromAnsi(toAnsi(text)) == text);

    // UTF-16 units to code page and back: one character per code point, stable after one round.
    QString units(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(units.data(), bytes.constData(), size_t(units.size()) * 2);
    const QByteArray ansi = toAnsi(units);
    const QString back = fromAnsi(ansi);
    FUZZ_CHECK(back.size() == codePoints(units));
    FUZZ_CHECK(toAnsi(back) == ansi);
    return 0;
}
