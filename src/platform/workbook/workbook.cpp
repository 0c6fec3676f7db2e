#include "platform/workbook/workbook.h"

#include "platform/system/files.h"
#include "platform/values/error.h"
#include "platform/workbook/xlsreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace platform::workbook {

struct Book {
    struct Page {
        QByteArray rawName; // as FreeXL gives it, to make sure a later read is of the same sheet
        QString name;
        bool read = false;
        QHash<quint32, Variant> cells; // key: row * 256 + column, both from 0
    };
    QString path;
    QByteArray nativePath;
    bool open = true;
    std::vector<Page> pages;
};

namespace {

constexpr qint64 kMaxFileBytes = 16 << 20;
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
// The day after 9999-12-31, the platform's last date.
constexpr double kPastLastDate = 2958466;
// What a cell comes back as when FreeXL gives something that is no value: #VALUE!.
constexpr ErrorValue kNoValue{2015};

// FreeXL renders a date by counting days from 1900-01-01 with a leap year every fourth year,
// 1900 and 2100 included. Counting the same way gives back the day number the cell stores, even
// where the rendering is no real date (1900-02-29, 2100-02-29).
std::optional<qint64> freexlDays(qint64 year, int month, int day) {
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || month < 1 || month > 12)
        return std::nullopt;
    auto length = [&](int m) { return kLengths[m - 1] + (m == 2 && year % 4 == 0 ? 1 : 0); };
    if (day < 1 || day > length(month))
        return std::nullopt;
    qint64 days = 365 * (year - 1900) + (year - 1897) / 4;
    for (int m = 1; m < month; ++m)
        days += length(m);
    return days + day - 1;
}

std::optional<double> secondsOfDay(const QString& h, const QString& m, const QString& s) {
    int hours = h.toInt(), minutes = m.toInt(), seconds = s.toInt();
    // FreeXL rounds to the second, so the last instant of a day can come out as 24:00:00.
    if (hours > 24 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

// A date cell as a date of the platform (days since 1899-12-30). The 1900 system numbers a
// 29 February 1900 that never was, so its first 59 days sit one early and day 60 is taken as the
// 28th; the 1904 system counts from 1904-01-01.
Variant dateValue(const QString& rendering, bool date1904) {
    static const QRegularExpression kDate(
        QStringLiteral("^(\\d{4,9})-(\\d\\d)-(\\d\\d)(?: (\\d\\d):(\\d\\d):(\\d\\d))?$"));
    QRegularExpressionMatch m = kDate.match(rendering);
    if (!m.hasMatch())
        return Variant(kNoValue);
    std::optional<qint64> days =
        freexlDays(m.captured(1).toLongLong(), m.captured(2).toInt(), m.captured(3).toInt());
    std::optional<double> time = m.hasCaptured(4)
                                     ? secondsOfDay(m.captured(4), m.captured(5), m.captured(6))
                                     : std::optional<double>(0);
    if (!days || !time)
        return Variant(kNoValue);
    double date;
    double stored;
    if (date1904) {
        date = double(*days + 1);
        stored = date - 1462;
    } else {
        stored = double(*days + 1);
        date = stored < 60 ? stored + 1 : stored;
    }
    // Past the last date the value stays a number, as the spreadsheet itself gives it.
    if (date + *time >= kPastLastDate)
        return stored + *time;
    return Date::fromSerial(date + *time);
}

// FreeXL keeps only the time of day of a cell formatted as a time.
Variant timeValue(const QString& rendering) {
    static const QRegularExpression kTime(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)$"));
    QRegularExpressionMatch m = kTime.match(rendering);
    std::optional<double> time =
        m.hasMatch() ? secondsOfDay(m.captured(1), m.captured(2), m.captured(3)) : std::nullopt;
    return time ? Variant(Date::fromSerial(*time)) : Variant(kNoValue);
}

Variant cellValue(const xlsreader::RawCell& raw, bool date1904) {
    switch (raw.kind) {
    case xlsreader::Kind::Integer:
        return double(raw.integer);
    case xlsreader::Kind::Real:
        return std::isfinite(raw.real) ? Variant(raw.real) : Variant(kNoValue);
    case xlsreader::Kind::Text:
        return QString::fromUtf8(raw.text);
    case xlsreader::Kind::Date:
    case xlsreader::Kind::DateTime:
        return dateValue(QString::fromLatin1(raw.text), date1904);
    case xlsreader::Kind::Time:
        return timeValue(QString::fromLatin1(raw.text));
    }
    return Variant(kNoValue);
}

[[noreturn]] void refuse(ErrorCode code, const QString& what, const QString& path) {
    throw Error(code, what.arg(path));
}

} // namespace

QString masterPath() {
    const QString sep = files::kSeparator;
    return files::programFolder() + sep + ".." + sep + "ExcelFile" + sep +
           QStringLiteral("マスタメンテナンス.xls");
}

Workbook Workbook::open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0) {
        if (path.isEmpty() || errno == ENOENT || errno == ENOTDIR)
            refuse(ErrorCode::FileNotFound,
                   QCoreApplication::translate("platform::workbook", "'%1' が見つかりません。"),
                   path);
        refuse(ErrorCode::PathFileAccess,
               QCoreApplication::translate("platform::workbook", "'%1' にアクセスできません。"),
               path);
    }
    // A pipe or device could keep the reader waiting; only plain files are read.
    if (!S_ISREG(st.st_mode))
        refuse(ErrorCode::PathFileAccess,
               QCoreApplication::translate("platform::workbook", "'%1' はファイルではありません。"),
               path);
    if (st.st_size > kMaxFileBytes)
        refuse(ErrorCode::PathFileAccess,
               QCoreApplication::translate("platform::workbook",
                                           "'%1' はブックとしては大きすぎるため開きません。"),
               path);

    // Only the sheet names now; a sheet's cells are read when it is asked for.
    std::optional<xlsreader::Snapshot> snapshot = xlsreader::read(native, -1);
    if (!snapshot)
        refuse(ErrorCode::PathFileAccess,
               QCoreApplication::translate("platform::workbook",
                                           "'%1' はブックとして読み込めません。"),
               path);
    auto book = std::make_shared<Book>();
    book->path = path;
    book->nativePath = native;
    book->pages.reserve(snapshot->sheets.size());
    for (const xlsreader::RawSheet& sheet : snapshot->sheets)
        book->pages.push_back({sheet.name, QString::fromUtf8(sheet.name), false, {}});
    return Workbook(std::move(book));
}

Workbook::~Workbook() { close(); }

Sheet Workbook::sheet(const QString& name) const {
    if (!m_book || !m_book->open)
        raise(ErrorCode::ObjectRequired);
    for (std::size_t i = 0; i < m_book->pages.size(); ++i) {
        Book::Page& page = m_book->pages[i];
        if (page.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!page.read) {
            std::optional<xlsreader::Snapshot> snapshot =
                xlsreader::read(m_book->nativePath, int(i));
            // The file may have changed since it was opened; then this is no longer the sheet.
            if (!snapshot || snapshot->sheets.size() != m_book->pages.size() ||
                snapshot->sheets[i].name != page.rawName)
                throw Error(ErrorCode::PathFileAccess,
                            QCoreApplication::translate("platform::workbook",
                                                        "'%1' のシート「%2」は読み込めません。")
                                .arg(m_book->path, page.name));
            page.cells.reserve(qsizetype(snapshot->sheets[i].cells.size()));
            for (const xlsreader::RawCell& raw : snapshot->sheets[i].cells)
                page.cells.insert(raw.row * kMaxColumns + raw.column,
                                  cellValue(raw, snapshot->date1904));
            page.read = true;
        }
        return Sheet(m_book, int(i));
    }
    raise(ErrorCode::SubscriptOutOfRange);
}

void Workbook::close() {
    if (!m_book)
        return;
    m_book->open = false;
    m_book->pages.clear();
}

Variant Sheet::cell(int row, int column) const {
    if (!m_book || !m_book->open)
        raise(ErrorCode::ObjectRequired);
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        raise(ErrorCode::InvalidCall);
    const QHash<quint32, Variant>& cells = m_book->pages[std::size_t(m_index)].cells;
    auto it = cells.constFind(quint32(row - 1) * kMaxColumns + quint32(column - 1));
    return it == cells.constEnd() ? Variant() : it.value();
}

} // namespace platform::workbook
