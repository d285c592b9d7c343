// Credit notes of direct entry driven through the real vestrad bundle
// under the script driver, on a company of its own on each back end: a
// credit note linked to the invoice it credits (F4), the link given back
// when the clerk leaves, a second credit note on the same invoice refused,
// the automatic invoice of the end menu, and what line entry is handed for
// each kind of document.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "records/services/using.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/order_entry/order_entry_test_support.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DirectCredit : public opord_backend_test {};

// The company's installed projects, for the runs and this process.
void install_projects(const opord_company& co, const char* projects) {
    const auto file = co.dir() / "oe" / "projects";
    std::ofstream(file) << projects;
    // The runtime reads the list again when its time has moved on.
    static int changes = 0;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(10 * ++changes));
    using_forget_kept();
}

// A company with automatic credit notes (DA0611): customer C001 and the
// invoiced order 0000123 (invoice INV0123) of two lines worth 20 and 30.
// (The header's extension tables are taken once per process: every test
// here has the project installed.)
void prepare(opord_company& co) {
    co.program = "vstr_opdord";
    install_projects(co, "DA0611\n");
    co.add_customer({"C001", "SMITH"});
    co.add_order("0000123", '8', "C001");
    co.change_order("0000123", [](ophead_row& h, ophead_x&) {
        std::memcpy(h.reserved_354, "INV0123   ", sizeof h.reserved_354);
    });
    co.add_line("0000123", 1, 2, 2, 20);
    co.add_line("0000123", 2, 3, 3, 30);
}

std::string link_of(const opord_company& co, const char* number, char* (*field)(ophead_x&)) {
    ophead_x x{};
    if (!co.order(number, &x)) return "(no header)";
    return row_text(field(x), sizeof x.acn_from_order);
}
char* credited(ophead_x& x) { return x.acn_from_order; }
char* credit_note(ophead_x& x) { return x.acn_created; }
char* from_credit(ophead_x& x) { return x.from_acn; }
char* auto_invoice(ophead_x& x) { return x.auto_inv_created; }

// The keys of a new credit note linked with F4 to the invoiced order.
std::string linked_credit_note(const std::string& number, const std::string& order = "0000123") {
    return "=" + number + "\nF9\nF4\n=" + order + "\nF9\n";
}

}  // namespace

// F4 links a new credit note to the invoiced order: the credit note points
// at the order and the order at the credit note, the lines are copied and
// their value is taken off the customer's balance of orders with the
// header. F1 off the customer screen before the header was written gives
// the order back; a second credit note on an order already credited is
// refused.
TEST_P(DirectCredit, CreditNoteLinkedToAnInvoice) {
    opord_company co;
    prepare(co);

    // Linked, then left from the customer screen: nothing stays linked.
    opord_run_result r = co.run("C", linked_credit_note("201") + "F1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "KEYS \"F1 Back  F2 Customers  F4 Credit an invoice  F9 Accept\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM header_details")) << r.transcript;
    EXPECT_FALSE(co.order("CN201").has_value());
    EXPECT_EQ(link_of(co, "0000123", credit_note), "");

    // Linked and written: both links, the copied lines, the balance.
    const double balance_before = co.customer("C001")->balance;
    r = co.run("C", linked_credit_note("200") + "F9\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "acn_inv_prompt = \"Credits invoice INV0123\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    ophead_x x{};
    const auto note = co.order("CN200", &x);
    ASSERT_TRUE(note.has_value()) << r.transcript;
    EXPECT_EQ(note->status[0], '7');
    EXPECT_EQ(row_text(note->customer), "C001");
    EXPECT_EQ(row_text(x.acn_from_order), "0000123");
    EXPECT_EQ(row_text(x.match_items), "n");
    EXPECT_EQ(link_of(co, "0000123", credit_note), "CN200");
    EXPECT_EQ(co.lines("CN200").size(), 2u);
    EXPECT_NEAR(static_cast<double>(co.customer("C001")->balance), balance_before - 50, 0.005);

    // A second credit note on the same order is refused and leaves it.
    r = co.run("C", linked_credit_note("202") + "ENTER\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_orig_inv (\"0000123\")")) << r.transcript;
    EXPECT_FALSE(co.order("CN202").has_value());
    EXPECT_EQ(link_of(co, "0000123", credit_note), "CN200");

    // Reopened, the linked credit note offers no second link.
    r = co.run("C", "=200\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "acn_inv_prompt = \"Credits invoice INV0123\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "F4 Credit an invoice")) << r.transcript;

    // A new reclaim may be linked as well.
    r = co.run("R", "=300\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "F4 Credit an invoice")) << r.transcript;

    // Without automatic credit notes F4 is neither offered nor taken.
    install_projects(co, "");
    r = co.run("C", linked_credit_note("203") + "F1\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "F4 Credit an invoice")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "FORM acn_from_invoice")) << r.transcript;
}

// F4 on the end menu of a linked credit note makes the automatic invoice:
// a held copy at '7' pointing back at the credit note, with its lines, and
// the credit note pointing at it; F4 is then no longer offered. A
// customer stopped by the credit check gets no invoice.
TEST_P(DirectCredit, AutomaticInvoiceFromTheEndMenu) {
    opord_company co;
    prepare(co);
    opord_run_result r = co.run("C", linked_credit_note("200") + "F9\nF1\nF1\nF1\n");
    ASSERT_TRUE(co.order("CN200").has_value()) << r.transcript;

    // Stopped: credit limit -1 on the statement account.
    co.change_customer("C001", [](slcust_row& c) { c.credit_limit = -1; });
    const std::string reopen = "=200\nF9\nF9\nF9\nF1\n";  // number, customer, details, lines
    r = co.run("C", reopen + "F4\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "F4 Automatic invoice")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Customer C001 is stopped by the credit check: no automatic invoice is made"))
        << r.transcript;
    EXPECT_EQ(link_of(co, "CN200", auto_invoice), "");

    co.change_customer("C001", [](slcust_row& c) { c.credit_limit = -2; });
    r = co.run("C", reopen + "F4\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string made = link_of(co, "CN200", auto_invoice);
    ASSERT_FALSE(made.empty()) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Automatic invoice " + made + " has been made from the credit note")) << r.transcript;
    // The menu shown again offers F4 no more.
    const auto after = r.transcript.rfind("has been made");
    EXPECT_FALSE(has(r.transcript.substr(after), "F4 Automatic invoice")) << r.transcript.substr(after);
    const auto invoice = co.order(made.c_str());
    ASSERT_TRUE(invoice.has_value());
    EXPECT_EQ(invoice->status[0], '7');
    EXPECT_EQ(invoice->hold[0], 'H');
    EXPECT_EQ(link_of(co, made.c_str(), from_credit), "CN200");
    EXPECT_EQ(co.lines(made.c_str()).size(), 2u);
    EXPECT_EQ(link_of(co, "CN200", credited), "0000123");
}

// What line entry is handed: invoices update stock where it is installed,
// credit notes and reclaims only with OPCNSTOCK YES as well; the demand
// flag is on for invoices, the number's for credit notes, off for
// reclaims whatever their number.
TEST_P(DirectCredit, StockAndDemandHandedToLineEntry) {
    opord_company co;
    const struct {
        const char* kind;
        const char* st_instal;
        const char* cnstock;
        int number_demand;  // the demand flag the number screen left
        int stock, demand;
    } cases[] = {
        {"I", "YES", "NO", -1, -1, -1},  {"I", "NO", "YES", -1, 0, -1},   {"C", "YES", "NO", 0, 0, 0},
        {"C", "YES", "YES", 1, -1, 1},   {"C", "NO", "YES", 0, 0, 0},     {"R", "YES", "NO", 0, 0, 0},
        {"R", "YES", "YES", 1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " ST_INSTAL " + c.st_instal + " OPCNSTOCK " + c.cnstock);
        co.set_key("ST_INSTAL", c.st_instal);
        co.set_key("OPCNSTOCK", c.cnstock);
        dord_run r;
        r.s.mode = dord_mode_of(c.kind);
        r.d.demand = c.number_demand;
        EXPECT_EQ(dord_lines_stock_update(r), c.stock);
        EXPECT_EQ(dord_lines_demand(r), c.demand);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectCredit, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
