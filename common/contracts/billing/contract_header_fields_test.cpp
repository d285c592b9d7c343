// The header fields of a contract on a fixture form: which are entered,
// which only shown, and what the clerk types lands in the row.
#include "common/contracts/billing/contract_header_fields.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/services/services_test_support.h"

namespace {

// Each test works with company c1, the customers C1 and B1, and a small form of nine fields.
// RBContractHeaderFields reports many more than nine, so the counts checked below do not depend on
// a field being on the form.
class ContractHeaderFieldsTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        use_test_home({{"forms/rb/header_test.frm",
                        "form header_test title=\"Contract\"\n"
                        "  field contract_number -S15 1 2\n"
                        "  field customer S8 2 2\n"
                        "  field customer_name -S32 2 12\n"
                        "  field bill_to -S8 3 2\n"
                        "  field bill_to_name -S32 3 12\n"
                        "  field effective_from D8 4 2\n"
                        "  field description S40 5 2\n"
                        "  field effective_to D8 6 2\n"
                        "  field discount_percent S20 7 2\n"
                        "end\n"}});
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        auto customer = [](const char* code, const char* name) {
            // The row starts as 1302 zero bytes, so what is not filled in reads as blank or 0. The
            // sizes 9 and 33 leave room for 8 and 32 characters and the closing null.
            std::string r(1302, '\0');
            std::snprintf(r.data(), 9, "%s", code);
            std::snprintf(r.data() + 20, 33, "%s", name);
            return r;
        };
        put_rows("c1", "sl/slcust.m", {customer("C1", "Alpha Printing"), customer("B1", "Beta Billing")});
    }
};

// Builds a contract row in memory; SetUp writes no contract to file, so the tests depend on this
// row alone. A blank customer or bill-to leaves the first byte of its field null.
std::string header(const char* customer, const char* bill_to) {
    std::string r(433, '\0');
    // The key is padded with blanks to its 15 characters, and the null that ends it falls on byte
    // 15, just behind the key.
    std::snprintf(r.data(), 16, "%-15s", "K1");
    std::snprintf(r.data() + 88, 9, "%s", customer);
    std::snprintf(r.data() + 97, 9, "%s", bill_to);
    // The start is a four-byte day number. It is copied with memcpy because offset 106 is not a
    // multiple of four; the end at 110 stays 0.
    const std::int32_t start = 9000;
    std::memcpy(r.data() + 106, &start, sizeof start);
    return r;
}

// A new contract enters every field; an existing one with charges raised
// and a customer only shows the start and the customer; a stored status
// "T" leaves status and reason out as well.
TEST_F(ContractHeaderFieldsTest, WhichFieldsAreEntered) {
    const child_run run = in_process([] {
        open_company("c1");
        const app_context_scope app("rb", "header_test", 0);
        openform("header_test");
        rb_contract_texts texts{};
        std::string row = header("C1", "B1");
        // A new contract without a status gives 40 fields. The next call loses currency, start and
        // customer, which makes 37, and status "T" takes status and reason off as well, 35. With
        // keys_first the start and the customer are entered again but the currency is not, hence
        // 39.
        note("new", RBContractHeaderFields("header_test", 1, row.data(), &texts, "", 0, 0));
        note("raised", RBContractHeaderFields("header_test", 0, row.data(), &texts, "", 1, 0));
        note("terminated", RBContractHeaderFields("header_test", 0, row.data(), &texts, "T", 1, 0));
        note("keys_first", RBContractHeaderFields("header_test", 0, row.data(), &texts, "", 1, 1));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "new"), "40");
    EXPECT_EQ(child_value(run.out, "raised"), "37");
    EXPECT_EQ(child_value(run.out, "terminated"), "35");
    EXPECT_EQ(child_value(run.out, "keys_first"), "39");
    EXPECT_NE(run.transcript.find("effective_from = \"" + datconv(9000) + "\""), std::string::npos)
        << run.transcript;
}

// What the clerk types goes into the row: the date as its day number.
TEST_F(ContractHeaderFieldsTest, TypedFieldsLandInTheRow) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            const app_context_scope app("rb", "header_test", 0);
            openform("header_test");
            rb_contract_texts texts{};
            std::string row = header("", "");
            // The fields are bound to the memory of row and texts, so both must stay in place
            // until newget has returned, since that is when the typed text is written.
            RBContractHeaderFields("header_test", 1, row.data(), &texts, "", 0, 0);
            newget(1, 0);
            std::int32_t end = 0;
            std::memcpy(&end, row.data() + 110, sizeof end);
            note("customer", row.data() + 88);
            note("description", row.data() + 47);
            note("end", datconv(end));
            // Byte 404 is where the contract row keeps its currency. Nothing is typed for it, so
            // it must still be the null it began as.
            note("untouched", row.data() + 404);
        },
        "ENTER\n=C1\nENTER\n=Office printers\nENTER\n=31/12/27\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "customer"), "C1");
    EXPECT_EQ(child_value(run.out, "description"), "Office printers");
    EXPECT_EQ(child_value(run.out, "end"), "31/12/27");
    EXPECT_EQ(child_value(run.out, "untouched"), "");
}

// The key fields show the customer's and the bill-to's names; a missing
// bill-to answers 0.
TEST_F(ContractHeaderFieldsTest, KeyFieldsShowTheCustomerAndBillTo) {
    const child_run run = in_process([] {
        open_company("c1");
        const app_context_scope app("rb", "header_test", 0);
        openform("header_test");
        note("found", RBContractHeaderKeyFields("header_test", header("C1", "B1").c_str()));
        // ZZ is not among the customers written in SetUp while C1 is, so the 0 comes from the
        // bill-to alone.
        note("missing", RBContractHeaderKeyFields("header_test", header("C1", "ZZ").c_str()));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "found"), "1");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_NE(run.transcript.find("customer_name = \"Alpha Printing\""), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("bill_to_name = \"Beta Billing\""), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("contract_number = \"K1\""), std::string::npos) << run.transcript;
}

}  // namespace
