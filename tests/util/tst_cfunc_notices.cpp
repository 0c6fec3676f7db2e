#include "platform/forms/desktop.h"
#include "platform/values/regional.h"
#include "util/cFunc.h"

#include <QTest>

#include <array>
#include <tuple>

namespace regional = platform::regional;
using util::cFunc;
using util::tInformation;

namespace {

// The values index Notices::arrays and follow the argument order of both tested calls as well as
// the order in membersOf(); changing one means changing all.
enum Field { Name, Start, End, Title, Content, Check };

// The six parallel arrays of a notice list.
struct Notices {
    std::array<QStringList, 6> arrays;

    // The arrays with only the entries at positions kept, in that order.
    Notices only(const QList<int>& kept) const {
        // The same positions are taken from all six arrays, so they stay parallel. An empty list
        // of positions gives six empty arrays.
        Notices n;
        for (size_t f = 0; f < arrays.size(); ++f)
            for (int k : kept)
                n.arrays[f] << arrays[f][k];
        return n;
    }
};

// "d-1", "d0", "d+1" are yesterday, today, tomorrow as date texts; what follows a blank (a time
// of day) is kept. Any other token is the text itself.
QString resolve(const QString& token) {
    if (!token.startsWith(u'd'))
        return token;
    // For "d0 09:00" the blank is at 2, so the offset is "0" and the rest " 09:00". Without a
    // blank, the length -1 takes everything after the d.
    qsizetype blank = token.indexOf(u' ');
    QString offset = token.mid(1, blank < 0 ? -1 : blank - 1);
    QString rest = blank < 0 ? QString() : token.mid(blank);
    return regional::shortDateText(regional::addDays(regional::today(), offset.toInt())) + rest;
}

using Change = std::tuple<int, Field, QString>;

// Three named notices A, B and C, running from yesterday to tomorrow with flag "0", then changes.
Notices notices(std::initializer_list<Change> changes = {}) {
    // With today at 2008/02/29, the unchanged notices run from 2008/02/28 to 2008/03/01.
    Notices n;
    for (QString name : {"A", "B", "C"}) {
        n.arrays[Name] << name;
        n.arrays[Start] << resolve("d-1");
        n.arrays[End] << resolve("d+1");
        n.arrays[Title] << "title " + name;
        n.arrays[Content] << "content " + name;
        n.arrays[Check] << "0";
    }
    // Applied once all three entries exist, so a change may name any entry from 0 to 2. Later
    // changes to the same field win.
    for (const auto& [entry, field, token] : changes)
        n.arrays[field][entry] = resolve(token);
    return n;
}

// Works on the caller's arrays, so the test finds the result in n afterwards. A new cFunc for each
// call keeps the cases independent.
int filterNotices(Notices& n) {
    auto& a = n.arrays;
    return cFunc().F_GetInfomation(a[Name], a[Start], a[End], a[Title], a[Content], a[Check]);
}

int joinNotices(const Notices& n, tInformation& r) {
    const auto& a = n.arrays;
    return cFunc().F_SetInforIniFile(a[Name], a[Start], a[End], a[Title], a[Content], a[Check], r);
}

QStringList membersOf(const tInformation& r) {
    return {r.strName, r.strStart, r.strEnd, r.strTitle, r.strContent, r.strCheck};
}

// A recognisable old text in every member shows whether a call wrote to the record or left it
// alone.
const tInformation kOld{"old", "old", "old", "old", "old", "old"};

} // namespace

// Lets a Notices travel through a data column. The macro belongs outside any namespace and ahead
// of the first use of the type in addColumn().
Q_DECLARE_METATYPE(Notices)

class TestNotices : public QObject {
    Q_OBJECT

    platform::ScopedRecordingDesktop m_desktop;

private slots:
    // A leap day: tomorrow lies in the next month.
    void initTestCase() {
        using namespace std::chrono;
        regional::overrideToday(platform::Date::fromDay(sys_days(year(2008) / 2 / 29)));
        QCOMPARE(resolve("d+1"), QString("2008/03/01"));
    }
    // The override is not tied to this object, so it has to be taken back explicitly.
    void cleanupTestCase() { regional::overrideToday(std::nullopt); }
    // The notice members never show anything.
    void cleanup() { QVERIFY(m_desktop.messages.empty()); }

    void getInfomation_data() {
        QTest::addColumn<Notices>("list");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("kept");
        const QList<int> all{0, 1, 2};
        QTest::newRow("running notices all stay") << notices() << 0 << all;
        QTest::newRow("ended yesterday with flag 0 goes")
            << notices({{1, End, "d-1"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("ended yesterday with flag 1 stays")
            << notices({{1, End, "d-1"}, {1, Check, "1"}}) << 0 << all;
        // The flag is compared as text: "00" equals "0" as a number, yet the ended notice stays.
        QTest::newRow("only the flag 0 itself lets it go")
            << notices({{1, End, "d-1"}, {1, Check, "00"}}) << 0 << all;
        QTest::newRow("ending today stays") << notices({{1, End, "d0"}}) << 0 << all;
        // Today counts from midnight, so 23:59:59 of the day before is already past.
        QTest::newRow("ending yesterday evening goes")
            << notices({{1, End, "d-1 23:59:59"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("one-digit month and day are read")
            << notices({{1, End, "2008/2/1"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("starting tomorrow goes")
            << notices({{1, Start, "d+1"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("starting tomorrow goes whatever the flag")
            << notices({{1, Start, "d+1"}, {1, Check, "1"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("starting today stays") << notices({{1, Start, "d0"}}) << 0 << all;
        // The same midnight comparison on the start side: 09:00 today lies after today's date and
        // the notice goes, although a start of plain today stays.
        QTest::newRow("starting at an hour of today counts as after today")
            << notices({{1, Start, "d0 09:00"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("first goes, the others move up")
            << notices({{0, End, "d-1"}}) << 0 << QList<int>{1, 2};
        QTest::newRow("only the last goes")
            << notices({{2, Start, "d+1"}}) << 0 << QList<int>{0, 1};
        QTest::newRow("two go, the last moves to the front")
            << notices({{0, Start, "d+1"}, {1, End, "d-1"}}) << 0 << QList<int>{2};
        // An empty date is accepted here and drops nothing, while a text that cannot be read as a
        // date is a failure.
        QTest::newRow("named notice without dates stays")
            << notices({{1, Start, ""}, {1, End, ""}}) << 0 << all;
        QTest::newRow("kept notice without start date stays in line")
            << notices({{0, Start, ""}, {1, End, "d-1"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("kept notice without title stays in line")
            << notices({{0, Title, ""}, {1, Start, "d+1"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("unnamed slot goes with its texts")
            << notices({{1, Name, ""}}) << 0 << QList<int>{0, 2};
    }
    void getInfomation() {
        QFETCH(Notices, list);
        QFETCH(int, result);
        QFETCH(QList<int>, kept);
        // Taken before the call, which changes list itself.
        Notices expected = list.only(kept);
        QCOMPARE(filterNotices(list), result);
        QCOMPARE(list.arrays, expected.arrays);
    }

    void getInfomationFailures_data() {
        QTest::addColumn<Notices>("list");
        QTest::addColumn<Notices>("after");
        // Flag "1" would keep an ended notice, but the end date has to be readable all the same.
        QTest::newRow("end date that is no date, even with flag 1")
            << notices({{1, End, "2007/02/30"}, {1, Check, "1"}})
            << notices({{1, End, "2007/02/30"}, {1, Check, "1"}});
        QTest::newRow("start date that is no date")
            << notices({{2, Start, "tomorrow"}}) << notices({{2, Start, "tomorrow"}});
        // Entry 0 has ended and is blanked in all six arrays before entry 1 fails on "x". The
        // failure comes before the gaps are closed, so the blank entry is still in front and the
        // arrays keep three elements.
        Notices cleared = notices({{1, End, "x"}});
        for (QStringList& array : cleared.arrays)
            array[0].clear();
        QTest::newRow("notice removed before the failure stays removed")
            << notices({{0, End, "d-1"}, {1, End, "x"}}) << cleared;
        // When nothing is left, the arrays shrink to one empty element, not to none, and the
        // result is 9.
        Notices gone = notices().only({0});
        for (QStringList& array : gone.arrays)
            array[0].clear();
        QTest::newRow("every notice gone leaves one empty element")
            << notices({{0, Start, "d+1"}, {1, Start, "d+1"}, {2, End, "d-1"}}) << gone;
        // A single unnamed entry also gives 9, but its other texts are kept.
        QTest::newRow("one unnamed element stays in place")
            << notices({{0, Name, ""}}).only({0}) << notices({{0, Name, ""}}).only({0});
    }
    void getInfomationFailures() {
        QFETCH(Notices, list);
        QFETCH(Notices, after);
        QCOMPARE(filterNotices(list), 9);
        QCOMPARE(list.arrays, after.arrays);
    }

    void emptyListIsLeftAlone() {
        Notices empty = notices().only({});
        QCOMPARE(filterNotices(empty), 0);
        QCOMPARE(empty.arrays, notices().only({}).arrays);
        // A list without entries is a success in both calls, and the record keeps its old texts.
        tInformation record = kOld;
        QCOMPARE(joinNotices(empty, record), 0);
        QCOMPARE(membersOf(record), membersOf(kOld));
    }

    void arrayShorterThanNamesFails_data() {
        QTest::addColumn<int>("field");
        QTest::newRow("start") << int(Start);
        QTest::newRow("end") << int(End);
        QTest::newRow("title") << int(Title);
        QTest::newRow("content") << int(Content);
        QTest::newRow("flag") << int(Check);
    }
    void arrayShorterThanNamesFails() {
        QFETCH(int, field);
        Notices list = notices();
        list.arrays[field].removeLast();
        tInformation record = kOld;
        // The join comes first because the filter may change the arrays it is given.
        QCOMPARE(joinNotices(list, record), 9);
        QCOMPARE(filterNotices(list), 9);
    }

    void upperBoundBeyond16Bits_data() {
        QTest::addColumn<int>("count");
        // The bound is the last index: 32768 entries end at 32767, the largest signed 16-bit
        // value, and 40001 entries end at 40000.
        QTest::newRow("upper bound 32767") << 32768;
        QTest::newRow("upper bound 40000") << 40001;
    }
    void upperBoundBeyond16Bits() {
        QFETCH(int, count);
        Notices list;
        for (QStringList& array : list.arrays)
            array.fill(QString(), count);
        // A named notice with empty dates stays, so only the first entry below is dropped, and
        // 32768 entries become 32767.
        list.arrays[Name].fill("n", count);
        list.arrays[Name][0] = "first";
        list.arrays[Start][0] = resolve("d+1"); // not yet started: dropped and closed up
        list.arrays[Name][count - 1] = "last";
        QCOMPARE(filterNotices(list), 0);
        QCOMPARE(list.arrays[Name].size(), count - 1);
        // No empty name may be left, which would be a gap that was not closed.
        QCOMPARE(list.arrays[Name].indexOf(QString()), -1);
        QVERIFY(!list.arrays[Name].contains("first"));
        QCOMPARE(list.arrays[Name].last(), QString("last"));
    }

    void setInforIniFile_data() {
        QTest::addColumn<Notices>("list");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("joined");
        const QList<int> all{0, 1, 2};
        QTest::newRow("every running notice joined in order") << notices() << 0 << all;
        // Only an end after midnight today qualifies, so plain today is left out although the
        // filter keeps it. The next case, 09:00 today, is written.
        QTest::newRow("ending today is not written")
            << notices({{1, End, "d0"}}) << 0 << QList<int>{0, 2};
        QTest::newRow("ending at an hour of today is written")
            << notices({{1, End, "d0 09:00"}}) << 0 << all;
        QTest::newRow("ended is not written")
            << notices({{0, End, "d-1"}, {0, Check, "1"}}) << 0 << QList<int>{1, 2};
        QTest::newRow("start date and flag play no part")
            << notices({{1, Start, "d+1"}, {1, Check, "1"}}) << 0 << all;
        // The name is looked at before the date, so the empty end date does no harm here; with a
        // name it fails, as two cases further down.
        QTest::newRow("unnamed slot needs no end date")
            << notices({{1, Name, ""}, {1, End, ""}}) << 0 << QList<int>{0, 2};
        QTest::newRow("none qualifies, the record keeps its texts")
            << notices({{0, End, "d0"}, {1, End, "d-1"}, {2, End, "d0"}}) << 0 << QList<int>{};
        // Entry 0 was joined before entry 1 failed, so the record holds A alone together with the
        // result 9.
        QTest::newRow("named notice without end date fails")
            << notices({{1, End, ""}}) << 9 << QList<int>{0};
        QTest::newRow("end date that is no date fails")
            << notices({{2, End, "2007/13/01"}}) << 9 << QList<int>{0, 1};
    }
    void setInforIniFile() {
        QFETCH(Notices, list);
        QFETCH(int, result);
        QFETCH(QList<int>, joined);
        tInformation record = kOld;
        QCOMPARE(joinNotices(list, record), result);
        QStringList expected = membersOf(kOld);
        // Joining no entries would give empty texts, but the record is expected to stay "old"
        // then. Otherwise the old text is replaced: for {0, 2} the names read "A,C".
        if (!joined.isEmpty()) {
            Notices written = list.only(joined);
            for (size_t f = 0; f < written.arrays.size(); ++f)
                expected[int(f)] = written.arrays[f].join(u',');
        }
        QCOMPARE(membersOf(record), expected);
    }
};

// Creates a QCoreApplication only, so the code under test must manage without widgets.
QTEST_GUILESS_MAIN(TestNotices)
#include "tst_cfunc_notices.moc"
