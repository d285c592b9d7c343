/*
 * Serves the tables of use codes, use types, excise codes, excise types, their item/account
 * matrices and the tax forms, and works out excise amounts from them. Lookups share one pattern:
 * the caller's codes are padded into a fixed-width key, the row is read into a local buffer, and
 * the caller's fields are filled after success. The rate found this way passes to excise_of, which
 * holds the inclusive and exempt rules for the order line amounts. Browse filters and column
 * callbacks take their input from file-level variables, and the description lookups return static
 * buffers, so a later call overwrites earlier results. The running tables of four slots need their
 * clear function run before the first add.
 */
#include "common/tax/excise/excise.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "tables/excise.h"
#include "tables/sales_orders.h"

namespace {

constexpr int FILE_USECOD = 188;
constexpr int FILE_USETYP = 189;
constexpr int FILE_USEMAT = 190;
constexpr int FILE_EXCOD = 191;
constexpr int FILE_EXTYP = 192;
constexpr int FILE_EXMAT = 193;
constexpr int FILE_FORMS = 227;
constexpr int FILE_TAXRPH = 249;
constexpr int FILE_TAXRPD = 250;
constexpr int SLOT = 1;        // reads of the code tables
constexpr int WRITE_SLOT = 2;  // the reporting rows

bool blank(const char* s) { return !s || trim(s).empty(); }

// Zero counts as a handle the caller has opened; a negative number asks for one from FileOpen.
// That can be negative too, so the browses test the result before going on.
int handle_of(int handle, int file) { return handle >= 0 ? handle : FileOpen(file, SLOT); }

// Reads the row of key into row (row_length bytes); 1 when found.
int read_row(int file, const char* key, void* row) {
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key);
    return FileRead(file, SLOT, 'D', 1, k, 0, row, 0);
}

// The shared shape of the checks: blank codes by blank_ok, then the read.
int code_check(int file, const char* code, const char* key, void* row, int show, int blank_ok) {
    // The test is on the code and not on the key, because a type key starts with its kind letter
    // and so would not be blank even for an empty code.
    if (blank(code)) {
        if (blank_ok) return -1;
        if (show) FileRowError(file, "", "file_row_key_blank", 3);
        return 0;
    }
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key);
    // With the blank case above this makes three answers: -1, 0 and 1. Since -1 counts as true in
    // a condition, a caller that needs an existing row has to compare with 1, as excise_disc_rate
    // does.
    return FileReadKey(file, 1, k, row, nullptr, show ? -1 : 0, 0) ? 1 : 0;
}

// The kind letter followed by the code padded or cut to 10 characters, so 'A' with "RET" gives
// "ARET" and seven blanks, 11 in all. A null code is taken as empty, which matters because the
// checks build the key before code_check tests the code.
std::string type_key(char kind, const char* code) {
    char k[16];
    std::snprintf(k, sizeof k, "%c%-10.10s", kind, code ? code : "");
    return k;
}

// Item type first, account type second, 10 characters each. Padding the first part keeps the
// second at offset 10: "AB" and "C" give "AB", eight blanks, "C" and nine blanks.
std::string pair_key(const char* a, const char* b) {
    char k[24];
    std::snprintf(k, sizeof k, "%-10.10s%-10.10s", a ? a : "", b ? b : "");
    return k;
}

// width serves as both minimum and maximum length: at width 3, "A" becomes "A" with two blanks and
// "ABCDE" becomes "ABC".
std::string code_key(const char* code, int width) {
    char k[24];
    std::snprintf(k, sizeof k, "%-*.*s", width, width, code ? code : "");
    return k;
}

// amount's excise at rate by the flags; 0 for an exempt line or a zero
// divisor.
double excise_of(double amount, double rate, char inclusive, char exempt, int decimals) {
    // Exemption is tested first, so it wins over the inclusive flag.
    if (exempt == 'Y' || exempt == 'y') return 0;
    if (inclusive == 'Y' || inclusive == 'y') {
        // A rate of -100 would make the divisor below zero.
        if (rate + 100 == 0) return 0;
        // The amount already contains the excise, so its share is taken out: 120 at rate 20 gives
        // 120 x 20 / 120 = 20.
        return pellround(amount * rate / (rate + 100), decimals, 0);
    }
    // Here the excise comes on top of the amount: 120 at rate 20 gives 24.
    return pellround(amount * rate / 100, decimals, 0);
}

// Rows of the browse's kind only.
char browse_kind = 'A';
// The filter receives just the row, so the wanted kind reaches it through browse_kind. It relies
// on the kind being the first byte of the row.
int row_of_kind(const char* row) { return row[0] == browse_kind; }

int type_browse(int file, int handle, char* code, char kind, const char* heading) {
    const int h = handle_of(handle, file);
    if (h < 0) return 0;
    ceusetyp_row row{};  // ceextyp.m has the same layout
    // This compares sizes only. A change to the field order of either row has to be made in both,
    // since one buffer serves both tables.
    static_assert(sizeof(ceusetyp_row) == sizeof(ceextyp_row));
    // Has to be set before browse runs, because row_of_kind reads it.
    browse_kind = kind;
    std::string key = type_key(kind, code);
    char k[16];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    BrFormat(1, fmsg(heading), BR_TEXT, 11, 0, row.code);
    BrFormat(2, fmsg("description"), BR_TEXT, 30, 0, row.description);
    BrSelrec(row_of_kind);
    if (browse(2, h, k, 11, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    // Reached only when a row was chosen, so a browse that is left leaves the caller's code as it
    // was. The 11 bytes are 10 characters and the terminator.
    field_set(code, 11, rtrim(field_text(row.code)));
    return 1;
}

// Text of the combined key column: two types of 10 characters with " / " between them make 23, and
// the terminator fills the 24 bytes.
char matrix_pair[24];
// Works on raw bytes so that it fits the rows of both matrices, which start with the same two key
// parts. The item type runs straight into the account type at offset 10, hence the explicit
// lengths.
int matrix_pair_column(char* out, size_t size, const char* row) {
    const std::string item(rtrim(field_text(row, 10))), account(rtrim(field_text(row + 10, 11)));
    std::snprintf(out, size, "%s / %s", item.c_str(), account.c_str());
    return 0;
}

int matrix_browse(int file, int handle, char* item_type, char* account_type, const char* heading, int code_offset,
                  int code_width) {
    const int h = handle_of(handle, file);
    if (h < 0) return 0;
    ceusemat_row row{};  // the larger of the two matrices
    std::string key = pair_key(item_type, account_type);
    char k[24];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    BrFormat(1, fmsg(heading), BR_TEXT, 23, 0, matrix_pair);
    brfmtfld(1, matrix_pair_column);
    brformat(2, fmsg(file == FILE_USEMAT ? "use_code" : "excise_code"), BR_TEXT, code_width, code_offset);
    brformat(3, fmsg("description"), BR_TEXT, 30, 21);
    // The row length depends on the table: the code starts at offset 52 and takes 11 bytes in the
    // use matrix (63) and 4 in the excise matrix (56). A change to code_offset or to either layout
    // has to be matched here.
    if (browse(3, h, k, 20, 1, &row, file == FILE_USEMAT ? 63 : 56) != 9) return 0;
    const char* r = reinterpret_cast<const char*>(&row);
    field_set(item_type, 11, rtrim(field_text(r, 10)));
    field_set(account_type, 11, rtrim(field_text(r + 10, 11)));
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- browses

int usetype_browse(int handle, char* code, char kind) {
    return type_browse(FILE_USETYP, handle, code, kind, kind == 'A' ? "cust_supp_ut_prompt" : "stock_serv_ut_prompt");
}

int usecode_browse(int handle, char* code) {
    const int h = handle_of(handle, FILE_USECOD);
    if (h < 0) return 0;
    ceusecod_row row{};
    char k[16];
    std::snprintf(k, sizeof k, "%s", code_key(code, 10).c_str());
    BrFormat(1, fmsg("use_code"), BR_TEXT, 10, 0, row.use_code);
    BrFormat(2, fmsg("description"), BR_TEXT, 30, 0, row.description);
    if (browse(2, h, k, 10, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    field_set(code, 11, rtrim(field_text(row.use_code)));
    return 1;
}

int usematrix_browse(int handle, char* item_type, char* account_type) {
    return matrix_browse(FILE_USEMAT, handle, item_type, account_type, "item_acc_use_matrix", 52, 10);
}

int excise_type_browse(int handle, char* code, char kind) {
    // Any kind other than 'A' is turned into 'I', so the key and the row filter get one of these
    // two letters.
    return type_browse(FILE_EXTYP, handle, code, kind == 'A' ? 'A' : 'I', "cust_supp_et_prompt");
}

int excise_code_browse(int handle, char* code) {
    const int h = handle_of(handle, FILE_EXCOD);
    if (h < 0) return 0;
    ceexcod_row row{};
    char k[8];
    std::snprintf(k, sizeof k, "%s", code_key(code, 3).c_str());
    BrFormat(1, fmsg("excise_code"), BR_TEXT, 3, 0, row.excise_code);
    BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, row.description);
    if (browse(2, h, k, 3, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    field_set(code, 4, rtrim(field_text(row.excise_code)));
    return 1;
}

int excmatrix_browse(int handle, char* item_type, char* account_type) {
    return matrix_browse(FILE_EXMAT, handle, item_type, account_type, "item_acc_exc_matrix", 52, 3);
}

int taxform_browse(int handle, char* ledger, char* form, char* issue_collect) {
    const int h = handle_of(handle, FILE_FORMS);
    if (h < 0) return 0;
    ceforms_row row{};
    char k[16];
    // The parts take 1, 10 and 1 characters, which makes the key length of 12 given to browse.
    // Ledger "S", form "VAT" and "I" give "SVAT", seven blanks and "I".
    std::snprintf(k, sizeof k, "%-1.1s%-10.10s%-1.1s", ledger ? ledger : "", form ? form : "",
                  issue_collect ? issue_collect : "");
    BrFormat(1, fmsg("tax_form_name"), BR_TEXT, 10, 0, row.form_name);
    BrFormat(2, fmsg("tax_ledger_indicator"), BR_TEXT, 1, 0, &row.ledger);
    BrFormat(3, fmsg("issue_collect_ind"), BR_TEXT, 1, 0, row.issue_collect);
    BrFormat(4, fmsg("description"), BR_TEXT, 30, 0, row.description);
    if (browse(4, h, k, 12, 1, &row, static_cast<int>(sizeof row)) != 9) return 0;
    // ledger is a single character without a terminator, so its length of 1 is given explicitly.
    field_set(ledger, 2, std::string_view(&row.ledger, 1));
    field_set(form, 11, rtrim(field_text(row.form_name, 10)));
    field_set(issue_collect, 2, rtrim(field_text(row.issue_collect)));
    return 1;
}

// ---------------------------------------------------------------- checks

int usetype_exists(char kind, const char* code, int show, int blank_ok) {
    ceusetyp_row row{};
    return code_check(FILE_USETYP, code, type_key(kind, code).c_str(), &row, show, blank_ok);
}

int excise_type_exists(char kind, const char* code, int show, int blank_ok) {
    ceextyp_row row{};
    return code_check(FILE_EXTYP, code, type_key(kind, code).c_str(), &row, show, blank_ok);
}

int usecode_exists(const char* code, int show, int blank_ok) {
    ceusecod_row row{};
    return code_check(FILE_USECOD, code, code_key(code, 10).c_str(), &row, show, blank_ok);
}

int excise_code_exists(const char* code, ceexcod_row* out, int show, int blank_ok) {
    ceexcod_row row{};
    const int r = code_check(FILE_EXCOD, code, code_key(code, 3).c_str(), &row, show, blank_ok);
    // The row is read into a local first, so out stays untouched for a blank or missing code.
    if (r == 1 && out) *out = row;
    return r;
}

int excise_code_check(const char* code, int show, int blank_ok) { return excise_code_exists(code, nullptr, show, blank_ok); }

int taxform_exists(const char* ledger, const char* form, const char* issue_collect, int show, int blank_ok) {
    char k[16];
    std::snprintf(k, sizeof k, "%-1.1s%-10.10s%-1.1s", ledger ? ledger : "", form ? form : "",
                  issue_collect ? issue_collect : "");
    ceforms_row row{};
    // The key counts as blank only when all three parts are blank. A ledger on its own is still
    // looked up, with blanks for the other parts.
    if (trim(k).empty()) {
        if (blank_ok) return -1;
        if (show) FileRowError(FILE_FORMS, "", "file_row_key_blank", 3);
        return 0;
    }
    return FileReadKey(FILE_FORMS, 1, k, &row, nullptr, show ? -1 : 0, 0) ? 1 : 0;
}

// ---------------------------------------------------------------- reads

int usematrix_read(char* use_code, const char* account_type, const char* item_type) {
    ceusemat_row row{};
    // The parameters come account type first, while pair_key wants the item type first. Both are
    // plain strings, so the compiler would not notice a swap.
    if (!read_row(FILE_USEMAT, pair_key(item_type, account_type).c_str(), &row)) return 0;
    field_set(use_code, 11, rtrim(field_text(row.use_code)));
    return 1;
}

int excmatrix_read(char* excise_code, const char* account_type, const char* item_type) {
    ceexmat_row row{};
    if (!read_row(FILE_EXMAT, pair_key(item_type, account_type).c_str(), &row)) return 0;
    field_set(excise_code, 4, rtrim(field_text(row.excise_code)));
    return 1;
}

int excise_code_read(const char* code, ceexcod_row* out, int show) {
    if (blank(code)) return 0;
    ceexcod_row row{};
    if (!read_row(FILE_EXCOD, code_key(code, 3).c_str(), &row)) {
        if (show) {
            // Declared ahead of the pop-up so that the caller still finds the status of the read
            // in errcode afterwards.
            const errcode_kept kept;
            fpopmsg("exc_code_missing", std::string(rtrim(code)));
        }
        return 0;
    }
    if (out) *out = row;
    return 1;
}

const char* excise_code_desc(const char* code) {
    // The starting value is one character long and the key has at least three, so the first call
    // cannot match and does the lookup.
    static char last[4] = {'\x01'};
    static char desc[21];
    const std::string k = code_key(code, 3);
    if (std::strcmp(last, k.c_str()) != 0) {
        ceexcod_row row{};
        // A missing code is remembered with a blank description, so asking for it again at once
        // does not read the table a second time.
        field_set(desc, excise_code_read(code, &row, 0) ? rtrim(field_text(row.description)) : "");
        field_set(last, k);
    }
    return desc;
}

const char* usecode_desc(const char* code) {
    static char last[11] = {'\x01'};
    static char desc[31];
    const std::string k = code_key(code, 10);
    if (std::strcmp(last, k.c_str()) != 0) {
        ceusecod_row row{};
        // The blank test is made here because read_row has none; excise_code_read, used for the
        // excise descriptions, does its own.
        field_set(desc, !blank(code) && read_row(FILE_USECOD, k.c_str(), &row) ? rtrim(field_text(row.description)) : "");
        field_set(last, k);
    }
    return desc;
}

const char* pack_desc(const char* code) {
    static char desc[61];
    field_set(desc, blank(code) ? std::string_view() : rtrim(narr_code_desc("019", code)));
    return desc;
}

// ---------------------------------------------------------------- amounts

double excise_rate(const char* code) {
    ceexcod_row row{};
    // A missing code quietly gives rate 0 and so no excise. The exempt flag of the row is not
    // considered here; the amount functions go by the flag they are given.
    return excise_code_read(code, &row, 0) ? row.rate : 0;
}

double excise_value(double amount, const opdet_x* line, int decimals) {
    // excise_of tests this as well, but its arguments are worked out before the call, so testing
    // here saves an exempt line the table read in excise_rate.
    if (line->excise_exempt[0] == 'Y' || line->excise_exempt[0] == 'y') return 0;
    return excise_of(amount, excise_rate(line->excise_code), line->excise_included[0], line->excise_exempt[0], decimals);
}

double excise_value_tax(double amount, const char* code, char inclusive, char exempt, int decimals) {
    if (exempt == 'Y' || exempt == 'y') return 0;
    return excise_of(amount, excise_rate(code), inclusive, exempt, decimals);
}

// Uses the rate stored on the line and reads no table, unlike excise_value, which looks up the
// current rate of the code.
void excise_line_set(opdet_x* line, double amount, int decimals) {
    line->excise_amount =
        excise_of(amount, line->excise_rate, line->excise_included[0], line->excise_exempt[0], decimals);
}

double line_qty_amount(const opdet_row* line, double amount) { return amount * line->ordered_qty; }

double excise_disc_rate(const char* account_type) {
    // A blank account type skips the check and goes on to the matrix, where it is looked up as ten
    // blanks.
    if (!blank(account_type) && excise_type_exists('A', account_type, 0, 0) != 1) return 0;
    char item_type[16];
    std::snprintf(item_type, sizeof item_type, "%.10s", syskey_get("OPDISCEXC", "00"));
    if (blank(item_type) || excise_type_exists('I', item_type, 0, 0) != 1) return 0;
    char code[4] = {};
    if (!excmatrix_read(code, account_type, item_type)) return 0;
    ceexcod_row row{};
    if (!excise_code_read(code, &row, 0)) return 0;
    return row.exempt[0] == 'Y' ? 0 : row.rate;
}

void excise_disc_vat(const opdet_row* line, double* vat, double* excise, int decimals, const ophead_x* header) {
    if (syskey_yes("OPSPLITVAT", "00")) return;
    // Without a header the account type is blank, which excise_disc_rate accepts.
    const double rate = excise_disc_rate(header ? header->excise_type : "");
    // The net value is rounded before the rate is applied, then the result is rounded again. The
    // old excise must leave *vat before *excise is increased: with *vat 30, *excise 10 and a new
    // amount of 4, *vat ends at 24 and *excise at 14.
    const double amount = pellround(rate * pellround(line->net_value, decimals, 0) / 100, decimals, 0);
    *vat -= *excise;
    *excise += amount;
    *vat += amount;
}

int ceil_div(int divisor, double quantity) {
    if (divisor <= 0) return 0;
    // The small deduction keeps floating-point noise from adding a package: 24.000000000001 by 12
    // stays 2, while 25 by 12 still gives 3.
    return static_cast<int>(std::ceil(quantity / divisor - 1e-9));
}

// ---------------------------------------------------------------- running tables

namespace {

// Looks for the code in all slots before it takes a free one. A fresh slot still carries the free
// mark on return, so the caller has to store the code in it before the next search.
template <class Slot>
Slot* slot_for(Slot* slots, const char* code, size_t width, bool* fresh) {
    // Trailing blanks are dropped on both sides, so a padded code and a trimmed one share a slot.
    // A blank code gets a slot of its own like any other.
    const std::string want(rtrim(field_text(code ? code : "", width)));
    for (int i = 0; i < TAXFORM_SLOTS; ++i)
        if (slots[i].code[0] != TAXFORM_FREE && rtrim(field_text(slots[i].code)) == want) {
            *fresh = false;
            return &slots[i];
        }
    for (int i = 0; i < TAXFORM_SLOTS; ++i)
        if (slots[i].code[0] == TAXFORM_FREE) {
            *fresh = true;
            return &slots[i];
        }
    *fresh = false;
    // fresh stays false here, so the first slot keeps its own code and rate while the amounts are
    // added to it.
    return &slots[0];
}

}  // namespace

void taxcode_totals_clear(taxcode_slot* slots) {
    for (int i = 0; i < TAXFORM_SLOTS; ++i) {
        slots[i] = taxcode_slot{};
        // Zeroing alone is not enough: an empty code reads as a slot held by the blank code, and
        // slot_for would then find no free slot.
        slots[i].code[0] = TAXFORM_FREE;
    }
}

void pack_counts_clear(pack_slot* slots) {
    for (int i = 0; i < TAXFORM_SLOTS; ++i) {
        slots[i] = pack_slot{};
        slots[i].code[0] = TAXFORM_FREE;
    }
}

void taxcode_totals_add(taxcode_slot* slots, const char* code, double base, double rate, double tax) {
    bool fresh = false;
    taxcode_slot* s = slot_for(slots, code, 3, &fresh);
    if (fresh) {
        *s = taxcode_slot{};
        field_set(s->code, rtrim(field_text(code ? code : "", 3)));
        // The rate is stored with the first amount; later calls for the same code add to base and
        // tax and leave it alone. 100 with tax 20, then 50 with tax 10, make 150 and 30.
        s->rate = rate;
    }
    s->base += base;
    s->tax += tax;
}

void pack_count_add(pack_slot* slots, const char* code, int count) {
    bool fresh = false;
    pack_slot* s = slot_for(slots, code, 10, &fresh);
    if (fresh) {
        *s = pack_slot{};
        field_set(s->code, rtrim(field_text(code ? code : "", 10)));
        // Looked up once per slot and copied at once, since pack_desc reuses its buffer on the
        // next call.
        field_set(s->description, pack_desc(s->code));
    }
    s->count += count;
}
