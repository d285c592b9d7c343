// Reproducing stock records: from the record on the screen of stock
// record maintenance, new records that copy it, into other warehouses
// under the same product code (F4), under other product codes in the same
// warehouse (F8), or, from a family-level record (a product code exactly
// as long as the family code), a whole family of size and colour variants
// (F8, then F9). The warehouse copy program uses the same reset of a
// copied record and the same copies of its pages and EAN codes.
//
// A copy never overwrites an existing record. It starts with no stock, no
// allocations or orders, no period figures and no movement dates; costs
// and alternatives travel only where STCOPYSTDC and STCOPYALTS say so.
#pragma once

struct stkcr_state;
struct stock_row;
struct stock_x;

// ---------------------------------------------------------------- the reset of a copy

// What a copy keeps of its source.
struct st_copy_rules {
    bool copy_costs = false;         // STCOPYSTDC YES: standard, current and expected costs, revaluation date
    bool copy_alternatives = false;  // STCOPYALTS YES: the ten alternatives and the superseding product
    int period_slots = 13;           // slots of the period arrays cleared (12: the thirteenth travels)
    bool inspection_counts = true;   // DA0199: batches and quantity passed cleared
};

// Clears the copy in row and x: physical, allocated (both kinds), back,
// forward and on-order quantities, in inspection, average sales, the
// movement totals of the month and the year, the month sales, the period
// demand, issues and issue values (period_slots of each), batches
// received, lowest level and the activity count; the reserved and project
// reserved quantities of the extension (and with inspection_counts the
// DA0199 counts); the dates last issued, last checked and due and the
// activity text become blanks. Costs and alternatives as the rules say.
void st_copy_reset(stock_row& row, stock_x& x, const st_copy_rules& rules);

// ---------------------------------------------------------------- pages and EAN codes

// Writes every technical description page of source_key (22 characters)
// in the open pages table (sttech.m or atech.m) as a page of new_key
// with the same number. A page that cannot be written is told
// ("tech_write" with its key) when show is set, and the copy goes on.
// -1 when every page was written, else 0 (errcode: the failed write).
int repro_techdesc(int handle, const char* source_key, const char* new_key, bool show);

// Gives the product of to_key the EAN codes of from_key (stock keys of 22
// characters), type by type (receipt, stock, consumer, despatch): a code
// the target lacks is written, one that differs replaced, one the source
// lacks removed. Only with EAN codes in use (DA0658). -1 when every row
// was brought in line, else 0.
int st_ean_copy(const char* from_key, const char* to_key);

// ---------------------------------------------------------------- stock record maintenance

// The reproduction keys of stock record maintenance (key 4 or 8) for the
// record of the state: saves the record first (a family-level record is
// asked first what F8 is to do, and F1 there leaves it unsaved), then
// reproduces it. Returns 0 when nothing was saved, 1 when the record was
// saved, -1 when its save failed (the transaction is then aborted). The
// state's recall key holds the last new key written.
int st_reproduce(stkcr_state& st, int key);

// F4: the record (already saved) into the warehouses the clerk types, and
// with F8 for a family-level record its whole family.
void wrepro_in_new_wh(stkcr_state& st);
// F8 after the choice: plain (the clerk types the new product codes) or,
// with family set, the creation of a family of sizes and colours.
void repro_in_same_wh(stkcr_state& st, bool family);

// Reproduces the record of the state under new_key (22 characters,
// blank-padded), with the bsstockext.m master flag 'N' when master_no is
// set; quiet leaves out the per-product pop-ups. True when the new record
// was written.
bool repro_stock(stkcr_state& st, const char* new_key, bool quiet, bool master_no);
