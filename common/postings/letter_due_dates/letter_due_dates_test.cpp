// Due dates of letters and invoices on a temporary company: the rules of
// payment and credit categories, the fixed payment days, the category that
// a customer's invoice falls due by, and the forbidden-date calendars with
// their chooser and check (on both back ends).
#include "common/postings/letter_due_dates/letter_due_dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/pg_store.h"
#include "records/services/using.h"
#include "tables/letter_due_dates.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

namespace {

using common_test::child_result;
using common_test::in_process;

// Runs while the program's globals are initialised, so the call is done before a fixture's SetUp
// clears tables or sets keys.
const auto* env = temp_company();

// Each slot holds three characters and a terminator, and longer text is cut. A day left out stays
// blank: to_payment_day reads it as 0 and passes over it, and a blank first day turns the whole
// payment-day step off.
cm_payment_days payment_days(const char* first, const char* second = "", const char* third = "") {
    cm_payment_days d;
    std::snprintf(d.day[0], sizeof d.day[0], "%s", first);
    std::snprintf(d.day[1], sizeof d.day[1], "%s", second);
    std::snprintf(d.day[2], sizeof d.day[2], "%s", third);
    return d;
}

// Runs with the letters module off, so cm_term_due_date honours fixed payment days only when a
// test sets CM_INSTAL, and cust_credit_category looks its value up through the customer and the
// system keys.
struct DueDates : ::testing::Test {
    void SetUp() override {
        common_test::set_projects({});
        common_test::clear_table("sl/slcust.m");
        // Other tests of this fixture set CM_INSTAL and SLCREDCATA. Left standing, the first would
        // make payment days apply where they are expected to be ignored.
        for (const char* k : {"CM_INSTAL", "SLCREDCAT", "SLCREDCATA", "SLCREDREF"}) common_test::set_key(k, nullptr);
    }
};

// Payment days 10 and 25 are passed on purpose while CM_INSTAL is unset: 15/01/09 plus 30 must
// stay 14/02/09, where an applied payment day would have given 25/02/09.
TEST_F(DueDates, TheCreditCategoryRuleCountsDaysFromTheDateOrTheMonthsEnd) {
    struct row {
        char rule;
        const char* base;
        int days;
        int compact;
        const char* due;
    };
    // For 31/12/99 under E, month_end takes its December branch, the day before 1 January of the
    // next year, and so keeps the date; one more day gives 01/01/00. 31/02/09 fails datchk and
    // yields an empty result, just as a blank date does.
    const row cases[] = {
        {'E', "15/01/09", 30, 0, "02/03/09"},  // the end of January, then 30 days
        {'N', "15/01/09", 30, 0, "14/02/09"},
        {' ', "15/01/09", 0, 0, "15/01/09"},   // no rule and no days: the document's own date
        {'E', "31/12/99", 1, 0, "01/01/00"},
        {'N', "10/04/09", 0, 1, "090410"},
        {'N', "", 30, 0, ""},                  // no date, no due date
        {'N', "31/02/09", 30, 0, ""},
    };
    const child_result r = in_process([&] {
        for (const row& c : cases)
            EXPECT_EQ(cm_term_due_date(c.rule, payment_days("10", "25"), c.base, c.days, c.compact, "", ""), c.due)
                << c.rule << " " << c.base << " fixed days apply only with bills of exchange";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// With rule N and no days the base date reaches to_payment_day unchanged, so each result shows the
// payment-day step alone.
TEST_F(DueDates, FixedPaymentDaysMoveTheDateWithBillsOfExchange) {
    common_test::set_key("CM_INSTAL", "YES");
    struct row {
        cm_payment_days days;
        const char* base;
        const char* due;
    };
    // From 15/03 the 10th has passed and the 25th is reached. From 26/03 neither is left, so the
    // first listed day is taken in the next month, and from 28/12 that also raises the year. In
    // the fourth row 10 is before 12, so the F entry is reached and gives the month's end.
    const row cases[] = {
        {payment_days("10", "25"), "15/03/09", "25/03/09"},
        {payment_days("10", "25"), "26/03/09", "10/04/09"},
        {payment_days("10", "25"), "28/12/09", "10/01/10"},
        {payment_days("10", "F "), "12/03/09", "31/03/09"},
        {payment_days(""), "12/03/09", "12/03/09"},
    };
    const child_result r = in_process([&] {
        for (const row& c : cases) EXPECT_EQ(cm_term_due_date('N', c.days, c.base, 0, 0, "", ""), c.due) << c.base;
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// C1 carries category A, so the key looked up is SLCREDCATA and E030 counts from 31/01/09 to
// 02/03/09. C2 has no category, which leaves the bare name SLCREDCAT; SetUp cleared that key, so
// N010 applies and gives 25/01/09.
TEST_F(DueDates, ACustomersInvoiceFallsDueByItsCreditCategory) {
    slcust_row own{};
    field_set(own.customer, "C1");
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
    const row cases[] = {
        {"the category's own key", "C1", "N010", "02/03/09", "E030"},
        {"no key of its category: the company's default", "C2", "N010", "25/01/09", ""},
        {"a customer not on file: the default", "C9", "N010", "25/01/09", ""},
        {"no default either: the invoice's own date", "C2", "", "15/01/09", ""},
    };
    const child_result r = in_process([&] {
        for (const row& c : cases) {
            // The question mark shows that the buffer is really written: without a matching key
            // cust_credit_category must blank it, not leave it alone.
            char credit[8] = "?";
            EXPECT_EQ(cust_credit_category(payment_days(""), c.customer, "", c.fallback, credit, "15/01/09"), c.due)
                << c.what;
            EXPECT_STREQ(credit, c.credit) << c.what;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ------------------------------------------------------------ both back ends

// A payment category of the letters module with its rule and days.
void put_category(const char* code, char rule, int days, const char* uses_terms = "N") {
    cmpaycat_row c{};
    field_set(c.category, code);
    field_set(c.description, std::string("Rule ") + rule);
    field_set(c.uses_terms, uses_terms);
    // cm_due_dates takes only the rule from this row and its days from the argument. The credit
    // functions and cm_paycat_due_date do read the days stored here, so both must be right.
    c.days = days;
    c.due_rule[0] = rule;
    common_test::put_row("cm/cmpaycat.m", c);
}

// A calendar row of code and year with its periods (from, to, ...).
void put_calendar(const char* code_year, std::initializer_list<std::pair<const char*, const char*>> periods) {
    cmforbid_row row{};
    field_set(row.calendar, code_year);
    char* bytes = reinterpret_cast<char*>(&row);
    int i = 0;
    for (const auto& [from, to] : periods) {
        // The ten from-dates lie side by side in nine-byte fields, and so do the ten to-dates;
        // period_of steps through them with the same arithmetic. The index is not checked here, so
        // a caller may pass at most ten periods.
        std::snprintf(bytes + offsetof(cmforbid_row, from_1) + 9 * i, 9, "%s", from);
        std::snprintf(bytes + offsetof(cmforbid_row, to_1) + 9 * i, 9, "%s", to);
        ++i;
    }
    common_test::put_row("cm/cmforbid.m", row);
}

// Each test runs once per back end, on company t1 or on p1 for PostgreSQL. SetUp seeds the same
// categories, customer and calendars for both, so one table of expected dates serves the two.
class LetterDueDates : public ::testing::TestWithParam<std::string> {
protected:
    const char* company() const { return GetParam() == "pg" ? "p1" : "t1"; }

    void SetUp() override {
        if (GetParam() == "pg") {
            std::string why;
            // A skip here ends SetUp before anything is seeded and the test body does not run, but
            // TearDown still does, so it must cope with p1 never having been opened.
            if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why)) GTEST_SKIP() << "no PostgreSQL server";
            // The static makes p1 once per process, at the first PostgreSQL test that gets this
            // far. Later tests reuse the company with its old rows, which is why the tables are
            // cleared below; a failed creation fails each of them too.
            static const bool made =
                db_company_create_on("p1", "Due dates on PostgreSQL", db_backend::postgres, "") == 0;
            ASSERT_TRUE(made) << dbi_errmsg();
            FileCloseAll();
            ASSERT_EQ(db_company_open("p1"), 0) << dbi_errmsg();
        }
        for (const char* t : {"cm/cmpaycat.m", "cm/cmpayt.m", "cm/cmforbid.m", "sl/slcust.m"})
            common_test::clear_table(t);
        for (const char* k : {"CM_INSTAL", "SLCREDCAT", "SLCREDCATX", "SLCREDREF", "SLYEAR", "PLYEAR"})
            common_test::set_key(k, nullptr);
        common_test::set_key("SLCREDCATX", "E030");
        put_category("CATA", 'A', 30);
        put_category("CATC", 'C', 30);
        put_category("CATE", 'E', 30);
        // Under rule D the number is months * 32 + day: 42 is one month and day 10.
        put_category("CATD", 'D', 42);
        put_category("CATI", 'I', 30);
        slcust_row customer{};
        field_set(customer.customer, "C1");
        field_set(customer.credit_category, "X");
        common_test::put_row("sl/slcust.m", customer);
        // AU: August only; AB: August, then the first days of September
        // after it; BA: the same periods the other way round.
        put_calendar("AU09", {{"01/08/09", "31/08/09"}});
        put_calendar("AB09", {{"01/08/09", "31/08/09"}, {"01/09/09", "05/09/09"}});
        // The middle period has no from-date, so period_of must pass over it. From 15/08/09 the
        // first pass moves to 01/09/09, the second to 06/09/09 and the third finds nothing; a
        // result past 10/09/09 would mean the half-filled period had counted.
        put_calendar("BA09", {{"01/09/09", "05/09/09"}, {"", "10/09/09"}, {"01/08/09", "31/08/09"}});
        letters(false);
    }
    // The module is switched off while company() still names the company under test; t1 is opened
    // last so that the next test starts there whichever back end ran.
    void TearDown() override {
        letters(false);
        for (const char* k : {"SLCREDCATX", "SLYEAR", "PLYEAR"}) common_test::set_key(k, nullptr);
        FileCloseAll();
        db_company_open("t1");
    }
    // Whether the letters module (DA0417) is installed, seen at once.
    void letters(bool on) {
        if (on) common_test::set_projects({"DA0417"}, company());
        else common_test::set_projects({}, company());
        // Has to follow set_projects: using_da0417 could otherwise go on answering for the earlier
        // setting, and a test that switches the module within one process would run its cases
        // under the wrong rules.
        projects_forget();
        using_forget_kept();
    }
};

// Picks the function that due_of calls. cm_paycat_due_date is not among them, as it writes to a
// buffer and has a test of its own.
enum class via { due_dates, term, credit, customer, months_day, forbid_move };

// One row for any of the entry points; letters names the module setting under which the row is
// run, and fields the chosen function does not take are ignored.
struct due_case {
    const char* what;
    bool letters;
    via how;
    const char* code;  // category, rule, credit value or customer as how says
    cm_payment_days days;
    const char* base;
    // Days for due_dates and term, but months * 32 + day for months_day and for a rule D category.
    // The credit and customer routes ignore it, since their days come from the credit value.
    int count;
    const char* forbid_1;
    const char* forbid_2;
    const char* due;
    int compact = 0;
};

std::string due_of(const due_case& c) {
    switch (c.how) {
    case via::due_dates: return cm_due_dates(c.days, c.base, c.count, c.code, c.compact, c.forbid_1, c.forbid_2);
    case via::term: return cm_term_due_date(c.code[0], c.days, c.base, c.count, c.compact, c.forbid_1, c.forbid_2);
    // The fixed default N010 makes a fallback visible: from 15/01/09 it gives 25/01/09, which no
    // category seeded here produces.
    case via::credit: return cm_credit_due_date(c.days, c.code, "N010", c.base);
    case via::customer: {
        char credit[8] = {};
        // With the letters module the category decides and the customer is not read, so the code
        // is passed as both. Without it the category is ignored and the code is the customer's
        // number.
        return cust_credit_category(c.days, c.code, c.letters ? c.code : "", "N010", credit, c.base);
    }
    case via::months_day: return cm_date_add_months_day(c.base, c.count);
    case via::forbid_move: {
        // cm_forbid_move rewrites its text in place, so the constant base date is copied first.
        // The word appended below lets one string comparison check the return value as well as the
        // date.
        char date[16];
        std::snprintf(date, sizeof date, "%s", c.base);
        const int moved = cm_forbid_move(date, c.forbid_1, c.forbid_2);
        return std::string(date) + (moved ? " moved" : "");
    }
    }
    return "?";
}

TEST_P(LetterDueDates, RulesPaymentDaysAndCalendarsGiveTheDueDate) {
    const cm_payment_days none = payment_days("");
    const cm_payment_days ten_25 = payment_days("10", "25");
    // Rule D with 5 has no months, and 5 is before 15, so a month is added; 31 stays in February
    // and drops to 28. CATC read as a credit value is C030, and cm_term_due_date knows only E,
    // hence plain days. AU then BA moves 15/08 to 01/09 and on to 06/09, while ZZ has no row and
    // stops the check before AU is read.
    const due_case cases[] = {
        {"credit key E030 without letters: January's end plus 30", false, via::due_dates, "X", none, "15/01/09", 30, "", "", "02/03/09"},
        {"the customer's credit category X", false, via::customer, "C1", none, "15/01/09", 30, "", "", "02/03/09"},
        {"a credit value given", false, via::credit, "E030", none, "15/01/09", 0, "", "", "02/03/09"},
        {"no credit key: plain days", false, via::due_dates, "Y", none, "15/01/09", 30, "", "", "14/02/09"},
        {"rule A: plus 30, then the month's end", true, via::due_dates, "CATA", none, "15/01/09", 30, "", "", "28/02/09"},
        {"rule C: the month's end, then plus 30", true, via::due_dates, "CATC", none, "15/01/09", 30, "", "", "02/03/09"},
        {"rule E as a credit rule", true, via::term, "E", none, "15/01/09", 30, "", "", "02/03/09"},
        {"rule E as a letter rule", true, via::due_dates, "CATE", none, "15/01/09", 30, "", "", "28/02/09"},
        {"rule E of the customer's payment category", true, via::customer, "CATE", none, "15/01/09", 0, "", "", "02/03/09"},
        {"a category's rule C is plain days as a credit rule", true, via::credit, "CATC", none, "15/01/09", 0, "", "", "14/02/09"},
        {"a category not on file: the default value", true, via::credit, "NONE", none, "15/01/09", 0, "", "", "25/01/09"},
        {"rule I", true, via::due_dates, "CATI", none, "15/01/09", 30, "", "", "14/02/09"},
        {"a category not on file: plain days", true, via::due_dates, "NONE", none, "15/01/09", 30, "", "", "14/02/09"},
        {"rule D: one month, day 10", true, via::due_dates, "CATD", none, "15/01/09", 42, "", "", "10/02/09"},
        {"rule D: day 5 is before the 15th", true, via::due_dates, "CATD", none, "15/01/09", 5, "", "", "05/02/09"},
        {"rule D: day 31 of February", true, via::due_dates, "CATD", none, "15/02/09", 31, "", "", "28/02/09"},
        {"payment days: the 25th", false, via::due_dates, "", ten_25, "15/03/09", 0, "", "", "25/03/09"},
        {"payment days: the 10th of next month", false, via::due_dates, "", ten_25, "26/03/09", 0, "", "", "10/04/09"},
        {"payment days: into next year", false, via::due_dates, "", ten_25, "28/12/09", 0, "", "", "10/01/10"},
        {"payment days: the month's end", false, via::due_dates, "", payment_days("10", "F "), "12/03/09", 0, "", "", "31/03/09"},
        {"payment day 31 in April", false, via::due_dates, "", payment_days("31"), "10/04/09", 0, "", "", "30/04/09"},
        {"payment day 30 in next month February", false, via::due_dates, "", payment_days("30"), "31/01/09", 0, "", "", "28/02/09"},
        {"payment days of a credit rule without letters or CM_INSTAL", false, via::term, "N", ten_25, "15/03/09", 0, "", "", "15/03/09"},
        {"payment days of a credit rule with letters", true, via::term, "N", ten_25, "15/03/09", 0, "", "", "25/03/09"},
        {"compact", false, via::due_dates, "", none, "10/04/09", 0, "", "", "090410", 1},
        {"an impossible base date", true, via::due_dates, "CATA", none, "31/02/09", 30, "", "", ""},
        {"August forbidden", true, via::due_dates, "CATI", none, "15/08/09", 0, "AU", "", "01/09/09"},
        {"September's first days listed after August: one pass", true, via::term, "N", none, "15/08/09", 0, "AB", "", "06/09/09"},
        {"listed before August: letters check again", true, via::due_dates, "CATI", none, "15/08/09", 0, "BA", "", "06/09/09"},
        {"listed before August: a credit rule checks once", true, via::term, "N", none, "15/08/09", 0, "BA", "", "01/09/09"},
        {"a credit rule checks calendars without letters too", false, via::term, "N", none, "15/08/09", 0, "AU", "", "01/09/09"},
        {"letters' calendars only with letters", false, via::due_dates, "", none, "15/08/09", 0, "AU", "", "15/08/09"},
        {"outside every period", true, via::due_dates, "CATI", none, "15/07/09", 0, "AB", "", "15/07/09"},
        {"no calendar for the code", true, via::due_dates, "CATI", none, "15/08/09", 0, "ZZ", "AU", "15/08/09"},
        {"the second code", true, via::forbid_move, "", none, "15/08/09", 0, "", "AU", "01/09/09 moved"},
        {"the second code after the first", true, via::forbid_move, "", none, "15/08/09", 0, "AU", "BA", "06/09/09 moved"},
        {"no calendar for the first code ends the check", true, via::forbid_move, "", none, "15/08/09", 0, "ZZ", "AU", "15/08/09"},
        {"not in a period", true, via::forbid_move, "", none, "15/07/09", 0, "AU", "", "15/07/09"},
        {"a month on from the end of 99", true, via::months_day, "", none, "31/12/99", 32, "", "", "31/01/00"},
        {"rule C: December 99's end plus 31", true, via::due_dates, "CATC", none, "15/12/99", 31, "", "", "31/01/00"},
        {"months and day of an impossible date", true, via::months_day, "", none, "31/02/09", 32, "", "", "31/02/09"},
    };
    // Both settings run in this one process, each switched once, and a row is skipped in the pass
    // that is not its own.
    for (const bool on : {false, true}) {
        letters(on);
        for (const due_case& c : cases) {
            if (c.letters == on) {
                EXPECT_EQ(due_of(c), c.due) << c.what;
            }
        }
    }
}

TEST_P(LetterDueDates, APaymentCategoryAloneFallsDueByItsRule) {
    // The 99 days are a decoy: used by mistake they would give 24/04/09, while the 45 of the terms
    // line give 01/03/09.
    put_category("CATT", 'I', 99, "Y");
    cmpayt_row line{};
    // The key parts are copied at full width without a terminator. cm_paycat_due_date compares the
    // category byte by byte with its four-character key before it accepts the line's days.
    std::memcpy(line.category, "CATT", 4);
    std::memcpy(line.terms_class, "CLASS1  ", 8);
    std::memcpy(line.sales_type, "S1", 2);
    field_set(line.sequence, "001");
    field_set(line.terms, "45");
    common_test::put_row("cm/cmpayt.m", line);
    char out[16] = "untouched";
    EXPECT_EQ(cm_paycat_due_date("15/01/09", out, "CATA", ""), 0) << "without letters";
    EXPECT_STREQ(out, "untouched");
    letters(true);
    struct row {
        const char* category;
        const char* base;
        const char* due;
    };
    const row cases[] = {
        {"CATA", "15/01/09", "28/02/09"},
        {"CATE", "15/01/09", "02/03/09"},  // the days after the month's end here
        {"CATC", "15/01/09", "02/03/09"},
        {"CATD", "15/01/09", "10/02/09"},
        {"", "15/01/09", "28/02/09"},      // the default category
        {"CATT", "15/01/09", "01/03/09"},  // the days of its first terms line
        {"CATA", "", ""},
    };
    for (const row& c : cases) {
        EXPECT_EQ(cm_paycat_due_date(c.base, out, c.category, "CATA"), 1) << c.category;
        // The buffer is shared by all rows, so the last one also proves that a missing base date
        // empties it: it still held 01/03/09 from the row before.
        EXPECT_STREQ(out, c.due) << c.category;
    }
}

TEST_P(LetterDueDates, WithoutTheCalendarTableTheDateStays) {
    letters(true);
    // While the table is held it cannot be opened, so cm_forbid_move shows its pop-up and returns
    // 0. That also ends the repeat loop of cm_due_dates after one pass, which makes two pop-ups in
    // all and explains the two ENTER keys of the script.
    common_test::with_table_held("cm/cmforbid.m", [&] {
        const auto r = common_test::in_process([] {
            char date[16] = "15/08/09";
            EXPECT_EQ(cm_forbid_move(date, "AU", ""), 0);
            EXPECT_STREQ(date, "15/08/09");
            EXPECT_EQ(cm_due_dates(payment_days(""), "15/08/09", 0, "CATI", 0, "AU", ""), "15/08/09");
        }, "ENTER\nENTER\n", company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP forbid_file_not_found"), std::string::npos) << r.transcript;
    }, company());
}

TEST_P(LetterDueDates, TheCodeCheckAsksForTheLedgersYear) {
    // The four-digit year is cut to 09 and finds AB09. The two-digit PLYEAR below is used as it
    // stands and asks for AB10, which was not seeded.
    common_test::set_key("SLYEAR", "2009");
    common_test::set_key("PLYEAR", "10");
    struct row {
        const char* code;
        const char* ledger;
        const char* marker;
        int answer;
        const char* missing;  // the pop-up's argument, "" for none
    };
    // The year counts only when ledger and marker are both filled: AB with PL and a blank marker
    // passes on its AB09 row. The pop-up names the full key in the year check and the bare code
    // otherwise.
    const row cases[] = {
        {"AB", "", "", 1, ""},   {"ZZ", "", "", 0, "ZZ"}, {"AB", "SL", "Y", 1, ""},
        {"AB", "PL", "Y", 0, "AB10"}, {"AB", "PL", "", 1, ""},
    };
    for (const row& c : cases) {
        const auto r = common_test::in_process([&] {
            EXPECT_EQ(cm_forbid_code_check(c.code, c.ledger, c.marker), c.answer);
        }, "ENTER\n", company());
        EXPECT_EQ(r.status, 0) << c.code << c.ledger << r.transcript;
        const bool popped = r.transcript.find("POPUP forbid_code_missing") != std::string::npos;
        EXPECT_EQ(popped, *c.missing != '\0') << c.code << c.ledger << r.transcript;
        if (*c.missing) {
            EXPECT_NE(r.transcript.find(std::string("\"") + c.missing + "\""), std::string::npos) << r.transcript;
        }
    }
}

TEST_P(LetterDueDates, TheChooserHandsBackTheCalendarsCode) {
    struct row {
        const char* script;
        int answer;
        const char* code;
    };
    // Browsing starts at A, and the seeded keys sort as AB09, AU09, BA09: F9 at once takes AB, one
    // DOWN reaches AU, and ESC must leave the original text in place.
    const row cases[] = {{"DOWN\nF9\n", 1, "AU"}, {"F9\n", 1, "AB"}, {"ESC\n", 0, "A"}};
    for (const row& c : cases) {
        const auto r = common_test::in_process([&] {
            char code[3] = "A";
            EXPECT_EQ(cm_forbid_choose(code), c.answer);
            EXPECT_STREQ(code, c.code);
        }, c.script, company());
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
        EXPECT_NE(r.transcript.find("BROWSE \"Forbidden-date calendars\""), std::string::npos) << r.transcript;
    }
}

// The values are compared as text in company() and SetUp, where anything but pg means company t1.
// They also serve as the test name suffixes, so they must stay valid in a test name.
INSTANTIATE_TEST_SUITE_P(Backends, LetterDueDates, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
