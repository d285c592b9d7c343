// The stock document locks: rows of stlock.m (in the stock directory, 12
// bytes, one unique key of 10 characters) that hold a document in work,
// such as a new goods-in transaction or a stock-take card in the print
// run. The process that holds a row keeps it read with a record lock for
// as long as it holds it; a row counts as held while that lock is, so
// that a row left by a process that was killed (or lost its line) holds
// nothing and is taken over by the next taker.
//
// A row this process took is erased again by st_doc_lock_release, and by
// the finish handler at any end of the program that comes first: a fatal
// end first aborts the open transaction (which may hold the erase), then
// erases the rows. A killed process leaves its rows behind, without their
// locks.
#pragma once

// Opens stlock.m of the stock directory (making it when it is missing):
// the handle, or the negative status of the open.
int st_doc_lock_open();

// Takes the row of key (its first 10 characters, blank-padded): 0 when the
// row was missing and is now written and held by this process, or when it
// was left by a process that has ended and is now held by this one (told
// in the run log, the row left as it is); 1 when another live process, or
// this one, holds the row (left unchanged); a negative status when it
// could not be read, written or locked (nothing held). Call it outside a
// transaction so that the row is seen at once by the others.
int st_doc_lock_take(int handle, const char* key);

// 1 when the row of key is held (it exists and its lock is held by a live
// process, or by this one), 0 when not, a negative status when the table
// cannot be read.
int st_doc_lock_test(int handle, const char* key);

// Erases the row of key when it exists and no other live process holds
// it; 0, or the negative status of a failed erase. The row no longer
// counts as this process's.
int st_doc_lock_release(int handle, const char* key);
