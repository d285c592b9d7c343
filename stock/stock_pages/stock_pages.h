// The pages of a stock transaction as goods in and stock transfers enter
// them: ten lines a page of the stock audit trail (goods_in_page), the
// page key, erasing every page of an abandoned transaction, the product
// browse of a warehouse that fills the empty lines of a page, and the
// alternative product of a line. One implementation for both programs.
#pragma once
#include <vector>

#include "stock/goods_in/goods_in_page.h"

// The key of page n of the six-character transaction key (11 bytes).
void st_page_key(char* out, const char* trans, int n);

// Erases every page of the transaction from page 1 on through the audit
// handle, each read with lock ("trans_locked" while another user holds
// it); erased is called with each page key just before its erase (the
// caller erases what hangs on the page). The number of pages erased, or
// a negative status when an erase failed (the pop-up "page_erase_failed"
// shown).
using st_page_erased_fn = void (*)(const char* page_key, void* data);
int st_pages_erase(int audit, const char* trans_key, st_page_erased_fn erased = nullptr, void* data = nullptr);

// The columns of the product browse.
struct st_page_browse_opts {
    const char* warehouse = "";      // the warehouse browsed (2)
    bool free_stock = false;         // a free-stock column (transfers)
    bool all_stock = true;           // with free_stock: also rows with no free stock
    bool split_alloc = false;        // free = physical - allocated quantity (else - queue allocations)
    int qty_dp = 0;                  // decimals of a record without its own
    bool selling_units = false;      // goods in: the selling (else buying) unit column
    bool buying_units = false;
    bool costs = false;              // standard and current cost columns
    int value_dp = 2;
    bool bin = false;                // the standard bin column
};

// The browse of stock.m over the warehouse; the clerk may mark one row for
// each line in lines (line indexes of the page, in order). With F9 each
// marked product goes into the next of those lines (product only; the
// caller checks the line) and the answer is the number placed; any other
// end leaves the page as it was and answers -1.
int st_page_product_browse(int stock_handle, const st_page_browse_opts& opts, goods_in_page& page,
                           const std::vector<int>& lines);

// The alternatives of the product of line k in the warehouse (application
// app of module st): the product chosen replaces the line's, which must
// lie in the same warehouse (wh_error, with the line number, otherwise,
// and the search runs again). A product missing from the warehouse gives
// "prod_not_on_file"; an empty line rings the bell. True when the line's
// product changed.
bool st_page_alt_line(int stock_handle, const char* app, const char* warehouse, const char* wh_error,
                      goods_in_page& page, int k);
