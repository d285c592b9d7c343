// Ordering a product family through one grid: the family's colours down
// (ten a page), its sizes across (six a page), one quantity per colour and
// size. In order entry every cell with a quantity becomes a product line of
// the order, each written and committed on its own with the product's
// on-order quantity raised; in the enquiry (configuration program text
// "poenq") the grid shows the quantities already on the order and writes
// nothing.
//
// The matrix state and the two work tables live from the build of the grid
// to the end of one call. The page display is shared with the goods-in
// grid, which keeps a state and work tables of the same layout.
#pragma once
#include <cstdint>

struct pohead_row;
struct vestra_code_config;

constexpr int POMATRIX_ROWS = 10;    // colours a page
constexpr int POMATRIX_COLUMNS = 6;  // sizes a page

// An axis work row: one colour ('C') or size ('S') of the family.
struct pomatrix_axis_row {
    char code[12];         // "C%-10.10s" or "S%-10.10s"; index 1 (10 characters)
    char sequence[6];      // "C%4.4s" or "S%4.4s"; index 2 (5 characters)
    char description[12];  // at most 11 characters
};
static_assert(sizeof(pomatrix_axis_row) == 30);

// A cell work row: one product of the family.
struct pomatrix_cell_row {
    char cell_key[10];     // colour sequence and size sequence "%4.4s%4.4s"; index 1
    char stock_key[24];    // warehouse 2 + product 20; index 2 (22 characters)
    char size_desc[12];
    char colour_desc[18];
    double quantity;       // entered
    char unused[8];
    double back_order;     // back-order quantity of the product's stock record
};
static_assert(sizeof(pomatrix_cell_row) == 88);

// The state of one grid: the family, the decimals, the total, the window
// and the page shown, and the open work tables.
struct pomatrix_state {
    char warehouse[3] = {};
    char family[17] = {};
    char family_desc[22] = {};
    int decimals = 2;
    char display_format[16] = {};  // "%10.<d>f"
    char input_picture[16] = {};   // "N10.<d>"
    double total = 0;
    char colour_start[8] = {};     // index-2 key before the first colour shown
    char size_start[8] = {};
    int colour_last = -1;          // index (0-9) of the last colour row shown
    int size_last = -1;            // index (0-5) of the last size column shown
    char colour_seq[POMATRIX_ROWS][5] = {};
    char colour_names[POMATRIX_ROWS][12] = {};
    char size_seq[POMATRIX_COLUMNS][5] = {};
    char size_names[POMATRIX_COLUMNS][12] = {};
    char texts[POMATRIX_ROWS][POMATRIX_COLUMNS][12] = {};
    double page_qty[POMATRIX_ROWS][POMATRIX_COLUMNS] = {};
    int input_cells = 0;
    int resume_cell = 1;
    // The grid position of each input cell (from 1), row-major.
    int cell_row[POMATRIX_ROWS * POMATRIX_COLUMNS + 1] = {};
    int cell_col[POMATRIX_ROWS * POMATRIX_COLUMNS + 1] = {};
    int stock_handle = -1;
    int axis_handle = -1;
    int cell_handle = -1;
    char axis_path[128] = {};
    char cell_path[128] = {};
};

// The grid of one family for an order. head is the caller's order header;
// config the size/colour configuration (program text "poenq": view mode);
// line_handle an open podet.m handle; warehouse and family as typed. In
// entry mode the caller has a transaction open: each line is committed on
// its own and a new transaction is begun for the caller. 0 when the grid
// ended with F9 (lines created as far as they passed); -1 when it was left
// with F1, the family was refused ("prod_inval") or held no products ("No
// items in matrix"); nothing is written then. errcode: the last table
// status.
int pomatrix_enter(const pohead_row& head, const vestra_code_config& config, int line_handle,
                   const char* warehouse, const char* family);

struct poord_run;

// The grid in purchase order entry (registered with the line list): the
// family of the order held by the run, each line saved by the order's line
// save (on-order, side rows, commit, the header held again). The number of
// lines written (0 when the grid was left or refused).
int pomatrix_order_lines(poord_run& r, const char* warehouse, const char* family);

// Moves the window of the grid on each axis (0 keep, 1 forward, -1 back;
// forward from the last page shows the first, back from the first stays)
// and shows names, cells and total on form "matrix". Entry resumes at
// input cell 1.
void pomatrix_show_page(pomatrix_state& s, int horizontal, int vertical);
