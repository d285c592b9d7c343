// The serial number enquiry run as a clerk runs it (vestras
// st_new_serial_enq and sc_new_serial_enq under a script) over the queue
// layers of a serial-tracked product: the count and the pages, the
// despatch and batch windows, the held status, the text search, and the
// product prompt's refusals.
#include "stock/serial_enquiry/serial_enquiry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "stock/stock_maint/stock_maint_test_support.h"
#include "tables/extensions_stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// A serial unit of the product in the queue of dir ("st" or "sc").
stque_row unit(const char* warehouse, const char* product, int sequence, const char* serial, double qty) {
    stque_row q{};
    std::snprintf(q.stock_key, sizeof q.stock_key + 1, "%-2.2s%-20.20s", warehouse, product);
    std::snprintf(q.sequence, sizeof q.sequence, "%06d", sequence);
    std::snprintf(q.product, sizeof q.product, "%s", product);
    std::snprintf(q.serial_number, sizeof q.serial_number, "%s", serial);
    std::snprintf(q.batch_number, sizeof q.batch_number, "B%03d", sequence);
    std::snprintf(q.receipt_date, sizeof q.receipt_date, "02/01/24");
    q.quantity = qty;
    q.free_quantity = qty;
    q.unit_cost = 12.5;
    return q;
}

struct serial_company : stkcr_company {
    explicit serial_company(bool postgres = false) : stkcr_company(postgres) {
        set_key("STVALDEC", "2");
        add_stock("01", "SER1", [](stock_row& s, stock_x&) {
            s.serial_numbered[0] = 'S';
            std::snprintf(s.long_description, sizeof s.long_description, "Serial tracked drill");
            s.units = 25;
        });
        add_stock("01", "PLAIN");
    }
    // Units SN001.. of SER1, the given ones despatched (quantity 0).
    void units(int n, std::initializer_list<int> despatched = {}, const char* dir = "st") const {
        for (int i = 1; i <= n; ++i) {
            char serial[16];
            std::snprintf(serial, sizeof serial, "SN%03d", i);
            double qty = 1;
            for (int d : despatched)
                if (d == i) qty = 0;
            stque_row q = unit("01", "SER1", i, serial, qty);
            put_row((std::string(dir) + "/" + (std::string(dir) == "st" ? "stque.m" : "scque.m")).c_str(), &q,
                    sizeof q);
        }
    }
};

// The pages of the list and the reads by a product code run on both back
// ends.
class SerialEnquiryOn : public stkcr_backend_test {};
STKCR_BACKEND_TESTS(SerialEnquiryOn);

// The product prompt: warehouse 01, product SER1, accepted.
const std::string CHOOSE_SER1 = "=01\nTAB\n=SER1\nF9\n";

TEST_P(SerialEnquiryOn, PagesOfTwentyFiveSerials) {
    serial_company co(pg());
    co.units(25);
    // Next page twice (page 3 holds five), once more past the end, back
    // to the first page and once more before it.
    const stkcr_run r =
        co.run_entry("st_new_serial_enq", {}, CHOOSE_SER1 + "F6\nF6\nF6\nENTER\nF3\nF7\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Serial tracked drill"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("num_serials = \"25  \""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("pages = \"3  \""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("SN025"), std::string::npos);
    EXPECT_NE(r.transcript.find("last_page"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("first_page"), std::string::npos) << r.transcript;
    // The third page shows SN021 to SN025 and nothing of the page before.
    const size_t third = r.transcript.find("page = \"  3\"");
    ASSERT_NE(third, std::string::npos) << r.transcript;
    const std::string page3 = r.transcript.substr(third, r.transcript.find("POPUP last_page") - third);
    EXPECT_NE(page3.find("serial_no[5] = \"SN025\""), std::string::npos) << page3;
    EXPECT_EQ(page3.find("serial_no[6]"), std::string::npos) << page3;
}

TEST(SerialEnquiry, DespatchedUnitsShowTheirMemoAndUnitsInStockDoNot) {
    serial_company co;
    co.units(3, {2, 3});
    // SN002 went to a customer, SN003 was scrapped.
    stmem_row m{};
    const stque_row two = unit("01", "SER1", 2, "SN002", 0);
    std::memcpy(m.layer_key, two.stock_key, 28);
    std::snprintf(m.memo_number, sizeof m.memo_number, "000001");
    std::snprintf(m.account, sizeof m.account, "C001");
    std::snprintf(m.document_number, sizeof m.document_number, "000123");
    std::snprintf(m.movement_date, sizeof m.movement_date, "10/01/24");
    std::snprintf(m.serial_number, sizeof m.serial_number, "SN002");
    co.put_row("st/stmem.m", &m, sizeof m);
    const stque_row three = unit("01", "SER1", 3, "SN003", 0);
    std::memcpy(m.layer_key, three.stock_key, 28);
    std::snprintf(m.document_number, sizeof m.document_number, "X00007");
    std::snprintf(m.serial_number, sizeof m.serial_number, "SN003");
    co.put_row("st/stmem.m", &m, sizeof m);
    // F4 on SN001 (in stock), on SN002 and on SN003.
    const stkcr_run r = co.run_entry("st_new_serial_enq", {},
                                     CHOOSE_SER1 + "F4\nENTER\nDOWN\nF4\nF9\nDOWN\nF4\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Despatched"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("not_despatched"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Despatch of the serial"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("C001"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("000123"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Scrapped"), std::string::npos) << r.transcript;
}

TEST(SerialEnquiry, BatchDetailsTellTheAllocation) {
    serial_company co;
    // SN001 allocated to line 3 of sales order 000042 (no free quantity),
    // SN002 free. The allocation stands on the columns after main (the
    // inspection page is left out under STINSPECT NONE).
    stque_row q = unit("01", "SER1", 1, "SN001", 1);
    q.free_quantity = 0;
    q.unit_cost_2 = 2.5;
    co.put_row("st/stque.m", &q, sizeof q);
    const stque_row free = unit("01", "SER1", 2, "SN002", 1);
    co.put_row("st/stque.m", &free, sizeof free);
    stalloc_row a{};
    std::memcpy(a.queue_key, q.stock_key, 28);
    std::snprintf(a.order_ref, sizeof a.order_ref, "S%-10.10s%-4.4s", "000042", "   3");
    a.alloc_qty = 1;
    co.put_row("st/stalloc.m", &a, sizeof a);
    const stkcr_run r = co.run_entry("st_new_serial_enq", {}, CHOOSE_SER1 + "F9\nF9\nDOWN\nF9\nF9\nF8\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Batch details"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("allocation[1] = \"Sales order 000042 line 3\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Allocated to sales order 000042 line 3"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Not allocated"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("10.00"), std::string::npos) << r.transcript;  // the material cost
}

// The batch details of a unit read as the clerk's words: its inspection
// date and its supplier each whole, a blank between them.
TEST(SerialEnquiry, BatchDetailsShowTheInspectionDateBesideTheSupplier) {
    serial_company co;
    stque_row q = unit("01", "SER1", 1, "SN001", 1);
    std::snprintf(q.passed, sizeof q.passed, "Y");
    std::snprintf(q.inspector, sizeof q.inspector, "JS");
    std::snprintf(q.inspection_date, sizeof q.inspection_date, "03/01/24");
    std::snprintf(q.source_reference, sizeof q.source_reference, "SUPP01");
    co.put_row("st/stque.m", &q, sizeof q);
    const stkcr_run r = co.run_entry("st_new_serial_enq", {}, CHOOSE_SER1 + "F9\nSCREEN\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    const size_t shot = r.transcript.find("SCREEN 80x24");
    ASSERT_NE(shot, std::string::npos) << r.transcript;
    const std::string screen = r.transcript.substr(shot, r.transcript.find("END SCREEN", shot) - shot);
    EXPECT_NE(screen.find("On 03/01/24 "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Supplier SUPP01"), std::string::npos) << screen;
}

TEST(SerialEnquiry, TheTextSearchLooksAfterTheCursorOnly) {
    serial_company co;
    co.units(25);
    // "SN02" from page 1 lands on SN020 of page 2 (its batch window shows
    // it); "sn020" matches nothing; a text only above the cursor is not
    // found.
    const stkcr_run r = co.run_entry(
        "st_new_serial_enq", {},
        CHOOSE_SER1 + "F2\n=SN02\nF9\nF9\nF9\nF2\n=sn020\nF9\nENTER\nF2\n=SN001\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("page = \"  2\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("serial = \"SN020\""), std::string::npos) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "not_found"), 2) << r.transcript;
}

TEST(SerialEnquiry, PromptRefusals) {
    serial_company co;
    {
        // A plain product, then SER1 without a unit, then a missing one.
        const stkcr_run r = co.run_entry("st_new_serial_enq", {},
                                         "=01\nTAB\n=PLAIN\nF9\nENTER\n=01\nTAB\n=SER1\nF9\nENTER\n=01\nTAB\n"
                                         "=NONE\nF9\nENTER\nF1\n");
        EXPECT_RAN(r);
        EXPECT_NE(r.transcript.find("not_serial"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("no_serials"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("not_stock"), std::string::npos) << r.transcript;
    }
    {
        // A blank key finds SER1, then the end of the stock records.
        co.units(1);
        const stkcr_run r = co.run_entry("st_new_serial_enq", {}, "F9\nF1\n=\nTAB\n=\nF9\nENTER\nF1\n");
        EXPECT_RAN(r);
        EXPECT_NE(r.transcript.find("Serial tracked drill"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("end_file"), std::string::npos) << r.transcript;
    }
    co.set_key("STLIFOFIFO", "NONE");
    const stkcr_run r = co.run_entry("st_new_serial_enq", {}, "ENTER\n");
    EXPECT_NE(r.transcript.find("not_lifofifo"), std::string::npos) << r.transcript;
}

TEST(SerialEnquiry, HeldUnitsWithoutAReasonShowHeld) {
    serial_company co;
    co.set_projects({"DA0545"});
    co.units(12);
    for (int seq : {2, 12}) {
        stquea_row h{};
        const stque_row q = unit("01", "SER1", seq, "", 1);
        std::memcpy(h.base_key, q.stock_key, 28);
        h.stock_held_flag[0] = 'y';
        co.put_row("st/stquea.m", &h, sizeof h);
    }
    // The held pages follow main, the inspection page and allocation page;
    // SN012 is reached with F6 and SN002 again with F7.
    const stkcr_run r = co.run_entry("st_new_serial_enq", {}, CHOOSE_SER1 + "F8\nF8\nF8\nF6\nF7\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_GE(count_of(r.transcript, "HELD"), 3) << r.transcript;
}

TEST(SerialEnquiry, TheSubcontractModeReadsOnlyItsOwnTables) {
    serial_company co;
    co.units(2, {}, "st");
    const stock_row record = *co.stock("01", "SER1");
    co.put_row("sc/scstock.m", &record, sizeof record);
    co.units(5, {}, "sc");
    const stkcr_run r = co.run_entry("sc_new_serial_enq", {}, CHOOSE_SER1 + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Subcontract serial number enquiry"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("num_serials = \"5   \""), std::string::npos) << r.transcript;
}

TEST(SerialEnquiry, TheProductSearchBrowsesTheSerialNumbers) {
    serial_company co;
    co.set_key("STSERENQ", "YES");
    co.units(3, {2});
    // A layer without a serial number is never shown.
    const stque_row blank = unit("01", "SER1", 9, "", 1);
    co.put_row("st/stque.m", &blank, sizeof blank);
    // F2 at the product prompt, the fourth search (the serials) from "SN";
    // F4 on SN001, which is in stock, F1 out of the browse and the program.
    const stkcr_run r =
        co.run_entry("st_new_serial_enq", {}, "=01\nTAB\n=SN\nF2\nDOWN\nDOWN\nDOWN\nF9\nF4\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    const size_t at = r.transcript.find("BROWSE \"Serial numbers\"");
    ASSERT_NE(at, std::string::npos) << r.transcript;
    const std::string page = r.transcript.substr(at, r.transcript.find("POPUP", at) - at);
    EXPECT_NE(page.find("SN001"), std::string::npos) << page;
    EXPECT_NE(page.find("Despatched"), std::string::npos) << page;
    EXPECT_EQ(count_of(page, " SN00"), 3) << page;
    EXPECT_NE(page.find(" 01  SER1"), std::string::npos) << page;
    EXPECT_NE(r.transcript.find("no_desp_details"), std::string::npos) << r.transcript;
}

TEST_P(SerialEnquiryOn, AProductCodeWithAQuoteListsExactlyItsUnits) {
    serial_company co(pg());
    for (const char* product : {"O'NEIL", "O"}) {
        co.add_stock("01", product, [](stock_row& s, stock_x&) { s.serial_numbered[0] = 'S'; });
        for (int i = 1; i <= (product[1] ? 3 : 2); ++i) {
            char serial[16];
            std::snprintf(serial, sizeof serial, "%s-%d", product[1] ? "Q" : "P", i);
            const stque_row q = unit("01", product, i, serial, 1);
            co.put_row("st/stque.m", &q, sizeof q);
        }
    }
    const stkcr_run r = co.run_entry("st_new_serial_enq", {}, "=01\nTAB\n=O'NEIL\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("num_serials = \"3   \""), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("P-1"), std::string::npos) << r.transcript;
}

}  // namespace
