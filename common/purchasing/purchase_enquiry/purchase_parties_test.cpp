/*
 * Tests the supplier, rate, decimals and order lookups against a temporary company t1, with t2 and
 * t3 as further companies. The suite set-up writes currencies, rates and suppliers once, and each
 * test starts with POPLMULTI and the projects reset. Most calls run inside in_process, whose
 * script answers pop-ups and whose transcript shows which ones came up. The values are chosen to
 * differ by source, so a result also tells which table or key it came from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_enquiry/purchase_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/testing/second_company.h"
#include "tables/common_browses.h"
#include "tables/requisition_headers.h"

namespace {

using namespace common_test;

// Created while the program starts, ahead of the suite set-up that writes into t1.
TempCompanyEnvironment* const company = temp_company();

// A supplier of the current company, or of another one by its name.
void put_supplier(const char* code, const char* name, const char* currency, const char* other = nullptr) {
    // Zeroed first, so fields not set below hold NULs and not leftover bytes.
    plsupp_row s{};
    field_set(s.supplier, code);
    field_set(s.name, name);
    field_set(s.currency, currency);
    put_row((other ? db_company_dir(other) + "pl/plsupp.m" : std::string("pl/plsupp.m")).c_str(), s);
}

void put_requisition(const char* number, const char* supplier, const char* name, const char* reference) {
    poreq_row r{};
    char key[16];
    // Padded to 10 characters because po_enquiry_parties looks requisitions up that way: "R1" is
    // stored with eight blanks after it.
    std::snprintf(key, sizeof key, "%-10.10s", number);
    field_set(r.requisition_number, key);
    field_set(r.supplier_code, supplier);
    field_set(r.supplier_name, name);
    field_set(r.supplier_ref, reference);
    r.current_status = '5';
    put_row("po/poreq.m", r);
}

// The suppliers and currencies of the tests: the pound is the base
// currency; the classic currency tables with rates against it in March 2024.
class PurchaseParties : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Fixes today at 15 March 2024 before any date is asked for, so that the rates of 01/03/24
        // and 10/03/24 both count as earlier ones.
        setenv("VESTRA_TODAY", "20240315", 1);
        purchase_test::currencies_once();
        // The rate definition of the pound against the dollar as the rate
        // tables hold it without the conversion project, with decimals 3.
        currency_rec def{};
        // The ten characters go in as one unterminated run from the start of the record: GBP, 24,
        // USD and SP.
        std::memcpy(&def, "GBP24USDSP", 10);
        field_set(def.operator_, "*");
        field_set(def.frequency, "S");
        // Differs from the 2 decimals that the conversion project gives for the dollar, so a test
        // can tell which path answered.
        def.decimals = 3;
        currency_test::write_row("t1", "cencur.m", &def, sizeof def);
        cerate_row rate{};
        const std::string key = currency_test::rate_key({"GBP", "USD", "SP", 24, "01/03/24", "", 0.8});
        // The key text covers the first 20 bytes of the row, and the rate is then set on its own.
        std::memcpy(&rate, key.data(), 20);
        rate.rate = 0.8;
        currency_test::write_row("t1", "cerate.m", &rate, sizeof rate);
        // LOCALDEC is 4, which none of the currencies asked for has as its decimals, so a 4 shows
        // that the fallback was used.
        for (const auto& [k, v] : {std::pair{"PLYEAR", "24"}, {"PLCURRTYPE", "SP"}, {"BASECURR", "GBP"},
                                    {"PLPERIOD", "03"}, {"LOCALDEC", "4"}})
            set_key(k, v);
        put_supplier("SUSD", "Dollar Supplies", "USD");
        put_supplier("SJPY", "Yen Supplies", "JPY");
        put_supplier("SSEK", "Krona Supplies", "SEK");
        put_supplier("SLOCAL", "Local Supplies Limited", "");
        ASSERT_EQ(db_company_create("t2", "Second company"), 0) << dbi_errmsg();
        db_company_open("t1");
        // SOTHER is written to t2 alone while t1 is the company open; the POPLMULTI cases rest on
        // this split.
        put_supplier("SOTHER", "Other Company Supplier", "EUR", "t2");
    }
    void SetUp() override {
        // A null value removes the key, so a "YES" set by one test does not reach the next.
        set_key("POPLMULTI", nullptr);
        set_projects({});
    }
};

// SUSD is only in t1 and SOTHER only in t2, so turning POPLMULTI on for t2 swaps which of them is
// found. An empty company means the one open, hence SUSD in the last case.
TEST_F(PurchaseParties, SupplierOfACompany) {
    struct {
        const char* multi;
        const char* company;
        const char* supplier;
        int found;
        const char* name;
    } cases[] = {
        {nullptr, "t2", "SUSD", 1, "Dollar Supplies"},   // one supplier table for all companies
        {nullptr, "t2", "SOTHER", 0, ""},
        {"YES", "t2", "SOTHER", 1, "Other Company Supplier"},
        {"YES", "t2", "SUSD", 0, ""},
        {"YES", "", "SUSD", 1, "Dollar Supplies"},
    };
    for (const auto& c : cases) {
        set_key("POPLMULTI", c.multi);
        const child_result r = in_process([&c] {
            plsupp_row row{};
            EXPECT_EQ(supplier_for_company(c.company, c.supplier, &row), c.found);
            EXPECT_EQ(std::string(field_text(row.name)), c.name);
            // Asks again without a row, which must give the same answer through the function's own
            // scratch row.
            EXPECT_EQ(supplier_for_company(c.company, c.supplier, nullptr), c.found);
        });
        EXPECT_EQ(r.status, 0) << c.company << " " << c.supplier;
        // Even the cases that find nothing must stay silent, because their tables do open.
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    }
}

TEST_F(PurchaseParties, SupplierTableOfAMissingCompanyIsReported) {
    set_key("POPLMULTI", "YES");
    const child_result r = in_process(
        [] {
            // An arbitrary value that the ENTER answering the pop-up would overwrite if gotkey
            // were not restored.
            gotkey = 7;
            EXPECT_EQ(supplier_for_company("zz", "SUSD", nullptr), 0);
            EXPECT_EQ(gotkey, 7);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP no_supp_for_comp (\"zz\")"), std::string::npos) << r.transcript;
}

TEST_F(PurchaseParties, TodaysRateWithTheConversionProject) {
    set_projects({"DA0659"});
    const child_result r = in_process([] {
        rate_record rate{};
        EXPECT_EQ(currency_rate_for_company("", "EUR", &rate, nullptr), 1);
        EXPECT_DOUBLE_EQ(rate.rate, 1.17);  // the rate of 10/03/24, the last before today
        EXPECT_STREQ(rate.target, "EUR");
        EXPECT_STREQ(rate.source, "GBP");
        // The same rate still holds the euro from the call above, so the zero and empty text that
        // follow prove that a failed lookup clears it.
        EXPECT_EQ(currency_rate_for_company("", "SEK", &rate, nullptr), 0);
        EXPECT_DOUBLE_EQ(rate.rate, 0);
        EXPECT_STREQ(rate.target, "");
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(PurchaseParties, TodaysRateFromTheRateTables) {
    const child_result r = in_process(
        [] {
            current_rate_block block{};
            EXPECT_EQ(currency_rate_for_company("", "USD", nullptr, &block), 1);
            EXPECT_DOUBLE_EQ(block.rate, 0.8);
            EXPECT_EQ(block.decimals, 3);
            gotkey = 5;
            // block holds 0.8 from the dollar here, so the failure has to reset it to 0.
            EXPECT_EQ(currency_rate_for_company("", "SEK", nullptr, &block), 0);
            EXPECT_DOUBLE_EQ(block.rate, 0);
            EXPECT_EQ(gotkey, 5);
            // The base currency itself: rate 1, never a pop-up.
            EXPECT_EQ(currency_rate_for_company("", "", nullptr, &block), 1);
            EXPECT_DOUBLE_EQ(block.rate, 1);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP rate_missing (\"24\", \"SEK\", \"SP\")"), std::string::npos) << r.transcript;
    // The search starts just past the first rate_missing and must find no other pop-up of that
    // name, so the blank currency raised none.
    EXPECT_EQ(r.transcript.find("POPUP rate_missing", r.transcript.find("rate_missing") + 1), std::string::npos);
}

// Neighbouring cases name different suppliers, so the answer kept from one is not handed back for
// the next, even where the project is switched between them.
TEST_F(PurchaseParties, SupplierCurrencyDecimals) {
    struct {
        bool conversion;
        const char* supplier;
        int decimals;
    } cases[] = {
        {true, "SJPY", 0},    // the currency's own
        {true, "SUSD", 2},
        {true, "SLOCAL", 4},  // no currency: LOCALDEC
        {true, "NOBODY", 4},
        {true, "SSEK", 4},    // the krona has no rate against the pound today
        {false, "SUSD", 3},   // the decimals of the rate found
        {false, "SLOCAL", 4},
    };
    for (const auto& c : cases) {
        set_projects({});
        if (c.conversion) set_projects({"DA0659"});
        const child_result r =
            in_process([&c] { EXPECT_EQ(supplier_currency_decimals("", c.supplier), c.decimals) << c.supplier; },
                     "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.supplier;
    }
}

TEST_F(PurchaseParties, SupplierCurrencyDecimalsAreKeptForTheSameSupplier) {
    set_projects({"DA0659"});
    const child_result r = in_process([] {
        EXPECT_EQ(supplier_currency_decimals("", "SJPY"), 0);
        // The currency changes under the kept answer: a fresh read would give the dollar's 2,
        // while the kept one still gives 0.
        put_supplier("SJPY", "Yen Supplies", "USD");
        EXPECT_EQ(supplier_currency_decimals("", "SJPY"), 0);  // nothing read again
        // "t1" is the same open company as "", but the text differs from the one kept, so the
        // supplier is read again and now gives 2.
        EXPECT_EQ(supplier_currency_decimals("t1", "SJPY"), 2);  // another company asked
        EXPECT_EQ(supplier_currency_decimals("t1", "SUSD"), 2);
        // Puts the yen back for the tests that run after this one.
        put_supplier("SJPY", "Yen Supplies", "JPY");
    });
    EXPECT_EQ(r.status, 0);
}

// The kept answer is the company's: a second company opened in the same
// program answers for its own supplier of the same code, and the first,
// opened again, for its own again.
TEST_F(PurchaseParties, SupplierCurrencyDecimalsAreOfTheCompanyOpen) {
    // The company text and supplier code are the same in all three calls, so only the clearing on
    // opening a company can make the answers differ.
    EXPECT_EQ(supplier_currency_decimals("", "SLOCAL"), 4);
    // Not t2, which holds the other company's supplier of these tests.
    open_second_company("t3");
    // Written after t3 is set up, so that t3 answers 1 where t1 has 4.
    set_key("LOCALDEC", "1");
    put_supplier("SLOCAL", "Local Supplies of t3", "");
    ASSERT_EQ(db_company_open("t3"), 0) << dbi_errmsg();
    EXPECT_EQ(supplier_currency_decimals("", "SLOCAL"), 1);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(supplier_currency_decimals("", "SLOCAL"), 4);
}

// PO1 takes its details from requisition R1 although the order names SUSD. PO4 names a requisition
// that does not exist and so shows no supplier. PO3 has a supplier code without a supplier, which
// leaves the name as blanks.
TEST_F(PurchaseParties, PartiesOfAnOrderOrRequisition) {
    purchase_test::put_order("PO1", "SUSD", "Order one", "R1");
    purchase_test::put_order("PO2", "SUSD", "Our order two", "");
    purchase_test::put_order("PO3", "GONE", "Supplier gone", "");
    purchase_test::put_order("PO4", "SUSD", "Requisition gone", "RGONE");
    put_requisition("R1", "SJPY", "Name on the requisition", "Requisition ref");
    struct {
        const char* order;
        const char* given;
        const char* requisition;
        const char* supplier;
        const char* name;
        const char* reference;
    } cases[] = {
        {"PO1", "", "R1        ", "SJPY    ", "Name on the requisition         ", "Requisition ref     "},
        {"PO2", "", "", "SUSD    ", "Dollar Supplies                 ", "Our order two       "},
        {"PO3", "", "", "GONE    ", "                                ", "Supplier gone       "},
        {"PO4", "", "RGONE     ", "", "", ""},
        {"NOPE", "", "", "", "", ""},
        {"", "R1", "R1", "SJPY    ", "Name on the requisition         ", "Requisition ref     "},
        {"", "RX", "RX", "", "", ""},
    };
    const child_result r = in_process([&cases] {
        for (const auto& c : cases) {
            // The outputs start as "x" so that a text left untouched would be noticed; the empty
            // results show that they are cleared first.
            char requisition[11], supplier[9] = "x", name[33] = "x", reference[21] = "x";
            std::snprintf(requisition, sizeof requisition, "%s", c.given);
            po_enquiry_parties(c.order, requisition, supplier, name, reference);
            // A number taken from the order comes back padded to 10, while one given by the caller
            // stays as it was: "R1" remains two characters.
            EXPECT_STREQ(requisition, c.requisition) << c.order;
            EXPECT_STREQ(supplier, c.supplier) << c.order;
            EXPECT_STREQ(name, c.name) << c.order;
            EXPECT_STREQ(reference, c.reference) << c.order;
        }
        char name[33];
        // The name has 22 characters, so ten blanks follow to make 32.
        EXPECT_STREQ(supplier_name("SLOCAL", name), "Local Supplies Limited          ");
        EXPECT_STREQ(supplier_name("", name), "                                ");
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
