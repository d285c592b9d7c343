// The stock document locks: rows of stlock.m (in the stock directory, 12
// bytes, one unique key of 10 characters) that hold a document in work,
// such as a new goods-in transaction or a stock-take card in the print
// run. Other programs test the row, never its record lock, so a row holds
// its document between processes for as long as it exists.
//
// A row this process took is erased again by st_doc_lock_release, and by
// the finish handler at any end of the program that comes first: a fatal
// end first aborts the open transaction (which may hold the erase), then
// erases the rows. Only a killed process leaves its rows behind, until
// they are cleared.
#pragma once

// Opens stlock.m of the stock directory (making it when it is missing):
// the handle, or the negative status of the open.
int st_doc_lock_open();

// Takes the row of key (its first 10 characters, blank-padded): 0 when the
// row was missing and is now written and held by this process; 1 when the
// row exists already (left unchanged); a negative status when it could not
// be read or written (nothing held). Call it outside a transaction so that
// the row is seen at once by the others.
int st_doc_lock_take(int handle, const char* key);

// 1 when the row of key exists, 0 when not, a negative status when the
// table cannot be read.
int st_doc_lock_test(int handle, const char* key);

// Erases the row of key when it exists; 0, or the negative status of a
// failed erase. The row no longer counts as this process's.
int st_doc_lock_release(int handle, const char* key);
