/*
 * Checks the sales-tax calls end to end against a throwaway company on disk, whose two
 * jurisdictions and two postcode rows are written through the same database layer that the table
 * readers use. SetUp builds that company afresh for each test and TearDown removes it, so the
 * tests share no rows. Orders are raw header and line buffers with values planted at byte offsets;
 * a successful calculation writes its results into the line, and the tests read them back at other
 * offsets. What could tie one test to the next is the library's open table handles, which have to
 * be given up before the folder goes.
 */
#include "platform/tax/tax.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/tax/tax_tables.h"

namespace {

class Tax : public ::testing::Test {
  protected:
    // The root and the company name go into the environment first, because the company is created
    // and opened under them. The rows can be written only after that, as buildpath resolves their
    // directory keys for the open company.
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vestra-tax-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        setenv("VESTRA_ROOT", root_.c_str(), 1);
        setenv("VESTRA_COMPANY", "acme", 1);
        ASSERT_EQ(db_company_create("acme", "Acme Ltd"), 0);
        ASSERT_EQ(db_company_open("acme"), 0);
        // Rates are percentages. IL167 adds 1 for the county and 2 for the city to the state's
        // 6.25, so 100.00 inside the city carries 6.25 and 3.00. IL031 has a city rate of 0, so
        // there the county's 1.75 stands alone.
        jurisdiction("IL167", "IL", "167", "0100", "Illinois", "Sangamon", "Springfield", 6.25, 1.0, 2.0);
        jurisdiction("IL031", "IL", "031", "", "Illinois", "Cook", "", 6.25, 1.75, 0.0);
        // One postcode has two rows, told apart by the extension: the blank one leads to IL167,
        // 9999 to IL031. The second has no city, which lets an address pass without naming one.
        geo("62701", "", "IL167", "Springfield");
        geo("62701", "9999", "IL031", "");
        syskey_set("COUNTRY", "US");
    }

    void TearDown() override {
        // The table handles live in process-wide variables and a handle that is not negative
        // counts as open. They are closed while the database layer is still up; otherwise the next
        // test would read through handles of a company that is gone.
        DisconnectTAXHandles();
        dbi_shutdown();
        // The company's schemas on a PostgreSQL server outlive its folder.
        pg_stores_drop_under(root_);
        // With an error code remove_all reports a failure instead of throwing, so a file still in
        // use cannot turn the clean-up into a test failure.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Gives a negative handle when the table cannot be opened; the callers assert on it and show
    // dbi_errmsg.
    static int open(const char* dirkey, const char* name) {
        char path[512];
        buildpath(path, dirkey, name);
        return dbi_open(path, 1, 0, 1);
    }

    // Returns void because the ASSERT macros leave a function with a plain return. A failed
    // assertion therefore ends only this helper: the test is marked as failed, but SetUp goes on
    // with its next line.
    static void jurisdiction(const char* geo_code, const char* state, const char* county, const char* city,
                             const char* sd, const char* cd, const char* td, double sr, double cr, double tr) {
        // Zeroed first, so the filler bytes and the tails of short texts are defined when the row
        // is written as one block.
        taxjur_row r{};
        field_set(r.geo_code, geo_code);
        field_set(r.state_code, state);
        field_set(r.county_code, county);
        field_set(r.city_code, city);
        field_set(r.state_desc, sd);
        field_set(r.county_desc, cd);
        field_set(r.city_desc, td);
        r.state_rate = sr;
        r.county_rate = cr;
        r.city_rate = tr;
        const int h = open("CEFILESDD", "taxjur.m");
        ASSERT_GE(h, 0) << dbi_errmsg();
        ASSERT_EQ(dbi_write(h, &r, sizeof r, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }

    static void geo(const char* postcode, const char* plus4, const char* geo_code, const char* city) {
        taxgeo_row r{};
        field_set(r.postcode, postcode);
        field_set(r.plus4, plus4);
        field_set(r.geo_code, geo_code);
        field_set(r.city, city);
        const int h = open("CEFILESDD", "taxgeo.m");
        ASSERT_GE(h, 0) << dbi_errmsg();
        ASSERT_EQ(dbi_write(h, &r, sizeof r, 0), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }

    // Inserts the key or replaces its value, whichever applies, so a company that is created with
    // a COUNTRY row and one without both end up with the given value.
    static void syskey_set(const char* name, const char* value) {
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        ASSERT_GE(h, 0) << dbi_errmsg();
        sysdir_rec row{};
        char key[13];
        // The stored key is blank-padded to 12, so "COUNTRY" is looked up with five blanks behind
        // it; the thirteenth byte is the terminator.
        std::snprintf(key, sizeof key, "%-12s", name);
        const bool found = dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
        field_set(row.key, name);
        field_set(row.value, value);
        if (found)
            ASSERT_EQ(dbi_rewrt(h, &row, sizeof row, 0), 0);
        else
            ASSERT_EQ(dbi_write(h, &row, sizeof row, 0), 0);
        dbi_close(h, 0);
    }

    // An order line of the given value; ship-to and ship-from in the rows.
    struct order {
        // All four buffers start as zeros, so a field that a test does not plant reads as empty or
        // 0.
        char header[TAX_HEADER_SIZE] = {};
        char header_x[TAX_HEADER_X_SIZE] = {};
        char line[TAX_LINE_SIZE] = {};
        char line_x[TAX_LINE_X_SIZE] = {};
        order(double value, const char* ship_to, char in_city, const char* ship_from = "") {
            // The order number is the first field of the line, copied without a terminator; it
            // comes back in the reason text of a line without a jurisdiction.
            std::memcpy(line, "ORD0000001", 10);
            line[16] = 'P';
            // Copied bytewise because offset 250 is not a multiple of 8: a double may not be
            // accessed there through a pointer. The method at reads the results back the same way.
            std::memcpy(line + 250, &value, sizeof value);
            field_set(header_x + 258, 12, ship_to);
            header_x[317] = in_city;
            field_set(line_x + 384, 12, ship_from);
            line_x[407] = 'Y';
        }
        double at(size_t offset) const {
            double d;
            std::memcpy(&d, line + offset, sizeof d);
            return d;
        }
    };

    std::string root_;
};

TEST_F(Tax, ALineInATaxedJurisdictionGetsItsTaxFields) {
    const struct {
        const char* ship_to;
        char in_city;
        const char* ship_from;
        char vat_ind;
        double value, vat, rate, vat2, rate2;
    } cases[] = {
        {"IL167", 'Y', "", 'N', 100.0, 6.25, 6.25, 3.00, 3.0},    // state, county and city
        {"IL167", 'N', "", 'N', 100.0, 6.25, 6.25, 1.00, 1.0},    // outside city limits
        {"", 'Y', "IL031", 'N', 200.0, 12.50, 6.25, 3.50, 1.75},  // no ship-to: the line's origin
        {"IL167", 'N', "", 'Y', 107.25, 6.25, 6.25, 1.00, 1.0},   // tax included in the value
        {"IL167", 'y', "", 'N', 33.33, 2.08, 6.25, 1.00, 3.0},    // rounded to the cent
    };
    for (const auto& c : cases) {
        order o(c.value, c.ship_to, c.in_city, c.ship_from);
        // 'Y' here means that the value at 250 already contains the tax, 'N' that the tax comes on
        // top.
        o.line[437] = c.vat_ind;
        tax_work work;
        // An assertion rather than an expectation: after a failed calculation the fields below
        // would only add noise, and the reason says what went wrong.
        ASSERT_EQ(CalculateOrderTax(o.header, o.header_x, o.line, o.line_x, &work, 2, "INV0042"), 1) << work.reason;
        EXPECT_DOUBLE_EQ(o.at(443), c.vat) << c.value;
        EXPECT_DOUBLE_EQ(o.at(451), c.rate) << c.value;
        EXPECT_DOUBLE_EQ(o.at(708), c.vat2) << c.value;
        EXPECT_DOUBLE_EQ(o.at(716), c.rate2) << c.value;
        EXPECT_DOUBLE_EQ(o.at(250), c.value);  // the value stays
        EXPECT_STREQ(work.state_code, "IL");
        EXPECT_STREQ(work.document, "INV0042");
        EXPECT_EQ(work.mode, 2);
        EXPECT_STREQ(work.reason, "");
    }
}

// Covers a ship-to that is not on file, neither place given, and an unknown origin reached because
// the ship-to is empty. The reason tells the three apart.
TEST_F(Tax, AnUnknownOrMissingJurisdictionFailsAndLeavesTheLine) {
    const struct {
        const char* ship_to;
        const char* ship_from;
        const char* reason;
    } cases[] = {
        {"XX999", "", "Tax jurisdiction XX999 is not on file"},
        {"", "", "No tax jurisdiction for the line of order ORD0000001"},
        {"", "NOWHERE", "Tax jurisdiction NOWHERE is not on file"},
    };
    for (const auto& c : cases) {
        order o(100.0, c.ship_to, 'Y', c.ship_from);
        // An old tax amount is planted so that a failure which zeroed the field would show up as a
        // difference in the comparison of the whole line.
        const double old_vat = 9.99;
        std::memcpy(o.line + 443, &old_vat, sizeof old_vat);
        char before[TAX_LINE_SIZE];
        std::memcpy(before, o.line, sizeof before);
        tax_work work;
        EXPECT_EQ(CalculateOrderTax(o.header, o.header_x, o.line, o.line_x, &work, 1, nullptr), 0);
        EXPECT_EQ(std::memcmp(before, o.line, sizeof before), 0);
        EXPECT_STREQ(work.reason, c.reason);
    }
    // Mode 1 passes no header: the line's own origin decides.
    order o(100.0, "", 'N', "IL167");
    // The order is built as outside the city, but that flag sits in the header extension, which is
    // not passed. The rate of 3.0 below is county 1.0 plus city 2.0, so without a header the
    // city's rate is charged. The work area may be null as well.
    EXPECT_EQ(CalculateOrderTax(nullptr, nullptr, o.line, o.line_x, nullptr, 1, nullptr), 1);
    EXPECT_DOUBLE_EQ(o.at(708), 3.0);
    // A comment line carries no tax and is not a failure.
    order comment(0.0, "", 'N');
    // The line names no jurisdiction at all and would fail as an ordinary line; the type 'C' alone
    // makes it succeed.
    comment.line[16] = 'C';
    EXPECT_EQ(CalculateOrderTax(nullptr, nullptr, comment.line, comment.line_x, nullptr, 1, nullptr), 1);
}

// The parts are split at the hyphen or, where the text has none, by the layout: "627019999" under
// 99999-9999 becomes 62701 and 9999. Twelve digits in a row fit no postcode and give 0.
TEST_F(Tax, PostcodePartsOfAnAddressLine) {
    const struct {
        const char* line;
        const char* layout;
        int result;
        const char *part1, *part2;
    } cases[] = {
        {"SPRINGFIELD IL 62701-1234", "", 1, "62701", "1234"},
        {"SPRINGFIELD IL 62701  ", "99999-9999", 1, "62701", ""},
        {"62701", "", 1, "62701", ""},
        {"IL 627019999", "99999-9999", 1, "62701", "9999"},
        {"LONDON SW1A-1AA", "XXXX-XXX", 1, "SW1A", "1AA"},
        {"", "", 0, "", ""},
        {"TOWN 123456789012", "", 0, "", ""},
    };
    for (const auto& c : cases) {
        // Both parts start with junk, so the empty strings expected on failure prove that the call
        // clears them itself.
        char p1[TAX_POSTCODE_PART] = "junk", p2[TAX_POSTCODE_PART] = "junk";
        EXPECT_EQ(SetPostCode(c.line, p1, p2, c.layout), c.result) << c.line;
        EXPECT_STREQ(p1, c.part1) << c.line;
        EXPECT_STREQ(p2, c.part2) << c.line;
    }
}

TEST_F(Tax, AnAddressIsValidByItsPostcodeAndCity) {
    const struct {
        const char *l2, *l3, *l4, *part1, *part2;
        int result;
        const char* geo;
    } cases[] = {
        {"1 Main St", "springfield", "IL", "62701", "", 1, "IL167"},
        {"1 Main St", "  Springfield  ", "IL", "62701", "1234", 1, "IL167"},  // extension not on file: whole postcode
        {"PO Box 1", "", "", "62701", "9999", 1, "IL031"},                     // its own row, no city asked
        {"1 Main St", "Chicago", "IL", "62701", "", 0, ""},                   // the city is not in the address
        {"1 Main St", "Springfield", "IL", "99999", "", 0, ""},               // postcode not on file
        {"1 Main St", "Springfield", "IL", "", "", 0, ""},
    };
    for (const auto& c : cases) {
        // Junk again: a refused address must leave an empty geo code, not the one of an earlier
        // call.
        char geo_code[TAX_GEO_CODE] = "junk";
        EXPECT_EQ(ValidAddress(c.l2, c.l3, c.l4, c.part1, c.part2, geo_code, -1, nullptr), c.result) << c.l3;
        EXPECT_STREQ(geo_code, c.geo) << c.l3;
    }
}

TEST_F(Tax, CountryIndicatorAndFormattedAddress) {
    // The customer extension table has to exist before the first lookup, since taxcust_country
    // remembers a missing table until the handles are closed. Its rows are 28 bytes, with the
    // customer in the first 10 as the key and the country at 22.
    char path[512];
    buildpath(path, "SLFILESDD", "slcustu.m");
    int h = dbi_open(path, 1, 0, 1);
    if (h < 0) {
        ASSERT_EQ(dbi_create(path, 0, 28, 0, 1, {{0, 10}}), 0) << dbi_errmsg();
        h = dbi_open(path, 1, 0, 1);
    }
    ASSERT_GE(h, 0);
    for (const auto& [customer, country] : {std::pair{"HOME01", "US"}, std::pair{"ABROAD01", "CA"},
                                            std::pair{"NONE01", ""}}) {
        char row[28] = {};
        field_set(row, 10, customer);
        field_set(row + 22, 4, country);
        ASSERT_EQ(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
    }
    dbi_close(h, 0);
    EXPECT_EQ(GetCountryInd("HOME01"), 1);
    EXPECT_EQ(GetCountryInd("ABROAD01"), 2);
    // A row with a blank country and no row at all give the same answer, 0 for unknown.
    EXPECT_EQ(GetCountryInd("NONE01"), 0);
    EXPECT_EQ(GetCountryInd("MISSING"), 0);

    char out[TAX_ADDRESS];
    EXPECT_EQ(TaxFormatAddress(1, "Acme", "1 Main St", "springfield ", " IL", "62701-1234", out), 1);
    EXPECT_STREQ(out, "SPRINGFIELD IL 62701-1234");
    EXPECT_EQ(TaxFormatAddress(0, "Acme", "1 Main St", "Springfield", "IL", "62701", out), 0);
    EXPECT_STREQ(out, "");
    // Two texts of 60 characters cannot fit the address buffer, so the result must be cut to leave
    // room for the terminator.
    const std::string longer(60, 'x');
    EXPECT_EQ(TaxFormatAddress(2, "", "", longer.c_str(), longer.c_str(), "", out), 1);
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(TAX_ADDRESS - 1));
}

// The code with a trailing blank finds the same row, as the key is trimmed and padded again before
// the read. An unknown code gives an empty text, not an error.
TEST_F(Tax, JurisdictionCodesAndDescriptions) {
    EXPECT_EQ(GetChgStateCode("IL167"), "IL");
    EXPECT_EQ(GetChgCountyCode("IL167"), "167");
    EXPECT_EQ(GetChgCityCode("IL167"), "0100");
    EXPECT_EQ(GetChgStateDesc("IL167"), "Illinois");
    EXPECT_EQ(GetChgCountyDesc("IL167 "), "Sangamon");
    EXPECT_EQ(GetChgCityDesc("IL167"), "Springfield");
    EXPECT_EQ(GetChgCityDesc("XX1"), "");
}

TEST_F(Tax, TheTableStatusOfTheCallerIsKept) {
    EXPECT_EQ(ConnectTAXHandles(), 1);
    // A status that a caller might be holding is planted, then three lookups that find nothing
    // run; none of their own statuses may show through in errcode.
    errcode = ENDFILE;
    order o(10.0, "XX", 'N');
    CalculateOrderTax(o.header, o.header_x, o.line, o.line_x, nullptr, 1, nullptr);
    GetCountryInd("MISSING");
    char geo_code[TAX_GEO_CODE];
    ValidAddress("", "", "", "00000", "", geo_code, -1, nullptr);
    EXPECT_EQ(errcode, ENDFILE);
    EXPECT_EQ(DisconnectTAXHandles(), 1);
    // Connected again on demand.
    order again(100.0, "IL167", 'N');
    EXPECT_EQ(CalculateOrderTax(again.header, again.header_x, again.line, again.line_x, nullptr, 2, "X"), 1);
}

}  // namespace
