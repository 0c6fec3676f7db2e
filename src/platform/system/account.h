#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// Accounts and security identifiers (SIDs) over the system's user database, in the shapes the
// program's SID helpers are written against: handles, caller-sized buffers, the two-call size
// protocol, and non-zero results for success.
//
// A SID in memory: byte 0 the revision (1), byte 1 the number of sub-authorities (at most 15),
// bytes 2..7 the identifier authority (most significant byte first), then each sub-authority as
// a 32-bit little-endian word. A local account's SID is S-1-5-21-a-b-c-r: a, b and c are derived
// from the machine id and r is 1000 + the account's uid. The domain of a local account is the
// host name.
namespace platform::account {

using Handle = void*;
using Bool = std::int32_t;

inline constexpr std::uint32_t kTokenRead = 0x20008;
inline constexpr int kTokenUser = 1;
inline constexpr int kMaxSubAuthorities = 15;
inline constexpr std::uint8_t kSidRevision = 1;

// Kinds of account that the lookups report.
enum SidNameUse : std::int32_t {
    SidTypeUser = 1,
    SidTypeGroup = 2,
    SidTypeDomain = 3,
    SidTypeAlias = 4,
    SidTypeWellKnownGroup = 5,
};

// The system's user database; the real one unless a test installs another.
class UserDatabase {
public:
    virtual ~UserDatabase() = default;
    // The uid whose token the process carries; nullopt when it cannot be had.
    virtual std::optional<std::uint32_t> processUid() const = 0;
    virtual std::optional<QString> nameOfUid(std::uint32_t uid) const = 0;
    virtual std::optional<std::uint32_t> uidOfName(const QString& name) const = 0;
    virtual QString hostName() const = 0;
    // Stable identity of this machine (the contents of /etc/machine-id on Linux).
    virtual QByteArray machineId() const = 0;
};

// Installs db (not owned) for the calls that follow; nullptr restores the system's database.
void setUserDatabase(const UserDatabase* db);
const UserDatabase& userDatabase();

// A pseudo-handle for the program's own process.
Handle getCurrentProcess();

// Opens the access token of process. Non-zero on success; *token is then to be closed with
// closeHandle.
Bool openProcessToken(Handle process, std::uint32_t desiredAccess, Handle* token);

// TokenUser: fills buffer with the token's user information. The buffer starts with the address
// of the user's SID (pointer-sized), which lies further on in the same buffer. Fails (0) when the
// buffer is too small, the class is not TokenUser, or no SID can be formed for the uid; *returned
// then holds the size needed.
Bool getTokenInformation(Handle token, int informationClass, void* buffer, std::uint32_t size,
                         std::uint32_t* returned);

Bool closeHandle(Handle h);

// The account name and domain of sid on systemName (nullptr or the local host name for this
// computer). Both sizes count bytes including the closing NUL. When either buffer is too small
// the call fails and sets both sizes to what it needs; on success both buffers hold NUL-ended
// ANSI names and the sizes their lengths without the NUL. Fails, leaving the sizes alone, when no
// account has that SID.
Bool lookupAccountSid(const char* systemName, const void* sid, char* name, std::uint32_t* nameSize,
                      char* domain, std::uint32_t* domainSize, std::int32_t* use);

// The SID of accountName on systemName (as lookupAccountSid), with its domain and kind. The name
// is a user of this computer or SYSTEM, optionally qualified as "domain\name". Both sizes count
// bytes, the domain's including its closing NUL. When either buffer is too small the call fails
// and sets both sizes to what it needs; on success sid holds the SID, *sidSize its length and
// *domainSize the domain's length without the NUL. Fails, leaving the sizes alone, when no
// account has that name.
Bool lookupAccountName(const char* systemName, const char* accountName, void* sid,
                       std::uint32_t* sidSize, char* domain, std::uint32_t* domainSize,
                       std::int32_t* use);

// Non-zero when sid points at a well-formed SID.
Bool isValidSid(const void* sid);
// Bytes that sid occupies: 8 + 4 per sub-authority.
std::uint32_t getLengthSid(const void* sid);

struct SidIdentifierAuthority {
    std::uint8_t value[6];
};

inline constexpr int kMaxAllocatedSubAuthorities = 8;

// The 6 authority bytes inside sid; nullptr when sid is not valid.
const SidIdentifierAuthority* getSidIdentifierAuthority(const void* sid);

// A new SID of authority with the first count of the sub-authorities s0..s7, into *sid; the
// caller frees it with freeSid. Fails (0), leaving *sid alone, when count is above 8 or an
// argument is null.
Bool allocateAndInitializeSid(const SidIdentifierAuthority* authority, std::uint8_t count,
                              std::uint32_t s0, std::uint32_t s1, std::uint32_t s2,
                              std::uint32_t s3, std::uint32_t s4, std::uint32_t s5,
                              std::uint32_t s6, std::uint32_t s7, void** sid);

// Frees a SID from allocateAndInitializeSid (nullptr is allowed); returns nullptr.
void* freeSid(void* sid);

// The SID of a local account with uid, as bytes; nullopt when the uid is out of range.
std::optional<QByteArray> localAccountSid(std::uint32_t uid);

} // namespace platform::account
