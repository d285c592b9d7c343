// The working state of one run of the unit conversion maintenance, shared
// by its screens, its row handling and its look-ups.
#pragma once
#include "stock/unit_conversions/unit_conversions.h"
#include "tables/stock_unit_conversions.h"

static_assert(sizeof(stunitp_row) == UCONV_ROW);

constexpr int UCONV_STOCK_KEY = 22;
constexpr int UCONV_UNIT = 6;
constexpr int UCONV_KEY = 36;  // key 1 with the alternative group and a NUL

struct uconv_session {
    uconv_tables tables;
    char from_unit[UCONV_UNIT + 1] = {};
    char warehouse[3] = {};
    char product[21] = {};
    // Stock key, from-unit, to-unit and alternative group
    // ("%-2.2s%-20.20s%-6.6s%-6.6s%-1.1s"); the product look-ups read into it.
    char work_key[UCONV_KEY + 1] = {};
    char to_unit[UCONV_UNIT + 1] = {};
    stunitp_row conv{};     // the conversion, locked while it is edited
    stunitp_row reverse{};  // its reverse as read (when it exists)
    bool is_new = false;
    bool reverse_exists = false;
};

// Opens table by path in the directory of STFILESDD (writable or
// read-only) into *handle. The handle, or the failing status (also in
// errcode).
int uconv_open(const char* table, bool writable, int* handle);

// The stock key of the session's warehouse and product (23 bytes out).
void uconv_stock_key(const uconv_session& s, char* out);

// Checks the to-unit (it exists and is not the from-unit: else
// "invalid_unit") and locks the conversion and its reverse ("record_locked"
// when another user holds either), making the conversion as a row with
// cleared values when it is new. True when both are held.
bool uconv_lock_pair(uconv_session& s);
// Makes the missing conversion of s.conv's key: clears its values, writes
// it and reads it back with lock. True when done; otherwise "write_failed".
bool uconv_create(uconv_session& s);
// Saves the conversion with the values of s.conv and writes or rewrites
// its reverse: 0 when both are saved; 1 after "write_failed" for the
// reverse (the conversion stays saved); -1 after "write_failed" for the
// conversion itself (nothing saved).
int uconv_save(uconv_session& s);
// Erases the conversion and, when it exists, its reverse.
void uconv_erase_pair(uconv_session& s);
// Lets go of both rows.
void uconv_unlock_pair(uconv_session& s);
// The reverse of a conversion row: units exchanged, the same factor,
// operator reversed, breaks exchanged.
stunitp_row uconv_reverse_of(const stunitp_row& row);

// The look-ups of the two screens. The product look-up leaves the chosen
// product in the session (true when the clerk chose with F9); the to-unit
// look-up leaves the chosen unit in s.to_unit (true when chosen).
bool uconv_product_lookup(uconv_session& s);
bool uconv_to_unit_lookup(uconv_session& s);
// The browses behind them; each answers the key that ended it.
int uconv_unit_conv_browse(uconv_session& s);
int uconv_product_conv_browse(uconv_session& s, stunitp_row& chosen);
int uconv_stock_browse(uconv_session& s);
int uconv_unit_browse(uconv_session& s);
