// Supplier product information, the drawing revision list and the
// technical pages of order lines, on a temporary company under the script
// driver.
#include "purchasing/supplier_info/supplier_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "purchasing/supplier_info/tech_pages_view.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int FILE_STOCK = 8;
constexpr int FILE_POSINF = 28;

// Builds a stock row for warehouse and product. The 23 bytes copied to its start are two of
// warehouse, twenty of product and the closing zero, so "01" and "BOLT" make the key "01BOLT"
// padded to 22.
stock_row stock(const char* wh, const char* product, const char* desc, const char* long_desc) {
    stock_row r{};
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh, product);
    std::memcpy(&r, key, 23);
    field_set(r.description, desc);
    field_set(r.long_description, long_desc);
    return r;
}

// A technical page as raw bytes, of which the tests fill just the key and the first line of text.
struct page_row {
    char bytes[820];
};

// The key is 22 characters of stock key and a three-digit page number: page 5 of "01BOLT" ends in
// "005" at bytes 22 to 24. The text starts at byte 26 and keeps at most 61 characters; byte 25
// stays zero.
page_row page(const char* stock_key, int number, const char* first_line) {
    page_row p{};
    char key[27];
    std::snprintf(key, sizeof key, "%-22.22s%03d", stock_key, number);
    std::memcpy(p.bytes, key, 25);
    std::snprintf(p.bytes + 26, 62, "%s", first_line);
    return p;
}

// Lays the key out as the code under test does, supplier in 8 characters and stock key in 22. If
// the two layouts drift apart, the reads in these tests find no row.
posinf_row supplier_product(const char* supplier, const char* stock_key, const char* long_desc) {
    posinf_row r{};
    char key[31];
    std::snprintf(key, sizeof key, "%-8.8s%-22.22s", supplier, stock_key);
    field_set(r.supplier_key, key);
    field_set(r.long_description, long_desc);
    return r;
}

// The order number is the same for every header; the tests vary only the supplier.
pohead_row order_of(const char* supplier) {
    pohead_row h{};
    field_set(h.order_no, "000301");
    field_set(h.supplier_no, supplier);
    return h;
}

// The pages the viewer showed, in order: the page field's value each time
// it was read.
std::vector<std::string> pages_read(const std::string& transcript) {
    // A page shown again after a refused number counts again, so the result follows the keys
    // pressed and not just the pages visited.
    std::vector<std::string> out;
    const std::regex read("READ tech_details\\.page = \"([0-9]*)\"");
    for (auto it = std::sregex_iterator(transcript.begin(), transcript.end(), read); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// The bolt has pages 5, 7 and 9, leaving gaps to ask for, and a supplier row for S1. The nut has
// neither pages nor a supplier row. Both are needed for the two sides of each test below.
class PoTechPages : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/sttech.m", "po/posinf.m"}) clear_table(t);
        set_projects({});
        put_row("st/stock.m", stock("01", "BOLT", "Bolt M6", "Our long bolt text"));
        put_row("st/stock.m", stock("01", "NUT", "Nut M6", "Our long nut text"));
        for (int n : {5, 7, 9}) {
            char text[32];
            std::snprintf(text, sizeof text, "Text of page %d", n);
            put_row("st/sttech.m", page("01BOLT", n, text));
        }
        // "01BOLTS" begins with the bolt's code, so a viewer that matched on the bare prefix would
        // run on into this page.
        put_row("st/sttech.m", page("01BOLTS", 1, "Another product"));
        put_row("po/posinf.m", supplier_product("S1", "01BOLT", "The supplier's bolt"));
    }
};

TEST_F(PoTechPages, PagesFiveSevenNineOpenOnFiveRefuseGapsAndWrap) {
    const auto r = in_process(
        [] {
            const stock_row s = stock("01", "BOLT", "Bolt M6", "Our long bolt text");
            potech_show(s, order_of("S1"));
        },
        // F7 on the first page, then 3, then 6, then forward three times.
        "F7\n=3\nF9\nENTER\n=6\nF9\nENTER\nF6\nF6\nF6\nF3\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Eight reads: the opening, after F7, after the refused 3 and after the refused 6 all show
    // 005; F6 then gives 007, 009 and, wrapping, 005; F3 leaves 005 for the last read, which F1
    // ends.
    EXPECT_EQ(pages_read(r.transcript),
              (std::vector<std::string>{"005", "005", "005", "005", "007", "009", "005", "005"}))
        << r.transcript;
    // The two refusals differ: 3 lies below the first page, 5, and is out of range, while 6 is
    // within the range but has no page.
    EXPECT_NE(r.transcript.find("POPUP page_range_err (\"5\", \"999\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP page_does_not_exist (\"6\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Text of page 9"), std::string::npos);
    EXPECT_EQ(r.transcript.find("Another product"), std::string::npos);
    // The supplier's long description stands in for the product's.
    EXPECT_NE(r.transcript.find("longdesc = \"The supplier's bolt\""), std::string::npos) << r.transcript;
}

TEST_F(PoTechPages, ProductWithoutPagesSaysSoAndReturns) {
    const auto r = in_process(
        [] {
            const stock_row s = stock("01", "NUT", "Nut M6", "Our long nut text");
            potech_show(s, order_of("S2"));
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_tech_recs"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("READ tech_details"), std::string::npos) << r.transcript;
    // Without a supplier row the product's own long description shows.
    EXPECT_NE(r.transcript.find("longdesc = \"Our long nut text\""), std::string::npos) << r.transcript;
}

// Five lines cover the choices: a product with pages, a service, a comment, a product with no
// stock row and a product without pages. The last is there but is not chosen.
TEST_F(PoTechPages, LineChoiceGivesCommentAndServiceLinesTheirMessages) {
    const auto r = in_process(
        [] {
            potech_line_list lines{};
            const char* whs[] = {"01", "", "", "01", "01"};
            const char* products[] = {"BOLT", "FREIGHT", "NOTE", "GONE", "NUT"};
            const char* types[] = {"P", "S", "C", "P", "P"};
            for (int i = 0; i < 5; ++i) {
                std::snprintf(lines.warehouse[i], 4, "%s", whs[i]);
                std::snprintf(lines.product[i], 22, "%s", products[i]);
                std::snprintf(lines.line_type[i], 2, "%s", types[i]);
            }
            // Five of the eight screen elements are filled.
            lines.filled = 5;
            lines.elements = 8;
            // Any screen with an array field "product" of the lines will do.
            const app_context_scope app("op", "pick_confirmation", 10);
            ASSERT_EQ(openform("serial_entry"), 0);
            EXPECT_EQ(potech_line_choose(order_of("S1"), lines, FileOpen(FILE_STOCK, 1), "serial_entry"), 1);
        },
        // Service line, comment line, a product gone, then the bolt's pages.
        "DOWN\nF9\nENTER\nDOWN\nF9\nENTER\nDOWN\nF9\nENTER\nUP\nUP\nUP\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP service_line"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP comment_line"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP stock_gone"), std::string::npos) << r.transcript;
    // After the three messages, three UPs return to the bolt. A single page read shows that none
    // of the refused lines opened the viewer.
    EXPECT_EQ(pages_read(r.transcript), (std::vector<std::string>{"005"})) << r.transcript;
}

// posinf.m rows with their revision, and stock rows with the product's
// current drawing revision, written through the extension engine.
void put_supplier_revision(const char* supplier, const char* stock_key, const char* sent) {
    // The revision lies in the extension, not in the main row, so both are written in one engine
    // call. ASSERT_TRUE ends only this helper when it fails, not the test that called it.
    posinf_row row = supplier_product(supplier, stock_key, "");
    posinf_x x{};
    field_set(x.sirevision, sent);
    FXMarkColumns(FILE_POSINF, -1);
    ASSERT_TRUE(FileWritex(FILE_POSINF, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << errcode;
}

void put_stock_revision(const char* wh, const char* product, const char* revision) {
    stock_row row = stock(wh, product, product, "");
    stock_x x{};
    field_set(x.revision, revision);
    FXMarkColumns(FILE_STOCK, -1);
    ASSERT_TRUE(FileWritex(FILE_STOCK, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << errcode;
}

// Reads through the engine, so it sees what the update stored. "<missing>" keeps an absent row
// apart from a row whose revision is blank.
std::string revision_sent(const char* supplier, const char* stock_key) {
    posinf_row row{};
    posinf_x x{};
    char key[64];
    std::snprintf(key, sizeof key, "%-8.8s%-22.22s", supplier, stock_key);
    FXMarkColumns(FILE_POSINF, -1);
    if (!FileReadx(FILE_POSINF, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) || errcode < 0)
        return "<missing>";
    return std::string(rtrim(field_text(x.sirevision, sizeof x.sirevision)));
}

// Only S1 with the bolt differs, "A" against "B". S1 with the nut and S2 with the bolt are up to
// date, and the product PLAIN has a revision but no supplier row.
class PoRevisionList : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stkvax.m", "po/posinf.m", "po/posivax.m"}) clear_table(t);
        install_projects({"DA0199"});
        put_stock_revision("01", "BOLT", "B");
        put_stock_revision("01", "NUT", "N1");
        put_stock_revision("01", "PLAIN", "P2");
        put_supplier_revision("S1", "01BOLT", "A");
        put_supplier_revision("S1", "01NUT", "N1");
        put_supplier_revision("S2", "01BOLT", "B");
    }
};

TEST_F(PoRevisionList, APairWithAChangedRevisionPrintsOnceAndIsUpdated) {
    const auto r = in_process([] {
        po_revision_list list;
        ASSERT_EQ(po_revision_begin(list), 0);
        ASSERT_GE(list.handle, 0);
        // Copied now because printing blanks list.path; the copy is what lets the test ask
        // afterwards whether the table is gone.
        const std::string path = list.path;
        // Two orders of one run with the same supplier and product.
        EXPECT_EQ(po_revision_note(list, "S1", "01BOLT"), 1);
        EXPECT_EQ(po_revision_note(list, "S1", "01BOLT"), 0);
        // Revision unchanged, already sent, or no supplier row.
        EXPECT_EQ(po_revision_note(list, "S1", "01NUT"), 0);
        EXPECT_EQ(po_revision_note(list, "S2", "01BOLT"), 0);
        EXPECT_EQ(po_revision_note(list, "S1", "01PLAIN"), 0);
        // The answer counts pairs, not notes: five calls above, one row written, 1 listed.
        EXPECT_EQ(po_revision_print(list), 1);
        EXPECT_EQ(list.handle, -1);
        EXPECT_EQ(dbi_exists(path.c_str()), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string spool = newest_spool_text();
    EXPECT_NE(spool.find("Drawing revisions sent to suppliers"), std::string::npos) << spool;
    // The pattern spans a whole detail line, supplier, product, last and current revision, and
    // must match exactly once although the pair was noted twice.
    const std::regex pair("S1 +01BOLT +A +B");
    EXPECT_EQ(std::distance(std::sregex_iterator(spool.begin(), spool.end(), pair), std::sregex_iterator()), 1)
        << spool;
    EXPECT_NE(spool.find("Last revision"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Revisions listed: 1"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("01NUT"), std::string::npos) << spool;
    // Printing moved the bolt from "A" to "B", while the nut, never listed, keeps "N1".
    EXPECT_EQ(revision_sent("S1", "01BOLT"), "B");
    EXPECT_EQ(revision_sent("S1", "01NUT"), "N1");

    // The next print of the pair no longer lists it.
    const auto again = in_process([] {
        po_revision_list list;
        ASSERT_EQ(po_revision_begin(list), 0);
        // The supplier now stands at "B", equal to the stock revision, so no row is written. The
        // table is open but not due, and printing answers 0 without a spool.
        EXPECT_EQ(po_revision_note(list, "S1", "01BOLT"), 0);
        EXPECT_EQ(po_revision_print(list), 0);
    });
    EXPECT_EQ(again.status, 0) << again.transcript;
}

// Removes the project that the fixture installed. The bolt's revisions still differ, so the zeros
// come from the list having no table and not from the data.
TEST_F(PoRevisionList, WithoutSamplingAndInspectionNothingIsNoted) {
    install_projects({});
    const auto r = in_process([] {
        po_revision_list list;
        EXPECT_EQ(po_revision_begin(list), 0);
        EXPECT_EQ(list.handle, -1);
        EXPECT_EQ(po_revision_note(list, "S1", "01BOLT"), 0);
        EXPECT_EQ(po_revision_print(list), 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST_F(PoRevisionList, SupplierInfoReadFindsTheHeadersSupplier) {
    const auto r = in_process([] {
        posinf_row row{};
        EXPECT_EQ(potech_supplier_info_read("01BOLT", order_of("S1"), row), -1);
        // Sixteen characters cover the supplier padded to 8 and the first 8 of the stock key.
        EXPECT_EQ(std::string(row.supplier_key, 16), "S1      01BOLT  ");
        // The same row variable is passed again while it holds S1's data, so the empty key after
        // this call proves that a miss clears it.
        EXPECT_EQ(potech_supplier_info_read("01BOLT", order_of("S9"), row), 0);
        EXPECT_EQ(row.supplier_key[0], '\0');
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
