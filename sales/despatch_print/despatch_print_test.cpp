// The despatch and ship-note print engine on a temporary company: which
// orders of a list print and what is written back on them, ship numbers
// and history, the company letter of a multi-company run, a missing
// ship-number key, an empty selection, and two printing processes at once.
#include "sales/despatch_print/despatch_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include <algorithm>

#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "platform/print/print.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/order_picking.h"
#include "tables/sales_document_print.h"
#include "tables/sales_legal_paper.h"
#include "tables/stock_history.h"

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
int print_call(int run_mode, int doc_type, const char* from, const char* to, std::string* spool = nullptr,
               const char* company = "", int memo_no = 0) {
    ship_print_settings settings{};
    std::snprintf(settings.ship_department, sizeof settings.ship_department, "01");
    std::snprintf(settings.company, sizeof settings.company, "%s", company);
    settings.next_ship_form = -1;
    settings.spools[SHIP_SPOOL_MAIN].number = spoolopn(10, "test notes");
    int pick = open_table("op/oppick.m");
    const int head = open_table("op/ophead.m");
    const int lines = open_table("op/opdet.m");
    int queue = -1;
    opdprint_note("000001", &pick, head, lines, &queue, 2, from, to, 'o', "123", memo_no, run_mode, doc_type,
                  &settings);
    spoolcl(settings.spools[SHIP_SPOOL_MAIN].number);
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
        const child_result run = in_child([&] {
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
    const child_result run = in_child([] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "", ""), 2); });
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
        in_child([] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_SHIP_NOTE, "S1", "S1"), 1); });
    EXPECT_EQ(again.status, 0) << again.transcript;
    EXPECT_STREQ(read_order("S1").reserved_628, "0000000042");
    EXPECT_EQ(history().size(), 3u);
}

TEST_F(DespatchPrint, MultiCompanyRunPrintsOnlyTheChosenLetter) {
    set_key("SLMULTCOMP", "YES");
    add_order("M1", "A100", '5');
    add_order("M2", "B200", '5');
    const child_result run = in_child(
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
    const child_result run = in_child([] {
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
    const child_result run = in_child([] {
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

// Under legal papers the third order has no legal-paper row, so its
// legal-paper rewrite fails: the call's transaction is aborted and none of
// the three orders keeps its new status.
TEST_F(DespatchPrint, FailedWriteOnTheThirdOrderLeavesEveryOrderUnchanged) {
    set_key("LEGALPAPER", "INVOICE");
    for (const char* o : {"F1", "F2", "F3"}) add_order(o, "C1", '5');
    for (const char* o : {"F1", "F2"}) {
        opheadl_row l{};
        std::snprintf(l.order_no, sizeof l.order_no, "%-10.10s", o);
        const int h = open_table("op/opheadl.m");
        ASSERT_GE(AWrite(h, &l, sizeof l, 1), 0);
        dbi_close(h, 0);
    }
    const child_result run =
        in_child([] { EXPECT_EQ(print_call(OPDPRINT_LIST, OPDPRINT_DESPATCH_NOTE, "", ""), 0); }, "ENTER\n");
    set_key("LEGALPAPER", nullptr);
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("opheadl.m of order F3 could not be written"), std::string::npos) << run.transcript;
    for (const char* o : {"F1", "F2", "F3"}) EXPECT_EQ(read_order(o).status[0], '5') << o;
}

// A ship note whose number cannot be given still prints and keeps its
// indicator, so that a later run numbers it.
TEST_F(DespatchPrint, ShipNoteWithoutANumberKeepsItsIndicator) {
    set_key("LASTSHNO01", nullptr);
    add_order("N1", "C1", '5');
    const child_result run = in_child(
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
    char partner[753] = {};
    std::memcpy(partner, "PARTNER1   ", 11);
    partner[752] = 'Y';
    char customer[765] = {};
    std::memcpy(customer, "INV1     ", 9);
    customer[764] = 'Y';
    for (auto [path, row, length] : {std::tuple{"eo/eostat2.m", partner, 753}, {"eo/eostatic.m", customer, 765}}) {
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
        in_child([] { EXPECT_EQ(print_call(OPDPRINT_REPRINT, OPDPRINT_DESPATCH_NOTE, "", ""), 2); });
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
        const child_result run = in_child([&] { print_call(c.run_mode, OPDPRINT_DESPATCH_NOTE, "Q1", "Q1", nullptr, "", c.memo_no); });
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
    const child_result run = in_child([] {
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
