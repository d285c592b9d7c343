// The vote ledger of the temporary company for the vote ledger's tests:
// the company's keys, the vote ledger's own keys, codes and vote codes in
// vl/, currencies, and vote batch rows; on the runtime's own store (t1) or
// on PostgreSQL (company "tp", when a server is reachable).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/vote_ledger/vote_batch.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/db/pg_store.h"
#include "tables/calendar.h"
#include "tables/currencies.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"
#include "tables/extensions_base.h"

namespace vote_test {

using namespace common_test;

inline TempCompanyEnvironment* const company = temp_company();

// A key of the vote ledger's own system table (null removes it).
inline void set_vl_key(const char* name, const char* value) {
    const dbi_handle table(dbi_open("vl/sysdir.m", 1, 0, 1));
    ASSERT_GE(table.get(), 0) << dbi_errmsg();
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(table.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    if (!value) {
        if (found) dbi_erase(table.get(), 0);
        return;
    }
    field_set(row.key, name);
    field_set(row.value, value);
    EXPECT_GE(found ? dbi_rewrt(table.get(), &row, sizeof row, 0) : dbi_write(table.get(), &row, sizeof row, 0), 0);
}

inline std::string vl_key(const char* name) {
    const dbi_handle table(dbi_open("vl/sysdir.m", 0, 0, 0));
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    if (table.get() < 0 || dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return "<missing>";
    return std::string(rtrim(field_text(row.value, sizeof row.value)));
}

inline void vl_code(const char* code, char type = ' ') {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Vote ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    if (type != ' ') r.code_type[0] = type;
    put_row("vl/nlmast.m", r);
}

// A vote code: a short code of the vote ledger spread over targets.
inline void vote_code(const char* code, const std::vector<std::pair<const char*, double>>& targets) {
    nlcode_row r{};
    field_pad(r.short_code, sizeof r.short_code, code);
    std::memcpy(r.line_no, "   1", 4);
    field_set(r.description, std::string("Vote code ") + code);
    char* row = reinterpret_cast<char*>(&r);
    for (size_t i = 0; i < targets.size(); ++i) {
        std::snprintf(row + 40 + i * 18, 18, "%s", targets[i].first);
        std::memcpy(row + 220 + i * 8, &targets[i].second, 8);
    }
    put_row("vl/nlcode.m", r);
}

inline void currency(const char* code) {
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, code, 3);
    c.terminator = '\0';
    field_set(c.description, code);
    field_set(c.operator_, "*");
    c.decimals = 2;
    put_row("ce/cencur.m", c);
}

inline void currency_type(const char* type) {
    cencur_row c{};
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_type, type, 2);
    c.terminator = '\0';
    field_set(c.type_description, "Daily");
    put_row("ce/cencur.m", c);
}

// The document key of a vote batch row: the reference in characters 1-10,
// the customer in 7-14 (sales), the payer in 15-22 (cash book).
inline std::string document_key(const char* reference, const char* party = "PARTY001") {
    char key[48];
    std::snprintf(key, sizeof key, "%-10.10s    %-8.8s", reference, party);
    return key;
}

struct line {
    int slot;
    const char* code;
    double amount;
};

inline void batch_row(const char* type, const std::string& key, const char* currency, const char* period,
                      const std::vector<line>& lines, const char* year_flag = "", char status = 'N') {
    vlbatch_row r{};
    field_set(r.vb_key, vb_key(type, key.c_str()));
    field_set(r.reference, key.substr(0, 10));
    field_set(r.tran_date, "10/05/26");
    field_set(r.currency, currency);
    field_set(r.name, "Payer of the test");
    field_set(r.period, period);
    field_set(r.year_flag, year_flag);
    r.status[0] = status;
    r.rate = 1;
    double total = 0;
    for (const auto& l : lines) {
        field_set(vb_code(r, l.slot), VL_CODE_WIDTH + 1, l.code);
        vb_put_amount(r, l.slot, l.amount);
        total += l.amount;
    }
    r.control_total = total;
    put_row("nl/vlbatch.m", r);
}

inline vlbatch_row read_batch(const char* type, const std::string& key) {
    vlbatch_row r{};
    const dbi_handle h(dbi_open("nl/vlbatch.m", 0, 0, 0));
    char k[64];
    std::snprintf(k, sizeof k, "%s", vb_key(type, key.c_str()).c_str());
    if (dbi_read(h.get(), DBI_EQUAL, k, 1, 0, &r, sizeof r) < 0) r = vlbatch_row{};
    return r;
}

inline int batch_count() {
    const dbi_handle h(dbi_open("nl/vlbatch.m", 0, 0, 0));
    int n = 0;
    vlbatch_row r{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r))
        ++n;
    return n;
}

// The rows of a 403-byte transaction table in key order.
inline std::vector<nltran_row> transactions(const char* path) {
    std::vector<nltran_row> rows;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    nltran_row r{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r))
        rows.push_back(r);
    return rows;
}

inline std::string code_of(const nltran_row& r) { return std::string(rtrim(std::string(r.balance_key + 2, 16))); }

inline nlmast_row vl_balance(const char* code) {
    nlmast_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code);
    const dbi_handle h(dbi_open("vl/nlmast.m", 0, 0, 0));
    dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &r, sizeof r);
    return r;
}

inline double at(const void* row, int offset) {
    double v = 0;
    std::memcpy(&v, static_cast<const char*>(row) + offset, sizeof v);
    return v;
}

// The financial calendar of 2026: period p starts on the first of month p
// (period 13 is the start of the next year).
inline void calendar_2026() {
    clear_table("ce/cecaldr.m");
    set_key("FINPERCAL", "FIN");
    for (int p = 1; p <= 13; ++p) {
        cecaldr_row r{};
        char period[8], start[16];
        std::snprintf(period, sizeof period, "%02d", p);
        std::snprintf(start, sizeof start, "%04d%02d01", p == 13 ? 2027 : 2026, p == 13 ? 1 : p);
        field_pad(r.calendar, sizeof r.calendar, "FIN");
        field_pad(r.year, sizeof r.year, "2026");
        field_pad(r.period, sizeof r.period, period);
        field_pad(r.calendar2, sizeof r.calendar2, "FIN");
        field_pad(r.start_date, sizeof r.start_date, start);
        put_row("ce/cecaldr.m", r);
    }
}

// Sets the company (t1 or tp) up as one with a vote ledger: vote codes V1
// to V3 on the vote accounts 1000 to 3000, the bank 9000 of company 01,
// the rounding account 9999, period 05 of year 26.
inline void vote_ledger_company() {
    setenv("VESTRA_TODAY", "20260520", 1);
    setenv("VOTE", "Y", 1);
    unsetenv("DEBUG");
    for (const char* t : {"vl/nlmast.m", "vl/nlcode.m", "vl/nltran.m", "vl/nlprAt", "vl/nljrn.m", "nl/nljrn.m",
                          "nl/vlbatch.m", "ce/cencur.m", "nl/nltran.m"})
        clear_table(t);
    const std::pair<const char*, const char*> keys[] = {
        {"VL_INSTAL", "YES"}, {"VLBANK01", "9000"},     {"VLCOMPANY", nullptr},  {"VLDEFAULT", "V1"},
        {"SLCURRTYPE", "01"}, {"PLCURRTYPE", "01"},     {"NLSEQUENCE", "0000000100"},
        {"NLSEQGROUP", "0000000500"}, {"NLLASTJRN", "000000012 "},
    };
    for (const auto& [k, v] : keys) set_key(k, v);
    const std::pair<const char*, const char*> vl[] = {
        {"NLFILESDD", "vl"},    {"NLCODESTR", "4"},     {"NLCCSTR", nullptr},   {"NLACSTR", nullptr},
        {"NLPERIOD", "05"},     {"NLYEAR", "26"},       {"NLBASECURR", "GBP"},  {"BASECURR", "GBP"},
        {"NLCURRTYPE", "01"},   {"NLROUNDACC", "9999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},
        {"NLPDETBAL", "YES"},   {"NLYDETBAL", "YES"},   {"NLADETBAL", "YES"},   {"NLADJPRINT", "YES"},
        {"NLADJOPEN", nullptr}, {"NLMULTI", nullptr},   {"STVALDEC", "2"},      {"LASTPERIOD", "12"},
        {"NLLASTJRN", "000000012 "},
    };
    for (const auto& [k, v] : vl) set_vl_key(k, v);
    for (const char* c : {"1000", "2000", "3000", "9000", "9999"}) vl_code(c);
    vote_code("V1", {{"1000", 100}});
    vote_code("V2", {{"2000", 100}});
    vote_code("V3", {{"3000", 100}});
    currency("GBP");
    currency("EUR");
    currency_type("01");
    set_key("NLYEAR", "26");
    calendar_2026();
}

// The companies of the tests: the runtime's own store, and PostgreSQL
// when a server is reachable.
inline std::vector<std::string> backends() { return {"t1", "tp"}; }

inline bool open_backend(const std::string& name) {
    if (name == "t1") return db_company_open("t1") == 0;
    std::string why;
    if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)) return false;
    static bool made = false;
    if (!made) {
        made = db_company_create_on("tp", "Vote ledger on PostgreSQL", db_backend::postgres, "") == 0;
        if (!made) return false;
    }
    return db_company_open("tp") == 0;
}

}  // namespace vote_test
