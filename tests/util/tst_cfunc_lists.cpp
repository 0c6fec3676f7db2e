#include "platform/forms/listcontrols.h"
#include "platform/values/error.h"
#include "support/errors.h"
#include "util/cFunc.h"

#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <vector>

using platform::ErrorCode;
using platform::controls::Grid;
using platform::controls::ListBox;
using platform::controls::ListWidgetListBox;
using platform::controls::TableWidgetGrid;
using support::errorOf;
using util::cFunc;

namespace {

QStringList rowsOf(const QListWidget& w) {
    QStringList rows;
    for (int i = 0; i < w.count(); ++i)
        rows << w.item(i)->text();
    return rows;
}

// Heading row 0 and data rows 1 to 3; cell (r, c) holds "r:c", the heading "H:c".
void fillGrid(QTableWidget& t) {
    // The size must be set before the items, because setItem needs an existing cell. The table
    // takes ownership of each item.
    t.setRowCount(4);
    t.setColumnCount(4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.setItem(r, c,
                      new QTableWidgetItem(r == 0 ? QString("H:%1").arg(c)
                                                  : QString("%1:%2").arg(r).arg(c)));
}

QString cell(const QTableWidget& t, int r, int c) {
    // A cell that was never filled has no item, and it reads the same as an empty text.
    const QTableWidgetItem* item = t.item(r, c);
    return item ? item->text() : QString();
}

// Lists and grids too long for 16-bit positions, without building that many widget rows.
class LongList : public ListBox {
public:
    // All rows start with the same text, so a test marks the one it wants to follow.
    explicit LongList(int count) : rows(count, QStringLiteral("x")) {}
    int ListIndex() const override { return index; }
    void setListIndex(int i) override { index = i; }
    int ListCount() const override { return int(rows.size()); }
    // value() gives an empty text for an index outside the list, so -1 is harmless here.
    QString Text() const override { return rows.value(index); }
    // The index is left alone, so after a refill it is right only if the caller sets it.
    void Clear() override { rows.clear(); }
    void AddItem(const QString& item) override { rows << item; }
    QStringList rows;
    int index = 0;
};

// A grid too long for 16-bit positions; every cell's text names its row and column, so a wrong
// exchange shows.
class LongGrid : public Grid {
public:
    // Fills the cells row by row, in the order that at() and setText() count on.
    LongGrid(int count, int current) : rows(count), row(current) {
        cells.reserve(std::size_t(count) * 3);
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < 3; ++c)
                cells.push_back(name(r, c));
    }
    static QString name(int r, int c) { return QStringLiteral("r%1c%2").arg(r).arg(c); }
    // Three cells to a row: (5, 2) is found at 5 * 3 + 2 = 17.
    QString at(int r, int c) const { return cells[std::size_t(r) * 3 + std::size_t(c)]; }
    int Row() const override { return row; }
    void setRow(int r) override { row = r; }
    int Rows() const override { return rows; }
    int Col() const override { return col; }
    void setCol(int c) override { col = c; }
    QString Text() const override { return at(row, col); }
    // Writes to the current cell, so row and column must be set first. Each call counts, even if
    // the text stays the same.
    void setText(const QString& text) override {
        cells[std::size_t(row) * 3 + std::size_t(col)] = text;
        ++writes;
    }
    int rows, row, col = 0, writes = 0;
    std::vector<QString> cells;
};

} // namespace

class TestLists : public QObject {
    Q_OBJECT

    cFunc m_func;

private slots:
    void listMoves_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedIndex");
        const QStringList abc{"a", "b", "c"};
        // Row 1, "b", changes places with "a" and stays selected at its new index 0.
        QTest::newRow("up exchanges with the row above")
            << abc << 1 << true << QStringList{"b", "a", "c"} << 0;
        QTest::newRow("down exchanges with the row below")
            << abc << 1 << false << QStringList{"a", "c", "b"} << 2;
        QTest::newRow("up from the last row")
            << abc << 2 << true << QStringList{"a", "c", "b"} << 1;
        QTest::newRow("down from the first row")
            << abc << 0 << false << QStringList{"b", "a", "c"} << 1;
        QTest::newRow("up on the first row changes nothing") << abc << 0 << true << abc << 0;
        QTest::newRow("down on the last row changes nothing") << abc << 2 << false << abc << 2;
        QTest::newRow("one row up") << QStringList{"a"} << 0 << true << QStringList{"a"} << 0;
        QTest::newRow("one row down") << QStringList{"a"} << 0 << false << QStringList{"a"} << 0;
        // In an empty list the index -1 equals ListCount() - 1, just as on the last row, and
        // nothing is thrown. Moving up in an empty list does fail, as listErrors() checks.
        QTest::newRow("empty list down") << QStringList{} << -1 << false << QStringList{} << -1;
        // A search by text would find the first "x" instead of the selected one.
        QTest::newRow("equal texts move by position")
            << QStringList{"x", "y", "x"} << 2 << true << QStringList{"x", "x", "y"} << 1;
    }
    void listMoves() {
        QFETCH(QStringList, rows);
        QFETCH(int, selected);
        QFETCH(bool, up);
        QFETCH(QStringList, expected);
        QFETCH(int, expectedIndex);
        QListWidget widget;
        widget.addItems(rows);
        // Must follow addItems, since a row that does not exist yet cannot become current.
        widget.setCurrentRow(selected);
        ListWidgetListBox lst(widget);
        up ? m_func.S_LstUp(lst) : m_func.S_LstDown(lst);
        QCOMPARE(rowsOf(widget), expected);
        QCOMPARE(widget.currentRow(), expectedIndex);
        // A list widget keeps the current row and the selected rows apart, so both are checked.
        if (expectedIndex >= 0)
            QVERIFY(widget.item(expectedIndex)->isSelected());
    }

    // A move with nothing selected leaves the texts as they were, but the rows expect the last row
    // to be current afterwards: 2 of three, or -1 where there is none.
    void listErrors_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("indexAfter");
        QTest::newRow("nothing selected, up") << QStringList{"a", "b", "c"} << true << 2;
        QTest::newRow("nothing selected, down") << QStringList{"a", "b", "c"} << false << 2;
        QTest::newRow("empty list, up") << QStringList{} << true << -1;
    }
    void listErrors() {
        QFETCH(QStringList, rows);
        QFETCH(bool, up);
        QFETCH(int, indexAfter);
        QListWidget widget;
        widget.addItems(rows);
        ListWidgetListBox lst(widget);
        // Confirms the starting point: adding items alone makes no row current.
        QCOMPARE(lst.ListIndex(), -1);
        QCOMPARE(errorOf([&] { up ? m_func.S_LstUp(lst) : m_func.S_LstDown(lst); }),
                 ErrorCode::SubscriptOutOfRange);
        QCOMPARE(rowsOf(widget), rows);
        QCOMPARE(widget.currentRow(), indexAfter);
    }

    // With 40000 rows, positions pass 32767, the highest signed 16-bit number. The first row stays
    // below it with its index and only the count lies beyond.
    void listBeyond16BitsMoves_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("up");
        QTest::newRow("down near the top") << 3 << false;
        QTest::newRow("up from the last row, past 32767") << 39999 << true;
        QTest::newRow("down to the last row") << 40000 - 2 << false;
    }
    void listBeyond16BitsMoves() {
        QFETCH(int, index);
        QFETCH(bool, up);
        LongList lst(40000);
        // One marked row among equal ones is enough to follow the move.
        lst.rows[index] = QStringLiteral("moved");
        lst.index = index;
        up ? m_func.S_LstUp(lst) : m_func.S_LstDown(lst);
        const int to = index + (up ? -1 : 1);
        QCOMPARE(lst.rows.size(), 40000);
        QCOMPARE(lst.rows[to], QString("moved"));
        // The marked text must be neither lost nor doubled by the exchange.
        QCOMPARE(lst.rows.count(QStringLiteral("moved")), 1);
        QCOMPARE(lst.index, to);
    }

    void gridMoves_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("up");
        // The expected column is 2 after a move, the last one exchanged, and 0 where nothing
        // happens, because the current cell starts in column 0.
        QTest::addColumn<QList<int>>("order"); // original row now at rows 0..3, columns 1 and 2
        QTest::addColumn<int>("expectedRow");
        QTest::addColumn<int>("expectedCol");
        const QList<int> same{0, 1, 2, 3};
        // Row 1 then shows "2:1" and "2:2" in columns 1 and 2, but still "1:0" and "1:3" beside
        // them.
        QTest::newRow("up exchanges with the row above")
            << 2 << true << QList<int>{0, 2, 1, 3} << 1 << 2;
        QTest::newRow("up from the last row") << 3 << true << QList<int>{0, 1, 3, 2} << 2 << 2;
        QTest::newRow("down from the first data row")
            << 1 << false << QList<int>{0, 2, 1, 3} << 2 << 2;
        QTest::newRow("down from the middle") << 2 << false << QList<int>{0, 1, 3, 2} << 3 << 2;
        // The row above is the heading, so the first data row counts as the top.
        QTest::newRow("up on the first data row changes nothing") << 1 << true << same << 1 << 0;
        QTest::newRow("up on the heading changes nothing") << 0 << true << same << 0 << 0;
        QTest::newRow("down on the last row changes nothing") << 3 << false << same << 3 << 0;
        QTest::newRow("down on the heading changes nothing") << 0 << false << same << 0 << 0;
    }
    void gridMoves() {
        QFETCH(int, current);
        QFETCH(bool, up);
        QFETCH(QList<int>, order);
        QFETCH(int, expectedRow);
        QFETCH(int, expectedCol);
        QTableWidget table;
        fillGrid(table);
        // Starting in column 0 lets the test see whether the call moved the current column.
        table.setCurrentCell(current, 0);
        TableWidgetGrid grid(table);
        up ? m_func.S_LstUp2(grid) : m_func.S_LstDown2(grid);
        // A second grid filled the same way gives the expected texts.
        QTableWidget untouched;
        fillGrid(untouched);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // Columns 0 and 3 always come from their own row.
                int from = (c == 1 || c == 2) ? order[r] : r;
                QCOMPARE(cell(table, r, c), cell(untouched, from, c));
            }
        }
        QCOMPARE(table.currentRow(), expectedRow);
        QCOMPARE(table.currentColumn(), expectedCol);
    }

    void gridWithoutCurrentCellFails_data() {
        QTest::addColumn<bool>("up");
        QTest::newRow("up") << true;
        QTest::newRow("down") << false;
    }
    void gridWithoutCurrentCellFails() {
        QFETCH(bool, up);
        QTableWidget table;
        fillGrid(table);
        TableWidgetGrid grid(table);
        // A table without a current cell reports row -1, which is what the call must refuse.
        QCOMPARE(grid.Row(), -1);
        QCOMPARE(errorOf([&] { up ? m_func.S_LstUp2(grid) : m_func.S_LstDown2(grid); }),
                 ErrorCode::SubscriptOutOfRange);
        // The error has to come before any cell is changed, in either direction.
        QTableWidget untouched;
        fillGrid(untouched);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(cell(table, r, c), cell(untouched, r, c));
    }

    void gridBeyond16BitsMoves_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        // Here only the number of rows exceeds 16 bits; in the next row the current position does
        // too.
        QTest::newRow("many rows") << 32769 << 5;
        QTest::newRow("current row past 32767") << 40000 << 35000;
    }
    void gridBeyond16BitsMoves() {
        QFETCH(int, rows);
        QFETCH(int, current);
        LongGrid grid(rows, current);
        m_func.S_LstDown2(grid);
        QCOMPARE(grid.row, current + 1);
        QCOMPARE(grid.col, 2);
        // Each of the two rows must now hold the other's texts.
        for (int c = 1; c <= 2; ++c) {
            QCOMPARE(grid.at(current, c), LongGrid::name(current + 1, c));
            QCOMPARE(grid.at(current + 1, c), LongGrid::name(current, c));
        }
        // Samples both ends and the rows next to the exchanged pair, such as 34999 and 35002 when
        // row 35000 moves down.
        for (int r : {0, 1, current - 1, current + 2, rows - 1})
            for (int c = 0; c < 3; ++c)
                QCOMPARE(grid.at(r, c), LongGrid::name(r, c));
        // Column 0 does not take part in the exchange.
        QCOMPARE(grid.at(current, 0), LongGrid::name(current, 0));
        QCOMPARE(grid.at(current + 1, 0), LongGrid::name(current + 1, 0));
        // A move writes all the data rows back, not just two: 32769 rows make 65536 writes.
        QCOMPARE(grid.writes, 2 * (rows - 1)); // columns 1 and 2 of every data row, never row 0
    }
};

// The list and table widgets need a QApplication, which the guiless main would not create.
QTEST_MAIN(TestLists)
#include "tst_cfunc_lists.moc"
