// Reading currencies and currency types by a caller's handle, the two
// handles opened by path, and the layouts shared by both table families.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace currency_detail {

bool pair_family() { return using_currency_pair_tables() != 0; }

// Returns a string of its own, so the text outlives the record it was taken from.
std::string text_of(const char* field, size_t width) { return std::string(field_text(field, width)); }

// Gives exactly n characters: the text is cut at the first NUL, then cut or filled with blanks.
// "GB", a NUL and "X" with n 3 become "GB ", so nothing behind a terminator gets into a key.
std::string padded(std::string_view text, size_t n) {
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::string s(text.substr(0, n));
    s.resize(n, ' ');
    return s;
}

bool blank(std::string_view text) { return _scomp(text, "") == 0; }
// The null test must come first, since a string_view cannot be made from a null pointer.
bool blank(const char* text) { return !text || blank(std::string_view(text)); }
bool same(std::string_view a, std::string_view b) { return _scomp(a, b) == 0; }

// A currency's own key has only the second-currency part filled, at offset 5 of ten: "     GBP  ".
// In the same way a type's key has its two characters at offset 8.
std::string currency_key(std::string_view code) { return "     " + padded(code, 3) + "  "; }
std::string type_key(std::string_view type) { return "        " + padded(type, 2); }

// USD, 26, GBP and DA give "USD26GBPDA". The year must already be reduced to two digits: 5 becomes
// "05", but 2026 would be cut to "20".
std::string definition_key(std::string_view first, int year, std::string_view second, std::string_view type) {
    char yy[16];
    std::snprintf(yy, sizeof yy, "%02d", year);
    return padded(first, 3) + padded(yy, 2) + padded(second, 3) + padded(type, 2);
}

// Stands for a definition that has no extension row: the indicators say "N" and everything else is
// zero.
void ext_default(currency_ext& ext) {
    std::memset(&ext, 0, sizeof ext);
    field_set(ext.fixed_indicator, "N");
    field_set(ext.sub_denomination, "N");
    field_set(ext.obsolete_indicator, "N");
}

// Distinguishes two cases without facts: where the extension is not in use the indicators stay
// empty, and where it is in use but has no row they are "N".
void cencur_ext_of(int slot, std::string_view cencur_key, currency_ext* ext) {
    std::memset(ext, 0, sizeof *ext);
    // The facts live in the extension table only where it is installed.
    if (using_da0659() == 0) return;
    const int saved = errcode;
    cencure_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", padded(cencur_key, 10).c_str());
    if (FileRead(FILE_CENCURE, slot, 'D', 1, key, 0, &row, 0)) {
        std::memcpy(ext->currency_pair_key, row.currency_pair_key, sizeof ext->currency_pair_key);
        ext->significant_digits = row.significant_digits;
        std::memcpy(ext->cross_currency, row.cross_currency, sizeof ext->cross_currency);
        ext->cross_date = row.cross_date;
        std::memcpy(ext->fixed_indicator, row.fixed_indicator, sizeof ext->fixed_indicator);
        ext->fixed_date = row.fixed_date;
        std::memcpy(ext->sub_denomination, row.sub_denomination, sizeof ext->sub_denomination);
        std::memcpy(ext->obsolete_indicator, row.obsolete_indicator, sizeof ext->obsolete_indicator);
        ext->price_decplaces = row.price_decplaces;
    } else {
        ext_default(*ext);
    }
    errcode = saved;
}

// Reads a currency row in any mode and adds its extension facts. On a miss the facts are cleared,
// so those of an earlier row cannot be taken for this one's.
bool cencur_read_ext(int slot, char mode, int keyno, char* key, currency_rec* row, currency_ext* ext) {
    const bool found = FileRead(FILE_CENCUR, slot, mode, keyno, key, 0, row, 0) != 0;
    if (!found) {
        std::memset(ext, 0, sizeof *ext);
        return false;
    }
    const int status = errcode;
    // The extension is looked up by the ten key bytes of the row just read, not by the caller's
    // key, so it also fits when the read stepped on to another row or used another key.
    cencur_ext_of(slot, std::string_view(reinterpret_cast<const char*>(row), 10), ext);
    errcode = status;
    return true;
}

bool pair_table_read(int file, int slot, std::string_view key, void* row) {
    char k[RECORD_KEY_MAX + 1] = {};
    // The view need not end in a NUL, so its length is passed along. The row buffer must suit the
    // file, as its type is not checked here.
    std::snprintf(k, sizeof k, "%.*s", static_cast<int>(key.size()), key.data());
    return FileRead(file, slot, 'D', 1, k, 0, row, 0) != 0;
}

}  // namespace currency_detail

using namespace currency_detail;

namespace {

// The base currency, read at the first currency_read of the process.
struct base_currency_state {
    bool read = false;
    char code[4] = {};
};
base_currency_state& base_state() {
    static base_currency_state s;
    return s;
}

const char* base_currency() {
    base_currency_state& b = base_state();
    if (!b.read) {
        // Set apart from the code, so that an empty setting is not looked up again at each call.
        b.read = true;
        field_set(b.code, rtrim(syskey_get("BASECURR", "11")));
    }
    return b.code;
}

// A setting without leading digits gives 0 decimals.
int local_decimals() { return std::atoi(syskey_get("LOCALDEC", "00")); }

// The operator of a currency in the pair family: that of the first
// operator row, in key order, whose second currency is the code.
void pair_currency_operator(std::string_view code, char* op) {
    const int saved = errcode;
    // The default is in place before the scan, so a currency that is nobody's second currency gets
    // "*".
    field_set(op, 2, "*");
    cecuop_rec row{};
    char key[RECORD_KEY_MAX + 1] = {};
    // The first pass reads with 'F' and the later ones with 'N'. The scan ends at the first match
    // or when no row is left, which is why errcode is put back afterwards.
    for (char mode = 'F'; FileRead(FILE_CECUOP, 1, mode, 1, key, 0, &row, 0); mode = 'N') {
        if (same(text_of(row.second_currency, sizeof row.second_currency), code)) {
            field_set(op, 2, text_of(row.currconv, sizeof row.currconv));
            break;
        }
    }
    errcode = saved;
}

// Joins a directory value and a table name with one '/'.
std::string table_path(const char* directory, const char* name) {
    std::string dir = std::string(rtrim(directory ? directory : ""));
    // "ce" and "ce/" both lead to "ce/cencur.m", and an empty directory leaves the bare table
    // name.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

// Action 1 opens, 2 closes and 4 sets the handle; any other value just reports it. The argument is
// the open mode for 1 and the handle itself for 4. The result is the handle after the action, -1
// when an open fails.
int path_handle(int& handle, const char* name, int action, int argument) {
    switch (action) {
        case 1:
            // An open table is kept as it is, so repeated opens cost nothing and the mode of the
            // first one stays in force.
            if (handle < 0) {
                const std::string path = table_path(syskey_get("CEFILESDD", "11"), name);
                AOpen(path.c_str(), nullptr, argument, &handle, 1, 0);
                // The address of the handle is passed on here, so the variable must outlive this
                // call. The callers keep theirs in statics.
                if (handle >= 0) HandleResetOnClose(&handle, nullptr);
                else handle = -1;
            }
            break;
        case 2:
            // The table stays open across calls until asked to close.
            if (handle >= 0) {
                const int h = handle;
                // Cleared before the close, so the handle counts as closed even if closing fails;
                // the outcome is left in errcode.
                handle = -1;
                errcode = dbi_close(h, 0);
            }
            break;
        case 4:
            handle = argument;
            break;
        default:
            break;
    }
    return handle;
}

// Reads the cencur.m row of code on key keyno through the handle: 1 found,
// 0 missing with the record cleared (errcode: the read's status).
int cencur_read_by(int handle, std::string_view code, int keyno, currency_rec* record) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.*s", static_cast<int>(code.size()), code.data());
    // Key 2 is used for currency codes and key 3 for types, each with the code padded to its full
    // width by the caller.
    if (ARead(handle, DBI_EQUAL, key, keyno, 0, record, sizeof *record) >= 0) return 1;
    const int status = errcode;
    std::memset(record, 0, sizeof *record);
    errcode = status;
    return 0;
}

// The pair family's answer: its row converted, errcode 0 or MISSING.
template <class Row>
int pair_answer(int file, const std::string& key, currency_rec* record,
                void (*convert)(currency_rec*, const Row*)) {
    Row row{};
    if (!pair_table_read(file, 1, key, &row)) {
        // Every failed read is reported as MISSING. The record is left alone here, because the
        // callers have already cleared it.
        errcode = MISSING;
        return 0;
    }
    convert(record, &row);
    errcode = 0;
    return 1;
}

}  // namespace

// The next currency_read with a blank code looks the setting up again.
void currency_detail::base_currency_forget() { base_state() = base_currency_state{}; }


// A blank code is replaced by the base currency in the caller's own buffer, which must therefore
// be writable and hold 4 bytes. The handle matters only with the classic table.
int currency_read(int handle, char* code, currency_rec* record) {
    if (blank(code)) field_set(code, 4, base_currency());
    std::memset(record, 0, sizeof *record);
    if (pair_family()) {
        if (!pair_answer(FILE_CECUCOD, padded(code, 3), record, curr_record_from_cecucod)) return 0;
        // The converted row has no operator, so it is fetched separately from the operator table.
        pair_currency_operator(padded(code, 3), record->operator_);
        errcode = 0;
        return 1;
    }
    return cencur_read_by(handle, padded(code, 3), 2, record);
}

int currency_type_read(int handle, const char* type, currency_rec* record) {
    std::memset(record, 0, sizeof *record);
    // A blank type gives 0 with a cleared record and leaves errcode as it was.
    if (blank(type)) return 0;
    if (pair_family()) return pair_answer(FILE_CECUTYP, padded(type, 2), record, curr_type_record_from_cecutyp);
    return cencur_read_by(handle, padded(type, 2), 3, record);
}

// With the classic table, a blank or unknown currency falls back to the local number of decimals.
// With the pair tables the code goes to curr_decimals as given.
int currency_decimals(int handle, const char* code) {
    if (pair_family()) return curr_decimals(code);
    if (blank(code)) return local_decimals();
    currency_rec record{};
    return cencur_read_by(handle, padded(code, 3), 2, &record) ? record.decimals : local_decimals();
}

// The second argument has no effect on the result.
int currency_decimals_compat(int handle, const char*, const char* code) { return currency_decimals(handle, code); }

int currency_dec_places(const char* code) { return curr_decimals(code); }

const char* currency_operator(int handle, const char* code) {
    static char op[2];
    char c[4] = {};
    // currency_read may write the base currency into its argument, so it gets a copy and the
    // caller's text stays unchanged.
    field_set(c, code ? code : "");
    currency_rec record{};
    if (currency_read(handle, c, &record) && !blank(text_of(record.operator_, 2)))
        field_set(op, text_of(record.operator_, 2));
    else
        field_set(op, "*");
    return op;
}

int cencur_file(int action, int argument) {
    static int handle = -1;
    // With the pair tables no action is carried out, and the handle comes back as it stands: -1 if
    // it was never opened.
    if (pair_family()) return handle;
    return path_handle(handle, "cencur.m", action, argument);
}

// Unlike cencur_file this does not depend on the table family, as rates are read from cerate.m in
// both.
int cerate_file(int action, int argument) {
    static int handle = -1;
    return path_handle(handle, "cerate.m", action, argument);
}

// Brings the pair family's currency row into the classic layout, so that callers handle one record
// type. Operator and frequency stay zero, and callers that need them must fill them from the other
// tables.
void curr_record_from_cecucod(currency_rec* record, const cecucod_row* row) {
    std::memset(record, 0, sizeof *record);
    const std::string key = currency_key(text_of(row->currency_code, sizeof row->currency_code));
    std::memcpy(record, key.data(), 10);
    std::memcpy(record->description, row->description, sizeof record->description);
    record->decimals = row->decimals;
    std::memcpy(record->cheque_language, row->cheque_language, sizeof record->cheque_language);
    std::memcpy(record->further_text, row->further_text, sizeof record->further_text);
    record->further_number = row->further_number;
}

// Fills only the type part of the key, the description and the frequency; all currency fields stay
// zero.
void curr_type_record_from_cecutyp(currency_rec* record, const cecutyp_row* row) {
    std::memset(record, 0, sizeof *record);
    const std::string key = type_key(text_of(row->currency_type, sizeof row->currency_type));
    std::memcpy(record, key.data(), 10);
    std::memcpy(record->type_description, row->description, sizeof record->type_description);
    std::memcpy(record->frequency, row->frequency, sizeof record->frequency);
}
