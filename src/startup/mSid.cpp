#include "startup/mSid.h"

#include "platform/system/account.h"
#include "platform/values/codepage.h"
#include "platform/values/error.h"
#include "platform/values/regional.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <limits>

namespace startup {
namespace {

using platform::codepage::fromAnsi;
using platform::codepage::toAnsi;

// A null text means the local computer.
QByteArray systemNameArg(const QString& name) {
    return name.isNull() ? QByteArray() : toAnsi(name);
}

const char* orNull(const QByteArray& b) { return b.isNull() ? nullptr : b.constData(); }

// The text's ANSI form with its closing NUL, as a buffer the platform may write into.
QByteArray ansiBuffer(const QString& text) {
    QByteArray b = toAnsi(text);
    b.append('\0');
    return b;
}

bool readsAsOne(const QString& text) { return platform::regional::readNumber(text) == 1; }

// The part by the regional number reading, rounded to a whole number with halves to the even
// neighbour (the default rounding mode); Overflow outside min..max.
std::int64_t readWhole(const QString& text, std::int64_t min, std::int64_t max) {
    double value = std::nearbyint(platform::regional::readNumber(text));
    // Tested after rounding, so a sub-authority of 4294967295.4 still passes as 4294967295; the
    // cast below needs a value in range.
    if (value < double(min) || value > double(max))
        platform::raise(platform::ErrorCode::Overflow);
    return std::int64_t(value);
}

const QString& partAt(const QStringList& parts, qsizetype i) {
    if (i >= parts.size())
        platform::raise(platform::ErrorCode::SubscriptOutOfRange);
    return parts[i];
}

} // namespace

std::int32_t GetAccountNameFromSid(const QString& strSystemName,
                                   std::span<const std::int32_t> lngTokenUser,
                                   QString& strAccountName, QString& strDomainName,
                                   std::int32_t& lngUse) {
    const void* sid = nullptr;
    // The address is copied bytewise out of the 32-bit words; a buffer too short for a pointer
    // leaves sid null. The SID itself is not copied, so its memory must outlive both lookups.
    if (lngTokenUser.size_bytes() >= sizeof sid)
        std::memcpy(&sid, lngTokenUser.data(), sizeof sid);
    QByteArray system = systemNameArg(strSystemName);

    std::uint32_t nameSize = 0, domainSize = 0;
    QByteArray name = ansiBuffer(strAccountName), domain = ansiBuffer(strDomainName);
    std::int32_t result = platform::account::lookupAccountSid(
        orNull(system), sid, name.data(), &nameSize, domain.data(), &domainSize, &lngUse);
    if (nameSize < 1)
        return result;

    // Buffers of exactly the sizes reported: single-byte spaces, so sizes in bytes fit.
    strAccountName = QString(qsizetype(nameSize) - 1, u' ');
    // The sizes count the closing NUL, which ansiBuffer adds again: a reported 6 gives 5 spaces
    // and a buffer of 6 bytes.
    strDomainName = QString(qsizetype(domainSize) - 1, u' ');
    name = ansiBuffer(strAccountName);
    domain = ansiBuffer(strDomainName);
    result = platform::account::lookupAccountSid(orNull(system), sid, name.data(), &nameSize,
                                                 domain.data(), &domainSize, &lngUse);
    strAccountName = fromAnsi(QByteArrayView(name).first(name.size() - 1));
    strDomainName = fromAnsi(QByteArrayView(domain).first(domain.size() - 1));
    return result;
}

std::int32_t GetSidFromAccountName(const QString& strSystemName, const QString& strAccountName,
                                   std::vector<std::int32_t>& lngSid, QString& strDomainName,
                                   std::int32_t& lngUse) {
    QByteArray system = systemNameArg(strSystemName);
    QByteArray name = toAnsi(strAccountName);

    std::uint32_t sidSize = 0, domainSize = 0;
    std::int32_t scratch = 0;
    QByteArray domain = ansiBuffer(strDomainName);
    std::int32_t result = platform::account::lookupAccountName(
        orNull(system), name.constData(), &scratch, &sidSize, domain.data(), &domainSize, &lngUse);
    // Bytes to words: 28 bytes make 7. Below one word the first call's result goes back, with
    // lngSid and strDomainName untouched.
    if (sidSize / 4 < 1)
        return result;

    lngSid.assign(sidSize / 4, 0);
    strDomainName = QString(255, u' ');
    domain = ansiBuffer(strDomainName);
    // Set anew for the second call: 255 spaces and the NUL, 256 bytes. sidSize keeps the reported
    // byte count, which is the room in lngSid.
    domainSize = std::uint32_t(strDomainName.size() + 1);
    result = platform::account::lookupAccountName(orNull(system), name.constData(), lngSid.data(),
                                                  &sidSize, domain.data(), &domainSize, &lngUse);
    // Only the name before its NUL: the spaces after it are the unused rest of the buffer.
    strDomainName = fromAnsi(QByteArrayView(domain.constData(), qstrnlen(domain.constData(), 255)));
    return result;
}

// Words 0 and 1 are the SID's head, with the revision, the count and the six authority bytes. The
// parts after it run to the end of lngSid, not to the head's count, so the array must be exactly
// as long as the SID.
QString SidToText(std::span<const std::int32_t> lngSid) {
    // Fewer than two words cannot hold a SID's head; reading it would leave the array.
    if (lngSid.size() < 2 || !platform::account::isValidSid(lngSid.data()))
        return QString();
    QString text = QStringLiteral("S-1");

    platform::account::SidIdentifierAuthority authority;
    std::memcpy(&authority, platform::account::getSidIdentifierAuthority(lngSid.data()),
                sizeof authority);
    for (std::uint8_t b : authority.value)
        if (b != 0)
            text += u'-' + QString::number(b);

    // Unsigned, as SIDs are written everywhere: a "-" of a sign would split the part on reading.
    for (std::size_t i = 2; i < lngSid.size(); ++i)
        text += u'-' + QString::number(std::uint32_t(lngSid[i]));
    return text;
}

void* TextToSid(const QString& strSid) {
    QString rest = strSid;
    // With a closing dash the loop needs no case for the last part: "S-1-5-32" gives S, 1, 5, 32.
    // An empty text becomes one empty part, so parts[0] exists.
    if (!rest.endsWith(u'-'))
        rest += u'-';
    QStringList parts;
    while (!rest.isEmpty()) {
        qsizetype dash = rest.indexOf(u'-');
        parts.append(rest.left(dash));
        rest = rest.mid(dash + 1);
    }

    if (parts[0] != u"S")
        return nullptr;
    if (!readsAsOne(partAt(parts, 1)))
        return nullptr;

    auto a =
        std::uint32_t(readWhole(partAt(parts, 2), 0, std::numeric_limits<std::int32_t>::max()));
    platform::account::SidIdentifierAuthority authority{};
    // The authority is stored with its lowest byte last: 258 puts 2 in value[5] and 1 in value[4].
    // Bytes 0 and 1 stay 0, as the value has at most 31 bits.
    for (int i = 5; i >= 2; --i, a /= 256)
        authority.value[i] = std::uint8_t(a % 256);

    std::uint32_t sub[platform::account::kMaxAllocatedSubAuthorities] = {};
    std::uint8_t count = 0;
    for (qsizetype i = 3; i < parts.size(); ++i) {
        auto value =
            std::uint32_t(readWhole(parts[i], 0, std::numeric_limits<std::uint32_t>::max()));
        // Tested before the write, so a ninth part cannot land past the end of sub.
        if (count == platform::account::kMaxAllocatedSubAuthorities)
            platform::raise(platform::ErrorCode::SubscriptOutOfRange);
        sub[count++] = value;
    }

    void* sid = nullptr;
    // All eight slots are passed, unused ones as 0; count tells how many belong to the SID.
    platform::account::allocateAndInitializeSid(&authority, count, sub[0], sub[1], sub[2], sub[3],
                                                sub[4], sub[5], sub[6], sub[7], &sid);
    return sid;
}

} // namespace startup
