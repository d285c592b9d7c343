// Direct invoice and credit-note entry driven through the real vestrad
// bundle under the script driver, on a company of its own on each back
// end: the start-up and its ends, the number screen with its prefixes,
// next numbers and refusals, and the run log.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>
#include <sstream>
#include <string>

#include "common/orders/invoice_lock/invoice_lock.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/pg_store.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "common/orders/order_records/order_records.h"
#include "sales/direct_entry/direct_entry.h"
#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/sales_ledger.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DirectEntry : public opord_backend_test {};

// A comment line on the line screen: a document without lines is not kept.
const std::string NOTE = "=d\nF9\n=Note\nF9\n";

// A company for the program: the customer, the credit-reclaim series, the
// run log in "elog".
void prepare(opord_company& co) {
    co.program = "vstr_opdord";
    co.add_customer({"C001", "SMITH"});
    co.set_key("OPLASTCR", "000007");
    co.set_key("VXLOGGING", "YES");
    co.set_key("VXLOGDD", "elog");
    // An invoice's deletion does not ask about the demand.
    co.set_key("OPINDEMAND", "NOUPDATE");
}

std::string run_log(const opord_company& co) {
    std::string log;
    for (const auto& e : std::filesystem::recursive_directory_iterator(co.dir())) {
        if (!e.is_regular_file() || e.path().parent_path().filename() != "elog") continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        log += s.str();
    }
    return log;
}

void make_log_dir(const opord_company& co) {
    for (const auto& e : std::filesystem::directory_iterator(co.dir()))
        if (e.is_directory()) std::filesystem::create_directories(e.path() / "elog");
}

}  // namespace

TEST(DirectEntryRules, KindsGiveTheirModeWords) {
    const struct {
        const char* kind;
        int mode;
    } cases[] = {{"I", 5}, {"C", 9}, {"R", 0x209}, {"", 0}, {"CN", 0}, {"i", 0}};
    for (const auto& c : cases) EXPECT_EQ(dord_mode_of(c.kind), c.mode) << c.kind;
}

TEST(DirectEntryRules, InvoiceBatchNames) {
    const struct {
        const char* value;
        bool valid;
        const char* name;
    } cases[] = {
        {"SIAB", true, "SIAB"}, {"SIABCD", true, "SIABCD"}, {"SIABCDE", false, "SIABCDE"},
        {"XXAB", false, "XXAB"}, {"user", true, "SIjo  "},   {"", false, ""},
    };
    for (const auto& c : cases) {
        char out[16];
        EXPECT_EQ(dord_batch_name(c.value, "jo", out, sizeof out), c.valid) << c.value;
        EXPECT_STREQ(out, c.name) << c.value;
    }
}

// The number screen: prefixes, refusals and the status of existing
// documents, each a run of the program on one company.
TEST_P(DirectEntry, NumberScreen) {
    opord_company co;
    prepare(co);
    co.add_order("CN123", '9', "C001");
    co.add_order("INV0009", '9', "C001");
    co.add_order("INV0008", '8', "C001");
    co.add_order("INV0007", '8', "C001");
    co.change_order("INV0007", [](ophead_row& h, ophead_x&) { std::snprintf(h.consolidated_invoice, sizeof h.consolidated_invoice, "%-10.10s", "CON0001"); });
    const struct {
        const char* what;
        const char* kind;
        const char* key;  // a key set for the case (name=value), or ""
        const char* script;
        const char* shows;
        int status;
    } cases[] = {
        {"a credit note number gets CN", "C", "", "=124\nF9\nF1\nF1\n", "number = \"CN124     \"", 0},
        {"a typed CN is kept", "C", "", "=CN123\nF9\nENTER\nF1\n", "POPUP order_deleted (\"CN123\")", 0},
        {"a reclaim gets CR before all eight", "R", "", "=CN000001\nF9\nF1\nF1\n", "number = \"CRCN000001\"", 0},
        {"an invoice may not begin CR", "I", "", "=CR0001\nF9\nENTER\nF1\n", "POPUP cannot_use_cr (\"CR0001\")", 0},
        {"an invoice may not begin CN", "I", "", "=CN0001\nF9\nENTER\nF1\n", "POPUP cannot_use_CN (\"CN0001\")", 0},
        {"a deleted document", "I", "", "=INV0009\nF9\nENTER\nF1\n", "POPUP order_deleted (\"INV0009\")", 0},
        {"invoiced without instant invoicing", "I", "", "=INV0008\nF9\nENTER\nF1\n",
         "POPUP order_not_despatched (\"INV0008\")", 0},
        {"invoiced and consolidated", "I", "", "=INV0007\nF9\nENTER\nF1\n",
         "POPUP order_consolidated (\"CON0001\")", 0},
        {"invoiced with instant invoicing goes to the end menu", "I", "OPINSTINV=YES;OPIBATCH=SIAB", "=INV0008\nF9\nF1\nF1\n",
         "KEYS \"F10 Reprint invoice, F1 Continue\"", 0},
        {"a demand credit note by F7", "C", "OPCNDEMAND=REPAIR", "F7\nF1\nF1\n", "number = \"CN000043 R\"", 0},
        {"a next credit note by F6", "C", "OPCNDEMAND=REPAIR", "F6\nF1\nF1\n", "number = \"CN000043  \"", 0},
        {"a next reclaim by F6", "R", "", "F6\nF1\nF1\n", "number = \"CR000008  \"", 0},
        {"an unknown number under OPUSENEXT", "I", "OPUSENEXT=YES", "=INV0100\nF9\nENTER\nF1\n",
         "POPUP invalid_invoice (\"INV0100\")", 0},
        {"an unknown credit note under OPUSENEXT", "C", "OPUSENEXT=YES", "=100\nF9\nENTER\nF1\n",
         "POPUP invalid_credit (\"CN100\")", 0},
        {"F6 passes OPUSENEXT", "I", "OPUSENEXT=YES", "F6\nF1\nF1\n", "number = \"000043    \"", 0},
        {"a blank credit note number finds the first credit note", "C", "", "F9\nF1\n", "number = \"123\"", 0},
        {"no kind", "", "", "ENTER\n", "POPUP invalid_parameter (\"\")", 1},
        {"a kind of two letters", "CN", "", "ENTER\n", "POPUP invalid_parameter (\"CN\")", 1},
        {"a batch name of seven characters", "I", "OPINSTINV=YES;OPIBATCH=SIABCDE", "ENTER\n",
         "POPUP invalid_inv_batch (\"SIABCDE\")", 1},
        {"a batch name not beginning SI", "I", "OPINSTINV=YES;OPIBATCH=XXAB", "ENTER\n",
         "POPUP invalid_inv_batch (\"XXAB\")", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> set;
        std::stringstream keys(c.key);
        for (std::string kv; std::getline(keys, kv, ';');) {
            if (kv.empty()) continue;
            const auto eq = kv.find('=');
            co.set_key(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str());
            set.push_back(kv.substr(0, eq));
        }
        const opord_run_result r = co.run(c.kind, c.script);
        EXPECT_EQ(r.status, c.status) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shows)) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        for (const auto& k : set) co.set_key(k.c_str(), "");
        co.set_key("OPLASTINO", "000042");
        co.set_key("OPLASTCR", "000007");
        // Nothing of the run keeps the invoicing lock.
        EXPECT_EQ(co.key("OPINVLOCK").find_first_not_of(' '), std::string::npos) << co.key("OPINVLOCK");
    }
}

// The run log shows the version at the start and the exit point of F1.
TEST_P(DirectEntry, RunLogShowsStartAndExit) {
    opord_company co;
    prepare(co);
    make_log_dir(co);
    const opord_run_result r = co.run("I", "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string log = run_log(co);
    EXPECT_TRUE(has(log, "Version Z9/1.297.1.21       start program")) << log;
    EXPECT_TRUE(has(log, "Exit Point Esc1")) << log;
}

// While the invoice run holds the invoicing lock the program ends at once
// with its exit point and a non-zero status.
TEST_P(DirectEntry, InvoiceRunHoldingTheLockEndsTheProgram) {
    opord_company co;
    prepare(co);
    make_log_dir(co);
    common_test::with_child_holding("oe", [] { return invlock_set(sysdir_handle(1, 1), &syrec, INVLOCK_EXCLUSIVE) == 0; },
                       [&] {
                           const opord_run_result r = co.run("I", "ENTER\nF1\n");
                           EXPECT_NE(r.status, 0) << r.transcript << r.err;
                           EXPECT_TRUE(has(r.transcript, "POPUP inv_key_locked")) << r.transcript;
                           EXPECT_FALSE(has(r.transcript, "READ main_1.number")) << r.transcript;
                       },
                       "take the invoicing lock");
    EXPECT_TRUE(has(run_log(co), "Exit Point SetLock1")) << run_log(co);
}

// Two clerks on one document: the second is told it is in use, is never
// kept waiting, and types again.
TEST_P(DirectEntry, SecondClerkOnADocumentIsRefused) {
    opord_company co;
    prepare(co);
    co.add_order("INV0020", '7', "C001");
    std::filesystem::remove(co.dir() / "go");
    const int first = co.start("I", "=INV0020\nF9\nWAIT go\nF1\nF1\n", false, "first-");
    ASSERT_TRUE(co.shows("first-", "WAIT \"go\"")) << co.finished(first, "first-").transcript;
    const opord_run_result second = co.run("I", "=INV0020\nF9\nENTER\nF1\n", false, "second-");
    std::ofstream(co.dir() / "go");
    const opord_run_result done = co.finished(first, "first-");
    EXPECT_EQ(done.status, 0) << done.transcript << done.err;
    EXPECT_EQ(second.status, 0) << second.transcript << second.err;
    EXPECT_TRUE(has(second.transcript, "POPUP order_no_locked (\"INV0020\")")) << second.transcript;
    EXPECT_TRUE(has(second.transcript, "READ main_1.number")) << second.transcript;
}

// Two clerks drawing numbers at once get distinct ones.
TEST_P(DirectEntry, TwoClerksDrawDistinctNumbers) {
    opord_company co;
    prepare(co);
    // The clerk answers a series or the invoicing lock held by the other
    // clerk with F3, which the number and header screens do not take; F1
    // leaves the header. A loaded machine may keep the number key held
    // for many answers of the other clerk: each draw has plenty of them.
    std::string script = "F3\nF3\nF3\n";
    for (int i = 0; i < 3; ++i) {
        script += "F6\n";
        for (int j = 0; j < 300; ++j) script += "F3\n";
        script += "F1\n";
    }
    script += "F1\nF3\nF3\nF3\n";
    const int a = co.start("I", script, false, "a-");
    const opord_run_result b = co.run("C", script, false, "b-");
    const opord_run_result ra = co.finished(a, "a-");
    ASSERT_EQ(ra.status, 0) << ra.transcript << ra.err;
    ASSERT_EQ(b.status, 0) << b.transcript << b.err;
    // The numbers each clerk's header screen showed (a screen shown again
    // after a pop-up shows its number again).
    auto drawn = [](const std::string& t) {
        std::set<std::string> numbers;
        std::string::size_type at = 0;
        const std::string form = "FORM main (op/invoice_entry)";
        const std::string mark = "number = \"";
        while ((at = t.find(form, at)) != std::string::npos) {
            at = t.find(mark, at) + mark.size();
            std::string n = t.substr(at, t.find('"', at) - at);
            numbers.insert(n.rfind("CN", 0) == 0 ? n.substr(2, 6) : n.substr(0, 6));
        }
        return numbers;
    };
    const std::set<std::string> first = drawn(ra.transcript), second = drawn(b.transcript);
    EXPECT_EQ(first.size(), 3u) << ra.transcript;
    EXPECT_EQ(second.size(), 3u) << b.transcript;
    std::set<std::string> numbers = first;
    numbers.insert(second.begin(), second.end());
    EXPECT_EQ(numbers.size(), 6u);
}

// The header screens of a new invoice: the customer and its accounts, the
// credit check between the screens, the details' checks, and the header
// written at status '7' once both are accepted.
TEST_P(DirectEntry, HeaderScreens) {
    opord_company co;
    prepare(co);
    co.add_customer({"C002", "JONES"});
    co.change_customer("C002", [](slcust_row& c) { std::snprintf(c.statement_account, sizeof c.statement_account, "K9999"); });
    co.add_customer({"C003", "STOPPED", "", -1});
    co.add_customer({"C004", "FREE", "", -2});
    co.add_order("INV0050", '7', "C001");
    // The number, the customer, the details (details_keys typed first).
    auto invoice = [](const std::string& number, const std::string& customer, const std::string& details_keys = "") {
        return "=" + number + "\nF9\nTAB\nTAB\n=" + customer + "\nF9\n" + details_keys + "F9\n";
    };
    const struct {
        const char* what;
        const char* key;  // name=value set for the case, or ""
        std::string script;
        const char* shows;
        bool written;  // the header of INV0100 is on file afterwards
    } cases[] = {
        {"a new invoice is written", "", invoice("INV0100", "C001") + NOTE + "F1\nF9\nF1\n",
         "FORM line_details (op/order_entry)", true},
        {"a customer not on file", "", invoice("INV0100", "C999") + "ENTER\nF1\nF1\n",
         "POPUP cust_not_on_file (\"C999\")", false},
        {"no customer typed is asked for, not looked up", "", invoice("INV0100", "") + "ENTER\nF1\nF1\n",
         "POPUP customer_required", false},
        {"a statement account not on file", "", invoice("INV0100", "C002") + "ENTER\nF1\nF1\n",
         "POPUP stat_add_not_found (\"K9999\")", false},
        {"a stopped customer under OPCRLIMI NO", "OPCRLIMI=NO", invoice("INV0100", "C003") + "ENTER\nF1\nF1\n",
         "POPUP credit_stopped_cust (\"C003\")", false},
        {"a stopped customer is told and goes on", "",
         "=INV0100\nF9\nTAB\nTAB\n=C003\nF9\nENTER\nF9\n" + NOTE + "F1\nENTER\nF9\nF1\n",
         "POPUP cr_limit_exceeded (\"C003\")", true},
        {"a customer not credit checked", "", invoice("INV0100", "C004") + NOTE + "F1\nF9\nF1\n",
         "cr_limit_message = \"Not credit checked\"", true},
        {"a price list is mandatory under OPFOLIO", "OPFOLIO=YES", invoice("INV0100", "C001") + "ENTER\nF1\nF1\nF1\n",
         "POPUP mandatory_list", false},
        {"a bad consolidation flag", "OPCONINV=YES", invoice("INV0100", "C001", "TAB\nTAB\nTAB\nTAB\n=X\n") + "ENTER\nF1\nF1\nF1\n",
         "POPUP invalid_cons_flag (\"X\")", false},
        {"a due date before today", "", invoice("INV0100", "C001", "TAB\nTAB\nTAB\n=14/01/24\n") + "ENTER\nF1\nF1\nF1\n",
         "POPUP date_invalid (\"14/01/24\")", false},
        {"OPAMENDCUS NO keeps the customer of an existing invoice", "OPAMENDCUS=NO", "=INV0050\nF9\nTAB\nTAB\nF1\nF1\n",
         "READ main.cust_alpha", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name;
        if (*c.key) {
            const std::string kv = c.key;
            name = kv.substr(0, kv.find('='));
            co.set_key(name.c_str(), kv.substr(kv.find('=') + 1).c_str());
        }
        const opord_run_result r = co.run("I", c.script);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shows)) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        const auto header = co.order("INV0100");
        EXPECT_EQ(header.has_value(), c.written);
        if (header) {
            EXPECT_EQ(header->status[0], '7');
            EXPECT_EQ(row_text(header->statement_account).substr(0, 4), row_text(header->customer).substr(0, 4));
        }
        if (std::string(c.what) == "OPAMENDCUS NO keeps the customer of an existing invoice") {
            EXPECT_FALSE(has(r.transcript, "READ main.customer_number")) << r.transcript;
        }
        if (!name.empty()) co.set_key(name.c_str(), "");
        // Each case starts from no INV0100.
        if (header) {
            dbi_transaction txn;
            const int h = FileOpen(OPHEAD_FILE, 1);
            char key[OPHEAD_KEY_SIZE] = "INV0100   ";
            ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
            ASSERT_GE(dbi_erase(h, 0), 0);
            txn.commit();
        }
    }
}

// The end menu after the header and no lines: F10 hands
// the one document to the invoice engine with "INSTANT" and the batch of
// the run; its answer decides the status; F9 confirms and F1 suspends.
TEST_P(DirectEntry, EndMenu) {
    opord_company co;
    prepare(co);
    co.add_customer({"K1001", "KAY"});
    co.add_customer({"C005", "MULTI"});
    co.change_customer("C005", [](slcust_row& c) { std::snprintf(c.statement_account, sizeof c.statement_account, "K1001"); });
    // The customer, the details, a comment line.
    const std::string header = "TAB\nTAB\n=C005\nF9\nF9\n" + OPORD_NOTE_LINE + "F1\n";
    const struct {
        const char* what;
        const char* kind;
        std::vector<std::pair<const char*, const char*>> keys;
        const char* engine_result;
        std::string menu_keys;  // keys on the end menu
        std::vector<std::string> shows;
        const char* engine_call;  // what the engine was handed, "" for no call
        char status, hold;
    } cases[] = {
        {"F10 posts through the engine", "I",
         {{"OPINSTINV", "YES"}, {"OPIBATCH", "SIAB"}, {"SLMULTCOMP", "YES"}}, "0", "F10\nENTER\nF1\nF1\n",
         {"F9 Confirm, F10 Print invoice, F1 Suspend", "POPUP preparing_to_print", "F10 Reprint invoice, F1 Continue"},
         "engine batch=\"SIKB\" date=15/01/24 mode=INSTANT number=INV0200 rate=0 kind=I option=", '7', ' '},
        {"an engine failure offers F10 again", "I", {{"OPINSTINV", "YES"}, {"OPIBATCH", "SIAB"}}, "1",
         "F10\nENTER\nF9\nF1\n", {"F9 Confirm, F10 Print invoice, F1 Suspend"},
         "engine batch=\"SIAB\" date=15/01/24 mode=INSTANT number=INV0200", '7', ' '},
        // The runs' user is "clerk".
        {"the batch of the user", "I", {{"OPINSTINV", "YES"}, {"OPIBATCH", "user"}}, "0", "F10\nENTER\nF1\nF1\n",
         {}, "engine batch=\"SIcler\"", '7', ' '},
        {"no instant invoicing: no F10, F1 suspends", "I", {}, "0", "F1\nF1\n", {"F9 Confirm, F1 Suspend"}, "",
         '7', 'H'},
        {"a reclaim prepares its print", "R", {{"OPINSTINV", "YES"}, {"OPIBATCH", "SIAB"}}, "0",
         "F10\nENTER\nF1\nF1\n", {"POPUP prepare_print_cr", "F10 Print credit reclaim"}, "mode=INSTANT number=CRINV0200",
         '7', ' '},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [k, v] : c.keys) co.set_key(k, v);
        co.extra_environment = {std::string("OPORD_ENGINE_RESULT=") + c.engine_result};
        const std::string number = std::string(c.kind) == "R" ? "CRINV0200" : "INV0200";
        const opord_run_result r = co.run(c.kind, "=INV0200\nF9\n" + header + c.menu_keys, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        for (const auto& s : c.shows) EXPECT_TRUE(has(r.transcript, s)) << s << "\n" << r.transcript;
        if (*c.engine_call)
            EXPECT_TRUE(has(r.ec_log, c.engine_call)) << r.ec_log;
        else
            EXPECT_FALSE(has(r.ec_log, "engine")) << r.ec_log;
        const auto h = co.order(number.c_str());
        ASSERT_TRUE(h.has_value());
        // The engine double writes nothing: the document on file stays at '7'.
        EXPECT_EQ(h->status[0], c.status);
        EXPECT_EQ(h->hold[0], c.hold);
        for (const auto& [k, v] : c.keys) co.set_key(k, "");
        dbi_transaction txn;
        const int hh = FileOpen(OPHEAD_FILE, 1);
        char key[OPHEAD_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
        ASSERT_GE(dbi_read(hh, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
        ASSERT_GE(dbi_erase(hh, 0), 0);
        txn.commit();
    }
}

// With effective dates kept in sequence (DA0789), F10 prints an invoice
// whose effective date comes before today only where the invoices'
// policy lets it: none is on file here, so the print is withheld (the
// clerk is told) and the menu left with the document confirmed. A
// document without an effective date has no sequence to keep and prints.
TEST_P(DirectEntry, EffectiveDateWithholdsThePrint) {
    opord_company co;
    prepare(co);
    co.set_key("OPINSTINV", "YES");
    co.set_key("OPIBATCH", "SIAB");
    std::ofstream(co.dir() / "oe" / "projects") << "DA0789\n";
    co.extra_environment = {"OPORD_ENGINE_RESULT=0"};
    const struct {
        const char* what;
        const char* number;
        const char* effective;
        bool printed;
    } cases[] = {
        {"an effective date before today", "INV0220", "01/01/24", false},
        {"no effective date", "INV0221", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        co.add_order(c.number, '7', "C001");
        co.add_line(c.number, 1, 2, 2, 20);
        co.change_order(c.number, [&](ophead_row& h, ophead_x&) {
            // The effective date's place in the header.
            char* at = reinterpret_cast<char*>(&h) + 976;
            std::memset(at, 0, 9);
            std::snprintf(at, 9, "%s", c.effective);
        });
        const std::string script = std::string("=") + c.number + "\nF9\nF9\nF9\nF1\nF10\nENTER\n" +
                                   (c.printed ? "F1\nF1\n" : "F1\n");
        const opord_run_result r = co.run("I", script, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(has(r.ec_log, std::string("engine batch=\"SIAB\" date=15/01/24 mode=INSTANT number=") + c.number),
                  c.printed)
            << r.ec_log;
        EXPECT_EQ(has(r.transcript, "POPUP eff_lt_doc"), !c.printed) << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->hold[0], ' ');
    }
}

// The credit check of a new invoice between the header screens, on ledger
// items of the statement account (SLCREDDAYS 30, OPCRLIMI NO: a stop is
// refused with "credit_stopped_cust").
TEST_P(DirectEntry, CreditCheckOfANewInvoice) {
    opord_company co;
    prepare(co);
    co.set_key("SLCREDDAYS", "30");
    co.set_key("OPCRLIMI", "NO");
    co.add_customer({"L1", "SMALL", "", 0});
    co.add_customer({"L2", "LATE", "", 0});
    co.add_customer({"L3", "ORDERS", "", 1000, 1000});
    co.add_customer({"L4", "STOPPED", "", -1});
    co.add_customer({"L5", "FREE", "", -2});
    // An open item: outstanding in the base currency (72) and in its own
    // (80, the same unless given), dated item_days and due due_days before
    // today.
    auto add_item = [](const char* account, const char* reference, double outstanding, long item_days,
                       long due_days, double own = -1) {
        slitem_row r{};
        field_pad(r.account, sizeof r.account, account);
        field_pad(r.reference, sizeof r.reference, reference);
        field_set(r.item_type, "INV");
        field_set(r.status, "O");
        field_set(r.item_date, datconv(today() - item_days));
        field_set(r.due_date, datconv(today() - due_days));
        r.currency_amount = own < 0 ? outstanding : own;
        r.outstanding = outstanding;
        r.outstanding_currency = own < 0 ? outstanding : own;
        const int h = FileOpen(76, 1);
        ASSERT_GE(h, 0);
        dbi_transaction txn;
        ASSERT_GE(AWrite(h, &r, sizeof r, 0), 0);
        txn.commit();
    };
    add_item("L1", "I1", 0.40, 120, 120);
    add_item("L2", "I2", 100, 60, 10);
    add_item("L3", "I3", 200, 0, 0);
    // An item whose outstanding stands in the base currency only.
    co.add_customer({"L6", "BASE", "", 1000, 1000});
    add_item("L6", "I6", 200, 0, 0, 0);
    const struct {
        const char* what;
        const char* customer;
        std::vector<std::pair<const char*, const char*>> keys;
        bool stopped;
    } cases[] = {
        {"an item of 0.40 is never overdue", "L1", {}, false},
        {"aged by item date the item is overdue", "L2", {{"SLCRCHECK", "I"}}, true},
        {"aged by due date it is not", "L2", {{"SLCRCHECK", "D"}}, false},
        {"outstanding orders count with OPOUTORD", "L3", {{"OPOUTORD", "YES"}}, true},
        {"and not without", "L3", {{"OPOUTORD", "NO"}}, false},
        {"an item counts at its outstanding in the base currency", "L6", {{"OPOUTORD", "YES"}}, true},
        {"a limit of -1 stops every new invoice", "L4", {}, true},
        {"a limit of -2 is not checked", "L5", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [k, v] : c.keys) co.set_key(k, v);
        const std::string script = "=INV0300\nF9\nTAB\nTAB\n=" + std::string(c.customer) + "\nF9\n" +
                                   (c.stopped ? "ENTER\nF1\nF1\n" : "F1\nF1\nF1\n");
        const opord_run_result r = co.run("I", script);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(has(r.transcript, "POPUP credit_stopped_cust"), c.stopped) << r.transcript;
        EXPECT_EQ(has(r.transcript, "FORM header_details"), !c.stopped) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        if (std::string(c.customer) == "L6") {
            EXPECT_TRUE(has(r.transcript, "sl_balance = \"              200.00\"")) << r.transcript;
        }
        if (std::string(c.customer) == "L5") {
            EXPECT_TRUE(has(r.transcript, "cr_limit_message = \"Not credit checked\"")) << r.transcript;
            EXPECT_TRUE(has(r.transcript, "cr_limit_prompt = \"\"")) << r.transcript;
        }
        EXPECT_FALSE(co.order("INV0300").has_value());
        for (const auto& [k, v] : c.keys) co.set_key(k, "");
    }
}

// F5 on an existing document deletes it in one transaction after the
// confirmation (the stock reversal itself: direct_delete_test.cpp).
TEST_P(DirectEntry, Deletion) {
    opord_company co;
    prepare(co);
    // The stock rows of the lines' products (no warehouse).
    co.add_priced_product("", "PROD1", 10);
    co.add_priced_product("", "PROD2", 10);
    const struct {
        const char* what;
        const char* kind;
        const char* number;
        std::vector<std::pair<const char*, const char*>> keys;
        const char* script;
        const char* shows;
        char header_after;  // '-' erased, else its status
        size_t lines_after;
    } cases[] = {
        {"an invoice without stock control is erased", "I", "INV0400", {}, "F5\nF9\nF1\n", "CONFIRM", '-', 0},
        {"a reclaim is erased", "R", "CR0400", {{"ST_INSTAL", "YES"}}, "F5\nF9\nF1\n", "CONFIRM", '-', 0},
        {"OPMARKDEL keeps the header at 9 and the lines", "I", "INV0401", {{"OPMARKDEL", "YES"}}, "F5\nF9\nF1\n",
         "CONFIRM", '9', 2},
        {"a refused confirmation changes nothing", "I", "INV0402", {}, "F5\nF1\nF1\nF1\n", "CONFIRM", '7', 2},
        {"an invoice that moved stock is erased, its stock given back", "I", "INV0403",
         {{"ST_INSTAL", "YES"}}, "F5\nF9\nF1\n", "CONFIRM", '-', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        co.add_order(c.number, '7', "C001");
        co.add_line(c.number, 1, 2, 2, 20);
        co.add_line(c.number, 2, 3, 3, 30);
        for (const auto& [k, v] : c.keys) co.set_key(k, v);
        const std::string typed = std::string(c.kind) == "R" ? std::string(c.number).substr(2) : c.number;
        const opord_run_result r = co.run(c.kind, "=" + typed + "\nF9\n" + c.script);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, c.shows)) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        const auto h = co.order(c.number);
        if (c.header_after == '-') {
            EXPECT_FALSE(h.has_value());
        } else {
            ASSERT_TRUE(h.has_value());
            EXPECT_EQ(h->status[0], c.header_after);
        }
        EXPECT_EQ(co.lines(c.number).size(), c.lines_after);
        for (const auto& [k, v] : c.keys) co.set_key(k, k == std::string("ST_INSTAL") ? "NO" : "");
    }
}

// A deletion killed once the clerk has confirmed it leaves the document
// wholly as it was or wholly deleted, never part of its lines.
TEST_P(DirectEntry, KilledDeletionIsAllOrNothing) {
    constexpr size_t LINES = 600;
    opord_company co;
    prepare(co);
    co.add_order("INV0500", '7', "C001");
    for (size_t line = 1; line <= LINES; ++line) co.add_line("INV0500", static_cast<int>(line), 1, 1, 10);
    const std::filesystem::path script = co.dir() / "kill-script.txt";
    const std::filesystem::path transcript = co.dir() / "kill-transcript.txt";
    std::ofstream(script) << "=INV0500\nF9\nF5\nF9\nF1\n";
    std::vector<std::string> env = co.environment();
    env.push_back("VESTRA_SCRIPT=" + script.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    const int pid = start_program({VESTRAD_BIN, "vstr_opdord", "I"}, env, co.dir() / "kill-err.txt");
    ASSERT_GT(pid, 0);
    int status = 0;
    bool killed = false;
    for (int i = 0; i < 60000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::ifstream in(transcript);
        std::stringstream text;
        text << in.rdbuf();
        const std::string t = text.str();
        const auto confirm = t.find("CONFIRM");
        if (confirm != std::string::npos && t.find("KEY F9", confirm) != std::string::npos) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            killed = true;
            break;
        }
        usleep(500);
    }
    if (killed) {
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    const auto header = co.order("INV0500");
    const size_t lines = co.lines("INV0500").size();
    if (header) {
        EXPECT_EQ(lines, LINES) << "part of the lines erased";
    } else {
        EXPECT_EQ(lines, 0u) << "header erased without its lines";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectEntry, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
