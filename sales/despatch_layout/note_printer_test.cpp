// The layout as the engine drives it: two orders on one spool with the
// company's settings, each kind of line, the page counters handed back.
#include "sales/despatch_layout/note_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/print/print.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/document_print/document_print_test_support.h"

namespace {

using namespace document_print_test;

const auto* env = temp_company();

// The spool text with every run of blanks made one blank.
std::string squeezed_text(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// An order line of the given type with product, quantities and price.
opdet_row order_line(const char* order, int number, char type, const char* product, const char* warehouse,
                     double ordered, double despatched, double price) {
    opdet_row l = line(order, number, type, price, despatched);
    std::snprintf(l.product, sizeof l.product, "%s", product);
    std::snprintf(l.warehouse, sizeof l.warehouse, "%s", warehouse);
    std::snprintf(l.description, sizeof l.description, "D-%s", product);
    std::snprintf(l.long_description, sizeof l.long_description, "Text of %s", product);
    std::snprintf(l.unit, sizeof l.unit, "EA");
    l.ordered_qty = ordered;
    l.list_price = price;
    return l;
}

TEST(NotePrinter, TheEngineDrivesTheLayoutOrderByOrder) {
    const child_result run = in_child([] {
        set_key("STVALDEC", "3");
        set_key("STQTYDEC", "1");
        set_key("OPPRINT", "YES");
        set_key("COMPADDR1", "Maker Works Plc");
        set_key("OPMULTUNIT", "SELL");
        ophead_row first = header("ORDA", "C1");
        std::snprintf(first.reserved_628, sizeof first.reserved_628, "0000000077");
        const ophead_row second = header("ORDB", "C1");
        const int spool = spoolopn(10, "engine");
        ASSERT_GE(spool, 0);
        dl_engine_begin(DL_SHIP_NOTE, 2);
        int run_page = 0, ord_page = 0;
        for (const ophead_row* h : std::initializer_list<const ophead_row*>{&first, &second}) {
            for (const char* f : {"ship_note_head_1", "ship_note_head_2", "ship_note_detail", "ship_note_tail"})
                ASSERT_EQ(useprint(f, spool), 0) << f;
            ASSERT_EQ(dl_engine_head(h, DL_SHIP_NOTE, &run_page, &ord_page), 0);
            const std::string order = std::string(rtrim(field_text(h->order_number)));
            opdet_row boxes = order_line(order.c_str(), 1, 'P', "BOXED", "01", 10, 0, 2);
            boxes.unit_factor = 4;  // sold in boxes of four
            EXPECT_EQ(dl_engine_stock(h, &boxes, 5, &run_page, &ord_page), 0);
            const opdet_row hidden = order_line(order.c_str(), 2, 'C', "", "dx", 0, 0, 0);
            EXPECT_EQ(dl_engine_comment(h, &hidden, &run_page, &ord_page), 0);
            const opdet_row note = order_line(order.c_str(), 3, 'C', "", "01", 0, 0, 0);
            EXPECT_EQ(dl_engine_comment(h, &note, &run_page, &ord_page), 0);
            const opdet_row service = order_line(order.c_str(), 4, 'S', "FIT", "01", 1, 1, 40);
            EXPECT_EQ(dl_engine_service(h, &service, 1, &run_page, &ord_page), 0);
            const opdet_row part = order_line(order.c_str(), 5, 'b', "PART", "01", 2, 0, 9);
            EXPECT_EQ(dl_engine_stock(h, &part, 2, &run_page, &ord_page), 0);
            EXPECT_EQ(dl_engine_tail(h, &run_page, &ord_page), 0);
            for (const char* f : {"ship_note_head_1", "ship_note_head_2", "ship_note_detail", "ship_note_tail"})
                endprint(f);
        }
        EXPECT_EQ(run_page, 2);
        EXPECT_EQ(ord_page, 1);
        spoolcl(spool);
        const std::string text = squeezed_text(newest_spool_text());
        EXPECT_NE(text.find("Maker Works Plc"), std::string::npos) << text;
        EXPECT_NE(text.find("Ship no 0000000077"), std::string::npos) << text;
        // 10 ordered in boxes of 4: 3 boxes, back order (10-5)/4 up to 2,
        // this pick 5/4 boxes at 4 x 2.000 a box
        EXPECT_NE(text.find("1 BOXED D-BOXED 3.0 2.0 1.2 8.000 10.000"), std::string::npos) << text;
        EXPECT_NE(text.find("List value 50.000 Value 50.000"), std::string::npos) << text;
        EXPECT_EQ(text.find("Text of  "), std::string::npos);
        EXPECT_NE(text.find("Text of"), std::string::npos) << "the plain comment prints\n" << text;
        EXPECT_NE(text.find("4 FIT D-FIT 1.0 0.0 1.0 40.000 40.000"), std::string::npos) << text;
        EXPECT_NE(text.find("5 PART D-PART 2.0 0.0 2.0 9.000\n"), std::string::npos) << "no value\n" << text;
        EXPECT_EQ(text.find("18.000"), std::string::npos) << "a component adds nothing";
        EXPECT_NE(text.find("Page 2 / 1"), std::string::npos) << text;
        EXPECT_EQ(text.find("Continued on next page"), std::string::npos) << text;
    });
    EXPECT_EQ(run.status, 0);
}

}  // namespace
