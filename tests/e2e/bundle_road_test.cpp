// The demonstration company's desk sets and back orders, worked by clerks
// at scripted terminals as the README's day goes on: the set of order
// 000903 despatched from the rows the company was made with, at the
// terminal and in bulk; a set ordered through order entry, priced once and
// despatched whole; a set short of lamps released when lamps come free,
// beside an order of a customer on credit stop; and a back order deleted,
// its original's acknowledgement and despatch note printed after it. The
// company's invariants are checked after every step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/pg_store.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

class BundleRoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "pg") {
            std::string why;
            if (!std::getenv("VESTRA_PG") || !pg_server_reachable(why))
                GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG, or run the tests with ./setup test";
        }
        ASSERT_EQ(co_.make(GetParam()), "");
        expect_invariants("the demo company is made");
    }

    // Runs program of vestrad under keys as the clerk of step name: its
    // transcript; the run must end well.
    std::string clerk(const char* program, const std::vector<std::string>& parameters, const std::string& keys,
                      const std::string& name) {
        const int pid = co_.start(VESTRAD_BIN, program, parameters, keys, name);
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(120)), 0) << co_.transcript(name) << co_.errors(name);
        const std::string transcript = co_.transcript(name);
        EXPECT_EQ(transcript.find("SCRIPT ENDED"), std::string::npos) << transcript;
        expect_invariants(name);
        return transcript;
    }

    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }

    // The texts of the spool jobs of program.
    std::vector<std::string> documents(const char* program) const {
        std::vector<std::string> texts;
        const std::string dir = (co_.root() / "demo" / "spool").string();
        for (const spool_info& job : spool_list(dir))
            if (job.program == program) texts.push_back(read_file(std::filesystem::path(dir) / job.file));
        return texts;
    }

    static std::vector<opdet_row> lines_of(const char* number) {
        std::vector<opdet_row> lines;
        for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
            if (clerk_text(l.line_key, 10) == number) lines.push_back(l);
        return lines;
    }
    static char status_of(const char* number) {
        for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
            if (clerk_text(h.order_number, sizeof h.order_number) == number) return h.status[0];
        return '?';
    }
    static stock_row lamp() {
        for (const stock_row& s : clerk_rows<stock_row>("st/stock.m"))
            if (clerk_text(s.product, sizeof s.product) == "LAMP") return s;
        return stock_row{};
    }

    // Every line of the set order went whole: the set and its lamp and
    // delivery each 'D' with all they ordered.
    static void expect_set_despatched(const char* number, double sets) {
        const std::vector<opdet_row> lines = lines_of(number);
        ASSERT_EQ(lines.size(), 3u) << number;
        for (const opdet_row& l : lines) {
            EXPECT_EQ(l.line_state[0], 'D') << clerk_text(l.product, sizeof l.product);
            EXPECT_DOUBLE_EQ(l.despatched_qty, sets) << clerk_text(l.product, sizeof l.product);
        }
        EXPECT_EQ(status_of(number), '7');
    }

    clerk_company co_;
};

// The keys of a new sales order for customer up to its line screen.
std::string new_order(const char* customer) {
    return std::string("F6\nTAB\nTAB\nTAB\nTAB\n=") + customer + "\nF9\nF9\nF9\n";
}

// A line of sets: warehouse, product, quantity, list price and price
// accepted, the review of the components accepted (and the shortfall with
// short), the lamp's batches left to the picking.
std::string sets(int quantity, bool short_of_lamps) {
    return "=01\nTAB\n=DESKSET\nF9\n=" + std::to_string(quantity) + "\nF9\nF9\nF9\nF9\n" +
           (short_of_lamps ? "F9\n" : "") + "F1\n";
}

// The invoice run prints the set as any priced line, its components under
// it with their quantities and no price.
void expect_invoice_of_sets(const std::string& invoice, const char* quantity, const char* value) {
    EXPECT_TRUE(std::regex_search(invoice, std::regex(std::string("\nDESKSET +Desk set +") + quantity +
                                                          " +30\\.00 +" + value + " +1\n")))
        << invoice;
    EXPECT_TRUE(std::regex_search(invoice, std::regex(std::string("\n  LAMP +Desk lamp +") + quantity + "\n")))
        << invoice;
    EXPECT_EQ(invoice.find("****"), std::string::npos) << invoice;
}

// The demo's order 000903 of two desk sets, written as rows when the
// company was made, goes whole: at the terminal line by line (F7, F9 on the
// set, the lamp issued from the queue, F9 confirming the order), and in
// bulk. Two lamps leave stock and their allocation with them; the invoice
// shows the set at its price.
TEST_P(BundleRoad, TheDemosSetsGoFromTheRowsTheCompanyWasMadeWith) {
    clerk("vstr_opdent", {""}, "=000903\nF9\nF7\nF9\nF9\nF9\nF1\n", "at-the-terminal");
    expect_set_despatched("000903", 2);
    EXPECT_DOUBLE_EQ(lamp().units, 8);
    EXPECT_DOUBLE_EQ(lamp().allocated_qty, 6);
    clerk("vstr_opinv", {""}, "F9\nF9\nENTER\n", "invoice");
    const std::vector<std::string> invoices = documents("vstr_opinv");
    ASSERT_EQ(invoices.size(), 1u);
    expect_invoice_of_sets(invoices[0], "2\\.00", "60\\.00");
}

TEST_P(BundleRoad, TheDemosSetsGoInBulk) {
    clerk("vstr_opdent", {"B"}, "=000903\nENTER\nF9\nF1\nF9\n", "in-bulk");
    expect_set_despatched("000903", 2);
    EXPECT_DOUBLE_EQ(lamp().units, 8);
    EXPECT_DOUBLE_EQ(lamp().allocated_qty, 6);
}

// Two sets ordered for Jones: the review shows the lamps free and
// required, the set is priced on its own line (30.00) and its components
// carry nothing, despatch confirmation shows the order at its 60.00 and
// despatches the whole order, and the invoice prints the set once.
TEST_P(BundleRoad, ASetOrderedAtEntryIsPricedOnceAndGoesWhole) {
    const std::string entry = clerk("vstr_opord", {""}, new_order("C002") + sets(2, false) + "F1\nF9\nF1\n", "entry");
    EXPECT_TRUE(std::regex_search(entry, std::regex("Product +Description +Unit +A +Free stock +Required\n")))
        << entry;
    EXPECT_TRUE(std::regex_search(entry, std::regex("01LAMP +Desk lamp +EACH +2\\.00 +2\\.00\n"))) << entry;
    const std::vector<opdet_row> lines = lines_of("000002");
    ASSERT_EQ(lines.size(), 3u) << entry;
    EXPECT_DOUBLE_EQ(lines[0].net_value, 60);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[i].net_price, 0) << i;
        EXPECT_DOUBLE_EQ(lines[i].net_value, 0) << i;
    }
    clerk("vstr_opdesp", {""}, "F9\n", "despatch-notes");
    const std::string despatch = clerk("vstr_opdent", {""}, "=000002\nF9\nF6\nF9\nF1\nF1\n", "despatch");
    EXPECT_EQ(trim(transcript_value(despatch, "value")), "60.00") << despatch;
    EXPECT_EQ(trim(transcript_value(despatch, "value_gross")), "72.00") << despatch;
    expect_set_despatched("000002", 2);
    clerk("vstr_opinv", {""}, "F9\nF9\n", "invoice");
    const std::vector<std::string> invoices = documents("vstr_opinv");
    ASSERT_EQ(invoices.size(), 1u);
    expect_invoice_of_sets(invoices[0], "2\\.00", "60\\.00");
}

// Four sets for Jones when two lamps are free: the shortfall question says
// two can go now, the order waits with its set on back order. Brown, on
// credit stop, orders widgets. Once Smith's order 000901 is deleted (its
// three lamps come free) the release of stopped orders, with its screen's
// defaults, releases the set without stopping at it, and the lamp's back
// orders follow the lines; Brown's order stays stopped, credit not having
// been checked. The run ends on its screen with what it did.
TEST_P(BundleRoad, ASetOnBackOrderIsReleasedWhenLampsComeFree) {
    const std::string entry = clerk("vstr_opord", {""}, new_order("C002") + sets(4, true) + "F1\nF1\nF9\nF1\n", "short");
    EXPECT_TRUE(std::regex_search(entry, std::regex("Bundles ordered: 4, bundles that can be supplied now: 2 "))) << entry;
    EXPECT_EQ(status_of("000002"), '4');
    EXPECT_DOUBLE_EQ(lamp().back_order_qty, 2);
    clerk("vstr_opord", {""}, new_order("C004") + "=01\nTAB\n=WIDGET\nF9\n=4\nF9\nF9\nF9\nF1\nF9\nF1\n", "stopped");
    EXPECT_EQ(status_of("000003"), '2');
    clerk("vstr_opord", {""}, "=000901\nF9\nF5\nF9\nF8\nF1\n", "lamps-free");
    const std::string release = clerk("op_release_stopped_orders", {""}, "F9\n", "release");
    EXPECT_EQ(release.find("POPUP"), std::string::npos) << release;
    // The indexed selection counts every order it reads, the SQL one those
    // it takes.
    EXPECT_TRUE(std::regex_search(
        release, std::regex("msg_1 = \"Run completed: orders read [26] changed 1 released 1 held 1\"")))
        << release;
    EXPECT_EQ(status_of("000002"), '5');
    for (const opdet_row& l : lines_of("000002")) {
        EXPECT_EQ(l.line_state[0], ' ') << clerk_text(l.product, sizeof l.product);
        EXPECT_DOUBLE_EQ(l.allocated_qty, 4) << clerk_text(l.product, sizeof l.product);
    }
    EXPECT_DOUBLE_EQ(lamp().back_order_qty, 0);
    EXPECT_DOUBLE_EQ(lamp().allocated_qty, 9);
    EXPECT_EQ(status_of("000003"), '2');
}

// Smith's widgets and bolts, the bolts on back order 000002/1; the back
// order is deleted. The original no longer promises it: neither its
// acknowledgement nor its despatch note says "Back order 000002/1 to
// follow".
TEST_P(BundleRoad, ADeletedBackOrderIsNoLongerPromised) {
    clerk("vstr_opord", {""},
          new_order("C001") + "=01\nTAB\n=WIDGET\nF9\n=10\nF9\nF9\nF9\n"
                              "=01\nTAB\n=BOLT10\nF9\n=100\nF9\nENTER\n=0\nF9\nF9\nF9\nF1\nF6\nENTER\nENTER\nF9\nF1\n",
          "back-order");
    EXPECT_EQ(status_of("000002/1"), '4');
    clerk("vstr_opord", {""}, "=000002/1\nF9\nF5\nF9\nF8\nF1\n", "delete");
    EXPECT_EQ(status_of("000002/1"), '?');
    clerk("vstr_opack", {""}, "F9\nF9\n", "acknowledgement");
    clerk("vstr_opdesp", {""}, "F9\n", "despatch-notes");
    for (const char* program : {"vstr_opack", "vstr_opdesp"}) {
        const std::vector<std::string> printed = documents(program);
        ASSERT_EQ(printed.size(), 1u) << program;
        EXPECT_TRUE(std::regex_search(printed[0], std::regex("Order +000002\n"))) << printed[0];
        EXPECT_NE(printed[0].find("WIDGET"), std::string::npos) << printed[0];
        EXPECT_EQ(printed[0].find("000002/1"), std::string::npos) << printed[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BundleRoad, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
