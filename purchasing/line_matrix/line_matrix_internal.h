// The steps of one grid call, shared by the files of the grid and its
// tests.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "purchasing/line_matrix/line_matrix.h"

struct pohead_row;
struct vestra_code_config;

// Opens the grid of a family: the stock table, form "matrix", the work
// tables, the family's description and quantity decimals, the build (with
// view, the stock table read-only). 0 ready; -1 refused (the message
// shown, nothing left open).
int pomatrix_begin(pomatrix_state& s, const vestra_code_config& config, const char* warehouse, const char* family,
                   bool view);
// Drops the work tables, closes the stock table and form "matrix".
void pomatrix_end(pomatrix_state& s);

// Fills the work tables from the family's stock rows (the state holds the
// open stock table and work tables). 0 built; -1 when no product has a
// size and colour on file ("matrix_no_items" shown).
int pomatrix_build(pomatrix_state& s, const vestra_code_config& config);

// View mode: each cell takes the ordered quantity of the first product
// line of the order for its product; a second line of a product keeps the
// first quantity and, after the walk, "matrix_duplicates" is shown once.
// The number of such second lines.
int pomatrix_load_order_qty(pomatrix_state& s, const pohead_row& head);

struct poord_run;

// Creates one product line per cell with a quantity above 0, in colour
// then size sequence, each written with the product's on-order raised and
// committed on its own (a transaction is open again for the caller
// afterwards). With run (order entry) each line goes through the order's
// line save; otherwise the grid writes the line and the on-order change
// itself. Creation stops at the first failed write (shown) or when the
// order holds line 9999. The number of lines written.
int pomatrix_create_lines(pomatrix_state& s, const pohead_row& head, int line_handle, poord_run* run = nullptr);

// The grid of pomatrix_enter; with run, the lines go through the order's
// line save. The number of lines written, or -1 as pomatrix_enter.
int pomatrix_run(const pohead_row& head, const vestra_code_config& config, int line_handle, const char* warehouse,
                 const char* family, poord_run* run);

// The text of one of the grid's messages (its own section of the texts,
// whichever program opened the grid).
std::string pomatrix_text(std::string_view key);
// Shows one of the grid's messages with its arguments and waits for a key.
int pomatrix_popup(std::string_view key, const std::vector<std::string>& args = {});
