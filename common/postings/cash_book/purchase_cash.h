// Helpers on the purchase-ledger cash table plcash.m (payments and
// receipts of the purchase ledger, one row per line of a transaction in a
// batch): a read by mode, write, rewrite and unlock by slot, an iterator
// over the rows of one batch, and the opener of the purchase-ledger item
// table plitem.m. The cash book's cheque routines date their cheques by
// these rows.
#pragma once
#include <string>

constexpr int PL_CASH_FILE = 409;
constexpr int PL_CASH_ROW = 1814;

// Reads plcash.m in the slot on key number keyno, with lock or not, by mode
// 'D', 'F', 'L', 'N' or 'P' into buffer (key in and out). Any other mode
// shows the pop-up "invalid read mode", reads nothing, and answers false
// with errcode -1. True when the status is 0 or more.
bool pl_item_read(void* buffer, int lock, int slot, char mode, int keyno, char* key);
bool pl_cash_write(const void* buffer, int slot);
bool pl_cash_rewrite(const void* buffer, int slot);
bool pl_cash_unlock(int slot);

// The batch, account and reference of a plcash.m key (6, 8, 10) and its
// line number (characters 26-28), which it answers.
int pl_cash_key_split(const char* key, std::string& batch, std::string& account, std::string& reference);

// Positions on key (an equal read on key 1 without lock in the slot) and
// keeps the batch (its first 6 characters), the lock flag and the slot.
// Returns -1.
int pl_batch_first(const char* key, int lock, int slot);
// Reads the row after the buffer's key into buffer (key 1, the kept lock
// and slot): 1 when read and of the kept batch, else 0.
int pl_batch_next(void* buffer);

// Opener of plitem.m in PLFILESDD: operation 1 opens it with open mode
// mode, 2 closes it and forgets the handle, 4 sets the handle to mode;
// any operation answers the handle (-1 when none).
int pl_item_file(int operation, int mode);

// The transaction date of a plcash.m row (dd/mm/yy, blanks cut).
std::string pl_cash_date(const void* buffer);
