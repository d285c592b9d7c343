// Rows of the charge engine's configuration and of sales orders for the
// engine's tests on the temporary company, and a look at the run log.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"

namespace charge_test {

inline void put_i32(char* at, int32_t v) { std::memcpy(at, &v, sizeof v); }

inline void put_text(char* at, const char* text, size_t width, bool padded) {
    const size_t n = std::min(std::strlen(text), width);
    std::memcpy(at, text, n);
    if (padded) std::memset(at + n, ' ', width - n);
}

template <size_t N>
void write_row(const char* dirkey, const char* file, const char (&row)[N]) {
    const std::string path = buildpath(dirkey, file);
    const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    ASSERT_GE(table.get(), 0) << path << ": " << dbi_errmsg();
    ASSERT_GE(dbi_write(table.get(), row, static_cast<int>(N), 0), 0) << path << ": " << dbi_errmsg();
}

// Erases the row of key (key 1) of the table; false when there is none.
inline bool erase_row(const char* dirkey, const char* file, const std::string& key) {
    const std::string path = buildpath(dirkey, file);
    const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    char k[256] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    if (dbi_read(table.get(), DBI_EQUAL, k, 1, 1, nullptr, 0) < 0) return false;
    return dbi_erase(table.get(), 0) >= 0;
}

// A cgejhead.m row.
inline void ej_head(const char* master, const char* join, int index, bool one_to_many, const char* seqno = "001") {
    char row[60] = {};
    put_text(row, master, 20, true);
    put_text(row + 20, join, 20, true);
    put_text(row + 40, seqno, 3, false);
    put_i32(row + 44, index);
    put_i32(row + 48, 10);
    row[56] = one_to_many ? 'Y' : 'N';
    write_row("CEFILESDD", "cgejhead.m", row);
}

// A cgejdet.m row: part n of the join's key.
inline void ej_detail(const char* master, const char* join, int n, const char* link, const char* column, int from,
                      int to) {
    char row[97] = {};
    put_text(row, master, 20, true);
    put_text(row + 20, join, 20, true);
    put_text(row + 40, "001", 3, true);
    char part[8];
    std::snprintf(part, sizeof part, "%04d", n);
    put_text(row + 43, part, 4, true);
    put_text(row + 47, link, 20, false);
    put_text(row + 68, column, 20, false);
    put_i32(row + 89, from);
    put_i32(row + 93, to);
    write_row("CEFILESDD", "cgejdet.m", row);
}

// A cgtoken.m row.
inline void token_row(const char* name, const char* kind) {
    char row[42] = {};
    put_text(row, name, 20, false);
    put_text(row + 21, kind, 20, false);
    write_row("CEFILESDD", "cgtoken.m", row);
}

// A cgtkxref.m row.
inline void xref_row(const char* charge_class, const char* option, const char* token, int sequence,
                     const char* table, const char* column) {
    char row[91] = {};
    put_text(row, charge_class, 4, true);
    put_text(row + 4, option, 20, true);
    put_text(row + 24, token, 20, true);
    char seq[8];
    std::snprintf(seq, sizeof seq, "%04d", sequence);
    put_text(row + 44, seq, 4, false);
    put_text(row + 49, table, 20, false);
    put_text(row + 70, column, 20, false);
    write_row("CEFILESDD", "cgtkxref.m", row);
}

// A sales order header (ophead.m) of order number and customer.
inline void order_header(const char* order, const char* customer) {
    char row[1059] = {};
    put_text(row, order, 10, false);
    put_text(row + 22, customer, 8, false);
    write_row("OPFILESDD", "ophead.m", row);
}

// A sales order line (opdet.m): line key order + line number, warehouse,
// product and net value.
inline void order_line(const char* order, int line, const char* warehouse, const char* product, double value) {
    char row[899] = {};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%04d", order, line);
    put_text(row, key, 14, false);
    put_text(row + 16, "S", 1, false);
    put_text(row + 18, warehouse, 2, false);
    put_text(row + 22, product, 20, false);
    std::memcpy(row + 250, &value, sizeof value);
    write_row("OPFILESDD", "opdet.m", row);
}

// A stock record (stock.m) of warehouse and product.
inline void stock_row(const char* warehouse, const char* product) {
    char row[1734] = {};
    put_text(row, warehouse, 2, true);
    put_text(row + 2, product, 20, false);
    write_row("STFILESDD", "stock.m", row);
}

// What the run log gained since a mark.
struct LogMark {
    std::string before = common_test::slurp(runlog_path());
    std::string since() const { return common_test::slurp(runlog_path()).substr(before.size()); }
    int count(const std::string& text) const {
        const std::string s = since();
        int n = 0;
        for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
        return n;
    }
};

}  // namespace charge_test
