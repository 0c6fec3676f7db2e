#include "startup/mToken.h"

#include "platform/system/account.h"
#include "startup/mSid.h"

#include <array>
#include <cstdint>

namespace startup {

platform::Truth GetProcessUserName(QString& strDomainName, QString& strUserName) {
    namespace account = platform::account;
    account::Handle token = nullptr;
    if (!account::openProcessToken(account::getCurrentProcess(), account::kTokenRead, &token))
        return platform::kFalse;

    // The token's user information: the SID's address first, the SID itself further on.
    alignas(8) std::array<std::int32_t, 250> tokenUser{};
    std::uint32_t returned = 0;
    bool read = account::getTokenInformation(token, account::kTokenUser, tokenUser.data(),
                                             std::uint32_t(sizeof tokenUser), &returned);
    // Closed before the result is tested, so both outcomes release the token; the lookup below
    // needs only the buffer.
    account::closeHandle(token);
    if (!read)
        return platform::kFalse;

    std::int32_t use = 0;
    if (!GetAccountNameFromSid(QString(), tokenUser, strUserName, strDomainName, use))
        return platform::kFalse;
    return platform::kTrue;
}

} // namespace startup
