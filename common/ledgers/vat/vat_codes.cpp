// Checking VAT codes and the values of a code.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/vat.h"

namespace {

constexpr int VAT_FILE = 3;
constexpr int VAT_SLOT = 1;
constexpr int VAT_GENERAL_EXT = 202;  // ledger, pending account, non-recoverable rate
constexpr int VAT_PURCHASE_EXT = 473;

// A null pointer counts as blank, and so does a code of spaces.
bool blank(const char* code) { return !code || _scomp(field_text(code, 4), "") == 0; }

// Pads the code to the three characters of the key, so "S" is looked up as "S" and two spaces.
void code_key(const char* code, char (&key)[8]) { std::snprintf(key, sizeof key, "%-3.3s", code); }

// Reports a fault of the code by the check mode.
void report(int type, const char* key, const char* code) {
    // aborterr ends the program, so in the two fatal modes the callers below never get a result
    // for a faulty code. The silent mode matches neither test and reports nothing.
    if (type == VAT_CHECK_DEFAULT || type == VAT_CHECK_FATAL) aborterr(fmsg(key, field_text(code, 4)));
    if (type == VAT_CHECK_POPUP) fpopmsg(key, field_text(code, 4));
}

}  // namespace

// Deals with a blank code first, then reads the row, then tests the ledger; a fault found on the
// way is reported once at the end.
int vat_code_check(const char* code, cevat_row* row, int type, int blank_ok, const char* ledger_set, cevat_ext* x) {
    if (blank(code)) {
        // An accepted blank code returns without touching row and x, so the caller must have
        // initialised them.
        if (blank_ok) return -1;
        if (type == VAT_CHECK_FATAL) aborterr(fmsg("vat_code_blank"));
        if (type == VAT_CHECK_DEFAULT) aborterr(fmsg("vat_code_def_blank"));
        if (type == VAT_CHECK_POPUP) fpopmsg("vat_code_blank");
        return 0;
    }
    char key[8];
    code_key(code, key);
    const int h = FileOpen(VAT_FILE, VAT_SLOT);
    bool found = false;
    if (h >= 0) {
        // The extension columns are read when both row and x are given; x without row stays as it
        // was.
        if (row && x) {
            FXMarkColumns(VAT_FILE, VAT_GENERAL_EXT);
            FXMarkColumns(VAT_FILE, VAT_PURCHASE_EXT);
            found = FileReadx(VAT_FILE, VAT_SLOT, h, 'D', 1, key, 0, row, x, 0, sizeof(cevat_row), sizeof(cevat_ext)) != 0;
        } else {
            // Without a row the read has length 0 and serves as a test that the code exists.
            found = ARead(h, DBI_EQUAL, key, 1, 0, row, row ? sizeof(cevat_row) : 0) >= 0;
        }
    }
    bool valid = found;
    bool ledger_tested = false;
    if (found && using_da0370()) {
        ledger_tested = true;
        // vat_ledger_allowed does a read of its own that can change errcode, so the status of the
        // first read is put back for a valid code.
        const int status = errcode;
        valid = vat_ledger_allowed(code, ledger_set, h) != 0;
        if (valid) errcode = status;
    }
    if (valid) return -1;
    // A default code gets its own message whether it is missing or has the wrong ledger; the other
    // modes tell the two apart.
    const char* key_of_fault = type == VAT_CHECK_DEFAULT ? "vat_code_def_missing"
                               : ledger_tested             ? "invalid_vat_ledger"
                                                           : "vat_code_missing";
    report(type, key_of_fault, code);
    return 0;
}

int vat_ledger_allowed(const char* code, const char* ledger_set, int handle) {
    // Returns before the handle is used, so with an empty set the file need not be open.
    if (!ledger_set || !*ledger_set) return 1;
    char key[8];
    code_key(code, key);
    cevat_row row{};
    cevat_ext x{};
    FXMarkColumns(VAT_FILE, VAT_GENERAL_EXT);
    if (!FileReadx(VAT_FILE, VAT_SLOT, handle, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return 0;
    // A NUL must become a space before the search: strchr finds the terminator of any string, so a
    // NUL ledger would pass each set. As a space it passes "P " but not "P".
    const char ledger = x.ledger ? x.ledger : ' ';
    return std::strchr(ledger_set, ledger) ? 1 : 0;
}

int vat_nl_code(const char* code, char* account_out, int type) {
    cevat_row row{};
    // The empty set accepts a code of any ledger here, even with the register project installed.
    const int valid = vat_code_check(code, &row, type, 0, "", nullptr);
    if (valid) field_set(account_out, 17, field_text(row.nominal_account));
    else account_out[0] = 0;
    return valid;
}

int vat_rate(const char* code, double* rate_out, int type) {
    cevat_row row{};
    const int valid = vat_code_check(code, &row, type, 0, "", nullptr);
    *rate_out = valid ? row.rate : 0.0;
    return valid;
}

int vat_nonrec_rate(const char* code, double* rate_out, int type, const char* ledger_set) {
    cevat_row row{};
    cevat_ext x{};
    const int valid = vat_code_check(code, &row, type, 0, ledger_set, &x);
    *rate_out = valid ? x.non_recov_rate : 0.0;
    return valid;
}

int vat_pending_account(const char* code, char* account_out, int type, const char* side, const char* fallback) {
    cevat_row row{};
    cevat_ext x{};
    const int valid = vat_code_check(code, &row, type, 0, "", &x);
    // Emptied before the validity test, so a caller that ignores the result still finds a
    // terminated string.
    account_out[0] = 0;
    if (!valid) return valid;
    std::string_view account = field_text(row.nominal_account);
    if (side && side[0] == 'P') {
        if (_scomp(field_text(x.pending_account), "") != 0) account = field_text(x.pending_account);
        else if (fallback && _scomp(fallback, "") != 0) account = field_text(fallback, 17);
    }
    // account is a view into row, x or the fallback, so its characters are copied out before the
    // locals end.
    field_set(account_out, 17, account);
    return valid;
}

int vat_code_pair(char* code, char* second_out, const char* ledger_set) {
    if (blank(code)) {
        code[0] = 0;
        second_out[0] = 0;
        return 0;
    }
    cevat_row row{};
    // The check is silent, so a code that is missing or of another ledger simply counts as having
    // no partner.
    const int valid = vat_code_check(code, &row, VAT_CHECK_SILENT, 1, using_da0370() ? ledger_set : "", nullptr);
    if (valid && _scomp(field_text(row.partner_code), "") != 0) {
        // The entered code must be saved before the next line overwrites it: "EC" with partner "S"
        // leaves code "S" and second_out "EC". The partner's own partner is not followed.
        field_set(second_out, 4, field_text(code, 3));
        field_set(code, 4, field_text(row.partner_code));
        return 1;
    }
    second_out[0] = 0;
    return 0;
}

int vat_code_has_pair(const char* code) {
    // vat_code_pair overwrites both of its buffers, so it works on copies here.
    char copy[4], second[4];
    field_set(copy, field_text(code ? code : "", 3));
    return vat_code_pair(copy, second, "");
}
