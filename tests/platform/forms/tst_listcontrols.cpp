/*
 * Checks the list box and grid wrappers against real Qt widgets. The widgets are members shared by
 * the tests and refilled by init, while the wrappers are built inside the tests around them.
 * Values go in through the wrapper and are compared both through it and on the widget itself.
 * Positions outside the control and texts without a current cell must raise errors, which errorOf
 * catches and returns as codes.
 */
#include "platform/forms/listcontrols.h"
#include "platform/values/error.h"
#include "support/errors.h"

#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>

using support::errorOf;
using namespace platform::controls;
using platform::ErrorCode;

class TestListControls : public QObject {
    Q_OBJECT

    QListWidget m_list;
    QTableWidget m_table;

private slots:
    void init() {
        m_list.clear();
        m_list.addItems({"a", "b", "c"});
        // Clearing the table drops its items, selection and current cell but keeps its size. The
        // grid tests that expect no current cell depend on this, as another test sets one.
        m_table.clear();
        m_table.setRowCount(3);
        m_table.setColumnCount(3);
        // The table takes ownership of the item. Cell 1,1 is the one cell that starts with an
        // item.
        m_table.setItem(1, 1, new QTableWidgetItem("1:1"));
    }

    void listIndexSelectsTheRow_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << "a";
        QTest::newRow("last") << 2 << "c";
        QTest::newRow("none") << -1 << "";
    }
    void listIndexSelectsTheRow() {
        QFETCH(int, index);
        QFETCH(QString, text);
        ListWidgetListBox lst(m_list);
        // Starting from row 1 makes every index in the table a real change. For -1 it means an
        // existing selection has to be removed.
        lst.setListIndex(1);
        lst.setListIndex(index);
        QCOMPARE(lst.ListIndex(), index);
        QCOMPARE(lst.Text(), text);
        QList<QListWidgetItem*> selected = m_list.selectedItems();
        QCOMPARE(selected.size(), index < 0 ? 0 : 1);
        if (index >= 0)
            QCOMPARE(selected.first()->text(), text);
    }

    void listRowsAreClearedAndAppended() {
        ListWidgetListBox lst(m_list);
        lst.Clear();
        QCOMPARE(lst.ListCount(), 0);
        QCOMPARE(lst.ListIndex(), -1);
        lst.AddItem("y");
        lst.AddItem("x");
        QCOMPARE(lst.ListCount(), 2);
        // The row added second stays second, so "y" and "x" are not sorted.
        QCOMPARE(m_list.item(1)->text(), QString("x"));
    }

    void gridCellTexts() {
        TableWidgetGrid grid(m_table);
        QCOMPARE(grid.Row(), -1);
        // Without a current cell, the other coordinate starts at 0.
        grid.setRow(1);
        QCOMPARE(grid.Col(), 0);
        grid.setCol(1);
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(grid.Text(), QString("1:1"));
        grid.setRow(2);
        QCOMPARE(grid.Col(), 1);
        // Cell 2,1 has no item yet and reads as empty text, which is not an error.
        QCOMPARE(grid.Text(), QString());
        grid.setText("2:1");
        // Writing to a cell without an item must create one, or item(2, 1) would be null here.
        QCOMPARE(m_table.item(2, 1)->text(), QString("2:1"));
        grid.setRow(1);
        grid.setText("changed");
        QCOMPARE(m_table.item(1, 1)->text(), QString("changed"));
        QCOMPARE(grid.Rows(), 3);
    }

    void positionsOutsideTheControlAreRefused_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("value");
        QTest::newRow("list index below -1") << "ListIndex" << -2;
        QTest::newRow("list index past the last row") << "ListIndex" << 3;
        // Row reads as -1 when there is no current cell, but writing -1 is refused. ListIndex
        // differs: there -1 is accepted and clears the selection.
        QTest::newRow("grid row -1") << "Row" << -1;
        QTest::newRow("grid row past the last") << "Row" << 3;
        QTest::newRow("grid column past the last") << "Col" << 3;
    }
    void positionsOutsideTheControlAreRefused() {
        QFETCH(QString, member);
        QFETCH(int, value);
        ListWidgetListBox lst(m_list);
        TableWidgetGrid grid(m_table);
        // Valid positions are set first, so the checks after the error can show that a refused
        // write moved nothing.
        lst.setListIndex(1);
        m_table.setCurrentCell(1, 1);
        auto set = [&] {
            if (member == "ListIndex")
                lst.setListIndex(value);
            else if (member == "Row")
                grid.setRow(value);
            else
                grid.setCol(value);
        };
        QCOMPARE(errorOf(set), ErrorCode::InvalidPropertyValue);
        QCOMPARE(lst.ListIndex(), 1);
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(grid.Col(), 1);
    }

    void gridWithoutCurrentCellHasNoText() {
        TableWidgetGrid grid(m_table);
        // A missing current cell is an error, whereas a current cell without an item gives empty
        // text.
        QCOMPARE(errorOf([&] { grid.Text(); }), ErrorCode::InvalidCall);
        QCOMPARE(errorOf([&] { grid.setText("x"); }), ErrorCode::InvalidCall);
    }
};

QTEST_MAIN(TestListControls)
#include "tst_listcontrols.moc"
