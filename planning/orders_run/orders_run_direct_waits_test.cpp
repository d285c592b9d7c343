// The orders run's direct raise from the stock roll, at its clerk's
// screen: what he is told of the recommendation's product (not on file,
// a purchase unit without its conversion) comes before anything of the
// order is written, so that no other clerk's writes wait on his answer.
#include "planning/orders_run/orders_run.h"
#include "planning/orders_run/orders_run_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/planning.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;
using namespace orders_run_test;

TempCompanyEnvironment* const company = temp_company();

mrmrpr_row recommendation(const char* product) {
    mrmrpr_row m{};
    m.rec_type = 'P';
    std::memcpy(m.warehouse, "01", 2);
    std::snprintf(m.product, sizeof m.product + 1, "%-20.20s", product);
    std::memcpy(m.key_rest, "      ", 6);
    std::memcpy(m.tag_number, "000007", 6);
    m.key_end = ' ';
    std::snprintf(m.supplier, sizeof m.supplier + 1, "%-8.8s", "SUPA");
    std::snprintf(m.existing_order, sizeof m.existing_order + 1, "%-10.10s", "");
    m.action = 'N';
    m.rec_date = today() + 20;
    std::memcpy(m.order_warehouse, "01", 2);
    m.quantity = m.order_qty = 40;
    m.base_price = m.reference_price = 4.5;
    m.status_wanted = ' ';
    std::memset(m.works_ref, ' ', sizeof m.works_ref);
    return m;
}

// The direct raise of the recommendation as the roll hands it over: the
// run's answer.
int raise_direct(const mrmrpr_row& m) {
    char reply[16] = {};
    return orders_run_test::raise_direct(m, reply);
}

TEST(OrdersRunDirectWaits, TheClerkIsToldOfTheProductBeforeTheOrderIsWritten) {
    const std::string check = ::testing::TempDir() + "orders_run_idle_check_" + std::to_string(getpid()) + ".txt";
    const idle_check_scope listed(check);
    for (const char* t : {"st/stunitd.m", "st/stunitc.m"}) clear_table(t);
    for (const char* code : {"EACH", "CRATE"}) {
        stunitd_row u{};
        field_set(u.unit_code, code);
        field_set(u.no_of_decs, "0");
        put_row("st/stunitd.m", u);
    }
    for (const char* k : {"PO_INSTAL", "PL_INSTAL", "MR_INSTAL"}) set_key(k, "YES");
    for (const char* k : {"POPRINTPO", "POBUYAUTH", "MRORDSTAT", "MRLOCK", "STPRODCONV"}) set_key(k, nullptr);
    set_key("POMULTUNIT", "MULTIPLE");
    plsupp_row s{};
    field_set(s.supplier, "SUPA");
    field_set(s.name, "SUPA");
    put_row("pl/plsupp.m", s);
    struct {
        const char* name;
        const char* product;  // on file, bought in CRATE; or not on file
        bool on_file;
        const char* told;
        int result;
    } cases[] = {
        {"a product not on file", "NONE", false, "POPUP stock_missing", 0},
        // No conversion of CRATE: the line is bought in the stock unit.
        {"a purchase unit without its conversion", "LAMP", true, "POPUP unit_conv_missing", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(check.c_str());
        for (const char* t : {"st/stock.m", "po/pohead.m", "po/podet.m", "mr/mrmrpr.m"}) clear_table(t);
        set_key("POLASTORD", "000041");
        if (c.on_file) {
            stock_row p{};
            std::memcpy(p.warehouse, "01", 2);
            field_set(p.product, c.product);
            field_set(p.description, c.product);
            field_set(p.number_of_dp, "0");
            field_set(p.unit_code, "EACH");
            field_set(p.purchase_units, "CRATE");
            put_row("st/stock.m", p);
        }
        const mrmrpr_row m = recommendation(c.product);
        put_row("mr/mrmrpr.m", m);
        const std::string answer = (company->root() / "answer.txt").string();
        std::remove(answer.c_str());
        const child_result r = in_child(
            [&] {
                const int result = raise_direct(m);
                std::FILE* f = std::fopen(answer.c_str(), "w");
                std::fprintf(f, "%d", result);
                std::fclose(f);
            },
            "F9\nENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(c.told), std::string::npos) << r.transcript;
        EXPECT_EQ(slurp(answer), std::to_string(c.result)) << r.transcript;
        EXPECT_EQ(slurp(check), "") << "the clerk was told with the order's writes held";
        podet_row l{};
        EXPECT_EQ(read_row("po/podet.m", "000042       1", l), c.on_file);
        if (c.on_file) {
            EXPECT_EQ(std::string(rtrim(field_text(l.unit_code))), "EACH");
        }
        // A refused raise keeps the recommendation, its number used up.
        mrmrpr_row kept{};
        EXPECT_EQ(read_row("mr/mrmrpr.m", key_of(m), kept), !c.on_file);
        EXPECT_EQ(key_value("POLASTORD").substr(0, 6), "000042");
    }
    set_key("POMULTUNIT", nullptr);
    std::remove(check.c_str());
}

}  // namespace
