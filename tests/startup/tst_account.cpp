/*
 * Follows the way from the process's token to an account and domain name, from
 * startup::GetProcessUserName and GetAccountNameFromSid down to lookupAccountSid. The first test
 * compares with the real account of the running process; the others install a FixedUsers, so their
 * results do not depend on the machine. Where a step fails, the tests check that the caller's
 * outputs keep their old values.
 */
#include "fixedusers.h"
#include "platform/system/account.h"
#include "startup/mSid.h"
#include "startup/mToken.h"

#include <QSysInfo>
#include <QTest>

#include <array>
#include <pwd.h>
#include <unistd.h>

using namespace platform::account;
using platform::kFalse;
using platform::kTrue;

namespace {

using TokenUser = std::array<std::int32_t, 250>;

// Fills buffer with the process's token user, as the start-up reads it, with uid as its user.
// In place: the buffer holds the address of the SID inside itself.
void readTokenUser(FixedUsers& users, std::uint32_t uid, TokenUser& buffer) {
    // The uid goes in before the token is queried, because the token's user comes from this
    // database.
    users.uid = uid;
    Handle token = nullptr;
    std::uint32_t returned = 0;
    // sizeof buffer is 250 four-byte integers, 1000 bytes in all.
    if (!openProcessToken(getCurrentProcess(), kTokenRead, &token) ||
        !getTokenInformation(token, kTokenUser, buffer.data(), sizeof buffer, &returned))
        qFatal("token query failed");
    closeHandle(token);
}

} // namespace

class TestAccount : public QObject {
    Q_OBJECT
private slots:
    // The expected name is found independently, from the effective uid through getpwuid, and the
    // host name serves as the domain.
    void runningUserOfThisSystem() {
        QString domain, user;
        QCOMPARE(startup::GetProcessUserName(domain, user), kTrue);
        passwd* pw = ::getpwuid(::geteuid());
        QVERIFY(pw);
        QCOMPARE(user, QString::fromLocal8Bit(pw->pw_name));
        QCOMPARE(domain, QSysInfo::machineHostName());
    }

    void processUserName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::newRow("plain") << "tester"
                               << "workstation"
                               << "workstation";
        // Four characters take eight bytes in the code page, so a size counted in characters would
        // cut the name.
        QTest::newRow("double-byte name comes back whole") << QStringLiteral("山田太郎") << "pc"
                                                           << "pc";
        // An empty host name is no failure: the call succeeds and the domain is emptied.
        QTest::newRow("no domain part") << "tester"
                                        << ""
                                        << "";
    }
    void processUserName() {
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(QString, domain);
        FixedUsers users;
        users.names[1234] = name;
        users.host = host;
        // Both start with text, so an output that was left unwritten would show.
        QString d = "old", u = "old";
        QCOMPARE(startup::GetProcessUserName(d, u), kTrue);
        QCOMPARE(u, name);
        QCOMPARE(d, domain);
    }

    void failuresKeepTheOutputs_data() {
        QTest::addColumn<bool>("tokenOpens");
        QTest::addColumn<quint32>("uid");
        QTest::newRow("token cannot be opened") << false << 1234u;
        // This uid is (uid_t)-1. The optional does hold a value, so the token opens and the
        // failure comes one step later, when its user is read.
        QTest::newRow("token user cannot be read") << true << 4294967295u;
        // The token yields a user, but the map has no entry for 99, so only the last step, from
        // SID to name, fails.
        QTest::newRow("no account for the SID") << true << 99u;
    }
    void failuresKeepTheOutputs() {
        QFETCH(bool, tokenOpens);
        QFETCH(quint32, uid);
        FixedUsers users;
        users.uid = tokenOpens ? std::optional<std::uint32_t>(uid) : std::nullopt;
        QString d = "keep-d", u = "keep-u";
        QCOMPARE(startup::GetProcessUserName(d, u), kFalse);
        QCOMPARE(d, QString("keep-d"));
        QCOMPARE(u, QString("keep-u"));
    }

    void lookupReportsSizesInBytes() {
        FixedUsers users;
        users.names[1234] = QStringLiteral("山田");
        std::optional<QByteArray> sid = localAccountSid(1234);
        std::uint32_t nameSize = 0, domainSize = 0;
        std::int32_t use = 0;
        // Null buffers with zero sizes ask for the sizes needed: the call returns 0 and fills in
        // both.
        QCOMPARE(lookupAccountSid(nullptr, sid->constData(), nullptr, &nameSize, nullptr,
                                  &domainSize, &use),
                 0);
        QCOMPARE(nameSize, 5u);    // two two-byte characters and the NUL
        QCOMPARE(domainSize, 12u); // "workstation" and the NUL

        // The name's buffer is large enough, the domain's is not. The call must fail as a whole,
        // without writing even the part that would fit.
        QByteArray name(5, 'x'), domain(3, 'x');
        std::uint32_t small = 3;
        QCOMPARE(lookupAccountSid(nullptr, sid->constData(), name.data(), &nameSize, domain.data(),
                                  &small, &use),
                 0);
        QCOMPARE(small, 12u);
        QCOMPARE(name, QByteArray(5, 'x'));
    }

    void lookupOfOtherComputerFails() {
        FixedUsers users;
        std::optional<QByteArray> sid = localAccountSid(1234);
        char name[64], domain[64];
        std::uint32_t ns = 64, ds = 64;
        std::int32_t use = 0;
        // A system name other than the host's finds nothing, although the SID is known here; the
        // host's own name is accepted in any case.
        QCOMPARE(lookupAccountSid("elsewhere", sid->constData(), name, &ns, domain, &ds, &use), 0);
        QVERIFY(lookupAccountSid("WORKSTATION", sid->constData(), name, &ns, domain, &ds, &use));
        QCOMPARE(QByteArray(name), QByteArray("tester"));
        QCOMPARE(use, std::int32_t(SidTypeUser));
    }

    void accountNameFromSidTwoCalls() {
        FixedUsers users;
        // The buffer holds a pointer, and an array of 32-bit integers alone would guarantee only
        // four-byte alignment.
        alignas(8) TokenUser buffer;
        readTokenUser(users, 1234, buffer);
        QString account, domain;
        std::int32_t use = 0;
        QVERIFY(startup::GetAccountNameFromSid(QString(), buffer, account, domain, use) != 0);
        QCOMPARE(account, QString("tester"));
        QCOMPARE(domain, QString("workstation"));
        QCOMPARE(use, std::int32_t(SidTypeUser));
    }

    // The token can be read for uid 555, but no account has that number.
    void accountNameFromUnknownSidKeepsOutputs() {
        FixedUsers users;
        alignas(8) TokenUser buffer;
        readTokenUser(users, 555, buffer);
        QString account = "a", domain = "d";
        std::int32_t use = 0;
        QCOMPARE(startup::GetAccountNameFromSid(QString(), buffer, account, domain, use), 0);
        QCOMPARE(account, QString("a"));
        QCOMPARE(domain, QString("d"));
    }

    void localSidsDifferByMachineAndUser() {
        FixedUsers users;
        QByteArray a = *localAccountSid(1234), b = *localAccountSid(1235);
        // 28 bytes are an 8-byte header and five sub-authorities of four bytes each.
        QCOMPARE(a.size(), 28);
        QCOMPARE(a.left(12), QByteArray("\x01\x05\0\0\0\0\0\x05\x15\0\0\0", 12));
        QVERIFY(a != b);
        // Two users of one machine share the first 24 bytes; only the last sub-authority tells
        // them apart.
        QCOMPARE(a.left(24), b.left(24));
    }
};

QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
