// Back-to-back links: one row of optopo.m (file 62) per sales order line
// bought in for its customer, naming the purchase order line raised for it
// (blank while none is), whether that line has been received, and the
// required and ship dates. Keys are "%-14.14s" of an order number (10) and
// a line number (4): key 1 the sales line, key 2 the purchase line. Also
// the supplier chosen for a back-to-back purchase of a product.
//
// Truth values are -1 and 0; statuses of the runtime are left in errcode.
#pragma once

#include <string>

struct optopo_row;
struct stock_row;

constexpr int OPTOPO_FILE = 62;
constexpr int B2B_LINE_KEY = 14;   // order number (10) and line number (4)
constexpr int B2B_ORDER_KEY = 10;

// Writes the link found by (key, keyno): reads it with lock (the pop-up
// "b2b_locked" with the key paces each new try while another user holds
// it), sets each field whose argument is not null (the keys "%-14.14s",
// the dates "%-8.8s", the received flag "%-1.1s") and rewrites it; a link
// not found is written new from blanks. The status of the write or
// rewrite (0 or more when done), also in errcode; the row is unlocked.
int b2b_link_write(const char* key, int keyno, const char* sales_key, const char* po_key, const char* required_date,
                   const char* ship_date, const char* received);

// Reads the link whose key keyno equals key, without lock, into out: -1
// when found, else 0.
int b2b_link_read_key(const char* key, int keyno, optopo_row* out);

// Side 1: the purchase line key of the sales line's link; side 2: the
// sales line key of the purchase line's newest link (b2b_link_latest).
// Null when there is none. The text lies in a static copy of the row.
const char* b2b_link_first(const char* key, int side);

// Among the links of the purchase line, the one whose sales order number
// has the highest number after its first "/" (none: 0; on equal numbers
// the first in key order). Its sales line key (14 characters, static
// buffer), or null when there is no link or its sales key is blank.
const char* b2b_link_latest(const char* po_line_key);

// -1 when a link exists on that side whose other side is set, else 0. A
// key of up to 10 characters is an order number: the first link at or
// after it is taken and must belong to the order; a longer key is a line
// key read by equality. Side 1 looks at the sales side, 2 at the purchase
// side; any other side gives 0.
int b2b_link_find(const char* key, int side);

// Erases links. A line key (over 10 characters): side 1 the sales line's
// link, side 2 every link of the purchase line. An order number: every
// link whose key on that side belongs to the order. Each row is read with
// lock first ("b2b_locked" paces the tries). The status of the last
// erase (0 when nothing was there to erase), also in errcode.
int b2b_links_delete(const char* key, int side);

// The browse of the links of one order from the sales side (1) or the
// purchase side (2); keys_flag chooses the despatch key line. 0 when the
// clerk left with F1, else -1.
int b2b_browse(const char* order, int side, int keys_flag);

// Carries a new ship date of a back-to-back purchase line: onto the
// purchase line (when update_po), onto the newest link of the line, and
// (when update_sales) marks the sales order's acknowledgement to be sent
// again. All of it in one transaction: -1 when done; 0 when an order, a
// line or the link is missing or a write failed, and then nothing of it
// is kept.
int b2b_ship_date_set(const char* po_line_key, const char* ship_date, int update_sales, int update_po);

// The supplier (up to 9 characters, static buffer) to buy the product of
// the stock row from, by STSUPPSEL: 'P' the preferred supplier, 'L' the
// last supplier; any other value (or no stock row) gives 8 blanks.
const char* st_select_supplier(const stock_row* stock);

// Tells the clerk the message (a pop-up with its arguments); a run
// without a clerk writes it to the run log instead.
void b2b_tell(const char* key, const std::string& a = "", const std::string& b = "");
