// Posting codes made from their parts: a posting code that is valid by its
// cost centre and account but has no nlmast.m row yet is created from the
// two rows when the site allows automatic creation (NLAUTO), together with
// every missing parent code of the structure, and recorded in the nominal
// master audit (nlamast.m) when NLAUDTRAIL is on.
#pragma once

struct nl_valid_context;

// The writer of one audit entry of a posting code: the open nlamast.m
// handle, the nlmast.m row, the table number the change concerns, the post
// type and the audit type ("c" for a created code). Its status, negative
// when the entry was not written.
using nlmst_audit_print_fn = int (*)(int audit_handle, const void* row, int table_number, const char* post_type,
                                     const char* audit_type);
// Registers the audit writer (null: none). Without one an audit entry is
// not written; the run log says so, once per code.
void nl_set_audit_print(nlmst_audit_print_fn writer);

// Builds into record (1192 bytes, cleared first) the nlmast.m row of code
// made from its cost centre (cost_row, 244 bytes; null for a code without
// one) and its account (account_row, 1190 bytes): the account's type,
// flags, fields and suspended flag, its access code, the code, the two
// descriptions joined (the account's alone without a cost centre), and the
// three-character field of the cost centre (of the account without one).
// With full set the code's five elements and three blank fields are filled
// in too, as a created row has them. Amounts stay zero.
void nl_master_from_parts(const char* code, const void* cost_row, const void* account_row, void* record, int full);

// May the missing posting code be created automatically from its cost
// centre (the first cost_length characters) and account (account_length
// characters from two places after it)? 0 yes; -1 automatic creation off
// (NLAUTO not YES) or no cost-centre length; -2 cost centre or account
// missing; -3 one of them does not allow creation; -4 no access to the
// account; -5 no access to the cost centre. The rows read are left in
// cost_row (244 bytes) and account_row (1190 bytes), read through the
// context's handles.
int nl_auto_access(const char* code, int cost_length, int account_length, void* cost_row, void* account_row,
                   const nl_valid_context* context);

// Creates the posting code from the two rows in the nominal tables of
// directory (NLFILESDD), then each missing parent code of the structure
// (segment_lengths, five), each parent from the cost centre and account of
// its own first characters; a cost_length below 1 means codes without
// cost centre. With NLAUDTRAIL "YES" (any case) and nlamast.m open, each
// created row gets an audit entry of type "c". All writes run in the
// caller's transaction (one of its own when none is open); a row already
// present (DUPLICATE) counts as written. 0 when every row is there, else
// the failing status (the transaction is then aborted); also in errcode.
// A code that is not a posting code (over 16 characters, or another
// character than a letter, digit or '-') is refused with -1 before any
// read.
int nl_audit_generate(const char* code, const char* directory, const void* cost_row, const void* account_row,
                      int cost_length, int account_length, const int* segment_lengths);

// The posting code in the nominal tables of directory, created when it is
// missing and may be created automatically (nl_auto_access, then
// nl_audit_generate). 0 with the account currency (4 bytes: the code's own,
// or for a created code the cost centre's, or the account's without a
// cost centre) in currency; -1 when the code is not there and could not
// be created, or a write failed. errcode: the last status.
int nl_code_lookup_auto(const char* code, int cost_length, int account_length, const int* segment_lengths,
                        const char* directory, char* currency);
