/*
 * Lets the operator split a cash-book batch item over up to ten nominal lines and writes such a
 * line out as a project posting. cb_project_detail drives the entry: it loads and locks the
 * project row, edits a line, goes to the list on F1, and stores the project codes on leaving
 * unless a line was deleted. Amounts and nominal codes change in the caller's batch row in memory,
 * while project and expense codes wait in a shared working copy, so cb_project_row_load must run
 * before they are shown or stored. Non-recoverable VAT instead goes straight to the stored batch
 * row.
 */
#include "common/postings/cash_book/cash_distribution.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/cash_book/cash_book_tables.h"
#include "common/orders/browses/common_browses.h"
#include "extensions/ledgers.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "common/projects/project_codes/project_code_levels.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "common/projects/project_ledger/project_ledger_rows.h"
#include "common/projects/project_posting/project_posting.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "table_modules/project.h"
#include "tables/vat.h"

using namespace cb_layout;

namespace {

constexpr int PROJECT_WIDTH = 20;
// The project row starts with the 32 characters of the batch key; ten project codes follow from 32
// and ten expense codes from 232. The fourth line (index 3) has its project at 92 and its expense
// at 292.
constexpr int PROJECTS_AT = 32;
constexpr int EXPENSES_AT = PROJECTS_AT + BATCH_LINES * PROJECT_WIDTH;
constexpr int KEY_F4 = 4;
constexpr int KEY_F11 = 11;
constexpr int BATCH_VAT_FILE = 201;  // cbbatchg.m

// Decimals of the amounts on the list. cb_project_detail sets them from its caller; the list
// routines use what the last such call left, or 2 before the first.
int amount_decimals = 2;

// The working copy of the batch line's codes and their descriptions.
struct working_copy {
    char project[BATCH_LINES][PROJECT_WIDTH + 1];
    char expense[BATCH_LINES][PROJECT_WIDTH + 1];
    char project_desc[BATCH_LINES][41];
    char expense_desc[BATCH_LINES][41];
};
// One copy serves the whole program: loading another project row overwrites it, and only
// cb_project_detail writes its codes back into a row.
working_copy copy{};

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Empty for an empty code, for a code that cannot be read and for a project whose description is
// blank, so an empty answer does not prove that the project is missing. The code is copied because
// the read takes a key it may change.
std::string project_description(const char* code) {
    if (!code || !*code) return "";
    pr_project_record project{};
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", code);
    if (!prpj_read(&project, 0, 1, 'D', 1, key)) return "";
    return std::string(rtrim(field_text(project.row.prpjkey2_string, sizeof project.row.prpjkey2_string)));
}

std::string expense_description(const char* code) {
    if (!code || !*code) return "";
    pr_expense_record row{};
    char key[32] = {};
    std::snprintf(key, sizeof key, "%s", code);
    if (!prer_read(&row, 0, 1, 'D', 1, key)) return "";
    const char* r = reinterpret_cast<const char*>(&row.row);
    return std::string(rtrim(field_text(r + 34, 40)));
}

// Replaces all ten lines and reads their descriptions anew, so codes held in the copy alone are
// lost. The const_cast only serves cb_project_code and cb_expense_code, which take a row they
// could change; nothing is written to it here.
void copy_fill(const prcb_row& project) {
    for (int i = 0; i < BATCH_LINES; ++i) {
        prcb_row& p = const_cast<prcb_row&>(project);
        std::snprintf(copy.project[i], sizeof copy.project[i], "%s", text(cb_project_code(p, i), PROJECT_WIDTH).c_str());
        std::snprintf(copy.expense[i], sizeof copy.expense[i], "%s", text(cb_expense_code(p, i), PROJECT_WIDTH).c_str());
        std::snprintf(copy.project_desc[i], sizeof copy.project_desc[i], "%s", project_description(copy.project[i]).c_str());
        std::snprintf(copy.expense_desc[i], sizeof copy.expense_desc[i], "%s", expense_description(copy.expense[i]).c_str());
    }
}

// The number of lines the list shows: up to the last with a nominal code,
// and one more, at most ten.
int shown_lines(const cbbatch_row& batch) {
    int last = -1;
    for (int i = 0; i < BATCH_LINES; ++i)
        if (!rtrim(cb_dist_line_get(batch, i).nlcode).empty()) last = i;
    // last is an index: no code at all gives 1 line, a last code at index 3 gives 5, and index 9
    // gives 11, cut to 10. A gap in the middle is shown too, as the last code decides.
    return std::min(last + 2, BATCH_LINES);
}

// The nominal code of a project and expense in the period; false (cursor
// back on the expense) when the derivation fails or gives no code.
bool derive_code(const char* project, const char* expense, const char* year, const char* period, char* code) {
    char p[8];
    // Year and month make four characters, "09" and "04" giving "0904". Just the first two of each
    // are taken, so a year of "2009" would come out as "20".
    std::snprintf(p, sizeof p, "%-2.2s%-2.2s", year ? year : "", period ? period : "");
    char derived[20] = {};
    const int r = pr_post_check(project, expense, derived, 0, 1, p, nullptr);
    // Results 1 to 5 of pr_post_check count as success, yet a blank code is refused even then. On
    // a refusal code stays as it was; otherwise it takes up to 16 characters and must hold 17
    // bytes.
    if (r < 1 || r > 5 || rtrim(derived).empty()) return false;
    std::snprintf(code, 17, "%s", derived);
    return true;
}

// The description pages of the list: the lines' project codes with their
// descriptions on "proj_desc", their expense codes on "exp_desc". The key
// that left the page.
int description_page(const char* form, bool projects, const cbbatch_row& batch) {
    if (openform(form) < 0) return KEY_F1;
    const int shown = shown_lines(batch);
    for (int i = 0; i < BATCH_LINES; ++i) {
        const bool on = i < shown;
        putarray(form, "code", i + 1, on ? (projects ? copy.project[i] : copy.expense[i]) : "");
        putarray(form, "description", i + 1, on ? (projects ? copy.project_desc[i] : copy.expense_desc[i]) : "");
    }
    putfield(form, "fnkey", fmsg(projects ? "proj_desc_keys" : "exp_desc_keys"));
    allowkey({KEY_F1, 3, 5, 6, KEY_F9, KEY_F11});
    const int key = getkey();
    closform(form);
    return key;
}

// Rewrites the row held in slot 2, which cb_project_row_load must have read with a lock before. A
// failure is shown with its errcode and answered false.
bool prcb_store(const prcb_row& project) {
    if (prcb_rewrite(&project, 2)) return true;
    fpopmsg("distribution_failed", errcode);
    return false;
}

}  // namespace

// Points into the row itself, so a write through it changes the row. The 20 characters may have no
// terminator, and index must be 0 to 9, which is not checked.
char* cb_project_code(prcb_row& project, int index) {
    return reinterpret_cast<char*>(&project) + PROJECTS_AT + index * PROJECT_WIDTH;
}
char* cb_expense_code(prcb_row& project, int index) {
    return reinterpret_cast<char*>(&project) + EXPENSES_AT + index * PROJECT_WIDTH;
}

// Copies line index (0 to 9) out of the parallel tables: for index 2 the nominal code comes from
// 244 and the amount from 684. The texts are read one character short of their fields, which
// leaves out the last byte.
cb_dist_line cb_dist_line_get(const cbbatch_row& batch, int index) {
    const char* row = reinterpret_cast<const char*>(&batch);
    cb_dist_line l{};
    std::snprintf(l.nlcode, sizeof l.nlcode, "%s", text(row + BATCH_NLCODES + index * BATCH_NLCODE_WIDTH, 17).c_str());
    // The amounts start at 668, which is not a multiple of 8, so they go through field_double
    // rather than a pointer to double.
    l.amount = field_double(row + BATCH_AMOUNTS + index * 8);
    std::snprintf(l.vat_code, sizeof l.vat_code, "%s", text(row + BATCH_VAT_CODES + index * BATCH_VAT_WIDTH, 3).c_str());
    l.gorv = row[BATCH_GORV + index * BATCH_GORV_WIDTH];
    // An unset mark may be a zero byte or a blank; the routines here test for the blank alone.
    if (l.gorv == '\0') l.gorv = ' ';
    std::snprintf(l.narrative, sizeof l.narrative, "%s",
                  text(row + BATCH_NARRATIVES + index * BATCH_NARRATIVE_WIDTH, 21).c_str());
    return l;
}

// The reverse of cb_dist_line_get, in memory only: storing the row is left to the caller.
void cb_dist_line_put(cbbatch_row& batch, int index, const cb_dist_line& l) {
    char* row = reinterpret_cast<char*>(&batch);
    field_set(row + BATCH_NLCODES + index * BATCH_NLCODE_WIDTH, BATCH_NLCODE_WIDTH, l.nlcode);
    field_put_double(row + BATCH_AMOUNTS + index * 8, l.amount);
    field_set(row + BATCH_VAT_CODES + index * BATCH_VAT_WIDTH, BATCH_VAT_WIDTH, l.vat_code);
    row[BATCH_GORV + index * BATCH_GORV_WIDTH] = l.gorv;
    row[BATCH_GORV + index * BATCH_GORV_WIDTH + 1] = '\0';
    field_set(row + BATCH_NARRATIVES + index * BATCH_NARRATIVE_WIDTH, BATCH_NARRATIVE_WIDTH, l.narrative);
}

// Leaves the row locked in slot 2 and the working copy filled from it; prcb_store, prcb_erase and
// the final prcb_unlock all work on that slot.
void cb_project_row_load(const cbbatch_row& batch, prcb_row& project) {
    char key[40] = {};
    std::memcpy(key, batch.batch_key, sizeof batch.batch_key);
    if (!prcb_read(&project, 1, 2, 'D', 1, key)) {
        // An item without a project row gets an empty one under its batch key. It is then read
        // again, since the later rewrite needs it locked, with the key filled anew because a read
        // may change it. The errcode tested below is then that of this second read.
        if (errcode == MISSING) {
            prcb_row empty{};
            std::memcpy(empty.batch_key, batch.batch_key, sizeof batch.batch_key);
            prcb_write(&empty, 2, 0);
            std::memcpy(key, batch.batch_key, sizeof batch.batch_key);
            prcb_read(&project, 1, 2, 'D', 1, key);
        }
        if (errcode < 0) aborterr(fmsg("distribution_failed", errcode));
    }
    copy_fill(project);
}

// index and current count from 0, the form's places from 1. The project code comes from the
// working copy, not from the batch row, so the copy must belong to the same item.
void cb_pay_form_line(const char* form, int index, int current, const cbbatch_row& batch) {
    const cb_dist_line l = cb_dist_line_get(batch, index);
    putarray(form, "select", index + 1, index == current ? ">" : "");
    putarray(form, "nlcode", index + 1, l.nlcode);
    char amount[32] = "";
    if (*l.nlcode) std::snprintf(amount, sizeof amount, "%-15.*f", amount_decimals, l.amount);
    putarray(form, "nl_amount", index + 1, amount);
    putarray(form, "vat_code", index + 1, l.vat_code);
    putarray(form, "gorv", index + 1, l.gorv == ' ' ? std::string() : std::string(1, l.gorv));
    putarray(form, "narrative", index + 1, l.narrative);
    putarray(form, "proj_code", index + 1, copy.project[index]);
}

int cb_pay_form_list(const char* form, int* line, const cbbatch_row& batch, int page) {
    const int shown = shown_lines(batch);
    const std::string number(batch.batch_key + 26, 6);
    putfield(form, "page_head", fmsg("page_head", std::string(trim(number)), page));
    for (int i = 0; i < BATCH_LINES; ++i) {
        if (i < shown) cb_pay_form_line(form, i, *line - 1, batch);
        else
            for (const char* f : {"select", "nlcode", "nl_amount", "vat_code", "gorv", "narrative", "proj_code"})
                putarray(form, f, i + 1, "");
    }
    char select[BATCH_LINES][2] = {};
    // Field i + 1 belongs to line i + 1, so fieldnum can be read back below as the line chosen.
    for (int i = 0; i < shown; ++i) usefield(i + 1, "select", i + 1, select[i]);
    const int at = std::max(1, std::min(*line, shown));
    const int key = get(at);
    if (fieldnum >= 1 && fieldnum <= shown) *line = fieldnum;
    return key;
}

// Answers 0 to go on with the detail of *line, 5 after a delete, and otherwise the key that left
// the list. A form that does not open gives 1, which ends cb_project_detail as well.
int cb_pay_form_choose(int* line, cbbatch_row& batch, prcb_row& project, int page) {
    const app_context_scope app("cb", "cash_distribution", 10);
    const bool nr_vat = using_da0370() != 0;
    int result = 0;
    if (openform("pay_form") < 0) return 1;
    for (;;) {
        if (nr_vat) allowkey({KEY_F1, 3, KEY_F4, 5, 6, KEY_F9, KEY_F11});
        else allowkey({KEY_F1, 3, 5, 6, KEY_F9, KEY_F11});
        putfield("pay_form", "fnkey", fmsg(nr_vat ? "list_keys_nr_vat" : "list_keys"));
        const int key = cb_pay_form_list("pay_form", line, batch, page);
        if (key == KEY_F4 && nr_vat) {
            cb_nr_vat_entry(batch, amount_decimals);
            result = 0;
            break;
        }
        if (key == KEY_F11) {
            // Project page; F1 or F5 back to the list, F11 on to the
            // expense page, where F1 or F11 goes back to the list.
            const int on_projects = description_page("proj_desc", true, batch);
            if (on_projects == KEY_F1 || on_projects == 5) continue;
            if (on_projects == KEY_F11) {
                const int on_expenses = description_page("exp_desc", false, batch);
                if (on_expenses == KEY_F1 || on_expenses == KEY_F11) continue;
            }
            result = 0;
            break;
        }
        if (key == 5) {
            const int i = *line - 1;
            result = 0;
            if (confirm(fmsg("confirm_delete", *line)) == -1) {
                field_set(cb_project_code(project, i), PROJECT_WIDTH, "");
                field_set(cb_expense_code(project, i), PROJECT_WIDTH, "");
                bool any = false;
                for (int j = 0; j < BATCH_LINES; ++j)
                    if (!rtrim(field_text(cb_project_code(project, j), PROJECT_WIDTH)).empty()) any = true;
                // A row with no project code left is erased rather than kept empty. The copy is
                // then filled again, so that it no longer holds the deleted codes. The line in the
                // batch row is not touched here; the answer 5 travels through cb_project_detail to
                // its caller.
                if (any) prcb_store(project);
                else if (!prcb_erase(2)) fpopmsg("distribution_failed", errcode);
                copy_fill(project);
                result = 5;
            }
            break;
        }
        result = key == KEY_F9 ? 0 : key;
        break;
    }
    closform("pay_form");
    allowkey({});
    return result;
}

// code is both the place where the browse starts and the result. It changes only when the operator
// ends a browse with F9, and it must hold 17 bytes.
bool cb_nl_code_choose(char* code) {
    allowkey({KEY_F1, 2, 3});
    const int key = poplist({fmsg("f2_nlcode"), fmsg("f3_short")});
    allowkey({});
    if (key != 2 && key != 3) return false;
    nl_valid_context context;
    nl_open_files(-1, &context, 0);
    bool chosen = false;
    if (key == 2) {
        char row[nl_layout::MAST_ROW] = {};
        std::snprintf(row, nl_layout::MAST_CODE_WIDTH, "%s", code);
        if (nl_code_browse_struct(context.nlmast_handle, row, context.code_structure, 0, "", "", "", "") == KEY_F9) {
            std::snprintf(code, 17, "%s", text(row, nl_layout::MAST_CODE_WIDTH).c_str());
            chosen = true;
        }
    } else {
        char row[nl_layout::SHORT_ROW] = {};
        std::snprintf(row, sizeof row, "%-10.10s", code);
        if (short_code_browse(context.nlcode_handle, row) == KEY_F9) {
            std::snprintf(code, 17, "%s", text(row, nl_layout::SHORT_CODE_WIDTH).c_str());
            chosen = true;
        }
    }
    nl_close_files(&context);
    return chosen;
}

int cb_vat_code_browse(char* code, bool payment) {
    const dbi_handle vat(dbi_open(buildpath("CEFILESDD", "cevat.m").c_str(), 0, 0, 0));
    if (vat.get() < 0) {
        fpopmsg("no_vat_file");
        return 0;
    }
    cevat_row row{};
    field_set(row.vat_code, code ? code : "");
    if (vat_rate_browse(vat.get(), &row, "", "", payment ? "P " : "R ") != 1) return 0;
    std::snprintf(code, 4, "%s", text(row.vat_code, sizeof row.vat_code).c_str());
    return 1;
}

// Works on the item as stored, so amounts changed only in the caller's row do not count here.
// Answers 1 once the parts are saved, and 0 when the operator leaves with F1 or the row or the
// form cannot be had.
int cb_nr_vat_entry(const cbbatch_row& batch, int decimals) {
    char key[RECORD_KEY_MAX] = {};
    std::memcpy(key, batch.batch_key, sizeof batch.batch_key);
    cbbatch_row stored{};
    cbbatch_x x{};
    FXMarkColumns(BATCH_FILE, BATCH_VAT_FILE);
    if (!FileReadx(BATCH_FILE, 2, -1, 'D', 1, key, 1, &stored, &x, 0, 0, sizeof x)) {
        // The line must be on file before its VAT can be split.
        fpopmsg(errcode == MISSING ? "nr_vat_no_line" : "nr_vat_failed", errcode);
        return 0;
    }
    const app_context_scope app("cb", "cash_distribution", 10);
    if (openform("nr_vat") < 0) {
        cbbatch_unlock(2);
        return 0;
    }
    const int shown = shown_lines(stored);
    double values[BATCH_LINES] = {};
    char format[16];
    std::snprintf(format, sizeof format, "N20.%d", decimals);
    for (int i = 0; i < BATCH_LINES; ++i) {
        values[i] = field_double(x.non_recov_vat + i * 8);
        const cb_dist_line l = cb_dist_line_get(stored, i);
        char amount[40] = "";
        if (i < shown && *l.nlcode) std::snprintf(amount, sizeof amount, "%-20.*f", decimals, l.amount);
        putarray("nr_vat", "nlcode", i + 1, i < shown ? l.nlcode : "");
        putarray("nr_vat", "nl_amount", i + 1, amount);
        putarray("nr_vat", "vat_code", i + 1, i < shown ? l.vat_code : "");
    }
    putfield("nr_vat", "fnkey", fmsg("nr_vat_keys"));
    allowkey({KEY_F1, KEY_F9});
    int start = 1;
    int result = 0;
    for (;;) {
        for (int i = 0; i < shown; ++i) usefield(i + 1, "nr_amount", i + 1, &values[i], format);
        const int ended = get(start);
        if (ended == KEY_F1) break;
        if (ended != KEY_F9) continue;
        // Non-recoverable VAT is a part of the line's own amount.
        int wrong = 0;
        for (int i = 0; i < shown && !wrong; ++i) {
            const double amount = cb_dist_line_get(stored, i).amount;
            // With two decimals the slack is 0.005: against 100.00 a part of 100.00 passes and
            // 100.01 does not, and tiny differences between doubles do no harm. A part other than
            // zero must also have the sign of its line, so 10.00 is refused against -50.00.
            if (std::fabs(values[i]) > std::fabs(amount) + 0.5 * std::pow(10.0, -decimals) ||
                (values[i] != 0 && (values[i] < 0) != (amount < 0)))
                wrong = i + 1;
        }
        if (wrong) {
            fpopmsg("nr_vat_too_large", wrong);
            start = wrong;
            continue;
        }
        // Lines past the shown ones are set to zero, or a part entered for a line since removed
        // would stay on file.
        for (int i = 0; i < BATCH_LINES; ++i) field_put_double(x.non_recov_vat + i * 8, i < shown ? values[i] : 0.0);
        FXMarkColumns(BATCH_FILE, BATCH_VAT_FILE);
        // If the rewrite fails, the form stays open with the typed values, and F1 leaves without
        // saving.
        if (!FileRewritex(BATCH_FILE, 2, -1, &stored, &x, key, 0, sizeof x)) {
            fpopmsg("nr_vat_failed", errcode);
            continue;
        }
        result = 1;
        break;
    }
    closform("nr_vat");
    cbbatch_unlock(2);
    allowkey({});
    return result;
}

// Answers -1 when the code is on file, else 0, also when the VAT file does not open. The read
// passes no row, since it only asks whether the key is there.
int cb_vat_code_exists(const char* code) {
    const dbi_handle vat(dbi_open(buildpath("CEFILESDD", "cevat.m").c_str(), 0, 0, 0));
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    return vat.get() >= 0 && dbi_read(vat.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0 ? -1 : 0;
}

// Answers 9 for an accepted line, 5 for a deleted one, and otherwise what ended the list or 1 when
// the form does not open. *line counts from 1 and may be moved by the list; *amount is set only
// when a line is accepted. year goes to derive_code, which takes its first two characters.
int cb_project_detail(int* line, cbbatch_row& batch, prcb_row& project, double* amount, bool payment,
                      const char* year, const char* period, int decimals) {
    amount_decimals = decimals;
    const app_context_scope app("cb", "cash_distribution", 10);
    cb_project_row_load(batch, project);
    bool project_mode = true;
    int key = 0;
    int start = 1;
    char amount_format[16];
    std::snprintf(amount_format, sizeof amount_format, "N15.%d", decimals);
    while (key != 1 && key != 3 && key != 5 && key != 6 && key != 9) {
        const int i = *line - 1;
        cb_dist_line l = cb_dist_line_get(batch, i);
        // The form edits these local texts, so that batch and the codes of the working copy change
        // only after the checks have passed.
        char proj[21], exp[21], glcode[18], vat[4], gorv[2] = {}, narrative[22];
        std::snprintf(proj, sizeof proj, "%s", copy.project[i]);
        std::snprintf(exp, sizeof exp, "%s", copy.expense[i]);
        std::snprintf(glcode, sizeof glcode, "%s", l.nlcode);
        std::snprintf(vat, sizeof vat, "%s", l.vat_code);
        gorv[0] = l.gorv == ' ' ? '\0' : l.gorv;
        std::snprintf(narrative, sizeof narrative, "%s", l.narrative);
        double value = l.amount;
        if (openform("project_detail") < 0) return 1;
        putfield("project_detail", "fnkey", fmsg("detail_keys"));
        allowkey({KEY_F1, 2, KEY_F9, KEY_ENTER_KEY});
        bool done_line = false;
        while (!done_line) {
            putfield("project_detail", "proj_desc", copy.project_desc[i], "exp_desc", copy.expense_desc[i]);
            putfield("project_detail", "glcode", glcode);
            int n = 1;
            // Zero stands for a field that is not on the form in this mode, and the browse tests
            // below rule it out. With a project the amount is field 3, after project and expense;
            // with a nominal code alone it is field 2.
            int f_proj = 0, f_exp = 0, f_gl = 0;
            if (project_mode) {
                f_proj = n;
                usefield(n++, "proj_code", 0, proj);
                f_exp = n;
                usefield(n++, "exp_code", 0, exp);
            } else {
                f_gl = n;
                usefield(n++, "glcode", 0, glcode);
            }
            const int f_amount = n;
            usefield(n++, "amount", 0, &value, amount_format);
            const int f_vat = n;
            usefield(n++, "vat_code", 0, vat);
            const int f_gorv = n;
            usefield(n++, "gorv", 0, gorv);
            usefield(n++, "narrative", 0, narrative);
            key = get(start);
            start = fieldnum > 0 ? fieldnum : 1;
            // F1 drops what was typed on this line. The list may move to another line, delete one
            // or end the entry; a 0 means to load the project row again and go on.
            if (key == KEY_F1) {
                closform("project_detail");
                key = cb_pay_form_choose(line, batch, project, 1);
                if (key == 0) cb_project_row_load(batch, project);
                project_mode = true;
                start = 1;
                done_line = true;
                continue;
            }
            if (key == 2) {
                if (fieldnum == f_proj && f_proj) {
                    if (project_code_browse(proj, "")) {
                        std::snprintf(copy.project_desc[i], 41, "%s", project_description(proj).c_str());
                    }
                } else if (fieldnum == f_exp && f_exp) {
                    if (project_exprev_browse(exp) == -1)
                        std::snprintf(copy.expense_desc[i], 41, "%s", expense_description(exp).c_str());
                } else if (fieldnum == f_gl && f_gl) {
                    cb_nl_code_choose(glcode);
                } else if (fieldnum == f_vat) {
                    cb_vat_code_browse(vat, payment);
                } else {
                    fpopmsg("no_browse");
                }
                // A browse may have completed the pair, so the nominal code is derived at once and
                // shown at the next turn.
                if (!rtrim(proj).empty() && !rtrim(exp).empty()) {
                    if (!derive_code(proj, exp, year, period, glcode)) start = f_exp;
                }
                key = 0;
                continue;
            }
            if (key != KEY_F9) {
                key = 0;
                continue;
            }
            // The checks of an accepted line, in their order.
            const bool has_proj = !rtrim(proj).empty();
            const bool has_exp = !rtrim(exp).empty();
            key = 0;
            if (project_mode && has_proj && !has_exp) {
                fpopmsg("missing_exp_s");
                start = f_exp;
                continue;
            }
            if (project_mode && has_exp && !has_proj) {
                fpopmsg("missing_proj_s");
                start = f_proj;
                continue;
            }
            // F9 with both codes blank does not accept the line yet: it replaces the two fields by
            // the nominal code, and the next F9 goes on to the checks below.
            if (project_mode && !has_proj && !has_exp) {
                project_mode = false;
                start = 1;
                continue;
            }
            if (!rtrim(glcode).empty()) {
                nl_valid_context context;
                nl_open_files(-1, &context, 0);
                nl_ctx_reset(&context, 0);
                char record[nl_layout::MAST_ROW];
                const int r = nl_validate_code(glcode, record, &context, has_proj ? proj : nullptr);
                nl_close_files(&context);
                if (r != 0) {
                    start = 1;
                    continue;
                }
            }
            if (has_proj) {
                pr_project_record pj{};
                char pk[32] = {};
                std::snprintf(pk, sizeof pk, "%s", proj);
                if (!prpj_read(&pj, 0, 1, 'D', 1, pk)) {
                    fpopmsg("invalid_project", proj);
                    start = f_proj;
                    continue;
                }
                // An empty description may mean a missing expense or one whose description is
                // blank; the second read tells them apart.
                if (expense_description(exp).empty()) {
                    pr_expense_record e{};
                    char k[32] = {};
                    std::snprintf(k, sizeof k, "%s", exp);
                    if (!prer_read(&e, 0, 1, 'D', 1, k)) {
                        fpopmsg("invalid_expense", exp);
                        start = f_exp;
                        continue;
                    }
                }
                std::snprintf(copy.project_desc[i], 41, "%s", project_description(proj).c_str());
                std::snprintf(copy.expense_desc[i], 41, "%s", expense_description(exp).c_str());
                if (!derive_code(proj, exp, year, period, glcode)) {
                    start = f_exp;
                    continue;
                }
            }
            if (!project_mode && rtrim(glcode).empty()) {
                fpopmsg("missing_glcode");
                start = f_gl;
                continue;
            }
            // Less than half of the smallest unit counts as zero: with two decimals 0.004 is
            // refused, while -12.50 passes.
            if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) {
                fpopmsg("missing_amount");
                start = f_amount;
                continue;
            }
            if (rtrim(vat).empty()) {
                fpopmsg("vat_code_blank");
                start = f_vat;
                continue;
            }
            if (!cb_vat_code_exists(vat)) {
                fpopmsg("invalid_vat_code", vat);
                start = f_vat;
                continue;
            }
            if (gorv[0] != 'V' && gorv[0] != 'G') {
                fpopmsg("invalid_gorv_code");
                start = f_gorv;
                continue;
            }
            // A line marked V has to do without a project. Clearing both codes and pressing F9
            // switches the form to the nominal code.
            if (gorv[0] == 'V' && project_mode) {
                fpopmsg("proj_must_be_blank");
                start = f_gorv;
                continue;
            }
            std::snprintf(l.nlcode, sizeof l.nlcode, "%s", glcode);
            l.amount = value;
            std::snprintf(l.vat_code, sizeof l.vat_code, "%s", vat);
            l.gorv = gorv[0];
            std::snprintf(l.narrative, sizeof l.narrative, "%s", narrative);
            cb_dist_line_put(batch, i, l);
            std::snprintf(copy.project[i], sizeof copy.project[i], "%s", proj);
            std::snprintf(copy.expense[i], sizeof copy.expense[i], "%s", exp);
            *amount = value;
            key = 9;
            done_line = true;
        }
        if (key != 5 && key != 1 && key != 3 && key != 6) closform("project_detail");
    }
    // After a delete the list has already rewritten or erased the row, so there may be none left
    // to rewrite. Otherwise the codes of all ten lines go from the working copy into the row
    // before it is stored.
    if (key != 5) {
        for (int j = 0; j < BATCH_LINES; ++j) {
            field_set(cb_project_code(project, j), PROJECT_WIDTH, copy.project[j]);
            field_set(cb_expense_code(project, j), PROJECT_WIDTH, copy.expense[j]);
        }
        prcb_store(project);
    }
    prcb_unlock(2);
    allowkey({});
    return key;
}

// index counts from 0. batch and project must belong to the same item, since the posting is put
// together from both: the codes of the project from one, the amount and nominal code from the
// other.
int cb_project_post_line(std::FILE* file, int index, const prcb_row& project, const cbbatch_row& batch,
                         const char* period, const char* receipt_type, char kind) {
    prcb_row& p = const_cast<prcb_row&>(project);
    const cb_dist_line l = cb_dist_line_get(batch, index);
    pr_posting_line line{};
    field_set(line.project, text(cb_project_code(p, index), PROJECT_WIDTH));
    field_set(line.expense, text(cb_expense_code(p, index), PROJECT_WIDTH));
    char per[8];
    // Year and month are cut from one text here: "0904C" gives "0904". The length test keeps the
    // second part from starting past the end of a short period, and a null period gives four
    // blanks.
    std::snprintf(per, sizeof per, "%-2.2s%-2.2s", period ? period : "", period && std::strlen(period) > 2 ? period + 2 : "");
    field_set(line.period, per);
    field_set(line.source_type, receipt_type ? receipt_type : "");
    field_set(line.nominal, l.nlcode);
    // The batch key is cut into batch (8), reference (10) and account (8); the line number is left
    // out. Only trailing blanks are dropped, so a batch B1 keeps the six in front of it.
    field_set(line.reference, text(batch.batch_key, 8));
    field_set(line.reference2, text(batch.batch_key + 8, 10));
    field_set(line.reference3, text(batch.batch_key + 18, 8));
    field_set(line.ledger, "CB");
    field_set(line.trans_date, text(batch.batch_date, sizeof batch.batch_date));
    line.amount = l.amount;
    if (using_da0589()) field_set(line.tran_type, kind == 'P' ? "PMT" : "REC");
    return pr_write_line(file, line);
}
