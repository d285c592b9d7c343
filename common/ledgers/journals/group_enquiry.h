// The transaction group enquiry: the nominal transactions written by one
// posting (one transaction group), or those of one transaction reference,
// page by page in base, reporting or transaction amounts, with the texts
// and disputes of journal lines (DA0583) and a print of the group.
#pragma once

#include <string>
#include <vector>

struct nltran_row;

// The amounts an enquiry shows, in the order F11 cycles them.
enum nl_group_view : int { NL_VIEW_BASE = 0, NL_VIEW_REPORTING = 1, NL_VIEW_TRANSACTION = 2 };

// Runs the enquiry for a transaction group (10 characters) and, when not
// blank, one transaction reference within it; with a blank group, the
// transactions of the reference. None found: "no_trans_for_gr".
void nl_group_enquiry(const char* group, const char* reference);

// The transactions selected as the enquiry selects them, in key order,
// into rows (when given); *count their number, *first_group the group of
// the first (when given). True when there is at least one.
bool nl_group_count(const char* group, const char* reference, int* count, std::vector<nltran_row>* rows,
                    std::string* first_group);

// The amount text of a transaction for a view ("%20.*f" of its absolute
// value at the decimals of the view's currency) and in *side "DEBIT" for a
// positive amount, else "CREDIT". account_currency is the posting code's
// account currency (for the reporting view).
std::string nl_group_amount_text(int view, const nltran_row& row, const char* account_currency, std::string* side);

// The account currency (3 characters) of a posting code's nlmast.m row,
// "" when the code is missing.
std::string nl_account_currency_of(const char* code);
