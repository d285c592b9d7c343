// Bill and route alternatives on a temporary company: the dated
// cross-reference that supersedes a bill on a day, inactive rows, the
// codes and the route choice without a screen.
#include "common/screens/testing/same_process.h"
#include "common/works_orders/alternatives/bom_route_alternatives.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/works_orders/alternatives/alternative_screens.h"
#include "common/works_orders/alternatives/alternative_services.h"
#include "platform/db/dbi.h"
#include "tables/bundle_structures.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "tables/works_bills.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;

// The call is made once, before the first test. Rows put by one test would be met by the next, so
// each test begins by clearing the tables it fills.
TempCompanyEnvironment* const company = temp_company();

// Warehouse 01 and product ASSY, blank-padded to exactly 22 characters; the copies below take 22
// bytes and rely on that padding.
const char* const kAssembly = "01ASSY                ";

// Puts a cross-reference of kAssembly together with the alternative's header, because
// bom_alt_lookup passes by a row whose header is missing. A start of 999999 makes the row undated;
// an end of 0 leaves it open.
void put_xref(const char* name, long start, long end, const char* active = "Y") {
    bmaltx_row x{};
    char alt[23];
    // Variant V1 and the name padded to 20 fill the 22 characters and the NUL: WINTER becomes
    // V1WINTER and 14 blanks.
    std::snprintf(alt, sizeof alt, "V1%-20.20s", name);
    std::memcpy(x.assembly, kAssembly, 22);
    std::memcpy(x.alternative, alt, 22);
    std::memcpy(x.assembly_2, kAssembly, 22);
    char day[24];
    // Six digits with leading zeros, so that days compare as text in the same order as they do as
    // numbers.
    std::snprintf(day, sizeof day, "%06ld", start);
    std::memcpy(x.start_day, day, 6);
    if (end > 0) {
        std::snprintf(day, sizeof day, "%06ld", end);
        std::memcpy(x.end_day, day, 6);
    } else {
        std::memset(x.end_day, ' ', 6);
    }
    field_set(x.active, active);
    // The same default route goes into every row put here; the count of route users in
    // ServicesOfTheMaintenance rests on it.
    std::memcpy(x.default_route, "01ROUTE               ", 22);
    put_row("bm/bmaltx.m", x);
    bmassh_row h{};
    field_set(h.assembly, alt);
    put_row("bm/bmalth.m", h);
}

// Gives the name of the superseding alternative without its two variant characters and trailing
// blanks, or "none", so that the expectations can compare plain words.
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
    // Undated: its start lies after any day asked for here, so it must not turn up in the answers
    // below.
    put_xref("CHOICE", 999999, 0);
    EXPECT_EQ(found_on(daynum(2026, 4, 15)), "SPRING");
    // Both ends of a period count: 1 April already finds SPRING, and 31 March still finds WINTER.
    EXPECT_EQ(found_on(apr1), "SPRING");
    EXPECT_EQ(found_on(mar31), "WINTER");
    EXPECT_EQ(found_on(jan1 - 1), "none");
    // Day 0 leaves the dates aside and takes the first active row in start order, which is WINTER
    // from 1 January.
    EXPECT_EQ(found_on(0), "WINTER");
}

TEST(BomAlternatives, AnInactiveCrossReferenceIsNeverChosen) {
    clear_table("bm/bmaltx.m");
    clear_table("bm/bmalth.m");
    put_xref("OFF", daynum(2026, 1, 1), 0, "N");
    EXPECT_EQ(found_on(daynum(2026, 2, 1)), "none");
    // Day 0 drops the test of the dates but not that of the active flag.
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
    // The two leading blanks are the empty warehouse part, which sends the search to the
    // alternatives alone.
    field_set(a.assembly, "  ALTROUTE");
    put_row("ws/wsaltrh.m", a);
    char key[23];
    // A superseding key that is not blank wins before the given key is looked at.
    EXPECT_EQ(route_alt_auto(key, "V1SUPER               ", "", kAssembly), 'S');
    EXPECT_EQ(std::string(key), "V1SUPER               ");
    EXPECT_EQ(route_alt_auto(key, "", "01OTHER", kAssembly), 'M');
    EXPECT_EQ(route_alt_auto(key, "", "  ALTROUTE", kAssembly), 'A');
    // A given key found in neither table falls back to the finished product, and key receives that
    // product's key.
    EXPECT_EQ(route_alt_auto(key, "", "01MISSING", kAssembly), 'N');
    EXPECT_EQ(std::string(key), kAssembly);
    int is_route = -1;
    // The route table holds 01OTHER, but a key with a blank warehouse is looked for only among the
    // alternatives, where ALTROUTE is the one row.
    EXPECT_FALSE(route_header_find("  OTHER", &is_route));
}

// The choice screen: nothing typed takes the product's own bill; an
// undated alternative can be chosen; a dated one is refused, as are a
// master and an alternative typed together.
TEST(BomAlternatives, TheChoiceScreen) {
    clear_table("bm/bmaltx.m");
    clear_table("bm/bmalth.m");
    clear_table("bm/bmassh.m");
    put_xref("WINTER", daynum(2026, 1, 1), daynum(2026, 3, 31));
    put_xref("CHOICE", 999999, 0);
    bmassh_row master{};
    field_set(master.assembly, "01OTHER");
    put_row("bm/bmassh.m", master);
    // One run of the screen: the keys typed, the answer and key expected, and the pop-up that must
    // appear in the transcript, null when none is checked.
    struct screen_case {
        const char* what;
        const char* script;
        int result;
        const char* key;
        const char* popup;
    };
    // The first two fields are the master's warehouse and product, the next two the alternative's
    // name and variant; hence two TABs before CHOICE. After a refusal the script goes on with TAB
    // and leaves by F1, which gives 0.
    const screen_case cases[] = {
        {"nothing typed", "F9\n", 'N', kAssembly, nullptr},
        {"an undated alternative", "TAB\nTAB\n=CHOICE\nTAB\n=V1\nF9\n", 'A', "V1CHOICE              ", nullptr},
        {"a master", "=01\nTAB\n=OTHER\nF9\n", 'M', "01OTHER               ", nullptr},
        {"a dated alternative", "TAB\nTAB\n=WINTER\nTAB\n=V1\nF9\nTAB\nF1\n", 0, "", "POPUP super_not_allowed"},
        {"both", "=01\nTAB\n=OTHER\nTAB\n=CHOICE\nTAB\n=V1\nF9\nTAB\nF1\n", 0, "", "POPUP not_both"},
        {"its own bill as master", "=01\nTAB\n=ASSY\nF9\nTAB\nF1\n", 0, "", "POPUP same_alt_assembly"},
    };
    for (const screen_case& c : cases) {
        SCOPED_TRACE(c.what);
        const int expected = c.result;
        const std::string key = c.key;
        const child_result r = in_process([expected, key] {
            char out[23] = "";
            int assembly = -1;
            bmassh_row header{};
            bmaltx_row xref{};
            EXPECT_EQ(bom_alt_maint(kAssembly, out, &assembly, &header, &xref, "", 1), expected);
            // With result 0 nothing was chosen, so the key is not compared.
            if (expected) {
                EXPECT_EQ(std::string(out), key);
            }
            // The flag tells which header table the choice belongs to: 0 for an alternative, 1 for
            // the own bill or a master.
            if (expected == 'A') {
                EXPECT_EQ(assembly, 0);
            }
            if (expected == 'N' || expected == 'M') {
                EXPECT_EQ(assembly, 1);
            }
        }, c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        }
    }
}

// The services of the maintenance of alternatives: the n-th undated
// alternative, the bills whose default route is a route, the where-used
// table and the deletion of an alternative bill with its lines.
TEST(BomAlternatives, ServicesOfTheMaintenance) {
    clear_table("bm/bmaltx.m");
    clear_table("bm/bmalth.m");
    clear_table("bm/bmaltd.m");
    clear_table("bm/bmassd.m");
    put_xref("FIRST", 999999, 0);
    put_xref("SECOND", 999999, 0);
    put_xref("DATED", daynum(2026, 1, 1), 0);
    bmassd_row l{};
    std::memcpy(l.parent_key, "V1FIRST               ", 22);
    std::memcpy(l.position, "001", 3);
    l.alternative = '0';
    std::memcpy(l.expiry_day, "999999", 6);
    std::memcpy(l.comp_warehouse, "01", 2);
    field_set(l.comp_product, "C1");
    field_set(l.comp_type, "P");
    put_row("bm/bmaltd.m", l);
    // The same row is used again with another parent and component, so the two bill tables hold
    // one line each, C1 under the alternative and C2 under the assembly.
    std::memcpy(l.parent_key, kAssembly, 22);
    field_set(l.comp_product, "C2");
    put_row("bm/bmassd.m", l);
    EXPECT_EQ(in_process([] {
                  bmaltx_row x{};
                  bmassh_row h{};
                  // The count starts at 1 and passes over dated rows: SECOND is number 2, and
                  // DATED does not become number 3.
                  ASSERT_TRUE(bom_alt_nth(kAssembly, 2, &x, &h));
                  EXPECT_EQ(rtrim(field_text(x.alternative + 2, 20)), "SECOND");
                  EXPECT_FALSE(bom_alt_nth(kAssembly, 3, &x, &h));
                  // Dated and undated rows both count here: FIRST, SECOND and DATED share the
                  // default route.
                  EXPECT_EQ(bom_alt_route_users("01ROUTE"), 3);
                  EXPECT_EQ(bom_alt_route_users("01OTHER"), 0);
                  int table = -1;
                  ASSERT_GE(bom_where_used_table(&table, 1), 0);
                  std::vector<std::string> rows;
                  char row[84];
                  while (dbi_read(table, DBI_NEXT, nullptr, 1, 0, row, sizeof row) >= 0)
                      rows.push_back(std::string(row, 1) + std::string(rtrim(std::string_view(row + 34, 22))));
                  // The first character tells the source, A for the alternative's line and M for
                  // the assembly's own; the component key follows from offset 34.
                  EXPECT_EQ(rows, (std::vector<std::string>{"A01C1", "M01C2"}));
                  bom_where_used_table(&table, 0);
                  const int headers = dbi_open("bm/bmalth.m", 1, 0, 1);
                  const int lines = dbi_open("bm/bmaltd.m", 1, 0, 1);
                  // The deletion answers -1 for the alternative that was there and 0 for one that
                  // does not exist.
                  EXPECT_EQ(bom_alt_delete(headers, lines, -1, "V1FIRST"), -1);
                  EXPECT_EQ(bom_alt_delete(headers, lines, -1, "V1NONE"), 0);
              }, "", "t1", false).status,
              0);
    // Read again outside the child run: the table held only FIRST's line, so a failing first read
    // shows that the line went with its header.
    bmassd_row any{};
    const dbi_handle t(dbi_open("bm/bmaltd.m", 0, 0, 0));
    EXPECT_LT(dbi_read(t.get(), DBI_FIRST, nullptr, 1, 0, &any, sizeof any), 0);
}
