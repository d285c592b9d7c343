// The stock record: its row written and read back byte for byte on both
// back ends, its keys, its series and a record cleared for entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/env.h"
#include "platform/db/table_defs.h"
#include "records/access/record_access.h"

namespace {

using common_test::set_projects;

const ::testing::Environment* const company = temp_company();

// A row whose every column holds a value of its own: texts a run of one
// letter per column up to their terminator, numbers the column's place.
stock_row distinct_row() {
    stock_row row{};
    const db_description* d = table_defs_by_file(table_defs_home(), "stock.m");
    EXPECT_NE(d, nullptr);
    // A missing definition fails the test and gives a row of zeros instead of following a null
    // pointer.
    if (!d) return row;
    char* bytes = reinterpret_cast<char*>(&row);
    // Letters go by column number: the first column would get B, the 25th Z and the 26th A.
    // Neighbouring texts differ, so a column read from its neighbour's place shows.
    int n = 0;
    for (const db_column& c : d->columns) {
        char* at = bytes + c.position;
        ++n;
        if (db_type_is_text(c.type)) {
            const int chars = c.terminated ? c.width - 1 : c.width;
            std::memset(at, 'A' + n % 26, static_cast<size_t>(chars));
            if (c.terminated) at[chars] = '\0';
        } else if (c.width == 8) {
            // The quarter is exact in binary, and the position makes the value differ from column
            // to column: position 40 gives 40.25.
            const double v = c.position + 0.25;
            std::memcpy(at, &v, sizeof v);
        } else if (c.width == 4) {
            const int32_t v = c.position * 3;
            std::memcpy(at, &v, sizeof v);
        }
    }
    return row;
}

// Writes the row to the table at path of the current company and reads it
// back by its key.
stock_row round_trip(const char* path, const stock_row& row) {
    const int h = dbi_open(path, 1, 0, 1);
    EXPECT_GE(h, 0) << path << ": " << dbi_errmsg();
    EXPECT_GE(dbi_write(h, &row, sizeof row, 0), 0) << dbi_errmsg();
    // Starts as zeros, so a read that brings nothing comes out as a difference.
    stock_row back{};
    char key[STOCK_KEY_LENGTH + 1];
    std::memcpy(key, &row, STOCK_KEY_LENGTH);
    key[STOCK_KEY_LENGTH] = '\0';
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &back, sizeof back), 0) << dbi_errmsg();
    dbi_close(h, 0);
    return back;
}

// The first column whose bytes differ, or "" when none.
std::string first_difference(const stock_row& a, const stock_row& b) {
    const db_description* d = table_defs_by_file(table_defs_home(), "stock.m");
    for (const db_column& c : d->columns)
        if (std::memcmp(reinterpret_cast<const char*>(&a) + c.position, reinterpret_cast<const char*>(&b) + c.position,
                        static_cast<size_t>(c.width)) != 0)
            return c.name;
    // Bytes that no column covers are compared last, through the whole row, so a back end that
    // drops or fills them is caught too.
    return std::memcmp(&a, &b, sizeof a) == 0 ? "" : "(reserved bytes)";
}

TEST(StockRecord, EveryColumnComesBackByteForByte) {
    std::vector<std::string> companies = {"t1"};
    // The same on PostgreSQL, when a server is at hand.
    if (!env_text("VESTRA_PG").empty()) {
        // The second company sends the same rows through the other back end; without VESTRA_PG the
        // test covers t1 alone.
        EXPECT_EQ(db_company_create_on("t2", "Stock on PostgreSQL", db_backend::postgres, ""), 0) << dbi_errmsg();
        companies.push_back("t2");
    }
    for (const std::string& co : companies) {
        ASSERT_EQ(db_company_open(co.c_str()), 0) << co;
        for (const char* path : {"st/stock.m", "st/astock.m"}) {
            stock_row row = distinct_row();
            // The key replaces the letters that distinct_row put there. The path serves as the
            // product, so the rows of the two tables have different keys.
            stock_row_key_set(row, "01", path);
            EXPECT_EQ(first_difference(row, round_trip(path, row)), "") << co << " " << path;
        }
    }
    // Makes t1 the current company again for the tests that follow.
    db_company_open("t1");
}

TEST(StockRecord, KeysArePaddedWithoutATerminatorBetweenTheirParts) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, "01", "AB");
    EXPECT_EQ(std::string(key), "01AB                  ");
    stock_key(key, "0123", "A-PRODUCT-CODE-LONGER-THAN-20");
    // 0123 is cut to 2 characters and the product to 20, together exactly 22.
    EXPECT_EQ(std::string(key), "01A-PRODUCT-CODE-LONGE");

    stock_row row{};
    stock_row_key_set(row, "01", "AB");
    EXPECT_EQ(stock_row_key(row), "01AB                  ");
    EXPECT_EQ(row.product[20], '\0');
    EXPECT_EQ(std::string(row.product), "AB                  ");

    EXPECT_TRUE(stock_alt_set(row, 1, "02BOLT"));
    EXPECT_TRUE(stock_alt_set(row, 10, "03NUT"));
    EXPECT_FALSE(stock_alt_set(row, 11, "03NUT"));
    EXPECT_EQ(stock_alt_key(row, 1), "02BOLT                ");
    // Read with a length of 2, because the product follows the warehouse with no terminator
    // between them.
    EXPECT_EQ(std::string(row.alt_wh01, 2), "02");
    // Slot 10 is checked through its generated member, which shows that the 24-byte steps meet the
    // real layout.
    EXPECT_EQ(std::string(row.alt_prod10), "NUT                 ");
    EXPECT_EQ(stock_alt_key(row, 0), "");
    stock_super_set(row, "09SCREW");
    EXPECT_EQ(std::string(row.super_prod), "SCREW               ");
    EXPECT_EQ(stock_super_key(row), "09SCREW               ");
}

TEST(StockRecord, SeriesAreAddressedByElement) {
    stock_row row{};
    // Here first and last are the generated members at both ends of a series. Writing by element
    // number and reading through them shows that offset and length agree with the layout.
    const struct {
        stock_series series;
        int size;
        const double* first;
        const double* last;
    } cases[] = {
        {stock_series::month_to_date, 10, &row.month_to_date01, &row.month_to_date10},
        {stock_series::year_to_date, 10, &row.year_to_date01, &row.year_to_date10},
        {stock_series::month_sales, 3, &row.month_sales01, &row.month_sales03},
        {stock_series::issues, 13, &row.issues01, &row.issues13},
        {stock_series::issues_value, 13, &row.issues_value01, &row.issues_value13},
        {stock_series::period_demand, 13, &row.period_demand01, &row.period_demand13},
        {stock_series::qty_spare, 5, &row.qty_spare1, &row.qty_spare5},
        {stock_series::val_spare, 5, &row.val_spare1, &row.val_spare5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stock_series_size(c.series), c.size);
        EXPECT_TRUE(stock_series_set(row, c.series, 1, 1.5));
        EXPECT_TRUE(stock_series_set(row, c.series, c.size, 7.25));
        // Both numbers just outside the series must be refused: for the 13 issues these are 14 and
        // 0.
        EXPECT_FALSE(stock_series_set(row, c.series, c.size + 1, 9));
        EXPECT_FALSE(stock_series_set(row, c.series, 0, 9));
        double first, last;
        // Copied as bytes, since a member of the row need not be aligned for a double.
        std::memcpy(&first, c.first, sizeof first);
        std::memcpy(&last, c.last, sizeof last);
        EXPECT_EQ(first, 1.5);
        EXPECT_EQ(last, 7.25);
        EXPECT_EQ(stock_series_get(row, c.series, c.size), 7.25);
        EXPECT_EQ(stock_series_get(row, c.series, c.size + 1), 0);
    }
}

TEST(StockRecord, ARecordClearedForEntryHoldsTheDefaults) {
    // Starting from a row full of other values shows that the clearing itself sets the defaults
    // and blanks checked below.
    stock_row row = distinct_row();
    stock_row_key_set(row, "01", "AB");
    stock_record_clear(row);
    EXPECT_EQ(stock_row_key(row), "01AB                  ");
    // The unary plus passes a copy of the number, because the test macro takes references and a
    // member of the row may not be aligned for one.
    EXPECT_EQ(+row.purchase_factor, 1.0);
    EXPECT_EQ(+row.selling_factor, 1.0);
    EXPECT_EQ(+row.expected_yield, 100);
    EXPECT_EQ(+row.inspection_yield, 100);
    EXPECT_EQ(+row.stock_take_tolerance, -1);
    EXPECT_EQ(std::string(row.mrp_batching), "Q");
    EXPECT_EQ(std::string(row.mrp_safety), "R");
    EXPECT_EQ(std::string(row.make_or_buy), "A");
    for (const char* flag : {row.bulk_issue, row.traceability, row.freeze_standard, row.reorder_freeze, row.vat_ind})
        EXPECT_EQ(std::string(flag), "N");
    EXPECT_EQ(std::string(row.description), std::string(20, ' '));
    EXPECT_EQ(std::string(row.number_of_dp), " ");  // blank: the settings' decimals
    EXPECT_EQ(+row.units, 0);
    EXPECT_EQ(+row.activity_count, 0);
    EXPECT_EQ(+row.issues13, 0);
    // distinct_row leaves this byte 0 as well, so the check is that blanking the texts does not
    // put a space here.
    EXPECT_EQ(reinterpret_cast<const char*>(&row)[428], '\0');  // reserved
}

TEST(StockRecord, TheExtensionIsBlankedOnlyWhereItsTableIsInstalled) {
    // The approved-supplier details are installed with DA0199; the model
    // number (repair bills) is not.
    const common_test::child_result r = common_test::in_process([] {
        set_projects({"DA0199"});
        stock_x x;
        // The fill makes a byte that the clearing misses show up as #.
        std::memset(&x, '#', sizeof x);
        stock_x_clear(x);
        EXPECT_EQ(std::string(x.plan), std::string(21, ' '));
        EXPECT_EQ(std::string(x.revision), std::string(11, ' '));
        EXPECT_EQ(std::string(x.approved), "N");
        EXPECT_EQ(+x.percent, 0);
        // The column's table is not installed, so the text is empty, whereas the installed plan
        // above holds 21 spaces.
        EXPECT_EQ(std::string(x.model_number), "");
        EXPECT_EQ(std::string(x.material_category), "");
    });
    EXPECT_EQ(r.status, 0);
    set_projects({});
}

}  // namespace
