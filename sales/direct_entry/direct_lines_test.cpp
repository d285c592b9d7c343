// The lines of direct documents through the real line entry of vestrad,
// on a company of its own on each back end: what the lines do to stock by
// kind of document, the totals and the customer's balance the end menu
// leaves, and the ship note printed from the end menu.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/base/build_paths.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DirectLines : public opord_backend_test {};

// Three dresses of W1 at their price on the direct line screen; a credit
// document's line is given the unit cost it credits (2.00).
const std::string DRESS_LINE = "=W1\nTAB\n=DRESS\nF9\n=3\nF9\nF9\nF9\n";
const std::string CREDIT_DRESS_LINE = "=W1\nTAB\n=DRESS\nF9\n=3\nF9\n=2\nF9\nF9\nF9\n";
// A reclaim's line is a correction: the pair of the old line (less three)
// and the new one (three) is written as it stands.
const std::string RECLAIM_DRESS_LINE = CREDIT_DRESS_LINE + "F9\nF9\n";

// A company whose dress (40.00, 50 units) lies in the stock queue of W1,
// the customer C001 and the run log in "elog".
void prepare(opord_company& co) {
    co.program = "vstr_opdord";
    co.add_customer({"C001", "SMITH"});
    co.add_dress();
    co.set_key("STLIFOFIFO", "FIFO");
    co.set_key("OPBACKORD", "YES");
    co.set_key("VXLOGGING", "YES");
    co.set_key("VXLOGDD", "elog");
    for (const auto& e : std::filesystem::directory_iterator(co.dir()))
        if (e.is_directory()) std::filesystem::create_directories(e.path() / "elog");
    stque_row q{};
    char item[24];
    std::snprintf(item, sizeof item, "%-2.2s%-20.20s", "W1", "DRESS");
    std::memcpy(q.stock_key, item, sizeof q.stock_key);
    field_set(q.sequence, "000001");
    q.passed[0] = 'Y';
    char expiry[40];
    std::snprintf(expiry, sizeof expiry, "%-2.2s%-20.20s999999000001", "W1", "DRESS");
    field_set(q.expiry_key, expiry);
    q.quantity = q.free_quantity = 50;
    q.unit_cost = 2;
    const dbi_handle h(dbi_open("st/stque.m", 1, 0, 1));
    ASSERT_GE(h.get(), 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h.get(), &q, sizeof q, 0), 0) << dbi_errmsg();
}

double dress_units() {
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "W1", "DRESS");
    stock_row s{};
    const dbi_handle h(dbi_open("st/stock.m", 0, 0, 0));
    EXPECT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &s, sizeof s), 0);
    return s.units;
}

double balance_of(const opord_company& co, const char* customer) {
    const auto c = co.customer(customer);
    return c ? static_cast<double>(c->balance) : -1e9;
}

std::string text_of_files(const std::filesystem::path& dir, const std::string& extension) {
    std::string all;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!e.is_regular_file() || e.path().extension() != extension) continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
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

}  // namespace

// A new document of each kind with one line of three dresses, confirmed
// from the end menu: invoices issue the stock, credit notes take it back
// only under OPCNSTOCK YES, reclaims never; the header carries the lines'
// value and the customer's balance moves by it once (down for credit
// documents); the run log brackets line entry.
TEST_P(DirectLines, LinesOfEachKind) {
    const struct {
        const char* what;
        const char* kind;
        const char* typed;
        const char* number;
        const char* credit_stock;  // OPCNSTOCK
        size_t lines_after;
        double value_after;
        double units_after;
        double balance_after;
    } cases[] = {
        {"an invoice issues its stock", "I", "INV0100", "INV0100", "NO", 1, 120, 47, 120},
        {"a credit note takes it back under OPCNSTOCK", "C", "100", "CN100", "YES", 1, 120, 53, -120},
        {"a credit note moves none without", "C", "101", "CN101", "NO", 1, 120, 50, -120},
        // The pair of a correction nets to nothing.
        {"a reclaim never moves stock", "R", "102", "CR102", "YES", 2, 0, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        prepare(co);
        co.set_key("OPCNSTOCK", c.credit_stock);
        const std::string script = std::string("=") + c.typed + "\nF9\nTAB\nTAB\n=C001\nF9\nF9\n" +
                                   (std::string(c.kind) == "I"   ? DRESS_LINE
                                    : std::string(c.kind) == "C" ? CREDIT_DRESS_LINE
                                                                 : RECLAIM_DRESS_LINE) +
                                   "F1\nF9\nF1\n";
        // A reclaim's line is compared with none of the pass's writes held.
        const std::filesystem::path check = co.dir() / "idle_check.txt";
        co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
        const opord_run_result r = co.run(c.kind, script);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(read_file(check), "") << "the clerk was asked with the pass's writes held";
        EXPECT_TRUE(has(r.transcript, "FORM line_details (op/order_entry)")) << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value()) << r.transcript;
        EXPECT_EQ(h->status[0], '7');
        EXPECT_EQ(h->hold[0], ' ');
        EXPECT_NEAR(static_cast<double>(h->net_total), c.value_after, 1e-9);
        const auto lines = co.lines(c.number);
        ASSERT_EQ(lines.size(), c.lines_after);
        EXPECT_NEAR(static_cast<double>(lines.back().despatched_qty), 3, 1e-9);
        EXPECT_NEAR(static_cast<double>(lines.back().net_value), 120, 1e-9);
        EXPECT_NEAR(dress_units(), c.units_after, 1e-9);
        EXPECT_NEAR(balance_of(co, "C001"), c.balance_after, 1e-9);
        const std::string log = run_log(co);
        EXPECT_TRUE(has(log, std::string("before ProcessDetailLines: ") + c.number)) << log;
        EXPECT_TRUE(has(log, std::string("after  ProcessDetailLines: ") + c.number)) << log;
        EXPECT_TRUE(has(log, std::string("order: ") + c.number + "  7")) << log;
    }
}

// An existing invoice taken up again: line entry adds a line, and the
// customer's balance moves only by what the document's value changed.
TEST_P(DirectLines, AmendingMovesOnlyTheChangeOntoTheBalance) {
    opord_company co;
    prepare(co);
    const std::string header = "TAB\nTAB\n=C001\nF9\nF9\n";
    opord_run_result r = co.run("I", "=INV0100\nF9\n" + header + DRESS_LINE + "F1\nF9\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_NEAR(balance_of(co, "C001"), 120, 1e-9);
    // The existing invoice: its customer screen, its details, then a
    // second line on the row after the first (F7).
    r = co.run("I", "=INV0100\nF9\nF9\nF9\nF7\n" + DRESS_LINE + "F1\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    const auto h = co.order("INV0100");
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(co.lines("INV0100").size(), 2u) << r.transcript;
    EXPECT_NEAR(static_cast<double>(h->net_total), 240, 1e-9);
    EXPECT_NEAR(balance_of(co, "C001"), 240, 1e-9);
    EXPECT_NEAR(dress_units(), 44, 1e-9);
    // Leaving it again unchanged moves nothing.
    r = co.run("I", "=INV0100\nF9\nF9\nF9\nF1\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NEAR(balance_of(co, "C001"), 240, 1e-9);
}

// The value of the lines reaches the customer's outstanding orders in the
// transaction that stores it on the header: a run that ends while another
// user holds the customer leaves both as they were, and the next run
// takes the whole value over.
TEST_P(DirectLines, ValueAndBalanceGoTogether) {
    opord_company co;
    prepare(co);
    common_test::with_row_locked("sl/slcust.m", "C001    ", [&] {
        const opord_run_result r =
            co.run("I", "=INV0100\nF9\nTAB\nTAB\n=C001\nF9\nF9\n" + DRESS_LINE + "F1\nENTER\nENTER\n");
        EXPECT_NE(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "POPUP customer_locked")) << r.transcript;
    }, "oe");
    auto h = co.order("INV0100");
    ASSERT_TRUE(h.has_value());
    EXPECT_NEAR(static_cast<double>(h->net_total), 0, 1e-9);
    EXPECT_NEAR(balance_of(co, "C001"), 0, 1e-9);
    // The line itself was stored by its own pass, with its stock.
    EXPECT_EQ(co.lines("INV0100").size(), 1u);
    EXPECT_NEAR(dress_units(), 47, 1e-9);

    const opord_run_result r = co.run("I", "=INV0100\nF9\nF9\nF9\nF1\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    h = co.order("INV0100");
    ASSERT_TRUE(h.has_value());
    EXPECT_NEAR(static_cast<double>(h->net_total), 120, 1e-9);
    EXPECT_NEAR(balance_of(co, "C001"), 120, 1e-9);
}

// An invoiced document taken to its end menu again (to reprint it or its
// ship note) stands on the ledger: its value never comes back onto the
// customer's outstanding orders.
TEST_P(DirectLines, InvoicedDocumentAtTheMenuMovesNoBalance) {
    const struct {
        const char* what;
        const char* instant;
        char ship_note;
    } cases[] = {
        {"a reprint with instant invoicing", "YES", 'N'},
        {"an invoice with its ship note", "NO", 'P'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        prepare(co);
        co.set_key("OPINSTINV", c.instant);
        co.set_key("OPIBATCH", "SIAB");
        co.add_order("INV0500", '8', "C001", "N", "15/01/24", 50);
        const char flag = c.ship_note;
        co.change_order("INV0500", [flag](ophead_row& h, ophead_x&) { h.ship_note_flag[0] = flag; });
        const opord_run_result r = co.run("I", "=INV0500\nF9\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "F1 Continue")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_NEAR(balance_of(co, "C001"), 0, 1e-9);
    }
}

// F11 of the end menu prints the ship note of an invoice that wants one
// through the ship-note engine (numbered, marked printed, offered again
// as a reprint); credit notes and invoices without a ship note are not
// offered it.
TEST_P(DirectLines, ShipNoteFromTheEndMenu) {
    const struct {
        const char* what;
        const char* kind;
        const char* number;
        const char* typed;
        char flag;
        bool offered;
    } cases[] = {
        {"an invoice wanting a ship note", "I", "INV0300", "INV0300", 'Y', true},
        {"an invoice whose note was printed reprints it", "I", "INV0301", "INV0301", 'P', true},
        {"an invoice without one", "I", "INV0302", "INV0302", 'N', false},
        {"a credit note", "C", "CN303", "303", 'Y', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        prepare(co);
        co.set_key("LASTSHNO", "0000000041");
        co.set_key("LASTSHFM", "0000000099");
        co.add_order(c.number, '7', "C001");
        co.add_line(c.number, 1, 2, 2, 20);
        const char flag = c.flag;
        co.change_order(c.number, [flag](ophead_row& h, ophead_x&) { h.ship_note_flag[0] = flag; });
        // Customer screen, details, lines left, then the menu: F11 and the
        // engine's print-run form accepted, then F1 suspends.
        const std::string menu = c.offered ? "F11\nF9\nF1\n" : "F1\n";
        const opord_run_result r = co.run(c.kind, std::string("=") + c.typed + "\nF9\nF9\nF9\nF1\n" + menu + "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(has(r.transcript, "F11 "), c.offered) << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value());
        if (!c.offered) {
            EXPECT_EQ(h->ship_note_flag[0], c.flag);
            continue;
        }
        EXPECT_TRUE(has(r.transcript, "F11 Reprint ship note")) << r.transcript;
        EXPECT_EQ(h->ship_note_flag[0], 'P');
        const std::string spool = text_of_files(co.dir() / "oe" / "spool", ".txt");
        EXPECT_TRUE(has(spool, "SHIP NOTE")) << spool;
        EXPECT_TRUE(has(spool, std::string("Order ") + c.number)) << spool;
        // The suspension of the pass after the print still stands.
        EXPECT_EQ(h->hold[0], 'H');
    }
}

// OPSHIPTOT YES: after the lines of an invoice the ship tail takes the
// packages and weight; a new invoice has them counted from its lines (a
// package a dress), an
// existing one keeps its own unless the clerk asks for a recount; credit
// notes have no ship tail.
TEST_P(DirectLines, ShipTailAfterTheLines) {
    const struct {
        const char* what;
        const char* kind;
        const char* number;
        std::string script;  // from the number screen to the end menu
        bool asked;          // retain or recount was asked
        bool tail;           // the ship tail was shown
        int packages;
        double weight;
    } cases[] = {
        {"an existing invoice keeps its own", "I", "INV0600", "=INV0600\nF9\nF9\nF9\nF1\nF1\nF9\n", true, true, 7,
         3.5},
        {"or has them counted again", "I", "INV0600", "=INV0600\nF9\nF9\nF9\nF1\nF9\nF9\n", true, true, 0, 0},
        {"a new invoice is counted without asking", "I", "INV0601",
         "=INV0601\nF9\nTAB\nTAB\n=C001\nF9\nF9\n" + DRESS_LINE + "F1\nF9\n", false, true, 3, 0},
        {"a credit note has none", "C", "CN602", "=602\nF9\nF9\nF9\nF1\n", false, false, 7, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        prepare(co);
        co.set_key("OPSHIPTOT", "YES");
        for (const char* number : {"INV0600", "CN602"}) {
            co.add_order(number, '7', "C001");
            co.add_line(number, 1, 2, 2, 20);
            co.change_order(number, [](ophead_row& h, ophead_x&) {
                h.total_packages = 7;
                h.shipping_weight = 3.5;
            });
        }
        const opord_run_result r = co.run(c.kind, c.script + "F9\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(has(r.transcript, "Recalculate the weight and packages"), c.asked) << r.transcript;
        EXPECT_EQ(has(r.transcript, "FORM ship_tail"), c.tail) << r.transcript;
        const auto h = co.order(c.number);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(static_cast<int>(h->total_packages), c.packages);
        EXPECT_NEAR(static_cast<double>(h->shipping_weight), c.weight, 1e-9);
    }
}

// A session that ends before its clerk confirmed the document (killed as
// a closed terminal would end it) leaves it held, out of the invoice run,
// with its value on the customer's outstanding orders as a suspended one
// has it; a clerk confirms it later with F9. An invoice confirmed before
// and taken up again is held again until it is confirmed anew.
TEST_P(DirectLines, AKilledSessionLeavesItsDocumentHeld) {
    const std::string header = "=INV0100\nF9\nTAB\nTAB\n=C001\nF9\nF9\n";
    const struct {
        const char* what;
        bool confirmed_before;  // the invoice was raised and confirmed first
        std::string keys;       // until the clerk stops pressing keys
        const char* waiting;    // what the screen stands on when it is killed
        double value, balance;
        bool ship_tail = false;  // OPSHIPTOT YES
    } cases[] = {
        {"killed at the end menu", false, header + DRESS_LINE + "F1\n", "F9 Confirm", 120, 120},
        {"killed on the lines", false, header + DRESS_LINE, "READ line", 0, 0},
        {"taken up again and killed at the end menu", true, "=INV0100\nF9\nF9\nF9\nF7\n" + DRESS_LINE + "F1\n",
         "F9 Confirm", 240, 240},
        // The totals were stored before the ship tail was asked; what the
        // clerk types on it is not.
        {"killed at the ship tail", false, header + DRESS_LINE + "F1\n=5\n", "READ ship_tail", 120, 120, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        prepare(co);
        if (c.ship_tail) co.set_key("OPSHIPTOT", "YES");
        if (c.confirmed_before) {
            const opord_run_result r = co.run("I", header + DRESS_LINE + "F1\nF9\nF1\n");
            ASSERT_EQ(r.status, 0) << r.transcript << r.err;
            ASSERT_EQ(co.order("INV0100")->hold[0], ' ');
        }
        const int pid = co.start("I", c.keys + "WAIT never\n", false, "killed");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(co.shows("killed", "WAIT \"never\"")) << co.finished(pid, "killed").transcript;
        kill(pid, SIGKILL);
        const opord_run_result killed = co.finished(pid, "killed");
        EXPECT_TRUE(has(killed.transcript, c.waiting)) << killed.transcript;
        auto h = co.order("INV0100");
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->status[0], '7');
        EXPECT_EQ(h->hold[0], 'H') << "the invoice run leaves it alone";
        EXPECT_NEAR(static_cast<double>(h->net_total), c.value, 1e-9);
        EXPECT_NEAR(balance_of(co, "C001"), c.balance, 1e-9) << "the balance holds what the header holds";
        if (c.ship_tail) {
            EXPECT_EQ(static_cast<int>(h->total_packages), 0);
        }

        // The clerk confirms it: the customer screen, the details, the
        // lines left as they are, F9 on the end menu.
        // With a ship tail the stored one is retained and accepted.
        const opord_run_result confirmed =
            co.run("I", std::string("=INV0100\nF9\nF9\nF9\nF1\n") + (c.ship_tail ? "F1\nF9\n" : "") + "F9\nF1\n");
        EXPECT_EQ(confirmed.status, 0) << confirmed.transcript << confirmed.err;
        EXPECT_FALSE(has(confirmed.transcript, "POPUP inv_key_locked")) << "the dead session's share was taken over";
        h = co.order("INV0100");
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->hold[0], ' ');
        EXPECT_NEAR(balance_of(co, "C001"), static_cast<double>(h->net_total), 1e-9);
        EXPECT_EQ(co.key("OPINVLOCK").find_first_not_of(' '), std::string::npos) << co.key("OPINVLOCK");
    }
}

// While the first clerk stands at the ship tail of his invoice, after its
// lines, a second clerk invoices the same customer to the end at once:
// the first holds no write of the company. Then the first confirms his,
// with the packages he typed, and the balance holds both.
TEST_P(DirectLines, ASecondClerkInvoicesWhileTheFirstIsAtTheShipTail) {
    opord_company co;
    prepare(co);
    co.set_key("OPSHIPTOT", "YES");
    const std::filesystem::path check = co.dir() / "idle_check.txt";
    co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    const auto invoice = [](const char* number) {
        return std::string("=") + number + "\nF9\nTAB\nTAB\n=C001\nF9\nF9\n" + DRESS_LINE + "F1\n";
    };
    // The ship tail accepted, the invoice confirmed, the program left.
    const std::string confirm = "F9\nF9\nF1\n";
    const int first = co.start("I", invoice("INV0100") + "=5\nWAIT go\n" + confirm, false, "first-");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(co.shows("first-", "WAIT \"go\"")) << co.finished(first, "first-").transcript;

    const int second = run_second_clerk({std::string(VESTRAD_BIN), "vstr_opdord", "I"}, co.environment(), co.dir(),
                                        invoice("INV0200") + confirm, 20);
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(second, 0) << read(co.dir() / "second_transcript.txt") << read(co.dir() / "second_stderr.txt");
    const auto theirs = co.order("INV0200");
    ASSERT_TRUE(theirs.has_value()) << read(co.dir() / "second_transcript.txt");
    EXPECT_EQ(theirs->hold[0], ' ');

    std::ofstream(co.dir() / "go") << "go\n";
    const opord_run_result done = co.finished(first, "first-");
    EXPECT_EQ(done.status, 0) << done.transcript << done.err;
    const auto mine = co.order("INV0100");
    ASSERT_TRUE(mine.has_value()) << done.transcript;
    EXPECT_EQ(mine->hold[0], ' ');
    EXPECT_EQ(static_cast<int>(mine->total_packages), 5);
    EXPECT_NEAR(static_cast<double>(mine->net_total), 120, 1e-9);
    EXPECT_NEAR(balance_of(co, "C001"), 240, 1e-9);
    EXPECT_NEAR(dress_units(), 44, 1e-9);
    EXPECT_EQ(read(check), "") << "a clerk's wait held the company's writes";
}

// A document left without lines is not kept, new or taken up again with
// its lines deleted: nothing of it stays and the customer's outstanding
// orders hold nothing of it.
TEST_P(DirectLines, ADocumentWithoutLinesIsNotKept) {
    opord_company co;
    prepare(co);
    co.set_key("OPINSTINV", "YES");
    co.set_key("OPIBATCH", "SIAB");
    const opord_run_result r = co.run("I", "=INV0100\nF9\nTAB\nTAB\n=C001\nF9\nF9\nF1\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP doc_no_lines (\"INV0100\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "F9 Confirm")) << "no end menu for it" << r.transcript;
    EXPECT_FALSE(co.order("INV0100").has_value());
    EXPECT_NEAR(balance_of(co, "C001"), 0, 1e-9);
    EXPECT_EQ(co.key("OPINVLOCK").find_first_not_of(' '), std::string::npos) << co.key("OPINVLOCK");
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectLines, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
