#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

// Reads one sheet of an .xls file with FreeXL in a child process held to fixed limits of processor
// time, memory, wall-clock time and output, so that a damaged or hostile file can neither crash
// nor stall the program. For platform/workbook only.
namespace platform::xlsreader {

// What FreeXL made of a cell; dates and times come as its text rendering, as FreeXL gives them.
enum class Kind : std::uint8_t { Integer, Real, Text, Date, DateTime, Time };

struct RawCell {
    std::uint32_t row = 0;    // from 0
    std::uint16_t column = 0; // from 0
    Kind kind = Kind::Integer;
    std::int32_t integer = 0;
    double real = 0;
    QByteArray text; // UTF-8
};

struct RawSheet {
    QByteArray name;            // UTF-8
    std::vector<RawCell> cells; // the non-empty ones, within 65536 rows and 256 columns
};

struct Snapshot {
    bool date1904 = false;
    std::vector<RawSheet> sheets;
};

// The sheets of the file at nativePath, in FreeXL's order, with the cells of the one numbered
// sheet (from 0) and of no other. In a workbook laid out as usual the others are not even parsed,
// so neither their size nor their content counts against the limits; an unusual one is parsed
// whole, within the same limits. A negative sheet lists the names alone. nullopt when FreeXL
// refuses the file or when reading it goes beyond the limits; never throws for the file's sake.
std::optional<Snapshot> read(const QByteArray& nativePath, int sheet);

} // namespace platform::xlsreader
