// Small helpers of the nominal postings: the group and sequence numbers of
// a nominal transaction row, and the currency record and display formats
// of an amount against the nominal base currency (NLBASECURR).
#pragma once
#include "common/ledgers/currencies/currency_records.h"

// Gives the nltran.m row (403 bytes) its transaction group and sequence
// number. The posting kind is kind's first character when handle is -1;
// otherwise the direct-posting flag of the row's posting code (bytes 2-17)
// read through handle (an open nlmast.m; the code and kind of the last
// call are kept, so a run of rows of one code reads it once; empty for a
// missing code). Kind 'G': a blank g_group (11 bytes) becomes the next
// NLGGROUPNO number and the sequence comes from NLSEQGROUP. Any other
// kind: a blank group (11 bytes) becomes the next NLGROUPNO number,
// g_group is set to it, and the sequence comes from NLSEQUENCE. The row's
// transaction group becomes g_group, its sequence the next number of the
// sequence key (width 10), and the 10 characters after it blanks. 0, or -1
// when a number could not be taken (the row is then left as it was).
// errcode: the last status.
int nl_group_sequence_assign(int handle, char* group, char* g_group, void* row, const char* kind);

// The currency record (112 bytes) of currency (blank: the nominal base
// currency) against the nominal base currency, from the currency table of
// handle (or the currency pair tables where those are in use): its
// operator, decimals and description, with the base currency as its first
// three characters. 1 when found, else 0 and a cleared record.
int nl_currency_record(int handle, const char* currency, currency_rec* record);

// The display of an amount in a currency.
struct nl_money_format {
    char screen_format[12];  // "N20.<decimals>"
    char print_format[12];   // "%20.<decimals>f"
    char op[2];              // the currency's operator against the base currency
    double amount;
    int decimals;
    char type_text[32];      // the currency type's description
};

// Fills format from the currency record of currency (nl_currency_record)
// and the description of the currency type: the screen and print formats
// of the currency's decimals, its operator, the amount and the decimals.
// 1 when the currency was found, else 0 (formats of 0 decimals).
int nl_amount_format(int handle, const char* currency, const char* type, double amount, nl_money_format* format);
