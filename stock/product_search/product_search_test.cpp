// The product search on a temporary company, driven by scripts: which
// search a call starts with, the record handed back or restored, F8
// between the orders, the description filter (a quote, a wildcard) on the
// back end in use, serial-tracked products through a registered double,
// the warehouse-first search, branch restrictions, multiple selection;
// and the eraser of technical description pages.
#include "stock/product_search/product_search.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/branches.h"
#include "tables/branches.h"
#include "tables/common_browses.h"
#include "tables/stock.h"
#include "tables/stock_tech_pages.h"
#include "tables/units.h"

namespace {

// Drives the product search with scripted keys on a temporary company and checks both what the
// screen transcript shows and what the call hands back. The fixture loads five stock records and
// two warehouses once, and clears the system keys and projects before each test. Most tests go
// through run, whose body opens the tables, calls the search and writes its results to a text
// file, which run then parses into an outcome. The transcript tells which browse or menu came up,
// while the outcome tells key, record, marks and table position. The warehouse, unit and technical
// page routines are called directly in bodies of their own.
TempCompanyEnvironment* const company = temp_company();

using common_test::in_child;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// The search names file 8 itself when it reads the chosen record again, so the handle opened here
// must be for the same file number.
constexpr int FILE_STOCK = 8;
constexpr int FILE_STKWH = 15;

stock_row stock(const char* wh, const char* product, const char* alpha, const char* desc, const char* long_description,
                char serial = ' ') {
    // Value initialisation zeroes every byte that is not set below, so two rows built from the
    // same arguments compare and sort alike.
    stock_row r{};
    char key[24];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", wh, product);
    // Two warehouse and twenty product characters make 22, so 23 bytes take the terminator along.
    // "01" and "P1" give "01P1", 18 blanks and a zero byte, which is the blank-padded form in
    // which the search compares stock keys.
    std::memcpy(&r, key, 23);
    field_set(r.alpha_code, alpha);
    field_set(r.description, desc);
    field_set(r.long_description, long_description);
    r.serial_numbered[0] = serial;
    return r;
}

stkwh_row warehouse(const char* code, const char* desc) {
    stkwh_row r{};
    field_set(r.warehouse, code);
    field_set(r.description, desc);
    return r;
}

// What a call of the search gave back, written by the body for the test
// to read.
struct outcome {
    int key = 0;
    int positioned = 0;
    // Tells whether all 1734 bytes came back as they were, not just the key.
    bool record_unchanged = false;
    bool extension_unchanged = false;
    std::string chosen;     // the stock key of the record after the call
    std::string warehouse;  // the warehouse text after the call
    std::vector<std::string> marked;
    int rows_after = 0;     // rows the handle reads after the call
    // Filled only when the search reported a choice in alpha order; otherwise it stays empty.
    std::string next_alpha; // the row after the chosen one in alpha order
};

// The tests fill this by position, so the order of the fields matters: {0, 3, "D/", ""} is no
// serials, up to three marks, "D/" typed as the warehouse and no product text.
struct call {
    int serials = 0;
    int select_count = 0;
    const char* warehouse = "";
    const char* product = "";
};

// The double of the serial services: 'S' products are serial-tracked;
// the enquiry notes where it started.
int serialised_double(const char* record) { return record[450] == 'S' ? 1 : 0; }
char serial_started[32];
// The search ignores this return value and ends with key 1 on its own, so the start text noted
// here is the sign that the enquiry was reached.
int serial_browse_double(void*, const char* start) {
    std::snprintf(serial_started, sizeof serial_started, "%s", start);
    return 1;
}

// The stock rows are loaded once for the suite and several tests count on exactly five of them, so
// a test that adds or erases stock records would upset the others.
class ProductSearch : public ::testing::Test {
protected:
    // The rows are picked to tell near misses apart. JUMPRED stands in both warehouses, so an
    // alpha code alone does not name a record; one text holds "100%" and another "100 PERCENT",
    // which a wildcard would confuse; one description holds a quote. In alpha order the rows run
    // BELT, CAPOB, JUMPRED twice, SHIRT.
    static void SetUpTestSuite() {
        common_test::clear_table("st/stock.m");
        put_row("st/stock.m", stock("01", "P1", "JUMPRED", "RED WOOL JUMPER", "RED WOOL JUMPER, LONG SLEEVES"));
        put_row("st/stock.m", stock("01", "P2", "CAPOB", "O'BRIEN CAP", "FLAT CAP", 'S'));
        put_row("st/stock.m", stock("01", "P3", "SHIRT", "100% COTTON SHIRT", "WHITE SHIRT"));
        put_row("st/stock.m", stock("02", "P1", "JUMPRED", "RED WOOL JUMPER", "RED WOOL JUMPER, LONG SLEEVES"));
        put_row("st/stock.m", stock("02", "P4", "BELT", "LEATHER BELT", "BROWN, 100 PERCENT HIDE", 'S'));
        put_row("st/stkwh.m", warehouse("01", "Main store"));
        put_row("st/stkwh.m", warehouse("02", "North depot"));
    }
    void SetUp() override {
        // The search reads these keys at every call, so a value left by one test would change
        // which search the next one starts with.
        for (const char* k : {"STSTKBROW", "STWHBROWSE", "STSERENQ"}) set_key(k, nullptr);
        common_test::set_projects({});
    }

    // Runs the search under the script; the transcript, and the outcome
    // in out.
    static std::string run(const call& c, const std::string& script, outcome& out, bool serial_hooks = false) {
        // The process number keeps test processes running side by side from sharing a file. The
        // file stays after run returns, and the serial test reads it once more.
        const std::string result_path =
            (temp_company()->root() / ("outcome-" + std::to_string(getpid()))).string();
        // Without this, a body that stops before writing would leave the results of the previous
        // call to be read as its own.
        std::remove(result_path.c_str());
        serial_started[0] = '\0';
        const auto r = in_process(
            [&] {
                if (serial_hooks) st_set_serial_search(serialised_double, serial_browse_double);
                std::array<char, ST_STOCK_ROW> record;
                std::array<char, ST_STOCK_X> x;
                // Neither fill can pass for real data. The search writes its start key into the
                // caller's record before a browse even begins, so an unchanged record after F1
                // means the saved copy was put back, not that nothing touched it.
                record.fill('#');
                x.fill('@');
                const auto record_before = record;
                const auto x_before = x;
                const int stock_handle = FileOpen(FILE_STOCK, 1);
                const int wh_handle = FileOpen(FILE_STKWH, 1);
                // Two characters and the terminator: the search writes a chosen warehouse code
                // back with a size of 3.
                char wh_text[3] = {};
                field_set(wh_text, c.warehouse);
                int positioned = 0;
                const int key = st_stock_browse(record.data(), x.data(), stock_handle, wh_handle, c.serials,
                                                c.select_count, wh_text, c.product, &positioned);
                FILE* f = std::fopen(result_path.c_str(), "w");
                std::fprintf(f, "key=%d gotkey=%d positioned=%d\n", key, gotkey, positioned);
                std::fprintf(f, "record_unchanged=%d\n", record == record_before ? 1 : 0);
                std::fprintf(f, "extension_unchanged=%d\n", x == x_before ? 1 : 0);
                std::fprintf(f, "chosen=%.22s\n", record.data());
                std::fprintf(f, "warehouse=%s\n", wh_text);
                // Marks are read by index until an empty key ends them.
                for (int i = 0; *brselkey(i); ++i) std::fprintf(f, "marked=%.22s\n", brselkey(i));
                // This has to come before the count of rows below. The read takes the row after
                // the current position in key 3 order, and the count moves the same handle through
                // the table by key 1.
                if (positioned) {
                    stock_row next{};
                    if (dbi_read(stock_handle, DBI_NEXT, nullptr, 3, 0, &next, sizeof next) >= 0)
                        std::fprintf(f, "next_alpha=%.22s\n", reinterpret_cast<const char*>(&next));
                }
                int rows = 0;
                stock_row any{};
                // The first read accounts for row 1 and each further success adds one, so an empty
                // table gives 0. Reading through the handle the search used shows whether it still
                // carries a table filter.
                if (dbi_read(stock_handle, DBI_FIRST, nullptr, 1, 0, &any, sizeof any) >= 0)
                    for (rows = 1; dbi_read(stock_handle, DBI_NEXT, nullptr, 1, 0, &any, sizeof any) >= 0;) ++rows;
                std::fprintf(f, "rows_after=%d\nserial_started=%s\n", rows, serial_started);
                std::fclose(f);
                // The registered functions are module state that outlives the call; left in place,
                // they would make the serial enquiry available to a later body in the same process
                // that did not ask for it.
                st_set_serial_search(nullptr, nullptr);
            },
            script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
        // Callers use one outcome for several runs. The marks are appended and the other fields
        // are set only when their line is found, so old values would otherwise leak through.
        out = outcome{};
        const std::string text = common_test::slurp(result_path);
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            // A last line without a line feed sets the position to the end of the text, which ends
            // the loop; otherwise reading goes on just after the line feed.
            at = end == std::string::npos ? text.size() : end + 1;
            // Gives the text after the name when the line starts with it, else null. The pointer
            // goes into line, so it is good only within this turn of the loop.
            const auto value = [&](const char* name) -> const char* {
                const size_t n = std::strlen(name);
                return line.compare(0, n, name) == 0 ? line.c_str() + n : nullptr;
            };
            int gk = 0;
            // Only the first line of the file satisfies all three conversions; for the others the
            // scan stops early and the key is left alone. The search promises the same key in its
            // return value and in gotkey, which is checked here.
            if (std::sscanf(line.c_str(), "key=%d gotkey=%d positioned=%d", &out.key, &gk, &out.positioned) == 3) {
                EXPECT_EQ(gk, out.key);
            }
            if (const char* v = value("record_unchanged=")) out.record_unchanged = *v == '1';
            if (const char* v = value("extension_unchanged=")) out.extension_unchanged = *v == '1';
            if (const char* v = value("chosen=")) out.chosen = rtrim(v);
            if (const char* v = value("warehouse=")) out.warehouse = v;
            if (const char* v = value("marked=")) out.marked.emplace_back(rtrim(v));
            if (const char* v = value("next_alpha=")) out.next_alpha = rtrim(v);
            if (const char* v = value("rows_after=")) out.rows_after = std::atoi(v);
        }
        return r.transcript;
    }
};

bool has(const std::string& t, const std::string& s) { return t.find(s) != std::string::npos; }

// The stock keys shown on the first browse page of the transcript.
std::vector<std::string> first_page(const std::string& t) {
    // Works on pages whose first column is the stock key, that is code order and the description
    // filter; in alpha order the first word would be the alpha code. A transcript without a browse
    // gives the same empty list as a browse without rows.
    std::vector<std::string> keys;
    size_t at = t.find("BROWSE ");
    if (at == std::string::npos) return keys;
    // The inner find stops at the end of the title line and the outer one at the end of the
    // heading, so at rests on the line feed just before the first row.
    at = t.find('\n', t.find('\n', at) + 1);  // past the title and heading
    while (at != std::string::npos && at + 1 < t.size()) {
        const size_t end = t.find('\n', at + 1);
        const std::string line = t.substr(at + 1, end - at - 1);
        if (line.size() < 6 || line[0] != ' ' || line[1] != ' ' || line.compare(2, 4, "KEYS") == 0) break;
        if (line[2] == '(') break;  // an empty page
        // The first five characters are margin and cursor mark, so "  >  01P1" leaves "01P1". The
        // key ends at the first blank, which works because no product code in these rows holds
        // one.
        const std::string rest(trim(line.substr(5)));
        if (rest.empty()) break;
        keys.push_back(rest.substr(0, rest.find(' ')));
        at = end;
    }
    return keys;
}

TEST_F(ProductSearch, TheSearchACallStartsWith) {
    struct {
        const char* name;
        const char* stkbrow;
        const char* whbrowse;
        const char* serenq;
        call c;
        bool hooks;
        const char* first;                   // the first thing shown
        std::vector<std::string> offered;    // menu lines that must be there
        std::vector<std::string> not_offered;
    } cases[] = {
        {"d/ whatever the keys", "SELECT", "YES", nullptr, {0, 0, "d/", "WOOL"}, false,
         "BROWSE \"Products by a text in the description\"", {}, {}},
        {"D/ too", nullptr, nullptr, nullptr, {0, 3, "D/", ""}, false,
         "BROWSE \"Products by a text in the description\"", {}, {}},
        {"a/ alpha", nullptr, nullptr, nullptr, {0, 0, "a/", "C"}, false, "BROWSE \"Products in alpha order\"", {}, {}},
        {"a/ with a select count", nullptr, nullptr, nullptr, {0, 2, "a/", ""}, false, "CHOOSE",
         {"Products in code order", "Products by a text"}, {"alpha order"}},
        {"no keys: code", nullptr, nullptr, nullptr, {0, 0, "01", "P2"}, false, "BROWSE \"Products in code order\"", {}, {}},
        {"CODE", "CODE", nullptr, nullptr, {0, 0, "", ""}, false, "BROWSE \"Products in code order\"", {}, {}},
        {"ALPHA", "ALPHA", nullptr, nullptr, {0, 0, "01", "SHIRTS AND MORE"}, false,
         "BROWSE \"Products in alpha order\"", {}, {}},
        {"SELECT", "SELECT", nullptr, nullptr, {0, 0, "", ""}, false, "CHOOSE",
         {"code order", "alpha order", "text in the description"}, {"warehouse", "Serial"}},
        {"warehouse first", nullptr, "YES", nullptr, {0, 0, "", ""}, false, "CHOOSE",
         {"code order", "alpha order", "warehouse chosen"}, {"Serial"}},
        {"serial enquiry", "CODE", nullptr, "YES", {1, 0, "", ""}, true, "CHOOSE", {"alpha order", "Serial number"}, {}},
        {"serials not asked for", "CODE", nullptr, "YES", {0, 0, "", ""}, true, "BROWSE \"Products in code order\"", {}, {}},
        {"serial enquiry not registered", "CODE", nullptr, "YES", {1, 0, "", ""}, false, "CHOOSE", {"code order"},
         {"Serial"}},
        {"select count", "CODE", "YES", "YES", {1, 1, "", ""}, true, "CHOOSE", {"code order", "warehouse chosen"},
         {"alpha order", "Serial"}},
    };
    // The cases also pin the order of the decisions in choose_search. "d/" wins over everything,
    // even a select count; a select count comes next, so "a/" with a count of 2 shows the menu,
    // without the alpha order; only then do "a/" and the system keys have a say.
    for (const auto& c : cases) {
        set_key("STSTKBROW", c.stkbrow);
        set_key("STWHBROWSE", c.whbrowse);
        set_key("STSERENQ", c.serenq);
        outcome o;
        const std::string t = run(c.c, "F1\n", o, c.hooks);
        const size_t first = t.find(c.first);
        EXPECT_NE(first, std::string::npos) << c.name << "\n" << t;
        // Looks for the other kind of screen: a case that expects a browse must show no menu
        // first, and one that expects the menu must show no browse after F1.
        const size_t other = t.find(std::string(c.first).rfind("BROWSE", 0) == 0 ? "CHOOSE" : "BROWSE");
        EXPECT_EQ(other, std::string::npos) << c.name << "\n" << t;
        for (const auto& s : c.offered) EXPECT_TRUE(has(t, s)) << c.name << ": " << s << "\n" << t;
        for (const auto& s : c.not_offered) EXPECT_FALSE(has(t, s)) << c.name << ": " << s << "\n" << t;
        EXPECT_EQ(o.key, 1) << c.name;
        EXPECT_TRUE(o.record_unchanged && o.extension_unchanged) << c.name;
    }
    // Alpha order starts at the first 10 characters of the product text;
    // code order at the warehouse and the product.
    for (const char* k : {"STWHBROWSE", "STSERENQ"}) set_key(k, nullptr);
    set_key("STSTKBROW", "ALPHA");
    outcome o;
    // No row has the alpha code JUMPREE. It sorts after both JUMPRED rows and before SHIRT, so the
    // cursor starts on SHIRT.
    std::string t = run({0, 0, "", "JUMPREE"}, "F1\n", o);
    EXPECT_TRUE(has(t, ">  SHIRT")) << t;
    set_key("STSTKBROW", nullptr);
    t = run({0, 0, "01", "P2"}, "F1\n", o);
    EXPECT_TRUE(has(t, ">  01P2")) << t;

    // A value of STSTKBROW that names no search, with no menu: nothing.
    set_key("STSTKBROW", "BOGUS");
    // The script is empty because no key is asked for: choose_search falls through to none and the
    // search returns 1 before any screen.
    t = run({0, 0, "", ""}, "", o);
    EXPECT_FALSE(has(t, "BROWSE") || has(t, "CHOOSE")) << t;
    EXPECT_EQ(o.key, 1);
    EXPECT_TRUE(o.record_unchanged && o.extension_unchanged);
}

TEST_F(ProductSearch, F1GivesBackRecordAndExtensionUnchanged) {
    // Moved about, changed order, then left.
    outcome o;
    run({0, 0, "01", ""}, "DOWN\nF8\nDOWN\nF1\n", o);
    EXPECT_EQ(o.key, 1);
    EXPECT_TRUE(o.record_unchanged);
    EXPECT_TRUE(o.extension_unchanged);
    // The last browse was in alpha order, yet the flag stays 0, since it is set only after a
    // choice with F9.
    EXPECT_EQ(o.positioned, 0);
    // Leaving the menu is leaving too.
    set_key("STSTKBROW", "SELECT");
    run({0, 0, "", ""}, "F1\n", o);
    EXPECT_EQ(o.key, 1);
    EXPECT_TRUE(o.record_unchanged && o.extension_unchanged);
}

TEST_F(ProductSearch, AChoiceGivesTheRecordWithItsExtensionRead) {
    outcome o;
    run({0, 0, "01", "P2"}, "F9\n", o);
    EXPECT_EQ(o.key, 9);
    EXPECT_EQ(o.chosen, "01P2");
    EXPECT_FALSE(o.extension_unchanged);  // read again: the caller's bytes are gone
    EXPECT_EQ(o.positioned, 0);
    EXPECT_EQ(o.rows_after, 5);

    // In alpha order the table is left on the chosen row in key 3 order:
    // the two JUMPRED rows are 01P1 then 02P1.
    run({0, 0, "a/", "JUMPRED"}, "DOWN\nF9\n", o);
    EXPECT_EQ(o.key, 9);
    // Both JUMPRED rows share one key 3 value, and an equal read on it lands on 01P1. The search
    // therefore reads on until the stock key matches 02P1; had it stopped at the equal read, the
    // next row would be 02P1 itself and not 01P3.
    EXPECT_EQ(o.chosen, "02P1");
    EXPECT_EQ(o.positioned, 1);
    EXPECT_EQ(o.next_alpha, "01P3");  // SHIRT follows
}

TEST_F(ProductSearch, F8TwiceReturnsToCodeOrderAtTheRow) {
    outcome o;
    // The first F8 starts alpha order at the alpha code under the cursor, SHIRT, and the second
    // starts code order at the stock key under it, 01P3. As code order was the last one shown,
    // positioned stays 0.
    const std::string t = run({0, 0, "01", "P3"}, "F8\nF8\nF9\n", o);
    const size_t alpha = t.find("BROWSE \"Products in alpha order\"");
    ASSERT_NE(alpha, std::string::npos) << t;
    EXPECT_TRUE(has(t.substr(alpha), ">  SHIRT")) << t;
    const size_t code = t.find("BROWSE \"Products in code order\"", alpha);
    ASSERT_NE(code, std::string::npos) << t;
    EXPECT_TRUE(has(t.substr(code), ">  01P3")) << t;
    EXPECT_EQ(o.key, 9);
    EXPECT_EQ(o.chosen, "01P3");
    EXPECT_EQ(o.positioned, 0);
}

// The filter text reaches the back end as a literal: a quote, '%' and '_'
// select exactly the rows that hold them as typed; the filter is gone
// afterwards.
TEST_F(ProductSearch, DescriptionFilter) {
    // The texts are typed in capitals like the descriptions, so the expected rows hold on both
    // back ends whether or not they mind letter case. With '%' as a wildcard "100%COTTON" would
    // find 01P3, and with '_' as one "W_OL" would find both jumpers. An empty text switches no
    // filter on and shows all five rows.
    struct {
        const char* text;
        std::vector<std::string> shown;
    } cases[] = {
        {"O'BRIEN", {"01P2"}},
        {"WOOL", {"01P1", "02P1"}},
        {"100% COTTON", {"01P3"}},
        {"100%", {"01P3"}},      // not 02P4's "100 PERCENT"
        {"100%COTTON", {}},      // '%' is no wildcard
        {"W_OL", {}},            // nor is '_'
        {"\\", {}},
        {"LONG SLEEVES", {"01P1", "02P1"}},
        {"X' OR 'A'='A", {}},
        {"ZZZ", {}},
        {"", {"01P1", "01P2", "01P3", "02P1", "02P4"}},
    };
    for (const auto& c : cases) {
        outcome o;
        const std::string t = run({0, 0, "d/", c.text}, "F2\nF1\n", o);
        EXPECT_EQ(first_page(t), c.shown) << "[" << c.text << "]\n" << t;
        EXPECT_TRUE(has(t, "BELL")) << t;  // F2 only rings
        // On the SQL back end the condition is set on the handle itself, so if it outlived the
        // browse, the run for WOOL would count 2 rows here instead of 5.
        EXPECT_EQ(o.rows_after, 5) << c.text;
        EXPECT_TRUE(o.record_unchanged) << c.text;
    }
    // The SQL back end matches as its LIKE does, letter case included; the
    // indexed tables ignore it.
    outcome o;
    const std::string t = run({0, 0, "d/", "wool"}, "F1\n", o);
    const std::vector<std::string> wool = Ansisql() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"01P1", "02P1"};
    EXPECT_EQ(first_page(t), wool) << t;

    // A choice under the filter.
    run({0, 0, "d/", "O'BRIEN"}, "F9\n", o);
    EXPECT_EQ(o.chosen, "01P2");
}

TEST_F(ProductSearch, SerialsOnlyAndTheSerialEnquiry) {
    outcome o;
    std::string t = run({1, 0, "", ""}, "F1\n", o, true);
    EXPECT_EQ(first_page(t), (std::vector<std::string>{"01P2", "02P4"})) << t;
    // Without the serial services registered no product is serial-tracked.
    t = run({1, 0, "", ""}, "F1\n", o, false);
    // With no function registered the row filter turns every row away while only serials are
    // listed, so the browse opens empty instead of showing unchecked products.
    EXPECT_EQ(first_page(t), (std::vector<std::string>{})) << t;

    set_key("STSERENQ", "YES");
    // The menu holds code, alpha, description filter and serial enquiry here, so three DOWNs reach
    // the last. The search ends with key 1 whatever the enquiry returns, and the record is handed
    // back as it was.
    t = run({1, 0, "", "SN100"}, "DOWN\nDOWN\nDOWN\nF9\n", o, true);
    EXPECT_EQ(o.key, 1);
    EXPECT_TRUE(o.record_unchanged);
    EXPECT_TRUE(has(common_test::slurp(temp_company()->root() /
                                       ("outcome-" + std::to_string(getpid()))),
                    "serial_started=SN100"));
}

TEST_F(ProductSearch, WarehouseFirst) {
    set_key("STWHBROWSE", "YES");
    outcome o;
    // The fourth search; the warehouses by description; then North depot's
    // products in code order.
    const std::string t = run({0, 0, "", ""}, "DOWN\nDOWN\nDOWN\nF9\nDOWN\nF9\nF9\n", o);
    EXPECT_TRUE(has(t, "BROWSE \"Products of a warehouse chosen by its description\"")) << t;
    EXPECT_TRUE(has(t, "Main store") && has(t, "North depot")) << t;
    EXPECT_EQ(o.key, 9);
    // The chosen code "02" becomes the start key and the search goes on in code order without
    // building a start from the typed text again, so the cursor opens on 02P1 and the last F9
    // takes it.
    EXPECT_EQ(o.chosen, "02P1");
    EXPECT_EQ(o.warehouse, "02");
    // Leaving the warehouse browse leaves the search.
    run({0, 0, "", ""}, "DOWN\nDOWN\nDOWN\nF9\nF1\n", o);
    EXPECT_EQ(o.key, 1);
    EXPECT_TRUE(o.record_unchanged);
}

TEST_F(ProductSearch, MarksUpToTheSelectCountInCodeOrder) {
    outcome o;
    // A third mark is refused; F8 changes nothing with a select count.
    const std::string t = run({0, 2, "01", ""}, "F9\nSPACE\nDOWN\nDOWN\nSPACE\nDOWN\nSPACE\nENTER\nF8\nF9\n", o);
    EXPECT_TRUE(has(t, "POPUP browse_select_limit")) << t;
    EXPECT_TRUE(has(t, "KEY F8\nBELL")) << t;
    EXPECT_EQ(o.key, 9);
    EXPECT_EQ(o.positioned, 0);
    // The first F9 picks code order in the menu. SPACE marks 01P1, two DOWNs pass 01P2 and SPACE
    // marks 01P3; the mark on 02P1 is over the limit of 2, and ENTER answers the popup.
    EXPECT_EQ(o.marked, (std::vector<std::string>{"01P1", "01P3"}));
}

TEST_F(ProductSearch, BranchRestrictions) {
    common_test::set_projects({"DA0744"});
    common_test::clear_table("st/stkwbr.m");
    common_test::clear_table("st/stkubr.m");
    const auto wh_branch = [](const char* branch, const char* wh) {
        stkwbr_row r{};
        field_set(r.branch, branch);
        field_set(r.warehouse, wh);
        return r;
    };
    const auto user_branch = [](const char* user, const std::string& branch) {
        stkubr_row r{};
        char text[16];
        // Eight characters of user and two of branch are packed into one key, as in "north   N1".
        // Exactly those 10 bytes are copied, without the terminator.
        std::snprintf(text, sizeof text, "%-8.8s%-2.2s", user, branch.c_str());
        std::memcpy(&r, text, 10);
        return r;
    };
    put_row("st/stkwbr.m", wh_branch("N1", "01"));
    put_row("st/stkwbr.m", wh_branch("S1", "02"));
    put_row("st/stkubr.m", user_branch("north", "N1"));

    outcome o;
    setenv("VESTRA_USER", "north", 1);
    std::string t = run({0, 0, "", ""}, "F1\n", o);
    // The user north has branch N1, which has warehouse 01, so the two rows of warehouse 02 are
    // filtered out. The search switches the restriction on itself for its own length.
    EXPECT_EQ(first_page(t), (std::vector<std::string>{"01P1", "01P2", "01P3"})) << t;
    EXPECT_TRUE(has(t, "N1")) << t;  // the branch column
    // The warehouse browse under the restriction: only allowed warehouses.
    set_key("STWHBROWSE", "YES");
    t = run({0, 0, "", ""}, "DOWN\nDOWN\nDOWN\nF9\nF1\n", o);
    EXPECT_TRUE(has(t, "Main store")) << t;
    EXPECT_FALSE(has(t, "North depot")) << t;

    // The warehouse browse of one branch, for a user with every branch.
    put_row("st/stkubr.m", user_branch("boss", std::string(2, HighChar())));
    setenv("VESTRA_USER", "boss", 1);
    const auto r = in_process(
        [] {
            const int wh = FileOpen(FILE_STKWH, 1);
            // The restriction is set by hand because the warehouse browse is called directly here,
            // outside the search that would otherwise switch it on. With it on, only the warehouse
            // of S1 is left, 02; with it off the branch is disregarded, and Main store, 01, comes
            // first by description.
            branch_restrict_flag(1);
            char code[3] = {};
            EXPECT_EQ(st_wh_browse_branch(code, "", wh, "S1"), 1);
            EXPECT_STREQ(code, "02");
            branch_restrict_flag(0);
            EXPECT_EQ(st_wh_browse_branch(code, "", wh, "S1"), 1);  // no restriction: all
            EXPECT_STREQ(code, "01");
        },
        "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // First and last occurrence being the same means the name is not shown twice: the browse
    // limited to S1 must leave it out, and the unrestricted one shows it.
    EXPECT_EQ(r.transcript.find("Main store"), r.transcript.rfind("Main store")) << r.transcript;

    setenv("VESTRA_USER", "nobody", 1);
    // STWHBROWSE is still "YES" from above and would bring up the menu, but the check of the
    // user's branches comes first and ends the search after its popup.
    t = run({0, 0, "", ""}, "ENTER\n", o);
    EXPECT_TRUE(has(t, "POPUP no_branches")) << t;
    EXPECT_FALSE(has(t, "BROWSE")) << t;
    EXPECT_EQ(o.key, 1);
    EXPECT_TRUE(o.record_unchanged);
    // SetUp resets system keys and projects but not the environment, so the user has to be taken
    // out here.
    unsetenv("VESTRA_USER");
    common_test::set_projects({});
}

TEST_F(ProductSearch, UnitBrowseGivesTheChosenCode) {
    put_row("st/stunitd.m", stunitd_row{"BOX", "Box", "Box of 12", "0", {}});
    put_row("st/stunitd.m", stunitd_row{"EA", "Each", "Each", "0", {}});
    put_row("st/stunitd.m", stunitd_row{"KG", "Kilogram", "Kilogram", "3", {}});
    const auto r = in_process(
        [] {
            const int h = dbi_open("st/stunitd.m", 0, 0, 0);
            char row[ST_UNIT_ROW] = {};
            char code[7] = "BOX";
            EXPECT_EQ(st_unit_browse_on(h, row, code, nullptr), 9);
            EXPECT_STREQ(code, "EA");
            EXPECT_STREQ(row, "EA");
            // Leaving out a unit; F1 leaves the code as it was.
            field_set(code, "");
            // An empty code starts at the first unit, and with EA left out the list is BOX and KG.
            EXPECT_EQ(st_unit_browse_on(h, row, code, "EA"), 1);
            EXPECT_STREQ(code, "");
            // The shared unit table, from the code given on.
            field_set(code, "EAZ");
            // EAZ is no unit; it sorts after EA and before KG, so the browse opens on KG.
            EXPECT_EQ(st_unit_browse(row, code), 9);
            EXPECT_STREQ(code, "KG");
        },
        "DOWN\nF9\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t second = r.transcript.find("BROWSE", r.transcript.find("BROWSE") + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_TRUE(has(r.transcript.substr(second), "KG")) << r.transcript;
    // Cuts out the second browse up to its first key, since EA rightly appears in the browse
    // before it.
    const std::string page = r.transcript.substr(second, r.transcript.find("KEY", second) - second);
    EXPECT_FALSE(has(page, "EA ")) << r.transcript;
}

sttech_row page(const char* stock_key, int number) {
    sttech_row r{};
    char key[32];
    // The 22 characters of the stock key and a three-digit page number make 25, so page 2 of
    // "01P1" has 18 blanks before "002".
    std::snprintf(key, sizeof key, "%-22.22s%03d", stock_key, number);
    std::memcpy(&r, key, 25);
    return r;
}

// Counts by reading on from a freshly opened handle, so it relies on the first such read giving
// the first row. A table that does not open counts as 0.
int pages() {
    const int h = dbi_open("st/sttech.m", 0, 0, 0);
    int n = 0;
    sttech_row r{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0) ++n;
    if (h >= 0) dbi_close(h, 0);
    return n;
}

TEST_F(ProductSearch, TechnicalPagesGoWithTheirProductOnly) {
    common_test::clear_table("st/sttech.m");
    for (int n : {1, 2, 3}) put_row("st/sttech.m", page("01P1", n));
    // 01P10 begins with the same four characters as 01P1, so it survives only if the eraser
    // compares the whole padded key and not the text as given.
    put_row("st/sttech.m", page("01P10", 1));
    put_row("st/sttech.m", page("02P1", 1));
    const std::string dir = "st";  // as the directory key gives it

    // A page another user holds stays, and the call says so.
    common_test::with_row_locked("st/sttech.m", "01P1                  002", [&] {
        const auto r = in_process([&] {
            char row[ST_TECH_ROW];
            EXPECT_EQ(st_tech_erase(row, "01P1", dir.c_str()), LOCKED);
        });
        EXPECT_EQ(r.status, 0);
    });
    // Page 1 was erased before the locked page 2 stopped the run, and page 3 was not reached: 5
    // less 1 is 4.
    EXPECT_EQ(pages(), 4);

    const auto r = in_process([&] {
        char row[ST_TECH_ROW];
        EXPECT_EQ(st_tech_erase(row, "01P1", dir.c_str()), 0);
        EXPECT_EQ(errcode, 0);
    });
    EXPECT_EQ(r.status, 0);
    // The second call takes pages 2 and 3 and stops at the next key, which leaves 01P10 and 02P1.
    EXPECT_EQ(pages(), 2);
}

}  // namespace
