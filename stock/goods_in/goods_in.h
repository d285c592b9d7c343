// Goods in (vstr_stkgrn): goods received from a supplier ('G'), production
// receipts ('P') and customer returns ('R') booked as numbered
// transactions of pages of the stock audit trail, each page up to ten
// lines, and posted into the stock queue. Outside the per-line commit mode
// (DA0651) the entry and posting of a new transaction is one database
// transaction; in it each line posts in its own transaction and keeps its
// state ('U' to post, 'C' complete) in the page's extension columns.
#pragma once
#include <functional>
#include <string>

#include "stock/goods_in/goods_in_page.h"
#include "stock/transaction_cycle/transaction_cycle.h"
#include "extensions/purchasing_stock.h"
#include "tables/stock.h"
#include "extensions/stock.h"

#include <vector>

struct fifo_receipt_args;
struct stock_movement;
struct vestra_code_config;

// The settings and state of one run of the program.
struct grn_run : st_trans_state {
    char type = 'G';             // 'G', 'P' or 'R'
    bool hide_costs = false;     // second parameter 'H'
    char grnval = ' ';           // STGRNVAL, first character
    bool wtav = false;           // STWTAVCOST begins with 'Y'
    bool wtav_yes = false;       // STWTAVCOST is "YES"
    bool prodxref = false;       // STPRODXREF "YES"
    bool batch_info = false;     // STBATINFO "YES"
    bool bm = false;             // BM_INSTAL "YES"
    bool mr = false;             // MR_INSTAL "YES"
    bool costs = true;           // the lines carry costs (not plain returns)
    bool cost_fields = true;     // and show them: STGRNVAL 'C' or weighted average
    int unit_use = 0;            // 2 buying, 1 selling, 0 stock unit
    char cost_format[16] = {};   // "%-20.<STVALDEC>f"
    // What a failed write of the posting tells, once the transaction it
    // undoes is aborted.
    std::function<void()> failure;
    // The transaction being entered or viewed.
    char default_lot[11] = {};   // the header's default lot
    bool all_seen = true;
    // Entry texts of the lines of the current page.
    char cost_text[GRN_LINES][21] = {};
    char labour_text[GRN_LINES][21] = {};
    char overhead_text[GRN_LINES][21] = {};
    char material_text[GRN_LINES][21] = {};
    char sub_text[GRN_LINES][21] = {};
    char expiry_text[GRN_LINES][9] = {};
    double value_before[GRN_LINES] = {};  // value on hand before a value line
    int work = -1;               // the line work file
    std::string work_path;
    // stock.m once more, for the run alone: the stock records of a new
    // entry's lines are held through it from the entry's first write to
    // the end of its transaction (st_grn_stock_hold), whatever the
    // posting's own reads and unlocks on the shared stock handle do.
    int stock_hold = -1;
    // The per-line mode's hold of a line's cross reference row, and the line
    // of r.page whose own transaction is posting (-1: none), for
    // st_grn_line_hold.
    int xref_hold = -1;
    int posting_line = -1;
};

// The planning stock roll of a product (F7 on a line): module,
// application, stock key. Until planning registers its roll, the answer
// is a pop-up that it is not in use.
using grn_future_stock_fn = void (*)(const char* module, const char* application, const char* stock_key);
void grn_set_future_stock(grn_future_stock_fn fn);
grn_future_stock_fn grn_future_stock();

// The works-order browse of a production receipt's header (F2 on the
// source, works orders installed): starts from source (11 bytes) and, when
// the clerk chooses a works order, puts its number into source and its
// description into name (33 bytes) and answers true. Until works orders
// register their browse, the answer is a pop-up that it is not in use.
using grn_works_order_browse_fn = bool (*)(char* source, char* name);
void grn_set_works_order_browse(grn_works_order_browse_fn fn);

// The run of the program; set up by grn_settings_read.
grn_run& grn();
// Reads the settings of the run for the type into r (no tables opened).
void grn_settings_read(grn_run& r, char type);

// ---- posting

// The receipt of a line: fifo_in, or a double in tests.
using grn_receipt_fn = double (*)(char kind, char* module, int stock_handle, stock_row& stock, double qty,
                                  fifo_receipt_args& args, stock_movement& move);
void st_grn_set_receipt(grn_receipt_fn fn);

// direction 0: posted_quantity = the page quantity, the page quantity 0,
// line_status 'U' for a line with a product, else 'C'; 1: the page
// quantities = posted_quantity; others nothing.
void st_grn_posted_qty_swap(int direction, goods_in_page& page, stkaud_x& x);
// Marks line done ('C', posted 0, the page rewritten), releases the audit
// lock, commits: each step when asked. False after the pop-up
// ("page_write_failed", "commit_failed") when the rewrite or the commit
// failed. With the commit asked, a failed rewrite aborts the line's
// transaction instead, so that the line stays as it was stored, to be
// posted.
bool st_grn_line_done(int audit, goods_in_page& page, stkaud_x& x, int line, bool mark, bool unlock, bool commit);
// True when a line of pages 1..count of the transaction is 'U' (then the
// pop-up "warning" with the text of "unposted_lines").
bool st_grn_unposted_lines(int audit, int count, const char* trans_key, bool tell);
// One line of the roll-back log (form rollback_syslog).
void st_grn_rollback_log(int line, const goods_in_page& page);
// The weighted-average adjustment of one cost: the new cost and the value
// actually applied (on hand x (new - old)); 0 and nothing changed for a
// value of 0; the cost becomes 0 with nothing on hand.
double st_grn_wtav_adjust(double value, double& cost, double on_hand, int decimals);
// Posts the transaction r.trans_key (all its pages). True when every line
// was posted.
bool st_grn_post(grn_run& r);
// Takes the stock record of every line of the new entry's pages held
// (outside the per-line mode) through r.stock_hold, the clerk pacing the
// tries behind "stock_locked" once it has waited in line for about a
// second, and lets them go when the open transaction ends. The entry calls
// it before its first write: the stock records come before the pages and
// the posting written after them, so that a wait for one holds no other
// clerk's writes back, and the posting finds each record its own. A
// product not on file holds nothing. 0, or LOCKED when a record stayed
// held (a run without a clerk gives up after about a minute), which fails
// the write.
int st_grn_stock_hold(grn_run& r);
// In the per-line mode: takes the stock record of the line r.posting_line
// of r.page through r.stock_hold, the clerk pacing the tries behind
// "stock_rec_locked" once it has waited in line for about a second, and
// its supplier's cross reference row (when one is kept) through
// r.xref_hold behind "xref_locked", and lets them go when the line's
// transaction ends. The posting calls it before each line's first write,
// so that a wait for either holds no other clerk's writes back. 0, or
// LOCKED when the stock record stayed held (a run without a clerk gives
// up after about a minute), which fails the write and leaves the line to
// post.
int st_grn_line_hold(grn_run& r);

// ---- the size by colour grid

// A line laid onto pages: product, unit (blank: the stock unit), quantity.
struct grn_line {
    std::string product;
    std::string unit;
    double quantity = 0;
};
// Runs the grid of the family (the bare family code of a line of the
// current page); out receives one line per cell with a quantity above 0.
// False when the grid was left with F1, held no products ("No items in
// matrix") or every cell stayed at 0: the family line stays as it is.
bool grn_matrix_family(grn_run& r, const vestra_code_config& config, const char* family, std::vector<grn_line>& out);

// ---- line helpers

// Reads qty_text into the line's quantity at the entry-unit decimals and
// checks it against the maximum stock level. False when refused (the
// pop-up shown).
bool st_qty_check(goods_in_page& page, const stock_row& stock, const char* qty_text, int line, bool multi_unit);
// The default cost texts of a line by the valuation letter.
void st_cost_default_text(const stock_row& stock, const goods_in_page& page, const char* format, char valuation,
                          char* cost, char* labour, char* overhead, char* material, char* sub, int line,
                          int value_dp, bool multi_unit);
// The line's costs from the standard cost (customer returns).
void st_cost_default_copy(const stock_row& stock, int line, goods_in_page& page, int value_dp, bool multi_unit);
// True when the form has a field "unit".
bool form_has_unit_field(const char* form);
// Clears line i of the page.
void st_grn_blank_line(goods_in_page& page, int i);
// Validates the current page's lines (grn_run texts). -1 when all passed,
// else the field number of the first refusal (the pop-up shown).
int st_grn_validate_page(grn_run& r, bool page_new, bool* had_product);
