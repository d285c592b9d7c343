// The lines of the stock roll from its work table: the opening balance
// under inspection, the running free balance and the shortage mark, the
// planning fences between lines and across pages, the end of the roll,
// the product's quantity decimals, and the print of the whole roll.
#include "planning/stock_roll/roll_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"

namespace {

using namespace common_test;

// The one company that the tests below share. Each test sets its settings keys first, then as_roll
// opens a work table of its own and leaves its output under this root for the test to compare.
TempCompanyEnvironment* const company = temp_company();

// The expected text is fetched under the same setapp call that as_roll makes, so a comparison
// follows the message texts instead of a wording fixed in the test.
std::string fmsg_text(const char* key) {
    setapp("st", "mr_stock_roll", 10);
    return fmsg(key);
}

// A product with 100 on hand and a manufacturing lead time of 20 days; the balances and the
// shortage marks expected below are worked out from these two numbers. Everything not set here
// stays zero.
stock_row lamp(const char* decimals = "0") {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, "LAMP");
    field_set(s.number_of_dp, decimals);
    s.units = 100;
    s.manufactured_lead = 20;
    return s;
}

// One entry of the roll, days from today.
void add(int work, int* sequence, char kind, int days, double quantity, const char* reference,
         char sort_class = MR_SUPPLY) {
    mrroll_row e{};
    e.entry_type = kind;
    e.action = 'N';
    field_set(e.reference, reference);
    e.quantity = e.real_quantity = quantity;
    // The write raises the sequence itself, so a test shares one counter over its entries. The key
    // holds the day before the sort class and the sequence, so entries come back in date order,
    // not in the order they were added.
    ASSERT_TRUE(mr_roll_write(work, sequence, e, "01", "LAMP", today() + days, sort_class));
}

// A field that the row lacks and a field with blank text both come back as an empty string, so a
// test cannot tell them apart.
std::string field(const mr_roll_page::row& row, const char* name) {
    for (const auto& [f, text] : row.fields)
        if (f == name) return std::string(rtrim(text));
    return "";
}

// Runs body as the roll of a planning entry, with the work
// table open and its writes made; what body writes to out comes back.
std::string as_roll(const std::function<void(int, std::ostream&)>& body, const std::string& script = "") {
    const std::string path = (company->root() / "roll-lines.txt").string();
    // Without this, a body that never ran would be judged by the output of an earlier test.
    std::remove(path.c_str());
    in_process(
        [&] {
            setapp("st", "mr_stock_roll", 10);
            mr_roll_init(1);
            // Handles below zero count as not open, which makes mr_roll_open_tables open all
            // three.
            int stock = -1, work = -1, second = -1;
            ASSERT_TRUE(mr_roll_open_tables(&stock, &work, &second));
            // The stream belongs to the lambda, so it is flushed and closed before slurp reads the
            // file.
            std::ofstream out(path);
            body(work, out);
            mr_roll_drop_work();  // as the end of the program drops it
        },
        script);
    return slurp(path);
}

class RollLines : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings outlive a test, so the keys that change the opening balance, the fences and the
        // warehouse rule are cleared before each one.
        for (const char* k : {"MRINSPECT", "MRGRPFENCE", "MRMPSFENCE", "MRMULTIWH"}) set_key(k, nullptr);
        set_key("MR_INSTAL", "YES");
    }
};

TEST_F(RollLines, TheOpeningBalanceLeavesOutTheExpectedInspectionRejects) {
    set_key("MRINSPECT", "YES");
    const std::string out = as_roll([](int, std::ostream& o) {
        // With 20 uninspected, a yield of 90 expects 2 rejects and opens at 98, and a yield of 100
        // expects none. A yield of 0 counts as no yield given, so it opens at 100 and not at 80.
        for (double yield : {90.0, 100.0, 0.0}) {
            stock_row s = lamp();
            s.uninspected = 20;
            s.inspection_yield = yield;
            o << mr_roll_opening_balance(s) << " ";
        }
    });
    EXPECT_EQ(out, "98 100 100 ");
}

TEST_F(RollLines, TheFreeBalanceRunsOnAndMarksAShortageInsideTheLeadTime) {
    set_key("MRINSPECT", "YES");
    const std::string out = as_roll([](int work, std::ostream& o) {
        int seq = 0;
        // From 98 the balance goes to 148, then -52, then -53. S1 on day 10 lies within the lead
        // time of 20 days and is marked; S2 on day 30 is short too but gets no mark.
        add(work, &seq, 'B', 5, 50, "P1");
        add(work, &seq, 'S', 10, 200, "S1", MR_DEMAND);
        add(work, &seq, 'S', 30, 1, "S2", MR_DEMAND);  // short, but beyond the lead time
        mr_roll_page page;
        stock_row s = lamp();
        s.uninspected = 20;
        s.inspection_yield = 90;  // opens at 98
        mr_roll_product_setup(s);
        mr_roll_first_page(work, page, s);
        const int used = mr_roll_fill_page(work, page, s, {}, nullptr);
        o << used;
        for (int r = 0; r < used; ++r)
            o << "|" << field(page.rows[r], "order") << " " << field(page.rows[r], "free_qty") << " "
              << field(page.rows[r], "dflag");
        // The row after the last line used carries the end text, and it is not counted in the rows
        // used.
        o << "|" << field(page.rows[used], "order");
    });
    EXPECT_EQ(out, "3|P1 148 |S1 -52 *|S2 -53 |" + fmsg_text("end"));
}

TEST_F(RollLines, FencesFallBetweenLinesAndPushALineToTheNextPage) {
    // The second number of the key is the fence of kind '2', 30 days from today, which falls
    // between P1 on day 10 and P2 on day 40.
    set_key("MRGRPFENCE", "0 30");
    set_key("MRMPSFENCE", "0 100");  // after the last line: never shown
    const std::string out = as_roll([](int work, std::ostream& o) {
        int seq = 0;
        add(work, &seq, 'B', 10, 5, "P1");
        add(work, &seq, 'B', 40, 5, "P2");
        const stock_row s = lamp();
        mr_roll_product_setup(s);
        mr_roll_page page;
        // A fence takes a row like a line does: P1 and the fence fill the first page, and P2 has
        // to wait for the second.
        page.size = 2;
        mr_roll_first_page(work, page, s);
        // The third call asks for a page after the roll has ended; it must use no rows and show
        // the none text.
        for (int p = 0; p < 3; ++p) {
            const int used = mr_roll_fill_page(work, page, s, {}, nullptr);
            o << "page" << used;
            for (int r = 0; r < page.size; ++r)
                o << "|" << (page.rows[r].kind >= '1' && page.rows[r].kind <= '4' ? std::string("fence ") +
                                                                                        page.rows[r].kind + " " +
                                                                                        field(page.rows[r], "date")
                                                                                  : field(page.rows[r], "order"));
            o << "\n";
        }
    });
    const std::string fence = datconv(today() + 30);
    EXPECT_EQ(out, "page2|P1|fence 2 " + fence + "\npage1|P2|" + fmsg_text("end") + "\npage0|" +
                       fmsg_text("none") + "|\n");
}

TEST_F(RollLines, ARollEndingAtThePageEndShowsNoneNextAndTheProductsDecimalsCount) {
    set_key("STQTYDEC", "2");
    const std::string out = as_roll([](int work, std::ostream& o) {
        int seq = 0;
        add(work, &seq, 'B', 1, 1.5, "P1");
        add(work, &seq, 'C', 2, 0.25, "W1", MR_DEMAND);
        // The product's own 3 decimals must win over the 2 of STQTYDEC, hence 1.500 and 0.250, and
        // a balance of 100 + 1.5 - 0.25 shown as 101.250.
        const stock_row s = lamp("3");
        mr_roll_product_setup(s);
        mr_roll_page page;
        // Two lines fill the page exactly, which leaves no row for the end text; the next page
        // then uses none and shows the none text.
        page.size = 2;
        mr_roll_first_page(work, page, s);
        o << mr_roll_fill_page(work, page, s, {}, nullptr) << " " << field(page.rows[0], "po_qty") << " "
          << field(page.rows[1], "used_qty") << " " << field(page.rows[1], "free_qty") << "|";
        o << mr_roll_fill_page(work, page, s, {}, nullptr) << " " << field(page.rows[0], "order");
    });
    EXPECT_EQ(out, "2 1.500 0.250 101.250|0 " + fmsg_text("none"));
}

TEST_F(RollLines, ThePrintShowsEveryLineAndEachFenceOnce) {
    set_key("MRGRPFENCE", "0 30");
    const std::string out = as_roll([](int work, std::ostream& o) {
        int seq = 0;
        add(work, &seq, 'B', 10, 50, "P1");
        add(work, &seq, 'S', 40, 200, "S1", MR_DEMAND);
        add(work, &seq, 'Y', 50, 3, "F1", MR_DEMAND);
        const stock_row s = lamp();
        mr_roll_product_setup(s);
        mr_roll_options with_forecasts;
        // The roll is printed with gross on, and the 'Y' entry is expected among its lines.
        with_forecasts.gross = 1;
        mr_roll_print(work, s, with_forecasts, mr_roll_key_of(s).c_str());
        o << "printed";
    });
    EXPECT_EQ(out, "printed");
    const std::string spool = newest_spool_text();
    EXPECT_TRUE(std::regex_search(spool, std::regex("Stock roll of 01 +LAMP"))) << spool;
    const size_t p1 = spool.find("P1"), fence = spool.find(fmsg_text("grp_plan_fence")), s1 = spool.find("S1");
    ASSERT_NE(p1, std::string::npos) << spool;
    ASSERT_NE(fence, std::string::npos) << spool;
    ASSERT_NE(s1, std::string::npos) << spool;
    EXPECT_LT(p1, fence);
    EXPECT_LT(fence, s1);
    // The search starts just behind the first fence, so a fence printed again before a later line
    // would be found.
    EXPECT_EQ(spool.find(fmsg_text("grp_plan_fence"), fence + 1), std::string::npos) << spool;
    // The balance runs 100 + 50 = 150, then 150 - 200 = -50, and the forecast of 3 takes it to
    // -53, which the last check looks for.
    EXPECT_NE(spool.find("150"), std::string::npos) << spool;
    EXPECT_NE(spool.find("-50"), std::string::npos) << spool;
    // The forecast of use prints its mark in the forecast column.
    const size_t f1 = spool.find("F1");
    ASSERT_NE(f1, std::string::npos) << spool;
    const std::string line = spool.substr(f1, spool.find('\n', f1) - f1);
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(3 .*f +-53)"))) << line;
}

}  // namespace
