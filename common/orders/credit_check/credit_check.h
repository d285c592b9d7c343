// The customer credit check of the sales ledger: whether a customer may be
// given more goods on credit, from the credit limit (converted to base
// currency), the open sales-ledger items and the oldest overdue invoice.
#pragma once

struct slitem_row;

// Result codes of sl_credit_check.
constexpr int SL_CREDIT_OK = 0;
constexpr int SL_CREDIT_OVER_LIMIT = 1;
constexpr int SL_CREDIT_OVERDUE = 2;
constexpr int SL_CREDIT_NO_CUSTOMER = 99;
constexpr int SL_CREDIT_ALWAYS_STOP = -1;

// Checks the credit of customer (or, with OPSTATORD YES, of the statement
// customer when one is given) for a new document of new_amount. Result: 0
// within credit (always for a limit of -2.0), -1 for a limit of -1.0, 1
// when the open balance plus new_amount (plus the outstanding order value
// less order_deduction, with OPOUTORD YES) exceeds a positive limit, 2 when
// an invoice is older than SLCREDDAYS days, 99 when the customer is missing
// ("no_customer" shown). outstanding_out (may be null) receives the open
// balance counted. A read error on the items other than their end stops
// the check as 2 with "credit_item_read_error". errcode: the last table
// call's status.
int sl_credit_check(const char* customer, const char* statement_customer, double new_amount, double* outstanding_out,
                    double order_deduction);

// The limit converted from currency to base currency; unchanged when
// currency is blank or no rate is found ("rate_missing" shown then).
double sl_credit_limit_base(double limit, const char* currency);

// Keeper of the oldest overdue item: mode 0 clears it; mode 2 offers an
// item (date as day number, 10-character reference) and keeps it when none
// is kept or its date is earlier; mode 1 hands the kept date and reference
// (11 bytes) back (0 and "" when none). errcode untouched.
void sl_credit_oldest_overdue(int mode, long* date, char* reference);

// The amount that the bills-of-exchange rules count for a compensation
// item on today's date under the customer's compensation rule; a hook
// that the bills-of-exchange services register. With nothing registered a
// compensation item counts its outstanding amount.
using cm_letter_due_amount_fn = double (*)(const slitem_row* item, char rule);
void sl_set_letter_due_amount(cm_letter_due_amount_fn fn);
