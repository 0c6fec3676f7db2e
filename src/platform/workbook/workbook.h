#pragma once

#include "platform/values/variant.h"

#include <QString>

#include <memory>

// Spreadsheet workbooks in the .xls format, only ever read: open a workbook at a path, take a
// sheet by name, read a cell by row and column, close without saving. Failures raise
// platform::Error.
namespace platform::workbook {

// The master workbook: the program folder, "..", "ExcelFile", "マスタメンテナンス.xls".
QString masterPath();

struct Book;

class Sheet {
public:
    // The value of the cell at row and column, both counted from 1: Empty for a cell nobody
    // wrote, a double, a Date (with its time of day), a text, or an ErrorValue for what the file
    // holds that is no value. Raises InvalidCall outside rows 1 to 65536 and columns 1 to 256,
    // ObjectRequired once its workbook is closed.
    Variant cell(int row, int column) const;

private:
    friend class Workbook;
    Sheet(std::shared_ptr<const Book> book, int index) : m_book(std::move(book)), m_index(index) {}
    std::shared_ptr<const Book> m_book;
    int m_index;
};

class Workbook {
public:
    // Opens the .xls file at path for reading and learns its sheet names; no sheet's cells are
    // read yet. Raises FileNotFound when nothing is there, and PathFileAccess when it is no
    // regular file, is larger than 16 MiB, or cannot be read as a workbook within bounded time and
    // memory (damaged, not .xls).
    static Workbook open(const QString& path);

    Workbook(Workbook&&) noexcept = default;
    Workbook& operator=(Workbook&&) noexcept = default;
    ~Workbook();

    // The sheet of that name, letter case ignored, its cells read now (once) and no other sheet's.
    // Raises SubscriptOutOfRange when there is none, ObjectRequired once closed, and
    // PathFileAccess when that sheet cannot be read within bounded time and memory (millions of
    // cells, dates costing seconds each) or the file has changed since it was opened.
    Sheet sheet(const QString& name) const;

    // Closes without saving (nothing is ever written); its sheets can no longer be read.
    // Closing again does nothing.
    void close();

private:
    explicit Workbook(std::shared_ptr<Book> book) : m_book(std::move(book)) {}
    std::shared_ptr<Book> m_book;
};

} // namespace platform::workbook
