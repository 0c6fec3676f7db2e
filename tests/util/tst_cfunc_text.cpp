#include "platform/forms/desktop.h"
#include "util/cFunc.h"

#include <QTest>

using util::cFunc;

Q_DECLARE_METATYPE(platform::Variant)

namespace {

// Past what 16-bit counters could count.
const QString kLong(40000, u'x');

} // namespace

class tst_cFuncText : public QObject {
    Q_OBJECT

private slots:
    void cutTyp_data();
    void cutTyp();
    void cutNum_data();
    void cutNum();
    void checkmsg_data();
    void checkmsg();
    void hankaku_data();
    void hankaku();
};

void tst_cFuncText::cutTyp_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name of a file") << "photo.jpg"
                                    << "photo";
    // The cut is at the first point, not before the last extension, so the result is not "a.b".
    QTest::newRow("first point counts") << "a.b.c"
                                        << "a";
    QTest::newRow("leading point") << ".hidden"
                                   << "";
    QTest::newRow("no point") << "readme"
                              << "readme";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("past 32,767 characters") << kLong + ".txt" << kLong;
}

void tst_cFuncText::cutTyp() {
    QFETCH(QString, s);
    QFETCH(QString, expected);
    // Has to exist before the call, so that a message shown by it ends up in the list checked
    // below.
    platform::ScopedRecordingDesktop desktop;
    QCOMPARE(cFunc().F_CutTyp(s), expected);
    QVERIFY(desktop.messages.empty());
}

// The rows show how S_CutNum works: it counts the digits in the whole text, drops that many
// characters from the front, whatever they are, and then removes leading spaces. For "12 apples"
// that is two characters and then the space.
void tst_cFuncText::cutNum_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");

    QTest::newRow("count and word") << "12 apples"
                                    << "apples";
    QTest::newRow("three digits") << "300 yen"
                                  << "yen";
    // Two digits are counted, so "2g" is dropped and the 4 stays.
    QTest::newRow("every digit counts, not only the leading run") << "2go4it"
                                                                  << "o4it";
    // The digits 1 and 5 make two, so "1." goes and the 5 stays.
    QTest::newRow("a point is no number") << "1.5 m"
                                          << "5 m";
    // One digit is counted, but the character dropped for it is the "a".
    QTest::newRow("digit after text") << "a1"
                                      << "1";
    QTest::newRow("no digits, leading spaces removed") << "   no digits"
                                                       << "no digits";
    QTest::newRow("digits only") << "12345"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    // Only ASCII digits count. QChar::isDigit would accept the full-width ones too and leave "ab".
    QTest::newRow("full-width digits are no numbers") << "１２ab"
                                                      << "１２ab";
    QTest::newRow("past 32,767 characters") << "1 " + kLong << kLong;
}

void tst_cFuncText::cutNum() {
    QFETCH(QString, s);
    QFETCH(QString, expected);
    // Starts non-empty so that the rows expecting an empty result prove that S_CutNum really
    // writes to out.
    QString out = QStringLiteral("before");
    cFunc().S_CutNum(s, out);
    QCOMPARE(out, expected);
}

void tst_cFuncText::checkmsg_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("found");

    QTest::newRow("found") << "abc"
                           << "b" << true;
    QTest::newRow("case differs") << "abc"
                                  << "B" << false;
    // The text is compared character by character, so "bc" equals none of them although it occurs
    // in "abc".
    QTest::newRow("two characters never match") << "abc"
                                                << "bc" << false;
    // QString::contains would report a match here, as it finds an empty string in any text.
    QTest::newRow("empty character never matches") << "abc"
                                                   << "" << false;
    QTest::newRow("empty text") << ""
                                << "a" << false;
    QTest::newRow("full-width character") << "あいう"
                                          << "う" << true;
    QTest::newRow("long text without it") << kLong << "z" << false;
    QTest::newRow("long text with it at the end") << kLong + "z"
                                                  << "z" << true;
}

void tst_cFuncText::checkmsg() {
    QFETCH(QString, text);
    QFETCH(QString, character);
    QFETCH(bool, found);
    const platform::Variant r = cFunc().F_Checkmsg(text, character);
    // A hit is a 16-bit 9 and a miss is Empty, not 0. Comparing Variants checks the type held as
    // well as the value, so a 32-bit 9 would fail.
    QCOMPARE(r, found ? platform::Variant(std::int16_t(9)) : platform::Variant(platform::Empty{}));
}

void tst_cFuncText::hankaku_data() {
    QTest::addColumn<QString>("s");
    QTest::addColumn<platform::Truth>("expected");

    QTest::newRow("empty") << "" << platform::kTrue;
    QTest::newRow("ASCII") << "abc 123 !~" << platform::kTrue;
    // These lie outside ASCII and still count as half-width, so a plain ASCII test would not do.
    QTest::newRow("half-width kana") << "｡ｱｲｳｴｵﾞﾟ" << platform::kTrue;
    QTest::newRow("full-width letter") << "Ａ" << platform::kFalse;
    // One wide character is enough for kFalse, wherever it stands; this row and the next put it at
    // either end.
    QTest::newRow("full-width at the end") << "abcあ" << platform::kFalse;
    QTest::newRow("full-width at the start") << "あabc" << platform::kFalse;
    QTest::newRow("kanji") << "漢" << platform::kFalse;
    // Shift_JIS tables differ here: code page 932 holds this character, while others have the wave
    // dash U+301C in its place. With one of those it would become the one-byte "?" and the row
    // would give kTrue.
    QTest::newRow("full-width tilde") << "～" << platform::kFalse;
    // The code page cannot hold these; the conversion's one-byte "?" stands for them.
    QTest::newRow("unmappable character") << "€" << platform::kTrue;
    // In the QString this is a surrogate pair, two UTF-16 units for one character.
    QTest::newRow("character beyond 16 bits") << "😀" << platform::kTrue;
}

void tst_cFuncText::hankaku() {
    QFETCH(QString, s);
    QFETCH(platform::Truth, expected);
    platform::ScopedRecordingDesktop desktop;
    QCOMPARE(cFunc().check_HANKAKU(s), expected);
    QVERIFY(desktop.messages.empty());
}

QTEST_GUILESS_MAIN(tst_cFuncText)
#include "tst_cfunc_text.moc"
