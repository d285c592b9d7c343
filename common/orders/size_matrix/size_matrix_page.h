// The page of a size by colour grid, shared by the purchase order lines
// and goods in: the family's colours down (ten a page), its sizes across
// (six a page), one quantity per colour and size. A grid keeps two work
// tables of the layouts below (the axes and the cells) and a state; the
// page display moves a window over each axis, shows the names and the
// cells on form "matrix" and reads the cells typed.
#pragma once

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
    // The section of the grid's key legends and "matrix_invalid_qty"
    // (the purchase order grid's unless the caller names its own).
    const char* text_module = "po";
    const char* text_application = "po_matrix";
};

// The stock quantity decimals of the entry programs (STQTYDEC, its first
// digit; 0 when blank), read once.
int pomatrix_default_decimals();

// Moves the window of the grid on each axis (0 keep, 1 forward, -1 back;
// forward from the last page shows the first, back from the first stays)
// and shows names, cells and total on form "matrix". Entry resumes at
// input cell 1.
void pomatrix_show_page(pomatrix_state& s, int horizontal, int vertical);

// Takes the typed texts of the page into the cell rows in row-major
// order. 1 stored; 0 at the first text that is not a quantity of at least
// 0 at the grid's decimals ("matrix_invalid_qty" with the text shown;
// cells before it stored, entry resumes at it).
int pomatrix_store_page(pomatrix_state& s);

// Reads the grid until F9 or F1 (left in fnkey), paging with F2, F3, F6,
// F7 and showing the back orders with F8.
void pomatrix_entry_loop(pomatrix_state& s);
