// The forms on which a sales order line's nominal accounts, project and
// revenue code are seen and changed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/orders/line_codes/line_codes.h"
#include "common/orders/line_values/line_values.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

constexpr int FILE_OPDETPR = 381;
constexpr int NOMINAL_ROW = 1192;
constexpr int ACCOUNT_WIDTH = 16;
const char* const SECURED_TABLES[] = {"pr_project", "nl_post_code", "nl_short_code", "pr_exp_rev"};

// Registers the secured tables of the code forms for as long as it lives.
class secured_tables {
public:
    secured_tables() {
        for (const char* t : SECURED_TABLES) AddSecTables(t, 85, -1, 0);
    }
    ~secured_tables() {
        for (const char* t : SECURED_TABLES) DeleteSecTables(t);
    }
    secured_tables(const secured_tables&) = delete;
    secured_tables& operator=(const secured_tables&) = delete;
};

// The project row of the line, or of the same line of the source order
// when the line has none; found_own tells which. False when neither has one.
bool read_line_project(int handle, const char* order, int line, const char* source, opdetpr_row* row, bool* found_own) {
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order ? order : "", line);
    *found_own = dbi_read(handle, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
    if (*found_own) return true;
    if (!source || trim(source).empty()) return false;
    std::snprintf(key, sizeof key, "%-10.10s%4d", source, line);
    return dbi_read(handle, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
}

// True when the account validates in the context with the project (null:
// without the project rule); the account comes back hyphenated.
bool account_ok(char* account, nl_valid_context* context, const char* project) {
    if (!context) return true;
    std::string row(NOMINAL_ROW, '\0');
    char code[40];
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(account, ACCOUNT_WIDTH))).c_str());
    if (nl_validate_code(code, row.data(), context, project) != NL_VALID) return false;
    field_pad(account, 18, code);
    return true;
}

bool browse_account(char* account, nl_valid_context* context) {
    if (!context || context->nlmast_handle < 0) return false;
    char code[ACCOUNT_WIDTH + 1] = {};
    field_set(code, rtrim(field_text(account, ACCOUNT_WIDTH)));
    if (!nl_post_code_browse(code, context->nlmast_handle, context->code_structure)) return false;
    field_pad(account, 18, code);
    return true;
}

bool stock_accounts_shown(const opdet_row* line, int cost_of_sales, int service_cost) {
    if (!cost_of_sales) return false;
    const char type = line->line_type[0];
    return type == 'P' || type == 'B' || type == 'b' || (type == 'S' && service_cost);
}

// The nominal form: the sales account entered, the others shown.
int nominal_form(opdet_row* line, int validate, int cost_of_sales, int service_cost, nl_valid_context* context,
                 int job_costing, int jcmast, int jcexps) {
    openform("nl_code_form");
    putfield("nl_code_form", "sales_acc_msg", fmsg("sales_acc_msg"));
    putfield("nl_code_form", "disc_acc_msg", fmsg("disc_acc_msg"));
    putfield("nl_code_form", "key_msg_1", fmsg("nljckey_1"));
    putfield("nl_code_form", "key_msg_2", fmsg("nljckey_2"));
    char sales[ACCOUNT_WIDTH + 1] = {}, discount[ACCOUNT_WIDTH + 1] = {};
    char stock[ACCOUNT_WIDTH + 1] = {}, cost[ACCOUNT_WIDTH + 1] = {};
    field_set(sales, rtrim(field_text(line->nominal_code1, ACCOUNT_WIDTH)));
    field_set(stock, rtrim(field_text(line->nominal_code2, ACCOUNT_WIDTH)));
    field_set(cost, rtrim(field_text(line->nominal_code3, ACCOUNT_WIDTH)));
    field_set(discount, rtrim(field_text(line->nominal_code4, ACCOUNT_WIDTH)));
    usefield(1, "sales_acc", 0, sales, "S16");
    usefield(2, "discount_acc", 0, discount, "-S16");
    const bool shown = stock_accounts_shown(line, cost_of_sales, service_cost);
    const int job_access = shown && syskey_yes("OPJCACCESS", "00") ? -1 : 0;
    if (shown) {
        putfield("nl_code_form", "st_acc_msg", fmsg("st_acc_msg"));
        putfield("nl_code_form", "cst_acc_msg", fmsg("cst_acc_msg"));
        usefield(3, "stock_acc", 0, stock, "-S16");
        usefield(4, "cost_acc", 0, cost, "-S16");
    }
    int result = -2;
    for (;;) {
        fkeys(fnkey_prompt({"1", "2", "9"}));
        allowkey({1, 2, 9, 0});
        newget(1, 0);
        if (fnkey == 1) break;
        field_pad(line->nominal_code1, 18, rtrim(sales));
        if (fnkey == 2) {
            if (!validate) fpopmsg("no_browse_avail");
            else if (browse_account(line->nominal_code1, context))
                field_set(sales, rtrim(field_text(line->nominal_code1, ACCOUNT_WIDTH)));
            continue;
        }
        if (validate && !account_ok(line->nominal_code1, context, nullptr)) continue;
        field_set(sales, rtrim(field_text(line->nominal_code1, ACCOUNT_WIDTH)));
        if (fnkey != 9) continue;
        if (job_costing && !nljc_job_codes(line, jcmast, jcexps, job_access)) continue;
        result = 1;
        break;
    }
    allowkey({0});
    closform("nl_code_form");
    return result;
}

// The period of a project posting: the later of PRPERIOD and the sales
// ledger's year and period.
std::string posting_period() {
    const std::string pr(rtrim(syskey_get("PRPERIOD", "00")));
    const std::string sl = std::string(rtrim(syskey_get("SLYEAR", "00"))) + std::string(rtrim(syskey_get("SLPERIOD", "00")));
    return period_later(pr.c_str(), sl.c_str());
}

// The project form: sales account, project, revenue code and discount
// account; on F9 the project and code are kept in opdetpr.m.
int project_form(opdet_row* line, int validate, nl_valid_context* context, const char* order_number, int line_number,
                 const char* source_order, int project_editable, const char* default_project) {
    const int h = FileOpen(FILE_OPDETPR, 1);
    opdetpr_row row{};
    bool own = false;
    char project[21] = {}, revenue[21] = {};
    if (h >= 0 && read_line_project(h, order_number, line_number, source_order, &row, &own)) {
        field_set(project, rtrim(field_text(row.project)));
        field_set(revenue, rtrim(field_text(row.exprev_code)));
    } else {
        field_set(project, rtrim(default_project ? default_project : ""));
        field_set(revenue, rtrim(nljc_service_revenue(line->product)));
    }
    openform("nl_code_form_pr");
    putfield("nl_code_form_pr", "sales_acc_msg", fmsg("sales_acc_msg"));
    putfield("nl_code_form_pr", "disc_acc_msg", fmsg("disc_acc_msg"));
    char sales[ACCOUNT_WIDTH + 1] = {}, discount[ACCOUNT_WIDTH + 1] = {};
    field_set(sales, rtrim(field_text(line->nominal_code1, ACCOUNT_WIDTH)));
    field_set(discount, rtrim(field_text(line->nominal_code4, ACCOUNT_WIDTH)));
    usefield(1, "sales_acc", 0, sales, "S16");
    usefield(2, "proj_code", 0, project, project_editable ? "S20" : "-S20");
    usefield(3, "reven_code", 0, revenue, "S20");
    usefield(4, "discount_acc", 0, discount, "S16");
    int result = -2;
    for (;;) {
        fkeys(fmsg("list_1289_pr_codes"));
        allowkey({1, 2, 8, 9, 0});
        newget(1, 0);
        if (fnkey == 1) break;
        field_pad(line->nominal_code1, 18, rtrim(sales));
        field_pad(line->nominal_code4, 18, rtrim(discount));
        if (fnkey == 2) {
            if (fieldnum == 1) {
                if (browse_account(line->nominal_code1, context))
                    field_set(sales, rtrim(field_text(line->nominal_code1, ACCOUNT_WIDTH)));
            } else if (fieldnum == 2 && project_editable) {
                nljc_project_browse(project);
            } else if (fieldnum == 3) {
                nljc_revenue_browse(revenue);
            } else {
                fpopmsg("no_browse_available");
            }
            continue;
        }
        char nominal[20] = {};
        const std::string prj(rtrim(project)), code(rtrim(revenue));
        if (fnkey == 8) {
            pr_post_check(prj.c_str(), code.c_str(), nominal, 0, 1, std::string(rtrim(syskey_get("PRPERIOD", "00"))).c_str(),
                          nullptr);
            continue;
        }
        if (fnkey != 9) continue;
        const bool in_force = using_pr_da0558();
        if ((!in_force && (!prj.empty() || !code.empty())) || (in_force && !code.empty())) {
            if (pr_post_check(prj.c_str(), code.c_str(), nominal, 0, 1, posting_period().c_str(), nullptr) < 1) continue;
        }
        if (validate && !account_ok(line->nominal_code1, context, prj.c_str())) continue;
        if (h >= 0) {
            char key[32];
            std::snprintf(key, sizeof key, "%-10.10s%4d", order_number ? order_number : "", line_number);
            opdetpr_row out{};
            field_set(out.line_key, key);
            field_set(out.project, prj);
            field_set(out.exprev_code, code);
            int status;
            if (own && dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0) status = dbi_rewrt(h, &out, sizeof out, 0);
            else status = dbi_write(h, &out, sizeof out, 0);
            dbi_unlock(h, 0);
            if (status < 0) {
                fpopmsg("line_project_not_saved", status);
                continue;
            }
        }
        result = 1;
        break;
    }
    allowkey({0});
    closform("nl_code_form_pr");
    return result;
}

}  // namespace

int nljc_code_screen(int sysdir, int opcos, int validate, int cost_of_sales, int mode, const char* sales_default,
                     const char* goods_default, const char* cost_default, const char* stock_default, int skip_defaults,
                     opdet_row* line, void*, nl_valid_context* context, int service_cost, int job_costing, int jcmast,
                     int jcexps, const char* order_number, int line_number, const char* source_order, void*,
                     int project_editable, const char* default_project) {
    if (!skip_defaults)
        line_nominal_defaults(line, cost_of_sales && opcos >= 0, service_cost, goods_default ? goods_default : sales_default,
                              stock_default, cost_default, sysdir, opcos, "");
    if (mode != -1 && mode != -2) return -2;
    const app_context_scope app("op", "line_codes", 0);
    const secured_tables secured;
    const bool projects = syskey_yes("PR_INSTAL", "00");
    nl_valid_context* checks = validate ? context : nullptr;
    if (mode == -2) {
        std::string project;
        if (projects) {
            const int h = FileOpen(FILE_OPDETPR, 1);
            opdetpr_row row{};
            bool own = false;
            if (h >= 0 && read_line_project(h, order_number, line_number, source_order, &row, &own))
                project = std::string(rtrim(field_text(row.project)));
        }
        if (!validate || account_ok(line->nominal_code1, checks, project.c_str())) return -2;
        fpopmsg("invalid_acc_code");
    }
    if (projects)
        return project_form(line, validate, checks, order_number, line_number, source_order, project_editable,
                            default_project);
    return nominal_form(line, validate, cost_of_sales, service_cost, checks, job_costing, jcmast, jcexps);
}
