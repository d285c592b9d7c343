// The requisition header on the screen, on the temporary company: the
// header page under the switches, the history dates, the foreign total
// read once, and the keys of the enquiry (F5 only for a completed
// requisition where PODELCOMP allows it).
#include "purchasing/requisition_display/requisition_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/second_company.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

// Filled once for the whole test program; the company it makes is the one the tests reopen as
// "t1".
TempCompanyEnvironment* const company = temp_company();

// The prefix is asked for at each call and not kept, so a test that opens another company writes
// into that company's table.
std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// A header held in memory and not written to a table. Its number is padded to ten characters like
// the one put_line stores, so the total finds those lines. The zeroed row leaves the amend date at
// 0, which the header page test needs.
poreq_row header(char status, const char* currency = "") {
    poreq_row h{};
    h.current_status = status;
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
    field_set(h.currency_code, currency);
    h.currency_rate = 1;
    h.total_cost = 120;
    h.create_date = 9000;
    return h;
}

// Stores one line of requisition R1 with a foreign cost. The line number is n at four digits, so 1
// gives "0001" and different values of n give separate lines.
void put_line(int n, double foreign) {
    poreqd_row r{};
    std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    r.line_type[0] = 'S';
    r.total_fcost = foreign;
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RequisitionDisplay : public ::testing::Test {
protected:
    // Each test starts without lines, without PODELCOMP and without projects, whatever the test
    // before it left behind.
    void SetUp() override {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        set_key("PODELCOMP", nullptr);
        set_projects({});
    }
};

TEST_F(RequisitionDisplay, TheHeaderPageUnderTheSwitches) {
    install_projects({"DA0682"});
    // The fields put on a form come back in the transcript as name = "value", which is the text
    // the expectations search for.
    const child_result r = in_process(
        [] {
            setapp("pq", "requisition_entry", 10);
            poreq_context context;
            poreq_x x{};
            // The form answers y for a stored 'c', so the mark is translated on its way to the
            // screen and not copied.
            x.consolidated[0] = 'c';
            poreq_header_show("header", header('2'), x, context);
        },
        "");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "consolidate = \"y\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "foreign_cost_prompt = \"\"")) << "local currency shows no foreign total";
    EXPECT_TRUE(has(r.transcript, "total_foreign_cost = \"\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "amend_date = \"\"")) << "a date of 0 is blank";
    EXPECT_FALSE(has(r.transcript, "create_date = \"\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "total_cost = \"120.00")) << r.transcript;
}

TEST_F(RequisitionDisplay, TheForeignTotalIsReadOncePerContext) {
    // The lines add up to 30.005. The bounds of 30 and 30.02 take that sum whether or not the half
    // cent was rounded up to 30.01.
    put_line(1, 10.005);
    put_line(2, 20);
    const child_result r = in_process([] {
        setapp("pq", "requisition_entry", 10);
        poreq_context context;
        const poreq_row h = header('2', "EUR");
        const double first = poreq_foreign_total(context, h);
        EXPECT_GT(first, 30);
        EXPECT_LT(first, 30.02);
        // A line added after the first read shows where the total comes from: the used context
        // still answers about 30, while a fresh one reads all three lines and gives about 130.
        put_line(3, 100);
        EXPECT_DOUBLE_EQ(poreq_foreign_total(context, h), first) << "remembered in the context";
        poreq_context fresh;
        EXPECT_GT(poreq_foreign_total(fresh, h), 130);
        poreq_x x{};
        poreq_header_show("header", h, x, fresh);
    }, "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "foreign_cost_prompt = \"Foreign total\"")) << r.transcript;
}

// A requisition's foreign total is its own context's: one of a second
// company opened in the same program, done since, is never shown for it.
TEST_F(RequisitionDisplay, ASecondCompanyOpenedLeavesEachRequisitionItsOwnTotal) {
    // Both companies hold a requisition R1, with 500 in rq2 and 10 + 20 in t1. A total remembered
    // by number alone would therefore be shown for the wrong company.
    open_second_company("rq2");
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    put_line(1, 500);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    put_line(1, 10);
    put_line(2, 20);
    const child_result r = in_process([] {
        setapp("pq", "requisition_entry", 10);
        const poreq_row h = header('2', "EUR");
        poreq_context first;
        EXPECT_NEAR(poreq_foreign_total(first, h), 30, 0.01);
        ASSERT_EQ(db_company_open("rq2"), 0) << dbi_errmsg();
        poreq_context second;
        EXPECT_NEAR(poreq_foreign_total(second, h), 500, 0.01);
        ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
        // Back in t1, the first context must still answer 30 although 500 was the last total read.
        EXPECT_NEAR(poreq_foreign_total(first, h), 30, 0.01);
    }, "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(RequisitionDisplay, DeletionOnlyOfACompletedRequisitionWherePodelcompAllows) {
    // After F5, ENTER passes the popup and F9 confirms, which gives 5. F1 in place of F9 declines,
    // and the enquiry goes on until a second F1 ends it with 1. At status 4, or without PODELCOMP,
    // F5 does nothing and one F1 is enough.
    struct {
        const char* podelcomp;
        char status;
        const char* script;
        int expected;
    } cases[] = {
        {"YES", '5', "F5\nENTER\nF9\n", POREQ_ENQUIRY_DELETE},
        {"YES", '5', "F5\nENTER\nF1\nF1\n", 1},
        {"YES", '4', "F5\nF1\n", 1},
        {nullptr, '5', "F5\nF1\n", 1},
    };
    for (const auto& c : cases) {
        set_key("PODELCOMP", c.podelcomp);
        const child_result r = in_process(
            [&] {
                setapp("pq", "requisition_entry", 10);
                poreq_context context;
                context.level = '2';
                poreq_x x{};
                EXPECT_EQ(poreq_header_enquiry("header", header(c.status), context, x), c.expected)
                    << (c.podelcomp ? c.podelcomp : "-") << " status " << c.status;
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        // The key must be offered under the same two conditions under which it works.
        EXPECT_EQ(has(r.transcript, "F5 Delete"), c.podelcomp && c.status == '5') << r.transcript;
        if (c.expected == POREQ_ENQUIRY_DELETE) {
            EXPECT_TRUE(has(r.transcript, "POPUP req_completed")) << r.transcript;
            EXPECT_TRUE(has(r.transcript, "Delete requisition R1?")) << r.transcript;
        }
    }
}

// Under kept rates the foreign total is the local total taken into the
// requisition's currency by its kept rate, to the currency's decimals.
TEST_F(RequisitionDisplay, UnderKeptRatesTheForeignTotalIsTheLocalOneAtTheKeptRate) {
    currency_test::write_classic("t1");
    set_key("BASECURR", "GBP");
    install_projects({"DA0659"});
    // From 120.00 these give 120 * 1.15 = 138.00, 120 / 1.6 = 75.00 and 120 * 1.13 = 135.60. The
    // header's own currency_rate stays 1, so a total taken from that would show 120.00 and fail.
    const struct {
        double rate;
        const char* op;
        const char* shown;  // of a local total of 120.00
    } cases[] = {{1.15, "*", "138.00"}, {1.6, "/", "75.00"}, {1.13, "*", "135.60"}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("pq", "requisition_entry", 10);
                poreq_context context;
                poreq_x x{};
                x.exrate1 = c.rate;
                field_set(x.exop1, c.op);
                poreq_header_show("header", header('2', "EUR"), x, context);
            },
            "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, std::string("total_foreign_cost = \"") + c.shown))
            << c.op << c.rate << "\n" << r.transcript;
    }
    // SetUp takes the projects off but leaves BASECURR alone, so without this the tests that run
    // later would still have GBP as their base.
    install_projects({});
    set_key("BASECURR", nullptr);
}

}  // namespace
