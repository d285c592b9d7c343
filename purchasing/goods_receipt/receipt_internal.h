// The state of one run of vstr_porecp and the steps its units share.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "extensions/purchasing_stock.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "tables/brazil_taxes.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

// Settings read once at start.
struct porecp_settings {
    bool stock_installed = true;
    bool goods_beyond_order = true;   // POGDSREC not "NO"
    int multi_unit = 0;               // POMULTUNIT: -1 BUY, 1 MULTIPLE/YES, 0
    char print_grn = 'N';             // POPRINTGRN: 'A' always, 'O' asked, 'N' never
    bool current_rate = false;        // POCURRRAT
    char valuation = 'E';             // POGRNVAL first letter
    char type_letter = 'Q';           // 'Q', or 'G' for the stock series
    bool back_to_back = false;        // OP_INSTAL and OPPOBACK
    bool cost_currency_dp = false;    // POCURECDEC
    bool value_stvaldec = false;      // POSTVALDEC
    bool landed_costs = false;
    bool landed_actual = false;       // POLANDCOST ACTUAL: the costs are keyed
    int qty_dp = 2;                   // STQTYDEC
    int value_dp = 2;                 // STVALDEC
    int local_dp = 2;                 // LOCALDEC
    bool update_supplier_cost = true; // POUPSICOST not "NO"
    int sales_multi_unit = 0;         // OPMULTUNIT: -1 SELL, 1 MULTIPLE/YES, 0
    bool product_xref = false;        // STPRODXREF
    double fulfil_percent = -1;       // POPERCFUL, -1 when not a number
    char st_cost_type = 'S';          // the stock settings' cost type
    char lifo_fifo = 0;               // 'L', 'F' or NUL
    char op_dir[32] = "";
    char base_currency[8] = "";
    // Switches.
    bool deferred = false;            // DA0651 (or the master database)
    bool da0526 = false;
    bool da0533 = false;
    bool da0534 = false;
    bool da0269 = false;
    bool variance_history = false;    // DA0403, DA0533 or DA0534
    bool da0569 = false;
    bool da0615 = false;
    bool da0361 = false;
    bool da0432 = false;
    bool da0659 = false;              // conversion through rate records
    // Parameters.
    bool despatch_n = false;          // first parameter 'N'
    char order_type[12] = "";         // second parameter (DA0569)
};

// The receipt under way.
struct porecp_receipt {
    char transaction[8] = "";     // type letter and number
    char company[10] = "";
    char supplier[10] = "";
    char supplier_name[34] = "";
    char supplier_category[4] = "";
    char date[10] = "";
    char time[12] = "";
    char comment[22] = "";
    char delivery_no[22] = "";
    char lot[12] = "";
    char order_no[12] = "";
    char supp_ret_no[22] = "";
    char deb_due_date[10] = "";
    char ship_ref[22] = "";
    int line_counter = 0;
    bool continued = false;
    bool returns = false;          // returns or negative receipts made
    double last_return = 0;        // return quantity of the last line entered
    std::vector<std::string> sales_orders;  // back-to-back orders to release, in key order
    // Legal papers: the fiscal values collected on the order received last,
    // its IPI by goods/services indicator and VAT code ("%c%-3.3s") and its
    // ICMS, written to its tax lines at the next order prompt.
    std::string legal_order;
    pohead_row legal_header{};
    rate_record legal_rate{};
    bool legal_has_rate = false;
    std::map<std::string, double> legal_ipi;
    double legal_icms = 0;
    bool legal_retaxed = false;   // a cost keyed changed a line's taxes
};

// The order being received.
struct porecp_order {
    pohead_row header{};
    pohead_x x{};                       // its extension columns
    poheadl_row legal{};                // its legal-paper header (legal papers)
    // With rate records (DA0659), the order's: base currency into the
    // order's currency, from the rates its extension keeps.
    rate_record rate{};
    bool has_rate = false;
    bool found = false;
    bool locked = false;
    int value_dp = 2;
    char linked_sales_order[12] = "";   // back-to-back cross reference
    char linked_sales_line[16] = "";    // its order line key (14)
    bool sales_form = false;            // the form back_to_back is open
    std::vector<std::string> keys;      // line keys of the order
    int last_line = 0;
    int pages = 0;
    int page = 0;
    // Bundle follow-on.
    bool follow_on = false;
    double follow_ratio = 0;
    char follow_more = 'n';
    int goto_index = 0;                 // the line asked for by F11
    // The alpha walk of a blank order number: the supplier's alpha code
    // and the orders already offered on this walk.
    bool walking = false;
    char walk_alpha[12] = "";
    std::vector<std::string> walk_offered;
};

// Table handles.
struct porecp_tables {
    int head = -1;       // pohead.m, read with lock
    int line = -1;       // podet.m
    int stock = -1;      // stock.m
    int receipt = -1;    // receipt table in use
    int lock = -1;       // porech.m (deferred updates)
    int landed = -1;     // polandc.m (landed costs)
    int admat = -1;      // poadmat.m (landed costs)
    int sales_head = -1; // ophead.m of the sales side (back-to-back), held while its order is received
};

struct porecp_run {
    porecp_settings s;
    porecp_receipt rc;
    porecp_order o;
    porecp_tables t;
    int rows = 0;        // rows of a line page (the form's array size)
};

// One line being received: the working values of its entry.
struct porecp_entry {
    podet_row line{};
    podet_row before{};
    stock_row stock{};
    bool has_stock = false;
    double entered = 0;       // transaction units
    double delta = 0;         // stock units, negative for a negative receipt
    double ret_entered = 0;   // return, transaction units
    double ret_delta = 0;     // return, stock units
    char more = ' ';          // more to come after entry
    char more_before = ' ';
    char status_before = ' ';
    int stock_dp = 2;
    int tran_dp = 2;
    char return_code[12] = "";
    char return_text_1[62] = "";
    char return_text_2[62] = "";
    char original_grn[8] = "";
    char movement_ref[12] = "";
    porecp2_x ext{};
    bool ext_given = false;
    bool location_split = false;  // the receipt was split over delivery locations
    bool inspection_reset = false;  // the clerk set the supplier's inspection counts back to zero
};

// ---------------------------------------------------------------- program (receipt_program.cpp)

// The error end: the open transaction aborted, the lock row released,
// the tables closed, the program ended with a non-zero status after the
// pop-up of key (with an argument).
[[noreturn]] void porecp_error_end(porecp_run& r, const char* key, const std::string& arg = "");

// Under deferred updates: commits the line's transaction and releases the
// order header and the lock row.
void porecp_release(porecp_run& r);
// Without deferred updates: commits what the receipt has written so far
// and goes on in a new transaction with every lock still held, so that no
// other clerk waits for this one's writes while this clerk types. A
// failed commit ends the program through the error end.
void porecp_save(porecp_run& r);
// Under deferred updates: takes the receipt's lock row, the linked sales
// order (back-to-back) and the order header again (pop-ups when popups,
// run-log lines otherwise). 0 locked; 1 the receipt was lost; 2 the order
// or its sales order is in use.
int porecp_relock(porecp_run& r, bool popups);

// The order's rate for the receipt date (POCURRRAT): the header is read
// with lock and rewritten with the rate of its currency on that day. True
// for an order in the base currency or when done; false after
// "rate_missing" (the order keeps its rate) or a failed rewrite.
bool porecp_new_rate(porecp_run& r);

// The base-currency amount of an amount in the order's currency, rounded
// to decimals: through the order's rate record (DA0659), else divided by
// its rate (0 counting as 1); an order in the base currency keeps it.
double porecp_to_base(const porecp_run& r, double amount, int decimals);

// The purchasing contract (DA0534) of the order, or of one of its lines
// (line_key given), checked for receipts by the contracts side. True when
// it may be received: also when no check is registered.
bool porecp_contract_check(porecp_run& r, const char* contract, const char* line_key);

// The contract (DA0534) and commitments (DA0269) of a received line, by
// the hooks the later units register: false when one refused.
bool porecp_contract_update(porecp_run& r, const podet_row& line, double delta);
bool porecp_commitments(porecp_run& r, const podet_row& before, const podet_row& after, bool closed_short);

// The delivery location split of a receipt line (DA0361): 1 applied or
// nothing to split, 0 left by the clerk.
int porecp_location_split(const podet_row& line, const char* receipt_key, double qty, const char* unit_cost,
                          int decimals, bool automatic);

// ---------------------------------------------------------------- lines (receipt_lines.cpp)

// Counts the order's lines; the number of lines, 0 when none is open.
// fill: the look-up's work table is filled from them when empty.
int porecp_lines_count(porecp_run& r, bool fill = true);
// Line entry of the order's pages; the key that ended it (1 end of order).
int porecp_lines_enter(porecp_run& r);
// Receives every outstanding line of the order.
void porecp_receive_all(porecp_run& r);

// ---------------------------------------------------------------- line keys (receipt_line_keys.cpp)

// Empties the look-up's work table for the next order.
void porecp_line_table_reset();
// Fills the work table from the order's counted lines when it is empty.
void porecp_line_table_fill(porecp_run& r);
// F10: the look-up of the order's lines; the index of the line chosen
// among the order's keys, -1 when none was.
int porecp_line_lookup(porecp_run& r);
// F2: the technical pages of a line of the page; the entry's stock record
// is read again afterwards (its loss ends the program, "stock_missing").
void porecp_tech_pages(porecp_run& r, porecp_entry& e);
// F5: the quantity of the supplier's delivery note into e.ext (on F9).
void porecp_dnq_entry(porecp_entry& e);
// Whether F7 converts a quantity of the line: a buying unit with a factor
// above 0 (POMULTUNIT BUY), or a line unit factor other than 0 and 1
// (MULTIPLE or YES).
bool porecp_units_allowed(const porecp_run& r, const porecp_entry& e);
// F7: the quantity text of field converted on the unit pop-up.
void porecp_units_convert(porecp_run& r, porecp_entry& e, char* field, size_t size);
// F8: the product's stock roll, then its stock record read again.
void porecp_stock_roll(porecp_run& r, porecp_entry& e);
// True when a stock roll service is registered: only then does a line
// offer F8.
bool porecp_stock_roll_offered();

// ---------------------------------------------------------------- stock (receipt_stock.cpp)

// The stock record of the line read with lock (without under deferred
// updates) into e.stock; waits on "stock_locked". False when missing.
bool porecp_stock_read(porecp_run& r, porecp_entry& e, bool lock);
// Receives e.delta into stock, fiscal_value of its value being the fiscal
// share (porecp_legal_fiscal_share); e.delta comes back as received. 0
// done, 1 failed (nothing of the line is to be kept).
int porecp_receive_stock(porecp_run& r, porecp_entry& e, double fiscal_value);
// Issues -e.delta back to the supplier; e.delta comes back as minus the
// quantity issued. 0 done, 1 failed.
int porecp_negative_receipt(porecp_run& r, porecp_entry& e);
// Takes a closed-short line's outstanding quantity off on-order. 0 done,
// 1 failed.
int porecp_close_short(porecp_run& r, porecp_entry& e);
// The bin of the layer this receipt made of the line's product: under
// LIFO or FIFO for a product kept in the queue, the first layer of the
// transaction (from the newest under FIFO, the oldest under LIFO); else,
// or when none is found, the product's default bin.
std::string porecp_layer_bin(const porecp_run& r, const porecp_entry& e);
// The landed-cost code of the line (poadmat.m by the supplier's category
// and the product's landed-cost category) into row: true when it exists.
// A code held by another user is waited for ("record_locked").
bool porecp_landed_code(porecp_run& r, const porecp_entry& e, poadmat_row& row);
// Goods sent back (project DA0199): whether the clerk sets the supplier's
// inspection counts of the product (the batches and the quantity passed
// since) back to zero ("reset_count"), asked before anything of the line
// is written; false without a row, or for a row another user holds.
bool porecp_inspection_asked(porecp_run& r, const porecp_entry& e);
// Sets those counts to zero when the clerk said so (inspection_reset); a
// row another user holds is left.
void porecp_inspection_reset(porecp_run& r, const porecp_entry& e);
// Notes the product's supplier and receipt date in stkpsx.m (STPRODXREF).
void porecp_product_xref(porecp_run& r, const porecp_entry& e);

// ---------------------------------------------------------------- legal papers (receipt_legal.cpp)

// True when legal papers are in use.
bool porecp_legal();
// The legal-paper row of an order line into lp: true when it has one.
bool porecp_legal_row(const podet_row& line, podetl_row& lp);
// The kind of the line's legal-paper row: '1' the order's ICMS line, '2'
// an IPI line, others goods; ' ' without legal papers or a row.
char porecp_legal_kind(const podet_row& line);
// The order's legal-paper header into r.o.legal (blank without one).
void porecp_legal_header(porecp_run& r);
// A cost keyed for the line (POGRNVAL C): its taxes worked out again and
// its legal-paper row rewritten. False keeps the clerk on the cost (the
// tax rules' pop-up told why).
bool porecp_legal_cost(porecp_run& r, porecp_entry& e, int cost_dp);
// The fiscal share of a receipt into stock: the part received of the
// line's ICMS less its reduction; 0 without legal papers or where the
// valuation is standard or average.
double porecp_legal_fiscal_share(const porecp_run& r, const porecp_entry& e);
// Collects the IPI and ICMS of the part of a goods line received.
void porecp_legal_collect(porecp_run& r, const porecp_entry& e);
// Writes the receipt records of the tax lines of the order the values
// were collected on (quantity one, at the collected amount) and clears
// them. False when a record could not be written.
bool porecp_legal_apply(porecp_run& r);

// ---------------------------------------------------------------- records

// Writes the receipt record of the line. Ends the program with
// "too_many_grn_lines" past the last sequence. The write's status.
int porecp_line_write(porecp_run& r, const porecp_entry& e);
