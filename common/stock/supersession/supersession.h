// Supersession of products on order lines: the walk from a product to the
// successor that replaces it (by the stock record or, for one customer, by
// the customer supersession table), the choice among a stock record's
// alternative products, and the locked read of a stock record that line
// entry uses after a product is chosen.
#pragma once

struct stock_row;
struct stock_x;
struct ophead_row;
struct opdet_row;

// Mode flags that turn off the customer rules of the walk.
constexpr int SUPER_MODE_CREDIT_NOTE = 0x8;
constexpr int SUPER_MODE_CREDIT_STOCK = 0x800;
// An automatic walk takes one step more than this without asking; the
// step after warns ("over_10_supers") and it asks at every further step.
constexpr int SUPER_AUTO_STEPS = 10;
// The longest chain a walk follows at all.
constexpr int SUPER_MAX_STEPS = 100;

// Walks the successors of the product in stock_row/stock_x: each step
// takes the customer's supersession row valid on the reference date (today,
// or the header's required date with OPSUPERDAT "REQUIRED"), else the
// stock record's own successor; an accepted successor is read with lock on
// stock_handle and becomes the line's warehouse and product and key_out
// (23 bytes: warehouse 2 + product 20). The walk ends at a product without
// a valid successor, a refusal, a missing successor ("missing_super"), a
// bundle line under bundle_check ("warn_super" when interactive) or a
// product seen before in this walk. OPSUPERMAN "AUTO" accepts without
// asking (after "over_10_supers" it asks at every step); otherwise an
// interactive walk asks with the pop-up list "superseded" (F9 accepts),
// a non-interactive one accepts. Returns the number of successors
// accepted. errcode: the status of the last read.
int oi_supersession(stock_row& stock_row, stock_x& stock_x, const ophead_row& header, opdet_row& line,
                    char* key_out, int stock_handle, int row, int bundle_check, int interactive, int mode_flags);

// Offers the alternatives of the stock record one at a time (or by the
// alternatives browse); 1 when the user switched the line to one (read with
// lock, line and key_out set), else 0.
int oi_alternative_product(stock_row& stock_area, stock_x& stock_x, opdet_row& line, char* key_out,
                           int stock_handle, int row);

// Reads the stock record of stock_key (warehouse 2 + product 20) with lock
// on stock_handle after unlocking it. 1 on success; 0 when it is missing
// ("prod_not_on_file1" with the key, told once no write is open) or, with
// no_wait, held by another user ("stock_locked"); without no_wait a held record pops "stock_locked" and
// is read again. Any other status ends the program as a stock error.
int oi_stock_read_locked(int stock_handle, stock_row& stock_row, const char* stock_key, int no_wait);
