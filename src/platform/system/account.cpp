#include "platform/system/account.h"

#include "platform/values/codepage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>

#include <array>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform::account {
namespace {

constexpr std::uint32_t kRidBase = 1000;
constexpr std::uint8_t kNtAuthority = 5;
constexpr std::uint32_t kNtNonUnique = 21;
constexpr std::uint32_t kLocalSystemRid = 18;

QString localSystemName() { return QStringLiteral("SYSTEM"); }
QString ntAuthority() { return QStringLiteral("NT AUTHORITY"); }

class SystemUserDatabase : public UserDatabase {
public:
    std::optional<std::uint32_t> processUid() const override { return ::geteuid(); }

    std::optional<QString> nameOfUid(std::uint32_t uid) const override {
        std::vector<char> buf(bufferSize());
        passwd pw{}, *result = nullptr;
        while (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) == ERANGE)
            buf.resize(buf.size() * 2);
        if (!result)
            return std::nullopt;
        return QString::fromLocal8Bit(result->pw_name);
    }

    std::optional<std::uint32_t> uidOfName(const QString& name) const override {
        std::vector<char> buf(bufferSize());
        passwd pw{}, *result = nullptr;
        QByteArray n = name.toLocal8Bit();
        while (::getpwnam_r(n.constData(), &pw, buf.data(), buf.size(), &result) == ERANGE)
            buf.resize(buf.size() * 2);
        if (!result)
            return std::nullopt;
        return result->pw_uid;
    }

    QString hostName() const override { return QSysInfo::machineHostName(); }

    QByteArray machineId() const override {
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            QFile f(QString::fromLatin1(path));
            if (f.open(QIODevice::ReadOnly))
                if (QByteArray id = f.readAll().trimmed(); !id.isEmpty())
                    return id;
        }
        return hostName().toUtf8();
    }

private:
    static size_t bufferSize() {
        long n = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        return n > 0 ? size_t(n) : 1024;
    }
};

const UserDatabase*& installed() {
    static const UserDatabase* db = nullptr;
    return db;
}

// What a token handle stands for.
struct Token {
    std::uint32_t uid;
};

Handle const kCurrentProcess = reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1));

// The three machine words of the local domain's SIDs.
std::array<std::uint32_t, 3> machineWords() {
    QByteArray digest =
        QCryptographicHash::hash(userDatabase().machineId(), QCryptographicHash::Sha256);
    std::array<std::uint32_t, 3> w{};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            w[i] |= std::uint32_t(static_cast<unsigned char>(digest[i * 4 + b])) << (8 * b);
    return w;
}

std::uint32_t subAuthority(const unsigned char* sid, int i) {
    std::uint32_t v;
    std::memcpy(&v, sid + 8 + 4 * i, 4);
    return v;
}

QByteArray makeSid(std::uint64_t authority, std::initializer_list<std::uint32_t> subs) {
    QByteArray sid(8 + 4 * qsizetype(subs.size()), '\0');
    sid[0] = char(kSidRevision);
    sid[1] = char(subs.size());
    for (int i = 0; i < 6; ++i)
        sid[2 + i] = char((authority >> (8 * (5 - i))) & 0xFF);
    int i = 0;
    for (std::uint32_t s : subs)
        std::memcpy(sid.data() + 8 + 4 * i++, &s, 4);
    return sid;
}

struct Account {
    QString name;
    QString domain;
    std::int32_t use;
};

std::optional<Account> accountOfSid(const unsigned char* sid) {
    int count = sid[1];
    std::uint64_t authority = 0;
    for (int i = 0; i < 6; ++i)
        authority = (authority << 8) | sid[2 + i];
    if (authority != kNtAuthority)
        return std::nullopt;
    if (count == 1 && subAuthority(sid, 0) == kLocalSystemRid)
        return Account{localSystemName(), ntAuthority(), SidTypeWellKnownGroup};
    if (count != 5 || subAuthority(sid, 0) != kNtNonUnique)
        return std::nullopt;
    auto words = machineWords();
    for (int i = 0; i < 3; ++i)
        if (subAuthority(sid, 1 + i) != words[i])
            return std::nullopt;
    std::uint32_t rid = subAuthority(sid, 4);
    if (rid < kRidBase)
        return std::nullopt;
    std::optional<QString> name = userDatabase().nameOfUid(rid - kRidBase);
    if (!name)
        return std::nullopt;
    return Account{*name, userDatabase().hostName(), SidTypeUser};
}

bool isLocalSystem(const char* systemName) {
    if (!systemName || !*systemName)
        return true;
    return QString::fromLocal8Bit(systemName)
               .compare(userDatabase().hostName(), Qt::CaseInsensitive) == 0;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct NamedSid {
    QByteArray sid;
    QString domain;
    std::int32_t use;
};

// Split after conversion: in code page 932 the byte of "\" also ends some two-byte characters.
std::optional<NamedSid> sidOfName(const QString& qualified) {
    qsizetype cut = qualified.indexOf(u'\\');
    QString domain = cut < 0 ? QString() : qualified.left(cut);
    QString name = cut < 0 ? qualified : qualified.mid(cut + 1);
    if (name.isEmpty())
        return std::nullopt;
    // A user of this computer wins over a well-known name, so that every user goes round.
    QString host = userDatabase().hostName();
    if (cut < 0 || sameName(domain, host))
        if (std::optional<std::uint32_t> uid = userDatabase().uidOfName(name))
            if (std::optional<QByteArray> sid = localAccountSid(*uid))
                return NamedSid{*sid, host, SidTypeUser};
    if ((cut < 0 || sameName(domain, ntAuthority())) && sameName(name, localSystemName()))
        return NamedSid{makeSid(kNtAuthority, {kLocalSystemRid}), ntAuthority(),
                        SidTypeWellKnownGroup};
    return std::nullopt;
}

} // namespace

void setUserDatabase(const UserDatabase* db) { installed() = db; }

const UserDatabase& userDatabase() {
    static SystemUserDatabase systemDb;
    const UserDatabase* db = installed();
    return db ? *db : systemDb;
}

Handle getCurrentProcess() { return kCurrentProcess; }

Bool openProcessToken(Handle process, std::uint32_t desiredAccess, Handle* token) {
    if (process != kCurrentProcess || !token || (desiredAccess & ~kTokenRead) != 0)
        return 0;
    std::optional<std::uint32_t> uid = userDatabase().processUid();
    if (!uid)
        return 0;
    *token = new Token{*uid};
    return 1;
}

Bool getTokenInformation(Handle token, int informationClass, void* buffer, std::uint32_t size,
                         std::uint32_t* returned) {
    if (!token || token == kCurrentProcess || informationClass != kTokenUser)
        return 0;
    std::optional<QByteArray> sid = localAccountSid(static_cast<Token*>(token)->uid);
    if (!sid)
        return 0;
    // Pointer to the SID, the attributes word, padding to pointer alignment, then the SID.
    constexpr std::uint32_t header = 2 * sizeof(void*);
    std::uint32_t needed = header + std::uint32_t(sid->size());
    if (returned)
        *returned = needed;
    if (!buffer || size < needed)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::memset(bytes, 0, header);
    std::memcpy(bytes + header, sid->constData(), sid->size());
    void* sidAddress = bytes + header;
    std::memcpy(bytes, &sidAddress, sizeof sidAddress);
    return 1;
}

Bool closeHandle(Handle h) {
    if (!h || h == kCurrentProcess)
        return 0;
    delete static_cast<Token*>(h);
    return 1;
}

Bool lookupAccountSid(const char* systemName, const void* sid, char* name, std::uint32_t* nameSize,
                      char* domain, std::uint32_t* domainSize, std::int32_t* use) {
    if (!nameSize || !domainSize || !isValidSid(sid) || !isLocalSystem(systemName))
        return 0;
    std::optional<Account> account = accountOfSid(static_cast<const unsigned char*>(sid));
    if (!account)
        return 0;
    QByteArray n = codepage::toAnsi(account->name);
    QByteArray d = codepage::toAnsi(account->domain);
    auto nNeeded = std::uint32_t(n.size() + 1), dNeeded = std::uint32_t(d.size() + 1);
    if (!name || !domain || *nameSize < nNeeded || *domainSize < dNeeded) {
        *nameSize = nNeeded;
        *domainSize = dNeeded;
        return 0;
    }
    std::memcpy(name, n.constData(), nNeeded);
    std::memcpy(domain, d.constData(), dNeeded);
    *nameSize = nNeeded - 1;
    *domainSize = dNeeded - 1;
    if (use)
        *use = account->use;
    return 1;
}

Bool lookupAccountName(const char* systemName, const char* accountName, void* sid,
                       std::uint32_t* sidSize, char* domain, std::uint32_t* domainSize,
                       std::int32_t* use) {
    if (!accountName || !sidSize || !domainSize || !isLocalSystem(systemName))
        return 0;
    std::optional<NamedSid> found = sidOfName(codepage::fromAnsi(accountName));
    if (!found)
        return 0;
    QByteArray d = codepage::toAnsi(found->domain);
    auto sNeeded = std::uint32_t(found->sid.size()), dNeeded = std::uint32_t(d.size() + 1);
    if (!sid || !domain || *sidSize < sNeeded || *domainSize < dNeeded) {
        *sidSize = sNeeded;
        *domainSize = dNeeded;
        return 0;
    }
    std::memcpy(sid, found->sid.constData(), sNeeded);
    std::memcpy(domain, d.constData(), dNeeded);
    *sidSize = sNeeded;
    *domainSize = dNeeded - 1;
    if (use)
        *use = found->use;
    return 1;
}

Bool isValidSid(const void* sid) {
    if (!sid)
        return 0;
    auto* b = static_cast<const unsigned char*>(sid);
    return b[0] == kSidRevision && b[1] <= kMaxSubAuthorities;
}

std::uint32_t getLengthSid(const void* sid) {
    return 8 + 4 * std::uint32_t(static_cast<const unsigned char*>(sid)[1]);
}

std::optional<QByteArray> localAccountSid(std::uint32_t uid) {
    if (uid > UINT32_MAX - kRidBase)
        return std::nullopt;
    auto w = machineWords();
    return makeSid(kNtAuthority, {kNtNonUnique, w[0], w[1], w[2], uid + kRidBase});
}

const SidIdentifierAuthority* getSidIdentifierAuthority(const void* sid) {
    if (!isValidSid(sid))
        return nullptr;
    return reinterpret_cast<const SidIdentifierAuthority*>(static_cast<const unsigned char*>(sid) +
                                                           2);
}

Bool allocateAndInitializeSid(const SidIdentifierAuthority* authority, std::uint8_t count,
                              std::uint32_t s0, std::uint32_t s1, std::uint32_t s2,
                              std::uint32_t s3, std::uint32_t s4, std::uint32_t s5,
                              std::uint32_t s6, std::uint32_t s7, void** sid) {
    if (!authority || !sid || count > kMaxAllocatedSubAuthorities)
        return 0;
    const std::uint32_t subs[kMaxAllocatedSubAuthorities] = {s0, s1, s2, s3, s4, s5, s6, s7};
    auto* bytes = new unsigned char[8 + 4 * std::size_t(count)];
    bytes[0] = kSidRevision;
    bytes[1] = count;
    std::memcpy(bytes + 2, authority->value, 6);
    std::memcpy(bytes + 8, subs, 4 * std::size_t(count));
    *sid = bytes;
    return 1;
}

void* freeSid(void* sid) {
    delete[] static_cast<unsigned char*>(sid);
    return nullptr;
}

} // namespace platform::account
