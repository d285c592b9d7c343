/*
 * Finds a rate in two steps: the currency's definition gives frequency and operator, and the
 * frequency then decides which parts go into the key of the rate row. Results are left in the
 * global curr_rate_now, so a caller must take what it needs before the next call. The properties
 * are published before the rate is sought, which is why a failed search leaves new properties
 * beside an old rate. The exact key is tried first, and only dated and period rates fall back to a
 * backward walk through the keys and years.
 */
#include "common/ledgers/currencies/currency_rate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/services/using.h"

current_rate_block curr_rate_now{};

namespace {

// The rate is the last field of the row: a double of 8 bytes at offset 21 ends at byte 29.
constexpr int RATE_ROW = 29;
constexpr int RATE_AT = 21;
// Years a search may step through: every two-digit year once, and some.
constexpr int FIND_STEPS = 250;

// Null, an empty text and a text of blanks all count as empty.
bool empty(const char* s) { return !s || rtrim(s).empty(); }

// Cuts or pads to the width, since the parts of a key are joined without separators: "GB" at width
// 3 becomes "GB ". The buffer limits the width to 15.
std::string code(const char* s, int width) {
    char out[16] = {};
    std::snprintf(out, sizeof out, "%-*.*s", width, width, s ? s : "");
    return out;
}

bool other_company(const char* company) {
    return !empty(company);
}

double rate_of(const char* row) {
    double r = 0;
    // Offset 21 is not aligned for a double, so the bytes are copied rather than read through a
    // cast pointer.
    std::memcpy(&r, row + RATE_AT, sizeof r);
    return r;
}

// The currency's facts as the caller sees them: the 112-byte record, the
// frequency and the operator of the pair.
struct currency_facts {
    currency_rec record{};
    char frequency = 0;
    char op = '*';
};

// With the pair tables: the second currency, the type and (for two
// currencies) their pair's operator must all exist.
bool facts_from_pairs(const char* company, const std::string& a, const std::string& b, const std::string& type,
                      currency_facts& f) {
    const bool other = other_company(company);
    if (other) {
        // The other company's tables take slot 1 for the length of this function. The code below
        // must therefore reach the closing calls on every path, with no early return.
        FileOpenCompany(company, FILE_CECUCOD, 1, 1);
        FileOpenCompany(company, FILE_CECUTYP, 1, 1);
        FileOpenCompany(company, FILE_CECUOP, 1, 1);
    }
    char key[RECORD_KEY_MAX + 1] = {};
    cecucod_row cod{};
    cecutyp_row typ{};
    char op[16] = {};
    std::snprintf(key, sizeof key, "%s", b.c_str());
    bool found = FileRead(FILE_CECUCOD, 1, 'D', 1, key, 0, &cod, 0) != 0;
    std::snprintf(key, sizeof key, "%s", type.c_str());
    // Each read runs only if the ones before it succeeded, so a missing currency or type ends the
    // lookup as not found.
    found = found && FileRead(FILE_CECUTYP, 1, 'D', 1, key, 0, &typ, 0) != 0;
    if (found && a != b) {
        std::snprintf(key, sizeof key, "%s%s", a.c_str(), b.c_str());
        found = FileRead(FILE_CECUOP, 1, 'D', 1, key, 0, op, 0) != 0;
    }
    if (found) {
        curr_record_from_cecucod(&f.record, &cod);
        // The converted currency record carries neither frequency nor operator, so both are kept
        // beside it. The frequency comes from the type row and the operator from byte 8 of the raw
        // pair row.
        f.frequency = typ.frequency[0];
        f.op = a == b ? '*' : op[8];
    }
    if (other) {
        FileClosex(FILE_CECUCOD, 1);
        FileClosex(FILE_CECUTYP, 1);
        FileClosex(FILE_CECUOP, 1);
    }
    return found;
}

// The classic table: the rate definition by its full key; for the same
// currency twice, the currency's own record with the type's description
// and frequency.
bool facts_from_cencur(const char* company, const std::string& a, int year, const std::string& b,
                       const std::string& type, currency_facts& f) {
    dbi_handle other_table;
    const bool other = other_company(company);
    const int handle =
        other ? co_open_table(company, nullptr, "cencur.m", 0, other_table.out(), 1, 0) : FileOpen(FILE_CENCUR, 1);
    if (handle < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    // For USD, 2026, GBP and DA the key is "USD26GBPDA": only the last two digits of the year are
    // stored.
    std::snprintf(key, sizeof key, "%s%02d%s%s", a.c_str(), year % 100, b.c_str(), type.c_str());
    bool found = ARead(handle, DBI_EQUAL, key, 1, 0, &f.record, sizeof f.record) >= 0;
    if (!found && a == b) {
        currency_rec type_row{};
        std::snprintf(key, sizeof key, "%s", a.c_str());
        // Key 2 finds a record by currency and key 3 by type. Both must exist, or the currency
        // against itself is not found either.
        found = ARead(handle, DBI_EQUAL, key, 2, 0, &f.record, sizeof f.record) >= 0;
        std::snprintf(key, sizeof key, "%s", type.c_str());
        found = found && ARead(handle, DBI_EQUAL, key, 3, 0, &type_row, sizeof type_row) >= 0;
        if (found) {
            std::memcpy(f.record.type_description, type_row.type_description, sizeof type_row.type_description);
            std::memcpy(f.record.frequency, type_row.frequency, sizeof type_row.frequency);
            // A currency converts to itself by multiplying by 1.0, whatever operator its own
            // record carries.
            f.record.operator_[0] = '*';
            f.record.operator_[1] = '\0';
        }
    }
    if (found) {
        f.frequency = f.record.frequency[0];
        f.op = f.record.operator_[0];
    }
    return found;
}

// Leaves the rate alone, so until a new one is stored the block still holds that of an earlier
// call.
void publish(const std::string& second, const currency_facts& f) {
    std::snprintf(curr_rate_now.second_currency, sizeof curr_rate_now.second_currency, "%s", second.c_str());
    std::snprintf(curr_rate_now.description, sizeof curr_rate_now.description, "%.31s", f.record.description);
    curr_rate_now.operator_ = f.op;
    curr_rate_now.frequency = f.frequency;
    curr_rate_now.decimals = f.record.decimals;
    // Decimals outside 0 to 9 are formatted with 2, while the block keeps the raw number. With 3
    // the formats are "%20.3f" and "N20.3"; with 12 they end in 2.
    const int d = f.record.decimals < 0 || f.record.decimals > 9 ? 2 : f.record.decimals;
    std::snprintf(curr_rate_now.amount_format, sizeof curr_rate_now.amount_format, "%%20.%df", d);
    std::snprintf(curr_rate_now.field_format, sizeof curr_rate_now.field_format, "N20.%d", d);
    // The two texts stand back to back at fixed offsets, the second starting right after the full
    // width of the first.
    std::memcpy(curr_rate_now.text, f.record.cheque_language, sizeof f.record.cheque_language);
    std::memcpy(curr_rate_now.text + sizeof f.record.cheque_language, f.record.further_text,
                sizeof f.record.further_text);
}

// The day number of a date as a dated rate's key holds it ("%8d").
std::string day_text(const char* date) {
    char out[16] = {};
    // Right-justified so that text order equals number order: "    9999" sorts before "   10000".
    // The backward search relies on this.
    std::snprintf(out, sizeof out, "%8ld", datchk(date));
    return out;
}

// The year the rate is looked for in.
int rate_year(const char* year, const char* type, const char* period, const char* date) {
    int y = std::atoi(year);
    char p[4] = {}, fy[4] = {};
    // For a dated type the calendar's financial year replaces the given one. The calendar is not
    // asked for other types, and a date outside it leaves the given year in place.
    if (curr_type_frequency(type)[0] == 'S' && cal_period_of(date, p, fy)) return std::atoi(fy);
    if (std::strncmp(period, "20", 2) == 0 && using_da0829() &&
        rtrim(syskey_get("NLPERIOD", "00")) != rtrim(syskey_get("LASTPERIOD", "00")) &&
        syskey_yes("NLADJOPEN", "00"))
        y = year_mod100(y, -1);
    return y;
}

}  // namespace

int currency_period_rate(const char* currency, const char* year, const char* second, const char* type,
                         const char* period, const char* date, const char* company) {
    if (empty(year) || empty(currency) || empty(second) || empty(type) || empty(period) || empty(date)) return -3;
    const std::string a = code(currency, 3), b = code(second, 3), t = code(type, 2);
    const int y = rate_year(year, type, period, date);
    currency_facts facts;
    const bool found = using_currency_pair_tables_for(company ? company : "")
                           ? facts_from_pairs(company, a, b, t, facts)
                           : facts_from_cencur(company, a, y, b, t, facts);
    // Leaving before publish keeps the whole block as it was when the definition does not exist.
    if (!found) return -1;
    publish(b, facts);
    if (a == b) {
        curr_rate_now.rate = 1.0;
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    const char f = facts.frequency;
    // The key has 20 characters, with blanks for the parts a frequency does not use. 'S' gives
    // "USD26GBPDA", the day number and two blanks; 'P' gives "USD26GBPPE", eight blanks and the
    // period; other frequencies end in ten blanks.
    std::snprintf(key, sizeof key, "%s%02d%s%s%-8.8s%-2.2s", a.c_str(), y % 100, b.c_str(), t.c_str(),
                  f == 'S' ? day_text(date).c_str() : "",
                  f == 'P' ? period : "");
    dbi_handle other_table;
    const bool other = other_company(company);
    const int handle =
        other ? co_open_table(company, nullptr, "cerate.m", 0, other_table.out(), 1, 0) : FileOpen(FILE_CERATE, 1);
    int result = -1;
    char row[RATE_ROW] = {};
    if (handle >= 0 && ARead(handle, DBI_EQUAL, key, 1, 0, row, RATE_ROW) >= 0) {
        curr_rate_now.rate = rate_of(row);
        result = 0;
    } else if (handle >= 0 && (f == 'S' || f == 'P')) {
        char found_year[3] = {};
        result = currency_rate_find(key, f, handle, found_year);
    }
    // Applies to exact and earlier rates alike. After -1 the block holds the previous rate, which
    // must not be altered.
    if (result != -1 && curr_rate_now.rate == 0) curr_rate_now.rate = 1.0;
    return result;
}

// Steps back from the key to the nearest row before it and, while that row is of another pair or
// type, retries at the end of an earlier year. The key must have at least its first ten
// characters, currency to type.
int currency_rate_find(const char* key, char frequency, int handle, char* year) {
    const std::string wanted(key, 10);
    const std::string currency = wanted.substr(0, 3), pair_type = wanted.substr(5, 5);
    // Two-digit years do not sort by age across a century, so comparisons go through year_fix,
    // while the keys keep the two digits.
    const int requested = year_fix(std::atoi(wanted.substr(3, 2).c_str()));
    int searching = std::atoi(wanted.substr(3, 2).c_str());
    char probe[RECORD_KEY_MAX + 1] = {};
    std::snprintf(probe, sizeof probe, "%.29s", key);
    for (int step = 0; step < FIND_STEPS; ++step) {
        char row[RATE_ROW] = {};
        // Only sets the position from which the previous row is read, so it does not matter
        // whether the probe itself exists.
        ARead(handle, DBI_EQUAL, probe, 1, 0, nullptr, 0);
        char found_key[RECORD_KEY_MAX + 1] = {};
        const bool before = ARead(handle, DBI_PREVIOUS, found_key, 1, 0, row, RATE_ROW) >= 0;
        int next_year;
        if (!before) {
            // With no row before the probe, the walk moves to 99 once, and only if that year
            // counts as earlier than the requested one.
            if (year_fix(99) >= requested || searching == 99) return -1;
            next_year = 99;
        } else {
            const int row_year = std::atoi(std::string(row + 3, 2).c_str());
            // A row of another currency ends the search, and so does one from a year after the
            // requested one.
            if (std::memcmp(row, currency.data(), 3) != 0 || year_fix(row_year) > requested) return -1;
            if (std::memcmp(row + 5, pair_type.data(), 5) == 0) {
                curr_rate_now.rate = rate_of(row);
                std::snprintf(year, 3, "%02d", row_year);
                // An earlier dated rate is a normal result, but for other frequencies -2 tells the
                // caller that the period was not matched.
                return frequency == 'S' ? 0 : -2;
            }
            // A row of another pair or type: look in its own year when
            // that lies before the year searched, else in the year before.
            if (year_fix(row_year) < year_fix(searching)) {
                next_year = row_year;
            } else {
                next_year = year_mod100(searching, -1);
                // Stepping down from 99 eventually reaches years that count as later than the
                // requested one, and the walk stops there.
                if (year_fix(next_year) > requested) return -1;
            }
        }
        searching = next_year;
        // The tilde sorts after digits and blanks, so the probe stands behind every row of that
        // year, pair and type. In the test for period 02 of 26, the row before is "USD26GBPDA", so
        // "USD25GBPPE~" is tried and finds period 12 of 25.
        std::snprintf(probe, sizeof probe, "%s%02d%s~", currency.c_str(), searching, pair_type.c_str());
    }
    return -1;
}
