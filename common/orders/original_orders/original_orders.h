// Original orders: for every line of a base order and of the orders split
// off it ("ORD12/1", "ORD12/2"), the original line it comes from and the
// section it belongs to (oporigx.m, file 1168); the base-number rule, the
// resolution of a typed number to its original order, the writing,
// re-keying and erasing of the records, and the header rules that despatch
// and invoicing follow for them.
//
// Every routine asks using_da0282 first; when it is off it does nothing,
// leaves errcode as it found it and answers 0. Handles are those of
// oporigx.m opened by the caller (FileOpen of file 1168); line keys are
// "%-10.10s%4d" (14 characters), original line keys "%-10.10s%-4.4s",
// section keys "%-10.10s%-10.10s" (base order and section code).
#pragma once
#include <string>
#include <vector>

struct oporigx_row;
struct opdet_row;
struct opdet_x;
struct ophead_row;

constexpr int OPORIGX_FILE = 1168;
constexpr int OO_LINE_KEY = 14;     // order number and line number
constexpr int OO_SECTION_KEY = 20;  // base order and section code
constexpr int OO_KEY_BUFFER = 32;   // a key buffer of the record I/O

// The record I/O convention of the original-order and section tables:
// operations 1, 2, 3 read equal, next or previous on key 1; 6, 7, 8 the
// same on key keyno; 4 writes and 5 rewrites the record (length bytes,
// flag 1); every read without lock, and key (OO_KEY_BUFFER bytes) then
// holds the key of the row read. Any other operation does nothing. -1
// when errcode is exactly 0 afterwards, else 0.
int oo_io(int op, int keyno, int handle, char* key, void* record, int length);

// The reads of the convention on 54-byte oporigx.m rows; 4 and 5 write
// nothing here and only test errcode.
int oo_record_io(int op, int keyno, int handle, char* key, oporigx_row* record);

// The rows whose key keyno (1 line key, 2 original line key, 3 section
// key) equals key, blanks at the end not counted, in key order. With
// prefix set, the rows whose key begins with the first length of key
// characters. errcode as it was.
std::vector<oporigx_row> oo_rows_with_key(int handle, int keyno, const std::string& key, bool prefix = false);

// The base order of a "%-10.10s" number, in place (number holds 11
// bytes): without a suffix of one or two characters after its last '/'
// the number is its own base. Works whatever the switch.
void oo_base_order(char* number);
std::string oo_base_of(const char* number);

// -1 when the number (without trailing blanks) can start an original
// order: at most 6 characters and no '/'; otherwise "invalid_oonum" and 0.
int oo_number_valid(const char* number);

// Resolves a typed number (11 bytes, "%-10.10s") to its original order:
// a number without a header answers oo_number_valid; a number whose base
// has records becomes that base (with "oo_changed_to" unless quiet) and
// answers -1; an order with lines but no records answers 0.
int oo_resolve_order(int handle, char* number, int quiet);

// The only writer of rows. op 4: a new row for line (line key, original
// line key of base and the line's number, section key of base and
// section). op 5: the row of old_key gets section (same line key), or
// moves to the line's key keeping its original line and section. After
// the write a non-blank section is made when missing and, with
// status_flag set, its status recomputed. -1 when the write succeeded.
// A move runs in one transaction (joined when one is open).
int oo_link_write(int op, int handle, const opdet_row& line, const char* base, const char* old_key, int sect_handle,
                  const char* section, int status_flag);
// Erases the row of line_key (blank: the handle's current row). -1 when
// erased; 0 when there is no such row (errcode as it was).
int oo_erase_record(int handle, const char* line_key);

// -1 when rows exist under key 1 for the resolved number.
int oo_order_exists(const char* number, int handle);
// -1 when rows exist under key 2 whose base order is number.
int oo_original_exists(int handle, const char* number);
// -1 when rows exist for the number's base and the number is not the base.
int oo_is_derived_order(int handle, const char* number);
// The rows of the original line (at least 1).
int oo_count_line_orders(int handle, const char* original_key);
// True when the original line of line_key is spread over several orders.
bool oo_line_multi_order(int handle, const char* line_key);
// The distinct original lines under the base of number.
int oo_count_original_lines(int handle, const char* number);
// Whether a line still counts for its original order in the back-order
// run. With flag set (original-order mode): -1 when type is 1 and new_qty
// is above 0 and differs from old_qty. Without it: -1 when new_qty is not 0
// (type 1) or other_qty is above 0 (any other type). Else 0.
int oo_qty_counts(int flag, int type, double old_qty, double new_qty, double other_qty);

// The next free original line number of the line's base order: the
// line's key becomes "%-10.10s%4d" of the base and that number, -1. 0
// when the line has no row, after "no_oo_lines_left" when line 9999 is
// taken, after "no_oo_new_found" when the rows before it belong to
// another base.
int oo_next_original_line(int handle, opdet_row& line);

// Reads the header of number (with lock when lock is set; a lock held by
// another user is waited for as a row-lock wait). A header that cannot be
// had ends the program after "oo_gone" with the key.
void oo_read_or_abort(int header_handle, const char* number, ophead_row& header, int lock);

// Writes in place of the deleted line line_key a comment line "oo_deleted"
// (warehouse "dx"), linked to its base order without a section, so that
// the line number stays taken; the line comes back in line. -1 when both
// writes succeeded (one transaction).
int oo_write_deleted_line(const char* line_key, int handle, int line_handle, int sect_handle, opdet_row& line);

// When no row remains under the line's order, the order's header gets
// status '9' (order deleted). -1 when it did, 0 otherwise.
int oo_mark_order_deleted(int header_handle, int handle, const opdet_row& line);

// Moves every stock allocation of the sales line old_key (stalloc.m,
// order reference "S" + line key) to new_key, in one transaction; a write
// that fails ends the program after "ch_oo_aloc_fail". The number moved.
int oo_allocations_rekey(const char* old_key, const char* new_key);

// ---------------------------------------------------------------- despatch and invoicing

// The header status after despatch confirmation of order: '9' when only
// comment lines are left; every line despatched as allocated gives '7'
// (type 'T': '6' gives 'R' through 'D', 'D' gives 'R'); otherwise status
// stays as it came.
void oo_order_line_scan(const char* order, char type_flag, char* status);
// After lines left a derived order: an order left without lines gets '9'.
// A header that cannot be had ends the program after "oo_desp_gone". The
// status of the final unlock.
int oo_derived_header_update(const char* order);
// After an invoice of order is posted: once no derived order of its base
// is open and only comment lines are left on the base, the base is closed
// as invoiced ('8', type 'T' 'R') with today's dates. -1 when it closed
// it, 0 otherwise.
int oo_invoice_update(const char* order);
// The last prices of every line of the order when OPLASTPR is on.
// Always 1.
int last_price_update_order(const ophead_row& header);

// The stock allocation lock of line entry: 1 (stock rows are read with
// lock while the order's lines are entered, and line entry allocates
// nothing itself) unless OPSTALLOC reads END, then 0.
int stalloc_lock_on();

struct order_entry_context;
struct line_entry_work;
struct product_work;
// The allocation step of line entry for the line of work when OPSTALLOC
// reads END (otherwise -1 at once, nothing allocated): the stock record is
// read with lock (held by another user: "stock_locked", F9 tries again,
// any other key gives 0; missing: reported, 0); a quantity entered beyond
// the free stock asks "short_allocate", and F9 allocates the free
// quantity cut to whole units (never more than is free) and makes the
// line a back order ('B'); any other key gives 0. -1 when the line may go
// on.
int oo_line_allocate(order_entry_context& context, line_entry_work& work, product_work& product);
