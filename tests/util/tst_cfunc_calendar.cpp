/*
 * Asks cFunc::F_CheckDate to classify single days against a master workbook and checks the numeric
 * code: 4 for Sunday, 3 for Saturday, 5 for a listed date, 2 for a day inside a period, 1 for none
 * of these and 0 for a failure. A temporary install tree is built once and the program folder is
 * pointed at its bin. Each table row then puts its own fixture in place of the master before a new
 * cFunc is asked. No row may put a message on the desktop, not even a failing one.
 */
#include "platform/forms/desktop.h"
#include "platform/system/files.h"
#include "util/cFunc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using platform::Date;
using util::cFunc;
using namespace std::chrono;

// The table columns and QFETCH carry Date by its metatype; the declaration must stand outside any
// namespace.
Q_DECLARE_METATYPE(platform::Date)

namespace {

// The macro must expand to a string literal, since it is joined to "/" at compile time.
QString fixture(const QString& name) { return QStringLiteral(PAVONEL_XLS_FIXTURES "/") + name; }

// The time becomes a fraction of a day: 12:30 is 750 / 1440.0, about 0.52. The divisor must stay a
// double, or the fraction would be cut to 0.
Date at(int y, int m, int d, int hours = 0, int minutes = 0) {
    return Date::fromDay(sys_days(year(y) / m / d), (hours * 60 + minutes) / 1440.0);
}

} // namespace

class tst_cFuncCalendar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The program lives in install/bin; its master workbook is
    // install/ExcelFile/マスタメンテナンス.xls.
    QString masterFile() const {
        return m_dir.filePath("install/ExcelFile/マスタメンテナンス.xls");
    }

private slots:
    // ExcelFile must exist before the first row, because QFile::copy creates no folders.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("install/bin"));
        QVERIFY(QDir(m_dir.path()).mkpath("install/ExcelFile"));
        platform::files::overrideProgramFolder(m_dir.filePath("install/bin"));
    }
    void cleanupTestCase() { platform::files::overrideProgramFolder(std::nullopt); }

    void checkDate_data() {
        QTest::addColumn<QString>("workbook"); // fixture installed as the master; "" for none
        QTest::addColumn<Date>("day");
        QTest::addColumn<int>("code");
        const QString master = "calendar.xls";
        // The values must be streamed in the order and with the types of the columns above.
        auto row = [](const char* name, const QString& file, const Date& day, int code) {
            QTest::newRow(name) << file << day << code;
        };
        // Precedence: Sunday, Saturday, listed, period.
        row("Sunday, listed and inside a period", master, at(2024, 5, 5), 4);
        row("Sunday in nothing", master, at(2024, 6, 2), 4);
        row("Saturday inside a period", master, at(2024, 5, 4), 3);
        row("Saturday in nothing", master, at(2024, 6, 1), 3);
        row("weekday listed and inside a period", master, at(2024, 5, 3), 5);
        row("weekday listed, in no period", master, at(2024, 7, 15), 5);
        row("listed date written as text", master, at(2024, 9, 16), 5);
        row("last listed cell", master, at(2025, 1, 1), 5);
        // Time of day counts in every comparison.
        row("listed date and time, exactly", master, at(2024, 10, 14, 12, 30), 5);
        row("listed date and time, at midnight", master, at(2024, 10, 14), 1);
        row("listed whole day, at noon", master, at(2024, 7, 15, 12), 1);
        row("first day of a period", master, at(2024, 4, 29), 2);
        row("inside a period", master, at(2024, 4, 30), 2);
        row("last day of a period", master, at(2024, 5, 6), 2);
        row("first day of a period, in the morning", master, at(2024, 4, 29, 9), 2);
        // 09:00 adds 0.375 to the day, which puts it after a period that ends at midnight of the
        // same date.
        row("last day of a period, in the morning", master, at(2024, 5, 6, 9), 1);
        row("day before a period", master, at(2024, 4, 26), 1);
        row("day after a period", master, at(2024, 5, 7), 1);
        // W1 is empty, W2 is 2024/01/03; Z1 is 2024/08/13, Z2 is empty.
        row("empty first day: years before the last", master, at(2000, 1, 4), 2);
        row("empty first day: the last day", master, at(2024, 1, 3), 2);
        row("empty first day: the day after the last", master, at(2024, 1, 4), 1);
        // An empty first day leaves the period open towards the past, but an empty last day does
        // not leave it open towards the future: no day falls inside.
        row("empty last day: the first day", master, at(2024, 8, 13), 1);
        row("empty last day: after the first day", master, at(2024, 8, 14), 1);
        row("weekday in nothing", master, at(2024, 6, 5), 1);
        // Failures.
        row("no workbook", "", at(2024, 6, 5), 0);
        row("no sheet 自社マスタ", "nosheet.xls", at(2024, 6, 5), 0);
        // Z2 is no date; 2024/06/05 lies before Z1, so it is read although it cannot matter.
        row("last day no date, before the first day", "badperiod.xls", at(2024, 6, 5), 0);
        // The weekday alone would give 3, so the periods have to be read before the weekday may
        // decide.
        row("period cell no date, on a Saturday", "badperiod.xls", at(2024, 6, 1), 0);
        row("period cell no date, on a listed Sunday", "badperiod.xls", at(2024, 5, 5), 0);
        row("listed cell no date, on a Saturday", "badlisted.xls", at(2024, 6, 1), 0);
        // The search of the listed cells ends at the first match, so the bad cell behind it is not
        // reached. On the Saturday above nothing matches and it is.
        row("listed cell no date, past the first match", "badlisted.xls", at(2024, 5, 3), 5);
        row("truncated workbook", "truncated.xls", at(2024, 6, 1), 0);
        row("text file", "notxls.xls", at(2024, 6, 1), 0);
        // Only the master sheet counts: beside it, a sheet of 16 million cells and one of dates
        // costing seconds each are never read; on it, they leave no classification.
        row("huge other sheet, listed date", "huge.xls", at(2024, 5, 3), 5);
        row("slow other sheet, inside a period", "slowdates.xls", at(2024, 4, 30), 2);
        row("master sheet of 16 million cells", "hugemaster.xls", at(2024, 5, 3), 0);
        row("dates costing seconds each on the master", "slowmaster.xls", at(2024, 5, 3), 0);
    }
    void checkDate() {
        QFETCH(QString, workbook);
        QFETCH(Date, day);
        QFETCH(int, code);
        // QFile::copy does not overwrite, and the row without a workbook needs the previous one
        // gone.
        QFile::remove(masterFile());
        if (!workbook.isEmpty())
            QVERIFY(QFile::copy(fixture(workbook), masterFile()));
        platform::ScopedRecordingDesktop desktop;
        QCOMPARE(int(cFunc().F_CheckDate(day)), code);
        QVERIFY(desktop.messages.empty());
    }
};

QTEST_GUILESS_MAIN(tst_cFuncCalendar)
#include "tst_cfunc_calendar.moc"
