// The layout as the engine drives it: two orders on one spool with the
// company's settings, each kind of line, the page counters handed back.
#include "sales/despatch_layout/note_printer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/print/print.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/price_browses.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace document_print_test;

// Initialised before main starts, so what temp_company sets up is in place before either test
// runs.
const auto* env = temp_company();

// The spool text with every run of blanks made one blank.
std::string squeezed_text(const std::string& text) {
    std::string out;
    // A blank is kept only at the start or after another character. Newlines are not blanks, so an
    // indented second row such as "\n     8.000" becomes "\n 8.000", the form the checks below
    // look for.
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// How often needle stands in text.
size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa"
    // stands twice in "aaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// An order line of the given type with product, quantities and price.
opdet_row order_line(const char* order, int number, char type, const char* product, const char* warehouse,
                     double ordered, double despatched, double price) {
    // An empty product still gives texts: the description becomes "D-" and the long description
    // "Text of " with its closing blank.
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

// An ASSERT that fails leaves only the lambda, so the status check after it still runs. Both
// orders carry the same five lines; only the first gets a ship number and a page break.
TEST(NotePrinter, TheEngineDrivesTheLayoutOrderByOrder) {
    const child_result run = in_process([] {
        // Three decimals for values and one for quantities give the 8.000 and 3.0 expected in the
        // text.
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
        // The test owns both counters and the layout moves them through the pointers. run_page
        // goes on from order to order, while ord_page starts again with each head.
        int run_page = 0, ord_page = 0;
        // The loop takes pointers, not copies, so that the order can be recognised by its address
        // further down.
        for (const ophead_row* h : std::initializer_list<const ophead_row*>{&first, &second}) {
            for (const char* f : {"ship_note_head_1", "ship_note_head_2", "ship_note_detail", "ship_note_tail"})
                ASSERT_EQ(useprint(f, spool), 0) << f;
            ASSERT_EQ(dl_engine_head(h, DL_SHIP_NOTE, &run_page, &ord_page), 0);
            const std::string order = std::string(rtrim(field_text(h->order_number)));
            // Ordered is 10 and despatched 0; the quantity picked now is not in the line but is
            // passed to dl_engine_stock as 5.
            opdet_row boxes = order_line(order.c_str(), 1, 'P', "BOXED", "01", 10, 0, 2);
            boxes.unit_factor = 4;  // sold in boxes of four
            EXPECT_EQ(dl_engine_stock(h, &boxes, 5, &run_page, &ord_page), 0);
            const opdet_row hidden = order_line(order.c_str(), 2, 'C', "", "dx", 0, 0, 0);
            EXPECT_EQ(dl_engine_comment(h, &hidden, &run_page, &ord_page), 0);
            const opdet_row note = order_line(order.c_str(), 3, 'C', "", "01", 0, 0, 0);
            EXPECT_EQ(dl_engine_comment(h, &note, &run_page, &ord_page), 0);
            const opdet_row service = order_line(order.c_str(), 4, 'S', "FIT", "01", 1, 1, 40);
            EXPECT_EQ(dl_engine_service(h, &service, 1, &run_page, &ord_page), 0);
            // Type 'b' is the component: its 2 x 9 = 18 must neither be printed as a value nor
            // enter the totals.
            const opdet_row part = order_line(order.c_str(), 5, 'b', "PART", "01", 2, 0, 9);
            EXPECT_EQ(dl_engine_stock(h, &part, 2, &run_page, &ord_page), 0);
            if (h == &first) {  // a grid row found the page full
                // The struct holds pointers to the same two counters, so the break is seen here at
                // once: ord_page goes from 1 to 2. It comes before the tail, which therefore falls
                // on page 2.
                dl_engine_pages pages{&run_page, &ord_page};
                dl_engine_page_break(&pages);
                EXPECT_EQ(ord_page, 2);
            }
            EXPECT_EQ(dl_engine_tail(h, &run_page, &ord_page), 0);
            for (const char* f : {"ship_note_head_1", "ship_note_head_2", "ship_note_detail", "ship_note_tail"})
                endprint(f);
        }
        // Two pages of the first order and one of the second.
        EXPECT_EQ(run_page, 3);
        EXPECT_EQ(ord_page, 1);
        spoolcl(spool);
        const std::string text = squeezed_text(newest_spool_text());
        EXPECT_NE(text.find("Maker Works Plc"), std::string::npos) << text;
        EXPECT_NE(text.find("Ship no 0000000077"), std::string::npos) << text;
        // 10 ordered in boxes of 4: 3 boxes, back order (10-5)/4 up to 2,
        // this pick 5/4 boxes at 4 x 2.000 a box
        EXPECT_NE(text.find("1 BOXED D-BOXED 3.0 2.0 1.2\n 8.000 10.000"), std::string::npos) << text;
        // 10.000 for the boxes and 40.000 for the service.
        EXPECT_NE(text.find("List value 50.000 Value 50.000"), std::string::npos) << text;
        EXPECT_EQ(text.find("Text of  "), std::string::npos);
        EXPECT_NE(text.find("Text of"), std::string::npos) << "the plain comment prints\n" << text;
        EXPECT_NE(text.find("4 FIT D-FIT 1.0 0.0 1.0\n 40.000 40.000"), std::string::npos) << text;
        // The newline straight after the price shows that no value follows it.
        EXPECT_NE(text.find("5 PART D-PART 2.0 0.0 2.0\n 9.000\n"), std::string::npos) << "no value\n" << text;
        EXPECT_EQ(text.find("18.000"), std::string::npos) << "a component adds nothing";
        // the page of each note: the first order's second, the second's first
        EXPECT_NE(text.find("Page 2\n"), std::string::npos) << text;
        // One from the page the break ended, one from the second order's only page. The newline in
        // the needle keeps "Page 10" from matching.
        EXPECT_EQ(count_of(text, "Page 1\n"), 2u) << text;
        EXPECT_NE(text.find("ORDA continued"), std::string::npos) << "header_4 after the break\n" << text;
        // This has to be an ASSERT: without any match find and rfind would both give npos, and the
        // next check would pass.
        ASSERT_NE(text.find("Continued on next page"), std::string::npos) << text;
        EXPECT_EQ(text.find("Continued on next page"), text.rfind("Continued on next page")) << "one break";
    });
    EXPECT_EQ(run.status, 0);
}

// The field of the line made last, "<none>" when it was not made.
std::string line_field(const dl_note* note, const std::string& name) {
    for (const auto& [n, v] : note->line_fields)
        if (n == name) return v;
    return "<none>";
}

// The line is first printed through the engine, then its fields are made directly on a dl_note
// filled by hand, where each can be read by name.
TEST(NotePrinter, LineFieldsFollowTheOrderAndItsCustomer) {
    const child_result run = in_process([] {
        // The company's keys stay from an earlier test: these go.
        for (const char* k : {"STQTYDEC", "OPPRINT", "COMPADDR1"}) set_key(k, nullptr);
        set_key("STVALDEC", "2");
        set_key("OPMULTUNIT", "YES");
        set_key("OPPLPRICE", "YES");
        opcustin_row r{};
        // Product and customer are filled to their full width with blanks and no terminator, so
        // the copy is by exact length; snprintf would put a null byte among them.
        std::memcpy(r.product, "WIDGET              ", 20);
        std::memcpy(r.customer, "CUST9   ", 8);
        std::snprintf(r.customer_product, sizeof r.customer_product, "THEIR-W");
        std::snprintf(r.short_description, sizeof r.short_description, "Their widget");
        put_row("op/opcustin.m", r);
        const ophead_row known = header("ORDC", "CUST9");
        const ophead_row other = header("ORDD", "CUST8");
        const int spool = spoolopn(10, "fields");
        ASSERT_GE(spool, 0);
        dl_engine_begin(DL_DESPATCH_NOTE, 2);
        dl_engine_currency(2, '/', 2);  // two order-currency units a base unit
        int run_page = 0, ord_page = 0;
        opdet_row l = order_line("ORDC", 1, 'P', "WIDGET", "01", 4, 0, 10);
        std::snprintf(l.price_unit, sizeof l.price_unit, "PK");
        // The pricing-unit prices 55 and 50 differ from the line's own 10, so a field that took
        // the wrong price would show.
        l.price_list_price = 55;
        l.price_net_price = 50;
        for (const char* f : {"despatch_note_head_1", "despatch_note_head_2", "despatch_note_detail", "despatch_note_tail"})
            useprint(f, spool);
        dl_engine_head(&known, DL_DESPATCH_NOTE, &run_page, &ord_page);
        dl_engine_stock(&known, &l, 4, &run_page, &ord_page);
        spoolcl(spool);
        const std::string text = squeezed_text(newest_spool_text());
        // 4 ordered, none on back order, 4 now; 4 x 10.00 = 40.00.
        EXPECT_NE(text.find("WIDGET D-WIDGET 4.00 0.00 4.00\n 10.00 40.00"), std::string::npos) << text;
        // the fields themselves, made again by the layout for each order
        dl_note direct;
        direct.multi_unit = 1;
        direct.pricing_prices = true;
        direct.rate = 2;
        direct.rate_operator = '/';
        struct Case {
            const ophead_row* header;
            const char* cu_product;
        } cases[] = {{&known, "THEIR-W"}, {&other, "<none>"}};
        for (const Case& c : cases) {
            direct.header = c.header;
            dl_quantity_out q;
            q.ordered = 4;
            q.quantity = 4;
            // No "lot" is passed, yet the field is expected to be made, with empty text.
            dl_line_fields(&direct, &l, q, 2, {{"bin", "B-07"}, {"batch", "BT1"}});
            EXPECT_EQ(line_field(&direct, "cu_product"), c.cu_product);
            EXPECT_EQ(line_field(&direct, "actual_value"), "40.00");
            // 40.00 / 2 = 20.00.
            EXPECT_EQ(line_field(&direct, "loc_actual_value"), "20.00") << "base currency: divided by the rate";
            EXPECT_EQ(line_field(&direct, "tran_price"), "50.00");
            EXPECT_EQ(line_field(&direct, "tran_list_price"), "55.00");
            EXPECT_EQ(line_field(&direct, "pricing_unit"), "PK");
            EXPECT_EQ(line_field(&direct, "bin"), "B-07");
            EXPECT_EQ(line_field(&direct, "batch"), "BT1");
            EXPECT_EQ(line_field(&direct, "lot"), "");
        }
        // After the loop the note holds the fields of the last case, CUST8, for whom no opcustin
        // row was put.
        EXPECT_EQ(line_field(&direct, "cu_description"), "<none>");
    });
    EXPECT_EQ(run.status, 0);
}

}  // namespace
