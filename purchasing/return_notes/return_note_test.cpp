// The supplier return note of a receipt on the temporary company: what
// it prints of the returned lines, its total, and its pages, read back
// from the spool.
#include "purchasing/return_notes/return_note.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/common_browses.h"
#include "tables/goods_receipt.h"
#include "tables/purchase_contracts.h"
#include "tables/purchase_orders.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "extensions/purchasing_stock.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ReturnNote : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0615"});
        for (const char* t : {"po/porecp2.m", "po/pohead.m", "po/podet.m", "pl/plsupp.m", "st/stmem.m", "st/stque.m"})
            clear_table(t);
        set_key("STLIFOFIFO", "");
        set_key("POPRTPRICE", "YES");
        set_key("STVALDEC", "2");
        set_key("LOCALDEC", "2");
        set_key("STQTYDEC", "0");
        plsupp_row s{};
        field_set(s.supplier, "S1");
        field_set(s.name, "Supplier one");
        put_row("pl/plsupp.m", s);
        pohead_row h{};
        field_set(h.order_no, "000125");
        field_set(h.supplier_no, "S1");
        put_row("po/pohead.m", h);
    }

    // Receipt line seq of Q00042: received, returned at cost; its type.
    static void line(int seq, double received, double returned, double cost = 5, const char* type = "",
                     const char* unit = "EACH", const char* text = "Broken in transit", const char* movement = "") {
        porecp2_row r{};
        char key[16];
        std::snprintf(key, sizeof key, "Q00042%06d", seq);
        field_set(r.grn_key, key);
        char po[16];
        std::snprintf(po, sizeof po, "%-10.10s%4d", "000125", seq);
        field_set(r.po_line_key, po);
        field_set(r.supp_no, "S1");
        char stock[32];
        std::snprintf(stock, sizeof stock, "01P%-19d", seq);
        field_set(r.stock_key, stock);
        field_set(r.unit_code, unit);
        field_set(r.level_of_detail, type);
        field_set(r.return_text_1, text);
        r.qty_received = received;
        r.qty_returned = returned;
        r.foreign_cost = r.local_cost = cost;
        field_set(r.movement_ref, movement);
        put_row("po/porecp2.m", r);
    }

    static int print(std::string& note) {
        const std::string before = newest_spool_text();
        int pages = -1;
        const child_result r = in_process([&pages] { pages = poret_print_note("Q00042"); });
        EXPECT_EQ(r.status, 0) << r.transcript;
        note = newest_spool_text();
        if (note == before) note.clear();
        return pages;
    }
};

TEST_F(ReturnNote, AReceiptWithoutReturnsPrintsNothing) {
    line(1, 10, 0);
    std::string note;
    EXPECT_EQ(print(note), 0);
    EXPECT_TRUE(note.empty()) << note;
}

TEST_F(ReturnNote, TheTotalIsPrintedWrongOrNotAtAllByTheLines) {
    struct total_case {
        const char* name;
        const char* unit;
        const char* type;
        const char* price_key;
        bool total, wrong;
    };
    const std::vector<total_case> cases = {
        {"priced", "EACH", "", "YES", true, false},
        {"unpriced_unit", "*EACH", "", "YES", true, true},
        {"to_be_advised", "EACH", "T", "YES", false, false},
    };
    for (const total_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        set_key("POPRTPRICE", c.price_key);
        line(1, 10, 2, 5);
        line(2, 10, 1, 3, c.type, c.unit);
        std::string note;
        EXPECT_EQ(print(note), 1);
        // Two copies of one page each.
        EXPECT_EQ(count_of(note, "Supplier return note"), 2u) << note;
        EXPECT_EQ(count_of(note, "Broken in transit"), 4u) << note;
        EXPECT_EQ(count_of(note, "Total wrong"), c.wrong ? 2u : 0u) << note;
        const std::string total = c.wrong ? "10.00" : "13.00";
        EXPECT_EQ(note.find(total) != std::string::npos, c.total) << note;
        if (std::string(c.type) == "T") { EXPECT_NE(note.find("To be advised"), std::string::npos) << note; }
    }
}

// The note as the supplier reads it: every line within 80 columns, the
// company it is from at its head (POPRNT YES), each returned line with
// its quantities, price, value and reason under the item.
TEST_F(ReturnNote, TheNoteFitsItsPageUnderTheCompany) {
    set_key("POPRNT", "YES");
    set_key("COMPADDR1", "Vestra Returns Ltd");
    set_key("COMPADDR2", "3 Quay Side");
    line(1, 10, 2, 5, "", "EACH", "Broken in transit, the whole box crushed on one side");
    std::string note;
    EXPECT_EQ(print(note), 1);
    set_key("POPRNT", nullptr);
    set_key("COMPADDR1", nullptr);
    set_key("COMPADDR2", nullptr);
    std::istringstream lines(note);
    for (std::string l; std::getline(lines, l);) {
        if (l.find('=') != std::string::npos) continue;  // the job's own lines
        EXPECT_LE(l.size(), 80u) << l << "\n" << note;
    }
    EXPECT_NE(note.find("Supplier return note         Page 1     Receipt Q00042\nVestra Returns Ltd\n3 Quay Side\n"),
              std::string::npos)
        << note;
    EXPECT_TRUE(std::regex_search(note, std::regex("\n   Received +10 Returned +2 Ordered +0\n"))) << note;
    EXPECT_TRUE(std::regex_search(note, std::regex("\n   Price +5\\.00 Value +10\\.00\n"))) << note;
    EXPECT_NE(note.find("\n   Broken in transit, the whole box crushed on one side\n"), std::string::npos) << note;
}

TEST_F(ReturnNote, ALineThatDoesNotFitStartsTheNextPageWhole) {
    // Under the three lines of this receipt's header eleven lines of three
    // rows fill the room a page has for lines: the twelfth goes whole to
    // page 2.
    for (int seq = 1; seq <= 14; ++seq) line(seq, 10, 1, 5, "", "EACH", "");
    std::string note;
    EXPECT_EQ(print(note), 2) << note;
    EXPECT_EQ(count_of(note, "Continued"), 2u) << note;
    const size_t page2 = note.find("Page 2");
    ASSERT_NE(page2, std::string::npos) << note;
    const size_t copy2 = note.find("Supplier return note (copy)");
    ASSERT_NE(copy2, std::string::npos) << note;
    const std::string first_page = note.substr(0, page2);
    const std::string second_page = note.substr(page2, copy2 - page2);
    EXPECT_EQ(count_of(first_page, "000125"), 11u) << note;
    EXPECT_EQ(count_of(first_page, "Received"), 11u) << note;
    EXPECT_EQ(count_of(second_page, "000125"), 3u) << note;
    EXPECT_EQ(count_of(second_page, "Received"), 3u) << note;
}

// A stock issue memo of layer n of the product of receipt line 1.
void memo(int layer, const char* document, const char* reference, const char* lot, const char* serial, double qty,
          const char* product = "P1") {
    stmem_row m{};
    char key[40];
    std::snprintf(key, sizeof key, "01%-20.20s%06d", product, layer);
    std::memcpy(m.layer_key, key, 28);
    field_set(m.memo_number, "999999");
    field_set(m.document_number, document);
    field_set(m.second_reference, reference);
    field_set(m.lot_number, lot);
    field_set(m.serial_number, serial);
    m.quantity = qty;
    put_row("st/stmem.m", m);
}

TEST_F(ReturnNote, ReturnedQueueStockPrintsItsBatchAndSerialDetails) {
    set_key("STLIFOFIFO", "FIFO");
    line(1, 10, 3, 5, "", "EACH", "", "0000000001");
    line(2, 10, 1, 5, "", "EACH", "", "0000000001");
    memo(1, "Q00042", "0000000001", "LOT7", "", 2);
    memo(2, "Q00042", "0000000001", "LOT8", "SN123", 1);
    // Another movement of the receipt, another receipt, another product.
    memo(3, "Q00042", "0000000002", "OTHERMOVE", "", 1);
    memo(4, "Q00041", "0000000001", "OTHERGRN", "", 1);
    memo(1, "Q00042", "0000000009", "OTHERPROD", "", 1, "P3");
    stque_row layer{};
    char key[40];
    std::snprintf(key, sizeof key, "01%-20.20s", "P1");
    std::memcpy(layer.stock_key, key, 22);
    field_set(layer.sequence, "000001");
    field_set(layer.batch_number, "B55");
    field_set(layer.expiry_date, "31/12/25");
    put_row("st/stque.m", layer);

    std::string note;
    EXPECT_EQ(print(note), 1) << note;
    // Each copy: the heading and the two memos of line 1; line 2 (product
    // P2) has none.
    EXPECT_EQ(count_of(note, "Serial / quantity"), 2u) << note;
    EXPECT_EQ(count_of(note, "LOT7"), 2u) << note;
    EXPECT_EQ(count_of(note, "B55"), 2u) << note;
    EXPECT_EQ(count_of(note, "31/12/25"), 2u) << note;
    EXPECT_EQ(count_of(note, "SN123"), 2u) << note;
    for (const char* other : {"OTHERMOVE", "OTHERGRN", "OTHERPROD"}) EXPECT_EQ(note.find(other), std::string::npos) << other;
    // The batch line gives the quantity, the serial line none.
    const size_t lot7 = note.find("LOT7");
    EXPECT_NE(note.substr(lot7, note.find('\n', lot7) - lot7).find('2'), std::string::npos) << note;

    set_key("STLIFOFIFO", "");
    EXPECT_EQ(print(note), 1);
    EXPECT_EQ(note.find("LOT7"), std::string::npos) << note;
}

TEST_F(ReturnNote, OrderTypeAndContractPrintWhereTheirFeaturesAreOn) {
    install_projects({"DA0615", "DA0569", "DA0534"});
    // The order's contract and type rows go with it: a row left by a run
    // before refuses the write.
    for (const char* t : {"po/pohead.m", "po/pohdct.m", "po/pohdrt.m"}) clear_table(t);
    const child_result written = in_process([] {
        pohead_row h{};
        field_set(h.order_no, "000125");
        field_set(h.supplier_no, "S1");
        pohead_x x{};
        field_set(x.typenum, "URGENT");
        field_set(x.type_description, "Urgent order");
        field_set(x.contract_no, "CON1");
        FXMarkColumns(48, -1);
        EXPECT_TRUE(FileWritex(48, 1, -1, &h, &x, 0, sizeof h, sizeof x)) << dbi_errmsg();
    });
    ASSERT_EQ(written.status, 0) << written.transcript;
    line(1, 10, 2);
    // The order line was raised from line 3 of contract CON7: the wide
    // receipt table names the contract line, not the order's contract.
    poconpo_row link{};
    std::memcpy(link.contract, "CON7      ", 10);
    std::memcpy(link.contract_line, "0003", 4);
    std::memcpy(link.order_number, "000125    ", 10);
    field_set(link.order_line, "   1");
    put_row("po/poconpo.m", link);
    struct feature_case {
        std::initializer_list<const char*> projects;
        bool shown;
    };
    for (const feature_case& c : {feature_case{{"DA0615", "DA0569", "DA0534"}, true}, feature_case{{"DA0615"}, false}}) {
        SCOPED_TRACE(c.shown);
        install_projects(c.projects);
        std::string note;
        EXPECT_EQ(print(note), 1) << note;
        EXPECT_EQ(count_of(note, "Order type"), c.shown ? 2u : 0u) << note;
        // In each copy's header and on its line.
        EXPECT_EQ(count_of(note, "URGENT"), c.shown ? 4u : 0u) << note;
        EXPECT_EQ(count_of(note, "Urgent order"), c.shown ? 2u : 0u) << note;
        EXPECT_EQ(count_of(note, "CON7"), c.shown ? 2u : 0u) << note;
        EXPECT_EQ(count_of(note, "0003"), c.shown ? 2u : 0u) << note;
        EXPECT_EQ(count_of(note, "CON1"), 0u) << note;
    }
}

}  // namespace
