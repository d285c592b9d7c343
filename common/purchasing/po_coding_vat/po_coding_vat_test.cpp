// Non-recoverable VAT of coding rows on a temporary company with the VAT
// GL code option installed: apportioning a line's non-recoverable VAT over
// a page of rows, the postings of a row or stored record, the totals, and
// the two screens under the script driver.
#include "common/purchasing/po_coding_vat/po_coding_vat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/ledgers/vat/vat.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// VAT codes: "S" 20 % of which half is not recoverable, with debit and
// credit accounts; "N" the same without them.
void vat_codes() {
    for (const char* c : {"S", "N"}) {
        cevat_row row{};
        cevat_ext x{};
        field_set(row.vat_code, c);
        field_set(row.nominal_account, "VAT-IN");
        row.rate = 20;
        x.non_recov_rate = 50;
        if (c[0] == 'S') {
            field_set(x.podebit, "NRV-DEBIT");
            field_set(x.pocredit, "NRV-CREDIT");
        }
        // Each test writes its own codes: one an earlier test wrote goes.
        char key[8];
        std::snprintf(key, sizeof key, "%s", c);
        FXMarkColumns(3, -1);
        if (FileRead(3, 1, 'D', 1, key, 1, nullptr, 0)) FileErasex(3, 1, -1, key, 1);
        FXMarkColumns(3, -1);
        ASSERT_TRUE(FileWritex(3, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << c;
    }
}

// A list of rows (accounts and values); an empty account ends the coding.
struct row_list {
    std::vector<ponl_row> rows;
    row_list(std::initializer_list<std::pair<const char*, double>> values, double non_recov = 0) {
        rows.resize(values.size());
        size_t i = 0;
        for (const auto& [account, value] : values) {
            field_set(rows[i].account, account);
            rows[i].value = value;
            rows[i].non_recov_vat = non_recov;
            ++i;
        }
        for (i = 0; i < rows.size(); ++i) {
            rows[i].next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
            rows[i].prev = i > 0 ? &rows[i - 1] : nullptr;
        }
    }
    ponl_row* head() { return &rows[0]; }
};

// Runs body in a child with the VAT GL code option installed and the codes
// written; expects it to end well.
void with_option(const std::function<void()>& body, const std::string& script = "", std::string* transcript = nullptr) {
    set_projects({"DA0370", "DA0361"});
    const child_result r = in_process(
        [&] {
            vat_codes();
            body();
        },
        script);
    set_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    if (transcript) *transcript = r.transcript;
}

TEST(NonRecoverableVat, ApportionedOverThePage) {
    struct apportion_case {
        const char* name;
        char letter;
        int mode;
        double line_value;
        std::vector<double> values;
        double own;  // the rows' non-recoverable VAT before
        std::vector<double> expected;
    };
    const apportion_case cases[] = {
        {"by value", 'O', PONL_BY_VALUE, 100, {60, 40}, 0, {6, 4}},
        {"by percent", 'R', PONL_BY_PERCENT, 100, {50, 50}, 0, {5, 5}},
        {"thirds rounded", 'T', PONL_BY_PERCENT, 100, {33.33, 33.33, 33.34}, 0, {3.33, 3.33, 3.33}},
        {"no line value", 'S', PONL_BY_VALUE, 0, {0, 0}, 9, {0, 0}},
        {"invoice keeps its own", 'I', PONL_BY_VALUE, 100, {60, 40}, 1.234, {1.23, 1.23}},
    };
    with_option([&] {
        for (const apportion_case& c : cases) {
            SCOPED_TRACE(c.name);
            row_list list({});
            list.rows.clear();
            list.rows.resize(c.values.size());
            for (size_t i = 0; i < c.values.size(); ++i) {
                field_set(list.rows[i].account, "4000");
                list.rows[i].value = c.values[i];
                list.rows[i].non_recov_vat = c.own;
                list.rows[i].next = i + 1 < c.values.size() ? &list.rows[i + 1] : nullptr;
            }
            char code[4] = "S";
            ponl_nonrec_vat_apportion(c.mode, c.line_value, code, list.head(), 10, 2, c.letter);
            for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_DOUBLE_EQ(list.rows[i].non_recov_vat, c.expected[i]);
        }
        // Only the page's rows with an account change; a blank code is the
        // purchasing default.
        set_key("POVATCODE", "S");
        row_list list({{"4000", 60}, {"", 0}, {"4100", 40}}, 7);
        char blank[4] = "";
        ponl_nonrec_vat_apportion(PONL_BY_VALUE, 100, blank, list.head(), 2, 2, 'O');
        EXPECT_STREQ(blank, "S  ");
        EXPECT_DOUBLE_EQ(list.rows[0].non_recov_vat, 6);
        EXPECT_DOUBLE_EQ(list.rows[1].non_recov_vat, 7);
        EXPECT_DOUBLE_EQ(list.rows[2].non_recov_vat, 7);  // next page
        EXPECT_DOUBLE_EQ(ponl_nonrec_vat_rows_total(&list.rows[0]), 6);  // up to the blank account
        set_key("POVATCODE", nullptr);
    });
}

TEST(NonRecoverableVat, PostingsOfARow) {
    struct gl_case {
        const char* code;
        char letter;
        double non_recov;  // the row's own
        ponl_gl_values expected;
    };
    // A row of 60.00: VAT 12.00, of which 6.00 not recoverable.
    const gl_case cases[] = {
        {"S", 'O', 0, {66, 6, 6, -6}},
        {"S", 'I', 2.5, {62.5, 6, 2.5, -2.5}},
        {"N", 'O', 6, {66, 6, 0, 0}},  // no debit account: no debit or credit
        {"N", 'I', 2.5, {62.5, 6, 0, 0}},
    };
    with_option([&] {
        for (const gl_case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.code << " " << c.letter);
            char code[4];
            std::snprintf(code, sizeof code, "%s", c.code);
            const ponl_gl_values v = ponl_gl_row_values(code, 60, c.non_recov, c.letter, 2);
            EXPECT_DOUBLE_EQ(v.goods, c.expected.goods);
            EXPECT_DOUBLE_EQ(v.vat, c.expected.vat);
            EXPECT_DOUBLE_EQ(v.debit, c.expected.debit);
            EXPECT_DOUBLE_EQ(v.credit, c.expected.credit);
        }
    });
}

void stored(const char* line, int sequence, const char* account, double value, double non_recov, double recov) {
    char key[30];
    ponl_key('O', line, sequence, key);
    ponlcode_row row{};
    ponlcode_ext x{};
    field_set(row.coding_key, key);
    field_set(row.account, account);
    row.value = value;
    x.non_recov_vat = non_recov;
    x.recovvat = recov;
    FXMarkColumns(PONL_FILE, -1);
    ASSERT_TRUE(FileWritex(PONL_FILE, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << key;
}

TEST(NonRecoverableVat, StoredRecordsOnTheGlCodesScreen) {
    std::string transcript;
    with_option(
        [] {
            stored("PO0000010001", 0, "4000", 60, 6, 6);
            stored("PO0000010001", 1, "4100", 40, 4, 4);
            stored("PO0000010002", 0, "4200", 99, 9, 9);  // another line
            char prefix[30];
            ponl_key('O', "PO0000010001", 0, prefix);
            prefix[23] = '\0';
            EXPECT_DOUBLE_EQ(ponl_nonrec_vat_stored_total(prefix), 10);
            char code[4] = "S";
            EXPECT_EQ(ponl_vat_glcodes(code, nullptr, 2, prefix, PONL_GL_STORED), 1);
        },
        "F6\nF6\nENTER\nF7\nF7\nENTER\nF1\n", &transcript);
    for (const char* shown : {"4000", "66.00", "4100", "44.00", "NRV-DEBIT", "-4.00", "VAT-IN", "last_nl_code",
                              "first_nl_code"})
        EXPECT_NE(transcript.find(shown), std::string::npos) << shown << "\n" << transcript;
    EXPECT_EQ(transcript.find("4200"), std::string::npos) << transcript;
}

TEST(NonRecoverableVat, EditedOnInvoiceLinesOnlyShownOnOrders) {
    std::string transcript;
    with_option(
        [] {
            row_list invoice({{"4000", 60}, {"4100", 40}}, 5);
            EXPECT_EQ(ponl_nonrec_vat_screen(invoice.head(), 10, 'I', 2), -1);
            EXPECT_DOUBLE_EQ(invoice.rows[0].non_recov_vat, 3);
            EXPECT_DOUBLE_EQ(invoice.rows[1].non_recov_vat, 2.5);
            row_list left({{"4000", 60}}, 5);
            EXPECT_EQ(ponl_nonrec_vat_screen(left.head(), 10, 'I', 2), 0);
            EXPECT_DOUBLE_EQ(left.rows[0].non_recov_vat, 5);
            row_list order({{"4000", 60}, {"4100", 40}}, 1.5);
            EXPECT_EQ(ponl_nonrec_vat_screen(&order.rows[1], 10, 'O', 2), 0);
            EXPECT_DOUBLE_EQ(order.rows[0].non_recov_vat, 1.5);
        },
        "=3\nENTER\n=2.5\nF9\n=9\nF1\nF1\n", &transcript);
    EXPECT_NE(transcript.find("1.50"), std::string::npos) << transcript;
}

}  // namespace
