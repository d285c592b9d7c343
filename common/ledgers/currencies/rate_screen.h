// The exchange-rate screen of a document's rate record, and the two
// helpers it rests on: checking a rate typed as text against the
// significant digits of its currency pair, and showing a rate with
// exactly those digits.
#pragma once
#include "common/ledgers/currencies/currency_records.h"

// Shows the record in the form "exchange_rates" of ce/currency; with entry
// set the user may change each rate whose fixed indicator is not "Y" (the
// cross rate only when it is not 0). -1 when the rates were accepted (or
// only shown), 0 when the user left with F1. Accepted rates are stored
// into the record, which then counts as set up even after a failed
// set-up. errcode: the status of the form's open.
int curr_rate_screen(rate_record* record, int entry);

// Checks a rate typed as text: 0 valid (rate set), 1 "invalid_rate" (not a
// number), 2 "enter_rate" (zero while zero is not allowed), 3
// "wrong_rate_digits" (a non-zero rate whose count of significant digits
// differs from digits, when digits is not 0). With popup the failure's
// message is shown. errcode is left as it was.
int curr_rate_check(const char* text, double* rate, int digits, int popup, int zero_allowed);

// The rate as text (buffer of 21 bytes): "%-20.*f" with 9 decimals; when
// digits is not 0, cut right after the digits-th significant digit (never
// before the decimal point).
void curr_rate_text(char* buffer, double rate, int digits);
