// The cash book of the temporary company for the cash book's tests: its
// keys, the financial calendar of 2008 to 2010, banks, cash-book batch
// files and the rows they give.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/postings/cash_book/cash_book_tables.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "tables/calendar.h"
#include "tables/cash_book.h"
#include "tables/letters.h"

namespace cb_test {

using namespace common_test;

inline TempCompanyEnvironment* const company = temp_company();

// The financial calendar: period p of a year starts on the first of month p.
inline void calendar() {
    clear_table("ce/cecaldr.m");
    set_key("FINPERCAL", "FIN");
    // Period 13 (the start of the next year) only for the last year: the
    // next year's period 1 starts there.
    for (int year = 2008; year <= 2010; ++year)
        for (int p = 1; p <= (year == 2010 ? 13 : 12); ++p) {
            cecaldr_row r{};
            char period[8], start[16], y[8];
            std::snprintf(period, sizeof period, "%02d", p);
            std::snprintf(y, sizeof y, "%04d", year);
            std::snprintf(start, sizeof start, "%04d%02d01", p == 13 ? year + 1 : year, p == 13 ? 1 : p);
            field_pad(r.calendar, sizeof r.calendar, "FIN");
            field_pad(r.year, sizeof r.year, y);
            field_pad(r.period, sizeof r.period, period);
            field_pad(r.calendar2, sizeof r.calendar2, "FIN");
            field_pad(r.start_date, sizeof r.start_date, start);
            put_row("ce/cecaldr.m", r);
        }
}

// A bank account with its last transaction number.
inline void bank(const char* code, int last = 0, const char* currency = "") {
    cbbank_row b{};
    field_set(b.bank_account, code);
    field_set(b.currency, currency);
    b.last_tran = last;
    put_row("cb/cbbank.m", b);
}

inline cbbank_row bank_row(const char* code) {
    cbbank_row b{};
    char key[40] = {};
    std::snprintf(key, sizeof key, "%s", code);
    const dbi_handle h(dbi_open("cb/cbbank.m", 0, 0, 0));
    dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &b, sizeof b);
    return b;
}

inline double period_amount(const cbbank_row& b, int table, int period) {
    return cbbank_period_amount(&b, table, period);
}

// The cash-book company: the keys of period 04 of 2009, no history.
inline void cash_book_company() {
    setenv("VESTRA_TODAY", "20090415", 1);
    unsetenv("INTPHASE");
    // The batch with its extension tables: a batch item typed again under
    // the same key would find an extension row of the last run in its way.
    for (const char* t : {"cb/cbtran.m", "cb/cbbank.m", "cb/cbtranh.m", "cb/cbchq.m", "cb/cbdisth.m", "cb/cbbatch.m",
                          "cb/cbbatchg.m", "cb/cbbatchp.m", "cb/cbbatche.m", "cb/cbbatchiv.m", "cb/cbtrnac.m"})
        clear_table(t);
    calendar();
    set_key("CBPERIOD", "04");
    set_key("CBYEAR", "2009");
    set_key("CBCSHPOST", "NO");
    set_key("CBLASTFILE", "");
    set_key("CBTRHIST", "NO");
    set_key("CHEQLAYOUT", "NO");
}

// One line of a cash-book batch file.
struct cb_line {
    std::string bank = "BANK1";
    std::string period = "0904";
    std::string reference = "REF001";
    std::string date = "15/04/09";
    std::string source = "C/B";
    std::string account = "ACC001";
    double amount = 100.0;
    double second = 0.0;
    std::string name = "Payer";
    std::string batch = "";
    std::string document = "";
    char kind = 'R';
};

inline std::string format(const cb_line& l) {
    char out[400];
    std::snprintf(out, sizeof out, "%-16.16s%-4.4s%-10.10s%-8.8s%-3.3s%-8.8s%20.5f%20.5f%-10.10s%-10.10s%-10.10s%-*.*s%-32.32s%-*.*s%-*.*s%c%-10.10s",
                  l.bank.c_str(), l.period.c_str(), l.reference.c_str(), l.date.c_str(), l.source.c_str(),
                  l.account.c_str(), l.amount, l.second, "", "", "", 10, 10, "", l.name.c_str(), 8, 8,
                  l.batch.c_str(), 10, 10, l.document.c_str(), l.kind, "");
    return out;
}

inline std::string euro_detail(const char* currency, double amount) {
    char out[64];
    std::snprintf(out, sizeof out, " EMUDETAIL%-3.3s%20.6f", currency, amount);
    return out;
}

// Writes a batch file of the lines under the company root; its path.
inline std::string batch_file(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = (company->root() / name).string();
    std::ofstream out(path);
    for (const auto& l : lines) out << l << "\n";
    return path;
}

inline std::vector<cbtran_row> transactions() {
    std::vector<cbtran_row> rows;
    const dbi_handle h(dbi_open("cb/cbtran.m", 0, 0, 0));
    cbtran_row r{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r))
        rows.push_back(r);
    return rows;
}

inline std::string key_of(const cbtran_row& r) { return std::string(r.tran_key, sizeof r.tran_key); }
inline std::string period_of(const cbtran_row& r) { return std::string(r.period, sizeof r.period); }

inline std::string run_log() { return slurp(runlog_path()); }

}  // namespace cb_test
