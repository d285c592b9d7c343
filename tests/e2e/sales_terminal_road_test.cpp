// The sales side off its main road, run as clerks on the demonstration
// company: a credit note for the lamp of an order invoiced that day, its
// codes matched against the invoiced lines as the company keeps them; an
// order planned for transport with a banned vehicle type of five letters,
// built into a batch and exported, the file read back; an order typed
// with the slips a new clerk makes, despatched and invoiced into a batch
// typed as the clerk thinks of it; and a batch of cash posted twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/print/spool.h"
#include "platform/screen/test_programs.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/transport_planning.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SalesTerminalRoad : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::vector<std::string> backends = clerk_backends();
        if (std::find(backends.begin(), backends.end(), GetParam()) == backends.end())
            GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG";
        ASSERT_EQ(co_.make(GetParam()), "");
    }

    // One program run as a clerk; its transcript. The run must end normally.
    std::string run(const char* program, const std::vector<std::string>& parameters, const std::string& keys) {
        const std::string name = "run" + std::to_string(++runs_);
        const int pid = co_.start(VESTRAD_BIN, program, parameters, keys, name);
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(120)), 0)
            << program << "\n" << co_.transcript(name) << co_.errors(name);
        return co_.transcript(name);
    }

    void expect_invariants(const std::string& after) {
        const std::vector<std::string> faults = company_invariants_check();
        EXPECT_TRUE(faults.empty()) << "after " << after << ":\n" << company_invariants_text(faults);
    }

    static std::vector<ophead_row> orders_of(const std::string& customer) {
        std::vector<ophead_row> out;
        for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
            if (clerk_text(h.customer, sizeof h.customer) == customer) out.push_back(h);
        return out;
    }
    static std::vector<opdet_row> lines_of(const std::string& order) {
        std::vector<opdet_row> out;
        for (const opdet_row& l : clerk_rows<opdet_row>("op/opdet.m"))
            if (clerk_text(l.line_key, 10) == order) out.push_back(l);
        return out;
    }
    static char status_of(const std::string& order) {
        for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m"))
            if (clerk_text(h.order_number, sizeof h.order_number) == order) return h.status[0];
        return '?';
    }

    // The spool jobs that program wrote, with runs of blanks squeezed to
    // one, so that a document reads as its words.
    std::string squeezed_spool(const char* program) const {
        const fs::path spool = co_.root() / "demo" / "spool";
        std::string out;
        for (const spool_info& job : spool_list(spool.string())) {
            if (job.program != program) continue;
            for (char ch : read_file(spool / job.file))
                if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
        }
        return out;
    }

    clerk_company co_;
    int runs_ = 0;
};

// Jones's lamp of order 000902 goes and is invoiced; the clerk then
// credits it, naming the invoiced order. The demo's lines are kept with
// their codes padded with blanks, the credit line holds what the clerk
// typed: the order's line of the lamp is found, and the credit takes the
// cost it was sold at (the lamps' layer at 12.00) without asking.
TEST_P(SalesTerminalRoad, ACreditNoteCreditsTheLampOfAnInvoicedDemoOrder) {
    run("vstr_opdesp", {""}, "F9\n");
    run("vstr_opdent", {""}, "=000902\nF9\nF6\nF9\nF1\nF1\n");
    ASSERT_EQ(status_of("000902"), '7');
    run("vstr_opinv", {""}, "F9\nF9\n");
    ASSERT_EQ(status_of("000902"), '8');
    expect_invariants("the invoice run");

    const std::string credit = run("vstr_opdord", {"C"},
                                   "F6\nTAB\nTAB\n=C002\nF9\nF9\n"          // the credit note for Jones
                                   "=01\nTAB\n=LAMP\nF9\n=1\nF9\n"          // one lamp
                                   "TAB\n=000902\nF9\n"                     // the invoiced order, no cost
                                   "F9\nF9\nF1\nF9\nF1\n");                 // prices, lines left, confirmed
    EXPECT_FALSE(has(credit, "no_detail_line")) << credit;
    EXPECT_FALSE(has(credit, "holds no line of this product")) << credit;
    // The demo's credit notes leave the stock alone, and the form says so.
    EXPECT_TRUE(has(credit, "stock_text = \"The goods do not come back to stock")) << credit;

    std::vector<opdet_row> credited;
    for (const ophead_row& h : orders_of("C002")) {
        const std::string number = clerk_text(h.order_number, sizeof h.order_number);
        if (number.rfind("CN", 0) != 0) continue;
        for (const opdet_row& l : lines_of(number)) credited.push_back(l);
    }
    ASSERT_EQ(credited.size(), 1u) << credit;
    EXPECT_EQ(clerk_text(credited[0].product, sizeof credited[0].product), "LAMP");
    EXPECT_EQ(clerk_text(credited[0].credited_order, sizeof credited[0].credited_order), "000902");
    EXPECT_DOUBLE_EQ(+(credited[0].unit_cost), 12.0);
    EXPECT_DOUBLE_EQ(+(credited[0].despatched_qty), 1.0);
    expect_invariants("the credit note");
}

// Smith's order planned as a whole, delivered by van and never by rigid
// lorry (a code of five letters), is built into a batch and exported; the
// file holds the header line and the order's planning line as the
// planner's format has it (NAME the first delivery line, the address from
// its second, the vehicle by its first letter, the order reference the
// order number in OPMAXORDLN 10 characters), and the export moves the
// order and the batch to 1.
TEST_P(SalesTerminalRoad, AnOrderPlannedForTransportIsExportedAndReadBack) {
    {
        std::ofstream projects(co_.root() / "demo" / "projects", std::ios::app);
        projects << "DA0746\nDA0820\n";
    }
    std::string order_keys = "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\n";
    for (int i = 0; i < 25; ++i) order_keys += "TAB\n";  // to the planning level
    order_keys += "=0\nF9\n"                                  // planned as a whole order
                  "=5\nTAB\nTAB\nTAB\n=VAN\nTAB\n=RIGID\nF9\n"  // priority, vehicle and the banned type
                  "=01\nTAB\n=WIDGET\nF9\n=4\nF9\nF9\nF9\nF1\nF9\nF1\n";
    const std::string entered = run("vstr_opord", {""}, order_keys);
    EXPECT_FALSE(has(entered, "invalid_vehicle_type")) << entered;
    std::string number;
    for (const ophead_row& h : orders_of("C001")) {
        const std::string n = clerk_text(h.order_number, sizeof h.order_number);
        if (n != "000900" && n != "000901") number = n;
    }
    ASSERT_FALSE(number.empty()) << entered;
    const std::vector<opordtp_row> requirements = clerk_rows<opordtp_row>("op/opordtp.m");
    ASSERT_EQ(requirements.size(), 1u) << entered;
    EXPECT_EQ(clerk_text(requirements[0].vehicle_type, 6), "VAN");
    EXPECT_EQ(clerk_text(requirements[0].vehicle_bans, 6), "RIGID");

    // The file goes to a folder of the company, typed as the clerk sees
    // it: relative to the company's own folder.
    const fs::path dir = co_.root() / "demo" / "exports";
    fs::create_directories(dir);
    const std::string exported =
        run("tplan_export_main", {""}, "F6\n=Road batch\nF9\nF9\n=exports\nF9\nF1\n");
    const std::vector<tpexpb_row> batches = clerk_rows<tpexpb_row>("op/tpexpb.m");
    ASSERT_EQ(batches.size(), 1u) << exported;
    const std::string batch = clerk_text(batches[0].batch_number, sizeof batches[0].batch_number);
    EXPECT_EQ(batches[0].status[0], '1') << exported;

    std::ifstream file(dir / (batch + ".csv"));
    ASSERT_TRUE(file) << exported;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << exported;
    const auto columns = [](const std::string& line) {
        std::vector<std::string> out;
        std::stringstream in(line);
        for (std::string value; std::getline(in, value, ',');) out.push_back(value);
        if (!line.empty() && line.back() == ',') out.emplace_back();
        return out;
    };
    const std::vector<std::string> head = columns(lines[0]), plan = columns(lines[1]);
    ASSERT_EQ(head.size(), 51u) << lines[0];
    ASSERT_EQ(plan.size(), 51u) << lines[1];
    const auto value = [&](const char* name) {
        for (size_t i = 0; i < head.size(); ++i)
            if (head[i] == name) return plan[i];
        ADD_FAILURE() << "no column " << name;
        return std::string();
    };
    const std::string padded = number + std::string(10 - number.size(), ' ');
    const struct {
        const char* column;
        std::string expected;
    } expected[] = {{"TYPE", ""},           {"ACTION", "A"},      {"CALLREF", "C001"},     {"ORDREF", padded},
                    {"NAME", "1 High Street"}, {"VEHBANS", "R"},  {"ADDRESS1", "Leeds"},   {"ADDRESS2", ""},
                    {"CD", "D"},            {"BOOKTIME", "0900"}, {"PRIORITY", "5"},       {"VEHICLE", "V"}};
    for (const auto& e : expected) EXPECT_EQ(value(e.column), e.expected) << e.column << "\n" << lines[1];
    EXPECT_EQ(value("CLOSED").substr(0, 1), "P") << lines[1];
    expect_invariants("the transport export");
}

// A new clerk's order for Jones: a required date years back (kept when
// asked), the customer forgotten at first, a widget quantity of three
// decimals, then four widgets at 10% off and a delivery whose cost is
// typed "-0" (the cost is its price). Each slip is refused saying why,
// the row shows the whole net price, and the line keeps the cost as the
// rule reads it. Despatched and invoiced into batch "SI7", typed after a
// refused "C002": the field shows 0007 and the invoice's discount line
// gives the percentage and what it took off the line.
TEST_P(SalesTerminalRoad, ASlippedOrderIsRefusedSayingWhyThenInvoicedWithItsDiscount) {
    const std::string entered = run("vstr_opord", {""},
                                    "F6\nTAB\n=01/01/20\nF9\n"     // required years back
                                    "F9\n"                           // kept when asked
                                    "ENTER\n=C002\nF9\nF9\nF9\n"  // no customer: Jones
                                    "=01\nTAB\n=WIDGET\nF9\n=1.234\nF9\nENTER\n"  // three decimals
                                    "=4\nF9\nTAB\n=10%\nF9\nF9\n"                  // four at 10% off
                                    "TAB\n=DELIVERY\nF9\nDOWN\nDOWN\n=-0\nF9\n=1\nF9\nF9\nF9\n"
                                    "F1\nF9\nF1\n");
    EXPECT_TRUE(has(entered, "POPLIST\n  | The required date 01/01/20 lies in the past\n")) << entered;
    EXPECT_TRUE(has(entered, "POPUP customer_required")) << entered;
    EXPECT_FALSE(has(entered, "POPUP cust_not_on_file")) << entered;
    EXPECT_TRUE(has(entered, "POPUP quantity_invalid (\"1.234\", \"it takes at most 2 decimals\")")) << entered;
    EXPECT_TRUE(has(entered, "price[1] = \"2.25\"")) << entered;

    std::string number;
    for (const ophead_row& h : orders_of("C002")) {
        const std::string n = clerk_text(h.order_number, sizeof h.order_number);
        if (n.rfind("0009", 0) != 0) number = n;  // not one of the demo's own
    }
    ASSERT_FALSE(number.empty()) << entered;
    const std::vector<opdet_row> lines = lines_of(number);
    ASSERT_EQ(lines.size(), 2u) << entered;
    EXPECT_EQ(clerk_text(lines[0].product, sizeof lines[0].product), "WIDGET");
    EXPECT_DOUBLE_EQ(+(lines[0].ordered_qty), 4.0);
    EXPECT_DOUBLE_EQ(+(lines[0].net_price), 2.25);
    EXPECT_EQ(clerk_text(lines[1].product, sizeof lines[1].product), "DELIVERY");
    EXPECT_DOUBLE_EQ(+(lines[1].unit_cost), 12.50);
    for (const ophead_row& h : clerk_rows<ophead_row>("op/ophead.m")) {
        if (clerk_text(h.order_number, sizeof h.order_number) == number) {
            EXPECT_EQ(clerk_text(h.date_required, sizeof h.date_required), "01/01/20");
        }
    }
    expect_invariants("the order");

    run("vstr_opdesp", {""}, "F9\n");
    run("vstr_opdent", {""}, "=" + number + "\nF9\nF6\nF9\nF1\nF1\n");
    ASSERT_EQ(status_of(number), '7');
    const std::string invoiced = run("vstr_opinv", {""}, "=C002\nF9\nENTER\n=SI7\nF9\nF9\n");
    EXPECT_TRUE(has(invoiced, "POPUP invalid_batch (\"C002\")")) << invoiced;
    EXPECT_TRUE(has(invoiced, "batch = \"0007\"")) << invoiced;
    EXPECT_EQ(status_of(number), '8') << invoiced;
    const std::string invoices = squeezed_spool("vstr_opinv");
    EXPECT_TRUE(has(invoices, "WIDGET Widget, blue 4.00 2.25 9.00 1\n")) << invoices;
    EXPECT_TRUE(has(invoices, "Discount 10.00 % 1.00\n")) << invoices;
    expect_invariants("the invoice run");
}

// Smith's cash batch SC0001 posted: its totals in pounds and pence with
// the item counted; asked for again, the batch is said to be posted and
// is not offered, and nothing more reaches the ledgers.
TEST_P(SalesTerminalRoad, ACashBatchIsPostedOnceAndSaidToBePostedAfter) {
    const std::string posted = run("cash_entry", {}, "=SC0001\nENTER\nF9\nENTER\n=SC0001\nENTER\nENTER\nF1\n");
    EXPECT_TRUE(has(posted, "total_cash = \"              150.00\"")) << posted;
    EXPECT_TRUE(has(posted, "no_of_records = \"         1\"")) << posted;
    EXPECT_FALSE(has(posted, "150.00000")) << posted;
    EXPECT_TRUE(has(posted, "POPUP batch_already_posted (\"SC0001\")")) << posted;
    size_t offers = 0;
    for (size_t at = posted.find("F9 Post the batch"); at != std::string::npos;
         at = posted.find("F9 Post the batch", at + 1))
        ++offers;
    EXPECT_EQ(offers, 1u) << posted;
    int cash_items = 0;
    for (const slitem_row& item : clerk_rows<slitem_row>("sl/slitem.m"))
        if (clerk_text(item.account, sizeof item.account) == "C001" &&
            clerk_text(item.item_type, sizeof item.item_type) == "CSH")
            ++cash_items;
    EXPECT_EQ(cash_items, 1);
    expect_invariants("the cash posting");
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesTerminalRoad, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
