/*
 * Adapts a Qt list widget and a Qt table widget to the list box and grid interfaces. The adapters
 * hold no state of their own: position and text are read from the widget on each call. Setters
 * check the position before they touch the widget, so a refused value leaves it as it was.
 */
#include "platform/forms/listcontrols.h"

#include "platform/values/error.h"

#include <QListWidget>
#include <QTableWidget>

namespace platform::controls {
namespace {

// Accepts low up to count - 1: with low -1 and three rows, -1 to 2 pass and 3 raises.
void requireWithin(int value, int low, int count) {
    if (value < low || value >= count)
        raise(ErrorCode::InvalidPropertyValue);
}

} // namespace

int ListWidgetListBox::ListIndex() const { return m_widget.currentRow(); }

void ListWidgetListBox::setListIndex(int index) {
    requireWithin(index, -1, m_widget.count());
    m_widget.setCurrentRow(index);
    // An invalid current row alone would leave the old row highlighted.
    if (index == -1)
        m_widget.clearSelection();
}

int ListWidgetListBox::ListCount() const { return m_widget.count(); }

QString ListWidgetListBox::Text() const {
    const QListWidgetItem* item = m_widget.currentItem();
    return item ? item->text() : QString();
}

void ListWidgetListBox::Clear() { m_widget.clear(); }

void ListWidgetListBox::AddItem(const QString& item) { m_widget.addItem(item); }

int TableWidgetGrid::Row() const { return m_widget.currentRow(); }

void TableWidgetGrid::setRow(int row) {
    requireWithin(row, 0, m_widget.rowCount());
    // Without a current cell the column is -1 and becomes 0. The check that follows still raises
    // for a table that has rows but no columns.
    int col = std::max(m_widget.currentColumn(), 0);
    requireWithin(col, 0, m_widget.columnCount());
    m_widget.setCurrentCell(row, col);
}

int TableWidgetGrid::Rows() const { return m_widget.rowCount(); }

int TableWidgetGrid::Col() const { return m_widget.currentColumn(); }

void TableWidgetGrid::setCol(int col) {
    requireWithin(col, 0, m_widget.columnCount());
    int row = std::max(m_widget.currentRow(), 0);
    requireWithin(row, 0, m_widget.rowCount());
    m_widget.setCurrentCell(row, col);
}

QString TableWidgetGrid::Text() const {
    int row = m_widget.currentRow();
    int col = m_widget.currentColumn();
    // Both must be valid before item() or setItem() is asked for the cell.
    if (row < 0 || col < 0)
        raise(ErrorCode::InvalidCall);
    // A cell nobody has written has no item yet; it reads as empty.
    const QTableWidgetItem* item = m_widget.item(row, col);
    return item ? item->text() : QString();
}

void TableWidgetGrid::setText(const QString& text) {
    int row = m_widget.currentRow();
    int col = m_widget.currentColumn();
    if (row < 0 || col < 0)
        raise(ErrorCode::InvalidCall);
    // Reuses the cell's item, which keeps its other properties; a new item passes to the table,
    // which then owns it.
    if (QTableWidgetItem* item = m_widget.item(row, col))
        item->setText(text);
    else
        m_widget.setItem(row, col, new QTableWidgetItem(text));
}

} // namespace platform::controls
