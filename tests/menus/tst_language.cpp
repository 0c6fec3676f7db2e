// The program's language as the session's locale chooses it, read from the widgets. CTest runs
// this once per LANG of the table below, with LC_ALL, LC_MESSAGES and LANGUAGE unset.
#include "cover/controls.h"
#include "cover/frmMain.h"
#include "fixture.h"
#include "menus/frmVer.h"
#include "platform/system/commandline.h"
#include "platform/system/language.h"
#include "platform/values/error.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using platform::forms::instance;

namespace {

// Separators come back as "-" and the & of each mnemonic stays in the text, so a comparison covers
// order, grouping and access keys at once.
QStringList captions(QMenu* m) {
    QStringList list;
    for (QAction* a : m->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// One language's expected texts. The initialisers below are positional, so a new field must be
// added at the same place in both tables.
struct Texts {
    QStringList menu, menu2;
    QString title, band, permission, usageStart;
};

const Texts kJapanese{
    {"背景を透明にする(&T)", "背景画像を選択する(&G)...", "文字を表示する(&F)", "-",
     "アニメーション表示(&A)", "-", "バージョン情報(&A)..."},
    {"画像表示(&J)", "-", "バージョン情報(&A)..."},
    "バージョン情報",
    "Pavonel起動中．．．",
    "書き込む権限がありません。",
    "使い方: pavonel [1]",
};
const Texts kEnglish{
    {"Make the background &transparent", "Choose a back&ground picture...",
     "Show the scrolling te&xt", "-", "&Animation", "-", "&About Pavonel..."},
    {"&Picture", "-", "&About Pavonel..."},
    "About Pavonel",
    "Pavonel is running...",
    "Permission denied.",
    "Usage: pavonel [1]",
};

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Either variable outranks LANG when the locale is looked up, so the table below would be
        // checked against the wrong language. Skipping here skips the whole class.
        if (qEnvironmentVariableIsSet("LC_ALL") || qEnvironmentVariableIsSet("LANGUAGE"))
            QSKIP("run by CTest with only LANG set");
    }

    void captionsFollowLang() {
        const QString lang = qEnvironmentVariable("LANG");
        // The value is whether English is expected: "C" gets Japanese like ja_JP, while de_DE,
        // which has no texts of its own, gets English.
        const QMap<QString, bool> english{
            {"en_US.UTF-8", true}, {"ja_JP.UTF-8", false}, {"C", false}, {"de_DE.UTF-8", true}};
        // Without this check, looking up an unlisted LANG in the const map would yield false and
        // quietly expect Japanese.
        QVERIFY2(english.contains(lang), qPrintable("no expectation for LANG=" + lang));
        // The choice is made before the fixture creates any widget, so the captions read below
        // come after it.
        QCOMPARE(platform::language::choose(), english[lang]);
        const Texts& want = english[lang] ? kEnglish : kJapanese;

        fixture::Cover fx;
        cover::frmMain& f = fx.showCover();
        menus::frmVer& ver = instance<menus::frmVer>();
        QCOMPARE(captions(ver.menu), want.menu);
        QCOMPARE(captions(ver.menu2), want.menu2);
        QCOMPARE(ver.windowTitle(), want.title);
        QCOMPARE(f.lblText->caption(), want.band);
        QCOMPARE(platform::errorDescription(platform::ErrorCode::PermissionDenied),
                 want.permission);
        QVERIFY(platform::commandline::usage().startsWith(want.usageStart));
        // The help page of the language, where the program has both.
        QTemporaryDir program;
        QVERIFY(QDir().mkpath(program.filePath("help")));
        // Both pages exist, so the language alone decides which one is found; with a single page
        // the result could not tell a choice from a fallback.
        for (const char* page : {"help/pavonel.en.html", "help/pavonel.ja.html"}) {
            QFile f(program.filePath(page));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("<html></html>") > 0);
        }
        QVERIFY(menus::findHomePage(program.path(), program.path(), QString(),
                                    platform::language::english())
                    .address.endsWith(english[lang] ? "/pavonel.en.html" : "/pavonel.ja.html"));
        QCOMPARE(ver.lblAdo->text(), menus::homePage().address);

        // The settings file is the same in every language.
        ver.btnBack->trigger();
        ver.btnText->trigger();
        // Both switches end at 1, and the section and key names stay in Latin letters whichever
        // captions were triggered.
        QCOMPARE(fx.iniText(), QByteArray("[Pavonel]\r\nTransparent=1\r\nText=1\r\n"));
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
