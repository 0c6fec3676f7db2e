/*
 * Checks how command-line arguments turn into a request and how a list of languages decides
 * between English and Japanese texts. The two table-driven tests each take their rows from the
 * function of the same name ending in _data, which Qt Test runs first; arguments or languages go
 * in, and the result is compared with the row's expected columns. The usage test instead sets the
 * language through a choice that later calls read, so there the order of calls matters.
 */
#include "platform/system/commandline.h"
#include "platform/system/language.h"

#include <QTest>

using platform::commandline::Request;

// Lets QVariant carry the enum, which a test column of this type relies on; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Request)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // The option column holds the argument that decided the result, spelled as given, and is empty
    // when the result is Run.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("option");
        QTest::newRow("nothing: run") << QStringList{} << Request::Run << "";
        QTest::newRow("the dots' number: run") << QStringList{"1"} << Request::Run << "";
        // Arguments without a leading dash are passed over, whatever their text or number, and do
        // not end the search for an option.
        QTest::newRow("any text: run") << QStringList{"01", "x"} << Request::Run << "";
        QTest::newRow("-h") << QStringList{"-h"} << Request::Help << "-h";
        QTest::newRow("--help after the number")
            << QStringList{"1", "--help"} << Request::Help << "--help";
        QTest::newRow("-v") << QStringList{"-v"} << Request::Version << "-v";
        QTest::newRow("--version") << QStringList{"--version"} << Request::Version << "--version";
        // The search stops at the first argument with a dash: --version is reported and --help has
        // no effect.
        QTest::newRow("the first option decides")
            << QStringList{"--version", "--help"} << Request::Version << "--version";
        QTest::newRow("unknown before help")
            << QStringList{"-x", "--help"} << Request::Unknown << "-x";
        QTest::newRow("a negative number is an option")
            << QStringList{"-1"} << Request::Unknown << "-1";
        QTest::newRow("a lone dash") << QStringList{"-"} << Request::Unknown << "-";
        QTest::newRow("no abbreviations") << QStringList{"--he"} << Request::Unknown << "--he";
        QTest::newRow("letter case counts") << QStringList{"-H"} << Request::Unknown << "-H";
        QTest::newRow("options of Qt are not ours")
            << QStringList{"-platform", "xcb"} << Request::Unknown << "-platform";
    }
    void parse() {
        QFETCH(QStringList, arguments);
        const auto parsed = platform::commandline::parse(arguments);
        // QTEST looks up the expected value by column name, so these strings must match those in
        // parse_data.
        QTEST(parsed.request, "request");
        QTEST(parsed.option, "option");
    }

    void versionLine() { QCOMPARE(platform::commandline::versionLine(), QString("Pavonel 1.1")); }

    // The first entry that is English or Japanese decides: de-DE is skipped and ja-JP gives false.
    // With neither present, other real languages give true, while C, POSIX or an empty list give
    // false.
    void wantsEnglish_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("english");
        QTest::newRow("Japanese") << QStringList{"ja-JP", "ja"} << false;
        QTest::newRow("C") << QStringList{"C"} << false;
        QTest::newRow("POSIX") << QStringList{"POSIX"} << false;
        QTest::newRow("none: the C locale") << QStringList{} << false;
        QTest::newRow("American English") << QStringList{"en-US", "en"} << true;
        QTest::newRow("British English, underscore") << QStringList{"en_GB"} << true;
        QTest::newRow("German alone: English") << QStringList{"de-DE", "de"} << true;
        QTest::newRow("German, then Japanese") << QStringList{"de-DE", "ja-JP"} << false;
        QTest::newRow("French, then English, then Japanese")
            << QStringList{"fr", "en", "ja"} << true;
        QTest::newRow("Japanese first, English second") << QStringList{"ja", "en"} << false;
    }
    void wantsEnglish() {
        QFETCH(QStringList, languages);
        QTEST(platform::language::wantsEnglish(languages), "english");
    }

    void usageInEitherLanguage() {
        platform::language::choose(QStringList{"en-US"});
        const QString english = platform::commandline::usage();
        // The choice replaces the earlier one and stays in force after this test returns.
        platform::language::choose(QStringList{"ja-JP"});
        const QString japanese = platform::commandline::usage();
        QVERIFY2(english.startsWith("Usage: pavonel [1]\n"), qPrintable(english));
        QVERIFY2(japanese.startsWith(QStringLiteral("使い方: pavonel [1]\n")),
                 qPrintable(japanese));
        QVERIFY(english.endsWith(u'\n') && japanese.endsWith(u'\n'));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
