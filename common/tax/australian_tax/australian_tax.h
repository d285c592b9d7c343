// The Australian sales tax basis of a product: one row per stock key in
// stockaus.m, kept in a cached row that the stock record program reads,
// edits on its form and writes back with the record. A tax basis is a
// letter ('S' selling value, 'C' cost, 'W' wholesale price), optionally
// followed by a sign and a whole percentage ("C+10", "W-5"); blank means
// no basis.
#pragma once

// Modes of aus_stock_tax.
constexpr int AUS_GET = 0;     // the basis of the key (read on first use or a new key)
constexpr int AUS_SET = 1;     // sets the cached row's basis to the text
constexpr int AUS_BIND = 2;    // binds the form field "tax_basis" ("S5") as field number
constexpr int AUS_ADD = 3;     // writes the cached row under the key unless it exists
constexpr int AUS_SAVE = 4;    // rewrites the key's row, or writes it when missing
constexpr int AUS_DELETE = 5;  // erases the key's row when it exists

// The tax-basis row of the stock key (22 characters, "%-2.2s%-20.20s"):
// returns the cached basis text (a buffer of the unit, 6 bytes, blank for
// a missing row) after the mode's action. The row is read again (with
// lock) for a new key and by modes 3 to 5; a missing row reads as a blank
// basis. A row held by another process is waited for (a second a try,
// bounded) and never taken for missing: when it stays held its
// basis is not changed and modes 3 to 5 write nothing. errcode holds the
// status of the last table call (LOCKED, or the write's status); the
// result of a write is aus_stock_tax_failed().
const char* aus_stock_tax(const char* stock_key, int mode, const char* text, int field_number);
// True when the last write, rewrite or erase of aus_stock_tax failed.
bool aus_stock_tax_failed();

// A parsed tax basis: the letter (' ' for none) and the percentage.
struct aus_tax_basis {
    char letter = ' ';
    double percent = 0;
};
// -1 when the text is a tax basis (blank included), filling basis; 0
// otherwise. errcode is not touched.
int aus_tax_basis_parse(aus_tax_basis* basis, const char* text);
// -1 when the text is a tax basis, else 0.
int aus_tax_basis_valid(const char* text);
