// Requisition line entry on the temporary company, driven through the
// scripted screen: comment lines and standard comments, the quantity and
// coding rules of a stock line, the cursor keys of the list, and the
// recosting on leaving.
#include "common/ledgers/vat/vat.h"
#include "purchasing/requisition_line_entry/requisition_line_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/form_defs.h"
#include "platform/screen/test_programs.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing.h"
#include "tables/narrative.h"
#include "tables/nominal.h"
#include "tables/po_line_coding.h"
#include "tables/prices.h"
#include "tables/project_bom.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/purchase_users.h"
#include "tables/purchasing_order_browses.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"
#include "tables/units.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

std::string key(int n) {
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s%04d", "R1", n);
    return k;
}

void put_line(int n, char type, const char* warehouse, const char* product, const char* text, double foreign = 0) {
    poreqd_row r{};
    std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    r.line_type[0] = type;
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product_code, product);
    field_set(r.long_description, text);
    r.qtydp[0] = r.stqtydp[0] = '0';
    if (type != 'C') {
        r.unit_conv[0] = '*';
        r.unit_factor = 1;
        r.quantity = r.stock_quantity = 2;
        r.foreign_cost = r.stock_unit_fcost = r.net_st_foreign_cost = r.net_foreign_cost = foreign;
    }
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
}

void put_stock(const char* warehouse, const char* product) {
    char s[sizeof(stock_row)] = {};
    std::snprintf(s, 23, "%s%s", warehouse, product);
    put_row("st/stock.m", *reinterpret_cast<stock_row*>(s));
}

// "number:type:warehouse:product:text" of each line of R1.
std::vector<std::string> lines() {
    std::vector<std::string> out;
    const dbi_handle t(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
    char k[16] = "R1        ";
    poreqd_row r{};
    dbi_read(t.get(), DBI_EQUAL, k, 1, 0, nullptr, 0);
    while (dbi_read(t.get(), DBI_NEXT, k, 1, 0, &r, sizeof r) >= 0 && std::strncmp(r.requisition_number, "R1  ", 4) == 0)
        out.push_back(std::string(r.line_number, 4) + ":" + r.line_type[0] + ":" + std::string(r.warehouse, 2) + ":" +
                      std::string(rtrim(field_text(r.product_code))) + ":" +
                      std::string(rtrim(field_text(r.long_description))));
    return out;
}

poreqd_row line_of(int n) {
    poreqd_row r{};
    const dbi_handle t(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
    char k[16];
    std::snprintf(k, sizeof k, "%s", key(n).c_str());
    dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &r, sizeof r);
    return r;
}

std::string account_of(int n) {
    ponlcode_row c{};
    char ck[40] = {};
    ponl_key('R', key(n).c_str(), 0, ck);
    const dbi_handle t(dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0));
    return dbi_read(t.get(), DBI_EQUAL, ck, 1, 0, &c, sizeof c) >= 0 ? std::string(rtrim(field_text(c.account))) : "-";
}

// The tax operations I10 and P20 on file, and the legal-paper row of a
// product (warehouse given) or a service (warehouse null) naming two of
// them, with its default use code.
void put_tax_papers(const char* warehouse, const char* item, const char* icms, const char* ipi, const char* use_code) {
    clear_table(path_of(82, "cetaxop.m").c_str());
    for (const char* code : {"I10", "P20"}) {
        cetaxop_row op{};
        field_set(op.tax_op_code, code);
        field_set(op.description, "Tax operation");
        put_row(path_of(82, "cetaxop.m").c_str(), op);
    }
    clear_table(path_of(88, "stockl.m").c_str());
    clear_table(path_of(94, "poservl.m").c_str());
    if (!icms) return;
    if (warehouse) {
        stockl_row row{};
        std::memcpy(row.warehouse, warehouse, 2);
        field_set(row.product, item);
        field_set(row.nom_merch, "NCM 9405.10");
        field_set(row.use_code, use_code);
        field_set(row.icms_op, icms);
        field_set(row.ipi_op, ipi);
        put_row(path_of(88, "stockl.m").c_str(), row);
    } else {
        poservl_row row{};
        field_set(row.service, item);
        field_set(row.use_code, use_code);
        field_set(row.icms_op, icms);
        field_set(row.ipi_op, ipi);
        put_row(path_of(94, "poservl.m").c_str(), row);
    }
}

// Line entry of R1 at its status (not new) in the child, the header locked.
void entry_at(char status, char level = '0') {
    setapp("pq", "requisition_entry", 10);
    const dbi_handle heads(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
    poreq_row header{};
    poreq_x ext{};
    char k[16] = "R1        ";
    FXMarkColumns(POREQ_FILE, -1);
    FileReadx(POREQ_FILE, 1, heads.get(), 'D', 1, k, 1, &header, &ext, 0, sizeof header, sizeof ext);
    ASSERT_GE(errcode, 0);
    poreq_line_options options;
    options.status = status;
    options.level = level;
    poreq_lines_entry(header, options, heads.get(), ext);
}

void entry() { entry_at('0'); }

class RequisitionLineEntry : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        clear_table(path_of(257, "poreqdlp.m").c_str());
        poreq_row h{};
        h.current_status = '0';
        std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
        h.currency_rate = 1;
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
        pocomm_row c{};
        field_set(c.comment, "SC1");
        field_set(c.title, "Delivery notes");
        field_set(c.line2, "Second line");
        field_set(c.line5, "Fifth line");
        put_row("po/pocomm.m", c);
        set_key("ST_INSTAL", "YES");
        set_key("NL_INSTAL", "NO");
        set_key("PONEGREQ", nullptr);
        set_key("PONLCHANGE", nullptr);
        put_stock("01", "LAMP");
        put_stock("01", "BULB");
    }
};

TEST_F(RequisitionLineEntry, AStandardCommentSavesItsFilledLinesInOrder) {
    const child_result r = in_process(entry, "=dd\nTAB\n=SC1\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dd::Second line", "0002:C:dd::Fifth line"})) << r.transcript;
}

// A code that names no standard comment opens the single comment form;
// the line keeps the code as it was typed, beside the text.
TEST_F(RequisitionLineEntry, ANewCommentLineKeepsACodeThatIsNoStandardComment) {
    const child_result r = in_process(entry, "=d\nTAB\n=NOTACODE\nF9\nTAB\n=Ring first\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM standard_comment"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM comment_entry"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:d :NOTACODE:Ring first"})) << r.transcript;
}

TEST_F(RequisitionLineEntry, AnExistingCommentLineIsNotExpandedAgain) {
    put_line(1, 'C', "dd", "SC1", "Kept text");
    const child_result r = in_process(entry, "F9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM standard_comment"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dd::Kept text"})) << r.transcript;
}

TEST_F(RequisitionLineEntry, AStockLineWithoutQuantityIsRefusedUnlessNegativesAreAllowed) {
    const child_result refused = in_process(entry, "=01\nTAB\n=LAMP\nF9\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.transcript.find("POPUP invalid_qty"), std::string::npos) << refused.transcript;
    EXPECT_TRUE(lines().empty());

    // Quantity 3 at a typed cost of 2.50: the line and its value.
    const child_result typed =
        in_process(entry, "=01\nTAB\n=LAMP\nF9\nTAB\nTAB\nTAB\nTAB\n=3\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=2.50\nF9\nF1\n");
    EXPECT_EQ(typed.status, 0) << typed.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:P:01:LAMP:"})) << typed.transcript;
    EXPECT_DOUBLE_EQ(line_of(1).quantity, 3);
    EXPECT_DOUBLE_EQ(line_of(1).total_cost, 7.5);

    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    set_key("PONEGREQ", "YES");
    const child_result allowed = in_process(entry, "=01\nTAB\n=LAMP\nF9\nF9\nF1\n");
    EXPECT_EQ(allowed.status, 0) << allowed.transcript;
    EXPECT_EQ(allowed.transcript.find("POPUP invalid_qty"), std::string::npos) << allowed.transcript;
    EXPECT_EQ(lines().size(), 1u);
}

// The details take the line's unit group, weight, date, nominal category,
// level of detail and, on a service line, its invoicing by quantity; a
// level of detail other than blank, N, T or V is refused.
TEST_F(RequisitionLineEntry, TheDetailsTakeTheLinesOtherFields) {
    poserv_row service{};
    field_set(service.service, "SVC1");
    field_set(service.description, "Freight");
    put_row("po/poserv.m", service);
    const std::string tabs4 = "TAB\nTAB\nTAB\nTAB\n";
    const struct {
        const char* what;
        std::string script;
        bool saved;
        char inv_by_qty;
    } cases[] = {
        {"stock line",
         "=01\nTAB\n=LAMP\nF9\nTAB\nTAB\nTAB\n=B\nTAB\n=3\nTAB\n=2.5\n" + tabs4 +
             "=01/03/27\nTAB\n=ABC\nTAB\nTAB\n=T\nF9\nF1\n",
         true, 'Y'},
        {"level of detail X", "=01\nTAB\n=LAMP\nF9\n" + tabs4 + "=3\n" + tabs4 + tabs4 + "=X\nF9\nENTER\nF1\nF1\n",
         false, 0},
        {"service line", "TAB\n=SVC1\nF9\n" + tabs4 + "=3\n" + tabs4 + tabs4 + "=y\nF9\nF1\n", true, 'Y'},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        const child_result r = in_process(entry, c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP show_detail_bad") != std::string::npos, !c.saved) << c.what << "\n"
                                                                                          << r.transcript;
        ASSERT_EQ(lines().size(), c.saved ? 1u : 0u) << c.what << "\n" << r.transcript;
        if (!c.saved) continue;
        const poreqd_row line = line_of(1);
        EXPECT_DOUBLE_EQ(line.quantity, 3) << c.what;
        EXPECT_EQ(line.inv_by_qty, c.inv_by_qty) << c.what;
        if (std::string(c.what) != "stock line") continue;
        EXPECT_EQ(line.unit_group[0], 'B');
        EXPECT_DOUBLE_EQ(line.weight, 2.5);
        EXPECT_EQ(line.date_required, datchk("01/03/27"));
        EXPECT_EQ(std::string(rtrim(field_text(line.nl_category))), "ABC");
        EXPECT_EQ(line.show_detail[0], 'T');
    }
}

TEST_F(RequisitionLineEntry, ConfirmingNotToOverwriteKeepsTheOldCoding) {
    set_key("NL_INSTAL", "YES");
    set_key("PONLCHANGE", "CONFIRM");
    put_line(1, 'P', "01", "LAMP", "", 5);
    ponlcode_row c{};
    ponl_key('R', key(1).c_str(), 0, c.coding_key);
    field_set(c.account, "OLDACC");
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), c);
    const child_result r = in_process(entry, "TAB\n=BULB\nF9\nF1\nF9\nF1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("replace the line's nominal coding"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:P:01:BULB:"})) << r.transcript;
    EXPECT_EQ(account_of(1), "OLDACC");
}

TEST_F(RequisitionLineEntry, TheCursorKeysOfTheList) {
    for (int n = 1; n <= 3; ++n) put_line(n, 'C', "dd", "", ("Note " + std::to_string(n)).c_str());
    // F3 on row 0 of page 1 rings; F6 on a page with 3 of 10 rows goes to
    // the first free row, the fourth.
    const child_result r = in_process(entry, "F3\nF6\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ line_entry_1.warehouse[4]"), std::string::npos) << r.transcript;
}

TEST_F(RequisitionLineEntry, LeavingRecostsEveryLineFromItsForeignCost) {
    put_line(1, 'P', "01", "LAMP", "", 10);
    put_line(2, 'P', "01", "BULB", "", 4);
    const child_result r = in_process(entry, "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(line_of(1).total_cost, 20);
    EXPECT_DOUBLE_EQ(line_of(2).total_cost, 8);
    poreq_row h{};
    const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
    char k[16] = "R1        ";
    dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &h, sizeof h);
    EXPECT_DOUBLE_EQ(h.total_cost, 28) << "the header carries the value of its lines";
}

// F4 inserts before the cursor line and F5 deletes it; the numbers close
// up either way.
TEST_F(RequisitionLineEntry, InsertAndDeleteRenumberTheLines) {
    for (int n = 1; n <= 3; ++n) put_line(n, 'C', "dd", "", ("Note " + std::to_string(n)).c_str());
    const child_result inserted = in_process(entry, "F11\nF4\n=dd\nF9\nTAB\n=Inserted\nF9\nF1\n");
    EXPECT_EQ(inserted.status, 0) << inserted.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dd::Note 1", "0002:C:dd::Inserted", "0003:C:dd::Note 2",
                                                 "0004:C:dd::Note 3"}))
        << inserted.transcript;
    const child_result deleted = in_process(entry, "F11\nF5\nF9\nF1\n");
    EXPECT_EQ(deleted.status, 0) << deleted.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dd::Note 1", "0002:C:dd::Note 2", "0003:C:dd::Note 3"}))
        << deleted.transcript;
}

// A deleted line takes its value off the running total and the header;
// a delete the clerk declines leaves both as they were.
TEST_F(RequisitionLineEntry, DeletingALineTakesItsValueOffTheTotal) {
    const struct {
        const char* answer;  // to "Delete line 0001?"
        const char* shown;   // the total after it
        size_t left;         // lines left
    } cases[] = {{"F9", "28.00", 1}, {"F1", "48.00", 2}};
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        for (const int n : {1, 2}) {
            poreqd_row r{};
            std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
            std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
            r.line_type[0] = 'P';
            std::memcpy(r.warehouse, "01", 2);
            field_set(r.product_code, n == 1 ? "LAMP" : "BULB");
            r.qtydp[0] = r.stqtydp[0] = '0';
            r.unit_conv[0] = '*';
            r.unit_factor = 1;
            r.quantity = r.stock_quantity = 2;
            r.foreign_cost = r.stock_unit_fcost = r.net_st_foreign_cost = r.net_foreign_cost = n == 1 ? 10 : 14;
            r.unit_cost = r.stock_unit_cost = r.net_st_unit_cost = r.net_unit_cost = r.foreign_cost;
            r.total_cost = r.total_fcost = 2 * r.foreign_cost;
            put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
        }
        poreq_row h{};
        h.current_status = '0';
        std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
        h.currency_rate = 1;
        h.total_cost = 48;
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
        const child_result r = in_process(entry, std::string("F5\n") + c.answer + "\nF1\n");
        EXPECT_EQ(r.status, 0) << c.answer << "\n" << r.transcript;
        const size_t last = r.transcript.rfind("FORM summary_header");
        ASSERT_NE(last, std::string::npos) << r.transcript;
        const size_t shown = r.transcript.find("total_cost = ", last);
        ASSERT_NE(shown, std::string::npos) << r.transcript;
        const std::string value(rtrim(r.transcript.substr(shown, r.transcript.find('\n', shown) - shown)));
        EXPECT_NE(value.find(std::string(" ") + c.shown + "\""), std::string::npos) << c.answer << ": " << value;
        EXPECT_EQ(lines().size(), c.left) << c.answer;
    }
}

// The comment form takes each comment type as the clerk types it; a plain
// comment comes back from the form as "d" and is saved as "d ".
TEST_F(RequisitionLineEntry, TheCommentFormSavesEachCommentType) {
    const struct {
        const char* typed;
        const char* saved;  // "" when refused
    } cases[] = {{"d", "0001:C:d ::Gate 4"}, {"dd", "0001:C:dd::Gate 4"}, {"dx", "0001:C:dx::Gate 4"},
                 {"zz", ""}};
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        put_line(1, 'C', "dd", "", "Old");
        // The existing line opens the comment form; its type is retyped.
        const std::string script = std::string("F9\n=") + c.typed + "\nTAB\n=Gate 4\nF9\n" +
                                   (c.saved[0] ? "F1\n" : "ENTER\nF1\nF1\n");
        const child_result r = in_process(entry, script);
        EXPECT_EQ(r.status, 0) << c.typed << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP comment_type_invalid") != std::string::npos, !c.saved[0])
            << c.typed << "\n" << r.transcript;
        EXPECT_EQ(lines(), (std::vector<std::string>{c.saved[0] ? c.saved : "0001:C:dd::Old"}))
            << c.typed << "\n" << r.transcript;
    }
}

// After an insert the cursor goes on to the row after the lines put in:
// back on the line it stood on, which moved down.
TEST_F(RequisitionLineEntry, AfterAnInsertTheCursorStaysOnItsLine) {
    const struct {
        const char* what;
        const char* typed;  // after F4 on line 0002
        const char* next;   // the row read next
        size_t moved;       // where line 0002 went
    } cases[] = {{"a comment", "=dd\nF9\nTAB\n=Inserted\nF9\n", "READ line_entry_1.warehouse[3]", 2},
                 {"a standard comment of two lines", "=dd\nTAB\n=SC1\nF9\nF9\n", "READ line_entry_1.warehouse[4]",
                  3}};
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        for (int n = 1; n <= 3; ++n) put_line(n, 'C', "dd", "", ("Note " + std::to_string(n)).c_str());
        const child_result r = in_process(entry, std::string("F11\nF4\n") + c.typed + "F1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        const size_t inserted = r.transcript.find("FORM insert_line_1");
        ASSERT_NE(inserted, std::string::npos) << c.what << "\n" << r.transcript;
        const size_t next = r.transcript.find("READ line_entry_1.warehouse[", inserted);
        ASSERT_NE(next, std::string::npos) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.compare(next, std::strlen(c.next), c.next), 0) << c.what << "\n" << r.transcript;
        const std::vector<std::string> now = lines();
        ASSERT_EQ(now.size(), c.moved + 2) << c.what << "\n" << r.transcript;
        char moved[32];
        std::snprintf(moved, sizeof moved, "%04zu:C:dd::Note 2", c.moved + 1);
        EXPECT_EQ(now[c.moved], moved) << c.what;
    }
}

// At status 1 a saved line shows its split mark; the free row marks
// nothing and its split field stands blank.
TEST_F(RequisitionLineEntry, TheFreeRowShowsNoSplitMark) {
    put_line(1, 'C', "dd", "", "Note 1");
    const child_result r = in_process([] { entry_at('1'); }, "F6\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t free_row = r.transcript.find("READ line_entry_1.warehouse[2]");
    ASSERT_NE(free_row, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("split_requisition[2] = \"N\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("split_requisition[1] = \"N\""), std::string::npos) << r.transcript;
}

// Line 9999 is the last a requisition holds: an insert is refused.
TEST_F(RequisitionLineEntry, NoLineGoesInAfterLine9999) {
    put_line(1, 'C', "dd", "", "First");
    put_line(9999, 'C', "dd", "", "Last");
    const child_result r = in_process(entry, "F4\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP line_limit"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dd::First", "9999:C:dd::Last"}));
}

// At status 1 the split field marks lines; leaving moves them to a new
// requisition and names it.
TEST_F(RequisitionLineEntry, MarkedLinesAreSplitOffOnLeaving) {
    set_key("POLASTREQ", "R200");
    set_key("POREQFMT", "R###");
    for (int n = 1; n <= 5; ++n) put_line(n, 'P', "01", "LAMP", ("Lamp " + std::to_string(n)).c_str(), n);
    const child_result r = in_process([] { entry_at('1'); },
                                    "F11\nTAB\nTAB\n=Y\nF9\nF9\nF11\nTAB\nTAB\n=y\nF9\nF9\nF1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP requisition_created (\"R201\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:P:01:LAMP:Lamp 1", "0002:P:01:LAMP:Lamp 3",
                                                 "0003:P:01:LAMP:Lamp 5"}));
    poreqd_row moved{};
    const dbi_handle t(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
    char k[16] = "R201      0002";
    ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &moved, sizeof moved), 0);
    EXPECT_EQ(std::string(rtrim(field_text(moved.long_description))), "Lamp 4");
}

// Every coding row of line n of R1: "account:value".
std::vector<std::string> coding_of(int n) {
    std::vector<std::string> out;
    char prefix[40] = {};
    ponl_key('R', key(n).c_str(), 0, prefix);
    const std::string start(prefix, 23);
    const dbi_handle t(dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0));
    ponlcode_row c{};
    char k[40] = {};
    std::snprintf(k, sizeof k, "%s", prefix);
    if (dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &c, sizeof c) < 0) return out;
    do {
        if (std::string(c.coding_key, 23) != start) break;
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", c.value);
        out.push_back(std::string(rtrim(field_text(c.account))) + ":" + value);
    } while (dbi_read(t.get(), DBI_NEXT, k, 1, 0, &c, sizeof c) >= 0);
    return out;
}

// A project that takes postings to AB-123 through its integration code,
// with one expense code allowed on it.
void put_project() {
    set_key("PR_INSTAL", "YES");
    set_key("PRFILESDD", "pr");
    set_key("NLCODESTR", "2-3");
    set_key("PRPERIOD", "2401");
    set_key("PRPOSTMISS", "ERROR");
    static const bool calendar = (currency_test::write_calendar("t1"), true);
    (void)calendar;
    for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "pr/prvt.m"}) clear_table(t);
    prpj_row project{};
    field_set(project.prpjkey_string, "P1");
    field_set(project.project_status, "LIVE");
    field_set(project.post_status, "P");
    std::memcpy(project.integration_code, "IC2", 3);
    put_row("pr/prpj.m", project);
    prer_row expense{};
    field_set(expense.code, "EXP-1");
    field_set(expense.code_type, "E");
    put_row("pr/prer.m", expense);
    prvt_row allowed{};
    field_set(allowed.project, "P1");
    field_set(allowed.kind, "2");
    field_set(allowed.code, "EXP-1");
    put_row("pr/prvt.m", allowed);
    prig_row integration{};
    field_set(integration.integration_code, "IC2");
    field_set(integration.mask1, "AB-123");
    put_row("pr/prig.m", integration);
    for (const char* code : {"AB-123", "CD-456"}) {
        nlmast_row posting{};
        field_set(posting.nominal_code, code);
        posting.code_type[0] = 'P';
        put_row("nl/nlmast.m", posting);
    }
}

// A new stock line of quantity 3 at 2.50 with the account, project and
// expense code typed on the detail form.
const char* const kCodedLine = "=01\nTAB\n=LAMP\nF9\nTAB\nTAB\nTAB\nTAB\n=3\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=2.50\nTAB\nTAB\n";

TEST_F(RequisitionLineEntry, AProjectCodeMustTakePostingsAndItsAccountReplacesTheTypedOne) {
    set_key("NL_INSTAL", "YES");
    put_project();
    // A project not on file keeps the line off the requisition.
    const child_result refused =
        in_process(entry, std::string(kCodedLine) + "=CD-456\nTAB\n=NOPE\nTAB\n=EXP-1\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_TRUE(lines().empty()) << refused.transcript;

    const child_result taken =
        in_process(entry, std::string(kCodedLine) + "=CD-456\nTAB\n=P1\nTAB\n=EXP-1\nF9\nENTER\nF1\n");
    EXPECT_EQ(taken.status, 0) << taken.transcript;
    EXPECT_NE(taken.transcript.find("POPUP warn_diff_code (\"CD-456\", \"AB-123\")"), std::string::npos)
        << taken.transcript;
    EXPECT_EQ(coding_of(1), (std::vector<std::string>{"AB-123:7.50"})) << taken.transcript;
    in_process([] {
        EXPECT_EQ(std::string(rtrim(ponl_line_project(key(1).c_str(), 'R'))), "P1");
        EXPECT_EQ(std::string(rtrim(ponl_line_expense(key(1).c_str(), 'R'))), "EXP-1");
    });
    set_key("PR_INSTAL", nullptr);
}

// F2 answers by the field the cursor is on.
TEST_F(RequisitionLineEntry, KeyTwoOnTheDetailFormBrowsesByField) {
    set_key("NL_INSTAL", "YES");
    put_project();
    struct browse_case {
        const char* to_field;  // keys from the first field of the form
        const char* shown;     // what the transcript shows
    };
    const browse_case cases[] = {
        {"", "POPUP no_browse"},                                            // description
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n", "BROWSE \"Projects\""},  // project
        {"TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n", "BROWSE \"Expense and revenue codes\""},  // expense code
    };
    for (const browse_case& c : cases) {
        const child_result r = in_process(entry, std::string("=01\nTAB\n=LAMP\nF9\n") + c.to_field + "F2\nESC\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.to_field << "\n" << r.transcript;
        EXPECT_TRUE(lines().empty()) << r.transcript;
    }
    set_key("PR_INSTAL", nullptr);
}

// A line coded to two accounts keeps their shares when its value changes.
TEST_F(RequisitionLineEntry, ALineCodedToManyAccountsIsRescaledToItsNewValue) {
    set_key("NL_INSTAL", "YES");
    put_line(1, 'P', "01", "LAMP", "", 5);
    poreqd_row line = line_of(1);
    line.total_fcost = line.total_cost = 10;
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), line);
    const struct {
        const char* account;
        double value;
    } shares[] = {{"AB-123", 6}, {"CD-456", 4}};
    int sequence = 0;
    for (const auto& share : shares) {
        ponlcode_row c{};
        ponl_key('R', key(1).c_str(), sequence++, c.coding_key);
        field_set(c.account, share.account);
        c.value = share.value;
        put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), c);
    }
    // Quantity 4 instead of 2: the value doubles.
    const child_result r = in_process(entry, "F9\nTAB\nTAB\nTAB\nTAB\n=4\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_DOUBLE_EQ(line_of(1).quantity, 4) << r.transcript;
    EXPECT_EQ(coding_of(1), (std::vector<std::string>{"AB-123:12.00", "CD-456:8.00"})) << r.transcript;
}

// Past the buyer the lines are only shown: the bar over the line numbers
// chooses the line whose details open, and nothing is changed.
TEST_F(RequisitionLineEntry, AShownRequisitionOpensTheLineChosenByItsNumber) {
    put_line(1, 'C', "dd", "", "Note");
    put_line(2, 'P', "01", "LAMP", "Lamp", 5);
    put_line(3, 'P', "01", "BULB", "Bulb", 4);
    const child_result r = in_process([] { entry_at('2'); }, "DOWN\nDOWN\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("MENU at 3: 0003"), std::string::npos) << r.transcript;
    const size_t details = r.transcript.find("FORM product_entry");
    ASSERT_NE(details, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("01 BULB", details), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("KEYS \"Press Enter\"", details), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dd::Note", "0002:P:01:LAMP:Lamp", "0003:P:01:BULB:Bulb"}));
    // Enter, as the key line says, goes back to the bar.
    const child_result entered = in_process([] { entry_at('2'); }, "DOWN\nF9\nENTER\nF1\n");
    EXPECT_EQ(entered.status, 0) << entered.transcript;
    const size_t shown = entered.transcript.find("FORM product_entry");
    ASSERT_NE(shown, std::string::npos) << entered.transcript;
    EXPECT_NE(entered.transcript.find("MENU at 2", shown), std::string::npos) << entered.transcript;

    // With no lines there is nothing to choose.
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    const child_result empty = in_process([] { entry_at('2'); }, "ENTER\n");
    EXPECT_EQ(empty.status, 0) << empty.transcript;
    EXPECT_NE(empty.transcript.find("POPUP no_lines"), std::string::npos) << empty.transcript;
}

// Lines typed as text: a cost for several units that does not divide
// evenly asks first; text with a quantity buys the default service, text
// alone is a comment.
TEST_F(RequisitionLineEntry, TextLinesTakeTheirCostPerPricePerUnits) {
    set_key("POPERCODE", "YES");
    set_key("PODEFSERV", "SERV1");
    poserv_row service{};
    field_set(service.service, "SERV1");
    field_set(service.description, "Stationery");
    put_row("po/poserv.m", service);
    const auto free_text = [] {
        setapp("pq", "requisition_entry", 10);
        const dbi_handle heads(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
        poreq_row header{};
        poreq_x ext{};
        char k[16] = "R1        ";
        FXMarkColumns(POREQ_FILE, -1);
        FileReadx(POREQ_FILE, 1, heads.get(), 'D', 1, k, 1, &header, &ext, 0, sizeof header, sizeof ext);
        poreq_line_options options;
        options.free_text = 1;
        poreq_lines_entry(header, options, heads.get(), ext);
    };
    struct {
        const char* cost;
        const char* answer;  // to the warning, when it is asked
        bool warned;
        double kept;  // the line's cost of one unit; -1 no line
    } cases[] = {
        {"9.00", "", false, 3.00},
        {"10.00", "F9\n", true, 3.33},
        {"10.00", "F1\n", true, -1},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        const std::string script =
            std::string("TAB\n=Paper\nTAB\n=3\nTAB\nTAB\n=") + c.cost + "\nTAB\n=3\nF9\n" + c.answer + "F1\n";
        const child_result r = in_process(free_text, script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("is kept as") != std::string::npos, c.warned) << c.cost << "\n"
                                                                                          << r.transcript;
        if (c.kept < 0) {
            EXPECT_TRUE(lines().empty()) << r.transcript;
            continue;
        }
        EXPECT_EQ(lines(), (std::vector<std::string>{"0001:S:  :SERV1:Paper"})) << r.transcript;
        EXPECT_DOUBLE_EQ(line_of(1).foreign_cost, c.kept) << c.cost;
        EXPECT_EQ(std::string(rtrim(field_text(line_of(1).price_per))), "3");
    }
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    const child_result comment = in_process(free_text, "TAB\n=Deliver to gate 4\nF9\nF1\n");
    EXPECT_EQ(comment.status, 0) << comment.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:d ::Deliver to gate 4"})) << comment.transcript;
    set_key("POPERCODE", nullptr);
    set_key("PODEFSERV", nullptr);
}

// The tax lines that legal papers make are passed over by the cursor, down
// and up.
TEST_F(RequisitionLineEntry, TheCursorPassesOverLegalPaperTaxLines) {
    set_key("LEGALPAPER", "INVOICE");
    clear_table(path_of(257, "poreqdlp.m").c_str());
    for (int n = 1; n <= 3; ++n) put_line(n, 'P', "01", "LAMP", ("Lamp " + std::to_string(n)).c_str(), 1);
    for (const char* tax : {"1", "2"}) {
        poreqdlp_row lp{};
        std::snprintf(lp.base_key, sizeof lp.base_key, "%s", key(2).c_str());
        field_set(lp.icms_line, tax);
        put_row(path_of(257, "poreqdlp.m").c_str(), lp);
        const child_result r = in_process(entry, "F11\nF12\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        const size_t down = r.transcript.find("READ line_entry_1.warehouse[3]");
        ASSERT_NE(down, std::string::npos) << tax << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find("READ line_entry_1.warehouse[1]", down), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("READ line_entry_1.warehouse[2]"), std::string::npos) << tax << "\n"
                                                                                        << r.transcript;
    }
    set_key("LEGALPAPER", nullptr);
}

// Leaving line entry under legal papers makes the requisition's IPI line
// for the VAT code of its goods: the IPI the line carries, through the VAT
// code's service, and the header's total grows by it. Leaving again makes
// it afresh, not a second time; a VAT code whose service is missing is
// told and makes no line.
TEST_F(RequisitionLineEntry, LeavingUnderLegalPapersMakesTheIpiLinesOfTheGoods) {
    set_key("LEGALPAPER", "INVOICE");
    clear_table(path_of(257, "poreqdlp.m").c_str());
    char service[293] = {};
    std::snprintf(service, 22, "%-21.21s", "IPISRV");
    std::snprintf(service + 22, 22, "%s", "IPI tax");
    std::snprintf(service + 86, 12, "%s", "EACH");
    put_row(path_of(22, "poserv.m").c_str(), service);
    struct ipi_case {
        const char* vat_code;
        const char* service;
        std::vector<std::string> lines;
        double total;
        const char* popup;
    };
    const std::vector<ipi_case> cases = {
        {"A", "IPISRV", {"0001:P:01:LAMP:Lamp", "0002:S:  :IPISRV:IPI tax"}, 8, nullptr},
        {"A", "NOSUCH", {"0001:P:01:LAMP:Lamp"}, 0, "POPUP missing_service"},
    };
    for (const ipi_case& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(257, "poreqdlp.m").c_str());
        cevat_row vat{};
        field_set(vat.vat_code, c.vat_code);
        vat.rate = 10;
        field_set(vat.tax_service, c.service);
        field_set(vat.nominal_account, "IPI-200");
        clear_table("ce/cevat.m");
        put_row("ce/cevat.m", vat);
        poreqd_row r{};
        std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
        std::snprintf(r.line_number, sizeof r.line_number, "%04d", 1);
        field_set(r.line_type, "P");
        std::memcpy(r.warehouse, "01", 2);
        field_set(r.product_code, "LAMP");
        field_set(r.long_description, "Lamp");
        field_set(r.line_vat_code, c.vat_code);
        field_set(r.goods_vat_ind, "G");
        r.unit_conv[0] = '*';
        r.unit_factor = 1;
        r.quantity = r.stock_quantity = 1;
        poreqd_x x{};
        x.ipi_amount = 8;
        FXMarkColumns(POREQD_FILE, -1);
        FileWritex(POREQD_FILE, 1, -1, &r, &x, 0, sizeof r, sizeof x);
        ASSERT_GE(errcode, 0);
        for (int pass = 1; pass <= 2; ++pass) {
            const child_result left = in_process(entry, "F1\nENTER\n");
            EXPECT_EQ(left.status, 0) << left.transcript;
            EXPECT_EQ(lines(), c.lines) << c.service << " pass " << pass << "\n" << left.transcript;
            if (c.popup) {
                EXPECT_NE(left.transcript.find(c.popup), std::string::npos) << left.transcript;
            }
        }
        const dbi_handle heads(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
        poreq_row h{};
        char k[16] = "R1        ";
        ASSERT_GE(dbi_read(heads.get(), DBI_EQUAL, k, 1, 0, &h, sizeof h), 0);
        EXPECT_DOUBLE_EQ(h.total_cost, c.total) << c.service;
    }
    set_key("LEGALPAPER", nullptr);
}

// Under legal papers a line's use code must make an operation code with
// the requisition's transit code; F2 offers the use codes of that transit.
TEST_F(RequisitionLineEntry, AUseCodeMustMakeAnOperationCodeWithTheTransit) {
    set_key("LEGALPAPER", "INVOICE");
    clear_table(path_of(255, "poreqlp.m").c_str());
    clear_table(path_of(83, "ceopcod.m").c_str());
    poreqlp_row lp{};
    std::snprintf(lp.base_key, sizeof lp.base_key, "%-10.10s", "R1");
    field_set(lp.transit_code, "1");
    put_row(path_of(255, "poreqlp.m").c_str(), lp);
    ceopcod_row op{};
    op.transit = '1';
    field_set(op.use_code, "01");
    field_set(op.description, "Purchase for resale");
    put_row(path_of(83, "ceopcod.m").c_str(), op);
    put_tax_papers("01", "LAMP", "I10", "P20", "");
    // description, long text, unit and its group, quantity, then the use
    // code after the weight, analysis codes, date, category and VAT code.
    const std::string to_use = "=01\nTAB\n=LAMP\nF9\nTAB\nTAB\nTAB\nTAB\n=3\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n";
    const child_result refused = in_process(entry, to_use + "=02\nF9\nENTER\nF1\nF1\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.transcript.find("POPUP invalid_op_code_comb (\"1\", \"02\")"), std::string::npos)
        << refused.transcript;
    EXPECT_TRUE(lines().empty()) << refused.transcript;

    const child_result picked = in_process(entry, to_use + "F2\nENTER\nF9\nF1\n");
    EXPECT_EQ(picked.status, 0) << picked.transcript;
    EXPECT_NE(picked.transcript.find("Purchase for resale"), std::string::npos) << picked.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:P:01:LAMP:"})) << picked.transcript;
    set_key("LEGALPAPER", nullptr);
}

// A line shown past the buyer under legal papers shows its taxes after
// its details.
TEST_F(RequisitionLineEntry, AShownLineShowsItsTaxesUnderLegalPapers) {
    set_key("LEGALPAPER", "INVOICE");
    put_line(1, 'P', "01", "LAMP", "Lamp", 5);
    poreqdlp_row lp{};
    std::snprintf(lp.base_key, sizeof lp.base_key, "%s", key(1).c_str());
    lp.ipi_amount = 12.5;
    lp.icms_amount = 7.25;
    put_row(path_of(257, "poreqdlp.m").c_str(), lp);
    const child_result r = in_process([] { entry_at('2'); }, "ENTER\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t taxes = r.transcript.find("FORM legal_paper");
    ASSERT_NE(taxes, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("12.5", taxes), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("7.25", taxes), std::string::npos) << r.transcript;
    set_key("LEGALPAPER", nullptr);
}

// Under legal papers a stock or service line goes on only when both tax
// operations of its legal-paper row are on file; a new line takes the
// row's use code (and a product's nomenclature), which must then make an
// operation code with the transit.
TEST_F(RequisitionLineEntry, LegalPaperRowsWithAMissingTaxOperationRefuseTheLine) {
    set_key("LEGALPAPER", "INVOICE");
    clear_table(path_of(255, "poreqlp.m").c_str());
    clear_table(path_of(83, "ceopcod.m").c_str());
    poreqlp_row lp{};
    std::snprintf(lp.base_key, sizeof lp.base_key, "%-10.10s", "R1");
    field_set(lp.transit_code, "1");
    put_row(path_of(255, "poreqlp.m").c_str(), lp);
    ceopcod_row op{};
    op.transit = '1';
    field_set(op.use_code, "05");
    field_set(op.description, "Purchase for use");
    put_row(path_of(83, "ceopcod.m").c_str(), op);
    poserv_row service{};
    field_set(service.service, "SVC1");
    field_set(service.description, "Freight");
    put_row("po/poserv.m", service);
    struct {
        bool stock;        // else the service SVC1
        const char* icms;  // null: no legal-paper row
        const char* ipi;
        const char* popup;  // refused with it; null: saved
    } cases[] = {
        {true, nullptr, nullptr, "POPUP no_stock_lp (\"01LAMP\")"},
        {true, "I99", "P20", "POPUP invalid_tax_op_code (\"I99\")"},
        {true, "I10", "P99", "POPUP invalid_tax_op_code (\"P99\")"},
        {true, "I10", "P20", nullptr},
        {false, nullptr, nullptr, "POPUP no_service_lp (\"SVC1\")"},
        {false, "I10", "", "POPUP invalid_tax_op_code (\"\")"},
        {false, "I10", "P20", nullptr},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.stock ? "stock " : "service ") + (c.icms ? c.icms : "-") + "/" +
                                 (c.ipi ? c.ipi : "-");
        put_tax_papers(c.stock ? "01" : nullptr, c.stock ? "LAMP" : "SVC1", c.icms, c.ipi, "05");
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(257, "poreqdlp.m").c_str());
        const std::string quick = c.stock ? "=01\nTAB\n=LAMP\nF9\n" : "TAB\n=SVC1\nF9\n";
        const std::string script = quick + (c.popup ? "ENTER\nF1\n" : "TAB\nTAB\nTAB\nTAB\n=3\nF9\nF1\n");
        const child_result r = in_process(entry, script);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.transcript;
        if (c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << what << "\n" << r.transcript;
            EXPECT_TRUE(lines().empty()) << what << "\n" << r.transcript;
            continue;
        }
        EXPECT_NE(r.transcript.find("FORM legal_paper"), std::string::npos) << what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP invalid_op_code_comb"), std::string::npos) << what << "\n"
                                                                                     << r.transcript;
        ASSERT_EQ(lines().size(), 1u) << what << "\n" << r.transcript;
        poreqdlp_row saved{};
        const dbi_handle t(dbi_open(path_of(257, "poreqdlp.m").c_str(), 0, 0, 0));
        char k[16];
        std::snprintf(k, sizeof k, "%s", key(1).c_str());
        ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &saved, sizeof saved), 0) << what;
        EXPECT_EQ(std::string(rtrim(field_text(saved.use_code))), "05") << what;
        EXPECT_EQ(std::string(rtrim(field_text(saved.nom_of_merchandise))), c.stock ? "NCM 9405.10" : "") << what;
    }
    set_key("LEGALPAPER", nullptr);
}

// A service names the expense code that its lines post to under DA0588:
// an existing service line takes it on its price screen.
TEST_F(RequisitionLineEntry, AnExistingServiceLineTakesItsExpenseCodeFromTheService) {
    set_key("NL_INSTAL", "YES");
    put_project();
    poserv_row service{};
    field_set(service.service, "SVC1");
    field_set(service.description, "Survey");
    put_row("po/poserv.m", service);
    poservp_row extension{};
    field_set(extension.base_key, "SVC1");
    field_set(extension.sv_exp_rev_code, "EXP-1");
    put_row(path_of(585, "poservp.m").c_str(), extension);
    put_line(1, 'S', "  ", "SVC1", "Survey", 5);
    ponlcode_row c{};
    ponl_key('R', key(1).c_str(), 0, c.coding_key);
    field_set(c.account, "AB-123");
    c.value = 10;
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), c);
    install_projects({"DA0588"});
    // To the project field, P1 typed; the expense code comes by itself.
    const child_result r =
        in_process(entry, "F9\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=P1\nF9\nF1\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    in_process([] {
        EXPECT_EQ(std::string(rtrim(ponl_line_project(key(1).c_str(), 'R'))), "P1");
        EXPECT_EQ(std::string(rtrim(ponl_line_expense(key(1).c_str(), 'R'))), "EXP-1");
    });
    set_key("PR_INSTAL", nullptr);
}

// Under DA0552 a line linked to a project's bill of materials may hold no
// more than the bill leaves open beside what it held: 10 planned, 6
// linked (2 of them this line's), so up to 6 in all.
TEST_F(RequisitionLineEntry, AQuantityAboveWhatTheBillOfMaterialsLeavesOpenIsRefused) {
    struct {
        const char* quantity;
        bool refused;
        double linked_after;
    } cases[] = {{"7", true, 6}, {"6", false, 10}, {"3", false, 7}};
    install_projects({"DA0552"});
    for (const auto& c : cases) {
        clear_table("pb/pborder.m");
        clear_table("pb/pbldet.m");
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        put_line(1, 'P', "01", "LAMP", "Lamp", 1);
        pborder_row link{};
        std::memcpy(link.detail_key, "DET1        ", 12);
        std::memcpy(link.order_ref, "R1        ", 10);
        link.link_type[0] = 'R';
        std::memcpy(link.line_no, "   1", 4);
        put_row("pb/pborder.m", link);
        pbldet_row detail{};
        std::memcpy(detail.detail_key, "DET1        ", 12);
        const double planned = 10, linked = 6;
        std::memcpy(reinterpret_cast<char*>(&detail) + 454, &planned, sizeof planned);
        std::memcpy(reinterpret_cast<char*>(&detail) + 614, &linked, sizeof linked);
        put_row("pb/pbldet.m", detail);
        const std::string script =
            std::string("F9\nTAB\nTAB\nTAB\nTAB\n=") + c.quantity + "\nF9\n" + (c.refused ? "ENTER\nF1\nF1\n" : "F1\n");
        const child_result r = in_process(entry, script);
        EXPECT_EQ(r.status, 0) << c.quantity << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP qty_greater_pbom") != std::string::npos, c.refused) << c.quantity << "\n"
                                                                                              << r.transcript;
        EXPECT_DOUBLE_EQ(line_of(1).quantity, c.refused ? 2 : std::atof(c.quantity)) << c.quantity;
        double after = 0;
        const dbi_handle t(dbi_open("pb/pbldet.m", 0, 0, 0));
        char k[16] = "DET1        ";
        pbldet_row read{};
        ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &read, sizeof read), 0);
        std::memcpy(&after, reinterpret_cast<const char*>(&read) + 614, sizeof after);
        EXPECT_DOUBLE_EQ(after, c.linked_after) << c.quantity;
    }
    install_projects({});
}

// The detail forms stand over the rows where the list shows its page
// number and total: at a terminal none of these shows through them.
TEST_F(RequisitionLineEntry, TheDetailFormsStandAloneAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    pouser_row u{};
    std::snprintf(u.user_id, sizeof u.user_id, "%-8.8s", "clerk");
    std::snprintf(u.users_name, sizeof u.users_name, "%s", "clerk");
    u.status_0 = u.status_1 = u.status_3 = u.status_4 = 'Y';
    u.authorise_limit = 1000;
    put_row(path_of(26, "pouser.m").c_str(), u);
    poreq_row h{};
    h.current_status = '0';
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
    std::memcpy(h.requisitioner, "clerk   ", 8);
    field_set(h.pl_company, "t1");
    field_set(h.required_date, "20/01/24");
    h.currency_rate = 1;
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
    put_line(1, 'P', "01", "LAMP", "Desk lamp", 5);
    const auto dir = company->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(company->root(), "t1"), {VESTRAP_BIN, "poreq_header_entry", "0"}));
    ASSERT_TRUE(pane.wait_for("Limit")) << pane.screen();
    pane.type("R1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Page 1")) << pane.screen();
    // The rows the detail forms take: from the standard comment's first to
    // the line details' last.
    const auto rows_of = [](const std::string& screen) {
        std::string out;
        size_t at = 0;
        for (int row = 0; row <= 21 && at != std::string::npos; ++row) {
            const size_t end = screen.find('\n', at);
            if (row >= 13) out += screen.substr(at, end == std::string::npos ? end : end - at) + "\n";
            at = end == std::string::npos ? end : end + 1;
        }
        return out;
    };
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Long text")) << pane.screen();
    const std::string details = rows_of(pane.screen());
    for (const char* beneath : {"Page", " P ", "Total", "10.00"})
        EXPECT_EQ(details.find(beneath), std::string::npos) << beneath << "\n" << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Page 1")) << pane.screen();
    EXPECT_NE(pane.screen().find("Total"), std::string::npos) << pane.screen();
    pane.keys({"F6"});
    pane.type("dd");
    pane.keys({"Tab"});
    pane.type("SC1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Delivery notes")) << pane.screen();
    const std::string standard = rows_of(pane.screen());
    for (const char* beneath : {"Page", "Total", "10.00"})
        EXPECT_EQ(standard.find(beneath), std::string::npos) << beneath << "\n" << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("0003")) << pane.screen();
    const std::string back = pane.screen();
    EXPECT_NE(back.find("Page 1"), std::string::npos) << back;
    EXPECT_NE(back.find("Total"), std::string::npos) << back;
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Choose the new status")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Comment")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Limit")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:P:01:LAMP:Desk lamp", "0002:C:dd::Second line",
                                                 "0003:C:dd::Fifth line"}));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

poreq_row stored_header(const char* number, bool* found = nullptr) {
    poreq_row h{};
    const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s", number);
    const bool there = dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &h, sizeof h) >= 0;
    if (found) *found = there;
    return h;
}

}  // namespace

// The code of a standard comment typed again over a comment line already
// on file opens that line's comment, not the standard comment.
TEST_F(RequisitionLineEntry, RetypingAStandardCommentsCodeOnAnExistingLineDoesNotExpandIt) {
    put_line(1, 'C', "dd", "", "Kept text");
    const child_result r = in_process(entry, "TAB\n=SC1\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM standard_comment"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Second line"), std::string::npos) << r.transcript;
    const std::vector<std::string> now = lines();
    ASSERT_EQ(now.size(), 1u) << r.transcript;
    EXPECT_EQ(now[0].substr(0, 9), "0001:C:dd") << r.transcript;
}

// The split is kept on both headers: the old one names the new in its
// split field and is worth the lines it kept, the new one the lines it
// took; the clerk is told while it runs and when it is done.
TEST_F(RequisitionLineEntry, TheSplitIsStoredOnBothHeaders) {
    set_key("POLASTREQ", "R200");
    set_key("POREQFMT", "R###");
    for (int n = 1; n <= 5; ++n) put_line(n, 'P', "01", "LAMP", ("Lamp " + std::to_string(n)).c_str(), n);
    const child_result r = in_process([] { entry_at('1'); },
                                    "F11\nTAB\nTAB\n=Y\nF9\nF9\nF11\nTAB\nTAB\n=y\nF9\nF9\nF1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Splitting requisition R1"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP requisition_created (\"R201\")"), std::string::npos) << r.transcript;
    const poreq_row old = stored_header("R1");
    EXPECT_EQ(std::string(rtrim(field_text(old.split_requisition))), "R201");
    // Each line is 2 at its foreign cost n.
    EXPECT_DOUBLE_EQ(old.total_cost, 2 + 6 + 10);
    bool found = false;
    const poreq_row fresh = stored_header("R201", &found);
    ASSERT_TRUE(found) << r.transcript;
    EXPECT_DOUBLE_EQ(fresh.total_cost, 4 + 8);
    EXPECT_EQ(std::string(rtrim(field_text(fresh.split_requisition))), "");
}

// The line's further details: its unit group, weight, date and category,
// a service's invoicing by quantity (Y, else N), and the level of detail,
// which must be blank, N, T or V.
TEST_F(RequisitionLineEntry, TheLineDetailsAfterThePriceAreStored) {
    const std::string tab = "TAB\n";
    struct {
        const char* what;
        bool service;
        std::string unit_group_typed;  // on the unit group, before the quantity
        std::string typed;             // from the weight on
        const char* popup;             // shown before the line was taken, or null
        const char* date;
        const char* category;
        const char* unit_group;
        double weight;
        char by_qty;
        char show_detail;
    } cases[] = {
        // Past the analysis codes to the date, then past the VAT code to
        // the level of detail.
        {"stock, all given", false, "=K\n", "=2.5\n" + tab + tab + tab + tab + "=31/12/26\n" + tab + "=ABC\n" + tab + tab + "=t\nF9\n",
         nullptr, "31/12/26", "ABC", "K", 2.5, 'Y', 'T'},
        {"stock, bad level of detail", false, "", tab + tab + tab + tab + tab + tab + tab + "=X\nF9\nENTER\n=v\nF9\n",
         "POPUP show_detail_bad", "", "", "", 0, 'Y', 'V'},
        {"service by quantity", true, "", tab + tab + tab + tab + tab + tab + tab + "=y\n" + tab + "=n\nF9\n", nullptr, "",
         "", "", 0, 'Y', 'N'},
        {"service not by quantity", true, "", tab + tab + tab + tab + tab + tab + tab + "=x\nF9\n", nullptr, "", "", "", 0,
         'N', '\0'},
    };
    poserv_row service{};
    field_set(service.service, "SVC1");
    field_set(service.description, "Cleaning");
    put_row("po/poserv.m", service);
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        const std::string quick = c.service ? "TAB\n=SVC1\nF9\n" : "=01\nTAB\n=LAMP\nF9\n";
        // To the unit group, then quantity 3 and on to the weight.
        const std::string script =
            quick + tab + tab + tab + c.unit_group_typed + tab + "=3\n" + tab + c.typed + "F1\n";
        const child_result r = in_process(entry, script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP invalid_qty"), std::string::npos) << c.what << "\n" << r.transcript;
        if (c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.what << "\n" << r.transcript;
        }
        ASSERT_EQ(lines().size(), 1u) << c.what << "\n" << r.transcript;
        const poreqd_row line = line_of(1);
        EXPECT_EQ(datconv(line.date_required), c.date) << c.what;
        EXPECT_EQ(std::string(rtrim(field_text(line.nl_category))), c.category) << c.what;
        EXPECT_EQ(std::string(rtrim(field_text(line.unit_group))), c.unit_group) << c.what;
        EXPECT_DOUBLE_EQ(line.weight, c.weight) << c.what;
        if (c.service) {
            EXPECT_EQ(line.inv_by_qty, c.by_qty) << c.what;
        }
        EXPECT_EQ(line.show_detail[0], c.show_detail) << c.what;
    }
}

// The keys of the list name the layout F8 goes to; lines typed as text
// have one layout only, and shown only nothing behind them to open.
TEST_F(RequisitionLineEntry, TheListOffersTheKeysOfItsLayoutAndMode) {
    put_line(1, 'C', "dd", "", "Note");
    struct {
        const char* what;
        bool free_text;
        char status;
        const char* stock;  // ST_INSTAL
        const char* script;
        std::vector<const char*> shown;      // texts that must be in the transcript
        std::vector<const char*> not_shown;  // and must not
    } cases[] = {
        {"editable, product layout", false, '0', "YES", "F8\nF1\n",
         {"F8 Descriptions", "F8 Products", "FORM line_entry_2", "F4 Insert  F5 Delete"}, {}},
        {"editable, no stock", false, '0', "NO", "F8\nF1\n", {"F8 Descriptions", "F8 Services"}, {}},
        {"text lines", true, '0', "YES", "F8\nF1\n",
         {"\"F3 First  F6 Next  F7 Previous  F11/F12 Down/Up\" \"F1 End  F2 Browse"}, {"F8 ", "FORM line_entry_1"}},
        {"shown only", false, '3', "YES", "F1\n", {"F8 Descriptions  F11/F12 Down/Up\" \"F1 Leave  F9 Choose\""}, {"F4 Insert"}},
        {"text lines shown only", true, '3', "YES", "ENTER\nF1\n",
         {"\"F3 First  F6 Next  F7 Previous  F11/F12 Down/Up\" \"F1 End\""}, {"FORM comment_entry", "F8 "}},
    };
    for (const auto& c : cases) {
        set_key("ST_INSTAL", c.stock);
        const bool free_text = c.free_text;
        const char status = c.status;
        const child_result r = in_process(
            [free_text, status] {
                setapp("pq", "requisition_entry", 10);
                const dbi_handle heads(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
                poreq_row header{};
                poreq_x ext{};
                char k[16] = "R1        ";
                FXMarkColumns(POREQ_FILE, -1);
                FileReadx(POREQ_FILE, 1, heads.get(), 'D', 1, k, 1, &header, &ext, 0, sizeof header, sizeof ext);
                poreq_line_options options;
                options.free_text = free_text;
                options.status = status;
                poreq_lines_entry(header, options, heads.get(), ext);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        for (const char* t : c.shown) EXPECT_NE(r.transcript.find(t), std::string::npos) << c.what << ": " << t << "\n" << r.transcript;
        for (const char* t : c.not_shown) EXPECT_EQ(r.transcript.find(t), std::string::npos) << c.what << ": " << t << "\n" << r.transcript;
    }
}

// Under price lists a line whose quantity or date changes on its detail
// screen is priced again, and the clerk sees the new cost before taking
// it; a line left as it was keeps its cost, and so does a cost typed.
TEST_F(RequisitionLineEntry, AChangedQuantityIsPricedAgainFromThePriceList) {
    set_key("POPRICING", "P");
    clear_table("po/polist.m");
    clear_table("po/podscnt.m");
    clear_table("pl/plsupp.m");
    polist_row list{};
    field_pad(list.supplier, sizeof list.supplier, "");
    field_pad(list.list_code, sizeof list.list_code, "L2");
    field_pad(list.product, sizeof list.product, "LAMP");
    field_pad(list.sequence, sizeof list.sequence, "");
    list.price = 7;
    put_row("po/polist.m", list);
    plsupp_row supplier{};
    field_set(supplier.supplier, "SUPA");
    field_set(supplier.name, "Supplier A");
    field_set(supplier.price_list, "L2");
    put_row("pl/plsupp.m", supplier);
    struct {
        const char* what;
        const char* script;  // from the line's detail screen
        bool repriced;       // the screen shown again with the new price
        double net;          // the line's net cost of one
        double value;
    } cases[] = {
        {"quantity changed", "TAB\nTAB\nTAB\nTAB\n=5\nF9\nF9\n", true, 7, 35},
        {"date changed", "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=01/06/27\nF9\nF9\n", true, 7, 14},
        {"nothing changed", "F9\n", false, 1, 2},
        {"cost typed", "TAB\nTAB\nTAB\nTAB\n=5\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=2.00\nF9\n", false, 2, 10},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        poreq_row h{};
        h.current_status = '0';
        std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
        field_set(h.supplier_code, "SUPA");
        h.currency_rate = 1;
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
        put_line(1, 'P', "01", "LAMP", "", 1);
        const child_result r = in_process(entry, std::string("F9\n") + c.script + "F1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        // Priced again, F9 leaves the screen standing with the new price.
        const size_t opened = r.transcript.find("FORM product_entry");
        const bool stayed = opened != std::string::npos &&
                            r.transcript.find("KEY F9\nFORM product_entry", opened) != std::string::npos;
        EXPECT_EQ(stayed, c.repriced) << c.what << "\n" << r.transcript;
        const poreqd_row line = line_of(1);
        EXPECT_DOUBLE_EQ(line.net_foreign_cost, c.net) << c.what << "\n" << r.transcript;
        EXPECT_DOUBLE_EQ(line.total_cost, c.value) << c.what << "\n" << r.transcript;
    }
    set_key("POPRICING", nullptr);
}

// A new line takes its defaults from the service or product: category,
// discount code, level of detail, invoicing and VAT code of a service (the
// VAT code from the matrix of the requisition's VAT type), and of a
// product the category PONLCAT chooses, its weight and its VAT code from
// the same matrix. Stock is bought
// for this company or the stock ledger's only.
TEST_F(RequisitionLineEntry, ANewLineTakesItsDefaultsFromTheServiceOrProduct) {
    poserv_row service{};
    field_set(service.service, "SVC1");
    field_set(service.description, "Cleaning");
    field_set(service.long_description, "Office cleaning");
    field_set(service.unit, "HOUR");
    field_set(service.nl_category, "SRV");
    field_set(service.discount_code, "DSC1");
    field_set(service.vat_class, "LABOUR");
    service.show_detail = 'T';
    service.inv_by_qty = 'Y';
    service.vat_ind = 'V';
    put_row("po/poserv.m", service);
    clear_table("ce/cevatmat.m");
    cevatmat_row matrix{};
    field_pad(matrix.item_class, sizeof matrix.item_class, "LABOUR");
    field_pad(matrix.party_class, sizeof matrix.party_class, "HOME");
    field_set(matrix.vat_code, "S");
    put_row("ce/cevatmat.m", matrix);
    cevatmat_row goods{};
    field_pad(goods.item_class, sizeof goods.item_class, "GOODS");
    field_pad(goods.party_class, sizeof goods.party_class, "HOME");
    field_set(goods.vat_code, "Z");
    put_row("ce/cevatmat.m", goods);
    char s[sizeof(stock_row)] = {};
    stock_row& lamp = *reinterpret_cast<stock_row*>(s);
    std::memcpy(lamp.warehouse, "01", 2);
    field_set(lamp.product, "LAMP");
    field_set(lamp.vat_type, "GOODS");
    field_set(lamp.sales_cat, "FST");
    field_set(lamp.purch_cat, "SND");
    field_set(lamp.discount_code, "DSC2");
    lamp.weight = 1.25;
    put_row("st/stock.m", lamp);
    struct {
        const char* what;
        const char* quick;      // the list row
        const char* ponlcat;    // PONLCAT
        const char* company;    // the requisition's PL company
        const char* category;   // the line's, or null: no line
        const char* discount_code;
        const char* vat_code;
        char show_detail;
        char by_qty;
        double weight;
    } cases[] = {
        {"service", "TAB\n=SVC1\nF9\n", nullptr, "", "SRV", "DSC1", "S", 'T', 'Y', 0},
        {"product, second category", "=01\nTAB\n=LAMP\nF9\n", "NO", "", "SND", "DSC2", "Z", '\0', 'Y', 1.25},
        {"product, first category", "=01\nTAB\n=LAMP\nF9\n", "YES", "", "FST", "DSC2", "Z", '\0', 'Y', 1.25},
        {"product for another company", "=01\nTAB\n=LAMP\nF9\n", nullptr, "OTHER", nullptr, "", "", '\0', 'Y', 0},
        {"service for another company", "TAB\n=SVC1\nF9\n", nullptr, "OTHER", "SRV", "DSC1", "S", 'T', 'Y', 0},
    };
    for (const auto& c : cases) {
        set_key("PONLCAT", c.ponlcat);
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        poreq_row h{};
        h.current_status = '0';
        std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
        field_set(h.vat_type, "HOME");
        field_set(h.pl_company, c.company);
        h.currency_rate = 1;
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
        // Quantity 3, and the line taken as it came.
        const std::string script = std::string(c.quick) + (c.category ? "TAB\nTAB\nTAB\nTAB\n=3\nF9\n" : "ENTER\n") + "F1\n";
        const child_result r = in_process(entry, script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        if (!c.category) {
            EXPECT_NE(r.transcript.find("POPUP stock_company_bad (\"OTHER\")"), std::string::npos) << c.what << "\n"
                                                                                               << r.transcript;
            EXPECT_TRUE(lines().empty()) << c.what << "\n" << r.transcript;
            continue;
        }
        ASSERT_EQ(lines().size(), 1u) << c.what << "\n" << r.transcript;
        const poreqd_row line = line_of(1);
        EXPECT_EQ(std::string(rtrim(field_text(line.nl_category))), c.category) << c.what;
        EXPECT_EQ(std::string(rtrim(field_text(line.discount_code))), c.discount_code) << c.what;
        EXPECT_EQ(std::string(rtrim(field_text(line.line_vat_code))), c.vat_code) << c.what;
        EXPECT_EQ(line.show_detail[0], c.show_detail) << c.what;
        EXPECT_EQ(line.inv_by_qty, c.by_qty) << c.what;
        EXPECT_DOUBLE_EQ(line.weight, c.weight) << c.what;
    }
    set_key("PONLCAT", nullptr);
}

// Under the nominal ledger a line whose VAT is its own ("V") needs its VAT
// code's account: without one the clerk is told before coding the line.
TEST_F(RequisitionLineEntry, AnOwnVatLineWithoutAVatAccountIsTold) {
    set_key("NL_INSTAL", "YES");
    clear_table("ce/cevat.m");
    clear_table("ce/cevatmat.m");
    cevatmat_row matrix{};
    field_pad(matrix.item_class, sizeof matrix.item_class, "LABOUR");
    field_pad(matrix.party_class, sizeof matrix.party_class, "");
    field_set(matrix.vat_code, "S");
    put_row("ce/cevatmat.m", matrix);
    struct {
        const char* what;
        char vat_ind;
        bool told;
    } cases[] = {{"own VAT", 'V', true}, {"goods", 'G', false}};
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        poserv_row service{};
        field_set(service.service, "SVC1");
        field_set(service.description, "Cleaning");
        field_set(service.vat_class, "LABOUR");
        service.vat_ind = c.vat_ind;
        put_row("po/poserv.m", service);
        const std::string script = std::string("TAB\n=SVC1\nF9\n") + (c.told ? "ENTER\n" : "") + "TAB\nTAB\nTAB\nTAB\n=3\nF9\nF1\n";
        const child_result r = in_process(entry, script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP inv_vat_gl_code (\"S\", \"\")") != std::string::npos, c.told)
            << c.what << "\n" << r.transcript;
        EXPECT_EQ(lines().size(), 1u) << c.what << "\n" << r.transcript;
    }
}

// Shown only, a comment line chosen stands on its form while the clerk
// reads it, and nothing is written.
TEST_F(RequisitionLineEntry, AShownCommentLineIsShownOnItsForm) {
    put_line(1, 'C', "dr", "", "Deliver to the back door");
    const child_result r = in_process([] { entry_at('2'); }, "F9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t form = r.transcript.find("FORM comment_entry");
    ASSERT_NE(form, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("comment = \"Deliver to the back door\"", form), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("comment_type = \"dr\"", form), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP press_label", form), std::string::npos) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dr::Deliver to the back door"}));
}

// With ABC analysis the analysis codes of a line must be codes of their
// types: a code that is not is refused and the clerk types it again.
TEST_F(RequisitionLineEntry, AbcAnalysisCodesOfALineMustBeOfTheirTypes) {
    set_key("PLABCANAL", "YES");
    clear_table("ce/cenatype.m");
    clear_table("ce/cenacode.m");
    cenatype_row type{};
    field_set(type.type, "052");
    field_set(type.validate, " ");
    put_row("ce/cenatype.m", type);
    cenacode_row code{};
    std::memcpy(code.type, "052", 3);
    field_pad(code.code, sizeof code.code, "X1");
    field_set(code.description, "Region one");
    put_row("ce/cenacode.m", code);
    const child_result r =
        in_process(entry, "=01\nTAB\n=LAMP\nF9\nTAB\nTAB\nTAB\nTAB\n=3\nTAB\nTAB\n=ZZ\nF9\nENTER\n=X1\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP miss_nacode"), std::string::npos) << r.transcript;
    ASSERT_EQ(lines().size(), 1u) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(line_of(1).analysis1))), "X1") << r.transcript;
    set_key("PLABCANAL", nullptr);
}

// Bought in another unit, a line costs what that unit holds of the stock
// unit; a cost typed with the new unit stands as typed.
TEST_F(RequisitionLineEntry, AnotherUnitCostsWhatItHoldsOfTheStockUnit) {
    set_key("POMULTUNIT", "MULTIPLE");
    set_key("STPRODCONV", "NO");
    for (const char* t : {"st/stunitd.m", "st/stunitc.m"}) clear_table(t);
    for (const char* code : {"EA", "BOX"}) {
        stunitd_row u{};
        field_set(u.unit_code, code);
        field_set(u.description, code);
        field_set(u.no_of_decs, "0");
        put_row("st/stunitd.m", u);
    }
    stunitc_row conv{};
    field_pad(conv.from_unit, sizeof conv.from_unit, "BOX");
    field_pad(conv.to_unit, sizeof conv.to_unit, "EA");
    conv.method = ' ';
    conv.conv_factor = 12;
    conv.conv_method[0] = '*';
    put_row("st/stunitc.m", conv);
    stock_row lamp{};
    std::snprintf(reinterpret_cast<char*>(&lamp), 23, "%s%s", "01", "LAMP");
    field_set(lamp.unit_code, "EA");
    field_set(lamp.number_of_dp, "0");
    put_row("st/stock.m", lamp);
    struct {
        const char* what;
        const char* script;  // from the line's detail screen
        double cost;         // the line's cost of one unit
        double value;
    } cases[] = {
        {"unit changed", "TAB\nTAB\n=BOX\nF9\n", 24, 48},
        {"unit and cost changed", "TAB\nTAB\n=BOX\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=20.00\nF9\n", 20, 40},
        {"unit kept", "F9\n", 2, 4},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        put_line(1, 'P', "01", "LAMP", "", 2);
        poreqd_row l = line_of(1);
        field_set(l.unit_code, "EA");
        put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), l);
        const child_result r = in_process(entry, std::string("F9\n") + c.script + "F1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        const poreqd_row line = line_of(1);
        EXPECT_DOUBLE_EQ(line.foreign_cost, c.cost) << c.what << "\n" << r.transcript;
        // The value follows the cost of a stock unit, kept to the cost
        // decimals: 20.00 a box of 12 is 1.67 each.
        EXPECT_NEAR(line.total_cost, c.value, 0.1) << c.what << "\n" << r.transcript;
    }
    set_key("POMULTUNIT", nullptr);
    set_key("STPRODCONV", nullptr);
}

// A requisition with the budget holder (status 3) is shown, but its line's
// coding may be changed there by the budget holder at his own level; the
// requisitioner looking at it at status 3, and anyone at another status,
// has no coding screen for a line coded to one account.
TEST_F(RequisitionLineEntry, TheBudgetHolderMayRecodeAShownLine) {
    set_key("NL_INSTAL", "YES");
    put_line(1, 'P', "01", "LAMP", "", 5);
    ponlcode_row c{};
    ponl_key('R', key(1).c_str(), 0, c.coding_key);
    field_set(c.account, "OLDACC");
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), c);
    struct {
        char status;
        char level;
        bool coding_screen;
    } cases[] = {{'3', '3', true}, {'3', '0', false}, {'2', '2', false}};
    for (const auto& k : cases) {
        const char status = k.status;
        const char level = k.level;
        const child_result r = in_process([status, level] { entry_at(status, level); }, "F9\nF9\nF1\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << status << level << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("(po/line_nl_code)") != std::string::npos, k.coding_screen)
            << status << level << "\n" << r.transcript;
        EXPECT_EQ(account_of(1), "OLDACC") << status << level;
    }
}

// Under locations a new line's default account takes the nominal prefix of
// the requisition's location over its start.
TEST_F(RequisitionLineEntry, ANewLinesAccountTakesTheLocationsPrefix) {
    set_key("NL_INSTAL", "YES");
    set_key("PONLACC", "5000");
    install_projects({"DA0361"});
    clear_table("po/polocs.m");
    clear_table(path_of(451, "poreqx1.m").c_str());
    polocs_row place{};
    field_set(place.location_code, "LOC1");
    field_set(place.cost_centre, "77");
    put_row("po/polocs.m", place);
    struct {
        const char* location;
        const char* account;
    } cases[] = {{"LOC1", "7700"}, {"", "5000"}};
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        poreqx1_row x{};
        field_set(x.base_key, "R1        ");
        field_set(x.location, c.location);
        put_row(path_of(451, "poreqx1.m").c_str(), x);
        // On leaving, the recosting tells that the plain test accounts fit
        // no code structure.
        const child_result r = in_process(entry, "=01\nTAB\n=LAMP\nF9\nTAB\nTAB\nTAB\nTAB\n=3\nF9\nF1\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.location << "\n" << r.transcript;
        ASSERT_EQ(lines().size(), 1u) << c.location << "\n" << r.transcript;
        EXPECT_EQ(account_of(1), c.account) << c.location << "\n" << r.transcript;
    }
    install_projects({});
    set_key("PONLACC", nullptr);
}

// The row display of the list: a stock line while stock is not installed
// is told, and each line shows the account it is coded to, or "many".
TEST_F(RequisitionLineEntry, TheListRowShowsTheLinesAccountAndAStockLineWithoutStock) {
    const struct {
        const char* what;
        char type;
        const char* stock;  // ST_INSTAL
        int codings;
        bool told;
        const char* account;
    } cases[] = {
        {"stock line, stock installed, one account", 'P', "YES", 1, false, "ACC1"},
        {"stock line, stock not installed", 'P', "NO", 1, true, "ACC1"},
        {"service line, stock not installed", 'S', "NO", 0, false, ""},
        {"stock line coded to two accounts", 'P', "YES", 2, false, "many"},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        set_key("ST_INSTAL", c.stock);
        put_line(1, c.type, c.type == 'P' ? "01" : "  ", c.type == 'P' ? "LAMP" : "SVC1", "", 5);
        for (int i = 0; i < c.codings; ++i) {
            ponlcode_row coding{};
            ponl_key('R', key(1).c_str(), i, coding.coding_key);
            field_set(coding.account, i == 0 ? "ACC1" : "ACC2");
            put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), coding);
        }
        const child_result r = in_process([] { entry_at('2'); }, c.told ? "ENTER\nF1\n" : "F1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP product_on_req") != std::string::npos, c.told) << c.what << "\n"
                                                                                           << r.transcript;
        if (c.told) {
            EXPECT_NE(r.transcript.find("LAMP is a stock line"), std::string::npos) << r.transcript;
        }
        // A blank field is not written out.
        const std::string shown = *c.account ? "nl_code[1] = \"" + std::string(c.account) + "\"" : "nl_code[1]";
        EXPECT_EQ(r.transcript.find(shown) != std::string::npos, *c.account != '\0') << c.what << "\n"
                                                                                     << r.transcript;
    }
}

namespace {

// A copy of the shipped data under a home of its own, with the
// requisition forms changed as a site changes them.
std::string site_home(const std::vector<std::pair<std::string, std::string>>& edits) {
    static int made = 0;
    const auto home = std::filesystem::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") /
                      ("vestra-site-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    std::filesystem::copy(vestra_home() + "/data", home / "data", std::filesystem::copy_options::recursive);
    const auto form = home / "data/forms/pq/requisition_entry.frm";
    std::string s;
    {
        std::ifstream in(form);
        std::stringstream all;
        all << in.rdbuf();
        s = all.str();
    }
    for (const auto& [from, to] : edits) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
    }
    std::ofstream(form) << s;
    return home.string();
}

// The entry with the forms of home; the test program's own home is put
// back afterwards.
void entry_at_home(const std::string& home, char status) {
    const std::string own = vestra_home();
    setenv("VESTRA_HOME", home.c_str(), 1);
    form_defs_reload();
    entry_at(status);
    setenv("VESTRA_HOME", own.c_str(), 1);
    form_defs_reload();
}

}  // namespace

// A layout with room for them shows a line's serial tracking and, with
// the VAT message project, its VAT code (a blank one is the default
// code) and whether prices carry it.
TEST_F(RequisitionLineEntry, ALayoutWithRoomShowsSerialTrackingAndTheVatMessage) {
    const std::string home =
        site_home({{"  field  quantity         -S12  3 31  array=10\n  field  unit_code        -S6   3 44  array=10\n"
                    "  field  total_cost       -S12  3 51  array=10\n",
                    "  field  vat_code_msg     -S18  3 31  array=10\n  field  serial_number    -S13  3 50  array=10\n"}});
    set_key("POVATCODE", "S");
    const struct {
        const char* what;
        char serial;
        bool vat_project;
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;  // blank fields are not written out
    } cases[] = {
        {"serial tracked, VAT message", 'Y', true,
         {"serial_number[1] = \"Serial numbered\"", "vat_code_msg[1] = \"VAT S exclusive\""}, {}},
        {"not tracked, no VAT message", 'N', false, {}, {"serial_number[1]", "vat_code_msg[1]"}},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        install_projects(c.vat_project ? std::initializer_list<const char*>{"DA0940"}
                                       : std::initializer_list<const char*>{});
        poreqd_row r{};
        std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
        std::snprintf(r.line_number, sizeof r.line_number, "%04d", 1);
        r.line_type[0] = 'P';
        std::memcpy(r.warehouse, "01", 2);
        field_set(r.product_code, "LAMP");
        r.qtydp[0] = r.stqtydp[0] = '0';
        r.quantity = r.stock_quantity = 1;
        r.serial_number = c.serial;
        put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
        const child_result run = in_process([&home] { entry_at_home(home, '2'); }, "F1\n");
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.transcript;
        for (const std::string& t : c.shown)
            EXPECT_NE(run.transcript.find(t), std::string::npos) << c.what << ": " << t << "\n" << run.transcript;
        for (const std::string& t : c.not_shown)
            EXPECT_EQ(run.transcript.find(t), std::string::npos) << c.what << ": " << t << "\n" << run.transcript;
    }
    install_projects({});
    std::filesystem::remove_all(home);
}

// The quick row of text lines takes numbers only, with the decimals of
// the line's quantity and of costs; a blank quantity stays blank.
TEST_F(RequisitionLineEntry, TheTextRowTakesNumbersForQuantityAndCost) {
    const struct {
        const char* what;
        const char* script;
        const char* popup;
    } cases[] = {
        {"letters for a quantity", "TAB\n=Paper\nTAB\n=two\nTAB\nENTER\nF1\nF1\n", "invalid_number"},
        {"three decimals for a cost", "TAB\n=Paper\nTAB\n=2\nTAB\nTAB\n=1.125\nTAB\nENTER\nF1\nF1\n",
         "too_many_decimals"},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [] {
                setapp("pq", "requisition_entry", 10);
                const dbi_handle heads(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
                poreq_row header{};
                poreq_x ext{};
                char k[16] = "R1        ";
                FXMarkColumns(POREQ_FILE, -1);
                FileReadx(POREQ_FILE, 1, heads.get(), 'D', 1, k, 1, &header, &ext, 0, sizeof header, sizeof ext);
                poreq_line_options options;
                options.free_text = 1;
                poreq_lines_entry(header, options, heads.get(), ext);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.what << "\n" << r.transcript;
        EXPECT_TRUE(lines().empty()) << c.what;
    }
}

// A comment type left blank on the standard comment takes the one the
// site's form gives the field.
TEST_F(RequisitionLineEntry, AStandardCommentsBlankTypeTakesTheFormsInitialType) {
    const std::string home = site_home({{"  field  comment_type     S2    14 15 label=\"Type\"",
                                         "  field  comment_type     S2    14 15 label=\"Type\" init=\"dr\""}});
    const child_result r = in_process([&home] { entry_at_home(home, '0'); }, "=dd\nTAB\n=SC1\nF9\n=\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(lines(), (std::vector<std::string>{"0001:C:dr::Second line", "0002:C:dr::Fifth line"})) << r.transcript;
    std::filesystem::remove_all(home);
}

// A VAT code "S" at 20 % of which half is not recoverable, posting to the
// account given (blank: none).
void put_vat_code(const char* account) {
    cevat_row row{};
    cevat_ext x{};
    // The code goes with its extension rows, as one written before does.
    char key[8] = "S  ";
    FXMarkColumns(3, -1);
    if (FileRead(3, 1, 'D', 1, key, 1, nullptr, 0)) FileErasex(3, 1, -1, key, 1);
    field_set(row.vat_code, "S");
    field_set(row.nominal_account, account);
    row.rate = 20;
    x.non_recov_rate = 50;
    field_set(x.podebit, "NRV-DEBIT");
    field_set(x.pocredit, "NRV-CREDIT");
    FXMarkColumns(3, -1);
    ASSERT_TRUE(FileWritex(3, 1, -1, &row, &x, 0, sizeof row, sizeof x));
}

// The service SVC1 of the VAT indicator given, its VAT code "S" from the
// matrix.
void put_service(char vat_ind) {
    clear_table("ce/cevatmat.m");
    cevatmat_row matrix{};
    field_pad(matrix.item_class, sizeof matrix.item_class, "LABOUR");
    field_pad(matrix.party_class, sizeof matrix.party_class, "");
    field_set(matrix.vat_code, "S");
    put_row("ce/cevatmat.m", matrix);
    poserv_row service{};
    field_set(service.service, "SVC1");
    field_set(service.description, "Cleaning");
    field_set(service.vat_class, "LABOUR");
    service.vat_ind = vat_ind;
    put_row("po/poserv.m", service);
}

// An own-VAT line posts to its VAT code's account: the clerk is offered
// the line's account only when that account will not do, and the line is
// coded to its default account either way.
TEST_F(RequisitionLineEntry, AnOwnVatLineOffersItsAccountOnlyAfterAVatAccountError) {
    set_key("NL_INSTAL", "YES");
    set_key("NLCODESTR", "2-3");
    set_key("PONLACC", "AB-123");
    for (const char* code : {"AB-123", "CD-456"}) {
        nlmast_row posting{};
        field_set(posting.nominal_code, code);
        posting.code_type[0] = 'P';
        put_row("nl/nlmast.m", posting);
    }
    struct {
        const char* what;
        char vat_ind;
        const char* vat_account;
        bool told;     // "inv_vat_gl_code"
        bool offered;  // the account stands on the detail form
    } cases[] = {
        {"own VAT, its account good", 'V', "CD-456", false, false},
        {"own VAT, no VAT account", 'V', "", true, true},
        {"goods", 'G', "CD-456", false, true},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        put_vat_code(c.vat_account);
        put_service(c.vat_ind);
        const std::string script =
            std::string("TAB\n=SVC1\nF9\n") + (c.told ? "ENTER\n" : "") + "TAB\nTAB\nTAB\nTAB\n=3\nF9\nF1\n";
        const child_result r = in_process(entry, script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP inv_vat_gl_code") != std::string::npos, c.told) << c.what << "\n"
                                                                                          << r.transcript;
        EXPECT_EQ(r.transcript.find("  nl_code = \"AB-123\"") != std::string::npos, c.offered) << c.what << "\n"
                                                                                             << r.transcript;
        ASSERT_EQ(lines().size(), 1u) << c.what << "\n" << r.transcript;
        EXPECT_EQ(account_of(1), "AB-123") << c.what << "\n" << r.transcript;
    }
    set_key("PONLACC", nullptr);
    set_key("NLCODESTR", nullptr);
}

// Without price lists a line whose quantity changes keeps its discount:
// its net cost is worked out from it again (a special price from the net
// cost of a stock unit); a line left as it was keeps its net cost.
TEST_F(RequisitionLineEntry, WithoutPriceListsAChangedQuantityKeepsTheLinesDiscount) {
    set_key("POPRICING", nullptr);
    struct {
        const char* what;
        const char* type;  // discount type
        double discount;
        double stored_net;  // the stored net cost of one
        double net_stock;   // the stored net cost of a stock unit
        const char* script;
        double net;        // the line's net cost of one afterwards
        double value;
    } cases[] = {
        {"percentage", "%", 10, 80, 80, "TAB\nTAB\nTAB\nTAB\n=5\nF9\n", 72, 360},
        {"value off", "V", 5, 80, 80, "TAB\nTAB\nTAB\nTAB\n=5\nF9\n", 75, 375},
        {"special price", "S", 0, 80, 70, "TAB\nTAB\nTAB\nTAB\n=5\nF9\n", 70, 350},
        {"free of charge", "0", 0, 80, 80, "TAB\nTAB\nTAB\nTAB\n=5\nF9\n", 0, 0},
        {"nothing changed", "%", 10, 80, 80, "F9\n", 80, 160},
        {"discount typed on the price screen", "", -10, 72, 72, "TAB\nTAB\nTAB\nTAB\n=5\nF9\n", 72, 360},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        // As stored, the net cost has not yet felt the discount.
        put_line(1, 'P', "01", "LAMP", "", 80);
        {
            poreqd_row r = line_of(1);
            r.discount_type[0] = c.type[0];
            r.discount = c.discount;
            r.net_foreign_cost = c.stored_net;
            r.net_st_foreign_cost = c.net_stock;
            put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
        }
        const child_result r = in_process(entry, std::string("F9\n") + c.script + "F1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        const poreqd_row line = line_of(1);
        EXPECT_DOUBLE_EQ(line.net_foreign_cost, c.net) << c.what << "\n" << r.transcript;
        EXPECT_DOUBLE_EQ(line.total_cost, c.value) << c.what << "\n" << r.transcript;
    }
}

// An existing line opens with the discount it carries in the discount
// field; one typed there is kept as given (a percentage off is positive on
// the line, as the net cost it leaves shows) and the line then shows it
// again; a refused one leaves the line as it was.
TEST_F(RequisitionLineEntry, TheDiscountFieldShowsTheLinesDiscount) {
    set_key("POPRICING", nullptr);
    std::string to_discount;
    for (int i = 0; i < 14; ++i) to_discount += "TAB\n";
    struct {
        const char* what;
        const char* type;  // discount type on file
        double discount;
        double net;        // net cost of one on file
        std::string typed; // after opening the line
        const char* shown; // the discount field, last shown
        double discount_after;
        double net_after;
    } cases[] = {
        {"percentage", "%", 12.5, 70, "F1\n", "12.5%", 12.5, 70},
        {"value off", "V", 0, 75, "F1\n", "5.00", 0, 75},
        {"special price", "S", 0, 60, "F1\n", "Special price", 0, 60},
        {"free of charge", "0", 0, 0, "F1\n", "Free of charge", 0, 0},
        {"no discount", "", 0, 80, "F1\n", "", 0, 80},
        // Saved, then opened again from the row above.
        {"percentage typed", "%", 5, 76, to_discount + "=10%\nF9\nF12\nF9\nF1\n", "10%", 10, 72},
        {"percentage refused", "%", 5, 76, to_discount + "=10 pct\nF9\nENTER\nF1\n", "10 PCT", 5, 76},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        put_line(1, 'P', "01", "LAMP", "", 80);
        {
            poreqd_row r = line_of(1);
            r.discount_type[0] = c.type[0];
            r.discount = c.discount;
            r.net_foreign_cost = c.net;
            r.net_st_foreign_cost = c.net;
            put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
        }
        const child_result r = in_process(entry, "F9\n" + c.typed + "F1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        const std::string field = *c.shown ? "discount = \"" + std::string(c.shown) + "\"" : "discount = \"\"";
        const size_t shown = r.transcript.rfind("  discount");
        ASSERT_NE(shown, std::string::npos) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.compare(shown + 2, field.size(), field), 0) << c.what << "\n" << r.transcript;
        const poreqd_row line = line_of(1);
        EXPECT_DOUBLE_EQ(line.discount, c.discount_after) << c.what << "\n" << r.transcript;
        EXPECT_DOUBLE_EQ(line.net_foreign_cost, c.net_after) << c.what << "\n" << r.transcript;
    }
}

// Under split VAT a saved line carries the VAT of its value that cannot be
// claimed back, with its VAT code's rate and accounts; without it the
// line carries none.
TEST_F(RequisitionLineEntry, UnderSplitVatASavedLineCarriesItsNonRecoverableVat) {
    put_service('G');
    struct {
        const char* what;
        std::initializer_list<const char*> installed;
        double non_recoverable;
        double rate;
        const char* debit;
    } cases[] = {
        {"split VAT", {"DA0361", "DA0370"}, 0.75, 20, "NRV-DEBIT"},
        {"locations only", {"DA0361"}, 0, 0, ""},
    };
    for (const auto& c : cases) {
        install_projects(c.installed);
        // The code's columns that split VAT adds are written with it.
        using_forget_kept();
        put_vat_code("VAT-IN");
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(472, "poreqdx1.m").c_str());
        // Three hours at 2.50: 7.50, of which VAT 1.50 and half of that lost.
        // The switches asked before they were installed are asked again.
        const child_result r = in_process(
            [] {
                using_forget_kept();
                entry();
            },
            "TAB\n=SVC1\nF9\nTAB\nTAB\nTAB\nTAB\n=3\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=2.50\nF9\nF1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        ASSERT_EQ(lines().size(), 1u) << c.what << "\n" << r.transcript;
        poreqd_row line{};
        poreqd_x x{};
        char k[16];
        std::snprintf(k, sizeof k, "%s", key(1).c_str());
        using_forget_kept();
        FXMarkColumns(POREQD_FILE, -1);
        ASSERT_TRUE(FileReadx(POREQD_FILE, 1, -1, 'D', 1, k, 0, &line, &x, 0, sizeof line, sizeof x)) << c.what;
        EXPECT_DOUBLE_EQ(line.total_fcost, 7.5) << c.what << "\n" << r.transcript;
        EXPECT_DOUBLE_EQ(x.non_recov_value, c.non_recoverable) << c.what << "\n" << r.transcript;
        EXPECT_DOUBLE_EQ(x.vat_percent, c.rate) << c.what;
        EXPECT_EQ(std::string(rtrim(field_text(x.debit_account))), c.debit) << c.what;
    }
    install_projects({});
}

// Under split VAT a line carries the VAT of its value that cannot be
// claimed back as soon as its detail screens save it, before the list is
// left (and recosts every line).
TEST_F(RequisitionLineEntry, UnderSplitVatALineIsSavedWithItsNonRecoverableVat) {
    install_projects({"DA0361", "DA0370"});
    using_forget_kept();
    put_vat_code("VAT-IN");
    put_service('G');
    clear_table(path_of(472, "poreqdx1.m").c_str());
    // Three hours at 2.50: 7.50, of which VAT 1.50 and half of that lost.
    const child_result r = in_process(
        [] {
            using_forget_kept();
            setapp("pq", "requisition_entry", 10);
            const dbi_handle heads(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
            const dbi_handle lines(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 1, 0, 0));
            poreq_row header{};
            poreq_x ext{};
            char k[16] = "R1        ";
            FXMarkColumns(POREQ_FILE, -1);
            FileReadx(POREQ_FILE, 1, heads.get(), 'D', 1, k, 1, &header, &ext, 0, sizeof header, sizeof ext);
            ASSERT_GE(errcode, 0);
            openform("line_entry_1");
            poreq_line_options options;
            poreq_quick_row quick;
            std::snprintf(quick.warehouse, sizeof quick.warehouse, "  ");
            std::snprintf(quick.product_code, sizeof quick.product_code, "SVC1");
            char at[16] = "";
            double total = 0;
            EXPECT_EQ(poreq_product_line("line_entry_1", lines.get(), header, 'S', at, quick, 0, options, &total,
                                         heads.get(), ext),
                      1);
        },
        "TAB\nTAB\nTAB\nTAB\n=3\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=2.50\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    poreqd_row line{};
    poreqd_x x{};
    char k[16];
    std::snprintf(k, sizeof k, "%s", key(1).c_str());
    using_forget_kept();
    FXMarkColumns(POREQD_FILE, -1);
    ASSERT_TRUE(FileReadx(POREQD_FILE, 1, -1, 'D', 1, k, 0, &line, &x, 0, sizeof line, sizeof x)) << r.transcript;
    EXPECT_DOUBLE_EQ(line.total_fcost, 7.5) << r.transcript;
    EXPECT_DOUBLE_EQ(x.non_recov_value, 0.75) << r.transcript;
    EXPECT_DOUBLE_EQ(x.vat_percent, 20) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(x.credit_account))), "NRV-CREDIT") << r.transcript;
    install_projects({});
}
