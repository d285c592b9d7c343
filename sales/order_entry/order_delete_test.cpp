// The deletion of an order (F5 on its header form), driven through the
// real vestrad under the script driver: what goes, what stays, the stock
// given back, the refusals, and the deletion that must leave everything as
// it was when it fails or is killed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_xref/order_xref.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_bodisc.h"
#include "tables/order_picking.h"
#include "tables/original_orders.h"
#include "tables/stock.h"

namespace fs = std::filesystem;

namespace {

constexpr int STOCK_FILE = 8;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string stock_key_text(const char* warehouse, const char* product) {
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    return key;
}

// The stock figures an order line moves.
struct figures {
    double allocated;
    double back;
    double forward;
    bool operator==(const figures&) const = default;
};
std::ostream& operator<<(std::ostream& out, const figures& f) {
    return out << "allocated " << f.allocated << " back " << f.back << " forward " << f.forward;
}

// Writes the stock row of the product in warehouse W1 with 50 in stock.
void put_stock(const char* product, const figures& f) {
    const std::string key = stock_key_text("W1", product);
    stock_row row{};
    std::memcpy(row.warehouse, key.data(), 2);
    std::snprintf(row.product, sizeof row.product, "%-20.20s", product);
    field_set(row.description, "Deleted order product");
    row.units = 50;
    row.allocated_qty = f.allocated;
    row.back_order_qty = f.back;
    row.forward_order_qty = f.forward;
    const int h = FileOpen(STOCK_FILE, 1);
    ASSERT_GE(h, 0);
    char k[40];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    stock_row old{};
    if (ARead(h, DBI_EQUAL, k, 1, 1, &old, sizeof old) >= 0)
        ASSERT_GE(ARewrite(h, &row, sizeof row, 0), 0);
    else
        ASSERT_GE(AWrite(h, &row, sizeof row, 0), 0);
    dbi_unlock(h, 0);
}

figures stock_of(const char* product) {
    const int h = FileOpen(STOCK_FILE, 1);
    char k[40];
    std::snprintf(k, sizeof k, "%s", stock_key_text("W1", product).c_str());
    stock_row row{};
    if (ARead(h, DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0) return {-1, -1, -1};
    return {row.allocated_qty, row.back_order_qty, row.forward_order_qty};
}

// A product line of the order in warehouse W1: ordered, allocated and
// despatched quantities and its state ('B' back order, 'D', 'P').
void put_line(const char* number, int line, const char* product, double ordered, double allocated,
              double despatched = 0, char state = ' ') {
    opdet_row row{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(row, x, number, line, "EACH"), 0);
    row.line_type[0] = 'P';
    field_set(row.warehouse, "W1");
    std::snprintf(row.product, sizeof row.product, "%-20.20s", product);
    row.ordered_qty = ordered;
    row.allocated_qty = allocated;
    row.despatched_qty = despatched;
    row.line_state[0] = state;
    const int h = FileOpen(OPDET_FILE, 1);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(opdet_write(h, row, x)) << number << " " << errcode;
}

// Every file under the company's folder that holds text, read whole: the
// run log among them.
std::string log_text(const opord_company& co) {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(co.dir()))
        if (e.is_regular_file() && e.path().filename().string().find("log") != std::string::npos)
            all += read_file(e.path());
    return all;
}

// The log lines of the deletion of the order: its number and today.
size_t deletion_lines(const opord_company& co, const std::string& number) {
    size_t n = 0;
    std::istringstream in(log_text(co));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Order " + number + " ", 0) == 0 && has(line, " deleted on 15/01/24")) ++n;
    return n;
}

// The picking-list row of the order's first line, status blank.
std::string pick_path(const opord_company& co) {
    std::string dir = co.key("OPFILESDD");
    if (dir == "<missing>") dir = "";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "oppick.m";
}

void put_pick(const opord_company& co, const char* number) {
    const int h = dbi_open(pick_path(co).c_str(), 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    oppick_row row{};
    field_set(row.list_number, "000001");
    char ref[20];
    std::snprintf(ref, sizeof ref, "%-10.10s%4d", number, 1);
    field_set(row.line_ref, ref);
    row.row_status[0] = ' ';
    ASSERT_GE(dbi_write(h, &row, sizeof row, 0), 0);
    dbi_close(h, 0);
}

// The status of the order's picking-list row.
char pick_status(const opord_company& co) {
    const int h = dbi_open(pick_path(co).c_str(), 0, 0, 0);
    oppick_row row{};
    char k[64] = {};
    const bool found = h >= 0 && dbi_read(h, DBI_FIRST, k, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found ? row.row_status[0] : '?';
}

void install_projects(const opord_company& co, const char* lines) {
    std::ofstream(co.dir() / "oe" / "projects") << lines;
}

// The company of the tests: stock control, customer C001 with a balance
// of 500, warehouse W1, products SHIRT and SKIRT with stock figures that
// other orders hold too.
struct deletion_company : opord_company {
    deletion_company() {
        set_key("ST_INSTAL", "YES");
        set_key("OPINDEMAND", "NOUPDATE");
        add_customer({"C001", "SMITH", "", -2, 500});
        add_warehouse("W1");
        put_stock("SHIRT", {10, 3, 0});
        put_stock("SKIRT", {7, 0, 0});
    }
    // Order number at status with its value 120: SHIRT 5 ordered, 4
    // allocated, 1 on back order; SKIRT 2 allocated.
    void allocated_order(const char* number, char status) {
        add_order(number, status, "C001", "N", "15/01/24", 120);
        put_line(number, 1, "SHIRT", 5, 4, 0, 'B');
        put_line(number, 2, "SKIRT", 2, 2);
    }
    double balance() const { return customer("C001")->balance; }
};

// The keys from the number screen to the confirmation of the deletion.
std::string delete_keys(const std::string& number, const std::string& answer = "F9\n") {
    return "=" + number + "\nF9\nF5\n" + answer;
}

}  // namespace

// ---------------------------------------------------------------- deletions

TEST(OrderDeletion, DeletedOrderGivesBackItsStockAndLeavesALogLine) {
    const struct {
        const char* name;
        const char* parameter;
        char status;
        bool mark_deleted;   // OPMARKDEL YES
        bool deferred;       // DA0651: the stock changes go to the deferred list
        bool stock_back;     // the lines' stock is given back
        double balance;      // the customer's balance afterwards
    } cases[] = {
        {"sales order", "", '5', false, false, true, 380},
        {"sales order, deferred stock changes", "", '5', false, true, true, 380},
        {"sales order marked deleted", "", '5', true, false, true, 380},
        {"sales order marked deleted, deferred", "", '5', true, true, true, 380},
        {"despatch note sent, nothing despatched", "", '6', false, false, true, 380},
        {"standard order", "S", 'S', false, false, false, 500},
        {"quotation", "Q", 'Q', false, false, false, 500},
    };
    for (const auto& c : cases) {
        deletion_company co;
        if (c.mark_deleted) co.set_key("OPMARKDEL", "YES");
        if (c.deferred) install_projects(co, "DA0651\n");
        co.allocated_order("D1", c.status);
        put_pick(co, "D1");
        const opord_run_result r = co.run(c.parameter, delete_keys("D1") + "F1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "CONFIRM confirm_delete")) << c.name << r.transcript;
        // Back at the number screen, which F1 leaves.
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << c.name << r.transcript;

        const auto header = co.order("D1");
        if (c.mark_deleted) {
            ASSERT_TRUE(header.has_value()) << c.name;
            EXPECT_EQ(header->status[0], '9') << c.name;
            EXPECT_EQ(co.lines("D1").size(), 2u) << c.name;
        } else {
            EXPECT_FALSE(header.has_value()) << c.name;
            EXPECT_TRUE(co.lines("D1").empty()) << c.name;
        }
        if (c.stock_back) {
            EXPECT_EQ(stock_of("SHIRT"), (figures{6, 2, 0})) << c.name;
            EXPECT_EQ(stock_of("SKIRT"), (figures{5, 0, 0})) << c.name;
        } else {
            EXPECT_EQ(stock_of("SHIRT"), (figures{10, 3, 0})) << c.name;
            EXPECT_EQ(stock_of("SKIRT"), (figures{7, 0, 0})) << c.name;
        }
        EXPECT_DOUBLE_EQ(co.balance(), +(c.balance)) << c.name;
        // A sales order's picking lists are cancelled.
        EXPECT_EQ(pick_status(co), c.stock_back ? 'X' : ' ') << c.name;
        EXPECT_EQ(deletion_lines(co, "D1"), 1u) << c.name << log_text(co);
    }
}

// With EC trade in use the order's EC header row and its lines' EC rows go
// with it; another order's stay.
TEST(OrderDeletion, TheEcRowsOfTheOrderGoWithIt) {
    deletion_company co;
    co.set_key("SL_INSTAL", "YES");
    co.set_key("ECSTATE", "GB");
    put_stock("SHIRT", {0, 0, 9});
    co.add_order("F2", '1', "C001", "N", "15/06/24", 0);
    put_line("F2", 1, "SHIRT", 5, 0);
    put_line("F2", 2, "SHIRT", 1, 0);
    put_ec_header("F2", "FR", "FR123456789");
    put_ec_line("F2", 1, "61091000");
    put_ec_line("F2", 2, "61091000");
    put_ec_header("F3", "DE", "DE987654321");
    put_ec_line("F3", 1, "62043100");
    const opord_run_result r = co.run("", delete_keys("F2") + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("F2").has_value()) << r.transcript;
    EXPECT_EQ(ec_header_of("F2"), "none");
    EXPECT_EQ(ec_line_of("F2", 1), "none");
    EXPECT_EQ(ec_line_of("F2", 2), "none");
    EXPECT_EQ(ec_header_of("F3"), "DE DE987654321");
    EXPECT_EQ(ec_line_of("F3", 1), "62043100");
}

TEST(OrderDeletion, ForwardOrderGivesBackItsForwardQuantities) {
    deletion_company co;
    put_stock("SHIRT", {0, 0, 9});
    co.add_order("F1", '1', "C001", "N", "15/06/24", 0);
    put_line("F1", 1, "SHIRT", 5, 0);
    const opord_run_result r = co.run("", delete_keys("F1") + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("F1").has_value());
    EXPECT_EQ(stock_of("SHIRT"), (figures{0, 0, 4}));
}

// Only a sales order asks how its demand changes; the answer moves the
// demand of the products or leaves it.
TEST(OrderDeletion, DemandQuestionOnlyForSalesOrders) {
    const struct {
        const char* parameter;
        char status;
        bool asked;
    } cases[] = {{"", '5', true}, {"S", 'S', false}, {"Q", 'Q', false}};
    for (const auto& c : cases) {
        deletion_company co;
        co.set_key("OPINDEMAND", "ASK");
        co.allocated_order("D2", c.status);
        // A question the program does not ask leaves its key unused.
        const opord_run_result r = co.run(c.parameter, delete_keys("D2") + (c.asked ? "F8\n" : "") + "F1\n");
        EXPECT_EQ(r.status, 0) << c.parameter << r.transcript << r.err;
        EXPECT_EQ(has(r.transcript, "Update the demand of this product?"), c.asked) << c.parameter << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << c.parameter << r.transcript;
        EXPECT_FALSE(co.order("D2").has_value()) << c.parameter;
    }
}

// With line histories in use the history rows of the order's lines go with
// them; another order whose number begins the same keeps its rows. An
// order only marked deleted keeps its lines and their histories.
TEST(OrderDeletion, LineHistoriesGoWithTheLines) {
    for (const bool mark_deleted : {false, true}) {
        deletion_company co;
        install_projects(co, "DA0619\n");
        if (mark_deleted) co.set_key("OPMARKDEL", "YES");
        co.allocated_order("H1", '5');
        co.allocated_order("H10", '5');
        const int h = FileOpen(626, 1);
        ASSERT_GE(h, 0);
        for (const char* key : {"H1           1", "H1           2", "H10          1"}) {
            opdeth_row row{};
            field_set(row.link_key, key);
            field_set(row.line_key, key);
            ASSERT_GE(AWrite(h, &row, sizeof row, 0), 0) << key;
        }
        const opord_run_result r = co.run("", delete_keys("H1") + "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        std::vector<std::string> left;
        opdeth_row row{};
        char k[32] = {};
        for (int st = ARead(h, DBI_FIRST, k, 1, 0, &row, sizeof row); st >= 0;
             st = ARead(h, DBI_NEXT, k, 1, 0, &row, sizeof row))
            left.emplace_back(rtrim(field_text(row.link_key)));
        const std::vector<std::string> expected =
            mark_deleted ? std::vector<std::string>{"H1           1", "H1           2", "H10          1"}
                         : std::vector<std::string>{"H10          1"};
        EXPECT_EQ(left, expected) << mark_deleted;
        EXPECT_EQ(co.lines("H10").size(), 2u);
    }
}

// Under the charge schemes a deleted order leaves none of its discount
// rows: the line and order rows of opdeth.m, the repository entries of its
// lines and of itself, and the schemes chosen on it; another order whose
// number begins the same keeps all of its own.
TEST(OrderDeletion, DiscountRowsGoWithTheOrder) {
    deletion_company co;
    install_projects(co, "DA0514\nDA0864\n");
    co.allocated_order("H1", '5');
    co.allocated_order("H10", '5');
    const int dh = FileOpen(626, 1);
    const int rh = FileOpen(621, 1);
    const int sh = FileOpen(1108, 1);
    ASSERT_GE(dh, 0);
    ASSERT_GE(rh, 0);
    ASSERT_GE(sh, 0);
    for (const char* entity : {"H1           1", "H1        ~~~~", "H10          1", "H10       ~~~~"}) {
        opdeth_row row{};
        field_set(row.link_key, entity);
        std::snprintf(row.line_key, sizeof row.line_key, "%-14.14s0001", entity);
        ASSERT_GE(AWrite(dh, &row, sizeof row, 0), 0) << entity;
        cgrepos_row entry{};
        std::snprintf(entry.repos_key1, sizeof entry.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, "0001"));
        field_set(entry.chg_type, "PCT");
        ASSERT_GE(AWrite(rh, &entry, sizeof entry, 0), 0) << entity;
    }
    for (const char* order : {"H1", "H10"}) {
        opheadsc_row scheme{};
        std::memcpy(scheme.scheme, "SC01", 4);
        char number[11];
        std::snprintf(number, sizeof number, "%-10.10s", order);
        std::memcpy(scheme.order_number, number, 10);
        std::memcpy(scheme.line_number, "0000", 4);
        std::memcpy(scheme.sequence, "000001", 6);
        ASSERT_GE(AWrite(sh, &scheme, sizeof scheme, 0), 0) << order;
    }
    const opord_run_result r = co.run("", delete_keys("H1") + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("H1").has_value());
    std::vector<std::string> links, entries, schemes;
    char k[128] = {};
    opdeth_row link{};
    for (int st = ARead(dh, DBI_FIRST, k, 1, 0, &link, sizeof link); st >= 0;
         st = ARead(dh, DBI_NEXT, k, 1, 0, &link, sizeof link))
        links.emplace_back(rtrim(field_text(link.link_key)));
    cgrepos_row entry{};
    for (int st = ARead(rh, DBI_FIRST, k, 1, 0, &entry, sizeof entry); st >= 0;
         st = ARead(rh, DBI_NEXT, k, 1, 0, &entry, sizeof entry))
        entries.emplace_back(rtrim(std::string(entry.repos_key1 + 10, 14)));
    opheadsc_row scheme{};
    for (int st = ARead(sh, DBI_FIRST, k, 1, 0, &scheme, sizeof scheme); st >= 0;
         st = ARead(sh, DBI_NEXT, k, 1, 0, &scheme, sizeof scheme))
        schemes.emplace_back(rtrim(std::string(scheme.order_number, 10)));
    EXPECT_EQ(links, (std::vector<std::string>{"H10          1", "H10       ~~~~"}));
    EXPECT_EQ(entries, (std::vector<std::string>{"H10          1", "H10       ~~~~"}));
    EXPECT_EQ(schemes, (std::vector<std::string>{"H10"}));
}

// An original order (DA0282 with sections, DA0277) goes with the orders
// split off it, the original-order records of their lines and its
// sections; while a split-off order still holds goods nothing is deleted.
TEST(OrderDeletion, AnOriginalOrderGoesWithItsDerivedOrders) {
    for (const bool goods_left : {true, false}) {
        SCOPED_TRACE(goods_left);
        deletion_company co;
        install_projects(co, "DA0277\nDA0282\n");
        co.extra_environment = {"OPORD_ORIGINAL=H1=H1"};
        co.allocated_order("H1", '5');
        co.add_order("H1/1", '5', "C001", "N", "15/01/24", 0);
        co.add_order("H10", '5', "C001", "N", "15/01/24", 0);
        put_line("H1/1", 1, goods_left ? "SHIRT" : "", 1, 0);
        if (!goods_left) {
            opdet_row row{};
            opdet_x x{};
            const int lh = FileOpen(OPDET_FILE, 1);
            ASSERT_TRUE(opdet_read(lh, "H1/1", 1, 0, row, x));
            row.line_type[0] = 'C';
            ASSERT_TRUE(opdet_rewrite(lh, row, x));
        }
        const int oh = FileOpen(1168, 1);
        for (const auto& [order, line, original] : {std::tuple{"H1", 1, 1}, std::tuple{"H1", 2, 2},
                                                    std::tuple{"H1/1", 1, 3}, std::tuple{"H10", 1, 1}}) {
            oporigx_row link{};
            const char* base = std::string(order) == "H10" ? "H10" : "H1";
            std::snprintf(link.line_key, sizeof link.line_key, "%-10.10s%4d", order, line);
            std::snprintf(link.original_key, sizeof link.original_key, "%-10.10s%4d", base, original);
            std::snprintf(link.section_key, sizeof link.section_key, "%-10.10s%-10.10s", base, "S1");
            ASSERT_GE(AWrite(oh, &link, sizeof link, 0), 0);
        }
        const int sh = FileOpen(1169, 1);
        for (const char* base : {"H1", "H10"}) {
            opsect_row section{};
            char key[21];
            std::snprintf(key, sizeof key, "%-10.10s%-10.10s", base, "S1");
            std::memcpy(section.base_order, key, sizeof section.base_order);
            std::memcpy(section.section_code, key + 10, 10);
            ASSERT_GE(AWrite(sh, &section, sizeof section, 0), 0);
        }
        const opord_run_result r = co.run("", goods_left ? delete_keys("H1", "ENTER\n") + "F1\nF1\n" : delete_keys("H1") + "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(co.order("H10")) << "before";
        EXPECT_EQ(r.transcript.find("POPUP product_or_services") != std::string::npos, goods_left) << r.transcript;
        std::vector<std::string> links, sections;
        oporigx_row link{};
        char k[32] = {};
        for (int st = ARead(oh, DBI_FIRST, k, 1, 0, &link, sizeof link); st >= 0;
             st = ARead(oh, DBI_NEXT, k, 1, 0, &link, sizeof link))
            links.emplace_back(rtrim(field_text(link.line_key)));
        opsect_row section{};
        char sk[32] = {};
        for (int st = ARead(sh, DBI_FIRST, sk, 1, 0, &section, sizeof section); st >= 0;
             st = ARead(sh, DBI_NEXT, sk, 1, 0, &section, sizeof section))
            sections.emplace_back(section.base_order, 10);
        if (goods_left) {
            EXPECT_EQ(links.size(), 4u);
            EXPECT_EQ(sections.size(), 2u);
            EXPECT_TRUE(co.order("H1/1"));
            EXPECT_EQ(co.lines("H1").size(), 2u);
        } else {
            EXPECT_EQ(links, (std::vector<std::string>{"H10          1"}));
            EXPECT_EQ(sections, (std::vector<std::string>{"H10       "}));
            EXPECT_FALSE(co.order("H1"));
            EXPECT_FALSE(co.order("H1/1"));
            EXPECT_TRUE(co.lines("H1/1").empty());
            EXPECT_TRUE(co.order("H10"));
        }
    }
}

// What the clerk typed on the header form before F5 is not kept: the order
// marked deleted keeps its customer, whose balance loses the order's value.
TEST(OrderDeletion, HeaderEditsBeforeTheDeletionAreNotKept) {
    deletion_company co;
    co.set_key("OPMARKDEL", "YES");
    co.add_customer({"C002", "JONES", "", -2, 200});
    co.allocated_order("E1", '5');
    const opord_run_result r = co.run("", "=E1\nF9\nTAB\nTAB\nTAB\n=REF9\nTAB\n=C002\nF5\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "TYPE \"C002\"\n  KEY F5")) << r.transcript;
    const auto header = co.order("E1");
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->status[0], '9');
    EXPECT_EQ(row_text(header->customer), "C001");
    EXPECT_EQ(row_text(header->customer_order), "");
    EXPECT_DOUBLE_EQ(co.balance(), 380);
    EXPECT_DOUBLE_EQ(co.customer("C002")->balance, 200);
}

// Asset templates installed: the order is deleted whether or not its lines
// have template rows.
TEST(OrderDeletion, AssetTemplatesInstalled) {
    deletion_company co;
    install_projects(co, "DA0476\n");
    co.allocated_order("A1", '5');
    const opord_run_result r = co.run("", delete_keys("A1") + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("A1").has_value());
    EXPECT_TRUE(co.lines("A1").empty());
}

// ---------------------------------------------------------------- refusals

TEST(OrderDeletion, RefusedOrDeclinedDeletionChangesNothing) {
    const struct {
        const char* name;
        char state;           // of line 1
        double despatched;    // of line 1
        const char* btb;      // the order's back-to-back flag
        bool cross_reference;  // a purchase order line points at the order
        const char* keys;     // after F5
        const char* popup;    // the refusal shown, "" for none
    } cases[] = {
        {"part despatched line at '6'", 'P', 2, "N", false, "ENTER\n", "POPUP part_despatched"},
        {"despatched line at '6'", 'D', 5, "N", false, "ENTER\n", "POPUP part_despatched"},
        {"back-to-back purchase order", 'B', 0, "Y", true, "ENTER\n", "POPUP btb_delete_bad"},
        {"confirmation declined", 'B', 0, "N", false, "F1\n", ""},
    };
    for (const auto& c : cases) {
        deletion_company co;
        co.set_key("OPPOBACK", "YES");
        co.add_order("R1", c.state == 'B' ? '5' : '6', "C001", c.btb, "15/01/24", 120);
        put_line("R1", 1, "SHIRT", 5, 4, c.despatched, c.state);
        put_line("R1", 2, "SKIRT", 2, 2);
        if (c.cross_reference) {
            char line[16];
            std::snprintf(line, sizeof line, "%-10.10s%4d", "R1", 1);
            ASSERT_GE(xref_write(co.key("OPFILESDD").c_str(), line, "PO1"), 0);
        }
        const opord_run_result r = co.run("", "=R1\nF9\nF5\n" + std::string(c.keys) + "F1\nF1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript << r.err;
        if (*c.popup) { EXPECT_TRUE(has(r.transcript, c.popup)) << c.name << r.transcript; }
        if (*c.popup) { EXPECT_FALSE(has(r.transcript, "CONFIRM")) << c.name << r.transcript; }
        // Back on the header form after the refusal; F1 then the number
        // screen's F1 end the run.
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << c.name << r.transcript;
        const auto header = co.order("R1");
        ASSERT_TRUE(header.has_value()) << c.name;
        EXPECT_EQ(header->status[0], c.state == 'B' ? '5' : '6') << c.name;
        EXPECT_EQ(co.lines("R1").size(), 2u) << c.name;
        EXPECT_EQ(stock_of("SHIRT"), (figures{10, 3, 0})) << c.name;
        EXPECT_DOUBLE_EQ(co.balance(), 500) << c.name;
        EXPECT_EQ(deletion_lines(co, "R1"), 0u) << c.name;
    }
}

// ---------------------------------------------------------------- failures

// With deferred stock changes, a stock row that cannot take its changes
// fails the whole deletion: the program ends with an error and the order,
// its lines and the stock of every product stay as they were.
TEST(OrderDeletion, FailedStockUpdateLeavesOrderAndStockUnchanged) {
    deletion_company co;
    install_projects(co, "DA0651\n");
    co.allocated_order("U1", '5');
    // Another user holds SKIRT, the second stock row in key order: SHIRT's
    // changes are applied before the failure and must go with it.
    const int h = FileOpen(STOCK_FILE, 1);
    char k[40];
    std::snprintf(k, sizeof k, "%s", stock_key_text("W1", "SKIRT").c_str());
    stock_row held{};
    ASSERT_GE(ARead(h, DBI_EQUAL, k, 1, 1, &held, sizeof held), 0);
    const opord_run_result r = co.run("", delete_keys("U1") + "F1\n");
    dbi_unlock(h, 0);
    EXPECT_NE(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.err + r.transcript, "The stock of the order could not be updated")) << r.transcript << r.err;
    const auto header = co.order("U1");
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->status[0], '5');
    EXPECT_EQ(co.lines("U1").size(), 2u);
    EXPECT_EQ(stock_of("SHIRT"), (figures{10, 3, 0}));
    EXPECT_EQ(stock_of("SKIRT"), (figures{7, 0, 0}));
    EXPECT_DOUBLE_EQ(co.balance(), 500);
    EXPECT_EQ(deletion_lines(co, "U1"), 0u);

    // Once the row is free the deletion goes through.
    const opord_run_result again = co.run("", delete_keys("U1") + "F1\n", false, "again");
    EXPECT_EQ(again.status, 0) << again.transcript << again.err;
    EXPECT_FALSE(co.order("U1").has_value());
    EXPECT_EQ(stock_of("SHIRT"), (figures{6, 2, 0}));
    EXPECT_EQ(stock_of("SKIRT"), (figures{5, 0, 0}));
}

// A deletion with deferred stock changes killed at each point where the
// run commits, in turn, leaves the order with all its lines and the stock
// as before, or the order gone whole with its stock given back, never
// between; run again after a kill, it completes. The kill comes from the
// runtime's crash setting, so it falls on its commit point however busy
// the machine is.
TEST(OrderDeletion, KilledDeletionLeavesOrderAndStockAsBefore) {
    constexpr int LINES = 6;
    int stood = 0;
    for (int point = 1;; ++point) {
        ASSERT_LE(point, 100) << "the deletion never ended by itself";
        SCOPED_TRACE("killed at commit point " + std::to_string(point));
        deletion_company co;
        install_projects(co, "DA0651\n");
        put_stock("SHIRT", {LINES * 2, 0, 0});
        co.add_order("K1", '5', "C001", "N", "15/01/24", 0);
        for (int line = 1; line <= LINES; ++line) put_line("K1", line, "SHIRT", 2, 2);

        co.extra_environment.push_back("VESTRA_CRASH_AT=" + std::to_string(point));
        const opord_run_result killed = co.run("", delete_keys("K1") + "F1\n", false, "kill");
        co.extra_environment.clear();
        if (killed.status != -1) {
            // Past the last commit point: the run deleted the order itself.
            EXPECT_EQ(killed.status, 0) << killed.transcript << killed.err;
            EXPECT_FALSE(co.order("K1").has_value());
            EXPECT_EQ(stock_of("SHIRT"), (figures{0, 0, 0}));
            break;
        }
        if (!co.order("K1").has_value()) {
            EXPECT_TRUE(co.lines("K1").empty());
            EXPECT_EQ(stock_of("SHIRT"), (figures{0, 0, 0}));
            continue;
        }
        ++stood;
        EXPECT_EQ(co.lines("K1").size(), static_cast<size_t>(LINES));
        EXPECT_EQ(stock_of("SHIRT"), (figures{LINES * 2, 0, 0}));

        const opord_run_result again = co.run("", delete_keys("K1") + "F1\n", false, "again");
        EXPECT_EQ(again.status, 0) << again.transcript << again.err;
        EXPECT_FALSE(co.order("K1").has_value());
        EXPECT_TRUE(co.lines("K1").empty());
        EXPECT_EQ(stock_of("SHIRT"), (figures{0, 0, 0}));
    }
    // The deletion's own commit is one of the points: killed there, the
    // order stood.
    EXPECT_GT(stood, 0);
}

// ---------------------------------------------------------------- back orders

namespace {

class OrderDeletionOfBackOrders : public opord_backend_test {};

// The comment "Back order <back> to follow" that the split of a back order
// leaves after the original's last line, as the back-order run writes it.
void put_follow_comment(const char* order, int line, const char* back) {
    opdet_row row{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(row, x, order, line, nullptr), 0);
    row.line_type[0] = 'C';
    field_set(row.warehouse, "di");
    field_set(row.long_description, std::string("Back order ") + back + " to follow");
    char reference[24];
    std::snprintf(reference, sizeof reference, "%-10.10s%-10.10s", "Back order", back);
    field_set(row.description, reference);
    ASSERT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, x)) << errcode;
}

std::vector<int> line_numbers(const opord_company& co, const char* order) {
    std::vector<int> numbers;
    for (const opdet_row& l : co.lines(order)) numbers.push_back(opdet_line_number(l));
    return numbers;
}

}  // namespace

// A back order that goes is no longer promised on the order it was split
// from: the comment "Back order B1/1 to follow" leaves B1 with it, whether
// the back order is erased or marked deleted; B1's goods and the comment
// of its later back order B1/2 stay.
TEST_P(OrderDeletionOfBackOrders, TheOriginalNoLongerPromisesIt) {
    for (const char* mark_deleted : {"NO", "YES"}) {
        SCOPED_TRACE(mark_deleted);
        deletion_company co;
        co.set_key("OPMARKDEL", mark_deleted);
        co.allocated_order("B1", '5');
        put_follow_comment("B1", 3, "B1/1");
        put_follow_comment("B1", 4, "B1/2");
        for (const char* back : {"B1/1", "B1/2"}) {
            co.add_order(back, '4', "C001", "N", "15/01/24", 0);
            put_line(back, 1, "SHIRT", 1, 0, 0, 'B');
        }
        const opord_run_result r = co.run("", delete_keys("B1/1") + "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "CONFIRM confirm_delete")) << r.transcript;
        EXPECT_EQ(line_numbers(co, "B1"), (std::vector<int>{1, 2, 4}));
        for (const opdet_row& l : co.lines("B1"))
            EXPECT_FALSE(has(std::string(field_text(l.long_description)), "B1/1")) << opdet_line_number(l);
        EXPECT_EQ(line_numbers(co, "B1/2"), (std::vector<int>{1}));
        const auto deleted = co.order("B1/1");
        EXPECT_EQ(deleted.has_value(), mark_deleted[0] == 'Y');
        if (deleted) {
            EXPECT_EQ(deleted->status[0], '9');
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderDeletionOfBackOrders, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
