// The header of "vestrap posched_entry" under the script driver: the
// read-only view of enquiry and amend mode (supplier details, the lines,
// the refusals before a schedule is actioned) and what the header screen
// keeps of a contract that orders were raised against.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/purchasing/contracts/contract_records.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "purchasing/order_entry/po_entry_test_support.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/purchase_users.h"

namespace {

namespace fs = std::filesystem;

struct entry_run {
    int status = -1;
    std::string transcript;
};

entry_run run_entry(const poord_company& co, const std::string& script, const std::string& name, const char* mode,
                    const char* kind) {
    const fs::path script_path = co.dir() / (name + "script.txt");
    const fs::path transcript = co.dir() / (name + "transcript.txt");
    fs::remove(transcript);
    std::ofstream(script_path) << script;
    std::vector<std::string> env = co.environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    entry_run r;
    r.status = run_program({VESTRAP_BIN, "posched_entry", mode, kind}, env, co.dir() / (name + "stderr.txt"));
    r.transcript = read_file(transcript);
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The clerk: a buyer who may keep contracts and amend schedules.
void clerk(poord_company& co, double contract_limit = 0) {
    co.add_buyer("clerk", 0);
    pouser_row user{};
    field_set(user.user_id, "clerk");
    field_set(user.users_name, "Clerk");
    user.status_0 = 'Y';
    user.status_1 = 'Y';
    common_test::put_row("po/pouser.m", user);
    pouserx2_row x{};
    std::snprintf(x.base_key, sizeof x.base_key, "%-8.8s", "clerk");
    x.allow_contract = 'Y';
    x.contract_limit = contract_limit;
    common_test::put_row("po/pouserx2.m", x);
}

// A supplier row as the purchase ledger keeps it, stopped when stop is 'Y'.
void supplier(const char* code, const char* alpha, char stop) {
    plsupp_row row{};
    std::memset(&row, ' ', sizeof row);
    std::snprintf(row.supplier, sizeof row.supplier, "%-8.8s", code);
    std::memcpy(row.alpha, alpha, std::strlen(alpha));
    std::memcpy(row.name, "Mill Supplies", 13);
    reinterpret_cast<char*>(&row)[232] = stop;
    reinterpret_cast<char*>(&row)[918] = '\0';
    common_test::put_row("pl/plsupp.m", row);
}

// A header of the clerk's: number, type, suspended flag, expiry, value.
void header(const char* number, char type, char suspended, long expiry, double value) {
    contract_test::put_header(number, 0, value);
    contract_header h{};
    contract_header_terms t{};
    ASSERT_GE(contract_header_read(3, number, 0, h, t), 0);
    h.kind = type;
    h.suspended = suspended;
    h.expiry_date = static_cast<int32_t>(expiry);
    field_set(h.buyer, "clerk");
    ASSERT_GE(contract_header_rewrite(3, h, t), 0);
}

TEST(ContractHeader, ViewOfEnquiryAndAmendMode) {
    struct view_case {
        const char* what;
        const char* mode;
        const char* kind;
        char type;
        char suspended;
        int expiry_from_today;  // 0: none
        char stop;
        std::vector<const char*> projects;
        const char* script;
        std::vector<const char*> shown;
        std::vector<const char*> not_shown;
    };
    const std::vector<view_case> cases = {
        {"an enquiry shows the supplier's details on F8 and goes on to the lines on F9", "E", "C", 'A', 'N', 0, ' ',
         {"DA0534"}, "=K1\nF9\nF8\nF9\nF9\nENTER\nF1\n",
         {"FORM sched_supplier", "supplier_alpha = \"ALPHA1\"", "KEYS \"F1 Leave  F8 Supplier  F9 Lines\"",
          "POPUP no_schedule_lines"},
         {"READ contract_header."}},
        {"a product schedule is actioned on F9 in amend mode", "A", "", 'C', 'N', 5, ' ', {"DA0534"},
         "=K1\nF9\nF9\nF1\nF1\n",
         {"KEYS \"F1 Leave  F8 Supplier  F9 Action\"", "FORM number_entry (pq/schedule_action)"},
         {"POPUP lines_not_in_use", "POPUP action_not_in_use"}},
        {"a suspended schedule is not actioned", "A", "", 'C', 'Y', 0, ' ', {"DA0534"}, "=K1\nF9\nF9\nENTER\nF1\n",
         {"POPUP suspended_sched (\"K1\")"}, {"POPUP action_not_in_use"}},
        {"an expired schedule is not actioned", "A", "", 'C', 'N', -1, ' ', {"DA0534"}, "=K1\nF9\nF9\nENTER\nF1\n",
         {"POPUP expired_sched (\"K1\")"}, {"POPUP action_not_in_use"}},
        {"a stopped supplier's schedule is not actioned", "A", "", 'C', 'N', 0, 'Y', {"DA0534", "DA0383", "DA0421"},
         "=K1\nF9\nF9\nENTER\nF1\n", {"POPUP supplier_stopped (\"SUP1\")"}, {"POPUP action_not_in_use"}},
        {"a schedule with dates goes on to its date lines in amend mode", "A", "", 'B', 'N', 0, ' ', {"DA0534"},
         "=K1\nF9\nF9\nF1\nF1\n",
         {"KEYS \"F1 Leave  F8 Supplier  F9 Lines\"", "FORM sched_dates (pq/schedule_dates)"},
         {"POPUP action_not_in_use", "POPUP lines_not_in_use"}},
        {"the delivery address is shown on F7 with its projects", "E", "C", 'A', 'N', 0, ' ',
         {"DA0534", "DA0238", "DA0769"}, "=K1\nF9\nF7\nF9\nF1\nF1\n",
         {"F7 Delivery address", "FORM delivery (pq/schedule_entry)"}, {"POPUP lines_not_in_use"}},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.what);
        poord_company co;
        std::vector<std::string> projects(c.projects.begin(), c.projects.end());
        co.install(projects);
        clerk(co);
        supplier("SUP1", "ALPHA1", c.stop);
        header("K1", c.type, c.suspended, c.expiry_from_today ? today() + c.expiry_from_today : 0, 0);
        const entry_run r = run_entry(co, c.script, "view", c.mode, c.kind);
        EXPECT_EQ(r.status, 0) << r.transcript;
        for (const char* part : c.shown) EXPECT_TRUE(has(r.transcript, part)) << part << "\n" << r.transcript;
        for (const char* part : c.not_shown) EXPECT_FALSE(has(r.transcript, part)) << part << "\n" << r.transcript;
    }
}

// A contract that orders were raised against keeps its supplier, companies
// and rate: they are shown, not read; a reason typed while it is not
// suspended is not stored.
TEST(ContractHeader, ContractWithOrdersKeepsSupplierAndRate) {
    poord_company co;
    co.install({"DA0534"});
    clerk(co);
    supplier("SUP1", "ALPHA1", ' ');
    header("K1", 'A', 'N', 0, 50);
    const std::string script = "=K1\nF9\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n=DAMAGED\nF9\n"
                               // The lines, then no print.
                               "F1\nF1\nF1\n";
    const entry_run r = run_entry(co, script, "kept", "", "C");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "supplier_code = \"SUP1\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "supplier_name = \"Mill Supplies\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ contract_header.suspended_reason")) << r.transcript;
    for (const char* field : {"supplier_code", "supplier_ref", "pl_company", "nl_company", "contract_rate"})
        EXPECT_FALSE(has(r.transcript, std::string("READ contract_header.") + field)) << field << "\n" << r.transcript;
    contract_header h{};
    contract_header_terms t{};
    ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
    EXPECT_EQ(std::string(rtrim(field_text(h.supplier_code))), "SUP1");
    EXPECT_EQ(std::string(rtrim(field_text(t.suspended_reason))), "") << r.transcript;
    EXPECT_DOUBLE_EQ(h.value, 50);
}

// A buyer who raises a contract's maximum value past his contract limit
// finds it suspended when he goes on to its lines, and it is stored so.
TEST(ContractHeader, RaisingTheMaximumPastTheBuyersLimitSuspendsTheContract) {
    struct {
        double limit;
        char stored;
    } cases[] = {{5000, 'N'}, {100, 'Y'}};
    for (const auto& c : cases) {
        poord_company co;
        co.install({"DA0534"});
        clerk(co, c.limit);
        supplier("SUP1", "ALPHA1", ' ');
        header("K1", 'A', 'N', 0, 0);
        contract_test::put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', today(), today() + 30});
        // Supplier, reference, companies, suspended, expiry, description,
        // then the maximum value.
        std::string script = "=K1\nF9\n";
        for (int i = 0; i < 7; ++i) script += "ENTER\n";
        script += "=1000\nF9\n";
        script += c.stored == 'Y' ? "ENTER\nF1\nF1\nF1\n" : "F1\nF1\nF1\n";
        const entry_run r = run_entry(co, script, "limit", "", "C");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP suspending_contract (\"K1\")"), c.stored == 'Y') << r.transcript;
        contract_header h{};
        contract_header_terms t{};
        ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
        EXPECT_DOUBLE_EQ(h.max_value, 1000) << r.transcript;
        EXPECT_EQ(h.suspended, c.stored) << c.limit << "\n" << r.transcript;
    }
}

// A new contract with another company than a purchase company, or a
// supplier that company does not have, is refused before its checks.
TEST(ContractHeader, CompanyAndSupplierAreCheckedFirst) {
    poord_company co;
    co.install({"DA0534"});
    clerk(co);
    supplier("SUP1", "ALPHA1", ' ');
    co.set_key("POLASTCON", "C00000");
    co.set_key("POCONFMT", "@#####");
    const std::string script = "F6\n=NOSUCH\nF9\nENTER\n=SUP1\nENTER\nENTER\n=ZZZ\nF9\nENTER\nF1\nF1\n";
    const entry_run r = run_entry(co, script, "company", "", "C");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_supplier (\"NOSUCH\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_company (\"ZZZ\")")) << r.transcript;
}

}  // namespace

// At a terminal of 80 by 24, started on one contract as a clerk would: the
// program's own title stands above it, and the supplier's details stand
// alone where the header stood, with none of its labels showing through.
TEST(ContractHeader, SupplierDetailsReplaceTheHeaderAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    poord_company co;
    co.install({"DA0534"});
    clerk(co);
    supplier("SUP1", "ALPHA1", ' ');
    header("K1", 'A', 'N', 0, 0);
    const terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {VESTRAP_BIN, "posched_entry", "E", "C", "K1"}));
    ASSERT_TRUE(pane.wait_for("F8 Supplier")) << pane.screen();
    EXPECT_TRUE(has(pane.screen(), "Purchase contracts")) << pane.screen();
    EXPECT_TRUE(has(pane.screen(), "Max value")) << pane.screen();
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for("ALPHA1")) << pane.screen();
    EXPECT_FALSE(has(pane.screen(), "Max value")) << pane.screen();
    EXPECT_FALSE(has(pane.screen(), "Cross refs")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Max value")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
}

// With typed delivery addresses (DA0238 and DA0769) the name and lines of a
// contract without orders are typed on the delivery screen of F7, where the
// header has no room for them, and stored with the contract.
TEST(ContractHeader, ADeliveryAddressIsTypedOnItsOwnScreen) {
    poord_company co;
    co.install({"DA0534", "DA0238", "DA0769"});
    clerk(co);
    supplier("SUP1", "ALPHA1", ' ');
    header("K1", 'A', 'N', 0, 0);
    const std::string script = "=K1\nF9\nF7\n=Site office\nENTER\n=1 Quay Road\nF1\nF9\nF9\nF1\nF1\nF1\n";
    const entry_run r = run_entry(co, script, "delivery", "", "C");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ delivery.delivery_name")) << r.transcript;
    // Read from the address's own table: what this test process knows of
    // the company's projects may be older than the program's.
    poschad2_row row{};
    const int h = dbi_open("po/poschad2.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", "K1");
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << r.transcript;
    dbi_close(h, 0);
    EXPECT_EQ(std::string(rtrim(field_text(row.del_addr_name))), "Site office") << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(row.del_addr_line_0))), "1 Quay Road") << r.transcript;
}

// At a terminal of 80 by 24, as a clerk types on: a description typed
// past its field's width stops there (the rest rings the bell), the
// ceiling typed after it goes to its own field, and the contract is
// stored with both.
TEST(ContractHeader, ADescriptionTypedPastItsWidthStopsThereAndTheCeilingGoesToItsField) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    poord_company co;
    co.install({"DA0534"});
    clerk(co, 5000);
    supplier("SUP1", "ALPHA1", ' ');
    co.set_key("POLASTCON", "C00000");
    co.set_key("POCONFMT", "C#####");
    const terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {VESTRAP_BIN, "posched_entry", "", "C"}));
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("Max value")) << pane.screen();
    pane.type("SUP1");
    // Past the reference, the companies and the suspension to the expiry.
    pane.keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
    pane.type("31/12/30");
    pane.keys({"Tab"});
    pane.type("Desk lamps for the new offices");
    ASSERT_TRUE(pane.wait_for("Desk lamps for the n")) << pane.screen();
    EXPECT_FALSE(has(pane.screen(), "new offices")) << pane.screen();
    pane.keys({"Tab"});
    pane.type("1000");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F8 Toggle")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F10 Print")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    contract_header h{};
    contract_header_terms t{};
    ASSERT_GE(contract_header_read(3, "C00001", 0, h, t), 0);
    EXPECT_EQ(std::string(rtrim(field_text(h.description))), "Desk lamps for the n");
    EXPECT_DOUBLE_EQ(h.max_value, 1000);
}

// At a terminal of 80 by 24: a product schedule actioned from its header in
// amend mode shows the action's screens alone, none of the header's labels
// showing through them.
TEST(ContractHeader, TheScheduleActionStandsAloneAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    poord_company co;
    co.install({"DA0534"});
    clerk(co);
    supplier("SUP1", "ALPHA1", ' ');
    header("K1", 'C', 'N', today() + 5, 0);
    const terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {VESTRAP_BIN, "posched_entry", "A", "", "K1"}));
    ASSERT_TRUE(pane.wait_for("F9 Action")) << pane.screen();
    EXPECT_TRUE(has(pane.screen(), "Max value")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Requisition")) << pane.screen();
    EXPECT_FALSE(has(pane.screen(), "Max value")) << pane.screen();
    EXPECT_FALSE(has(pane.screen(), "Description")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
}

// At a terminal, the enquiry of the contract browse (F4) that purchase
// order entry opens on the header's contract field stands alone: none of
// the order's labels show through it, and the order comes back whole.
TEST(ContractHeader, TheBrowsesEnquiryStandsAloneOverOrderEntry) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    poord_company co;
    co.install({"DA0534"});
    clerk(co);
    co.add_supplier("SUP1", "ALPHA1", "1 Mill Lane");
    contract_test::put_header("K1", 0, 0);
    {
        contract_header h{};
        contract_header_terms t{};
        ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
        field_set(h.supplier_code, "SUP1");
        field_set(h.pl_company, "pe");
        field_set(h.description, "Fabric deal");
        ASSERT_GE(contract_header_rewrite(3, h, t), 0);
    }
    poschdc_row terms{};
    std::snprintf(terms.base_key, sizeof terms.base_key, "%-10.10s", "K1");
    terms.complete = 'N';
    terms.print_status = 'N';
    common_test::put_row("po/poschdc.m", terms);
    const terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {VESTRAP_BIN, "vstr_poord", "-"}));
    ASSERT_TRUE(pane.wait_for("Order number")) << pane.screen();
    pane.type("A1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Supplier")) << pane.screen();
    pane.keys({"Tab", "Tab"});
    pane.type("SUP1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Contract")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("Contract")) << pane.screen();
    pane.keys({"F2"});
    ASSERT_TRUE(pane.wait_for("Fabric deal")) << pane.screen();
    pane.keys({"F4"});
    ASSERT_TRUE(pane.wait_for("Max value")) << pane.screen();
    const std::string enquiry = pane.screen();
    for (const char* label : {"Order number", "Order date", "Order total", "Page"})
        EXPECT_FALSE(has(enquiry, label)) << label << "\n" << enquiry;
    EXPECT_TRUE(has(enquiry, "Purchase contracts")) << enquiry;
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F4 Enquiry")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Order total")) << pane.screen();
    EXPECT_TRUE(has(pane.screen(), "Order number A1")) << pane.screen();
    EXPECT_TRUE(has(pane.screen(), "ALPHA1")) << pane.screen();
}
