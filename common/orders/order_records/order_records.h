// Order records: the keys of sales order headers (ophead.m, file 44) and
// lines (opdet.m, file 45) and of purchase order lines (podet.m, file 47),
// header and line reads and writes with their extension structs through
// the record layer, the initialiser of a new line, and the blocks the order
// programs hand to line entry (order_entry_context, order_handles,
// decimals_block).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "extensions/purchasing_stock.h"
#include "extensions/sales.h"

struct ophead_row;
struct opdet_row;
struct slcust_row;
struct opheadl_row;
struct stock_settings;
struct order_decimal_formats;

constexpr int OPHEAD_FILE = 44;
constexpr int OPDET_FILE = 45;
constexpr int PODET_FILE = 47;
constexpr int OPHEAD_KEY_SIZE = 11;  // order number (10), NUL
constexpr int OPDET_KEY_SIZE = 15;   // order number (10), line number (4), NUL
constexpr int ORDER_LINE_MAX = 9999;

// The extension structs where the order programs expect their columns.
static_assert(sizeof(podet_x) == 309);
static_assert(offsetof(podet_x, vat_percent) == 51 && offsetof(podet_x, analysis_a) == 83);
static_assert(offsetof(podet_x, delivery_qty_tol) == 149 && offsetof(podet_x, drawing_number) == 273);
static_assert(offsetof(podet_x, revision_number) == 295);
static_assert(sizeof(ophead_x) == 522);
static_assert(offsetof(ophead_x, tot_surcharge) == 154 && offsetof(ophead_x, advance_amnt) == 170);
static_assert(offsetof(ophead_x, calc_date) == 248 && offsetof(ophead_x, oa_address) == 319);
static_assert(offsetof(ophead_x, postcode) == 484 && offsetof(ophead_x, planning_status) == 520);
static_assert(sizeof(opdet_x) == 413);
static_assert(offsetof(opdet_x, partial_release) == 107 && offsetof(opdet_x, excise_amount) == 154);
static_assert(offsetof(opdet_x, attach_comment_to) == 178 && offsetof(opdet_x, dtpick) == 216);
static_assert(offsetof(opdet_x, fa_integration) == 273 && offsetof(opdet_x, surcharge_perc) == 360);
static_assert(offsetof(opdet_x, ship_from) == 384 && offsetof(opdet_x, planning_status) == 411);

// ---------------------------------------------------------------- keys

// The header key "%-10.10s" of order_number into out (OPHEAD_KEY_SIZE
// bytes). 0; -1 after "order_number_too_long" when the number (without
// trailing blanks) has more than 10 characters (out then empty).
int order_key(char* out, const char* order_number);
// The line key "%-10.10s%4d" of a sales or purchase order line into out
// (OPDET_KEY_SIZE bytes). 0; -1 after "order_number_too_long" or
// "line_number_out_of_range" (a line number below 0 or above 9999), out
// then empty.
int order_line_key(char* out, const char* order_number, int line);
// The key "%-10.10s~~~~" that sorts after every line of the order: a read
// of it and a step back finds the order's last line. 0, or -1 as
// order_key.
int order_last_line_key(char* out, const char* order_number);

// ---------------------------------------------------------------- reads and writes

// Each takes the handle of the table (-1 for the record layer's slot 1 of
// the file), marks every installed extension table and answers the record
// layer's truth value (1 when errcode is 0 or more, else 0); errcode holds
// the status (LOCKED -8 for a row held by another user, MISSING -2 for no
// such order or line). A key that cannot be built reads and writes nothing
// (errcode MISSING).

// Reads the header of the order (with lock when lock is set) and its
// extension struct.
int ophead_read(int handle, const char* order_number, int lock, ophead_row& row, ophead_x& x);
int ophead_write(int handle, const ophead_row& row, const ophead_x& x);
int ophead_rewrite(int handle, const ophead_row& row, const ophead_x& x);
// The name of the order's customer as the sales ledger holds it (the
// delivery address lines of a header carry no name); "" when the customer
// is not on file. Leaves errcode as it found it.
std::string ophead_customer_name(const ophead_row& row);
// Erases the header and its extension rows.
int ophead_erase(int handle, const char* order_number);

// Reads one line of the order by its number.
int opdet_read(int handle, const char* order_number, int line, int lock, opdet_row& row, opdet_x& x);
// Reads the line after the one with line number after (0 for the first
// line) of the same order; 0 with errcode ENDFILE after the last line.
int opdet_next(int handle, const char* order_number, int after, opdet_row& row, opdet_x& x);
int opdet_write(int handle, const opdet_row& row, const opdet_x& x);
int opdet_rewrite(int handle, const opdet_row& row, const opdet_x& x);
int opdet_erase(int handle, const char* order_number, int line);
// The line number of a line row (the 4 characters after the order number).
int opdet_line_number(const opdet_row& row);
// True when the line (row and extension struct) differs by any byte from
// the line as it was: one that does not is not worth writing again.
bool opdet_changed(const opdet_row& was, const opdet_x& was_x, const opdet_row& row, const opdet_x& x);

// The bundle link "%c%4d" that each component of the bundle line carries:
// the bundle line's type letter and its line number right-aligned in 4
// (OPDET_BUNDLE_LINK_SIZE bytes with the NUL).
constexpr int OPDET_BUNDLE_LINK_SIZE = 6;
void opdet_bundle_link(char* out, const opdet_row& bundle);
// True when line carries the bundle link of the bundle line bundle.
bool opdet_in_bundle(const opdet_row& line, const opdet_row& bundle);

// Makes row and x a new line of order_number numbered line: zeros and
// blanks, unit factors 1 at 467, 475 and 668, operators '*' at 441 and
// 666, and the price unit "%-6.6s" of stock_unit (null: blank). -1 when
// the key cannot be built (after its message), else 0.
int opdet_new_line(opdet_row& row, opdet_x& x, const char* order_number, int line, const char* stock_unit);

// ---------------------------------------------------------------- blocks

// The decimals and number formats of the order being entered.
struct decimals_block {
    int32_t local_dp;        // LOCALDEC
    int32_t qty_dp;          // STQTYDEC
    int32_t unit_qty_dp;     // of the current line's unit; starts as STQTYDEC
    int32_t qty_dp_copy;
    int32_t value_dp;        // STVALDEC
    int32_t currency_dp;     // of the order currency
    char qty_format[3][12];  // "%20.Nf"
    char value_format[12];
    char currency_format[12];
    char qty_picture[3][12];  // "N20.N"
    char value_picture[12];
    char currency[4];
};
// Fills the block from LOCALDEC, STQTYDEC and STVALDEC and the order
// currency's code and decimals.
void decimals_block_load(decimals_block& block, const char* currency, int currency_dp);

// Bits of the mode word of the order programs and line entry. Order
// entry always has ORDER_ENTRY and one of SALES_ORDER, STANDARD, QUOTATION
// or PICK_CONFIRM (with SALES_ORDER); direct invoice entry has DIRECT and
// INVOICE, or DIRECT and CREDIT (and CREDIT_RECLAIM for a credit reclaim).
constexpr int OPMODE_DIRECT = 1;
constexpr int OPMODE_ORDER_ENTRY = 2;
constexpr int OPMODE_INVOICE = 4;
constexpr int OPMODE_CREDIT = 8;
constexpr int OPMODE_SALES_ORDER = 0x10;
constexpr int OPMODE_STANDARD = 0x20;
constexpr int OPMODE_QUOTATION = 0x40;
constexpr int OPMODE_PICK_CONFIRM = 0x80;
constexpr int OPMODE_CREDIT_RECLAIM = 0x200;
constexpr int OPMODE_CREDIT_STOCK = 0x800;   // a credit note whose lines may update stock
constexpr int OPMODE_INVOICE_STOCK = 0x1000;  // an invoice whose lines may update stock

// The open tables of order and line entry (0 for a table not opened).
struct order_handles {
    int32_t* sysdir;
    int32_t header;      // ophead.m
    int32_t line;        // opdet.m
    int32_t unused_1;
    int32_t customer;    // slcust.m
    int32_t item;        // slitem.m
    int32_t price_list;  // oplist.m
    int32_t discount;    // opdscnt.m
    int32_t currency;    // cencur.m
    int32_t stock;       // stock.m
    int32_t service;     // opserv.m
    int32_t comment;     // opcomm.m
    int32_t pick;        // oppick.m
    int32_t unit;        // stunitd.m
    int32_t unit_conv;   // stunitc.m
    int32_t spare[3];
    int32_t warehouse;   // stkwh.m
    int32_t unused_2;
    int32_t price_audit;     // oppaud.m
    int32_t original_order;  // oporigx.m
    int32_t section;         // opsect.m
};

// The order currency as the exchange-rate look-up leaves it.
struct order_currency {
    char code[4];
    char description[31];
    char op[2];  // '*' or '/'
    double rate;
};

// What the order programs hand to line entry and the line services.
struct order_entry_context {
    ophead_row* header;
    slcust_row* customer;
    order_currency* currency;
    decimals_block* decimals;
    order_handles* handles;
    int32_t* stock_installed;   // -1 when stock control is installed
    double* totals;             // 11 doubles; the fourth is the order value
    int32_t mode;
    int32_t first_row;
    int32_t rows;               // at most 8
    int32_t margins;            // OPORDMARG
    int32_t selling_units;      // OPMULTUNIT: -1, 0, 1
    int32_t price_list_mandatory;  // OPFOLIO
    int32_t back_orders;        // starts as OPBACKORD
    int32_t price_list_pricing;  // OPPLPRICE
    int32_t vat_amendable;      // OPVATAMEND
    int32_t show_vat;           // OPSHOWVAT
    int32_t order_discount;     // OPORDDISC
    int32_t stock_update;       // -1 when line entry updates stock
    int32_t tran_code_checks[3];  // OPTRANCO1, 0, 0
    int32_t allocation_confirm;  // OPALLCONF
    int32_t* back_order_count;
    int32_t* line_count;
    void* period_dates;
    stock_settings* settings;
    char* demand_update;        // OPINDEMAND: "UPDATE", "NOUPDATE", "ASK"
    char* cost_break;           // OPCOSBRK
    char* stock_text;
    char* order_directory;      // OPFILESDD
    int32_t same_warehouse;     // OPSAMEWH: 0, 1 COPY, 2 SAME
    int32_t supplementary_vat;  // DA0418
    char decimal_point;         // OPPLPOINT, blank for none
    int32_t weighted_cost;      // OPWTCOST
    int32_t same_site;          // OPSAMESITE
    char tran_code_keys[5];
    ophead_x* header_x;
    opheadl_row* legal_header;
    void* legal_customer;
    void* legal_state;
    int32_t customer_changed;
    char entry_time[11];
    int32_t order_type_changed;
    char free_qty_formula[2][32];  // OPCALCFQTY, parsed
    void* customer_x;
    // -1: a changed product line outside order entry is allocated and its
    // stock reversed as in order entry (set by the callers that need it;
    // order entry and direct invoice entry leave it 0).
    int32_t allocation_on_amend;
    int32_t leave;
    int32_t original_orders;    // DA0282
    int32_t order_sections;     // DA0277
    char section_format[32];    // OPSECFMT
    char section_separator[32];  // OPSECCHAR
    // The free-quantity mode: -1 or 1 when the discount recalculation
    // after line entry also recalculates free quantities (an order not
    // forward, projects DA0514, DA0283 and DA0546); the save of each line
    // sets it again.
    int32_t free_qty_recalc;
    // What the stock services of the lines pass on to the stock queue.
    char stock_reference[12];   // 11-character reference of the movements
    char cost_letters[12];      // STCOSTTYPE: the cost elements an issue is valued at
    int32_t stock_cost;         // set: issues are valued at the stock record's cost
    char credited_order[11];    // the invoice a credit note credits (DA0611)
    // Line entry: the number formats of the order's line screen.
    order_decimal_formats* formats;
    // Order entry of orders whose value stands on the customer's balance:
    // the value the balance holds for the order now. Each pass of line
    // entry moves the change of the header's value onto the balance and
    // updates it, so that the header, its lines and the balance agree at
    // every commit. Null where line entry moves no balance.
    double* value_on_balance;
    int32_t statement_orders;  // OPSTATORD: the balance is the statement account's
};
