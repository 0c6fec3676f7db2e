#include "startup/mSid.h"

#include "platform/account.h"
#include "platform/codepage.h"

#include <QByteArray>

#include <cstring>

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

} // namespace

std::int32_t GetAccountNameFromSid(const QString& strSystemName,
                                   std::span<const std::int32_t> lngTokenUser,
                                   QString& strAccountName, QString& strDomainName,
                                   std::int32_t& lngUse) {
    const void* sid = nullptr;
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
    strDomainName = QString(qsizetype(domainSize) - 1, u' ');
    name = ansiBuffer(strAccountName);
    domain = ansiBuffer(strDomainName);
    result = platform::account::lookupAccountSid(orNull(system), sid, name.data(), &nameSize,
                                                 domain.data(), &domainSize, &lngUse);
    strAccountName = fromAnsi(QByteArrayView(name).first(name.size() - 1));
    strDomainName = fromAnsi(QByteArrayView(domain).first(domain.size() - 1));
    return result;
}

} // namespace startup
