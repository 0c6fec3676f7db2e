/*
 * Reads .xls fixtures through Workbook and checks the values, the error codes and what is left
 * behind on disk and among processes. A test goes from open to sheet to cell, and errorOf turns a
 * thrown failure into a code to compare. Damaged, oversized or special files are made once in a
 * temporary folder that the tests share. Several cases depend on which of the three calls fails,
 * since a file may open well and still have a sheet that is refused.
 */
#include "platform/system/files.h"
#include "platform/values/error.h"
#include "platform/workbook/workbook.h"
#include "support/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

using platform::Date;
using platform::ErrorCode;
using platform::Variant;
using platform::workbook::Workbook;
using support::errorOf;
using namespace std::chrono;

// QTest carries column values as QVariant, so both types must be known to the meta-type system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(platform::ErrorCode)
Q_DECLARE_METATYPE(platform::Variant)

namespace {

// The macro must be a string literal, because the compiler joins it to the slash.
QString fixture(const QString& name) { return QStringLiteral(PAVONEL_XLS_FIXTURES "/") + name; }

// The time goes in as a fraction of a day: 12:30:15 is 45015 seconds, and 45015 / 86400 is about
// 0.521.
Variant date(int y, int m, int d, int hours = 0, int minutes = 0, int seconds = 0) {
    return Date::fromDay(sys_days(year(y) / m / d),
                         (hours * 3600 + minutes * 60 + seconds) / 86400.0);
}

// Text for a failure message. The leading index tells apart values of different types that would
// print alike, such as a number and a text, and 17 digits tell any two unequal doubles apart.
// Types without a branch of their own show the index alone.
QString describe(const Variant& v) {
    return std::visit(
        [&](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            QString kind = QString::number(v.index());
            if constexpr (std::is_same_v<T, double>)
                return kind + ": " + QString::number(x, 'g', 17);
            else if constexpr (std::is_same_v<T, Date>)
                return kind + ": serial " + QString::number(x.serial(), 'g', 17);
            else if constexpr (std::is_same_v<T, QString>)
                return kind + ": " + x;
            else
                return kind;
        },
        v);
}

} // namespace

// The slots share m_dir, and QFile::copy refuses to overwrite, so each copy made there needs a
// file name of its own.
class TestWorkbook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Builds the path without creating anything, which lets the missing-file cases use it too.
    QString temp(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Runs before the other slots, whose tables name these files; if a check fails here, QTest
    // runs none of them.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(temp("fifo.xls")).constData(), 0600), 0);
        QFile empty(temp("empty.xls"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        // A readable workbook with trailing bytes past the size bound; FreeXL alone opens it.
        QVERIFY(QFile::copy(fixture("calendar.xls"), temp("padded.xls")));
        QFile padded(temp("padded.xls"));
        // ReadWrite keeps the copied workbook, where WriteOnly alone would empty it first.
        QVERIFY(padded.open(QIODevice::ReadWrite));
        // 16 << 20 is 16777216 bytes, so the file ends 512 bytes past 16 MiB.
        QVERIFY(padded.resize((16 << 20) + 512));
    }

    // Two answers are told apart: FileNotFound where the path leads to nothing, PathFileAccess
    // where something is there but cannot be read as a workbook.
    void openRefuses_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ErrorCode>("error");
        QTest::newRow("missing file") << temp("none.xls") << ErrorCode::FileNotFound;
        QTest::newRow("missing folder") << temp("none/a.xls") << ErrorCode::FileNotFound;
        QTest::newRow("empty path") << QString() << ErrorCode::FileNotFound;
        QTest::newRow("folder") << temp("folder") << ErrorCode::PathFileAccess;
        // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a
        // plain open would hang the test.
        QTest::newRow("fifo, which would block a reader")
            << temp("fifo.xls") << ErrorCode::PathFileAccess;
        QTest::newRow("empty file") << temp("empty.xls") << ErrorCode::PathFileAccess;
        QTest::newRow("text file") << fixture("notxls.xls") << ErrorCode::PathFileAccess;
        QTest::newRow("truncated workbook")
            << fixture("truncated.xls") << ErrorCode::PathFileAccess;
        QTest::newRow("larger than 16 MiB") << temp("padded.xls") << ErrorCode::PathFileAccess;
    }
    void openRefuses() {
        QFETCH(QString, path);
        QFETCH(ErrorCode, error);
        // No sheet is asked for, so the refusal has to come from open itself.
        QCOMPARE(errorOf([&] { Workbook::open(path); }), error);
    }

    // Rows and columns count from 1. Numbers are expected as doubles, even whole ones, and a cell
    // without content as an empty Variant, wherever it lies in the grid.
    void cells_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<Variant>("value");
        const QString book = "calendar.xls", book1904 = "date1904.xls";
        QTest::newRow("whole number") << book << 1 << 1 << Variant(42.0);
        QTest::newRow("fraction") << book << 1 << 2 << Variant(1.25);
        QTest::newRow("text") << book << 1 << 3 << Variant(QStringLiteral("文字列"));
        QTest::newRow("formatted blank") << book << 1 << 4 << Variant();
        QTest::newRow("unwritten inside used range") << book << 1 << 9 << Variant();
        QTest::newRow("beyond used range") << book << 100 << 100 << Variant();
        QTest::newRow("last cell of the grid") << book << 65536 << 256 << Variant();
        QTest::newRow("date") << book << 2 << 1 << date(2024, 5, 3);
        QTest::newRow("date and time") << book << 2 << 2 << date(2024, 5, 3, 12, 30, 15);
        // A time without a day falls on 1899-12-30, with 6 hours as the fraction 0.25.
        QTest::newRow("time alone") << book << 2 << 3 << date(1899, 12, 30, 6);
        // The 1900 system counts a 29 February 1900 that never was. With 1899-12-30 as day 0,
        // number 61 is 1 March 1900 as it should be, but number 1 would give 31 December 1899, so
        // numbers before the phantom day need one day more.
        QTest::newRow("1900-01-01, before the phantom 29 February")
            << book << 2 << 4 << date(1900, 1, 1);
        QTest::newRow("1900-03-01, after it") << book << 2 << 5 << date(1900, 3, 1);
        // 2100 is no leap year, so the rendered text names a day that does not exist and cannot
        // serve as the source of the date.
        QTest::newRow("2100-03-01, rendered by FreeXL as 2100-02-29")
            << book << 2 << 6 << date(2100, 3, 1);
        QTest::newRow("9999-12-31, rendered by FreeXL as 9999-11-01")
            << book << 2 << 7 << date(9999, 12, 31);
        // 9999-12-31 has day number 2958465; 3000000 lies beyond it and is expected back as a
        // plain double.
        QTest::newRow("day number past 9999 stays a number") << book << 2 << 8 << Variant(3e6);
        // Rounding to the second may carry into the next day, so the expected value is midnight
        // with no time left.
        QTest::newRow("last instant of a day, read to the second")
            << book << 2 << 9 << date(2024, 4, 1);
        // The 1904 system numbers the same day 1462 lower: 2024-05-03 is 43953 there and 45415 in
        // the 1900 system. Both books must give equal dates.
        QTest::newRow("1904 system: date") << book1904 << 2 << 1 << date(2024, 5, 3);
        QTest::newRow("1904 system: date and time")
            << book1904 << 2 << 2 << date(2024, 5, 3, 12, 30, 15);
        QTest::newRow("1904 system: 2100-03-01") << book1904 << 2 << 6 << date(2100, 3, 1);
    }
    void cells() {
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(Variant, value);
        Variant cell = Workbook::open(fixture(file)).sheet("Cells").cell(row, column);
        // The comparison covers the type as well as the value, so a date does not pass for the
        // number behind it; describe shows both sides when they differ.
        QVERIFY2(cell == value, qPrintable(describe(cell) + " instead of " + describe(value)));
    }

    // Each text is one found on the sheet named, so picking the wrong sheet shows up as a wrong
    // cell.
    void sheetByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("first sheet") << "表紙" << 1 << "マスタメンテナンス";
        QTest::newRow("master sheet, not the first") << "自社マスタ" << 1 << "自社マスタ";
        QTest::newRow("letter case ignored") << "cELLS" << 3 << "文字列";
    }
    void sheetByName() {
        QFETCH(QString, name);
        QFETCH(int, column);
        QFETCH(QString, text);
        QCOMPARE(Workbook::open(fixture("calendar.xls")).sheet(name).cell(1, column),
                 Variant(text));
    }

    // A sheet beyond the bounds is refused when it is asked for, and only then: the sheets beside
    // it read as usual.
    void onlyTheSheetAskedForCounts_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("refused");
        QTest::newRow("beside 16 million cells") << "huge.xls"
                                                 << "自社マスタ" << false;
        QTest::newRow("16 million cells") << "huge.xls"
                                          << "大きい表" << true;
        QTest::newRow("beside dates costing seconds") << "slowdates.xls"
                                                      << "自社マスタ" << false;
        QTest::newRow("dates costing seconds") << "slowdates.xls"
                                               << "日付" << true;
        QTest::newRow("16 million cells around the master") << "hugemaster.xls"
                                                            << "自社マスタ" << true;
        QTest::newRow("slow dates below the master") << "slowmaster.xls"
                                                     << "自社マスタ" << true;
    }
    void onlyTheSheetAskedForCounts() {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(bool, refused);
        // Opened outside errorOf: an exception from open fails the test, even in the rows where
        // the sheet is to be refused.
        Workbook book = Workbook::open(fixture(file));
        if (refused) {
            QCOMPARE(errorOf([&] { book.sheet(sheet); }), ErrorCode::PathFileAccess);
        } else {
            // The date and the title together show that the neighbour's cells were really read,
            // not merely that the call returned.
            QCOMPARE(book.sheet(sheet).cell(1, 11), date(2024, 5, 3));
            QCOMPARE(book.sheet(sheet).cell(1, 1), Variant(QStringLiteral("自社マスタ")));
        }
    }

    // Cells are read when the sheet is asked for; by then the file may hold other sheets.
    void changedSinceOpened() {
        const QString path = temp("changing.xls");
        QVERIFY(QFile::copy(fixture("calendar.xls"), path));
        Workbook book = Workbook::open(path);
        // The old file has to go first, as QFile::copy does not replace one.
        QVERIFY(QFile::remove(path) && QFile::copy(fixture("nosheet.xls"), path));
        // The name was there at opening, so its loss counts as a file error, not as the
        // SubscriptOutOfRange that an unknown name gives.
        QCOMPARE(errorOf([&] { book.sheet("自社マスタ"); }), ErrorCode::PathFileAccess);
    }

    void callErrors_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<ErrorCode>("error");
        // A name that matches no sheet gives the first code, a position outside rows 1 to 65536 or
        // columns 1 to 256 the second. The far corner itself is accepted, as the cells test shows.
        const auto range = ErrorCode::SubscriptOutOfRange, invalid = ErrorCode::InvalidCall;
        QTest::newRow("no such sheet") << "自社マスタ2" << 1 << 1 << range;
        QTest::newRow("name prefix is no match") << "自社" << 1 << 1 << range;
        QTest::newRow("empty sheet name") << "" << 1 << 1 << range;
        QTest::newRow("row 0") << "Cells" << 0 << 1 << invalid;
        QTest::newRow("column 0") << "Cells" << 1 << 0 << invalid;
        QTest::newRow("row past the grid") << "Cells" << 65537 << 1 << invalid;
        QTest::newRow("column past the grid") << "Cells" << 1 << 257 << invalid;
        QTest::newRow("negative") << "Cells" << -1 << -1 << invalid;
    }
    void callErrors() {
        QFETCH(QString, sheet);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(ErrorCode, error);
        Workbook book = Workbook::open(fixture("calendar.xls"));
        QCOMPARE(errorOf([&] { book.sheet(sheet).cell(row, column); }), error);
    }

    void closedWorkbook_data() {
        QTest::addColumn<bool>("sheetTakenBefore");
        QTest::newRow("sheet taken before closing") << true;
        QTest::newRow("sheet asked for after closing") << false;
    }
    void closedWorkbook() {
        QFETCH(bool, sheetTakenBefore);
        Workbook book = Workbook::open(fixture("calendar.xls"));
        // Captures the book by reference and runs later, so it asks for the sheet after the close
        // below.
        std::function<void()> read = [&] { book.sheet("Cells").cell(1, 1); };
        if (sheetTakenBefore) {
            auto sheet = book.sheet("Cells");
            book.close();
            // The sheet is captured by copy because the local one ends with this block, before
            // read is called.
            read = [sheet] { sheet.cell(1, 1); };
        } else {
            book.close();
        }
        QCOMPARE(errorOf(read), ErrorCode::ObjectRequired);
        // Closing twice must do no harm, and the same read must go on failing with the same code.
        book.close();
        QCOMPARE(errorOf(read), ErrorCode::ObjectRequired);
    }

    void neverWrites_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("read and closed") << "calendar.xls";
        QTest::newRow("refused") << "truncated.xls";
    }
    void neverWrites() {
        QFETCH(QString, file);
        const QString copy = temp("readonly-" + file);
        QVERIFY(QFile::copy(fixture(file), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner));
        // Taken after the copy and the permission change, so that a difference later can come only
        // from the reading.
        const QDateTime modified = QFileInfo(copy).lastModified();
        try {
            Workbook book = Workbook::open(copy);
            book.sheet("自社マスタ").cell(1, 11);
            // A refusal is expected for the truncated file and does not matter here; the
            // comparisons below run either way.
            book.close();
        } catch (const platform::Error&) {
        }
        QFile original(fixture(file)), after(copy);
        QVERIFY(original.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), original.readAll());
        QCOMPARE(QFileInfo(copy).lastModified(), modified);
    }

    void leavesNoChildProcess_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("read") << "calendar.xls";
        QTest::newRow("refused by the reader") << "notxls.xls";
        QTest::newRow("over the memory bound") << "hugemaster.xls";
        QTest::newRow("over the time bound") << "slowmaster.xls";
    }
    void leavesNoChildProcess() {
        QFETCH(QString, file);
        // The result is dropped on purpose: success, refusal and a broken bound must all leave the
        // process without children.
        errorOf([&] { Workbook::open(fixture(file)).sheet("自社マスタ"); });
        // With WNOHANG, a child still running would give 0 and one finished but not collected its
        // process id; -1 with ECHILD means there is none of either kind.
        int reaped = ::waitpid(-1, nullptr, WNOHANG);
        // Saved at once, before the comparisons can make calls that change errno.
        int error = errno;
        QCOMPARE(reaped, -1);
        QCOMPARE(error, ECHILD);
    }

    void masterPathBesideProgramFolder() {
        // The bin folder must exist although nothing is put in it, because the system resolves the
        // ".." in the path through it.
        QVERIFY(QDir(m_dir.path()).mkpath("install/bin"));
        QVERIFY(QDir(m_dir.path()).mkpath("install/ExcelFile"));
        QVERIFY(
            QFile::copy(fixture("calendar.xls"), temp("install/ExcelFile/マスタメンテナンス.xls")));
        platform::files::overrideProgramFolder(temp("install/bin"));
        const QString path = platform::workbook::masterPath();
        // Lifted before the first comparison: a failing QCOMPARE returns at once and would leave
        // the override in place.
        platform::files::overrideProgramFolder(std::nullopt);
        // The path is compared as text, with its ".." unresolved; the open that follows shows that
        // it leads to the workbook.
        QCOMPARE(path, temp("install/bin") + "/../ExcelFile/マスタメンテナンス.xls");
        QCOMPARE(Workbook::open(path).sheet("自社マスタ").cell(1, 1),
                 Variant(QStringLiteral("自社マスタ")));
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
