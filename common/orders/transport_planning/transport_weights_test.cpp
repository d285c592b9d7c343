// Weights and volumes of transport planning on a temporary company: the
// slots of the product types by OPTPLTYP01/02 (and the configurations that
// end the program), the weight by STWEIGHT and the volume by OPTPLVOLF of
// a line from its stock record, rounding, the detail row filled by
// tplan_weight_vol and tplan_details_fill, a missing stock record on the
// system log, and plan keys that stay apart.
#include "common/orders/transport_planning/transport_weights.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/testing/second_company.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

// A stock record with high weight 3, low weight 1 and dimensions 2 x 3 x 4.
stock_row stock(const char* warehouse, const char* product) {
    stock_row r{};
    stock_row_key_set(r, warehouse, product);
    r.weight = 3;
    r.low_weight = 1;
    r.length_ = 2;
    r.width = 3;
    r.height = 4;
    return r;
}

opdet_row line(const char* product, double ordered, double allocated = 0) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", "ORD1", 7);
    field_set(r.warehouse, "W1");
    field_set(r.product, product);
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    return r;
}

double quantity(const char* detail, int slot) { return field_double(detail + TPLAN_D_QUANTITIES + 8 * slot); }
std::string type_name(const char* detail, int slot) {
    return std::string(rtrim(field_text(detail + TPLAN_D_TYPE_NAMES + 16 * slot, 16)));
}

class TransportWeights : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(env, nullptr);
        set_key("OPTPLTYP01", "WEIGHT");
        set_key("OPTPLTYP02", "VOLUME");
        set_key("STWEIGHT", "");
        set_key("OPTPLVOLF", "");
        put_row("st/stock.m", stock("W1", "SHIRT"));
        tplan_prodtype_forget();
    }
};

TEST_F(TransportWeights, ProductTypesTakeTheirSlotsFromTheTwoKeys) {
    struct slot_case {
        const char* first;
        const char* second;
        int weight;
        int volume;
    };
    const slot_case cases[] = {{"WEIGHT", "VOLUME", 0, 1},
                               {"VOLUME", "WEIGHT", 1, 0},
                               {"WEIGHT", "", 0, -1},
                               {"WEIGHT", "HEIGHT", 0, -1},
                               {"VOLUME", "", -1, 0}};
    for (const slot_case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second);
        set_key("OPTPLTYP01", c.first);
        set_key("OPTPLTYP02", c.second);
        tplan_prodtype_forget();
        EXPECT_EQ(tplan_prodtype_index("WEIGHT"), c.weight);
        EXPECT_EQ(tplan_prodtype_index("VOLUME"), c.volume);
        EXPECT_EQ(tplan_prodtype_index("HEIGHT"), -1);
    }
    // The slots are kept for the run: a later change of the keys is not seen.
    set_key("OPTPLTYP01", "WEIGHT");
    set_key("OPTPLTYP02", "VOLUME");
    EXPECT_EQ(tplan_prodtype_index("VOLUME"), 0);
}

// The slots are the company's: a second company opened shows its own, and
// the first, opened again, its own again.
TEST_F(TransportWeights, ProductTypesAreOfTheCompanyOpen) {
    EXPECT_EQ(tplan_prodtype_index("WEIGHT"), 0);
    open_second_company("t2");
    set_key("OPTPLTYP01", "VOLUME");
    set_key("OPTPLTYP02", "WEIGHT");
    ASSERT_EQ(db_company_open("t2"), 0) << dbi_errmsg();
    EXPECT_EQ(tplan_prodtype_index("WEIGHT"), 1);
    EXPECT_EQ(tplan_prodtype_index("VOLUME"), 0);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    EXPECT_EQ(tplan_prodtype_index("WEIGHT"), 0);
    EXPECT_EQ(tplan_prodtype_index("VOLUME"), 1);
}

TEST_F(TransportWeights, AWrongConfigurationEndsTheProgram) {
    set_key("OPTPLTYP01", "WEIGHT");
    set_key("OPTPLTYP02", "WEIGHT");
    EXPECT_EXIT(tplan_prodtype_index("WEIGHT"), ::testing::ExitedWithCode(1), "name the same product type");
    set_key("OPTPLTYP01", "VOLUME");
    set_key("OPTPLTYP02", "VOLUME");
    EXPECT_EXIT(tplan_prodtype_index("VOLUME"), ::testing::ExitedWithCode(1), "name the same product type");
    set_key("OPTPLTYP01", "LENGTH");
    set_key("OPTPLTYP02", "VOLUME");
    EXPECT_EXIT(tplan_prodtype_index("VOLUME"), ::testing::ExitedWithCode(1), "OPTPLTYP01 holds a value");
}

TEST_F(TransportWeights, WeightAndVolumeFollowTheirKeysAndTheQuantityChosen) {
    const stock_row s = stock("W1", "SHIRT");
    struct figure_case {
        const char* stweight;
        const char* volf;
        double ordered, allocated;
        int use_allocated;
        double weight, volume;
    };
    const figure_case cases[] = {
        {"", "", 5, 0, 0, 10, 120},          // mean (1 + 3) / 2, L x W x H 24
        {"HIGH", "MAX", 5, 0, 0, 15, 15},    // the high figure both ways
        {"LOW", "MIN", 5, 0, 0, 5, 5},       // the low figure both ways
        {"", "OTHER", 10, 4, -1, 8, 96},     // allocated 4 of 10: mean 2 x 4
        {"", "", 10, 4, 0, 20, 240},         // the ordered quantity otherwise
    };
    for (const figure_case& c : cases) {
        SCOPED_TRACE(std::string(c.stweight) + "/" + c.volf);
        set_key("STWEIGHT", c.stweight);
        set_key("OPTPLVOLF", c.volf);
        const opdet_row l = line("SHIRT", c.ordered, c.allocated);
        EXPECT_DOUBLE_EQ(tplan_line_weight(s, l, 0, c.use_allocated), c.weight);
        EXPECT_DOUBLE_EQ(tplan_line_volume(s, l, 0, c.use_allocated), c.volume);
    }
}

TEST_F(TransportWeights, AWholeFigureIsRoundedOnlyWhenAskedFor) {
    stock_row s = stock("W1", "SHIRT");
    s.weight = 2.5;
    s.low_weight = 2.5;
    const opdet_row l = line("SHIRT", 1);
    EXPECT_DOUBLE_EQ(tplan_line_weight(s, l, 0, 0), 2.5);
    const double whole = tplan_line_weight(s, l, 1, 0);
    EXPECT_DOUBLE_EQ(whole, static_cast<double>(static_cast<long>(whole)));
    EXPECT_NEAR(whole, 2.5, 0.5);
}

TEST_F(TransportWeights, TheDetailRowGetsEachFigureInItsSlot) {
    char detail[TPLAN_DETAIL_ROW] = {};
    // A short product code is found: the stock key pads it.
    ASSERT_EQ(tplan_weight_vol(line("SHIRT", 5), detail, 0, 0), -1);
    EXPECT_DOUBLE_EQ(quantity(detail, 0), 10);
    EXPECT_DOUBLE_EQ(quantity(detail, 1), 120);

    // Volume alone in slot 0: no weight is stored anywhere.
    set_key("OPTPLTYP01", "VOLUME");
    set_key("OPTPLTYP02", "");
    tplan_prodtype_forget();
    char volume_only[TPLAN_DETAIL_ROW] = {};
    ASSERT_EQ(tplan_weight_vol(line("SHIRT", 5), volume_only, 0, 0), -1);
    EXPECT_EQ(tplan_prodtype_index("WEIGHT"), -1);
    EXPECT_DOUBLE_EQ(quantity(volume_only, 0), 120);
    EXPECT_DOUBLE_EQ(quantity(volume_only, 1), 0);
}

TEST_F(TransportWeights, AMissingStockRecordIsLoggedAndLeavesTheRowAsItWas) {
    std::filesystem::remove(runlog_path());
    char detail[TPLAN_DETAIL_ROW];
    std::memset(detail, 'x', sizeof detail);
    char before[TPLAN_DETAIL_ROW];
    std::memcpy(before, detail, sizeof detail);
    EXPECT_EQ(tplan_weight_vol(line("NOSUCH", 5), detail, 0, 0), 0);
    EXPECT_EQ(std::memcmp(detail, before, sizeof detail), 0);
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("Stock item W1NOSUCH"), std::string::npos) << log;
}

TEST_F(TransportWeights, DetailsFillKeysTheRowByThePlanningLevel) {
    ophead_x hx{};
    const opdet_row l = line("SHIRT", 5);
    struct fill_case {
        char level;
        const char* key;
    };
    const fill_case cases[] = {{'1', "ORD1         7"}, {'0', "ORD1          "}};
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.level);
        hx.planning_level[0] = c.level;
        char detail[TPLAN_DETAIL_ROW] = {};
        tplan_details_fill("A", "ORD1", hx, &l, "00000012", detail);
        EXPECT_EQ(std::string(detail, TPLAN_KEY_LENGTH), c.key);
        EXPECT_EQ(detail[TPLAN_D_LEVEL], c.level);
        EXPECT_EQ(std::string(detail + TPLAN_D_REFERENCE, 19), "00000012           ");
        EXPECT_EQ(detail[TPLAN_D_STATUS], 'A');
        EXPECT_EQ(type_name(detail, 0), "WEIGHT");
        EXPECT_EQ(type_name(detail, 1), "VOLUME");
    }
}

TEST_F(TransportWeights, TwoPlanKeysInOneExpressionStayApart) {
    EXPECT_NE(tplan_line_key("ORD1", "   1"), tplan_line_key("ORD2", "   2"));
    EXPECT_EQ(tplan_line_key("ORD1", "   1"), "ORD1         1");
    EXPECT_EQ(tplan_line_key("ORDERNUMBER1", ""), "ORDERNUMBE    ");
}

}  // namespace
