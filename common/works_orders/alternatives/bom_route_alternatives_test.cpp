// Bill and route alternatives on a temporary company: the dated
// cross-reference that supersedes a bill on a day, inactive rows, the
// codes and the route choice without a screen.
#include "common/works_orders/alternatives/bom_route_alternatives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "tables/works_bills.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

const char* const kAssembly = "01ASSY                ";

void put_xref(const char* name, long start, long end, const char* active = "Y") {
    bmaltx_row x{};
    char alt[23];
    std::snprintf(alt, sizeof alt, "V1%-20.20s", name);
    std::memcpy(x.assembly, kAssembly, 22);
    std::memcpy(x.alternative, alt, 22);
    std::memcpy(x.assembly_2, kAssembly, 22);
    char day[24];
    std::snprintf(day, sizeof day, "%06ld", start);
    std::memcpy(x.start_day, day, 6);
    if (end > 0) {
        std::snprintf(day, sizeof day, "%06ld", end);
        std::memcpy(x.end_day, day, 6);
    } else {
        std::memset(x.end_day, ' ', 6);
    }
    field_set(x.active, active);
    put_row("bm/bmaltx.m", x);
    bmassh_row h{};
    field_set(h.assembly, alt);
    put_row("bm/bmalth.m", h);
}

std::string found_on(long day) {
    bmassh_row h{};
    bmaltx_row x{};
    if (!bom_alt_lookup(kAssembly, &h, &x, day)) return "none";
    return std::string(rtrim(field_text(x.alternative + 2, 20)));
}

}  // namespace

TEST(BomAlternatives, TheDatedCrossReferenceOfTheDaySupersedes) {
    clear_table("bm/bmaltx.m");
    clear_table("bm/bmalth.m");
    const long jan1 = daynum(2026, 1, 1), mar31 = daynum(2026, 3, 31), apr1 = daynum(2026, 4, 1);
    put_xref("WINTER", jan1, mar31);
    put_xref("SPRING", apr1, 0);
    put_xref("CHOICE", 999999, 0);
    EXPECT_EQ(found_on(daynum(2026, 4, 15)), "SPRING");
    EXPECT_EQ(found_on(apr1), "SPRING");
    EXPECT_EQ(found_on(mar31), "WINTER");
    EXPECT_EQ(found_on(jan1 - 1), "none");
    EXPECT_EQ(found_on(0), "WINTER");
}

TEST(BomAlternatives, AnInactiveCrossReferenceIsNeverChosen) {
    clear_table("bm/bmaltx.m");
    clear_table("bm/bmalth.m");
    put_xref("OFF", daynum(2026, 1, 1), 0, "N");
    EXPECT_EQ(found_on(daynum(2026, 2, 1)), "none");
    EXPECT_EQ(found_on(0), "none");
}

TEST(RouteAlternatives, CodesAndTheChoiceWithoutAScreen) {
    EXPECT_EQ(route_alt_code('S'), -3);
    EXPECT_EQ(route_alt_code('A'), -2);
    EXPECT_EQ(route_alt_code('N'), 0);
    EXPECT_EQ(route_alt_code(0), 0);
    clear_table("ws/wsrouth.m");
    clear_table("ws/wsaltrh.m");
    wsrouth_row r{};
    field_set(r.assembly, "01OTHER");
    put_row("ws/wsrouth.m", r);
    wsrouth_row a{};
    field_set(a.assembly, "  ALTROUTE");
    put_row("ws/wsaltrh.m", a);
    char key[23];
    EXPECT_EQ(route_alt_auto(key, "V1SUPER               ", "", kAssembly), 'S');
    EXPECT_EQ(std::string(key), "V1SUPER               ");
    EXPECT_EQ(route_alt_auto(key, "", "01OTHER", kAssembly), 'M');
    EXPECT_EQ(route_alt_auto(key, "", "  ALTROUTE", kAssembly), 'A');
    EXPECT_EQ(route_alt_auto(key, "", "01MISSING", kAssembly), 'N');
    EXPECT_EQ(std::string(key), kAssembly);
    int is_route = -1;
    EXPECT_FALSE(route_header_find("  OTHER", &is_route));
}
