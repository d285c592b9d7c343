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

#include "common/po_line_coding/line_coding_internal.h"
#include "common/po_line_coding/po_line_coding.h"
#include "platform/db/dbi.h"
#include "tables/nominal_validation.h"
#include "common/project_posting/project_posting.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "common/nominal_validation/nominal_browses.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

ponl_budget_browse_fn g_budget_browse = nullptr;

// Null counts as blank, so the callers need no null test of their own.
bool blank(const char* s) { return !s || _scomp(s, "") == 0; }

// The rows of short code code, in key order; none when code is no short
// code or the nominal ledger is not installed.
std::vector<nlcode_row> short_code_rows(const char* code) {
    std::vector<nlcode_row> out;
    const int h = ponl_detail::short_code_handle();
    // A short code has at most 10 characters; a longer text can only be an account and is not
    // looked up.
    if (h < 0 || blank(code) || std::strlen(std::string(trim(code)).c_str()) > 10) return out;
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s", std::string(trim(code)).c_str());
    const errcode_kept kept;
    // This read takes no buffer; the rows come from the DBI_NEXT reads below, which stop at the
    // first row of another short code or when a read fails.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        nlcode_row row{};
        if (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) < 0) break;
        if (std::strncmp(row.short_code, key, 10) != 0) break;
        out.push_back(row);
    }
    return out;
}

std::string money(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%-20.*f", decimals, value);
    return std::string(trim(out));
}

// One call of the screen.
struct screen {
    // The caller's call data, not owned here. Its view flag switches off the row checks and limits
    // the keys.
    ponl_screen_call* call = nullptr;
    // The whole list over all pages, with blank rows at the end to fill the page shown. Inserting
    // or erasing may move the rows, so an address taken from it holds only until the next change.
    std::vector<ponl_row> rows;
    int per_page = 0;
    // 2 for account and value, 4 when project and exprev follow them. It must agree with the order
    // in bind, as field numbers are worked out from it.
    int fields_per_row = 2;
    bool projects = false;
    // True while the value of each row holds a percentage instead of an amount.
    bool by_percent = false;
    int page = 0;        // first row of the page
    int cursor = 1;      // field the next read starts on
    // Rounded to the call's decimals before the screen runs, so that a rounded total can be
    // compared with it by equality.
    double line_value = 0;

    // A value alone does not make a row count as in use; check_page refuses such a row with
    // "no_gl_code".
    bool in_use(const ponl_row& r) const {
        return !blank(r.account) || (projects && (!blank(r.project) || !blank(r.exprev)));
    }
    // Guarantees that every row of the page exists, as bind and check_page index them without a
    // test. With page 10 and 5 rows a page, the list grows to at least 15.
    void ensure_page() {
        if (rows.empty()) rows.push_back(ponl_row{});
        while (static_cast<int>(rows.size()) < page + per_page) rows.push_back(ponl_row{});
    }
    // Field numbers start at 1 and count along the row. With 4 fields a row and page 10, row 12 at
    // offset 1 (its value) is field 2 * 4 + 1 + 1 = 10.
    int field_of(int row, int offset) const { return (row - page) * fields_per_row + offset + 1; }
    // Hands the addresses of row fields to the screen, so it must run again after any change to
    // the list. The order gives the offsets used elsewhere: account 0, value 1, project 2, exprev
    // 3.
    void bind() {
        int n = 1;
        for (int i = 0; i < per_page; ++i) {
            ponl_row& r = rows[page + i];
            usefield(n++, "accounts", i + 1, r.account);
            usefield(n++, "values", i + 1, &r.value);
            if (projects) {
                usefield(n++, "pa_proj_code", i + 1, r.project);
                usefield(n++, "pa_exprev_code", i + 1, r.exprev);
            }
        }
    }
    // The row after r that is in use, or -1.
    bool last_in_use(size_t i) const { return i + 1 >= rows.size() || !in_use(rows[i + 1]); }

    // Checks the rows of the page; false with the cursor on the failing field.
    bool check_page() {
        if (call->view) return true;
        // Gaps are looked for within this page only; key 6 keeps a page from being left forwards
        // while its last row is unused.
        bool empty_seen = false;
        for (int i = page; i < page + per_page; ++i) {
            ponl_row& r = rows[i];
            if (projects && (!blank(r.project) || !blank(r.exprev))) {
                char account[17] = "";
                const int result = ponl_project_check(r.project, r.exprev, account, nullptr);
                if (result < 1) {
                    // The result code picks the field to correct: the project, the exprev, or for
                    // the other codes the account.
                    const int offset = (result == -1 || result == -7 || result == -12)  ? 2
                                       : (result == -2 || result == -8 || result == -9) ? 3
                                                                                        : 0;
                    cursor = field_of(i, offset);
                    return false;
                }
                // A typed account that differs from the one the project gives only draws a
                // warning; the line below replaces it all the same.
                if (!blank(r.account) && _scomp(r.account, account) != 0) {
                    fpopmsg("warn_diff_code", std::string(trim(r.account)), std::string(trim(account)));
                }
                field_set(r.account, account);
            }
            if (!in_use(r)) {
                if (r.value != 0) return fail("no_gl_code", i, 1);
                empty_seen = true;
                continue;
            }
            // A row with a project or exprev may stand below an empty row; a row with an account
            // alone may not.
            if (empty_seen && !(projects && (!blank(r.project) || !blank(r.exprev)))) {
                return fail("no_empty_lines", i, 0);
            }
            // A short code is replaced by its accounts here. The amount must be there first, as it
            // is what gets spread. The false result comes without a message: the clerk stays on
            // the page, sees the new rows, and they are checked at the next key. Expanding may
            // move the list, so r must not be used after it.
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
            if (line_value != 0 && r.value == 0) return fail("must_enter_amount", i, 1);
            // The comparison runs over the whole list, so a duplicate on another page is found
            // too. Without projects an account may occur once; with projects the pair of project
            // and exprev must be unique, while accounts may repeat.
            for (size_t j = 0; j < rows.size(); ++j) {
                if (static_cast<int>(j) == i) continue;
                const ponl_row& o = rows[j];
                if (!projects && !blank(r.account) && _scomp(r.account, o.account) == 0) {
                    return fail("account_duplicated", i, 0);
                }
                if (projects && !blank(r.project) && !blank(r.exprev) && _scomp(r.project, o.project) == 0 &&
                    _scomp(r.exprev, o.exprev) == 0) {
                    return fail("proj_exprev_dup", i, 2);
                }
            }
        }
        return true;
    }
    // Spreads the value of row i over the accounts of its short code by
    // their percentages; the rounding difference goes to the last of them.
    void expand(int i, const std::vector<nlcode_row>& code) {
        const int d = call->decimals;
        // Kept aside because the first account found overwrites the value of row i.
        const double amount = rows[i].value;
        double remainder = amount;
        // The row filled last; -1 until an account is found, so that the first one takes row i
        // itself.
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
                // Ends the entries of this record only; the next record of the same short code is
                // still read.
                if (account.empty()) break;
                int target = i;
                if (current >= 0) {
                    target = current + 1;
                    // The next account goes to the row below: added at the end of the list, reused
                    // when empty, or inserted when that row is in use, so no typed row is
                    // overwritten.
                    if (target >= static_cast<int>(rows.size())) rows.push_back(ponl_row{});
                    else if (in_use(rows[target])) rows.insert(rows.begin() + target, ponl_row{});
                }
                current = target;
                field_set(rows[target].account, account.c_str());
                rows[target].value = pellround(amount * percents[e] / 100, d, 0);
                remainder -= rows[target].value;
            }
        }
        // For 10.00 at 33.33, 33.33 and 33.34 percent each account gets 3.33, and the remaining
        // 0.01 makes the last 3.34. Percentages that add up to less than 100 leave their shortfall
        // to the last account in the same way.
        if (current >= 0) rows[current].value = pellround(rows[current].value + remainder, d, 0);
        ensure_page();
    }

    // Returns false so that a check can end with it in one statement.
    bool fail(const char* message, int row, int offset) {
        fpopmsg(message);
        cursor = field_of(row, offset);
        return false;
    }

    // Converts the rows between value and percent.
    void convert(bool to_percent) {
        // A line without value has no percentages, and dividing by it must be avoided; the rows
        // stay as they are.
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
            if (in_use(r) && last_in_use(i)) {
                const double whole = to_percent ? 100 : line_value;
                // Rounding each row may miss the whole. Three rows of 10 on a line of 30 become
                // 33.33 each, 99.99 together, so the last is raised to 33.34.
                if (pellround(sum, d, 0) != whole) r.value = pellround(r.value + whole - sum, d, 0);
                break;
            }
        }
    }

    // The checks of acceptance over the whole list; false with a message.
    bool accept() {
        const int d = call->decimals;
        double total = 0;
        for (const ponl_row& r : rows) {
            if (!in_use(r)) continue;
            if (using_da0940() && blank(r.vat_code)) {
                // The purchasing default VAT code goes to a row without one.
                ponl_row_vat_default("", const_cast<ponl_row&>(r).vat_code, const_cast<ponl_row&>(r).vat_inc);
            }
            total += r.value;
        }
        // Sums of decimal fractions are not exact in a double; without this rounding the equality
        // tests below could fail on totals that agree.
        total = pellround(total, d, 0);
        if (by_percent) {
            if (total != 100) {
                fpopmsg("not_100_%");
                return false;
            }
            // The store takes amounts, so percentages are turned back once they add up to 100. The
            // flag follows, to keep it true to what the rows hold.
            convert(false);
            by_percent = false;
        } else if (total != line_value) {
            fpopmsg("values_not_equal", money(total, d), money(line_value, d));
            return false;
        }
        return true;
    }
};

// Lays out the list for the store: the rows in use, in order.
ponl_row* linked(std::vector<ponl_row>& rows) {
    // The list is made of pointers into the vector itself. It is valid only while the vector is
    // unchanged, and its rows must not be freed singly.
    ponl_row* head = nullptr;
    ponl_row* last = nullptr;
    for (ponl_row& r : rows) {
        if (blank(r.account)) continue;
        r.prev = last;
        r.next = nullptr;
        if (last) last->next = &r;
        else head = &r;
        last = &r;
    }
    return head;
}

// Returns -1 when the clerk accepts and 0 when the screen is left without storing.
int run_screen(screen& s) {
    ponl_screen_call* call = s.call;
    const bool view = call->view != 0;
    for (;;) {
        // Done on each turn, since the key before may have added, removed or moved rows or changed
        // the page.
        s.ensure_page();
        s.bind();
        if (view) {
            allowkey({3, 6, 7, 9, 0});
            newput();
            getkey();
            // View mode reads a bare key, and the switch below works on fnkey in both modes.
            fnkey = gotkey;
        } else {
            // Key 2, the browse, is offered only with the nominal ledger installed.
            if (ponl_nominal_installed()) allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
            else allowkey({1, 3, 4, 5, 6, 7, 8, 9, 0});
            newget(s.cursor, 0);
            s.cursor = fieldnum > 0 ? fieldnum : 1;
        }
        const int key = fnkey;
        // The list row under the cursor. Field 7 with 4 fields a row on page 10 gives 10 + 6 / 4 =
        // 11.
        const int current = s.page + (std::max(s.cursor, 1) - 1) / s.fields_per_row;
        switch (key) {
            case 1:
                return 0;
            case 2:
                // The account field of the row has a browse; the others not yet.
                if ((std::max(s.cursor, 1) - 1) % s.fields_per_row == 0) ponl_code_browse(s.rows[current].account);
                else fpopmsg("no_browse_avail");
                break;
            case 3:
                if (s.page == 0) fpopmsg("first_page");
                else if (s.check_page()) s.page = 0, s.cursor = 1;
                break;
            case 4:
                // The row is inserted above the current one. The index still holds after the
                // check, because a check that expands a short code returns false.
                if (s.check_page()) s.rows.insert(s.rows.begin() + current, ponl_row{});
                break;
            case 5:
                // No check comes first, so a row that fails one can still be removed. The top of
                // the loop fills the page up again.
                s.rows.erase(s.rows.begin() + current);
                break;
            case 6:
                if (!s.check_page()) break;
                // Going on needs a full page; otherwise the list would have a gap between two
                // pages.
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
                // The flag is turned first, so it names the unit the rows are converted to.
                s.by_percent = !s.by_percent;
                putfield("", "calc_type", fmsg(s.by_percent ? "by_percent" : "by_value"));
                s.convert(s.by_percent);
                break;
            case 9:
                if (view) return 0;
                // The check covers the page shown and accept the totals of the whole list. If
                // either fails, the screen goes on.
                if (s.check_page() && s.accept()) return -1;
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

void ponl_set_budget_browse(ponl_budget_browse_fn fn) { g_budget_browse = fn; }

int ponl_line_screen(ponl_screen_call* call) {
    app_context_scope app("po", "line_nl_code", 10);
    screen s;
    s.call = call;
    s.projects = ponl_projects_installed();
    s.line_value = pellround(call->line_value, call->decimals, 0);
    const char* form = s.projects ? "main_pa" : "main";
    int result = 0;
    if (openform(form) == 0) {
        int vfirst = 0, vlast = 0, afirst = 0, alast = 0;
        const int values = arraylim("values", &vfirst, &vlast);
        const int accounts = arraylim("accounts", &afirst, &alast);
        bool usable = true;
        // bind numbers the array elements from 1 and pairs each account with a value, so the
        // form's arrays must start at 1 and have the same length. Otherwise the screen is not run
        // and the result is 0.
        if (values <= 0 || values != accounts || vfirst != 1 || afirst != 1) {
            fpopmsg("inval_screen1");
            usable = false;
        } else if (s.projects) {
            int pfirst = 0, efirst = 0;
            const int p = arraylim("pa_proj_code", &pfirst);
            const int e = arraylim("pa_exprev_code", &efirst);
            if (p != values || e != values || pfirst != vfirst || efirst != vfirst) {
                fpopmsg("inval_screen2");
                usable = false;
            }
            s.fields_per_row = 4;
        }
        if (usable) {
            s.per_page = values;
            putfield("", "product", call->product);
            putfield("", "calc_type", fmsg("by_value"));
            putfield("", "nlcat", call->category);
            putfield("", "line_value", money(s.line_value, call->decimals));
            fkeys(fmsg(call->view ? "keys_view" : "keys"));
            char prefix[32];
            // The letter and the line key padded to 22 characters, 23 in all. Loading and storing
            // use the same text, so the rows go back to the line they came from.
            std::snprintf(prefix, sizeof prefix, "%c%-22.22s", call->letter, call->line_key);
            ponl_row* loaded = nullptr;
            ponl_codes_load(prefix, &loaded, s.line_value, call->analysis, call->first_segment, call->category,
                            call->decimals);
            for (ponl_row* r = loaded; r; r = r->next) {
                ponl_row copy = *r;
                // The copy's links are cleared because the loaded list is freed after the loop.
                copy.next = copy.prev = nullptr;
                s.rows.push_back(copy);
            }
            ponl_rows_free(&loaded);
            if (run_screen(s) == -1 && !call->view) {
                // Reached only after acceptance; leaving with key 1 returns 0 and stores nothing.
                result = ponl_codes_store(prefix, linked(s.rows), call->vat_code, call->decimals);
            }
        }
        closform(form);
    }
    // The key that ended the screen is cleared so that the caller does not act on it again.
    fnkey = 0;
    return result;
}

// Lets the clerk pick an account or short code into account, which must have room for 17 bytes.
// The text changes only when the chosen browse reports a selection.
void ponl_code_browse(char* account) {
    std::vector<std::string_view> entries = {"posting_codes", "short_codes"};
    // The budget entry needs both the option and a browse set through ponl_set_budget_browse;
    // without one the pointer is null and must not be called.
    const bool budgets = using_da0246_po_budget() && g_budget_browse;
    if (budgets) entries.push_back("budget_totals");
    const int choice = pcselbrw_list(entries);
    // The choices are tested from 2 upwards: 2 is the first entry of the list, 3 the second, 4 the
    // budget entry.
    if (choice == 2) {
        const int h = ponl_detail::posting_code_handle();
        char row[1192] = {};
        // The browse starts from what was typed, cut to 16 characters.
        std::snprintf(row, 17, "%s", account);
        if (h >= 0 && nl_code_browse_std(h, row, 1, "", "", "", "")) {
            std::snprintf(account, 17, "%s", std::string(trim(field_text(row, 17))).c_str());
        }
    } else if (choice == 3) {
        const int h = ponl_detail::short_code_handle();
        nlcode_row row{};
        field_pad(row.short_code, sizeof row.short_code, account);
        if (h >= 0 && short_code_browse(h, &row) == 9) {
            std::snprintf(account, 17, "%s", std::string(trim(field_text(row.short_code, 10))).c_str());
        }
    } else if (choice == 4 && budgets) {
        // The budget browse works on a copy, so whatever it writes before being left is dropped.
        char chosen[17];
        std::snprintf(chosen, sizeof chosen, "%s", account);
        if (g_budget_browse(chosen)) std::snprintf(account, 17, "%s", chosen);
    }
    fnkey = 0;
}

int ponl_project_check(const char* project, const char* exprev, char* account_out, void* check_context) {
    (void)check_context;
    // The key last read is put back after the check, so the caller finds gotkey as it was whatever
    // the check does with it.
    const int kept_key = gotkey;
    char period[5];
    ponl_posting_period(period);
    const int result = pr_post_check(project, exprev, account_out, 0, 1, period, nullptr);
    gotkey = kept_key;
    return result;
}
