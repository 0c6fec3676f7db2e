#include "fixedusers.h"
#include "platform/system/account.h"
#include "platform/values/error.h"
#include "startup/mSid.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

#include <array>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <unistd.h>

using namespace platform::account;
using startup::GetAccountNameFromSid;
using startup::GetSidFromAccountName;
using startup::SidToText;
using startup::TextToSid;

namespace {

// Lets unique_ptr release a SID through freeSid. unique_ptr skips the deleter for null, so a
// TextToSid that returned null needs no special handling.
struct SidFree {
    void operator()(void* sid) const { freeSid(sid); }
};
using OwnedSid = std::unique_ptr<void, SidFree>;

// The length is read from the SID itself, so sid must point to a valid one. The bytes are copied,
// and the result stays usable after the SID is freed.
QByteArray bytesOf(const void* sid) {
    return QByteArray(static_cast<const char*>(sid), getLengthSid(sid));
}

// The SID as the word array the procedures pass around.
QList<qint32> wordsOf(const QByteArray& sid) {
    // A SID takes 8 + 4n bytes, so the division leaves no remainder: S-1-5-18 has 12 bytes and
    // gives 3 words. The bytes are copied unchanged, which puts the revision in the lowest byte of
    // the first word on a little-endian machine.
    QList<qint32> words(sid.size() / 4);
    std::memcpy(words.data(), sid.constData(), words.size() * 4);
    return words;
}

// A SID's bytes: revision 1, the count byte, the 6 authority bytes, the sub-authorities.
QByteArray sidBytes(std::uint64_t authority, const QList<quint32>& subs, int count = -1) {
    QByteArray sid(8 + 4 * subs.size(), '\0');
    sid[0] = 1;
    // A count of -1 means the real number of sub-authorities. Another value makes the header
    // disagree with the array on purpose.
    sid[1] = char(count < 0 ? subs.size() : count);
    // The authority is stored with its highest byte first: 0x01020304 becomes 0, 0, 1, 2, 3, 4.
    // The sub-authorities below keep the machine's own byte order.
    for (int i = 0; i < 6; ++i)
        sid[2 + i] = char(authority >> (8 * (5 - i)));
    if (!subs.isEmpty())
        std::memcpy(sid.data() + 8, subs.constData(), subs.size() * 4);
    return sid;
}

// Only a view: words must outlive the use of the result. A temporary list lasts until the end of
// the full expression, which is long enough for a direct call of SidToText.
std::span<const std::int32_t> span(const QList<qint32>& words) {
    return {words.constData(), std::size_t(words.size())};
}

// The error number that TextToSid raises for text, 0 when it raises none.
int errorOf(const QString& text) {
    // The owner inside the try block frees a SID that was built after all. A null SID also gives
    // 0, so this cannot tell null from success; textToSidGivesNull covers that difference.
    try {
        OwnedSid sid(TextToSid(text));
    } catch (const platform::Error& e) {
        return e.number();
    }
    return 0;
}

QString runningUser() {
    // getpwuid returns storage that later calls may overwrite, so the name is copied at once. A
    // user id without an entry gives a null string.
    passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The running user's SID as the process token reports it.
QByteArray tokenSid() {
    Handle token = nullptr;
    // The result starts with a pointer to the SID, hence the alignment of 8 and the copy of the
    // first pointer-sized bytes into sid below.
    alignas(8) std::array<char, 1000> buffer{};
    std::uint32_t returned = 0;
    if (!openProcessToken(getCurrentProcess(), kTokenRead, &token))
        return QByteArray();
    bool read =
        getTokenInformation(token, kTokenUser, buffer.data(), buffer.size(), &returned) != 0;
    // Closed before the outcome is looked at, so that a failed read releases the token too.
    closeHandle(token);
    const void* sid = nullptr;
    std::memcpy(&sid, buffer.data(), sizeof sid);
    // The pointer is followed only after a successful read, and bytesOf copies the SID before the
    // local buffer goes away.
    return read ? bytesOf(sid) : QByteArray();
}

} // namespace

class TestSid : public QObject {
    Q_OBJECT
private slots:
    void textToSid_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sid");
        QTest::newRow("S-1-5-18") << "S-1-5-18" << sidBytes(5, {18});
        QTest::newRow("no sub-authority") << "S-1-5" << sidBytes(5, {});
        // One empty part at the end is dropped. A second dash leaves an empty part that counts,
        // and textToSidRaises expects error 13 for it.
        QTest::newRow("trailing dash changes nothing") << "S-1-5-18-" << sidBytes(5, {18});
        // Eight is the most that is accepted; the row with nine in textToSidRaises expects error
        // 9.
        QTest::newRow("eight sub-authorities")
            << "S-1-5-21-1-2-3-4-5-6-7" << sidBytes(5, {21, 1, 2, 3, 4, 5, 6, 7});
        QTest::newRow("sub-authorities of 2^31 and above read unsigned")
            << "S-1-5-21-2147483648-4294967295" << sidBytes(5, {21, 2147483648u, 4294967295u});
        // 16909060 is 0x01020304, so each of the four low authority bytes gets a different value
        // and a wrong byte order would show.
        QTest::newRow("authority over four bytes") << "S-1-16909060-1" << sidBytes(0x01020304, {1});
        QTest::newRow("largest authority") << "S-1-2147483647" << sidBytes(0x7FFFFFFF, {});
        // Exact halves go to the even neighbour: 18.5 gives 18 and 19.5 gives 20. Anything above
        // the half, such as 18.500001, goes up.
        QTest::newRow("half rounds down to even") << "S-1-5-18.5" << sidBytes(5, {18});
        QTest::newRow("half rounds up to even") << "S-1-5-19.5" << sidBytes(5, {20});
        QTest::newRow("just above half rounds up") << "S-1-5-18.500001" << sidBytes(5, {19});
        QTest::newRow("below half rounds down") << "S-1-5-18.4999" << sidBytes(5, {18});
        QTest::newRow("half below one rounds to zero") << "S-1-5-.5" << sidBytes(5, {0});
        QTest::newRow("authority rounded too") << "S-1-4.5-1" << sidBytes(4, {1});
        // 4294967294.5 rounds to the even 4294967294 and still fits. 4294967295.5 would round to
        // 4294967296 and overflows, as a row of textToSidRaises expects.
        QTest::newRow("largest sub-authority after rounding down")
            << "S-1-5-4294967294.5" << sidBytes(5, {4294967294u});
        QTest::newRow("revision read as a number") << "S-+1.00-5" << sidBytes(5, {});
        QTest::newRow("sign and leading zeros beyond ten digits")
            << "S-1-5-+000000000000000018" << sidBytes(5, {18});
    }
    void textToSid() {
        QFETCH(QString, text);
        QFETCH(QByteArray, sid);
        OwnedSid built(TextToSid(text));
        // Null and validity are checked first because bytesOf reads the length out of the SID. A
        // failing check returns early, and built still frees it.
        QVERIFY(built);
        QVERIFY(isValidSid(built.get()));
        QCOMPARE(bytesOf(built.get()), sid);
    }

    void textToSidGivesNull_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("lower-case s") << "s-1-5-18";
        QTest::newRow("revision 2") << "S-2-5";
        // 1.4 would pass as revision 1 if it were rounded like the other parts. The revision is
        // compared as the number it reads as, so "+1.00" is accepted and 1.4 is not.
        QTest::newRow("revision not rounded") << "S-1.4-5";
        // The revision is judged before the authority is fetched: "S-2" gives null, while "S-1"
        // gets past that test and raises 9 for the absent authority.
        QTest::newRow("revision 2 needs no authority") << "S-2";
        QTest::newRow("empty text") << "";
        QTest::newRow("more than S before the first dash") << "SID-1-5";
        QTest::newRow("blank before S") << " S-1-5";
    }
    void textToSidGivesNull() {
        QFETCH(QString, text);
        // Declared outside the try block so that the null check after it can see the result. An
        // error is turned into a failure that names its number, since raising is a different
        // outcome from null.
        OwnedSid built;
        try {
            built.reset(TextToSid(text));
        } catch (const platform::Error& e) {
            QFAIL(qPrintable(QStringLiteral("raised %1").arg(e.number())));
        }
        QCOMPARE(built.get(), nullptr);
    }

    void textToSidRaises_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        const int index = 9, mismatch = 13, overflow = 6;
        QTest::newRow("no revision") << "S" << index;
        QTest::newRow("no authority") << "S-1" << index;
        // The dropped empty part at the end leaves no authority at all, so this raises 9 like
        // "S-1" and not the 13 of an empty part.
        QTest::newRow("no authority after a dash") << "S-1-" << index;
        QTest::newRow("nine sub-authorities") << "S-1-5-21-1-2-3-4-5-6-7-8" << index;
        QTest::newRow("sign of a negative number splits off an empty part")
            << "S-1-5--18" << mismatch;
        QTest::newRow("two trailing dashes") << "S-1-5-18--" << mismatch;
        QTest::newRow("empty revision") << "S--5" << mismatch;
        QTest::newRow("revision not a number") << "S-one-5" << mismatch;
        QTest::newRow("letters") << "S-1-5-x" << mismatch;
        QTest::newRow("digits then letters") << "S-1-5-18a" << mismatch;
        QTest::newRow("only a point") << "S-1-5-." << mismatch;
        QTest::newRow("only a sign") << "S-1-5-+" << mismatch;
        // The authority is limited to 2147483647, half the range of a sub-authority, which goes up
        // to 4294967295.
        QTest::newRow("authority beyond signed 32 bits") << "S-1-2147483648" << overflow;
        QTest::newRow("sub-authority beyond 32 bits") << "S-1-5-4294967296" << overflow;
        QTest::newRow("rounding carries out of range") << "S-1-5-4294967295.5" << overflow;
        QTest::newRow("twenty digits") << "S-1-5-99999999999999999999" << overflow;
    }
    void textToSidRaises() {
        QFETCH(QString, text);
        QFETCH(int, error);
        QCOMPARE(errorOf(text), error);
    }

    void sidToText_data() {
        QTest::addColumn<QList<qint32>>("words");
        QTest::addColumn<QString>("text");
        QTest::newRow("S-1-5-18") << wordsOf(sidBytes(5, {18})) << "S-1-5-18";
        QTest::newRow("no sub-authority") << wordsOf(sidBytes(5, {})) << "S-1-5";
        // The 0 in the text is the sub-authority. The authority's six zero bytes leave no trace.
        QTest::newRow("zero authority writes no part") << wordsOf(sidBytes(0, {0})) << "S-1-0";
        // The authority bytes are 0, 0, 0, 1, 0, 5. Only 1 and 5 are written, then the
        // sub-authority 7.
        QTest::newRow("one part per non-zero authority byte")
            << wordsOf(sidBytes(0x010005, {7})) << "S-1-1-5-7";
        QTest::newRow("sub-authorities of 2^31 and above unsigned")
            << wordsOf(sidBytes(5, {21, 2147483648u, 4294967295u}))
            << "S-1-5-21-2147483648-4294967295";
        // The count byte says 1, but the four words hold two sub-authorities and both are written.
        QTest::newRow("parts follow the array, not the count")
            << wordsOf(sidBytes(5, {18, 7}, 1)) << "S-1-5-18-7";
        QList<qint32> revision2 = wordsOf(sidBytes(5, {18}));
        // Replaces only the revision in the lowest byte and keeps the count and the first
        // authority bytes in the rest of the word.
        revision2[0] = (revision2[0] & ~0xFF) | 2;
        QTest::newRow("revision 2 is no SID") << revision2 << "";
        QTest::newRow("more than 15 sub-authorities is no SID")
            << wordsOf(sidBytes(5, QList<quint32>(16, 1))) << "";
        // One word is 4 bytes, half of the 8-byte header.
        QTest::newRow("one word holds no SID") << wordsOf(sidBytes(5, {})).first(1) << "";
        QTest::newRow("empty array") << QList<qint32>() << "";
    }
    void sidToText() {
        QFETCH(QList<qint32>, words);
        QFETCH(QString, text);
        QCOMPARE(SidToText(span(words)), text);
    }

    void textGoesRound_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("back");
        QTest::newRow("S-1-5-18") << "S-1-5-18"
                                  << "S-1-5-18";
        QTest::newRow("no sub-authority") << "S-1-5"
                                          << "S-1-5";
        QTest::newRow("local account with large words")
            << "S-1-5-21-3623811015-3361044348-30300820-1013"
            << "S-1-5-21-3623811015-3361044348-30300820-1013";
        // 258 is 0x0102, so its bytes 1 and 2 are written as separate parts. The text that comes
        // back therefore names a different SID from the one that went in.
        QTest::newRow("two-byte authority comes back as two parts") << "S-1-258-1"
                                                                    << "S-1-1-2-1";
    }
    void textGoesRound() {
        QFETCH(QString, text);
        QFETCH(QString, back);
        OwnedSid sid(TextToSid(text));
        QVERIFY(sid);
        QCOMPARE(SidToText(span(wordsOf(bytesOf(sid.get())))), back);
    }

    // On the system's own user database: name -> SID -> text -> SID -> name.
    void accountGoesRound_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("pattern");
        const QString user = runningUser(), host = QSysInfo::machineHostName();
        // S-1-5-21 followed by exactly four more numbers, anchored at both ends.
        const QString local = QStringLiteral("^S-1-5-21(-[0-9]+){4}$");
        QTest::newRow("running user") << user << user << host << int(SidTypeUser) << local;
        // The qualifier only steers the lookup: the name comes back without the host, and the
        // domain is the host either way.
        QTest::newRow("running user qualified by the host")
            << host + u'\\' + user << user << host << int(SidTypeUser) << local;
        QTest::newRow("well-known SYSTEM")
            << "SYSTEM"
            << "SYSTEM"
            << "NT AUTHORITY" << int(SidTypeWellKnownGroup) << "^S-1-5-18$";
    }
    void accountGoesRound() {
        QFETCH(QString, account);
        QFETCH(QString, name);
        QFETCH(QString, domain);
        QFETCH(int, use);
        QFETCH(QString, pattern);
        // The outputs start with wrong contents and a wrong size. The byte comparison below uses
        // the whole vector, so it must have been resized to fit: 3 words for S-1-5-18, 7 for a
        // local user.
        std::vector<std::int32_t> sid(20, -1);
        QString sidDomain = QStringLiteral("earlier");
        std::int32_t kind = 0;
        QVERIFY(GetSidFromAccountName(QString(), account, sid, sidDomain, kind) != 0);
        QCOMPARE(sidDomain, domain);
        QCOMPARE(kind, use);

        QString text = SidToText(sid);
        QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
        OwnedSid rebuilt(TextToSid(text));
        QVERIFY(rebuilt);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sid.data()), sid.size() * 4),
                 bytesOf(rebuilt.get()));

        // The name lookup takes a SID as an address stored in 32-bit words, and two of them hold
        // an 8-byte pointer. The words own nothing, so rebuilt has to stay alive during the call.
        std::array<std::int32_t, 2> tokenUser{};
        void* address = rebuilt.get();
        std::memcpy(tokenUser.data(), &address, sizeof address);
        QString nameBack, domainBack;
        QVERIFY(GetAccountNameFromSid(QString(), tokenUser, nameBack, domainBack, kind) != 0);
        QCOMPARE(nameBack, name);
        QCOMPARE(domainBack, domain);
    }

    void runningUserHasTheTokensSid() {
        std::vector<std::int32_t> sid;
        QString domain;
        std::int32_t use = 0;
        QVERIFY(GetSidFromAccountName(QString(), runningUser(), sid, domain, use) != 0);
        // Two separate routes must agree: the lookup by name and the process token. An unreadable
        // token gives no bytes, which cannot match a SID of at least 8.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sid.data()), sid.size() * 4), tokenSid());
    }

    void domainCutAtItsNul_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        // In a multi-byte encoding these names have more bytes than characters, so cutting the
        // domain by the wrong length would leave extra characters or lose some.
        QTest::newRow("double-byte user and host")
            << QStringLiteral("山田") << QStringLiteral("経理部");
        QTest::newRow("empty host name") << "tester"
                                         << "";
    }
    void domainCutAtItsNul() {
        QFETCH(QString, user);
        QFETCH(QString, host);
        FixedUsers users;
        // The names are set before the lookup. The id 1234 ties the user to the SID that
        // localAccountSid gives for comparison below.
        users.names[1234] = user;
        users.host = host;
        std::vector<std::int32_t> sid;
        QString domain;
        std::int32_t use = 0;
        QVERIFY(GetSidFromAccountName(QString(), user, sid, domain, use) != 0);
        QCOMPARE(domain, host);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sid.data()), sid.size() * 4),
                 *localAccountSid(1234));
    }

    // No SID found: the first call reports a size below 4 bytes.
    void noSidLeavesTheOutputs_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("account");
        QTest::newRow("unknown account") << QString() << "no-such-user-of-pavonel";
        // The running user exists here, so only the computer name can make this lookup fail.
        QTest::newRow("other computer") << "no-such-computer-of-pavonel" << runningUser();
        QTest::newRow("empty name") << QString() << "";
    }
    void noSidLeavesTheOutputs() {
        QFETCH(QString, system);
        QFETCH(QString, account);
        // Recognisable values in all three outputs show that a failed lookup returns 0 and writes
        // none of them, not even an empty domain.
        std::vector<std::int32_t> sid{7, 8, 9};
        QString domain = QStringLiteral("keep");
        std::int32_t use = 99;
        QCOMPARE(GetSidFromAccountName(system, account, sid, domain, use), 0);
        QCOMPARE(sid, (std::vector<std::int32_t>{7, 8, 9}));
        QCOMPARE(domain, QStringLiteral("keep"));
        QCOMPARE(use, 99);
    }
};

QTEST_GUILESS_MAIN(TestSid)
#include "tst_sid.moc"
