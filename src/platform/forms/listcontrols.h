#pragma once

#include <QString>

class QListWidget;
class QTableWidget;

// The list box and the grid as the program's list procedures reach them: small interfaces with
// the members they use, and adapters over the Qt widgets. Setting a position that the control does
// not have raises InvalidPropertyValue and changes nothing.
namespace platform::controls {

// A single-column list of texts; positions are 0-based.
class ListBox {
public:
    virtual ~ListBox() = default;

    // The selected row, -1 when none is.
    virtual int ListIndex() const = 0;
    // Selects row index; -1 selects none.
    virtual void setListIndex(int index) = 0;
    virtual int ListCount() const = 0;
    // The text of the selected row, "" when none is selected.
    virtual QString Text() const = 0;
    virtual void Clear() = 0;
    // Appends a row at the end.
    virtual void AddItem(const QString& item) = 0;
};

// A grid of texts with a current cell; rows and columns are 0-based.
class Grid {
public:
    virtual ~Grid() = default;

    // The current row, -1 when the grid has no current cell.
    virtual int Row() const = 0;
    virtual void setRow(int row) = 0;
    virtual int Rows() const = 0;
    // The current column, -1 when the grid has no current cell.
    virtual int Col() const = 0;
    virtual void setCol(int col) = 0;
    // The text of the current cell; raises InvalidCall when there is no current cell.
    virtual QString Text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// The list box over a QListWidget (not owned): the selected row is the widget's current row.
class ListWidgetListBox : public ListBox {
public:
    explicit ListWidgetListBox(QListWidget& widget) : m_widget(widget) {}

    int ListIndex() const override;
    void setListIndex(int index) override;
    int ListCount() const override;
    QString Text() const override;
    void Clear() override;
    void AddItem(const QString& item) override;

private:
    QListWidget& m_widget;
};

// The grid over a QTableWidget (not owned): grid row and column k are the table's row and column k,
// so a heading row is the table's row 0, not its header; the current cell is the table's. Setting
// the row or the column of a table without a current cell takes 0 for the other.
class TableWidgetGrid : public Grid {
public:
    explicit TableWidgetGrid(QTableWidget& widget) : m_widget(widget) {}

    int Row() const override;
    void setRow(int row) override;
    int Rows() const override;
    int Col() const override;
    void setCol(int col) override;
    QString Text() const override;
    void setText(const QString& text) override;

private:
    QTableWidget& m_widget;
};

} // namespace platform::controls
