// Size by colour grids on printed orders: the lines of one warehouse,
// product family, colour, price and VAT rate print as one summary line
// followed by rows of size headings with the quantity of each size, led by
// the colour code and description.
//
// One builder core serves every document run: it reads the lines of one
// order into three work tables in the work directory (a summary table,
// a member table of the lines gathered, a size table), named from
// uniqueno and dropped again after the order. The acknowledgement and the
// despatch/ship-note engine each keep one grid of their own behind the
// entry points at the end of this header.
#pragma once
#include <cstddef>

#include "common/screens/edition/edition_config.h"

struct opdet_row;

// Which document a grid is built for: the acknowledgement (and the
// quotation), a despatch note, or a ship note.
enum sizecol_document { SIZECOL_ACKNOWLEDGEMENT = 0, SIZECOL_DESPATCH_NOTE = 1, SIZECOL_SHIP_NOTE = 3 };

// Length of a summary key as the work tables keep it.
constexpr int SIZECOL_KEY_LENGTH = 50;
// Most size columns one grid row has.
constexpr int SIZECOL_MAX_COLUMNS = 10;

// The grid of the order being printed, with what the run settles once.
struct sizecol_grid {
    const vestra_code_config* config = nullptr;
    int document = SIZECOL_ACKNOWLEDGEMENT;
    bool price_in_key = true;      // the line price takes part in the key
    bool warehouse_in_key = true;  // the warehouse leads the key
    char table_letter = 0;         // first letter of the work table names (0: the document's own)
    char key_format[64] = {};      // the summary key format made from F
    char quantity_format[16] = {}; // "%20.nf" (left-justified on notes)
    int columns = SIZECOL_MAX_COLUMNS;
    char summary_path[128] = {};
    char member_path[128] = {};
    char size_path[128] = {};
    int summary = -1;  // handles of the three work tables, -1 when closed
    int member = -1;
    int size = -1;
    int state = 2;     // 1 while summary rows are to be read, 2 after
    // On a note, the quantity a line ships where the caller has it (the
    // picks of a picking list); null: the line's despatched quantity on a
    // ship note, its allocated quantity on a despatch note.
    double (*line_quantity)(const opdet_row* line, void* context) = nullptr;
    void* line_quantity_context = nullptr;
};

// Prepares a grid for a run: the configuration it reads (kept by
// pointer, it must outlive the grid), the document, the despatch-value
// setting (VXDESPVAL missing or not "NO") on notes, the summary key
// format, the quantity format from STQTYDEC and the number of size
// columns of the field "size" of the print form (clamped to 1..10, 10
// when the form is unknown). errcode untouched.
void sizecol_grid_start(sizecol_grid* grid, const vestra_code_config* config, int document, const char* form);

// Makes the grid key its summary rows without a warehouse (lines of one
// family, colour, price and VAT rate from several warehouses share a row,
// which shows the warehouse of its first line) and name its work tables
// with the letter given ("%sAA%d.t", "%sAB%d.t", "%sAC%d.t" for 'A').
// Called after sizecol_grid_start. errcode untouched.
void sizecol_grid_no_warehouse(sizecol_grid* grid, char table_letter);

// The summary key of a warehouse, family, colour, price and VAT rate
// (cut to 50 characters, key_out holds 51 bytes).
void sizecol_summary_key(const sizecol_grid* grid, const char* warehouse, const char* family, const char* colour,
                         double price, double vat_rate, char* key_out);

// Builds the work tables of the order (its 10-character number) from the
// lines of opdet (a handle of opdet.m) and stock (a handle of stock.m, or
// -1: the family's record is then read through an open of its own). 0,
// with the grid state 1 and the summary table before its first row (errcode
// 0). When a work table cannot be made or a row of it cannot be written
// the grid is dropped again and the status answered (errcode keeps it):
// every line then prints one by one. Tables of an earlier grid dropped
// inside a transaction that was then aborted are dropped again first.
int sizecol_grid_build(sizecol_grid* grid, int opdet, int stock, const char* order);

// Reads the next summary line into line (its image of an order line) and
// the summary key into key_out (51 bytes, may be null). 1 when a line was
// read; 0 when the summary table is exhausted (the state becomes 2).
int sizecol_grid_next(sizecol_grid* grid, opdet_row* line, char* key_out);

// True when the line (key of order and line number, 14 characters) went
// into the grid of the current order.
bool sizecol_grid_member(const sizecol_grid* grid, const char* line_key);

// The summary key of a line that went into a note's grid (key_out 51
// bytes); false when it is not a member, and always on the
// acknowledgement, whose member rows hold no key. The summary line printed for a group
// carries the key of the group's first line.
bool sizecol_grid_key_of_line(const sizecol_grid* grid, const char* line_key, char* key_out);

// The summary line of a group read by the key of the line whose image it
// carries (the group's first line): true with the image in line (and the
// summary key in key_out, 51 bytes, may be null); false for any other
// line. For a run that walks the order's own lines and prints each group
// where its first line stands.
bool sizecol_grid_summary_of_line(const sizecol_grid* grid, const char* line_key, opdet_row* line, char* key_out);

// Called when a grid row found the page full: prints the page total and the
// next page header, after which the row is printed again.
using sizecol_page_break_fn = void (*)(void* context);

// Prints the grid rows of one summary line: the area "sizes" of the
// current print form, each row with up to `columns` sizes ("size" and
// "size_qty" by occurrence) and the colour code and description. A row
// the page cannot hold is printed again after page_break (none: the
// runtime's own turn of page). The number of rows printed.
int sizecol_grid_print(sizecol_grid* grid, const char* summary_key, sizecol_page_break_fn page_break, void* context);

// The quantity of the summary line of summary_key as its grid shows it:
// the quantities of its sizes added up (0 when it has none). errcode
// untouched.
double sizecol_grid_quantity(const sizecol_grid* grid, const char* summary_key);

// Closes and drops the three work tables (summary, member, size); the
// grid state becomes 2. Safe on a grid never built. errcode untouched.
void sizecol_grid_drop(sizecol_grid* grid);

// ---------------------------------------------------------------- acknowledgement

// The grid of the acknowledgement run (the quotation run keeps a grid of
// its own, keyed without the warehouse: sizecol_grid_no_warehouse).
sizecol_grid* opack_sizecol_grid();
// Builds the grid of the order whose number begins the header row (the
// grid is started on the form "print_form_2" with the loaded configuration
// when the run has not started it). Result as sizecol_grid_build.
int opack_sizecol_build(int opdet, int stock, const char* header_row);
// -1 when the line key at the start of the row is in the member table,
// else 0.
int opack_sizecol_member(const char* line_row);

// ---------------------------------------------------------------- despatch and ship notes

// The grid of the print engine.
sizecol_grid* opdprint_sizecol_grid();
// Builds the grid of the note of the order (note kind 3 a ship note, any
// other a despatch note) and registers its member table for
// opdprint_grid_line. The grid is started on "ship_note_detail" or
// "despatch_note_detail" when the engine has not started it. With
// line_quantity each line's size cell holds what it answers (the picks of
// a note printed from a picking list); null keeps the note's own quantity
// (see sizecol_grid). Result as sizecol_grid_build.
int opdprint_sizecol_build(int opdet, int stock, int note_kind, const char* order_key,
                           double (*line_quantity)(const opdet_row* line, void* context) = nullptr,
                           void* context = nullptr);
// The quantity of the summary line whose group holds line_key: its size
// cells added up; 0 when the line is not in the grid.
double opdprint_sizecol_quantity(const char* line_key);
// -1 with the summary line in line when line_key is the first line of its
// group in the note's grid, else 0 (see sizecol_grid_summary_of_line).
int opdprint_sizecol_summary(const char* line_key, opdet_row* line);
// Prints the grid of the summary line whose image carries line_key (the
// key of its group's first line) in the engine's current detail form; a
// row the page cannot hold is printed again after page_break. The number
// of grid rows printed, 0 when the line is not in the grid.
int opdprint_sizecol_print(const char* line_key, sizecol_page_break_fn page_break, void* context);
// Drops the note's work tables and unregisters the member table.
void opdprint_sizecol_drop();
