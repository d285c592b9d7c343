// The despatch and ship-note print engine on a temporary company: which
// orders of a list print and what is written back on them, ship numbers
// and history, the company letter of a multi-company run, a missing
// ship-number key, an empty selection, and two printing processes at once.
#include "sales/despatch_print/despatch_print.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <filesystem>
#include <sstream>

#include "common/screens/charge_repository/charge_repository.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "platform/print/print.h"
#include "sales/charges/charge_test_forms.h"
#include "sales/charges/ship_note_charges.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/document_print/engine_lines.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/transport_lines/transport_hooks.h"
#include "tables/brazil_taxes.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/currencies.h"
#include "tables/edition.h"
#include "tables/extensions_sales.h"
#include "tables/order_picking.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/sales_legal_paper.h"
#include "tables/legal_paper_screens.h"
#include "tables/stock_history.h"
#include "tables/units.h"
#include "extensions/stock.h"
#include "records/access/extension_engine.h"
#include "common/screens/testing/common_test_support.h"
#include "records/testing/backend_company.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace document_print_test;

const auto* env = temp_company();

// An order header at status, with an optional ship number.
void add_order(const char* order, const char* customer, char status, const char* ship_number = "") {
    ophead_row h = header(order, customer);
    h.status[0] = status;
    std::snprintf(h.reserved_628, sizeof h.reserved_628, "%s", ship_number);
    std::snprintf(h.ship_note_flag, sizeof h.ship_note_flag, "%s", ship_number[0] ? "P" : "N");
    std::snprintf(h.address1, sizeof h.address1, "1 Quay Street");
    const int hh = open_table("op/ophead.m");
    ASSERT_GE(AWrite(hh, &h, sizeof h, 1), 0) << order;
    dbi_close(hh, 0);
    opdet_row l = line(order, 1, 'S', 2.5, 3);
    std::snprintf(l.product, sizeof l.product, "SERV-%s", order);
    std::snprintf(l.description, sizeof l.description, "Fitting");
    const int lh = open_table("op/opdet.m");
    ASSERT_GE(AWrite(lh, &l, sizeof l, 1), 0) << order;
    dbi_close(lh, 0);
    oppick_row p{};
    std::memcpy(p.list_number, "000001", 6);
    char product[21];
    std::snprintf(product, sizeof product, "%-20s", order);
    std::memcpy(p.product, product, 20);
    std::memcpy(p.sequence, "0001", 4);
    std::snprintf(p.line_ref, sizeof p.line_ref, "%-10.10s   1", order);
    p.row_status[0] = 'O';
    const int ph = open_table("op/oppick.m");
    ASSERT_GE(AWrite(ph, &p, sizeof p, 1), 0) << order;
    dbi_close(ph, 0);
}

ophead_row read_order(const char* order) {
    ophead_row h{};
    const int hh = open_table("op/ophead.m");
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", order);
    ARead(hh, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    dbi_close(hh, 0);
    return h;
}

std::vector<stshist_row> history() {
    std::vector<stshist_row> rows;
    const int h = dbi_open("st/stshist.m", 1, 0, 0);
    if (h < 0) return rows;
    char key[64] = {};
    stshist_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0) rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// One call of the engine with caller-owned settings (mode 2) on a spool
// of the test's own; answers the number of notes printed. The spool text
// is left in *spool.
// With settings given they are the call's (the main spool its own); with
// with_queue the stock queue is handed over. Every spool the call leaves
// open is closed.
int print_call(int run_mode, int doc_type, const char* from, const char* to, std::string* spool = nullptr,
               const char* company = "", int memo_no = 0, ship_print_settings* given = nullptr,
               bool with_queue = false) {
    ship_print_settings own{};
    ship_print_settings& settings = given ? *given : own;
    std::snprintf(settings.ship_department, sizeof settings.ship_department, "01");
    std::snprintf(settings.company, sizeof settings.company, "%s", company);
    settings.next_ship_form = -1;
    settings.spools[SHIP_SPOOL_MAIN].number = spoolopn(10, "test notes");
    int pick = open_table("op/oppick.m");
    const int head = open_table("op/ophead.m");
    const int lines = open_table("op/opdet.m");
    int queue = with_queue ? open_table("st/stque.m") : -1;
    opdprint_note("000001", &pick, head, lines, &queue, 2, from, to, 'o', "123", memo_no, run_mode, doc_type,
                  &settings);
    for (int i = SHIP_SPOOL_PRODUCT; i >= SHIP_SPOOL_MAIN; --i)
        if (settings.spools[i].number > 0) spoolcl(settings.spools[i].number);
    if (queue >= 0) dbi_close(queue, 0);
    dbi_close(pick, 0);
    dbi_close(head, 0);
    dbi_close(lines, 0);
    if (spool) *spool = newest_spool_text();
    return settings.documents_printed;
}

class DespatchPrint : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("op/ophead.m");
        clear_table("op/opdet.m");
        clear_table("op/oppick.m");
        clear_table("st/stshist.m");
        set_key("LASTSHNO01", "0000000041");
        set_key("LASTSHFM01", "0000000099");
        set_key("SLMULTCOMP", "NO");
        set_key("OPDNBATINF", nullptr);
    }
};

// The column audit rows of the order, raw.
std::vector<std::string> audit_rows(const char* order) {
    std::vector<std::string> rows;
    const int h = dbi_open("op/opaud.m", 0, 0, 0);
    if (h < 0) return rows;
    char key[128] = {};
    std::string row(186, '\0');
    char prefix[31];
    std::snprintf(prefix, sizeof prefix, "%-20.20s%-10.10s", "sop_order_header", order);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), 186) >= 0)
        if (row.compare(0, 30, prefix) == 0) rows.push_back(row);
    dbi_close(h, 0);
    return rows;
}

// Orders at '5' print and become '6' with an audit row of the status;
// orders at '6' print only in reprints and individual-order runs.
TEST_F(DespatchPrint, DespatchNotesOfAListByRunMode) {
    clear_table("op/opaudd.m");
    char audited[51] = {};
    std::snprintf(audited, sizeof audited, "%-20.20s%-20.20s", "sop_order_header", "status");
    audited[41] = 'N';
    audited[43] = 'Y';
    audited[45] = 'N';
    const int ah = open_table("op/opaudd.m");
    ASSERT_GE(dbi_write(ah, audited, sizeof audited, 0), 0);
    dbi_close(ah, 0);
    struct Case {
        int run_mode;
        int printed;
        bool second_printed;
    } cases[] = {
        {OPDPRINT_LIST, 1, false},                        // first print skips orders at '6'
        {OPDPRINT_REPRINT, 2, true},                      // reprint takes them
        {OPDPRINT_LIST + OPDPRINT_INDIVIDUAL, 2, true},   // individual-order run
        {OPDPRINT_REPRINT + OPDPRINT_INDIVIDUAL, 2, true},
    };
    for (const Case& c : cases) {
        SetUp();
        clear_table("op/opaud.m");
        add_order("D1", "C1", '5');
        add_order("D2", "C1", '6');
        std::string spool;
        int printed = -1;
        const child_result run = in_process([&] {
            printed = print_call(c.run_mode, OPDPRINT_DESPATCH_NOTE, "", "", &spool);
            EXPECT_EQ(printed, c.printed) << c.run_mode;
        });
        EXPECT_EQ(run.status, 0) << c.run_mode << run.transcript;
        spool = newest_spool_text();
        EXPECT_EQ(read_order("D1").status[0], '6') << c.run_mode;
        EXPECT_EQ(read_order("D2").status[0], '6') << c.run_mode;
        const auto audit = audit_rows("D1");
        ASSERT_EQ(audit.size(), 1u) << c.run_mode;
        EXPECT_EQ(std::string(audit[0].c_str() + 45), "status");
        EXPECT_EQ(audit[0][43], 'A');
        EXPECT_TRUE(audit_rows("D2").empty()) << c.run_mode;
        // Each note: its head, its line with quantity and value, its tail.
        EXPECT_NE(spool.find("Order D1"), std::string::npos) << c.run_mode << spool;
        EXPECT_NE(spool.find("SERV-D1"), std::string::npos) << c.run_mode << spool;
        EXPECT_NE(spool.find("Order value 7.50"), std::string::npos) << c.run_mode << spool;
        EXPECT_EQ(spool.find("Order D2") != std::string::npos, c.second_printed) << c.run_mode << spool;
        EXPECT_EQ(spool.find("SERV-D2") != std::string::npos, c.second_printed) << c.run_mode << spool;
    }
}

TEST_F(DespatchPrint, ShipNotesNumberBlankOrdersAndKeepGivenNumbers) {
    add_order("S1", "C1", '5');
    add_order("S2", "C1", '5', "0000000007");
    const child_result run = in_process([] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "", ""), 2); });
    EXPECT_EQ(run.status, 0) << run.transcript;
    const ophead_row s1 = read_order("S1");
    EXPECT_STREQ(s1.reserved_628, "0000000042");
    EXPECT_EQ(s1.ship_note_flag[0], 'P');
    EXPECT_STREQ(read_order("S2").reserved_628, "0000000007");
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000042");
    const auto rows = history();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::string(rows[0].ship_key).substr(0, 12), "010000000007");
    EXPECT_EQ(std::string(rows[1].ship_key).substr(0, 12), "010000000042");
    // A second print keeps the number and adds a history row.
    const child_result again =
        in_process([] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "S1", "S1"), 1); });
    EXPECT_EQ(again.status, 0) << again.transcript;
    EXPECT_STREQ(read_order("S1").reserved_628, "0000000042");
    EXPECT_EQ(history().size(), 3u);
}

TEST_F(DespatchPrint, MultiCompanyRunPrintsOnlyTheChosenLetter) {
    set_key("SLMULTCOMP", "YES");
    add_order("M1", "A100", '5');
    add_order("M2", "B200", '5');
    const child_result run = in_process(
        [] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "", "", nullptr, "A"), 1); });
    EXPECT_EQ(run.status, 0) << run.transcript;
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("SERV-M1"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("SERV-M2"), std::string::npos) << spool;
    EXPECT_STREQ(read_order("M1").reserved_628, "0000000042");
    EXPECT_STREQ(read_order("M2").reserved_628, "");
}

TEST_F(DespatchPrint, MissingShipNumberKeyPrintsNothing) {
    set_key("LASTSHNO01", nullptr);
    add_order("K1", "C1", '5');
    const child_result run = in_process([] {
        ship_print_settings settings{};
        std::snprintf(settings.ship_department, sizeof settings.ship_department, "01");
        int pick = open_table("op/oppick.m");
        int queue = -1;
        opdprint_note("000001", &pick, open_table("op/ophead.m"), open_table("op/opdet.m"), &queue, 0, "", "", 'o',
                      "123", 0, OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, &settings);
        EXPECT_EQ(settings.documents_printed, 0);
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("LASTSHNO01"), std::string::npos) << run.transcript;
    EXPECT_STREQ(read_order("K1").reserved_628, "");
    EXPECT_TRUE(history().empty());
}

TEST_F(DespatchPrint, VanishedOrderOfARunForOneOrderIsAFatalEnd) {
    const child_result run = in_child([] { print_call(OPDPRINT_ONE_ORDER, OPDPRINT_SHIP_NOTE, "GONE", "GONE"); },
                                      "ENTER\n");
    EXPECT_NE(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("GONE"), std::string::npos) << run.transcript;
    EXPECT_TRUE(history().empty());
}

// Each process prints its own orders and then the shared order S0, one
// order a call: a ship-number key or header held by the other is waited
// for, every order gets its own number and the shared order one only.
TEST_F(DespatchPrint, TwoProcessesGiveDistinctShipNumbers) {
    const char* orders[] = {"P1", "P2", "P3", "P4", "S0"};
    for (const char* o : orders) add_order(o, "C1", '5');
    at_once(2, [&](int p) {
        unsetenv("SLEEP");  // a held row is tried again a second later, as in a real run
        for (int i = p; i < 4; i += 2) print_call(OPDPRINT_ONE_ORDER, OPDPRINT_SHIP_NOTE, orders[i], orders[i]);
        print_call(OPDPRINT_ONE_ORDER, OPDPRINT_SHIP_NOTE, "S0", "S0");
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    std::vector<std::string> numbers;
    for (const char* o : orders) numbers.push_back(read_order(o).reserved_628);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"0000000042", "0000000043", "0000000044", "0000000045",
                                                 "0000000046"}));
    EXPECT_EQ(key_value("LASTSHNO01"), "0000000046");
    EXPECT_EQ(history().size(), 6u);  // the shared order printed twice
}

}  // namespace

namespace {

using namespace document_print_test;

// A call with its own spool and an empty selection: the settings are
// asked, "no_desp_notes" is shown, the transaction ends and the spool is
// closed.
TEST_F(DespatchPrint, EmptySelectionReportsAndClosesItsSpool) {
    add_order("E1", "C1", '6');
    const child_result run = in_process([] {
        ship_print_settings settings{};
        std::snprintf(settings.ship_department, sizeof settings.ship_department, "01");
        int pick = open_table("op/oppick.m");
        int queue = -1;
        opdprint_note("000001", &pick, open_table("op/ophead.m"), open_table("op/opdet.m"), &queue, 0, "", "", 'o',
                      "123", 0, OPDPRINT_LIST, OPDPRINT_DESPATCH_NOTE, &settings);
        EXPECT_EQ(settings.documents_printed, 0);
        EXPECT_EQ(settings.spools[SHIP_SPOOL_MAIN].number, 0);
        EXPECT_LE(print_current_spool(), 0);
        EXPECT_EQ(dbi_intrans(), 0);
    }, "F9\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("No despatch notes were printed"), std::string::npos) << run.transcript;
    EXPECT_EQ(read_order("E1").status[0], '6');
}

// Legal papers in use and three orders awaiting despatch, F1 to F3, of
// which the third has no legal-paper row: its rewrite fails.
void third_without_legal_paper() {
    set_key("LEGALPAPER", "INVOICE");
    for (const char* o : {"F1", "F2", "F3"}) add_order(o, "C1", '5');
    for (const char* o : {"F1", "F2"}) {
        opheadl_row l{};
        std::snprintf(l.order_no, sizeof l.order_no, "%-10.10s", o);
        const int h = open_table("op/opheadl.m");
        ASSERT_GE(AWrite(h, &l, sizeof l, 1), 0);
        dbi_close(h, 0);
    }
}

// Under legal papers the third order has no legal-paper row, so its
// legal-paper rewrite fails: the call's transaction is aborted and none of
// the three orders keeps its new status.
TEST_F(DespatchPrint, FailedWriteOnTheThirdOrderLeavesEveryOrderUnchanged) {
    third_without_legal_paper();
    const child_result run =
        in_process([] { EXPECT_EQ(print_call(OPDPRINT_LIST, OPDPRINT_DESPATCH_NOTE, "", ""), 0); }, "ENTER\n");
    set_key("LEGALPAPER", nullptr);
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("opheadl.m of order F3 could not be written"), std::string::npos) << run.transcript;
    for (const char* o : {"F1", "F2", "F3"}) EXPECT_EQ(read_order(o).status[0], '5') << o;
}

// While the clerk reads that the third order's write failed, the call's
// writes are already rolled back: a second clerk writes an order of the
// company at once, and none of the three orders keeps its new status.
class DespatchPrintClerks : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/oppick.m", "op/opheadl.m", "st/stshist.m"})
            clear_table(t);
        set_key("LASTSHNO01", "0000000041");
        set_key("LASTSHFM01", "0000000099");
        set_key("SLMULTCOMP", "NO");
        set_key("OPDNBATINF", nullptr);
    }
    void TearDown() override {
        set_key("LEGALPAPER", nullptr);
        BackendCompanyTest::TearDown();
    }
};

TEST_P(DespatchPrintClerks, ASecondClerkWritesWhileTheFirstReadsOfAFailedWrite) {
    third_without_legal_paper();
    const std::filesystem::path root = temp_company()->root();
    const std::filesystem::path go = root / "go", check = root / ("idle-print-" + GetParam());
    std::error_code ec;
    std::filesystem::remove(go, ec);
    std::filesystem::remove(check, ec);
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    const std::string co = company();
    child_result first;
    std::thread clerk([&] {
        first = in_child([] { EXPECT_EQ(print_call(OPDPRINT_LIST, OPDPRINT_DESPATCH_NOTE, "", ""), 0); },
                         "WAIT go\nENTER\n", co.c_str());
    });
    // The first clerk reaches the failure's pop-up and waits there.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const pid_t second = fork();
    if (second == 0) {
        db_company_open(co.c_str());
        add_order("G1", "C1", '5');
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = -1;
    for (int i = 0; i < 1000 && waitpid(second, &status, WNOHANG) == 0; ++i) usleep(10 * 1000);
    if (!WIFEXITED(status)) {
        kill(second, SIGKILL);
        waitpid(second, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second clerk waited for the first";
    std::ofstream(go) << "go";
    clerk.join();
    unsetenv("VESTRA_IDLE_CHECK");
    std::filesystem::remove(go, ec);
    EXPECT_EQ(first.status, 0) << first.transcript;
    EXPECT_NE(first.transcript.find("opheadl.m of order F3 could not be written"), std::string::npos)
        << first.transcript;
    for (const char* o : {"F1", "F2", "F3"}) EXPECT_EQ(read_order(o).status[0], '5') << o;
    EXPECT_EQ(read_order("G1").status[0], '5');
    EXPECT_EQ(slurp(check), "") << "a clerk's wait held the company's writes";
}

BACKEND_TESTS(DespatchPrintClerks);

// A ship note whose number cannot be given still prints and keeps its
// indicator, so that a later run numbers it.
TEST_F(DespatchPrint, ShipNoteWithoutANumberKeepsItsIndicator) {
    set_key("LASTSHNO01", nullptr);
    add_order("N1", "C1", '5');
    const child_result run = in_process(
        [] { EXPECT_EQ(print_call(OPDPRINT_ONE_ORDER, OPDPRINT_SHIP_NOTE, "N1", "N1"), 1); }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    const ophead_row h = read_order("N1");
    EXPECT_STREQ(h.reserved_628, "");
    EXPECT_EQ(h.ship_note_flag[0], 'N');
    EXPECT_NE(newest_spool_text().find("SERV-N1"), std::string::npos);
}

}  // namespace

namespace {

using namespace document_print_test;

// The rows of a table at path, raw.
std::vector<std::string> raw_rows(const std::string& path, int length) {
    std::vector<std::string> rows;
    const int h = dbi_open(path.c_str(), 0, 0, 0);
    if (h < 0) return rows;
    char key[64] = {};
    std::string row(static_cast<size_t>(length), '\0');
    while (dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), length) >= 0) rows.push_back(row);
    dbi_close(h, 0);
    return rows;
}

std::string day_table(const char* kind) {
    const std::string date = datconv(today());
    return std::string("eo/") + kind + date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2) + ".";
}

void put_at(std::string& row, int offset, const char* text) { std::memcpy(row.data() + offset, text, strlen(text)); }
void put_at(std::string& row, int offset, double value) { std::memcpy(row.data() + offset, &value, sizeof value); }

// The export rows of a flagged partner and customer, byte for byte; an
// order at status '7' writes none.
TEST_F(DespatchPrint, ExportRowsForAFlaggedPartnerAndCustomer) {
    set_key("EO_INSTAL", "YES");
    set_key("EOFILESDD", "eo");
    set_key("EOOPSUPPID", "WAREHOUSE");
    set_key("OPSAMEWH", "SAME");
    set_key("EOOPINVREF", "INVOICE");
    set_key("EOOPDESPW1", "PARTNER1,REF-0123456789ABCDEFGH");
    char partner[2000] = {};
    std::memcpy(partner, "PARTNER1   ", 11);
    partner[752] = 'Y';
    char customer[2000] = {};
    std::memcpy(customer, "INV1     ", 9);
    customer[764] = 'Y';
    for (auto [path, row, length] : {std::tuple{"eo/eostat2.m", partner, 2000}, {"eo/eostatic.m", customer, 2000}}) {
        clear_table(path);
        const int h = open_table(path);
        ASSERT_GE(dbi_write(h, row, length, 0), 0) << path;
        dbi_close(h, 0);
    }
    clear_table(day_table("dh").c_str());
    clear_table(day_table("dd").c_str());
    for (const char* o : {"X1", "X7"}) {
        add_order(o, "C1", o[1]);
        ophead_row h = read_order(o);
        std::snprintf(h.warehouse, sizeof h.warehouse, "W1");
        std::snprintf(h.invoice_account, sizeof h.invoice_account, "INV1");
        std::snprintf(h.address2, sizeof h.address2, "Dockside");
        std::snprintf(h.date_entered, sizeof h.date_entered, "01/02/26");
        std::snprintf(h.date_required, sizeof h.date_required, "09/02/26");
        std::snprintf(h.customer_order, sizeof h.customer_order, "PO-77");
        std::snprintf(h.carrier, sizeof h.carrier, "FASTWAY");
        const int hh = open_table("op/ophead.m");
        char key[16] = {};
        std::snprintf(key, sizeof key, "%s", o);
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
    }
    const child_result run =
        in_process([] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, "", ""), 2); });
    EXPECT_EQ(run.status, 0) << run.transcript;

    std::string header(EDI_HEADER_BYTES, '\0');
    put_at(header, 0, "X1        ");
    put_at(header, 32, "C1");
    put_at(header, 60, "1 Quay Street");
    put_at(header, 94, "Dockside");
    put_at(header, 276, "01/02/26");
    put_at(header, 288, "PO-77");
    put_at(header, 310, "09/02/26");
    put_at(header, 332, "FASTWAY");
    put_at(header, 443, 0.0);  // one service line without weight
    put_at(header, 451, 0.0);
    std::string partner_row = header, customer_row = header;
    put_at(partner_row, 12, "PARTNER1");
    put_at(partner_row, 42, "REF-0123456789ABC");
    put_at(customer_row, 22, "INV1");
    const auto headers = raw_rows(day_table("dh"), EDI_HEADER_BYTES);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0], partner_row);
    EXPECT_EQ(headers[1], customer_row);

    std::string detail(EDI_DETAIL_BYTES, '\0');
    put_at(detail, 0, "X1           1    ");
    put_at(detail, 24, "SERV-X1");
    put_at(detail, 100, "09/02/26");
    put_at(detail, 112, 3.0);
    put_at(detail, 120, 0.0);
    put_at(detail, 128, 2.5);
    const auto details = raw_rows(day_table("dd"), EDI_DETAIL_BYTES);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0], detail);
    set_key("EO_INSTAL", nullptr);
}

}  // namespace

namespace {

}  // namespace

namespace {

using namespace document_print_test;

// A consolidated stock line (OPDNBATINF "N") prints as this note's
// quantity the sum of its pick rows (cancelled ones left out) in a list
// run, and of the memo rows of this despatch in a run for one order.
TEST_F(DespatchPrint, StockLineQuantityFromPickOrMemoRows) {
    set_key("OPDNBATINF", "N");
    clear_table("op/opmem.m");
    add_order("Q1", "C1", '5');
    opdet_row l = line("Q1", 2, 'P', 1, 9);
    std::snprintf(l.product, sizeof l.product, "BOLT-M8");
    std::snprintf(l.unit, sizeof l.unit, "EACH");
    l.ordered_qty = 10;
    const int lh = open_table("op/opdet.m");
    ASSERT_GE(AWrite(lh, &l, sizeof l, 1), 0);
    dbi_close(lh, 0);
    const int ph = open_table("op/oppick.m");
    const struct {
        const char* sequence;
        double qty;
        char status;
    } picks[] = {{"0002", 2, 'O'}, {"0003", 1.25, 'N'}, {"0004", 4, 'X'}};
    for (const auto& p : picks) {
        oppick_row r{};
        std::memcpy(r.list_number, "000001", 6);
        std::memcpy(r.product, "BOLT-M8             ", 20);
        std::memcpy(r.sequence, p.sequence, 4);
        std::snprintf(r.line_ref, sizeof r.line_ref, "%-10.10s%4d", "Q1", 2);
        r.pick_qty = p.qty;
        r.row_status[0] = p.status;
        ASSERT_GE(AWrite(ph, &r, sizeof r, 1), 0);
    }
    dbi_close(ph, 0);
    const int mh = open_table("op/opmem.m");
    const struct {
        const char* layer;
        int memo;
        double qty;
    } memos[] = {{"L1", 1, 2}, {"L2", 2, 4.5}, {"L3", 2, 1.25}};
    for (const auto& m : memos) {
        opmem_row r{};
        std::snprintf(r.layer_key, sizeof r.layer_key, "%-27s", m.layer);
        std::snprintf(r.memo_number, sizeof r.memo_number, "%6d", m.memo);
        std::snprintf(r.document_number, sizeof r.document_number, "%-10.10s%4d", "Q1", 2);
        r.quantity = m.qty;
        ASSERT_GE(AWrite(mh, &r, sizeof r, 1), 0);
    }
    dbi_close(mh, 0);
    struct Case {
        int run_mode;
        int memo_no;
        const char* quantity;
    } cases[] = {
        {OPDPRINT_REPRINT, 0, "3.25"},   // pick rows, the cancelled one left out
        {OPDPRINT_ONE_ORDER, 2, "5.75"},  // memo rows of despatch 2
        {OPDPRINT_ONE_ORDER, -1, "7.75"}, // every memo row
    };
    for (const Case& c : cases) {
        const child_result run = in_process([&] { print_call(c.run_mode, OPDPRINT_DESPATCH_NOTE, "Q1", "Q1", nullptr, "", c.memo_no); });
        EXPECT_EQ(run.status, 0) << run.transcript;
        const std::string spool = newest_spool_text();
        const size_t at = spool.find("BOLT-M8");
        ASSERT_NE(at, std::string::npos) << spool;
        const std::string text = spool.substr(at, spool.find('\n', at) - at);
        EXPECT_NE(text.find(c.quantity), std::string::npos) << c.run_mode << " " << c.memo_no << ": " << text;
    }
}

}  // namespace

namespace {

using namespace document_print_test;

// With numbered ship forms the notes use the forms from the next free one
// on: the settings end at the form after the last page printed and the
// department's last-form key holds that page.
TEST_F(DespatchPrint, NumberedShipFormsMoveOnWithThePagesPrinted) {
    add_order("G1", "C1", '5');
    add_order("G2", "C1", '5');
    const child_result run = in_process([] {
        ship_print_settings settings{};
        std::snprintf(settings.ship_department, sizeof settings.ship_department, "01");
        settings.next_ship_form = 100;
        settings.spools[SHIP_SPOOL_MAIN].number = spoolopn(10, "forms");
        int pick = open_table("op/oppick.m");
        int queue = -1;
        opdprint_note("000001", &pick, open_table("op/ophead.m"), open_table("op/opdet.m"), &queue, 2, "", "", 'o',
                      "123", 0, OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, &settings);
        spoolcl(settings.spools[SHIP_SPOOL_MAIN].number);
        EXPECT_EQ(settings.documents_printed, 2);
        EXPECT_EQ(settings.next_ship_form, 102);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(key_value("LASTSHFM01"), "0000000101");
    const auto rows = history();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].first_form, "010000000100");
    EXPECT_STREQ(rows[1].first_form, "010000000101");
}

}  // namespace

namespace {

using namespace document_print_test;

// The texts of the company's spool jobs numbered above after, in order.
std::vector<std::string> spools_after(long after) {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / "t1" / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        const long n = std::atol(e.path().filename().c_str());
        if (n > after) found.push_back({n, slurp(e.path())});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> texts;
    for (auto& f : found) texts.push_back(f.second);
    return texts;
}
long last_spool() {
    long last = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / "t1" / "spool", ec))
        if (e.path().extension() == ".txt") last = std::max(last, std::atol(e.path().filename().c_str()));
    return last;
}

// The lines of a text that hold what.
std::vector<std::string> lines_with(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
}

// The order lines of a note that hold what: each the line that names its
// product with the lines under it (price and value, bin, batch, serial
// number) up to the next one that starts at the margin.
std::vector<std::string> blocks_with(const std::string& text, const std::string& what) {
    std::vector<std::string> blocks;
    std::istringstream in(text);
    std::string block;
    auto flush = [&] {
        if (block.find(what) != std::string::npos) blocks.push_back(block);
        block.clear();
    };
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] != ' ') flush();
        block += l + "\n";
    }
    flush();
    return blocks;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A stock line BOLT-M8 (line 2 of order) of 10 ordered, its stock record
// with the given traceability and serial flag, two stock-queue layers
// with bins, batches and serial numbers, two pick rows (and a cancelled
// one) and two memo rows of despatch 1 naming those layers.
void add_stock_line(const char* order, char traceability, char serial) {
    opdet_row l = line(order, 2, 'P', 1, 9);
    field_set(l.warehouse, "W1");
    field_set(l.product, "BOLT-M8");
    field_set(l.unit, "EACH");
    l.ordered_qty = 10;
    put_row("op/opdet.m", l);
    stock_row st{};
    std::memcpy(st.warehouse, "W1", 2);
    field_set(st.product, "BOLT-M8");
    field_set(st.description, "Bolt M8");
    st.traceability[0] = traceability;
    st.serial_numbered[0] = serial;
    put_row("st/stock.m", st);
    const struct {
        const char* sequence;
        const char* bin;
        const char* batch;
        const char* serial;
        double qty;
    } layers[] = {{"000001", "BIN-A", "B100", "SN-0001", 2}, {"000002", "BIN-B", "B200", "SN-0002", 1.25}};
    for (const auto& layer : layers) {
        stque_row q{};
        char stock_key[23];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", "W1", "BOLT-M8");
        std::memcpy(q.stock_key, stock_key, sizeof q.stock_key);
        field_set(q.sequence, layer.sequence);
        field_set(q.product, "BOLT-M8");
        field_set(q.bin, layer.bin);
        field_set(q.batch_number, layer.batch);
        field_set(q.serial_number, layer.serial);
        q.quantity = layer.qty;
        put_row("st/stque.m", q);
        opmem_row m{};
        char layer_key[29];
        std::snprintf(layer_key, sizeof layer_key, "%-2.2s%-20.20s%-6.6s", "W1", "BOLT-M8", layer.sequence);
        std::memcpy(m.layer_key, layer_key, 28);
        field_set(m.memo_number, "     1");
        std::snprintf(m.document_number, sizeof m.document_number, "%-10.10s%4d", order, 2);
        m.quantity = layer.qty;
        put_row("op/opmem.m", m);
    }
    const struct {
        const char* sequence;
        const char* queue;
        double qty;
        char status;
    } picks[] = {{"0002", "000001", 2, 'O'}, {"0003", "000002", 1.25, 'N'}, {"0004", "000001", 4, 'X'}};
    for (const auto& p : picks) {
        oppick_row r{};
        std::memcpy(r.list_number, "000001", 6);
        std::memcpy(r.product, "BOLT-M8             ", 20);
        std::memcpy(r.sequence, p.sequence, 4);
        std::snprintf(r.line_ref, sizeof r.line_ref, "%-10.10s%4d", order, 2);
        field_set(r.queue_sequence, p.queue);
        r.pick_qty = p.qty;
        r.row_status[0] = p.status;
        put_row("op/oppick.m", r);
    }
}

class NoteDetails : public DespatchPrint {
protected:
    void SetUp() override {
        DespatchPrint::SetUp();
        for (const char* t : {"st/stock.m", "st/stque.m", "op/opmem.m", "sl/slcust.m"}) clear_table(t);
        for (const char* k : {"OPPRINT", "COMPADDR1", "BASECURR", "SLCURRTYPE", "SLYEAR", "SLPERIOD", "OPCURECDEC"})
            set_key(k, nullptr);
    }
};

// Batch details by OPDNBATINF: every pick or memo row a detail line with
// the bin, batch and serial number of its stock-queue row ('A'; 'T' for
// batch-tracked, 'S' for serial-numbered products), without a queue the
// rows still listed without details, else one consolidated line.
TEST_F(NoteDetails, BatchDetailsFollowTheSetting) {
    struct Case {
        const char* setting;
        char traceability, serial;
        int run_mode;
        bool queue;
        std::vector<std::string> lines;  // what each BOLT-M8 line shows, in order
    } cases[] = {
        {"A", ' ', ' ', OPDPRINT_REPRINT, true, {"2.00 BIN-A B100 SN-0001", "1.25 BIN-B B200 SN-0002"}},
        {nullptr, ' ', ' ', OPDPRINT_REPRINT, true, {"2.00 BIN-A B100 SN-0001", "1.25 BIN-B B200 SN-0002"}},
        {"A", ' ', ' ', OPDPRINT_REPRINT, false, {"2.00", "1.25"}},
        {"N", 'B', 'S', OPDPRINT_REPRINT, true, {"3.25"}},
        {"T", 'B', ' ', OPDPRINT_REPRINT, true, {"2.00 BIN-A B100 SN-0001", "1.25 BIN-B B200 SN-0002"}},
        {"T", ' ', 'S', OPDPRINT_REPRINT, true, {"3.25"}},
        {"S", ' ', 'S', OPDPRINT_REPRINT, true, {"2.00 BIN-A B100 SN-0001", "1.25 BIN-B B200 SN-0002"}},
        {"S", 'F', ' ', OPDPRINT_REPRINT, true, {"3.25"}},
        // a run for one order: the memo rows, with the engine's own queue
        {"A", ' ', ' ', OPDPRINT_ONE_ORDER, false, {"2.00 BIN-A B100 SN-0001", "1.25 BIN-B B200 SN-0002"}},
    };
    for (const Case& c : cases) {
        SetUp();
        set_key("OPDNBATINF", c.setting);
        add_order("Q1", "C1", '6');
        add_stock_line("Q1", c.traceability, c.serial);
        std::string spool;
        const child_result run = in_process([&] {
            print_call(c.run_mode, OPDPRINT_DESPATCH_NOTE, "Q1", "Q1", nullptr, "", 1, nullptr, c.queue);
        });
        const std::string label = std::string(c.setting ? c.setting : "-") + c.traceability + c.serial +
                                  std::to_string(c.run_mode) + (c.queue ? "q" : "");
        ASSERT_EQ(run.status, 0) << label << run.transcript;
        spool = newest_spool_text();
        const auto printed = blocks_with(spool, "BOLT-M8");
        ASSERT_EQ(printed.size(), c.lines.size()) << label << "\n" << spool;
        for (size_t i = 0; i < printed.size(); ++i) {
            std::istringstream words(c.lines[i]);
            size_t at = 0;
            for (std::string w; words >> w;) {
                at = printed[i].find(w, at);
                EXPECT_NE(at, std::string::npos) << label << ": " << w << " in " << printed[i];
                if (at == std::string::npos) break;
            }
            if (c.lines[i].find("BIN") == std::string::npos) {
                EXPECT_EQ(printed[i].find("BIN"), std::string::npos) << label << ": " << printed[i];
            }
        }
    }
}

// With DA0743 a note's line shows this despatch in its product's consumer
// unit with the price and list price per consumer unit, and in each
// distribution unit, whose totals the tail gives; a distribution unit
// that does not convert gives 0 and a consumer unit that does not convert
// prints its code alone. Without DA0743 no unit line prints.
void put_unit(const char* code, const char* decimals) {
    stunitd_row u{};
    field_set(u.unit_code, code);
    field_set(u.description, code);
    field_set(u.no_of_decs, decimals);
    put_row("st/stunitd.m", u);
}
void put_conversion(const char* from, const char* to, char method, double factor) {
    stunitc_row c{};
    field_pad(c.from_unit, sizeof c.from_unit, from);
    field_pad(c.to_unit, sizeof c.to_unit, to);
    c.method = ' ';
    c.conv_factor = factor;
    c.conv_method[0] = method;
    put_row("st/stunitc.m", c);
}

TEST_F(NoteDetails, ConsumerAndDistributionUnitsOfTheLinesAndTheirTotals) {
    clear_table("st/stunitd.m");
    clear_table("st/stunitc.m");
    put_unit("EACH", "2");
    put_unit("PK", "3");
    put_unit("BOX", "2");
    put_unit("KG", "2");
    put_conversion("EACH", "PK", '/', 2);
    put_conversion("EACH", "BOX", '/', 12);
    set_key("OPCOMUNIT1", "BOX");
    set_key("OPCOMUNIT2", "KG");
    set_key("STPRODCONV", "NO");
    set_key("STCHECKDEC", "N");
    struct Case {
        bool da0743;
        const char* consumer;
        const char* consumer_line;  // empty: none prints
        const char* units_line;
        const char* tail_line;
    } cases[] = {
        {true, "PK", "Consumer units 1.625 PK price 2.00 list 0.00", "Units 0.27 BOX 0.00 KG",
         "Units 0.27 BOX 0.00 KG"},
        {true, "KG", "Consumer units KG price list", "Units 0.27 BOX 0.00 KG", "Units 0.27 BOX 0.00 KG"},
        {false, "PK", "", "", ""},
    };
    const auto squeezed = [](const std::string& text) {
        std::istringstream words(text);
        std::string out;
        for (std::string w; words >> w;) out += (out.empty() ? "" : " ") + w;
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.da0743 ? "DA0743 " : "") + c.consumer);
        SetUp();
        set_key("OPDNBATINF", "N");  // one line of the memo rows
        clear_table("st/stockxpg.m");
        clear_table("st/stockt.m");
        // The consumer unit is a column of the stock extension of DA0658.
        if (c.da0743) install_projects({"DA0743", "DA0658"});
        else install_projects({});
        add_order("U1", "C1", '6');
        add_stock_line("U1", ' ', ' ');
        clear_table("st/stock.m");  // written again with its consumer unit
        stock_row st{};
        stock_x ext{};
        std::memcpy(st.warehouse, "W1", 2);
        field_set(st.product, "BOLT-M8");
        field_set(st.unit_code, "EACH");
        field_set(ext.consumer_unit, c.consumer);
        if (!c.da0743) {
            put_row("st/stock.m", st);
        } else {
            const child_result written = in_process([&] {
                FXMarkColumns(8, -1);
                EXPECT_TRUE(FileWritex(8, 1, -1, &st, &ext, 0, sizeof st, sizeof ext));
            });
            ASSERT_EQ(written.status, 0) << written.transcript;
        }
        const child_result run = in_process([&] {
            print_call(OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, "U1", "U1", nullptr, "", 1, nullptr, true);
        });
        ASSERT_EQ(run.status, 0) << run.transcript;
        const std::string spool = newest_spool_text();
        const auto bolt = blocks_with(spool, "BOLT-M8");
        ASSERT_EQ(bolt.size(), 1u) << spool;
        std::string consumer, units;
        for (const std::string& l : lines_with(bolt[0], "Consumer units")) consumer = squeezed(l);
        for (const std::string& l : lines_with(bolt[0], "Units")) units = squeezed(l);
        EXPECT_EQ(consumer, c.consumer_line) << bolt[0];
        EXPECT_EQ(units, c.units_line) << bolt[0];
        std::string tail;
        for (const std::string& l : lines_with(spool, "Units"))
            if (l.rfind("Units", 0) == 0) tail = squeezed(l);
        EXPECT_EQ(tail, c.tail_line) << spool;
    }
    install_projects({});
    for (const char* k : {"OPCOMUNIT1", "OPCOMUNIT2", "STPRODCONV", "STCHECKDEC"}) set_key(k, nullptr);
}

// A ship note under legal papers shows the operation its transit and use
// codes make, the customer's registrations and bank, the invoice value in
// words and the tax comments of its lines (EX1 of line 1); an order whose codes name no
// operation, of a customer without registrations or bank, leaves those
// lines out.
// The company's own words for amounts, enough for a few units of money.
void local_words() {
    common_test::put_local_words({{"0", "", "", "", "zero."},  {"1", "", "", "", "one."},    {"2", "", "", "", "two."},
                                  {"3", "", "", "", "three."}, {"4", "", "", "", "four."},   {"5", "", "", "", "five."},
                                  {"6", "", "", "", "six."},   {"7", "", "", "", "seven."},  {"8", "", "", "", "eight."},
                                  {"9", "", "", "", "nine."},  {"D1", "", "", "", ".cents"}, {"D2", "", "", "", ".cent"},
                                  {"S", "", "", "", "."},      {"W1", "", "", "", ".reais."}, {"W2", "", "", "", ".real."}});
}

TEST_F(NoteDetails, ShipNoteUnderLegalPapersNamesTheOperationCustomerCommentsAndWords) {
    local_words();
    set_key("LEGALPAPER", "INVOICE");
    set_key("CM_INSTAL", "YES");
    set_key("CHEQLANG", "YES");
    for (const char* t : {"op/opheadl.m", "op/opdetl.m", "ce/ceopcod.m", "sl/slcustl.m", "op/opcomm.m"})
        clear_table(t);
    opcomm_row comment{};
    field_set(comment.comment, "EX1");
    field_set(comment.line1, "ICMS exempt by state law 42");
    put_row("op/opcomm.m", comment);
    ceopcod_row op{};
    op.transit = '1';
    std::memcpy(op.use_code, "01", 2);
    field_set(op.description, "Sale of goods made here");
    field_set(op.nature_of_op, "Sale");
    put_row("ce/ceopcod.m", op);
    slcustl_row ids{};
    field_set(ids.customer, "C1");
    field_set(ids.fed_gov_id, "12.345.678/0001-90");
    field_set(ids.state_gov_id, "110.042.490.114");
    put_row("sl/slcustl.m", ids);
    slcust_row customer{};
    field_set(customer.customer, "C1");
    field_set(customer.bank_name, "Banco Central");
    field_set(customer.bank_account, "00012345-6");
    field_set(customer.branch_code, "0042");
    field_set(customer.bank_code, "341");
    put_row("sl/slcust.m", customer);
    struct Case {
        const char* order;
        const char* transit;  // of the order's legal-paper header
        std::vector<const char*> shown, absent;
    } cases[] = {
        {"L1", "1", {"Operation Sale", "Sale of goods made here", "Customer ids 12.345.678/0001-90", "110.042.490.114",
                     "Bank Banco Central", "00012345-6", "Branch 0042", "Sort code 341", "In words seven",
                     "Tax comment ICMS exempt by state law 42"},
         {}},
        {"L2", "9", {"Customer ids 12.345.678/0001-90"}, {"Operation "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        clear_table("op/ophead.m");
        clear_table("op/opdet.m");
        clear_table("op/oppick.m");
        add_order(c.order, "C1", '6', "0000000007");
        opheadl_row l{};
        std::snprintf(l.order_no, sizeof l.order_no, "%-10.10s", c.order);
        l.transit_code[0] = c.transit[0];
        std::memcpy(l.use_code, "01", 2);
        put_row("op/opheadl.m", l);
        // The line's ICMS comment, naming the customer as its object.
        opdetl_row legal_line{};
        std::snprintf(legal_line.line_key, sizeof legal_line.line_key, "%-10.10s%4d", c.order, 1);
        field_set(legal_line.icms_exempt, "EX1");
        legal_line.icms_object[0] = '2';
        put_row("op/opdetl.m", legal_line);
        const child_result run = in_process(
            [&] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, c.order, c.order), 1); }, "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.transcript;
        const std::string spool = newest_spool_text();
        for (const char* text : c.shown) EXPECT_NE(spool.find(text), std::string::npos) << text << "\n" << spool;
        for (const char* text : c.absent) EXPECT_EQ(spool.find(text), std::string::npos) << text << "\n" << spool;
    }
    for (const char* k : {"LEGALPAPER", "CM_INSTAL", "CHEQLANG"}) set_key(k, nullptr);
}

// A registered serial test joins serial numbers that follow each other
// into one from/to pair printed after the line (DA0431, OPSERANGED);
// without one each row prints its own serial number.
bool next_number(const char* first, const char* next) {
    const char* a = std::strpbrk(first, "0123456789");
    const char* b = std::strpbrk(next, "0123456789");
    return a && b && std::string(first, a) == std::string(next, b) && std::atol(b) == std::atol(a) + 1;
}

TEST_F(NoteDetails, SerialNumbersPrintAsRangesWithTheSerialService) {
    set_key("OPSERANGED", "YES");
    install_projects({"DA0431"});
    add_order("R1", "C1", '6');
    add_stock_line("R1", ' ', 'S');
    opdet_row l{};
    const int lh = open_table("op/opdet.m");
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s%4d", "R1", 2);
    ASSERT_GE(ARead(lh, DBI_EQUAL, key, 1, 1, &l, sizeof l), 0);
    l.serial_indicator[0] = 'S';
    ASSERT_GE(ARewrite(lh, &l, sizeof l, 1), 0);
    dbi_close(lh, 0);
    for (bool service : {false, true}) {
        const child_result run = in_process([&] {
            opdprint_set_serial_follows(service ? next_number : nullptr);
            print_call(OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, "R1", "R1", nullptr, "", 0, nullptr, true);
        });
        ASSERT_EQ(run.status, 0) << run.transcript;
        const std::string spool = newest_spool_text();
        EXPECT_EQ(spool.find("Serial numbers") != std::string::npos, service) << spool;
        const auto range = service ? lines_with(spool, "SN-0001") : blocks_with(spool, "SN-0001");
        ASSERT_EQ(range.size(), 1u) << spool;
        if (service) {
            EXPECT_EQ(range[0].find("BOLT-M8"), std::string::npos) << "not on the line: " << range[0];
            EXPECT_NE(range[0].find("-SN-0002"), std::string::npos) << range[0];
            EXPECT_EQ(count_of(spool, "SN-0002"), 1u) << spool;
        } else {
            EXPECT_NE(range[0].find("BOLT-M8"), std::string::npos) << range[0];
        }
    }
    install_projects({});
}

// Base-currency values at the rate of the customer's currency: a dollar
// customer at 2.00 doubles them, a customer in the base currency or
// without a currency keeps them, and a currency without a rate says so
// and prints at 1.
TEST_F(NoteDetails, ValuesAtTheRateOfTheCustomersCurrency) {
    auto currency_row = [](const char* a, const char* year, const char* b, const char* type, char op, char freq) {
        cencur_row r{};
        char key[16];
        std::snprintf(key, sizeof key, "%-3.3s%-2.2s%-3.3s%-2.2s", a, year, b, type);
        std::memcpy(&r, key, 10);
        r.operator_[0] = op;
        r.frequency[0] = freq;
        r.decimals = 2;
        return r;
    };
    clear_table("ce/cencur.m");
    clear_table("ce/cerate.m");
    put_row("ce/cencur.m", currency_row("", "", "GBP", "", '*', ' '));
    put_row("ce/cencur.m", currency_row("", "", "", "YR", ' ', 'Y'));
    put_row("ce/cencur.m", currency_row("USD", "26", "GBP", "YR", '*', 'Y'));
    put_row("ce/cencur.m", currency_row("EUR", "26", "GBP", "YR", '*', 'Y'));
    cerate_row rate{};
    std::memcpy(rate.definition, "USD26GBPYR", 10);
    std::memset(rate.rate_date, ' ', sizeof rate.rate_date + sizeof rate.period);
    rate.rate = 2.0;
    put_row("ce/cerate.m", rate);
    set_key("BASECURR", "GBP");
    set_key("SLCURRTYPE", "YR");
    set_key("SLYEAR", "26");
    set_key("SLPERIOD", "01");
    struct Case {
        const char* currency;
        const char* base_value;
        bool popup;
    } cases[] = {{"USD", "Value 15.00", false}, {"GBP", "Value 7.50", false}, {"", "Value 7.50", false},
                 {"EUR", "Value 7.50", true}};
    for (const Case& c : cases) {
        clear_table("op/ophead.m");
        clear_table("op/opdet.m");
        clear_table("op/oppick.m");
        clear_table("sl/slcust.m");
        add_order("V1", "C1", '6');
        slcust_row customer{};
        field_set(customer.customer, "C1");
        field_set(customer.currency, c.currency);
        put_row("sl/slcust.m", customer);
        const child_result run = in_process(
            [] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, "V1", "V1"), 1); }, "ENTER\n");
        ASSERT_EQ(run.status, 0) << c.currency << run.transcript;
        const std::string spool = newest_spool_text();
        EXPECT_NE(spool.find(c.base_value), std::string::npos) << c.currency << "\n" << spool;
        EXPECT_NE(spool.find("Order value 7.50"), std::string::npos) << c.currency << "\n" << spool;
        EXPECT_EQ(run.transcript.find("No exchange rate") != std::string::npos, c.popup)
            << c.currency << run.transcript;
    }
}

// The order's number of labels: three address labels two across on two
// sheets with the company lines, the customer's name above the delivery
// address and (DA0820) the postcode of the header's extension row; three
// numbered consignment
// labels; the product labels of the stock line; each kind on a label
// spool of its own, opened once and kept in the settings.
TEST_F(NoteDetails, AddressConsignmentAndProductLabels) {
    set_key("OPPRINT", "YES");
    set_key("COMPADDR1", "Harbour Supplies Ltd");
    slcust_row customer{};
    field_set(customer.customer, "C1");
    field_set(customer.name, "Quayside Traders");
    put_row("sl/slcust.m", customer);
    install_projects({"DA0820"});
    clear_table("op/ophdrpc.m");
    add_order("L1", "C1", '6');
    add_stock_line("L1", ' ', ' ');
    {
        const int hh = open_table("op/ophead.m");
        ophead_row h{};
        char key[16] = {};
        std::snprintf(key, sizeof key, "L1");
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
        std::memcpy(reinterpret_cast<char*>(&h) + 426, "  3", 3);
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
        const int lh = open_table("op/opdet.m");
        opdet_row l{};
        std::snprintf(key, sizeof key, "%-10.10s%4d", "L1", 2);
        ASSERT_GE(ARead(lh, DBI_EQUAL, key, 1, 1, &l, sizeof l), 0);
        field_set(l.no_of_labels, "    2");
        ASSERT_GE(ARewrite(lh, &l, sizeof l, 1), 0);
        dbi_close(lh, 0);
        ophdrpc_row pc{};
        field_set(pc.base_key, "L1");
        field_set(pc.postcode, "PC1 9ZZ");
        put_row("op/ophdrpc.m", pc);
    }
    set_key("OPDNBATINF", "N");
    const long before = last_spool();
    const child_result run = in_process([] {
        ship_print_settings settings{};
        settings.address_labels = 1;
        std::snprintf(settings.consignment_labels, sizeof settings.consignment_labels, "y");
        std::snprintf(settings.product_labels, sizeof settings.product_labels, "y");
        EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, "L1", "L1", nullptr, "", 0, &settings), 1);
        for (int kind : {SHIP_SPOOL_ADDRESS, SHIP_SPOOL_CONSIGNMENT, SHIP_SPOOL_PRODUCT})
            EXPECT_GT(settings.spools[kind].number, 0) << kind;
    });
    install_projects({});
    ASSERT_EQ(run.status, 0) << run.transcript;
    const auto texts = spools_after(before);
    ASSERT_EQ(texts.size(), 4u);  // the note, then each label spool as first needed
    EXPECT_NE(texts[0].find("BOLT-M8"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("Consignment label"), std::string::npos) << texts[0];
    // consignment labels: 01 to 03, each with the order's head fields
    const std::string& consignment = texts[1];
    for (const char* n : {"Consignment label 01", "Consignment label 02", "Consignment label 03"})
        EXPECT_NE(consignment.find(n), std::string::npos) << n << "\n" << consignment;
    EXPECT_EQ(count_of(consignment, "Order L1"), 3u) << consignment;
    // product labels: two for the line
    EXPECT_EQ(count_of(texts[2], "BOLT-M8"), 2u) << texts[2];
    // address labels: a full sheet of two and a sheet of one
    const std::string& address = texts[3];
    EXPECT_EQ(count_of(address, "Harbour Supplies Ltd"), 3u) << address;
    EXPECT_EQ(count_of(address, "Quayside Traders"), 3u) << address;
    EXPECT_LT(address.find("Quayside Traders"), address.find("1 Quay Street")) << address;
    EXPECT_EQ(count_of(address, "1 Quay Street"), 3u) << address;
    EXPECT_EQ(count_of(address, "PC1 9ZZ"), 3u) << address;
    EXPECT_EQ(lines_with(address, "1 Quay Street").size(), 2u) << address;
}

// The size by colour grid of family lines: on, one summary line with its
// "sizes" rows; as the vestrap bundle starts the engine, no grid and every
// line on its own.
TEST_F(NoteDetails, GridsAsTheStartingBundleDecides) {
    // The code lengths the company was made with, given back at the end.
    std::vector<std::pair<std::string, std::string>> lengths;
    for (const char* k : {"VXFAMCODE", "VXSIZCODE", "VXCOLCODE"}) lengths.emplace_back(k, key_value(k));
    set_key("VXFAMCODE", "6");
    set_key("VXSIZCODE", "3");
    set_key("VXCOLCODE", "3");
    for (const char* t : {"op/opprdsiz.m", "op/opprdcol.m"}) clear_table(t);
    auto code = [](const char* c, const char* sequence, const char* description) {
        opprdsiz_row r{};
        field_set(r.code, c);
        field_set(r.sequence, sequence);
        field_set(r.description, description);
        return r;
    };
    put_row("op/opprdcol.m", code("RED", "0001", "Red"));
    put_row("op/opprdsiz.m", code("S", "0001", "Small"));
    put_row("op/opprdsiz.m", code("M", "0002", "Medium"));
    stock_row family{};
    std::memcpy(family.warehouse, "W1", 2);
    field_set(family.product, "SHIRT1");
    field_set(family.description, "Shirt");
    put_row("st/stock.m", family);
    add_order("G1", "C1", '6');
    int number = 2;
    for (const char* product : {"SHIRT1S  RED", "SHIRT1M  RED"}) {
        opdet_row l = line("G1", number++, 'P', 10, 3);
        field_set(l.warehouse, "W1");
        field_set(l.product, product);
        field_set(l.description, "Shirt line");
        l.ordered_qty = 3;
        l.allocated_qty = 3;
        l.sell_ordered_qty = 3;
        l.vat_rate = 20;
        put_row("op/opdet.m", l);
    }
    set_key("OPDNBATINF", "N");
    for (bool grids : {true, false}) {
        const child_result run = in_process([&] {
            opdprint_set_grids(grids);
            print_call(OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, "G1", "G1");
        });
        ASSERT_EQ(run.status, 0) << grids << run.transcript;
        const std::string spool = newest_spool_text();
        EXPECT_EQ(spool.find("Small") != std::string::npos, grids) << spool;
        EXPECT_EQ(lines_with(spool, "Shirt Red").size(), grids ? 1u : 0u) << spool;
        EXPECT_EQ(lines_with(spool, "SHIRT1S  RED").size(), grids ? 0u : 1u) << spool;
        EXPECT_EQ(lines_with(spool, "SHIRT1M  RED").size(), grids ? 0u : 1u) << spool;
    }
    for (const auto& [k, v] : lengths) set_key(k.c_str(), v == "<missing>" ? nullptr : v.c_str());
}

// A transport-details service that prints the order's batch after the
// head and the line number after each line.
int transport_double(dl_note* note, const ophead_row* header, const opdet_row* line) {
    if (!line) return dl_print_section(note, "del_info", {{"batch_number", "of " + std::string(header->order_number)}});
    return dl_print_section(note, "del_info", {{"order_line", std::string(line->line_key, 14)}});
}

// Under transport planning (sort 'l') the orders come from their
// transport rows: only those ready for printing and inside the batch
// range, in order of batch and load, and none without pick rows. A
// registered transport service prints its details under the head and
// each line.
TEST_F(NoteDetails, TransportPlanningChoosesAndSortsTheOrders) {
    install_projects({"DA0746", "DA0820"});
    for (const char* t : {"op/optrnsd.m", "op/ophdtp.m", "op/ophdrpc.m"}) clear_table(t);
    const struct {
        const char* order;
        const char* batch;
        char status;  // planning status, '2' ready
        bool picks;
    } orders[] = {{"T1", "B0000002", '2', true},
                  {"T2", "B0000001", '2', true},
                  {"T3", "B0000001", '1', true},
                  {"T4", "B0000001", '2', false}};
    for (const auto& o : orders) {
        add_order(o.order, "C1", '6');
        if (!o.picks) {
            char key[16];
            std::snprintf(key, sizeof key, "%-10.10s   1", o.order);
            const int ph = open_table("op/oppick.m");
            oppick_row p{};
            ASSERT_GE(ARead(ph, DBI_EQUAL, key, 2, 1, &p, sizeof p), 0);
            ASSERT_GE(AErase(ph), 0);
            dbi_close(ph, 0);
        }
        ophdtp_row plan{};
        std::snprintf(plan.base_key, sizeof plan.base_key, "%-10.10s", o.order);
        plan.planning_level[0] = '0';
        plan.planning_status[0] = o.status;
        put_row("op/ophdtp.m", plan);
        optrnsd_row transport{};
        std::snprintf(transport.trans_key, sizeof transport.trans_key, "%-10.10s", o.order);
        std::memcpy(transport.batch_number, o.batch, 8);
        std::memcpy(transport.load_number, "L0000001", 8);
        std::memcpy(transport.drop_number, "001", 3);
        put_row("op/optrnsd.m", transport);
    }
    struct Case {
        const char* ranges;
        std::vector<std::string> printed;
    } cases[] = {{"", {"SERV-T2", "SERV-T1"}}, {"B0000002B0000002", {"SERV-T1"}}};
    for (const Case& c : cases) {
        const child_result run = in_process([&] {
            ship_print_settings settings{};
            settings.next_ship_form = -1;
            settings.spools[SHIP_SPOOL_MAIN].number = spoolopn(10, "transport");
            int pick = open_table("op/oppick.m");
            int queue = -1;
            char ranges[33] = {};
            std::snprintf(ranges, sizeof ranges, "%-32s", c.ranges);
            opdprint_set_transport_details(transport_double);
            opdprint_note("000001", &pick, open_table("op/ophead.m"), open_table("op/opdet.m"), &queue, 2, "", "",
                          'l', "123", 0, OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, &settings, ranges);
            spoolcl(settings.spools[SHIP_SPOOL_MAIN].number);
            EXPECT_EQ(settings.documents_printed, static_cast<int>(c.printed.size()));
        });
        ASSERT_EQ(run.status, 0) << c.ranges << run.transcript;
        const std::string spool = newest_spool_text();
        std::vector<std::string> seen;
        std::istringstream in(spool);
        for (std::string l; std::getline(in, l);)
            for (const char* o : {"SERV-T1", "SERV-T2", "SERV-T3", "SERV-T4"})
                if (l.find(o) != std::string::npos) seen.push_back(o);
        EXPECT_EQ(seen, c.printed) << c.ranges << "\n" << spool;
        EXPECT_NE(spool.find("batch of T1"), std::string::npos) << spool;
        EXPECT_NE(spool.find("Line T1 "), std::string::npos) << spool;
    }
    // The transport planning service itself prints each order's batch,
    // load and drop under its head, and the weight of its row.
    for (const auto& o : orders) {
        optrnsd_row transport{};
        std::snprintf(transport.trans_key, sizeof transport.trans_key, "%-10.10s", o.order);
        std::memcpy(transport.batch_number, o.batch, 8);
        std::memcpy(transport.load_number, "L0000001", 8);
        std::memcpy(transport.drop_number, "001", 3);
        transport.plan_level[0] = '0';
        field_set(transport.type_name_00, "WEIGHT");
        transport.type_qty_00 = 42;
        put_row("op/optrnsd.m", transport);
    }
    const child_result real = in_process([&] {
        ship_print_settings settings{};
        settings.next_ship_form = -1;
        settings.spools[SHIP_SPOOL_MAIN].number = spoolopn(10, "transport");
        int pick = open_table("op/oppick.m");
        int queue = -1;
        char ranges[33] = {};
        std::snprintf(ranges, sizeof ranges, "%-32s", "");
        opdprint_set_transport_details(tplan_note_details);
        opdprint_note("000001", &pick, open_table("op/ophead.m"), open_table("op/opdet.m"), &queue, 2, "", "", 'l',
                      "123", 0, OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, &settings, ranges);
        spoolcl(settings.spools[SHIP_SPOOL_MAIN].number);
        EXPECT_EQ(settings.documents_printed, 2);
    });
    ASSERT_EQ(real.status, 0) << real.transcript;
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("batch B0000002"), std::string::npos) << spool;
    EXPECT_NE(spool.find("L0000001"), std::string::npos) << spool;
    EXPECT_NE(spool.find("WEIGHT"), std::string::npos) << spool;
    install_projects({});
}

}  // namespace

namespace {

// The repository rows of an order, as key 1 and value.
std::vector<std::pair<std::string, double>> repository_rows(const char* order) {
    std::vector<std::pair<std::string, double>> rows;
    const int h = dbi_open("ce/cgrepos.m", 1, 0, 0);
    if (h < 0) return rows;
    char key[128] = {};
    cgrepos_row r{};
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0)
        if (std::strncmp(r.repos_key1 + 10, order, std::strlen(order)) == 0) {
            // The row is packed: its value is copied out, not bound where it lies.
            double value = 0;
            std::memcpy(&value, &r.trancurrval, sizeof value);
            rows.emplace_back(std::string(r.repos_key1, CG_KEY1_LEN), value);
        }
    dbi_close(h, 0);
    return rows;
}

// An order-level discount charge of scheme with its code flagged for
// ship notes or not.
void discount_charge(const char* order, int seq, const char* scheme, bool flagged, double value) {
    cgchgsch_row s{};
    std::snprintf(s.scheme_code, sizeof s.scheme_code, "%s", scheme);
    s.calculation[0] = 'N';
    s.include_services[0] = 'y';
    put_row("ce/cgchgsch.m", s);
    cgchcode_row c{};
    std::snprintf(c.code_key, sizeof c.code_key, "%-4.4s0001", scheme);
    c.split_discount[0] = flagged ? 'y' : 'n';
    put_row("ce/cgchcode.m", c);
    cgrepos_row r{};
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", order, CGRepSeqText(seq)));
    char code[9];
    std::snprintf(code, sizeof code, "%-4.4s0001", scheme);
    std::snprintf(r.repos_key2, sizeof r.repos_key2, "%s", CGRepPeriodKey("2026", "01", scheme, "0001", code));
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", order, scheme));
    r.lineord[0] = 'O';
    std::snprintf(r.ratequal, sizeof r.ratequal, "PCT");
    r.trancurrval = value;
    put_row("ce/cgrepos.m", r);
}

int failing_write(const char*) { return -7; }

}  // namespace

// Ship notes under the discount schemes take each line's share of the
// order's flagged discounts off its value and total the shares; the
// repository ends as it began, also when putting the entries back fails.
TEST_F(DespatchPrint, ShipNoteLinesTakeTheirShareOfTheOrderDiscount) {
    common_test::install_projects({"DA0514", "DA0864"});
    clear_table("ce/cgrepos.m");
    add_order("D1", "C1", '6', "0000000005");
    clear_table("op/opdet.m");
    opdet_row l = line("D1", 1, 'S', 100, 1);
    l.ordered_qty = 1;
    l.list_price = 100;
    l.net_value = 100;
    std::snprintf(l.product, sizeof l.product, "SERV-D1");
    put_row("op/opdet.m", l);
    discount_charge("D1", 1, "SD10", true, 10);
    discount_charge("D1", 2, "SX05", false, 5);
    const auto before = repository_rows("D1");
    ASSERT_EQ(before.size(), 2u);
    for (int run = 0; run < 2; ++run) {
        const child_result r = in_process([] {
            opdprint_set_cg_ops(cg_ship_note_ops());
            EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "D1", "D1"), 1);
        });
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string spool = newest_spool_text();
        EXPECT_NE(spool.find("     90.00"), std::string::npos) << spool;
        EXPECT_EQ(spool.find("    100.00"), std::string::npos) << spool;
        EXPECT_NE(spool.find("Discount   10.00"), std::string::npos) << spool;
        EXPECT_EQ(repository_rows("D1"), before) << "print " << run + 1;
    }
    static opdprint_cg_ops broken = *cg_ship_note_ops();
    broken.write_entry = failing_write;
    const child_result failed = in_process([] {
        opdprint_set_cg_ops(&broken);
        print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "D1", "D1");
    }, "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_NE(failed.transcript.find("cg_write_failed"), std::string::npos) << failed.transcript;
    EXPECT_EQ(repository_rows("D1"), before) << "a failed write-back keeps the entries";
}

// A ship note of an order with a 10 % discount prints the order's charge
// total after its lines on a form that carries the charge fields; the
// delivered form, which carries none, prints no such line.
TEST_F(DespatchPrint, ShipNotePrintsTheOrdersChargeLineOnAFormWithChargeFields) {
    common_test::install_projects({"DA0514", "DA0864"});
    clear_table("ce/cgrepos.m");
    add_order("D7", "C1", '6', "0000000007");
    clear_table("op/opdet.m");
    opdet_row l = line("D7", 1, 'S', 100, 1);
    l.ordered_qty = 1;
    l.list_price = 100;
    l.net_value = 100;
    std::snprintf(l.product, sizeof l.product, "SERV-D7");
    put_row("op/opdet.m", l);
    charge_test::order_discount_charge("D7", 1, "SD10", 10);
    for (const bool with_fields : {false, true}) {
        const child_result r = in_process([with_fields] {
            std::string home;
            if (with_fields)
                home = charge_test::charge_form_home("ship-note-cg", "sales_despatch_layout.prt", "ship_note_detail",
                                                     "section cgsubtot_1\n|     Order discounts {>CG_DISC_CL_chgvalue }\n");
            ASSERT_EQ(home.empty(), !with_fields) << "the test form";
            opdprint_set_cg_ops(cg_ship_note_ops());
            EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "D7", "D7"), 1);
            std::error_code ec;
            if (!home.empty()) std::filesystem::remove_all(home, ec);
        });
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string spool = newest_spool_text();
        if (with_fields) {
            const size_t at = spool.find("Order discounts");
            ASSERT_NE(at, std::string::npos) << spool;
            const std::string charge_line = spool.substr(at, spool.find('\n', at) - at);
            EXPECT_NE(charge_line.find("10.0"), std::string::npos) << charge_line;
            EXPECT_LT(spool.find("SERV-D7"), spool.find("Order discounts")) << "after the lines\n" << spool;
        } else {
            EXPECT_EQ(spool.find("Order discounts"), std::string::npos) << spool;
        }
    }
}
