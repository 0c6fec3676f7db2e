/*
 * Tests the lookups between account names and SIDs in both directions, and the functions that
 * allocate, check and take apart a SID. The lookups follow a two-call pattern: a first call
 * without buffers returns 0 and reports the sizes, a second fills buffers of those sizes. Expected
 * SIDs are written out byte by byte, so the layout itself is checked. One FixedUsers object stays
 * installed while the test object lives and supplies the accounts.
 */
#include "fixedusers.h"
#include "platform/system/account.h"
#include "platform/values/codepage.h"

#include <QTest>

#include <memory>

using namespace platform::account;
using platform::codepage::fromAnsi;
using platform::codepage::toAnsi;

namespace {

// Lets a unique_ptr release a SID through freeSid, so a check that fails and returns early does
// not leak it.
struct SidFree {
    void operator()(void* sid) const { freeSid(sid); }
};
using OwnedSid = std::unique_ptr<void, SidFree>;

// S-1-5-18: revision 1, one sub-authority, authority 5, then 0x12 = 18 with the lowest byte first.
// The length is given because the literal contains zero bytes, at which a plain conversion would
// stop.
const QByteArray kSystemSid("\x01\x01\0\0\0\0\0\x05\x12\0\0\0", 12);

// Only a null QByteArray becomes a null pointer; an empty one that is not null still gives a
// pointer to "".
const char* orNull(const QByteArray& b) { return b.isNull() ? nullptr : b.constData(); }

// Copies the bytes, so the result stays valid after the SID has been freed.
QByteArray bytesOf(const void* sid) {
    return QByteArray(static_cast<const char*>(sid), getLengthSid(sid));
}

} // namespace

class TestAccountName : public QObject {
    Q_OBJECT
    FixedUsers m_users;

public:
    TestAccountName() {
        // 0x83 0x5C in code page 932: the second byte is that of "\".
        m_users.names[1235] = QStringLiteral("ソ太");
        // Spelled like the well-known SYSTEM apart from case, to show which of the two a lookup
        // finds first.
        m_users.names[1236] = QStringLiteral("System");
    }

private slots:
    void nameToSidAndBack_data() {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("sid");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("nameBack");
        // The null QByteArray stands for no system name. The SIDs can be computed here because
        // m_users was installed when the test object was constructed.
        const QByteArray local = QByteArray(), tester = *localAccountSid(1234);
        QTest::newRow("user of this computer")
            << local << "tester" << tester << "workstation" << int(SidTypeUser) << "tester";
        // The part before the backslash is compared with the host name regardless of case; the
        // domain comes back in the host's own spelling.
        QTest::newRow("qualified by the host name in any case")
            << local << "WorkStation\\tester" << tester << "workstation" << int(SidTypeUser)
            << "tester";
        QTest::newRow("this computer named") << QByteArray("WORKSTATION") << "tester" << tester
                                             << "workstation" << int(SidTypeUser) << "tester";
        // A search for the backslash byte by byte would split this name in the middle of its first
        // character.
        QTest::newRow("double-byte name whose trail byte is a backslash")
            << local << QStringLiteral("ソ太") << *localAccountSid(1235) << "workstation"
            << int(SidTypeUser) << QStringLiteral("ソ太");
        QTest::newRow("well-known SYSTEM") << local << "SYSTEM" << kSystemSid << "NT AUTHORITY"
                                           << int(SidTypeWellKnownGroup) << "SYSTEM";
        // Whatever case was asked for, the reverse lookup returns the fixed spelling, SYSTEM.
        QTest::newRow("well-known in any case, qualified")
            << local << "nt authority\\system" << kSystemSid << "NT AUTHORITY"
            << int(SidTypeWellKnownGroup) << "SYSTEM";
        // Local accounts are tried before the well-known names, so an unqualified "System" gives
        // the SID of user 1236.
        QTest::newRow("user named like a well-known account wins")
            << local << "System" << *localAccountSid(1236) << "workstation" << int(SidTypeUser)
            << "System";
    }
    void nameToSidAndBack() {
        QFETCH(QByteArray, system);
        QFETCH(QString, account);
        QFETCH(QByteArray, sid);
        QFETCH(QString, domain);
        QFETCH(int, use);
        QFETCH(QString, nameBack);
        QByteArray name = toAnsi(account), ansiDomain = toAnsi(domain);
        std::uint32_t sidSize = 0, domainSize = 0;
        std::int32_t kind = 0;
        // Although it returns 0, this call must set both sizes; the buffers below are made from
        // them.
        QCOMPARE(lookupAccountName(orNull(system), name.constData(), nullptr, &sidSize, nullptr,
                                   &domainSize, &kind),
                 0);
        QCOMPARE(sidSize, std::uint32_t(sid.size()));
        // The size needed includes the NUL: 12 for "workstation".
        QCOMPARE(domainSize, std::uint32_t(ansiDomain.size() + 1));

        // The buffers have exactly the reported sizes and are filled with 0xAA, so a byte left
        // unwritten, such as a missing NUL, would show in the comparisons.
        QByteArray sidBuffer(sidSize, '\xAA'), domainBuffer(domainSize, '\xAA');
        QVERIFY(lookupAccountName(orNull(system), name.constData(), sidBuffer.data(), &sidSize,
                                  domainBuffer.data(), &domainSize, &kind));
        QCOMPARE(sidBuffer, sid);
        QCOMPARE(domainBuffer, ansiDomain + '\0');
        QCOMPARE(sidSize, std::uint32_t(sid.size()));
        // After success the domain's size no longer counts the NUL: "workstation" needed 12 and
        // now reports 11.
        QCOMPARE(domainSize, std::uint32_t(ansiDomain.size()));
        QCOMPARE(kind, use);

        char back[64], backDomain[64];
        std::uint32_t backSize = sizeof back, backDomainSize = sizeof backDomain;
        // The last argument is null, which the lookup accepts when the caller does not want the
        // kind of account.
        QVERIFY(lookupAccountSid(orNull(system), sidBuffer.constData(), back, &backSize, backDomain,
                                 &backDomainSize, nullptr));
        QCOMPARE(fromAnsi(back), nameBack);
        QCOMPARE(fromAnsi(backDomain), domain);
    }

    void unknownNamesFailAndLeaveTheSizes_data() {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("account");
        QTest::newRow("no such user") << QByteArray() << "nobody";
        QTest::newRow("user of another domain") << QByteArray() << "elsewhere\\tester";
        QTest::newRow("other computer") << QByteArray("elsewhere") << "tester";
        QTest::newRow("empty name") << QByteArray() << "";
        QTest::newRow("domain without a name") << QByteArray() << "workstation\\";
        // A well-known name belongs to its own domain only and is not found when qualified by the
        // host.
        QTest::newRow("SYSTEM is no user of the host") << QByteArray() << "workstation\\SYSTEM";
    }
    void unknownNamesFailAndLeaveTheSizes() {
        QFETCH(QByteArray, system);
        QFETCH(QString, account);
        std::uint32_t sidSize = 0, domainSize = 0;
        // An impossible kind, which must still be there after the failure. The sizes staying 0 is
        // what sets an unknown name apart from a buffer that is too small.
        std::int32_t kind = -7;
        QCOMPARE(lookupAccountName(orNull(system), toAnsi(account).constData(), nullptr, &sidSize,
                                   nullptr, &domainSize, &kind),
                 0);
        QCOMPARE(sidSize, 0u);
        QCOMPARE(domainSize, 0u);
        QCOMPARE(kind, -7);
    }

    void tooSmallBufferFailsUntouched_data() {
        QTest::addColumn<int>("sidShort");
        QTest::addColumn<int>("domainShort");
        QTest::newRow("SID buffer one byte short") << 1 << 0;
        QTest::newRow("domain without room for its NUL") << 0 << 1;
    }
    void tooSmallBufferFailsUntouched() {
        QFETCH(int, sidShort);
        QFETCH(int, domainShort);
        // A local SID is 8 + 5 * 4 = 28 bytes. Each row makes one of the two sizes a single byte
        // too small.
        const std::uint32_t sidNeeded = 28, domainNeeded = 12; // "workstation" and its NUL
        std::uint32_t sidSize = sidNeeded - sidShort, domainSize = domainNeeded - domainShort;
        QByteArray sid(sidNeeded, '\xAA'), domain(domainNeeded, '\xAA');
        QCOMPARE(lookupAccountName(nullptr, "tester", sid.data(), &sidSize, domain.data(),
                                   &domainSize, nullptr),
                 0);
        // Both sizes end at what is needed, whichever was short, and neither buffer is written,
        // not even the one that was large enough.
        QCOMPARE(sidSize, sidNeeded);
        QCOMPARE(domainSize, domainNeeded);
        QCOMPARE(sid, QByteArray(sidNeeded, '\xAA'));
        QCOMPARE(domain, QByteArray(domainNeeded, '\xAA'));
    }

    void allocateTakesTheFirstCount_data() {
        QTest::addColumn<QByteArray>("authority");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray nt("\0\0\0\0\0\x05", 6);
        // Revision 1, count 0 and the six authority bytes: the shortest SID, 8 bytes long.
        QTest::newRow("no sub-authority") << nt << 0 << QByteArray("\x01\x00", 2) + nt;
        // 21 is 0x15; each sub-authority takes four bytes, lowest first. The five values after the
        // first three are ignored.
        QTest::newRow("first three, in order")
            << nt << 3
            << QByteArray("\x01\x03", 2) + nt + QByteArray("\x15\0\0\0\x01\0\0\0\x02\0\0\0", 12);
        // The longest case: 8 + 8 * 4 = 40 bytes. 0xFFFFFFFE would come out wrong if a value
        // passed through a narrower type.
        QTest::newRow("all eight, the last with its top bit set")
            << nt << 8
            << QByteArray("\x01\x08", 2) + nt +
                   QByteArray("\x15\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0"
                              "\x04\0\0\0\x05\0\0\0\x06\0\0\0\xFE\xFF\xFF\xFF",
                              32);
        // The authority is copied in the order given, while the sub-authority after it is stored
        // lowest byte first.
        QTest::newRow("authority bytes kept most significant first")
            << QByteArray("\x01\x02\x03\x04\x05\x06") << 1
            << QByteArray("\x01\x01\x01\x02\x03\x04\x05\x06\x15\0\0\0", 12);
    }
    void allocateTakesTheFirstCount() {
        QFETCH(QByteArray, authority);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        SidIdentifierAuthority a;
        std::memcpy(a.value, authority.constData(), 6);
        void* sid = nullptr;
        // All eight values are passed in every row; count alone decides how many enter the SID.
        QVERIFY(allocateAndInitializeSid(&a, std::uint8_t(count), 21, 1, 2, 3, 4, 5, 6, 0xFFFFFFFE,
                                         &sid));
        // Takes ownership before the checks that may return early.
        OwnedSid owned(sid);
        QVERIFY(isValidSid(sid));
        QCOMPARE(bytesOf(sid), expected);
        // The authority is a pointer into the SID itself, two bytes in, after the revision and the
        // count. It is valid only as long as the SID.
        QCOMPARE(static_cast<const void*>(getSidIdentifierAuthority(sid)),
                 static_cast<const void*>(static_cast<char*>(sid) + 2));
        // release gives up ownership first; otherwise the deleter would free the same SID again at
        // the end of the function.
        QCOMPARE(freeSid(owned.release()), nullptr);
    }

    void allocateRefuses_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("withAuthority");
        QTest::newRow("nine sub-authorities") << 9 << true;
        QTest::newRow("no authority") << 1 << false;
    }
    void allocateRefuses() {
        QFETCH(int, count);
        QFETCH(bool, withAuthority);
        SidIdentifierAuthority a{{0, 0, 0, 0, 0, 5}};
        // The address of a local variable marks the output, so a refusal that still overwrote sid,
        // even with null, would show.
        int marker = 0;
        void* sid = &marker;
        QCOMPARE(allocateAndInitializeSid(withAuthority ? &a : nullptr, std::uint8_t(count), 1, 2,
                                          3, 4, 5, 6, 7, 8, &sid),
                 0);
        QCOMPARE(sid, static_cast<void*>(&marker));
    }

    void noAuthorityOfAnInvalidSid_data() {
        QTest::addColumn<QByteArray>("sid");
        QTest::newRow("revision 2") << QByteArray("\x02\x01\0\0\0\0\0\x05\x12\0\0\0", 12);
        // 0x10 is 16, one above the limit of 15. The 64 bytes after the header match that count,
        // so only the count makes this SID invalid.
        QTest::newRow("16 sub-authorities")
            << QByteArray("\x01\x10\0\0\0\0\0\x05", 8) + QByteArray(64, '\0');
        QTest::newRow("no SID at all") << QByteArray();
    }
    void noAuthorityOfAnInvalidSid() {
        QFETCH(QByteArray, sid);
        QCOMPARE(getSidIdentifierAuthority(orNull(sid)), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestAccountName)
#include "tst_accountname.moc"
