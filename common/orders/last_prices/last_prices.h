// The prices at which each product was last sold to each customer
// (oplastpr.m): kept for every despatched product or bundle line while
// system key OPLASTPR reads YES, as many per customer and product as the
// customer product record (opcustin.m) asks, the oldest dropped first; and
// their browse beside the price field of line entry.
//
// Headers are ophead.m rows (1059 bytes), lines opdet.m rows (899 bytes).
#pragma once
#include <cstddef>

constexpr int LAST_PRICE_ROW = 143;

// True when OPLASTPR reads YES.
bool last_price_enabled();

// Keeps the last price of one despatched order line: creates the row of
// the line key, or updates it when the line was despatched before. Only
// product and bundle lines of pairs whose customer product record asks for
// prices. Always 1; errcode: the status of the last call.
int last_price_update(const char* header, const char* line);

// Reads the customer product record of the pair locked into custinf_row
// (128 bytes), pacing the wait with "record_locked"; a missing record is
// made by the automatic add and read again. True when it asks for prices
// (the record then stays locked); false when it asks for none or cannot be
// made.
bool last_price_custinf_check(char* custinf_row, const char* customer, const char* product);

// Reads the last-price row of the line's key locked into row, pacing the
// wait with "record_locked" (customer and product). True when found.
bool last_price_read_locked(const char* customer, const char* line, char* row);

// Fills row from the header and line and writes it (create) or rewrites it
// (the row read locked). On create, a full count on custinf_row drops the
// oldest row of the pair first. True when written.
bool last_price_fill(const char* header, const char* line, char* row, char* custinf_row, bool create);

// Erases the oldest row of the pair (product 20 and customer 8 characters
// in product_customer). True when one was erased.
bool last_price_drop_oldest(const char* product_customer);

// Browses the rows of a customer and product from the oldest; nothing can
// be chosen. The last key.
int last_price_browse(const char* customer, const char* product, int decimals);

// The selector and the two computed columns of the browse.
int last_price_browse_select(const char* row);
int last_price_time_text(char* text, size_t size, const char* row);
int last_price_discount_text(char* text, size_t size, const char* row);

// The price type of a line: "V" value discount or list price, "S" special
// price, "P" percent discount.
char price_type_code(const char* line);
