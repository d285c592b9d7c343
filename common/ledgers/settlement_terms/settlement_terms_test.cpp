// Settlement discount terms on a temporary company: the test of the terms,
// both derivations, the entry with its forms under the script driver (each
// refusal reads the field it names next), the builders and copiers, and
// the categories' description and browse.
#include "common/ledgers/settlement_terms/settlement_terms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"
#include "tables/settlement_terms.h"

namespace {

using namespace common_test;

// Exercises the terms functions against a small categories table that is emptied and refilled
// before each test. Tests that meet pop-ups or forms run their calls through in_process() with a
// script of keys, then inspect its status and transcript; the others call the functions directly.
// Forms take "=text" to type into the current field and key names to move, accept or leave. Nearly
// all terms start on DOC with DUE as the due date, so the expected days and dates can be worked
// out from those two. The global fnkey decides whether an entry shows its form and has to be set
// before each call.
const auto* env = temp_company();

constexpr const char* DOC = "01/01/24";
constexpr const char* DUE = "10/02/24";  // 40 days on

// The vectors are taken by value so that they can be padded with zeros: {5, 15} is stored as 5,
// 15, 0, 0. The code is padded to two characters, the same way setdisc_cat_read() builds its key.
void category(const char* code, std::vector<int> days, std::vector<double> rates) {
    cesett_row r{};
    std::snprintf(r.code, sizeof r.code, "%-2.2s", code);
    days.resize(4);
    rates.resize(4);
    r.days1 = days[0], r.days2 = days[1], r.days3 = days[2], r.days4 = days[3];
    r.rate1 = rates[0], r.rate2 = rates[1], r.rate3 = rates[2], r.rate4 = rates[3];
    put_row("ce/cesett.m", r);
}

// The handle starts at -1, so an open that leaves it untouched fails the expectation. EXPECT is
// needed here, since a fatal ASSERT cannot be used in a function that returns a value.
int category_handle() {
    int h = -1;
    AOpen("ce/cesett.m", nullptr, 0, &h, 0, 0);
    EXPECT_GE(h, 0);
    return h;
}

// Everything not set here is zero, including the steps, the entry texts and category_handle. A
// test that goes through setdisc_entry() with a category must therefore set the handle itself.
setdisc_terms terms(const char* cat, double base, const char* due = DUE) {
    setdisc_terms t{};
    std::snprintf(t.category, sizeof t.category, "%s", cat);
    std::snprintf(t.doc_date, sizeof t.doc_date, "%s", DOC);
    std::snprintf(t.due_date, sizeof t.due_date, "%s", due);
    t.base = base;
    t.decimals = 2;
    return t;
}

// Entry texts of the steps, as typed on the terms form.
void typed(setdisc_terms& t, std::vector<const char*> rates, std::vector<const char*> days) {
    // Steps without a given text get "0" and not an empty text. The fields hold 5 characters for a
    // rate and 4 for days; longer texts would be cut.
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        std::snprintf(t.rate_text[s], sizeof t.rate_text[s], "%s", s < static_cast<int>(rates.size()) ? rates[s] : "0");
        std::snprintf(t.days_text[s], sizeof t.days_text[s], "%s", s < static_cast<int>(days.size()) ? days[s] : "0");
    }
}

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// The first field read after the pop-up of message, "" when none.
std::string read_after(const std::string& t, const std::string& message) {
    // Takes the first pop-up of that message and the first READ after it, so it tells where the
    // cursor went after the refusal. From "READ sett_disc.rate[1] ..." it returns
    // "sett_disc.rate[1]"; the 5 is the length of "READ " with its space. When no space or newline
    // follows, substr runs to the end of the transcript.
    const size_t popup = t.find("POPUP " + message);
    if (popup == std::string::npos) return "";
    const size_t read = t.find("READ ", popup);
    if (read == std::string::npos) return "";
    const size_t end = t.find_first_of(" \n", read + 5);
    return t.substr(read + 5, end - read - 5);
}

// Writes a field as "rate[1]", the notation of the case tables and of the transcript.
std::string field_of(const setdisc_field& f) { return std::string(f.name) + "[" + std::to_string(f.occurrence) + "]"; }

class SettlementTerms : public ::testing::Test {
protected:
    // A1 uses all four steps, B2 two and C3 one. Counted from DOC, the steps of A1 fall on 11/01,
    // 21/01, 31/01 and 10/02, so the last lies exactly on DUE. Tests that change the numbers here
    // must follow through to the dates and amounts expected below.
    void SetUp() override {
        clear_table("ce/cesett.m");
        category("A1", {10, 20, 30, 40}, {3, 2, 2, 1});
        category("B2", {5, 15}, {4, 1});
        category("C3", {10}, {2});
    }
};

// With a category the values come from the entry texts, so typed() supplies them. For rates 2 and
// 3 the cursor goes to the first, lower rate, while days of 10 and 10 put it on the second. Days
// of 50 are refused because DUE is only 40 days on.
TEST_F(SettlementTerms, TheTestOfTermsWithACategory) {
    struct row {
        const char* ledger;
        std::vector<const char*> rates, days;
        double base;
        const char *message, *cursor;  // "" and "" when the terms pass
    } cases[] = {
        {"OP", {"3", "2", "2", "1"}, {"10", "20", "30", "40"}, 100, "", ""},
        {"OP", {"2", "3"}, {"10", "20"}, 100, "invalid_rate", "rate[1]"},
        {"OP", {"3", "2"}, {"10", "10"}, 100, "invalid_days", "days[2]"},
        {"OP", {"3", "2"}, {"10", "50"}, 100, "invalid_days", "days[2]"},  // past the due date
        {"OP", {"3", "2"}, {"10", "0"}, 100, "enter_details", "days[2]"},
        {"OP", {"3", "2"}, {"10", "x"}, 100, "enter_details", "days[2]"},
        {"SO", {"3"}, {"-5"}, 100, "invalid_days", "days[1]"},
        {"OP", {"150"}, {"10"}, 100, "invalid_discount1", "rate[1]"},
        {"OP", {"-2"}, {"10"}, 100, "invalid_discount2", "rate[1]"},
        {"OP", {"-3", "2"}, {"10", "20"}, 0, "invalid_rate", "rate[1]"},  // a negative rate turned positive
        {"SO", {"2"}, {"10"}, -100, "", ""},
        {"SO", {"0", "0"}, {"0", "0"}, 100, "", ""},
    };
    // One ENTER closes the pop-up of each refused case; the passing cases show none. The script is
    // built from the table, so a new case needs no change here.
    std::string script;
    for (const row& c : cases)
        if (*c.message) script += "ENTER\n";
    const child_result r = in_process([&] {
        app_context_scope app("sy", "settlement_discount", 0);
        for (const row& c : cases) {
            // Fresh terms for each case, so that nothing a refused check left in the record
            // reaches the next one.
            setdisc_terms t = terms("A1", c.base);
            typed(t, c.rates, c.days);
            setdisc_field cursor{};
            const int result = setdisc_check(c.ledger, &t, &cursor);
            const bool passes = *c.message == '\0';
            EXPECT_EQ(result, passes ? -1 : 0) << c.message << " " << c.base;
            if (!passes) {
                EXPECT_EQ(field_of(cursor), c.cursor) << c.message;
            }
        }
    }, script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The search for each message starts where the one before was found, so the pop-ups have to
    // come in the order of the table. After a missing message the position is npos and the
    // remaining searches fail as well.
    size_t at = 0;
    for (const row& c : cases) {
        if (!*c.message) continue;
        at = r.transcript.find("POPUP " + std::string(c.message), at);
        EXPECT_NE(at, std::string::npos) << c.message << "\n" << r.transcript;
    }
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

// A passing check also fills in the dates and amounts. On a base of 250, 3% gives 7.5, 2% gives 5
// and 1% gives 2.5. Step 4 falls on 10/02/24, the due date itself, and still passes.
TEST_F(SettlementTerms, PassingTermsGetTheirDatesAndAmounts) {
    setdisc_terms t = terms("A1", 250);
    typed(t, {"3", "2", "2", "1"}, {"10", "20", "30", "40"});
    setdisc_field cursor{};
    ASSERT_EQ(setdisc_check("OP", &t, &cursor), -1);
    const char* dates[] = {"11/01/24", "21/01/24", "31/01/24", "10/02/24"};
    const double amounts[] = {7.5, 5, 5, 2.5};
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        EXPECT_STREQ(t.step_date[s], dates[s]) << s;
        EXPECT_DOUBLE_EQ(t.amount[s], amounts[s]) << s;
    }
    // Only step 1 is typed, the others are "0". The check passes and the unused step 2 keeps a
    // blank date.
    setdisc_terms half = terms("A1", 100);
    typed(half, {"3"}, {"10"});
    ASSERT_EQ(setdisc_check("OP", &half, &cursor), -1);
    EXPECT_STREQ(half.step_date[1], "");
}

// Without a category the check uses the numbers in the record and not the entry texts, and its
// refusals name the fields of the other form, "amount" and "date". Day 41 is 11/02/24, one day
// past DUE; with a blank due date the same step passes. The six ENTERs in the script answer the
// six refused cases, so a new refusal in the table needs another one.
TEST_F(SettlementTerms, TheTestOfAmountsAndDatesWithoutACategory) {
    struct row {
        std::vector<int> days;
        std::vector<double> amounts;
        const char* due;
        const char *message, *cursor;
    } cases[] = {
        {{10, 20}, {3, 2}, DUE, "", ""},
        {{-1}, {3}, DUE, "invalid_date", "date[1]"},
        {{41}, {3}, DUE, "invalid_date", "date[1]"},
        {{41}, {3}, "", "", ""},  // no due date: nothing to pass
        {{10, 20}, {2, 3}, DUE, "invalid_amount", "amount[1]"},
        {{20, 10}, {3, 2}, DUE, "invalid_date", "date[2]"},
        {{0}, {3}, DUE, "enter_details", "date[1]"},
        {{10}, {120}, DUE, "invalid_discount1", "amount[1]"},
    };
    const child_result r = in_process([&] {
        app_context_scope app("sy", "settlement_discount", 0);
        for (const row& c : cases) {
            setdisc_terms t = terms("", 100, c.due);
            for (size_t s = 0; s < c.days.size(); ++s) {
                t.days[s] = c.days[s];
                // The base is 100, so an amount and its percentage are the same number and one
                // value can serve for both.
                t.amount[s] = t.rate[s] = c.amounts[s];
            }
            setdisc_field cursor{};
            const bool passes = *c.message == '\0';
            EXPECT_EQ(setdisc_check("PL", &t, &cursor), passes ? -1 : 0) << c.message;
            if (!passes) {
                EXPECT_EQ(field_of(cursor), c.cursor) << c.message;
            }
        }
    }, "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

// Days of 45 pass DUE by five. On an "OP" order this brings up a choice for step 1: F1 refuses the
// terms with the cursor on the days, F9 lets them through. For step 2 the same situation is a
// plain refusal, as in the first table of cases.
TEST_F(SettlementTerms, StepOneOfAnOrderPastTheDueDateAsksFirst) {
    for (const char* key : {"F1", "F9"}) {
        const child_result r = in_process([&] {
            setdisc_terms t = terms("A1", 100);
            typed(t, {"3"}, {"45"});
            setdisc_field cursor{};
            const int result = setdisc_check("OP", &t, &cursor);
            if (std::string(key) == "F1") {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(field_of(cursor), "days[1]");
            } else {
                EXPECT_EQ(result, -1);
            }
            // Other ledgers do not ask.
            setdisc_terms po = terms("A1", 100);
            typed(po, {"3"}, {"45"});
            // The script holds a single key, which the first check has used, so this one has to
            // pass without asking.
            EXPECT_EQ(setdisc_check("SO", &po, &cursor), -1);
        }, std::string(key) + "\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "POPLIST")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "The days pass the due date")) << r.transcript;
    }
}

// Covers the two ways an order gets its steps: replaced when the category in the record differs
// from the new one, kept when it is the same. A1 is read through setdisc_cat_read(), which also
// has to report 0 for a code that is not in the table.
TEST_F(SettlementTerms, OrderDerivation) {
    const int h = category_handle();
    cesett_row a1{}, b2{};
    ASSERT_EQ(setdisc_cat_read("A1", h, &a1), 1);
    ASSERT_EQ(setdisc_cat_read("B2", h, &b2), 1);
    EXPECT_EQ(setdisc_cat_read("ZZ", h, &b2), 0);

    // A changed category replaces every step.
    setdisc_terms t = terms("B2", 200);
    // Leftovers of the old category, in steps that A1 also fills. None of them may survive the
    // change from B2 to A1.
    t.days[0] = 7, t.rate[0] = 9;
    t.days[2] = 12, t.rate[2] = 0.5;
    setdisc_derive_order(&t, "A1", &a1);
    const int days[] = {10, 20, 30, 40};
    const double rates[] = {3, 2, 2, 1};
    for (int s = 0; s < SETDISC_STEPS; ++s) {
        EXPECT_EQ(t.days[s], days[s]) << s;
        EXPECT_DOUBLE_EQ(t.rate[s], rates[s]) << s;
        // On a base of 200 the 3% of step 1 is 6.
        EXPECT_DOUBLE_EQ(t.amount[s], 200 * rates[s] / 100) << s;
    }
    EXPECT_STREQ(t.step_date[0], "11/01/24");
    EXPECT_STREQ(t.category, "B2");  // the caller sets the category

    // The same category keeps stored days and rates; empty ones come from
    // the category; a step after the due date is emptied.
    setdisc_terms same = terms("A1", 100, "25/01/24");
    // Step 1 has its own 7 days, giving 08/01/24. Step 2 is empty and takes 20 days and 2% from
    // A1.
    same.days[0] = 7, same.rate[0] = 4;
    same.days[1] = 0, same.rate[1] = 0;
    setdisc_derive_order(&same, "A1", &a1);
    EXPECT_EQ(same.days[0], 7);
    EXPECT_DOUBLE_EQ(same.rate[0], 4);
    EXPECT_STREQ(same.step_date[0], "08/01/24");
    EXPECT_EQ(same.days[1], 20);
    EXPECT_DOUBLE_EQ(same.amount[1], 2);
    // The due date of 25/01/24 is 24 days on, so A1's 30 and 40 days both lie past it.
    for (int s = 2; s < SETDISC_STEPS; ++s) {
        EXPECT_EQ(same.days[s], 0) << s;
        EXPECT_DOUBLE_EQ(same.rate[s], 0) << s;
        EXPECT_STREQ(same.step_date[s], "") << s;
    }
}

// Covers the derivation for ledger documents and purchase orders, which differs from the order's
// in two ways: a step past the due date can be moved back instead of emptied, and an unchanged
// category keeps dates and amounts where an order keeps days and rates.
TEST_F(SettlementTerms, LedgerDerivation) {
    const int h = category_handle();
    cesett_row a1{};
    ASSERT_EQ(setdisc_cat_read("A1", h, &a1), 1);

    // Steps past the due date: the first moves to it, later ones empty.
    setdisc_terms t = terms("", 200, "25/01/24");
    // Step 3 would fall on 31/01/24 and is moved back to 25/01/24, which makes it 24 days. It
    // keeps its 2%, so its amount is 4 on a base of 200. Step 4 then has nothing left before the
    // due date and is emptied.
    setdisc_derive_ledger("PL", &t, "A1", &a1);
    EXPECT_EQ(t.days[0], 10);
    EXPECT_EQ(t.days[1], 20);
    EXPECT_EQ(t.days[2], 24);
    EXPECT_STREQ(t.step_date[2], "25/01/24");
    EXPECT_DOUBLE_EQ(t.amount[2], 4);
    EXPECT_EQ(t.days[3], 0);
    EXPECT_STREQ(t.step_date[3], "");
    EXPECT_DOUBLE_EQ(t.amount[3], 0);

    // An unchanged category keeps stored dates and amounts: the rate comes
    // from the amount (0 on a base of 0).
    for (double base : {200.0, 0.0}) {
        setdisc_terms kept = terms("A1", base);
        // The 16/01/24 is 15 days after DOC, and these replace the category's 10. The amount of 5
        // on 200 makes a rate of 2.5; on a base of 0 there is nothing to divide by and the rate is
        // 0.
        std::snprintf(kept.step_date[0], sizeof kept.step_date[0], "%s", "16/01/24");
        kept.amount[0] = 5;
        setdisc_derive_ledger("SL", &kept, "A1", &a1);
        EXPECT_EQ(kept.days[0], 15);
        EXPECT_DOUBLE_EQ(kept.amount[0], 5);
        EXPECT_DOUBLE_EQ(kept.rate[0], base == 0 ? 0 : 2.5) << base;
        EXPECT_EQ(kept.days[1], 20);  // no stored date: the category's
    }

    // A purchase order with a rate and no amount keeps its rate.
    setdisc_terms po = terms("A1", 300);
    // The amount is worked out from the kept rate: 5% of 300 is 15, not the 9 that A1's 3% would
    // give.
    po.rate[0] = 5;
    setdisc_derive_ledger("PO", &po, "A1", &a1);
    EXPECT_DOUBLE_EQ(po.rate[0], 5);
    EXPECT_DOUBLE_EQ(po.amount[0], 15);

    // Without a category the amounts stand for the rates.
    setdisc_terms none = terms("", 300);
    std::snprintf(none.step_date[0], sizeof none.step_date[0], "%s", "11/01/24");
    none.amount[0] = 6;
    // A blank category needs no row, so null is passed. The rate becomes 6, the amount itself, and
    // not the 2% that 6 is of 300.
    setdisc_derive_ledger("PL", &none, "", nullptr);
    EXPECT_EQ(none.days[0], 10);
    EXPECT_DOUBLE_EQ(none.rate[0], 6);
}

// Accepting a document with fnkey at 9 goes through setdisc_entry() without a form. The one ENTER
// in the script closes the pop-up for ZZ; the transcript must show no terms form at all.
TEST_F(SettlementTerms, EntryWithoutTheForm) {
    const child_result r = in_process([] {
        const int h = category_handle();
        // An unknown category: refused, the record unchanged.
        setdisc_terms t = terms("A1", 100);
        // The entry reads the category through this handle, which terms() leaves at 0.
        t.category_handle = h;
        t.days[0] = 3;
        // A copy of the whole record, so that the comparison after the refusal covers each field
        // and not just the steps.
        const setdisc_terms before = t;
        fnkey = 9;
        EXPECT_EQ(setdisc_entry("OP", &t, "ZZ"), 0);
        EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);

        // Accepting the order settles the terms without the form.
        fnkey = 9;
        // The record still holds A1 and 3 days, as the refused call changed nothing. B2 is thus a
        // changed category, and its 5 days replace the 3.
        EXPECT_EQ(setdisc_entry("OP", &t, "B2"), -1);
        EXPECT_STREQ(t.category, "B2");
        EXPECT_EQ(t.days[0], 5);
        EXPECT_DOUBLE_EQ(t.rate[1], 1);

        // A blank category clears the steps of a sales order ...
        fnkey = 9;
        EXPECT_EQ(setdisc_entry("OP", &t, ""), -1);
        EXPECT_STREQ(t.category, "");
        for (int s = 0; s < SETDISC_STEPS; ++s) EXPECT_EQ(t.days[s] + t.rate[s] + t.amount[s], 0) << s;

        // ... and keeps those of a purchase document.
        setdisc_terms po = terms("A1", 100);
        po.category_handle = h;
        po.amount[0] = 4;
        fnkey = 9;
        // The same blank category that emptied the order's steps above only blanks the category
        // here; the amount of 4 stays.
        EXPECT_EQ(setdisc_entry("PO", &po, ""), -1);
        EXPECT_STREQ(po.category, "");
        EXPECT_DOUBLE_EQ(po.amount[0], 4);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_setdisc (\"ZZ\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM sett_disc")) << r.transcript;
}

// The terms form as a clerk meets it: a wrong rate, then wrong days, each
// time the cursor on the field the message names; then accepted.
TEST_F(SettlementTerms, TheTermsFormPutsTheCursorOnTheRefusedField) {
    const child_result r = in_process([&] {
        setdisc_terms t = terms("", 100);
        t.category_handle = category_handle();
        fnkey = 3;
        // Pressing 3 on an order asks for the form, and accepting it gives 1. The form opens with
        // A1's values, and what is checked afterwards mixes them with the corrections: step 1 at
        // 2.5% on a base of 100, step 2 at 25 days, which is 26/01/24.
        EXPECT_EQ(setdisc_entry("OP", &t, "A1"), 1);
        EXPECT_EQ(fnkey, 9);
        EXPECT_STREQ(t.category, "A1");
        EXPECT_EQ(t.days[1], 25);
        EXPECT_DOUBLE_EQ(t.rate[0], 2.5);
        EXPECT_DOUBLE_EQ(t.amount[0], 2.5);
        EXPECT_STREQ(t.step_date[1], "26/01/24");
    },
        // rate 1 down to 1.5: step 2 (2%) is above it
        "=1.5\nF9\nENTER\n"
        // the cursor is on rate 1: 2.5; step 2 now on day 10, not after step 1
        "=2.5\nENTER\nENTER\nENTER\n=10\nF9\nENTER\n"
        // the cursor is on days 2
        "=25\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM sett_disc")) << r.transcript;
    // These two lines show the form as it opened, before any typing: 3% of 100, and step 4 on the
    // due date.
    EXPECT_TRUE(has(r.transcript, "amount1 = \"3.00")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "ddate4 = \"10/02/24\"")) << r.transcript;
    // The values after F9 would be wrong if the cursor had gone elsewhere, but these expectations
    // name the field directly.
    EXPECT_EQ(read_after(r.transcript, "invalid_rate"), "sett_disc.rate[1]") << r.transcript;
    EXPECT_EQ(read_after(r.transcript, "invalid_days"), "sett_disc.days[2]") << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

// F1 comes after 9 was typed as the rate and 0 as the days of step 1. The entry text keeps what
// was typed, but the rate stays at C3's 2, since the numbers are not taken over from a form that
// was left.
TEST_F(SettlementTerms, LeavingTheTermsFormWithF1) {
    const child_result r = in_process([] {
        setdisc_terms t = terms("", 100);
        t.category_handle = category_handle();
        fnkey = 3;
        EXPECT_EQ(setdisc_entry("SO", &t, "C3"), 0);
        EXPECT_EQ(fnkey, 0);
        EXPECT_STREQ(t.rate_text[0], "9.00");  // the typed text stays
        EXPECT_DOUBLE_EQ(t.rate[0], 2);     // the numbers are the derived ones
        // A document code that is neither an order nor a ledger shows the
        // form whatever the key.
        fnkey = 0;
        // The last F9 of the script belongs to this call. The result 1 shows that the form was
        // opened and accepted, even with fnkey at 0.
        EXPECT_EQ(setdisc_entry("XX", &t, "C3"), 1);
    }, "=9\nENTER\n=0\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

// A blank category with fnkey at 10 on a purchase document opens the form of amounts and dates.
// Its result is -1 whether the user accepts or leaves it; 1 belongs to the terms form alone.
TEST_F(SettlementTerms, AmountsAndDatesOfAPurchaseDocument) {
    const child_result r = in_process([] {
        setdisc_terms t = terms("A1", 100);
        t.category_handle = category_handle();
        fnkey = 10;
        EXPECT_EQ(setdisc_entry("PO", &t, ""), -1);
        EXPECT_STREQ(t.category, "");
        EXPECT_DOUBLE_EQ(t.amount[0], 3);
        EXPECT_DOUBLE_EQ(t.amount[1], 2);
        // The days follow from the typed dates: 11/01/24 is 10 days after DOC and 21/01/24 is 20.
        // The first date tried for step 2, 15/02/24, is 45 days on and past DUE.
        EXPECT_EQ(t.days[0], 10);
        EXPECT_EQ(t.days[1], 20);
        EXPECT_STREQ(t.step_date[1], "21/01/24");

        // F1 puts the whole record back.
        setdisc_terms kept = terms("A1", 100);
        kept.category_handle = t.category_handle;
        kept.amount[0] = 7;
        setdisc_terms before = kept;
        // The blank category is the one change that outlasts F1, because it is what the document
        // now has. The amount of 7 must come back although 1 was typed over it.
        before.category[0] = '\0';
        fnkey = 10;
        EXPECT_EQ(setdisc_entry("PL", &kept, ""), -1);
        EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0);
    },
        // step 1: 3 on 11/01/24; step 2: 2 on 15/02/24, after the due date
        "=3\nENTER\n=11/01/24\nENTER\n=2\nENTER\n=15/02/24\nF9\nENTER\n"
        // the cursor is on the date of step 2
        "=21/01/24\nF9\n"
        "=1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM amounts_and_dates")) << r.transcript;
    EXPECT_EQ(read_after(r.transcript, "invalid_date"), "amounts_and_dates.date[2]") << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

// Runs each builder on a row filled by hand and its copier on an empty row. The offsets are
// written out again here, so a changed map in the code fails the test until the numbers here are
// changed too.
TEST_F(SettlementTerms, BuildersAndCopiers) {
    // The order header: the document date is the invoice date, else the
    // date despatched, else today.
    setenv("VESTRA_TODAY", "20240305", 1);
    // The last case has neither date and takes today, which the variable set above pins to
    // 05/03/24.
    struct dates_row {
        const char *invoice, *despatched, *doc;
    } cases[] = {{"02/02/24", "03/02/24", "02/02/24"}, {"", "03/02/24", "03/02/24"}, {"", "", "05/03/24"}};
    for (const dates_row& c : cases) {
        ophead_row h{};
        field_set(h.invoice_date, c.invoice);
        field_set(h.date_despatched, c.despatched);
        field_set(h.due_date, "31/03/24");
        field_set(h.settle_category, "A1");
        // Step 1 sits in the settlement_ fields and the numbered fields start at step 2, so
        // settle_days3 is days[3] and settle_percent2 is rate[2].
        h.settlement_percent = 3, h.settlement_days = 10;
        h.settle_days1 = 20, h.settle_days2 = 30, h.settle_days3 = 40;
        h.settle_percent1 = 2, h.settle_percent2 = 1.5, h.settle_percent3 = 1;
        setdisc_terms t;
        // Fills the record with rubbish first. The zero amounts and empty texts expected below can
        // then only come from the builder's own clearing.
        std::memset(&t, 'x', sizeof t);
        setdisc_from_order(&h, &t, "CUST01", 4, 5, 2, 500);
        EXPECT_STREQ(t.doc_date, c.doc);
        EXPECT_STREQ(t.due_date, "31/03/24");
        EXPECT_STREQ(t.category, "A1");
        EXPECT_STREQ(t.account, "CUST01");
        EXPECT_EQ(t.days[3], 40);
        EXPECT_DOUBLE_EQ(t.rate[2], 1.5);
        EXPECT_DOUBLE_EQ(t.amount[0], 0);
        EXPECT_STREQ(t.rate_text[0], "");
        EXPECT_EQ(t.account_handle, 4);
        EXPECT_EQ(t.category_handle, 5);
        EXPECT_DOUBLE_EQ(t.base, 500);

        ophead_row back{};
        // Changed after the build, so that the 33 in the copied row must have come from the terms
        // and not from the row they were read from.
        t.days[2] = 33;
        setdisc_to_order(&back, &t);
        EXPECT_STREQ(back.settle_category, "A1");
        EXPECT_EQ(int32_t{back.settlement_days}, 10);  // copies: the row is packed
        EXPECT_EQ(int32_t{back.settle_days2}, 33);
        EXPECT_DOUBLE_EQ(double{back.settle_percent3}, 1);
    }
    // Lifts the pinned date again, since the environment is shared with the tests that follow in
    // the same process.
    unsetenv("VESTRA_TODAY");

    // Rows that keep amounts and dates: what a builder reads, its copier
    // writes back in the same places.
    using build_fn = void (*)(const void*, setdisc_terms*, const char*, int, int, int, double);
    using copy_fn = void (*)(void*, const setdisc_terms*);
    // The offsets are those of the category, the document date and step 2, the first step held in
    // the maps' arrays. The last member says whether the builder empties the record first.
    struct pair_row {
        const char* name;
        build_fn from;
        copy_fn to;
        int category, doc, amount2, date2;
        bool clears;
    } pairs[] = {
        {"plinv", setdisc_from_plinv, setdisc_to_plinv, 1278, 42, 1281, 1305, true},
        {"doc_b", setdisc_from_doc_b, setdisc_to_doc_b, 1261, 42, 1264, 1288, true},
        {"doc_c", setdisc_from_doc_c, setdisc_to_doc_c, 266, 32, 269, 293, false},
    };
    for (const pair_row& p : pairs) {
        // 1400 bytes reach past the last field of the three maps, which ends at 1332 in the
        // purchase invoice.
        std::vector<char> row(1400, '\0'), copy(1400, '\0');
        std::memcpy(&row[p.category], "B2", 2);
        std::memcpy(&row[p.doc], "01/01/24", 8);
        const double amount = 12.5;
        std::memcpy(&row[p.amount2], &amount, sizeof amount);
        std::memcpy(&row[p.date2], "15/01/24", 8);
        setdisc_terms t{};
        // A leftover entry text. No row stores one, so it disappears only where the builder clears
        // the record; with doc_c it has to survive.
        std::snprintf(t.days_text[0], sizeof t.days_text[0], "%s", "77");
        p.from(row.data(), &t, "SUPP", 1, 2, 2, 100);
        EXPECT_STREQ(t.category, "B2") << p.name;
        EXPECT_STREQ(t.doc_date, "01/01/24") << p.name;
        EXPECT_DOUBLE_EQ(t.amount[1], 12.5) << p.name;
        EXPECT_STREQ(t.step_date[1], "15/01/24") << p.name;
        EXPECT_STREQ(t.days_text[0], p.clears ? "" : "77") << p.name;
        p.to(copy.data(), &t);
        // Three bytes are compared, so the NUL that the copier puts behind the category is checked
        // too.
        EXPECT_EQ(std::memcmp(&copy[p.category], "B2", 3), 0) << p.name;
        EXPECT_EQ(std::memcmp(&copy[p.amount2], &amount, sizeof amount), 0) << p.name;
        EXPECT_STREQ(&copy[p.date2], "15/01/24") << p.name;
    }

    // The purchase order keeps rates and days; today when it has no date.
    std::vector<char> po(700, '\0');
    std::memcpy(&po[630], "C3", 2);
    const double rate = 2.25;
    const int32_t days = 14;
    // Offset 641 is the rate and 661 the days of step 3. They are copied in and compared as bytes,
    // since such offsets are not aligned.
    std::memcpy(&po[641], &rate, sizeof rate);
    std::memcpy(&po[661], &days, sizeof days);
    setdisc_terms t{};
    setdisc_from_po(po.data(), &t, "SUPP", 1, 2, 2, 100);
    // Refreshes sysdate after the builder has run, to compare with the day the builder took for
    // the blank document date.
    gettime();
    EXPECT_STREQ(t.doc_date, sysdate);
    EXPECT_DOUBLE_EQ(t.rate[2], 2.25);
    EXPECT_EQ(t.days[2], 14);
    std::vector<char> back(700, '\0');
    setdisc_to_po(back.data(), &t);
    EXPECT_EQ(std::memcmp(&back[641], &rate, sizeof rate), 0);
    EXPECT_EQ(std::memcmp(&back[661], &days, sizeof days), 0);
}

// The third case keeps a step with 0 days because a later step is in use, while the empty steps at
// the end are left out. A category without days gives an empty text.
TEST_F(SettlementTerms, CategoryDescriptionsAndBrowse) {
    struct row {
        std::vector<int> days;
        std::vector<double> rates;
        const char* text;
    } cases[] = {
        {{10, 20, 30, 40}, {3, 2, 2, 1}, "3.00 10, 2.00 20, 2.00 30, 1.00 40"},
        {{10}, {2.5}, "2.50 10"},
        {{10, 0, 30}, {3, 2, 1.25}, "3.00 10, 2.00 0, 1.25 30"},
        {{}, {}, ""},
    };
    for (const row& c : cases) {
        cesett_row r{};
        std::vector<int> d = c.days;
        std::vector<double> p = c.rates;
        d.resize(4);
        p.resize(4);
        r.days1 = d[0], r.days2 = d[1], r.days3 = d[2], r.days4 = d[3];
        r.rate1 = p[0], r.rate2 = p[1], r.rate3 = p[2], r.rate4 = p[3];
        char text[80];
        setdisc_cat_describe(text, sizeof text, &r);
        EXPECT_STREQ(text, c.text);
    }

    const child_result r = in_process([] {
        const int h = category_handle();
        // The browse starts at B2, so one DOWN reaches C3 and F9 takes it. The second browse is
        // left with F1, and the code must remain C3.
        char code[3] = "B2";
        EXPECT_EQ(setdisc_cat_browse(code, h), 1);
        EXPECT_STREQ(code, "C3");
        EXPECT_EQ(setdisc_cat_browse(code, h), 0);
        EXPECT_STREQ(code, "C3");
    }, "DOWN\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Settlement discount categories")) << r.transcript;
    // The text of B2 in the transcript shows that the description column is filled while browsing,
    // through its own function and not from a field of the row.
    EXPECT_TRUE(has(r.transcript, "4.00 5, 1.00 15")) << r.transcript;
}

}  // namespace
