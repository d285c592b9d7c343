// The cash history summary: one row of slcashh.m (file 1159, 269 bytes)
// per sales cash item, made from the item's first sub-record (native
// layout of slcash.m) while the currency pair tables are in use (project
// DA0848). The row is filled with the character '0' and the summary's
// fields copied over it: texts up to and with their NUL (the bytes behind
// keep the '0' fill), numbers whole; byte 24 and bytes 125 to 132 keep the
// fill. Its key is the cash record's first 24 characters.
#pragma once

constexpr int SLCASHH_FILE = 1159;
constexpr int SLCASHH_LENGTH = 269;

// The summary row of a cash record (row holds 269 bytes).
void slcashh_build(const void* cash, void* row);

// With DA0848 in use and the cash record's sub-record suffix (the text at
// 24) exactly "/001": writes the summary row in slot 2, or rewrites it when
// its key is on file. Otherwise nothing. errcode: the last table call's.
void slcashh_store(const void* cash);

// With the same two conditions: erases the summary row of the cash record
// when it is on file. errcode: the last table call's.
void slcashh_erase(const void* cash);
