// The cost variance history of purchase order lines (povhst.m): the
// ordered cost and rates of each line ("ORD", sequence 1), every receipt
// against it ("REC") and every matched supplier invoice line ("INV"); the
// variance computation that splits a receipt or invoice value into price
// variance, exchange variance and the value at the product's own cost; the
// receipt history browse and the purchase rate of a currency.
//
// Slots of povhst.m: 1 the browse and the next-sequence read, 2 the
// changes and the line iterations, 3 the re-read of an entry's extension.
// Read and write statuses are left in errcode.
#pragma once

struct povhst_row;
struct podet_row;
struct pohead_row;
struct poinvd_row;
struct poinvh_row;
struct rate_record;

constexpr int POVHST_FILE = 459;
constexpr int POVHST_EXT_FILE = 919;
constexpr int POVHST_KEY_LEN = 18;   // order 10, line 4, sequence 4
constexpr int POVHST_LINE_KEY_LEN = 14;
constexpr int POVHST_EXT_SIZE = 80;

// One rate group of the extension record (rate records, DA0659).
#pragma pack(push, 1)
struct po_rate_group {
    double rate;
    double cross_rate;
    char op[2];
    char cross_op[2];
};
// The extension record of an entry: order, header, receipt and invoice
// rate groups.
struct povhst_ext {
    po_rate_group order;
    po_rate_group header;
    po_rate_group receipt;
    po_rate_group invoice;
};
#pragma pack(pop)
static_assert(sizeof(po_rate_group) == 20);
static_assert(sizeof(povhst_ext) == POVHST_EXT_SIZE);

// Variance kinds and bases of po_variance_post.
enum po_variance_kind { PO_VAR_PRICE = 0, PO_VAR_EXCHANGE = 1, PO_VAR_QUANTITY = 2, PO_VAR_AT_COST = 4 };
enum po_variance_basis { PO_VAR_RECEIPT = 0, PO_VAR_INVOICE = 1 };

// The 18-character key of (order, line, sequence): order left-aligned in
// 10, line as given in 4, sequence right-aligned in 4 with leading
// blanks (0 and 9999 only bound a line). A static buffer overwritten by
// the next call.
const char* po_variance_key(const char* order, const char* line, int sequence);
// The 10-, 4- and 4-character parts of a row's key, each in a static
// buffer of its own.
const char* po_variance_key_order(const povhst_row& row);
const char* po_variance_key_line(const povhst_row& row);
const char* po_variance_key_seq(const povhst_row& row);

// Iterates the entries of one line in key order on slot. The caller sets
// *restart to 1 before the first call. 1 with the row in row_out while
// the row belongs to the line; at the end or on a read failure 0 and
// *restart 1. errcode: the last read's status.
int po_variance_line_next(int slot, const char* order, const char* line, povhst_row* row_out, int* restart);

// The next free sequence of a line key (order 10 + line 4): the sequence
// of the row before (order, line, 9999) plus one, or 0 when no row
// precedes it (also when it belongs to another line: no "ORD" entry).
int po_variance_next_seq(const char* line_key);

// Writes the "ORD" entry (sequence 1) of a new order line; a comment line
// gets none. line_ext (the podet.m extension struct, may be null) gives
// the product group codes with project DA0512. A rate lookup that fails
// keeps the header's rate. errcode: the write's status (DUPLICATE when the
// line has its entry already).
void po_variance_order_add(const podet_row& line, const pohead_row& header, int cost_decimals, double compare_cost,
                           const void* line_ext);
// Brings the line's "ORD" entry in line with the saved order line: adds
// it when missing, rewrites it when a field differs, erases the whole
// history of a comment line. Rows are changed under their lock.
void po_variance_order_sync(const podet_row& line, const pohead_row& header, int cost_decimals, double compare_cost);
// Erases every entry of a line (line key of 14 characters) with its
// extension rows, in one transaction. 1 when all were erased, 0 when one
// could not be had or erased (errcode); nothing is erased then.
int po_variance_line_delete(const char* line_key);

// Writes a "REC" entry: a copy of the line's "ORD" entry with the receipt
// reference (12 characters, note number 6 and a 6-digit number), the date
// (DD/MM/YY or DD/MM/YYYY), the quantity, the unit cost and the receipt
// rate. A negative *rate asks for the rate to be found (POCURRRAT, the
// order header's rate choice, the header rate). A rate of 0, or one not
// found after "rate_missing", counts as 1. header_ext is the order header's
// extension struct (may be null); rate_state the receipt's rate record
// (DA0659; may be null). Nothing is written without an "ORD" entry. 1 when
// the entry was written, else 0 (errcode).
int po_variance_receipt_record(const pohead_row& header, const char* line_key, const char* receipt_ref,
                               const char* receipt_date, double* qty, const void* header_ext, double* cost,
                               double* rate, const rate_record* rate_state);

// After a receipt was partly or wholly reversed: scales the quantity of
// the line's last "REC" entry by new_qty / old_qty (rounded to the line's
// quantity decimals), or erases it when new_qty is zero. The "ORD" and
// "INV" entries are never touched; old_qty 0 scales nothing. The row is
// changed under its lock (waited for a second at a time; a run without a
// user gives up after about a minute). 0 when the line has no receipt
// entry, 1 when done, -1 when the row could not be had or a rewrite or
// erase failed (errcode). "receipt_error" when the row before the line's
// upper bound belongs to another line.
int po_variance_receipt_scale(const char* order, const char* line, double new_qty, double old_qty);
// The receipt entry of the stock queue: a receipt that took received of
// the asked quantity scales the line's last receipt entry accordingly
// (to nothing when received is 0). Result as po_variance_receipt_scale.
int po_variance_receipt_add(const char* order, const char* line, double received, double asked);

// Finds the "REC" entry of the line whose note number is grn_number: -1
// with its receipt rate in *rate_out (and under DA0659 its receipt rate
// group in rate_state_out, a po_rate_group, when given), else 0.
// *ord_exists_out is -1 when the line has an "ORD" entry, else 0.
int po_variance_receipt_rate(const char* grn_number, const char* line_key, double* rate_out, int* ord_exists_out,
                             void* rate_state_out);

// "INV" entries of a purchase invoice line (poinvd.m row) of an invoice
// (poinvh.m row): add writes one as a copy of the "ORD" entry (none
// without it); update rewrites the entry of the same invoice and line
// when quantity, cost, rate or date changed; remove erases the line's
// "INV" entries of that invoice line and blanks the invoice on any other
// entry that carries it. 1 when done (or nothing to do), 0 on a failed
// write (errcode).
int po_variance_invoice_add(const poinvd_row& invoice_line, const poinvh_row& invoice_header);
int po_variance_invoice_update(const poinvd_row& invoice_line, const poinvh_row& invoice_header);
int po_variance_invoice_remove(const poinvd_row& invoice_line);

// Writes a copy of row (with its extension, may be null) as the next
// entry of its line; a line without an "ORD" entry gets nothing. A
// DUPLICATE (another user took the sequence) takes the next one. 1 when
// written, else 0 (errcode).
int po_variance_entry_append(const povhst_row& row, const void* ext);

// The variance of kind (PO_VAR_*) on basis (PO_VAR_RECEIPT or
// PO_VAR_INVOICE) of the entry: the local value (rounded to LOCALDEC) goes
// to *local_out and into the row's variance field of that kind and basis
// (in memory only). Result: the local value with local_only set, else the
// variance in the order currency rounded to the entry's cost decimals. A
// zero rate counts as 1.
double po_variance_post(int kind, int basis, int local_only, povhst_row* row, double* local_out);

// The receipt history browse ("REC" entries of an order line, an order,
// or the whole table, filtered by warehouse and product when given;
// application "po", "po_variance_history"). The chosen row is left in
// row_buffer. 9 when a row was chosen, else 0.
int po_variance_browse(const char* order, const char* line, const char* warehouse, const char* product,
                       povhst_row* row_buffer);

// Puts the text's characters into the '?' positions of the mask where the
// text has no blank, up to the mask's first '-' or end or the text's end.
// Returns mask.
char* po_mask_fill(char* mask, const char* text);

// Today's purchase rate of currency for the orders of company, as the
// divisor the history keeps ("*" rates are inverted, 0 counts as 1): 1
// with the rate in *rate_out, 0 after "rate_missing".
int po_variance_rate_lookup(const char* company, const char* currency, double* rate_out);
