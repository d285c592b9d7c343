/*
 * Decides whether a requisition may pass its commitment point by weighing the values on its coding
 * rows against what is left on nominal and project budgets. po_budget_check resets the shared
 * state, reads the settings, opens the tables and walks the coding rows, which are merged into one
 * entry per account, or per project and expense code; the budget figures are read when an entry is
 * created. The nominal check runs first, the project check only if that passes, and both turn the
 * key that closes their form into a pass, a failure or a referral that changes the header. State
 * and entries live at file scope, so one check must end before another begins.
 */
#include "common/purchasing/requisition_budget/requisition_budget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "extensions/purchasing.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"

namespace {

// The period figures are read as this many consecutive 8-byte doubles, so the last budget starts
// at 112 + 17 * 8 = 248.
constexpr int PERIODS = 18;
constexpr size_t BUDGETS_AT = 112;   // nlforc.m: 18 period budgets
constexpr size_t ACTUALS_AT = 272;   // nlmast.m: 18 period amounts
constexpr size_t NLPOCOM_VALUE_AT = 142;
// Used for nlcohis.m and nlcohisg.m alike.
constexpr size_t OSBASEVALUE_AT = 278;
constexpr size_t PRSJ_SPENT_AT = 27;
constexpr size_t PRSJ_COMMIT_AT = 43;
constexpr size_t PRBJ_AMOUNT_AT = 30;
constexpr int PRSJ_FILE = 355;
constexpr int PRBJ_FILE = 359;
constexpr int PRSJG_FILE = 1039;
constexpr size_t GROUP_KEY = 37;     // the rows of one commitment share it

// gl checks accounts only, proj projects only, and both runs the two in turn.
enum class level { gl, proj, both };

// The checks hold indexes into these vectors while their form is up, so nothing may be added or
// removed then.
std::vector<po_budget_entry> entries;
std::vector<po_project_entry> project_entries;

// What one check works with.
struct check_state {
    std::string action;         // POBUDGEXCD
    bool enhanced = false;      // DA0585
    bool current_terms = false; // NLCOMMCURR YES
    bool gross_terms = false;   // NLCOMMGRS YES
    bool cumulative = false;    // POBUDGPRD "CUM"
    // Set only by the nominal check, and only in enhanced mode under PREVENT or WARN. It helps
    // decide whether F9 is offered and whether F9 refers the requisition.
    bool exceeded = false;      // an amount over its available gross
    int commit_year = 0;        // four digits
    int commit_period = 0;
    // A handle of -1 means not open. The reading functions then return zero or false, so a table
    // that cannot be opened counts as holding no amounts.
    int commitments = -1;       // nlcohis.m or nlpocom.m
    // Selects the table behind commitments and also how it is summed: when set, each nlpocom.m row
    // counts; when clear, only the first nlcohis.m row of a group.
    bool requisition_rows = false;
    int gross = -1;             // nlcohisg.m
    int budgets = -1;           // nlforc.m
    int masters = -1;           // nlmast.m
    int projects = -1;          // prbj.m
    int journals = -1;          // prsj.m
    int gross_journals = -1;    // prsjg.m
    int project_codes = -1;     // ponlext.m
    std::string budget_code;
    std::string project_budget_code;
};
check_state state;

// Trailing blanks are trimmed so that the values can be compared with plain words such as
// "PREVENT" or "CUM".
std::string key_text(const char* name, const char* options = "00") {
    return std::string(rtrim(std::string(syskey_get(name, options))));
}

bool is_yes(const char* name) { return syskey_yes(name, "00") != 0; }

// Two-digit years pivot at 70: "26" gives 2026 and "85" gives 1985, while "2026" is returned as it
// is. Comparing two years needs this, because 99 would otherwise sort after 00.
int four_digit_year(const std::string& year) {
    const int y = std::atoi(year.c_str());
    if (year.size() > 2) return y;
    return y < 70 ? 2000 + y : 1900 + y;
}

int open_in(const char* directory, const char* name) {
    std::string path = directory ? directory : "";
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    int handle = -1;
    if (AOpen(path.c_str(), nullptr, 0, &handle, 0, 0) < 0) return -1;
    return handle;
}

// The check's tables stay open across calls until here.
void close_all() {
    // Each handle goes back to -1 once closed, so a second call finds nothing left to close.
    for (int* h : {&state.commitments, &state.gross, &state.budgets, &state.masters, &state.projects, &state.journals,
                   &state.gross_journals, &state.project_codes}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

// Builds a fixed-width key part: short text is filled with blanks, long text is cut and null
// becomes all blanks. The padding keeps account 500 from matching the rows of 5000 when the result
// serves as a prefix. A width must stay below the 64 characters of the buffer.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

// Sums a double at offset of the rows whose key begins with prefix.
double sum_rows(int table, const std::string& prefix, size_t offset, bool first_of_group) {
    if (table < 0) return 0;
    double total = 0;
    char key[96] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    char row[512] = {};
    // A row keyed by the prefix and blanks is found by the positioning
    // read itself.
    bool have = dbi_read(table, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0;
    // When the positioning read misses, the loop starts with DBI_NEXT and so reaches the first key
    // after the bare prefix. The prefix comparison ends the sum at the first foreign row.
    while ((have || dbi_read(table, DBI_NEXT, key, 1, 0, row, sizeof row) >= 0) &&
           std::strncmp(row, prefix.c_str(), prefix.size()) == 0) {
        // Cleared so that the next turn has to fetch a row; left set, the loop would add this one
        // for ever.
        have = false;
        total += field_double(row + offset);
        if (!first_of_group) continue;
        // The later rows of the same commitment are its movements: the
        // first holds what is outstanding.
        std::memcpy(key, row, GROUP_KEY);
        // '~' sorts after letters, digits and blanks in ASCII, so positioning on this key moves
        // past the group and the next DBI_NEXT brings the following one. Of a group holding 150
        // and then -50, only the 150 is added. The result of the read is ignored because just the
        // position matters.
        key[GROUP_KEY] = '~';
        key[GROUP_KEY + 1] = '\0';
        dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    return total;
}

// Adds the leading period amounts of the one row with exactly this key. A missing row gives zero,
// so an account without a budget row is treated as having a budget of zero.
double periods_of(int table, const std::string& key, size_t offset, int periods) {
    if (table < 0) return 0;
    char k[64];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    char row[1200] = {};
    if (dbi_read(table, DBI_EQUAL, k, 1, 0, row, sizeof row) < 0) return 0;
    double total = 0;
    for (int i = 0; i < periods; ++i) total += field_double(row + offset + 8 * static_cast<size_t>(i));
    return total;
}

// Runs once per account, when its entry is created; further coding rows only raise the amount. A
// figure whose switch is off stays at zero and so does not reduce what is available.
void fill_nominal(po_budget_entry& e) {
    const std::string code = padded(e.code, 16);
    if (state.enhanced && state.gross_terms) e.gross = sum_rows(state.gross, code, OSBASEVALUE_AT, true);
    // Rows of nlpocom.m are summed whatever the current terms setting. With nlcohis.m, an enhanced
    // check without current terms leaves committed at zero.
    if (state.requisition_rows) e.committed = sum_rows(state.commitments, code, NLPOCOM_VALUE_AT, false);
    else if (!state.enhanced || state.current_terms)
        e.committed = sum_rows(state.commitments, code, OSBASEVALUE_AT, true);
    // In cumulative mode a commitment in period 3 is measured against the first three budgets
    // only. A period of zero falls back to the whole year and one above 18 is cut to 18. The
    // actuals below are taken over all 18 periods in either case.
    const int periods = state.enhanced && state.cumulative && state.commit_period > 0
                            ? std::min(state.commit_period, PERIODS)
                            : PERIODS;
    // The key is four characters of budget code followed by sixteen of account, "B1  5000" and
    // blanks for example, so both parts must be padded.
    e.budget = periods_of(state.budgets, padded(state.budget_code.c_str(), 4) + code, BUDGETS_AT, periods);
    e.actual = periods_of(state.masters, code, ACTUALS_AT, PERIODS);
}

// Rows of one account share an entry, so that 60 and 50 are tested as 110 and cannot each slip
// under a limit of 100. Both codes are padded before comparing, which makes trailing blanks
// irrelevant.
void add_nominal(const char* code, double amount) {
    for (auto& e : entries)
        if (padded(e.code, 16) == padded(code, 16)) {
            e.amount += amount;
            return;
        }
    po_budget_entry e;
    // The length is capped at 16 because an account that fills its field need not end in a null
    // character.
    std::snprintf(e.code, sizeof e.code, "%s", std::string(rtrim(std::string(code, strnlen(code, 16)))).c_str());
    e.amount = amount;
    fill_nominal(e);
    entries.push_back(e);
}

// The project budget of project: false when the budget code holds no row
// of the project.
bool project_budget(const std::string& project, double* budget) {
    if (state.projects < 0) return false;
    const std::string prefix = padded(state.project_budget_code.c_str(), 4) + padded(project.c_str(), 20);
    char key[64];
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    char row[128] = {};
    bool any = false;
    double total = 0;
    bool have = dbi_read(state.projects, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0;
    while ((have || dbi_read(state.projects, DBI_NEXT, key, 1, 0, row, sizeof row) >= 0) &&
           std::strncmp(row, prefix.c_str(), prefix.size()) == 0) {
        have = false;
        // Set before the period is looked at, so a project with rows only for later periods has a
        // budget of zero rather than no budget.
        any = true;
        const std::string period(row + 24, 6);
        // A row with a blank period counts at any time, and without cumulative mode all rows do.
        // Otherwise, for a commitment in period 3 of 2026, 202602 counts but 202604 and 202512 do
        // not.
        bool counts = rtrim(period).empty() || !state.cumulative;
        if (!counts) {
            const int year = std::atoi(period.substr(0, 4).c_str());
            const int p = std::atoi(period.substr(4, 2).c_str());
            counts = year == state.commit_year && p <= state.commit_period;
        }
        if (counts) total += field_double(row + PRBJ_AMOUNT_AT);
    }
    *budget = total;
    return any;
}

// Finds the project of a coding row through the first 30 characters of its key and adds the amount
// to the entry for that project and expense code. It returns false and enters nothing when the row
// has no project or the project has no row under the budget code.
bool add_project(const ponlcode_row& coding, double amount) {
    if (state.project_codes < 0) return false;
    char key[40] = {};
    std::snprintf(key, sizeof key, "%.30s", coding.coding_key);
    char row[80] = {};
    if (dbi_read(state.project_codes, DBI_EQUAL, key, 1, 0, row, sizeof row) < 0) return false;
    const std::string project(rtrim(std::string(row + 30, strnlen(row + 30, 20))));
    const std::string expense(rtrim(std::string(row + 51, strnlen(row + 51, 20))));
    if (project.empty()) return false;
    double budget = 0;
    if (!project_budget(project, &budget)) return false;
    for (auto& e : project_entries)
        if (project == e.project && expense == e.expense) {
            e.amount += amount;
            return true;
        }
    po_project_entry e;
    std::snprintf(e.project, sizeof e.project, "%s", project.c_str());
    std::snprintf(e.expense, sizeof e.expense, "%s", expense.c_str());
    e.amount = amount;
    e.budget = budget;
    // The sums take in the whole project, not one expense code. Entries of the same project
    // therefore differ in their amount but are measured against the same figures.
    const std::string prefix = padded(project.c_str(), 20);
    e.spent = sum_rows(state.journals, prefix, PRSJ_SPENT_AT, false);
    if (state.current_terms) e.committed = sum_rows(state.journals, prefix, PRSJ_COMMIT_AT, false);
    if (state.gross_terms) e.gross = sum_rows(state.gross_journals, prefix, PRSJ_COMMIT_AT, false);
    project_entries.push_back(e);
    return true;
}

// The difference is rounded first, so that the tiny remainders left by adding doubles do not count
// as an excess. An amount equal to what is available is not over.
bool over(double amount, double available) { return pellround(amount - available, 6) > 0; }

std::string amount_text(const char* format, double value) {
    char out[40];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

// Pages through the exceeded lines on the form; 1 or 9, the key that ended
// it.
int page_through(const char* form, const char* array, size_t count, bool commit_allowed,
                 const std::function<void(int row, size_t index)>& show) {
    openform(form);
    // At least one line is assumed, since with zero the paging keys could not move.
    const int rows = std::max(1, arraylim(array));
    size_t first = 0;
    std::string keys = fmsg("1") + "  " + fmsg("3") + "  " + fmsg("6") + "  " + fmsg("7");
    if (commit_allowed) keys += "  " + fmsg("f9_commit");
    int key = 0;
    for (;;) {
        // show is called for every line of the form, also past the last entry. The callers must
        // blank those lines, or the text of a fuller page would stay visible on the last one.
        for (int r = 1; r <= rows; ++r) show(r, first + static_cast<size_t>(r - 1));
        flushscr();
        fkeys(keys);
        // Leaving 9 out of the list, and out of the key legend, is what withholds the commit. Keys
        // not handled below simply redraw the page.
        if (commit_allowed) allowkey({1, 3, 6, 7, 9, 0});
        else allowkey({1, 3, 6, 7, 0});
        WRecordSourceLocation("GETKEY", "requisition_budget");
        key = getkey();
        if (key == 1 || key == 9) break;
        if (key == 3) first = 0;
        if (key == 6) {
            // With 12 entries on 5 lines, first moves from 0 to 5 to 10; there 10 + 5 reaches past
            // 12 and the message appears instead.
            if (first + static_cast<size_t>(rows) >= count) fpopmsg("no_more_pages");
            else first += static_cast<size_t>(rows);
        }
        if (key == 7) {
            if (first == 0) fpopmsg("no_previous_pages");
            else first -= std::min(first, static_cast<size_t>(rows));
        }
    }
    allowkey({0});
    return key;
}

void print_log(const char* user, const char* requisition, bool passed, const std::vector<size_t>& exceeded) {
    // If the spool cannot be opened the log is dropped, but the decision already taken stands.
    if (spoolopn(4, fmsg("budget_log_title")) < 0) return;
    useprint("log_form");
    const std::string time_text = numtim(systimn(eff_time()));
    printfld("header", "date", datconv(today()), "time", time_text, "requisitioner",
             rtrim(padded(user, 8)), "requisition_number", rtrim(padded(requisition, 10)), "status",
             fmsg(passed ? "committed" : "abandoned"));
    for (size_t i : exceeded) {
        const auto& e = entries[i];
        printfld("details", "gl_code", std::string(e.code), "to_be_committed", amount_text("%-16.4f", e.amount),
                 "available_budget", amount_text("%-16.4f", e.available), "total_budget",
                 amount_text("%-16.4f", e.budget));
    }
    endprint("log_form");
    spoolcl();
}

}  // namespace

const std::vector<po_budget_entry>& po_budget_entries() { return entries; }
const std::vector<po_project_entry>& po_budget_project_entries() { return project_entries; }

int po_budget_refer(const char* user, poreq_row& header, const char* requisition, const char* form) {
    (void)requisition;
    pouser_row row{};
    const std::string id = padded(user, 8);
    // Both ids are padded to eight characters so that the comparison below does not depend on
    // trailing blanks. A user without a row gets a blank holder.
    const std::string holder = pouser_read(id.c_str(), &row) == 1 ? padded(row.budget_manager, 8) : padded("", 8);
    int result = 1;
    if (id != holder) {
        allowkey({0});
        poplist({fmsg("id_diff", rtrim(id), rtrim(holder)), fmsg("status_change")});
        std::snprintf(header.budget_id, sizeof header.budget_id, "%s", holder.c_str());
        header.current_status = '2';
        header.budget_flag = 'F';
        result = 0;
    }
    // The form is closed on both paths, so a caller that came through here must not close it
    // again.
    closform(form);
    return result;
}

int po_budget_nominal_check(const char* user, const char* requisition, poreq_row& header) {
    std::vector<size_t> exceeded;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& e = entries[i];
        // With a budget of 1000, 200 committed and 700 posted, 100 is left in current terms. The
        // gross figure takes the gross commitments in place of the committed ones, and passing
        // either limit lists the entry.
        e.available = e.budget - (e.committed + e.actual);
        e.available_gross = e.budget - (e.actual + e.gross);
        if (over(e.amount, e.available) || over(e.amount, e.available_gross)) exceeded.push_back(i);
        if (state.enhanced && over(e.amount, e.available_gross) && (state.action == "PREVENT" || state.action == "WARN"))
            state.exceeded = true;
    }
    if (exceeded.empty()) return 1;
    const bool prevent = state.action == "PREVENT";
    const bool blank_user = rtrim(padded(user, 8)).empty();
    // A blank user may not commit at all. The commit is also withheld when an enhanced check keeps
    // both current and gross terms and the gross limit is broken under PREVENT.
    const bool commit_allowed =
        !blank_user && !(state.enhanced && state.current_terms && state.gross_terms && prevent && state.exceeded);
    const char* form = state.enhanced ? "enh_exceeded_budgets" : "exceeded_budgets";
    const int key = page_through(form, "gl_code", exceeded.size(), commit_allowed, [&](int r, size_t index) {
        const bool in_use = index < exceeded.size();
        const po_budget_entry* e = in_use ? &entries[exceeded[index]] : nullptr;
        putarray(form, "gl_code", r, e ? std::string(e->code) : "");
        if (state.enhanced) {
            putarray(form, "to_be_committed", r, e ? amount_text("%-14.2f", e->amount) : "");
            putarray(form, "avail_c_budget", r, e ? amount_text("%-14.2f", e->available) : "");
            if (state.gross_terms) putarray(form, "avail_g_budget", r, e ? amount_text("%-14.2f", e->available_gross) : "");
        } else {
            putarray(form, "to_be_committed", r, e ? amount_text("%-16.4f", e->amount) : "");
            putarray(form, "available_budget", r, e ? amount_text("%-16.4f", e->available) : "");
        }
    });
    int passed = 0;
    if (key == 9) {
        // Outside PREVENT, F9 simply passes. Under PREVENT the basic check refers each excess,
        // while the enhanced one refers only when a gross limit was broken; an excess in current
        // terms alone may be committed.
        if (!prevent) passed = 1;
        else if (!state.enhanced || state.exceeded) {
            passed = po_budget_refer(user, header, requisition, form);
            // Nulled because po_budget_refer has closed the form, which keeps the line below from
            // closing it twice.
            form = nullptr;
        } else {
            passed = 1;
        }
    }
    if (form) closform(form);
    // Runs for a pass and a failure alike. A requisition referred to another holder has not
    // passed, so it is logged as abandoned.
    print_log(user, requisition, passed != 0, exceeded);
    return passed;
}

int po_budget_project_check(const char* user, const char* requisition, poreq_row& header) {
    std::vector<size_t> exceeded;
    // Kept apart from state.exceeded, which speaks for the nominal entries. It marks a broken
    // gross limit and so decides between referral and commit under PREVENT.
    bool flag = false;
    for (size_t i = 0; i < project_entries.size(); ++i) {
        auto& e = project_entries[i];
        e.available = e.budget - (e.spent + e.committed);
        e.available_gross = e.budget - (e.spent + e.gross);
        if (over(e.amount, e.available) || over(e.amount, e.available_gross)) exceeded.push_back(i);
        if (over(e.amount, e.available_gross)) flag = true;
    }
    if (exceeded.empty()) return 1;
    const char* form = "pr_exceeded_budgets";
    const bool commit_allowed = !rtrim(padded(user, 8)).empty();
    const int key = page_through(form, "proj_code", exceeded.size(), commit_allowed, [&](int r, size_t index) {
        const po_project_entry* e = index < exceeded.size() ? &project_entries[exceeded[index]] : nullptr;
        putarray(form, "proj_code", r, e ? std::string(e->project).substr(0, 15) : "");
        putarray(form, "expense_code", r, e ? std::string(e->expense).substr(0, 15) : "");
        putarray(form, "commited_amount", r, e ? amount_text("%11.2f", e->amount) : "");
        if (state.current_terms) putarray(form, "avail_c_bud", r, e ? amount_text("%11.2f", e->available) : "");
        if (state.gross_terms) putarray(form, "avail_g_bud", r, e ? amount_text("%11.2f", e->available_gross) : "");
    });
    if (key != 9) {
        closform(form);
        return 0;
    }
    // po_budget_refer closes the form itself, which is why this return skips closform.
    if (state.action == "PREVENT" && flag) return po_budget_refer(user, header, requisition, form);
    closform(form);
    return 1;
}

int po_budget_check(const char* user, poreq_row& header, poreq_x& ext) {
    if (!using_da0246_po_budget()) return 1;
    const app_context_scope app("pq", "requisition_entry", 10);
    // This forgets the old handles without closing them, so it relies on the previous check having
    // ended with close_all.
    state = check_state{};
    entries.clear();
    project_entries.clear();
    state.action = key_text("POBUDGEXCD");
    state.enhanced = using_da0585() != 0;
    state.current_terms = is_yes("NLCOMMCURR");
    state.gross_terms = is_yes("NLCOMMGRS");

    std::string acting = padded(user, 8);
    if (using_da0361()) {
        pouser_row row{};
        pouser_x row_ext{};
        // With DA0361, PREVENT blanks the acting id for everyone, budget holders included.
        // Otherwise it is blanked for a user whose budget_check is 'P' while POUSERBUDG is yes.
        // Both checks withhold F9 from a blank id, so the requisition can only be abandoned.
        if (state.action == "PREVENT") acting = padded("", 8);
        else if (is_yes("POUSERBUDG") && pouser_read_ext(acting.c_str(), &row, &row_ext) == 1 &&
                 row_ext.budget_check[0] == 'P')
            acting = padded("", 8);
    }

    level lvl = level::gl;
    if (state.enhanced) {
        const std::string text = key_text("POBUDGLVL");
        // Any other text leaves the level at gl.
        if (text == "PROJ") lvl = level::proj;
        if (text == "BOTH") lvl = level::both;
        // This failure comes before the first table is opened, so nothing has to be closed on the
        // way out.
        if (lvl != level::gl && !is_yes("PR_INSTAL")) {
            fpopmsg("inv_prinst");
            return 0;
        }
        state.cumulative = key_text("POBUDGPRD", "10") == "CUM";
        state.commit_year = four_digit_year(std::string(rtrim(field_text(ext.act_comm_year))));
        state.commit_period = std::atoi(std::string(field_text(ext.act_comm_period)).c_str());
    }

    const po_settings* settings = po_settings_load();
    const bool history = using_da0269() != 0;
    state.requisition_rows = !history;
    state.commitments = open_in(settings->nl_files_dir, history ? "nlcohis.m" : "nlpocom.m");
    if (state.enhanced) state.gross = open_in(settings->nl_files_dir, "nlcohisg.m");
    state.budgets = open_in(settings->nl_files_dir, "nlforc.m");
    state.masters = open_in(settings->nl_files_dir, "nlmast.m");
    state.budget_code = key_text("NLBUDCODE", "11");
    // A commitment dated after the current nominal year is measured against next year's budget
    // code: with NLYEAR 25 and a commitment year of 26, 2025 < 2026 selects NLBUDNEXT.
    if (state.enhanced && four_digit_year(key_text("NLYEAR")) < state.commit_year)
        state.budget_code = key_text("NLBUDNEXT");
    if (lvl != level::gl) {
        state.project_codes = open_in(settings->po_files_dir, "ponlext.m");
        state.projects = open_in(FilePrefix(PRBJ_FILE), "prbj.m");
        state.journals = open_in(FilePrefix(PRSJ_FILE), "prsj.m");
        state.gross_journals = open_in(FilePrefix(PRSJG_FILE), "prsjg.m");
        state.project_budget_code = key_text("PRBUDCODE", "11");
    }

    // The requisition's coding rows, in key order.
    const std::string requisition = padded(header.requisition_number, 10);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "R%s", requisition.c_str());
    ponlcode_row coding{};
    ponlcode_ext coding_ext{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", prefix);
    FXMarkColumns(PONL_FILE, -1);
    bool have = FileReadx(PONL_FILE, 2, -1, 'D', 1, key, 0, &coding, &coding_ext, 0, sizeof coding,
                          sizeof coding_ext) &&
                errcode == 0;
    for (;;) {
        // If the first read brought no row, this turn is skipped and the loop carries on with the
        // next key. The rows come in key order, so the first one with another prefix ends the
        // requisition.
        if (have) {
            if (std::strncmp(coding.coding_key, prefix, std::strlen(prefix)) != 0) break;
            // Rows without a base value fall back to their plain value.
            const double base = coding.base_value != 0 ? coding.base_value : coding.value;
            const bool in_project = lvl != level::gl && add_project(coding, base);
            if (!(lvl == level::proj && in_project) && lvl != level::proj)
                add_nominal(coding.account, base + coding_ext.non_recov_vat);
        }
        char next[64] = {};
        FXMarkColumns(PONL_FILE, -1);
        if (!FileReadx(PONL_FILE, 2, -1, 'N', 1, next, 0, &coding, &coding_ext, 0, sizeof coding,
                       sizeof coding_ext) ||
            errcode < 0)
            break;
        have = true;
    }

    int passed = 1;
    if (lvl != level::proj) passed = po_budget_nominal_check(acting.c_str(), requisition.c_str(), header);
    // A requisition that was abandoned or referred on its nominal budgets is not put through the
    // project screen as well.
    if (passed && lvl != level::gl) passed = po_budget_project_check(acting.c_str(), requisition.c_str(), header);
    close_all();
    return passed;
}
