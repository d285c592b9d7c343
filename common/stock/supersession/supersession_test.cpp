/*
 * Runs the supersession walk, the locked stock read and the choice of an alternative against small
 * stock and customer tables that the cases fill themselves. The fixture empties both tables and
 * resets the system keys and projects first, so a case has to set its keys and records before it
 * starts a run. walk() builds the header and line, calls oi_supersession in a child under a script
 * of clerk's keys, and brings the outcome back through a small text file. The cases then compare
 * the number accepted, the product left on the line and the pop-ups in the transcript.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/supersession/supersession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/supersession.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* STOCK = "st/stock.m";
constexpr const char* CUSTOMER_SUPERS = "sl/slsups.m";
// Has to be read as 2020, so that a successor with this start date is already in force today.
constexpr const char* PAST = "01/01/20";
constexpr const char* FUTURE = "01/01/60";

// Warehouse 2 + product 20 and the terminator fill the 23 bytes exactly. "A" becomes "W1A" and 19
// blanks; a product longer than 20 characters is cut.
std::string key_of(const char* product) {
    char key[23];
    std::snprintf(key, sizeof key, "W1%-20.20s", product);
    return key;
}

// Without a successor the record ends a chain. Cases put the same product again to change its
// successor, so they count on the later record taking the place of the earlier one.
void put_stock(const char* product, const char* successor = "", const char* date = "", char kind = ' ') {
    stock_row row{};
    stock_record_clear(row);
    stock_row_key_set(row, "W1", product);
    field_set(row.description, std::string("Product ") + product);
    if (successor[0]) stock_super_set(row, key_of(successor));
    field_set(row.super_date, date);
    row.stock_type[0] = kind;
    put_row(STOCK, row);
}

// from and to are day numbers, not date texts; to = 0 leaves the row without an end, because the
// walk checks the end date only when it is not 0.
void put_customer_super(const char* customer, const char* product, const char* successor, long from, long to) {
    slsups_row s{};
    std::snprintf(s.customer, sizeof s.customer + 1, "%-8.8s", customer);
    // Both keys are copied with their blanks, as the walk looks the row up by a blank-padded key
    // of customer 8 + stock key 22.
    std::memcpy(s.stock_key, key_of(product).c_str(), sizeof s.stock_key);
    std::memcpy(s.successor, key_of(successor).c_str(), sizeof s.successor);
    s.start_date = from;
    s.end_date = to;
    put_row(CUSTOMER_SUPERS, s);
}

struct walk_result {
    int accepted = -1;
    std::string product;  // the line's product after the walk
    child_result run;
};

// Walks from product for customer CUST1 in a child under the script.
walk_result walk(const char* product, int mode, int interactive, const std::string& script = "",
                 const char* required = "", const char* line_type = "P") {
    walk_result w;
    const std::string out = (company->root() / "super-out").string();
    // Removed first, so that a run that breaks off cannot pass for the result of an earlier walk.
    std::remove(out.c_str());
    w.run = in_process(
        [&] {
            const int stock = dbi_open(STOCK, 0, 0, 0);
            stock_row row{};
            // Stays zeroed for the starting product, since the read below fills only the stock
            // record; the walk itself fills it with each successor it reads.
            stock_x x{};
            char key[64] = {};
            std::snprintf(key, sizeof key, "%s", key_of(product).c_str());
            // A failed ASSERT leaves only the lambda: no result file is written, and the caller
            // sees an empty product.
            ASSERT_GE(dbi_read(stock, 1, key, 1, 0, &row, sizeof row), 0);
            ophead_row h{};
            field_set(h.order_number, "S1");
            field_set(h.customer, "CUST1");
            field_set(h.date_required, required);
            opdet_row line{};
            field_set(line.line_type, line_type);
            field_set(line.warehouse, "W1");
            field_set(line.product, product);
            char key_out[23] = {};
            // The bundle check is on in each walk, so a line type of "b" stops at the first
            // successor while the default "P" passes.
            const int n = oi_supersession(row, x, h, line, key_out, stock, 1, 1, interactive, mode);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d\n%s\n", n, std::string(rtrim(field_text(line.product))).c_str());
            std::fclose(f);
        },
        script);
    char line[2][64] = {};
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        for (auto& l : line) {
            if (!std::fgets(l, sizeof l, f)) break;
            l[std::strcspn(l, "\n")] = '\0';
        }
        std::fclose(f);
    }
    // With no result file the count reads as 0 and the product as empty. A case that expects 0
    // accepted therefore still fails on its product.
    w.accepted = std::atoi(line[0]);
    w.product = line[1];
    return w;
}

class Supersession : public ::testing::Test {
protected:
    // With both keys blank an interactive walk asks at each successor and dates are judged by
    // today. With no projects set, alternatives are offered one at a time.
    void SetUp() override {
        clear_table(STOCK);
        clear_table(CUSTOMER_SUPERS);
        set_key("OPSUPERMAN", "");
        set_key("OPSUPERDAT", "");
        set_projects({});
    }
};

TEST_F(Supersession, TheWalkEndsOnTheLastValidSuccessor) {
    struct {
        const char* name;
        const char* auto_mode;
        int interactive;
        // One key for each question: F9 takes the successor, F1 keeps the product reached so far.
        const char* script;
        int accepted;
        const char* product;
    } cases[] = {
        {"automatic chain", "AUTO", 1, "", 2, "C"},
        {"not interactive", "", 0, "", 2, "C"},
        {"asked and taken twice", "", 1, "F9\nF9\n", 2, "C"},
        {"taken once then kept", "", 1, "F9\nF1\n", 1, "B"},
        {"refused at once", "", 1, "F1\n", 0, "A"},
    };
    // In "taken once then kept", F9 moves the line to B; F1 at the question for C then goes back
    // to the last accepted record, which is B and no longer A, so 1 is accepted.
    put_stock("A", "B", PAST);
    put_stock("B", "C", PAST);
    put_stock("C");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_key("OPSUPERMAN", c.auto_mode);
        const walk_result w = walk("A", 0, c.interactive, c.script);
        EXPECT_EQ(w.run.status, 0) << w.run.transcript;
        EXPECT_EQ(w.accepted, c.accepted);
        EXPECT_EQ(w.product, c.product);
        EXPECT_EQ(w.run.transcript.find("UNUSED"), std::string::npos) << w.run.transcript;
    }
}

// The day used is today, or the required date under "REQUIRED". With 01/01/59 the record's own
// successor B (from 2040) would be in force too, yet D is expected, because the customer row is
// tried first. When that row has ended or not started, the walk falls back to the record's own
// successor, which today is still too early, and A stays.
TEST_F(Supersession, DatesDecideWhetherASuccessorIsInForce) {
    const long past = daynum(2020, 1, 1);
    const long future = daynum(2060, 1, 1);
    struct {
        const char* name;
        const char* date_key;
        const char* required;
        int mode;
        bool customer_row;
        long from, to;
        const char* product;
    } cases[] = {
        {"successor not started yet", "", "", 0, false, 0, 0, "A"},
        {"required date before the start", "REQUIRED", "01/01/19", 0, false, 0, 0, "A"},
        {"required date after the start", "REQUIRED", "01/01/59", 0, true, past, 0, "D"},
        {"customer row overrides the record", "", "", 0, true, past, 0, "D"},
        {"customer row ended", "", "", 0, true, past, daynum(2021, 1, 1), "A"},
        {"customer row not started", "", "", 0, true, future, 0, "A"},
        {"credit note ignores the customer row", "", "", SUPER_MODE_CREDIT_NOTE, true, past, 0, "A"},
    };
    put_stock("A", "B", "01/01/40");  // the record's own successor starts in 2040
    put_stock("B");
    put_stock("D");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A customer row from the case before would otherwise stay in force and bring D into cases
        // that expect A.
        clear_table(CUSTOMER_SUPERS);
        if (c.customer_row) put_customer_super("CUST1", "A", "D", c.from, c.to);
        set_key("OPSUPERDAT", c.date_key);
        // Where the product stays, it stays without a question.
        const bool stays = std::strcmp(c.product, "A") == 0;
        // Where A should stay the walk is interactive, so a successor offered by mistake would
        // show as a POPLIST. Where D is expected it is not interactive and takes D without a
        // question.
        const walk_result w = walk("A", c.mode, stays ? 1 : 0, "", c.required);
        EXPECT_EQ(w.run.status, 0) << w.run.transcript;
        EXPECT_EQ(w.product, c.product);
        EXPECT_EQ(w.run.transcript.find("POPLIST"), std::string::npos) << w.run.transcript;
    }
}

TEST_F(Supersession, CreditNotesFollowTheRecordsOwnSuccessor) {
    put_stock("A", "B", PAST);
    put_stock("B");
    put_stock("D");
    put_customer_super("CUST1", "A", "D", daynum(2020, 1, 1), 0);
    // The customer row to D is in force on all three walks. Either credit flag alone skips it and
    // leaves the record's own successor B; without a flag D wins.
    EXPECT_EQ(walk("A", SUPER_MODE_CREDIT_NOTE, 0).product, "B");
    EXPECT_EQ(walk("A", SUPER_MODE_CREDIT_STOCK, 0).product, "B");
    EXPECT_EQ(walk("A", 0, 0).product, "D");
}

TEST_F(Supersession, FaultsStopTheWalkWithTheirMessage) {
    // Automatic, so that no "superseded" question uses up a key: the single ENTER in each script
    // answers the message under test.
    set_key("OPSUPERMAN", "AUTO");
    // A successor that is not on file.
    put_stock("A", "GONE", PAST);
    // The successor is read before the line is touched, so a failed read leaves A on it.
    walk_result w = walk("A", 0, 1, "ENTER\n");
    EXPECT_EQ(w.product, "A");
    EXPECT_NE(w.run.transcript.find("POPUP missing_super (\"W1GONE\")"), std::string::npos) << w.run.transcript;
    // A bundle line under the bundle check keeps its product.
    put_stock("A", "B", PAST);
    put_stock("B");
    w = walk("A", 0, 1, "ENTER\n", "", "b");
    EXPECT_EQ(w.product, "A");
    EXPECT_NE(w.run.transcript.find("POPUP warn_super"), std::string::npos) << w.run.transcript;
    // A chain that comes back to its start ends there.
    put_stock("B", "A", PAST);
    // The walk remembers A from the start. It accepts B, finds that B leads back to A and stops
    // there with 1 accepted.
    w = walk("A", 0, 0);
    EXPECT_EQ(w.run.status, 0) << w.run.transcript;
    EXPECT_EQ(w.product, "B");
    EXPECT_EQ(w.accepted, 1);
}

// A chain of length successors from P00: P00 -> P01 -> ... -> P<length>.
void put_chain(int length) {
    for (int i = 0; i <= length; ++i) {
        char p[16], s[16];
        std::snprintf(p, sizeof p, "P%02d", i);
        std::snprintf(s, sizeof s, "P%02d", i + 1);
        if (i < length)
            put_stock(p, s, PAST);
        else
            put_stock(p);
    }
}

TEST_F(Supersession, ALongAutomaticChainAsksAfterElevenSteps) {
    set_key("OPSUPERMAN", "AUTO");
    put_chain(13);
    // 11 automatic steps, the warning, then F9 and F1.
    const walk_result w = walk("P00", 0, 1, "ENTER\nF9\nF1\n");
    EXPECT_EQ(w.run.status, 0) << w.run.transcript;
    EXPECT_NE(w.run.transcript.find("POPUP over_10_supers"), std::string::npos) << w.run.transcript;
    EXPECT_EQ(w.product, "P12");
    EXPECT_EQ(w.accepted, 12);
}

// Around the limit: an automatic walk takes 11 steps without a question;
// a 12th step starts with the warning (also when it then finds nothing
// more to take) and asks from there on.
TEST_F(Supersession, AnAutomaticWalkTakesElevenStepsBeforeItAsks) {
    // With 10 successors the walk ends in step 10, when P10 turns out to have none, and 10 is not
    // above the limit. With 11 it has to begin step 11 to find that out, and the warning comes
    // before that look.
    struct {
        int length;          // successors in the chain
        const char* script;  // the clerk's answers
        bool warned;         // "over_10_supers" shown
        int questions;       // "superseded" lists shown
        int accepted;
    } cases[] = {
        {10, "", false, 0, 10},
        {11, "ENTER\n", true, 0, 11},
        {12, "ENTER\nF9\n", true, 1, 12},
        {12, "ENTER\nF1\n", true, 1, 11},
        {13, "ENTER\nF9\nF9\n", true, 2, 13},
    };
    set_key("OPSUPERMAN", "AUTO");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " successors, keys " + c.script);
        // Records of a longer chain left in the table could carry a shorter one past its intended
        // end.
        clear_table(STOCK);
        put_chain(c.length);
        const walk_result w = walk("P00", 0, 1, c.script);
        EXPECT_EQ(w.run.status, 0) << w.run.transcript;
        EXPECT_EQ(w.run.transcript.find("POPUP over_10_supers") != std::string::npos, c.warned) << w.run.transcript;
        int questions = 0;
        for (size_t at = w.run.transcript.find("POPLIST"); at != std::string::npos;
             at = w.run.transcript.find("POPLIST", at + 1))
            ++questions;
        EXPECT_EQ(questions, c.questions) << w.run.transcript;
        EXPECT_EQ(w.accepted, c.accepted);
        char last[8];
        // Each accepted step moves on by one number, so the count also names the product: 11
        // accepted ends on P11.
        std::snprintf(last, sizeof last, "P%02d", c.accepted);
        EXPECT_EQ(w.product, last);
        EXPECT_EQ(w.run.transcript.find("UNUSED"), std::string::npos) << w.run.transcript;
    }
}

TEST_F(Supersession, TheLockedReadFindsMissingRecords) {
    put_stock("A");
    const std::string out = (company->root() / "lock-out").string();
    const child_result r = in_process(
        [&] {
            const int stock = dbi_open(STOCK, 0, 0, 0);
            stock_row row{};
            // The last argument is no_wait: a record held by another user would give 0 after one
            // message instead of being tried again.
            EXPECT_EQ(oi_stock_read_locked(stock, row, key_of("A").c_str(), 1), 1);
            EXPECT_EQ(std::string(rtrim(stock_row_key(row))), "W1A");
            // A missing record also gives 0, but with its own message, which ENTER answers; the
            // transcript is searched for it once the run has ended.
            EXPECT_EQ(oi_stock_read_locked(stock, row, key_of("NONE").c_str(), 1), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP prod_not_on_file1"), std::string::npos) << r.transcript;
}

TEST_F(Supersession, AnAlternativeReplacesTheLineProduct) {
    stock_row a{};
    stock_record_clear(a);
    stock_row_key_set(a, "W1", "A");
    // Each alternative leads down another branch: KIT is a bundle and is refused after F9, GONE
    // has no record and is passed over without a question, C can be taken. That is why "F9, ENTER,
    // F9" is enough to reach C, and why F4 then F1 leaves at C, not at GONE.
    stock_alt_set(a, 1, key_of("KIT"));
    stock_alt_set(a, 2, key_of("GONE"));
    stock_alt_set(a, 3, key_of("C"));
    put_row(STOCK, a);
    put_stock("KIT", "", "", 'B');
    put_stock("C");
    put_stock("LONE");
    struct {
        const char* name;
        const char* product;
        const char* script;
        int result;
        const char* line_product;
        const char* popup;
        bool browsed = false;  // the alternatives offered as one list
    } cases[] = {
        {"a bundle cannot be taken, the next one can", "A", "F9\nENTER\nF9\n", 1, "C", "POPUP cant_chg_to_bundle"},
        {"F4 moves on, F1 leaves", "A", "F4\nF1\n", 0, "A", "POPLIST"},
        {"no alternatives", "LONE", "ENTER\n", 0, "LONE", "POPUP no_alternatives"},
        {"the third of the list", "A", "DOWN\nDOWN\nF9\n", 1, "C", "st_alt_browse", true},
        {"nothing chosen from the list", "A", "F1\n", 0, "A", "st_alt_browse", true},
    };
    const std::string out = (company->root() / "alt-out").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(out.c_str());
        // With DA0650 the clerk picks from one list, and the number picked is the alternative's
        // place in the record: two DOWNs from the first give 3, which is C.
        if (c.browsed)
            set_projects({"DA0650"});
        else
            set_projects({});
        const child_result r = in_process(
            [&] {
                if (c.browsed) see_projects();
                const int stock = dbi_open(STOCK, 0, 0, 0);
                stock_row row{};
                stock_x x{};
                char key[64] = {};
                std::snprintf(key, sizeof key, "%s", key_of(c.product).c_str());
                ASSERT_GE(dbi_read(stock, 1, key, 1, 0, &row, sizeof row), 0);
                opdet_row line{};
                field_set(line.warehouse, "W1");
                field_set(line.product, c.product);
                char key_out[23] = {};
                // Filled beforehand because "no_alternatives" takes the product it names from
                // key_out, not from the record.
                std::snprintf(key_out, sizeof key_out, "%s", key_of(c.product).c_str());
                const int n = oi_alternative_product(row, x, line, key_out, stock, 1);
                FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d %s\n", n, std::string(rtrim(field_text(line.product))).c_str());
                std::fclose(f);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
        // -1 stays when there is no result file and -2 marks one without both values. Neither is a
        // result a case expects, so a run that broke off fails here.
        int n = -1;
        char product[32] = {};
        if (FILE* f = std::fopen(out.c_str(), "r")) {
            if (std::fscanf(f, "%d %31s", &n, product) != 2) n = -2;
            std::fclose(f);
        }
        EXPECT_EQ(n, c.result);
        EXPECT_STREQ(product, c.line_product);
    }
    // The last cases leave DA0650 set; it is cleared for tests that do not go through this
    // fixture's SetUp.
    set_projects({});
}

}  // namespace
