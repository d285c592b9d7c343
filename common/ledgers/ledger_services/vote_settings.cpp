/*
 * Answers the vote ledger's questions about bank codes, VAT methods, mapped nominal codes and
 * period dates from system keys and small tables. The simple look-ups build a key name, read it
 * and answer in a static buffer. The VAT methods and the code mapping also keep their keys and the
 * last question between calls, in two structures that a hook clears when a company is opened.
 * Failures to open or read a table mostly end in a default or blank text, so callers get no error
 * status from them.
 */
#include "common/ledgers/ledger_services/vote_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "tables/ledger_controls.h"
#include "tables/ledger_services.h"

namespace {

constexpr int kBankWidth = 16;
constexpr int kMappedWidth = 17;

// Null is tested first because a string_view must not be built from it. Text of blanks only counts
// as blank too.
bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

// What the VAT methods and the code mapping keep of the company open: its
// keys, read once, and the row or code asked for last. A company opened
// anew reads its own, as a program starts.
struct vat_methods_kept {
    bool loaded = false;
    char defaults[32] = {};
    // Tells "nothing asked yet" from a blank code asked last; last_code is empty in both cases.
    bool have_row = false;
    std::string last_code;
    vlvat_row row{};
};

struct gcmap_kept {
    bool loaded = false;
    char plan[32] = {}, map_code[32] = {}, company[32] = {};
    bool have_last = false;
    char last_code[kMappedWidth + 1] = {};
};

// A static inside a function is built at its first use, so it is ready however early the hook or a
// caller reaches it.
vat_methods_kept& methods_kept() {
    static vat_methods_kept kept;
    return kept;
}

gcmap_kept& mapping_kept() {
    static gcmap_kept kept;
    return kept;
}

// The variable exists only so that the hook is registered during static initialisation. Anything
// added to either structure is reset with it, but a static kept elsewhere is not.
[[maybe_unused]] const bool vote_settings_forgotten_on_open = (db_on_company_open("vote VAT methods and code mapping",
                                                                                  [] {
                                                                                      methods_kept() = {};
                                                                                      mapping_kept() = {};
                                                                                  }),
                                                               true);

// The value of a system key into out (kBankWidth + 1 bytes); false when
// the key is missing.
bool bank_key(const std::string& name, char* out) {
    // Read into a local first, so out stays untouched when the key is missing.
    char value[32] = {};
    if (!syskey_copy(name.c_str(), value)) return false;
    field_set(out, kBankWidth + 1, rtrim(value));
    return true;
}

// The path of a table in the directory of a directory key.
std::string table_path(const char* dirkey, const char* table) {
    char path[512] = {};
    buildpath(path, dirkey, table);
    return path;
}

int open_path(const std::string& path, int mode) {
    int handle = -1;
    AOpen(path.c_str(), nullptr, mode, &handle, 0, 0);
    // Puts the status in the place of the handle, so that callers need only one test for a
    // negative number.
    return errcode < 0 ? errcode : handle;
}

// Opens gclist.m, waiting while another user holds the whole table: the
// user paces the tries by answering "file_in_use"; a run without a user
// tries a second apart (a hundredth with SLEEP) and gives up after about a
// minute. The handle, or a negative status.
int open_code_list(const std::string& path, const std::string& code) {
    int handle = -1;
    row_lock_policy policy;
    policy.popup = "file_in_use";
    policy.popup_text = "gclist.m";
    policy.give_up = [&] { runlog_write(fmsg("gcmap_locked", "gclist.m", code)); };
    // The table held as a whole is the lock waited for.
    const int status = wait_for_row_lock(
        [&] {
            handle = open_path(path, 0);
            // The waiting loop repeats on LOCKED only, so a table held as a whole is reported as
            // that. Another negative status ends the wait as an error, and an open table counts as
            // 0 while its handle stays in the captured variable.
            return handle == FLOCKED ? LOCKED : handle < 0 ? handle : 0;
        },
        policy);
    // Giving up is turned back into FLOCKED for the caller. Otherwise handle holds either the open
    // table or the status that ended the wait.
    return status == LOCKED ? FLOCKED : handle;
}

}  // namespace

const char* vl_bank_code(const char* company) {
    static char bank[kBankWidth + 1];
    if (blank(company)) return nullptr;
    char name[16];
    // Takes exactly two characters: "01" gives "VLBANK01", and a single "7" is filled with a
    // blank.
    std::snprintf(name, sizeof name, "VLBANK%-2.2s", company);
    return bank_key(name, bank) ? bank : nullptr;
}

const char* vl_sp_bank_code(const char* company, int supplier) {
    static char bank[kBankWidth + 1];
    if (blank(company)) return nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "%s%-2.2s", supplier ? "VLSPBANK" : "VLSRBANK", company);
    // The fallback answers in the buffer of vl_bank_code, not in this one, and can be null when
    // that key is missing as well.
    return bank_key(name, bank) ? bank : vl_bank_code(company);
}

char vl_vat_methods(int which, const char* vat_code) {
    vat_methods_kept& k = methods_kept();
    char(&defaults)[32] = k.defaults;
    vlvat_row& row = k.row;
    if (!k.loaded) {
        std::snprintf(defaults, sizeof defaults, "%s", syskey_get("VLVATMETH", "00"));
        k.loaded = true;
    }
    // Trailing blanks are dropped so that "S1" and "S1 " share the row kept.
    const std::string code(rtrim(vat_code ? vat_code : ""));
    if (!k.have_row || code != k.last_code) {
        k.last_code = code;
        // Set before the read, so a code that is not found is kept as well, with its defaults, and
        // is not looked for again while it stays the last one asked.
        k.have_row = true;
        row = vlvat_row{};
        const dbi_handle methods(open_path(table_path("VLFILESDD", "vlvat.m"), 0));
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
        if (methods.get() < 0 || ARead(methods.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
            // Clears whatever the failed read may have left. With VLVATMETH "21" the row then
            // holds '2' and '1', so both methods are answered from one look-up.
            row = vlvat_row{};
            row.method1[0] = defaults[0];
            row.method2[0] = defaults[0] ? defaults[1] : '\0';
        }
    }
    return which == 0 ? row.method1[0] : row.method2[0];
}

int vl_vat_method1(const char* vat_code) {
    const char c = vl_vat_methods(0, vat_code);
    // Anything but a digit, the empty character included, counts as method 0.
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

int vl_vat_method2(const char* vat_code) {
    const char c = vl_vat_methods(1, vat_code);
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Each call opens the table anew, and the caller has to close the handle.
int vl_sysdir_open(int mode) { return open_path(table_path("VLFILESDD", "sysdir.m"), mode); }

const char* vl_vat_control(const char* code) {
    static char account[kBankWidth + 1];
    const dbi_handle keys(vl_sysdir_open(0));
    char value[32] = {};
    char name[16];
    // At most one character is added. A null or empty code gives plain VLVATCONT, the same name as
    // the fallback.
    std::snprintf(name, sizeof name, "VLVATCONT%.1s", code ? code : "");
    if (keys.get() < 0 || (t_rdsys(keys.get(), name, value, 0, 1) < 0 &&
                              t_rdsys(keys.get(), "VLVATCONT", value, 0, 1) < 0))
        value[0] = '\0';
    // A missing account becomes 16 blanks, so the answer is never null or empty.
    std::snprintf(account, sizeof account, "%-16.16s", value);
    return account;
}

int cb_bank_of_account(const char* account, char* bank) {
    const dbi_handle keys(dbi_open("sysdir.m", 0, 0, 0));
    if (keys.get() < 0) return 0;
    const std::string wanted(rtrim(account ? account : ""));
    char key[16] = "CBBANK";
    sysdir_rec row{};
    // Places the search at the start of the bank keys. When no key is exactly "CBBANK" the read
    // fails, and the step to the next key in the loop's first part reaches the first bank, such as
    // CBBANK07.
    dbi_read(keys.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row);
    for (int status = errcode >= 0 ? 0 : dbi_read(keys.get(), DBI_NEXT, key, 1, 0, &row, sizeof row);
         status >= 0 && std::strncmp(row.key, "CBBANK", 6) == 0;
         status = dbi_read(keys.get(), DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        if (rtrim(field_text(row.value)) == wanted) {
            // The bank is what follows the six characters of the prefix: CBBANK08 gives "08". The
            // length is bounded because the key field need not end in a terminator.
            field_set(bank, 3, std::string_view(row.key + 6, strnlen(row.key + 6, 2)));
            return 1;
        }
    }
    return 0;
}

const char* vl_gcmap_code(const char* nominal_code) {
    gcmap_kept& k = mapping_kept();
    char(&plan)[32] = k.plan;
    char(&map_code)[32] = k.map_code;
    char(&company)[32] = k.company;
    static char mapped[kMappedWidth + 1];
    if (!k.loaded) {
        std::snprintf(plan, sizeof plan, "%s", syskey_get("VLMAPPLAN", "00"));
        std::snprintf(map_code, sizeof map_code, "%s", syskey_get("VLMAPCODE", "00"));
        std::snprintf(company, sizeof company, "%s", syskey_get("VLMAPCOMP", "00"));
        k.loaded = true;
    }
    char code[kMappedWidth + 1];
    field_set(code, nominal_code ? nominal_code : "");
    if (k.have_last && std::strncmp(code, k.last_code, kMappedWidth) == 0) return mapped;

    mapped[0] = '\0';
    const dbi_handle headers(open_path(table_path("GCFILESDD", "gcmaph.m"), 0));
    const dbi_handle list(open_code_list(table_path("GCFILESDD", "gclist.m"), code));
    if (list.get() == FLOCKED) return mapped;  // not kept: the next call tries again
    char key[RECORD_KEY_MAX] = {};
    // The fields have fixed widths of 4, 4, 8 and 16 characters, 32 in all, and must match the
    // row's: "PL1 ", "MC1 ", "COMP    ", then the nominal code.
    std::snprintf(key, sizeof key, "%-4.4s%-4.4s%-8.8s%-16.16s", plan, map_code, company, code);
    gclist_row row{};
    gcmaph_row header{};
    if (list.get() >= 0 && ARead(list.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) {
        field_set(mapped, field_text(row.mapped_code));
    } else {
        std::snprintf(key, sizeof key, "%-4.4s", map_code);
        // The default is read only when the code has no row of its own. If this fails too, the
        // answer stays blank.
        if (headers.get() >= 0 && ARead(headers.get(), DBI_EQUAL, key, 1, 0, &header, sizeof header) >= 0)
            field_set(mapped, field_text(header.default_code));
    }
    std::memcpy(k.last_code, code, sizeof k.last_code);
    k.have_last = true;
    return mapped;
}

int finper_date(const char* year_period, char* date) {
    const std::string text(year_period ? year_period : "");
    const std::string year = text.substr(0, std::min<size_t>(2, text.size()));
    // Text of two characters or fewer gives an empty period, which also keeps substr within the
    // text. "0203" splits into year "02" and period "03".
    const std::string period = text.size() > 2 ? text.substr(2, 2) : std::string();
    return cal_period_start(period.c_str(), year.c_str(), date, syskey_get("FINPERCAL", "00"));
}

const char* period_later(const char* a, const char* b) {
    char start_a[16] = {}, start_b[16] = {};
    finper_date(a, start_a);
    finper_date(b, start_b);
    // The dates are compared through datchk because DD/MM/YY does not sort as text: "01/12/23"
    // would come after "01/06/24".
    return datchk(start_a) > datchk(start_b) ? a : b;
}
