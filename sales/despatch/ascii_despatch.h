// The ASCII despatch file of despatch confirmation (mode "A"): an outside
// warehouse or carrier system reports the despatches of many orders in one
// text file; the reader turns one order of it at a time into the reader
// state and four in-memory lists, and the run confirms what was accepted
// against the stored order, logging every rejection and outcome.
//
// The file: lines of at most 80 characters (a longer line is read in
// pieces, each a line of its own); blank lines and lines starting with '#'
// are skipped. A record starts with a line holding only "HEADER",
// "DETAIL", "SERIAL", "BATCH" or "COMPONENT"; the lines after it are its
// field lines: columns 1-18 the field name, column 19 unread, columns
// 20-79 the value. Each order is one HEADER followed by its DETAILs; a
// DETAIL may be followed by the SERIAL, BATCH and COMPONENT records of its
// line.
//
// The run log goes to the system log on the form "syslog_form1" and, on
// the same form, to the work file "opdent.tmp" in the directory of WORKDD.
#pragma once
#include <cstdio>
#include <string>

#include "records/lists/linked_list.h"
#include "tables/sales_orders.h"

struct opdent_state;
struct ophead_x;
struct opdet_x;
struct opheadl_row;
struct stock_row;

constexpr int ASCII_LINE_MAX = 80;       // characters of one read line
constexpr int ASCII_NAME_WIDTH = 18;     // field name: columns 1-18
constexpr int ASCII_VALUE_COLUMN = 20;   // value: columns 20-79
constexpr int ASCII_VALUE_WIDTH = 60;
constexpr int ASCII_HEADER_FIELDS = 25;  // header fields with a "given" flag

// Log levels of opdent_log_message.
constexpr int ASCII_LOG_INFO = 0;    // an outcome
constexpr int ASCII_LOG_LINE = 1;    // a rejected line or field
constexpr int ASCII_LOG_ORDER = 2;   // a rejected order

// One despatched line of the file (details list; key: the line number).
struct ascii_detail_entry {
    char line_no[4];        // as in the order line's key: right-aligned
    char qty_text[21];      // the despatched quantity as the file gives it
    double qty;             // in the line's unit (bundle components: set by the bundle check)
    double stock_qty;       // in stock units (likewise)
    char labels[6];         // number of labels
    int labels_given;
    char packaging[11];     // packaging code
    int packaging_given;
};

// One serial number of a line (key: line number and serial, 24 characters).
struct ascii_serial_entry {
    char line_no[4];
    char serial[20];
    char end_;              // keeps the key's text apart from what follows
};

// One batch of a line (key: line number and batch number, 14 characters).
struct ascii_batch_entry {
    char line_no[4];
    char batch[10];
    char pallet[21];
    char lot[11];
    double qty;
};

// One component number of an equipment line (key: the line number;
// duplicates allowed).
struct ascii_component_entry {
    char line_no[4];
    char component[11];
    int taken;              // set when the equipment build uses the number
};

// The header fields of the file, in the order of their "given" flags.
enum ascii_header_field {
    AH_ORDER_NUMBER, AH_SPLIT_ORDER, AH_HOLD_ORDER, AH_HOLD_BACK_ORDER, AH_DATE_DESPATCHED, AH_COMMENT,
    AH_ADDRESS1, AH_ADDRESS2, AH_ADDRESS3, AH_ADDRESS4, AH_ADDRESS5, AH_VEHICLE_REFERENCE,
    AH_DELIVERY_METHOD, AH_PAYER, AH_RESPONSIBILITY, AH_SHIPPING_NOTE_IND, AH_DELIVERY_REASON,
    AH_SHIPPER_CODE1, AH_SHIPPER_CODE2, AH_SHIPPER_CODE3, AH_SHIPPING_TEXT, AH_APPEARANCE,
    AH_SHIPPING_DEPT, AH_TOTAL_PACKAGES, AH_TOTAL_SHIP_WEIGHT
};

// The run counters, as the end of the run log names them.
struct ascii_counters {
    int orders_processed;
    int details_processed;
    int orders_rejected;
    int orders_fully_desp;
    int orders_part_desp;
    int orders_no_change;
    int back_orders_created;
};

// The reader state of one mode "A" run, owned by the program for the whole
// run. Cleared with ascii_state_clear before use.
struct ascii_despatch_state {
    std::string file_name;   // the path as given, for the run log
    std::FILE* file;         // the open file, null when closed
    char record_type[19];    // the current record-type line, "" at the end of the file
    int order_error;         // a line of the current order was rejected
    int result;              // 0, or -2 once anything was logged as rejected or warned
    ascii_counters counters;

    // The header values of the current order.
    char order_number[11];
    char split_order;
    char hold_order;
    char hold_back_order;
    char date_despatched[9];
    char comment[61];
    char address[5][33];
    char vehicle_reference[11];
    char delivery_method[11];
    char payer[11];
    char responsibility[11];
    char shipping_note_ind;
    char delivery_reason[11];
    char shipper_code[3][11];
    char shipping_text[61];
    char appearance[61];
    char shipping_dept[3];
    int total_packages;
    double total_ship_weight;
    int given[ASCII_HEADER_FIELDS];

    char customer_name[41];  // for the log; filled by the run, cleared at each header

    ll_list details;
    ll_list serials;
    ll_list batches;
    ll_list components;

    // Fields given in the record being read.
    int order_line_no_given;
    int despatched_qty_given;  // shared by DETAIL and BATCH
    int serial_number_given;
    int batch_number_given;
    int pallet_number_given;
    int lot_number_given;
    int component_number_given;

    // Private to the reader: the order line of the detail being read (for
    // the log and the checks of its records), whether it is known, and
    // its stock record's serial or batch tracking flag.
    int line_known_;
    opdet_row line_;
    char tracking_;
    char line_no_[4];  // the line number of the detail being read
};

// The equipment kind of an order line ('S' system, 'E' equipment, else
// blank) as the contract-billing build of equipment systems sees it. Until
// one is registered no line is an equipment line, and COMPONENT records
// are refused with "detail_not_component".
using ascii_equipment_kind_fn = char (*)(const opdet_row& line);
void ascii_set_equipment_kind(ascii_equipment_kind_fn fn);

// Clears every field of the state and sets the lists' definitions (not yet
// created). The path is kept as given.
void ascii_state_clear(ascii_despatch_state& st, const char* path);
// Creates the four lists empty. -1, or 0 when a list could not be made.
int ascii_lists_create(ascii_despatch_state& st);
// Empties the four lists.
void ascii_lists_clear(ascii_despatch_state& st);
// Destroys the four lists.
void ascii_lists_destroy(ascii_despatch_state& st);

// ---------------------------------------------------------------- reader

// Reads the next line that is not skipped (blank or '#') into line (81
// bytes), newline removed, at most 80 characters a piece. 0, or -1 at the
// end of the file (errcode -1 too).
int opdent_read_line(ascii_despatch_state& st, char* line);
// Splits a field line: name (19 bytes) = columns 1-18 without trailing
// blanks, value (61 bytes) = columns 20-79.
void opdent_split_field_line(const char* line, char* name, char* value);
// True for the five record-type words, alone on the line.
bool opdent_is_record_type(const char* line);
// Reads lines until one equals word (or other, when not null); the current
// record type becomes that line, or "" at the end of the file.
void opdent_skip_to_record(ascii_despatch_state& st, const char* word, const char* other);
// Reads lines until a record-type line other than word.
void opdent_skip_record_type(ascii_despatch_state& st, const char* word);
// Reads the field lines of a HEADER. True when the header is accepted (the
// current record type is then "DETAIL"); each rejection is logged at level 2.
bool opdent_read_header(ascii_despatch_state& st);
// Reads every record of the order up to the next HEADER or the end of the
// file into the lists (emptied first by the caller). True when at least
// one line of the order was accepted with all its records.
bool opdent_read_details(ascii_despatch_state& st);
// Read the field lines of one record of that type; true when accepted.
bool opdent_read_detail(ascii_despatch_state& st);
bool opdent_read_serial(ascii_despatch_state& st);
bool opdent_read_batch(ascii_despatch_state& st);
bool opdent_read_component(ascii_despatch_state& st);
// Removes the line's detail entry and all its serial, batch and component
// entries (line_no: 4 characters as in the line key).
void opdent_drop_line(ascii_despatch_state& st, const char* line_no);

// ---------------------------------------------------------------- run log

// Prints the "start" block on the system log and in a new (emptied)
// "opdent.tmp" in WORKDD. A work file that cannot be made is named in the
// run log ("ascii_detail_log": a run without a clerk shows no pop-up); the
// system log still gets every entry. errcode is not touched.
void opdent_log_start(const char* file_name);
// One log entry (opdent_log_message, declared with the run state): a
// "detail" block when a line is given (its line number, warehouse, product
// and description), else a "header" block; levels 1 and 2 set the run
// result to -2, level 2 also counts a rejected order.
void opdent_log_message(ascii_despatch_state& st, int level, const opdet_row* line, const char* message,
                        const char* second);
inline void opdent_log_message(ascii_despatch_state& st, int level, const opdet_row* line,
                               const std::string& message, const std::string& second = "") {
    opdent_log_message(st, level, line, message.c_str(), second.c_str());
}
// Prints the "end" block with the counters to both places. errcode is not
// touched.
void opdent_log_end(const ascii_despatch_state& st);

// ---------------------------------------------------------------- run

// (The start and the run of mode "A", opdent_ascii_start and
// opdent_ascii_run, are declared with the program's run state.)

// Copies the header fields the file gave into the order header: the
// despatch date always (the file's, else today); the delivery addresses,
// vehicle reference, delivery method, payer, responsibility, delivery
// reason, shippers, shipping text, appearance, shipping department, total
// packages and weight when given; the ship-note indicator when given,
// unless the note is printed ('P'), which logs "ship_note_printed".
void opdent_apply_header(ascii_despatch_state& st, ophead_row& header);
// True when the bundle header line b may be despatched as the file says;
// bundle_qty receives its despatched quantity. Each component's detail
// gets its quantities in the line's unit and in stock units. A failure is
// logged at level 1 on b and sets the order error flag; a bundle none of
// whose components the file names fails without a message.
bool opdent_check_bundle(ascii_despatch_state& st, opdent_state& r, const opdet_row& b, double& bundle_qty);
// Logs the outcome of the order just completed and counts it: a back
// order made (its number, when not null or empty), then nothing
// despatched (OPDENT_NOTHING), part despatched (OPDENT_PART) or fully
// despatched. The completion of an order calls it in mode "A" once the
// header is rewritten.
void opdent_ascii_outcome(opdent_state& r, int result, const char* back_order);

// What the despatch of one line needs of its order.
struct ascii_line_order {
    ophead_row* header = nullptr;
    ophead_x* header_x = nullptr;
    opheadl_row* legal = nullptr;  // null without legal papers
    int header_handle = -1;
    int line_handle = -1;
    int stock_handle = -1;
    int service_handle = -1;
    long memo_number = 0;
    int order_dp = 2;
    const char* value_format = "%20.2f";
    const char* currency = "";
    char rate_operator = '*';
    double rate = 1;
    const char* narrative = "";  // the file's comment
};
// Confirms one line of the order as the file gives it (stock_qty in stock
// units, qty in the line's unit) through the despatch of one line: its
// stock issue, cost and rewrite in one short transaction. 1 despatched, 0
// passed over, -1 failed (nothing of the line kept; errcode the status).
int ascii_despatch_line(const ascii_line_order& o, opdet_row& line, opdet_x& x, double stock_qty, double qty);

// The allocation of the file's serials or batches to a tracked line before
// it is despatched: true when allocated (the line may be despatched). Until
// one is registered a tracked line is not despatched and the run log says
// "serial_batch_not_built".
using ascii_allocate_fn = bool (*)(ascii_despatch_state& st, opdet_row& line, stock_row& stock, double stock_qty);
void ascii_set_allocate(ascii_allocate_fn fn);
// Calls the registered allocation; with none, logs "serial_batch_not_built"
// on the line and answers false.
bool ascii_allocate(ascii_despatch_state& st, opdet_row& line, stock_row& stock, double stock_qty);

// ---------------------------------------------------------------- services shared with the other modes

// Decimals of a bundle component's quantity: 0 for a serial-tracked line,
// else the line's quantity decimals, else STQTYDEC.
int opdent_line_qty_decimals(const opdet_row& line);
// Decimals of a line quantity: the line's own when set; else STQTYDEC when
// unit_mode is not positive; else the unit's decimals, STQTYDEC as default.
int opdent_unit_qty_decimals(const opdet_row& line, int unit_mode);
// True when the line's first back-to-back link names a purchase order line
// that exists and whose confirmation mark is set.
bool opdent_line_has_b2b_po(const opdet_row& line);
// One "stock_locked" block on the system log form "sys_log": date, time,
// order number and the line's warehouse and product.
void opdent_log_stock_locked(const opdet_row& line, const char* order);
