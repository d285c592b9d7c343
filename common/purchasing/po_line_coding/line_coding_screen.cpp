// The coding screen of a purchase line: the clerk splits the line's value
// over accounts (and projects) by value or by percent; the rows are stored
// as the line's coding records when accepted. Also the project check of
// its rows and the account browse menu.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/ledgers/vat/vat.h"
#include "common/projects/project_codes/project_code_levels.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/purchasing/po_coding_vat/po_coding_vat.h"
#include "common/purchasing/po_line_coding/line_coding_internal.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/line_codes.h"
#include "tables/nominal_validation.h"

namespace {

// Runs the entry loop over a vector of coding rows, of which one page at a time is bound to the
// form's fields. ponl_line_screen opens the form, works out which columns it has, loads the stored
// rows and hands a screen object to run_screen. Each pass there fills the page, binds it, reads a
// key and acts on it, so handlers may change rows, page and cursor freely between reads. Paging
// and acceptance go through check_page; acceptance adds the checks over the whole list, and the
// rows are then chained by linked and stored.
ponl_budget_browse_fn g_budget_browse = nullptr;

bool blank(const char* s) { return !s || _scomp(s, "") == 0; }

// The rows of short code code, in key order; none when code is no short
// code or the nominal ledger is not installed.
std::vector<nlcode_row> short_code_rows(const char* code) {
    // A code longer than 10 characters once trimmed cannot fit the key, so it yields no rows
    // rather than being cut to match another code.
    std::vector<nlcode_row> out;
    const int h = ponl_detail::short_code_handle();
    if (h < 0 || blank(code) || std::strlen(std::string(trim(code)).c_str()) > 10) return out;
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s", std::string(trim(code)).c_str());
    const errcode_kept kept;
    // This read only sets the position and its result is not tested. With no match, the loop ends
    // on a failed read or on a row whose first 10 characters differ from the key.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        nlcode_row row{};
        if (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) < 0) break;
        if (std::strncmp(row.short_code, key, 10) != 0) break;
        out.push_back(row);
    }
    return out;
}

// The number is padded to 20 places and then trimmed, so the text carries no blanks: 12.5 at 2
// decimals gives "12.50".
std::string money(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%-20.*f", decimals, value);
    return std::string(trim(out));
}

// One call of the screen.
struct screen {
    ponl_screen_call* call = nullptr;
    std::vector<ponl_row> rows;
    int per_page = 0;
    // 2 for account and value, 4 with a project or job pair, and 2 more with the VAT pair. All
    // conversion between field numbers and rows rests on it.
    int fields_per_row = 2;
    bool projects = false;
    bool jobs = false;         // job code columns (job costing, no projects)
    bool vat_columns = false;  // VAT code and inclusive flag per row
    bool by_percent = false;
    int page = 0;        // first row of the page
    // Counts from 1 within the page, across all columns, so it means something only together with
    // page and fields_per_row.
    int cursor = 1;      // field the next read starts on
    double line_value = 0;
    char prefix[32] = {};

    // Column offsets within a row's fields (0 account, 1 value).
    int project_column() const { return 2; }
    int vat_column() const { return projects || jobs ? 4 : 2; }

    // A value alone does not put a row in use; check_page refuses such a row. With projects,
    // either half of the project pair is enough, since the account is filled in from it later.
    bool in_use(const ponl_row& r) const {
        return !blank(r.account) || (projects && (!blank(r.project) || !blank(r.exprev)));
    }
    // Adds blank rows until the page is full. It must run before bind, which indexes every row of
    // the page without testing the size.
    void ensure_page() {
        if (rows.empty()) rows.push_back(ponl_row{});
        while (static_cast<int>(rows.size()) < page + per_page) rows.push_back(ponl_row{});
    }
    // The inverse of the division in run_screen. With page 10, 4 fields per row, row 11 and offset
    // 2 this gives 1 * 4 + 2 + 1 = 7. The row must lie on the current page.
    int field_of(int row, int offset) const { return (row - page) * fields_per_row + offset + 1; }
    // Gives the form the addresses of the row buffers. Growing, inserting or erasing in rows can
    // move them, so binding is repeated before each read. The order of the usefield calls fixes
    // the field numbers and must agree with field_of and browse_field.
    void bind() {
        const bool default_exprev = projects && using_da0588() && !blank(call->default_exprev);
        int n = 1;
        for (int i = 0; i < per_page; ++i) {
            ponl_row& r = rows[page + i];
            // Only a row that already has a project gets the default, so untouched rows stay blank
            // and do not count as in use.
            if (default_exprev && !blank(r.project) && blank(r.exprev)) field_set(r.exprev, call->default_exprev);
            usefield(n++, "accounts", i + 1, r.account);
            usefield(n++, "values", i + 1, &r.value);
            if (projects) {
                usefield(n++, "pa_proj_code", i + 1, r.project);
                usefield(n++, "pa_exprev_code", i + 1, r.exprev);
            } else if (jobs) {
                usefield(n++, "job_code", i + 1, r.job);
                usefield(n++, "exp_code", i + 1, r.job_expense);
            }
            if (vat_columns) {
                // In the plain layout a row whose account was cleared loses its VAT entries too,
                // so they do not linger on an empty row.
                if (!projects && !jobs && blank(r.account)) r.vat_code[0] = r.vat_inc[0] = '\0';
                usefield(n++, "vat_code", i + 1, r.vat_code);
                usefield(n++, "vat_inc", i + 1, r.vat_inc);
            }
        }
    }
    // The row after r that is in use, or -1.
    bool last_in_use(size_t i) const { return i + 1 >= rows.size() || !in_use(rows[i + 1]); }

    // Checks the rows of the page; false with the cursor on the failing field.
    bool check_page() {
        // Viewing changes nothing, so paging is not held up by stored rows that would fail today's
        // checks.
        if (call->view) return true;
        bool empty_seen = false;
        bool project_seen = false;
        const bool one_account = call->line_type == 'P' && (using_bm_prpost() || using_pr_da0558());
        for (int i = page; i < page + per_page; ++i) {
            ponl_row& r = rows[i];
            const bool coded = projects && (!blank(r.project) || !blank(r.exprev));
            if (coded) {
                char account[17] = "";
                // The project pair decides the account. A result below 1 is a refusal, and its
                // number picks the field: project (2), expense code (3), or otherwise the account
                // (0).
                const int result = ponl_project_check(r.project, r.exprev, account, nullptr);
                if (result < 1) {
                    const int offset = (result == -1 || result == -7 || result == -12)  ? 2
                                       : (result == -2 || result == -8 || result == -9) ? 3
                                                                                        : 0;
                    cursor = field_of(i, offset);
                    return false;
                }
                // A differing account typed by the clerk only draws a warning; the project's
                // account replaces it just below.
                if (!blank(r.account) && _scomp(r.account, account) != 0) {
                    fpopmsg("warn_diff_code", std::string(trim(r.account)), std::string(trim(account)));
                }
                field_set(r.account, account);
            }
            if (!in_use(r)) {
                // A value with nothing to post it to is refused here, as accept adds up only rows
                // in use and would leave it out unnoticed.
                if (r.value != 0) return fail("no_gl_code", i, 1);
                empty_seen = true;
                continue;
            }
            // Once a blank row has been passed on this page, a row with only an account is
            // refused. A row coded through its project is let through.
            if (empty_seen && !coded) return fail("no_empty_lines", i, 0);
            // The amount has to be there first, as expand divides it. Since expand may move the
            // rows, r must not be used afterwards; returning false makes the screen bind and show
            // the new rows before the clerk goes on.
            if (const std::vector<nlcode_row> code = short_code_rows(r.account); !code.empty()) {
                if (line_value != 0 && r.value == 0) return fail("must_enter_amount", i, 1);
                expand(i, code);
                cursor = 1;
                return false;
            }
            if (!blank(r.account) && ponl_account_wildcards(r.account, call->analysis, call->first_segment,
                                                           projects ? r.project : nullptr) != 0) {
                return fail("invalid_acc_code", i, 0);
            }
            // Zero amounts are accepted only where the line itself is worth zero.
            if (line_value != 0 && r.value == 0) return fail("must_enter_amount", i, 1);
            // Where a product line posts through its project, the project's
            // account is the line's one account.
            if (one_account) {
                // After a project has been seen, only the first row of the whole list may be in
                // use; i is an index into the list, not into the page.
                if (!blank(r.project)) project_seen = true;
                if (project_seen && i != 0) return fail("only_one_gl", i, 0);
            }
            // Compares with the whole list, not just the page, so a duplicate on another page is
            // found too. What must be unique depends on the layout: project and expense pair,
            // account with both job codes, or the account alone.
            for (size_t j = 0; j < rows.size(); ++j) {
                if (static_cast<int>(j) == i) continue;
                const ponl_row& o = rows[j];
                if (projects) {
                    if (!blank(r.project) && !blank(r.exprev) && _scomp(r.project, o.project) == 0 &&
                        _scomp(r.exprev, o.exprev) == 0) {
                        return fail("proj_exprev_dup", i, 2);
                    }
                } else if (jobs) {
                    if (!blank(r.account) && _scomp(r.account, o.account) == 0 && _scomp(r.job, o.job) == 0 &&
                        _scomp(r.job_expense, o.job_expense) == 0) {
                        return fail("job_expense_dup", i, 0);
                    }
                } else if (!blank(r.account) && _scomp(r.account, o.account) == 0) {
                    return fail("account_duplicated", i, 0);
                }
            }
            // Either job code is enough to start the check, which then demands the other.
            if (!projects && ((jobs && !blank(r.job)) || !blank(r.job_expense)) && !job_codes_valid(i)) return false;
        }
        return true;
    }
    // The job and job expense codes of row i: both given, the job open,
    // the expense code an expense.
    bool job_codes_valid(int i) {
        const ponl_row& r = rows[i];
        // The cursor goes to the missing half of the pair, not to the one that was filled in.
        if (blank(r.job_expense)) return fail("job_needs_exp", i, 3);
        if (blank(r.job)) return fail("exp_needs_job", i, 2);
        char key[16];
        // The master files are keyed on 10 characters padded with blanks, so the trimmed code is
        // padded again before the exact read.
        std::snprintf(key, sizeof key, "%-10.10s", std::string(trim(r.job)).c_str());
        jcmast_row job{};
        const int jobs_handle = ponl_detail::job_master_handle();
        if (jobs_handle < 0 || dbi_read(jobs_handle, DBI_EQUAL, key, 1, 0, &job, sizeof job) < 0) {
            return fail("job_code_missing", i, 2);
        }
        // Anything in the completed field closes the job to new coding; its content is not
        // interpreted.
        if (!trim(field_text(job.completed)).empty()) return fail("job_code_complete", i, 2);
        std::snprintf(key, sizeof key, "%-10.10s", std::string(trim(r.job_expense)).c_str());
        jcexps_row expense{};
        const int expenses = ponl_detail::job_expense_handle();
        if (expenses < 0 || dbi_read(expenses, DBI_EQUAL, key, 1, 0, &expense, sizeof expense) < 0) {
            return fail("exp_code_missing", i, 3);
        }
        if (expense.type[0] != 'E') return fail("not_exp_type", i, 3);
        return true;
    }
    // Spreads the value of row i over the accounts of its short code by
    // their percentages; the rounding difference goes to the last of them.
    void expand(int i, const std::vector<nlcode_row>& code) {
        const int d = call->decimals;
        // Taken before the loop because the first account's share overwrites this very value.
        const double amount = rows[i].value;
        double remainder = amount;
        int current = -1;
        for (const nlcode_row& row : code) {
            const char* accounts[10] = {row.posting_code_01, row.posting_code_02, row.posting_code_03,
                                        row.posting_code_04, row.posting_code_05, row.posting_code_06,
                                        row.posting_code_07, row.posting_code_08, row.posting_code_09,
                                        row.posting_code_10};
            const double percents[10] = {row.percent_01, row.percent_02, row.percent_03, row.percent_04,
                                         row.percent_05, row.percent_06, row.percent_07, row.percent_08,
                                         row.percent_09, row.percent_10};
            for (int e = 0; e < 10; ++e) {
                const std::string account(trim(field_text(accounts[e], 18)));
                // The first blank account ends that record's list; the next record of the same
                // short code is still read.
                if (account.empty()) break;
                int target = i;
                // A following blank row is reused, a used one is moved down by an insert, and at
                // the end of the list a row is added.
                if (current >= 0) {
                    target = current + 1;
                    if (target >= static_cast<int>(rows.size())) rows.push_back(ponl_row{});
                    else if (in_use(rows[target])) rows.insert(rows.begin() + target, ponl_row{});
                }
                current = target;
                field_set(rows[target].account, account.c_str());
                rows[target].value = pellround(amount * percents[e] / 100, d, 0);
                remainder -= rows[target].value;
            }
        }
        // 10.00 at 33.33, 33.33 and 33.34 percent rounds to 3.33 three times; the 0.01 left over
        // makes the last row 3.34. If the percentages do not reach 100, the whole gap lands there
        // as well.
        if (current >= 0) rows[current].value = pellround(rows[current].value + remainder, d, 0);
        ensure_page();
    }

    bool fail(const char* message, int row, int offset) {
        fpopmsg(message);
        cursor = field_of(row, offset);
        return false;
    }

    // Converts the rows between value and percent.
    void convert(bool to_percent) {
        // A line worth zero has no percentages to work out, and this also avoids the division by
        // zero.
        if (line_value == 0) return;
        const int d = call->decimals;
        double sum = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            ponl_row& r = rows[i];
            if (r.value > 0) {
                r.value = to_percent ? pellround(r.value / line_value * 100, d, 0)
                                     : pellround(line_value * r.value / 100, d, 0);
            }
            sum += r.value;
            // The walk ends at the first used row that has no used row after it. That row takes
            // the difference: 10, 10 and 10 of 30 become 33.33 each, 99.99 in all, so the last is
            // raised to 33.34.
            if (in_use(r) && last_in_use(i)) {
                const double whole = to_percent ? 100 : line_value;
                if (pellround(sum, d, 0) != whole) r.value = pellround(r.value + whole - sum, d, 0);
                break;
            }
        }
    }

    // The rows as a linked list, as the VAT services walk them (the links
    // are valid until rows changes).
    ponl_row* relink() {
        // Blank rows are linked too, unlike in linked, which chains only what is to be stored.
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].prev = i ? &rows[i - 1] : nullptr;
            rows[i].next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
        }
        return rows.empty() ? nullptr : &rows[0];
    }
    void apportion_nonrec_vat() {
        relink();
        // Row values may be percentages at this point, so the mode goes along with them. Only the
        // rows of the current page are passed, which must already be filled up to per_page.
        ponl_nonrec_vat_apportion(by_percent ? PONL_BY_PERCENT : PONL_BY_VALUE, line_value, call->vat_code,
                                  &rows[page], per_page, call->decimals, call->letter);
    }

    // Every row with an account must be a posting code (one not yet on
    // file may be created later); with the non-recoverable VAT split a
    // short code left on a row ends the check.
    bool whole_list_valid() {
        if (!ponl_nominal_installed()) return true;
        for (size_t i = 0; i < rows.size(); ++i) {
            ponl_row& r = rows[i];
            if (blank(r.account)) continue;
            // Short codes must be tried before the account validation, as they are not posting
            // codes themselves.
            if (!short_code_rows(r.account).empty()) {
                if (using_da0361_da0370()) return true;
                return fail_at("invalid_acc_code", i);
            }
            const int result = ponl_detail::validate_account(r.account, projects ? r.project : nullptr);
            if (result != NL_VALID && result != NL_CODE_MISSING) {
                // When the validator reports problems in its own popups, no second message is
                // shown.
                if (!ponl_detail::validator_popups()) fpopmsg("account_missing", std::string(trim(r.account)));
                return fail_at(nullptr, i);
            }
        }
        return true;
    }
    // Shows message (when given) and puts the page and cursor on row i.
    bool fail_at(const char* message, size_t i) {
        if (message) fpopmsg(message);
        // Rounds down to a page start before field_of uses it. With 10 rows per page, row 23 gives
        // page 20, and with 2 fields per row the cursor becomes 3 * 2 + 1 = 7.
        page = static_cast<int>(i) / per_page * per_page;
        cursor = field_of(static_cast<int>(i), 0);
        return false;
    }

    // The checks of acceptance over the whole list; false with a message.
    bool accept() {
        const int d = call->decimals;
        // Runs while the rows still hold the unit the clerk entered, before any conversion below.
        // The difference handed back is the VAT on the rows now minus the VAT on record.
        if (using_da0361_da0370()) {
            apportion_nonrec_vat();
            call->vat_difference =
                ponl_nonrec_vat_rows_total(relink()) - ponl_nonrec_vat_stored_total(prefix);
        }
        if (!whole_list_valid()) return false;
        double total = 0;
        for (ponl_row& r : rows) {
            if (!in_use(r)) continue;
            if (using_da0940() && blank(r.vat_code)) {
                // The purchasing default VAT code goes to a row without one.
                ponl_row_vat_default(prefix, r.vat_code, r.vat_inc);
            }
            total += r.value;
        }
        // Rounding the sum to the same decimals as the line value removes binary residue, which is
        // what makes the exact comparisons below workable.
        total = pellround(total, d, 0);
        if (by_percent) {
            // The test has to come before convert, because convert gives the last row whatever is
            // missing and would hide a wrong total.
            if (total != 100) {
                fpopmsg("not_100_%");
                return false;
            }
            // The store is given values, so percentages are turned back first, with any rounding
            // difference going to the last row.
            convert(false);
            by_percent = false;
        } else if (total != line_value) {
            fpopmsg("values_not_equal", money(total, d), money(line_value, d));
            return false;
        }
        return true;
    }

    // F13: the VAT each row's value holds at its VAT code, shown in the
    // value column until a key is pressed.
    void show_row_vat() {
        // Only the display is written; the rows keep their values, and the next pass of run_screen
        // binds them again.
        for (int i = 0; i < per_page; ++i) {
            const ponl_row& r = rows[page + i];
            double rate = 0;
            if (!blank(r.vat_code)) vat_rate(r.vat_code, &rate, 0);
            // Inclusive values have the VAT taken out, exclusive ones have it worked out on top:
            // at 20 percent, 120 inclusive and 100 exclusive both show 20. Without a VAT code the
            // rate stays 0 and so does the result.
            const double vat = r.vat_inc[0] == 'y' || r.vat_inc[0] == 'Y' ? r.value - r.value / (1 + rate / 100)
                                                                          : r.value * rate / 100;
            putarray("", "values", i + 1, money(pellround(vat, call->decimals, 0), call->decimals));
        }
        allowkey({0});
        getkey();
    }

    // F2 on an account of the page: the chosen posting codes fill the row
    // and those below it, as many as the page still holds.
    void browse_accounts(int current) {
        // Counts the current row as well: with page 10, 10 rows per page and current 17, three
        // codes fit.
        const int room = page + per_page - current;
        std::vector<std::string> chosen = ponl_detail::account_browse_menu(rows[current].account, room);
        for (size_t k = 0; k < chosen.size() && current + static_cast<int>(k) < page + per_page; ++k) {
            if (chosen[k].empty()) break;
            field_set(rows[current + k].account, chosen[k].c_str());
        }
    }

    // Columns are numbered as bind lays them out. The value and VAT columns have no browse, and
    // job columns whose file is not available end in the same message.
    void browse_field(int current, int column) {
        ponl_row& r = rows[current];
        if (column == 0) {
            browse_accounts(current);
        } else if (projects && column == 2) {
            project_code_browse(r.project, nullptr);
        } else if (projects && column == 3) {
            project_type_letter(1, 'B');
            project_level_setting(1, 2);
            project_exprev_browse(r.exprev);
        } else if (jobs && column == 2 && ponl_detail::job_master_handle() >= 0) {
            jc_job_browse(ponl_detail::job_master_handle(), r.job);
        } else if (jobs && column == 3 && ponl_detail::job_expense_handle() >= 0) {
            jc_code_browse(ponl_detail::job_expense_handle(), r.job_expense, 'E');
        } else {
            fpopmsg("no_browse_avail");
        }
    }
};

// Lays out the list for the store: the rows in use, in order.
ponl_row* linked(std::vector<ponl_row>& rows) {
    ponl_row* head = nullptr;
    ponl_row* last = nullptr;
    for (ponl_row& r : rows) {
        // Rows without an account are skipped and their neighbours joined directly. The links
        // point into the vector, so it must not change until the store is done.
        if (blank(r.account)) continue;
        r.prev = last;
        r.next = nullptr;
        if (last) last->next = &r;
        else head = &r;
        last = &r;
    }
    return head;
}

// Returns -1 only when the coding was accepted and 0 when the clerk leaves without accepting,
// including at the end of viewing.
int run_screen(screen& s) {
    ponl_screen_call* call = s.call;
    const bool view = call->view != 0;
    const bool vat_split = using_da0361_da0370() != 0;
    for (;;) {
        // Both calls are needed on every pass, as the last key may have inserted or erased rows or
        // moved the page.
        s.ensure_page();
        s.bind();
        std::vector<int> keys;
        if (view) keys = {3, 6, 7, 9};
        else if (ponl_nominal_installed()) keys = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        else keys = {1, 3, 4, 5, 6, 7, 8, 9};
        if (vat_split) keys.insert(keys.end(), {11, 12});
        if (s.vat_columns) keys.push_back(13);
        // The key list ends with a zero, so this must stay the last entry added.
        keys.push_back(0);
        allowkey(keys.data());
        if (view) {
            newput();
            getkey();
            // Viewing reads a bare key with no field input; copying it lets the switch below serve
            // both modes.
            fnkey = gotkey;
        } else {
            newget(s.cursor, 0);
            s.cursor = fieldnum > 0 ? fieldnum : 1;
        }
        const int key = fnkey;
        // Turns the field number back into row and column: with page 10, 4 fields per row and
        // cursor 7, 6 / 4 gives row 11 and 6 % 4 gives column 2.
        const int current = s.page + (std::max(s.cursor, 1) - 1) / s.fields_per_row;
        const int column = (std::max(s.cursor, 1) - 1) % s.fields_per_row;
        switch (key) {
            case 1:
                return 0;
            case 2:
                s.browse_field(current, column);
                break;
            case 3:
                if (s.page == 0) fpopmsg("first_page");
                else if (s.check_page()) s.page = 0, s.cursor = 1;
                break;
            case 4:
                // The page must pass first, since the insert pushes rows on to the next page,
                // where this page's check no longer sees them.
                if (s.check_page()) s.rows.insert(s.rows.begin() + current, ponl_row{});
                break;
            case 5:
                // No check here, so a row that fails the checks can still be removed. The page is
                // filled up again at the top of the loop.
                s.rows.erase(s.rows.begin() + current);
                break;
            case 6:
                if (!s.check_page()) break;
                // The last row of the page must be in use before moving on, which keeps a gap from
                // arising between pages.
                if (!s.in_use(s.rows[s.page + s.per_page - 1])) {
                    fpopmsg("finish_page");
                } else {
                    s.page += s.per_page;
                    s.cursor = 1;
                }
                break;
            case 7:
                if (s.check_page()) s.page = std::max(0, s.page - s.per_page), s.cursor = 1;
                break;
            case 8:
                // The mode is switched first, so the caption and convert both work from the new
                // one.
                s.by_percent = !s.by_percent;
                putfield("", "calc_type", fmsg(s.by_percent ? "by_percent" : "by_value"));
                s.convert(s.by_percent);
                break;
            case 9:
                // Leaving a view gives 0, so the caller does not go on to store.
                if (view) return 0;
                // The page is checked before the list, because check_page fills in project
                // accounts and expands short codes that accept then relies on.
                if (s.check_page() && s.accept()) return -1;
                break;
            case 11:
                // The links must be fresh, as rows may have moved since they were last set.
                // Viewing asks for the stored figures and passes no row; editing passes the
                // current row and works from the rows in memory.
                s.relink();
                if (view) ponl_vat_glcodes(call->vat_code, nullptr, call->decimals, s.prefix, PONL_GL_STORED);
                else ponl_vat_glcodes(call->vat_code, &s.rows[current], call->decimals, s.prefix, PONL_GL_ROWS);
                break;
            case 12:
                // When editing, the split opens only on coding that passes both checks; when
                // viewing it opens directly.
                if (!view && !(s.check_page() && s.whole_list_valid())) break;
                s.apportion_nonrec_vat();
                ponl_nonrec_vat_screen(&s.rows[s.page], s.per_page, call->letter, call->decimals);
                break;
            case 13:
                s.show_row_vat();
                break;
            case 0:
                break;
            default:
                bell();
                break;
        }
    }
}

}  // namespace

void ponl_set_budget_browse(ponl_budget_browse_fn fn) {
    hook_note("ponl_set_budget_browse", fn != nullptr);
    // Passing a null function withdraws the budget entry from the account browse menu.
    g_budget_browse = fn;
}

namespace {

// Whether the form has both arrays of a pair laid out like "values".
// -1 when it has neither, 1 when both match, 0 when they do not.
int pair_layout(const char* first, const char* second, int values, int vfirst) {
    int ffirst = 0, sfirst = 0;
    const int f = arraylim(first, &ffirst);
    const int e = arraylim(second, &sfirst);
    // Only a form lacking both arrays counts as having no pair. With just one of them, or with a
    // different size or start, the layout is refused.
    if (f <= 0 && e <= 0) return -1;
    return f == values && e == values && ffirst == vfirst && sfirst == vfirst ? 1 : 0;
}

// The key prompt: view or edit keys, and the VAT keys where they apply.
std::string key_prompt(bool view) {
    std::string keys = fmsg(view ? "keys_view" : "keys");
    if (using_da0361_da0370()) keys += std::string("  ") + fmsg("F11VatGLCodes") + "  " + fmsg("F12NonRecVat");
    if (using_da0940()) keys += std::string("  ") + fmsg("F13_show_vat");
    return keys;
}

}  // namespace

int ponl_line_screen(ponl_screen_call* call) {
    app_context_scope app("po", "line_nl_code", 10);
    screen s;
    s.call = call;
    s.projects = ponl_projects_installed();
    // Projects take precedence, so the two never share columns 2 and 3.
    s.jobs = !s.projects && ponl_detail::job_costing_on();
    // Rounded once here, since accept compares the rounded total with it for exact equality.
    s.line_value = pellround(call->line_value, call->decimals, 0);
    const char* form = s.projects ? "main_pa" : "main";
    int result = 0;
    if (openform(form) == 0) {
        int vfirst = 0, vlast = 0, afirst = 0, alast = 0;
        const int values = arraylim("values", &vfirst, &vlast);
        const int accounts = arraylim("accounts", &afirst, &alast);
        bool usable = true;
        // Account and value arrays must be equally long and start at 1, because per_page and the
        // field numbering are taken from them.
        if (values <= 0 || values != accounts || vfirst != 1 || afirst != 1) {
            fpopmsg("inval_screen1");
            usable = false;
        } else {
            const int layout = s.projects ? pair_layout("pa_proj_code", "pa_exprev_code", values, vfirst)
                                          : pair_layout("job_code", "exp_code", values, vfirst);
            if (layout == 0 || (using_da0940() && pair_layout("vat_code", "vat_inc", values, vfirst) != 1)) {
                fpopmsg("inval_screen2");
                usable = false;
            } else if (layout == -1) {
                // A form without the extra pair is still usable: it falls back to plain account
                // and value rows, even where projects or job costing are installed.
                s.projects = s.jobs = false;
                s.fields_per_row = 2;
            } else {
                s.fields_per_row = s.projects || s.jobs ? 4 : 2;
            }
            if (usable && using_da0940()) {
                s.vat_columns = true;
                s.fields_per_row += 2;
            }
        }
        if (usable) {
            s.per_page = values;
            // One letter and the line key padded or cut to 22 characters, 23 in all; loading,
            // storing and the VAT calls identify the line by it.
            std::snprintf(s.prefix, sizeof s.prefix, "%c%-22.22s", call->letter, call->line_key);
            // While the screen is open a line without VAT code codes at the
            // invoice line's or the purchasing default.
            const bool vat_defaulted = using_da0361_da0370() && blank(call->vat_code);
            if (vat_defaulted) ponl_detail::line_vat_code(call->letter, call->line_key, call->vat_code);
            putfield("", "product", call->product);
            putfield("", "calc_type", fmsg("by_value"));
            putfield("", "nlcat", call->category);
            putfield("", "line_value", money(s.line_value, call->decimals));
            if (s.jobs) {
                putfield("", "job_code_title", fmsg("job_code_title"));
                putfield("", "exp_code_title", fmsg("exp_code_title"));
            }
            fkeys(key_prompt(call->view != 0));
            ponl_row* loaded = nullptr;
            ponl_codes_load(s.prefix, &loaded, s.line_value, call->analysis, call->first_segment, call->category,
                            call->decimals);
            // The loaded list is freed straight after, so rows are copied and their links cleared;
            // otherwise they would point at released memory.
            for (ponl_row* r = loaded; r; r = r->next) {
                ponl_row copy = *r;
                copy.next = copy.prev = nullptr;
                s.rows.push_back(copy);
            }
            ponl_rows_free(&loaded);
            if (run_screen(s) == -1 && !call->view) {
                result = ponl_codes_store(s.prefix, linked(s.rows), call->vat_code, call->decimals);
            }
            // Undone only after the store, which still needs the default. The caller gets its
            // blank code back whether or not the coding was accepted.
            if (vat_defaulted) call->vat_code[0] = '\0';
        }
        closform(form);
    }
    // Clears the key that ended the screen so that the caller does not act on it again.
    fnkey = 0;
    return result;
}

namespace ponl_detail {

std::vector<std::string> account_browse_menu(const char* account, int room) {
    std::vector<std::string> chosen;
    std::vector<std::string_view> entries = {"posting_codes", "short_codes"};
    // The entry appears only when the option is on and a browse function has been registered.
    const bool budgets = using_da0246_po_budget() && g_budget_browse;
    if (budgets) entries.push_back("budget_totals");
    const int choice = pcselbrw_list(entries);
    // Choices are counted from 2: posting codes give 2, short codes 3 and budgets, when listed, 4.
    if (choice == 2) {
        const int h = posting_code_handle();
        char row[1192] = {};
        std::snprintf(row, 17, "%s", account);
        // With room for more than one row, several codes may be picked; with room for one, 0 is
        // passed and the result is read from row.
        if (h >= 0 && nl_code_browse_std(h, row, room > 1 ? room : 0, "", "", "", "")) {
            if (room > 1) {
                for (int n = 0; n < room; ++n) {
                    const std::string code(trim(field_text(brselkey(n), 17)));
                    if (code.empty()) break;
                    chosen.push_back(code);
                }
            }
            // Nothing marked in a multiple browse means the single code left in row is the choice.
            if (chosen.empty()) chosen.emplace_back(trim(field_text(row, 17)));
        }
    } else if (choice == 3) {
        const int h = short_code_handle();
        nlcode_row row{};
        field_pad(row.short_code, sizeof row.short_code, account);
        // Only a result of 9 counts as a choice; any other leaves the list empty and the clerk's
        // account as it was.
        if (h >= 0 && short_code_browse(h, &row) == 9) chosen.emplace_back(trim(field_text(row.short_code, 10)));
    } else if (choice == 4 && budgets) {
        char code[17];
        std::snprintf(code, sizeof code, "%s", account);
        if (g_budget_browse(code)) chosen.emplace_back(code);
    }
    return chosen;
}

}  // namespace ponl_detail

void ponl_code_browse(char* account) {
    const std::vector<std::string> chosen = ponl_detail::account_browse_menu(account, 1);
    // The caller's buffer must hold 17 characters, 16 and the terminator. It is left untouched
    // when nothing was chosen.
    if (!chosen.empty()) std::snprintf(account, 17, "%s", chosen[0].c_str());
    fnkey = 0;
}

int ponl_project_check(const char* project, const char* exprev, char* account_out, void* check_context) {
    (void)check_context;
    // The last key is put back after the check, so whatever the check does with it does not reach
    // the screen that called.
    const int kept_key = gotkey;
    char period[5];
    ponl_posting_period(period);
    const int result = pr_post_check(project, exprev, account_out, 0, 1, period, nullptr);
    gotkey = kept_key;
    return result;
}
