/*
 * Runs the look-ups against a small set of rows and compares their answers, their buffers and the
 * screen transcript with what is expected. The suite's set-up puts the rows once, and the tests
 * after it only read them, so a changed row can upset several tests. Each test hands in_process a
 * lambda and, where clerk input is needed, a script of keys. The calls in the lambda consume that
 * script in order, so adding, dropping or moving a call means changing the script with it.
 */
#include "stock/code_lookups/code_lookups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "tables/calendar.h"
#include "tables/common_browses.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"
#include "tables/stock_code_lookups.h"
#include "tables/stock_packaging.h"
#include "tables/units.h"
#include "tables/vat.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Counts matches that may overlap, since each search resumes one character after the last hit:
// "aa" in "aaa" gives 2. A short text also counts inside longer ones, so "POPUP" takes in every
// "POPUP end_file".
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// An operation row: the assembly right-aligned in 22, then the sequence.
wsscrd_row operation(const char* assembly, const char* sequence) {
    wsscrd_row r{};
    // The width pads on the left and the precision cuts at 22, so "01ASSY" becomes 16 blanks and 6
    // characters. With the sequence "010" behind it this is the same 25 characters as "01ASSY010"
    // right-aligned in 25, the form in which pm_operation_check looks for it.
    char key[32];
    std::snprintf(key, sizeof key, "%22.22s", assembly);
    std::memcpy(r.assembly, key, sizeof r.assembly);
    field_set(r.sequence, sequence);
    return r;
}

// A period row of the financial calendar. The calendar goes into both calendar fields, and the
// description into the field named other, from where the calendar browse is expected to give it
// back.
cecaldr_row period(const char* calendar, const char* year, const char* number, const char* start,
                   const char* description) {
    cecaldr_row r{};
    field_pad(r.calendar, sizeof r.calendar, calendar);
    field_pad(r.year, sizeof r.year, year);
    field_pad(r.period, sizeof r.period, number);
    field_pad(r.calendar2, sizeof r.calendar2, calendar);
    field_pad(r.start_date, sizeof r.start_date, start);
    field_pad(r.other, sizeof r.other, description);
    return r;
}

// Fills a row by position instead of by field name: the code at byte 0 and the description at byte
// 11, the rest zero. It suits only row types laid out that way, and nothing checks the lengths: a
// code of more than 11 characters would be partly overwritten by the description.
template <class Row>
Row coded(const char* code, const char* description) {
    Row r{};
    std::memcpy(&r, code, std::strlen(code));
    std::memcpy(reinterpret_cast<char*>(&r) + 11, description, std::strlen(description));
    return r;
}

// The warehouse must have at least two characters, as exactly two are copied without a look at the
// length. Warehouse and product together make the stock key that the item look-ups use: "01" and
// "SHIRT" are found as "01SHIRT".
stock_row item(const char* warehouse, const char* product, const char* alpha, const char* description) {
    stock_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, product);
    field_set(r.alpha_code, alpha);
    field_set(r.description, description);
    return r;
}

class CodeLookups : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        put_row("ws/wsscrd.m", operation("01ASSY", "010"));
        put_row("ws/wsscrd.m", operation("01ASSY", "020"));
        // An operation of a second assembly, there to show whether a browse limited to 01ASSY
        // really leaves other assemblies out.
        put_row("ws/wsscrd.m", operation("01OTHER", "010"));
        // CAL1 has two periods, so that a browse listing period rows would show it twice. CAL2 is
        // left out between CAL1 and CAL3, so that a search for it lands on a row of another
        // calendar.
        put_row("ce/cecaldr.m", period("CAL1", "2024", "01", "20240101", "Trading year"));
        put_row("ce/cecaldr.m", period("CAL1", "2024", "02", "20240201", "Trading year"));
        put_row("ce/cecaldr.m", period("CAL3", "2024", "01", "20240406", "Tax year"));
        wpacty_row activity = coded<wpacty_row>("PACK", "Packing");
        activity.rate = 12.5;
        put_row("wp/wpacty.m", activity);
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        field_set(vat.description, "Standard rate");
        put_row("ce/cevat.m", vat);
        put_row("ce/cecntry.m", coded<cecntry_row>("GB", "United Kingdom"));
        // Filled by field name, since this row also carries a dimension type, which the positional
        // helper has no argument for.
        wpdim_row dimension{};
        field_set(dimension.dimension, "LEN");
        field_set(dimension.dimension_type, "L");
        field_set(dimension.description, "Length");
        put_row("wp/wpdim.m", dimension);
        put_row("wp/wpmat.m", coded<wpmat_row>("CARD", "Cardboard"));
        put_row("wp/wppack.m", coded<wppack_row>("CRATE", "Crate"));
        put_row("wp/wpshead.m", coded<wpshead_row>("PALLET", "Pallet of boxes"));
        stunitd_row unit{};
        field_set(unit.unit_code, "EA");
        field_set(unit.description, "Each");
        field_set(unit.no_of_decs, "0");
        put_row("st/stunitd.m", unit);
        field_set(unit.unit_code, "KG");
        field_set(unit.description, "Kilogram");
        field_set(unit.no_of_decs, "3");
        put_row("st/stunitd.m", unit);
        stkwh_row warehouse{};
        field_set(warehouse.warehouse, "01");
        field_set(warehouse.description, "Main warehouse");
        put_row("st/stkwh.m", warehouse);
        put_row("st/stock.m", item("01", "SHIRT", "SHIRTS", "Shirt"));
        // SOCK is held in warehouse 02 alone and SHIRT in 01 alone. The product check therefore
        // has to find a product whatever its warehouse, while the item check must refuse
        // "02SHIRT", although both its parts exist.
        put_row("st/stock.m", item("02", "SOCK", "SOCKS", "Sock"));
        slcust_row customer{};
        field_set(customer.customer, "C001");
        field_set(customer.name, "Smith and Sons");
        put_row("sl/slcust.m", customer);
        plsupp_row supplier{};
        field_set(supplier.supplier, "S001");
        field_set(supplier.name, "Jones Supplies");
        put_row("pl/plsupp.m", supplier);
        wsrouth_row route{};
        field_set(route.assembly, "01ASSY");
        field_set(route.alpha, "ASSY");
        field_set(route.name, "Assembled shirt");
        put_row("ws/wsrouth.m", route);
        opserv_row service{};
        field_set(service.service, "FIT");
        field_set(service.description, "Fitting");
        put_row("op/opserv.m", service);
        scsupp_row subcontractor{};
        field_set(subcontractor.supplier, "SC01");
        field_set(subcontractor.name, "Stitchers Ltd");
        put_row("sc/scsupp.m", subcontractor);
    }
};

using check_fn = int (*)(const char*, const char*);

// A default argument is not part of a function's type, so pm_unit_check with its three parameters
// cannot be stored as a check_fn. This wrapper has the two-parameter type and leaves decimals
// null.
int unit_check(const char* directory, const char* code) { return pm_unit_check(directory, code); }

TEST_F(CodeLookups, ChecksAnswerMinusOneForValidAndOneForInvalid) {
    struct Case {
        const char* member;
        check_fn check;
        const char* directory;
        const char* code;
        int expected;
    };
    // Most members get a code that exists, one that does not and a blank one. Near misses such as
    // "PAC" for PACK or "CARDS" for CARD show that the whole width is compared, not a prefix. The
    // country case in "nowhere" can be valid only if a blank code is answered before the table is
    // opened, and the units in "st " and "st/" cover the forms of directory.
    const Case cases[] = {
        {"operation", pm_operation_check, "ws", "01ASSY010", -1},
        {"operation", pm_operation_check, "ws", "01ASSY030", 1},
        {"operation", pm_operation_check, "ws", "", 1},
        {"calendar", pm_calendar_check, "ce", "CAL1", -1},
        {"calendar", pm_calendar_check, "ce", "CAL2", 1},  // CAL3 follows it
        {"calendar", pm_calendar_check, "ce", "CAL9", 1},  // past the last: "end_file"
        {"calendar", pm_calendar_check, "ce", "", 1},
        {"activity", pm_activity_check, "wp", "PACK", -1},
        {"activity", pm_activity_check, "wp", "PAC", 1},
        {"activity", pm_activity_check, "wp", "  ", 1},
        {"tax", pm_tax_check, "ce", "S", -1},
        {"tax", pm_tax_check, "ce", "Z", 1},
        {"tax", pm_tax_check, "ce", "", 1},
        {"country", pm_country_check, "ce", "GB", -1},
        {"country", pm_country_check, "ce", "FR", 1},
        {"country", pm_country_check, "ce", "", -1},
        {"country", pm_country_check, "nowhere", " ", -1},
        {"dimension", pm_dimension_check, "wp", "LEN", -1},
        {"dimension", pm_dimension_check, "wp", "WID", 1},
        {"dimension", pm_dimension_check, "wp", "", 1},
        {"material", pm_material_check, "wp", "CARD", -1},
        {"material", pm_material_check, "wp", "CARDS", 1},
        {"material", pm_material_check, "wp", "", 1},
        {"pack", pm_pack_check, "wp", "CRATE", -1},
        {"pack", pm_pack_check, "wp", "BOX", 1},
        {"pack", pm_pack_check, "wp", "", 1},
        {"unit", unit_check, "st", "EA", -1},
        {"unit", unit_check, "st ", "KG", -1},
        {"unit", unit_check, "st/", "KG", -1},
        {"unit", unit_check, "st", "E", 1},
        {"unit", unit_check, "st", "", 1},
        {"warehouse", pm_warehouse_check, "st", "01", -1},
        {"warehouse", pm_warehouse_check, "st", "09", 1},
        {"warehouse", pm_warehouse_check, "st", "", 1},
        {"item", pm_item_check, "st", "01SHIRT", -1},
        {"item", pm_item_check, "st", "02SHIRT", 1},
        {"item", pm_item_check, "st", "", 1},
        {"product", pm_product_check, "st", "SOCK", -1},  // held in warehouse 02 only
        {"product", pm_product_check, "st", "SHIRT", -1},
        {"product", pm_product_check, "st", "SHIR", 1},
        {"product", pm_product_check, "st", "ZZZ", 1},  // past the last: "end_file"
        {"product", pm_product_check, "st", "", 1},
        {"structure", pm_structure_check, "wp", "PALLET", -1},
        {"structure", pm_structure_check, "wp", "PALLETS", 1},
        {"structure", pm_structure_check, "wp", "", 1},
        {"customer", pm_customer_check, "sl", "C001", -1},
        {"customer", pm_customer_check, "sl", "C002", 1},
        {"customer", pm_customer_check, "sl", "", 1},
        {"supplier", pm_supplier_check, "pl", "S001", -1},
        {"supplier", pm_supplier_check, "pl", "S0", 1},
        {"supplier", pm_supplier_check, "pl", "", 1},
        {"assembly", pm_assembly_check, "ws", "01ASSY", -1},
        {"assembly", pm_assembly_check, "ws", "01OTHER", 1},
        {"assembly", pm_assembly_check, "ws", "", 1},
        {"service", pm_service_check, "op", "FIT", -1},
        {"service", pm_service_check, "op", "FITTING", 1},
        {"service", pm_service_check, "op", "", 1},
        {"sc_supplier", pm_sc_supplier_check, "sc", "SC01", -1},
        {"sc_supplier", pm_sc_supplier_check, "sc", "SC02", 1},
        {"sc_supplier", pm_sc_supplier_check, "sc", "", 1},
    };
    // The two ENTER keys answer the two "end_file" pop-ups, from calendar CAL9 and product ZZZ. A
    // new case that runs past the end of its table needs one more ENTER here and higher counts
    // below.
    const child_result run = in_process(
        [&] {
            for (const Case& c : cases)
                EXPECT_EQ(c.check(c.directory, c.code), c.expected) << c.member << " '" << c.code << "'";
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    // The two counts work as a pair: two "end_file" pop-ups and two pop-ups in total mean that no
    // other check showed one. A code that is merely not found, or blank, has to be refused
    // silently.
    EXPECT_EQ(count_of(run.transcript, "POPUP end_file"), 2) << run.transcript;
    EXPECT_EQ(count_of(run.transcript, "POPUP"), 2) << run.transcript;
}

TEST_F(CodeLookups, UnitCheckGivesTheDecimalsOfAValidUnit) {
    const child_result run = in_process([] {
        // -7 is no possible number of decimals, so it shows whether the check wrote to the
        // variable. KG, stored with the text "3", must replace it with 3, while the unknown LB
        // must leave it alone.
        int decimals = -7;
        EXPECT_EQ(pm_unit_check("st", "KG", &decimals), -1);
        EXPECT_EQ(decimals, 3);
        decimals = -7;
        EXPECT_EQ(pm_unit_check("st", "LB", &decimals), 1);
        EXPECT_EQ(decimals, -7);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

TEST_F(CodeLookups, BrowseGivesBackTheChosenRowAndF1LeavesTheBuffers) {
    // The script is shared out over the five browses: DOWN and F9 take the second unit, F1 leaves
    // the second unit browse, and one F9 each takes the first row shown for activity, service and
    // customer.
    const child_result run = in_process(
        [] {
            // The buffers here are exactly one byte larger than the member's widths, 6 and 11 for
            // units, so there is room for the longest text and its NUL and nothing more.
            char code[7] = "";
            char description[12] = "";
            EXPECT_EQ(pm_unit_browse("st", code, description), -1);
            EXPECT_STREQ(code, "KG");
            EXPECT_STREQ(description, "Kilogram");
            // The code still holds "KG" from the call before, so this browse starts there. Left
            // with F1, it must answer 0 and keep both texts.
            EXPECT_EQ(pm_unit_browse("st", code, description), 0);
            EXPECT_STREQ(code, "KG");
            EXPECT_STREQ(description, "Kilogram");

            char activity[11] = "";
            char activity_desc[31] = "";
            double rate = 0;
            EXPECT_EQ(pm_activity_browse("wp", activity, activity_desc, &rate), -1);
            EXPECT_STREQ(activity, "PACK");
            EXPECT_STREQ(activity_desc, "Packing");
            EXPECT_DOUBLE_EQ(rate, 12.5);

            // The browse starts from "F", which is no service itself; the first row from there on
            // is FIT, and F9 takes it.
            char service[22] = "F";
            EXPECT_EQ(pm_service_browse("op", service), -1);
            EXPECT_STREQ(service, "FIT");

            char customer[9] = "";
            char name[33] = "";
            EXPECT_EQ(pm_customer_browse("sl", customer, name), -1);
            EXPECT_STREQ(customer, "C001");
            EXPECT_STREQ(name, "Smith and Sons");
        },
        "DOWN\nF9\nF1\nF9\nF9\nF9\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("BROWSE \"Units of measure\""), std::string::npos) << run.transcript;
}

TEST_F(CodeLookups, OperationBrowseKeepsToTheAssemblyAndGivesTheSequence) {
    const child_result run = in_process(
        [] {
            // The same buffer carries the assembly's stock key in and only the sequence out:
            // "01ASSY" is replaced by "020", the second of its operations, reached with DOWN. A
            // caller that still needs the assembly must keep its own copy.
            char code[26] = "01ASSY";
            EXPECT_EQ(pm_operation_browse("ws", code), -1);
            EXPECT_STREQ(code, "020");
            // A blank code lifts the limit to one assembly. Leaving with F1 keeps it blank, while
            // the transcript still records the rows shown.
            char all[26] = "";
            EXPECT_EQ(pm_operation_browse("ws", all), 0);
            EXPECT_STREQ(all, "");
        },
        "DOWN\nF9\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    const size_t first = run.transcript.find("BROWSE \"Operations\"");
    // Where the first heading is missing, first + 1 wraps round to 0 and this search fails as
    // well, so the one assertion covers both headings. It must stop the test, because substr from
    // npos throws.
    const size_t second = run.transcript.find("BROWSE \"Operations\"", first + 1);
    ASSERT_NE(second, std::string::npos) << run.transcript;
    // The assembly's browse shows its two operations only; the browse of
    // every assembly shows the third as well.
    const std::string limited = run.transcript.substr(0, second);
    EXPECT_EQ(count_of(limited, "01OTHER"), 0) << limited;
    EXPECT_EQ(count_of(limited, "01ASSY        010"), 1) << limited;
    EXPECT_NE(limited.find("01ASSY        020"), std::string::npos) << limited;
    EXPECT_EQ(count_of(run.transcript.substr(second), "01OTHER"), 1) << run.transcript;
}

TEST_F(CodeLookups, CalendarBrowseShowsEachCalendarOnce) {
    // A single DOWN has to reach CAL3. Were each period a row of the browse, DOWN would stop at
    // CAL1's second period and F9 would give back CAL1.
    const child_result run = in_process(
        [] {
            char code[11] = "";
            char description[21] = "";
            EXPECT_EQ(pm_calendar_browse("ce", code, description), -1);
            EXPECT_STREQ(code, "CAL3");
            EXPECT_STREQ(description, "Tax year");
        },
        "DOWN\nF9\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(count_of(run.transcript, "Trading year"), 1) << run.transcript;
}

TEST_F(CodeLookups, ItemBrowseByAlphaGivesTheStockKey) {
    // DOWN and ENTER pick the alpha order in the choice shown first, F9 takes the row, and the
    // last F1 leaves the choice of the second call, so that no browse follows it.
    const child_result run = in_process(
        [] {
            // As an alpha key "SO" lies between SHIRTS and SOCKS, so the browse opens on SOCKS and
            // returns its stock key, "02SOCK". In stock key order "SO" would sort after both rows,
            // whose keys begin with digits.
            char code[23] = "SO";
            char description[22] = "";
            EXPECT_EQ(pm_item_browse("st", code, description), -1);
            EXPECT_STREQ(code, "02SOCK");
            EXPECT_STREQ(description, "Sock");
            char left[23] = "01SHIRT";
            EXPECT_EQ(pm_item_browse("st", left, description), 0);  // the choice left with F1
            EXPECT_STREQ(left, "01SHIRT");
        },
        "DOWN\nENTER\nF9\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("CHOOSE"), std::string::npos) << run.transcript;
}

}  // namespace
