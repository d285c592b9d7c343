// Payment categories, terms, types and order letter terms on a temporary
// company: the iterators' wrap, the rewrite that compares base bytes only,
// the terms chooser, the ledger check by position and the category taken
// from the supplier.
#include "common/orders/payment_terms/payment_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers_cash.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "tables/common_browses.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/extensions_sales.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

using common_test::in_process;
using common_test::put_row;

// Initialised at namespace scope, so temp_company() has run before main starts any test.
const auto* env = temp_company();

// Stores one cmpayt.m line. The three key parts are copied at full width without a NUL, 4 + 8 + 2
// characters, which gives the 14-character terms code the iterators compare, for example
// "AAAACLASS1  S1". category must therefore point to at least 4 bytes; the other texts go through
// snprintf and are cut to their field.
void cm_line(const char* category, const char* seq, const char* type, const char* description = "Terms") {
    cmpayt_row r{};
    std::memcpy(r.category, category, 4);
    std::memcpy(r.terms_class, "CLASS1  ", 8);
    std::memcpy(r.sales_type, "S1", 2);
    std::snprintf(r.sequence, sizeof r.sequence, "%s", seq);
    std::snprintf(r.terms, sizeof r.terms, "30");
    r.apportion = 50;
    std::snprintf(r.payment_type, sizeof r.payment_type, "%s", type);
    std::snprintf(r.description, sizeof r.description, "%s", description);
    put_row("cm/cmpayt.m", r);
}

// Stores a payment type as two rows under the same code, the base row with the description and the
// extension row with the ledger. cm_paytype_ledger_ok judges by that ledger column; an empty
// ledger leaves the type open to any ledger.
void pay_type(const char* code, const char* ledger) {
    cmpaytyp_row t{};
    std::snprintf(t.pay_type, sizeof t.pay_type, "%s", code);
    std::snprintf(t.description, sizeof t.description, "Type %s", code);
    put_row("cm/cmpaytyp.m", t);
    cmptypex_row x{};
    std::snprintf(x.base_key, sizeof x.base_key, "%s", code);
    std::snprintf(x.ledger, sizeof x.ledger, "%s", ledger);
    put_row("cm/cmptypex.m", x);
}

// Switches the letters module on and empties the terms and order tables, because the tests below
// count lines or read by position. Categories, payment types and suppliers are not emptied here,
// so their rows stay for later tests; use new codes there, or clear the table in the test as the
// payment group test does.
struct PaymentTables : ::testing::Test {
    void SetUp() override {
        common_test::set_projects({"DA0417"});
        common_test::clear_table("cm/cmpayt.m");
        common_test::clear_table("op/oplttrm.m");
        common_test::clear_table("op/oplttrc.m");
    }
};

TEST_F(PaymentTables, IteratorsAtTheEndStartAgainAtTheFirstRow) {
    cm_line("AAAA", "001", "");
    cm_line("AAAA", "002", "");
    const auto r = in_process([] {
        cm_payterm_file(CM_OPEN, 0);
        cmpayt_row row{};
        std::vector<std::string> seen;
        while (cm_payterm_scan_detail(0, &row)) seen.emplace_back(row.sequence);
        // Checked straight after the loop, since the next table call replaces errcode.
        EXPECT_EQ(errcode, ENDFILE);
        EXPECT_EQ(seen, (std::vector<std::string>{"001", "002"}));
        // Without positioning, the next scan begins at the start again.
        ASSERT_TRUE(cm_payterm_scan_detail(0, &row));
        EXPECT_STREQ(row.sequence, "001");
        cm_payterm_file(CM_CLOSE, 0);
    });
    EXPECT_EQ(r.status, 0);
}

// The key read back is the order padded to 10 characters plus the 3-character sequence, "ORD1
// 001".
TEST_F(PaymentTables, ARewriteWithOnlyExtensionChangesWritesNothing) {
    const auto r = in_process([] {
        ASSERT_GE(oplttrm_file(CM_OPEN, 1), 0);
        oplttrm_row row{};
        std::memcpy(row.order_number, "ORD1      ", 10);
        std::snprintf(row.sequence, sizeof row.sequence, "001");
        std::snprintf(row.terms, sizeof row.terms, "30");
        row.apportion = 100;
        oplttrm_x x{};
        x.amount = 5;
        std::snprintf(x.payment_type, sizeof x.payment_type, "LC");
        ASSERT_TRUE(oplttrm_update(&row, &x, '1'));
        // Only the extension changes: the stored amount stays.
        x.amount = 99;
        // The answer is 1 although nothing is written, so a caller cannot tell a skipped rewrite
        // from a real one by the result.
        EXPECT_TRUE(oplttrm_update(&row, &x, '2'));
        oplttrm_row back{};
        oplttrm_x back_x{};
        ASSERT_TRUE(oplttrm_read("ORD1      001", 0, &back, &back_x));
        // The unary plus passes a copy of the value: EXPECT_EQ takes its arguments by reference,
        // and no reference to a field inside the row is formed this way.
        EXPECT_EQ(+back_x.amount, 5);
        // A base change is written.
        row.apportion = 40;
        // x.amount is still 99 in this call, but the check that follows looks at the base column
        // alone.
        EXPECT_TRUE(oplttrm_update(&row, &x, '2'));
        ASSERT_TRUE(oplttrm_read("ORD1      001", 0, &back, &back_x));
        EXPECT_EQ(+back.apportion, 40);
        oplttrm_file(CM_CLOSE, 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(PaymentTables, TheTermsChooserListsOneLinePerEntry) {
    // Three lines under one entry make the difference visible: with one row per entry, a single
    // DOWN moves from AAAA to BBBB; with one row per line it would stop at AAAA's second line and
    // F9 would choose AAAA.
    for (const char* seq : {"001", "002", "003"}) cm_line("AAAA", seq, "", "Three lines");
    cm_line("BBBB", "001", "", "One line");
    const auto r = in_process(
        [] {
            const int h = cm_payterm_file(CM_OPEN, 0);
            // Empty arguments start the chooser at the beginning of the table. The sizes are the
            // key parts of 4, 8 and 2 characters plus a NUL.
            char category[5] = "", terms_class[9] = "", sales_type[3] = "";
            EXPECT_EQ(cm_payterm_choose(h, category, terms_class, sales_type), 1);
            EXPECT_STREQ(category, "BBBB");
            EXPECT_STREQ(terms_class, "CLASS1  ");
            EXPECT_STREQ(sales_type, "S1");
            cm_payterm_file(CM_CLOSE, 0);
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t browse = r.transcript.find("BROWSE");
    ASSERT_NE(browse, std::string::npos) << r.transcript;
    // Keeps the transcript from the first BROWSE up to the first KEY after it, so that a list
    // drawn again after DOWN does not add to the count below.
    const std::string page = r.transcript.substr(browse, r.transcript.find("KEY", browse) - browse);
    size_t lines = 0;
    for (size_t at = page.find("AAAACLASS1"); at != std::string::npos; at = page.find("AAAACLASS1", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << page;
    EXPECT_NE(page.find("BBBBCLASS1"), std::string::npos) << page;
}

TEST_F(PaymentTables, TheLedgerCheckReadsByPositionPastTheEntry) {
    pay_type("RR", "R");
    pay_type("PP", "P");
    cm_line("AAAA", "001", "RR");
    cm_line("AAAA", "002", "RR");
    cm_line("AAAB", "001", "PP");  // the next entry's line, for ledger P only
    const auto r = in_process([] {
        // The lines in key order are AAAA 001 (RR), AAAA 002 (RR) and AAAB 001 (PP). A count of 2
        // sees types of ledger R and passes with -1; a count of 3 runs on into AAAB, meets PP of
        // ledger P and answers 0 with the pop-up that the scripted ENTER closes.
        EXPECT_EQ(cm_payterm_ledger_check("R", "AAAA", "CLASS1", "S1", 2), -1);
        EXPECT_EQ(cm_payterm_ledger_check("R", "AAAA", "CLASS1", "S1", 3), 0);
        EXPECT_EQ(cm_paytype_ledger_ok("PP", "R"), 0);
        // A type that is not on file does not count as a conflict; 0 needs a type that exists and
        // names another ledger.
        EXPECT_EQ(cm_paytype_ledger_ok("NONE", "R"), -1);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_term_ledger (\"R\")"), std::string::npos) << r.transcript;
}

TEST_F(PaymentTables, ABlankCategoryIsTakenFromTheSupplierFlaggedOrNot) {
    cmpaycat_row c{};
    std::snprintf(c.category, sizeof c.category, "BIL");
    std::snprintf(c.uses_terms, sizeof c.uses_terms, "Y");
    put_row("cm/cmpaycat.m", c);
    // The same struct is filled again and stored under a second key, which gives one category with
    // terms and one without.
    std::snprintf(c.category, sizeof c.category, "CSH");
    std::snprintf(c.uses_terms, sizeof c.uses_terms, "N");
    put_row("cm/cmpaycat.m", c);
    plsupp_row other{};
    std::snprintf(other.supplier, sizeof other.supplier, "SUP2");
    std::snprintf(other.payment_category, sizeof other.payment_category, "CSH");
    put_row("pl/plsupp.m", other);
    plsupp_row s{};
    std::snprintf(s.supplier, sizeof s.supplier, "SUP1");
    std::snprintf(s.payment_category, sizeof s.payment_category, "BIL");
    put_row("pl/plsupp.m", s);
    const auto r = in_process([] {
        char category[5] = "";
        EXPECT_EQ(cm_paycat_flagged(category, "SUP1", "AP"), -1);
        EXPECT_STREQ(category, "BIL");
        char unflagged[5] = "";
        EXPECT_EQ(cm_paycat_flagged(unflagged, "SUP2", "AP"), 0);
        EXPECT_STREQ(unflagged, "CSH");
        // A category that is already filled in is kept: SUP1 carries BIL, yet the answer 0 comes
        // from the N flag of CSH.
        char given[5] = "CSH";
        EXPECT_EQ(cm_paycat_flagged(given, "SUP1", "AP"), 0);
        EXPECT_STREQ(given, "CSH");
    });
    EXPECT_EQ(r.status, 0);
}

// A letters category is 4 characters: taken from the customer's extension
// or the supplier's row, it must be found whole on file (a category cut
// to "BE0" is not, and the account would take no letters).
TEST_F(PaymentTables, ABlankCategoryOfFourCharactersIsTakenWhole) {
    cmpaycat_row c{};
    for (const char* code : {"BE01", "PL01"}) {
        std::snprintf(c.category, sizeof c.category, "%s", code);
        std::snprintf(c.uses_terms, sizeof c.uses_terms, "Y");
        put_row("cm/cmpaycat.m", c);
    }
    slcust_row customer{};
    std::snprintf(customer.customer, sizeof customer.customer, "CUS4");
    put_row("sl/slcust.m", customer);
    slcustc_row customer_x{};
    field_pad(customer_x.base_key, sizeof customer_x.base_key, "CUS4");
    std::snprintf(customer_x.payment_category, sizeof customer_x.payment_category, "BE01");
    put_row("sl/slcustc.m", customer_x);
    plsupp_row supplier{};
    std::snprintf(supplier.supplier, sizeof supplier.supplier, "SUP4");
    // The supplier's 4 bytes hold the whole category, without a NUL.
    std::memcpy(supplier.payment_category, "PL01", 4);
    put_row("pl/plsupp.m", supplier);
    const auto r = in_process([] {
        const struct {
            const char* account;
            const char* ledger;
            const char* category;
        } cases[] = {
            {"CUS4", "AR", "BE01"},
            {"SUP4", "AP", "PL01"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.account);
            // The buffer is new for each case, because the account is consulted only while the
            // category is blank; a value left from the first case would be checked again in the
            // second.
            char category[5] = "";
            EXPECT_EQ(cm_paycat_flagged(category, c.account, c.ledger), -1);
            EXPECT_STREQ(category, c.category);
        }
    });
    EXPECT_EQ(r.status, 0);
}

// A plain TEST instead of the fixture, whose SetUp would switch the letters module on.
TEST(PaymentTypes, ReadFromTheLettersTablesAlsoWithoutTheLettersModule) {
    common_test::set_projects({});
    pay_type("LC", "");
    const auto r = in_process([] {
        ASSERT_GE(cm_paytype_file(CM_OPEN, 0), 0);
        cmpaytyp_row t{};
        EXPECT_TRUE(cm_paytype_read("LC", 0, &t));
        EXPECT_STREQ(t.description, "Type LC");
        // Closed first because cm_paytype_settings opens and closes cmpaytyp.m itself.
        cm_paytype_file(CM_CLOSE, 0);
        payment_type_settings s;
        EXPECT_EQ(cm_paytype_settings("NONE", &s), 0);
        EXPECT_STREQ(s.posting_class, "D");
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

// The default type of a supplier's payment group: the first flagged row of
// the group in the order of the group key; none for another group or a
// missing supplier.
TEST_F(PaymentTables, ASupplierTakesTheDefaultTypeOfItsPaymentGroup) {
    // The fixture leaves this table alone, and a flagged row from elsewhere in group 1 or 2 could
    // change the result.
    common_test::clear_table("cm/cmptypex2.m");
    auto group_row = [](const char* type, const char* group, const char* flag) {
        cmptypex2_row x{};
        std::snprintf(x.base_key, sizeof x.base_key, "%s", type);
        std::snprintf(x.payment_group, sizeof x.payment_group, "%s", group);
        std::snprintf(x.group_default, sizeof x.group_default, "%s", flag);
        put_row("cm/cmptypex2.m", x);
    };
    // AA comes first in group 1 but has no flag, BB is the first with "y", and CC shows that a
    // later flag does not replace it. Group 2 has a row but no flag, so its supplier gets an empty
    // text.
    group_row("AA", "1", "");
    group_row("BB", "1", "y");
    group_row("CC", "1", "y");
    group_row("DD", "2", "");
    auto supplier = [](const char* code, const char* group) {
        plsupp_row s{};
        std::snprintf(s.supplier, sizeof s.supplier, "%s", code);
        // The supplier's pay_type column holds the payment group, not a payment type; it is
        // matched with payment_group of the rows above.
        std::snprintf(s.pay_type, sizeof s.pay_type, "%s", group);
        put_row("pl/plsupp.m", s);
    };
    supplier("GRP1", "1");
    supplier("GRP2", "2");
    const auto r = in_process([] {
        EXPECT_EQ(cm_supplier_paytype("GRP1"), "BB");
        EXPECT_EQ(cm_supplier_paytype("GRP2"), "");
        EXPECT_EQ(cm_supplier_paytype("NOSUCH"), "");
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
