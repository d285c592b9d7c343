// Advance payments of sales orders on a temporary company, the screen
// under scripts: what is required, what the clerk may allocate, how the
// balances move on a first allocation and on an amendment, and a row held
// by another user.
#include "sales/order_advances/order_advances.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "tables/extensions_sales.h"
#include "tables/sales_ledger.h"
#include "tables/sales_order_advances.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* ACCOUNT = "C'001";  // a quote in the key selects only its rows
constexpr const char* OTHER = "C002";
constexpr const char* ORDER = "000123";

std::string opdir() { return key_value("OPFILESDD"); }
std::string sldir() { return key_value("SLFILESDD"); }

void customer(const char* account, double percentage) {
    slcust_row c{};
    field_set(c.customer, account);
    put_row((sldir() + "/slcust.m").c_str(), c);
    slcadv_row x{};
    char key[11];
    std::snprintf(key, sizeof key, "%-8.8s", account);
    field_set(x.base_key, key);
    x.min_adv_req = percentage;
    put_row((sldir() + "/slcadv.m").c_str(), x);
}

void advance(const char* account, const char* number, double balance) {
    opadvh_row r{};
    field_pad(r.account, 8, account);
    field_pad(r.advance_number, 10, number);
    field_pad(r.filler, 2, "");
    r.balance = balance;
    put_row((opdir() + "/opadvh.m").c_str(), r);
}

void allocation(const char* account, const char* order, const char* number, double amount) {
    opadvd_row r{};
    field_pad(r.account, 8, account);
    field_pad(r.order_number, 10, order);
    field_pad(r.advance_number, 10, number);
    field_pad(r.filler, 2, "");
    r.amount = amount;
    put_row((opdir() + "/opadvd.m").c_str(), r);
}

// Every advance's balance by "account/number".
std::map<std::string, double> balances() {
    std::map<std::string, double> out;
    const int h = dbi_open((opdir() + "/opadvh.m").c_str(), 0, 0, 0);
    opadvh_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        out[std::string(rtrim(field_text(r.account, 8))) + "/" + std::string(rtrim(field_text(r.advance_number, 10)))] =
            r.balance;
    if (h >= 0) dbi_close(h, 0);
    return out;
}

// Every allocation by "account/order/number".
std::map<std::string, double> allocations() {
    std::map<std::string, double> out;
    const int h = dbi_open((opdir() + "/opadvd.m").c_str(), 0, 0, 0);
    opadvd_row r{};
    for (int mode = DBI_FIRST; h >= 0 && dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
        out[std::string(rtrim(field_text(r.account, 8))) + "/" + std::string(rtrim(field_text(r.order_number, 10))) +
            "/" + std::string(rtrim(field_text(r.advance_number, 10)))] = r.amount;
    if (h >= 0) dbi_close(h, 0);
    return out;
}

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// Runs the advance check of ORDER for account at value in order entry under
// script; expects result. The transcript; the allocated total in *amount.
std::string check(const char* account, double value, const std::string& script, int result, double* amount = nullptr) {
    const std::string amount_file = (company->root() / "amount").string();
    const child_result r = in_process(
        [&] {
            app_context_scope app("op", "order_entry", 10);
            ophead_row header{};
            field_set(header.order_number, ORDER);
            field_set(header.customer, account);
            EXPECT_EQ(opord_advance_check(account, header, value), result);
            FILE* f = std::fopen(amount_file.c_str(), "w");
            if (f) {
                std::fprintf(f, "%.2f", opord_advance_amount());
                std::fclose(f);
            }
        },
        script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    if (amount) *amount = std::atof(slurp(amount_file).c_str());
    return r.transcript;
}

class OrderAdvances : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_projects({"DA0688"}); }
    void SetUp() override {
        clear_table((opdir() + "/opadvh.m").c_str());
        clear_table((opdir() + "/opadvd.m").c_str());
        customer(ACCOUNT, 50);
        customer(OTHER, 0);
        advance(ACCOUNT, "A1", 60);
        advance(ACCOUNT, "A2", 100);
        advance(ACCOUNT, "A3", 0);      // used up: not offered
        advance("C'0011", "A1", 500);   // another account that begins the same
    }
};

TEST_F(OrderAdvances, ACustomerWithoutAPercentageNeedsNoAdvanceAndNoScreen) {
    const std::string t = check(OTHER, 200, "", -1);
    EXPECT_FALSE(has(t, "adv_alloc")) << t;
    EXPECT_TRUE(allocations().empty());
}

TEST_F(OrderAdvances, TheClerkMustAllocateBetweenTheRequiredAdvanceAndTheOrderValue) {
    struct alloc_case {
        const char* what;
        double value;        // order value (50 % of it is required)
        const char* script;
        int result;
        std::vector<const char*> popups;  // shown, in this order
        double a1, a2;       // balances afterwards
        double allocated;    // the shared amount
    };
    const alloc_case cases[] = {
        {"exactly the required advance: no confirmation", 200, "=60\nENTER\n=40\nF9\n", -1, {}, 0, 60, 100},
        {"more than required: confirmed with F9", 200, "=60\nENTER\n=60\nF9\nF9\n", -1, {"POPLIST"}, 0, 40,
         120},
        {"more than required: F1 amends it, then exact", 200, "=60\nENTER\n=60\nF9\nF1\nENTER\n=40\nF9\n", -1,
         {"POPLIST"}, 0, 60, 100},
        {"above the order value", 110, "=60\nENTER\n=60\nF9\nENTER\nF1\nENTER\n", 0, {"adv_too_big", "no_advance"}, 60, 100,
         0},
        {"below the required advance", 200, "=30\nF9\nENTER\nF1\nENTER\n", 0, {"adv_too_small", "no_advance"}, 60, 100, 0},
        {"more than an advance holds", 200, "=70\nENTER\n=30\nF9\nENTER\nF1\nENTER\n", 0, {"adv_over_balance", "no_advance"},
         60, 100, 0},
        {"left with F1", 200, "F1\nENTER\n", 0, {"no_advance"}, 60, 100, 0},
    };
    for (const alloc_case& c : cases) {
        SetUp();
        double amount = -1;
        const std::string t = check(ACCOUNT, c.value, c.script, c.result, &amount);
        size_t at = 0;
        for (const char* popup : c.popups) {
            const size_t found = t.find(popup, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << popup << "\n" << t;
            if (found != std::string::npos) at = found;
        }
        if (c.popups.empty()) { EXPECT_FALSE(has(t, "POPLIST")) << c.what << t; }
        // Only the account's advances with a balance are offered.
        EXPECT_TRUE(has(t, "advance_no[2] = \"A2\"")) << t;
        EXPECT_FALSE(has(t, "\"A3\"")) << t;
        const auto b = balances();
        EXPECT_DOUBLE_EQ(b.at("C'001/A1"), c.a1) << c.what;
        EXPECT_DOUBLE_EQ(b.at("C'001/A2"), c.a2) << c.what;
        EXPECT_DOUBLE_EQ(b.at("C'0011/A1"), 500) << c.what;
        const auto a = allocations();
        if (c.result) {
            EXPECT_DOUBLE_EQ(a.at("C'001/000123/A1"), 60 - c.a1) << c.what;
            EXPECT_DOUBLE_EQ(a.at("C'001/000123/A2"), 100 - c.a2) << c.what;
            EXPECT_DOUBLE_EQ(amount, c.allocated) << c.what;
        } else {
            EXPECT_TRUE(a.empty()) << c.what;
        }
    }
}

TEST_F(OrderAdvances, AmendingMovesEachBalanceByTheDifferenceAndZeroErasesTheAllocation) {
    // The order holds 60 of A1 and 40 of A2 already.
    advance(ACCOUNT, "A1", 0);
    advance(ACCOUNT, "A2", 60);
    allocation(ACCOUNT, ORDER, "A1", 60);
    allocation(ACCOUNT, ORDER, "A2", 40);
    allocation(ACCOUNT, "000999", "A2", 5);  // another order's allocation stays
    double amount = 0;
    // A1 down to 20, A2 up to 80.
    std::string t = check(ACCOUNT, 200, "=20\nENTER\n=80\nF9\n", -1, &amount);
    EXPECT_TRUE(has(t, "alloc_amnt[1] = \"60.00\"")) << t;  // the allocation before is offered
    auto b = balances();
    EXPECT_DOUBLE_EQ(b.at("C'001/A1"), 40);
    EXPECT_DOUBLE_EQ(b.at("C'001/A2"), 20);
    auto a = allocations();
    EXPECT_DOUBLE_EQ(a.at("C'001/000123/A1"), 20);
    EXPECT_DOUBLE_EQ(a.at("C'001/000123/A2"), 80);
    EXPECT_DOUBLE_EQ(amount, 100);
    // A1 to 0: its allocation row goes; A2 takes it all.
    t = check(ACCOUNT, 200, "=0\nENTER\n=100\nF9\n", -1, &amount);
    b = balances();
    EXPECT_DOUBLE_EQ(b.at("C'001/A1"), 60);
    EXPECT_DOUBLE_EQ(b.at("C'001/A2"), 0);
    a = allocations();
    EXPECT_EQ(a.count("C'001/000123/A1"), 0u);
    EXPECT_DOUBLE_EQ(a.at("C'001/000123/A2"), 100);
    EXPECT_DOUBLE_EQ(a.at("C'001/000999/A2"), 5);
    // Finished again unchanged: an advance the order used up is still its own.
    t = check(ACCOUNT, 200, "F9\n", -1, &amount);
    EXPECT_DOUBLE_EQ(balances().at("C'001/A2"), 0);
    EXPECT_DOUBLE_EQ(amount, 100);
}

TEST_F(OrderAdvances, AnAdvanceHeldByAnotherUserChangesNothing) {
    // A1 is free, A2 held: nothing may move, A1 included.
    with_row_locked((opdir() + "/opadvh.m").c_str(), "C'001   A2        ", [] {
        const std::string t = check(ACCOUNT, 200, "=60\nENTER\n=40\nF9\nENTER\n", 0);
        EXPECT_TRUE(has(t, "no_advance")) << t;
    });
    auto b = balances();
    EXPECT_DOUBLE_EQ(b.at("C'001/A1"), 60);
    EXPECT_DOUBLE_EQ(b.at("C'001/A2"), 100);
    EXPECT_TRUE(allocations().empty());
    // The same with the order's allocation row held.
    allocation(ACCOUNT, ORDER, "A2", 10);
    advance(ACCOUNT, "A2", 90);
    with_row_locked((opdir() + "/opadvd.m").c_str(), "C'001   000123    A2        ", [] {
        check(ACCOUNT, 200, "=60\nENTER\n=40\nF9\nENTER\n", 0);
    });
    b = balances();
    EXPECT_DOUBLE_EQ(b.at("C'001/A1"), 60);
    EXPECT_DOUBLE_EQ(b.at("C'001/A2"), 90);
    EXPECT_EQ(allocations().size(), 1u);
    // Once let go, the same allocation goes through.
    check(ACCOUNT, 200, "=60\nENTER\n=40\nF9\n", -1);
    EXPECT_DOUBLE_EQ(balances().at("C'001/A2"), 60);
}

TEST_F(OrderAdvances, WithoutAdvancesThatReachTheRequiredAmountTheOrderIsNotCovered) {
    advance(ACCOUNT, "A2", 30);  // 60 + 30 < 100
    const std::string t = check(ACCOUNT, 200, "ENTER\n", 0);
    EXPECT_TRUE(has(t, "no_advance")) << t;
    EXPECT_TRUE(allocations().empty());
}

}  // namespace
