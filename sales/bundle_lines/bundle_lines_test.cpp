#include "sales/bundle_lines/bundle_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/bundle_lines/bundle_test_support.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/stock/allocation_enquiry/allocation_enquiry.h"
#include "sales/line_details/line_details.h"
#include "sales/line_save/line_save.h"
#include "sales/line_save/line_save_test_support.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/original_orders/original_orders.h"
#include "extensions/sales.h"
#include "platform/db/dbi.h"
#include "records/services/using.h"
#include "records/testing/backend_company.h"
#include "tables/extensions_common_currency.h"
#include "tables/extensions_stock.h"
#include "tables/cost_helpers.h"
#include "tables/original_orders.h"
#include "tables/stock_queue.h"
#include "tables/brazil_taxes.h"
#include "tables/sales_legal_paper.h"
#include "tables/vat.h"

namespace {

using namespace common_test;
using namespace line_save_test;
namespace bt = bundle_test;

const auto* env = temp_company();
constexpr int ORDER_MODE = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

const opdet_save_services bundles = [] {
    opdet_save_services s{};
    s.bundle_explode = bundle_explode;
    s.bundle_process = bundle_process;
    return s;
}();

// A pass of order entry on an order whose lines are not made to order.
struct bundle_pass : line_pass {
    bundle_pass() : line_pass(ORDER_MODE, "5") { field_set(header.hwo_make, "N"); }
};

class BundleLines : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        set_projects({}, company());
        set_key("STLIFOFIFO", "");
        set_key("STQTYDEC", "0");
        set_key("STVALDEC", "2");
        fresh_order("5");
        clear_table(bt::STRUCTURE);
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        put_row("ce/cevat.m", vat);
        bt::put_stock("K", 0, 0, 'B');
        bt::put_stock("A", 100, 0, ' ', 5);
        bt::put_stock("B", 100, 0, ' ', 3);
        bt::put_component("K", 1, '0', "A", 2);
        bt::put_component("K", 2, '0', "B", 1);
        bt::put_component("K", 3, '0', "", 0, 'C');
    }
    void TearDown() override {
        opdet_set_save_services(nullptr);
        BackendCompanyTest::TearDown();
    }
};

opdet_row bundle_line(double qty) {
    opdet_row line = product_line(0, qty, qty, 20, "W1K                   ");
    field_set(line.line_type, "B");
    return line;
}

std::string lines_text() {
    std::string out;
    for (int n = 1; n <= 12; ++n) {
        opdet_row row{};
        if (!stored_line(n, row)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "%d %c %s [%s] %.0f/%.0f %c|", n, row.line_type[0],
                      std::string(rtrim(field_text(row.product))).c_str(),
                      std::string(field_text(row.bundle_link)).c_str(), row.ordered_qty, row.allocated_qty,
                      row.line_state[0]);
        out += text;
    }
    return out;
}

TEST_P(BundleLines, ABundleLineIsSavedWithItsLinkedComponentsAndTheirCost) {
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            EXPECT_EQ(pass.work.last_line, 8);
            EXPECT_NEAR(pass.work.line.unit_cost, 13.0, 1e-9);
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    EXPECT_EQ(lines_text(), "5 B K [] 1/1  |6 P A [B   5] 2/2  |7 P B [B   5] 1/1  |8 C  [B   5] 0/0  |")
        << transcript;
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 2);
    EXPECT_EQ(bt::get_stock("B").allocated_qty, 1);
}

// A bundle of quantity 0 divides by nothing: its components would order
// nothing, which line entry's quantity check refuses, so the bundle is not
// entered and its cost stays 0.
TEST_P(BundleLines, ABundleOfNothingCostsNothing) {
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(0), 4);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
            EXPECT_EQ(pass.work.line.unit_cost, 0);
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    EXPECT_NE(transcript.find("POPUP quantity_invalid"), std::string::npos) << transcript;
    EXPECT_EQ(lines_text(), "");
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 0);
}

TEST_P(BundleLines, ABundleWithoutComponentsOrARefusedComponentWritesNothing) {
    bt::put_stock("E", 0, 0, 'B');
    bt::put_stock("F", 100, 0, ' ', 1);
    bt::put_stock("X", 0, 0, 'B');
    bt::put_component("X", 1, '0', "F", 1);
    bt::put_component("X", 2, '0', "G", 1);
    // The second component lies in another warehouse than the order's.
    stock_row g{};
    stock_record_clear(g);
    stock_row_key_set(g, "W2", "G");
    g.units = 50;
    put_row(bt::STOCK, g);
    bmassd_row second{};
    {
        const int h = dbi_open(bt::STRUCTURE, 1, 0, 1);
        char k[64] = "W1X                   002";
        ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 1, &second, sizeof second), -10);
        dbi_read(h, DBI_NEXT, k, 1, 1, &second, sizeof second);
        std::memcpy(second.comp_warehouse, "W2", 2);
        ASSERT_GE(dbi_rewrt(h, &second, sizeof second, 0), 0);
        dbi_close(h, 0);
    }
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            field_set(pass.header.warehouse, "W1");
            pass.context.same_warehouse = 2;
            for (const char* bundle : {"W1E                   ", "W1X                   "}) {
                opdet_row line = product_line(0, 1, 1, 20, bundle);
                field_set(line.line_type, "B");
                pass.enter(line, 0);
                EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
            }
        },
        "ENTER\nF9\nENTER\nENTER\nENTER\n", company());
    EXPECT_NE(transcript.find("POPUP no_bundle_details"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("POPUP cant_make_details (\"W2G\")"), std::string::npos) << transcript;
    EXPECT_EQ(line_rows(), 0);
    EXPECT_EQ(bt::get_stock("F").allocated_qty, 0);
}

TEST_P(BundleLines, DeletingAComponentRemovesTheWholeBundle) {
    run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            ASSERT_EQ(opdet_complete_order_line(pass.context, pass.work, pass.product), -99);
            opdet_row seven{};
            ASSERT_TRUE(stored_line(7, seven));
            pass.work.line = seven;
            EXPECT_GT(pass.totals.allocated, 0);
            EXPECT_EQ(bundle_erase(pass.context, pass.work, pass.product), 1);
            // What the bundle and its components added to the order's totals left with them.
            EXPECT_NEAR(pass.totals.cost, 0, 1e-9);
            EXPECT_NEAR(pass.totals.allocated, 0, 1e-9);
        },
        "F9\nENTER\nENTER\nENTER\nENTER\n", company());
    EXPECT_EQ(line_rows(), 0);
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 0);
    EXPECT_EQ(bt::get_stock("B").allocated_qty, 0);
}

// The lines of the order's legal papers (LEGALPAPER) that have a row.
std::string legal_rows() {
    std::string keys;
    const int h = dbi_open("op/opdetl.m", 0, 0, 0);
    char k[64] = {};
    opdetl_row row{};
    for (int st = dbi_read(h, DBI_FIRST, k, 1, 0, &row, sizeof row); st >= 0;
         st = dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row))
        keys += std::string(rtrim(field_text(row.line_key))).substr(13) + "|";
    dbi_close(h, 0);
    return keys;
}

// Where the order keeps legal papers each component gets its legal-paper
// row as a new line does; the rows leave with the bundle when it is
// erased, and a bundle refused at a later component leaves none.
TEST_P(BundleLines, ComponentsKeepTheirLegalPaperRowsWhileTheBundleStands) {
    clear_table("op/opdetl.m");
    clear_table("st/stockl.m");
    clear_table("sl/cetaxop.m");
    // Each product has its legal-paper row and its tax operations.
    for (const char* code : {"IC1", "IP1"}) {
        cetaxop_row t{};
        field_set(t.tax_op_code, code);
        field_set(t.description, code);
        field_set(t.ipi_tax, "1");
        field_set(t.icms_tax, "1");
        put_row("sl/cetaxop.m", t);
    }
    for (const char* product : {"K", "A", "B", "F"}) {
        stockl_row legal{};
        std::memcpy(legal.warehouse, "W1", 2);
        field_set(legal.product, product);
        field_set(legal.icms_op, "IC1");
        field_set(legal.ipi_op, "IP1");
        put_row("st/stockl.m", legal);
    }
    set_key("LEGALPAPER", "INVOICE");
    run(
        [] {
            using_forget_kept();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\n", company());
    EXPECT_EQ(legal_rows(), "5|6|7|8|");
    run(
        [] {
            using_forget_kept();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            opdet_row seven{};
            ASSERT_TRUE(stored_line(7, seven));
            pass.work.line = seven;
            pass.work.last_line = 8;
            EXPECT_EQ(bundle_erase(pass.context, pass.work, pass.product), 1);
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\n", company());
    EXPECT_EQ(line_rows(), 0);
    EXPECT_EQ(legal_rows(), "");

    // The second component of this one lies in another warehouse than the
    // order's.
    bt::put_stock("F", 100, 0, ' ', 1);
    bt::put_stock("X", 0, 0, 'B');
    bt::put_component("X", 1, '0', "F", 1);
    bt::put_component("X", 2, '0', "G", 1);
    stock_row g{};
    stock_record_clear(g);
    stock_row_key_set(g, "W2", "G");
    g.units = 50;
    put_row(bt::STOCK, g);
    {
        bmassd_row second{};
        const int h = dbi_open(bt::STRUCTURE, 1, 0, 1);
        char k[64] = "W1X                   002";
        ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 1, &second, sizeof second), -10);
        dbi_read(h, DBI_NEXT, k, 1, 1, &second, sizeof second);
        std::memcpy(second.comp_warehouse, "W2", 2);
        ASSERT_GE(dbi_rewrt(h, &second, sizeof second, 0), 0);
        dbi_close(h, 0);
    }
    const std::string refused = run(
        [] {
            using_forget_kept();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            field_set(pass.header.warehouse, "W1");
            pass.context.same_warehouse = 2;
            opdet_row line = product_line(0, 1, 1, 20, "W1X                   ");
            field_set(line.line_type, "B");
            pass.enter(line, 0);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    set_key("LEGALPAPER", nullptr);
    EXPECT_NE(refused.find("POPUP cant_make_details (\"W2G\")"), std::string::npos) << refused;
    EXPECT_EQ(line_rows(), 0);
    EXPECT_EQ(legal_rows(), "");
}

// The discount schemes of a scheme's own bundle line ('b') under DA0514
// are later work: such a bundle is refused before anything is written.
TEST_P(BundleLines, ADiscountSchemesBundleWaitsForItsSchemes) {
    set_projects({"DA0514"}, company());
    const std::string transcript = run(
        [] {
            see_projects();
            using_forget_kept();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            opdet_row line = bundle_line(1);
            field_set(line.line_type, "b");
            pass.enter(line, 4);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    set_projects({}, company());
    EXPECT_NE(transcript.find("POPUP feature_not_available"), std::string::npos) << transcript;
    EXPECT_EQ(lines_text(), "");
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 0);
}

// ---------------------------------------------------------------- amendment

// A bundle of 4 on file (2 A and 1 B each), amended in line entry.
void bundle_of_four(line_pass& pass) {
    pass.enter(bundle_line(4), 4);
    ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
}

void amend_to(line_pass& pass, double ordered, double allocated) {
    opdet_row stored{};
    ASSERT_TRUE(pass.amend_stored(5, stored));
    opdet_row& line = pass.work.line;
    line.sell_ordered_qty = line.ordered_qty = ordered;
    line.sell_allocated_qty = line.allocated_qty = allocated;
    pass.work.image.sell_ordered_qty = stored.sell_ordered_qty;
    pass.work.image.sell_second_qty = stored.sell_allocated_qty;
}

struct amend_case {
    const char* name;
    double free_a;       // A on hand (nothing else allocated)
    double to;           // new ordered and allocated quantity
    const char* script;  // after the explosion's F9
    bool saved;
    const char* lines;
    double a_allocated;
    const char* popup;
};

const amend_case amend_cases[] = {
    {"grows with stock", 100, 6, "ENTER\n", true,
     "5 B K [] 6/6  |6 P A [B   5] 12/12  |7 P B [B   5] 6/6  |8 C  [B   5] 0/0  |", 12, ""},
    {"stock for one more bundle", 10, 6, "F9\nENTER\n", true,
     "5 B K [] 6/5 B|6 P A [B   5] 12/10 B|7 P B [B   5] 6/5 B|8 C  [B   5] 0/0  |", 10,
     "POPUP short_fall (\"2\", \"1\")"},
    {"shortfall refused", 10, 6, "F1\nENTER\n", false,
     "5 B K [] 4/4  |6 P A [B   5] 8/8  |7 P B [B   5] 4/4  |8 C  [B   5] 0/0  |", 8, "POPUP short_fall"},
    {"falls", 100, 4, "ENTER\n", true,
     "5 B K [] 4/4  |6 P A [B   5] 8/8  |7 P B [B   5] 4/4  |8 C  [B   5] 0/0  |", 8, ""},
};

TEST_P(BundleLines, AnAmendedBundleCarriesItsChangeToItsComponents) {
    for (const amend_case& c : amend_cases) {
        SCOPED_TRACE(c.name);
        fresh_order("5");
        bt::put_stock("K", 0, 0, 'B');
        bt::put_stock("A", c.free_a, 0, ' ', 5);
        bt::put_stock("B", 100, 0, ' ', 3);
        const bool falls = c.to < 6;
        const std::string transcript = run(
            [&] {
                opdet_set_save_services(&bundles);
                bundle_pass pass;
                pass.context.back_orders = -1;
                if (falls) {
                    pass.enter(bundle_line(6), 4);
                    ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
                } else {
                    bundle_of_four(pass);
                }
                amend_to(pass, c.to, c.to);
                EXPECT_EQ(opdet_write_line(pass.context, pass.work, pass.product), c.saved) << errcode;
            },
            std::string("F9\n") + c.script + "ENTER\nENTER\n", company());
        EXPECT_EQ(lines_text(), c.lines) << transcript;
        EXPECT_EQ(bt::get_stock("A").allocated_qty, c.a_allocated);
        if (*c.popup) {
            EXPECT_NE(transcript.find(c.popup), std::string::npos) << transcript;
        }
    }
}

TEST_P(BundleLines, AnAmendmentThatChangesNothingTouchesNoComponent) {
    run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            bundle_of_four(pass);
            amend_to(pass, 4, 4);
            field_set(pass.work.line.ship_date, "24/12/26");
            EXPECT_EQ(bundle_process(pass.context, pass.work, pass.product), 1);
        },
        "F9\nENTER\nENTER\n", company());
    EXPECT_EQ(lines_text(), "5 B K [] 4/4  |6 P A [B   5] 8/8  |7 P B [B   5] 4/4  |8 C  [B   5] 0/0  |");
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 8);
    // Only the bundle's ship date reached its components.
    opdet_row seven{};
    ASSERT_TRUE(stored_line(7, seven));
    EXPECT_EQ(field_text(seven.ship_date), "24/12/26");
}

// Where back orders are picked by line (DA0609, OPBACKPICK "LINES") a
// change of the bundle's back-order pick quantity alone is carried to
// its components in proportion (2 A and 1 B a bundle), their quantities
// left as they were.
TEST_P(BundleLines, AnAmendedPickQuantityReachesTheComponents) {
    set_projects({"DA0609"}, company());
    set_key("OPBACKPICK", "LINES");
    run(
        [] {
            see_projects();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            bundle_of_four(pass);
            amend_to(pass, 4, 4);
            pass.work.image.transfer_pick_qty = 0;
            pass.work.line_x.dttrpick = 2;
            EXPECT_EQ(bundle_process(pass.context, pass.work, pass.product), 1);
        },
        "F9\nENTER\nENTER\n", company());
    EXPECT_EQ(lines_text(), "5 B K [] 4/4  |6 P A [B   5] 8/8  |7 P B [B   5] 4/4  |8 C  [B   5] 0/0  |");
    // The pick quantities are kept in the project's extension columns.
    see_projects();
    for (const auto& [n, pick] : {std::pair{6, 4.0}, std::pair{7, 2.0}}) {
        opdet_row row{};
        opdet_x x{};
        ASSERT_TRUE(opdet_read(-1, "SO1", n, 0, row, x)) << n;
        EXPECT_DOUBLE_EQ(static_cast<double>(x.dttrpick), pick) << n;
        EXPECT_DOUBLE_EQ(static_cast<double>(x.dtpick), pick) << n;
    }
    set_projects({}, company());
    set_key("OPBACKPICK", nullptr);
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 8);
}

// A layer of W1's stock queue for the product, all of it free.
void put_layer(const char* product, double quantity) {
    stque_row q{};
    const std::string key = bt::key_of(product);
    std::memcpy(q.stock_key, key.data(), 22);
    field_set(q.sequence, "000001");
    q.passed[0] = 'Y';
    field_set(q.expiry_key, key.substr(0, 22) + "999999000001");
    q.quantity = quantity;
    q.free_quantity = quantity;
    put_row("st/stque.m", q);
}

double layer_free(const char* product) {
    stque_row q{};
    const int h = dbi_open("st/stque.m", 0, 0, 0);
    char k[64];
    std::snprintf(k, sizeof k, "%s000001", bt::key_of(product).c_str());
    dbi_read(h, DBI_EQUAL, k, 1, 0, &q, sizeof q);
    dbi_close(h, 0);
    return q.free_quantity;
}

// Where the stock queue is kept (STLIFOFIFO) each product component's
// allocation is tied to the queue's layers, and follows the bundle when
// it is amended; a bundle refused at a later component gives the layers
// back what the components before it took.
TEST_P(BundleLines, ComponentsAllocateFromTheQueueAndARefusalGivesItBack) {
    for (const char* t : {"st/stque.m", "st/stalloc.m"}) clear_table(t);
    set_key("STLIFOFIFO", "FIFO");
    put_layer("A", 100);
    put_layer("B", 100);
    const std::string out = (env->root() / "queue-out").string();
    std::remove(out.c_str());
    // The queue's share of each component after each step: entered as 1,
    // amended to 3, then to 2.
    const std::string transcript = run(
        [&] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            FILE* f = std::fopen(out.c_str(), "w");
            const auto note = [&] {
                std::fprintf(f, "%.0f/%.0f|", sum_allocations("SSO1          6"), sum_allocations("SSO1          7"));
            };
            note();
            for (const double to : {3.0, 2.0}) {
                amend_to(pass, to, to);
                EXPECT_TRUE(opdet_write_line(pass.context, pass.work, pass.product)) << to;
                note();
            }
            std::fclose(f);
        },
        "F9\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n", company());
    EXPECT_EQ(slurp(out), "2/1|6/3|4/2|") << transcript;
    EXPECT_DOUBLE_EQ(layer_free("A"), 96);
    EXPECT_DOUBLE_EQ(bt::get_stock("A").allocated_qty, 4);

    fresh_order("5");
    for (const char* t : {"st/stque.m", "st/stalloc.m"}) clear_table(t);
    bt::put_stock("F", 100, 0, ' ', 1);
    put_layer("F", 100);
    bt::put_stock("X", 0, 0, 'B');
    bt::put_component("X", 1, '0', "F", 1);
    bt::put_component("X", 2, '0', "G", 1);
    // The second component lies in another warehouse than the order's.
    stock_row g{};
    stock_record_clear(g);
    stock_row_key_set(g, "W2", "G");
    g.units = 50;
    put_row(bt::STOCK, g);
    {
        bmassd_row second{};
        const int h = dbi_open(bt::STRUCTURE, 1, 0, 1);
        char k[64] = "W1X                   002";
        ASSERT_GE(dbi_read(h, DBI_EQUAL, k, 1, 1, &second, sizeof second), -10);
        dbi_read(h, DBI_NEXT, k, 1, 1, &second, sizeof second);
        std::memcpy(second.comp_warehouse, "W2", 2);
        ASSERT_GE(dbi_rewrt(h, &second, sizeof second, 0), 0);
        dbi_close(h, 0);
    }
    const std::string refused = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            field_set(pass.header.warehouse, "W1");
            pass.context.same_warehouse = 2;
            opdet_row line = product_line(0, 1, 1, 20, "W1X                   ");
            field_set(line.line_type, "B");
            pass.enter(line, 0);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    set_key("STLIFOFIFO", "");
    EXPECT_NE(refused.find("POPUP cant_make_details (\"W2G\")"), std::string::npos) << refused;
    EXPECT_EQ(line_rows(), 0);
    EXPECT_EQ(bt::get_stock("F").allocated_qty, 0);
    EXPECT_DOUBLE_EQ(layer_free("F"), 100);
    EXPECT_DOUBLE_EQ(sum_allocations("SSO1          1"), 0);
    {
        const int h = dbi_open("st/stalloc.m", 0, 0, 0);
        char k[64] = {};
        char row[1024];
        EXPECT_LT(dbi_read(h, DBI_FIRST, k, 1, 0, row, sizeof row), 0) << "an allocation row stayed";
        dbi_close(h, 0);
    }
}

// ---------------------------------------------------------------- line entry's steps

// Each component goes through line entry's steps as a new row would: it
// takes its product's VAT code, the order's works-order flag and is
// priced (a set's components then keep no price, see below), and a component the checks refuse (a product without a VAT code)
// refuses the bundle with nothing written and nothing allocated.
TEST_P(BundleLines, ComponentsPassLineEntrysStepsOrRefuseTheBundle) {
    run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\n", company());
    for (int n : {6, 7}) {
        opdet_row row{};
        ASSERT_TRUE(stored_line(n, row)) << n;
        EXPECT_EQ(field_text(row.vat_code), "1") << n;
        EXPECT_EQ(row.works_order_flag[0], 'N') << n;
        EXPECT_EQ(static_cast<double>(row.sell_ordered_qty), n == 6 ? 2 : 1);
    }

    fresh_order("5");
    bt::put_stock("K", 0, 0, 'B');
    bt::put_stock("A", 100, 0, ' ', 5);
    bt::put_stock("B", 100, 0, ' ', 3);
    stock_row b = bt::get_stock("B");
    field_set(b.vat_type, "");
    put_row(bt::STOCK, b);
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    EXPECT_NE(transcript.find("POPUP vat_code_blank"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("POPUP cant_make_details (\"W1B\")"), std::string::npos) << transcript;
    EXPECT_EQ(lines_text(), "");
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 0);
    EXPECT_EQ(bt::get_stock("B").allocated_qty, 0);
}

// A set is sold at the price of its bundle line: its components, which
// line entry's steps price as any new row (A 24.00 and B 12.50 from their
// stock records), keep no price, value or tax of their own, so that
// nothing that adds up the order's lines counts the set twice; their VAT
// code stays.
TEST_P(BundleLines, ASetIsPricedOnItsBundleLineAlone) {
    for (const auto& [product, price] : {std::pair{"A", 24.0}, std::pair{"B", 12.5}}) {
        stock_row s = bt::get_stock(product);
        s.price = price;
        put_row(bt::STOCK, s);
    }
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(2), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\n", company());
    opdet_row set{};
    ASSERT_TRUE(stored_line(5, set)) << transcript;
    EXPECT_DOUBLE_EQ(static_cast<double>(set.net_price), 20);
    EXPECT_DOUBLE_EQ(static_cast<double>(set.net_value), 40);
    for (int n : {6, 7}) {
        opdet_row row{};
        ASSERT_TRUE(stored_line(n, row)) << n;
        for (const double amount : {static_cast<double>(row.list_price), static_cast<double>(row.net_price),
                                    static_cast<double>(row.sell_net_price), static_cast<double>(row.net_value),
                                    static_cast<double>(row.vat_amount)})
            EXPECT_DOUBLE_EQ(amount, 0) << n;
        EXPECT_EQ(field_text(row.vat_code), "1") << n;
    }
}

// The review shows what each component needs and has: its unit, the free
// stock and the quantity the bundles require, each whole and every line
// within 80 columns; the shortfall question names both numbers.
TEST_P(BundleLines, TheReviewAndTheShortfallShowTheirFigures) {
    bt::put_stock("A", 3, 0, ' ', 5);
    const std::string transcript = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.context.back_orders = -1;
            pass.enter(bundle_line(2), 4);
            ASSERT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nF9\nENTER\nENTER\n", company());
    const size_t browse = transcript.find("BROWSE");
    ASSERT_NE(browse, std::string::npos) << transcript;
    const std::string page = transcript.substr(browse, transcript.find("KEY", browse) - browse);
    for (const char* expected : {"Product", "Unit", "Free stock", "Required"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n" << page;
    std::istringstream rows(page);
    // A row on the screen within 80 columns, the transcript's indent aside.
    for (std::string row; std::getline(rows, row);) EXPECT_LE(row.size(), 2u + 80) << row;
    EXPECT_TRUE(std::regex_search(page, std::regex("W1A +Component A +EA +3 +4\n"))) << page;
    EXPECT_TRUE(std::regex_search(page, std::regex("W1B +Component B +EA +100 +2\n"))) << page;
    EXPECT_NE(transcript.find("Bundles ordered: 2, bundles that can be supplied now: 1 "), std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find("%2"), std::string::npos) << transcript;
}

// Where the order keeps original-order records every component gets its
// link (mode 4 add) through the records' service; without the service
// the bundle is refused before anything is written.
std::vector<std::string>* links_written = nullptr;
int original_link(order_entry_context&, line_entry_work& work, int mode) {
    if (links_written)
        links_written->push_back(std::string(field_text(work.line.line_key, 14)) + " " + std::to_string(mode));
    return 0;
}

TEST_P(BundleLines, ComponentsOfAnOrderWithOriginalOrdersGetTheirLinks) {
    static opdet_save_services with_links = bundles;
    with_links.original_order = original_link;
    const std::string refused = run(
        [] {
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.context.original_orders = -1;
            pass.enter(bundle_line(1), 4);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "ENTER\nF9\nENTER\nENTER\n", company());
    EXPECT_NE(refused.find("POPUP feature_not_available"), std::string::npos) << refused;
    EXPECT_EQ(lines_text(), "");
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 0);

    const std::string out = (env->root() / "links-out").string();
    std::remove(out.c_str());
    run(
        [&] {
            std::vector<std::string> links;
            links_written = &links;
            opdet_set_save_services(&with_links);
            bundle_pass pass;
            pass.context.original_orders = -1;
            pass.enter(bundle_line(1), 4);
            EXPECT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
            FILE* f = std::fopen(out.c_str(), "w");
            for (const std::string& l : links) std::fprintf(f, "%s|", l.c_str());
            std::fclose(f);
            links_written = nullptr;
        },
        "F9\nENTER\nENTER\n", company());
    EXPECT_EQ(slurp(out), "SO1          6 4|SO1          7 4|SO1          8 4|SO1          5 4|");
    EXPECT_EQ(lines_text(), "5 B K [] 1/1  |6 P A [B   5] 2/2  |7 P B [B   5] 1/1  |8 C  [B   5] 0/0  |");
}

// Where orders are cut into sections (DA0277) a bundle line given another
// section than its original-order record holds takes its components into
// that section, though no quantity changed.
TEST_P(BundleLines, ABundleMovedToAnotherSectionTakesItsComponents) {
    static opdet_save_services with_links = bundles;
    with_links.original_order = original_link;
    for (const char* t : {"op/oporigx.m", "op/opsect.m"}) clear_table(t);
    run(
        [] {
            opdet_set_save_services(&with_links);
            bundle_pass pass;
            pass.context.original_orders = -1;
            bundle_of_four(pass);
        },
        "F9\nENTER\nENTER\n", company());
    for (int n = 5; n <= 8; ++n) {
        oporigx_row row{};
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "SO1", n);
        field_set(row.line_key, key);
        field_set(row.original_key, key);
        field_set(row.section_key, "SO1       S1");
        put_row("op/oporigx.m", row);
    }
    set_projects({"DA0277", "DA0282"}, company());
    run(
        [] {
            see_projects();
            opdet_set_save_services(&with_links);
            bundle_pass pass;
            pass.context.original_orders = -1;
            pass.handles.original_order = FileOpen(OPORIGX_FILE, 1);
            pass.handles.section = FileOpen(OPSECT_FILE, 2);
            ASSERT_TRUE(stored_line(5, pass.work.line));
            amend_to(pass, 4, 4);
            field_set(pass.work.section, "S2");
            EXPECT_EQ(bundle_process(pass.context, pass.work, pass.product), 1);
        },
        "ENTER\n", company());
    set_projects({}, company());
    std::string sections;
    const int h = dbi_open("op/oporigx.m", 0, 0, 0);
    char k[64] = {};
    oporigx_row row{};
    for (int st = dbi_read(h, DBI_FIRST, k, 1, 0, &row, sizeof row); st >= 0;
         st = dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row))
        sections += std::string(rtrim(field_text(row.line_key))).substr(13) + ":" +
                    std::string(rtrim(field_text(row.section_key))).substr(10) + "|";
    dbi_close(h, 0);
    // The bundle line's own record is its save's to move.
    EXPECT_EQ(sections, "5:S1|6:S2|7:S2|8:S2|");
    EXPECT_EQ(lines_text(), "5 B K [] 4/4  |6 P A [B   5] 8/8  |7 P B [B   5] 4/4  |8 C  [B   5] 0/0  |");
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 8);
}

// Where fixed assets are integrated (DA0476) a product component whose
// product asks for asset templates has them settled as a line of the
// line screen would ('Y' always, 'V' on request): a 'Y' component whose
// templates are not settled, or that no template service can settle,
// refuses the bundle with nothing written.
int settle_answer = 1;
int settled_for_a = 0;
int settle_templates(order_entry_context&, line_entry_work& work, product_work&, char) {
    if (rtrim(field_text(work.line.product)) == "A") ++settled_for_a;
    return settle_answer;
}

TEST_P(BundleLines, ComponentsSettleTheirAssetTemplates) {
    static const opdet_template_services templates = {settle_templates, nullptr};
    const struct {
        const char* name;
        char code;
        bool service;
        int answer;
        bool written;
        const char* popup;
    } cases[] = {
        {"always, settled", 'Y', true, 1, true, ""},
        {"always, left unsettled", 'Y', true, 0, false, "POPUP cant_make_details (\"W1A\")"},
        {"always, no service", 'Y', false, 0, false, "POPUP fa_templates_unavailable"},
        {"on request, no service", 'V', false, 0, true, ""},
        {"on request, left unsettled", 'V', true, 0, true, ""},
    };
    // Only the runs of the line save take on the templates' project: this
    // process writes the order and stock rows as before it.
    std::ofstream(env->root() / company() / "projects") << "DA0476\n";
    projects_forget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_order("5");
        bt::put_stock("K", 0, 0, 'B');
        bt::put_stock("A", 100, 0, ' ', 5);
        bt::put_stock("B", 100, 0, ' ', 3);
        clear_table("st/stockf.m");
        stockf_row asset{};
        std::memcpy(asset.base_key, bt::key_of("A").data(), STOCK_KEY_LENGTH);
        asset.fa_integration[0] = c.code;
        put_row("st/stockf.m", asset);
        const std::string out = (env->root() / "templates-out").string();
        std::remove(out.c_str());
        const std::string transcript = run(
            [&] {
                projects_forget();
                using_forget_kept();
                opdet_set_save_services(&bundles);
                opdet_set_template_services(c.service ? &templates : nullptr);
                settle_answer = c.answer;
                settled_for_a = 0;
                bundle_pass pass;
                pass.enter(bundle_line(1), 4);
                EXPECT_EQ(opdet_write_line(pass.context, pass.work, pass.product), c.written);
                opdet_set_template_services(nullptr);
                FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d", settled_for_a);
                std::fclose(f);
            },
            "F9\nENTER\nENTER\nENTER\n", company());
        EXPECT_EQ(std::atoi(slurp(out).c_str()), c.service ? 1 : 0);
        EXPECT_EQ(line_rows(), c.written ? 4 : 0) << transcript;
        EXPECT_EQ(bt::get_stock("A").allocated_qty, c.written ? 2 : 0);
        if (*c.popup) {
            EXPECT_NE(transcript.find(c.popup), std::string::npos) << transcript;
        }
    }
    set_projects({}, company());
}

// Where Australian sales tax is kept (DA0418) each component but a
// comment gets its taxable-value row, as a line of its own does.
TEST_P(BundleLines, ComponentsKeepTheirAustralianTaxRows) {
    clear_table("op/opdtaus.m");
    set_projects({"DA0418"}, company());
    run(
        [] {
            see_projects();
            using_forget_kept();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            EXPECT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\n", company());
    set_projects({}, company());
    std::string keys;
    const int h = dbi_open("op/opdtaus.m", 0, 0, 0);
    char k[64] = {};
    char row[256];
    for (int st = dbi_read(h, DBI_FIRST, k, 1, 0, row, sizeof row); st >= 0;
         st = dbi_read(h, DBI_NEXT, k, 1, 0, row, sizeof row))
        keys += std::string(rtrim(std::string_view(row, 14))) + "|";
    dbi_close(h, 0);
    // The bundle line's own row comes from its own save.
    EXPECT_EQ(keys, "SO1          5|SO1          6|SO1          7|");
    EXPECT_EQ(lines_text(), "5 B K [] 1/1  |6 P A [B   5] 2/2  |7 P B [B   5] 1/1  |8 C  [B   5] 0/0  |");
}

// With the sales-tax geography of sites (DA0263) each component takes the
// ship-from geocode of its warehouse's tax address as a new row does: a
// warehouse whose address has no geocode refuses the component, and so
// the bundle, with nothing written and nothing allocated.
TEST_P(BundleLines, AComponentWithoutItsWarehousesGeocodeRefusesTheBundle) {
    for (const char* t : {"st/stkwhus.m", "ce/ceaddru.m"}) clear_table(t);
    stkwhus_row warehouse{};
    std::snprintf(warehouse.base_key, sizeof warehouse.base_key, "%-2.2s", "W1");
    field_set(warehouse.address_code, "NOWHERE");
    put_row("st/stkwhus.m", warehouse);
    set_projects({"DA0263"}, company());
    const std::string transcript = run(
        [&] {
            see_projects();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            EXPECT_FALSE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\nENTER\n", company());
    set_projects({}, company());
    EXPECT_NE(transcript.find("POPUP vst_bad_usga"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("POPUP cant_make_details (\"W1A\")"), std::string::npos) << transcript;
    EXPECT_EQ(lines_text(), "");
    EXPECT_EQ(bt::get_stock("A").allocated_qty, 0);
}

// With line insertion (DA0619) the bundle takes the order's next line
// number and each component its line-history row, as the bundle line does.
TEST_P(BundleLines, ComponentsGetTheirHistoryRowsWithLineInsertion) {
    set_projects({"DA0619"}, company());
    run(
        [&] {
            see_projects();
            opdet_set_save_services(&bundles);
            bundle_pass pass;
            pass.enter(bundle_line(1), 4);
            EXPECT_TRUE(opdet_write_line(pass.context, pass.work, pass.product));
        },
        "F9\nENTER\nENTER\n", company());
    set_projects({}, company());
    std::string keys;
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    char k[64] = {};
    opdeth_row row{};
    for (int st = dbi_read(h, DBI_FIRST, k, 1, 0, &row, sizeof row); st >= 0;
         st = dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row))
        keys += std::string(rtrim(field_text(row.line_key))) + "|";
    dbi_close(h, 0);
    EXPECT_EQ(keys, "SO1          1|SO1          2|SO1          3|SO1          4|");
    EXPECT_EQ(lines_text(), "1 B K [] 1/1  |2 P A [B   1] 2/2  |3 P B [B   1] 1/1  |4 C  [B   1] 0/0  |");
}

BACKEND_TESTS(BundleLines);

}  // namespace
