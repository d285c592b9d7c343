// The cached current currency and currency type, and the answers built on
// them: descriptions, decimals, decimals under a rule, amount formats.
// Postings and order programs ask these per line and per amount, so a
// repeated code reads nothing.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"

using namespace currency_detail;

namespace {

// Room for a single currency, with no history. record and ext mean something only while valid is
// true, and they are filled together by curr_load, so ext belongs to the same code as record.
struct currency_cache {
    bool valid = false;
    currency_rec record{};
    currency_ext ext{};
};
struct type_cache {
    bool valid = false;
    currency_rec record{};
};

// The cache is built on the first call, so it can also be used or cleared while static objects of
// other units are still being initialised.
currency_cache& current() {
    static currency_cache c;
    return c;
}
type_cache& current_type() {
    static type_cache c;
    return c;
}

std::string cached_code(const currency_rec& r) { return text_of(r.currency_b, sizeof r.currency_b); }
std::string cached_type(const currency_rec& r) { return text_of(r.currency_type, sizeof r.currency_type); }

// Copies a field of the cached record into a static buffer, so that the
// answer is always a terminated text.
template <size_t N>
const char* answer(char (&buffer)[N], const char* field, size_t width) {
    field_set(buffer, text_of(field, width));
    return buffer;
}

}  // namespace

void currency_detail::currency_cache_forget() {
    // Assigning a fresh value resets valid along with the data, so the next question has to read
    // again. The object stays in place, so a pointer handed out earlier by curr_cached_ext then
    // sees the emptied extension.
    current() = currency_cache{};
    current_type() = type_cache{};
}

// Returns -1 when found and 0 when not, so callers test against 0 rather than for a positive
// value.
int curr_load(const char* code) {
    currency_cache& c = current();
    // Cleared before anything is read, so every early return leaves the cache empty instead of
    // answering with the previous currency.
    c.valid = false;
    if (blank(code)) return 0;
    const std::string want = padded(code, 3);
    if (pair_family()) {
        cecucod_row row{};
        if (!pair_table_read(FILE_CECUCOD, 1, want, &row)) return 0;
        curr_record_from_cecucod(&c.record, &row);
        // Only three extension fields are set below; zeroing first keeps the previous currency's
        // other facts from showing through.
        std::memset(&c.ext, 0, sizeof c.ext);
        const char* key = reinterpret_cast<const char*>(&c.record);
        // Joins bytes 0-2 and 5-7 of the record's key. For a key of five blanks, USD and two
        // blanks, that gives three blanks followed by USD. The precision in the format bounds each
        // read, as the key parts have no terminator of their own.
        std::snprintf(c.ext.currency_pair_key, sizeof c.ext.currency_pair_key, "%.3s%.3s", key, key + 5);
        std::memcpy(c.ext.obsolete_indicator, row.obsolete_indicator, sizeof c.ext.obsolete_indicator);
        c.ext.price_decplaces = row.price_decplaces;
        c.valid = true;
        return -1;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", want.c_str());
    c.valid = cencur_read_ext(1, 'D', 2, key, &c.record, &c.ext);
    return c.valid ? -1 : 0;
}

int currency_load(const char* code) { return curr_load(code); }

// A miss is not remembered: an unknown or blank code goes to curr_load on each call and also
// empties the cache. Null counts as "".
bool curr_cached(const char* code) {
    const currency_cache& c = current();
    if (c.valid && same(cached_code(c.record), code ? code : "")) return true;
    return curr_load(code) != 0;
}

// Points into the shared cache, so the next load changes what the caller sees. Null after a failed
// load.
const currency_ext* curr_cached_ext() { return current().valid ? &current().ext : nullptr; }

const char* curr_description(const char* code) {
    // Overwritten by the next call of this function; a caller that needs two descriptions at once
    // must copy the first.
    static char out[32];
    if (!curr_cached(code)) return "";
    return answer(out, current().record.description, sizeof current().record.description);
}

const char* curr_cheque_language(const char* code) {
    static char out[4];
    if (!curr_cached(code)) return "";
    return answer(out, current().record.cheque_language, sizeof current().record.cheque_language);
}

const char* curr_text(const char* code) {
    static char out[17];
    if (!curr_cached(code)) return "";
    return answer(out, current().record.further_text, sizeof current().record.further_text);
}

// An unknown currency gives 0, the same as a stored 0.
double curr_number(const char* code) { return curr_cached(code) ? current().record.further_number : 0; }

const char* curr_obsolete_indicator(const char* code) {
    static char out[2];
    if (!curr_cached(code)) return "";
    return answer(out, current().ext.obsolete_indicator, sizeof current().ext.obsolete_indicator);
}

int curr_decimals(const char* code) {
    // Testing for blank first keeps the cached currency, which curr_cached would drop. An unknown
    // code falls through to the local decimals, like a blank one.
    if (!blank(code) && curr_cached(code)) return current().record.decimals;
    return syskey_int("LOCALDEC", "00");
}

int curr_decimals_rule(const char* code, int rule) {
    // The currency is read only for the rules that need its decimals.
    if (rule == -1 || rule == -3 || rule == -4) return curr_decimals_rule_of(rule, curr_decimals(code));
    return curr_decimals_rule_of(rule, 0);
}

const char* curr_amount_format(const char* code, int rule) {
    static char format[16];
    int d = curr_decimals_rule(code, rule);
    // A negative result means no rounding, shown here as nine decimals: "%20.9f", against "%20.2f"
    // for 2.
    if (d < 0) d = 9;
    std::snprintf(format, sizeof format, "%%20.%df", d);
    return format;
}

const char* curr_amount_picture(const char* code, int rule) {
    static char picture[16];
    const int d = curr_decimals_rule(code, rule);
    // Without rounding the picture ends at the point, "N20.", where 2 decimals give "N20.2".
    if (d < 0)
        std::snprintf(picture, sizeof picture, "N20.");
    else
        std::snprintf(picture, sizeof picture, "N20.%d", d);
    return picture;
}

// Follows curr_load's contract, -1 or 0 with the old type dropped first, but keeps its own cache,
// so loading a type leaves the cached currency alone.
int curr_type_load(const char* type) {
    type_cache& t = current_type();
    t.valid = false;
    if (blank(type)) return 0;
    const std::string want = padded(type, 2);
    if (pair_family()) {
        cecutyp_row row{};
        if (!pair_table_read(FILE_CECUTYP, 1, want, &row)) return 0;
        curr_type_record_from_cecutyp(&t.record, &row);
        t.valid = true;
        return -1;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", want.c_str());
    // Key number 3 finds the row by type, where curr_load uses key number 2 for a currency code.
    t.valid = FileRead(FILE_CENCUR, 1, 'D', 3, key, 0, &t.record, 0) != 0;
    return t.valid ? -1 : 0;
}

int currency_type_load(const char* type) { return curr_type_load(type); }

bool curr_type_cached(const char* type) {
    const type_cache& t = current_type();
    if (t.valid && same(cached_type(t.record), type ? type : "")) return true;
    return curr_type_load(type) != 0;
}

const char* curr_type_description(const char* type) {
    static char out[32];
    if (!curr_type_cached(type)) return "";
    return answer(out, current_type().record.type_description, sizeof current_type().record.type_description);
}

const char* curr_type_frequency(const char* type) {
    static char out[2];
    if (!curr_type_cached(type)) return "";
    return answer(out, current_type().record.frequency, sizeof current_type().record.frequency);
}

// Clears the base currency, other-company and pair caches too, since answers from the former
// company could otherwise mix with the new one's.
void curr_cache_clear() {
    currency_cache_forget();
    base_currency_forget();
    company_cache_forget();
    pair_caches_forget();
}

namespace {

// What is kept of currencies is the company's: one opened anew reads its own.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("currencies", curr_cache_clear), true);

}  // namespace
