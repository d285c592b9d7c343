// The note layout on a temporary company: an order printed on one page, an
// order whose lines overflow the detail area (continuation tail, the head
// of later pages, the refused line printed again, both page counters), the
// quantities each kind of line prints, the comment rules and the totals.
#include "sales/despatch_layout/despatch_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/print/print.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/sales_ledger.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace document_print_test;

// Evaluated during static initialisation, so the temporary company exists before a test body runs.
const auto* env = temp_company();

// How often needle stands in text.
int count(const std::string& text, const std::string& needle) {
    // The search resumes one character after each hit, so overlapping hits count too: "aa" stands
    // twice in "aaa". The needle must not be empty, since an empty one matches at every position.
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// The spool text with every run of blanks made one blank.
std::string squeezed(const std::string& text) {
    // Only blanks are merged; newlines and form feeds stay, so a needle can still span lines or
    // count page breaks. "a   b\n  c" becomes "a b\n c": an indented line keeps one leading blank,
    // which some needles below rely on.
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// A stock line with product, ordered and despatched-so-far quantities.
opdet_row stock_line(const char* order, int number, char type, const char* product, double ordered,
                     double despatched, double price) {
    // The helper line() takes the price before the despatched quantity, the reverse of this
    // function's own order. The texts are cut to their fields by snprintf.
    opdet_row l = line(order, number, type, price, despatched);
    std::snprintf(l.product, sizeof l.product, "%s", product);
    std::snprintf(l.description, sizeof l.description, "Desc %s", product);
    std::snprintf(l.unit, sizeof l.unit, "EACH");
    l.ordered_qty = ordered;
    // List price and price are equal, so the list total and the actual total of a note come out
    // the same.
    l.list_price = price;
    // The expected weights rest on this half unit: 1234 pieces weigh 617, three lines of 2 pieces
    // weigh 3.
    l.unit_weight = 0.5;
    return l;
}

// Prints one order of n stock lines (each despatching 2 of 5 ordered at
// 3.00) through the layout; the note's state is kept for the caller.
void print_order(dl_note* note, const ophead_row* header, int lines) {
    // A failed ASSERT leaves only this helper, not the test that called it, so a caller runs on to
    // its own checks. The order of calls is fixed: start, head, the lines, the last tail, end.
    ASSERT_EQ(dl_order_start(note, header, "0000000042"), 0);
    ASSERT_EQ(dl_print_head(note), 0);
    for (int i = 1; i <= lines; ++i) {
        char product[21];
        std::snprintf(product, sizeof product, "PROD%03d", i);
        const opdet_row l = stock_line("ORD1", i, 'P', product, 5, 1, 3);
        dl_quantity_in in;
        in.unit = "EACH";
        in.ordered = 5;
        in.despatched = 1;
        in.this_despatch = 2;
        // The conversion comes first because dl_line_fields takes its result. That call fills the
        // note's fields and adds to its totals, and dl_print_line then prints those fields, so the
        // three calls run in this order for each line.
        const dl_quantity_out q = dl_convert_quantity(note, in);
        dl_line_fields(note, &l, q, 0, {});
        ASSERT_EQ(dl_print_line(note, &l), 0);
    }
    // The flag true asks for the closing tail with the totals, not the continuation tail. Totals
    // and page counters can still be read from the note after dl_order_end, which the tests do.
    ASSERT_EQ(dl_print_tail(note, true), 0);
    dl_order_end(note);
}

TEST(DespatchLayout, FormsByDocumentType) {
    const dl_forms despatch = dl_form_names(DL_DESPATCH_NOTE);
    const dl_forms ship = dl_form_names(DL_SHIP_NOTE);
    EXPECT_EQ(despatch.head_1, "despatch_note_head_1");
    EXPECT_EQ(despatch.head_2, "despatch_note_head_2");
    EXPECT_EQ(despatch.detail, "despatch_note_detail");
    EXPECT_EQ(despatch.tail, "despatch_note_tail");
    EXPECT_EQ(ship.head_1, "ship_note_head_1");
    EXPECT_EQ(ship.tail, "ship_note_tail");
    // Matching names are not enough: each must also be found by print_form_find, or the layout
    // would ask for a form that does not exist.
    for (const std::string& name : {despatch.head_1, despatch.head_2, despatch.detail, despatch.tail, ship.head_1,
                                    ship.head_2, ship.detail, ship.tail})
        EXPECT_NE(print_form_find(name), nullptr) << name;
}

TEST(DespatchLayout, OnePageOrderHasOneHeadAndOneTail) {
    const child_result run = in_process([] {
        set_key("STVALDEC", "2");
        // The order is for customer C1 but is invoiced to INV1. Only INV1 gets this name and
        // address, so finding them in the text proves that the invoice account was looked up.
        slcust_row c{};
        std::snprintf(c.customer, sizeof c.customer, "INV1");
        std::snprintf(c.name, sizeof c.name, "Invoice Customer Ltd");
        std::snprintf(c.address1, sizeof c.address1, "1 Billing Road");
        put_row("sl/slcust.m", c);
        ophead_row h = header("ORD1", "C1");
        std::snprintf(h.invoice_account, sizeof h.invoice_account, "INV1");
        std::snprintf(h.address1, sizeof h.address1, "Deliver Street 9");
        // The order value expected below is still 18.00 with this discount set.
        h.order_discount = 1.5;
        ASSERT_GE(spoolopn(10, "notes"), 0);
        dl_note note;
        // In run mode 2 the quantity being despatched is taken off the back order, giving 5 - 1 -
        // 2 = 2; run mode 1 would leave it at 4. The document type keeps its default, which prints
        // as a despatch note.
        note.run_mode = 2;
        note.company[0] = "Our Company";
        print_order(&note, &h, 3);
        spoolcl();
        const std::string text = squeezed(newest_spool_text());
        EXPECT_EQ(count(text, "DESPATCH NOTE"), 1) << text;
        EXPECT_EQ(count(text, "Required"), 1) << "header_3 once\n" << text;
        EXPECT_EQ(count(text, "Order value"), 1) << "tail_end once\n" << text;
        EXPECT_EQ(count(text, "Continued on next page"), 0) << text;
        // Form feeds stand between pages, so a single page has none.
        EXPECT_EQ(count(text, "\f"), 0) << text;
        EXPECT_EQ(count(text, "Page 1\n"), 1) << text;
        EXPECT_NE(text.find("ORD1"), std::string::npos);
        EXPECT_NE(text.find("Our Company"), std::string::npos) << text;
        EXPECT_NE(text.find("Deliver Street 9"), std::string::npos) << text;
        EXPECT_NE(text.find("Invoice Customer Ltd"), std::string::npos) << "invoice customer read\n" << text;
        EXPECT_NE(text.find("1 Billing Road"), std::string::npos) << text;
        EXPECT_NE(text.find("0000000042"), std::string::npos) << "ship number\n" << text;
        // each line: ordered 5, back order 5-1-2 = 2, quantity 2; under
        // them the price and value 6.00
        EXPECT_NE(text.find("PROD002"), std::string::npos);
        // The blanks at the start of both lines are what squeezed() leaves of the column gaps. One
        // needle over two lines also proves that price and value stand directly under the
        // quantities.
        EXPECT_EQ(count(text, " 5 2 2\n 3.00 6.00\n"), 3) << text;
        // totals: 3 lines x 6.00; quantity 6; weight 3 x 2 x 0.5
        EXPECT_NE(text.find("Value 18.00"), std::string::npos) << text;
        // The closing blank keeps a longer number such as 60 from matching.
        EXPECT_NE(text.find("Quantity 6 "), std::string::npos) << text;
        // No weight decimals are set on this note, and five are printed; the next test sets three.
        EXPECT_NE(text.find("Weight 3.00000"), std::string::npos) << text;
        EXPECT_NE(text.find("Order value 18.00"), std::string::npos) << text;
        // Three lines of 2 give 6, the same as the total quantity.
        EXPECT_EQ(note.totals.recalc_packages, 6);
        EXPECT_EQ(note.run_page, 1);
        EXPECT_EQ(note.ord_page, 1);
    });
    EXPECT_EQ(run.status, 0);
}

// A note of texts as long as their fields hold keeps within 80 columns
// and prints each text whole, the customer named above the delivery
// address and the six company lines above the order; it gives the day the
// goods go (the day it prints, before the order has a despatch date) and
// their weight at the company's decimals of weights. A stock line's bin,
// batch and serial number stand under it, each with its label, and a line
// without them prints no label.
TEST(DespatchLayout, EveryLineFitsTheFormAndNoTextIsCut) {
    // Both document types use their own forms, so the widths are checked for each.
    for (int doc_type : {DL_SHIP_NOTE, DL_DESPATCH_NOTE}) {
        const child_result run = in_process([doc_type] {
            set_key("STVALDEC", "2");
            slcust_row c{};
            std::snprintf(c.customer, sizeof c.customer, "CUST0001");
            std::snprintf(c.name, sizeof c.name, "%s", "Northern Garment Wholesalers Ltd");
            std::snprintf(c.address1, sizeof c.address1, "%s", "Unit 14 Riverside Industrial Park");
            put_row("sl/slcust.m", c);
            ophead_row h = header("ORDER00001", "CUST0001");
            std::snprintf(h.customer_order, sizeof h.customer_order, "%s", "PO-2026-000000012345");
            std::snprintf(h.address1, sizeof h.address1, "%s", "Goods inwards, loading bay eleven");
            std::snprintf(h.address5, sizeof h.address5, "%s", "Postcode area of the distribution");
            ASSERT_GE(spoolopn(10, "wide"), 0);
            dl_note note;
            note.doc_type = doc_type;
            note.run_mode = 2;
            // This name has 31 characters, the most that dl_engine_begin keeps of a company line.
            note.company[0] = "The Company of Sizes and Colour";
            const char* const company[5] = {"Unit 99, The Longest Mill Yard", "Canal Street North Industrial",
                                            "Huddersfield, West Yorkshire", "HD1 1AA United Kingdom of GB",
                                            "VAT GB 123 4567 89 registered"};
            // Slot 0 already holds the name, so the five address lines go to slots 1 to 5.
            for (int i = 0; i < 5; ++i) note.company[i + 1] = company[i];
            note.weight_decimals = 3;
            ASSERT_EQ(dl_order_start(&note, &h, "0000000042"), 0);
            ASSERT_EQ(dl_print_head(&note), 0);
            // Large figures widen the columns: 1234 x 999.99 = 1233987.66, which must print whole
            // beside the product code and the price.
            opdet_row l = stock_line("ORDER00001", 9999, 'P', "JUMPERWOOL010022GREY", 1234, 0, 999.99);
            std::snprintf(l.description, sizeof l.description, "%s", "Wool jumper, crew ne");
            dl_quantity_in in;
            in.unit = "EACH";
            in.ordered = 1234;
            in.this_despatch = 1234;
            // The 2 is the number of quantity decimals, hence "1234.00" below. The last argument
            // gives extra fields as pairs of name and value.
            dl_line_fields(&note, &l, dl_convert_quantity(&note, in), 2,
                           {{"bin", "BIN-000001"}, {"batch", "BATCH00001"}, {"serial_number", "SERIAL-0000000000001"}});
            ASSERT_EQ(dl_print_line(&note, &l), 0);
            opdet_row plain = stock_line("ORDER00001", 2, 'P', "LAMP", 1, 0, 24);
            // A default quantity input despatches nothing, so this line adds no weight and the
            // total stays at 1234 x 0.5 = 617.000. Its empty extras list is what the label counts
            // below test.
            dl_line_fields(&note, &plain, dl_convert_quantity(&note, {}), 2, {});
            ASSERT_EQ(dl_print_line(&note, &plain), 0);
            ASSERT_EQ(dl_print_tail(&note, true), 0);
            dl_order_end(&note);
            spoolcl();
            // The text stays unsqueezed here, because merging blanks would shorten the lines whose
            // width is measured.
            const std::string text = newest_spool_text();
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);)
                EXPECT_LE(line.size(), 80u) << doc_type << ": " << line;
            for (const char* whole :
                 {"Northern Garment Wholesalers Ltd", "Unit 14 Riverside Industrial Park", "PO-2026-000000012345",
                  "Goods inwards, loading bay eleven", "Postcode area of the distribution",
                  "The Company of Sizes and Colour", "JUMPERWOOL010022GREY", "Wool jumper, crew ne", "1234.00", "999.99",
                  "1233987.66", "Bin BIN-000001", "Batch BATCH00001",
                  "Serial number SERIAL-0000000000001"})
                EXPECT_NE(text.find(whole), std::string::npos) << doc_type << ": " << whole << "\n" << text;
            for (const std::string& line : note.company)
                EXPECT_NE(text.find(line), std::string::npos) << doc_type << ": " << line << "\n" << text;
            // find gives the first place of each text, so this compares the last company line with
            // the start of the delivery block.
            EXPECT_LT(text.find("VAT GB 123 4567 89 registered"), text.find("Deliver to")) << text;
            EXPECT_NE(squeezed(text).find("Despatched " + datconv(today())), std::string::npos) << text;
            EXPECT_NE(squeezed(text).find("Weight 617.000 "), std::string::npos) << text;
            // the customer's name heads the delivery address
            EXPECT_LT(text.find("Northern Garment"), text.find("Goods inwards")) << text;
            // The search minds upper and lower case, so the value BIN-000001 does not count as a
            // label, nor does BATCH00001 in the next check. One hit each means that the second
            // stock line printed no label.
            EXPECT_EQ(count(text, "Bin"), 1) << "no label without its value\n" << text;
            EXPECT_EQ(count(text, "Batch"), 1) << text;
        });
        EXPECT_EQ(run.status, 0) << doc_type << run.transcript;
    }
}

TEST(DespatchLayout, OverflowingLineContinuesOnANewPage) {
    const child_result run = in_process([] {
        const ophead_row first = header("ORD1", "C1");
        const ophead_row second = header("ORD2", "C1");
        ASSERT_GE(spoolopn(10, "notes"), 0);
        dl_note note;
        note.doc_type = DL_SHIP_NOTE;
        note.run_mode = 2;
        // Twenty lines are more than one detail area holds but fit in two, so there is exactly one
        // break inside this order.
        print_order(&note, &first, 20);
        EXPECT_EQ(note.ord_page, 2);
        EXPECT_EQ(note.run_page, 2);
        // The same note goes on to the second order without being reset, which is what separates
        // the two counters: the order's page starts again at 1 while the run's page goes from 2 to
        // 3.
        print_order(&note, &second, 2);
        EXPECT_EQ(note.ord_page, 1) << "restarts at each order";
        EXPECT_EQ(note.run_page, 3) << "counts on over the call";
        spoolcl();
        const std::string text = squeezed(newest_spool_text());
        // Two pages of ORD1 and one of ORD2 make three heads, but only two of them are first heads
        // with "Required".
        EXPECT_EQ(count(text, "SHIP NOTE"), 3) << "header_1 on every page\n" << text;
        EXPECT_EQ(count(text, "Deliver to"), 3) << "header_2 on every page";
        EXPECT_EQ(count(text, "Required"), 2) << "header_3 on the first page of each order";
        EXPECT_EQ(count(text, "ORD1 continued"), 1) << "header_4 on the later page\n" << text;
        EXPECT_EQ(count(text, "Continued on next page"), 1) << "tail_continue at the break";
        EXPECT_EQ(count(text, "Order value"), 2) << "tail_end once per order";
        // each note counts its own pages, whatever the run printed before
        EXPECT_EQ(count(text, "Page 1\n"), 2) << text;
        EXPECT_EQ(count(text, "Page 2\n"), 1) << text;
        // Three pages have two form feeds between them, one inside ORD1 and one between the
        // orders.
        EXPECT_EQ(count(text, "\f"), 2) << text;
        // the refused line is printed once, after the new head
        for (int i = 1; i <= 20; ++i) {
            char product[16];
            // With "Desc " in front the needle matches the description alone; the bare code would
            // match the product column as well and count each line twice.
            std::snprintf(product, sizeof product, "Desc PROD%03d", i);
            // The second order has only PROD001 and PROD002, so those two appear once in each
            // order. A line lost at the break would give 0 here, and one printed on both pages
            // would give 2.
            EXPECT_EQ(count(text, product), i <= 2 ? 2 : 1) << product;
        }
        // The first form feed is the break inside ORD1, since the page of ORD2 comes after it.
        const size_t page_break = text.find('\f');
        const size_t continued = text.find("Continued on next page");
        ASSERT_NE(page_break, std::string::npos);
        EXPECT_LT(continued, page_break) << "the continuation tail ends the full page";
        const size_t later_head = text.find("ORD1 continued", page_break);
        // Searching from the new head finds the first line of the second page. The needle "PROD0"
        // fits each product, as the numbers run from 001 to 020.
        const size_t next_line = text.find("PROD0", later_head);
        EXPECT_LT(later_head, next_line) << "the line follows the new head";
        // rfind looks backwards from the continuation tail for the last line of the full page.
        // Adding 4 skips "PROD", and atoi reads the digits as decimal despite the leading zero, so
        // "PROD012" gives 12. If that is the last line before the break, the next page must open
        // with 13.
        const int before = std::atoi(text.c_str() + text.rfind("PROD0", continued) + 4);
        const int after = std::atoi(text.c_str() + next_line + 4);
        EXPECT_EQ(after, before + 1) << "the lines run on across the break";
        // Two lines of 2 in ORD2; the 40 pieces of ORD1 were cleared when the second order
        // started.
        EXPECT_EQ(note.totals.quantity, 4) << "totals of the last order";
    });
    EXPECT_EQ(run.status, 0);
}

TEST(DespatchLayout, QuantitiesByConversion) {
    // Three settings that change the result: pick takes this despatch off the back order, single
    // does not, and queue is a single run with queue issue on, where a converted quantity comes
    // from this despatch instead of the despatched quantity.
    dl_note pick;
    pick.run_mode = 2;
    dl_note single;
    single.run_mode = 1;
    dl_note queue;
    queue.run_mode = 1;
    queue.queue_issue = true;
    // The columns up to factor are the input; empty and the q_ columns are the expected output.
    // With factor 4 in the 'S' pick case, ordered 10 / 4 = 2.5 becomes 3 and back order (10 - 3 -
    // 4) / 4 = 0.75 becomes 1. The quantity is not rounded: 3 / 4 stays 0.75 in the single case.
    // Conversion 'O' keeps fractions in the back order too, 18 / 12 = 1.5. A negative back order
    // prints as 0, as in 100 - 80 - 40.
    struct Case {
        const char* what;
        const dl_note* note;
        char conversion;
        const char* unit;
        double ordered, despatched, this_despatch, first, factor;
        bool empty;
        double q_ordered, q_back, q_quantity, q_orig;
    } cases[] = {
        {"plain pick run: back order less this pick", &pick, ' ', "EA", 10, 3, 4, 12, 1, false, 10, 3, 4, 12},
        {"plain single: this pick not taken off", &single, ' ', "EA", 10, 3, 4, 10, 1, false, 10, 7, 4, 10},
        {"despatched in full: back order 0", &pick, ' ', "EA", 5, 3, 4, 5, 1, false, 5, 0, 4, 5},
        {"unit '*' prints empty", &pick, ' ', "*HR", 10, 3, 4, 10, 1, true, 0, 0, 0, 0},
        {"selling factor: rounded up", &pick, 'S', "BOX", 10, 3, 4, 12, 4, false, 3, 1, 1, 3},
        {"selling factor, single: despatched", &single, 'S', "BOX", 10, 3, 4, 12, 4, false, 3, 2, 0.75, 3},
        {"selling factor, queue issue: this despatch", &queue, 'S', "BOX", 10, 3, 4, 12, 4, false, 3, 2, 1, 3},
        {"order unit, pick run", &pick, 'O', "DOZ", 24, 6, 6, 24, 12, false, 2, 1, 0.5, 2},
        {"order unit, queue issue, nothing now", &queue, 'O', "DOZ", 24, 6, 0, 24, 12, false, 2, 1.5, 0, 2},
        {"order unit, single: despatched", &single, 'O', "DOZ", 24, 6, 6, 24, 12, false, 2, 1.5, 0.5, 2},
        {"despatch unit", &pick, 'D', "PAL", 100, 20, 40, 0, 20, false, 5, 2, 2, 0},
        {"despatch unit, over-despatched", &pick, 'D', "PAL", 100, 80, 40, 100, 20, false, 5, 0, 2, 5},
    };
    for (const Case& c : cases) {
        // A fresh input for each case, so no value carries over from the case before.
        dl_quantity_in in;
        in.unit = c.unit;
        in.ordered = c.ordered;
        in.despatched = c.despatched;
        in.this_despatch = c.this_despatch;
        in.first_ordered = c.first;
        in.conversion = c.conversion;
        in.factor = c.factor;
        const dl_quantity_out q = dl_convert_quantity(c.note, in);
        EXPECT_EQ(q.empty, c.empty) << c.what;
        EXPECT_DOUBLE_EQ(q.ordered, c.q_ordered) << c.what;
        EXPECT_DOUBLE_EQ(q.back_order, c.q_back) << c.what;
        EXPECT_DOUBLE_EQ(q.quantity, c.q_quantity) << c.what;
        EXPECT_DOUBLE_EQ(q.orig_quantity, c.q_orig) << c.what;
    }
    // Both this_despatch 1 and bundle_despatched 3 are set, so the expected 3 shows which one a
    // type 'B' line takes.
    dl_quantity_in bundle;
    bundle.line_type = 'B';
    bundle.unit = "EA";
    bundle.ordered = 4;
    bundle.this_despatch = 1;
    bundle.bundle_despatched = 3;
    EXPECT_DOUBLE_EQ(dl_convert_quantity(&single, bundle).quantity, 3) << "a bundle line prints its despatched quantity";
}

// The three lines are worth 2 x 10 = 20, 2 x 7 = 14 and 2 x 4 = 8. The type 'b' component must
// print an empty value and stay out of the totals, because the bundle's own price already stands
// for it: 20 + 8 = 28.
TEST(DespatchLayout, BundleComponentsAddNoValueAndPrintInTheirSection) {
    const child_result run = in_process([] {
        set_key("STVALDEC", "2");
        const ophead_row h = header("ORD1", "C1");
        ASSERT_GE(spoolopn(10, "notes"), 0);
        dl_note note;
        note.run_mode = 2;
        ASSERT_EQ(dl_order_start(&note, &h, ""), 0);
        dl_print_head(&note);
        struct Case {
            char type;
            const char* product;
            const char* value;  // "actual_value" as made
        } cases[] = {{'B', "BUNDLE", "20.00"}, {'b', "PART", ""}, {'P', "STOCK", "8.00"}};
        for (const Case& c : cases) {
            // The prices are 7 for the component, 10 for the bundle and 4 for the stock line, each
            // for a quantity of 2.
            const opdet_row l = stock_line("ORD1", 1, c.type, c.product, 2, 0, c.type == 'b' ? 7 : (c.type == 'B' ? 10 : 4));
            dl_quantity_in in;
            in.line_type = c.type;
            in.unit = "EA";
            in.ordered = 2;
            in.this_despatch = 2;
            dl_line_fields(&note, &l, dl_convert_quantity(&note, in), 0, {});
            // The start value tells a field that was never made from one made empty; the component
            // must have the field, with an empty text.
            std::string value = "<unset>";
            for (const auto& [name, v] : note.line_fields)
                if (name == "actual_value") value = v;
            EXPECT_EQ(value, c.value) << c.product;
            dl_print_line(&note, &l);
        }
        EXPECT_DOUBLE_EQ(note.totals.actual_value, 28) << "the component's 14.00 is not counted";
        // stock_line gives each line a list price equal to its price, so the component's 14.00
        // would show up here as well if it were counted.
        EXPECT_DOUBLE_EQ(note.totals.list_value, 28);
        EXPECT_DOUBLE_EQ(note.totals.quantity, 2) << "only stock lines count to the quantity";
        dl_print_tail(&note, true);
        dl_order_end(&note);
        spoolcl();
        const std::string text = squeezed(newest_spool_text());
        EXPECT_NE(text.find("Value 28.00"), std::string::npos) << text;
        // The component's amount must not appear anywhere on the paper, neither on its line nor in
        // a total.
        EXPECT_EQ(count(text, "14.00"), 0) << text;
    });
    EXPECT_EQ(run.status, 0);
}

TEST(DespatchLayout, CommentRules) {
    dl_note despatch;
    dl_note ship;
    ship.doc_type = DL_SHIP_NOTE;
    // Warehouse "ds" depends on both the document and ds_real: with ds_real false it prints on the
    // ship note and not on the despatch note, while with ds_real true it prints on the despatch
    // note. "dx" is held back from the despatch note and "dd" from the ship note even with ds_real
    // true, and the ordinary warehouse "01" prints.
    struct Case {
        const dl_note* note;
        const char* warehouse;
        bool ds_real;
        bool prints;
    } cases[] = {
        {&despatch, "dx", true, false}, {&ship, "dd", true, false},   {&ship, "ds", false, true},
        {&despatch, "ds", false, false}, {&despatch, "ds", true, true}, {&despatch, "01", false, true},
    };
    for (const Case& c : cases) {
        opdet_row l = line("ORD1", 1, 'C', 0, 0);
        std::snprintf(l.warehouse, sizeof l.warehouse, "%s", c.warehouse);
        EXPECT_EQ(dl_comment_prints(c.note, &l, c.ds_real), c.prints)
            << c.warehouse << (c.note == &ship ? " ship" : " despatch") << " ds real " << c.ds_real;
    }
    opdet_row l = line("ORD1", 1, 'C', 0, 0);
    // The wording "Back order" is followed directly by a ten-character code with no blank between.
    // The code must survive in the text, and the long description set below must not take its
    // place.
    std::snprintf(l.description, sizeof l.description, "Back orderAB1234567Z");
    std::snprintf(l.long_description, sizeof l.long_description, "Something else");
    const std::string back = dl_comment_text(&l, "");
    EXPECT_NE(back.find("AB1234567Z"), std::string::npos) << back;
    EXPECT_LE(back.size(), 40u);
    // Replacing the description removes the "Back order" wording, so the two calls that follow
    // turn on the second argument.
    std::snprintf(l.description, sizeof l.description, "Widget");
    std::snprintf(l.product, sizeof l.product, "W1");
    // For "Fully back 12" the text is made from the line's product and the number, within the same
    // limit of 40 characters.
    const std::string full = dl_comment_text(&l, "Fully back 12");
    EXPECT_NE(full.find("W1"), std::string::npos) << full;
    EXPECT_NE(full.find("12"), std::string::npos) << full;
    EXPECT_LE(full.size(), 40u);
    // A second argument without special wording is not itself returned; the text comes from the
    // line's long description.
    EXPECT_EQ(dl_comment_text(&l, "other"), "Something else");
}

// The charge printer double: what it was asked to print, and the section
// printed plainly.
std::vector<std::string> charge_calls;
// Records form, section and document joined by colons. It hands back the result of printout, so
// the layout gets the same answers about a full page as it would without the double.
int charge_double(const char* form, const char* section, const char* document, const char*, int count) {
    charge_calls.push_back(std::string(form) + ":" + section + ":" + document);
    return printout(section, count);
}

TEST(DespatchLayout, GridRowsChargeSectionsAndForcedPages) {
    const child_result run = in_process([] {
        const ophead_row h = header("ORD7", "C1");
        ASSERT_GE(spoolopn(10, "notes"), 0);
        dl_note note;
        note.doc_type = DL_SHIP_NOTE;
        // With charges on, the sections go through the registered charge printer, which is how the
        // double sees each of them.
        note.charges = true;
        dl_set_charge_print(charge_double);
        ASSERT_EQ(dl_order_start(&note, &h, "0000000009"), 0);
        dl_print_head(&note);
        EXPECT_EQ(dl_print_sizes(&note, "RED", "Bright red", {"S", "M", "L"}, {"1", "2", "3"}), 0);
        // The flag makes the next row end the page first: continuation tail, new head, then the
        // row itself on page 2.
        note.page_wanted = true;  // technical pages filled the page
        dl_print_sizes(&note, "BLU", "Navy blue", {"XL"}, {"4"});
        // The forced break acts at once, without waiting for a row, so page 3 holds only a head
        // and the closing tail.
        EXPECT_EQ(dl_new_page(&note), 0);
        dl_print_tail(&note, true);
        dl_order_end(&note);
        // Unhooks the double, so later printing no longer adds to charge_calls.
        dl_set_charge_print(nullptr);
        spoolcl();
        // The three pages in order. The first head is header_1, 2, 3 and 5; on the later pages
        // header_4 takes the place of header_3 and comes from the second head form. Each page but
        // the last ends in tail_continue, and tail_end comes once.
        const std::vector<std::string> expected = {
            "ship_note_head_1:header_1:OPORD", "ship_note_head_1:header_2:OPORD", "ship_note_head_1:header_3:OPORD",
            "ship_note_head_2:header_5:OPORD", "ship_note_detail:sizes:OPORD",     "ship_note_tail:tail_continue:OPORD",
            "ship_note_head_1:header_1:OPORD", "ship_note_head_1:header_2:OPORD", "ship_note_head_2:header_4:OPORD",
            "ship_note_head_2:header_5:OPORD", "ship_note_detail:sizes:OPORD",     "ship_note_tail:tail_continue:OPORD",
            "ship_note_head_1:header_1:OPORD", "ship_note_head_1:header_2:OPORD", "ship_note_head_2:header_4:OPORD",
            "ship_note_head_2:header_5:OPORD", "ship_note_tail:tail_end:OPORD"};
        // Comparing the whole list checks the order of the sections and that no section was
        // printed twice or left out.
        EXPECT_EQ(charge_calls, expected);
        const std::string text = squeezed(newest_spool_text());
        EXPECT_NE(text.find("RED Bright red"), std::string::npos) << text;
        EXPECT_NE(text.find("S M L"), std::string::npos) << text;
        EXPECT_NE(text.find("1 2 3"), std::string::npos) << text;
        EXPECT_NE(text.find("BLU Navy blue"), std::string::npos) << text;
        EXPECT_EQ(count(text, "\f"), 2) << "a page asked for, a page forced\n" << text;
        EXPECT_EQ(note.ord_page, 3);
        EXPECT_LT(text.find("Continued on next page"), text.find("BLU")) << "the asked page comes before the row";
    });
    EXPECT_EQ(run.status, 0);
}

// The services of other areas, as doubles.
bool ec_double(const ophead_row*, std::string* our_state, std::string* our_regno, std::string* client_state,
               std::string* client_regno) {
    *our_state = "GB";
    *our_regno = "GB123456789";
    *client_state = "FR";
    *client_regno = "FR987654321";
    // All four texts are filled before true is returned. The test expects both registration
    // numbers on one VAT row, ours before the client's.
    return true;
}
// Rows are given only for products starting with 'L'; for others the list is left as it came, so
// PLAIN must print no lots.
void lots_double(const opdet_row* line, std::vector<dl_lot_row>* rows) {
    if (line->product[0] == 'L') *rows = {{"LOT-A", 3, "01/02/27"}, {"LOT-B", 12, "02/02/27"}};
}
// A null line asks for the texts of the order itself, so it has to be tested before the product is
// read. The text of blanks is there to be left out.
void texts_double(const ophead_row*, const opdet_row* line, std::vector<std::string>* texts) {
    if (!line)
        *texts = {"Deliver to the back door", "   ", "Call ahead"};
    else if (line->product[0] == 'L')
        *texts = {"Keep dry"};
}

TEST(DespatchLayout, RegisteredServicesPrintTheirRows) {
    const child_result run = in_process([] {
        // The members are set by position: the registration data, the lots, then the texts. The
        // object lives to the end of the body, past the call that takes the services away again.
        const dl_services doubles{ec_double, lots_double, texts_double};
        dl_set_services(&doubles);
        const ophead_row h = header("ORD9", "C1");
        ASSERT_GE(spoolopn(10, "notes"), 0);
        dl_note note;
        note.run_mode = 2;
        ASSERT_EQ(dl_order_start(&note, &h, ""), 0);
        dl_print_head(&note);
        for (const char* product : {"LOTTED", "PLAIN"}) {
            const opdet_row l = stock_line("ORD9", 1, 'P', product, 1, 0, 1);
            dl_quantity_in in;
            in.unit = "EA";
            in.ordered = 1;
            in.this_despatch = 1;
            dl_line_fields(&note, &l, dl_convert_quantity(&note, in), 0, {});
            dl_print_line(&note, &l);
            // The extras are a separate call and must follow dl_print_line, as the lots and texts
            // belong under their own line.
            EXPECT_EQ(dl_print_line_extras(&note, &l), 0);
        }
        dl_print_tail(&note, true);
        dl_order_end(&note);
        dl_set_services(nullptr);
        spoolcl();
        const std::string text = squeezed(newest_spool_text());
        EXPECT_NE(text.find("VAT GB123456789 FR987654321"), std::string::npos) << text;
        // The needle spans both order texts, so it is found only when nothing, not even an empty
        // row, stands where the blank text was.
        const size_t door = text.find("Deliver to the back door\nCall ahead\n");
        const size_t lotted = text.find("Desc LOTTED");
        const size_t lot_a = text.find("LOT-A 3 01/02/27");
        const size_t lot_b = text.find("LOT-B 12 02/02/27");
        const size_t dry = text.find("Keep dry");
        const size_t plain = text.find("Desc PLAIN");
        EXPECT_NE(door, std::string::npos) << "blank texts are left out\n" << text;
        EXPECT_LT(door, lotted) << text;
        EXPECT_LT(lotted, lot_a) << text;
        EXPECT_LT(lot_a, lot_b) << text;
        EXPECT_LT(lot_b, dry) << text;
        EXPECT_LT(dry, plain) << text;
        // A text that is not found has the position npos, the largest value there is. As the
        // positions above rise strictly up to this one, finding this one proves that the others
        // were found too.
        EXPECT_NE(plain, std::string::npos) << text;
        EXPECT_EQ(count(text, "LOT-"), 2) << "the plain line has no lots";
    });
    EXPECT_EQ(run.status, 0);
}

}  // namespace
