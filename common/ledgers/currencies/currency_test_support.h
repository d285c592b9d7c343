// Test support of the currency tests: a root with two companies that hold
// the same currencies, types, rate definitions and rates, one in the
// classic tables ("cl", with the pair facts installed) and one in the
// currency pair tables ("cp"), so that every case runs against both.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"

namespace currency_test {

constexpr const char* kClassic = "cl";
constexpr const char* kPairs = "cp";
// Companies of each family without any currency.
constexpr const char* kEmptyClassic = "ec";
constexpr const char* kEmptyPairs = "ep";

struct currency_spec {
    const char* code;
    const char* description;
    int decimals;
};
struct type_spec {
    const char* type;
    const char* description;
    // Decides which fields of a rate are filled: in the rates below, type "S" rates carry a date,
    // "P" rates a period and "Y" rates neither.
    const char* frequency;
};
// A rate definition: an amount of second, op rate, gives first.
struct definition_spec {
    const char* first;
    const char* second;
    // With EUR, GBP, "*" and rate 1.15, 100 GBP gives 115 EUR. With JPY, GBP, "/" and rate 0.0053,
    // 100 GBP gives about 18868 JPY.
    const char* op;
    int digits;
    const char* cross;       // "" for none
    const char* cross_date;  // DD/MM/YY
    const char* fixed;
    const char* fixed_date;
};
struct rate_spec {
    const char* first;
    const char* second;
    const char* type;
    // Two digits, since def_key prints it with %02d into a key of fixed width: 24, not 2024.
    int year;
    const char* date;    // dated rates
    const char* period;  // rates per period
    double rate;
};

inline const std::vector<currency_spec>& currencies() {
    static const std::vector<currency_spec> c = {
        {"GBP", "Pound sterling", 2}, {"EUR", "Euro", 2},        {"USD", "US dollar", 2},
        {"JPY", "Yen", 0},            {"CHF", "Swiss franc", 2}, {"SEK", "Swedish krona", 2},
    };
    return c;
}
inline const std::vector<type_spec>& types() {
    static const std::vector<type_spec> t = {
        {"SP", "Spot rates", "S"}, {"MO", "Monthly rates", "P"}, {"YR", "Budget rates", "Y"}};
    return t;
}
inline const std::vector<definition_spec>& definitions() {
    static const std::vector<definition_spec> d = {
        {"EUR", "GBP", "*", 4, "", "", "N", ""},
        {"USD", "GBP", "*", 3, "", "", "N", ""},
        {"JPY", "GBP", "/", 2, "", "", "N", ""},
        {"EUR", "CHF", "/", 4, "", "", "Y", "01/01/24"},
        {"CHF", "GBP", "*", 3, "EUR", "01/01/24", "N", ""},
        // Converts through the euro, but the euro has no rates against SEK.
        {"SEK", "GBP", "*", 3, "EUR", "01/01/24", "N", ""},
    };
    return d;
}
// EUR against GBP has several spot rates, so that the choice by date can be tested, while CHF
// against GBP has one in year 23 only. Year 25 has definitions but no rates.
inline const std::vector<rate_spec>& rates() {
    static const std::vector<rate_spec> r = {
        {"EUR", "GBP", "SP", 23, "15/12/23", "", 1.13}, {"EUR", "GBP", "SP", 24, "01/03/24", "", 1.15},
        {"EUR", "GBP", "SP", 24, "10/03/24", "", 1.17}, {"EUR", "GBP", "SP", 24, "20/03/24", "", 1.20},
        {"EUR", "GBP", "MO", 24, "", "03", 1.14},       {"EUR", "GBP", "YR", 24, "", "", 1.16},
        {"USD", "GBP", "SP", 24, "01/03/24", "", 1.25}, {"JPY", "GBP", "SP", 24, "01/03/24", "", 0.0053},
        {"EUR", "CHF", "SP", 24, "05/03/24", "", 0.95}, {"CHF", "GBP", "SP", 23, "15/12/23", "", 1.05},
    };
    return r;
}
inline const std::vector<int>& years() {
    static const std::vector<int> y = {23, 24, 25};
    return y;
}

// The table folder is appended directly, so the company directory has to end with a separator.
inline std::string table_path(const char* company, const char* table) {
    return db_company_dir(company) + "ce/" + table;
}

// The assertions return from this function only. A caller's loop goes on to its next row after a
// failure, which the test run still reports.
inline void write_row(const char* company, const char* table, const void* row, int length) {
    const std::string path = table_path(company, table);
    const dbi_handle opened(dbi_open(path.c_str(), 1, 0, 1));
    const int h = opened.get();
    ASSERT_GE(h, 0) << path << ": " << dbi_errmsg();
    // A row that an earlier case of the same process wrote (a program run
    // whole on one company) is put as this case gives it.
    const int written = dbi_write(h, row, length, 0);
    if (written == DUPLICATE) {
        std::vector<char> stored(static_cast<size_t>(length));
        char key[64] = {};
        // The key is the text at the start of the row up to its first zero byte, so a row must
        // begin with its key and have a zero byte behind it. The writers get this by zeroing the
        // row before they fill it.
        std::snprintf(key, sizeof key, "%s", static_cast<const char*>(row));
        // The stored row is fetched by its key first because the rewrite below is given no key of
        // its own.
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, stored.data(), length), 0) << table;
        ASSERT_EQ(dbi_rewrt(h, row, length, 0), 0) << table;
        return;
    }
    ASSERT_EQ(written, 0) << table;
}

// Inserts the setting or replaces the value it has, so it can be called again for the same name.
inline void set_key(const char* company, const char* name, const char* value) {
    const std::string path = db_company_dir(company) + "sysdir.m";
    const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    const int h = table.get();
    ASSERT_GE(h, 0) << dbi_errmsg();
    sysdir_rec row{};
    field_set(row.key, sizeof row.key, name);
    char key[16] = {};
    field_set(key, name);
    const bool exists = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    // The read above uses the same row as its buffer, so the key is set again before the row is
    // written.
    field_set(row.key, sizeof row.key, name);
    field_set(row.value, value);
    if (exists)
        ASSERT_EQ(dbi_rewrt(h, &row, sizeof row, 0), 0);
    else
        ASSERT_EQ(dbi_write(h, &row, sizeof row, 0), 0);
}

// Builds the ten-character key of a rate definition: three for the first code, two for the year,
// three for the second code and two for the type. EUR, 24, GBP and SP give "EUR24GBPSP". Short
// codes are padded with blanks, which keeps the later parts in place.
inline std::string def_key(const char* first, int year, const char* second, const char* type) {
    char k[16];
    std::snprintf(k, sizeof k, "%-3.3s%02d%-3.3s%-2.2s", first, year, second, type);
    return k;
}

// Extends the definition key to 20 characters with eight for the date and two for the period. The
// monthly EUR rate becomes "EUR24GBPMO", eight blanks, then "03"; the yearly one ends in ten
// blanks.
inline std::string rate_key(const rate_spec& r) {
    char k[32];
    char date[16] = "";
    // The date goes into the key as a day number, right-aligned in eight places, and not as its
    // DD/MM/YY text.
    if (*r.date) std::snprintf(date, sizeof date, "%8ld", datchk(r.date));
    std::snprintf(k, sizeof k, "%s%-8.8s%-2.2s", def_key(r.first, r.year, r.second, r.type).c_str(), date, r.period);
    return k;
}

inline void write_rates(const char* company) {
    for (const rate_spec& r : rates()) {
        cerate_row row{};
        // Exactly the 20 characters of the key are copied, without a terminator; the bytes behind
        // them stay zero from the initialisation of the row.
        std::memcpy(&row, rate_key(r).data(), 20);
        row.rate = r.rate;
        write_row(company, "cerate.m", &row, sizeof row);
    }
}

// A financial calendar of the years 2023 and 2024, each from April to
// March.
inline void write_calendar(const char* company) {
    set_key(company, "FINPERCAL", "MAIN");
    for (int year : {2023, 2024})
        for (int p = 1; p <= 12; ++p) {
            // Byte 16 stays zero and so ends the 16-character key of calendar name, year and
            // period. The name is repeated from byte 17 and the first day of the period stands
            // from byte 27 as YYYYMMDD.
            char row[63] = {};
            char text[64];
            std::snprintf(text, sizeof text, "%-10.10s%04d%02d", "MAIN", year, p);
            std::memcpy(row, text, 16);
            std::memcpy(row + 17, text, 10);
            // Period 1 gives (1 + 2) % 12 + 1 = 4, April, and period 9 gives December. Period 10
            // gives 12 % 12 + 1 = 1, January, which belongs to the next calendar year, hence the
            // step after period 9.
            std::snprintf(text, sizeof text, "%04d%02d01", p <= 9 ? year : year + 1, (p + 2) % 12 + 1);
            std::memcpy(row + 27, text, 8);
            write_row(company, "cecaldr.m", row, sizeof row);
        }
}

// An empty date becomes day 0, the value stored when a definition has no cross or fixed date.
inline long day_of(const char* date) { return *date ? datchk(date) : 0; }

// Currencies, types and rate definitions all go into cencur.m and differ only in which parts of
// the ten-character key are filled. The parts stand where def_key puts them.
inline void write_classic(const char* company) {
    for (const currency_spec& c : currencies()) {
        currency_rec row{};
        // A currency fills only the place of the second code: five blanks, the code, two blanks.
        // The size of 11 allows for the ten characters and the terminator, which is why the key is
        // written before the other fields.
        std::snprintf(reinterpret_cast<char*>(&row), 11, "     %-3.3s  ", c.code);
        field_set(row.description, c.description);
        field_set(row.operator_, "*");
        row.decimals = c.decimals;
        write_row(company, "cencur.m", &row, sizeof row);
    }
    for (const type_spec& t : types()) {
        currency_rec row{};
        // A currency type fills only the last two places of the key, behind eight blanks.
        std::snprintf(reinterpret_cast<char*>(&row), 11, "        %-2.2s", t.type);
        field_set(row.type_description, t.description);
        field_set(row.frequency, t.frequency);
        write_row(company, "cencur.m", &row, sizeof row);
    }
    // Every definition is written for each type and year, 6 x 3 x 3 = 54 rows, because type and
    // year are part of the classic key. The pair tables need one operator row per definition
    // instead.
    for (const definition_spec& d : definitions())
        for (const type_spec& t : types())
            for (int year : years()) {
                const std::string key = def_key(d.first, year, d.second, t.type);
                currency_rec row{};
                std::memcpy(&row, key.data(), 10);
                field_set(row.operator_, d.op);
                field_set(row.type_description, t.description);
                field_set(row.frequency, t.frequency);
                write_row(company, "cencur.m", &row, sizeof row);
                cencure_row ext{};
                // The extension carries the same ten-character key as its cencur.m row, which ties
                // the two together.
                field_set(ext.cencur_key, key);
                std::snprintf(ext.currency_pair_key, sizeof ext.currency_pair_key, "%-3.3s%-3.3s", d.first, d.second);
                ext.significant_digits = d.digits;
                field_set(ext.cross_currency, d.cross);
                ext.cross_date = static_cast<int32_t>(day_of(d.cross_date));
                field_set(ext.fixed_indicator, d.fixed);
                ext.fixed_date = static_cast<int32_t>(day_of(d.fixed_date));
                field_set(ext.sub_denomination, "N");
                field_set(ext.obsolete_indicator, "N");
                write_row(company, "cencure.m", &ext, sizeof ext);
            }
    // Both families take their rates from the same cerate.m rows, so a case can expect the same
    // figures in either company.
    write_rates(company);
}

inline void write_pairs(const char* company) {
    for (const currency_spec& c : currencies()) {
        cecucod_row row{};
        field_set(row.currency_code, c.code);
        field_set(row.description, c.description);
        row.decimals = c.decimals;
        field_set(row.obsolete_indicator, "N");
        write_row(company, "cecucod.m", &row, sizeof row);
    }
    for (const type_spec& t : types()) {
        cecutyp_row row{};
        field_set(row.currency_type, t.type);
        field_set(row.description, t.description);
        field_set(row.frequency, t.frequency);
        write_row(company, "cecutyp.m", &row, sizeof row);
    }
    for (const definition_spec& d : definitions()) {
        // Stored under the pair key: the two codes run together.
        cecuop_row op{};
        std::snprintf(op.currency_pair, sizeof op.currency_pair, "%-3.3s%-3.3s", d.first, d.second);
        field_set(op.currconv, d.op);
        write_row(company, "cecuop.m", &op, sizeof op);
        // The facts are stored under both orders of the pair, EURGBP and GBPEUR, with equal
        // values. The operator row above exists only in the order of the definition, since its
        // direction matters.
        for (int order = 0; order < 2; ++order) {
            cecupai_row pair{};
            std::snprintf(pair.currency_pair, sizeof pair.currency_pair, "%-3.3s%-3.3s", order ? d.second : d.first,
                          order ? d.first : d.second);
            pair.significant_digits = d.digits;
            field_set(pair.cross_currency, d.cross);
            pair.cross_date = static_cast<int32_t>(day_of(d.cross_date));
            field_set(pair.fixed_indicator, d.fixed);
            pair.fixed_date = static_cast<int32_t>(day_of(d.fixed_date));
            field_set(pair.sub_denomination, "N");
            write_row(company, "cecupai.m", &pair, sizeof pair);
        }
    }
    write_rates(company);
}

// Makes a company current and forgets what the currency library cached
// of the one before.
inline void use_company(const char* company) {
    ASSERT_EQ(db_company_open(company), 0) << dbi_errmsg();
    // Reached only when the company was opened; a failed open returns at the assertion above and
    // leaves the cache as it was.
    curr_cache_clear();
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // A root of its own, never one a killed run of the same process
        // number left behind.
        std::string root = (std::filesystem::temp_directory_path() / "vestra-cur-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the path has to be a writable
        // string, and root_ is taken only afterwards.
        ASSERT_NE(mkdtemp(root.data()), nullptr) << root;
        root_ = root;
        // The environment is set before the first company is created, so that the calls below
        // already run with this root.
        setenv("VESTRA_ROOT", root_.c_str(), 1);
        setenv("VESTRA_COMPANY", kClassic, 1);
        // 15 March 2024 falls between the EUR rates of 10/03/24 (1.17) and 20/03/24 (1.20), so the
        // table holds both past and future rates. Moving this day changes which rates count as
        // current.
        setenv("VESTRA_TODAY", "20240315", 1);
        setenv("SLEEP", "1", 1);
        for (const char* co : {kClassic, kPairs, kEmptyClassic, kEmptyPairs}) {
            ASSERT_EQ(db_company_create(co, "Currency test company"), 0) << dbi_errmsg();
            const bool pairs = co == kPairs || co == kEmptyPairs;
            // Written after the company is created, since a file stream makes no folders, and
            // before the company is opened further down. The line differs between the pair
            // companies and the classic ones.
            std::ofstream(root_ / co / "projects") << (pairs ? "DA0848\n" : "DA0659\n");
        }
        ASSERT_EQ(db_company_open(kClassic), 0) << dbi_errmsg();
        write_classic(kClassic);
        write_calendar(kClassic);
        ASSERT_EQ(db_company_open(kPairs), 0) << dbi_errmsg();
        write_pairs(kPairs);
        write_calendar(kPairs);
        // The pair company was opened last, so the classic one is made current again and the tests
        // start from a known state.
        use_company(kClassic);
    }
    // The finish handlers run while the database layer is still up. Only after its shutdown are
    // the schemas dropped and the folder removed.
    void TearDown() override {
        run_finish_handlers();
        dbi_shutdown();
        std::error_code ec;
        // The company's schemas on a PostgreSQL server outlive its folder.
        pg_stores_drop_under(root_.string());
        // The overload with an error code is used so that a folder that cannot be removed does not
        // throw out of the teardown.
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

inline Environment* environment() {
    // The static makes the registration happen once, however often this is called. GoogleTest
    // takes ownership of the object, so nothing here deletes it, and the first call has to come
    // before the tests are run.
    static Environment* env =
        static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));
    return env;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace currency_test
