// Line entry of a requisition: the paged list of its lines with the quick
// entry row, insert and delete, the switch between layouts, and behind a
// line its detail screens (comment lines, a standard comment of several
// lines, stock and service lines with their details, price and coding).
// On leaving, the lines are recosted and marked lines split off.
#pragma once
#include <array>
#include <cstddef>

struct poreq_row;
struct poreq_x;
struct poreqd_row;
struct poreqd_x;

// What header entry hands to line entry, updated here.
struct poreq_line_options {
    int new_requisition = 0;  // created in this run: no "amended" marking
    int free_text = 0;        // lines as warehouse, description, quantity, unit and price
    int enquiry = 0;          // view only
    char status = '0';        // the requisition's status
    char level = '0';         // the activity level the clerk works at
    int amended = 0;          // a line was saved, deleted or split
    int coding_saved = 0;     // the coding of the line in hand is saved aside
    int product_blank = 0;    // the quick entry left the product code blank
    int recost = 0;           // recost the lines from local cost on entry
};

// The quick-entry row: the text of one array row.
struct poreq_quick_row {
    char warehouse[3] = "";
    char product_code[21] = "";
    char long_description[41] = "";
    char unit_code[11] = "";
    char quantity[21] = "";
    char foreign_cost[21] = "";
    char price_per[9] = "";
    char split[2] = "N";
};

// Line entry of the requisition of header (read with lock through
// head_handle, kept locked; every save rewrites and locks it again).
void poreq_lines_entry(poreq_row& header, poreq_line_options& options, int head_handle, poreq_x& header_ext);

// The most rows a page of the line list holds.
constexpr int POREQ_PAGE_ROWS_MAX = 64;

// Shown only: the clerk moves a bar over the line numbers of the page's
// count lines (keys: their 15-byte keys) from *chosen (row from 0) and ends
// with a function key, returned; *chosen is the row he ended on, and
// quick holds that line.
int poreq_line_choose(const char* form, int handle, int count, int* chosen, const std::array<char, 15>* keys,
                      poreq_quick_row& quick);

// The running total on form "summary_header".
void poreq_total_show(double total);

// The screens of one line (line list row index, from 1). key is the line's
// key (blank for a new line, receives the key saved); insert set inserts
// at key. Comment lines: 0 not saved, 1 one line, 2 a standard comment of
// several lines (*lines grows by the lines added less one).
int poreq_comment_line(const char* form, int handle, poreq_row& header, char* key, poreq_quick_row& quick,
                       int insert, poreq_line_options& options, int head_handle, poreq_x& header_ext, int* lines);
// Stock ('P') and service ('S') lines: 1 saved, 0 not.
int poreq_product_line(const char* form, int handle, poreq_row& header, char type, char* key,
                       poreq_quick_row& quick, int insert, poreq_line_options& options, double* total,
                       int head_handle, poreq_x& header_ext);
// A changed foreign cost or discount through the common requisition price
// check: 1 accepted (discount_text then shows the line's discount), 0
// refused (*field the field to enter again, the discount type back to
// saved_type).
int poreq_price_check(poreqd_row& line, char saved_type, char* discount_text, size_t discount_size,
                      const char* cost_text, int* field);

// The project browse for a line's project code (21 bytes): true with the
// chosen code in project.
bool poreq_project_choose(char* project);
// The expense code browse for a line's expense code (21 bytes): true with
// the chosen code in expense.
bool poreq_service_check(char* expense);

// Legal papers: -1 when both tax operation codes exist (the pop-up of each
// missing one when show is set), else 0.
int poreq_tax_ops_check(const char* code1, const char* code2, int show);
// The same for the legal-paper row of a stock key (warehouse and product,
// 22 characters); a product without a row fails ("no_stock_lp").
int poreq_stock_lp_check(const char* stock_key, int show);
// The same for a service's row ("no_service_lp" when it has none); a blank
// use code of line_ext (when given) takes the service's default.
int poreq_service_lp_check(const char* service, poreqd_x* line_ext, int show);
// A new stock line's nomenclature of merchandise (blank without a row) and,
// when blank, its use code from the product's legal-paper row.
void poreq_stock_lp_defaults(const char* stock_key, poreqd_x& line_ext);
