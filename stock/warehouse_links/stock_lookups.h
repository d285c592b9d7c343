// Small look-ups on a stock record and the browse of print templates.
#pragma once

// Browses the print templates of the open table (rows of 110 bytes: the
// template's code, 20 characters, at 0 and its description at 22; key 1)
// from the code on, under the application st/st_prtemplate_browse (the
// caller's comes back). F9 writes the chosen template into code ("%-20.20s";
// 21 bytes). 1 when chosen, else 0.
int st_template_browse(int handle, char* code);

// The description of the stock record of the stock key (its first 22
// characters); "" when the record is missing. A static text overwritten
// by the next call.
const char* st_description(const char* stock_key);

// The quantity decimals of the unit for the product of the stock key: the
// decimals that the unit rules settle for it (with the product's own
// decimals, else STQTYDEC, and the multiple-unit rules when STMULTUNIT is
// YES). STQTYDEC when the record is missing, and after the pop-up
// "bad_units" (the unit) when the unit cannot be used for the product.
int st_unit_decimals(const char* stock_key, const char* unit);

// -1 when the unit may be used for the product of the stock key: its own
// stock unit (or a blank unit) always; another unit when it is a unit of
// the units table (the stock record is not taken as the product of the
// rules then). 0 otherwise, and for a missing stock record. No pop-up.
int st_unit_valid(const char* stock_key, const char* unit);
