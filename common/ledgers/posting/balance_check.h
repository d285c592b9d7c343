// A diagnostic display of one entry of a nominal balance list.
#pragma once

struct nl_balance_entry;

// Shows the entry in five pop-up lists, each answered with a key: under
// the heading "nl_list_check" with title, the single balances ("%f" each,
// the opening period reporting balance and the previous adjustment
// reporting on one line); then under "nlfumov_for", "nlfumove", "nlmove"
// and "nlmove_for" the future year reporting movements, future year
// movements, period actuals and reporting period actuals, three to a line.
// Numbers are written with a decimal point whatever the locale.
void nl_list_check(const nl_balance_entry& entry, const char* title);
