// Transport planning of sales orders and their lines (projects DA0746 and
// DA0820): the delivery requirements of an order or line (opordtp.m), the
// view of its transport details (optrnsd.m) with its planning status, the
// change of an order's planning level, batches and loads marked for
// replanning when a planned order changes, the removal of a line from
// planning, the demand record that tells the planner of changed quantities
// and dates (opdmsup.m), and the plan update of a saved order line.
//
// The screens run under application "op"/"dps_interface". Everything here
// runs inside the transaction of order entry or line entry.
#pragma once
#include <string>
#include <vector>

struct ophead_row;
struct ophead_x;
struct opdet_row;
struct opdet_x;
struct line_image;

constexpr int TPEXPB_FILE = 1030;   // transport-plan batches
constexpr int OPORDTP_FILE = 1031;  // requirements of an order or line
constexpr int OPTRNSD_FILE = 1032;  // transport details
constexpr int OPDMSUP_FILE = 1036;  // demand records
constexpr int OPLDHD_FILE = 1037;   // load heads

constexpr int TPLAN_REQUIREMENTS_ROW = 145;
constexpr int TPLAN_DEMAND_ROW = 214;
constexpr int TPLAN_BANNED_TYPES = 15;
// Fields of a requirements row (opordtp.m).
constexpr int TPLAN_R_KEY = 0;          // plan key "%-14.14s"
constexpr int TPLAN_R_REFERENCE = 16;   // transport reference of the order's batch, 12
constexpr int TPLAN_R_PRIORITY = 28;    // int32, 1 to 9
constexpr int TPLAN_R_BOOKIN = 32;      // 24-hour book-in time, 5 and NUL
constexpr int TPLAN_R_VEHICLE = 38;     // vehicle type, 5 and NUL
constexpr int TPLAN_R_BANNED = 44;      // 15 banned vehicle types of 6
constexpr int TPLAN_R_ZONE = 134;       // planning zone, 10 and NUL

// The plan key of a whole order: the number and four blanks.
std::string tplan_order_key(const char* order);
// The plan key of an order line: its order number and line number.
std::string tplan_line_key_of(const opdet_row& line);

// The 20-character text of a planning status ('0' to '3'): the message
// "dps_plan_level_" with the status; "unknown_tpl_status" for any other.
std::string tplan_level_text(char status);

// The description of a vehicle type (code type "073") into description (31
// bytes, "%-30.30s"): -1 for a known code or a blank one (blank
// description); 0 with errcode -2 for an unknown one.
int tplan_vehicle_desc(const char* code, char* description);
// The browse of the codes of type: -1 when the clerk chose one, which is
// then in code (6 bytes) with its description (31 bytes).
int tplan_vehicle_pick(const char* type, char* code, char* description);

// Reads the requirements row of a plan key (no lock) into row (145 bytes):
// true when there is one; otherwise the row is zeroed.
bool tplan_requirements_read(const char* plan_key, char* row);

// The requirements screen of a plan key, defaulted from the customer's
// transport details when the key has none yet: -1 when saved with F9, 0 on
// F1 (nothing written).
int tplan_line_entry(const char* customer, const char* plan_key);

// The transport details of a plan key with its planning status (status, 2
// bytes, in and out): editable unless view is set or there are no details;
// a planned status ('2') may only become '3'.
void tplan_details_screen(const char* customer, char* status, const char* plan_key, int view);
// The requirements of a plan key shown read-only.
void tplan_plan_view(const char* plan_key);

// The supplying works order of a demand record.
struct tplan_works_order {
    char reference[32];
    int quantity;
    char text_468[14];
    long date;  // day number
};
// True when a works order supplies line_key of customer: the first works
// order header (bmwoh.m on its second key, with its extension columns)
// whose stock key is stock_key (22 characters), whose sales-order line is
// line_key and whose customer is customer; its reference (31 characters
// from the start of the row), quantity (as an integer), the 13 characters
// at 468 and its date (as a day number) in out.
bool tplan_demand_works_order(const char* stock_key, const char* line_key, const char* customer,
                              tplan_works_order* out);

// Whether a change of the line tells the planner: the line's works-order
// flag is 'C' or the order's (header offset 511) is 'Y' or 'C'.
bool tplan_demand_applies(const ophead_row& header, const opdet_row& line);
// Writes one demand record of the line with change code 1 to 5 (see
// opdmsup.m). -1 when written; 0 when the write failed (errcode).
int tplan_demand_write(const ophead_row& header, const ophead_x& header_x, const opdet_row& line, double old_qty,
                       int change);

// Removes a plan key from planning: its requirements go; its transport
// details are kept as 'D' (status '2' or '3') or erased; a status '2', or
// '1' with OPTPLNLOCK YES, becomes '3'. -1 done, 0 when a write failed.
int tplan_line_delete(const char* plan_key, char* status);

// Marks the batch and the load of a plan key for replanning ('3'), showing
// "replan_batch" the first time in a run and whenever the batch differs
// from the one last shown.
void tplan_mark_replan(const char* plan_key);
// Forgets the batch last shown (a new run).
void tplan_replan_forget();

// Whether a status is to turn into '3' on a change: '2', or '1' while
// OPTPLNLOCK is YES.
bool tplan_needs_replan(char status);

// After order entry changed the planning level of an order from old_level
// to the level in header_x: -1 done; 0 refused with "mix_of_lines" (the
// order stays as it was).
int tplan_order_update(const char* order, const ophead_row& header, ophead_x& header_x, const char* customer,
                       char old_level);

// After order entry changed the delivery address or required date of an
// order (old_header and old_x as on file): demand records for a moved
// date, planned lines and the header turned to '3' and marked.
void tplan_order_changed(const ophead_row& old_header, const ophead_x& old_x, const ophead_row& header,
                         ophead_x& header_x);

// Moves the requirements of a plan key to another (an order converted from
// a standard order or quotation): the row is taken with lock, erased, and
// written under the new key when that has none yet. -1 done or nothing to
// move; 0 when a write failed.
int tplan_requirements_move(const char* from_key, const char* to_key);

// Takes a deleted order off its plans: at level '0' the order's plan key,
// at level '1' each line's that is not a comment, is removed from planning;
// a plan kept for the planner is marked deleted and its batch and load for
// replanning.
void tplan_order_delete(const char* order, ophead_x& header_x);

// Whether a plan of the order, at its planning level, is being worked on:
// the batch of the order's transport details (level '0'), or of any of its
// lines' (level '1', when lines is set), is out with the planner ('1').
bool tplan_in_progress(const char* order, char level, int lines);

// The menu "transport_browse" of a plan key: its requirements (entered in
// order entry, viewed elsewhere) and its transport details (editable in
// order entry; a blank status first becomes '0').
void tplan_line_menu(int order_entry, const char* customer, const char* plan_key, char* status);
// The menu of an order: of the order itself at level '0', or of a line
// chosen from a list of the order's lines at level '1'; "no_planning"
// otherwise.
void tplan_order_menu(const char* order, const ophead_row& header, ophead_x& header_x);

// The product types of a detail row with a non-zero quantity.
struct tplan_product_type {
    std::string name;
    std::string quantity;  // "%5.0f"
};
std::vector<tplan_product_type> tplan_product_type_list(const char* detail);
// Splits a transport reference into batch (9 bytes), load (9) and drop (4).
void tplan_transport_ref_split(const char* reference, char* batch, char* load, char* drop);

// Keeps the transport details of the order (level '0') or of the line
// (level '1') in step with a saved order-entry line: new, amended or
// deleted (type 'D'). image holds the line as loaded (a new line's is
// blank); read_row is -1 for a line that was on file. 0, or the status of
// the first write, rewrite or erase that failed.
int opdet_transport_update(const char* order, ophead_x& header_x, opdet_row& line, opdet_x& line_x,
                           const line_image& image, int read_row);
