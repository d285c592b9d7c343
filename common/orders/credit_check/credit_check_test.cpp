#include "common/orders/credit_check/credit_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "tables/extensions_sales.h"
#include "tables/sales_ledger.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

slcust_row customer(const char* code, double limit, double orders = 0) {
    slcust_row r{};
    field_set(r.customer, code);
    r.credit_limit = limit;
    r.balance = orders;
    return r;
}

// An item of the account: outstanding and amount as given, dated (invoice
// and due date) days_ago days before today.
slitem_row item(const char* account, const char* reference, const char* type, double outstanding, long days_ago,
                const char* status = "O") {
    slitem_row r{};
    field_pad(r.account, sizeof r.account, account);
    field_pad(r.reference, sizeof r.reference, reference);
    field_set(r.item_type, type);
    field_set(r.status, status);
    const std::string date = datconv(today() - days_ago);
    field_set(r.item_date, date);
    field_set(r.due_date, date);
    r.currency_amount = outstanding;
    std::memcpy(reinterpret_cast<char*>(&r) + 72, &outstanding, sizeof outstanding);
    std::memcpy(reinterpret_cast<char*>(&r) + 80, &outstanding, sizeof outstanding);
    return r;
}

slitem_row undated(slitem_row r) {
    field_set(r.due_date, "");
    return r;
}

class CreditCheck : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"sl/slcust.m", "sl/slitem.m"}) clear_table(t);
        set_projects({});
        for (const char* k : {"OPSTATORD", "SLCREDCRN", "OPOUTORD", "SLCRCHECK"}) set_key(k, nullptr);
        set_key("SLCREDCCY", "UNCONVERTED");
        set_key("SLCREDDAYS", "30");
    }
};

// The answer of one check on the company opened afresh, as a program
// starts (the system keys it reads are kept for the company open).
int check(const char* customer_code, const char* statement, double amount, double* outstanding = nullptr,
          std::string* transcript = nullptr, const std::string& script = "ENTER\nENTER\n") {
    int answer = -100;
    double open = 0;
    const child_result r = in_process([&] { answer = sl_credit_check(customer_code, statement, amount, &open, 0); },
                                      script);
    if (outstanding) *outstanding = 0;
    if (transcript) *transcript = r.transcript;
    return answer;
}

TEST_F(CreditCheck, OverdueLimitAndCreditNotesGiveTheResultCode) {
    struct row {
        const char* what;
        std::vector<slitem_row> items;
        double amount;
        const char* crn_rule;
        int expected;
    };
    const std::vector<row> cases = {
        {"due 30 days ago is not overdue", {item("C1", "I1", "INV", 600, 30)}, 300, nullptr, 0},
        {"due 31 days ago is overdue", {item("C1", "I1", "INV", 600, 31)}, 300, nullptr, 2},
        {"over the limit", {item("C1", "I1", "INV", 600, 30)}, 500, nullptr, 1},
        {"over the limit beats overdue", {item("C1", "I1", "INV", 600, 31)}, 500, nullptr, 1},
        {"credit note cancels the overdue invoice",
         {item("C1", "I1", "INV", 600, 31), item("C1", "N1", "CRN", -600, 1)}, 0, "YES", 0},
        {"a smaller credit note leaves it overdue",
         {item("C1", "I1", "INV", 600, 31), item("C1", "N1", "CRN", -599.99, 1)}, 0, "YES", 2},
        {"credit notes count only with the switch",
         {item("C1", "I1", "INV", 600, 31), item("C1", "N1", "CRN", -600, 1)}, 0, nullptr, 2},
        {"closed items count nowhere", {item("C1", "I1", "INV", 5000, 90, "C")}, 300, nullptr, 0},
        {"another account's items do not count", {item("C10", "I1", "INV", 5000, 90)}, 300, nullptr, 0},
        {"an invoice without a due date has not fallen due", {undated(item("C1", "I1", "INV", 600, 90))}, 300,
         nullptr, 0},
    };
    for (const row& c : cases) {
        clear_table("sl/slitem.m");
        put_row("sl/slcust.m", customer("C1", 1000));
        put_row("sl/slcust.m", customer("C10", 1000));
        for (const slitem_row& i : c.items) put_row("sl/slitem.m", i);
        set_key("SLCREDCRN", c.crn_rule);
        EXPECT_EQ(check("C1", "", c.amount), c.expected) << c.what;
    }
}

TEST_F(CreditCheck, LimitMarkersAndMissingCustomers) {
    put_row("sl/slcust.m", customer("NEVER", -2.0));
    put_row("sl/slcust.m", customer("ALWAYS", -1.0));
    put_row("sl/slcust.m", customer("NOLIMIT", 0));
    for (const char* a : {"NEVER", "ALWAYS", "NOLIMIT"}) put_row("sl/slitem.m", item(a, "I1", "INV", 100000, 400));
    EXPECT_EQ(check("NEVER", "", 1e9), 0);
    EXPECT_EQ(check("ALWAYS", "", 0), -1);
    EXPECT_EQ(check("NOLIMIT", "", 1e9), 2) << "a zero limit never gives 1";
    std::string transcript;
    EXPECT_EQ(check("GHOST", "", 1, nullptr, &transcript), 99);
    EXPECT_NE(transcript.find("POPUP no_customer"), std::string::npos) << transcript;
}

TEST_F(CreditCheck, StatementCustomerIsCheckedWithOpstatord) {
    put_row("sl/slcust.m", customer("ORDER", 1000));
    put_row("sl/slcust.m", customer("STMT", 100));
    set_key("OPSTATORD", "YES");
    std::string transcript;
    EXPECT_EQ(check("ORDER", "STMT", 500, nullptr, &transcript), 1) << "the statement customer's limit holds";
    EXPECT_EQ(check("ORDER", "", 500, nullptr, &transcript), 0);
    EXPECT_EQ(transcript.find("POPUP"), std::string::npos) << "a blank statement customer asks nothing\n" << transcript;
    EXPECT_EQ(check("ORDER", "GONE", 500, nullptr, &transcript), 0);
    EXPECT_NE(transcript.find("POPUP no_stat_cust"), std::string::npos) << transcript;
    set_key("OPSTATORD", nullptr);
    EXPECT_EQ(check("ORDER", "STMT", 500), 0) << "without the key the order's customer is checked";
}

TEST_F(CreditCheck, OutstandingOrdersCountWithOpoutordLessTheDeduction) {
    put_row("sl/slcust.m", customer("C1", 1000, 700));
    put_row("sl/slitem.m", item("C1", "I1", "INV", 200, 1));
    EXPECT_EQ(check("C1", "", 300), 0);
    set_key("OPOUTORD", "YES");
    EXPECT_EQ(check("C1", "", 300), 1);
    int answer = -100;
    const child_result r = in_process([&] {
        double open = -1;
        answer = sl_credit_check("C1", "", 300, &open, 400);
        EXPECT_EQ(answer, 0);
        EXPECT_DOUBLE_EQ(open, 200);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(CreditCheck, LimitInCustomerCurrencyIsConvertedOrLeftWhenNoRate) {
    slcust_row c = customer("USD1", 1000);
    field_set(c.currency, "ZZZ");
    put_row("sl/slcust.m", c);
    put_row("sl/slitem.m", item("USD1", "I1", "INV", 900, 1));
    set_key("SLCREDCCY", "LOCAL");
    std::string transcript;
    EXPECT_EQ(check("USD1", "", 50, nullptr, &transcript), 0);
    EXPECT_NE(transcript.find("POPUP rate_missing"), std::string::npos) << transcript;
    EXPECT_EQ(check("USD1", "", 150, nullptr, &transcript), 1);
}

TEST_F(CreditCheck, CompensationItemsFollowTheCustomersRule) {
    set_projects({"DA0417"});
    clear_table("sl/slcustc.m");
    struct row {
        char rule;
        double amount;
        double outstanding;
        int expected;
    };
    // Limit 1000, a current invoice of 900, a compensation item dated 90
    // days ago and a new amount of 50.
    const std::vector<row> cases = {
        {'n', -200, -200, 0},  // skipped: neither counted nor aged
        {'y', -200, -200, 1},  // counts 200 with its sign reversed
        {'c', 300, 300, 0},    // 'c' skips an amount above 0
        {'c', -200, -200, 1},  // and counts a negative one reversed
        {'d', 10, -20, 0},     // 'd' skips an outstanding below 0
        {'d', 10, 20, 2},      // otherwise it counts and is aged
    };
    for (const row& c : cases) {
        clear_table("sl/slitem.m");
        put_row("sl/slcust.m", customer("C1", 1000));
        slcustc_row x{};
        field_pad(x.base_key, sizeof x.base_key, "C1");
        x.cop_credit_check[0] = c.rule;
        put_row("sl/slcustc.m", x);
        put_row("sl/slitem.m", item("C1", "I1", "INV", 900, 1));
        slitem_row cop = item("C1", "P1", "COP", c.outstanding, 90);
        cop.currency_amount = c.amount;
        put_row("sl/slitem.m", cop);
        EXPECT_EQ(check("C1", "", 50), c.expected) << c.rule << " " << c.amount << " " << c.outstanding;
    }
}

TEST_F(CreditCheck, OldestOverdueKeeperKeepsTheEarliestItem) {
    long date = 0;
    char reference[11] = "x";
    sl_credit_oldest_overdue(0, nullptr, nullptr);
    sl_credit_oldest_overdue(1, &date, reference);
    EXPECT_EQ(date, 0);
    EXPECT_STREQ(reference, "");
    for (auto [day, ref] : std::vector<std::pair<long, const char*>>{{500, "B"}, {400, "A"}, {450, "C"}}) {
        long d = day;
        sl_credit_oldest_overdue(2, &d, const_cast<char*>(ref));
    }
    sl_credit_oldest_overdue(1, &date, reference);
    EXPECT_EQ(date, 400);
    EXPECT_EQ(rtrim(reference), "A");
}

}  // namespace
