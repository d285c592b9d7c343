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

#include "common/po_line_coding/po_line_coding.h"
#include "common/project_posting/nominal_masks.h"
#include "common/project_posting/project_posting.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

ponl_budget_browse_fn g_budget_browse = nullptr;

bool blank(const char* s) { return !s || _scomp(s, "") == 0; }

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
    int fields_per_row = 2;
    bool projects = false;
    bool by_percent = false;
    int page = 0;        // first row of the page
    int cursor = 1;      // field the next read starts on
    double line_value = 0;

    bool in_use(const ponl_row& r) const {
        return !blank(r.account) || (projects && (!blank(r.project) || !blank(r.exprev)));
    }
    void ensure_page() {
        if (rows.empty()) rows.push_back(ponl_row{});
        while (static_cast<int>(rows.size()) < page + per_page) rows.push_back(ponl_row{});
    }
    int field_of(int row, int offset) const { return (row - page) * fields_per_row + offset + 1; }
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
        bool empty_seen = false;
        for (int i = page; i < page + per_page; ++i) {
            ponl_row& r = rows[i];
            if (projects && (!blank(r.project) || !blank(r.exprev))) {
                char account[17] = "";
                const int result = ponl_project_check(r.project, r.exprev, account, nullptr);
                if (result < 1) {
                    const int offset = (result == -1 || result == -7 || result == -12)  ? 2
                                       : (result == -2 || result == -8 || result == -9) ? 3
                                                                                        : 0;
                    cursor = field_of(i, offset);
                    return false;
                }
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
            if (empty_seen && !(projects && (!blank(r.project) || !blank(r.exprev)))) {
                return fail("no_empty_lines", i, 0);
            }
            if (!blank(r.account) && ponl_account_wildcards(r.account, call->analysis, call->first_segment,
                                                           projects ? r.project : nullptr) != 0) {
                return fail("invalid_acc_code", i, 0);
            }
            if (line_value != 0 && r.value == 0) return fail("must_enter_amount", i, 1);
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
    bool fail(const char* message, int row, int offset) {
        fpopmsg(message);
        cursor = field_of(row, offset);
        return false;
    }

    // Converts the rows between value and percent.
    void convert(bool to_percent) {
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
        total = pellround(total, d, 0);
        if (by_percent) {
            if (total != 100) {
                fpopmsg("not_100_%");
                return false;
            }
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

int run_screen(screen& s) {
    ponl_screen_call* call = s.call;
    const bool view = call->view != 0;
    for (;;) {
        s.ensure_page();
        s.bind();
        if (view) {
            allowkey({3, 6, 7, 9, 0});
            newput();
            getkey();
            fnkey = gotkey;
        } else {
            if (ponl_nominal_installed()) allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
            else allowkey({1, 3, 4, 5, 6, 7, 8, 9, 0});
            newget(s.cursor, 0);
            s.cursor = fieldnum > 0 ? fieldnum : 1;
        }
        const int key = fnkey;
        const int current = s.page + (std::max(s.cursor, 1) - 1) / s.fields_per_row;
        switch (key) {
            case 1:
                return 0;
            case 2:
                fpopmsg("no_browse_avail");
                break;
            case 3:
                if (s.page == 0) fpopmsg("first_page");
                else if (s.check_page()) s.page = 0, s.cursor = 1;
                break;
            case 4:
                if (s.check_page()) s.rows.insert(s.rows.begin() + current, ponl_row{});
                break;
            case 5:
                s.rows.erase(s.rows.begin() + current);
                break;
            case 6:
                if (!s.check_page()) break;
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
                s.by_percent = !s.by_percent;
                putfield("", "calc_type", fmsg(s.by_percent ? "by_percent" : "by_value"));
                s.convert(s.by_percent);
                break;
            case 9:
                if (view) return 0;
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
            std::snprintf(prefix, sizeof prefix, "%c%-22.22s", call->letter, call->line_key);
            ponl_row* loaded = nullptr;
            ponl_codes_load(prefix, &loaded, s.line_value, call->analysis, call->first_segment, call->category,
                            call->decimals);
            for (ponl_row* r = loaded; r; r = r->next) {
                ponl_row copy = *r;
                copy.next = copy.prev = nullptr;
                s.rows.push_back(copy);
            }
            ponl_rows_free(&loaded);
            if (run_screen(s) == -1 && !call->view) {
                result = ponl_codes_store(prefix, linked(s.rows), call->vat_code, call->decimals);
            }
        }
        closform(form);
    }
    fnkey = 0;
    return result;
}

void ponl_code_browse(char* account) {
    // The browse menu of posting codes, short codes and budget totals is
    // not available yet: the clerk is told so and the field is kept.
    (void)account;
    fpopmsg("no_browse_avail");
    fnkey = 0;
}

int ponl_project_check(const char* project, const char* exprev, char* account_out, void* check_context) {
    (void)check_context;
    const int kept_key = gotkey;
    char own[8];
    std::snprintf(own, sizeof own, "%02d%02d", std::abs(std::atoi(syskey_get("POYEAR", "01"))) % 100,
                  std::abs(std::atoi(syskey_get("POPERIOD", "01"))) % 100);
    char project_period[8];
    std::snprintf(project_period, sizeof project_period, "%.4s", syskey_get("PRPERIOD", "01"));
    const char* period = std::strlen(project_period) == 4 ? period_later(project_period, own) : own;
    const int result = pr_post_check(project, exprev, account_out, 0, 1, period, nullptr);
    gotkey = kept_key;
    return result;
}
