/*
 * Checks the inter-entity fields of a journal page and fills in those that follow from others.
 * ie_details_check runs its tests in a fixed order and stops at the first failure. A failing test
 * leaves the field's name in g_field, which ie_check_field hands out, and returns 0; most failures
 * also send a message, to the run log in batch and to a popup otherwise. The date helpers turn the
 * journal's year kind and period into a closing day and test today against a window around it. The
 * two flag functions stand apart from this and only look up transaction settings.
 */
#include "common/postings/inter_entity/ie_journal_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/inter_entity/ie_companies.h"
#include "common/postings/inter_entity/ie_links.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/screens/transaction_types/trans_ini.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/services/using.h"
#include "tables/inter_entity.h"

namespace {

// Shared by all checks and overwritten by the next one, so the pointer from ie_check_field must be
// used or copied before another check runs.
std::string g_field;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Clears the whole field first, so no bytes of a longer old value remain, and keeps at most width
// - 1 characters so that the field ends in a zero.
void set3(char* field, size_t width, const std::string& value) {
    std::memset(field, 0, width);
    std::snprintf(field, width, "%s", value.c_str());
}

// The key is exactly three characters, cut or padded with blanks: "A" is looked up as "A" and two
// blanks.
bool read_company(const std::string& code, iecodet_row* row) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
    return FileRead(IE_FILE_COMPANIES, 1, 'D', 1, key, 0, row, 0) && errcode >= 0;
}

// Reports a failed check on its field.
int fail(int batch, const char* field, const std::string& key, const std::vector<std::string>& args) {
    // The field is set before the message goes out, and the result is 0 so that a caller can
    // return the call directly.
    g_field = field;
    if (batch)
        printlog(fmsg_list(key, args));
    else
        fpopmsg_list(key, args);
    return 0;
}

// A company field: it must name a real company.
bool real_company(int batch, const char* field, const std::string& code) {
    iecodet_row row{};
    if (!read_company(code, &row)) return fail(batch, field, "ie_invalid_comp", {code}), false;
    if (row.pseudo_co_ind[0] == 'Y' || row.pseudo_co_ind[0] == 'y')
        return fail(batch, field, "ie_musnt_be_pseudo", {code}), false;
    return true;
}

// An empty name passes. On failure the field is set to "short_name" whichever name was tested, so
// a caller testing another field must set g_field again afterwards.
bool short_name_ok(int batch, const std::string& name) {
    if (name.empty()) return true;
    if (trans_ini_method(name.c_str(), "IE", batch ? 0 : 1)) return true;
    g_field = "short_name";
    if (batch) printlog(fmsg("ie_tsn_error", name));
    return false;
}

std::string two(int n) {
    char t[8];
    std::snprintf(t, sizeof t, "%02d", n);
    return t;
}

// The last day of a period: the day before the next period starts.
long period_last_day(const std::string& period, const std::string& year) {
    // The next period may lie in the next year, so its year comes back from the calendar too. The
    // result is a day number; 0 means that the calendar gave no answer.
    char next_year[3] = {}, next_period[3] = {}, start[9] = {};
    if (!cal_next_period(period.c_str(), year.c_str(), next_year, next_period, "")) return 0;
    if (!cal_period_start(next_period, next_year, start, "")) return 0;
    const long day = valdat(start);
    return day > 0 ? day - 1 : 0;
}

}  // namespace

const char* ie_check_field() { return g_field.c_str(); }

long ie_period_end_day(const char* kind, const char* period) {
    const std::string year4(field_text(syskey_nlyear(), 4));
    const std::string nl_year(rtrim(year4));
    const std::string nl_period(rtrim(field_text(syskey_value("NLPERIOD"), 2)));
    const char k = kind && kind[0] ? kind[0] : ' ';
    const int y = std::atoi(nl_year.c_str());
    std::string year, per;
    // Blank, 'O' and 'B' stay in the current year, 'A' goes one year back and always takes period
    // 19, and other kinds go one year forward. 'O' then takes period 00 whatever was passed.
    if (k == ' ' || k == 'O') {
        year = nl_year;
    } else if (k == 'A') {
        year = two(year_mod100(y, -1));
        per = "19";
    } else if (k != 'B') {
        year = two(year_mod100(y, 1));
    } else {
        year = nl_year;
    }
    if (k == 'O') per = "00";
    if (per.empty()) {
        per = rtrim(period ? period : "");
        if (per.empty()) per = nl_period;
    }
    if (year.size() < 2) year = two(std::atoi(year.c_str()));
    // The calendar is asked with two digits, so period "5" becomes "05".
    if (per.size() < 2) per = two(std::atoi(per.c_str()));
    const long journal_end = period_last_day(per, year);
    const long current_end = period_last_day(nl_period.size() < 2 ? two(std::atoi(nl_period.c_str())) : nl_period,
                                             nl_year.size() < 2 ? two(y) : nl_year);
    // A journal period ending after the current one gives 0, which ie_details_check takes as no
    // window to test.
    if (current_end < journal_end) return 0;
    return journal_end;
}

int ie_period_window_ok(const char* source, const char* target, const char* short_name, const char* status,
                        long day) {
    trans_settings s{};
    ie_trans_settings(&s, short_name, source, target);
    const bool target_side = status && status[0] == 'T';
    std::string days(rtrim(target_side ? s.tgt_journal : s.src_journal));
    const std::string cutoff(rtrim(target_side ? s.tgt_jrn_time : s.src_jrn_time));
    // The settings of the transaction type come before the system key. With neither filled there
    // is no limit and the check passes.
    if (days.empty()) days = rtrim(syskey_value(target_side ? "NLTWINDOW" : "NLSWINDOW"));
    if (days.empty()) return -1;
    int window = std::atoi(days.c_str());
    if (window > 25) window = 25;
    if (window < -25) window = -25;
    // With a period end of day 1000 and a window of 5, days up to 1004 pass, day 1005 passes until
    // the cutoff time, and day 1006 fails. A window of 30 counts as 25, and a negative one closes
    // before the period ends.
    const long limit = day + window;
    const long now_day = today();
    if (now_day > limit) return 0;
    if (now_day == limit && !cutoff.empty()) {
        int h = 0, m = 0;
        if (std::sscanf(cutoff.c_str(), "%d:%d", &h, &m) == 2) {
            const long now_seconds = systimn(eff_time());
            // The cutoff second itself still passes: "17:30" is 63000, so only 63001 and later
            // fail. A cutoff that does not read as hours and minutes is ignored.
            if (h * 3600L + m * 60L < now_seconds) return 0;
        }
    }
    return -1;
}

// Yields -1 for yes, and only for status 'T'; ie_tsn_flag_y has no such status test. Both compare
// with a lower-case letter.
int ie_tsn_flag_n(const nljrn_x* x) {
    if (x->ie_status[0] != 'T' || text(x->short_name, sizeof x->short_name).empty()) return 0;
    trans_settings s{};
    ie_trans_settings(&s, x->short_name, x->orig_source_co, x->orig_target_co);
    return s.target_proj[0] == 'n' ? -1 : 0;
}

int ie_tsn_flag_y(const nljrn_x* x) {
    if (text(x->short_name, sizeof x->short_name).empty()) return 0;
    trans_settings s{};
    ie_trans_settings(&s, x->short_name, x->orig_source_co, x->orig_target_co);
    return s.target_proj[0] == 'y' ? -1 : 0;
}

int ie_details_check(nljrn_record* page, nljrn_x* x, int batch) {
    app_context_scope app("ie", "ie_details", 0);
    g_field.clear();
    const char status = x->ie_status[0] ? x->ie_status[0] : 'S';
    std::string target = text(x->orig_target_co, sizeof x->orig_target_co);
    std::string source = text(x->orig_source_co, sizeof x->orig_source_co);
    const std::string iec = text(x->iec_co, sizeof x->iec_co);
    const std::string short_name = text(x->short_name, sizeof x->short_name);
    const std::string target_tsn = text(x->target_tsn, sizeof x->target_tsn);
    const char phantom_ind = x->phantom_ind[0];
    const std::string phantom = text(x->phantom_co, sizeof x->phantom_co);

    // The default source is written back to x at once, so it stays there even when a later check
    // fails.
    if (status == 'S' && source.empty() && !target.empty()) {
        char own[4] = {};
        if (!ie_company_of_dir(own))
            return fail(batch, "orig_source_co", "ie_no_def_source", {std::string(rtrim(_wdname))});
        source = rtrim(own);
        set3(x->orig_source_co, sizeof x->orig_source_co, source);
    }
    if (page->year_indicator[0] == 'O' && !target.empty()) return fail(batch, "orig_target_co", "ie_opening_bal", {});
    if (!target.empty() && !real_company(batch, "orig_target_co", target)) return 0;
    if (!target.empty() || !source.empty()) {
        if (!real_company(batch, "orig_source_co", source)) return 0;
        iecodet_row row{};
        // real_company keeps its row to itself, so the row is read again for the directory test.
        read_company(source, &row);
        if (status == 'S' && text(row.wd_co, sizeof row.wd_co) != rtrim(field_text(_wdname, 8)))
            return fail(batch, "orig_source_co", "ie_source_not_in_c2", {source});
    }
    if (!iec.empty() && !real_company(batch, "iec_co", iec)) return 0;
    if (!short_name_ok(batch, short_name)) return 0;
    if (!short_name_ok(batch, target_tsn)) {
        // Replaces the "short_name" that short_name_ok has just set.
        g_field = "target_tsn";
        return 0;
    }
    if (using_ie_da0582() && !target.empty()) {
        const std::string period(rtrim(field_text(page->posting_period, sizeof page->posting_period)));
        const std::string kind(1, page->year_indicator[0] ? page->year_indicator[0] : ' ');
        const long day = ie_period_end_day(kind.c_str(), period.c_str());
        const std::string st(1, status);
        if (day && !ie_period_window_ok(source.c_str(), target.c_str(), short_name.c_str(), st.c_str(), day))
            return fail(batch, "short_name", "invalid_period", {});
    }
    // 'Y' needs a target and no iec_co, while phantom_co may stay empty. 'N' allows no phantom_co.
    // Other values are not tested.
    if (phantom_ind == 'Y') {
        if (target.empty()) return fail(batch, "phantom_ind", "ie_only_phantom", {});
        if (!iec.empty()) return fail(batch, "iec_co", "phantom_ind_Y", {});
        if (!phantom.empty() && !real_company(batch, "phantom_co", phantom)) return 0;
    } else if (phantom_ind == 'N' && !phantom.empty()) {
        return fail(batch, "phantom_co", "phantom_ind_N", {});
    }
    if (!target.empty()) {
        const std::string route(1, status);
        // Status 'C' uses target_tsn even when it is empty; other statuses fall back to
        // short_name.
        const std::string type = (status == 'C' || !target_tsn.empty()) ? target_tsn : short_name;
        if (!ie_company_link(route.c_str(), type.c_str(), source.c_str(), target.c_str(), iec.c_str(), x->mapping_co,
                             x->account_map, x->period_map, x->expense_map, x->iec_short_name, 1, 1)) {
            // For 'T' and 'R' the message names the target before the source.
            if (status == 'T' || status == 'R')
                return fail(batch, "orig_target_co", "ie_co_to_co_error", {target, source, iec});
            return fail(batch, "orig_target_co", "ie_co_to_co_error", {source, target, iec});
        }
    }
    // Equal companies only bring a warning; the check goes on.
    if (status == 'S' && !source.empty() && source == target && !batch) fpopmsg("ie_same_source_targ");
    // The account type comes from the company on the other side: the target for 'S' and 'R',
    // otherwise the source. If that row cannot be read, the old value stays and the check still
    // passes.
    iecodet_row row{};
    if (read_company((status == 'S' || status == 'R') ? target : source, &row))
        set3(x->account_type, sizeof x->account_type, text(row.account_type, sizeof row.account_type));
    return 1;
}
