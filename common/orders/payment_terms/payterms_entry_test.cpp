// The terms entry of a sales order run through the screen driver on a
// temporary company, with the sales-ledger methods and with the letters
// module's categories: what F9 stores and where each refusal puts the
// cursor.
#include "common/orders/payment_terms/payterms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

using common_test::in_process;
using common_test::put_row;

// Set up during static initialisation, before a test runs. run_entry later uses its root directory
// to hand the result of an entry back to the test.
const auto* env = temp_company();

// The rows go under method CH, the one most sales-ledger tests type or accept. The sequence is a
// three-digit text, so key order and term order agree.
void sl_terms(const char* seq, const char* terms, double apport) {
    payment_test::put_sl_term("CH", seq, terms, apport, "Three months");
}

// Stores one term of category BILL for class CLASS1 and sales type S1, the same pair header_of
// puts in the header. A row with another class or type would not belong to the headers used here.
void cm_terms(const char* seq, const char* terms, double apport, const char* type) {
    cmpayt_row r{};
    std::memcpy(r.category, "BILL", 4);
    // memcpy copies exactly eight characters, both trailing blanks included, and no terminator.
    // The fields filled by snprintf below are cut to their size and end in a zero instead.
    std::memcpy(r.terms_class, "CLASS1  ", 8);
    std::memcpy(r.sales_type, "S1", 2);
    std::snprintf(r.sequence, sizeof r.sequence, "%s", seq);
    std::snprintf(r.terms, sizeof r.terms, "%s", terms);
    r.apportion = apport;
    std::snprintf(r.payment_type, sizeof r.payment_type, "%s", type);
    std::snprintf(r.status, sizeof r.status, "A");
    std::snprintf(r.description, sizeof r.description, "Bills");
    put_row("cm/cmpayt.m", r);
}

// The order's rows: "terms/apportionment" per term, in key order.
std::vector<std::string> order_rows(const char* order) {
    std::vector<std::string> out;
    const int h = dbi_open("op/oplttrm.m", 0, 0, 0);
    // A table that cannot be opened gives the same empty list as an order without terms.
    if (h < 0) return out;
    char key[32] = {}, want[32] = {};
    // The order number is padded to its full ten characters, so "ORD1" becomes "ORD1" and six
    // blanks. Without the padding the comparison in the loop would not match the stored field.
    std::snprintf(want, sizeof want, "%-10.10s", order);
    std::memcpy(key, want, sizeof key);
    // Only positions the file: no buffer is passed and the result is not looked at, because the
    // key holds the order number without a sequence. The DBI_NEXT reads below fetch the rows.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    oplttrm_row r{};
    // Ends at the end of the file or at the first row of another order, whichever comes first. The
    // comparison uses want, since key is handed to each read.
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::memcmp(r.order_number, want, 10) == 0) {
        char text[40];
        // The terms are printed as stored, blanks included: a letters term 79 comes out as "001:79
        // /50.00", while the sales-ledger term 30 gives "001:30/33.33".
        std::snprintf(text, sizeof text, "%s:%s/%.2f", r.sequence, r.terms, r.apportion);
        out.emplace_back(text);
    }
    dbi_close(h, 0);
    return out;
}

// Everything but method, class and sales type stays zero. The method is the one the screen starts
// with; a script can still type another over it before F9.
payterms_header header_of(const char* method) {
    payterms_header h{};
    std::snprintf(h.method, sizeof h.method, "%s", method);
    std::snprintf(h.terms_class, sizeof h.terms_class, "CLASS1");
    std::snprintf(h.sales_type, sizeof h.sales_type, "S1");
    return h;
}

// Runs the entry of order ORD1 (on file, header method) under script; the
// result and the transcript.
struct entry_run {
    // In these tests -1 is an entry accepted with F9 and 0 one left with F1. A zero here is
    // therefore an outcome of its own, to be read together with status and transcript.
    int result = 0;
    std::string transcript;
    int status = 0;
};

entry_run run_entry(const char* method, const std::string& script, const char* order = "ORD1") {
    entry_run out;
    const auto r = in_process(
        [&] {
            payterms_header h = header_of(method);
            slcust_row customer{};
            slcust_x customer_x{};
            const int result = payterms_entry(PAYDET_ORDER_FILE, order, 1, &h, &customer, &customer_x, "01/04/09",
                                              0, 0);
            // The result travels through a file, so the caller does not depend on the lambda
            // sharing its memory. Mode "w" replaces the number left by the run before.
            std::FILE* f = std::fopen((env->root() / "entry_result").c_str(), "w");
            std::fprintf(f, "%d", result);
            std::fclose(f);
        },
        script);
    out.status = r.status;
    out.transcript = r.transcript;
    out.result = std::atoi(common_test::slurp(env->root() / "entry_result").c_str());
    return out;
}

// Method CH with three terms of 33.33, 33.33 and 33.34, exactly 100.00 together. The 3 given to
// the method is the count that wrong_number_terms later quotes.
struct SalesLedgerTerms : ::testing::Test {
    void SetUp() override {
        // No projects are active, which gives the payment_details page with terms and
        // apportionment per row. LetterTerms sets DA0417 and gets pay_dets_417 instead, so the
        // setting must not carry over between tests.
        common_test::set_projects({});
        common_test::clear_table("op/oplttrm.m");
        common_test::clear_table("sl/slpayt.m");
        payment_test::put_sl_method("CH", 3, "Cheque");
        sl_terms("001", "30", 33.33);
        sl_terms("002", "60", 33.33);
        sl_terms("003", "90", 33.34);
    }
};

// The header is accepted as it stands (F9); the page keys follow.
const char* const ACCEPT_HEADER = "F9\n";

TEST_F(SalesLedgerTerms, EvenApportionmentsAreStoredAndAnUnevenTotalIsRefused) {
    // In a script "=30" types into the current field and ENTER moves on, here from terms to
    // apportionment and then to the next row. The last F9 stores the page.
    const auto ok = run_entry("CH", std::string(ACCEPT_HEADER) +
                                        "=30\nENTER\n=33.33\nENTER\n=60\nENTER\n=33.33\nENTER\n=90\nENTER\n=33.34\nF9\n");
    EXPECT_EQ(ok.status, 0) << ok.transcript;
    EXPECT_EQ(ok.result, -1) << ok.transcript;
    EXPECT_EQ(order_rows("ORD1"), (std::vector<std::string>{"001:30/33.33", "002:60/33.33", "003:90/33.34"}));

    common_test::clear_table("op/oplttrm.m");
    // Three times 33.33 makes 99.99, one cent short of 100. After the refusal ENTER answers the
    // pop-up, the first F1 leaves the terms and the second the header.
    const auto bad = run_entry("CH", std::string(ACCEPT_HEADER) +
                                         "=30\nENTER\n=33.33\nENTER\n=60\nENTER\n=33.33\nENTER\n=90\nENTER\n=33.33\n"
                                         "F9\nENTER\nF1\nF1\n");
    EXPECT_EQ(bad.status, 0) << bad.transcript;
    EXPECT_EQ(bad.result, 0);
    EXPECT_NE(bad.transcript.find("POPUP total_apport (\"99.99\")"), std::string::npos) << bad.transcript;
    EXPECT_TRUE(order_rows("ORD1").empty());
}

// Each refused page: the pop-up and the field the cursor goes back to.
TEST_F(SalesLedgerTerms, EachRefusalPutsTheCursorOnItsField) {
    struct refusal {
        const char* page;
        const char* popup;
        const char* field;
    };
    // A gap is reported on the row after it: rows 1 and 3 filled gives terms[3]. A half-filled row
    // points at its blank half. One row of 100 has the right total, yet F6 wants a full page and
    // F9 wants the three terms of CH. 120 is refused on the apportionment itself.
    const refusal cases[] = {
        {"=30\nENTER\n=50\nENTER\nENTER\nENTER\n=90\nENTER\n=50\nF9\n", "POPUP blanks_in_input", "terms[3]"},
        {"=30\nENTER\nENTER\n=60\nENTER\n=50\nF9\n", "POPUP uneven_entries", "apport[1]"},
        {"ENTER\n=50\nF9\n", "POPUP uneven_entries", "terms[1]"},
        {"=30\nENTER\n=100\nF6\n", "POPUP page_not_full", "terms[1]"},
        {"=30\nENTER\n=100\nF9\n", "POPUP wrong_number_terms (\"3\")", "terms[1]"},
        {"=30\nENTER\n=120\nF9\n", "POPUP invalid_apport", "apport[1]"},
    };
    for (const refusal& c : cases) {
        // Each case has to start from an order without terms; rows left by an earlier case would
        // appear on the page and change what the script types over.
        common_test::clear_table("op/oplttrm.m");
        const auto r = run_entry("CH", std::string(ACCEPT_HEADER) + c.page + "ENTER\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << c.popup << "\n" << r.transcript;
        const size_t at = r.transcript.find(c.popup);
        ASSERT_NE(at, std::string::npos) << c.popup << "\n" << r.transcript;
        // The search starts at the pop-up, because the same fields were also read before it. The
        // first read afterwards shows where the cursor went.
        const size_t read = r.transcript.find("READ payment_details.", at);
        ASSERT_NE(read, std::string::npos) << r.transcript;
        // 21 is the length of "READ payment_details.", so the comparison starts at the field name.
        // Renaming the form means changing this number as well.
        EXPECT_EQ(r.transcript.compare(read + 21, std::strlen(c.field), c.field), 0)
            << c.popup << ": " << r.transcript.substr(read, 60);
        EXPECT_TRUE(order_rows("ORD1").empty());
    }
}

TEST_F(SalesLedgerTerms, ABlankMethodErasesTheTermsAndF1AfterAChangeRestoresThem) {
    sl_terms("001", "30", 33.33);
    // Terms stored first.
    auto r = run_entry("CH", std::string(ACCEPT_HEADER) +
                                 "=30\nENTER\n=33.33\nENTER\n=60\nENTER\n=33.33\nENTER\n=90\nENTER\n=33.34\nF9\n");
    // The restore below can only be shown if three rows are there to be restored, so the test
    // stops here otherwise.
    ASSERT_EQ(order_rows("ORD1").size(), 3u) << r.transcript;
    // Another method (same terms code of class and type) rebuilds the rows,
    // F1 in the terms puts the stored ones back.
    payment_test::put_sl_method("BT", 1);
    payment_test::put_sl_term("BT", "001", "10", 100);
    // F9 accepts BT and opens the terms built from its single row of 10/100. The first F1 leaves
    // them unsaved, the second leaves the header, hence result 0 and the three CH rows again.
    r = run_entry("CH", "=BT\nF9\nF1\nF1\n");
    EXPECT_EQ(r.result, 0) << r.transcript;
    EXPECT_EQ(order_rows("ORD1"), (std::vector<std::string>{"001:30/33.33", "002:60/33.33", "003:90/33.34"}))
        << r.transcript;
    // A blank method is accepted and leaves no terms.
    r = run_entry("CH", "=\nF9\n");
    EXPECT_EQ(r.result, -1) << r.transcript;
    EXPECT_TRUE(order_rows("ORD1").empty());
}

// A row held by another user: the replacement fails as a whole, the
// clerk is told and the stored terms stay as they were.
TEST_F(SalesLedgerTerms, TermsThatCannotBeReplacedWholeStayAsTheyWere) {
    const std::string three = "=30\nENTER\n=33.33\nENTER\n=60\nENTER\n=33.33\nENTER\n=90\nENTER\n=33.34\nF9\n";
    ASSERT_EQ(run_entry("CH", std::string(ACCEPT_HEADER) + three).result, -1);
    const std::vector<std::string> stored{"001:30/33.33", "002:60/33.33", "003:90/33.34"};
    ASSERT_EQ(order_rows("ORD1"), stored);
    entry_run r;
    // The lock is on the second row, while the script changes only the first, from 30 to 10. If
    // the replacement were done row by row without undoing, 001 would be left changed or missing.
    // The key is the ten-character order number followed by the sequence.
    common_test::with_row_locked("op/oplttrm.m", "ORD1      002", [&] {
        r = run_entry("CH", std::string(ACCEPT_HEADER) + "=10\nF9\nENTER\nF1\n");
    });
    EXPECT_EQ(r.result, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP terms_not_saved"), std::string::npos) << r.transcript;
    // Read after with_row_locked has returned, so the check compares all three rows with the lock
    // out of the way.
    EXPECT_EQ(order_rows("ORD1"), stored);
}

TEST_F(SalesLedgerTerms, AnUnknownMethodIsRefusedOnItsField) {
    const auto r = run_entry("CH", "=ZZ\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.result, 0);
    const size_t at = r.transcript.find("POPUP method_not_on_file");
    ASSERT_NE(at, std::string::npos) << r.transcript;
    // Searching from the pop-up onwards matters here, as the method field was already read when ZZ
    // was typed.
    EXPECT_NE(r.transcript.find("READ payment_details.method", at), std::string::npos) << r.transcript;
}

// With the letters module: a page of 5 terms of seven fields.
struct LetterTerms : ::testing::Test {
    void SetUp() override {
        common_test::clear_table("op/oplttrm.m");
        common_test::clear_table("op/oplttrc.m");
        common_test::clear_table("cm/cmpayt.m");
        cmpaycat_row c{};
        std::snprintf(c.category, sizeof c.category, "BILL");
        std::snprintf(c.description, sizeof c.description, "Bills of exchange");
        std::snprintf(c.uses_terms, sizeof c.uses_terms, "Y");
        // Rule D makes the page ask for a month and a day per term.
        // TwoBalanceTermsOverTwoPagesAreRefused overwrites the category with rule B, where one
        // number takes their place.
        std::snprintf(c.due_rule, sizeof c.due_rule, "D");
        c.instalments = 2;
        put_row("cm/cmpaycat.m", c);
        cmpaytyp_row t{};
        std::snprintf(t.pay_type, sizeof t.pay_type, "LC");
        std::snprintf(t.description, sizeof t.description, "Letter");
        put_row("cm/cmpaytyp.m", t);
        // A type for the purchase ledger only.
        std::snprintf(t.pay_type, sizeof t.pay_type, "PL");
        put_row("cm/cmpaytyp.m", t);
        cmptypex_row x{};
        std::snprintf(x.base_key, sizeof x.base_key, "PL");
        std::snprintf(x.ledger, sizeof x.ledger, "P");
        put_row("cm/cmptypex.m", x);
        cm_terms("001", "79", 50, "LC");
        cm_terms("002", "", 0, "LC");
    }
};

// Month, day, apport, amount, balance, type, status per row.
TEST_F(LetterTerms, MonthAndDayAreStoredAsOneNumberAndEachRefusalNamesItsField) {
    // Switches the entry to the pay_dets_417 page, whose name the cursor check below looks for.
    common_test::set_projects({"DA0417"});
    struct refusal {
        const char* page;
        const char* popup;
        const char* field;
    };
    // Blank fields are passed with a bare ENTER, so the number of ENTERs decides which field a
    // value lands in. In the second case 50 is the apportionment and 10 the amount, and a term may
    // have only one of them. In the third, row 1 is the balance but row 2 follows it. ZZ is not on
    // file at all, while PL is on file for the wrong ledger.
    const refusal cases[] = {
        {"=31\n", "POPUP bad_month", "month[1]"},
        {"=2\nENTER\n=15\nENTER\n=50\nENTER\n=10\n", "POPUP one_type_only", "apport[1]"},
        {"=2\nENTER\n=15\nENTER\nENTER\nENTER\n=B\nENTER\n=LC\nENTER\n=A\nENTER\n=3\nENTER\n=1\nENTER\n=50\n",
         "POPUP bal_not_last_term", "balance_ind[1]"},
        {"=2\nENTER\n=15\nENTER\n=50\nENTER\nENTER\nENTER\n=LC\nENTER\n=X\n", "POPUP invalid_status",
         "status_ind[1]"},
        {"=2\nENTER\n=40\nENTER\n=50\n", "POPUP bad_day", "day[1]"},
        {"=2\nENTER\nENTER\n=50\n", "POPUP missing_entries", "day[1]"},
        {"=2\nENTER\n=15\nENTER\n=50\nENTER\nENTER\nENTER\nENTER\n=A\n", "POPUP pay_type_empty",
         "payment_type[1]"},
        {"=2\nENTER\n=15\nENTER\n=50\nENTER\nENTER\nENTER\n=ZZ\nENTER\n=A\n", "POPUP pay_type_invalid",
         "payment_type[1]"},
        {"=2\nENTER\n=15\nENTER\n=50\nENTER\nENTER\nENTER\n=PL\nENTER\n=A\n",
         "POPUP invalid_term_ledger (\"R\")", "payment_type[1]"},
        {"=2\nENTER\n=15\nENTER\nENTER\nENTER\n=X\nENTER\n=LC\nENTER\n=A\n", "POPUP invalid_bal_ind",
         "balance_ind[1]"},
    };
    for (const refusal& c : cases) {
        common_test::clear_table("op/oplttrm.m");
        const std::string page = c.page;
        // Month 31 needs the rest of its row to reach the month check.
        const std::string full = page == "=31\n" ? "=31\nENTER\n=1\nENTER\n=50\n" : page;
        const auto r = run_entry("BILL", std::string(ACCEPT_HEADER) + full + "F9\nENTER\nF1\nF1\n");
        const size_t at = r.transcript.find(c.popup);
        ASSERT_NE(at, std::string::npos) << c.popup << "\n" << r.transcript;
        const size_t read = r.transcript.find("READ pay_dets_417.", at);
        ASSERT_NE(read, std::string::npos) << r.transcript;
        // 18 is the length of "READ pay_dets_417.", the counterpart of the 21 used for the
        // payment_details form.
        EXPECT_EQ(r.transcript.compare(read + 18, std::strlen(c.field), c.field), 0)
            << c.popup << ": " << r.transcript.substr(read, 60);
    }
    // Two balance rows on one page; then an accepted page: month 2 day 15
    // stored as 79.
    common_test::clear_table("op/oplttrm.m");
    // Both rows carry B. The first is followed by another term on the same page, so the refusal is
    // bal_not_last_term and not the one for a second balance.
    auto r = run_entry("BILL", std::string(ACCEPT_HEADER) +
                                   "=2\nENTER\n=15\nENTER\nENTER\nENTER\n=B\nENTER\n=LC\nENTER\n=A\nENTER\n"
                                   "=3\nENTER\n=1\nENTER\nENTER\nENTER\n=B\nENTER\n=LC\nENTER\n=A\nF9\n"
                                   "ENTER\nF1\nF1\n");
    EXPECT_NE(r.transcript.find("POPUP bal_not_last_term"), std::string::npos) << r.transcript;
    r = run_entry("BILL", std::string(ACCEPT_HEADER) +
                              "=2\nENTER\n=15\nENTER\n=50\nENTER\nENTER\nENTER\n=LC\nENTER\n=A\nENTER\n"
                              "=3\nENTER\n=1\nENTER\n=50\nENTER\nENTER\nENTER\n=LC\nENTER\n=U\nF9\n");
    EXPECT_EQ(r.result, -1) << r.transcript;
    // Both stored numbers equal month times 32 plus day: 2 * 32 + 15 = 79 and 3 * 32 + 1 = 97.
    // Status U on the second row is accepted as well as A.
    EXPECT_EQ(order_rows("ORD1"), (std::vector<std::string>{"001:79 /50.00", "002:97 /50.00"})) << r.transcript;
}

// A balance term on the last row of a page passes there; a second one on
// the next page is refused on F9 as a second balance.
TEST_F(LetterTerms, TwoBalanceTermsOverTwoPagesAreRefused) {
    common_test::set_projects({"DA0417"});
    cmpaycat_row c{};
    std::snprintf(c.category, sizeof c.category, "BILL");
    std::snprintf(c.uses_terms, sizeof c.uses_terms, "Y");
    std::snprintf(c.due_rule, sizeof c.due_rule, "B");
    // Six terms are needed to get past the first page, which holds five.
    c.instalments = 6;
    put_row("cm/cmpaycat.m", c);
    std::string page1;
    // Four terms of 30, 60, 90 and 120 at 20 each, 80 together; the fifth row takes the balance.
    // It also fills the page, which F6 requires before it turns to the next one.
    for (int i = 0; i < 4; ++i) page1 += "=" + std::to_string(30 * (i + 1)) + "\nENTER\n=20\nENTER\nENTER\nENTER\n=LC\nENTER\n=A\nENTER\n";
    page1 += "=150\nENTER\nENTER\nENTER\n=B\nENTER\n=LC\nENTER\n=A\nF6\n";
    const std::string page2 = "=180\nENTER\nENTER\nENTER\n=B\nENTER\n=LC\nENTER\n=A\nF9\n";
    const auto r = run_entry("BILL", std::string(ACCEPT_HEADER) + page1 + page2 + "ENTER\nF1\nF1\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.transcript.find("POPUP use_one_bal_ind"), std::string::npos) << r.transcript;
    // The first B is the last row of its own page, so the check made per page must stay silent and
    // only the one over all terms may refuse.
    EXPECT_EQ(r.transcript.find("POPUP bal_not_last_term"), std::string::npos) << r.transcript;
    EXPECT_TRUE(order_rows("ORD1").empty());
}

}  // namespace

namespace {

// The rows of service contract CON1: "detail:method/terms/apport" each.
std::vector<std::string> contract_rows() {
    std::vector<std::string> out;
    const int h = dbi_open("sb/sbcservp.m", 0, 0, 0);
    if (h < 0) return out;
    char key[48] = {};
    std::snprintf(key, sizeof key, "%-30.30s", "CON1");
    // Copied before the reads, because key is passed to each of them. The length of 30 is given
    // explicitly, here and in the loop, so the padded contract number is compared in full.
    const std::string want(key, 30);
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    sbcservp_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::string(r.contract, 30) == want) {
        char text[64];
        std::snprintf(text, sizeof text, "%s:%s/%s/%.2f", r.detail, r.method, r.terms, r.apportion);
        out.emplace_back(text);
    }
    dbi_close(h, 0);
    return out;
}

struct ContractTerms : SalesLedgerTerms {
    void SetUp() override {
        // An override replaces the base SetUp, so it has to be called by name. Without it the CH
        // method and its three terms would be missing and no rows could be built.
        SalesLedgerTerms::SetUp();
        common_test::clear_table("sb/sbcservp.m");
    }
};

// A contract without rows is new: its rows are built from the terms of the
// header, shown for change, and carry the header on every row.
TEST_F(ContractTerms, ANewContractTakesTheTermsOfItsHeaderOnEveryRow) {
    // After F9 on the header the cursor stands on terms[1], so "=45" replaces the 30. The
    // apportionments are untouched and still add up to 100, which lets the second F9 store the
    // rows.
    auto r = in_process(
        [] {
            payterms_header h = header_of("CH");
            EXPECT_EQ(payterms_entry(PAYDET_SERVICE_FILE, "CON1", 0, &h, nullptr, nullptr, "01/04/09", 0, 0), -1);
        },
        "F9\n=45\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("apport[3] = \" 33.34\""), std::string::npos) << r.transcript;
    EXPECT_EQ(contract_rows(), (std::vector<std::string>{"001:CH/45/33.33", "002:CH/60/33.33", "003:CH/90/33.34"}));
    // Shown only: the pages of the rows, nothing changed, F1 leaves.
    r = in_process(
        [] {
            // The header is passed in empty, so the 45 found in the transcript can only come from
            // the rows stored by the first run.
            payterms_header h{};
            EXPECT_EQ(payterms_entry(PAYDET_SERVICE_FILE, "CON1", 1, &h, nullptr, nullptr, "01/04/09", 1, 0), 0);
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("terms[1] = \"45\""), std::string::npos) << r.transcript;
    EXPECT_EQ(contract_rows().size(), 3u);
}

// F6 with a customer that has no method asks first; F1 there leaves the
// header as it was, F9 takes the customer's terms as the accepted header.
TEST_F(SalesLedgerTerms, DefaultTermsOfACustomerWithoutAMethodAreConfirmedFirst) {
    const auto r = in_process(
        [] {
            payterms_header h{};
            slcust_row customer{};
            slcust_x customer_x{};
            std::snprintf(customer.terms_class, sizeof customer.terms_class, "CLASS1");
            // The script goes round twice: F6 asks and F1 declines, then F6 asks again and F9
            // confirms. The entry ends with -1 although no method was chosen, and ORD9 gets no
            // terms.
            EXPECT_EQ(payterms_entry(PAYDET_ORDER_FILE, "ORD9", 1, &h, &customer, &customer_x, "01/04/09", 0, 0), -1);
            // Eight blanks, not CLASS1: the customer's class is not taken over when the customer
            // has no method.
            EXPECT_STREQ(h.terms_class, "        ");  // blank method: the header blanked
        },
        "F6\nF1\nF6\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM confirm_default"), std::string::npos) << r.transcript;
    EXPECT_TRUE(order_rows("ORD9").empty());
}

}  // namespace
