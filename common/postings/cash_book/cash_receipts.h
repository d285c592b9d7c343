// Cash receipts: the record of one payment received from a payer (a
// sales-ledger customer) in a cash-book ("cb") or sales-ledger ("sl") cash
// batch: how it was paid (cash, cheque or card, with their details), its
// number from the source's sequence key, its amount and currency, and the
// payer's name and address as they stood. Kept in cerect.m (CEFILESDD).
//
// A receipt type is classed by its first word: a cheque when CHEQRTYPE
// holds it, else cash when CASHRTYPE holds it, else a card.
#pragma once
#include "tables/cash_book.h"

// The receipt screen "receipt_details" of payer's receipt number (in and
// out: empty takes the next free number of the source). A number of
// another source or batch is refused ("receipt_exists"); one of this batch
// is amended. A new receipt is written (and its number taken) at once; F1
// then removes it again. True when accepted with F9.
bool receipt_entry(const char* source, const char* payer, char* number, const char* default_type, const char* batch,
                   const char* bank, const char* receipt_date, const char* currency, const char* reference,
                   double amount, int decimals, const char* default_name);

// The fields of a receipt checked for its type: 0 when they pass, else the
// number of the field in error (1 receipt type, 2 card number, 3 expiry, 4
// authorisation, 5 cheque number, 6 cheque date) after its pop-up.
int receipt_check(const cerect_row& row);

// The payer's details for confirmation when SLCONFCUST is "YES": true for
// F9; false for F1 or a payer not on file ("payer_not_found"). True at once
// without the key.
bool receipt_payer_confirm(const char* payer);

// The next receipt number of the source (SLLASTRECP/SLFORMRECP for "sl",
// CBLASTRECP/CBFORMRECP otherwise) into number (11 bytes; emptied when the
// sequence fails), shown on the calling screen's number field. Whether a
// number was taken.
bool receipt_next_number(char* number, const char* source);

// Deletes receipts of the source's batch: kind 2 or 4 all of them, 1 those
// of the payer and reference, 3 the payer's receipt number. Waits for a
// receipt another user holds. True.
bool receipt_delete_source(int kind, const char* source, const char* batch, const char* payer,
                           const char* reference, const char* number);

// When slcash.m no longer holds the entry of batch (6), payer (8) and
// reference (10), its receipts go (kind 1 of "sl"). True.
bool receipt_cash_check(const char* batch, const char* payer, const char* reference);

// The decimals of a currency for the amount of a receipt.
int receipt_currency_decimals(const char* currency);

// Marks the receipts of the batch printed, and prints each with the
// distribution of its payment when AUTORECPRT is "YES". True.
bool receipt_print_source(const char* source, const char* batch);
