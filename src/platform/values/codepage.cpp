#include "platform/values/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <stdexcept>

namespace platform::codepage {
namespace {

// One converter per direction, opened once; the program converts only on the UI thread.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("code page 932 conversion is not available (iconv CP932)");
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in; where a unit cannot be converted, skip() says how many input bytes it spans
    // and emitReplacement() writes what stands for it.
    template <typename SkipFn, typename EmitFn>
    void run(const char* in, size_t inLeft, SkipFn skip, EmitFn emitReplacement, QByteArray& out) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            char* inPtr = const_cast<char*>(in);
            size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr - buffer);
            in = inPtr;
            if (rc != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a truncated sequence at the end): replace one unit and go on.
            size_t n = std::min(skip(in, inLeft), inLeft);
            in += n;
            inLeft -= n;
            emitReplacement(out);
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t m_cd;
};

Converter& encoder() {
    static Converter c("CP932", "UTF-16LE");
    return c;
}

Converter& decoder() {
    static Converter c("UTF-16LE", "CP932");
    return c;
}

} // namespace

QByteArray toAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    encoder().run(
        reinterpret_cast<const char*>(text.utf16()), text.size() * 2,
        [](const char* p, size_t left) -> size_t {
            char16_t u, next = 0;
            std::memcpy(&u, p, 2);
            if (left >= 4)
                std::memcpy(&next, p + 2, 2);
            // A whole surrogate pair is one character and gets one "?"; a high surrogate
            // without its low half is one unit, and the character after it stays.
            return (QChar::isHighSurrogate(u) && QChar::isLowSurrogate(next)) ? 4 : 2;
        },
        [](QByteArray& o) { o.append('?'); }, out);
    return out;
}

QString fromAnsi(QByteArrayView bytes) {
    QByteArray utf16;
    utf16.reserve(bytes.size() * 2);
    decoder().run(
        bytes.data(), bytes.size(),
        [](const char* p, size_t left) -> size_t {
            // A lead byte swallows its partner only when that is a possible trail byte, so a
            // stray lead byte never eats the character after it.
            auto b1 = left >= 2 ? static_cast<unsigned char>(p[1]) : 0;
            bool trail = b1 >= 0x40 && b1 <= 0xFC && b1 != 0x7F;
            return (isLeadByte(static_cast<unsigned char>(*p)) && trail) ? 2 : 1;
        },
        [](QByteArray& o) { o.append("?\0", 2); }, utf16);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

qsizetype ansiLength(const QString& text) { return toAnsi(text).size(); }

} // namespace platform::codepage
