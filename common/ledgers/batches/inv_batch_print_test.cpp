#include "common/ledgers/batches/inv_batch_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/db/company.h"
#include "platform/print/spool.h"

namespace {

using namespace common_test;

template <size_t N>
void put(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

// A row of an invoice: its part, currency and two filled analysis lines
// (the third line stays empty and is not listed).
sl_invoice_row invoice(const char* batch, const char* customer, const char* number, const char* part,
                       const char* currency, double foreign) {
    sl_invoice_row r{};
    char key[30];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s%4.4s", batch, customer, number, part);
    std::memcpy(r.batch, key, 28);
    put(r.ref_no, "ORD-7");
    put(r.invoice_date, "01/04/24");
    put(r.due_date, "30/04/24");
    put(r.customer_name, "Harbour Textiles");
    put(r.currency, currency);
    r.foreign_amount = foreign;
    r.amount = 100.5;
    r.discount = 1.5;
    put(r.sett_disc_date, "10/04/24");
    for (int i = 0; i < 2; ++i) {
        std::snprintf(r.nl_code[i], sizeof r.nl_code[i], "NL%s-%d", part + 1, i + 1);
        put(r.nl_desc[i], i ? "VAT" : "Goods");
        put(r.goods_vat[i], i ? "V" : "G");
        put(r.vat_code[i], "S20");
        r.value[i] = 50.25;
        r.foreign_value[i] = foreign / 2;
        put(r.expense_code[i], "EXP1");
        put(r.job_code[i], "JOB9");
    }
    return r;
}

// A currency row of cencur.m: currency B and its decimals.
std::string currency_row(const char* code, int decimals) {
    std::string row(112, '\0');
    std::memset(row.data(), ' ', 5);
    std::memcpy(row.data() + 5, code, 3);
    std::memset(row.data() + 8, ' ', 2);
    std::memcpy(row.data() + 79, &decimals, sizeof decimals);
    return row;
}

std::string last_spool() {
    const std::string dir = (temp_company()->root() / "t1" / "spool").string();
    const auto jobs = spool_list(dir);
    if (jobs.empty()) return "";
    const spool_info* last = &jobs.front();
    for (const spool_info& j : jobs)
        if (j.job > last->job) last = &j;
    return slurp(std::filesystem::path(dir) / last->file);
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(InvoiceBatchPrint, InvoicesOfTheBatchWithTheirCurrencysDecimals) {
    char path[512];
    buildpath(path, "CEFILESDD", "cencur.m");
    for (const auto& [code, decimals] : std::vector<std::pair<const char*, int>>{{"JPY", 0}, {"KWD", 3}}) {
        const std::string row = currency_row(code, decimals);
        const int h = dbi_open(path, 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        dbi_write(h, row.data(), static_cast<int>(row.size()), 0);
        dbi_close(h, 0);
    }
    buildpath(path, "SLFILESDD", "slinv.m");
    const sl_invoice_row rows[] = {
        invoice("SI0001", "C100", "501", "/001", "JPY", 15000),
        invoice("SI0001", "C100", "501", "/002", "JPY", 2500),
        invoice("SI0001", "C200", "502", "/001", "", 100.5),
        invoice("SI0001", "C300", "503", "/001", "KWD", 31.125),
        invoice("SI0002", "C100", "601", "/001", "KWD", 99.999),  // another batch
        invoice("SI000", "C100", "701", "/001", "KWD", 99.999),   // a batch that only begins alike
    };
    {
        const int h = dbi_open(path, 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        for (const auto& r : rows) EXPECT_GE(dbi_write(h, &r, sizeof r, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }
    const auto r = in_process([] {
        char slinv[512], cencur[512];
        buildpath(slinv, "SLFILESDD", "slinv.m");
        buildpath(cencur, "CEFILESDD", "cencur.m");
        const int invoices = dbi_open(slinv, 0, 0, 0);
        const int currencies = dbi_open(cencur, 0, 0, 0);
        EXPECT_EQ(sl_inv_batch_print(invoices, currencies, "SI0001", 2), 4);
        dbi_close(invoices, 0);
        dbi_close(currencies, 0);
    });
    ASSERT_EQ(r.status, 0);
    const std::string out = last_spool();
    EXPECT_NE(out.find("batch SI0001"), std::string::npos) << out;
    // One invoice line for the two rows of invoice 501, one each for the others.
    EXPECT_EQ(count(out, "Harbour Textiles"), 3) << out;
    EXPECT_EQ(count(out, "       501"), 1) << out;
    EXPECT_EQ(out.find("601"), std::string::npos) << out;
    EXPECT_EQ(out.find("701"), std::string::npos) << out;
    // Base amounts always with two decimals; the foreign ones of yen without,
    // of the base currency with two and of dinars with three.
    EXPECT_EQ(count(out, "100.50"), 3 + 1) << out;  // each invoice's amount, and 502's foreign amount
    EXPECT_NE(out.find("15000 "), std::string::npos) << out;
    EXPECT_NE(out.find("7500 "), std::string::npos) << out;   // a yen analysis line
    EXPECT_NE(out.find("1250 "), std::string::npos) << out;   // of the second row
    EXPECT_NE(out.find("31.125"), std::string::npos) << out;
    EXPECT_NE(out.find("15.562"), std::string::npos) << out;  // a dinar analysis line
    EXPECT_NE(out.find("1.500 "), std::string::npos) << out;  // the dinar invoice's discount
    // Two analysis lines of each of the four rows.
    EXPECT_EQ(count(out, "NL001-1"), 3) << out;
    EXPECT_EQ(count(out, "NL002-2"), 1) << out;
    EXPECT_EQ(count(out, "50.25"), 8 + 2) << out;  // and the base invoice's foreign values
    EXPECT_EQ(count(out, "G  S2 0"), 4) << out;
}

}  // namespace
