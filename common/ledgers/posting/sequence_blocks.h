// Sequence number blocks: a posting run takes a whole block of numbers
// from a sequence key of sysdir.m under one row lock and numbers its
// documents in memory from the block's start. Also the VAT register
// numbering of a sales invoice posting, the yes/no setter of pending flags
// and the small call-context slots the VAT register writer passes values
// through.
//
// A sequence value is an alphanumeric counter of a fixed width at the
// start of the key's value, advanced by seq_increment (digits and letters
// wrap within their class and carry left).
#pragma once

struct ll_list;

// Reserves n numbers of the key name (width 1 to 31): start_out (width + 1
// bytes) gets the value before the block, end_out (width bytes, NUL-padded
// when shorter, not terminated when full) the value after it. Runs in a
// discrete transaction on a sysdir.m handle of its own; a locked row is
// read again as read_locked_waiting paces it. n of 0 or less touches
// nothing and answers 1. 1 when the block was taken and stored, 0 when a
// status was negative (start_out then unchanged). errcode: the last status.
int seqkey_reserve_block(const char* name, int n, char* start_out, char* end_out, int width);

// The posting engine's blocks on the caller's open sysdir.m handle:
// seq_out and grp_out (11 bytes each) get the values of NLSEQUENCE and
// NLSEQGROUP before blocks of n_transactions and n_groups numbers (width
// 10), or "unused" when that count is 0 or the key could not be taken.
// 1 when every block asked for was stored, else 0; errcode: last status.
int nl_seq_reserve(char* seq_out, char* grp_out, int n_groups, int n_transactions, int sysdir_handle);

// Numbers the VAT register rows named by list (74-byte records, the row
// key from offset 19) from a block of n numbers of key_name (width 6):
// each row's 6-character position field (1 to n) becomes start + position.
// The rows are cevatrg.m (file 224) with the VAT register project, else
// cevatreg.m (file 10), in slot 2. When the key cannot be taken the rows
// keep their position numbers and nothing is rewritten. Answers the
// number of rows that could not be numbered (0 when all were), -1 when the
// block could not be taken; errcode: the last status.
int vat_register_numbers(int n, ll_list* list, int sysdir_handle, const char* key_name);

// Sets the key's value to "YES" (yes non-zero) or "NO" on the caller's
// open sysdir.m handle; a key already holding it is not rewritten. The
// status of the change (0 when nothing was to do), also in errcode;
// negative when the key is missing or the rewrite failed.
int syskey_set_yes_no(const char* name, int sysdir_handle, int yes);

// Call-context slots of the VAT register writer. list_slot_store: op 0
// stores list in slot A, 3 in slot B (answering list), 1 and 4 fetch them;
// other ops answer list. counter_slot: op 0 resets, 1 adds one, others only
// read; the counter. text_slot_store: op 0 keeps a copy of text (at most
// 31 characters), answering text; op 1 the copy; other ops null.
// once_flag: op 0 sets the flag, others read it. arg2_identity answers b.
ll_list* list_slot_store(ll_list* list, int op);
int counter_slot(int op);
const char* text_slot_store(const char* text, int op);
int once_flag(int op);
void* arg2_identity(void* a, void* b, void* c, void* d);
