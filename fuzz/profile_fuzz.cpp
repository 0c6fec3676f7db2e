// The profile engine on any file: every call at buffer sizes 0..64 and a large one; no count
// past the buffer, every list ended by two NULs, and a write of one key leaves every other key
// of every section readable with its value.
//
// Input: size byte, section piece, key piece, value piece, then the file's bytes.
#include "fuzzinput.h"
#include "platform/profile/profile.h"
#include "platform/profile/profileparse.h"
#include "platform/values/codepage.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace platform::profile;
namespace parse = platform::profile::parse;

namespace {

// One folder per process for the file under test, removed at exit.
struct Folder {
    QString path = QDir::tempPath() + "/pavonel-fuzz-" + QString::number(::getpid());
    Folder() { QDir().mkpath(path); }
    ~Folder() { QDir(path).removeRecursively(); }
};

const QString& filePath() {
    static const Folder folder;
    static const QString path = folder.path + "/Pavonel.ini";
    return path;
}

void writeFile(const QByteArray& bytes) {
    QFile f(filePath());
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
    f.close();
}

// A list call into a buffer of exactly size bytes (so that a sanitizer sees any byte past it).
template <typename Call> QByteArray checkedList(std::uint32_t size, Call call) {
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    std::memset(buffer.get(), 0x55, size ? size : 1);
    const std::uint32_t n = call(buffer.get(), size);
    if (size == 0) {
        FUZZ_CHECK(n == 0);
        return {};
    }
    FUZZ_CHECK(n < size);
    FUZZ_CHECK(buffer[n] == '\0');
    if (size >= 2)
        FUZZ_CHECK((n > 0 && buffer[n - 1] == '\0') || buffer[n + 1] == '\0');
    return QByteArray(buffer.get(), n);
}

QByteArray checkedString(std::uint32_t size, const std::optional<QByteArray>& section,
                         const std::optional<QByteArray>& key, const QByteArray& dflt) {
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    const std::uint32_t n =
        getPrivateProfileString(section, key, dflt, buffer.get(), size, filePath());
    if (size == 0) {
        FUZZ_CHECK(n == 0);
        return {};
    }
    FUZZ_CHECK(n < size);
    FUZZ_CHECK(buffer[n] == '\0');
    return QByteArray(buffer.get(), n);
}

std::vector<QByteArray> splitList(const QByteArray& list) {
    std::vector<QByteArray> items;
    for (const QByteArray& item : list.split('\0'))
        items.push_back(item);
    if (!items.empty())
        items.pop_back(); // behind the last item's NUL
    return items;
}

// Larger than any list of an input libFuzzer makes (4096 bytes by default).
constexpr std::uint32_t kLarge = 1 << 16;

// Every (section, key) the lists show, with the value a lookup gives.
std::map<std::pair<QByteArray, QByteArray>, QByteArray> everyValue() {
    std::map<std::pair<QByteArray, QByteArray>, QByteArray> values;
    std::vector<QByteArray> sections =
        splitList(checkedString(kLarge, std::nullopt, std::nullopt, ""));
    sections.push_back(""); // the lines before the first header
    for (const QByteArray& s : sections)
        for (const QByteArray& k : splitList(checkedString(kLarge, s, std::nullopt, "")))
            values[{s, k}] = checkedString(kLarge, s, k, "<none>");
    return values;
}

bool roundTrips(const QByteArray& bytes) {
    return platform::codepage::toAnsi(platform::codepage::fromAnsi(bytes)) == bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t sizeByte = in.byte();
    const QByteArray section = in.piece(), key = in.piece(), value = in.piece();
    const QByteArray file = in.rest();
    writeFile(file);

    const std::uint32_t small = sizeByte % 65;
    for (std::uint32_t n : {small, std::uint32_t(sizeByte % 8), 32767u}) {
        checkedString(n, section, key, value);
        checkedString(n, section, std::nullopt, value);
        checkedString(n, std::nullopt, std::nullopt, value);
        checkedList(n, [&](char* b, std::uint32_t s) {
            return getPrivateProfileSection(section, b, s, filePath());
        });
        checkedList(n, [&](char* b, std::uint32_t s) {
            return getPrivateProfileSectionNames(b, s, filePath());
        });
    }
    getPrivateProfileInt(section, key, -7, filePath());

    // The write: refused when a name or value holds a line break, and then nothing changes.
    const QByteArray k = parse::trimBlanks(parse::cutAtNul(key)).toByteArray();
    const QByteArray s = parse::trimBlanks(parse::cutAtNul(section)).toByteArray();
    auto holdsBreak = [](const QByteArray& v) {
        const QByteArrayView c = parse::cutAtNul(v);
        return c.contains('\r') || c.contains('\n');
    };
    const bool breaks = holdsBreak(section) || holdsBreak(key) || holdsBreak(value);
    const bool utf16 = file.startsWith("\xFF\xFE");
    const auto before = everyValue();
    const bool written = writePrivateProfileString(section, key, value, filePath());
    const auto after = everyValue();
    FUZZ_CHECK(!(written && breaks));
    if (!written) {
        FUZZ_CHECK(after == before);
        return 0;
    }
    for (const auto& [where, v] : before) {
        if (parse::namesEqual(parse::trimBlanks(where.first), s) &&
            parse::namesEqual(where.second, k))
            continue;
        auto it = after.find(where);
        FUZZ_CHECK(it != after.end());
        FUZZ_CHECK(it->second == v);
    }
    if (!utf16 || (roundTrips(s) && roundTrips(k) && roundTrips(value))) {
        const QByteArray expected =
            parse::unquote(parse::trimBlanks(parse::cutAtNul(value))).toByteArray().left(32766);
        FUZZ_CHECK(checkedString(32767, section, key, "<none>") == expected);
    }
    return 0;
}
