// The state one MRP orders run shares between its frame and the kinds of
// order it raises.
#pragma once
#include <string>
#include <vector>

#include "platform/base/messages.h"
#include "tables/planning.h"

struct mr_run {
    bool direct = false;
    bool clerk = true;            // a user at a terminal answers the screens
    bool text_version = false;    // MRVERSION "1": the planning notes move to the orders raised
    bool background = false;      // no screen output: direct mode, or the background answer
    mrmrpr_row* given = nullptr;  // direct mode: the caller's recommendation
    int recommendations = -1;     // mrmrpr.m
    int tags = -1;                // the work table of raised tags
    char tags_path[512] = {};
    int selection = 0;            // 1 works orders, 2 purchase orders, 4 requisitions
    char pq_status = '0';         // the status the run's requisitions are raised at
    bool reject_zero_due = true;
    bool order_date_recommended = false;
    long cutoff = 999999;
    bool load_routes = false;
    char order_status = ' ';      // MRORDSTAT, first character upper-cased
    char buyer_auth = 'N';        // POBUYAUTH: 'Y', 'A' automatic, 'N'
    int po_multi_unit = 0;
    bool po_pricing = false;
    bool po_print_no = false;     // POPRINTPO "NO": new orders already printed
    bool nl_category = false;
    int value_decimals = 2;
    std::string qty_decimals = "0";
    std::string po_dir;
    int bom_super = 0, route_super = 0;                  // the run's, after the answers
    int bom_super_setting = 0, route_super_setting = 0;  // BMSUPERLD, WSSUPERLD
    // The bill and route chosen for a works order raised with F8.
    int bill_choice = 0, route_choice = 0;
    char bill_code[23] = {}, alt_bill_key[23] = {}, route_code[23] = {}, alt_route_key[23] = {};
    std::string po_type, po_type_description;  // POTYPEMRP under DA0569
    std::string pq_type, pq_type_description;  // PQTYPEMRP under DA0569
    bool print_open = false;
    int spool = 0, spool_status = 0;
    int read = 0;  // recommendations read over all kinds
    int po_created = 0, po_lines = 0, po_rejected = 0;
    int wo_created = 0, wo_details = 0, wo_rejected = 0;
    int pq_created = 0, pq_lines = 0, pq_rejected = 0;
    int errors = 0, tags_recorded = 0;
    bool stopped = false;  // abort_program ran
    char reply[12] = {};
};

mr_run& mr_run_state();

// 1 when requisitions may be raised (PO_INSTAL and POREQS YES, MRREQSTAT
// set): the selection then offers them and the results count them.
// Worked out once per program, and again after a company is opened.
int mr_pq_status_wanted();

// The recommendation's warehouse: that of its key, else its own field.
std::string mr_rec_warehouse(const mrmrpr_row& r);
std::string mr_rec_product(const mrmrpr_row& r);
// The due date as a date text (a day number of 0 taken as day 1).
std::string mr_rec_due_text(const mrmrpr_row& r);
// Held ('H', or blank while MRORDSTAT begins with 'H') or on or after the
// cut-off: the batch passes over it without a word.
bool mr_rec_skipped(const mrmrpr_row& r);
// The recommendation's key (35 characters).
std::string mr_rec_key(const mrmrpr_row& r);

// A rejection: logged (and on the progress form) in batch, a pop-up in
// direct mode.
void mr_reject_list(std::string_view key, const std::vector<std::string>& args);
template <class... A>
void mr_reject(std::string_view key, const A&... args) {
    mr_reject_list(key, std::vector<std::string>{msg_arg(args)...});
}
// A message of a direct raise: a pop-up for the clerk, else a log line.
void mr_tell(const std::string& text);
// The run log's error block; counts one error line.
void mr_syserr(const std::string& text);
// Stops the whole batch: the text with "aborting" is logged.
void mr_abort_program(const std::string& text);
// Shows the recommendation on the progress form and counts it read.
void mr_progress(const mrmrpr_row& r);
void mr_progress_field(const char* field, const std::string& text);
// Records the tag of a raised recommendation (unless marked 'R' or 'X').
void mr_tag_record(const mrmrpr_row& r);
// Reads the recommendation after the one whose key is in key (35
// characters; a type letter padded with blanks for the first of that
// type, when first is set) in key order; key then holds the row's key.
// The status of the read.
int mr_rec_next(int handle, char* key, bool first, mrmrpr_row& r);
// Moves the recommendation's planning note (mrmrtext.m) to the order
// raised: table "mrpotext.m" with the order line's key, "mrwotext.m" with
// the works order number. Under MRVERSION "1" only; 0 when moved or there
// is none, else the failing status (the recommendation is not raised).
int mr_text_move(const mrmrpr_row& r, const char* table, const std::string& owner_key);
// Erases the recommendation that became an order (current row of handle,
// read with lock). The status.
int mr_rec_erase(int handle, const mrmrpr_row& r);

// Reads a row with lock through the policy of the run: the clerk of a
// direct raise paces the tries with the pop-up list locked_message (with
// shown); a run without one waits the bound and gives up. The status.
int mr_locked_read(int handle, const std::string& key_text, void* row, int length, const char* locked_message,
                   const std::string& shown);

// The automatic buyer of new orders and requisitions: one buyer for all
// of a document's products, none when they differ.
void mr_buyer_list_clear();
void mr_buyer_list_add(const std::string& order);
void mr_buyer_list_note(const std::string& order, const std::string& buyer);
bool mr_buyer_list_take(std::string& order, std::string& buyer);

struct stock_row;
// The unit a line is bought in and its quantities: the purchase unit
// under POMULTUNIT "MULTIPLE", else the stock unit; a purchase unit that
// does not convert into the stock unit gives way to the stock unit.
struct mr_line_units {
    char unit[7] = {};
    char stock_dp[2] = {};
    char purchase_dp[2] = {};
    double factor = 1;
    char op[2] = "*";
    double purchase_qty = 0;
    double stock_qty = 0;  // a whole number of purchase units, in stock units
};
// unit: the unit to buy in instead (a contract line's), blank for none.
mr_line_units mr_purchase_units(const stock_row& stock, const std::string& stock_key, double raise_qty,
                                const std::string& unit = "");

// The schedule number a recommendation names (blank: none).
std::string mr_rec_schedule(const mrmrpr_row& r);

// The requisition status of the run: true when accepted (F9, or without a
// clerk the form's initial status), with run.pq_status set; in direct mode
// the schedule number and, for a recommendation without one, its supplier
// may change.
bool mr_pq_status_entry(mrmrpr_row* r);

// Requisition lines from the 'P' recommendations.
void mr_purch_reqs();
int mr_direct_purch_reqs();

// Purchase orders from the 'P' recommendations.
void mr_purchase_orders();
int mr_direct_purch_ord();
// Works orders from the 'W' recommendations.
void mr_works_orders();
int mr_direct_works_ord();
