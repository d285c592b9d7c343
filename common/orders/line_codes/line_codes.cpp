#include "common/orders/line_codes/line_codes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/orders/line_values/line_values.h"
#include "common/projects/project_codes/project_code_levels.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/common_browses.h"

namespace {

constexpr int FILE_OPDETPR = 381;
constexpr int NOMINAL_ROW = 1192;

// The opdetpr.m key of an order and line: "%-10s%4d".
std::string project_key(const char* order, int line) {
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order ? order : "", line);
    return key;
}

// Shows the pop-up of an invalid configured account and ends the run
// through the fatal end, which aborts an open transaction and releases
// this process's locks.
[[noreturn]] void invalid_account(const char* message, const char* account) {
    fpopmsg(message, rtrim(account));
    finish(1);
}

// Validates account in the context; true when valid or blank-free check
// passes. The account comes back in its hyphenated form.
bool account_valid(char* account, nl_valid_context* context, const char* project) {
    std::string row(NOMINAL_ROW, '\0');
    // The validation writes at most 16 characters and the terminator back.
    char code[32];
    std::snprintf(code, sizeof code, "%s", account);
    const int result = nl_validate_code(code, row.data(), context, project);
    if (result == NL_VALID) std::snprintf(account, 32, "%s", code);
    return result == NL_VALID;
}

char* job_field(opdet_row* line, int row) {
    return reinterpret_cast<char*>(line) + NLJC_JOB_OFFSET + row * NLJC_CODE_FIELD;
}
char* expense_field(opdet_row* line, int row) {
    return reinterpret_cast<char*>(line) + NLJC_EXPENSE_OFFSET + row * NLJC_CODE_FIELD;
}

std::string code_text(const char* field) { return std::string(trim(field_text(field, NLJC_CODE_WIDTH))); }

int open_in(const char* dirkey, const char* name) {
    char path[512];
    buildpath(path, dirkey, name);
    return dbi_open(path, 1, 0, 1);
}

}  // namespace

int nljc_revenue_browse(char* code) {
    project_type_letter(1, using_project("DA0588", 0) ? 'R' : 'B');
    project_level_setting(1, 2);
    return project_exprev_browse(code);
}

bool nljc_project_browse(char* project) {
    // The project browse's filter is two 21-byte texts; only the second,
    // the type letters a project must carry one of, matters here.
    char filter[42] = {};
    if (using_project("DA0588", 0) && syskey_yes("PR_INSTAL", "00")) std::snprintf(filter + 21, 21, "%s", "OoPp");
    return project_code_browse(project, filter);
}

const char* nljc_service_revenue(const char* product) {
    static char revenue[22];
    revenue[0] = '\0';
    constexpr int OPSERV_FILE = 7;
    char key[32];
    std::snprintf(key, sizeof key, "%-21.21s", product ? product : "");
    opserv_row service{};
    opserv_x x{};
    FXMarkColumns(OPSERV_FILE, -1);
    if (FileReadx(OPSERV_FILE, 1, -1, 'D', 1, key, 0, &service, &x, 0, sizeof service, sizeof x) && errcode == 0)
        std::snprintf(revenue, sizeof revenue, "%s", std::string(rtrim(field_text(x.sv_exp_rev_code))).c_str());
    return revenue;
}

int nljc_load_settings(nljc_settings* s, int sysdir, nljc_handles* handles, const char* order_dir) {
    *s = {};
    s->nominal_ledger = syskey_yes("NL_INSTAL", "00") ? -1 : 0;
    s->job_costing = syskey_yes("SLJCPOST", "00") && syskey_yes("JC_INSTAL", "00") ? -1 : 0;
    if (s->job_costing) {
        handles->jcmast = open_in("JCFILESDD", "jcmast.m");
        handles->jcexps = open_in("JCFILESDD", "jcexps.m");
    }
    nl_valid_context context{};
    if (s->nominal_ledger) nl_open_files(sysdir, &context, 0);
    const auto check = [&](char* account, const char* message) {
        if (s->nominal_ledger && !account_valid(account, &context, nullptr)) {
            nl_close_files(&context);
            invalid_account(message, account);
        }
    };
    if (syskey_yes("OPCOS", "00")) {
        s->cost_of_sales = -1;
        syskey_copy("OPNLSALES", s->sales_account);
        syskey_copy("OPNLSTOCK", s->stock_account);
        syskey_copy("OPNLCOST", s->cost_account);
        s->service_cost_of_sales = syskey_yes("OPSERVCOS", "00") ? -1 : 0;
        check(s->cost_account, "invalid_cos_acc");
        check(s->stock_account, "invalid_st_acc");
        check(s->sales_account, "invalid_sal_acc");
        if (order_dir && *order_dir) {
            const std::string path = std::string(rtrim(order_dir)) + "/opcos.m";
            handles->opcos = dbi_open(path.c_str(), 1, 0, 1);
        } else {
            handles->opcos = open_in("OPFILESDD", "opcos.m");
        }
    }
    syskey_copy("OPNLGDS", s->goods_account);
    syskey_copy("OPNLDISC", s->discount_account);
    check(s->goods_account, "invalid_gds_acc");
    check(s->discount_account, "invalid_disc_acc");
    s->nominal_access = syskey_yes("OPNLACCESS", "00") ? -1 : 0;
    if (s->nominal_ledger) nl_close_files(&context);
    return 0;
}

int nljc_copy_line_codes(const char* order_number, const char* lock_text, const char* new_line_key,
                         const ophead_row* order) {
    if (!order_number || !*order_number || !lock_text || !*lock_text || !new_line_key) return 0;
    const int h = FileOpen(FILE_OPDETPR, 1);
    if (h < 0) return 0;
    std::string source(rtrim(field_text(order->source_order)));
    if (source.empty()) source = std::string(rtrim(order_number));
    const int line = std::atoi(std::string(field_text(new_line_key, std::strlen(new_line_key))).substr(10).c_str());
    std::string key = project_key(source.c_str(), line);
    opdetpr_row row{};
    row_lock_policy policy;
    policy.popup = "nl_ext_rec_locked";
    policy.popup_text = lock_text;
    const int status =
        wait_for_row_lock([&] { return dbi_read(h, DBI_EQUAL, key.data(), 1, 1, &row, sizeof row); }, policy);
    if (status < 0) return 0;
    int written = 0;
    opdetpr_row existing{};
    std::string target = project_key(new_line_key, line);
    if (dbi_read(h, DBI_EQUAL, target.data(), 1, 0, &existing, sizeof existing) < 0) {
        field_set(row.line_key, target);
        written = dbi_write(h, &row, sizeof row, 0) >= 0 ? 1 : 0;
    }
    dbi_unlock(h, 0);
    return written;
}

int nljc_job_codes_check(const opdet_row* line_in, int jcmast, int jcexps, int job_cost_access, int* field) {
    opdet_row* line = const_cast<opdet_row*>(line_in);
    const bool any_expense = syskey_yes("SLJCEXP", "00");
    const int rows = job_cost_access ? NLJC_CODE_ROWS : 1;
    for (int r = 0; r < rows; ++r) {
        const std::string expense = code_text(expense_field(line, r));
        if (!expense.empty()) {
            jcexps_row e{};
            char key[16];
            std::snprintf(key, sizeof key, "%-10.10s", expense.c_str());
            const bool found = jcexps >= 0 && dbi_read(jcexps, DBI_EQUAL, key, 1, 0, &e, sizeof e) >= 0;
            if (!found || (!any_expense && e.type[0] != 'R')) {
                fpopmsg("exp_code_not_on_file", expense);
                if (field) *field = r * 2 + 2;
                return 0;
            }
        }
        const std::string job = code_text(job_field(line, r));
        if (job.empty()) continue;
        jcmast_row j{};
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", job.c_str());
        if (jcmast < 0 || dbi_read(jcmast, DBI_EQUAL, key, 1, 0, &j, sizeof j) < 0) {
            fpopmsg("job_code_not_on_file", job);
            if (field) *field = r * 2 + 1;
            return 0;
        }
        if (!trim(field_text(j.completed)).empty()) {
            fpopmsg("job_complete", job);
            if (field) *field = r * 2 + 1;
            return 0;
        }
    }
    if (field) *field = 0;
    return -1;
}

int nljc_job_codes(opdet_row* line, int jcmast, int jcexps, int job_cost_access) {
    const app_context_scope app("op", "line_codes", 0);
    openform("job_codes");
    putfield("job_codes", "rev_exp_code", fmsg(syskey_yes("SLJCEXP", "00") ? "rev_exp_code" : "rev_code"));
    putfield("job_codes", "key_msg_1", fmsg("nljckey_3"));
    putfield("job_codes", "sales_job_msg", fmsg("sales_job_msg"));
    putfield("job_codes", "st_job_msg", fmsg("st_job_msg"));
    putfield("job_codes", "cst_job_msg", fmsg("cst_job_msg"));
    char jobs[NLJC_CODE_ROWS][NLJC_CODE_WIDTH + 1] = {};
    char expenses[NLJC_CODE_ROWS][NLJC_CODE_WIDTH + 1] = {};
    for (int r = 0; r < NLJC_CODE_ROWS; ++r) {
        field_set(jobs[r], code_text(job_field(line, r)));
        field_set(expenses[r], code_text(expense_field(line, r)));
    }
    const int rows = job_cost_access ? NLJC_CODE_ROWS : 1;
    for (int r = 0; r < NLJC_CODE_ROWS; ++r) {
        const char* job_format = r < rows ? "S10" : "-S10";
        usefield(r * 2 + 1, "jobcode", r + 1, jobs[r], job_format);
        usefield(r * 2 + 2, "expcode", r + 1, expenses[r], job_format);
    }
    int accepted = 0, start = 1;
    for (;;) {
        fkeys(fnkey_prompt({"1", "2", "9"}));
        allowkey({1, 2, 9, 0});
        newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (fnkey == 1) break;
        if (fnkey == 2) {
            const int r = (fieldnum - 1) / 2;
            if (fieldnum % 2 == 1) {
                jc_job_browse(jcmast, jobs[r]);
            } else {
                jc_code_browse(jcexps, expenses[r], syskey_yes("SLJCEXP", "00") ? '\0' : 'R');
            }
            continue;
        }
        if (fnkey != 9) continue;
        opdet_row trial = *line;
        for (int r = 0; r < NLJC_CODE_ROWS; ++r) {
            field_pad(job_field(&trial, r), NLJC_CODE_WIDTH, rtrim(jobs[r]));
            field_pad(expense_field(&trial, r), NLJC_CODE_WIDTH, rtrim(expenses[r]));
        }
        int field = 0;
        if (!nljc_job_codes_check(&trial, jcmast, jcexps, job_cost_access, &field)) {
            start = field;
            continue;
        }
        *line = trial;
        accepted = -1;
        break;
    }
    allowkey({0});
    closform("job_codes");
    return accepted;
}
