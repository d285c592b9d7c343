// Supplier debit notes on the temporary company: batches generated from a
// goods receipt under the scripted screen, their VAT lines, their posting
// into the purchase ledger and their print, with the rows read back.
#include "purchasing/debit_notes/debit_notes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue_test_support.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/goods_receipt.h"
#include "tables/purchase_ledger_items.h"
#include "tables/purchase_orders.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// The initialiser at namespace scope runs before the tests start, so the temporary company is
// asked for before the first SetUp writes to its tables.
TempCompanyEnvironment* const company = temp_company();

// Trailing blanks go, so an expected value can be written without the field's padding, while
// blanks inside stay. A ledger document key of 28 characters is asked for with a width of 29 and
// comes back as "PI0016S1      DB0042-1  /001".
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Reads a table from front to back into memory, so a test can count rows and compare them by
// position. The template argument has to be the row type that belongs to the path, because the
// read copies raw bytes into it. Tests that look at lines[1] or lines.back() rely on rows arriving
// in key order.
template <class Row>
std::vector<Row> all_rows(const char* path) {
    std::vector<Row> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    // A table that cannot be opened gives an empty vector, the same answer as a table without
    // rows.
    if (!table.ok()) return out;
    // One buffer serves each read and push_back copies it, so rows already collected are not
    // changed by the next read. The first negative result ends the loop.
    Row r{};
    while (dbi_read(table.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) out.push_back(r);
    return out;
}

std::string order_line_key(const char* order, int line) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    return key;
}

// A VAT code with its rate and VAT service, the service on file.
void put_vat(const char* code, double rate, const char* account = "2200") {
    cevat_row v{};
    field_set(v.vat_code, code);
    v.rate = rate;
    field_set(v.nominal_account, account);
    // The service named here has to match the VATSERV row that SetUp puts on file. Generated VAT
    // lines carry this service as their product.
    field_set(v.tax_service, "VATSERV");
    put_row("ce/cevat.m", v);
}

// Gives each test the same small company: one supplier, a 20 per cent VAT code, two services and
// known counters. A test adds orders, receipts or finished debit lines, runs the code under a key
// script, then compares the rows, counters, transcript or print it left behind.
class DebitNotes : public ::testing::Test {
protected:
    // Tests that loop over cases call this again inside the loop, so it has to give the same state
    // however often it runs. It clears before it writes and installs DA0615 alone, so a test
    // needing a further project installs it afterwards.
    void SetUp() override {
        install_projects({"DA0615"});
        test_financial_calendar();
        for (const char* t : {"po/porecp2.m", "po/podbhd.m", "po/podbdet.m", "po/ponlcode.m", "po/pohead.m",
                              "po/podet.m", "pl/plinv.m", "pl/plsupp.m", "ce/cevat.m", "po/poserv.m", "po/podbdete.m",
                              "pl/plinve.m", "pl/plinvg.m", "po/ponlcodg.m"})
            clear_table(t);
        // The counters do not all count alike. PODEBBATCH and POLASTDBN hold the next number to
        // hand out: 7 becomes batch 0007 and leaves 0008, and 0042 becomes note DB0042 and leaves
        // 0043. PLLASTINV holds the last number used, so 0015 gives ledger batch 0016 and then
        // reads 0016 itself. Changing a start value here changes the expected keys throughout the
        // tests.
        const std::vector<std::pair<const char*, const char*>> keys = {
            {"PO_INSTAL", "YES"}, {"PL_INSTAL", "YES"},  {"NL_INSTAL", "NO"},     {"PODEBTYPE", "BOTH"},
            {"PODEBQTY", "RETURNED"}, {"PODEBBATCH", "7"}, {"PONLACC", "5000"}, {"POVATCODE", "1"},
            {"PLLASTINV", "0015"}, {"POLASTDBN", "0042"}, {"POLASTREC", "00042"}, {"STVALDEC", "2"},
            {"STQTYDEC", "0"},     {"LOCALDEC", "2"},     {"PODEBCOST", "NO"},  {"CEVATROUND", "NONE"},
            {"POLASTOURC", "000100"}, {"POOURCFORM", "C######"}};
        for (const auto& [k, v] : keys) set_key(k, v);
        plsupp_row s{};
        field_set(s.supplier, "S1");
        field_set(s.name, "Supplier one");
        field_set(s.address1, "1 Supplier Street");
        field_set(s.alpha, "SUPP1");
        put_row("pl/plsupp.m", s);
        // At 20 per cent a goods value of -10 gives VAT of -2, the figure the VAT tests build on.
        put_vat("1", 20);
        poserv_row vat_service{};
        field_set(vat_service.service, "VATSERV");
        field_set(vat_service.description, "VAT");
        field_set(vat_service.unit, "EACH");
        put_row("po/poserv.m", vat_service);
        // The editor tests key CARRIAGE when they add a service line, so the service has to be on
        // file beforehand.
        poserv_row carriage{};
        field_set(carriage.service, "CARRIAGE");
        field_set(carriage.description, "Carriage");
        field_set(carriage.unit, "EACH");
        put_row("po/poserv.m", carriage);
    }

    // An order of S1 with its delivery address (blank: none).
    void order(const char* number, const char* delivery = "") {
        pohead_row h{};
        field_set(h.order_no, number);
        field_set(h.supplier_no, "S1");
        field_set(h.order_alpha, "SUPP1");
        field_set(h.address_1, "Order supplier address");
        // Whether this is blank decides the return address on the print: the delivery address when
        // there is one, otherwise the supplier address held on the order.
        field_set(h.del_address_1, delivery);
        put_row("po/pohead.m", h);
    }

    // Order 000125 of the euro supplier with its first line.
    void euro_order() {
        pohead_row h{};
        field_set(h.order_no, "000125");
        field_set(h.supplier_no, "S1");
        field_set(h.currency_code, "EUR");
        put_row("po/pohead.m", h);
        order_line("000125", 1);
    }

    // A line of the order coded to 5000 for its ordered value.
    void order_line(const char* number, int n, double invoiced = 0, const char* vat_class = "G",
                    const char* vat = "1") {
        podet_row l{};
        // The copy starts at order_no and is 14 bytes long, so it fills the order number and the
        // line number that follows it in one go, without a terminator.
        std::memcpy(l.order_no, order_line_key(number, n).c_str(), 14);
        field_set(l.line_type, "P");
        field_set(l.warehouse, "01");
        field_set(l.product, "P1");
        field_set(l.goods_vat_ind, vat_class);
        field_set(l.new_vat_code, vat);
        l.qty_ordered = 10;
        // Both invoiced quantities get the same figure. The INVOICED rule of the line check is
        // tested against it, with five invoiced.
        l.qty_invoiced = invoiced;
        l.tran_inv_qty = invoiced;
        put_row("po/podet.m", l);
        ponlcode_row c{};
        char key[40];
        // The coding key of an order line is "O", the 14 characters of the order line, eight
        // blanks and six zeros, 29 characters in all. Debit coding starts with "T" and has the
        // same length, so the first character tells the two apart within one table.
        std::snprintf(key, sizeof key, "O%-14.14s        000000", order_line_key(number, n).c_str());
        field_set(c.coding_key, key);
        field_set(c.account, "5000");
        c.value = 50;
        c.base_value = 50;
        put_row("po/ponlcode.m", c);
    }

    // A receipt line of transaction (e.g. "Q00042") against the order line.
    void receipt_line(const char* transaction, int seq, const char* number, int n, double received, double returned,
                      double cost = 5, double foreign = 5) {
        porecp2_row r{};
        char key[16];
        // Six characters of transaction and six digits of sequence make the receipt key: "Q00042"
        // and 1 give "Q00042000001". The first letter belongs to the key, and receipts numbered
        // from stock use "G" instead.
        std::snprintf(key, sizeof key, "%-6.6s%06d", transaction, seq);
        field_set(r.grn_key, key);
        field_set(r.po_line_key, order_line_key(number, n));
        field_set(r.supp_no, "S1");
        char stock[32];
        std::snprintf(stock, sizeof stock, "%-2.2s%-20.20s", "01", "P1");
        field_set(r.stock_key, stock);
        field_set(r.unit_code, "EACH");
        r.qty_received = received;
        r.qty_returned = returned;
        // Local and foreign cost are equal by default, which gives a line rate of 1. A test of
        // another currency passes both, as with 5 pounds and 5.80 euros.
        r.local_cost = cost;
        r.foreign_cost = foreign;
        put_row("po/porecp2.m", r);
    }

    // A debit line of batch written as generation leaves it.
    static void debit_line(const char* batch, int seq, const char* order, double value, const char* vat_class = "G",
                           const char* vat = "1", double rate = 1, char type = 'P', const char* currency = "") {
        podbdet_row l{};
        char key[48];
        std::snprintf(key, sizeof key, "%-4.4s%-8.8sQ00042%06d", batch, "S1", seq);
        // These 24 bytes are the whole line key laid over consecutive fields from batch on: batch
        // in four, supplier in eight, receipt in six and line in six. "0007", "S1" and 1 give
        // "0007S1      Q00042000001".
        std::memcpy(l.batch, key, 24);
        field_set(l.line_origin, " ");
        char t[2] = {type, 0};
        field_set(l.line_type, t);
        field_set(l.po_line, order_line_key(order, 1));
        field_set(l.vat_class, vat_class);
        field_set(l.vat_code, vat);
        l.rate = rate;
        field_set(l.currency, currency);
        l.currency_dp = 2;
        // A comment line carries no quantity and no money, whatever value the caller passed.
        l.debit_qty = type == 'C' ? 0 : 1;
        l.foreign_cost = l.foreign_value = type == 'C' ? 0 : value;
        // The rate is foreign currency for one unit of base currency, so the base amount is the
        // value divided by it: -20 at rate 2 is -10.
        l.local_cost = l.local_value = type == 'C' ? 0 : value / rate;
        put_row("po/podbdet.m", l);
        // Comment lines have no ledger coding, so the function ends before the coding row is
        // built.
        if (type == 'C') return;
        ponlcode_row c{};
        // The key of debit coding is "T", batch, receipt, line, six blanks and six zeros. The
        // supplier, which is part of the line's own key, does not appear in it.
        std::snprintf(key, sizeof key, "T%-4.4sQ00042%06d      000000", batch, seq);
        field_set(c.coding_key, key);
        field_set(c.account, "5000");
        c.value = value;
        c.base_value = value / rate;
        put_row("po/ponlcode.m", c);
    }

    // Status "A" stands for a batch not yet posted, and posting turns it into "P". Tests that post
    // or print directly need this row because they skip the generation that would write it.
    static void header(const char* batch) {
        podbhd_row h{};
        field_set(h.batch, batch);
        field_set(h.posted_status, "A");
        put_row("po/podbhd.m", h);
    }

    // The debit run of a receipt as goods receipt hands it over, with the
    // script: accepted selection, the editor left, then what follows.
    child_result generate(const char* transaction, const std::string& after_editor) {
        // F9 accepts the selection and F1 leaves the editor, so the caller's keys start at what
        // follows it. "=CONFIRM", F9 and ENTER post the batch, while a lone F1 abandons it and has
        // it erased. A test that works inside the editor writes its whole script itself.
        return in_process([transaction] { podeb_generate(transaction, "15/06/24"); }, "F9\nF1\n" + after_editor);
    }
};

// ---------------------------------------------------------------- a whole run

// Another writer, holding the store, waits for the batch counter the
// clerk holds: the clerk's store gives way, reads the counter again after
// the other's commit and takes the batch after it. Before, the clerk was
// told the counter was not found.
TEST_F(DebitNotes, ABatchStoreAnotherWriterWaitsForGivesWayAndNumbersAfterIt) {
    set_key("PODEBBATCH", "0200");
    // While the other writer holds the counter the clerk is asked to wait.
    std::string answers;
    // How often the clerk is asked to wait depends on timing, so the script holds far more answers
    // than needed and does not run dry while the other writer has the counter.
    for (int i = 0; i < 200000; ++i) answers += "ENTER\n";
    child_result r;
    // The last value, 0500, is what the other writer stores in PODEBBATCH. It lies well away from
    // 0200, so the batch number shows whose value the clerk read.
    with_writer_waiting_for_key("OPLASTQUOT", "PODEBBATCH", "0500", [&] {
        r = in_process(
            [] {
                char batch[8] = {};
                EXPECT_TRUE(podeb_next_batch(batch));
                // The kind of store decides who comes first. On a server the clerk keeps 0200 and
                // the other's 0500 is the value left at the end. Otherwise the clerk reads 0500
                // after the other's commit, takes it as the batch and leaves 0501.
                EXPECT_STREQ(batch, stores_on_server() ? "0200" : "0500");
            },
            answers);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("syskey_not_found"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("PODEBBATCH"), stores_on_server() ? "0500" : "0501");
}

// Follows one receipt line through the whole run. Two of ten are returned at a cost of 5, which
// makes a debit line of quantity 2, cost -5 and value -10, and then one ledger row of -10 in the
// batch and note the counters give.
TEST_F(DebitNotes, AReturnIsDebitedPostedToTheLedgerAndPrinted) {
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    const child_result r = generate("Q00042", "=CONFIRM\nF9\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;

    const std::vector<podbhd_row> headers = all_rows<podbhd_row>("po/podbhd.m");
    ASSERT_EQ(headers.size(), 1u) << r.transcript;
    EXPECT_EQ(text(headers[0].batch, 6), "0007");
    EXPECT_EQ(headers[0].posted_status[0], 'P');
    EXPECT_EQ(text(headers[0].plbatch, 8), "0016");
    EXPECT_EQ(key_value("PODEBBATCH"), "0008");
    const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(static_cast<double>(lines[0].debit_qty), 2);
    // The sign sits on the cost and not on the quantity: a quantity of 2 times a cost of -5 gives
    // the value of -10.
    EXPECT_EQ(static_cast<double>(lines[0].local_cost), -5);
    EXPECT_EQ(static_cast<double>(lines[0].foreign_value), -10);
    EXPECT_EQ(static_cast<double>(lines[0].local_value), -10);

    const std::vector<plinv_row> ledger = all_rows<plinv_row>("pl/plinv.m");
    ASSERT_EQ(ledger.size(), 1u) << r.transcript;
    // The document key reads from the left as "PI", ledger batch 0016, the supplier padded to
    // eight, the note number with its part "DB0042-1" padded to ten, and the row within the
    // document as "/001".
    EXPECT_EQ(text(ledger[0].document_key, 29), "PI0016S1      DB0042-1  /001");
    EXPECT_EQ(static_cast<double>(ledger[0].value_1), -10);
    EXPECT_EQ(static_cast<double>(ledger[0].total_value), -10);
    EXPECT_EQ(text(ledger[0].account_1, 17), "5000");
    EXPECT_EQ(text(ledger[0].due_date, 10), "15/06/24");
    EXPECT_EQ(key_value("POLASTDBN"), "0043");
    EXPECT_EQ(key_value("PLLASTINV"), "0016");
    const std::string note = newest_spool_text();
    EXPECT_NE(note.find("POSTED"), std::string::npos) << note;
    // "UNPOSTED" contains "POSTED", so the search above would also succeed on an unposted note.
    // Only the two checks together show that the print came after the posting.
    EXPECT_EQ(note.find("UNPOSTED"), std::string::npos) << note;
    EXPECT_NE(note.find("PL batch 0016"), std::string::npos) << note;
}

// The clerk is told the posting is complete once the batch has committed:
// no write of it is held while the clerk reads the pop-up.
TEST_F(DebitNotes, PostingIsToldOnceTheBatchHasCommitted) {
    // The process number in the name keeps test runs going on at the same time from sharing the
    // file. It is removed before the run so that text from an earlier one cannot count against
    // this one.
    const std::string check = ::testing::TempDir() + "debit_idle_check_" + std::to_string(getpid()) + ".txt";
    std::remove(check.c_str());
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    const child_result r = generate("Q00042", "=CONFIRM\nF9\nENTER\n");
    // The variable is taken back before the first ASSERT. A failed ASSERT returns from the test at
    // once, and later tests would then still run with the check switched on.
    unsetenv("VESTRA_IDLE_CHECK");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP posting_complete"), std::string::npos) << r.transcript;
    EXPECT_EQ(all_rows<podbhd_row>("po/podbhd.m").at(0).posted_status[0], 'P');
    std::string held;
    // A file that does not exist leaves held empty, which counts the same as an empty file. The
    // loop keeps fgetc's result in an int so that the end of the file stays distinct from a
    // character.
    if (FILE* f = std::fopen(check.c_str(), "r")) {
        for (int c; (c = std::fgetc(f)) != EOF;) held += static_cast<char>(c);
        std::fclose(f);
    }
    std::remove(check.c_str());
    EXPECT_EQ(held, "") << "a clerk's wait held the batch's writes";
}

// The printed note within 80 columns, from the company to the supplier,
// a line's quantities, costs and values each under its label.
TEST_F(DebitNotes, TheNoteFitsItsPageFromTheCompanyToTheSupplier) {
    set_key("COMPADDR1", "Vestra Debits Ltd");
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    const child_result r = generate("Q00042", "=CONFIRM\nF9\nENTER\n");
    // SetUp does not touch this setting, so the test removes it itself, and does so before the
    // ASSERT that could leave the test early.
    set_key("COMPADDR1", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string note = newest_spool_text();
    std::istringstream lines(note);
    for (std::string l; std::getline(lines, l);) {
        if (l.find('=') != std::string::npos) continue;  // the job's own lines
        EXPECT_LE(l.size(), 80u) << l << "\n" << note;
    }
    // The leading line break ties the pattern to the start of a line, so company and supplier have
    // to share one line with the company on the left. The blanks between are matched loosely,
    // which leaves the column widths free.
    EXPECT_TRUE(std::regex_search(note, std::regex("\nVestra Debits Ltd +To S1 "))) << note;
    // The order line is set up with nothing invoiced, hence the 0 beside the receipt's own 2
    // returned and 10 received.
    EXPECT_TRUE(std::regex_search(note, std::regex("\n  Returned +2 +Received +10 +Invoiced +0\n"))) << note;
    EXPECT_TRUE(std::regex_search(note, std::regex("\n  Value +-10\\.00 +Base +-10\\.00\n"))) << note;
}

// The script is written out here because generate() leaves the editor as soon as it opens, and the
// amendment has to happen before that.
TEST_F(DebitNotes, F9OnALineOfTheEditorAmendsIt) {
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    // The selection accepted; F9 on the line, one of the two debited, F9;
    // the editor left and the batch posted.
    const child_result r = in_process([] { podeb_generate("Q00042", "15/06/24"); },
                                    "F9\nF9\n=1\nF9\nF1\n=CONFIRM\nF9\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("po_debit_amend"), std::string::npos) << r.transcript;
    const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    // One kept of the two returned halves the value: 1 times -5 is -5. The ledger total further
    // down has to be the same -5, which shows that posting takes the amended line and not the
    // generated one.
    EXPECT_EQ(static_cast<double>(lines[0].debit_qty), 1);
    EXPECT_EQ(static_cast<double>(lines[0].foreign_value), -5);
    const std::vector<plinv_row> ledger = all_rows<plinv_row>("pl/plinv.m");
    ASSERT_EQ(ledger.size(), 1u) << r.transcript;
    EXPECT_EQ(static_cast<double>(ledger[0].total_value), -5);
}

TEST_F(DebitNotes, F8InTheEditorAddsAServiceOrACommentLine) {
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    // F8, the first choice: carriage of -3; F8, the second: a comment.
    const child_result r =
        in_process([] { podeb_generate("Q00042", "15/06/24"); },
                 "F9\nF8\nF9\n=CARRIAGE\nENTER\n=-3\nF9\nF8\nDOWN\nF9\n=Sent back by road\nF9\nF1\n=CONFIRM\nF9\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The menu shows its two choices.
    EXPECT_NE(r.transcript.find("choice_1 = \"Service line\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("choice_2 = \"Comment line\""), std::string::npos) << r.transcript;
    const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
    // In key order the added lines come after the generated one, in the order they were keyed:
    // goods, service, comment. The index checks below depend on that.
    ASSERT_EQ(lines.size(), 3u) << r.transcript;
    EXPECT_EQ(text(lines[1].product, 21), "CARRIAGE");
    EXPECT_EQ(lines[1].line_type[0], 'S');
    EXPECT_EQ(static_cast<double>(lines[1].foreign_value), -3);
    EXPECT_EQ(lines[2].line_type[0], 'C');
    EXPECT_EQ(text(lines[2].comment, 41), "Sent back by road");
    const std::vector<plinv_row> ledger = all_rows<plinv_row>("pl/plinv.m");
    ASSERT_EQ(ledger.size(), 1u) << r.transcript;
    // Goods of -10 and carriage of -3 make -13. The comment line adds nothing to the total.
    EXPECT_EQ(static_cast<double>(ledger[0].total_value), -13);
}

TEST_F(DebitNotes, ALeftBatchIsErasedAndAReceiptDebitedOnceGivesNoSecond) {
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    // F1 in place of the confirmation leaves the batch. Header, lines and debit coding have to go,
    // since a remaining line would mark the receipt as debited and the next run would find nothing
    // to take.
    const child_result left = generate("Q00042", "F1\n");
    ASSERT_EQ(left.status, 0) << left.transcript;
    EXPECT_TRUE(all_rows<podbhd_row>("po/podbhd.m").empty());
    EXPECT_TRUE(all_rows<podbdet_row>("po/podbdet.m").empty());
    EXPECT_TRUE(all_rows<ponlcode_row>("po/ponlcode.m").size() == 1u);  // the order line's own
    // The number stays taken.
    EXPECT_EQ(key_value("PODEBBATCH"), "0008");

    const child_result posted = generate("Q00042", "=CONFIRM\nF9\nENTER\n");
    ASSERT_EQ(posted.status, 0) << posted.transcript;
    // After the posted run the same receipt has no line left to debit. F9 accepts the selection,
    // ENTER closes the message, and the header count below stays at one because the refused run
    // writes no header.
    const child_result again = in_process([] { podeb_generate("Q00042", "15/06/24"); }, "F9\nENTER\n");
    EXPECT_NE(again.transcript.find("no_valid_receipts"), std::string::npos) << again.transcript;
    EXPECT_EQ(all_rows<podbhd_row>("po/podbhd.m").size(), 1u);
}

TEST_F(DebitNotes, ReceiptsNumberedFromStockAreFoundByTheirOwnLetter) {
    // With this setting the receipt's transaction starts with "G" instead of "Q". The run is given
    // the full "G00042" and has to look for it under that letter.
    set_key("POLASTREC", "STOCK");
    order("000125");
    order_line("000125", 1);
    receipt_line("G00042", 1, "000125", 1, 10, 2);
    const child_result r = generate("G00042", "=CONFIRM\nF9\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("invalid_grn_no"), std::string::npos) << r.transcript;
    const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    // The key fields lie side by side, so the length is given outright. Read as a plain string,
    // the receipt would run on into the line number.
    EXPECT_EQ(std::string(lines[0].receipt, 6), "G00042");
}

// ---------------------------------------------------------------- generation

TEST_F(DebitNotes, TheSelectionRefusesWhatCannotBeDebited) {
    struct selection_case {
        const char* name;
        std::string keys;  // on the selection screen after the batch
        const char* popup;
    };
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    // Batch 0003 on file serves the case that keys a number already taken. It is also the one
    // header each case expects to find afterwards.
    header("0003");
    debit_line("0003", 1, "000125", -10);
    // ENTER passes over a field and keeps its value, while "=" keys a new one. The last case
    // passes three fields to reach the date and keys 15/06/35, which lies outside the calendar
    // that SetUp installs.
    const std::vector<selection_case> cases = {
        {"no_batch", "=\nF9\n", "batch_required"},
        {"no_receipt", "ENTER\n=00099\nF9\n", "invalid_grn_no"},
        {"batch_taken", "=0003\nF9\n", "batch_exists"},
        {"outside_calendar", "ENTER\nENTER\nENTER\n=15/06/35\nF9\n", "post_period_error"},
    };
    for (const selection_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The added ENTER closes the message and F1 leaves the selection. A refused selection
        // writes no batch, so the cases can follow one another without a fresh SetUp.
        const child_result r =
            in_process([] { podeb_generate("Q00042", "15/06/24"); }, c.keys + "ENTER\nF1\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.popup), std::string::npos) << r.transcript;
        EXPECT_EQ(all_rows<podbhd_row>("po/podbhd.m").size(), 1u);
    }
}

TEST_F(DebitNotes, GenerationTakesTheLinesItsSettingsQualify) {
    struct generation_case {
        const char* name;
        const char* type;
        double received, returned, cost;
        bool line;
        double rate;
    };
    // NEGATIVE takes a line only when the received quantity is below zero, so -2 passes and 10
    // does not. RETURNED needs a returned quantity, so -2 received with none returned is refused.
    // BOTH still gives no line for 10 received and none returned.
    const std::vector<generation_case> cases = {
        {"negative_keeps_negative", "NEGATIVE", -2, 2, 5, true, 1},
        {"negative_refuses_positive", "NEGATIVE", 10, 2, 5, false, 0},
        {"returned_needs_returned", "RETURNED", -2, 0, 5, false, 0},
        {"returned_keeps_returned", "RETURNED", 10, 2, 5, true, 1},
        {"nothing_returned", "BOTH", 10, 0, 5, false, 0},
        {"zero_cost_rate_one", "BOTH", 10, 2, 0, true, 1},
    };
    for (const generation_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_key("PODEBTYPE", c.type);
        order("000125");
        order_line("000125", 1);
        // A local cost of zero is paired with a foreign cost of 4. No rate can be worked out by
        // dividing by zero, and the line is expected to carry a rate of 1. In the other cases the
        // two costs are equal, which gives 1 as well.
        receipt_line("Q00042", 1, "000125", 1, c.received, c.returned, c.cost, c.cost == 0 ? 4 : c.cost);
        const child_result r = generate("Q00042", "=CONFIRM\nF9\nENTER\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
        ASSERT_EQ(lines.size(), c.line ? 1u : 0u) << r.transcript;
        if (c.line) { EXPECT_EQ(static_cast<double>(lines[0].rate), c.rate); }
        if (!c.line) { EXPECT_NE(r.transcript.find("no_valid_receipts"), std::string::npos) << r.transcript; }
    }
}

TEST_F(DebitNotes, AReceiptLineDebitedInAnyBatchIsNotGeneratedAgain) {
    order("000125");
    order_line("000125", 1);
    receipt_line("Q00042", 1, "000125", 1, 10, 2);
    receipt_line("Q00042", 2, "000125", 1, 10, 1);
    // Line 1 is debited in an earlier batch.
    header("0003");
    debit_line("0003", 1, "000125", -10);
    const child_result r = generate("Q00042", "=CONFIRM\nF9\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    std::vector<std::string> batch7;
    for (const podbdet_row& l : all_rows<podbdet_row>("po/podbdet.m"))
        if (std::string(l.batch, 4) == "0007") batch7.push_back(std::string(l.receipt, 12));
    // Twelve characters from the receipt field on cover the receipt and its line, here Q00042 and
    // 000002.
    EXPECT_EQ(batch7, std::vector<std::string>{"Q00042000002"});
}

// ---------------------------------------------------------------- VAT

TEST_F(DebitNotes, EveryGoodsGroupGetsItsVatLineWhateverElseTheBatchHolds) {
    struct vat_case {
        const char* name;
        std::function<void()> lines;
        std::vector<double> vat;  // the VAT lines' values, in key order
        const char* popup = "";
    };
    // Goods are grouped by rate among other things, and each group gets 20 per cent. Values of -10
    // and -20 at two rates give -2 and -4, while at one rate with a comment between them they give
    // a single -6. Class "S" gets no VAT, so only the -10 of class "G" counts. A batch of VAT
    // lines alone has no goods: the message appears and the line of -2 stays as it was.
    const std::vector<vat_case> cases = {
        {"two_rates_two_lines",
         [] {
             debit_line("0007", 1, "000125", -10, "G", "1", 1);
             debit_line("0007", 2, "000125", -20, "G", "1", 2);
         },
         {-2, -4}},
        {"comment_between_goods",
         [] {
             debit_line("0007", 1, "000125", -10);
             debit_line("0007", 2, "000125", 0, " ", "  ", 1, 'C');
             debit_line("0007", 3, "000125", -20);
         },
         {-6}},
        {"class_after_goods_none",
         [] {
             debit_line("0007", 1, "000125", -10, "G");
             debit_line("0007", 2, "000125", -20, "S");
         },
         {-2}},
        {"only_vat_lines", [] { debit_line("0007", 1, "000125", -2, "V"); }, {-2}, "no_lines"},
    };
    for (const vat_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only lines and coding are written by a case, so clearing these two tables is enough
        // here.
        clear_table("po/podbdet.m");
        clear_table("po/ponlcode.m");
        c.lines();
        // Twice: the second run replaces the first's lines.
        const child_result r = in_process(
            [] {
                podeb_read_settings();
                // The supplier is passed padded to eight characters, as it stands in the line key.
                // If the second run added to the first's lines instead of replacing them, the list
                // of values would come out twice as long.
                for (int i = 0; i < 2; ++i) podeb_batch_vat("0007", "S1      ", "Q00042");
            },
            "ENTER\nENTER\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        if (*c.popup) { EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript; }
        std::vector<double> vat;
        for (const podbdet_row& l : all_rows<podbdet_row>("po/podbdet.m"))
            if (l.vat_class[0] == 'V') {
                vat.push_back(static_cast<double>(l.foreign_value));
                // In the case with a message the VAT line was written by the test itself, with
                // neither origin "A" nor a product. Its value is collected first and the two
                // checks on generated lines are skipped.
                if (*c.popup) continue;
                EXPECT_EQ(l.line_origin[0], 'A');
                EXPECT_EQ(text(l.product, 21), "VATSERV");
            }
        EXPECT_EQ(vat, c.vat) << r.transcript;
    }
}

// ---------------------------------------------------------------- posting

TEST_F(DebitNotes, PostingSplitsDocumentsByOrderAndRowsByTenLines) {
    struct posting_case {
        const char* name;
        int lines_a, lines_b;
        std::vector<std::string> keys;
    };
    // A change of order starts a new part of the note, from -1 to -2, with its rows counted from
    // /001 again. A ledger row has room for ten lines, so the eleventh line of one order goes to
    // row /002 of the same part.
    const std::vector<posting_case> cases = {
        {"two_orders", 1, 1, {"PI0016S1      DB0042-1  /001", "PI0016S1      DB0042-2  /001"}},
        {"eleven_lines", 11, 0, {"PI0016S1      DB0042-1  /001", "PI0016S1      DB0042-1  /002"}},
    };
    for (const posting_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        header("0007");
        int seq = 0;
        for (int i = 0; i < c.lines_a; ++i) debit_line("0007", ++seq, "000125", -10);
        for (int i = 0; i < c.lines_b; ++i) debit_line("0007", ++seq, "000126", -10);
        const child_result r = in_process(
            [] {
                // The settings are read before the posting, as in the other tests that call a step
                // directly. The header is then fetched from file, since posting takes the batch's
                // row and not just its number.
                podeb_read_settings();
                podbhd_row h{};
                const int handle = FileOpen(PODBHD_FILE, 4);
                char key[8] = "0007";
                ASSERT_GE(ARead(handle, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
                // Posting answers -1 when it succeeded and 0 when it failed, so the result must be
                // compared with these values and not taken as a count or an error code.
                EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), -1);
            },
            "ENTER\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        std::vector<std::string> keys;
        std::vector<std::string> refs;
        for (const plinv_row& row : all_rows<plinv_row>("pl/plinv.m")) {
            keys.push_back(text(row.document_key, 29));
            refs.push_back(text(row.our_reference, 11));
            // Each row carries the total of its whole document and not of its own lines. With
            // eleven lines of -10 both rows show -110, and with two orders each document shows
            // -10.
            EXPECT_EQ(static_cast<double>(row.total_value), -10.0 * (c.lines_b ? 1 : c.lines_a));
        }
        EXPECT_EQ(keys, c.keys);
        ASSERT_EQ(refs.size(), 2u);
        // The reference belongs to the document: two notes have two references, while the rows of
        // one note share theirs.
        if (c.lines_b) { EXPECT_NE(refs[0], refs[1]); }
        if (!c.lines_b) { EXPECT_EQ(refs[0], refs[1]); }
        EXPECT_EQ(all_rows<podbhd_row>("po/podbhd.m").at(0).posted_status[0], 'P');
    }
}

TEST_F(DebitNotes, VatLinesArePostedInTheNoteOfTheirGoods) {
    header("0007");
    debit_line("0007", 1, "000125", -10);
    debit_line("0007", 2, "000126", -20);
    const child_result r = in_process(
        [] {
            podeb_read_settings();
            // The VAT line has to be on file before the posting reads the batch. It takes 20 per
            // cent of -10 and -20 together, which is -6.
            podeb_batch_vat("0007", "S1      ", "Q00042");
            podbhd_row h{};
            char key[8] = "0007";
            ARead(FileOpen(PODBHD_FILE, 4), DBI_EQUAL, key, 1, 1, &h, sizeof h);
            EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), -1);
        },
        "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The VAT line of both orders' goods (-6) goes with the last note.
    std::vector<std::string> keys;
    std::vector<double> totals, vat;
    for (const plinv_row& row : all_rows<plinv_row>("pl/plinv.m")) {
        keys.push_back(text(row.document_key, 29));
        totals.push_back(static_cast<double>(row.total_value));
        vat.push_back(static_cast<double>(row.vat_base));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"PI0016S1      DB0042-1  /001", "PI0016S1      DB0042-2  /001"}));
    // The first note keeps its -10, and the last holds goods of -20 and VAT of -6, together -26.
    // The VAT column shows the same split as 0 and -6.
    EXPECT_EQ(totals, (std::vector<double>{-10, -26}));
    EXPECT_EQ(vat, (std::vector<double>{0, -6}));
}

TEST_F(DebitNotes, TheLedgerBatchWrapsAndPassesNumbersInUse) {
    struct wrap_case {
        const char* last;
        bool first_in_use;
        const char* batch;
    };
    // After 9999 the count goes on at 0001 and not at 0000. When 0001 is already in the ledger the
    // next number, 0002, is taken, and the counter is left at the number actually used.
    for (const wrap_case& c : std::vector<wrap_case>{{"9999", false, "0001"}, {"9999", true, "0002"}}) {
        SCOPED_TRACE(c.batch);
        SetUp();
        set_key("PLLASTINV", c.last);
        if (c.first_in_use) {
            plinv_row held{};
            // The row belongs to another supplier, S9. The batch number still counts as in use,
            // because the search goes by the number and not by the supplier.
            field_set(held.document_key, "PI0001S9      X         /001");
            put_row("pl/plinv.m", held);
        }
        header("0007");
        debit_line("0007", 1, "000125", -10);
        const child_result r = in_process(
            [] {
                podeb_read_settings();
                podbhd_row h{};
                char key[8] = "0007";
                ARead(FileOpen(PODBHD_FILE, 4), DBI_EQUAL, key, 1, 1, &h, sizeof h);
                EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), -1);
            },
            "ENTER\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(key_value("PLLASTINV"), c.batch) << r.transcript;
        EXPECT_EQ(text(all_rows<podbhd_row>("po/podbhd.m").at(0).plbatch, 8), c.batch);
    }
}

TEST_F(DebitNotes, AMissingCounterStopsThePostingWithNothingWritten) {
    for (const char* missing : {"PLLASTINV", "POLASTDBN"}) {
        SCOPED_TRACE(missing);
        SetUp();
        // A null value removes the setting, so the counter is missing and not merely blank. The
        // SetUp call above brings it back for the next case.
        set_key(missing, nullptr);
        header("0007");
        debit_line("0007", 1, "000125", -10);
        const child_result r = in_process(
            [] {
                podeb_read_settings();
                // The caller opens the transaction. Posting only reports its failure with 0, and
                // the abort below is what takes back the rows and counters it may have written by
                // then.
                dbi_transaction posting;
                podbhd_row h{};
                char key[8] = "0007";
                ARead(FileOpen(PODBHD_FILE, 4), DBI_EQUAL, key, 1, 1, &h, sizeof h);
                EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), 0);
                posting.abort();
            },
            "ENTER\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("syskey_not_found"), std::string::npos) << r.transcript;
        EXPECT_TRUE(all_rows<plinv_row>("pl/plinv.m").empty());
        EXPECT_EQ(all_rows<podbhd_row>("po/podbhd.m").at(0).posted_status[0], 'A');
        // The counter that does exist must also be unchanged, whichever of the two was missing:
        // POLASTDBN still 0042, or PLLASTINV still 0015.
        EXPECT_EQ(key_value(missing == std::string("PLLASTINV") ? "POLASTDBN" : "PLLASTINV"),
                  missing == std::string("PLLASTINV") ? "0042" : "0015");
    }
}

TEST_F(DebitNotes, APostingWhoseHeaderCannotBeWrittenLeavesNothing) {
    // The batch's header is not on file: its rewrite fails after the
    // ledger rows and the counters were written.
    debit_line("0007", 1, "000125", -10);
    const child_result r = in_process(
        [] {
            podeb_read_settings();
            dbi_transaction posting;
            podbhd_row h{};
            // The header is filled in memory because there is none to read. Posting can then work
            // through the lines and fails only when it comes to rewrite the header.
            field_set(h.batch, "0007");
            field_set(h.posted_status, "A");
            EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), 0);
            posting.abort();
        },
        "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The clerk must not be told of a complete posting that was then taken back.
    EXPECT_EQ(r.transcript.find("posting_complete"), std::string::npos) << r.transcript;
    EXPECT_TRUE(all_rows<plinv_row>("pl/plinv.m").empty());
    EXPECT_EQ(key_value("PLLASTINV"), "0015");
    EXPECT_EQ(key_value("POLASTDBN"), "0042");
}

TEST_F(DebitNotes, AWrappedDebitNumberPassesANumberAlreadyUsed) {
    set_key("POLASTDBN", "9999");
    plinv_row used{};
    // The used number sits in an older ledger batch, 0003, and not in the one about to be written.
    // Note numbers therefore have to be looked for across batches.
    field_set(used.document_key, "PI0003S1      DB9999-1  /001");
    put_row("pl/plinv.m", used);
    header("0007");
    debit_line("0007", 1, "000125", -10);
    const child_result r = in_process(
        [] {
            podeb_read_settings();
            podbhd_row h{};
            char key[8] = "0007";
            ARead(FileOpen(PODBHD_FILE, 4), DBI_EQUAL, key, 1, 1, &h, sizeof h);
            EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), -1);
        },
        "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    bool found = false;
    // The table also holds the row put there beforehand, so the new row is searched for by key
    // instead of by position. DB9999 is passed over, the count wraps to DB0001, and the counter
    // moves on to 0002.
    for (const plinv_row& row : all_rows<plinv_row>("pl/plinv.m"))
        found = found || text(row.document_key, 29) == "PI0016S1      DB0001-1  /001";
    EXPECT_TRUE(found);
    EXPECT_EQ(key_value("POLASTDBN"), "0002");
}

// ---------------------------------------------------------------- print

TEST_F(DebitNotes, ThePrintShowsOneSectionPerOrderAndTheReturnAddress) {
    struct print_case {
        const char* name;
        const char* delivery;
        const char* address;
    };
    // The same batch is printed with and without a delivery address on the order. Without one the
    // goods are shown as going back to the supplier address held on the order.
    for (const print_case& c : std::vector<print_case>{{"delivery", "Our warehouse", "Our warehouse"},
                                                       {"no_delivery", "", "Order supplier address"}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        order("000125", c.delivery);
        header("0007");
        debit_line("0007", 1, "000125", -10);
        debit_line("0007", 2, "000125", -20);
        debit_line("0007", 3, "000125", 0, " ", "  ", 1, 'C');
        // The batch is printed without being posted first, so its header still has status "A" and
        // the note says UNPOSTED. No key script is needed.
        const child_result r = in_process([] {
            const app_context_scope app("po", "po_debit_generation", 0);
            podeb_read_settings();
            podeb_print_batch("0007");
        });
        ASSERT_EQ(r.status, 0);
        const std::string note = newest_spool_text();
        size_t sections = 0;
        // Each search starts one character after the last hit, so the loop moves forward and ends.
        // Three lines of one order, a comment among them, must share a single section.
        for (size_t at = note.find("Return to:"); at != std::string::npos; at = note.find("Return to:", at + 1))
            ++sections;
        EXPECT_EQ(sections, 1u) << note;
        EXPECT_NE(note.find(c.address), std::string::npos) << note;
        EXPECT_NE(note.find("UNPOSTED"), std::string::npos) << note;
    }
}

// ---------------------------------------------------------------- editor

TEST_F(DebitNotes, AnAddedServiceLineCarriesOneAndANegativeValue) {
    order("000125");
    order_line("000125", 1);
    header("0007");
    debit_line("0007", 1, "000125", -10);
    debit_line("0007", 4, "000125", -10);
    // Positive and zero refused, then a negative value taken.
    const child_result r = in_process(
        [] {
            const app_context_scope app("po", "po_debit_generation", 0);
            podeb_read_settings();
            podbdet_row current{};
            char key[32] = "0007S1      Q00042000001";
            ARead(FileOpen(PODBDET_FILE, 2), DBI_EQUAL, key, 1, 0, &current, sizeof current);
            // The added line is written inside the caller's transaction, so it stays on file only
            // because of the commit that follows.
            dbi_transaction adding;
            EXPECT_TRUE(podeb_add_service_line(current));
            adding.commit();
        },
        "=CARRIAGE\nENTER\n=5\nF9\nENTER\n=0\nF9\nENTER\n=-7.5\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("value_must_be_neg"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("must_enter_value"), std::string::npos) << r.transcript;
    const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
    ASSERT_EQ(lines.size(), 3u) << r.transcript;
    const podbdet_row& added = lines.back();
    // Numbered on from the highest line of the receipt.
    EXPECT_EQ(std::string(added.receipt_line, 6), "000005");
    EXPECT_EQ(added.line_origin[0], 'A');
    EXPECT_EQ(added.line_type[0], 'S');
    EXPECT_EQ(static_cast<double>(added.debit_qty), 1);
    EXPECT_EQ(static_cast<double>(added.foreign_value), -7.5);
}

TEST_F(DebitNotes, TheLineCheckRefusesWhatTheRulesForbid) {
    struct check_case {
        const char* name;
        const char* rule;  // PODEBQTY
        const char* cost_entry;  // PODEBCOST
        // The figures in order are the quantity keyed, the one on file, the one generated, the one
        // returned and the cost. Under INVOICED the test adds the first two and takes off the
        // third: 4 + 3 - 2 = 5 fits the five invoiced, while 5 + 3 - 2 = 6 goes beyond them. Under
        // RETURNED the keyed quantity is held against the returned one, so 3 against 2 is refused.
        double debit, stored, orig, returned, cost;
        const char* refusal;  // "" kept
    };
    // Five invoiced; the line holds 3 (generated with 2): the invoiced
    // check counts what the other debits hold beside the keyed quantity
    // less the one generated.
    const std::vector<check_case> cases = {
        {"invoiced_within", "INVOICED", "NO", 4, 3, 2, 9, -5, ""},
        {"invoiced_beyond", "INVOICED", "NO", 5, 3, 2, 9, -5, "inv_qty_exceeded"},
        {"nothing_debited", "RETURNED", "NO", 0, 1, 1, 2, -5, "debit_qty_invalid"},
        {"beyond_returned", "RETURNED", "NO", 3, 1, 1, 2, -5, "quantity_exceeded"},
        {"positive_cost", "RETURNED", "YES", 1, 1, 1, 2, 5, "invalid_cost"},
        {"negative_cost", "RETURNED", "YES", 1, 1, 1, 2, -5, ""},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_key("PODEBQTY", c.rule);
        set_key("PODEBCOST", c.cost_entry);
        order("000125");
        order_line("000125", 1, 5);
        debit_line("0007", 1, "000125", -10);
        podbdet_row stored = all_rows<podbdet_row>("po/podbdet.m").at(0);
        // The stored quantity goes back to file because the check reads what debits already hold
        // there. The keyed values exist only in the copy passed to podeb_check_line, as they would
        // while a clerk is typing.
        stored.debit_qty = c.stored;
        put_row("po/podbdet.m", stored);
        const child_result r = in_process(
            [c] {
                podeb_read_settings();
                podbdet_row line = all_rows<podbdet_row>("po/podbdet.m").at(0);
                line.debit_qty = c.debit;
                line.orig_debit_qty = c.orig;
                line.return_qty = c.returned;
                line.foreign_cost = c.cost;
                // An empty refusal makes the right-hand side true, so the check has to accept the
                // line. Otherwise it has to refuse it, and the message is looked for below.
                EXPECT_EQ(podeb_check_line(line), !*c.refusal);
            },
            "ENTER\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        if (*c.refusal) { EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.refusal), std::string::npos) << r.transcript; }
        if (!*c.refusal) { EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript; }
    }
}

}  // namespace

namespace {

// Coding of order lines and of debit lines shares one table. Picking the keys that start with "T"
// leaves out the order line's own row, which order_line writes in most of these tests.
std::vector<ponlcode_row> debit_coding() {
    std::vector<ponlcode_row> out;
    for (const ponlcode_row& c : all_rows<ponlcode_row>("po/ponlcode.m"))
        if (c.coding_key[0] == 'T') out.push_back(c);
    return out;
}

TEST_F(DebitNotes, ACommentLineGetsNoCodingAndRefusesIt) {
    order("000125");
    order_line("000125", 1);
    header("0007");
    debit_line("0007", 1, "000125", -10);
    // F8 adds a comment line (the second choice); F4 on it is refused.
    const child_result r = in_process(
        [] {
            const app_context_scope app("po", "po_debit_generation", 0);
            podeb_read_settings();
            // The editor is opened directly on a batch already on file, so the script starts in
            // its list of lines. After the comment is added, DOWN moves onto it, F4 asks for its
            // coding, ENTER closes the refusal and F1 leaves.
            podeb_edit_batch("Q00042", "0007", "S1      ");
        },
        "F8\nDOWN\nF9\n=Sent back by carrier\nF9\nDOWN\nF4\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("no_comment_gl"), std::string::npos) << r.transcript;
    const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
    ASSERT_EQ(lines.size(), 2u) << r.transcript;
    EXPECT_EQ(lines[1].line_type[0], 'C');
    EXPECT_EQ(lines[1].line_origin[0], 'A');
    EXPECT_EQ(text(lines[1].comment, sizeof lines[1].comment), "Sent back by carrier");
    // Only the generated line has coding.
    const std::vector<ponlcode_row> coding = debit_coding();
    ASSERT_EQ(coding.size(), 1u);
    // The line number starts at position 11 of the key, after "T", four characters of batch and
    // six of receipt.
    EXPECT_EQ(std::string(coding[0].coding_key + 11, 6), "000001");
}

TEST_F(DebitNotes, AnAbandonedCodingScreenPutsTheCodingBack) {
    set_key("PODEBQTY", "RETURNED");
    order("000125");
    order_line("000125", 1);
    header("0007");
    debit_line("0007", 1, "000125", -10);
    {
        // The line is made consistent before it is amended: two returned, two debited at -5, which
        // matches the value of -10 and the coding that debit_line wrote.
        podbdet_row l = all_rows<podbdet_row>("po/podbdet.m").at(0);
        l.return_qty = 2;
        l.debit_qty = 2;
        l.foreign_cost = -5;
        put_row("po/podbdet.m", l);
    }
    // One of the two: the value halves while the coding screen is up; it
    // is left with F1, the amendment then too.
    const child_result r = in_process(
        [] {
            const app_context_scope app("po", "po_debit_generation", 0);
            podeb_read_settings();
            podbdet_row line = all_rows<podbdet_row>("po/podbdet.m").at(0);
            podeb_amend_line(line);
        },
        "=1\nF4\nF1\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<ponlcode_row> coding = debit_coding();
    ASSERT_EQ(coding.size(), 1u) << r.transcript;
    // The amount has to be back at the full -10. The check after it, that the screen showed -5.00
    // for one at -5, proves that the value had really changed in between and was not simply left
    // alone.
    EXPECT_EQ(coding[0].value, -10) << r.transcript;
    // The coding screen was shown the halved value.
    EXPECT_NE(r.transcript.find("line_value = \"-5.00\""), std::string::npos) << r.transcript;
    EXPECT_EQ(static_cast<double>(all_rows<podbdet_row>("po/podbdet.m").at(0).debit_qty), 2);
}

// ---------------------------------------------------------------- rate records

// The supplier's currency, with today's rate of the purchase ledger's
// yearly rates: 1.16 euros the pound.
void euro_supplier() {
    for (const char* t : {"ce/cencur.m", "ce/cencure.m", "ce/cerate.m"}) clear_table(t);
    currency_test::write_classic("t1");
    // Rates are kept in memory once read, so the cache is emptied after the tables change.
    // Otherwise rates from an earlier test could still be used.
    curr_cache_clear();
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"BASECURR", "GBP"}, {"PLCURRTYPE", "YR"}, {"PLYEAR", "24"}, {"PLPERIOD", "03"}})
        set_key(k, v);
    // The supplier from SetUp has no currency, so it is replaced by one in euros. This function
    // therefore has to run after SetUp, and again after each further call of it.
    clear_table("pl/plsupp.m");
    plsupp_row s{};
    field_set(s.supplier, "S1");
    field_set(s.name, "Supplier one");
    field_set(s.alpha, "SUPP1");
    field_set(s.currency, "EUR");
    put_row("pl/plsupp.m", s);
}

// Such a column is a run of 8-byte doubles kept as characters, and slot n starts at byte 8 * n, so
// slot 2 takes bytes 16 to 23. Copying the bytes avoids reading a double from an address that may
// not be aligned for one.
double slot_double(const char* column, int n) {
    double v = 0;
    std::memcpy(&v, column + 8 * n, 8);
    return v;
}

TEST_F(DebitNotes, WithRateRecordsALineKeepsItsRatesAndConvertsThroughThem) {
    // DA0659 brings in the rate records, one beside each debit line and one beside each ledger
    // row. The tests without it find the rate on the line itself.
    install_projects({"DA0615", "DA0659"});
    euro_supplier();
    euro_order();
    // Two returned at 5.80 euros, received at 5 pounds.
    receipt_line("Q00042", 1, "000125", 1, 10, 2, 5, 5.8);
    const child_result r = generate("Q00042", "=CONFIRM\nF9\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;

    const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
    ASSERT_EQ(lines.size(), 1u) << r.transcript;
    // Two at 5.80 euros make -11.6, and two at 5 pounds make -10. The record ties them together
    // with "*" and 1.16: 10 times 1.16 is 11.6.
    EXPECT_DOUBLE_EQ(static_cast<double>(lines[0].foreign_value), -11.6);
    EXPECT_DOUBLE_EQ(static_cast<double>(lines[0].local_value), -10);
    const std::vector<podbdete_row> rates = all_rows<podbdete_row>("po/podbdete.m");
    ASSERT_EQ(rates.size(), 1u) << r.transcript;
    // The rate record is found by the line's own 24-character key, so the two have to be equal to
    // the last character.
    EXPECT_EQ(std::string(rates[0].base_key, 24), std::string(lines[0].batch, 24));
    EXPECT_DOUBLE_EQ(rates[0].exrate1, 1.16);
    EXPECT_EQ(text(rates[0].exop1, 2), "*");

    // The coding's base value comes back through the rate record.
    const std::vector<plinv_row> ledger = all_rows<plinv_row>("pl/plinv.m");
    ASSERT_EQ(ledger.size(), 1u) << r.transcript;
    EXPECT_DOUBLE_EQ(static_cast<double>(ledger[0].value_1), -11.6);
    // The way back divides: -11.6 by 1.16 is -10. The ledger row has to agree with the line,
    // although its amount comes from the coding.
    EXPECT_DOUBLE_EQ(static_cast<double>(ledger[0].base_value_1), -10);
    const std::vector<plinve_row> ledger_rates = all_rows<plinve_row>("pl/plinve.m");
    ASSERT_EQ(ledger_rates.size(), 1u) << r.transcript;
    EXPECT_EQ(text(ledger_rates[0].base_key, 30), text(ledger[0].document_key, 29));
    EXPECT_DOUBLE_EQ(ledger_rates[0].exrate1, 1.16);
    EXPECT_EQ(text(ledger_rates[0].exop1, 2), "*");
    // The note shows the rate of the record.
    const std::string note = newest_spool_text();
    EXPECT_NE(note.find("1.16"), std::string::npos) << note;
}

// Without rate records an added service line of a foreign order takes the
// purchase ledger's rate of today, not the rate of the line it was added
// beside; without a rate nothing is added.
TEST_F(DebitNotes, AnAddedServiceLineOfAForeignOrderTakesTheLedgersRate) {
    struct rate_case {
        const char* name;
        const char* op;  // of the ledger's pair, "" for no rate at all
        // A pair that multiplies stores 0.8, which the line holds the other way round as 1 / 0.8 =
        // 1.25. A pair that divides stores 1.25 and the line takes it as it is. Either way -7.5 /
        // 1.25 gives a local value of -6, where the neighbouring line's rate of 2 would give
        // -3.75.
        double stored, line_rate, local;
    };
    const std::vector<rate_case> cases = {
        {"multiply", "*", 0.8, 1.25, -6},
        {"divide", "/", 1.25, 1.25, -6},
        {"no_rate", "", 0, 0, 0},
    };
    for (const rate_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        euro_supplier();
        if (*c.op) {
            const std::string key = currency_test::def_key("GBP", 24, "EUR", "YR");
            currency_rec definition{};
            std::memcpy(&definition, key.data(), 10);
            field_set(definition.operator_, c.op);
            field_set(definition.frequency, "Y");
            currency_test::write_row("t1", "cencur.m", &definition, sizeof definition);
            cerate_row rate{};
            // The key is written over the start of the row as two parts of ten characters, the
            // second blank. The size of 21 allows for these 20 and a terminator, which lands in
            // the byte after them. The rate is set only afterwards.
            std::snprintf(reinterpret_cast<char*>(&rate), 21, "%-10.10s%-10.10s", key.c_str(), "");
            rate.rate = c.stored;
            currency_test::write_row("t1", "cerate.m", &rate, sizeof rate);
            // euro_supplier emptied the cache before these rows were written, so it is emptied
            // once more for the new rate to be seen.
            curr_cache_clear();
        }
        euro_order();
        header("0007");
        // The line beside it was taken at 2.
        debit_line("0007", 1, "000125", -10, "G", "1", 2, 'P', "EUR");
        const child_result r = in_process(
            [] {
                const app_context_scope app("po", "po_debit_generation", 0);
                podeb_read_settings();
                podbdet_row current = all_rows<podbdet_row>("po/podbdet.m").at(0);
                dbi_transaction adding;
                // The result is not checked here because it differs by case. The rows on file and
                // the message tell whether a line was added.
                podeb_add_service_line(current);
                adding.commit();
            },
            *c.op ? "=CARRIAGE\nENTER\n=-7.5\nF9\n" : "ENTER\n");
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::vector<podbdet_row> lines = all_rows<podbdet_row>("po/podbdet.m");
        if (!*c.op) {
            EXPECT_NE(r.transcript.find("rate_missing"), std::string::npos) << r.transcript;
            EXPECT_EQ(lines.size(), 1u);
            continue;
        }
        ASSERT_EQ(lines.size(), 2u) << r.transcript;
        EXPECT_DOUBLE_EQ(static_cast<double>(lines[1].rate), c.line_rate);
        EXPECT_DOUBLE_EQ(static_cast<double>(lines[1].foreign_value), -7.5);
        EXPECT_DOUBLE_EQ(static_cast<double>(lines[1].local_value), c.local);
    }
}

TEST_F(DebitNotes, LinesOfOneOrderAtTwoRateRecordsAreTwoNotes) {
    install_projects({"DA0615", "DA0659"});
    euro_supplier();
    order("000125");
    header("0007");
    // Both lines have the same order, currency, value and line rate. Only the rates in their
    // records differ, so the split into two notes can come from nothing else.
    const double direct[] = {1.16, 1.25};
    for (int seq = 1; seq <= 2; ++seq) {
        debit_line("0007", seq, "000125", -11.6);
        podbdete_row x{};
        char key[32];
        // The key has to repeat the one debit_line built for the same sequence, or the record
        // would not belong to its line.
        std::snprintf(key, sizeof key, "%-4.4s%-8.8sQ00042%06d", "0007", "S1", seq);
        field_set(x.base_key, key);
        x.exrate1 = direct[seq - 1];
        field_set(x.exop1, "*");
        put_row("po/podbdete.m", x);
    }
    const child_result r = in_process(
        [] {
            podeb_read_settings();
            podbhd_row h{};
            char key[8] = "0007";
            ARead(FileOpen(PODBHD_FILE, 4), DBI_EQUAL, key, 1, 1, &h, sizeof h);
            EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), -1);
        },
        "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    std::vector<std::string> keys;
    for (const plinv_row& row : all_rows<plinv_row>("pl/plinv.m")) keys.push_back(text(row.document_key, 29));
    EXPECT_EQ(keys, (std::vector<std::string>{"PI0016S1      DB0042-1  /001", "PI0016S1      DB0042-2  /001"}));
    std::vector<double> kept;
    for (const plinve_row& row : all_rows<plinve_row>("pl/plinve.m")) kept.push_back(row.exrate1);
    // Each note keeps the rate of its own line, in the order of the notes.
    EXPECT_EQ(kept, (std::vector<double>{1.16, 1.25}));
}

TEST_F(DebitNotes, ARateChangedOnTheRateScreenMovesTheBaseAmountsAndTheCoding) {
    install_projects({"DA0615", "DA0659"});
    euro_supplier();
    order("000125");
    debit_line("0007", 1, "000125", -11.6, "G", "1", 1, 'P', "EUR");
    podbdete_row x{};
    char key[32];
    std::snprintf(key, sizeof key, "%-4.4s%-8.8sQ00042%06d", "0007", "S1", 1);
    field_set(x.base_key, key);
    x.exrate1 = 1.16;
    field_set(x.exop1, "*");
    put_row("po/podbdete.m", x);
    const child_result r = in_process(
        [] {
            const app_context_scope app("po", "po_debit_generation", 0);
            podeb_read_settings();
            podbdet_row line = all_rows<podbdet_row>("po/podbdet.m").at(0);
            // The line is passed as read from file, and the test then reads line, rate record and
            // coding afresh, so what counts is what was stored and not what the local copy holds.
            podeb_line_rate(line);
        },
        "=1.250\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM exchange_rates"), std::string::npos) << r.transcript;
    EXPECT_DOUBLE_EQ(all_rows<podbdete_row>("po/podbdete.m").at(0).exrate1, 1.25);
    const podbdet_row line = all_rows<podbdet_row>("po/podbdet.m").at(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(line.foreign_value), -11.6);
    // The foreign value stays at -11.6 and the base value follows the new rate: -11.6 / 1.25 =
    // -9.28. The line had been written at rate 1, with a base value of -11.6.
    EXPECT_DOUBLE_EQ(static_cast<double>(line.local_value), -9.28);
    std::vector<double> base;
    for (const ponlcode_row& c : all_rows<ponlcode_row>("po/ponlcode.m"))
        if (c.coding_key[0] == 'T') base.push_back(c.base_value);
    EXPECT_EQ(base, std::vector<double>{-9.28});
}

TEST_F(DebitNotes, AKeyedRateMovesTheBaseAmountsAndTheCodingWithIt) {
    order("000125");
    debit_line("0007", 1, "000125", -11.6, "G", "1", 1, 'P', "EUR");
    const child_result r = in_process(
        [] {
            const app_context_scope app("po", "po_debit_generation", 0);
            podeb_read_settings();
            podbdet_row line = all_rows<podbdet_row>("po/podbdet.m").at(0);
            podeb_line_rate(line);
        },
        "=2\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // Without rate records a different screen appears, on which the clerk keys the line's single
    // rate. This is an ASSERT because the figures below mean nothing if that screen was not
    // reached.
    ASSERT_NE(r.transcript.find("po_debit_currency"), std::string::npos) << r.transcript;
    const podbdet_row line = all_rows<podbdet_row>("po/podbdet.m").at(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(line.rate), 2) << r.transcript;
    // At the keyed rate of 2 the base value becomes -11.6 / 2 = -5.8.
    EXPECT_DOUBLE_EQ(static_cast<double>(line.local_value), -5.8);
    // The posting takes the coding's base values: they follow the rate.
    std::vector<double> base;
    for (const ponlcode_row& c : all_rows<ponlcode_row>("po/ponlcode.m"))
        if (c.coding_key[0] == 'T') base.push_back(c.base_value);
    EXPECT_EQ(base, std::vector<double>{-5.8});
}

// ---------------------------------------------------------------- non-recoverable VAT

TEST_F(DebitNotes, NonRecoverableVatMovesBetweenTheCodesAccountsInTheLedger) {
    install_projects({"DA0615", "DA0370"});
    header("0007");
    debit_line("0007", 1, "000125", -100);
    // The VAT line of the goods: 20 of VAT, half of it not recoverable.
    podbdet_row vat{};
    char key[48];
    std::snprintf(key, sizeof key, "%-4.4s%-8.8sQ00042%06d", "0007", "S1", 2);
    std::memcpy(vat.batch, key, 24);
    field_set(vat.line_origin, "A");
    field_set(vat.line_type, "S");
    field_set(vat.vat_class, "V");
    field_set(vat.vat_code, "1");
    // The two accounts between which the share that cannot be recovered is moved: 5500 is debited
    // and 2210 credited. They are held on the VAT line itself, apart from the account 2200 in its
    // coding.
    field_set(vat.debit_account, "5500");
    field_set(vat.credit_account, "2210");
    vat.rate = 1;
    vat.currency_dp = 2;
    vat.debit_qty = 1;
    // Of the VAT of 20 on goods of 100, the line's own value holds the recoverable 10 and
    // non_recov_value the other 10, both negative because this is a debit note.
    vat.foreign_cost = vat.foreign_value = vat.local_cost = vat.local_value = -10;
    vat.non_recov_value = -10;
    put_row("po/podbdet.m", vat);
    ponlcode_row c{};
    // The key is built once and used for the coding row and for the row with its share, so the two
    // are certain to match.
    std::snprintf(key, sizeof key, "T%-4.4sQ00042%06d      000000", "0007", 2);
    field_set(c.coding_key, key);
    field_set(c.account, "2200");
    c.value = c.base_value = -10;
    put_row("po/ponlcode.m", c);
    ponlcodg_row nr{};
    field_set(nr.base_key, key);
    nr.non_recov_vat = -10;
    put_row("po/ponlcodg.m", nr);

    const child_result r = in_process(
        [] {
            podeb_read_settings();
            podbhd_row h{};
            char batch[8] = "0007";
            ARead(FileOpen(PODBHD_FILE, 4), DBI_EQUAL, batch, 1, 1, &h, sizeof h);
            EXPECT_EQ(podeb_post_batch(h, "15/06/24", "15/06/24"), -1);
        },
        "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<plinv_row> ledger = all_rows<plinv_row>("pl/plinv.m");
    ASSERT_EQ(ledger.size(), 1u) << r.transcript;
    const plinv_row& row = ledger[0];
    // Goods, VAT, then the credit and the debit of the share.
    EXPECT_EQ(text(row.account_1, 17), "5000");
    EXPECT_EQ(text(row.account_2, 17), "2200");
    EXPECT_EQ(text(row.account_3, 17), "2210");
    EXPECT_EQ(text(row.account_4, 17), "5500");
    // The credit and the debit of the share are entered as 10 and -10. They cancel out, so the
    // move between accounts leaves the document's total alone.
    EXPECT_DOUBLE_EQ(static_cast<double>(row.value_3), 10);
    EXPECT_DOUBLE_EQ(static_cast<double>(row.base_value_3), 10);
    EXPECT_DOUBLE_EQ(static_cast<double>(row.value_4), -10);
    EXPECT_DOUBLE_EQ(static_cast<double>(row.base_value_4), -10);
    const std::vector<plinvg_row> shares = all_rows<plinvg_row>("pl/plinvg.m");
    ASSERT_EQ(shares.size(), 1u) << r.transcript;
    // Slots follow the account columns of the ledger row: goods, VAT, credit and debit. Goods have
    // no share and stay 0. The amounts in the local column carry the opposite sign to those in the
    // transaction column.
    const double trans[] = {0, -10, -10, 10}, local[] = {0, 10, 10, -10};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_DOUBLE_EQ(slot_double(shares[0].non_rec_vat_trans, n), trans[n]);
        EXPECT_DOUBLE_EQ(slot_double(shares[0].non_rec_vat_loc, n), local[n]);
    }
}

// ---------------------------------------------------------------- run on its own

TEST_F(DebitNotes, RunOnItsOwnTheScreenShowsThePurchasePeriod) {
    // The screen shows the purchase period, so both settings are given values; SetUp does not
    // write them. Blank transaction and date mean that no goods receipt has handed the run over.
    // It goes through in_child because F1 ends the program here.
    set_key("POPERIOD", "03");
    set_key("POYEAR", "24");
    // F1 on the run's own screen ends the program.
    const child_result r = in_child([] { podeb_generate("", ""); }, "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Period "), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Supplier debit notes"), std::string::npos) << r.transcript;
}

}  // namespace
