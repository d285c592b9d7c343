/*
 * Reads named values from sysdir.m, turns their text into numbers or yes/no answers, and rewrites
 * one value at a time. Plain reads go through the runtime's syskey, and the typed readers convert
 * the text it returns. Cached readers keep a value in a static cached_key and drop it once
 * kept_company has moved on, which the callback for the opening of a company brings about. Writes
 * take the locked path: sysdir_read_locked leaves the row locked, then syskey_set rewrites and
 * unlocks it, with errcode carrying the status.
 */
#include "records/catalogue/system_keys.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"

namespace {

// The sysdir.m row as the runtime lays it out.
constexpr int kRow = sizeof(sysdir_rec);
constexpr int kValueOffset = offsetof(sysdir_rec, value);
constexpr int kValueWidth = sizeof(sysdir_rec::value);

// Flags start at 1; a first '1' adds 4 and a second '1' adds 16, so "00" gives 1, "10" gives 5,
// "01" gives 17 and "11" gives 21. A null or empty string gives 1, and the second character is
// read only after the first is known not to end the string.
int option_flags(const char* options) {
    int flags = 1;
    if (options && options[0] == '1') flags += 4;
    if (options && options[0] && options[1] == '1') flags += 16;
    return flags;
}

int shared_sysdir = -1;

// The company whose keys are kept: a kept value of an earlier company is
// no value at all. Each opening of a company starts a new one.
unsigned kept_company = 1;

// The shared handle was opened on the company open then and closed with it:
// a company opened anew has it opened on itself at the next ask. It is only
// let go, never closed here, as its number may already be the new company's.
void forget_kept_keys() {
    // Raising the number drops every kept value at once: each cache compares its own number at its
    // next ask, so none has to be listed here.
    ++kept_company;
    shared_sysdir = -1;
}

[[maybe_unused]] const bool kept_keys_forgotten_on_open = (db_on_company_open("system keys", forget_kept_keys), true);

// A value kept for the company open: loaded when the key existed at the
// last ask; a missing key is asked again next time.
struct cached_key {
    const char* name;
    char value[kValueWidth] = "";
    bool loaded = false;
    // Starts below the first kept_company, 1, so the first ask takes the resetting path.
    unsigned company = 0;
};

// Asks the runtime only while nothing is loaded. A missing key leaves value empty, as syskey_copy
// does not touch the buffer then. The pointer returned is into k, and its text changes in place
// after another company is opened.
const char* cached(cached_key& k) {
    if (k.company != kept_company) {
        k.loaded = false;
        k.value[0] = '\0';
        k.company = kept_company;
    }
    if (!k.loaded) k.loaded = syskey_copy(k.name, k.value) != 0;
    return k.value;
}

bool is_yes(const char* value) { return std::strcmp(value, "YES") == 0; }

bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

}  // namespace

const char* syskey_get(const char* name, const char* options) {
    return syskey(name, option_flags(options), nullptr, nullptr);
}

int syskey_yes(const char* name, const char* options) {
    // A value stored blank-padded to its width ("YES" and blanks, as rows
    // loaded into sysdir.m keep it) is YES all the same.
    std::string_view value = syskey_get(name, options);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return value == "YES" ? -1 : 0;
}

int syskey_int(const char* name, const char* options) { return std::atoi(syskey_get(name, options)); }

double syskey_real(const char* name, const char* options) { return std::atof(syskey_get(name, options)); }

const char* syskey_value(const char* name) { return syskey(name, 5, nullptr, nullptr); }

// missing starts at 1, so the key counts as found only if the runtime sets it to 0. A value too
// long for the buffer is cut to kValueWidth - 1 characters.
int syskey_copy(const char* name, char* buffer) {
    int missing = 1;
    const char* v = syskey(name, 5, nullptr, &missing);
    if (missing != 0) return 0;
    std::snprintf(buffer, kValueWidth, "%s", v);
    return -1;
}

int syskey_exists(const char* name) {
    int missing = 1;
    syskey(name, 5, nullptr, &missing);
    return missing == 0 ? -1 : 0;
}

int syskey_all_exist(const char* const* names) {
    for (const char* const* n = names; n && *n; ++n) {
        if (!syskey_exists(*n)) {
            fpopmsg("no_system_key", *n);
            return 0;
        }
    }
    return -1;
}

// The text returned lies in one static buffer and is overwritten by the next call. A missing key
// ends with an empty value and MISSING in errcode; any other failure returns an empty value early,
// before errcode is set here.
const char* sysdir_read_locked(const char* name, char* row, int* missing) {
    static char value[kValueWidth];
    char key[13] = {};
    std::snprintf(key, sizeof key, "%s", name);
    // The row is waited for while another process holds it, one second
    // between tries. A clerk may give up after a minute; a run without a
    // clerk gives up after about a minute and leaves LOCKED in errcode.
    row_lock_policy policy;
    policy.ask = [name] { return FileRowError(0, name, "file_row_in_use", 1); };
    policy.give_up = [name] { runlog_write(fmsg("sysdir_locked", name)); };
    const int status = wait_for_row_lock([&] { return ARead(FileOpen(0, 2), 1, key, 1, 1, row, kRow); }, policy);
    if (missing) *missing = status == MISSING;
    if (status == MISSING) {
        // Clearing the whole row makes the value copied below come out empty instead of holding
        // the caller's old bytes.
        std::memset(row, 0, kRow);
        std::snprintf(row, sizeof(sysdir_rec::key), "%s", name);
    }
    if (status < 0 && status != MISSING) {
        value[0] = '\0';
        return value;
    }
    // The precision bounds the read, as a value filling its whole field has no ending zero byte.
    std::snprintf(value, sizeof value, "%.*s", kValueWidth - 1, row + kValueOffset);
    s_rspace(value);
    errcode = status;
    return value;
}

// Starts from the row as read under lock, so its bytes outside the value are written back
// unchanged.
int syskey_set(const char* name, const char* value) {
    char row[kRow];
    int missing = 0;
    sysdir_read_locked(name, row, &missing);
    if (missing || errcode < 0) return 0;
    // Without the clearing, the tail of a longer old value would stay behind the new one's ending
    // zero.
    std::memset(row + kValueOffset, 0, kValueWidth);
    std::snprintf(row + kValueOffset, kValueWidth, "%s", value);
    const int status = ARewrite(FileOpen(0, 2), row, kRow, 1);
    // The lock taken by sysdir_read_locked is let go whether or not the rewrite worked; errcode is
    // set afterwards to the rewrite's own status.
    dbi_unlock(FileOpen(0, 2), 0);
    errcode = status;
    return status >= 0 ? -1 : 0;
}

int sysdir_handle(int operation, int value) {
    switch (operation) {
        case 1: AOpen("sysdir.m", nullptr, value, &shared_sysdir, 1, 0); break;
        case 2:
            // The shared handle stays open across calls until asked to close.
            if (shared_sysdir >= 0) dbi_close(shared_sysdir, 0);
            shared_sysdir = -1;
            break;
        case 4: shared_sysdir = value; break;
        default: break;
    }
    return shared_sysdir;
}

void syskey_noop(int, char*) {}

// Zero means not read yet, and the range check never leaves zero behind, so the key is read once
// for each company opening. Values outside 1 to 10 become 6: 11 gives 6, 8 stays 8. The default is
// kept too, so a key added later shows only after the next opening.
int syskey_cecheqnum() {
    static int kept = 0;
    static unsigned kept_for = 0;
    if (kept_for != kept_company) {
        kept = 0;
        kept_for = kept_company;
    }
    if (kept == 0) {
        kept = syskey_int("CECHEQNUM", "00");
        if (kept < 1 || kept > 10) kept = 6;
    }
    return kept;
}

#define CACHED_TEXT(fn, key)           \
    const char* fn() {                 \
        static cached_key k{key};      \
        return cached(k);              \
    }
// Answers 1 or 0, unlike syskey_yes with its -1, and wants exactly "YES".
#define CACHED_YES(fn, key)            \
    int fn() {                         \
        static cached_key k{key};      \
        return is_yes(cached(k));      \
    }

CACHED_TEXT(syskey_slcurrtype, "SLCURRTYPE")
CACHED_TEXT(syskey_slyear, "SLYEAR")
CACHED_TEXT(syskey_plyear, "PLYEAR")
CACHED_TEXT(syskey_plcurrtype, "PLCURRTYPE")
CACHED_YES(syskey_slmultcomp_yes, "SLMULTCOMP")
CACHED_YES(syskey_plmultcomp_yes, "PLMULTCOMP")
CACHED_YES(syskey_slseqcust_yes, "SLSEQCUST")
CACHED_YES(syskey_plseqsupp_yes, "PLSEQSUPP")
CACHED_YES(syskey_nlmultcurr_yes, "NLMULTCURR")
CACHED_YES(syskey_slbforward_yes, "SLBFORWARD")
CACHED_TEXT(syskey_nlbasecurr, "NLBASECURR")
CACHED_TEXT(syskey_nlyear, "NLYEAR")
CACHED_TEXT(syskey_plperiod, "PLPERIOD")
CACHED_TEXT(syskey_slperiod, "SLPERIOD")
CACHED_TEXT(syskey_opfilesdd, "OPFILESDD")
CACHED_TEXT(syskey_nlfilesdd, "NLFILESDD")
CACHED_TEXT(syskey_slfilesdd, "SLFILESDD")
CACHED_TEXT(syskey_plfilesdd, "PLFILESDD")
CACHED_TEXT(syskey_cefilesdd, "CEFILESDD")
CACHED_TEXT(syskey_cbfilesdd, "CBFILESDD")
CACHED_TEXT(syskey_nffilesdd, "NFFILESDD")
CACHED_TEXT(syskey_workdd, "WORKDD")
CACHED_TEXT(syskey_nlnfaacc, "NLNFAACC")

int syskey_localdec() {
    static cached_key k{"LOCALDEC"};
    return std::atoi(cached(k));
}

// One digit is taken after trimming: "3" gives 3, while "12", "x" or a blank value gives 5.
int syskey_weight_decimals() {
    if (!syskey_exists("STWEIGHTDP")) return 5;
    const std::string value(trim(syskey_value("STWEIGHTDP")));
    if (value.size() != 1 || value[0] < '0' || value[0] > '9') return 5;
    return value[0] - '0';
}

const char* syskey_basecurr() {
    static cached_key k{"BASECURR"};
    cached(k);
    // For a missing BASECURR the fallback stays in k.value while loaded stays false, so later
    // calls keep asking for BASECURR and take it over once it exists.
    if (trim(k.value).empty()) {
        // A blank base currency falls back to the nominal ledger's.
        char v[kValueWidth] = "";
        if (syskey_copy("NLBASECURR", v)) std::memcpy(k.value, v, sizeof v);
    }
    return k.value;
}

const char* syskey_nlperiod() { return syskey_value("NLPERIOD"); }

int syskey_country_aus() {
    static cached_key k{"CUCOUNTRY"};
    cached(k);
    return k.loaded && std::strcmp(k.value, "AUS") == 0 ? 1 : 0;
}

int syskey_slturnover_yes() {
    static cached_key k{"SLTURNOVER"};
    cached(k);
    return k.loaded && is_yes(k.value) ? 1 : 0;
}

int syskey_nl_instal_yes() { return is_yes(syskey_value("NL_INSTAL")); }
int syskey_cb_instal_yes() { return is_yes(syskey_value("CB_INSTAL")); }
int syskey_op_instal_yes() { return is_yes(syskey_value("OP_INSTAL")); }
int syskey_nl_installed() { return syskey_yes("NL_INSTAL", "00"); }
int syskey_cheqlang_yes() { return syskey_yes("CHEQLANG", "00"); }
int syskey_ponrvat_yes() { return syskey_yes("PONRVAT", "00"); }
int syskey_pobatvat_yes() { return syskey_yes("POBATVAT", "00"); }

int syskey_ei_or_eo_installed() {
    return is_yes(syskey_value("EI_INSTAL")) || is_yes(syskey_value("EO_INSTAL")) ? 1 : 0;
}

int stock_queues_on() {
    const std::string v(rtrim(syskey_value("STLIFOFIFO")));
    return v == "FIFO" || v == "LIFO" ? 1 : 0;
}

// errcode is saved and put back, so the key reads here cannot replace a status the caller has
// still to look at.
int stock_po_serials_on() {
    const int saved = errcode;
    const int on = is_yes(syskey_value("STPSERIAL")) && stock_queues_on() ? -1 : 0;
    errcode = saved;
    return on;
}

int syskey_ba_local() {
    return is_yes(syskey_value("BA_INSTAL")) && std::string(rtrim(syskey_value("BAFORMAT"))) == "LOCAL" ? 1 : 0;
}

// Takes the first two words and ignores the rest: "12 30 99" gives 12 and 30. A blank value is
// valid and gives 0 and 0. "12 5" is refused since 5 is below 12, yet both numbers are already
// stored by then, so the outputs count only when the answer is 1.
int syskey_check_mrfences(const char* name, const char* value, int* first, int* second) {
    std::string_view v = value ? value : "";
    auto next_word = [&v]() {
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        size_t n = v.find(' ');
        std::string_view w = v.substr(0, n);
        v.remove_prefix(n == std::string_view::npos ? v.size() : n);
        return w;
    };
    const char* message = nullptr;
    std::string_view w1 = next_word();
    *first = 0;
    *second = 0;
    if (w1.empty()) return 1;
    if (!all_digits(w1))
        message = "contains_non_digit";
    else if (w1.size() >= 5)
        message = "greater_than_max";
    else {
        *first = std::atoi(std::string(w1).c_str());
        std::string_view w2 = next_word();
        if (w2.empty())
            message = "two_values_needed";
        else if (!all_digits(w2))
            message = "contains_non_digit";
        else if (w2.size() >= 5)
            message = "greater_than_max";
        else {
            *second = std::atoi(std::string(w2).c_str());
            if (*second != 0 && *second < *first) message = "mrfences_invalid";
        }
    }
    if (!message) return 1;
    fpopmsg(message, name);
    return 0;
}

// Null or blank is valid. The loop stops after the first bad character, and a refused '0' is
// itself one of "01234", so no second pop-up follows it.
int syskey_check_mrreqstat(const char* value, const char* other) {
    if (!value || trim(value).empty()) return 1;
    bool ok = true;
    for (const char* p = value; *p && ok; ++p) {
        if (*p == ' ') continue;
        if (other && other[0] == '0' && *p == '0') {
            fpopmsg("both_zero");
            ok = false;
        }
        if (!std::strchr("01234", *p)) {
            fpopmsg("invalid_MRREQSTAT");
            ok = false;
        }
    }
    return ok ? 1 : 0;
}
