/*
 * Works out which bin a stock walk takes from and how much, keeping the answer in one state object
 * shared by the whole program. bin_issue_choose must run first, since it sets active, which
 * bin_issue_next and bin_issue_take test. Within the walk bin_issue_take caps a quantity, and
 * bin_issue_taken then lowers what the current bin still has to give.
 */
#include "common/stock/allocation/bin_issue.h"

#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/bin_choice/bin_choice.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

bin_issue_state& bin_issue() {
    static bin_issue_state s;
    return s;
}

bool bin_issue_choose(bin_issue_state& s, const char* order_ref, const stock_row& stock, double qty, int decimals,
                      int alloc_handle, int queue_handle) {
    s.active = false;
    if (!s.switch_on || !s.mode_on || !syskey_yes("STBINISS", "00")) return true;
    const int kept = errcode;
    const int attr = FileOpen(QUEUE_ATTR_FILE, 1);
    const int extension = FileOpen(BIN_EXTENSION_FILE, 1);
    errcode = kept;
    char bin[11] = {};
    double chosen = 0;
    if (!bin_select(0, 0, "", "", "", order_ref, alloc_handle, queue_handle, attr, extension, stock, qty, decimals,
                    &s.list, s.every_line ? 1 : 0, bin, &chosen)) {
        ll_destroy(&s.list);
        return false;
    }
    s.active = true;
    s.current_bin = std::string(rtrim(bin));
    s.current_qty = chosen;
    return true;
}

bool bin_issue_next(bin_issue_state& s) {
    if (!s.active) return false;
    char bin[11] = {};
    double chosen = 0;
    if (bin_select_total(&s.list, bin, &chosen)) {
        s.current_bin = std::string(rtrim(bin));
        s.current_qty = chosen;
        return true;
    }
    // With the mode off, later calls of bin_issue_choose return true without choosing bins until
    // mode_on is set again.
    s.mode_on = false;
    s.active = false;
    ll_destroy(&s.list);
    return false;
}

double bin_issue_take(const bin_issue_state& s, double missing, double free, int decimals) {
    double limit = free;
    // With 10 missing, 8 free and 5 left in the current bin, the limit becomes 5 and 5 is
    // returned.
    if (s.active && pellround(free, decimals) > pellround(s.current_qty, decimals)) limit = s.current_qty;
    return pellround(missing < limit ? missing : limit, decimals);
}

void bin_issue_taken(bin_issue_state& s, double taken) { s.current_qty -= taken; }
