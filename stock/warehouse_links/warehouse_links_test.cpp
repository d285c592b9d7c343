// Expense codes, master and slave warehouse links and the look-ups on a
// stock record, on the tables of a temporary company.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "stock/warehouse_links/expense_codes.h"
#include "stock/warehouse_links/slave_warehouses.h"
#include "stock/warehouse_links/stock_lookups.h"
#include "tables/common_browses.h"
#include "tables/project_bom.h"
#include "tables/stock.h"
#include "tables/stock_warehouse_links.h"
#include "tables/units.h"

namespace {

using namespace common_test;

// Set up during static initialisation, before the first test runs, because the fixtures write to
// the company's tables at once.
TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& transcript, const std::string& text) { return transcript.find(text) != std::string::npos; }

// Counts overlapping finds too, as the search goes on one character after each: "aa" is found
// twice in "aaa".
int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// ---------------------------------------------------------------- expense codes

void expense_code(const char* code, const char* description) {
    prer_row r{};
    field_set(r.code, code);
    r.code_type[0] = 'E';
    field_set(r.description, description);
    put_row("pr/prer.m", r);
}

class ExpenseCodes : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied before each test, so that the codes below are the whole table and PRJ-999 is
        // surely missing.
        clear_table("pr/prer.m");
        expense_code("PRJ-001", "Materials");
        expense_code("NOHYPHEN", "No hyphen");
        // The apostrophe shows that a quote in a key is looked up as plain data; its counterpart
        // "O'B" has no hyphen and is turned down before any read.
        expense_code("O'B-1", "Quoted");
    }
};

TEST_F(ExpenseCodes, ACodeIsAProjectExpenseCodeWithAHyphen) {
    const struct {
        const char* code;
        int expect;
        const char* description;  // read into the row; null: row untouched
    } cases[] = {
        {"PRJ-001", -1, "Materials"}, {"PRJ-999", 0, ""},       {"NOHYPHEN", 0, nullptr},
        {"O'B-1", -1, "Quoted"},      {"O'B", 0, nullptr},      {"", 0, nullptr},
        {"PRJ-001             X", -1, "Materials"},  // only the first 20 characters count
    };
    for (const auto& c : cases) {
        char row[ST_EXPENSE_ROW];
        // Filled with a character that no expected row starts with, so an untouched row can be
        // told from one that was read into.
        std::memset(row, '#', sizeof row);
        EXPECT_EQ(st_expense_code_ok(row, c.code), c.expect) << c.code;
        const prer_row* r = reinterpret_cast<const prer_row*>(row);
        if (!c.description) {
            // Codes without a hyphen must leave the row alone. For PRJ-999, which has a hyphen but
            // no row in the table, neither branch applies: what the failed read leaves in the row
            // is not laid down.
            EXPECT_EQ(row[0], '#') << c.code;
        } else if (c.expect) {
            EXPECT_EQ(std::string(field_text(r->description)), c.description) << c.code;
        }
    }
}

TEST_F(ExpenseCodes, TheDefaultCodeMustBeSetAndValid) {
    const struct {
        const char* value;  // null: no key
        int expect;
        const char* shown;
    } cases[] = {
        {nullptr, 0, "POPUP empty_stkprexp"},
        {"", 0, "POPUP empty_stkprexp"},
        {"NOHYPHEN", 0, "POPUP check_stkprexp (\"NOHYPHEN\")"},
        {"PRJ-999", 0, "POPUP check_stkprexp (\"PRJ-999\")"},
        {"PRJ-001", -1, ""},
    };
    for (const auto& c : cases) {
        set_key("STPREXPCOD", c.value);
        char code[32] = "";
        // Neither -1 nor 0, so a result that was not set would fail the comparison.
        int result = 1;
        // One ENTER answers the expected pop-up. The valid code gets an empty script, as no key
        // should be asked for.
        const std::string t = screen_scripted(*c.shown ? "ENTER\n" : "", [&] { result = st_expense_code_default(code); });
        EXPECT_EQ(result, c.expect) << (c.value ? c.value : "none") << "\n" << t;
        if (*c.shown) EXPECT_TRUE(has(t, c.shown)) << t;
        else EXPECT_FALSE(has(t, "POPUP")) << t;
        // The code is copied out even when it is refused, so the caller sees what was set; without
        // a key it stays empty.
        EXPECT_EQ(std::string(rtrim(code)), c.value ? c.value : "");
    }
}

// ---------------------------------------------------------------- slave warehouses

void link(const char* slave, const char* master, const char* flags) {
    // flags must have three characters, in the order stock records, bills of materials, routes:
    // "YNY" updates all but the bills.
    stslave_row r{};
    field_set(r.slave, slave);
    field_set(r.master, master);
    r.stock_update[0] = flags[0];
    r.bom_update[0] = flags[1];
    r.route_update[0] = flags[2];
    put_row("st/stslave.m", r);
}

void field_row(const char* warehouse, const char* name) {
    stfield_row r{};
    // Padded with blanks to its width, not ended by a NUL, because it is the first part of the
    // key: "W" must be stored as "W " to match the keys that slave_wh_fields_erase builds.
    field_pad(r.warehouse, sizeof r.warehouse, warehouse);
    field_set(r.field_name, name);
    put_row("st/stfield.m", r);
}

void warehouse(const char* code, const char* description) {
    stkwh_row r{};
    field_set(r.warehouse, code);
    field_set(r.description, description);
    put_row("st/stkwh.m", r);
}

// The rows of a table as texts of their first width bytes (NULs as
// blanks), in key order.
std::vector<std::string> rows_of(const char* path, int length, int width) {
    std::vector<std::string> out;
    const int h = dbi_open(path, 0, 0, 0);
    std::vector<char> row(static_cast<size_t>(length));
    char key[256] = {};
    // Walks key 1 from the first row until a read gives a negative status, without locks. length
    // must be the table's row length, and width no greater.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, row.data(), length) >= 0; mode = DBI_NEXT) {
        std::string s(row.data(), static_cast<size_t>(width));
        // Fields end in NULs or blanks depending on how they were filled; made alike, the link of
        // S1 to M1 reads "S1  M1" at width 6.
        for (char& c : s)
            if (c == '\0') c = ' ';
        out.push_back(std::string(rtrim(s)));
    }
    dbi_close(h, 0);
    return out;
}

class SlaveWarehouses : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stslave.m", "st/stfield.m", "st/stkwh.m"}) clear_table(t);
        // The three links cover the flag values: all "N", a small "n" with a blank, and a mix of
        // "Y" and "N". M1 has two slaves, M3 one.
        link("S1", "M1", "NNN");
        link("S2", "M1", "nY ");
        link("S3", "M3", "YNY");
        // M3 gets no warehouse row on purpose: it is the master of a link and yet does not exist
        // as a warehouse.
        warehouse("M1", "Master one");
        warehouse("S1", "Slave one");
    }
};

TEST_F(SlaveWarehouses, WarnsWhereTheMasterUpdates) {
    const struct {
        const char* warehouse;
        int type, expect;
        bool warned;
    } cases[] = {
        {"S1", 1, 0, false}, {"S1", 2, 0, false},  {"S1", 3, 0, false}, {"S1", 4, 1, true},
        {"S2", 1, 0, false},  // "n" is compared in upper case
        {"S2", 2, 2, true},  {"S2", 3, 3, true},   // a blank flag updates
        {"S3", 1, 1, true},  {"S3", 2, 0, false},  {"S3", 3, 3, true},
        {"S1", 9, -1, false}, {"S3", 0, -1, false}, {"M1", 1, 0, false}, {"XX", 9, 0, false},
    };
    for (const auto& c : cases) {
        // -2 is no result of the function; -1 would not do here, since it is the answer for an
        // unknown type.
        int result = -2;
        const std::string t =
            screen_scripted(c.warned ? "ENTER\n" : "", [&] { result = slave_wh_warn(c.warehouse, c.type); });
        EXPECT_EQ(result, c.expect) << c.warehouse << " type " << c.type << "\n" << t;
        EXPECT_EQ(has(t, "POPUP warn_slave"), c.warned) << c.warehouse << " type " << c.type << "\n" << t;
    }
    // The pop-up must name the master, M3, and not the slave the clerk is working on.
    const std::string t = screen_scripted("ENTER\n", [] { slave_wh_warn("S3", 1); });
    EXPECT_TRUE(has(t, "POPUP warn_slave (\"M3\")")) << t;
}

TEST_F(SlaveWarehouses, MastersWarehousesAndDescriptions) {
    EXPECT_EQ(slave_wh_is_master("M1"), 1);
    // S1 has a link, but as the slave; the look-up by master must not find it.
    EXPECT_EQ(slave_wh_is_master("S1"), 0);
    EXPECT_EQ(slave_wh_exists("M1"), 1);
    EXPECT_EQ(slave_wh_exists("M3"), 0);
    EXPECT_EQ(std::string(slave_wh_desc("M1")), "Master one          ");
    EXPECT_EQ(std::string(slave_wh_desc("ZZ")), std::string(20, ' '));
}

TEST_F(SlaveWarehouses, AWarehouseLosesEveryLinkAndTheFieldListsOfItsSlaves) {
    // W1 is the slave of M0 and the master of S4 and S5.
    link("W1", "M0", "YYY");
    link("S4", "W1", "YYY");
    link("S5", "W1", "NNN");
    // S3 belongs to another master and gets a field list as well, to show that the lists of other
    // slaves stay.
    for (const char* wh : {"W1", "S4", "S5", "S3"}) {
        field_row(wh, "physical_qty");
        field_row(wh, "bom's line");
    }
    int result = 0;
    // The script is empty because nothing is locked and no erasure should fail, so no pop-up is
    // due.
    const std::string t = screen_scripted("", [&] { result = slave_wh_unlink("W1"); });
    EXPECT_EQ(result, 1) << t;
    // W1's own link and the two under it are gone; the three links of the fixture stay.
    EXPECT_EQ(rows_of("st/stslave.m", 14, 6), (std::vector<std::string>{"S1  M1", "S2  M1", "S3  M3"}));
    EXPECT_EQ(rows_of("st/stfield.m", 28, 2), (std::vector<std::string>{"S3", "S3"}));
    // A warehouse without links changes nothing.
    EXPECT_EQ(slave_wh_unlink("ZZ"), 1);
    EXPECT_EQ(rows_of("st/stslave.m", 14, 2).size(), 3u);
}

TEST_F(SlaveWarehouses, FieldListsOfOneWarehouseOnly) {
    // "W " sorts before "W1" and "W2" after it, so the rows to erase have neighbours on both
    // sides, and a code that is the start of another is covered too.
    for (const char* wh : {"W1", "W2", "W "})
        for (const char* name : {"a", "o'clock", "zz"}) field_row(wh, name);
    // A row of another warehouse held by another user is no concern.
    with_row_locked("st/stfield.m", "W2a", [] { EXPECT_EQ(slave_wh_fields_erase("W1"), 1); });
    EXPECT_EQ(rows_of("st/stfield.m", 28, 2), (std::vector<std::string>{"W", "W", "W", "W2", "W2", "W2"}));
    // The list is already empty by now, which counts as success.
    EXPECT_EQ(slave_wh_fields_erase("W1"), 1);
    // One of its own is waited for, and in the end left with the rest.
    with_row_locked("st/stfield.m", "W2a", [] { EXPECT_EQ(slave_wh_fields_erase("W2"), 0); });
    // The held row is the first of W2, so the walk stops before it erases any: three rows of "W "
    // and three of W2 are left.
    EXPECT_EQ(rows_of("st/stfield.m", 28, 2).size(), 6u);
}

TEST_F(SlaveWarehouses, AHeldLinkIsAskedAboutAfterEachAnswer) {
    // Run in a child process because the held link is asked about without end: the script runs out
    // and ends the process, which would take the other tests with it.
    const child_result r = in_child(
        [] { with_row_locked("st/stslave.m", "S1", [] { slave_wh_unlink("S1"); }); }, "ENTER\nENTER\n");
    EXPECT_NE(r.status, 0);  // the script ran out while the link was held
    // Two answers lead to two more attempts, and the third pop-up finds no key left.
    EXPECT_EQ(count_of(r.transcript, "POPUP slave_locked_retry (\"S1\")"), 3) << r.transcript;
    EXPECT_EQ(rows_of("st/stslave.m", 14, 2).size(), 3u);
}

TEST_F(SlaveWarehouses, LookupOfWarehousesOrLinks) {
    // Room for a link row of 14 bytes and its NUL, as the menu may lead to either browse.
    char field[16] = "";
    int chosen = 0;
    // The first F9 takes the first menu entry, the warehouses. The empty field starts the browse
    // at M1, DOWN moves to S1 and the last F9 takes it.
    std::string t = screen_scripted("F9\nDOWN\nF9\n", [&] { chosen = slave_wh_lookup(field); });
    EXPECT_EQ(chosen, 1) << t;
    EXPECT_EQ(std::string(field), "S1") << t;
    EXPECT_TRUE(has(t, "Master one")) << t;

    std::memset(field, 0, sizeof field);
    std::memcpy(field, "S2", 2);
    // DOWN and F9 take the second entry, the links. The browse starts at the S2 put into field, so
    // the next F9 takes that row without moving.
    t = screen_scripted("DOWN\nF9\nF9\n", [&] { chosen = slave_wh_lookup(field); });
    EXPECT_EQ(chosen, 1) << t;
    const stslave_row* row = reinterpret_cast<const stslave_row*>(field);
    EXPECT_EQ(std::string(field_text(row->slave)), "S2") << t;
    EXPECT_EQ(std::string(field_text(row->master)), "M1") << t;

    // A text that neither browse would write; it must survive leaving by F1, first at the menu and
    // then inside the browse.
    std::snprintf(field, sizeof field, "KEEP");
    t = screen_scripted("F1\n", [&] { chosen = slave_wh_lookup(field); });
    EXPECT_EQ(chosen, 0);
    t = screen_scripted("F9\nF1\n", [&] { chosen = slave_wh_lookup(field); });
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(std::string(field), "KEEP");
}

// ---------------------------------------------------------------- stock look-ups

void stock(const char* warehouse, const char* product, const char* unit, const char* decimals) {
    stock_row r{};
    // Copies exactly two bytes without a NUL, so warehouse must have at least two characters.
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, product);
    field_set(r.description, std::string("Desc ") + product);
    field_set(r.unit_code, unit);
    // The decimals are kept as text; an empty text holds no digit and stands for a product without
    // decimals of its own.
    field_set(r.number_of_dp, decimals);
    put_row("st/stock.m", r);
}

void unit(const char* code, const char* decimals) {
    stunitd_row r{};
    field_set(r.unit_code, code);
    field_set(r.description, code);
    field_set(r.no_of_decs, decimals);
    put_row("st/stunitd.m", r);
}

class StockLookups : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stock.m", "st/stunitd.m", "st/stunitc.m"}) clear_table(t);
        unit("EA", "0");
        unit("BOX", "1");
        unit("KG", "3");
        // The one conversion in the table, 12 between BOX and EA. It makes BOX usable for the
        // products in EA, while KG, which has none, is refused for them.
        stunitc_row c{};
        field_pad(c.from_unit, sizeof c.from_unit, "BOX");
        field_pad(c.to_unit, sizeof c.to_unit, "EA");
        c.method = ' ';
        c.conv_factor = 12;
        c.conv_method[0] = '*';
        put_row("st/stunitc.m", c);
        stock("W1", "SHIRT", "EA", "2");
        stock("W1", "O'NEIL", "EA", "");
        // 4 differs from the decimals of the units (0, 1, 3) and of SHIRT (2), so a result of 4
        // shows that the standard was used.
        set_key("STQTYDEC", "4");
        set_key("STMULTUNIT", nullptr);
    }
};

TEST_F(StockLookups, DescriptionOfAStockRecord) {
    EXPECT_EQ(std::string(st_description("W1SHIRT")), "Desc SHIRT");
    EXPECT_EQ(std::string(st_description("W1O'NEIL")), "Desc O'NEIL");
    // The start of a product code that exists. The key is padded before the read, so it must not
    // find O'NEIL.
    EXPECT_EQ(std::string(st_description("W1O'")), "");
    EXPECT_EQ(std::string(st_description("W2SHIRT")), "");
}

TEST_F(StockLookups, DecimalsAndValidityOfAUnit) {
    const struct {
        const char* key;
        const char* unit;
        int decimals;
        const char* keys;  // answers to the pop-ups
        bool refused;      // "bad_units"
        int valid;
    } cases[] = {
        {"W1SHIRT", "EA", 2, "", false, -1},   // the product's own decimals
        {"W1O'NEIL", "EA", 0, "", false, -1},  // none of its own: the unit's
        {"W1SHIRT", "", 2, "", false, -1},
        {"W1SHIRT", "BOX", 1, "", false, -1},  // a unit with a conversion: its own decimals
        // No conversion to the product's unit ("unit_conv_missing" first),
        // but a unit of the table.
        {"W1SHIRT", "KG", 4, "ENTER\nENTER\n", true, -1},
        {"W1SHIRT", "XX", 4, "ENTER\n", true, 0},
        {"W2SHIRT", "EA", 4, "", false, 0},  // no stock record
    };
    for (const auto& c : cases) {
        int decimals = -1;
        // The keys are exactly the answers to the expected pop-ups: two for KG, one for XX, none
        // where the unit fits or the record is missing.
        const std::string t = screen_scripted(c.keys, [&] { decimals = st_unit_decimals(c.key, c.unit); });
        EXPECT_EQ(decimals, c.decimals) << c.key << " " << c.unit << "\n" << t;
        EXPECT_EQ(has(t, "POPUP bad_units (\"" + std::string(c.unit) + "\")"), c.refused) << c.key << " " << c.unit << "\n" << t;
        int valid = 1;
        // The same cases must pass st_unit_valid without any pop-up, hence the empty script. KG is
        // refused above and still valid here, because it is checked without the product.
        const std::string v = screen_scripted("", [&] { valid = st_unit_valid(c.key, c.unit); });
        EXPECT_EQ(valid, c.valid) << c.key << " " << c.unit;
        EXPECT_FALSE(has(v, "POPUP")) << v;
    }
}

TEST_F(StockLookups, TemplateBrowse) {
    const char* path = "tpl.t";
    // Clears away a table left by an earlier run, which would stand in the way of the create. Its
    // status is ignored, as there may be none.
    dbi_drop(path, 0, 0);
    // Rows of 110 bytes with one key of 22 bytes at offset 0, the layout that st_template_browse
    // takes for granted.
    ASSERT_EQ(dbi_create(path, 0, 110, 0, 1, {{0, 22}}), 0) << dbi_errmsg();
    const int h = dbi_open(path, 1, 0, 1);
    for (const char* code : {"INVOICE", "LABEL", "PICKING"}) {
        // Zeroed first, since the two texts do not fill the row: the bytes between and behind them
        // are written to the table too.
        char row[110] = {};
        std::snprintf(row, 21, "%-20.20s", code);
        std::snprintf(row + 22, 41, "%s template", code);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
    }
    // Sets a caller's application that differs from the browse's own, so that the check of c_appid
    // below shows it has come back.
    setapp("st", "st_stock_maint", 10);
    char code[21] = "LABEL";
    int chosen = 0;
    // The browse starts at LABEL, the code passed in, so one DOWN reaches PICKING; from the
    // table's start it would reach LABEL.
    std::string t = screen_scripted("DOWN\nF9\n", [&] { chosen = st_template_browse(h, code); });
    EXPECT_EQ(chosen, 1) << t;
    EXPECT_EQ(std::string(code), "PICKING             ");
    EXPECT_TRUE(has(t, "LABEL template")) << t;
    EXPECT_EQ(std::string(c_appid), "st/st_stock_maint");
    t = screen_scripted("F1\n", [&] { chosen = st_template_browse(h, code); });
    EXPECT_EQ(chosen, 0);
    // Leaving by F1 keeps the code chosen before, blanks included.
    EXPECT_EQ(std::string(code), "PICKING             ");
    dbi_close(h, 0);
}

}  // namespace
