// Family free-stock enquiry (vstr_opfmenq, no parameter or a stock key of
// warehouse and family): shows the free stock of one product family of the
// size and colour edition as a grid, one browse row per colour and one cell
// per size, each cell the physical less the allocated quantity of the
// product that the family, size and colour make up (blank where the
// family has no such product). Interactive, the clerk names a warehouse and
// a family one enquiry after another; with a stock key the one family is
// shown and the caller's application context comes back.
//
// The grid is built for each enquiry in four work tables of the work
// directory, named from uniqueno; every way out of an enquiry drops them.
#pragma once

// The most sizes a grid shows, and the most size columns the browse has.
constexpr int OPFMENQ_MAX_SIZES = 80;
constexpr int OPFMENQ_MAX_COLUMNS = 16;

// How the sizes of a family are laid out in browse columns.
struct opfmenq_layout {
    int per_column = 1;  // sizes in one browse column: 1, 2 or 3
    int columns = 0;     // browse columns of sizes shown
    int width = 11;      // width of one such column
    bool cut = false;    // more columns were needed than the browse shows
};

// The layout of n sizes (0 to 80): below 21 one size a column of width 11;
// 21 to 38 two a column; 39 or more three a column (width 31), at most 16
// columns, cut marks that sizes beyond the 48th are not shown.
opfmenq_layout opfmenq_columns(int sizes);

// F2 of the grid browse: asks for a colour description (form "search") and
// moves the browse to the first grid row of that description; an unknown
// description is told ("colour_not_found") and the browse stays on its
// row; F1 does nothing. Always 0; errcode holds the status of its last
// read of the grid.
int opfmenq_colour_search();
