#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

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

// Looks up the SID of strAccountName on strSystemName (a null text for this computer), with the
// two-call size protocol: lngSid becomes the SID's words, strDomainName the account's domain and
// lngUse its kind. Returns the platform's result of the last lookup (non-zero = success). When
// the first call finds no SID, lngSid is left as it was.
std::int32_t GetSidFromAccountName(const QString& strSystemName, const QString& strAccountName,
                                   std::vector<std::int32_t>& lngSid, QString& strDomainName,
                                   std::int32_t& lngUse);

// The SID held in the words lngSid as "S-1-…": each non-zero authority byte as a part of its
// own, then every word from index 2 on as an unsigned number. Empty text when lngSid holds no
// valid SID.
QString SidToText(std::span<const std::int32_t> lngSid);

// A new SID from a text "S-1-authority-sub-…" with up to 8 sub-authorities, each part a decimal
// number rounded half to even; the caller frees it with platform::account::freeSid. nullptr
// when the text does not start with "S" or its revision is not 1. Raises SubscriptOutOfRange
// for a missing revision or authority and for more than 8 sub-authorities, TypeMismatch for an
// empty or non-numeric part, Overflow for an authority outside 0..2147483647 or a sub-authority
// outside 0..4294967295.
void* TextToSid(const QString& strSid);

} // namespace startup
