// The records of one purchase line's nominal coding: module state, keys,
// the account of a line, the single record of a line and the VAT of an
// amount.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/line_coding_internal.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"
#include "tables/purchase_invoices.h"
#include "tables/vat.h"

namespace {

// One instance serves the whole module. ponl_setup fills it, and ponl_close puts the switches and
// table handles back to these defaults but leaves rate as it was. A handle of -1 means that the
// table is not open. rate is used as a divisor, so it starts at 1 and must not become zero.
struct module_state {
    bool nominal = false;
    bool projects = false;
    // Kept apart from nominal, because a failed open clears nominal while the context must still
    // be handed to nl_close_files.
    bool open_context = false;
    bool job_costing = false;
    int jcmast = -1;
    int jcexps = -1;
    double rate = 1;
    nl_valid_context context{};
};
module_state g_state;

bool blank(const char* s) { return !s || _scomp(s, "") == 0; }

}  // namespace

namespace ponl_detail {

// When the stored flag is off the setting is read again, so the answer does not depend on
// ponl_setup having run first.
bool projects_on() { return g_state.projects || syskey_yes("PR_INSTAL", "00"); }

// read_locked, read_plain and write_record call this just before their extended access to
// PONL_FILE; a new extended read or write must do the same.
void mark_extensions() {
    FXMarkColumns(PONL_FILE, 217);  // ponlcodg.m
    FXMarkColumns(PONL_FILE, 470);  // ponlcodrx.m
}

// The result is 23 characters long: the letter, then the line key cut or padded to 22. The padding
// keeps lines apart: "AB" followed by 20 spaces does not match the records of line "ABC". A null
// line key gives the letter and 22 spaces.
std::string prefix_of(char letter, const char* line_key) {
    char out[32];
    std::snprintf(out, sizeof out, "%c%-22.22s", letter, line_key ? line_key : "");
    return out;
}

// Walks the key index from the prefix and returns the full keys in index order. ponl_codes_store
// relies on that order when it renumbers, and record_count on the number of keys.
std::vector<std::string> line_keys(const std::string& prefix) {
    std::vector<std::string> keys;
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    ponlcode_row row{};
    // This read does two jobs: it catches a record that matches the prefix at once, and it sets
    // the place from which the 'N' reads below carry on.
    FileRead(PONL_FILE, SLOT, 'D', 1, key, 0, &row, 0);
    if (errcode == 0 && std::strncmp(row.coding_key, prefix.c_str(), prefix.size()) == 0) {
        keys.emplace_back(row.coding_key);
    }
    for (;;) {
        char next[64] = {};
        if (!FileRead(PONL_FILE, SLOT, 'N', 1, next, 0, &row, 0) || errcode < 0) break;
        // Keys with the same prefix lie next to each other in the index, so the first foreign key
        // ends the line's records.
        if (std::strncmp(row.coding_key, prefix.c_str(), prefix.size()) != 0) break;
        keys.emplace_back(row.coding_key);
    }
    // The walk normally ends on a read that finds nothing more, and that status must not reach
    // callers who test errcode.
    errcode = 0;
    return keys;
}

// Returns the status of the last read attempt. MISSING is one of the negative values, so callers
// test for it separately from the real failures. On success the record stays locked until
// write_record or an erase deals with it.
int read_locked(const std::string& key, ponlcode_row* row, ponlcode_ext* x) {
    char k[64];
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [key] { runlog_write(fmsg("coding_locked", key)); };
    return wait_for_row_lock(
        [&] {
            // The key buffer is filled afresh for each attempt, because the read is given a
            // writable buffer and a retry must start from the same key.
            std::snprintf(k, sizeof k, "%s", key.c_str());
            mark_extensions();
            FileReadx(PONL_FILE, SLOT, -1, 'D', 1, k, 1, row, x, 0, sizeof *row, sizeof *x);
            return errcode;
        },
        policy);
}

// The same read without the lock, for display and lookup. Use read_locked before a rewrite or an
// erase.
int read_plain(const std::string& key, ponlcode_row* row, ponlcode_ext* x) {
    char k[64];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    mark_extensions();
    FileReadx(PONL_FILE, SLOT, -1, 'D', 1, k, 0, row, x, 0, sizeof *row, sizeof *x);
    return errcode;
}

int ext_read_locked(const std::string& key, ponlext_row* row) {
    char k[64];
    row_lock_policy policy;
    policy.popup = "record_locked";
    // The policy holds a bare pointer into key, which is good here because key outlives the wait.
    policy.popup_text = key.c_str();
    policy.give_up = [key] { runlog_write(fmsg("record_locked", key)); };
    return wait_for_row_lock(
        [&] {
            std::snprintf(k, sizeof k, "%s", key.c_str());
            FileRead(PONL_EXT_FILE, SLOT, 'D', 1, k, 1, row, 0);
            return errcode;
        },
        policy);
}

// A record that does not exist counts as erased, so callers can use this without knowing whether
// the coding has a project record.
bool ext_erase(const std::string& key) {
    ponlext_row row{};
    const int status = ext_read_locked(key, &row);
    if (status == MISSING) return true;
    if (status < 0) return false;
    // No key is passed: the erase acts on the record that the locked read above has just made
    // current.
    FileErase(PONL_EXT_FILE, SLOT);
    return errcode >= 0;
}

// Adds or updates the project record that shares its key with a coding record. Null texts are
// stored as empty. An existing row is read first, so columns not set here keep their stored
// values.
bool ext_put(const std::string& key, const char* project, const char* exprev, const char* period) {
    ponlext_row row{};
    const int status = ext_read_locked(key, &row);
    if (status < 0 && status != MISSING) return false;
    field_set(row.coding_key, key.c_str());
    field_set(row.project_code, project ? project : "");
    field_set(row.exprev_code, exprev ? exprev : "");
    field_set(row.period, period ? period : "");
    if (status == MISSING) {
        FileWrite(PONL_EXT_FILE, SLOT, &row, 0);
    } else {
        FileRewrite(PONL_EXT_FILE, SLOT, &row);
    }
    // The unlock can change errcode, so the write's own status is saved and put back for
    // write_failed, which shows errcode to the user.
    const int written = errcode;
    dbi_unlock(FileOpen(PONL_EXT_FILE, SLOT), 0);
    errcode = written;
    return written >= 0;
}

// Removes a coding record together with its project record and its legal paper record, in that
// order, and stops at the first failure. It opens no transaction of its own; ponl_codes_store
// calls it inside one, so that a part-finished removal is not committed.
bool erase_record(const std::string& key) {
    ponlcode_row row{};
    ponlcode_ext x{};
    const int status = read_locked(key, &row, &x);
    // This test must come before the one below, since MISSING is negative too and would otherwise
    // be reported as a failure.
    if (status == MISSING) return true;
    if (status < 0) return false;
    if (!FileErasex(PONL_FILE, SLOT, -1, key.c_str(), 1) || errcode < 0) return false;
    if (projects_on() && !ext_erase(key)) return false;
    if (using_legal_paper_doc()) {
        ponlcol_row lp{};
        if (lp_record_read(LP_READ_EQUAL, 1, key.c_str(), 0, &lp, LP_PO_CODING)) {
            if (!lp_record_erase(1, key.c_str(), LP_PO_CODING)) return false;
        }
    }
    // The optional reads above may leave a "not found" status behind, although the erase has
    // succeeded.
    errcode = 0;
    return true;
}

// Pass exists as true only after read_locked has found the record, since the rewrite replaces that
// record with the whole of row and x. The lock is released on success and failure alike.
bool write_record(const ponlcode_row& row, const ponlcode_ext& x, bool exists) {
    mark_extensions();
    if (exists) {
        FileRewritex(PONL_FILE, SLOT, -1, &row, &x, row.coding_key, sizeof row, sizeof x);
    } else {
        FileWritex(PONL_FILE, SLOT, -1, &row, &x, 0, sizeof row, sizeof x);
    }
    // Saved across the unlock, so that callers and write_failed see the status of the write.
    const int status = errcode;
    dbi_unlock(FileOpen(PONL_FILE, SLOT), 0);
    errcode = status;
    return status >= 0;
}

// Without a working nominal ledger the context's handles mean nothing, so -1 is returned in their
// place.
int short_code_handle() { return g_state.nominal ? g_state.context.nlcode_handle : -1; }
int posting_code_handle() { return g_state.nominal ? g_state.context.nlmast_handle : -1; }

bool job_costing_on() { return g_state.job_costing; }
int job_master_handle() { return g_state.jcmast; }
int job_expense_handle() { return g_state.jcexps; }

void write_failed(const std::string& key) { fpopmsg("coding_write_failed", key, errcode, dbi_errmsg()); }

}  // namespace ponl_detail

using namespace ponl_detail;

// Builds a full record key: 1 letter, 22 characters of line key and 6 digits make 29 characters,
// so out must hold 30 bytes with the terminator. Sequence 7 ends the key in "000007"; the leading
// zeros make index order the same as number order.
void ponl_key(char letter, const char* line_key, int sequence, char* out) {
    std::snprintf(out, 30, "%c%-22.22s%06d", letter, line_key ? line_key : "", sequence);
}

// ---------------------------------------------------------------- module state

int ponl_setup(const char* company, double rate) {
    // Closing first lets setup be called again, for another company say, without leaving the
    // earlier tables open.
    ponl_close();
    ponl_set_rate(rate);
    // The company's own ledger files are used only when a company is given and POPLMULTI is on;
    // otherwise the current ones are opened.
    const bool other = !blank(company) && syskey_yes("POPLMULTI", "00");
    const char* nl = syskey_get("NL_INSTAL", "01");
    g_state.nominal = nl && (nl[0] == 'Y' || nl[0] == 'y');
    if (g_state.nominal) {
        const int opened = other ? nl_open_files_company(company, -1, &g_state.context, 0)
                                 : nl_open_files(-1, &g_state.context, 0);
        // Set before the result is looked at, so that ponl_close also closes a context whose
        // opening failed part of the way.
        g_state.open_context = true;
        if (opened < 0) g_state.nominal = false;
        nl_ctx_reset(&g_state.context, 0);
        // These options are set after the reset so that it cannot undo them.
        g_state.context.no_auto_create = 1;
        g_state.context.direct_check = 0;
        g_state.context.popups = 1;
    }
    g_state.projects = syskey_yes("PR_INSTAL", "00") != 0;
    // Job costing codes purchase lines only where projects do not.
    auto starts_yes = [](const char* key) {
        const char* value = syskey_get(key, "01");
        return value && value[0] == 'Y';
    };
    if (!g_state.projects && starts_yes("JC_INSTAL") && starts_yes("PLJCPOST")) {
        g_state.job_costing = true;
        char path[512];
        buildpath(path, "JCFILESDD", "jcmast.m");
        g_state.jcmast = dbi_open(path, 1, 0, 1);
        buildpath(path, "JCFILESDD", "jcexps.m");
        g_state.jcexps = dbi_open(path, 1, 0, 1);
    }
    const int h = FileOpen(PONL_FILE, SLOT);
    // The caller gets the coding table's handle, or -1 if it cannot be opened. A nominal ledger
    // that fails to open is no error here; it just leaves nominal coding off.
    if (h < 0) return -1;
    errcode = 0;
    return h;
}

// The coding's tables stay open across calls from ponl_setup to here.
void ponl_close() {
    // Tested on open_context rather than nominal, which is false after a failed open. Clearing the
    // flag and setting the handles to -1 makes a second close harmless.
    if (g_state.open_context) nl_close_files(&g_state.context);
    g_state.open_context = false;
    g_state.nominal = false;
    g_state.projects = false;
    for (int* h : {&g_state.jcmast, &g_state.jcexps}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
    g_state.job_costing = false;
}

// A rate that rounds to zero at six decimals, such as 0.0000004, becomes 1 to protect the division
// in ponl_base_value. Other rates are stored unrounded.
void ponl_set_rate(double rate) { g_state.rate = pellround(rate, 6) == 0 ? 1 : rate; }

double ponl_rate() { return g_state.rate; }

bool ponl_nominal_installed() { return g_state.nominal; }
bool ponl_projects_installed() { return projects_on(); }

void ponl_posting_period(char* out) { ponlcom_period(po_settings_load(), out); }

// Divides by the rate: at a rate of 1.25, an amount of 100 has a base value of 80.
double ponl_base_value(double amount, int decimals) { return pellround(amount / g_state.rate, decimals, 0); }

// ---------------------------------------------------------------- single records

double ponl_vat_amount(char* vat_code, double amount, double* recoverable) {
    // A blank code is replaced in the caller's own buffer, which must therefore be writable and at
    // least 4 bytes long. Later calls with the same buffer then use the default code directly.
    if (blank(vat_code)) std::snprintf(vat_code, 4, "%-3.3s", syskey_value("POVATCODE"));
    double rate = 0, non_recov_rate = 0;
    char key[8];
    std::snprintf(key, sizeof key, "%-3.3s", vat_code);
    cevat_row row{};
    cevat_ext x{};
    FXMarkColumns(3, -1);
    // If the code is not found both rates stay at zero, so the VAT and both its parts come out as
    // zero.
    if (FileReadx(3, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) && errcode == 0) {
        rate = row.rate;
        non_recov_rate = x.non_recov_rate;
    }
    errcode = 0;
    // With amount 200, a rate of 20 and a non-recoverable rate of 25, the VAT is 40, of which 10
    // is returned and 30 goes to recoverable. Neither is rounded; callers round to their own
    // decimals.
    const double vat = amount * rate / 100;
    const double non_recoverable = vat * non_recov_rate / 100;
    if (recoverable) *recoverable = vat - non_recoverable;
    return non_recoverable;
}

void ponl_fill_segment(int segment, char* account, const char* text) {
    if (!account || !text) return;
    char* p = account;
    for (int s = 1; s < segment && *p; ++s) {
        while (*p && *p != '-') ++p;
        if (*p == '-') ++p;
    }
    const char* t = text;
    for (; *p && *p != '-'; ++p) {
        if (*p != '?') continue;
        while (*t == ' ') ++t;
        if (!*t) break;
        *p = *t++;
    }
}

namespace {

// Returns 0 for an accepted account, and also when there is no nominal ledger to check against.
// quiet silences the validator for this one call by switching the shared popups flag off and then
// restoring it.
int validate(char* account, const char* project, bool quiet) {
    if (!g_state.nominal) return 0;
    const int popups = g_state.context.popups;
    if (quiet) g_state.context.popups = 0;
    char record[1192];
    const int result = nl_validate_code(account, record, &g_state.context, project);
    g_state.context.popups = popups;
    return result;
}

}  // namespace

namespace ponl_detail {

int validate_account(char* account, const char* project) { return validate(account, project, false); }
bool validator_popups() { return g_state.context.popups != 0; }

void line_vat_code(char letter, const char* line_key, char* vat_code) {
    if (letter == 'I') {
        // The invoice line is read by its own key, the 22-character line key.
        char key[32];
        std::snprintf(key, sizeof key, "%-22.22s", line_key ? line_key : "");
        constexpr int POINVD_FILE = 49;
        poinvd_row line{};
        const errcode_kept kept;
        const int h = FileOpen(POINVD_FILE, SLOT);
        // A line that cannot be read, or that has no code of its own, falls through to the
        // purchasing default at the end.
        if (h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &line, sizeof line) >= 0 &&
            !blank(std::string(field_text(line.vat_code)).c_str())) {
            std::snprintf(vat_code, 4, "%-3.3s", std::string(field_text(line.vat_code)).c_str());
            return;
        }
    }
    std::snprintf(vat_code, 4, "%-3.3s", syskey_value("POVATCODE"));
}

}  // namespace ponl_detail

int ponl_account_wildcards(char* account, const char* analysis, const char* first_segment, const char* project) {
    if (!g_state.nominal) return 0;
    if (std::strchr(account, '?')) {
        // This pass runs quietly while the '?' characters are still there, and its result is
        // dropped. The validation at the end, after the filling, decides.
        validate(account, project, true);
        ponl_fill_segment(1, account, first_segment);
        const char* names[3] = {"POANAL1", "POANAL2", "POANAL3"};
        for (int i = 0; i < 3 && analysis; ++i) {
            // The setting says which account segment this analysis code fills; zero or no number
            // means none. If POANAL2 is 3, the second code goes into segment 3.
            const int segment = std::atoi(syskey_value(names[i]));
            if (segment > 0) {
                char code[12];
                // The three codes lie end to end in analysis, 11 characters apiece, at offsets 0,
                // 11 and 22. Short codes must therefore be padded to their full width.
                std::snprintf(code, sizeof code, "%.11s", analysis + 11 * i);
                ponl_fill_segment(segment, account, code);
            }
        }
    }
    return validate(account, project, false);
}

void ponl_default_account(char* account, const char* category, const char* analysis, const char* first_segment) {
    // An account already entered is left alone. The buffer must hold 17 bytes.
    if (!blank(account)) return;
    char name[16];
    // The category's own setting is tried first: category "ABC" looks up "PONLACCABC", and if that
    // is empty the general "PONLACC" is used.
    std::snprintf(name, sizeof name, "PONLACC%.3s", category ? category : "");
    std::string value = syskey_value(name);
    if (trim(value).empty()) value = syskey_value("PONLACC");
    std::snprintf(account, 17, "%.16s", std::string(trim(value)).c_str());
    if (blank(account)) return;
    // Popups are off while the default is completed, because the user has not typed this account
    // and the result of the check is not used.
    const int popups = g_state.context.popups;
    g_state.context.popups = 0;
    ponl_account_wildcards(account, analysis, first_segment, nullptr);
    g_state.context.popups = popups;
}

// Returns -1 when the account may be used and 0 when it is refused. The account is completed in
// place even when skip is set; skip leaves out the check that follows. With no nominal ledger it
// is accepted untouched.
int ponl_check_account(char* account, const char* analysis, const char* first_segment, int skip,
                       const char* project) {
    if (!g_state.nominal) return -1;
    const int popups = g_state.context.popups;
    g_state.context.popups = 0;
    ponl_account_wildcards(account, analysis, first_segment, nullptr);
    g_state.context.popups = popups;
    if (skip) return -1;
    // A '?' that is still there after filling means part of the account is unknown, so it is
    // refused without asking the validator.
    if (std::strchr(account, '?') || validate(account, project, false) != 0) {
        if (!g_state.context.popups) fpopmsg("account_missing", account);
        return 0;
    }
    return -1;
}

namespace {

// The records of a line: 0 none, 1 one, 2 several.
int record_count(const std::string& prefix) {
    const size_t n = line_keys(prefix).size();
    return n > 1 ? 2 : static_cast<int>(n);
}

std::string first_key(char letter, const char* line_key) {
    char k[32];
    ponl_key(letter, line_key, 0, k);
    return k;
}

}  // namespace

// The result is a static buffer that the next call overwrites, so copy it to keep it. If account
// is given it receives the same text and must hold 17 bytes. project and exprev, 21 bytes each,
// are set only when the line has one record and projects are in use; otherwise they keep what the
// caller put there.
const char* ponl_code_find(const char* line_key, const char* category, const char* analysis,
                           const char* first_segment, char* account, char letter, char* project, char* exprev) {
    static char result[17];
    std::snprintf(result, sizeof result, "%s", account ? account : "");
    const std::string prefix = prefix_of(letter, line_key);
    const int count = record_count(prefix);
    if (count == 0) {
        ponl_default_account(result, category, analysis, first_segment);
    } else if (count == 2) {
        std::snprintf(result, sizeof result, "%.16s", fmsg("many").c_str());
    } else {
        ponlcode_row row{};
        ponlcode_ext x{};
        // A lone record is looked up under sequence 000000, which relies on ponl_codes_store and
        // the add functions numbering a line's records from zero.
        read_plain(first_key(letter, line_key), &row, &x);
        std::snprintf(result, sizeof result, "%s", std::string(field_text(row.account)).c_str());
        if (projects_on()) {
            ponlext_row ext{};
            char k[32];
            ponl_key(letter, line_key, 0, k);
            const bool found = FileRead(PONL_EXT_FILE, SLOT, 'D', 1, k, 0, &ext, 0) && errcode == 0;
            if (project) std::snprintf(project, 21, "%s", found ? std::string(field_text(ext.project_code)).c_str() : "");
            if (exprev) std::snprintf(exprev, 21, "%s", found ? std::string(field_text(ext.exprev_code)).c_str() : "");
        }
    }
    errcode = 0;
    if (account) std::snprintf(account, 17, "%s", result);
    return result;
}

// Like ponl_code_find but with no default: a line without coding gives an empty string.
const char* ponl_line_account(const char* line_key, char letter) {
    static char result[17];
    const std::string prefix = prefix_of(letter, line_key);
    const int count = record_count(prefix);
    result[0] = '\0';
    if (count == 2) {
        std::snprintf(result, sizeof result, "%-16.16s", fmsg("many").c_str());
    } else if (count == 1) {
        ponlcode_row row{};
        ponlcode_ext x{};
        read_plain(first_key(letter, line_key), &row, &x);
        std::snprintf(result, sizeof result, "%s", std::string(field_text(row.account)).c_str());
    }
    errcode = 0;
    return result;
}

namespace {

const char* line_ext_field(const char* line_key, char letter, bool project) {
    // ponl_line_project and ponl_line_expense share this buffer, so the result of one must be
    // copied before the other is called.
    static char result[21];
    result[0] = '\0';
    char k[32];
    ponl_key(letter, line_key, 0, k);
    ponlext_row ext{};
    if (FileRead(PONL_EXT_FILE, SLOT, 'D', 1, k, 0, &ext, 0) && errcode == 0) {
        std::snprintf(result, sizeof result, "%s",
                      std::string(field_text(project ? ext.project_code : ext.exprev_code)).c_str());
    }
    errcode = 0;
    return result;
}

}  // namespace

const char* ponl_line_project(const char* line_key, char letter) { return line_ext_field(line_key, letter, true); }
const char* ponl_line_expense(const char* line_key, char letter) { return line_ext_field(line_key, letter, false); }

// Stores the coding of a line that has at most one record. Returns -1 on success and 0 when the
// input is refused or a write fails.
int ponl_enter_code(const char* line_key, char* account, double value, const char* analysis,
                    const char* first_segment, int decimals, int skip_validation, char letter, double lp_amount,
                    const char* project, const char* exprev, const char* vat_code) {
    char period[5];
    ponl_posting_period(period);
    if (blank(account) && !skip_validation) {
        // With projects in use, a project or an expense code can stand in for the account.
        if (!projects_on() || (blank(project) && blank(exprev))) {
            fpopmsg("enter_code");
            return 0;
        }
    }
    const std::string prefix = prefix_of(letter, line_key);
    // A line split over several records is left as it is and counts as success, since one account
    // cannot replace the split.
    if (record_count(prefix) == 2) return -1;
    // Checked before the transaction begins, so a refusal leaves no locks or half-written records
    // behind.
    if (!ponl_check_account(account, analysis, first_segment, skip_validation, project)) return 0;

    const std::string key = first_key(letter, line_key);
    dbi_transaction tx;
    ponlcode_row row{};
    ponlcode_ext x{};
    const int status = read_locked(key, &row, &x);
    if (status < 0 && status != MISSING) {
        write_failed(key);
        return 0;
    }
    const bool exists = status >= 0;
    if (!exists) {
        row = ponlcode_row{};
        x = ponlcode_ext{};
    }
    // For an existing record, the columns not set from here on keep the values just read.
    field_set(row.coding_key, key.c_str());
    field_set(row.account, account);
    row.value = pellround(value, decimals, 0);
    // Worked out from the rounded value, so the two agree: 10.006 at two decimals is stored as
    // 10.01, and its base value comes from 10.01.
    row.base_value = ponl_base_value(row.value, decimals);
    if (using_da0361_da0370()) {
        // A copy, because ponl_vat_amount writes the default code into a blank buffer.
        char code[4];
        std::snprintf(code, sizeof code, "%s", vat_code ? vat_code : "");
        double recoverable = 0;
        x.non_recov_vat = pellround(ponl_vat_amount(code, row.value, &recoverable), decimals, 0);
        x.recovvat = pellround(recoverable, decimals, 0);
    }
    bool ok = write_record(row, x, exists);
    if (ok && using_legal_paper_doc()) {
        ponlcol_row lp{};
        // Read with a lock, so the existing record can be rewritten with its other columns kept;
        // if there is none, a new one is added.
        const bool had = lp_record_read(LP_READ_EQUAL, 1, key.c_str(), 1, &lp, LP_PO_CODING) != 0;
        field_set(lp.coding_key, key.c_str());
        field_set(lp.taxed, "n");
        lp.amount = lp_amount;
        ok = lp_record_write(had ? LP_WRITE_REWRITE : LP_WRITE_ADD, 1, &lp, LP_PO_CODING) != 0;
        lp_record_unlock(1, LP_PO_CODING);
    }
    if (ok && projects_on() && !blank(project)) ok = ext_put(key, project, exprev, period);
    if (!ok) {
        errcode_kept kept;
        write_failed(key);
        return 0;
    }
    if (tx.commit() < 0) {
        write_failed(key);
        return 0;
    }
    return -1;
}

namespace {

// Writes record 000000 of a line as a new record, so the line must not have one yet. The '?'
// characters of the first segment are filled, but the account is not validated, and a failure is
// returned as 0 without a message.
int add_first(char letter, const char* line_key, const char* first_segment, const char* account,
              const ponlcode_row& values, const ponlcode_ext& x) {
    ponlcode_row row = values;
    ponl_key(letter, line_key, 0, row.coding_key);
    char acc[17];
    std::snprintf(acc, sizeof acc, "%s", account ? account : "");
    ponl_fill_segment(1, acc, first_segment);
    field_set(row.account, acc);
    return write_record(row, x, false) ? -1 : 0;
}

}  // namespace

// Whether value is rounded depends on using_da0370; the base value is worked out from whatever is
// stored.
int ponl_code_add(char letter, const char* line_key, const char* first_segment, const char* account, double value,
                  double non_recov_vat, int decimals) {
    ponlcode_row row{};
    ponlcode_ext x{};
    if (using_da0370()) {
        row.value = pellround(value, decimals, 0);
        x.non_recov_vat = pellround(non_recov_vat, decimals, 0);
    } else {
        row.value = value;
    }
    if (using_da0361_da0370()) x.recovvat = row.value;
    row.base_value = ponl_base_value(row.value, decimals);
    return add_first(letter, line_key, first_segment, account, row, x);
}

// Adds the record with its retention code and type in the extension. The value is stored as given,
// without rounding.
int ponl_code_add_retention(char letter, const char* first_segment, const char* account, double value,
                            const char* line_key, const char* retention_code, const char* retention_type) {
    ponlcode_row row{};
    ponlcode_ext x{};
    row.value = value;
    field_set(x.retention_code, retention_code ? retention_code : "");
    field_set(x.retention_type, retention_type ? retention_type : "");
    return add_first(letter, line_key, first_segment, account, row, x);
}
