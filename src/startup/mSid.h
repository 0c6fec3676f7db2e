#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace startup {

// Looks up the account of the SID whose address starts lngTokenUser (a token-user buffer), on
// strSystemName (a null text for this computer), with the two-call size protocol. Returns the
// platform's result of the last lookup (non-zero = success). On success strAccountName and
// strDomainName hold exactly the names; when the first call finds no name they keep what they
// held; when the second call fails they hold the space-filled buffers.
std::int32_t GetAccountNameFromSid(const QString& strSystemName,
                                   std::span<const std::int32_t> lngTokenUser,
                                   QString& strAccountName, QString& strDomainName,
                                   std::int32_t& lngUse);

} // namespace startup
