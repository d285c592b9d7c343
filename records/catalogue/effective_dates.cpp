/*
 * Checks effective dates against the periods open for posting and against the rules of a document
 * type, and keeps the last effective date used per type. The period check builds a lower and an
 * upper year-period text from a range such as "2 TO 3" and tests the date's own period against
 * both. The document checks read the type's row in cedoctype.m, which is opened anew for each
 * question; saving rewrites that row under a lock, and the order check later compares against the
 * saved date. The checks answer -1 for accepted and 0 for refused, while saving returns a status.
 */
#include "records/catalogue/effective_dates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "tables/effective_dates.h"

namespace {

constexpr int kRow = sizeof(cedoctype_row);

// cedoctype.m of the common directory, opened for one question.
struct doc_types {
    dbi_handle table;
    explicit doc_types(int mode) {
        std::string path(rtrim(syskey_get("CEFILESDD", "01")));
        if (!path.empty() && path.back() != '/') path += '/';
        path += "cedoctype.m";
        AOpen(path.c_str(), nullptr, mode, table.out(), 1, 0);
    }
    int handle() const { return table.get(); }

    // The type's row (all zero bytes when it has none), with lock when
    // asked. The read status.
    int read(const char* type, cedoctype_row& row, bool lock) {
        // Cleared before the read and again after a failed one, so callers may test the row's
        // fields without looking at the status.
        std::memset(&row, 0, sizeof row);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%.3s", type ? type : "");
        if (handle() < 0) return errcode = handle();
        const int status = lock ? read_locked_waiting(handle(), key, &row, kRow, key, false)
                                : ARead(handle(), DBI_EQUAL, key, 1, 0, &row, kRow);
        if (status < 0) std::memset(&row, 0, sizeof row);
        return errcode = status;
    }
};

std::string two(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Year first, then period, each cut or blank-padded to two characters: "24" and "03" give "2403".
std::string yypp(const char* year, const char* period) {
    char text[8];
    std::snprintf(text, sizeof text, "%-2.2s%-2.2s", year ? year : "", period ? period : "");
    return text;
}

bool is_current(const std::string& word) { return word == "CURRENT"; }

// The nominal ledger's warning for a date in a period already behind.
// False when the user chose to enter the date again.
bool nominal_period_warning(bool nl, const char* date_period, const char* date_year) {
    if (!nl || !syskey_yes("NLPERWARN", "00")) return true;
    const int nl_year = year_fix(std::atoi(syskey_get("NLYEAR", "00")));
    if (nl_year < year_fix(std::atoi(date_year))) return true;
    if (std::atoi(syskey_get("NLPERIOD", "00")) <= std::atoi(date_period)) return true;
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("prev_nl_period"), fmsg("f1_reenter_f9_nxtyr")});
    // Puts the allowed keys back, so the F1/F9 restriction does not reach later input.
    allowkey({0});
    return key != 1;
}

}  // namespace

int effdate_validate(bool nl, const char* range, const char* period, const char* year, const char* date_period,
                     const char* date_year) {
    if (!nominal_period_warning(nl, date_period, date_year)) return 0;
    std::string lower = yypp(year, period);
    // An empty range leaves both bounds at the current period, so only a date in that very period
    // passes.
    std::string upper = lower;
    std::vector<std::string> words;
    {
        std::istringstream in(range ? range : "");
        // At most three words are kept. The first sets the periods back and the third the periods
        // ahead; the middle one is not looked at.
        std::string w;
        while (words.size() < 3 && in >> w) words.push_back(w);
    }
    if (!words.empty()) {
        char last_text[3] = "";
        if (!cal_last_period_dflt(year, last_text)) {
            fpopmsg("no_lastperiod");
            return 0;
        }
        const int last = std::atoi(last_text);
        const int current_year = std::atoi(year);
        const int current_period = std::atoi(period);
        const std::string first = words[0];
        const std::string third = words.size() > 2 ? words[2] : "";
        if (!is_current(third)) {
            // The sign is ignored, and a missing or non-numeric word counts as 0, which leaves the
            // upper bound at the current period.
            const int steps = std::abs(std::atoi(third.c_str()));
            const int year_after = year_mod100(current_year, 1);
            const int nl_year_after = year_mod100(std::atoi(syskey_get("NLYEAR", "00")), 1);
            int p = current_period, y = current_year;
            bool bounded = false;
            // Walks one period at a time to cross the year end. From year 24, period 11, with 12
            // periods, 3 steps give 12, then 01 and 02 of year 25: "2502". The walk stops at the
            // last period of the following year, or for the nominal ledger at the end of the year
            // after NLYEAR if that is met first.
            for (int i = 0; i < steps && !bounded; ++i) {
                if (++p <= last) continue;
                if (y == year_after || (nl && y == nl_year_after)) {
                    upper = two(y) + two(last);
                    bounded = true;
                } else {
                    p = 1;
                    y = year_mod100(y, 1);
                }
            }
            if (!bounded) upper = two(y) + two(p);
        }
        if (!is_current(first)) {
            // The lower bound never leaves the current year: period 3 with 5 periods back gives
            // -2, which becomes "01".
            const int p = current_period - std::abs(std::atoi(first.c_str()));
            lower = yypp(year, p < 1 ? "01" : two(p).c_str());
        }
    }
    if (period_compare(lower.c_str(), upper.c_str()) > 0) {
        fpopmsg("invalid_xxPOSTyy");
        return 0;
    }
    const std::string date = yypp(date_year, date_period);
    if (period_compare(date.c_str(), upper.c_str()) > 0 || period_compare(date.c_str(), lower.c_str()) < 0) {
        fpopmsg("allowed_range", lower, upper);
        return 0;
    }
    return -1;
}

int effdate_check_doc(const char* effective, const char* document, const char* type, int messages) {
    cedoctype_row row;
    doc_types(0).read(type, row, false);
    if (date_order(effective, document) >= 0) return -1;
    // '3' accepts an earlier effective date silently, '2' accepts it with the message, and
    // anything else refuses it. A type without a row has a zero byte here and is therefore
    // refused.
    const char policy = row.eff_before_doc;
    if (policy != '3' && messages) fpopmsg("eff_lt_doc");
    return policy == '3' || policy == '2' ? -1 : 0;
}

int effdate_check_order(const char* effective, const char* type) {
    cedoctype_row row;
    doc_types(0).read(type, row, false);
    // A type with no row or no saved date has nothing to be out of order with, so any date is
    // accepted.
    const std::string last(trim(field_text(row.last_eff_date)));
    if (!last.empty() && date_order(effective, last.c_str()) < 0) {
        fpopmsg("eff_out_of_order");
        return 0;
    }
    return -1;
}

int effdate_save_doc(const char* effective, const char* type) {
    if (trim(effective ? effective : "").empty()) return errcode = 0;
    doc_types table(1);
    cedoctype_row row;
    // Read with a lock so that the other fields of an existing row are written back as they stand.
    // MISSING leaves an all-zero row, which is then added as a new one.
    const int found = table.read(type, row, true);
    if (found < 0 && found != MISSING) return errcode = found;  // stayed locked, or no table
    std::snprintf(row.doc_type, sizeof row.doc_type, "%.3s", type ? type : "");
    // Clears the whole field so that nothing of a longer earlier date remains behind the new text.
    std::memset(row.last_eff_date, 0, sizeof row.last_eff_date);
    std::snprintf(row.last_eff_date, sizeof row.last_eff_date, "%.9s", effective);
    const int status =
        found == MISSING ? AWrite(table.handle(), &row, kRow, 0) : ARewrite(table.handle(), &row, kRow, 0);
    dbi_unlock(table.handle(), 0);
    // Set after the unlock, so errcode reports the outcome of the write.
    return errcode = status;
}

// The limit is the size of _ugroup, not of out, so the caller must supply a buffer at least that
// large.
void user_group_get(char* out) { std::snprintf(out, sizeof _ugroup, "%s", _ugroup); }
