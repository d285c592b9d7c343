// Invoice consolidation on the temporary company: the options form under
// the script driver, the groups an order may join, the consolidated
// header, its lines and what the merged orders keep, a locked order, a
// series without a free number, the fatal end of a failed allocation, and
// the invoice run consolidating with its services in place.
#include "sales/invoice_consolidation/invoice_consolidation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "common/orders/document_numbers/document_numbers.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "sales/invoice_consolidation/consolidation_copy.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/services/using.h"
#include "records/testing/backend_company.h"
#include "sales/invoice_run/invoice_run_test_support.h"
#include "sales/order_entry/order_entry.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_bodisc.h"
#include "tables/stock_history.h"
#include "tables/payment_terms.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace invoice_run_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

// An order that may be consolidated: flag 'O', invoiced to C1, due on
// 31/01/24, delivered to the address given, despatched on the day given,
// with one goods line per type letter of lines (' ' goods, 'B' bundle,
// 'c' a component of the last bundle).
void consol_order(const char* order, const char* address, const char* despatched, const char* lines,
                  const char* territory = "T1") {
    add_order(order, '7', 0, false, "C1", ' ', despatched);
    ophead_row h = read_order(order);
    field_set(h.consol_flag, "O");
    field_set(h.invoice_account, "C1");
    field_set(h.due_date, "31/01/24");
    field_set(h.address1, address);
    field_set(h.territory, territory);
    put_row("op/ophead.m", h);
    int bundle = 0;
    for (int i = 1; lines[i - 1] != '\0'; ++i) {
        opdet_row l = line(order, i, lines[i - 1] == 'c' ? ' ' : lines[i - 1], 10, 1);
        if (lines[i - 1] == 'B') bundle = i;
        if (lines[i - 1] == 'c') {
            char link[16];
            std::snprintf(link, sizeof link, "B%4d", bundle % 10000);
            field_set(l.bundle_link, link);
        }
        put_row("op/opdet.m", l);
    }
}

// The consolidated headers ('C') of the company, in key order.
std::vector<ophead_row> invoices() {
    std::vector<ophead_row> found;
    const dbi_handle h(dbi_open("op/ophead.m", 0, 0, 0));
    ophead_row row{};
    for (int s = dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, &row, sizeof row))
        if (row.status[0] == 'C') found.push_back(row);
    return found;
}

std::vector<opdet_row> lines_of(const std::string& order) {
    std::vector<opdet_row> found;
    const dbi_handle h(dbi_open("op/opdet.m", 0, 0, 0));
    opdet_row row{};
    for (int s = dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, &row, sizeof row))
        if (std::string(rtrim(field_text(row.line_key).substr(0, 10))) == order) found.push_back(row);
    return found;
}

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> rows;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    Row r{};
    for (int s = dbi_read(h.get(), DBI_FIRST, nullptr, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, nullptr, 1, 0, &r, sizeof r))
        rows.push_back(r);
    return rows;
}

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
#define TEXT(f) text(f, sizeof f)

// Consolidates the whole company's orders in a child inside a transaction,
// as the invoice run does, answering the form by script; the print list
// is checked to hold the invoices made.
child_result consolidate(const char* company, const std::string& script = "F9\n", bool clerk = true,
                         bool memos = false) {
    invoice_selection s{};
    s.sequence[0] = 'O';
    s.back_to_back[0] = 'B';
    s.consolidate[0] = 'Y';
    for (int k = 0; k < 3; ++k) invsel_set_sort_key(s, k, -1);
    invsel_fill_high(s);
    return in_process(
        [s, memos] {
            dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
            const dbi_handle memo_table(memos ? dbi_open("op/opmem.m", 1, 0, 1) : -1);
            const dbi_handle headers(dbi_open("op/ophead.m", 1, 0, 1));
            const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 1));
            const dbi_handle customers(dbi_open("sl/slcust.m", 1, 0, 1));
            dbi_transaction transaction;
            invcons_result r;
            EXPECT_EQ(invcons_run(headers.get(), lines.get(), -1, customers.get(), "31/12/24", s, ' ', "15/01/24",
                                  memo_table.get(), &r),
                      0);
            EXPECT_EQ(transaction.commit(), 0);
            EXPECT_EQ(dsplst_count(), r.invoices + r.credits);
            for (const char* key = dsplst_add("", -1, 'o', DSPLST_NEXT, 0, 0, 0); key[0] != '\0';
                 key = dsplst_add("", -1, 'o', DSPLST_NEXT, 0, 0, 0))
                printlog(std::string("LISTED ") + std::string(rtrim(std::string_view(key + DSPLST_ORDER_AT - 1))));
        },
        clerk ? script : "", company, clerk);
}

class InvoiceConsolidation : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        fresh();
    }
    // A clean company for the next case.
    void fresh() {
        engine_company();
        set_projects({}, company());
        clear_table("op/opheade.m");
        set_key("OPLASTINO", "000500");
        set_key("OPPREFIX", nullptr);
        std::error_code ec;
        fs::remove(runlog_path(), ec);
    }
};
BACKEND_TESTS(InvoiceConsolidation);

// Two orders of one invoice customer, due date and flags, delivered to two
// addresses: one invoice 'C' numbered from the invoice series, its
// addresses blank and the later despatch date; the lines of O1 then O2,
// a component pointing to its bundle's new line; both orders '8' with the
// invoice at 529 and the invoice date; a log line per order; the invoice
// on the print list.
TEST_P(InvoiceConsolidation, TwoOrdersBecomeOneInvoice) {
    consol_order("O1", "1 High Street", "02/01/24", "  ");
    consol_order("O2", "9 Low Road", "05/01/24", "Bc");
    for (const char* o : {"O1", "O2"}) {
        ophead_row h = read_order(o);
        field_set(h.shipping_text, o[1] == '1' ? "By van" : "By air");
        field_set(h.shipper1, "CARRIER1");
        h.total_packages = 2;
        put_row("op/ophead.m", h);
    }
    const child_result r = consolidate(company());
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<ophead_row> made = invoices();
    ASSERT_EQ(made.size(), 1u);
    const ophead_row& inv = made[0];
    EXPECT_EQ(TEXT(inv.order_number), "000501");
    EXPECT_EQ(key_value("OPLASTINO"), "000501");
    EXPECT_EQ(TEXT(inv.customer), "C1");
    EXPECT_EQ(TEXT(inv.address1), "");
    EXPECT_EQ(TEXT(inv.date_despatched), "05/01/24");
    EXPECT_EQ(TEXT(inv.territory), "") << "territory answered N";
    EXPECT_EQ(TEXT(inv.shipping_text), "") << "the orders' texts differ";
    EXPECT_EQ(TEXT(inv.shipper1), "CARRIER1") << "the orders' shipper is the same";
    EXPECT_EQ(static_cast<int>(inv.total_packages), 4);

    const std::vector<opdet_row> copied = lines_of("000501");
    ASSERT_EQ(copied.size(), 4u);
    const char* sources[] = {"O1", "O1", "O2", "O2"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(opdet_line_number(copied[i]), i + 1);
        EXPECT_EQ(TEXT(copied[i].source_order), sources[i]) << i;
    }
    EXPECT_EQ(TEXT(copied[3].bundle_link), "B   3") << "the component follows its bundle to line 3";
    EXPECT_EQ(lines_of("O2").size(), 2u) << "the order keeps its own lines";
    EXPECT_EQ(TEXT(lines_of("O2")[1].bundle_link), "B   1");

    for (const char* o : {"O1", "O2"}) {
        const ophead_row h = read_order(o);
        EXPECT_EQ(h.status[0], '8') << o;
        EXPECT_EQ(TEXT(h.consolidated_invoice), "000501") << o;
        EXPECT_EQ(TEXT(h.invoice_date), "15/01/24") << o;
    }
    const std::string log = slurp(runlog_path());
    EXPECT_TRUE(std::regex_search(log, std::regex("Order O1 +consolidated into invoice 000501"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("Order O2 +consolidated into invoice 000501"))) << log;
    EXPECT_NE(log.find("LISTED 000501"), std::string::npos) << log;
}

// Which orders share an invoice: territory answered N or Y, a credit note
// among invoices, a customer marked never to be consolidated, an order
// without the flag 'O'.
TEST_P(InvoiceConsolidation, GroupsOfTheOptions) {
    struct consol_case {
        const char* name;
        const char* script;
        const char* second;      // number of the second order
        const char* territory;   // of the second order
        char flag;               // consolidate flag of the second order
        bool excluded;           // customer C1 marked at 646
        size_t invoices;         // consolidated headers made
    };
    const consol_case cases[] = {
        {"territory N joins", "F9\n", "O2", "T2", 'O', false, 1},
        {"territory Y separates", "ENTER\n=Y\nF9\n", "O2", "T2", 'O', false, 2},
        {"territory Y same territory joins", "ENTER\n=Y\nF9\n", "O2", "T1", 'O', false, 1},
        {"credit note apart", "F9\n", "CN2", "T1", 'O', false, 2},
        {"customer excluded", "F9\n", "O2", "T1", 'O', true, 0},
        {"no flag", "F9\n", "O2", "T1", ' ', false, 1},
    };
    for (const consol_case& c : cases) {
        fresh();
        clear_table("op/opdet.m");
        consol_order("O1", "1 High Street", "02/01/24", " ");
        consol_order(c.second, "1 High Street", "02/01/24", " ", c.territory);
        if (c.flag != 'O') {
            ophead_row h = read_order(c.second);
            h.consol_flag[0] = c.flag;
            put_row("op/ophead.m", h);
        }
        slcust_row customer{};
        field_set(customer.customer, "C1");
        if (c.excluded) reinterpret_cast<char*>(&customer)[646] = 'Y';
        put_row("sl/slcust.m", customer);
        const child_result r = consolidate(company(), c.script);
        ASSERT_EQ(r.status, 0) << c.name << r.transcript;
        const std::vector<ophead_row> made = invoices();
        EXPECT_EQ(made.size(), c.invoices) << c.name;
        if (std::string(c.second) == "CN2" && made.size() == 2) {
            EXPECT_EQ(TEXT(made[1].order_number), "CN000502") << "the credit note is numbered as one";
        }
        if (c.excluded || c.flag != 'O') {
            EXPECT_EQ(read_order(c.second).status[0], '7') << c.name;
        }
    }
}

// With charge schemes installed what hangs on an order moves with it: a
// line's link in opdeth.m goes to its new line, the line it points to
// renumbered by the order's place on the invoice; the order's and its
// lines' charges go to the invoice and its lines; a line's discount-scheme
// rows are copied, numbered from 1.
TEST_P(InvoiceConsolidation, ChargesLinksAndSchemesFollowTheLines) {
    set_projects({"DA0514"}, company());
    see_projects();
    for (const char* t : {"op/opdeth.m", "op/opheadsc.m", "ce/cgrepos.m"}) clear_table(t);
    consol_order("O1", "1 High Street", "02/01/24", "  ");
    consol_order("O2", "1 High Street", "02/01/24", "  ");
    opdeth_row link{};
    field_set(link.link_key, "O2           2");
    field_set(link.line_key, "O2           1XYZW");
    put_row("op/opdeth.m", link);
    const char* entities[] = {"O2", "O2           1"};
    for (const char* entity : entities) {
        cgrepos_row c{};
        field_set(c.repos_key1, CGRepKey('A', "DISC", "OPORD", entity, "0001"));
        field_set(c.repos_key3, CGEntityKey("OPORD", entity, "SCH1"));
        c.chg_value = 5;
        put_row("ce/cgrepos.m", c);
    }
    for (const char* sequence : {"00007", "00009"}) {
        opheadsc_row row{};
        std::memcpy(row.scheme, "SC01", 4);
        std::memcpy(row.order_number, "O1        ", 10);
        std::memcpy(row.line_number, "   1", 4);
        field_set(row.sequence, sequence);
        put_row("op/opheadsc.m", row);
    }
    const child_result r = consolidate(company());
    set_projects({}, company());
    ASSERT_EQ(r.status, 0) << r.transcript;

    std::vector<std::string> links;
    for (const opdeth_row& row : rows_of<opdeth_row>("op/opdeth.m"))
        links.push_back(TEXT(row.link_key) + "|" + TEXT(row.line_key));
    EXPECT_EQ(links, std::vector<std::string>{"000501       4|000501       3XYZW"});

    std::vector<std::string> charges;
    for (const cgrepos_row& row : rows_of<cgrepos_row>("ce/cgrepos.m"))
        charges.push_back(std::string(rtrim(field_text(row.repos_key3))));
    EXPECT_EQ(charges.size(), 2u);
    for (const std::string& c : charges) EXPECT_EQ(c.find("O2"), std::string::npos) << c;
    EXPECT_NE(std::find(charges.begin(), charges.end(), std::string(rtrim(CGEntityKey("OPORD", "000501", "SCH1")))),
              charges.end());
    EXPECT_NE(std::find(charges.begin(), charges.end(),
                        std::string(rtrim(CGEntityKey("OPORD", "000501       3", "SCH1")))),
              charges.end());

    std::vector<std::string> schemes;
    for (const opheadsc_row& row : rows_of<opheadsc_row>("op/opheadsc.m"))
        schemes.push_back(std::string(row.order_number, 10) + std::string(row.line_number, 4) + "/" + TEXT(row.sequence));
    std::sort(schemes.begin(), schemes.end());
    EXPECT_EQ(schemes, (std::vector<std::string>{"000501       1/00001", "000501       1/00002", "O1           1/00007",
                                                 "O1           1/00009"}));
}

// The header extension of an order, changed by edit and written back
// (the projects installed decide which extension tables hold it).
template <class Edit>
void edit_order_x(const char* order, Edit edit) {
    const dbi_handle h(dbi_open("op/ophead.m", 1, 0, 1));
    ophead_row row{};
    ophead_x x{};
    ASSERT_TRUE(ophead_read(h.get(), order, 1, row, x)) << order << " " << errcode;
    edit(row, x);
    ASSERT_TRUE(ophead_rewrite(h.get(), row, x)) << order << " " << errcode;
}

ophead_x order_x_of(const char* order) {
    const dbi_handle h(dbi_open("op/ophead.m", 1, 0, 1));
    ophead_row row{};
    ophead_x x{};
    ophead_read(h.get(), order, 0, row, x);
    return x;
}

// What the projects keep in the header extension: the letters' payment
// category, the VAT register and the store chains' codes must agree for
// orders to share an invoice; a differing postcode goes blank with the
// address; the conversion columns of the order come to the invoice; the
// lines take the order's customer order number where they keep one.
TEST_P(InvoiceConsolidation, ProjectColumnsOfTheOrders) {
    struct project_case {
        const char* name;
        const char* project;
        void (*second)(ophead_row&, ophead_x&);  // what the second order has of its own
        size_t invoices;
    };
    const auto both = [](ophead_row&, ophead_x&) {};
    const project_case cases[] = {
        {"payment category differs", "DA0417", [](ophead_row&, ophead_x& x) { field_set(x.payment_category, "LC2"); }, 2},
        {"payment category agrees, method differs", "DA0417",
         [](ophead_row& h, ophead_x&) { std::memcpy(h.payment_method, "ZZZ", 3); }, 1},
        {"method differs without the letters", "", [](ophead_row& h, ophead_x&) { std::memcpy(h.payment_method, "ZZZ", 3); }, 2},
        {"VAT register differs", "DA0370", [](ophead_row&, ophead_x& x) { field_set(x.vat_register, "R2"); }, 2},
        {"store code differs", "DA0263", [](ophead_row&, ophead_x& x) { field_set(x.store_code, "STORE2"); }, 2},
        {"ship-to differs", "DA0263", [](ophead_row&, ophead_x& x) { field_set(x.ship_to, "SHIP2"); }, 2},
        {"postcode goes with the address", "DA0820",
         [](ophead_row& h, ophead_x& x) {
             field_set(h.address1, "9 Low Road");
             field_set(x.postcode, "ZZ9 9ZZ");
         },
         1},
        {"conversion columns come along", "DA0659", both, 1},
        {"lines keep the order's reference", "DA0408", both, 1},
    };
    // The extension tables a program reads are fixed at its first read of
    // the table: the rows are written and read in children of their own.
    for (const project_case& c : cases) {
        fresh();
        for (const char* t : {"op/opdet.m", "op/opheadc.m", "op/opheadg.m", "op/opheadf.m", "op/opheadus.m",
                              "op/opheadeu.m", "op/opdetco.m", "op/opdetpg.m", "op/opdetfa.m", "op/opdetus.m",
                              "op/opdetcv.m"})
            clear_table(t);
        if (c.project[0] != '\0') set_projects({c.project}, company());
        see_projects();
        using_forget_kept();
        consol_order("O1", "1 High Street", "02/01/24", " ");
        consol_order("O2", "1 High Street", "03/01/24", " ");
        const child_result made_orders = in_process([&] {
            for (const char* o : {"O1", "O2"}) {
                edit_order_x(o, [&](ophead_row& h, ophead_x& x) {
                    std::memcpy(h.payment_method, "BAC", 3);
                    field_set(h.customer_order, std::string("PO-") + o);
                    field_set(x.payment_category, "LC1");
                    field_set(x.vat_register, "R1");
                    field_set(x.store_code, "STORE1");
                    field_set(x.ship_to, "SHIP1");
                    field_set(x.postcode, "AB1 2CD");
                    field_set(x.alt_currcode, "USD");
                    x.alt_rate1 = 1.25;
                    if (o[1] == '2') c.second(h, x);
                });
            }
        }, "", company());
        ASSERT_EQ(made_orders.status, 0) << c.name;
        const child_result r = consolidate(company());
        ASSERT_EQ(r.status, 0) << c.name << r.transcript;
        const std::vector<ophead_row> made = invoices();
        EXPECT_EQ(made.size(), c.invoices) << c.name;
        const std::string project(c.project);
        const child_result checked = in_process([&] {
            const ophead_x inv_x = order_x_of("000501");
            if (project == "DA0820") {
                EXPECT_EQ(TEXT(inv_x.postcode), "") << c.name;
            }
            if (project == "DA0659") {
                EXPECT_EQ(TEXT(inv_x.alt_currcode), "USD") << c.name;
                EXPECT_EQ(static_cast<double>(inv_x.alt_rate1), 1.25) << c.name;
            }
            if (project == "DA0417" && c.invoices == 1) {
                EXPECT_EQ(TEXT(inv_x.payment_category), "LC1") << c.name;
            }
            if (project == "DA0408") {
                const dbi_handle h(dbi_open("op/opdet.m", 1, 0, 1));
                const char* expected[] = {"PO-O1", "PO-O2"};
                for (int line = 1; line <= 2; ++line) {
                    opdet_row row{};
                    opdet_x x{};
                    EXPECT_TRUE(opdet_read(h.get(), "000501", line, 0, row, x)) << line;
                    EXPECT_EQ(TEXT(x.customer_order_no), expected[line - 1]) << line;
                }
            }
        }, "", company());
        EXPECT_EQ(checked.status, 0) << c.name;
        if (project == "DA0408" && !made.empty()) {
            EXPECT_EQ(TEXT(made[0].customer_order), "") << "the invoice has no reference of its own";
        }
        set_projects({}, company());
    }
    see_projects();
    using_forget_kept();
}

// A run that keeps batch information on invoices gives the invoice's
// lines the issue memos of the lines they were copied from, numbered in
// their layers; the orders keep theirs. A run that keeps
// none copies none.
TEST_P(InvoiceConsolidation, IssueMemosFollowTheLines) {
    for (const bool kept : {true, false}) {
        fresh();
        clear_table("op/opdet.m");
        { const dbi_handle made(dbi_open("op/opmem.m", 1, 0, 1)); }
        clear_table("op/opmem.m");
        consol_order("O1", "1 High Street", "02/01/24", " ");
        consol_order("O2", "1 High Street", "03/01/24", " ");
        const struct {
            const char* line;
            const char* layer;
            const char* number;
            double quantity;
        } memos[] = {{"O1           1", "01WIDGET              000001", "000001", 4},
                     {"O1           1", "01WIDGET              000002", "000002", 6},
                     {"O2           1", "01WIDGET              000001", "000003", 10}};
        for (const auto& m : memos) {
            opmem_row row{};
            std::memcpy(row.layer_key, m.layer, sizeof row.layer_key);
            field_set(row.memo_number, m.number);
            field_set(row.document_number, m.line);
            row.quantity = m.quantity;
            put_row("op/opmem.m", row);
        }
        const child_result r = consolidate(company(), "F9\n", true, kept);
        ASSERT_EQ(r.status, 0) << r.transcript;
        std::vector<std::string> found;
        for (const opmem_row& row : rows_of<opmem_row>("op/opmem.m"))
            found.push_back(std::string(row.document_number, 14) + "/" + TEXT(row.memo_number) + "/" +
                            std::to_string(static_cast<int>(row.quantity)));
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected = {"O1           1/000001/4", "O1           1/000002/6",
                                             "O2           1/000003/10"};
        // Layer 1 has memos 1 and 3, layer 2 memo 2: the copies go on from
        // the layer's highest.
        if (kept)
            expected.insert(expected.begin(), {"000501       1/000003/6", "000501       1/000004/4",
                                               "000501       2/000005/10"});
        EXPECT_EQ(found, expected) << (kept ? "kept" : "not kept");
    }
}

// Where legal papers are kept, orders of different delivery states stay
// on separate invoices; each invoice gets the fiscal header of its first
// order under its own number and each line the fiscal row of the line it
// was copied from; the orders keep theirs.
TEST_P(InvoiceConsolidation, LegalPapersGoWithTheInvoice) {
    for (const char* t : {"op/opheadl.m", "op/opdetl.m"}) {
        { const dbi_handle made(dbi_open(t, 1, 0, 1)); }
        clear_table(t);
    }
    set_key("LEGALPAPER", "INVOICE");
    using_forget_kept();
    const struct {
        const char* order;
        const char* state;
    } orders[] = {{"O1", "SP"}, {"O2", "SP"}, {"O3", "RJ"}};
    for (const auto& o : orders) {
        consol_order(o.order, "1 High Street", "02/01/24", " ");
        opheadl_row head{};
        field_set(head.order_no, o.order);
        field_set(head.del_state, o.state);
        put_row("op/opheadl.m", head);
        opdetl_row line{};
        char key[OPDET_KEY_SIZE] = {};
        order_line_key(key, o.order, 1);
        field_set(line.line_key, key);
        field_set(line.nomenclature, std::string("NCM-") + o.order);
        put_row("op/opdetl.m", line);
    }
    const child_result r = consolidate(company());
    set_key("LEGALPAPER", nullptr);
    using_forget_kept();
    ASSERT_EQ(r.status, 0) << r.transcript;
    ASSERT_EQ(invoices().size(), 2u) << "SP and RJ apart";
    std::vector<std::string> heads;
    for (const opheadl_row& row : rows_of<opheadl_row>("op/opheadl.m"))
        heads.push_back(TEXT(row.order_no) + "/" + TEXT(row.del_state));
    EXPECT_EQ(heads, (std::vector<std::string>{"000501/SP", "000502/RJ", "O1/SP", "O2/SP", "O3/RJ"}));
    std::vector<std::string> lines;
    for (const opdetl_row& row : rows_of<opdetl_row>("op/opdetl.m"))
        lines.push_back(TEXT(row.line_key) + "/" + TEXT(row.nomenclature));
    EXPECT_EQ(lines, (std::vector<std::string>{"000501       1/NCM-O1", "000501       2/NCM-O2", "000502       1/NCM-O3",
                                               "O1           1/NCM-O1", "O2           1/NCM-O2",
                                               "O3           1/NCM-O3"}));
}

// Where EC trade is kept: each copied line's statistics are copied from
// its own line (a comment line has none), and an order without its EC
// trade record gets one from its customer without a screen before it is
// merged. Without the EC trade services the run log says so once and the
// run goes on.
std::vector<std::string> ec_calls;
int ec_line_double(const char* source_key, const opdet_row* line, const ophead_row*, const decimals_block*, int move) {
    ec_calls.push_back(std::string(source_key, 14) + ">" + std::string(line->line_key, 14) + (move ? " moved" : ""));
    return 1;
}
int ec_head_double(const char* order, const char*, const char*, int kind, int mode) {
    ec_calls.push_back(std::string("head ") + order + " " + std::to_string(kind) + "/" + std::to_string(mode));
    return 1;
}

TEST_P(InvoiceConsolidation, EcTradeStatisticsFollowTheLines) {
    { const dbi_handle made(dbi_open("sl/slcuste.m", 1, 0, 1)); }
    set_key("SL_INSTAL", "YES");
    consol_order("O1", "1 High Street", "02/01/24", "  ");
    consol_order("O2", "1 High Street", "03/01/24", " ");
    {
        opdet_row comment = line("O2", 2, 'C', 0, 0);
        put_row("op/opdet.m", comment);
    }
    for (const bool services : {true, false}) {
        invoice_selection s{};
        s.sequence[0] = 'O';
        s.back_to_back[0] = 'B';
        invsel_fill_high(s);
        const child_result r = in_process([&] {
            ec_calls.clear();
            static const opord_ec_services ec{ec_head_double, nullptr};
            if (services) {
                op_set_ec_line_stats(ec_line_double);
                opord_set_ec_services(&ec);
            }
            const dbi_handle headers(dbi_open("op/ophead.m", 1, 0, 1));
            const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 1));
            dbi_transaction transaction;
            EXPECT_EQ(invcons_run(headers.get(), lines.get(), -1, -1, "31/12/24", s, ' ', "15/01/24", -1), 0);
            EXPECT_EQ(transaction.commit(), 0);
            if (services) {
                EXPECT_EQ(ec_calls, (std::vector<std::string>{"head O1 8/1", "O1           1>000501       1",
                                                              "O1           2>000501       2", "head O2 8/1",
                                                              "O2           1>000501       3"}));
            }
            op_set_ec_line_stats(nullptr);
            opord_set_ec_services(nullptr);
        }, "F9\n", company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string log = slurp(runlog_path());
        const size_t told = log.find("EC trade statistics of order lines are not available");
        EXPECT_EQ(told != std::string::npos, !services) << log;
        if (!services) {
            EXPECT_EQ(log.find("EC trade statistics", told + 1), std::string::npos) << "once a run: " << log;
        }
        EXPECT_EQ(lines_of("000501").size(), 4u) << services;
        fresh();
        clear_table("op/opdet.m");
        consol_order("O1", "1 High Street", "02/01/24", "  ");
        consol_order("O2", "1 High Street", "03/01/24", " ");
        put_row("op/opdet.m", line("O2", 2, 'C', 0, 0));
    }
    set_key("SL_INSTAL", nullptr);
}

// Where bills of exchange are kept (CM_INSTAL) and the billed customer has
// a payment-letter code, the invoice takes the letter terms of its first
// order; a customer without a code leaves the invoice without terms.
TEST_P(InvoiceConsolidation, LetterTermsGoToTheInvoice) {
    for (const bool coded : {true, false}) {
        fresh();
        { const dbi_handle made(dbi_open("op/oplttrm.m", 1, 0, 1)); }
        clear_table("op/oplttrm.m");
        set_key("CM_INSTAL", "YES");
        consol_order("O1", "1 High Street", "02/01/24", " ");
        consol_order("O2", "1 High Street", "03/01/24", " ");
        for (const char* o : {"O1", "O2"}) {
            ophead_row h = read_order(o);
            field_set(h.statement_account, "C1");
            put_row("op/ophead.m", h);
        }
        slcust_row customer{};
        field_set(customer.customer, "C1");
        if (coded) std::memcpy(reinterpret_cast<char*>(&customer) + 746, "LT1", 3);
        put_row("sl/slcust.m", customer);
        for (const char* sequence : {"001 ", "002 "}) {
            oplttrm_row term{};
            std::memcpy(term.order_number, "O1        ", 10);
            std::memcpy(term.sequence, sequence, 4);
            std::memcpy(term.terms, "030 ", 4);
            term.apportion = 50;
            put_row("op/oplttrm.m", term);
        }
        const child_result r = consolidate(company());
        set_key("CM_INSTAL", nullptr);
        ASSERT_EQ(r.status, 0) << r.transcript;
        ASSERT_EQ(invoices().size(), 1u);
        int invoice_terms = 0;
        for (const oplttrm_row& row : rows_of<oplttrm_row>("op/oplttrm.m"))
            if (std::string(row.order_number, 10) == "000501    ") ++invoice_terms;
        EXPECT_EQ(invoice_terms, coded ? 2 : 0) << coded;
    }
}

// A letter other than Y and N is refused with "Y_or_N" and entry starts
// again at its field; a blank answer is N.
TEST_P(InvoiceConsolidation, OptionsOtherThanYOrNAreRefused) {
    consol_order("O1", "1 High Street", "02/01/24", " ");
    consol_order("O2", "1 High Street", "02/01/24", " ", "T2");
    const child_result r = consolidate(company(), "ENTER\n=X\nF9\nENTER\n=Y\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Answer Y or N"), std::string::npos) << r.transcript;
    EXPECT_EQ(invoices().size(), 2u) << "territory taken as Y after the refusal";
}

// An order held by another process, in a run without a clerk: the wait
// ends with "con_msg_locked" and the order in the run log, the order stays
// out of every group and as it was; the others are consolidated.
TEST_P(InvoiceConsolidation, LockedOrderStaysOut) {
    consol_order("O1", "1 High Street", "02/01/24", " ");
    consol_order("O2", "1 High Street", "02/01/24", " ");
    consol_order("O3", "1 High Street", "02/01/24", " ");
    setenv("SLEEP", "1", 1);
    with_row_locked("op/ophead.m", "O2        ", [&] {
        const child_result r = consolidate(company(), "", false);
        EXPECT_EQ(r.status, 0) << r.transcript;
    }, company());
    unsetenv("SLEEP");
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("Order O2 is in use by another user"), std::string::npos) << log;
    EXPECT_NE(log.find("Order O2 is left out of the consolidation"), std::string::npos) << log;
    EXPECT_EQ(read_order("O2").status[0], '7');
    EXPECT_EQ(TEXT(read_order("O2").consolidated_invoice), "");
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(lines_of("000501").size(), 2u) << "only O1 and O3";
}

// With a clerk, an order held by another process is waited for until its
// holder lets go, and then comes into its group. While nothing of the run
// is written yet (the first order) "con_msg_locked" paces each new try;
// once the run has written (an order already merged), a pop-up would keep
// every other clerk of the company from writing until this one answered:
// the run waits a second between tries instead, its form saying for which
// order, and no wait for the clerk holds the company's writes.
TEST_P(InvoiceConsolidation, AHeldOrderIsWaitedForWithoutHoldingTheWrites) {
    const struct {
        const char* held;
        const char* script;
        bool popup;
    } cases[] = {{"O1", "F9\nWAIT go\nENTER\n", true}, {"O2", "F9\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        fresh();
        consol_order("O1", "1 High Street", "02/01/24", " ");
        consol_order("O2", "1 High Street", "02/01/24", " ");
        const fs::path go = env->root() / "go", release = env->root() / "release";
        const fs::path check = env->root() / ("idle-" + std::string(c.held));
        std::error_code ec;
        fs::remove(go, ec);
        fs::remove(release, ec);
        fs::remove(check, ec);
        // The holder keeps the order until it is told to let go by a file (a
        // pipe would be inherited by the run's process and never close).
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        dbi_shutdown();
        const std::string held_in = company();
        const std::string held = c.held;
        const pid_t holder = fork();
        if (holder == 0) {
            close(ready[0]);
            db_company_open(held_in.c_str());
            char k[16];
            std::snprintf(k, sizeof k, "%-10.10s", held.c_str());
            const int h = dbi_open("op/ophead.m", 1, 0, 1);
            const char answer = h >= 0 && dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0 ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1) _exit(2);
            for (int i = 0; i < 600 && !fs::exists(release); ++i) usleep(50 * 1000);
            _exit(0);
        }
        close(ready[1]);
        char answer = 0;
        ASSERT_EQ(read(ready[0], &answer, 1), 1);
        close(ready[0]);
        db_company_open(company());
        ASSERT_EQ(answer, 'y') << "the holder could not lock the order";
        setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
        // Tries a second apart, as at a clerk's terminal: the order is let
        // go well within the minute the run waits for it.
        const char* sleep = std::getenv("SLEEP");
        const std::string kept_sleep = sleep ? sleep : "";
        unsetenv("SLEEP");
        child_result r;
        std::thread run([&] { r = consolidate(company(), c.script); });
        // The run reaches the held order while it is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        std::ofstream(release) << "release";
        waitpid(holder, nullptr, 0);
        std::ofstream(go) << "go";
        run.join();
        unsetenv("VESTRA_IDLE_CHECK");
        if (sleep) setenv("SLEEP", kept_sleep.c_str(), 1);
        fs::remove(go, ec);
        fs::remove(release, ec);
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string popup = "POPUP con_msg_locked (\"" + held + "\")";
        EXPECT_EQ(r.transcript.find(popup) != std::string::npos, c.popup) << r.transcript;
        if (!c.popup) {
            EXPECT_NE(r.transcript.find("run_in_progress = \"Order " + held + " is in use by another user"),
                      std::string::npos)
                << r.transcript;
        }
        EXPECT_EQ(read_order("O1").status[0], '8');
        EXPECT_EQ(read_order("O2").status[0], '8') << r.transcript << slurp(runlog_path());
        EXPECT_EQ(lines_of("000501").size(), 2u);
        EXPECT_EQ(slurp(check), "") << "a wait for the clerk held the company's writes";
    }
}


// A series with no free number left: "numbers_exhausted", nothing written,
// the orders left to be invoiced one by one.
TEST_P(InvoiceConsolidation, NoFreeNumberWritesNothing) {
    consol_order("O1", "1 High Street", "02/01/24", " ");
    consol_order("000501", "1 High Street", "02/01/24", " ");
    {
        ophead_row taken = read_order("000501");
        taken.consol_flag[0] = ' ';
        put_row("op/ophead.m", taken);
    }
    const child_result r = in_process([] {
        tran_series_cycle_set(1);
        invoice_selection s{};
        s.sequence[0] = 'O';
        s.back_to_back[0] = 'B';
        invsel_fill_high(s);
        const dbi_handle headers(dbi_open("op/ophead.m", 1, 0, 1));
        const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 1));
        dbi_transaction transaction;
        EXPECT_EQ(invcons_run(headers.get(), lines.get(), -1, -1, "31/12/24", s, ' ', "15/01/24", -1), 0);
        transaction.commit();
        tran_series_cycle_set(0);
    }, "F9\nENTER\n", company());
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP numbers_exhausted"), std::string::npos) << r.transcript;
    EXPECT_EQ(invoices().size(), 0u);
    EXPECT_EQ(read_order("O1").status[0], '7');
    EXPECT_EQ(key_value("OPLASTINO"), "000500");
}

// Another writer takes the drawn number between the numbering and the
// header's write: the write meets DUPLICATE, the next number is drawn and
// the invoice is written under it; the other writer's header is left as
// it was.
TEST_P(InvoiceConsolidation, TakenNumberIsDrawnAgain) {
    consol_order("O1", "1 High Street", "02/01/24", " ");
    consol_order("O2", "9 Low Road", "03/01/24", " ");
    const child_result r = in_process([] {
        tran_set_number_given([](int, const char* number) {
            if (std::string(rtrim(number)) != "000501") return;
            ophead_row other{};
            field_set(other.order_number, "000501");
            field_set(other.status, "1");
            const dbi_handle h(dbi_open("op/ophead.m", 1, 0, 1));
            EXPECT_GE(dbi_write(h.get(), &other, sizeof other, 0), 0);
        });
        invoice_selection s{};
        s.sequence[0] = 'O';
        s.back_to_back[0] = 'B';
        invsel_fill_high(s);
        const dbi_handle headers(dbi_open("op/ophead.m", 1, 0, 1));
        const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 1));
        dbi_transaction transaction;
        EXPECT_EQ(invcons_run(headers.get(), lines.get(), -1, -1, "31/12/24", s, ' ', "15/01/24", -1), 0);
        EXPECT_EQ(transaction.commit(), 0);
        tran_set_number_given(nullptr);
    }, "F9\n", company());
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::vector<ophead_row> made = invoices();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(TEXT(made[0].order_number), "000502");
    EXPECT_EQ(key_value("OPLASTINO"), "000502");
    EXPECT_EQ(read_order("000501").status[0], '1') << "the other writer's header";
    EXPECT_EQ(lines_of("000502").size(), 2u);
    for (const char* o : {"O1", "O2"}) EXPECT_EQ(TEXT(read_order(o).consolidated_invoice), "000502") << o;
}

// No memory for a group: "malloc_error", the program ends with a non-zero
// status and the run's transaction is aborted: no order at '8', no
// invoice.
TEST_P(InvoiceConsolidation, FailedAllocationAbortsTheRun) {
    consol_order("O1", "1 High Street", "02/01/24", " ");
    // The run's writes are rolled back before the clerk is told why it ends.
    const fs::path check = env->root() / "idle-allocation";
    std::error_code ec;
    fs::remove(check, ec);
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    const child_result r = in_child([] {
        invcons_fail_next_allocation();
        invoice_selection s{};
        s.sequence[0] = 'O';
        s.back_to_back[0] = 'B';
        invsel_fill_high(s);
        const dbi_handle headers(dbi_open("op/ophead.m", 1, 0, 1));
        const dbi_handle lines(dbi_open("op/opdet.m", 1, 0, 1));
        dbi_transaction transaction;
        invcons_run(headers.get(), lines.get(), -1, -1, "31/12/24", s, ' ', "15/01/24", -1);
        ADD_FAILURE() << "the run went on";
    }, "F9\nENTER\nENTER\n", company());
    unsetenv("VESTRA_IDLE_CHECK");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("No memory is left for the consolidation"), std::string::npos) << r.transcript;
    EXPECT_EQ(slurp(check), "") << "the clerk was told with the run's writes open";
    EXPECT_EQ(read_order("O1").status[0], '7');
    EXPECT_EQ(invoices().size(), 0u);
}

// The invoice run with its services in place, with the order table shared
// and held for the run alone (OPCONINVEX): the consolidation runs inside
// its transaction, the consolidated invoice is invoiced with the run's
// document number and stays 'C', the merged orders are not invoiced again,
// orders without the flag are invoiced one by one.
TEST_P(InvoiceConsolidation, InvoiceRunConsolidatesWithItsServices) {
    for (const char* exclusive : {"NO", "YES"}) {
        fresh();
        consol_order("O1", "1 High Street", "02/01/24", " ");
        consol_order("O2", "9 Low Road", "03/01/24", " ");
        add_order("P1");
        set_key("OPCONINV", "YES");
        set_key("OPCONINVEX", exclusive);
        const std::string selection = selection_file('B', "", "", 'Y');
        const child_result r = in_process(
            [&] {
                install_doubles(invp_context().units);
                opinv_set_later_services(opinv_later_services_built());
                EXPECT_EQ(opinv_print_post("SI0001", "31/12/24", "15/01/24", selection.c_str(), 0, -1, "", ""),
                          OPINV_DONE);
                opinv_set_later_services(nullptr);
            },
            "F9\n", company());
        set_key("OPCONINV", nullptr);
        set_key("OPCONINVEX", nullptr);
        ASSERT_EQ(r.status, 0) << exclusive << r.transcript;
        const std::string log = slurp(runlog_path());
        EXPECT_EQ(log.find("consolidation_not_in_use"), std::string::npos) << log;
        EXPECT_EQ(log.find("cannot be opened"), std::string::npos) << exclusive << log;
        const ophead_row inv = read_order("000501");
        EXPECT_EQ(inv.status[0], 'C') << exclusive;
        EXPECT_EQ(header_invoice(inv), "OP/0000125") << exclusive << ": the run's document number";
        EXPECT_EQ(read_order("O1").status[0], '8') << exclusive;
        EXPECT_EQ(header_invoice(read_order("O1")), "") << "merged orders are not invoiced themselves";
        EXPECT_EQ(read_order("P1").status[0], '8') << exclusive;
    }
}

}  // namespace
