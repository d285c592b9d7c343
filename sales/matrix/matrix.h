// Ordering a product family through one grid: the family's colours down
// and its sizes across (or the other way round), a quantity typed into any
// cell, one order line created per cell with a quantity, each line going
// through the same completion as a line keyed on the line screen.
//
// The lists and the window state live from the entry to the end of one
// matrix call.
#pragma once
#include <cstdint>

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct stock_row;
struct vestra_code_config;

constexpr int MATRIX_ROWS = 10;     // vertical positions of the window
constexpr int MATRIX_COLUMNS = 6;   // horizontal positions of the window

// An entry of an axis list: letter and code (key 0), letter and sequence
// (key 1, the display order), short description.
struct matrix_axis_entry {
    char code[12];         // "C%-10.10s" or "S%-10.10s"
    char order[6];         // "C%4.4s" or "S%4.4s"
    char description[12];
};
static_assert(sizeof(matrix_axis_entry) == 30);

// A cell: one family member at a vertical and a horizontal sequence.
struct matrix_cell {
    char cell_key[10];     // vertical sequence (4) + horizontal sequence (4)
    char stock_key[24];    // warehouse (2) + product (20)
    char size_desc[12];
    char colour_desc[12];
    double quantity;       // entered, 0 at load
    double free_qty;       // the member's free quantity at load
};

// Runs the matrix for the family on the current line (its warehouse and
// product): loads the family, lets the clerk type quantities and creates
// the lines. 0 when the window was accepted with F9 (lines created as far
// as they passed); -1 when refused before the window ("matrix_not_allowed"
// and the like) or left with F1 (nothing written). A free-quantity formula
// (STCALCFQTY) that does not parse ends the program. errcode: as the last
// read or save of a line leaves it.
int opmatrix_enter(order_entry_context& context, line_entry_work& work, product_work& product,
                   const vestra_code_config& config);

// The quantity a shown grid puts into the cell of a member (its stock key:
// warehouse and product, 22 characters).
using matrix_quantity_fn = double (*)(const char* stock_key, void* data);

// Shows the family on the current line (its warehouse and product) as a
// grid whose cells hold quantity_of each member, for a program that only
// shows an order: nothing is typed, no line is made and nothing is
// written. The grid pages and shows the free quantities as in entry; F1
// or F9 leave it. 0 when it was shown; -1 when there was nothing to show
// ("no_matrix_items" and the like).
int opmatrix_show(order_entry_context& context, line_entry_work& work, product_work& product,
                  const vestra_code_config& config, matrix_quantity_fn quantity_of, void* data);

// The key loop of a shown grid: paging and the free quantities until F1
// or F9 (left in fnkey).
void opmatrix_show_loop();

// Fills the axis and cell lists with the family's members. 0 loaded; -1 no
// cell ("no_matrix_items" shown).
int opmatrix_load(order_entry_context& context, line_entry_work& work, product_work& product,
                  const vestra_code_config& config);

// The first entry of a window of `positions` entries over an axis of n
// entries after a move: +1 the next window, which begins after the
// `shown` entries shown now (the first drawing, with none shown, at the
// first entry; after the last entries, the first again); -1 the window
// before (from the first, the first); 0 stays at start. The grid pages
// its sizes and colours by it, and so does every grid that pages an axis.
int matrix_window_start(int start, int shown, int positions, int n, int move);

// Moves the window by -1, 0 or +1 on each axis (wrapping forward after the
// last entries) and shows its names, cells, free quantities and total.
void opmatrix_show_window(int horizontal, int vertical);

// Reads the window until F9 or F1 (left in fnkey), paging with F2, F3,
// F6, F7 and showing the free quantities with F8.
void opmatrix_key_loop(order_entry_context& context, line_entry_work& work, product_work& product);

// Takes the typed texts of the window into the cells. -1 valid; 0 refused
// at the first bad cell (message shown, input resumes there).
int opmatrix_validate_window(order_entry_context& context, line_entry_work& work, product_work& product);

// Shows the free quantities of the window: flag 0 into "free_qty", flag
// -1 over "quantities" until the clerk presses F9.
void opmatrix_show_free(int flag);

// The free quantity of a stock row by the free-quantity formula of the
// matrix; also kept as the current free quantity.
double opmatrix_free_qty(const stock_row& row);

// Creates one order line per cell with a quantity, in cell order. A cell
// whose line cannot be made or completed gives no line and leaves its
// stock row unlocked; the walk goes on. The result is that of loading the
// current line afterwards. errcode: as the last save leaves it.
int opmatrix_create_lines(order_entry_context& context, line_entry_work& work, product_work& product);

// Starts the current line afresh for the member of cell.
void opmatrix_line_init(order_entry_context& context, line_entry_work& work, product_work& product,
                        const matrix_cell& cell);

// Fills the current line from the member's stock row (read with lock, the
// lock kept for the caller). 1 filled; 0 refused (the row is not left
// locked).
int opmatrix_line_stock(order_entry_context& context, line_entry_work& work, product_work& product,
                        const char* label_count);
