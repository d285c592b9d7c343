// The fixed-asset integration's settings and its register tables: the
// context read from the system keys, opening and reading the templates and
// the assets, the first depreciation period, and the report line of a
// template.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/current_spool.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/fixed_assets.h"

namespace {

// Reads a system key through the open sysdir.m handle into a field of the
// context (cut to the field).
void key_into(int sysdir, const char* name, char* field, size_t width) {
    // The buffer starts empty, so a read that writes nothing gives an empty field. A longer value
    // is cut to width-1 characters.
    char value[64] = {};
    t_rdsys(sysdir, name, value, 0, 1);
    std::snprintf(field, width, "%s", value);
}

int yes(int sysdir, const char* name) {
    char value[64] = {};
    t_rdsys(sysdir, name, value, 0, 1);
    // The comparison is exact: "yes" or "YES " counts as no. The true value is -1, which matters
    // to code that compares instead of testing for nonzero.
    return std::strcmp(value, "YES") == 0 ? -1 : 0;
}

std::string key_text(int sysdir, const char* name) {
    char value[64] = {};
    t_rdsys(sysdir, name, value, 0, 1);
    return value;
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

std::string fa_path(const char* directory, const char* name) {
    // A refused name gives an empty path, which callers have to test before opening. With the
    // directory "fa  " and "famast.m" the blanks go first and the result is "fa/famast.m"; without
    // a directory the name stands alone.
    if (!fa_plain_name(name)) return "";
    std::string dir = directory ? std::string(rtrim(directory)) : std::string();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

bool fa_plain_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    int dots = 0;
    // A slash is among the refused characters, so a name cannot bring a directory of its own, and
    // the limit of one dot also refuses "..".
    for (const char c : name) {
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

int fa_wait_read(const std::function<int()>& read, const char* message, const std::string& key_shown) {
    row_lock_policy policy;
    policy.popup = message;
    // The policy keeps only a pointer to the text and a lambda that refers to the arguments. Both
    // are valid because the wait ends before this function returns.
    policy.popup_text = key_shown.c_str();
    policy.give_up = [&] { printlog(fmsg(message, key_shown)); };
    return wait_for_row_lock(read, policy);
}

int fa_read_template(int handle, const char* code, fatemp_row* record, fatemp_x* x, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is padded to the eight characters of a template code, so "AB" is searched with six
    // blanks behind it.
    std::snprintf(key, sizeof key, "%-8.8s", code);
    // A caller that wants no extension passes null, and the read then fills this local one
    // instead.
    fatemp_x scratch{};
    FXMarkColumns(FA_TEMPLATE_FILE, -1);
    FileReadx(FA_TEMPLATE_FILE, 1, handle, 'D', 1, key, lock, record, x ? x : &scratch, 0,
              static_cast<int>(sizeof(fatemp_row)), static_cast<int>(sizeof(fatemp_x)));
    // The status is handed back from errcode and not from FileReadx, whose own result serves
    // fa_template_next as a plain yes or no.
    return errcode;
}

int fa_read_asset(int handle, const char* number, famast_row* record, famast_x* x, int lock) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", number);
    famast_x scratch{};
    // The same steps as for a template, but with the contract file named for the columns and a key
    // of fourteen characters.
    FXMarkColumns(FA_MASTER_FILE, FA_CONTRACT_FILE);
    FileReadx(FA_MASTER_FILE, 1, handle, 'D', 1, key, lock, record, x ? x : &scratch, 0,
              static_cast<int>(sizeof(famast_row)), static_cast<int>(sizeof(famast_x)));
    return errcode;
}

std::string fa_fmt(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, so this suits report lines and short messages.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

void fa_put(char* field, size_t width, const std::string& text) {
    // Zeroing the whole field first supplies the closing NUL and leaves no remains of a longer
    // earlier text.
    std::memset(field, 0, width);
    // This test has to precede the copy: width is unsigned, and 0 - 1 would become a huge length.
    if (width == 0) return;
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

std::string fa_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The current spool has to be noted before useprint changes it. kept_ is set in the initializer
// list and the attachment made in the body, which fixes that order. The form name is kept as a
// pointer and must outlive the guard.
print_target_scope::print_target_scope(int target, const char* form) : kept_(print_current_spool()), form_(form) {
    active_ = target >= 0 && useprint(form, target) == 0;
}

print_target_scope::~print_target_scope() {
    // Only a form that was really attached is ended. The earlier spool is given back in every
    // case, also after a useprint that failed.
    if (active_) endprint(form_);
    print_use_spool(kept_);
}

// ---------------------------------------------------------------- set-up

int fa_int_init(fa_context& ctx) {
    // Starting from a default context keeps values of an earlier call from surviving where a
    // setting is skipped below.
    ctx = fa_context{};
    dbi_handle sysdir;
    // The directory of system keys is opened once, and nearly all settings are read through this
    // one handle.
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    const int h = sysdir.get();
    key_into(h, "FAFILESDD", ctx.fa_dir, sizeof ctx.fa_dir);
    key_into(h, "PLFILESDD", ctx.pl_dir, sizeof ctx.pl_dir);
    key_into(h, "WORKDD", ctx.work_dir, sizeof ctx.work_dir);
    key_into(h, "FAIPLINV", ctx.pl_invoices, sizeof ctx.pl_invoices);
    // This setting is read through syskey_get instead of the open handle, and stays empty when
    // using_da0476() is false.
    if (using_da0476())
        std::snprintf(ctx.sl_invoices, sizeof ctx.sl_invoices, "%s", std::string(rtrim(syskey_get("FAISLINV", "00"))).c_str());
    key_into(h, "SLFILESDD", ctx.sl_dir, sizeof ctx.sl_dir);
    key_into(h, "OPFILESDD", ctx.op_dir, sizeof ctx.op_dir);

    ctx.rdg = yes(h, "FARDG");
    ctx.nl_installed = yes(h, "NL_INSTAL");
    ctx.take_on = yes(h, "FATAKEON");
    ctx.numeric_numbers = yes(h, "FANUMBERS");
    ctx.history = yes(h, "FAHISTORY");
    // Turned into 1 or 0, unlike the flags above, which hold -1 or 0.
    ctx.ledger_entry = yes(h, "FAIGLENT") ? 1 : 0;

    ctx.value_decimals = std::atoi(key_text(h, "FAVALDEC").c_str());
    // An empty key gives 0 decimals through atoi; the fallback of 2 is for values outside 0 to 9,
    // such as "12".
    if (ctx.value_decimals < 0 || ctx.value_decimals > 9) ctx.value_decimals = 2;
    // The doubled percent sign leaves one in the result: 3 decimals give "%20.3f" for printing and
    // "N20.3" for the screen.
    std::snprintf(ctx.value_format, sizeof ctx.value_format, "%%20.%df", ctx.value_decimals);
    std::snprintf(ctx.screen_format, sizeof ctx.screen_format, "N20.%d", ctx.value_decimals);

    for (int n = 1; n <= 9; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "FAANAL%-d", n);
        // Cut to twelve characters and padded to thirteen, so at least one blank follows the
        // title.
        std::snprintf(ctx.analysis_titles[n - 1], sizeof ctx.analysis_titles[n - 1], "%-13.12s", key_text(h, name).c_str());
    }
    std::snprintf(ctx.dep_method, sizeof ctx.dep_method, "%.3s", key_text(h, "FADEPCAT").c_str());
    std::snprintf(ctx.nl_category, sizeof ctx.nl_category, "%.4s", key_text(h, "FANLCAT").c_str());
    const std::string periods = key_text(h, "FAPERIODS");
    ctx.periods = static_cast<int>(std::atof(periods.c_str()));
    key_into(h, "FALASTRUN", ctx.last_run, sizeof ctx.last_run);
    key_into(h, "FASTATUS", ctx.status, sizeof ctx.status);

    // The text is split by position: "04/07" gives period 4, year 7 and the turned form "07/04"
    // for history_period. A text too short to hold a year gives year 0 and nothing before the
    // slash.
    const std::string period = key_text(h, "FAPERIOD").substr(0, 5);
    std::snprintf(ctx.period_text, sizeof ctx.period_text, "%s", period.c_str());
    ctx.period = std::atof(period.substr(0, 2).c_str());
    ctx.year = period.size() > 3 ? std::atof(period.substr(3, 2).c_str()) : 0;
    std::snprintf(ctx.history_period, sizeof ctx.history_period, "%s/%s", period.size() > 3 ? period.substr(3, 2).c_str() : "",
                  period.substr(0, 2).c_str());
    // The handle is released before the check below, which may abort the run.
    sysdir.reset();

    // The wrap of a start period needs periods in a year: a register set
    // up without them cannot run at all.
    if (ctx.periods <= 0) {
        const app_context_scope app("fa", "fa_integration", 10);
        const std::string text = fmsg("syskey_invalid", "FAPERIODS");
        // The pop-up needs a clerk, so a run without a user goes straight to the abort, which
        // carries the same text.
        if (user_present()) fpopmsg("syskey_invalid", "FAPERIODS");
        aborterr(text);
    }
    return 1;
}

// ---------------------------------------------------------------- opening

namespace {

// The result is 0 only when a failed open was also reported. With report 0 a failure still answers
// 1, and the caller has to look at *handle, which was set to -1 before the try.
int open_register(int* handle, int mode, const char* directory, int report, const char* name, const char* view,
                  const char* message, const char* shown) {
    const app_context_scope app("fa", "fa_integration", 10);
    const std::string path = fa_path(directory, name);
    *handle = -1;
    if (!path.empty()) AOpen(path.c_str(), view, mode, handle, mode != 0 ? 1 : 0, 0);
    else errcode = DBI_ERROR;
    const int status = *handle >= 0 ? 0 : errcode;
    if (report && status < 0) {
        char line[256];
        std::string dir = directory ? std::string(rtrim(directory)) : std::string();
        if (!dir.empty() && dir.back() != '/') dir += '/';
        // The directory is joined again by hand because the name shown may differ from the file's:
        // the master is opened as "famast.m" but reported as "famast".
        std::snprintf(line, sizeof line, "%s [%s%s] Error: (%d)", fmsg(message).c_str(), dir.c_str(), shown, status);
        poplist({line});
        return 0;
    }
    return 1;
}

}  // namespace

int fa_template_open(int* handle, int mode, const char* directory, int report) {
    return open_register(handle, mode, directory, report, "fatemp.m", "fa_template", "open_error_template", "fatemp.m");
}

int fa_master_open(int* handle, int mode, const char* directory, int report) {
    return open_register(handle, mode, directory, report, "famast.m", "fa_master", "open_error_famaster", "famast");
}

void fa_tables_open(fa_table_handles& handles, const fa_context& ctx) {
    // Handles from an earlier call are closed first, so a repeated open does not lose them. The
    // structure must therefore hold open handles or negative values on entry.
    fa_tables_close(handles);
    const std::string master = fa_path(ctx.fa_dir, "famast.m");
    const std::string methods = fa_path(ctx.fa_dir, "fadep.m");
    AOpen(master.c_str(), "fa_master", 0, &handles.master, 0, 0);
    AOpen(methods.c_str(), "fa_dep_method", 0, &handles.methods, 0, 0);
    // Without the ledger the categories are not opened, and their handle keeps the -1 set by
    // fa_tables_close.
    if (ctx.nl_installed) {
        const std::string categories = fa_path(ctx.fa_dir, "fanlcat.m");
        AOpen(categories.c_str(), "fa_nl_category", 0, &handles.categories, 0, 0);
    }
}

// The caller's handles stay open across calls from fa_tables_open to here.
void fa_tables_close(fa_table_handles& handles) {
    for (int* h : {&handles.master, &handles.methods, &handles.categories}) {
        // Only handles that are open are closed, and each is then set to -1, so calling this twice
        // does no harm.
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

// ---------------------------------------------------------------- templates

bool fa_template_read(int handle, const char* code, fatemp_row* record, int report, fatemp_x* x) {
    const app_context_scope app("fa", "fa_integration", 10);
    const std::string shown(rtrim(std::string(code).substr(0, 8)));
    // The row is read with a lock and not unlocked here; fa_template_next or the caller's own
    // unlock lets it go.
    const int status = fa_wait_read([&] { return fa_read_template(handle, code, record, x, 1); }, "template_locked", shown);
    if (status < 0) {
        if (report) fpopmsg("read_err_temp", shown);
        // After a failed read the caller finds zeroed records and not the fields of a template
        // read earlier.
        std::memset(record, 0, sizeof(fatemp_row));
        if (x) std::memset(x, 0, sizeof(fatemp_x));
    }
    return status >= 0;
}

bool fa_template_next(int handle, char* code, fatemp_row* record, fatemp_x* x) {
    // The row held from the read before is let go first, so walking through the templates keeps no
    // trail of locks.
    dbi_unlock(handle, 0);
    fatemp_x scratch{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", code);
    // The lambda refers to key, so emptying key further down changes what its second call reads
    // with.
    const auto next = [&] {
        FXMarkColumns(FA_TEMPLATE_FILE, -1);
        return FileReadx(FA_TEMPLATE_FILE, 1, handle, 'N', 1, key, 1, record, x ? x : &scratch, 0,
                         static_cast<int>(sizeof(fatemp_row)), static_cast<int>(sizeof(fatemp_x)));
    };
    // When no further template is read, the file is placed anew with an empty key and the step is
    // tried once more. False means that this second try failed too.
    if (!next()) {
        key[0] = '\0';
        dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        if (!next()) return false;
    }
    // code is changed only after success. It needs 9 bytes, eight blank-padded characters and the
    // NUL.
    std::snprintf(code, 9, "%-8.8s", record->template_code);
    return true;
}

bool fa_template_write(int handle, const fatemp_row& record, const fatemp_x* x) {
    FXMarkColumns(FA_TEMPLATE_FILE, -1);
    // With an extension both parts are written together; without one only the base row is written
    // and the extension is not passed on. Either way errcode decides the result.
    if (x)
        FileWritex(FA_TEMPLATE_FILE, 1, handle, &record, x, 0, static_cast<int>(sizeof record),
                   static_cast<int>(sizeof(fatemp_x)));
    else
        AWrite(handle, &record, static_cast<int>(sizeof record), 0);
    return errcode >= 0;
}

// ---------------------------------------------------------------- periods and texts

void fa_dep_start_period(const char* method, char* out, const fa_context& ctx) {
    // With 0 periods in a year the loop below would subtract nothing and never end.
    if (ctx.periods <= 0) return;  // fa_int_init refuses such a register
    const int h = FileOpen(FA_METHOD_FILE, 1);
    // On this and the following failure out is left untouched, so the caller should give it a
    // value beforehand.
    if (h < 0) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-3.3s", method);
    fadep_row row{};
    if (ARead(h, DBI_EQUAL, key, 1, 0, &row, static_cast<int>(sizeof row)) < 0) return;
    int period = static_cast<int>(std::trunc(row.first_periods + ctx.period));
    int year = static_cast<int>(std::trunc(ctx.year));
    // With 12 periods a year, current period 11 and a method starting 3 periods later, 14 becomes
    // 2 and the year moves on by one. The remainder of 100 turns year 99 into 00, and a longer
    // delay goes round as often as needed.
    while (period > ctx.periods) {
        period -= ctx.periods;
        year = (year + 1) % 100;
    }
    // Writes five characters and the NUL, so out must have room for 6 bytes.
    std::snprintf(out, 6, "%02d/%02d", period, year);
}

const char* fa_trans_type_text(char type) {
    // The text lives in one static buffer: the pointer stays good, but the next call overwrites
    // what it points to. Copy it before asking for a second type. An unknown type gives an empty
    // text.
    static char shown[64];
    const char* key = type == 'N' ? "addition" : type == 'A' ? "adjustment" : type == 'D' ? "disposal" : nullptr;
    shown[0] = '\0';
    if (key) {
        const app_context_scope app("fa", "fa_integration", 10);
        std::snprintf(shown, sizeof shown, "%s", std::string(rtrim(fmsg(key))).c_str());
    }
    return shown;
}

int famastc_erase(const char* asset_no) {
    const int h = FileOpen(FA_CONTRACT_FILE, 2);
    if (h < 0) return errcode;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", asset_no);
    char row[128] = {};
    // The read with lock both finds the row and holds it, which AErase relies on, since it is told
    // only the handle.
    const int found = fa_wait_read([&] { return ARead(h, DBI_EQUAL, key, 1, 1, row, 98); }, "asset_locked",
                                   std::string(rtrim(key)));
    // No contract row for the asset counts as success, because there is nothing to erase. The
    // status is stored in errcode as well as returned.
    if (found < 0) return errcode = (found == MISSING ? 0 : found);
    // The status is kept aside and put back into errcode after the unlock, so the caller sees the
    // result of the erase.
    const int erased = AErase(h);
    dbi_unlock(h, 0);
    return errcode = erased;
}

// ---------------------------------------------------------------- report line

int fa_report_line(int code, const char* template_code, int templates, const char* reference, const char* account,
                   int report_print) {
    const app_context_scope app("fa", "fa_integration", 10);
    fatemp_row t{};
    fatemp_x x{};
    std::string category, description, asset, module = "pl";
    // The handle is tested first, so a negative one reads nothing. Without a template the line is
    // still printed, with empty texts and the module "pl".
    const bool found = templates >= 0 && fa_wait_read([&] { return fa_read_template(templates, template_code, &t, &x, 1); },
                                                      "template_locked", fa_text(template_code, 8)) >= 0;
    if (found) {
        category = fa_text(t.nl_category, sizeof t.nl_category);
        description = fa_text(t.description, sizeof t.description);
        asset = fa_text(t.asset_no, sizeof t.asset_no);
        if (using_da0476()) module = fa_text(x.fat_module, sizeof x.fat_module);
    }
    const std::string code_text = fa_text(template_code, 8);
    // The "op" wording shows only the first ten characters of the reference; the other wording
    // shows all of it.
    const std::string order(rtrim(std::string(reference ? reference : "").substr(0, 10)));
    const std::string ref = reference ? std::string(rtrim(reference)) : std::string();
    const bool op = module == "op";
    std::string first, second;
    // Joins three messages into one line: asset and description, then the reference in the wording
    // of the module, then template code and category. For code 1 and module "pl" these are
    // fa_create1, fa_create2 and fa_create3.
    const auto three = [&](const char* a, const char* b_op, const char* b, const char* c) {
        first = fmsg(a, asset, description) + " " + (op ? fmsg(b_op, order) : fmsg(b, ref)) + " " +
                fmsg(c, code_text, category);
    };
    // Codes 1 to 4 give one line; 0, -1 and -2 give an error in two lines. For another code both
    // texts stay empty and nothing is printed.
    switch (code) {
    case 0:
        first = fmsg("fa_createrr1", code_text);
        second = fmsg("fa_createrr2");
        break;
    case 1: three("fa_create1", "fa_create2_op", "fa_create2", "fa_create3"); break;
    case 2: first = fmsg("fa_post1", account ? account : "") + " " + fmsg("fa_post2", code_text, category); break;
    case 3: three("fa_disp1", "fa_disp2_op", "fa_disp2", "fa_disp3"); break;
    case 4: three("fa_adjust1", "fa_adjust2_op", "fa_adjust2", "fa_adjust3"); break;
    case -1:
        first = fmsg("fa_disperr1", code_text);
        second = fmsg("fa_disperr2");
        break;
    case -2:
        first = fmsg("fa_adjusterr1", code_text);
        second = fmsg("fa_adjusterr2");
        break;
    default: break;
    }
    {
        // The inner braces end the guard as soon as the lines are printed, so the caller's spool
        // is current again before the template is unlocked.
        const print_target_scope print(report_print, "fai_creation");
        if (print.active()) {
            const char* block = op ? "detail" : "fai_detail";
            if (!first.empty()) printfld(block, "printline", first);
            if (!second.empty()) printfld(block, "printline", second);
        }
    }
    // Releases the lock taken by the read above, so the report line leaves no template held.
    if (templates >= 0) dbi_unlock(templates, 0);
    return 1;
}

void fa_report_headings(int report_print, int* headings) {
    if (!headings || !*headings) return;
    // Called before the heading is put together, since the heading shows sysdate and systime.
    gettime();
    const app_context_scope app("fa", "fa_integration", 10);
    const print_target_scope print(report_print, "fai_creation");
    if (print.active()) printfld("headings", "heading_text", fmsg("fa_integration", sysdate, systime));
    *headings = 0;
}
