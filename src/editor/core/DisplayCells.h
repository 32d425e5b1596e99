#pragma once
// Where the characters of a row stand on the screen: the editor draws text in cells of one fixed
// width. Most characters take one cell, East Asian wide and fullwidth characters and emoji take two,
// and a tab reaches to the next tab stop (a multiple of the tab width, counted from the row's start).
// A caret column past the row's end stands in the free space, one cell per column.

#include "editor/core/CompactString.h"

// The cells a character other than a tab takes: 2 for wide characters, 1 otherwise.
int CharCells(char32_t c);
// The cells character i of the row takes when it starts at cell `at`.
inline int CellsAt(char32_t c, int at, int tabWidth) {
    if (c == U'\t')
        return tabWidth > 0 ? tabWidth - at % tabWidth : 1;
    return CharCells(c);
}
// The cell where column col of the row starts.
int ColToCell(TCompactView row, int col, int tabWidth);
// The column boundary nearest to a point `cell` cells from the row's start (fractional): a point in
// the left half of a character stands before it, in the right half after it.
int CellToCol(TCompactView row, double cell, int tabWidth);
