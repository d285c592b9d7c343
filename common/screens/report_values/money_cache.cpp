// Interned codes and the money reference data: currencies, rate types,
// default rate types and the rates in force, each read once per run.
#include "common/screens/report_values/money_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/screens/report_values/rl_dictionary.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dictionary.h"

using namespace rl_detail;

namespace {

// ---------------------------------------------------------------- interning

struct intern_entry {
    // Links the entries of one bucket; it does not own them, the store in code_intern does.
    intern_entry* next = nullptr;
    std::string text;
    // The bucket number, already reduced to 0 to 31.
    int hash = 0;
};

constexpr int kBuckets = 32;

// Adds eight times each of the first six characters. For "GBP" that is 8 * (71 + 66 + 80) = 1736,
// which falls in bucket 8. The mask keeps the sum from being negative when characters are above
// 127. Longer texts that differ only after the sixth character share a bucket and are told apart
// by the full comparison in code_intern.
int intern_hash(const char* text) {
    int sum = 0;
    for (int i = 0; i < 6 && text[i]; ++i) sum += 8 * static_cast<signed char>(text[i]);
    return (sum & 0x7fff) % kBuckets;
}

// ---------------------------------------------------------------- process-wide values

struct run_values {
    bool set = false;
    std::string year;         // current calendar year, two digits
    long today = 0;           // today's day number
    std::string today_text;   // "%08ld" of today
    std::string period;       // current nominal period
};

// Filled on the first call and kept for the whole run, so the rates loaded early and late use the
// same date and period even if the run passes midnight.
const run_values& run() {
    static run_values v;
    if (!v.set) {
        v.set = true;
        const long day = today();
        int y = 0, m = 0, d = 0;
        dayparts(day, y, m, d);
        char buf[32];
        // Two digits with a leading zero, so 2005 gives "05", the form in which the year goes into
        // the rate key.
        std::snprintf(buf, sizeof buf, "%02d", y % 100);
        v.year = buf;
        v.today = day;
        // Filled with zeros to eight digits, so that the texts sort in the same order as the day
        // numbers.
        std::snprintf(buf, sizeof buf, "%08ld", day);
        v.today_text = buf;
        v.period = std::string(rtrim(syskey("NLPERIOD", 1, nullptr, nullptr)));
    }
    return v;
}

// ---------------------------------------------------------------- the money tables

rl_table* money_table(const char* name) {
    rl_table* t = table_get(name);
    if (!t) fatal("rl_missing_table", name);
    return t;
}

// A zeroed buffer of full row length, used for keys as well as rows because key columns are
// written at their row positions.
std::vector<char> blank_row(const rl_table* t) { return std::vector<char>(static_cast<size_t>(row_length(t)), '\0'); }

// The map compares addresses, not texts, so a code must go through code_intern before it is looked
// up or stored. Entries are never removed, which lets callers keep the pointers they are given.
template <class Entry>
using cache = std::map<const char*, std::unique_ptr<Entry>>;

cache<money_currency_entry>& currencies() {
    static cache<money_currency_entry> c;
    return c;
}
cache<rate_type_entry>& rate_types() {
    static cache<rate_type_entry> c;
    return c;
}
struct default_entry {
    const char* module = nullptr;
    const char* transaction_type = nullptr;
    const rate_type_entry* type = nullptr;
    // False marks a combination that was looked for and not found. It is kept too, so the table is
    // not read again for it.
    bool on_file = false;
};
std::map<std::pair<const char*, const char*>, default_entry>& defaults() {
    static std::map<std::pair<const char*, const char*>, default_entry> c;
    return c;
}
// Owns the rate entries; the lists in the currencies hold plain pointers to them.
std::vector<std::unique_ptr<rate_entry>>& rate_store() {
    static std::vector<std::unique_ptr<rate_entry>> r;
    return r;
}

// An empty column gives a blank, which then fails the range tests of the callers instead of
// reading past the text.
char first_char(const std::string& s) { return s.empty() ? ' ' : s[0]; }

// Expects e.code to be set. A missing row leaves on_file false, and money_currency then answers
// null; a row with a bad setting ends in fatal.
void load_currency(money_currency_entry& e) {
    rl_table* t = money_table("currency_code");
    std::vector<char> key = blank_row(t), row = blank_row(t);
    put_text(column(t, "currency_code"), key.data(), e.code);
    // The base currency is part of the key, so a row of the same code under another base is not
    // found.
    put_text(column(t, "base_currency"), key.data(), money_base_currency());
    if (!read_equal(t, 1, key.data(), row.data())) return;
    e.description = text(column(t, "description"), row.data());
    const char precision = first_char(text(column(t, "display_precision"), row.data()));
    const char rounding = first_char(text(column(t, "rounding_method"), row.data()));
    const char conversion = first_char(text(column(t, "conversion_method"), row.data()));
    // All three settings are tested before any is stored. A blank one is refused as well, since it
    // lies outside each range.
    if (precision < '0' || precision > '9') fatal("rl_bad_precision", precision, e.code);
    if (rounding < '0' || rounding > '3') fatal("rl_bad_rounding", rounding, e.code);
    if (conversion != '*' && conversion != '/') fatal("rl_bad_conversion", conversion, e.code);
    e.precision = precision - '0';
    e.rounding = rounding - '0';
    e.conversion = conversion;
    e.smallest_unit = number(column(t, "smallest_unit"), row.data());
    e.on_file = true;
}

void load_type(rate_type_entry& e) {
    rl_table* t = money_table("currency_type");
    std::vector<char> key = blank_row(t), row = blank_row(t);
    put_text(column(t, "currency_type"), key.data(), e.code);
    if (!read_equal(t, 1, key.data(), row.data())) return;
    e.description = text(column(t, "description"), row.data());
    const char frequency = first_char(text(column(t, "frequency"), row.data()));
    // The kind steers the search for rates: 0 goes by date, 1 by period, 2 by year alone. The
    // switches in better, future, set and load_rate rely on these numbers.
    switch (frequency) {
        case 'S': e.kind = 0; break;
        case 'P': e.kind = 1; break;
        case 'Y': e.kind = 2; break;
        default: fatal("rl_bad_frequency", frequency, e.code);
    }
    e.on_file = true;
}

// Both arguments must be interned, because the pair of addresses is the key. The reference stays
// good as the map grows.
const default_entry& default_of(const char* module, const char* transaction_type) {
    auto& all = defaults();
    const auto k = std::make_pair(module, transaction_type);
    auto it = all.find(k);
    if (it != all.end()) return it->second;
    default_entry e;
    e.module = module;
    e.transaction_type = transaction_type;
    rl_table* t = money_table("currency_def_type");
    std::vector<char> key = blank_row(t), row = blank_row(t);
    put_text(column(t, "module"), key.data(), module);
    put_text(column(t, "transaction_type"), key.data(), transaction_type);
    if (read_equal(t, 1, key.data(), row.data())) {
        const std::string type = text(column(t, "currency_type"), row.data());
        e.type = money_type(code_intern(type.c_str()));
        // A default naming a type that is not on file ends here, so an entry with on_file set has
        // a type that money_default_type can use without a test.
        if (!e.type) fatal("rl_bad_default_type", type, module, transaction_type);
        e.on_file = true;
    }
    return all.emplace(k, e).first->second;
}

// ---------------------------------------------------------------- rates in force

struct rate_row {
    std::string currency, type, base, year, period;
    // The day number from the text in from_date; an empty one gives 0.
    long date = 0;
    double rate = 0;
};

rate_row rate_row_read(rl_table* t, const char* row) {
    rate_row r;
    r.currency = text(column(t, "currency_code"), row);
    r.type = text(column(t, "currency_type"), row);
    r.base = text(column(t, "base_currency"), row);
    r.year = text(column(t, "year"), row);
    r.date = std::atol(text(column(t, "from_date"), row).c_str());
    r.period = text(column(t, "period"), row);
    r.rate = number(column(t, "rate"), row);
    // Type, base and year must be filled in every row that is read, even one for another currency.
    // Date and period may be blank, since a rate uses at most one of them.
    if (r.type.empty()) fatal("rl_rate_without_type", r.currency, r.base);
    if (r.base.empty()) fatal("rl_rate_without_base", r.currency);
    if (r.year.empty()) fatal("rl_rate_without_year", r.currency, r.base);
    return r;
}

// Says whether r should replace the rate kept so far. The first row wins when nothing is kept;
// after that only a strictly later one does, so the first of two equal rows stays.
bool better(const rate_entry& e, const rate_row& r) {
    if (!e.kept) return true;
    switch (e.kind) {
        case 0: return r.date > e.date;
        case 2: return std::atoi(r.year.c_str()) > std::atoi(e.year.c_str());
        case 1: {
            const int y = std::atoi(r.year.c_str()), ky = std::atoi(e.year.c_str());
            // The year goes before the period: period 3 of year 24 beats period 12 of year 23.
            return y > ky || (y == ky && std::atoi(r.period.c_str()) > std::atoi(e.period.c_str()));
        }
        default: fatal("rl_badcase", "money", 604, "better");
    }
}

// Only asked for rows of the current year, so a period is compared without its year and a yearly
// rate cannot lie ahead.
bool future(const rate_entry& e, const rate_row& r) {
    switch (e.kind) {
        case 0: return r.date > run().today;
        // Compared as numbers, since as text "9" would come after "11".
        case 1: return std::atoi(r.period.c_str()) > std::atoi(run().period.c_str());
        case 2: return false;
        default: fatal("rl_badcase", "money", 635, "future");
    }
}

// Takes a row over into the entry, with the year and the date or period that better needs for the
// next comparison.
void set(rate_entry& e, const rate_row& r) {
    // Must not pass, because money_rate divides by stored rates.
    if (r.rate == 0) fatal("rl_zero_rate", e.to, e.type);
    e.found = true;
    e.rate = r.rate;
    e.year = r.year;
    switch (e.kind) {
        case 0: e.date = r.date; break;
        case 1: e.period = r.period; break;
        case 2: break;
        default: fatal("rl_badcase", "money", 671, "set");
    }
    // kept means a row of the table was taken. Rates worked out in money_rate set found but not
    // kept.
    e.kept = true;
}

// Compares the full codes. The backward search in load_rate is not held to one currency, so it
// meets rows of others.
bool matches(const rate_row& r, const char* currency, const rate_entry& e) {
    return r.currency == currency && r.type == e.type && r.base == e.to;
}

// Looks for the rate in three steps: the exact row for today, this period or this year; then the
// latest one of this year that has begun; then the latest of the nearest earlier year. If none is
// there, found stays false and the entry records the miss.
void load_rate(const money_currency_entry& c, rate_entry& e) {
    rl_table* t = money_table("currency_rate");
    const run_values& v = run();
    std::vector<char> key = blank_row(t), row = blank_row(t);
    put_text(column(t, "year"), key.data(), v.year);
    put_text(column(t, "currency_code"), key.data(), c.code);
    put_text(column(t, "currency_type"), key.data(), e.type);
    put_text(column(t, "base_currency"), key.data(), e.to);
    // Copied before the date or period goes into key, because both searches below start from the
    // blank form.
    std::vector<char> prefix = key;  // date and period blank
    switch (e.kind) {
        case 0: put_text(column(t, "from_date"), key.data(), v.today_text); break;
        case 1: put_text(column(t, "period"), key.data(), v.period); break;
        case 2: break;
        default: fatal("rl_badcase", "money", 438, "load_rate");
    }
    // Blank date and period sort before any other of the same prefix.
    put_text(column(t, "from_date"), prefix.data(), "");
    put_text(column(t, "period"), prefix.data(), "");
    if (read_equal(t, 1, key.data(), row.data())) {
        set(e, rate_row_read(t, row.data()));
        return;
    }
    // For a period starting with either letter only the exact row counts; the number comparison in
    // future would have no number to work on.
    if (e.kind == 1 && (first_char(v.period) == 'O' || first_char(v.period) == 'A')) return;
    // The latest rate of this year that is not in the future.
    const std::string want = key_of(t->description, 1, prefix.data());
    // The length of the key columns before from_date. While these bytes agree, the row belongs to
    // the same year, currency, type and base.
    const size_t prefix_length = key_offset(t->description, 1, "from_date");
    // Starts at the row with blank date and period if there is one, else at the first row after
    // that place.
    bool more = read_equal(t, 1, prefix.data(), row.data()) || read_next(t, 1, row.data());
    while (more && key_of(t->description, 1, row.data()).compare(0, prefix_length, want, 0, prefix_length) == 0) {
        const rate_row r = rate_row_read(t, row.data());
        if (matches(r, c.code, e)) {
            // Later rows of the same prefix lie still further ahead, so the search can stop. With
            // today at 100 and rows dated 80, 95 and 110, it keeps 80, then 95, and stops at 110.
            if (future(e, r)) break;
            if (better(e, r)) set(e, r);
        }
        more = read_next(t, 1, row.data());
    }
    if (e.kept) return;
    // Else the latest of the most recent earlier year that has one.
    position(t, 1, prefix.data());
    for (more = read_previous(t, 1, row.data()); more; more = read_previous(t, 1, row.data())) {
        const rate_row r = rate_row_read(t, row.data());
        // Once a rate is kept, the rest of its year is still read for a later one; the first row
        // of an older year ends the search. With nothing kept it goes on to the start of the
        // table.
        if (e.kept && std::atoi(r.year.c_str()) < std::atoi(e.year.c_str())) break;
        if (matches(r, c.code, e) && better(e, r)) set(e, r);
    }
}

// type and to must be interned, since money_rate finds the entry again by address. It is listed in
// the currency before the rate is known, so a failed search is remembered too.
rate_entry* new_rate(money_currency_entry& c, const char* type, const char* to, int kind) {
    auto e = std::make_unique<rate_entry>();
    e->to = to;
    e->type = type;
    e->kind = kind;
    rate_entry* raw = e.get();
    rate_store().push_back(std::move(e));
    c.rates.push_back(raw);
    return raw;
}

}  // namespace

// Returns one lasting address for each text, so interned codes can be compared with == and kept
// after the caller's string is gone. Null stays null, and the empty text gets an address of its
// own.
const char* code_intern(const char* text) {
    static intern_entry* buckets[kBuckets] = {};
    static std::vector<std::unique_ptr<intern_entry>> store;
    if (!text) return nullptr;
    const int h = intern_hash(text);
    for (intern_entry* e = buckets[h]; e; e = e->next)
        if (e->text == text) return e->text.c_str();
    auto e = std::make_unique<intern_entry>();
    e->text = text;
    e->hash = h;
    e->next = buckets[h];
    buckets[h] = e.get();
    store.push_back(std::move(e));
    // Read from the bucket, because e was moved into the store and is now null.
    return buckets[h]->text.c_str();
}

// Cut or filled with blanks to exactly three characters, and fixed at the first call.
// money_base_currency gives the trimmed and interned form that the comparisons here need.
const char* qmx_basecurr() {
    static std::string base = [] {
        char b[8];
        std::snprintf(b, sizeof b, "%-3.3s", syskey("BASECURR", 1, nullptr, nullptr));
        return std::string(b);
    }();
    return base.c_str();
}

const char* money_base_currency() {
    static const char* base = code_intern(std::string(rtrim(qmx_basecurr())).c_str());
    return base;
}

const money_currency_entry* money_currency(const char* code) {
    // A code of more than three characters is turned away before it is interned or looked up.
    if (!code || std::strlen(code) >= 4) return nullptr;
    code = code_intern(code);
    auto& all = currencies();
    auto it = all.find(code);
    if (it == all.end()) {
        auto e = std::make_unique<money_currency_entry>();
        e->code = code;
        load_currency(*e);
        it = all.emplace(code, std::move(e)).first;
    }
    // Misses stay in the cache with on_file false, so an unknown code costs one read only.
    return it->second->on_file ? it->second.get() : nullptr;
}

const rate_type_entry* money_type(const char* type) {
    if (!type) return nullptr;
    type = code_intern(type);
    auto& all = rate_types();
    auto it = all.find(type);
    if (it == all.end()) {
        auto e = std::make_unique<rate_type_entry>();
        e->code = type;
        load_type(*e);
        it = all.emplace(type, std::move(e)).first;
    }
    return it->second->on_file ? it->second.get() : nullptr;
}

// Goes from the special to the general: module with transaction type, module alone, "sy" with
// transaction type, "sy" alone. The last one is needed in any case, because moneycol_read asks for
// it first with two nulls, for which all four tries are the same.
const char* money_default_type(const char* module, const char* transaction_type) {
    const char* m = code_intern(module ? module : "sy");
    const char* t = code_intern(transaction_type ? transaction_type : "");
    const char* sy = code_intern("sy");
    const char* none = code_intern("");
    const std::pair<const char*, const char*> tries[] = {{m, t}, {m, none}, {sy, t}, {sy, none}};
    for (const auto& [mod, type] : tries) {
        const default_entry& e = default_of(mod, type);
        // The type's own code is interned, so the result can be compared by address.
        if (e.on_file) return e.type->code;
    }
    fatal("rl_missing_default_type");
}

// Gives the rate from currency to the currency in to, or null when there is none. Only rates to
// the base currency are read from the table; the others are worked out from those and kept as
// well.
const rate_entry* money_rate(const money_currency_entry* currency, const char* type, const char* to) {
    if (!currency || !type || !to) return nullptr;
    type = code_intern(type);
    to = code_intern(to);
    for (const rate_entry* e : currency->rates)
        if (e->to == to && e->type == type) return e->found ? e : nullptr;
    const rate_type_entry* t = money_type(type);
    if (!t) fatal("rl_unknown_type", type);
    // The currency is constant for callers, but its list of rates serves as the cache and grows
    // here.
    auto* c = const_cast<money_currency_entry*>(currency);
    rate_entry* e = new_rate(*c, type, to, t->kind);
    const char* base = money_base_currency();
    // Tested first, so even the base currency to itself is looked up in the table.
    if (to == base) {
        load_rate(*c, *e);
    } else if (currency->code == base) {
        const money_currency_entry* d = money_currency(to);
        const rate_entry* back = d ? money_rate(d, type, base) : nullptr;
        if (back) {
            // Turns the other currency's rate round. With the same conversion method a rate of 4
            // becomes 0.25; with opposite methods the 4 is used as it is, since the method already
            // turns it.
            e->rate = currency->conversion == d->conversion ? 1 / back->rate : back->rate;
            e->found = true;
        }
    } else {
        const money_currency_entry* d = money_currency(to);
        // Both calls ask for the base currency and so end in load_rate, which keeps the recursion
        // one level deep.
        const rate_entry* r1 = money_rate(currency, type, base);
        const rate_entry* r2 = d ? money_rate(d, type, base) : nullptr;
        if (r1 && r2) {
            // With the same method, rates of 6 and 3 give 6 / 3 = 2; with opposite methods they
            // give 6 * 3 = 18.
            e->rate = currency->conversion == d->conversion ? r1->rate / r2->rate : r1->rate * r2->rate;
            e->found = true;
        }
    }
    return e->found ? e : nullptr;
}

// ---------------------------------------------------------------- units

namespace {

cache<unit_entry>& units() {
    static cache<unit_entry> c;
    return c;
}

// Reads the unit and then all its conversions. An unknown unit returns early with on_file false
// and no conversions.
void load_unit(unit_entry& u) {
    static rl_table* desc = nullptr;
    static rl_table* conv = nullptr;
    // Both tables are looked up on the first call only; conv is set together with desc, so one
    // test does for both.
    if (!desc) {
        desc = table_get("st_unit_desc");
        if (!desc) fatal("rl_missing_table", "stock unit description");
        conv = table_get("st_unit_conv");
        if (!conv) fatal("rl_missing_table", "stock unit conversion");
    }
    std::vector<char> key = blank_row(desc), row = blank_row(desc);
    put_text(column(desc, "unit"), key.data(), u.code);
    if (!read_equal(desc, 1, key.data(), row.data())) return;
    u.description = text(column(desc, "description"), row.data());
    u.long_description = text(column(desc, "long_desc"), row.data());
    const char places = first_char(text(column(desc, "dec_places"), row.data()));
    if (places < '0' || places > '9') fatal("rl_unit_bad_precision", places, u.code);
    u.decimals = places - '0';
    u.on_file = true;
    std::vector<char> ckey = blank_row(conv), crow = blank_row(conv);
    put_text(column(conv, "unit"), ckey.data(), u.code);
    // The key holds just the unit, so an exact hit is a row with a blank converted unit; otherwise
    // reading starts at the next row in key order.
    bool more = read_equal(conv, 1, ckey.data(), crow.data()) || read_next(conv, 1, crow.data());
    // The rows of one unit lie together, so the first row of another unit ends the list.
    while (more && text(column(conv, "unit"), crow.data()) == u.code) {
        unit_conversion c;
        c.to = code_intern(text(column(conv, "converted_unit"), crow.data()).c_str());
        c.alternative = first_char(text(column(conv, "alt_unit"), crow.data()));
        c.method = first_char(text(column(conv, "conv_method"), crow.data()));
        c.factor = number(column(conv, "conv_factor"), crow.data());
        if (c.method != '*' && c.method != '/' && c.method != 'R') fatal("rl_unit_bad_method", c.method, u.code);
        // A zero factor is let through for '*' only.
        if (c.factor == 0 && c.method != '*') fatal("rl_unit_zero_factor", u.code, c.to);
        u.conversions.push_back(c);
        more = read_next(conv, 1, crow.data());
    }
}

}  // namespace

const unit_entry* unit_lookup(const char* code) {
    // Unit codes may have up to six characters; longer ones answer null without a read.
    if (!code || std::strlen(code) > 6) return nullptr;
    code = code_intern(code);
    auto& all = units();
    auto it = all.find(code);
    if (it == all.end()) {
        auto e = std::make_unique<unit_entry>();
        e->code = code;
        load_unit(*e);
        it = all.emplace(code, std::move(e)).first;
    }
    return it->second->on_file ? it->second.get() : nullptr;
}
