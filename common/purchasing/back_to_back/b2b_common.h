// What the two ways of raising back-to-back purchase orders share: the
// purchase order number from POLASTORD, the purchase order header built
// from the supplier and the sales order, the stock row read for update,
// and the working note shown while the orders are raised. Internal to
// common/back_to_back.
#pragma once
#include <cstddef>
#include <string>

struct ophead_row;
struct plsupp_row;
struct pohead_row;
struct stock_row;
struct stock_x;

// The multiple-units mode of a key under stock control (ST_INSTAL YES and
// the key set): -1 for the word of the side (BUY or SELL), 1 for MULTIPLE
// or YES, else 0.
int b2b_multi_units(const char* key, const char* side_word);
// The key's value (trailing blanks cut) into out.
void b2b_key_copy(char* out, size_t size, const char* key);
// A directory key's value with its closing "/", as the services that join
// a table name to it expect.
void b2b_dir_copy(char* out, size_t size, const char* key);

// Takes the next free purchase order number into out (11 bytes, "%06d"
// and four blanks) and stores it in POLASTORD (po_number_value_set): the
// stored number plus one, 999999 followed by 000001, numbers whose header
// is on file passed over. A held key is waited for (a second between
// tries, none under SLEEP). With discrete set the number is taken in a
// discrete transaction of its own. 1 with a number; 0 when the key cannot
// be read or every number is in use (after one cycle), the key then left
// as it was.
int b2b_number_take(char* out, bool discrete);

// Fills a purchase order header for the supplier, as both ways raise it:
// number, supplier codes and address, today's date, the date required,
// currency, MRP flag, company, the supplier's codes, the buyer and the
// delivery address (the sales order's five lines and sixth_line when
// deliver is set; else blanks, or NULs with empty_delivery). The exchange
// rate is left to the caller.
void b2b_header_fill(pohead_row& po, const char* number, const plsupp_row& supplier, const ophead_row& sales,
                     const char* date_required, const char* mrp, const char* buyer, bool deliver,
                     const char* sixth_line, bool empty_delivery);

// Reads the stock row of key (22 characters) with lock and every
// installed extension; while another user holds it the pop-up
// "stock_locked" with the key paces each new try. The status of the read
// (MISSING when there is no such product).
int b2b_stock_read_locked(const char* key, stock_row& stock, stock_x& ext);

// Shows the text of the message key in the key line while the orders are
// raised; an empty key takes it away again.
void b2b_note(const char* key);

// The byte at offset of a packed row (for fields without a column).
inline const char* b2b_at(const void* row, int offset) { return static_cast<const char*>(row) + offset; }
inline char* b2b_at(void* row, int offset) { return static_cast<char*>(row) + offset; }

// Shrinks the number series to 1 .. numbers (tests only; 0 or less, or
// 999999 and more, restore the whole series).
void b2b_number_cycle_set(long numbers);
