// Stock record maintenance through the real vestras bundle: the quantity
// update of mode "S" with its system log, what the pages show of a record
// (decimals, defaults, costs), and leaving a page with or without its
// validation.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "stock/stock_maint/stock_maint.h"
#include "stock/stock_maint/stock_maint_test_support.h"
#include "platform/db/dbi.h"
#include "tables/stock_maint.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

std::string open_record(const char* warehouse, const char* product) {
    return std::string("=") + warehouse + "\nTAB\n=" + product + "\nF9\n";
}

// The text shown in field (of any form, the last time it was shown).
std::string shown(const std::string& transcript, const std::string& field) {
    const std::string probe = "  " + field + " = \"";
    const size_t at = transcript.rfind(probe);
    if (at == std::string::npos) return "<none>";
    const size_t start = at + probe.size();
    return std::string(trim(transcript.substr(start, transcript.find('"', start) - start)));
}

// The system log lines of a run, without the date and time.
std::string log_lines(const std::string& log) {
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        if (line.size() > 18 && line[2] == '/' && line[17] == ' ') line = line.substr(18);
        out += line + "\n";
        at = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------- quantity update

struct QuantityUpdate : ::testing::Test {
    stkcr_company co;
    void SetUp() override {
        co.add_stock("01", "WIDGET", [](stock_row& r, stock_x&) {
            r.units = 20;
            r.allocated_qty = 5;
            r.on_order_qty = 3;
            r.month_to_date06 = 42;  // record slot 5
        });
    }
};

TEST_F(QuantityUpdate, NoChangeLogsOnlyTheHeader) {
    const stkcr_run r = co.run({"S"}, open_record("01", "WIDGET") + "F9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(log_lines(r.log), "Stock record 01WIDGET\n"
                                "Stock record 01WIDGET\n  Record amended\n");
}

TEST_F(QuantityUpdate, AChangedQuantityLogsTheStoredThenTheNewValue) {
    // On order is the sixth quantity of the form.
    const stkcr_run r = co.run({"S"}, open_record("01", "WIDGET") + "F9\n" + repeat("TAB\n", 5) + "=7\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(log_lines(r.log), "Stock record 01WIDGET\n"
                                "  On order                               3.00                  7.00\n"
                                "Stock record 01WIDGET\n  Record amended\n");
    EXPECT_DOUBLE_EQ(co.stock("01", "WIDGET")->on_order_qty, 7);
}

TEST_F(QuantityUpdate, F1KeepsTheQuantitiesAndTheRecordIsStillSaved) {
    const stkcr_run r = co.run({"S"}, open_record("01", "WIDGET") + "=Renamed\nF9\n=999\nF1\nF1\n");
    EXPECT_RAN(r);
    const auto row = co.stock("01", "WIDGET");
    EXPECT_DOUBLE_EQ(row->units, 20);
    EXPECT_EQ(std::string(rtrim(field_text(row->description))), "Renamed");
    EXPECT_EQ(log_lines(r.log), "Stock record 01WIDGET\n  Record amended\n");
}

TEST_F(QuantityUpdate, MonthToDateEntryThreeIsRecordSlotFive) {
    // Seven quantities, twelve periods of three figures, then the month
    // and year figures in pairs: month entry 3 is the 48th field.
    const stkcr_run r = co.run({"S"}, open_record("01", "WIDGET") + "F9\n" + repeat("TAB\n", 47) + "=9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("READ quantity_update.month_to_date[3] = \"       42.00\""), std::string::npos)
        << r.transcript;
    const auto row = co.stock("01", "WIDGET");
    EXPECT_DOUBLE_EQ(row->month_to_date06, 9);
    EXPECT_DOUBLE_EQ(row->month_to_date03, 0);
}

TEST_F(QuantityUpdate, TheReservedQuantityMayReachTheFreeStockAndNoMore) {
    co.set_projects({"DA0481"});
    // Reserved is the eighth quantity: 15 (20 less 5 allocated) is the most.
    const std::string to_reserved = repeat("TAB\n", 7);
    stkcr_run r = co.run({"S"}, open_record("01", "WIDGET") + "F9\n" + to_reserved + "=16\nF9\nENTER\n=15\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(count_of(r.transcript, "POPUP reserved_qty_invalid"), 1) << r.transcript;
    EXPECT_NE(r.log.find("Reserved                               0.00                 15.00"), std::string::npos) << r.log;
}

// ---------------------------------------------------------------- what the pages show

TEST(StockRecordPages, QuantitiesShowTheProductsDecimals) {
    stkcr_company co;
    co.set_key("STQTYDEC", "3");
    co.add_stock("01", "WHOLE", [](stock_row& r, stock_x&) {
        field_set(r.number_of_dp, "0");
        r.on_order_qty = 5;
    });
    co.add_stock("01", "PART", [](stock_row& r, stock_x&) { r.on_order_qty = 5; });
    // What the record's page showed before F1 took the clerk back to a
    // blank key prompt.
    auto on_page = [](const std::string& transcript) {
        return shown(transcript.substr(0, transcript.find("KEY F1")), "on_order");
    };
    stkcr_run r = co.run({"ALL"}, open_record("01", "WHOLE") + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(on_page(r.transcript), "5") << r.transcript;
    r = co.run({"ALL"}, open_record("01", "PART") + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(on_page(r.transcript), "5.000") << r.transcript;
}

TEST(StockRecordPages, TheDefaultStockTakeToleranceShowsBlank) {
    stkcr_company co;
    co.add_stock("01", "DEFAULT");
    co.add_stock("01", "OWN", [](stock_row& r, stock_x&) { r.stock_take_tolerance = 2.5; });
    for (const auto& [product, text] : {std::pair{"DEFAULT", ""}, std::pair{"OWN", "2.50"}}) {
        const stkcr_run r = co.run({"FOUR"}, open_record("01", product) + "F6\nF1\nF1\n");
        EXPECT_RAN(r);
        EXPECT_EQ(shown(r.transcript, "stock_take_tolerance"), text) << product << "\n" << r.transcript;
    }
}

TEST(StockRecordPages, WeightedAverageCostingBindsNoStandardCosts) {
    stkcr_company co;
    co.set_key("STWTAVCOST", "YES");
    co.add_stock("01", "WIDGET", [](stock_row& r, stock_x&) {
        r.units = 4;
        r.standard_cost = 2.5;
    });
    // The cost page: no standard cost field is read, the current ones are.
    stkcr_run r = co.run({"THREE"}, open_record("01", "WIDGET") + "F6\n" + repeat("TAB\n", 3) + "F1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.transcript.find("READ bom_details.std_mat_cost"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ bom_details.cur_mat_cost"), std::string::npos) << r.transcript;
    EXPECT_EQ(shown(r.transcript, "standard_weighted"), "Weighted cost");
    // The value is units times the standard cost, with queues too.
    r = co.run({"SIX", "ENQ"}, open_record("01", "WIDGET") + "F6\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(shown(r.transcript, "value"), "10.00") << r.transcript;
}

// ---------------------------------------------------------------- leaving pages

TEST(StockRecordPages, F12LeavesPageOneUncheckedAndF9Checks) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    // The VAT indicator is the 30th field of page one; X is not an answer.
    const std::string to_vat = repeat("TAB\n", 29) + "=X\n";
    stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + to_vat + "F12\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.transcript.find("POPUP bad_vat_ind"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ alternatives."), std::string::npos) << r.transcript;
    r = co.run({"ALL"}, open_record("01", "WIDGET") + to_vat + "F9\nENTER\n=N\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("POPUP bad_vat_ind"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ main.vat_ind = \"X\""), std::string::npos) << r.transcript;
}

TEST(StockRecordPages, F2OnTheTenthAlternativeMarksOneProduct) {
    stkcr_company co;
    co.add_stock("01", "ALPHA");
    co.add_stock("01", "BETA");
    co.add_stock("01", "WIDGET");
    // The alternatives page: the tenth alternative's warehouse is the 22nd
    // field. The code search; a second mark is refused.
    const std::string script = open_record("01", "WIDGET") + "F6\n" + repeat("TAB\n", 21) +
                                "F2\nF9\nSPACE\nDOWN\nSPACE\nENTER\nF9\nF9\nF1\n";
    const stkcr_run r = co.run({"TWO"}, script);
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("POPUP browse_select_limit"), std::string::npos) << r.transcript;
    const auto row = co.stock("01", "WIDGET");
    ASSERT_TRUE(row);
    EXPECT_EQ(std::string(stock_alt_key(*row, 10)), "01ALPHA               ") << r.transcript;
    EXPECT_EQ(std::string(trim(stock_alt_key(*row, 9))), "");
}

// A family master marked obsolete takes its family with it, when the
// clerk agrees; its siblings without a site row get one.
TEST(StockRecordPages, AMastersObsolescenceIsOfferedToItsFamily) {
    stkcr_company co;
    co.set_key("VX18546", "YES");
    co.set_key("VXCHECKOBS", "YES");
    for (const char* product : {"FAMILY", "FAMILYS01", "FAMILYS02"}) co.add_stock("01", product);
    co.add_stock("01", "OTHER");
    bsstockext_row master{};
    field_set(master.stock_key, "01FAMILY              ");
    field_set(master.obsolete, "N");
    field_set(master.master_prod, "Y");
    co.put_row("st/bsstockext.m", &master, sizeof master);
    // The second general page: the obsolete flag follows the 23 fields
    // before it.
    const std::string script = open_record("01", "FAMILY") + "F6\n" + repeat("TAB\n", 23) + "=Y\nF9\nF9\nF1\n";
    const stkcr_run r = co.run({"ONEA"}, script);
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("Do you wish to mark all child records as obsolete"), std::string::npos)
        << r.transcript;
    EXPECT_NE(r.transcript.find("2 records will be affected"), std::string::npos) << r.transcript;
    const int h = dbi_open("st/bsstockext.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    for (const auto& [product, flag] : {std::pair{"FAMILY", 'Y'}, std::pair{"FAMILYS01", 'Y'},
                                        std::pair{"FAMILYS02", 'Y'}, std::pair{"OTHER", '-'}}) {
        char key[32];
        std::snprintf(key, sizeof key, "01%-20.20s", product);
        bsstockext_row row{};
        const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
        EXPECT_EQ(found ? row.obsolete[0] : '-', flag) << product;
    }
    dbi_close(h, 0);
}

// A technical pages double: shows that it ran.
void technical_pages(const char* key, int maintain, int, int, int) {
    fpopmsg("tech_pages_of", std::string(key, 22), maintain);
}

TEST(StockRecordPages, AfterTheTechnicalPagesFromPageFiveTheNextPageFollows) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    // ALL without a sequence key: pages 1, 3, 4, 5 and the technical pages.
    const stkcr_run r = co.run_here({"ALL"}, open_record("01", "WIDGET") + "F6\nF6\nF6\nF6\nENTER\nF1\nF1\n",
                                    [] { st_set_techdesc(technical_pages); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t tech = r.transcript.find("POPUP tech_pages_of (\"01WIDGET              \", \"1\")");
    ASSERT_NE(tech, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ main.description", tech), std::string::npos) << r.transcript;
}

}  // namespace
