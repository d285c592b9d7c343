/*
 * Turns one balance entry into five pop-up lists, the single balances first and then four period
 * arrays that show_periods copies and lays out in lines of fixed6 numbers, without changing the
 * entry.
 */
#include "common/ledgers/posting/balance_check.h"

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/posting/balance_lists.h"
#include "platform/base/messages.h"
#include "platform/screen/popups.h"

namespace {

// Must divide NL_PERIODS, because the inner loop of show_periods checks only the end of its own
// line; 18 periods give 6 lines.
constexpr int kPerLine = 3;

// "%f" of value, "." as the decimal point in any locale.
std::string fixed6(double value) {
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that is 317 characters, so to_chars has room for any value.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, r.ptr);
}

// values: the 18 doubles of a period array of the (packed) entry.
void show_periods(const char* heading, const void* values) {
    double v[NL_PERIODS];
    std::memcpy(v, values, sizeof v);
    std::vector<std::string> lines{fmsg(heading)};
    for (int i = 0; i < NL_PERIODS; i += kPerLine) {
        std::string line;
        for (int j = i; j < i + kPerLine; ++j) line += fixed6(v[j]) + " ";
        lines.push_back(line);
    }
    poplist(lines);
}

}  // namespace

void nl_list_check(const nl_balance_entry& entry, const char* title) {
    poplist({fmsg("nl_list_check", title ? title : ""), fixed6(entry.opening_year_bal),
             fixed6(entry.current_balance), fixed6(entry.prev_year_adj), fixed6(entry.open_year_bal_rep),
             fixed6(entry.current_bal_rep), fixed6(entry.open_per_bal),
             fixed6(entry.open_per_bal_rep) + " " + fixed6(entry.prev_adj_rep)});
    show_periods("nlfumov_for", entry.futr_year_rep);
    show_periods("nlfumove", entry.futr_year_moveme);
    show_periods("nlmove", entry.period_actual);
    show_periods("nlmove_for", entry.period_actual_re);
}
