// Project bill-of-materials links: the running totals and references of a
// project's bill-of-materials details (pbldet.m) kept up to date when the
// purchase orders, requisitions and works orders linked to them
// (pborder.m) are placed, amended, received or invoiced, and the posting
// links of purchase invoice lines (pbpost.m).
//
// An order key is the order reference (10 characters) followed by the
// line number as text (4 characters; blank for the whole order). Link
// types: 'P' purchase order, 'W' works order, 'R' requisition. All access
// is by file number in slots 1 and 2.
#pragma once

constexpr int PB_VERSION_FILE = 1126;  // pbvers.m
constexpr int PB_DETAIL_FILE = 1129;   // pbldet.m
constexpr int PB_ORDER_FILE = 1133;    // pborder.m
constexpr int PB_POSTING_FILE = 1136;  // pbpost.m
constexpr int PR_CODE_FILE = 335;      // prer.m

constexpr int PB_DETAIL_LENGTH = 662;
constexpr int PB_POSTING_LENGTH = 84;
constexpr int PB_ORDER_KEY = 14;  // order reference and line number

// Operations of pbom_order_apply on the linked detail.
enum pbom_operation {
    PBOM_LINK = 0,         // amount linked + amount
    PBOM_UNLINK = 1,       // erase the link; take the amount off the detail
    PBOM_OUTSTANDING = 2,  // amount := planned - amount linked
    PBOM_VALUE = 3,        // value total + amount
    PBOM_QUANTITY = 4,     // quantity total + amount
    PBOM_DETAIL_KEY = 5,   // the order-key buffer receives the detail key
    PBOM_PURCHASE = 9,     // purchase total + amount
};

// Finds the link of type for the order key and applies the operation to
// its detail. With PBOM_DETAIL_KEY, order_key (at least 13 bytes) receives
// the detail key. -1 when applied; 0 when there is no link or no detail,
// or when the change could not be written (errcode then holds the status).
int pbom_order_apply(char type, char* order_key, double* amount, int operation);

// The amount of the link's detail still open (planned - linked); -1 when
// found, else 0.
int pbom_order_outstanding(char type, const char* order_key, double* amount);
// Adds amount to the purchase total of the purchase order line's detail.
int pbom_po_total_add(const char* order_key, double amount);
// A purchase line (order key at 24, quantity at 106, price at 166): the
// quantity to the quantity total and quantity x price to the value total
// of its 'P' link's detail. 0 when there is no link.
int pbom_po_line_totals(const char* line);
// A works order (reference at its start; costs at 632, 640, 648, 656;
// value at 712): the value to the quantity total and the sum of the costs
// to the value total of the detail of its 'W' link (line blank).
int pbom_works_totals(const char* works);
// The first detail on key 3 for the order key of key_record (at offset 11)
// with class '4' and the item of source (at 16) gets value total + the
// value at 625 and quantity total + the value at 609. -1 when rewritten.
int pbom_detail_add_costs(const char* key_record, const char* source);
// Moves the first requisition link of old_reference to new_reference as a
// purchase order link, waiting (with the pop-up "pb_order_locked") while
// another user holds it. -1 when moved, 0 when none or the rewrite failed.
int pbom_order_relink(const char* old_reference, const char* new_reference);
// The sum of the committed quantities of the item's 'C' rows for the order
// key.
double pbom_committed_qty(const char* order_key, const char* item);
// Takes the item's committed quantities for the order down to target.
void pbom_detail_reduce(const char* order_key, const char* item, double target);
// Takes excess off the first 'C' row of the item and order with a positive
// quantity (never below 0); the quantity before the change, 0 when none.
double pbom_takedown(const char* order_key, const char* item, double excess);
// The detail reference (9 characters and a NUL into reference) of the
// first row on key 3 for the order key with class '4', type 'C' and the
// item. -1 when found, else 0 (reference empty).
int pbom_detail_ref(const char* item, const char* order_key, char* reference);
// Writes the posting link of a purchase invoice line (project code at 152,
// expense or revenue code at 174, order key at 204, amount at 220) under
// "PI" + prefix + reference + numbers. The write's status; 0 without a
// write when the line does not qualify (no project, no version, a missing
// code or one of type 'R').
int pbom_invoice_ref(const char* prefix, const char* reference, int number1, int number2, const char* line);
// Writes the posting link of an invoice line that serves a works order
// (project code at 104, code at 126, line type at 34). 0.
int pbom_invoice_post(const char* line, const char* order_reference);
// Sets the document reference of the posting link (by key 1; missing:
// nothing): number n above the group size (10 on the SQL back end, 30
// otherwise) as reference "/" group and n, else reference, four blanks and
// n. 0.
int pbom_post_docref(const char* posting_reference, const char* document_reference, int number);
// The latest version (3 characters and a NUL) of the project key (20
// characters) in pbvers.m, and its row (120 bytes) when row is given: -1.
// None: version "001", the project error and pb_error (project_bom_tree.h)
// 13, and 0.
int pbvers_latest(char* version, const char* project_key, char* row);
