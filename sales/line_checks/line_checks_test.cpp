#include "sales/line_checks/line_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/testing/second_company.h"
#include "sales/line_entry/line_step.h"
#include "sales/testing/shirt_line_test_support.h"
#include "tables/common_browses.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int ORDER = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr int PICK = ORDER | OPMODE_PICK_CONFIRM;
constexpr int STANDARD = OPMODE_ORDER_ENTRY | OPMODE_STANDARD;
constexpr int QUOTATION = OPMODE_ORDER_ENTRY | OPMODE_QUOTATION;
constexpr int CREDIT = OPMODE_DIRECT | OPMODE_CREDIT;
constexpr int INVOICE = OPMODE_DIRECT | OPMODE_INVOICE;

// A line of order A100 as one pass of line entry holds it: product SHIRT
// in warehouse W1, VAT code 1, works-order flag N.
struct check_pass : line_entry_test::shirt_line_blocks {
    explicit check_pass(int mode) : shirt_line_blocks(mode) {
        std::snprintf(formats.value_picture, sizeof formats.value_picture, "N20.2");
        opdet_row& l = work.line;
        std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", "A100", 1);
        field_set(l.works_order_flag, "N");
        l.ordered_qty = l.sell_ordered_qty = 2;
        l.despatched_qty = l.sell_despatched_qty = 2;
        field_set(work.qty_text, "2");
        product.free_qty = 100;
    }
};

opdet_row stored_line(const char* order, int number, const char* warehouse, const char* product) {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, order, number, "EA");
    l.line_type[0] = 'P';
    field_set(l.warehouse, warehouse);
    field_set(l.product, product);
    return l;
}

void store_lines(std::initializer_list<opdet_row> lines) {
    clear_table("op/opdet.m");
    for (const opdet_row& l : lines) put_row("op/opdet.m", l);
}

class LineChecks : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({});
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        put_row("ce/cevat.m", vat);
    }
};

TEST(LineDocumentKind, ModesInOrderOfPrecedence) {
    const struct {
        int mode, kind;
    } cases[] = {{QUOTATION, 4}, {ORDER, 1}, {STANDARD, 1}, {INVOICE, 0}, {CREDIT, 0}, {OPMODE_CREDIT, 3}, {0, 2}};
    for (const auto& c : cases) EXPECT_EQ(opdet_document_kind(c.mode), c.kind) << c.mode;
}

// OPFIXPRICE names the documents whose prices are fixed: O orders (pick
// confirmation with them), C credit notes, I invoices, in either case;
// standard orders and quotations are fixed whenever the key says anything.
TEST_F(LineChecks, FixedPriceRule) {
    const int modes[] = {ORDER, PICK, STANDARD, QUOTATION, CREDIT, INVOICE};
    const struct {
        const char* value;  // null: no key
        int may_type[6];
    } cases[] = {
        {nullptr, {1, 1, 1, 1, 1, 1}}, {"", {1, 1, 1, 1, 1, 1}},   {"O", {0, 0, 0, 0, 1, 1}},
        {"OI", {0, 0, 0, 0, 1, 0}},    {"oi", {0, 0, 0, 0, 1, 0}}, {"C", {1, 1, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        set_key("OPFIXPRICE", +(c.value));
        EXPECT_EQ(in_process([&] {
                      for (int i = 0; i < 6; ++i)
                          EXPECT_EQ(opdet_fixed_price(modes[i]), c.may_type[i])
                              << (c.value ? c.value : "no key") << " mode " << modes[i];
                  }).status,
                  0);
    }
    set_key("OPFIXPRICE", nullptr);
}

// The works-order flag takes Y, N or C in either case; anything else sends
// the clerk back to field 3 whatever the form's other field numbers.
TEST_F(LineChecks, WorksOrderFlag) {
    const struct {
        const char* flag;
        bool refused;
    } cases[] = {{"X", true}, {" ", true}, {"y", false}, {"N", false}, {"c", false}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                check_pass p(ORDER);
                field_set(p.work.line.works_order_flag, c.flag);
                opdet_check_fields fields;
                fields.vat_code = 7;
                fields.analysis[0] = fields.analysis[1] = fields.analysis[2] = 8;
                const int answer = opdet_line_checks(p.context, p.work, p.product, nullptr, fields, "1", nullptr, nullptr);
                if (c.refused) EXPECT_EQ(answer, 3) << c.flag;
                else EXPECT_NE(answer, 3) << c.flag;
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP dwo_flag_bad") != std::string::npos, c.refused) << c.flag << r.transcript;
    }
}

// A credit note line in the unit "*value" carries no goods: it may not
// update stock.
TEST_F(LineChecks, ValueLineMayNotUpdateStock) {
    set_projects({"DA0611"});
    const struct {
        const char* unit;
        const char* update;
        const char* popup;  // null: passes the check
    } cases[] = {{"*value", "y", "update_stock_err2"},
                 {"*value", "n", nullptr},
                 {"EA", "y", nullptr},
                 {"EA", "x", "update_stock_err"}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                see_projects();
                setapp("op", "order_entry", 1);
                check_pass p(CREDIT | OPMODE_CREDIT_STOCK);
                field_set(p.work.line.unit, c.unit);
                field_set(p.work.line_x.update_stk, c.update);
                field_set(p.work.line_x.return_reason, "");
                opdet_field_choice update;
                update.use = 1;
                update.field = 12;
                const opdet_check_fields fields;
                const int answer = opdet_line_checks(p.context, p.work, p.product, nullptr, fields, "1", nullptr, &update);
                if (c.popup) EXPECT_EQ(answer, 12) << c.unit << c.update;
                else EXPECT_NE(answer, 12) << c.unit << c.update;
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.popup)
            EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.popup + "\n"), std::string::npos) << r.transcript;
        else
            EXPECT_EQ(r.transcript.find("POPUP update_stock_err"), std::string::npos) << r.transcript;
    }
    set_projects({});
}

// With EPPRODDUP "NO" a product already on another line of the order is
// reported with its warehouse and product; the line itself does not count.
TEST_F(LineChecks, DuplicateProductOnTheOrder) {
    store_lines({stored_line("A100", 1, "W1", "SHIRT"), stored_line("A100", 2, "W1", "O'BRIEN"),
                 stored_line("A101", 1, "W1", "HAT")});
    const struct {
        const char* key;
        const char* warehouse;
        const char* product;
        const char* current;
        int answer;
    } cases[] = {
        {"NO", "W1", "SHIRT", "A100         3", -1}, {"NO", "W1", "SHIRT", "A100         1", 0},
        {"NO", "W1", "SHIRT", nullptr, -1},          {"NO", "W2", "SHIRT", "A100         3", 0},
        {"NO", "W1", "HAT", "A100         3", 0},    {"NO", "W1", "O'BRIEN", "A100         3", -1},
        {"YES", "W1", "SHIRT", "A100         3", 0},  {nullptr, "W1", "SHIRT", "A100         3", 0},
    };
    for (const auto& c : cases) {
        set_key("EPPRODDUP", c.key);
        const child_result r = in_process(
            [&] {
                EXPECT_EQ(opdet_duplicate_product(c.warehouse, c.product, "A100", c.current, 1), c.answer)
                    << c.product << " " << (c.current ? c.current : "-");
            },
            c.answer ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string text = std::string("Product exists on this order : ") + c.warehouse + " " + c.product;
        EXPECT_EQ(r.transcript.find(text) != std::string::npos, c.answer == -1) << text << "\n" << r.transcript;
    }
    set_key("EPPRODDUP", nullptr);
}

// Leaving an order that asks for a "di" line is refused until it has one;
// the cursor stands one row higher.
TEST_F(LineChecks, DirectInvoiceLineRequired) {
    const struct {
        const char* warehouse;
        int answer;
    } cases[] = {{"W1", -1}, {"di", 0}};
    for (const auto& c : cases) {
        store_lines({stored_line("A100", 1, "W1", "SHIRT"), stored_line("A100", 2, c.warehouse, "CHARGE"),
                     stored_line("A101", 1, "di", "CHARGE")});
        const child_result r = in_process(
            [&] {
                const int handle = dbi_open("op/opdet.m", 0, 0, 0);
                ASSERT_GE(handle, 0);
                line_entry_work work{};
                work.current_row = 3;
                EXPECT_EQ(opdet_di_line_check("A100", handle, work), c.answer);
                EXPECT_EQ(work.current_row, c.answer ? 2 : 3);
            },
            c.answer ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP must_enter_di_line") != std::string::npos, c.answer == -1)
            << r.transcript;
    }
}

// A bundle product makes the line a bundle; a line on file may not change
// its product into one.
TEST_F(LineChecks, BundleProducts) {
    clear_table("st/stock.m");
    for (const char* product : {"KIT", "SHIRT"}) {
        stock_row s{};
        stock_row_key_set(s, "W1", product);
        field_set(s.stock_type, std::string(product) == "KIT" ? "B" : "P");
        put_row("st/stock.m", s);
    }
    const struct {
        const char* product;
        const char* link;
        bool on_file;
        int answer;
        char type;
    } cases[] = {{"KIT", "", false, 16, 'B'},
                 {"SHIRT", "", false, 0, 'P'},
                 {"SHIRT", "P   1", false, 32, 'P'},
                 {"KIT", "", true, -1, 'P'}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                check_pass p(ORDER);
                field_set(p.work.line.product, c.product);
                field_set(p.work.line.bundle_link, c.link);
                if (c.on_file) {
                    p.work.read_row = -1;
                    std::snprintf(p.work.image.stock_key, sizeof p.work.image.stock_key, "%-2.2s%-20.20s", "W1",
                                  "SHIRT");
                }
                stock_row stock{};
                EXPECT_EQ(opdet_bundle_product_check(p.context, p.work, stock), c.answer) << c.product;
                EXPECT_EQ(p.work.line.line_type[0], c.type) << c.product;
            },
            c.answer == -1 ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP cant_chg_to_bundle") != std::string::npos, c.answer == -1)
            << r.transcript;
    }
}

// The line codes step starts a new line, or a line whose product changed,
// from the accounts of its new product: the codes it had are cleared before
// the code screen opens.
TEST_F(LineChecks, LineCodesStepClearsCodesOfNewOrChangedLines) {
    const struct {
        bool on_file;
        const char* loaded_key;
        bool cleared;
    } cases[] = {{false, "", true}, {true, "W1OLDSHIRT", true}, {true, "W1SHIRT", false}};
    const std::string ledger = key_value("NL_INSTAL");
    const std::string access = key_value("OPNLACCESS");
    set_key("NL_INSTAL", "NO");
    set_key("OPNLACCESS", "YES");
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                check_pass p(ORDER);
                if (c.on_file) {
                    p.work.read_row = -1;
                    std::snprintf(p.work.image.stock_key, sizeof p.work.image.stock_key, "%-22.22s", c.loaded_key);
                }
                field_set(p.work.line.nominal_code1, "OLD-SALES");
                field_set(p.work.line.nominal_code4, "OLD-STOCK");
                EXPECT_EQ(opdet_nominal_codes(p.context, p.work, p.product), STEP_BACK_2);
                const std::string sales(rtrim(field_text(p.work.line.nominal_code1)));
                const std::string stock(rtrim(field_text(p.work.line.nominal_code4)));
                EXPECT_EQ(sales == "OLD-SALES", !c.cleared) << sales;
                if (c.cleared) { EXPECT_NE(stock, "OLD-STOCK"); }
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("FORM nl_code_form"), std::string::npos) << r.transcript;
    }
    set_key("NL_INSTAL", ledger == "<missing>" ? nullptr : ledger.c_str());
    set_key("OPNLACCESS", access == "<missing>" ? nullptr : access.c_str());
}

// A clerk without nominal access gets the line's default codes and no
// screen: the step goes forward.
TEST_F(LineChecks, LineCodesStepWithoutNominalAccessShowsNoScreen) {
    const std::string access = key_value("OPNLACCESS");
    const std::string ledger = key_value("NL_INSTAL");
    set_key("OPNLACCESS", "NO");
    set_key("NL_INSTAL", "NO");
    const child_result r = in_process(
        [&] {
            setapp("op", "order_entry", 1);
            check_pass p(ORDER);
            EXPECT_EQ(opdet_nominal_codes(p.context, p.work, p.product), 1);
        },
        "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM nl_code_form"), std::string::npos) << r.transcript;
    set_key("OPNLACCESS", access == "<missing>" ? nullptr : access.c_str());
    set_key("NL_INSTAL", ledger == "<missing>" ? nullptr : ledger.c_str());
}

// Whether the clerk has nominal access is the company's: after a line of a
// company whose clerks have it, a line of another company opened in the
// same process gets no screen when its clerks have none, and the other way
// round.
TEST_F(LineChecks, LineCodesStepFollowsTheCompanyOpen) {
    open_second_company("t2");
    set_key("NL_INSTAL", "NO");
    set_key("OPNLACCESS", "NO");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    const std::string access = key_value("OPNLACCESS");
    const std::string ledger = key_value("NL_INSTAL");
    set_key("OPNLACCESS", "YES");
    set_key("NL_INSTAL", "NO");
    for (const char* first : {"t1", "t2"}) {
        SCOPED_TRACE(first);
        const bool t1_first = std::string(first) == "t1";
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                for (const char* company : {first, t1_first ? "t2" : "t1"}) {
                    ASSERT_EQ(db_company_open(company), 0) << dbi_errmsg();
                    check_pass p(ORDER);
                    const bool access_here = std::string(company) == "t1";
                    EXPECT_EQ(opdet_nominal_codes(p.context, p.work, p.product), access_here ? STEP_BACK_2 : 1)
                        << company;
                }
            },
            "F1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    set_key("OPNLACCESS", access == "<missing>" ? nullptr : access.c_str());
    set_key("NL_INSTAL", ledger == "<missing>" ? nullptr : ledger.c_str());
}

// With OPAMENDCST YES the unit cost may be changed after the prices: a text
// that is no number is asked again; the cost per selling unit follows.
TEST_F(LineChecks, CostAmendment) {
    const struct {
        const char* key;
        const char* script;
        int answer;
        double cost, sell_cost;
        bool refused_text;
    } cases[] = {{"YES", "=abc\nF9\nENTER\n=12.5\nF9\n", 1, 12.5, 150, true},
                 {"YES", "=12.5\nF1\n", -2, 4, 0, false},
                 {"NO", "", 1, 4, 0, false}};
    for (const auto& c : cases) {
        set_key("OPAMENDCST", c.key);
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                check_pass p(ORDER);
                st_settings().lifo_fifo = '\0';
                p.work.line.unit_cost = 4;
                field_set(p.work.line.unit_operator, "*");
                p.work.line.unit_factor = 12;
                EXPECT_EQ(opdet_cost_prompt(p.work, p.context), c.answer);
                EXPECT_DOUBLE_EQ(double(p.work.line.unit_cost), +(c.cost));
                EXPECT_DOUBLE_EQ(double(p.work.line.sell_unit_cost), c.sell_cost);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        // A text that is no number is refused and asked again.
        EXPECT_EQ(r.transcript.find("READ details.cost = \"abc\"") != std::string::npos, c.refused_text)
            << r.transcript;
        EXPECT_EQ(r.transcript.find("READ details.cost") != std::string::npos, std::string(c.key) == "YES");
    }
    set_key("OPAMENDCST", nullptr);
}

// A warehouse on another site than the order's is reported.
TEST_F(LineChecks, SitesDiffer) {
    clear_table("st/stkwh.m");
    stkwh_row wh{};
    field_set(wh.warehouse, "W1");
    std::memcpy(reinterpret_cast<char*>(&wh) + 666, "S1", 2);
    put_row("st/stkwh.m", wh);
    const struct {
        int check;
        const char* site;
        int answer;
    } cases[] = {{0, "S2", -1}, {1, "", -1}, {1, "S1", -1}, {1, "S2", 0}};
    for (const auto& c : cases) {
        const child_result r = in_process([&] { EXPECT_EQ(opdet_sites_differ(c.check, c.site, "W1", 1), c.answer); },
                                        c.answer == 0 ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP sites_differ (\"S2\", \"S1\")") != std::string::npos, c.answer == 0)
            << r.transcript;
    }
}

// Other open orders of the customer for the line's product are reported,
// each with its quantity; closed orders and other customers' are not.
TEST_F(LineChecks, OutstandingOrdersOfTheCustomer) {
    clear_table("op/ophead.m");
    const struct {
        const char* order;
        const char* customer;
        const char* status;
    } headers[] = {{"A100", "CUST", "5"}, {"A200", "CUST", "4"}, {"A300", "CUST", "8"}, {"A400", "OTHER", "5"},
                   {"A500", "CUST", "1"}};
    for (const auto& h : headers) {
        ophead_row row{};
        field_set(row.order_number, h.order);
        field_pad(row.customer, sizeof row.customer - 1, h.customer);
        field_set(row.status, h.status);
        put_row("op/ophead.m", row);
    }
    opdet_row a200 = stored_line("A200", 1, "W1", "O'SHIRT");
    a200.sell_ordered_qty = 7;
    opdet_row a500 = stored_line("A500", 1, "W1", "HAT");
    store_lines({stored_line("A100", 1, "W1", "O'SHIRT"), a200, stored_line("A300", 1, "W1", "O'SHIRT"),
                 stored_line("A400", 1, "W1", "O'SHIRT"), a500});
    const child_result r = in_process(
        [] {
            check_pass p(ORDER);
            field_pad(p.header.customer, sizeof p.header.customer - 1, "CUST");
            std::snprintf(p.product.stock_key, sizeof p.product.stock_key, "%-2.2s%-20.20s", "W1", "O'SHIRT");
            opdet_outstanding_orders(p.context, p.product);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP outstanding_order (\"A200\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("\"7.00\""), std::string::npos) << r.transcript;
    for (const char* other : {"\"A100\"", "\"A300\"", "\"A400\"", "\"A500\""})
        EXPECT_EQ(r.transcript.find(other), std::string::npos) << other << r.transcript;
}

// A line's ship-from code comes from the order's ship-to or order
// acceptance codes, as OPSERVDEF says.
TEST_F(LineChecks, ShipFromDefault) {
    const struct {
        const char* key;
        const char* code;
        char flag;
    } cases[] = {{"SHIPTO", "SHIPPED", 's'}, {nullptr, "ACCEPT", 'a'}};
    for (const auto& c : cases) {
        set_key("OPSERVDEF", c.key);
        EXPECT_EQ(in_process([&] {
                      ophead_x header{};
                      field_set(header.ship_to, "SHIPPED");
                      field_set(header.order_acceptance, "ACCEPT");
                      header.ord_acc_in_city[0] = 'a';
                      header.ship_to_in_city[0] = 's';
                      opdet_x line{};
                      opdet_ship_to_default(line, header);
                      EXPECT_EQ(std::string(rtrim(field_text(line.ship_from))), c.code);
                      EXPECT_EQ(line.ship_from_ici[0], c.flag);
                  }).status,
                  0);
    }
    set_key("OPSERVDEF", nullptr);
}

// A changed line of an order kept with original-order records is first
// allocated against them; without that service the change is refused.
int original_answer = 0;
int original_calls = 0;
int original_double(order_entry_context&, line_entry_work&, product_work&) {
    ++original_calls;
    return original_answer;
}

TEST_F(LineChecks, ReversalOfOriginalOrderLines) {
    const struct {
        bool service;
        int answer;
        bool popup;
    } cases[] = {{false, -2, true}, {true, -2, false}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                opdet_set_original_allocation(c.service ? original_double : nullptr);
                original_answer = 0;
                check_pass p(ORDER);
                p.context.original_orders = -1;
                p.work.read_row = -1;
                EXPECT_EQ(opdet_check_reversal(p.context, p.work, p.product), c.answer);
                EXPECT_EQ(original_calls, c.service ? 1 : 0);
                // Bundle lines and credit reclaims pass untouched.
                field_set(p.work.line.line_type, "B");
                EXPECT_EQ(opdet_check_reversal(p.context, p.work, p.product), 1);
            },
            c.popup ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP oo_not_available") != std::string::npos, c.popup) << r.transcript;
    }
}

// A caller that asks for allocation on amendment has a changed line of a
// credit note allocated against its original-order records as order entry
// has; without the switch it is not.
TEST_F(LineChecks, AllocationOnAmendmentOutsideOrderEntry) {
    const struct {
        int mode;
        int switch_value;
        int calls;
    } cases[] = {
        {OPMODE_CREDIT, -1, 1},
        {OPMODE_CREDIT, 0, 0},
        {OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, 0, 1},
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&] {
                opdet_set_original_allocation(original_double);
                original_answer = 0;
                original_calls = 0;
                check_pass p(c.mode);
                p.context.original_orders = -1;
                p.context.allocation_on_amend = c.switch_value;
                p.work.read_row = -1;
                const int answer = opdet_check_reversal(p.context, p.work, p.product);
                EXPECT_EQ(original_calls, c.calls) << c.mode << " " << c.switch_value;
                if (c.calls) { EXPECT_EQ(answer, -2); }
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.mode << " " << c.switch_value << "\n" << r.transcript;
    }
}

// Look-ups of a code's description and of a VAT code's type.
TEST_F(LineChecks, StatusDescriptionAndVatType) {
    clear_table("st/stsdescl.m");
    const struct {
        const char* code;
        const char* description;
    } rows[] = {{"ST1", "Standard goods"}, {"ST2", ""}, {"ST10", "Other goods"}};
    for (const auto& r : rows) {
        stsdescl_row row{};
        field_set(row.sales_type, r.code);
        field_set(row.description, r.description);
        put_row("st/stsdescl.m", row);
    }
    set_projects({"DA0483"});  // the VAT type is kept with the VAT pairs
    clear_table("ce/cevat.m");
    clear_table("ce/cevatcv.m");
    for (const char* code : {"C", "S"}) {
        cevat_row row{};
        cevat_ext x{};
        field_set(row.vat_code, code);
        x.vat_type = code[0];
        EXPECT_EQ(in_process([&] {
                      see_projects();
                      FXMarkColumns(3, -1);
                      EXPECT_TRUE(FileWritex(3, 1, -1, &row, &x, 0, sizeof row, sizeof x)) << code;
                  }).status,
                  0);
    }
    EXPECT_EQ(in_process([] {
                  see_projects();
                  char description[64] = {};
                  EXPECT_EQ(opdet_status_desc("ST1", description), -1);
                  EXPECT_STREQ(description, "Standard goods");
                  EXPECT_EQ(opdet_status_desc("ST2", description), 0);   // no description
                  EXPECT_EQ(opdet_status_desc("ST", description), 0);    // not a code
                  EXPECT_EQ(opdet_status_desc("ST9", description), 0);   // missing
                  EXPECT_EQ(opdet_status_desc("   ", description), 0);   // blank
                  EXPECT_TRUE(opdet_vat_code_c("C"));
                  EXPECT_FALSE(opdet_vat_code_c("S"));
                  EXPECT_FALSE(opdet_vat_code_c("Q"));
              }).status,
              0);
    set_projects({});
}

// The details form asks for the allocated quantity only on orders that
// allocate from stock (not those bought in for the order), and for labels
// only on product lines of orders and invoices.
TEST_F(LineChecks, DetailsPromptsByDocument) {
    const struct {
        int mode;
        const char* bought_in;
        int kind;
        bool allocated, labels;
    } cases[] = {{ORDER, "n", LINE_KIND_PRODUCT, true, true},
                 {ORDER, "y", LINE_KIND_PRODUCT, false, true},
                 {ORDER, "n", LINE_KIND_SERVICE, true, false},
                 {CREDIT, "n", LINE_KIND_PRODUCT, false, false}};
    for (const auto& c : cases) {
        const child_result r = in_process([&] {
            setapp("op", "order_entry", 1);
            check_pass p(c.mode);
            p.context.back_orders = -1;
            field_set(p.header.back_to_back, c.bought_in);
            p.product.kind = c.kind;
            p.work.display_off = 0;
            opdet_details_prompts(p.context, p.work, p.product);
            EXPECT_EQ(p.product.field, 1);
            flushscr();
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("all_qty_prompt = \"Allocated\"") != std::string::npos, c.allocated)
            << c.mode << c.bought_in << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("no_of_labels_msg = \"Labels\"") != std::string::npos, c.labels)
            << c.mode << c.kind << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find("tran_code1_prompt = \"Analysis 1\""), std::string::npos) << r.transcript;
    }
}

}  // namespace
