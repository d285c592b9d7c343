// The contract lines offered to a new purchase order line, under the
// script driver.
#include "purchasing/contracts/contract_line_browse.h"

#include <gtest/gtest.h>

#include <string>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "tables/common_browses.h"
#include "tables/stock_groups.h"

namespace {

using namespace common_test;
using namespace contract_test;

TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stock record of a product in warehouse 01 that the display reads.
void put_stock(const char* product, const char* alpha = "", const char* group_a = "") {
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, "01", product);
    field_set(s.alpha_code, alpha);
    field_set(s.pgroup_a, group_a);
    put_row("st/stock.m", s);
}

class ContractLineBrowse : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        put_header("K1", 0, 0);
        put_header("K2", 0, 0);
        // Line 1 on hold, line 2 ended the day before, line 3 open; K2's
        // line of the same product is another contract's.
        put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', 100, 200, 'Y'});
        put_line("K1", {2, 'P', "P1", 10, 3, 0, 0, 'N', 100, 149});
        put_line("K1", {3, 'P', "P1", 10, 4, 0, 0, 'N', 100, 200});
        put_line("K1", {4, 'P', "P2", 10, 4, 0, 0, 'N', 100, 200});
        put_line("K2", {1, 'P', "P1", 10, 5, 0, 0, 'N', 100, 200});
    }
};

TEST_F(ContractLineBrowse, OpenLinesOfTheProductOnTheContractAndOnlyThoseMayBeChosen) {
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 4);
            contract_mode_set(true);
            contract_header h{};
            contract_header_terms ht{};
            contract_line l{};
            contract_line_terms lt{};
            char key[23];
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
            ASSERT_TRUE(contract_line_browse(h, ht, l, lt, key, "K1", 150));
            EXPECT_EQ(std::string(l.line_number, 4), "0003");
            EXPECT_DOUBLE_EQ(l.price, 4);
            EXPECT_FALSE(contract_line_browse(h, ht, l, lt, key, "K1", 150));
            EXPECT_EQ(std::string(l.line_number, 4), std::string(4, '\0')) << "F1 clears the choice";
        },
        // The line on hold is refused with the browse open again; the
        // next row is line 3; then F1.
        "F9\nENTER\nDOWN\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "HOLD")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP contract_line_status (\"K1\", \"0001\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "0002")) << "a line that ended the day before is not offered\n" << r.transcript;
}

TEST_F(ContractLineBrowse, UnderPOCONCURSTheLineUsedUpSoonestComesFirst) {
    clear_contracts();
    put_header("K1", 0, 0);
    // Consumption days: line 1 at 51 (half of 1-101 ordered), line 2 at 20.
    put_line("K1", {1, 'P', "P1", 100, 2, 0, 50, 'N', 1, 101});
    put_line("K1", {2, 'P', "P1", 10, 3, 0, 0, 'N', 20, 60});
    struct {
        const char* setting;
        const char* chosen;
    } cases[] = {{nullptr, "0001"}, {"YES", "0002"}};
    for (const auto& c : cases) {
        set_key("POCONCURS", c.setting);
        const std::string want = c.chosen;
        const child_result r = in_process(
            [want] {
                setapp("po", "po_entry", 4);
                contract_header h{};
                contract_header_terms ht{};
                contract_line l{};
                contract_line_terms lt{};
                char key[23];
                std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
                ASSERT_TRUE(contract_line_browse(h, ht, l, lt, key, "K1", 50));
                EXPECT_EQ(std::string(l.line_number, 4), want);
            },
            "F9\n");
        EXPECT_EQ(r.status, 0) << (c.setting ? c.setting : "unset") << r.transcript;
    }
    set_key("POCONCURS", nullptr);
}

TEST(ContractDisplay, TheRangesAreCheckedEndAgainstStart) {
    using sel_t = contract_display_selection;
    struct {
        const char* name;
        void (*set)(sel_t&);
        const char* field;
    } cases[] = {
        {"all open", [](sel_t&) {}, ""},
        {"dates backwards", [](sel_t& s) { s.date_start = 200, s.date_end = 100; }, "date_start"},
        {"no end date", [](sel_t& s) { s.date_start = 200; }, ""},
        {"products backwards", [](sel_t& s) { s.product_start = "P9", s.product_end = "P1"; }, "product_end"},
        {"suppliers backwards", [](sel_t& s) { s.supplier_start = "S9", s.supplier_end = "S1"; }, "supplier_end"},
        {"alpha backwards", [](sel_t& s) { s.alpha_start = "ZZ", s.alpha_end = "AA"; }, "alpha_end"},
        {"alpha start only", [](sel_t& s) { s.alpha_start = "ZZ"; }, ""},
        {"group C backwards", [](sel_t& s) { s.group_start[2] = "G2", s.group_end[2] = "G1"; }, "prod_grp_c_end"},
        {"group F backwards", [](sel_t& s) { s.group_start[5] = "G2", s.group_end[5] = "G1"; }, "prod_grp_f_end"},
        {"group A start only", [](sel_t& s) { s.group_start[0] = "G2"; }, ""},
        // The first failure in the screen's order is the one shown.
        {"alpha and group backwards",
         [](sel_t& s) { s.alpha_start = "B", s.alpha_end = "A", s.group_start[0] = "2", s.group_end[0] = "1"; },
         "alpha_end"},
    };
    for (const auto& c : cases) {
        sel_t sel;
        c.set(sel);
        std::string field = "?";
        EXPECT_EQ(contract_display_check(sel, field), *c.field ? "invalid_range" : "") << c.name;
        EXPECT_EQ(field, c.field) << c.name;
    }
}

// The item's own ranges: a product needs its stock record, its alpha code
// and groups A to F within range; a service its service record and groups
// A to C, whatever the alpha range says.
TEST(ContractDisplay, TheItemsAlphaCodeAndProductGroupsAreInTheirRanges) {
    using sel_t = contract_display_selection;
    using item_t = contract_display_item;
    struct {
        const char* name;
        bool service;
        void (*set)(sel_t&);
        void (*item)(item_t&);
        bool shown;
    } cases[] = {
        {"no ranges", false, [](sel_t&) {}, [](item_t&) {}, true},
        {"no stock record", false, [](sel_t&) {}, [](item_t& i) { i.found = false; }, false},
        {"alpha within", false, [](sel_t& s) { s.alpha_start = "B", s.alpha_end = "C"; }, [](item_t& i) { i.alpha = "BX"; }, true},
        {"alpha below", false, [](sel_t& s) { s.alpha_start = "B", s.alpha_end = "C"; }, [](item_t& i) { i.alpha = "AX"; }, false},
        {"alpha above", false, [](sel_t& s) { s.alpha_start = "B", s.alpha_end = "C"; }, [](item_t& i) { i.alpha = "CX"; }, false},
        {"alpha open end", false, [](sel_t& s) { s.alpha_start = "B"; }, [](item_t& i) { i.alpha = "ZZ"; }, true},
        {"group B within", false, [](sel_t& s) { s.group_start[1] = s.group_end[1] = "G1"; }, [](item_t& i) { i.groups[1] = "G1"; }, true},
        {"group B outside", false, [](sel_t& s) { s.group_start[1] = s.group_end[1] = "G1"; }, [](item_t& i) { i.groups[1] = "G2"; }, false},
        {"group E outside", false, [](sel_t& s) { s.group_end[4] = "G1"; }, [](item_t& i) { i.groups[4] = "G2"; }, false},
        {"service, no record", true, [](sel_t&) {}, [](item_t& i) { i.found = false; }, false},
        {"service, alpha ignored", true, [](sel_t& s) { s.alpha_start = "B", s.alpha_end = "C"; }, [](item_t&) {}, true},
        {"service, group C outside", true, [](sel_t& s) { s.group_start[2] = "G5"; }, [](item_t& i) { i.groups[2] = "G1"; }, false},
        {"service, group D not its own", true, [](sel_t& s) { s.group_start[3] = "G5"; }, [](item_t&) {}, true},
    };
    for (const auto& c : cases) {
        contract_header h{};
        h.kind = 'A';
        contract_header_terms ht{};
        contract_line l{};
        field_set(l.warehouse, c.service ? "  " : "01");
        field_set(l.product, "P1");
        contract_line_terms t{};
        t.line_start_date = 100;
        t.line_end_date = 200;
        sel_t sel;
        sel.services = c.service;
        sel.date_start = 150;
        c.set(sel);
        item_t item;
        item.found = true;
        c.item(item);
        EXPECT_EQ(contract_display_shows(sel, h, ht, l, t, item), c.shown) << c.name;
    }
}

// A range bound with a quote selects exactly the rows it names, on either
// back end.
TEST_F(ContractLineBrowse, TheDisplayShowsTheLinesOfTheSelection) {
    clear_contracts();
    put_header("Q1", 0, 0);
    put_header("Q2", 0, 0);
    for (const auto& [number, supplier] : {std::pair{"Q1", "O'NEIL"}, std::pair{"Q2", "ONEIL"}}) {
        contract_header h{};
        contract_header_terms t{};
        contract_header_read(3, number, 0, h, t);
        field_set(h.supplier_code, supplier);
        contract_header_rewrite(3, h, t);
    }
    clear_table("st/stock.m");
    put_stock("P1");
    put_line("Q1", {1, 'P', "P1", 10, 2, 0, 0, 'N', 100, 200});
    put_line("Q1", {2, 'S', "SV1", 10, 2, 0, 0, 'N', 100, 200});
    put_line("Q2", {1, 'P', "P1", 10, 2, 0, 0, 'N', 100, 200});
    const child_result r = in_process(
        [] {
            setapp("pq", "contract_display", 10);
            contract_display();
        },
        // Products of supplier O'NEIL, then the same range backwards.
        "TAB\nTAB\nTAB\nTAB\n=O'NEIL\nTAB\n=O'NEIL\nF9\nF1\n"
        "TAB\nTAB\nTAB\nTAB\n=P\nTAB\n=O\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Q1")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "Q2")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "SV1")) << "services are not products\n" << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_range")) << r.transcript;
}

}  // namespace

namespace {

class ContractDisplayQuotes : public ContractLineBrowse {
protected:
    void SetUp() override {
        ContractLineBrowse::SetUp();
        clear_contracts();
        clear_table("st/stock.m");
        put_header("Q1", 0, 0);
        int n = 0;
        for (const char* product : {"O'A", "O'B1", "O'B2", "OB3"}) {
            put_stock(product);
            put_line("Q1", {++n, 'P', product, 10, 2, 0, 0, 'N', 100, 200});
        }
    }
};

// The products of the index rows that the back end's narrowing keeps.
std::string narrowed(const contract_display_selection& sel) {
    const int h = FileOpen(POSCHDDM_FILE, 3);
    EXPECT_EQ(DBFilter(h, contract_display_condition(sel).c_str()), 0)
        << contract_display_condition(sel) << ": " << dbi_errmsg();
    std::string products;
    contract_line_index row{};
    char key[RECORD_KEY_MAX + 1] = {};
    for (int mode = DBI_FIRST; ARead(h, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        products += std::string(rtrim(std::string_view(row.item_key + 2, 20))) + ";";
    dbi_clrfltr(h);
    return products;
}

}  // namespace

// A bound holding a quote selects exactly the rows it names, on either
// back end: on the SQL one the narrowing itself keeps them and no more.
TEST_F(ContractDisplayQuotes, ABoundWithAQuoteSelectsExactlyItsRows) {
    using sel_t = contract_display_selection;
    struct {
        const char* name;
        void (*set)(sel_t&);
        const char* products;
        bool quote;  // a bound holds one
    } cases[] = {
        {"within O'B", [](sel_t& s) { s.product_start = "O'B", s.product_end = "O'B9"; }, "O'B1;O'B2;", true},
        {"from O'", [](sel_t& s) { s.product_start = "O'"; }, "O'A;O'B1;O'B2;OB3;", true},
        {"to O'A", [](sel_t& s) { s.product_end = "O'A"; }, "O'A;", true},
        {"a quote that would close the text", [](sel_t& s) { s.product_start = "' or ''='"; }, "O'A;O'B1;O'B2;OB3;",
         true},
        {"warehouses to 0'", [](sel_t& s) { s.wh_end = "0'"; }, "", true},
        {"services", [](sel_t& s) { s.services = true; }, "", false},
        {"O to OZ", [](sel_t& s) { s.product_start = "O", s.product_end = "OZ"; }, "O'A;O'B1;O'B2;OB3;", false},
    };
    const bool sql = DBIsTablefd(FileOpen(POSCHDDM_FILE, 3)) != 0;
    EXPECT_EQ(sql, std::getenv("VESTRA_BACKEND") && std::string(std::getenv("VESTRA_BACKEND")) == "pg");
    for (const auto& c : cases) {
        sel_t sel;
        c.set(sel);
        if (c.quote) {
            EXPECT_TRUE(has(contract_display_condition(sel), "''")) << c.name << ": the quote is doubled";
        }
        if (sql) {
            EXPECT_EQ(narrowed(sel), c.products) << c.name;
        }
    }
    // What the clerk sees of the first case.
    const child_result r = in_process(
        [] {
            setapp("pq", "contract_display", 10);
            contract_display();
        },
        // Then warehouses from Z: nothing, said so without a browse.
        "TAB\nTAB\n=O'B\nTAB\n=O'B9\nF9\nF1\n=Z\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t none = r.transcript.find("POPUP nothing_to_show");
    ASSERT_NE(none, std::string::npos) << r.transcript;
    EXPECT_FALSE(has(r.transcript.substr(r.transcript.find("TYPE \"Z\"")), "BROWSE")) << r.transcript;
    // Warehouse and product stand in their own columns.
    EXPECT_TRUE(has(r.transcript, "01 O'B1")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "01 O'B2")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "01 O'A")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "01 OB3")) << r.transcript;
}

// Key 2 on a field of the selection browses what the field holds and
// fills it with the choice; the display then runs on what was chosen.
TEST_F(ContractLineBrowse, KeyTwoBrowsesForTheFieldUnderTheCursor) {
    clear_contracts();
    for (const char* t : {"st/stock.m", "st/stkwh.m", "st/stkpg.m", "pl/plsupp.m", "po/poserv.m"}) clear_table(t);
    put_header("Q1", 0, 0);
    put_stock("P1", "ALPHA1", "G1");
    put_stock("P2", "ALPHA2", "G2");
    put_line("Q1", {1, 'P', "P1", 10, 2, 0, 0, 'N', 100, 200});
    put_line("Q1", {2, 'P', "P2", 10, 2, 0, 0, 'N', 100, 200});
    for (const char* wh : {"01", "02"}) {
        stkwh_row w{};
        field_set(w.warehouse, wh);
        field_set(w.description, std::string("Warehouse ") + wh);
        put_row("st/stkwh.m", w);
    }
    for (const char* g : {"G1", "G2"}) {
        stkpg_row p{};
        field_set(p.code, g);
        field_set(p.description, std::string("Group ") + g);
        put_row("st/stkpg.m", p);
    }
    plsupp_row s{};
    field_set(s.supplier, "SUP1");
    field_set(s.alpha, "SUPA");
    field_set(s.name, "Supplier one");
    put_row("pl/plsupp.m", s);
    poserv_row v{};
    field_set(v.service, "SV1");
    field_set(v.description, "Service one");
    put_row("po/poserv.m", v);
    const child_result r = in_process(
        [] {
            setapp("pq", "contract_display", 10);
            contract_display();
        },
        // Warehouse from: the second warehouse. Product to: the service
        // list, then the product list from the product on. Supplier from,
        // alpha from, group A from the second group; the dates have none.
        "F2\nDOWN\nF9\n"
        "TAB\nTAB\nTAB\nF2\nDOWN\nF9\nF9\n"
        "F2\nENTER\nF9\n"
        "TAB\nF2\nF9\n"
        "TAB\nTAB\nF2\nF9\n"
        "TAB\nTAB\nF2\nENTER\n"
        "TAB\nTAB\nF2\nDOWN\nF9\n"
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* read : {"READ user_input.wh_start = \"02\"", "READ user_input.product_end = \"SV1\"",
                             "wh_end = \"01\"", "READ user_input.product_end = \"P1\"",
                             "READ user_input.supplier_start = \"SUP1\"", "READ user_input.alpha_start = \"ALPHA1\"",
                             "READ user_input.prod_grp_a_start = \"G2\"", "POPUP no_browse"})
        EXPECT_TRUE(has(r.transcript, read)) << read << "\n" << r.transcript;
    // A service leaves the warehouse blank: its end is set again only by
    // the product chosen after it.
    EXPECT_TRUE(has(r.transcript, "wh_end = \"\"\n  product_start = \"\"\n  product_end = \"SV1\"")) << r.transcript;
}

// F5 of the order browse moves it to the line of the contract given by
// its number; a line that is not offered gives the next one that is. Under
// POCONCURS the same holds in the work table of the offered lines.
TEST_F(ContractLineBrowse, FindingALineMovesTheBrowseToIt) {
    struct {
        const char* typed;
        const char* chosen;
    } cases[] = {{"3", "0003"}, {"0003", "0003"}, {"2", "0003"}};
    for (const char* setting : {static_cast<const char*>(nullptr), "YES"})
    for (const auto& c : cases) {
        set_key("POCONCURS", setting);
        const std::string want = c.chosen;
        const child_result r = in_process(
            [want] {
                setapp("po", "po_entry", 4);
                contract_header h{};
                contract_header_terms ht{};
                contract_line l{};
                contract_line_terms lt{};
                char key[23];
                std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
                ASSERT_TRUE(contract_line_browse(h, ht, l, lt, key, "K1", 150));
                EXPECT_EQ(std::string(l.line_number, 4), want);
            },
            std::string("F5\n=") + c.typed + "\nF9\nF9\n");
        EXPECT_EQ(r.status, 0) << c.typed << "\n" << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP contract_line_status")) << c.typed << "\n" << r.transcript;
    }
    set_key("POCONCURS", nullptr);
}

// F5 of the display moves it to the product given.
TEST_F(ContractLineBrowse, FindingAProductMovesTheDisplayToIt) {
    clear_contracts();
    clear_table("st/stock.m");
    put_header("Q1", 0, 0);
    int n = 0;
    for (const char* product : {"P1", "P2", "P3"}) {
        put_stock(product);
        put_line("Q1", {++n, 'P', product, 10, 2, 0, 0, 'N', 100, 200});
    }
    const child_result r = in_process(
        [] {
            setapp("pq", "contract_display", 10);
            contract_display();
        },
        "F9\nF5\n=01P3\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t typed = r.transcript.find("TYPE \"01P3\"");
    ASSERT_NE(typed, std::string::npos) << r.transcript;
    const std::string after = r.transcript.substr(typed, r.transcript.find("KEY F1", typed) - typed);
    EXPECT_TRUE(has(after, ">  Q1         0003")) << after;
    EXPECT_FALSE(has(after, "0001")) << after;
}

// Groups D to F are read, and their ranges checked, only where their
// project is installed; a group range backwards goes back to its end.
TEST_F(ContractLineBrowse, GroupsDToFAreReadWithTheirProject) {
    struct {
        std::initializer_list<const char*> projects;
        bool read;
        const char* rest;  // after the end of group C
    } cases[] = {
        // Tab on the last field reads it again.
        {{"DA0534"}, false, "TAB\nF1\n"},
        {{"DA0534", "DA0512"}, true, "TAB\n=G2\nTAB\n=G1\nF9\nENTER\nF1\n"},
    };
    for (const auto& c : cases) {
        set_projects(c.projects);
        see_projects();
        std::string script;
        for (int i = 1; i < 16; ++i) script += "TAB\n";  // to the end of group C
        script += c.rest;
        const child_result r = in_process(
            [] {
                setapp("pq", "contract_display", 10);
                contract_display();
            },
            script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(has(r.transcript, "READ user_input.prod_grp_d_start"), c.read) << r.transcript;
        if (c.read) {
            // Group D from G2 to G1: refused, the cursor on its end.
            EXPECT_TRUE(has(r.transcript, "POPUP invalid_range")) << r.transcript;
            EXPECT_TRUE(has(r.transcript, "| The end of a range must not be before its start\nKEY ENTER\nREAD "
                                          "user_input.prod_grp_d_end = \"G1\""))
                << r.transcript;
        }
    }
    set_projects({"DA0534"});
    see_projects();
}

// F4 shows the contract of the line under the cursor in the contract
// enquiry; the browse goes on afterwards.
TEST_F(ContractLineBrowse, KeyFourShowsTheContractAndTheBrowseGoesOn) {
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 4);
            contract_header h{};
            contract_header_terms ht{};
            contract_line l{};
            contract_line_terms lt{};
            char key[23];
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
            ASSERT_TRUE(contract_line_browse(h, ht, l, lt, key, "K1", 150));
            EXPECT_EQ(std::string(l.line_number, 4), "0003");
        },
        "DOWN\nF4\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t enquiry = r.transcript.find("FORM contract_header");
    ASSERT_NE(enquiry, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("schedule = \"K1\"", enquiry), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("BROWSE", enquiry), std::string::npos) << "the browse again\n" << r.transcript;
}

namespace {

// A line in a unit of its own: quantities kept in stock units, shown in
// the line's unit; on hold for a reason, with a call-off tolerance.
struct unit_line_spec {
    int number;
    char type;
    const char* product;
    const char* unit;
    double factor;
    char op;
    char decimals;
    double max_qty;
    double quantity;
    double action;
    char suspended;
    const char* reason;
    const char* call_off;
};

void put_unit_line(const char* contract, const unit_line_spec& s) {
    contract_line l{};
    contract_line_terms t{};
    contract_line_x_init(t);
    const std::string key = contract_line_key(contract, nullptr, s.number);
    std::memcpy(&l, key.data(), CONTRACT_LINE_KEY);
    l.line_type[0] = s.type;
    field_set(l.warehouse, s.type == 'S' ? "  " : "01");
    field_set(l.product, s.product);
    field_set(l.unit_code, s.unit);
    l.unit_factor = s.factor;
    l.unit_operator[0] = s.op;
    l.unit_qty_decimals[0] = s.decimals;
    l.max_qty = s.max_qty;
    l.quantity = s.quantity;
    l.max_qty_action = s.action;
    l.price = 2;
    t.complete[0] = 'N';
    t.suspended[0] = s.suspended;
    field_set(t.status_reason, s.reason);
    field_set(t.contract_call_off_to, s.call_off);
    t.line_start_date = 100;
    t.line_end_date = 200;
    char slot[CONTRACT_LINE_KEY + 1] = {};
    contract_mode_set(true);
    contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, t);
}

// A browse line as the transcript shows it: each text padded to its
// column's width, one blank between columns, trailing blanks cut.
std::string browse_line(std::initializer_list<std::pair<std::string, int>> cells) {
    std::string line;
    for (const auto& [text, width] : cells) {
        if (!line.empty()) line += ' ';
        std::string padded = text;
        padded.resize(static_cast<size_t>(width), ' ');
        line += padded;
    }
    return std::string(rtrim(line));
}

// The transcript from the n-th occurrence of what on.
std::string after(const std::string& transcript, const std::string& what, int n = 1) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        at = transcript.find(what, i ? at + 1 : 0);
        if (at == std::string::npos) return "";
    }
    return transcript.substr(at);
}

class ContractLineColumns : public ContractLineBrowse {
protected:
    void SetUp() override {
        ContractLineBrowse::SetUp();
        clear_contracts();
        clear_table("st/stock.m");
        clear_table("po/poserv.m");
        put_header("K1", 0, 0);
        stock_row stock{};
        stock_record_clear(stock);
        stock_row_key_set(stock, "01", "P1");
        field_set(stock.description, "Blue shirt");
        put_row("st/stock.m", stock);
        poserv_row service{};
        field_set(service.service, "SV1");
        field_set(service.description, "Cleaning");
        put_row("po/poserv.m", service);
        // 120 in stock units with 24 ordered is 8 boxes of 12 left; the
        // action at 60 is at 5 boxes.
        put_unit_line("K1", {1, 'P', "P1", "BOX", 12, '*', '1', 120, 24, 60, 'Y', "STRIKE", "5%"});
        // No maximum and no action: dashes; no conversion: stock units.
        put_unit_line("K1", {2, 'P', "P1", "EA", 0, ' ', '0', 0, 0, 0, 'N', "", ""});
        put_unit_line("K1", {3, 'S', "SV1", "HR", 0, ' ', '2', 40, 7.5, 30, 'N', "", "2 HR"});
    }
    const std::string from = datconv4(100), to = datconv4(200);
};

TEST_F(ContractLineColumns, TheOrderBrowseShowsWhatRemainsInTheLinesUnitAndScrollsToTheMaximum) {
    const child_result r = in_process(
        [] {
            setapp("po", "po_entry", 4);
            contract_header h{};
            contract_header_terms ht{};
            contract_line l{};
            contract_line_terms lt{};
            char key[23];
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
            EXPECT_FALSE(contract_line_browse(h, ht, l, lt, key, "K1", 150));
        },
        // Left at the start, and Right once the rest fits, go nowhere.
        "LEFT\nRIGHT\nRIGHT\nLEFT\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string first = after(r.transcript, "BROWSE ");
    const std::string heading = browse_line({{"Line", 4}, {"Remaining", 20}, {"Unit", 10}, {"Stat", 4},
                                             {"Why held", 10}, {"From", 10}, {"To", 10}, {"Action at", 20}});
    EXPECT_TRUE(has(first, "     " + heading + "\n")) << first;
    EXPECT_TRUE(has(first, "  >  " + browse_line({{"0001", 4}, {"8.0", 20}, {"BOX", 10}, {"HOLD", 4},
                                                  {"STRIKE", 10}, {from, 10}, {to, 10}, {"5.0", 20}})))
        << first;
    EXPECT_TRUE(has(first, "     " + browse_line({{"0002", 4}, {"-", 20}, {"EA", 10}, {"-", 4}, {"", 10},
                                                  {from, 10}, {to, 10}, {"-", 20}})))
        << first;
    EXPECT_TRUE(has(first, "KEYS \"PgUp/PgDn Page  Home/End First/Last  Left/Right More columns\"")) << first;
    // Right: the line number stays, what remains goes out of sight; the
    // second Right and the first Left ring the bell.
    const std::string shifted = after(r.transcript, "KEY RIGHT");
    EXPECT_TRUE(has(shifted, "     " + browse_line({{"Line", 4}, {"Unit", 10}, {"Stat", 4}, {"Why held", 10},
                                                    {"From", 10}, {"To", 10}, {"Action at", 20}})))
        << shifted;
    EXPECT_TRUE(has(shifted, "  >  " + browse_line({{"0001", 4}, {"BOX", 10}, {"HOLD", 4}, {"STRIKE", 10},
                                                    {from, 10}, {to, 10}, {"5.0", 20}})))
        << shifted;
    const std::string left_first = after(r.transcript, "KEY LEFT");
    EXPECT_EQ(left_first.find("BELL"), left_first.find("\n") + 1) << left_first;
    const std::string second = after(r.transcript, "KEY RIGHT", 2);
    EXPECT_EQ(second.find("BELL"), second.find("\n") + 1) << second;
    const std::string back = after(r.transcript, "KEY LEFT", 2);
    EXPECT_TRUE(has(back.substr(0, back.find("KEY F1")), heading)) << back;
}

TEST_F(ContractLineColumns, TheDisplayShowsTheItemTheToleranceAndKeepsTheContractInSight) {
    struct {
        const char* name;
        const char* kind;  // key of the selection screen
        std::string heading, row, scrolled;
    } cases[] = {
        {"products", "F9",
         browse_line({{"Contract", 10}, {"Line", 4}, {"Supplier", 8}, {"Wh", 2}, {"Product", 20},
                      {"Description", 22}, {"Remaining", 20}, {"Unit", 10}, {"Stat", 4}, {"Why held", 10},
                      {"From", 10}, {"To", 10}, {"Action at", 20}, {"Call-off tolerance", 20}}),
         browse_line({{"K1", 10}, {"0001", 4}, {"SUP1", 8}, {"01", 2}, {"P1", 20}, {"Blue shirt", 22},
                      {"8.0", 20}, {"BOX", 10}, {"HOLD", 4}, {"STRIKE", 10}, {datconv4(100), 10},
                      {datconv4(200), 10}, {"5.0", 20}, {"5%", 20}}),
         browse_line({{"K1", 10}, {"0001", 4}, {datconv4(200), 10}, {"5.0", 20}, {"5%", 20}})},
        {"services", "F8",
         browse_line({{"Contract", 10}, {"Line", 4}, {"Supplier", 8}, {"Service", 20}, {"Description", 22},
                      {"Remaining", 20}, {"Unit", 10}, {"Stat", 4}, {"Why held", 10}, {"From", 10},
                      {"To", 10}, {"Action at", 20}, {"Call-off tolerance", 20}}),
         browse_line({{"K1", 10}, {"0003", 4}, {"SUP1", 8}, {"SV1", 20}, {"Cleaning", 22}, {"32.50", 20},
                      {"HR", 10}, {"-", 4}, {"", 10}, {datconv4(100), 10}, {datconv4(200), 10}, {"30.00", 20},
                      {"2 HR", 20}}),
         browse_line({{"K1", 10}, {"0003", 4}, {datconv4(200), 10}, {"30.00", 20}, {"2 HR", 20}})},
    };
    for (const auto& c : cases) {
        std::string keys = std::string(c.kind) + "\n";
        for (int i = 0; i < 12; ++i) keys += "RIGHT\n";
        const child_result r = in_process(
            [] {
                setapp("pq", "contract_display", 10);
                contract_display();
            },
            keys + "F1\nF1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        const std::string first = after(r.transcript, "BROWSE ");
        EXPECT_TRUE(has(first, "     " + c.heading + "\n")) << c.name << "\n" << first;
        EXPECT_TRUE(has(first, "  >  " + c.row + "\n")) << c.name << "\n" << first;
        // Scrolled as far as it goes, the contract and line still lead the
        // row, and the tolerance ends it within the screen's 76 columns.
        const std::string last = after(r.transcript, "KEY RIGHT", 12);
        const size_t page = r.transcript.rfind("BROWSE ", r.transcript.size() - last.size());
        ASSERT_NE(page, std::string::npos) << c.name;
        const std::string shown = r.transcript.substr(page);
        EXPECT_TRUE(has(shown, "  >  " + c.scrolled + "\n")) << c.name << "\n" << shown;
        EXPECT_LE(c.scrolled.size(), 76u) << c.name;
        EXPECT_TRUE(has(last, "BELL")) << c.name << "\n" << last;
    }
}

// Under POCONCURS the browse takes the next unique number for its work
// table and keeps nothing behind it, whether a line is chosen or the clerk
// leaves with F1. A table already under that name is not the browse's: it
// says so, offers the lines as they stand and leaves that table alone.
TEST_F(ContractLineBrowse, UnderPOCONCURSNoWorkTableOutlivesTheBrowse) {
    set_key("POCONCURS", "YES");
    struct {
        const char* script;
        bool taken;  // a table is there under the next name already
        const char* chosen;
    } cases[] = {{"F1\n", false, nullptr},
                 {"DOWN\nF9\n", false, "0003"},
                 {"ENTER\nDOWN\nF9\n", true, "0003"}};
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                setapp("po", "po_entry", 4);
                contract_mode_set(true);
                contract_header h{};
                contract_header_terms ht{};
                contract_line l{};
                contract_line_terms lt{};
                char key[23];
                std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", "P1");
                const long before = uniqueno();
                char name[24], path[512] = {};
                std::snprintf(name, sizeof name, "matx%05ld.t", (before + 1) % 100000);
                buildpath(path, "WORKDD", name);
                if (c.taken) {
                    ASSERT_EQ(dbi_create(path, 0, 38, 0, 0, {{0, 37}}), 0) << path;
                }
                const bool chose = contract_line_browse(h, ht, l, lt, key, "K1", 150);
                EXPECT_EQ(chose, c.chosen != nullptr);
                if (c.chosen) {
                    EXPECT_EQ(std::string(l.line_number, 4), c.chosen);
                }
                EXPECT_EQ(uniqueno(), before + 2) << "one number for the work table";
                EXPECT_EQ(dbi_exists(path), c.taken ? 1 : 0) << path;
                if (c.taken) dbi_drop(path, 0, 0);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
        EXPECT_EQ(has(r.transcript, "cannot be made"), c.taken) << c.script << r.transcript;
    }
    set_key("POCONCURS", nullptr);
}

}  // namespace
