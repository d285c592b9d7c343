// Due dates of invoices on a temporary company: the credit-category rule,
// the fixed payment days and the category that a customer's invoice falls
// due by.
#include "common/ledgers/payment_terms/due_dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "tables/sales_ledger.h"

namespace {

using common_test::child_result;
using common_test::in_child;

const auto* env = temp_company();

// Slots that are not given become empty strings, which the rule treats as unused.
cm_payment_days payment_days(const char* first, const char* second = "", const char* third = "") {
    cm_payment_days d;
    std::snprintf(d.day[0], sizeof d.day[0], "%s", first);
    std::snprintf(d.day[1], sizeof d.day[1], "%s", second);
    std::snprintf(d.day[2], sizeof d.day[2], "%s", third);
    return d;
}

struct DueDates : ::testing::Test {
    // Takes away the keys and customers that the rule looks at, so that each test sets only what
    // it needs. The bare SLCREDCAT goes too, because that is the name asked for when a customer's
    // category is empty.
    void SetUp() override {
        common_test::set_projects({});
        common_test::clear_table("sl/slcust.m");
        for (const char* k : {"CM_INSTAL", "SLCREDCAT", "SLCREDCATA", "SLCREDREF"}) common_test::set_key(k, nullptr);
    }
};

TEST_F(DueDates, TheCreditCategoryRuleCountsDaysFromTheDateOrTheMonthsEnd) {
    struct row {
        char rule;
        const char* base;
        int days;
        int compact;
        const char* due;
    };
    // The case of 31/12/99 is at its month's end already, so one day more crosses both the year
    // and the century. 31/02/09 is not a date and must give an empty string like the missing one.
    const row cases[] = {
        {'E', "15/01/09", 30, 0, "02/03/09"},  // the end of January, then 30 days
        {'N', "15/01/09", 30, 0, "14/02/09"},
        {' ', "15/01/09", 0, 0, "15/01/09"},   // no rule and no days: the document's own date
        {'E', "31/12/99", 1, 0, "01/01/00"},
        {'N', "10/04/09", 0, 1, "090410"},
        {'N', "", 30, 0, ""},                  // no date, no due date
        {'N', "31/02/09", 30, 0, ""},
    };
    // The expectations run inside the child, so the parent judges them by the status and shows the
    // transcript when it is not 0.
    const child_result r = in_child([&] {
        for (const row& c : cases)
            EXPECT_EQ(cm_term_due_date(c.rule, payment_days("10", "25"), c.base, c.days, c.compact), c.due)
                << c.rule << " " << c.base << " fixed days apply only with bills of exchange";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(DueDates, FixedPaymentDaysMoveTheDateWithBillsOfExchange) {
    common_test::set_key("CM_INSTAL", "YES");
    struct row {
        cm_payment_days days;
        const char* base;
        const char* due;
    };
    // In turn: a later slot in the same month, none left so the first slot of the next month, the
    // same across the year's end, "F" once the 10th has passed, and a blank first slot that moves
    // nothing.
    const row cases[] = {
        {payment_days("10", "25"), "15/03/09", "25/03/09"},
        {payment_days("10", "25"), "26/03/09", "10/04/09"},
        {payment_days("10", "25"), "28/12/09", "10/01/10"},
        {payment_days("10", "F "), "12/03/09", "31/03/09"},
        {payment_days(""), "12/03/09", "12/03/09"},
    };
    const child_result r = in_child([&] {
        for (const row& c : cases) EXPECT_EQ(cm_term_due_date('N', c.days, c.base, 0, 0), c.due) << c.base;
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(DueDates, ACustomersInvoiceFallsDueByItsCreditCategory) {
    slcust_row own{};
    field_set(own.customer, "C1");
    // Category A leads to the key SLCREDCATA set below; the second customer has no category of its
    // own.
    field_set(own.credit_category, "A");
    common_test::put_row("sl/slcust.m", own);
    slcust_row plain{};
    field_set(plain.customer, "C2");
    common_test::put_row("sl/slcust.m", plain);
    common_test::set_key("SLCREDCATA", "E030");
    struct row {
        const char* what;
        const char* customer;
        const char* fallback;
        const char* due;
        const char* credit;
    };
    // E030 counts from 31/01/09 to 02/03/09, while the default N010 counts ten days from the
    // invoice's date to 25/01/09. The credit text is filled only when the value came from a key.
    const row cases[] = {
        {"the category's own key", "C1", "N010", "02/03/09", "E030"},
        {"no key of its category: the company's default", "C2", "N010", "25/01/09", ""},
        {"a customer not on file: the default", "C9", "N010", "25/01/09", ""},
        {"no default either: the invoice's own date", "C2", "", "15/01/09", ""},
    };
    const child_result r = in_child([&] {
        for (const row& c : cases) {
            // Starts as "?" so that an empty result shows the function cleared it.
            char credit[8] = "?";
            EXPECT_EQ(cust_credit_category(payment_days(""), c.customer, "", c.fallback, credit, "15/01/09"), c.due)
                << c.what;
            EXPECT_STREQ(credit, c.credit) << c.what;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
