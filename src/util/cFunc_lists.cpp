#include "util/cFunc.h"

#include "util/positions.h"

#include <utility>

namespace util {
namespace {

using platform::controls::Grid;
using platform::controls::ListBox;

// Rows are read through the selection, so every row is selected in turn and the last one stays
// selected when the exchange then fails.
void moveListRow(ListBox& lst, int step) {
    const int a = lst.ListIndex();
    QStringList copy;
    for (int i = 0; i != lst.ListCount(); ++i) {
        lst.setListIndex(i);
        copy.resize(i + 1);
        copy[i] = lst.Text();
    }
    std::swap(element(copy, a), element(copy, a + step));
    lst.Clear();
    for (const QString& text : std::as_const(copy))
        lst.AddItem(text);
    lst.setListIndex(a + step);
}

// Row 0 is read so that element k is row k, but never written: it is the heading.
void moveGridRow(Grid& lst, int step) {
    const int r = lst.Row();
    QStringList copy;
    for (int col : {1, 2}) {
        lst.setCol(col);
        for (int i = 0; i != lst.Rows(); ++i) {
            lst.setRow(i);
            copy.resize(i + 1);
            copy[i] = lst.Text();
        }
        std::swap(element(copy, r), element(copy, r + step));
        for (qsizetype i = 1; i < copy.size(); ++i) {
            lst.setRow(int(i));
            lst.setText(copy[i]);
        }
    }
    lst.setRow(r + step);
}

} // namespace

void cFunc::S_LstUp(ListBox& lst) {
    if (lst.ListIndex() == 0)
        return;
    moveListRow(lst, -1);
}

void cFunc::S_LstDown(ListBox& lst) {
    if (lst.ListIndex() == lst.ListCount() - 1)
        return;
    moveListRow(lst, +1);
}

void cFunc::S_LstUp2(Grid& lst) {
    if (lst.Row() == 0 || lst.Row() == 1)
        return;
    moveGridRow(lst, -1);
}

void cFunc::S_LstDown2(Grid& lst) {
    // Moving the heading down would copy it over the first data row and lose that row.
    if (lst.Row() == 0 || lst.Row() == lst.Rows() - 1)
        return;
    moveGridRow(lst, +1);
}

} // namespace util
