// What programs ask of a currency pair: its conversion operator, whether
// its rate is fixed at a date, its cross currency at a date, and the key
// of its rate definition. Postings ask these per line, so the last pair's
// operator row, facts and operator answer are cached.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_internal.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/services/using.h"

using namespace currency_detail;

namespace {

// No separate pair is kept beside the record: its currency_a and currency_b tell which pair it
// belongs to, so every route of curr_operator_load must fill them.
struct operator_cache {
    bool valid = false;
    currency_rec record{};
};
// The codes are kept in the order of the load, but cached_pair_is matches them in either order.
// They mean something only while valid is set.
struct pair_cache {
    bool valid = false;
    std::string a, b;
    currency_ext ext{};
};
// An empty answer with valid set means that neither A/B nor B/A has an operator, so a repeated
// question about such a pair reads no table either.
struct operator_answer {
    bool valid = false;
    std::string a, b;
    char answer[2] = {};
};

operator_cache& ops() {
    static operator_cache c;
    return c;
}
pair_cache& pairs() {
    static pair_cache c;
    return c;
}
operator_answer& last_operator() {
    static operator_answer c;
    return c;
}

// Keys are made by joining codes without a separator, so each must be exactly three characters:
// "GB" becomes "GB " and null becomes three blanks.
std::string code3(const char* c) { return padded(c ? c : "", 3); }

// The cencur.m key of the definition of A/B by its pair key in cencure.m
// (slot), A+B first, then B+A.
bool definition_key_in(int slot, const std::string& a, const std::string& b, char* key) {
    // A miss on the first order is an ordinary outcome here, so the caller's errcode is put back
    // on both ways out.
    const int saved = errcode;
    for (const std::string& pair : {a + b, b + a}) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", pair.c_str());
        cencure_row row{};
        if (FileRead(FILE_CENCURE, slot, 'D', 2, k, 0, &row, 0)) {
            // The buffer takes ten key characters and the terminator, so the caller must supply 11
            // bytes. It is left as it was when neither order is found.
            field_set(key, 11, text_of(row.cencur_key, 10));
            errcode = saved;
            return true;
        }
    }
    errcode = saved;
    return false;
}

void ext_from_pair_row(currency_ext& ext, const pair_facts& row) {
    // The pair row supplies no obsolete indicator and no price decimals. Clearing first keeps
    // those of the previously cached pair from showing through.
    std::memset(&ext, 0, sizeof ext);
    std::snprintf(ext.currency_pair_key, sizeof ext.currency_pair_key, "%s%s",
                  padded(text_of(row.first_currency, 4), 3).c_str(), padded(text_of(row.second_currency, 4), 3).c_str());
    ext.significant_digits = row.significant_digits;
    std::memcpy(ext.cross_currency, row.cross_currency, sizeof ext.cross_currency);
    ext.cross_date = row.cross_date;
    std::memcpy(ext.fixed_indicator, row.fixed_indicator, sizeof ext.fixed_indicator);
    ext.fixed_date = row.fixed_date;
    std::memcpy(ext.sub_denomination, row.sub_denomination, sizeof ext.sub_denomination);
}

bool cached_pair_is(const std::string& a, const std::string& b) {
    const pair_cache& p = pairs();
    // After a load of EUR/USD, a question about USD/EUR is answered from the same facts. The
    // operator cache, by contrast, depends on the order.
    return p.valid && ((same(p.a, a) && same(p.b, b)) || (same(p.a, b) && same(p.b, a)));
}

}  // namespace

// The three caches go together because last_operator is derived from ops. Clearing ops alone would
// leave an old answer, even an empty one, in force for the last pair.
void currency_detail::pair_caches_forget() {
    ops() = operator_cache{};
    pairs() = pair_cache{};
    last_operator() = operator_answer{};
}

bool currency_detail::pair_definition_key_in(int slot, const char* a, const char* b, char* key) {
    return definition_key_in(slot, code3(a), code3(b), key);
}

// Works on the raw key at the start of the record: bytes 0 to 2 and 5 to 7, skipping the year
// between them. "USD26GBPDA" gives "USDGBP". The key buffer needs 7 bytes.
void curr_pair_key_of(const currency_rec* record, char* key) {
    const char* k = reinterpret_cast<const char*>(record);
    std::snprintf(key, 7, "%s%s", padded(std::string_view(k, 3), 3).c_str(),
                  padded(std::string_view(k + 5, 3), 3).c_str());
}

bool curr_pair_definition_key(const char* a, const char* b, char* key) {
    return definition_key_in(2, code3(a), code3(b), key);
}

// Walks the definitions of one pair: a call with equal set looks the pair up, and calls with 0
// step on to the next row. Slot 3 keeps the walk apart from curr_pair_definition_key, which reads
// on slot 2. Only the order A+B is considered.
bool curr_pair_definition_key_by(const char* a, const char* b, int equal, char* key) {
    const int saved = errcode;
    const std::string pair = code3(a) + code3(b);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", pair.c_str());
    cencure_row row{};
    const bool read = FileRead(FILE_CENCURE, 3, equal ? 'D' : 'N', 2, k, 0, &row, 0) != 0;
    // A step can land on the first row of the following pair, so a successful read alone does not
    // count as found.
    const bool found = read && same(text_of(row.currency_pair_key, sizeof row.currency_pair_key), pair);
    if (found) field_set(key, 11, text_of(row.cencur_key, 10));
    errcode = saved;
    return found;
}

// Reads the operator row for A/B in exactly this order and returns -1 when found, 0 when not. The
// reverse order is left to curr_pair_operator.
int curr_operator_load(const char* a, const char* b) {
    const int saved = errcode;
    operator_cache& c = ops();
    const std::string A = code3(a), B = code3(b);
    bool found = false;
    if (pair_family()) {
        cecuop_rec row{};
        if (pair_table_read(FILE_CECUOP, 1, A + B, &row)) {
            std::memset(&c.record, 0, sizeof c.record);
            // Builds the ten-byte key of a classic record with blank year and type, 3+2+3+2, so
            // that curr_operator_cached can recognise the pair whichever tables it came from.
            const std::string key = A + "  " + B + "  ";
            std::memcpy(&c.record, key.data(), 10);
            std::memcpy(c.record.operator_, row.currconv, sizeof c.record.operator_);
            found = true;
        }
    } else if (using_da0659()) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", (A + B).c_str());
        cencure_row ext{};
        if (FileRead(FILE_CENCURE, 2, 'D', 2, key, 0, &ext, 0)) {
            // The extension row only leads to the definition: its cencur_key is the full key under
            // which the record with the operator is then read.
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%s", text_of(ext.cencur_key, 10).c_str());
            currency_rec row{};
            if (FileRead(FILE_CENCUR, 1, 'D', 1, k, 0, &row, 0)) {
                c.record = row;
                found = true;
            }
        }
    } else {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", B.c_str());
        currency_rec row{};
        bool read = FileRead(FILE_CENCUR, 1, 'D', 2, key, 0, &row, 0) != 0;
        // When no row answers to the bare second currency, the next one in key order is tried. The
        // loop's test on currency_b rejects it if it belongs to another currency.
        if (!read) read = FileRead(FILE_CENCUR, 1, 'N', 2, key, 0, &row, 0) != 0;
        while (read && same(text_of(row.currency_b, 3), B)) {
            if (same(text_of(row.currency_a, 3), A)) {
                // The first row of the pair is taken, whatever its year or type.
                c.record = row;
                found = true;
                break;
            }
            read = FileRead(FILE_CENCUR, 1, 'N', 2, key, 0, &row, 0) != 0;
        }
    }
    // After a miss the record may still hold the former pair, so it must be marked invalid.
    c.valid = found;
    errcode = saved;
    return found ? -1 : 0;
}

bool curr_operator_cached(const char* a, const char* b) {
    const operator_cache& c = ops();
    if (c.valid && same(text_of(c.record.currency_a, 3), code3(a)) && same(text_of(c.record.currency_b, 3), code3(b)))
        return true;
    return curr_operator_load(a, b) != 0;
}

const char* curr_pair_operator_stored(const char* a, const char* b) {
    static char op[2];
    if (!curr_operator_cached(a, b)) return "";
    field_set(op, text_of(ops().record.operator_, 2));
    // The answer lies in a static buffer that the next successful call overwrites, so callers that
    // need it longer must copy it.
    return op;
}

// Prefers the stored operator of A/B and otherwise inverts that of B/A. With "*" stored for
// USD/GBP, GBP/USD gives "/". The returned pointer leads into the cache and its text changes with
// the next different pair.
const char* curr_pair_operator(const char* a, const char* b) {
    operator_answer& last = last_operator();
    const std::string A = code3(a), B = code3(b);
    if (last.valid && same(last.a, A) && same(last.b, B)) return last.answer;
    last.valid = true;
    last.a = A;
    last.b = B;
    field_set(last.answer, "");
    if (curr_operator_cached(a, b)) {
        field_set(last.answer, curr_pair_operator_stored(a, b));
    } else if (curr_operator_cached(b, a)) {
        const std::string stored = curr_pair_operator_stored(b, a);
        // Anything other than "*" in the reverse row, a blank included, turns into "*".
        field_set(last.answer, stored == "*" ? "/" : "*");
    }
    return last.answer;
}

// A currency against itself counts as fixed from 01/01/90 with no cross currency, so
// curr_pair_fixed says "Y" from that day on and "N" before it.
void curr_pair_same(currency_ext* ext) {
    std::memset(ext, 0, sizeof *ext);
    ext->significant_digits = 1;
    field_set(ext->fixed_indicator, "Y");
    ext->fixed_date = static_cast<int32_t>(datchk("01/01/90"));
    field_set(ext->sub_denomination, "Y");
}

int curr_pair_load(const char* a, const char* b) {
    const int saved = errcode;
    pair_cache& p = pairs();
    // The load writes into the cached facts directly, and a failed read clears them, so the old
    // entry is invalidated before anything else. The codes are set only on success.
    p.valid = false;
    const std::string A = code3(a), B = code3(b);
    if (same(A, B)) {
        curr_pair_same(&p.ext);
        p.valid = true;
    } else if (pair_family()) {
        pair_facts row{};
        if (pair_table_read(FILE_CECUPAI, 1, A + B, &row)) {
            ext_from_pair_row(p.ext, row);
            p.valid = true;
        }
    } else {
        char key[RECORD_KEY_MAX + 1] = {};
        // The key may be that of B/A, as the definition is looked up in both orders.
        if (curr_pair_definition_key(a, b, key)) {
            currency_rec row{};
            p.valid = cencur_read_ext(1, 'D', 1, key, &row, &p.ext);
        }
    }
    if (p.valid) {
        p.a = A;
        p.b = B;
    }
    errcode = saved;
    return p.valid ? -1 : 0;
}

// A miss is not remembered: each further question about an unknown pair goes back to the tables.
bool curr_pair_cached(const char* a, const char* b) {
    if (cached_pair_is(code3(a), code3(b))) return true;
    return curr_pair_load(a, b) != 0;
}

const char* curr_pair_fixed_flag(const char* a, const char* b) {
    static char out[2];
    if (!curr_pair_cached(a, b)) return "";
    field_set(out, text_of(pairs().ext.fixed_indicator, 2));
    return out;
}

// An unknown pair gives 0, which no date from day number 0 on precedes. curr_pair_fixed_at then
// goes on to the flag, which is empty for such a pair.
long curr_pair_fixed_date(const char* a, const char* b) { return curr_pair_cached(a, b) ? pairs().ext.fixed_date : 0; }

const char* curr_pair_cross(const char* a, const char* b) {
    static char out[4];
    if (!curr_pair_cached(a, b)) return "";
    field_set(out, text_of(pairs().ext.cross_currency, 4));
    return out;
}

long curr_pair_cross_date(const char* a, const char* b) { return curr_pair_cached(a, b) ? pairs().ext.cross_date : 0; }

int curr_pair_digits(const char* a, const char* b) {
    return curr_pair_cached(a, b) ? pairs().ext.significant_digits : 0;
}

const char* curr_pair_sub_denomination(const char* a, const char* b) {
    static char out[2];
    if (!curr_pair_cached(a, b)) return "";
    field_set(out, text_of(pairs().ext.sub_denomination, 2));
    return out;
}

const char* curr_pair_fixed_at(const char* a, const char* b, const char* date) {
    // The fixed date itself already counts: with 01/01/99 stored, 31/12/98 gives "N" and 01/01/99
    // gives the flag.
    if (datchk(date ? date : "") < curr_pair_fixed_date(a, b)) return "N";
    return curr_pair_fixed_flag(a, b);
}

const char* curr_pair_cross_at(const char* a, const char* b, const char* date) {
    if (datchk(date ? date : "") < curr_pair_cross_date(a, b)) return "";
    return curr_pair_cross(a, b);
}

// Without a cross currency the pair's own flag decides. With one, both legs must be fixed at the
// date: for DEM/FRF across EUR, these are EUR/DEM and EUR/FRF.
const char* curr_pair_fixed(const char* a, const char* b, const char* date) {
    const std::string cross = curr_pair_cross_at(a, b, date);
    if (blank(cross)) return same(curr_pair_fixed_at(a, b, date), "Y") ? "Y" : "N";
    // Each answer is reduced to a bool before the next call, since both may come back in the same
    // static buffer. The leg lookups also displace A/B from the pair cache.
    const bool first = same(curr_pair_fixed_at(cross.c_str(), a, date), "Y");
    const bool second = same(curr_pair_fixed_at(cross.c_str(), b, date), "Y");
    return first && second ? "Y" : "N";
}
