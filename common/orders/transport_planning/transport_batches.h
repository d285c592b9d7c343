// Transport-plan batches (projects DA0746 and DA0820): the batch record
// (tpexpb.m) and its members, the transport detail rows (optrnsd.m) of the
// orders and lines taken into it; the selection block of the range screens
// and the build of a batch from it; adding chosen orders and lines by hand,
// removing one member, deleting a batch; and the batch prints and the run
// log line of a build.
//
// Status letters, the same for a batch, an order and a line: '0' unplanned,
// '1' in progress (for a batch: exported), '2' planned by the planner,
// '3' to be planned again. Detail actions: 'A' added, 'C' added again while
// its row stood, 'D' removed from a batch that is not unplanned.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

struct ophead_row;
struct ophead_x;
struct opdet_row;
struct opdet_x;
struct optrnsd_row;
struct slcsttp_row;
struct tpexpb_row;

constexpr int TPBATCH_FILE = 1030;    // tpexpb.m
constexpr int OPORDTP_FILE = 1031;    // opordtp.m
constexpr int OPTRNSD_FILE = 1032;    // optrnsd.m
constexpr int SLCSTTP_FILE = 1029;    // slcsttp.m
constexpr int OPFORBID_FILE = 1035;   // opforbid.m
constexpr int TPLAN_BATCH_NUMBER = 8;  // digits of a batch number

// A range of texts: a value passes when it is not below from and, when to
// is not blank, not above to.
struct tplan_text_range {
    std::string from;
    std::string to;
};

// The selection block the range screens fill. A blank upper value sets no
// upper bound. The build takes blank order statuses as '1' and '6' and
// priorities outside 1 to 9 as 1 and 9.
struct tplan_selection {
    tplan_text_range order;           // order number, 10
    tplan_text_range customer_order;  // 20
    tplan_text_range status;          // 1
    tplan_text_range carrier;         // narrative type "003"
    tplan_text_range delivery_method;  // narrative type "002"
    tplan_text_range region;
    tplan_text_range territory;
    tplan_text_range industry_class;
    tplan_text_range account;
    tplan_text_range alpha;
    tplan_text_range customer_analysis[6];  // narrative types "011" to "016"
    tplan_text_range required_date;   // date texts
    tplan_text_range order_analysis[3];
    tplan_text_range warehouse;
    tplan_text_range product;
    tplan_text_range product_group[6];  // A to F; D to F with project DA0512
    tplan_text_range zone;
    int priority_from = 1;
    int priority_to = 9;
};

// The detail rows written by one build that amends a batch, by order-line
// key (14 characters); the batch print marks them.
using tplan_run_list = std::set<std::string>;

// How an order or line was taken: the counts and the totals of the two
// product-type slots of one build.
struct tplan_build_result {
    int orders = 0;
    double total0 = 0;
    double total1 = 0;
};

// Whether s passes the range (texts compared as the runtime compares them).
bool tplan_in_range(const std::string& value, const tplan_text_range& range);

// The planning window end of a batch: its planning date plus OPTPLLOGWD.
long tplan_window_end(long plan_date);
// OPMAXORDLN: 1 to 10, any other value 10.
int tplan_max_order_length(const char* options);

// The status text of a status letter: the message "dps_plan_level_<c>",
// "unknown_tpl_status" outside '0' to '3'; the first 20 characters.
std::string tplan_status_text(char status);

// True when the order header passes the order-level tests of the selection
// (customer on file, the ranges of the order and of its customer, date the
// day number tested against the required-date range, not on hold, and for
// planning level '0' an order transport record whose zone and priority lie
// in their ranges).
bool tplan_order_in_ranges(const ophead_row& header, const ophead_x& header_x, const tplan_selection& selection,
                           long date);
// True when the line passes the line-level tests (warehouse, product,
// product groups, the line's date with OPSHIPDATE YES, and its transport
// record's zone and priority).
bool tplan_line_in_ranges(const opdet_row& line, const opdet_x& line_x, const tplan_selection& selection);

// Adds the qualifying lines of one order to the batch. defaulted takes lines
// whose planning_required is blank as required; only_line is an order-line
// key or empty for every line; order_detail receives the order-level detail
// row; run_list (when given) collects the detail rows written. -1 when at
// least one line was taken, else 0.
int tplan_order_add_lines(const char* order_number, const ophead_x& header_x, const tpexpb_row& batch,
                          const tplan_selection& selection, bool defaulted, const slcsttp_row* customer_tp,
                          optrnsd_row& order_detail, const char* only_line, tplan_run_list* run_list);

// -1 when OPTPLBLNKO is YES and the customer has a transport record (read
// into customer_tp), else 0 ("customer_extension" on the system log when
// the record is missing).
int tplan_customer_defaults(const char* customer, slcsttp_row& customer_tp);
// Writes an order transport record under key from the customer's defaults;
// a record that exists stays as it was. -1 when written.
int tplan_order_tp_write(const char* key, const slcsttp_row& customer_tp);

// Builds the batch from the selection. mode -1: a new batch, written when
// an order was taken; mode 0: an existing batch the caller holds locked,
// rewritten and unlocked. With no order taken: "no_items_selected" and
// nothing written. The batch record is updated in place. In one
// transaction; prints the batch and logs the batch information afterwards.
tplan_build_result tplan_batch_build(tpexpb_row& batch, const tplan_selection& selection, int mode);

// ---------------------------------------------------------------- amendment

// Lets the user choose up to 20 lines of an order planned line by line;
// the chosen order-line keys, empty when none was chosen.
using tplan_line_chooser = std::function<std::vector<std::string>(const char* order_number)>;

// Adds one order chosen by hand. -1 when something was added. Runs inside
// the caller's transaction.
int tplan_batch_add_order(const tpexpb_row& batch, const char* order_number, const tplan_line_chooser& choose);
// Takes one order or line out of the batch that owns the detail row.
// -1 when removed, 0 when nothing changed.
int tplan_batch_remove_order(const char* detail_key);
// Sets the planning status of the line, or of the order when the line part
// of the key is blank. -1 when the row was read, changed and rewritten;
// 0 when it could not be locked or rewritten.
int tplan_status_set(const char* order_line_key, char status);
// The detail rows of the batch in the order of key 2 (batch, load, drop).
std::vector<optrnsd_row> tplan_batch_members(const char* batch_number);
// 0 when the batch has a detail row that is not removed, 1 when it has
// only removed ones, 2 when it has none.
int tplan_batch_contents(const char* batch_number);
// Deletes the batch and all its detail rows, resetting its live orders and
// lines to '0'. -1 when all went, 0 when a row was not removed (the batch
// stays; "batch_not_removed").
int tplan_batch_delete(const char* batch_number);
// -1 when the order has a product line with planning_required 'Y',
// planning_status '0' or blank and no detail row.
int tplan_order_has_open_lines(const char* order_number);

// ---------------------------------------------------------------- prints

// The list of all batches with their number of live members.
void tplan_print_all_batches();
// The list of one batch's live members with their quantities. mode -1 for
// a batch built in this run as a new one, 0 otherwise; marks prints
// "new_this_time" on the rows of run_list (mode 0 only).
void tplan_print_batch(const tpexpb_row& batch, int mode, bool marks, const tplan_run_list* run_list);
// The "batch_info" line of a build on the system log.
void tplan_log_batch_info(const tpexpb_row& batch, int orders, double total0, double total1);

// The quantity of a product-type slot of a detail row.
double tplan_detail_quantity(const optrnsd_row& row, int slot);
void tplan_detail_set_quantity(optrnsd_row& row, int slot, double value);
