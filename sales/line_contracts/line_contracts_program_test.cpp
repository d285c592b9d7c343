// The contract details of an order line as the clerk gives them: the real
// vestrad order entry under the script driver on a company with contract
// billing, the refusals it shows and the line it stores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/stock_test_support.h"
#include "extensions/sales.h"
#include "extensions/stock.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string raw(int length, const std::string& key) {
    std::string r(static_cast<size_t>(length), '\0');
    std::memcpy(r.data(), key.data(), key.size());
    return r;
}
void put_raw(const char* path, const std::string& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    EXPECT_GE(dbi_write(h, row.data(), static_cast<int>(row.size()), 0), 0) << path << " " << dbi_errmsg();
    dbi_close(h, 0);
}
std::string trimmed(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The runs of the company list in a file of their own each wait for the
// clerk with a write open: another clerk of the company would wait there
// for this one's answer. text() is what was listed; the file goes at the
// end.
struct idle_list {
    explicit idle_list(opord_company& co)
        : path(std::filesystem::temp_directory_path() / ("vestra-idle-" + std::to_string(getpid()) + ".txt")) {
        std::filesystem::remove(path);
        co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + path.string());
    }
    ~idle_list() { std::filesystem::remove(path); }
    std::string text() const {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::path path;
};

// A copier of model M1, which is equipment ('E') by default, sold under
// contract K1 of customer C001 (its only contract, one coverage group G1):
// the clerk is asked for the main-component flag and the system the line
// belongs to before the line goes on, and the line keeps them.
TEST(LineContractsAtTheLineScreen, AnEquipmentLineAsksForItsMainFlagAndSystem) {
    opord_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("NL_INSTAL", "NO");
    co.set_key("RB_INSTAL", "YES");
    co.add_customer({"C001", "SMITH"});
    co.add_warehouse("W1");
    co.add_priced_product("W1", "COPIER", 100);
    {
        char key[24];
        std::snprintf(key, sizeof key, "W1%-20.20s", "COPIER");
        stock_row r{};
        stock_x x{};
        const int h = FileOpen(STOCK_FILE, 1);
        ASSERT_TRUE(FileReadx(STOCK_FILE, 1, h, 'D', 1, key, 1, &r, &x, 0, sizeof r, sizeof x));
        field_set(x.model_number, "M1");
        FXMarkColumns(STOCK_FILE, -1);
        ASSERT_TRUE(FileRewritex(STOCK_FILE, 1, h, &r, &x, key, sizeof r, sizeof x));
    }
    std::string model = raw(85, "M1        ");
    model[72] = 'E';
    put_raw("rb/rbmod.m", model);
    std::string contract = raw(433, "K1             ");
    contract[285] = 'A';
    put_raw("rb/rbconth.m", contract);
    put_raw("rb/rbcontu.m", raw(33, "K1             C001    "));
    put_raw("rb/rbcontc.m", raw(71, "K1             G1        "));
    put_raw("rb/rbcovgp.m", raw(108, "K1             G1        "));
    const idle_list idle(co);
    std::string script = "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n";
    script += "=W1\nTAB\n=COPIER\nF9\n=3\nF9\n";  // the product and its quantity
    script += "ENTER\n=Y\nF9\n";                   // "blank_main": the main flag
    script += "ENTER\n=T1\nF9\n";                  // "blank_system": the system
    script += "F9\nF9\nF9\n";                      // prices and nominal codes
    script += "F1\nF9\nF1\n";                      // leave the lines, accept, end
    const opord_run_result r = co.run("", script);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP blank_main")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP blank_system")) << r.transcript;
    opdet_row line{};
    opdet_x x{};
    ASSERT_TRUE(opdet_read(FileOpen(OPDET_FILE, 1), "000043", 1, 0, line, x)) << r.transcript;
    EXPECT_EQ(x.contracted[0], 'E');
    EXPECT_EQ(trimmed(x.contract_number, sizeof x.contract_number), "K1");
    EXPECT_EQ(trimmed(x.coverage_group, sizeof x.coverage_group), "G1");
    EXPECT_EQ(trimmed(x.temp_system_number, sizeof x.temp_system_number), "T1");
    EXPECT_EQ(x.main_component[0], 'Y');
    // The only main component of its system: nothing is reported as line
    // entry ends.
    EXPECT_FALSE(has(r.transcript, "POPUP no_main_component")) << r.transcript;
    // The coverage is chosen from a work table of the run's own, which
    // holds nothing for writing while the clerk answers.
    EXPECT_EQ(idle.text(), "");
}

// On the details form F6 takes the next contract number of the company's
// series and F2 on the contract number browses the coverage of all the
// customer's contracts (here two, K1 and K2): the row chosen is what the
// line keeps. The system number of an equipment line has no browse.
TEST(LineContractsAtTheLineScreen, F6TakesTheNextContractNumberAndF2ChoosesTheCoverage) {
    opord_company co;
    co.set_key("ST_INSTAL", "YES");
    co.set_key("NL_INSTAL", "NO");
    co.set_key("RB_INSTAL", "YES");
    co.set_key("RBLASTCONT", "000007");
    co.set_key("RBFORMCONT", "######");
    co.add_customer({"C001", "SMITH"});
    co.add_warehouse("W1");
    co.add_priced_product("W1", "COPIER", 100);
    {
        char key[24];
        std::snprintf(key, sizeof key, "W1%-20.20s", "COPIER");
        stock_row r{};
        stock_x x{};
        const int h = FileOpen(STOCK_FILE, 1);
        ASSERT_TRUE(FileReadx(STOCK_FILE, 1, h, 'D', 1, key, 1, &r, &x, 0, sizeof r, sizeof x));
        field_set(x.model_number, "M1");
        FXMarkColumns(STOCK_FILE, -1);
        ASSERT_TRUE(FileRewritex(STOCK_FILE, 1, h, &r, &x, key, sizeof r, sizeof x));
    }
    std::string model = raw(85, "M1        ");
    model[72] = 'E';
    put_raw("rb/rbmod.m", model);
    for (const char* k : {"K1", "K2"}) {
        std::string contract = raw(433, std::string(k) + std::string(13, ' '));
        contract[285] = 'A';
        put_raw("rb/rbconth.m", contract);
        put_raw("rb/rbcontu.m", raw(33, std::string(k) + std::string(13, ' ') + "C001    "));
        const std::string group = std::string(k) + std::string(13, ' ') + (k[1] == '1' ? "G1" : "G2") + "        ";
        put_raw("rb/rbcontc.m", raw(71, group));
        put_raw("rb/rbcovgp.m", raw(108, group));
    }
    const idle_list idle(co);
    std::string script = "F6\nTAB\nTAB\nTAB\nTAB\n=C001\nF9\nF9\nF9\n";
    script += "=W1\nTAB\n=COPIER\nF9\n=3\nF9\n";  // the product and its quantity
    script += "ENTER\nF6\n";                      // "file_row_key_blank", then F6
    script += "F2\nDOWN\nF9\n";                    // K2 / G2 from the coverage browse
    script += "TAB\nF2\nENTER\n";                  // no system browse for an E line
    script += "F9\nENTER\n=Y\nF9\n";               // "blank_main": the main flag
    script += "ENTER\n=T1\nF9\n";                  // "blank_system": the system
    script += "F9\nF9\nF9\n";                      // prices and nominal codes
    script += "F1\nF9\nF1\n";                      // leave the lines, accept, end
    const opord_run_result r = co.run("", script);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "contract_number = \"000008\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BROWSE")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP cannot_browse_system")) << r.transcript;
    opdet_row line{};
    opdet_x x{};
    ASSERT_TRUE(opdet_read(FileOpen(OPDET_FILE, 1), "000043", 1, 0, line, x)) << r.transcript;
    EXPECT_EQ(trimmed(x.contract_number, sizeof x.contract_number), "K2");
    EXPECT_EQ(trimmed(x.coverage_group, sizeof x.coverage_group), "G2");
    EXPECT_EQ(trimmed(x.temp_system_number, sizeof x.temp_system_number), "T1");
    // Nothing waits for the clerk with a write open: not the series F6
    // drew from, not the coverage browse.
    EXPECT_EQ(idle.text(), "");
}

}  // namespace
