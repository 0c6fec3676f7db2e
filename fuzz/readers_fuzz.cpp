// The text readers: dates, numbers, decimals and SID texts never crash, agree with their own
// tests, and what they read writes back as the same value.
//
// Input: the first byte chooses the reader (all when 0); the rest is the text as UTF-8, and the
// words of a SID.
#include "fuzzinput.h"
#include "platform/system/account.h"
#include "platform/values/decimal.h"
#include "platform/values/error.h"
#include "platform/values/regional.h"
#include "startup/mSid.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t which = in.byte();
    const QByteArray bytes = in.rest();
    const QString text = QString::fromUtf8(bytes);
    auto wants = [&](int n) { return which % 5 == 0 || which % 5 == n; };

    if (wants(1)) {
        bool read = true;
        try {
            regional::readDate(text, regional::TimeOfDay::Keep);
        } catch (const Error&) {
            read = false;
        }
        FUZZ_CHECK(read == regional::isDate(text));
    }
    if (wants(2)) {
        bool read = true;
        try {
            regional::readNumber(text);
        } catch (const Error&) {
            read = false;
        }
        FUZZ_CHECK(read == regional::isNumeric(text));
        FUZZ_CHECK(regional::scanNumber(text).has_value() == regional::isNumeric(text) || !read);
    }
    if (wants(3)) {
        try {
            const Decimal d = Decimal::fromText(text);
            FUZZ_CHECK(Decimal::fromText(d.text()) == d);
        } catch (const Error&) {
        }
    }
    if (wants(4)) {
        try {
            if (void* sid = startup::TextToSid(text)) {
                FUZZ_CHECK(account::isValidSid(sid));
                account::freeSid(sid);
            }
        } catch (const Error&) {
        }
        std::vector<std::int32_t> words(bytes.size() / 4);
        if (!words.empty())
            std::memcpy(words.data(), bytes.constData(), words.size() * 4);
        const QString sidText = startup::SidToText(words);
        FUZZ_CHECK(sidText.isEmpty() || sidText.startsWith(QLatin1String("S-")));
    }
    return 0;
}
