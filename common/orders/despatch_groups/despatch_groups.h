// Despatch groups: whole orders, order sections and single order lines
// that leave together (opdesp.m 1170 the group headers, opdespd.m 1171 the
// details, opdespo.m 1172 the orders of a group and the despatch orders
// made for them). The numbering of groups, the statuses of details and
// groups, the checks of what is put on a group, the lines collected for
// the despatch orders, and the lookup of a line's group.
//
// Groups stand on original-order records and sections: every routine that
// reads the tables asks using_da0282 first and, when it is off, does
// nothing and answers 0 (errcode as it was). A group number is "%6.6d    "
// (10 characters); order numbers are "%-10.10s".
#pragma once
#include <string>
#include <vector>

struct opdesp_row;
struct opdespd_row;
struct opdespo_row;

constexpr int OPDESP_FILE = 1170;
constexpr int OPDESPD_FILE = 1171;
constexpr int OPDESPO_FILE = 1172;
constexpr int DG_NUMBER_SIZE = 11;  // a group number and its NUL
constexpr int DG_KEY_BUFFER = 32;   // a key buffer of the record I/O
// Rows of the detail entry screen at most.
constexpr int DG_ENTRY_ROWS = 20;

// The kinds of detail (the entry screen's modes).
constexpr int DG_ORDERS = 1;
constexpr int DG_SECTIONS = 2;
constexpr int DG_LINES = 3;

// ---------------------------------------------------------------- record I/O

// The record I/O convention: operations 1, 2, 3 read equal, next,
// previous on key 1; 6, 7, 8 on key keyno; no lock; key (DG_KEY_BUFFER
// bytes) then holds the key of the row read. -1 when errcode is 0 after it.
int dg_head_io(int op, int keyno, int handle, char* key, opdesp_row* record);
// Operation 4 writes, 5 rewrites the header. -1 when done.
int dg_head_write(int op, int handle, opdesp_row* record);
int dg_detail_io(int op, int keyno, int handle, char* key, opdespd_row* record);
int dg_detail_write(int op, int handle, opdespd_row* record);

// The keys of a detail: key 1 with the group number in front, key 2
// without it. A line number is normalised to "%4d" first.
std::string dg_order_key(const char* order);
std::string dg_section_key(const char* order, const char* section);
std::string dg_line_key(const char* order, const char* line);

// -1 when a detail with that key 2 exists, whatever its group; the row is
// then the one dg_detail_found gives.
int dg_detail_find(int handle, const char* key2);
const opdespd_row& dg_detail_found();
// -1 when opdespo.m holds the row of group and order.
int dg_has_order(const char* group, const char* order);
// The number of opdespo.m rows of the group.
int dg_order_count(const char* group, int despo_handle);
// The opdespo.m rows of the group, in key order.
std::vector<opdespo_row> dg_group_orders(const char* group);
// The details of the group (read through handle), in key order.
std::vector<opdespd_row> dg_group_details(int handle, const char* group);

// ---------------------------------------------------------------- numbering

// The next free group number from OPLASTDESP into out (11 bytes): the
// last number stepped (999999 wraps to 1) past every number opdesp.m
// (open on head_handle) already holds; the key then holds it ("%06d").
// While another user holds the key: "lastdesp_locked" paces the wait of a
// clerk; a run without one waits a second between tries and gives up
// after about a minute with the message in the run log. 0 when given
// out; -1 after "lastdesp_not_found", a wait given up, "numbers_exhausted"
// (every number taken: nothing written) or a failed rewrite.
int dg_next_number(int head_handle, char* out);

// ---------------------------------------------------------------- statuses

// The status letter of a detail: 'P' despatch orders made for its order,
// 'X' its order gone ("dg_order_gone"), 'A' / 'P' for an order at '5' /
// '6', else 'B' when a line (or the section) stands back-ordered or is
// missing, 'A' otherwise. status holds 2 bytes.
void dg_detail_status(const opdespd_row& detail, char* status);
// The group status from its details ('B' before 'A' before 'P', blank
// without one); a status of 'P', 'D' or 'R' stays as it is.
void dg_group_status(char* status, const char* group);

// ---------------------------------------------------------------- the checks

// One row of the detail entry screen: the order and, for a section or a
// line, its code or number.
struct dg_entry_row {
    char order[11] = "";
    char item[11] = "";
};

// -1 when the group holds a section detail of base whose original-order
// records belong to order.
int dg_order_sections_on_group(const char* order, const char* base, const char* group);
// Checks the filled rows (up to the first blank order) of the mode, in
// turn: each refusal is a pop-up with its message and the result 0, with
// the failing row's index in *failing. -1 when every row passes.
int dg_detail_check(int* failing, int mode, int handle, const char* group, const dg_entry_row* rows, int count);
// Writes a detail of the mode for each filled row, with its value, second
// and weight totals summed over its lines, in one transaction. The number
// written; -1 after a failed write (nothing written then).
int dg_detail_add(int mode, int handle, const char* group, const dg_entry_row* rows, int count);
// Erases every detail of the group and the opdespo.m row of its order.
// The number of details erased; -1 after a failed erase (one
// transaction: nothing erased then).
int dg_erase_details(int handle, int despo_handle, const char* group);

// ---------------------------------------------------------------- despatch orders

// The order lines the despatch orders of a group take: a line detail
// allocated in full (with the components of a bundle line), every record
// of a section detail, every line of an order detail not yet at '6'. The
// opdespo.m rows of the group's orders are written with them (an order at
// '6', and a derived order, with itself as despatch order; a row already
// there stays as it is). Keys are "%-10.10s%4d". noted (when given) is
// false when such a row could not be written.
std::vector<std::string> dg_collect_lines(int handle, const char* group, int despo_handle, bool* noted = nullptr);
// The keys of the component lines that follow the bundle line line_key.
std::vector<std::string> dg_collect_components(int line_handle, const char* line_key);
// For each detail of a derived order, its opdespo.m row with the order
// itself as despatch order.
void dg_note_derived_orders(int handle, const char* group, int despo_handle);

// ---------------------------------------------------------------- lookups

// The despatch order of group and order (11 bytes), its picking list (7)
// and status (2); blank when the row or the header is missing.
void dg_despatch_order_of(const char* group, const char* order, char* despatch, char* pick_list, char* status);
// The group (11 bytes), picking list (7) and status (2) of a despatch
// order; blank when missing.
void dg_group_of_despatch_order(const char* despatch, char* group, char* pick_list, char* status);
// The group of an original-order record (its order and line numbers in
// record_key, "%-10.10s%4d"), its despatch number (4 characters) and its
// section code: through the despatch order when the number does not end
// in '0', else through the details of the order, its section and its line
// in that order. group (11), status (2, unchanged without a header) and
// pick_list (7) out.
void despatch_group_lookup(const char* record_key, const char* despatch_no, const char* section, char* group,
                           char* status, char* pick_list);

// Always -1.
int dg_true();

// ---------------------------------------------------------------- the entry screen

// F2 of the entry screen: a browse of the orders (mode 1), sections (2)
// or lines (3) that may go on a group, of orders at '1' to '6' not held;
// lines are those of type 'S', 'P', 'B' or 'b' that are not bundle
// components. Each F9 fills rows[from], then the rows after it, up to
// rows[count - 1]; the browse ends when they are full or with F1. The
// number of rows filled.
int dg_detail_pick(int mode, dg_entry_row* rows, int from, int count);

// The detail entry screen of the group (form "detail_entry" of the
// current application): rows of orders (mode 1), then sections (2), then
// lines (3), each kind in the array fields of its columns; F2 chooses
// them from a browse (dg_detail_pick). F6 and F9
// check the rows (dg_detail_check: a refusal puts the cursor back on the
// failing row) and write a detail for each (dg_detail_add); F6 then goes
// on to the next kind, F9 stays. F1 leaves. The number of details written.
int dg_detail_entry(int handle, const char* group);
