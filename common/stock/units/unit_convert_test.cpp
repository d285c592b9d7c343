// Converting quantities between units: general and product conversions,
// derived conversions, the decimals check, the screen for a missing
// conversion, the factors and quantities of alternative units and the
// log of missing conversions.
#include "common/stock/units/unit_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/testing/read_back.h"
#include "records/testing/without_clerk.h"
#include "tables/stock_unit_conversions.h"
#include "tables/units.h"

namespace {

using namespace common_test;
using read_back::count_of;

TempCompanyEnvironment* const company = temp_company();

// A stock key at the full 22 characters that own() gives the first part of its key: the two
// characters W1, then the product code padded with blanks. The log of missing conversions is
// expected to show only WIDGET out of it.
const char* const kStock = "W1WIDGET              ";

stunitd_row unit(const char* code, const char* decimals) {
    stunitd_row r{};
    field_set(r.unit_code, code);
    field_set(r.description, code);
    field_set(r.no_of_decs, decimals);
    return r;
}

// Two fields carry a method: the blank in method is the last character of the row's key, so it has
// to be a blank and not a NUL for the lookup by from, to and ' ' to find the row, while
// conv_method holds the operator '*', '/' or 'R'. The codes are padded to 6 characters for the
// same reason.
stunitc_row general(const char* from, const char* to, char method, double factor, double ftot = 0, double ttof = 0) {
    stunitc_row r{};
    field_pad(r.from_unit, 6, from);
    field_pad(r.to_unit, 6, to);
    r.method = ' ';
    r.conv_factor = factor;
    r.conv_method[0] = method;
    r.from_to_to_break = ftot;
    r.to_to_from_break = ttof;
    return r;
}

stunitp_row own(const char* from, const char* to, char method, double factor) {
    stunitp_row r{};
    char key[40];
    // The key is 22 + 6 + 6 = 34 characters and is laid over the start of the row, which relies on
    // the row beginning with the stock key, the from unit and the to unit in that order and
    // without gaps. The copy stops before the terminating NUL that snprintf adds.
    std::snprintf(key, sizeof key, "%-22.22s%-6.6s%-6.6s", kStock, from, to);
    std::memcpy(&r, key, 34);
    r.alt_group[0] = ' ';
    r.conv_operator[0] = method;
    r.factor = factor;
    return r;
}

// Converts qty from one unit to another in this process.
struct converted {
    int answer = 0;
    // Starts at -1, a value no conversion here gives, so that a test can see when unit_convert
    // left the result untouched, as for BOX to PAIR.
    double result = -1;
    stunitc_row conv{};
};
// Fills in only the unit codes of the two rows; names and decimals stay zero. An answer of -1
// means converted and 0 means refused or not found. A check other than 0 asks for the decimals
// check, which then still depends on STCHECKDEC.
converted convert(const char* from, const char* to, double qty, const char* stock_key = nullptr, int check = 0) {
    converted c;
    stunitd_row f{}, t{};
    field_set(f.unit_code, from);
    field_set(t.unit_code, to);
    c.answer = unit_convert(f, t, "0", "0", " ", qty, c.conv, stock_key, UNIT_CONV_QUIET, &c.result, check);
    return c;
}

// The system log with each run of blanks made one blank.
std::string system_log() {
    std::string out;
    for (char c : slurp(runlog_path()))
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

class UnitConvert : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stunitd.m", "st/stunitc.m", "st/stunitp.m"}) clear_table(t);
        for (const char* u : {"UNIT", "BOX", "DOZ", "PAIR"}) put_row("st/stunitd.m", unit(u, "0"));
        put_row("st/stunitd.m", unit("KG", "2"));
        put_row("st/stunitd.m", unit("A", "0"));
        put_row("st/stunitd.m", unit("B", "0"));
        put_row("st/stunitd.m", unit("C", "0"));
        // Each direction is a row of its own. BOX and UNIT have both, with the operator turned and
        // the breaks exchanged; PAIR, DOZ and KG have one direction only, and no row joins BOX
        // with PAIR or KG, which the tests of missing conversions rely on.
        put_row("st/stunitc.m", general("BOX", "UNIT", '*', 12, 1, 12));
        put_row("st/stunitc.m", general("UNIT", "BOX", '/', 12, 12, 1));
        put_row("st/stunitc.m", general("PAIR", "UNIT", 'R', 100));
        // A factor of 0 put straight into the table, to show that dividing by it gives 0 and not
        // an infinite quantity.
        put_row("st/stunitc.m", general("DOZ", "UNIT", '/', 0));
        put_row("st/stunitc.m", general("UNIT", "KG", '*', 0.333));
        set_key("STCHECKDEC", "N");
        set_key("STALTUNIT", nullptr);
        set_projects({"DA0514"});  // a missing conversion answers at once
        std::filesystem::remove(runlog_path());
    }
};

TEST_F(UnitConvert, GeneralConversionsByMethod) {
    const child_result r = in_process([] {
        struct step {
            const char* from;
            const char* to;
            double qty;
            int answer;
            double result;
        } steps[] = {
            {"BOX", "UNIT", 3, -1, 36},  // '*' 12
            {"UNIT", "BOX", 36, -1, 3},  // its reverse, '/' 12
            {"PAIR", "UNIT", 4, -1, 25}, // 'R' 100: the factor by the quantity
            {"PAIR", "UNIT", 0, -1, 0},  // 'R' of nothing is nothing
            {"DOZ", "UNIT", 5, -1, 0},   // '/' by a stored factor of 0
            {"KG", "KG", 2.5, -1, 2.5},  // the same unit
            {"BOX", "PAIR", 1, 0, -1},   // no conversion
        };
        for (const step& s : steps) {
            const converted c = convert(s.from, s.to, s.qty);
            EXPECT_EQ(c.answer, s.answer) << s.from << " " << s.to;
            EXPECT_DOUBLE_EQ(c.result, s.result) << s.from << " " << s.to;
        }
        EXPECT_EQ(convert("", "UNIT", 1).answer, 0);
        EXPECT_EQ(convert("BOX", "NONE", 1).answer, 0);
    },
                                    "ENTER\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP from_unit_blank"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP to_unit_noexist (\"NONE\")"), std::string::npos) << r.transcript;
}

TEST_F(UnitConvert, TheDecimalsCheck) {
    // One unit (no decimals) is 0.333 kg: 33.3 hundredths are not whole.
    for (const char* setting : {"Y", "W", "N", "X"}) {
        set_key("STCHECKDEC", setting);
        const child_result r = in_process(
            [] {
                convert("UNIT", "KG", 3, nullptr, 1);
                // Without the check the same conversion is made as it is.
                EXPECT_DOUBLE_EQ(convert("UNIT", "KG", 3, nullptr, 0).result, 0.999);
            },
            "F9\nF1\n");
        if (std::string(setting) == "N") {
            EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
            EXPECT_EQ(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
        } else if (std::string(setting) == "W") {
            // F9 on the choice converts.
            EXPECT_NE(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
            EXPECT_EQ(r.transcript.find("POPUP round_error"), std::string::npos) << r.transcript;
        } else {
            // 'Y', and any other value, refuses.
            EXPECT_NE(r.transcript.find("POPUP round_error (\"UNIT\")"), std::string::npos) << setting << r.transcript;
        }
    }
}

// A run without a user shows no pop-up and asks nothing: each refusal is
// written to its run log, and a conversion the clerk could have allowed
// under 'W' is refused as under 'Y'.
TEST_F(UnitConvert, ARunWithoutAUserLogsWhatItRefuses) {
    for (const char* setting : {"Y", "W"}) {
        set_key("STCHECKDEC", setting);
        const child_result r = in_process([] {
            const without_clerk nobody;
            static std::vector<std::string> lines;
            set_runlog_sink([](std::string_view line) { lines.emplace_back(line); });
            // Takes the sink away on every way out, including the early return of a failed
            // ASSERT_EQ in the loop; a sink left set would go on collecting the lines of later
            // tests.
            struct sink_given_back {
                ~sink_given_back() { set_runlog_sink(nullptr); }
            } sink_back;
            const struct {
                const char *from, *to, *logged;
            } cases[] = {
                {"", "UNIT", "The unit to convert from is blank"},
                {"UNIT", "", "The unit to convert to is blank"},
                {"NONE", "UNIT", "Unit NONE does not exist"},
                {"UNIT", "NONE", "Unit NONE does not exist"},
                {"UNIT", "KG", "A quantity of UNIT does not convert into whole units of the other unit's decimals"},
            };
            for (const auto& c : cases) {
                // Emptied for each case, so that a size of 1 proves one refusal writes exactly one
                // line.
                lines.clear();
                const converted got = convert(c.from, c.to, 3, nullptr, 1);
                EXPECT_EQ(got.answer, 0) << c.logged;
                ASSERT_EQ(lines.size(), 1u) << c.logged;
                EXPECT_EQ(lines[0], c.logged);
            }
            // What converts still converts, and says nothing.
            lines.clear();
            EXPECT_DOUBLE_EQ(convert("BOX", "UNIT", 2, nullptr, 1).result, 24);
            EXPECT_TRUE(lines.empty());
        });
        EXPECT_EQ(r.status, 0) << setting << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POP"), std::string::npos) << setting << "\n" << r.transcript;
    }
    set_key("STCHECKDEC", nullptr);
}

// Under 'W' F9 accepts the inexact quantity and F1 declines it. A declined conversion answers 0
// and sets the result to 0, unlike a missing one, which leaves the -1 of converted in place.
TEST_F(UnitConvert, TheDecimalsCheckInNumbers) {
    set_key("STCHECKDEC", "W");
    struct answered {
        const char* keys;
        int answer;
        long result;
    } cases[] = {{"F9\n", -1, 999}, {"F1\n", 0, 0}};
    for (const answered& a : cases) {
        const child_result r = in_process(
            [&] {
                const converted c = convert("UNIT", "KG", 3, nullptr, 1);
                EXPECT_EQ(c.answer, a.answer);
                // The 0.5 rounds before the cast cuts off: 0.999 * 1000 + 0.5 is 999.5 and becomes
                // 999, where a product a hair below 999 would otherwise become 998.
                EXPECT_EQ(static_cast<long>(c.result * 1000 + 0.5), a.result);
            },
            a.keys);
        EXPECT_EQ(r.status, 0) << a.keys << r.transcript;
    }
    // Whole steps pass without a question.
    set_key("STCHECKDEC", "Y");
    const child_result r = in_process([] {
        const converted c = convert("BOX", "UNIT", 3, nullptr, 1);
        EXPECT_EQ(c.answer, -1);
        EXPECT_EQ(c.result, 36);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POP"), std::string::npos) << r.transcript;
}

// The product's own rows count only with both DA0326 installed and STALTUNIT at YES. A to C has no
// row at all: it is derived from the product's A to B, '*' 10, and the general B to C, '*' 2, as
// '*' 20, so 3 A are 60 C.
TEST_F(UnitConvert, ProductConversionsAndTheirChains) {
    set_projects({"DA0326", "DA0514"});
    set_key("STALTUNIT", "YES");
    put_row("st/stunitp.m", own("A", "B", '*', 10));
    put_row("st/stunitc.m", general("B", "C", '*', 2, 4, 0));
    const child_result r = in_process(
        [] {
            setenv("DEBUG", "Y", 1);
            const converted direct = convert("A", "B", 3, kStock);
            EXPECT_EQ(direct.answer, -1);
            EXPECT_EQ(direct.result, 30);
            const converted derived = convert("A", "C", 3, kStock);
            EXPECT_EQ(derived.answer, -1);
            EXPECT_EQ(derived.result, 60);
            EXPECT_EQ(derived.conv.conv_method[0], '*');
            EXPECT_EQ(double(derived.conv.conv_factor), 20);
            // The general break of B carried back into A: 4 / 10 rounds
            // away at no decimals and becomes one step.
            EXPECT_EQ(double(derived.conv.from_to_to_break), 1);
            // Another product keeps only the general conversions.
            EXPECT_EQ(convert("A", "C", 3, "W1OTHER               ").answer, 0);
        },
        "ENTER\n");
    // Cleared before the first ASSERT, which could leave the test early and pass DEBUG on to later
    // tests.
    unsetenv("DEBUG");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("W1WIDGET              A     C      1 * 20.000000000"), std::string::npos)
        << r.transcript;
    // Without STALTUNIT the product's rows are not used.
    set_key("STALTUNIT", nullptr);
    const child_result off = in_process([] { EXPECT_EQ(convert("A", "B", 3, kStock).answer, 0); });
    EXPECT_EQ(off.status, 0) << off.transcript;
}

// The product row B to C sits in the middle with general rows before and after it. Dividing by 2
// and multiplying by 5 is multiplying by 2.5, expressed here as dividing by 0.4, so 4 A give 4 /
// 0.4 = 10 C; times 3 that is 30 PAIR.
TEST_F(UnitConvert, ChainsThroughGeneralConversionsOnEitherSide) {
    set_projects({"DA0326", "DA0514"});
    set_key("STALTUNIT", "YES");
    put_row("st/stunitp.m", own("B", "C", '*', 5));
    put_row("st/stunitc.m", general("A", "B", '/', 2));
    put_row("st/stunitc.m", general("C", "PAIR", '*', 3));
    const child_result r = in_process([] {
        // general A -> B then product B -> C: '/' 2 with '*' 5 turned
        // round gives '/' 0.4.
        const converted two = convert("A", "C", 4, kStock);
        EXPECT_EQ(two.answer, -1);
        EXPECT_EQ(two.conv.conv_method[0], '/');
        EXPECT_DOUBLE_EQ(double(two.conv.conv_factor), 0.4);
        EXPECT_DOUBLE_EQ(two.result, 10);
        // general A -> B, product B -> C, general C -> PAIR.
        const converted three = convert("A", "PAIR", 4, kStock);
        EXPECT_EQ(three.answer, -1);
        EXPECT_DOUBLE_EQ(three.result, 30);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(UnitConvert, FactorsOfAlternativeUnits) {
    const char units[5][7] = {"UNIT", "BOX", "", "PAIR", "NONE"};
    // Either direction of the box's row gives 12 units to the box.
    for (bool reverse_only : {false, true}) {
        clear_table("st/stunitc.m");
        put_row("st/stunitc.m", reverse_only ? general("BOX", "UNIT", '*', 12) : general("UNIT", "BOX", '/', 12));
        const child_result r = in_process([&] {
            // Starts as empty strings, so the untouched third entry can be told from an entry
            // filled with a zero factor. A filled entry is 20 characters wide with the decimals
            // asked for, 2 here.
            char results[5][22] = {};
            char second[22] = {};
            EXPECT_EQ(unit_conv_factor("UNIT", "BOX", kStock, units, results, "ORD1", second, 2), -1);
            EXPECT_EQ(std::string(results[0]), "1.00                ");
            EXPECT_EQ(std::string(results[1]), "12.00               ");
            EXPECT_EQ(std::string(results[2]), "");
            EXPECT_EQ(std::string(results[3]), "0.00                ");  // no conversion
            EXPECT_EQ(std::string(results[4]), "0.00                ");  // no unit record
            EXPECT_EQ(std::string(second), "12.00               ");
            // A base unit that is blank or has no record is refused as a whole with 0, whereas a
            // bad unit in the list only gets a factor of 0.00.
            EXPECT_EQ(unit_conv_factor("", nullptr, kStock, units, results, "ORD1", nullptr, 2), 0);
            EXPECT_EQ(unit_conv_factor("NONE", nullptr, kStock, units, results, "ORD1", nullptr, 2), 0);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
}

TEST_F(UnitConvert, MissingConversionsAreLoggedOncePerBaseAndUnit) {
    const child_result r = in_process([] {
        // Pairs already reported are remembered between calls, so the memory is emptied first;
        // otherwise a pair reported earlier would be missing from the log counted below.
        unit_conv_memory_reset();
        unit_block block{};
        const char* units[5] = {"UNIT", "BOX", "PAIR", "", "KG"};
        for (int i = 0; i < 5; ++i) field_set(block.units[i], units[i]);
        // Three identical calls, yet the log must name each missing pair once. The quantities come
        // back in the order of the units: 2 BOX are 24 UNIT, then 2 BOX.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(unit_conv_list("BOX", 2, 0, kStock, block, "ORD0001", 0), -1);
        EXPECT_EQ(block.quantities[0], 24);
        EXPECT_EQ(block.quantities[1], 2);
        EXPECT_EQ(block.quantities[2], 0);  // BOX to PAIR is missing
        EXPECT_EQ(block.quantities[4], 0);  // and BOX to KG
        // Another base unit reports again.
        EXPECT_EQ(unit_conv_list("UNIT", 2, 0, kStock, block, "ORD0001", 0), -1);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string log = system_log();
    EXPECT_EQ(count_of(log, "No conversion BOX to PAIR"), 1) << log;
    EXPECT_EQ(count_of(log, "No conversion BOX to KG"), 1) << log;
    EXPECT_EQ(count_of(log, "No conversion UNIT to PAIR"), 1) << log;
    // Two pairs missing from BOX and one from UNIT make three lines; UNIT to KG has a row and the
    // blank fourth unit is passed over.
    EXPECT_EQ(count_of(log, "Order ORD0001 Product WIDGET "), 3) << log;
}

TEST_F(UnitConvert, DistributionUnitsWithoutRecords) {
    const child_result r = in_process([] {
        unit_block block{};
        const char* units[5] = {"KG", "GHOST", "", "BOX", ""};
        for (int i = 0; i < 5; ++i) field_set(block.units[i], units[i]);
        field_set(block.decimals_override[3], "3");
        unit_conv_missing_log(block, 0, 0);
        // A code without a unit record is blanked in the caller's block, so its name survives only
        // in the log.
        EXPECT_STREQ(block.units[1], "      ");
        EXPECT_EQ(block.decimals[0], 2);
        EXPECT_EQ(block.decimals[3], 3);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(system_log().find("Distribution unit GHOST"), std::string::npos) << system_log();
}

// ---------------------------------------------------------------- the screen

class UnitConvScreen : public UnitConvert {
protected:
    void SetUp() override {
        UnitConvert::SetUp();
        // Has to follow the base SetUp, which installs DA0514: without that project a missing
        // conversion opens the screen instead of answering 0 at once.
        set_projects({});
    }
};

// Each group of keys fills a field with '=', moves on with TAB, tries to store with F9 and closes
// the pop-up with ENTER. The next group starts on the field that was refused, so a change in the
// order of fields or checks shifts the input after it. The last F1 gives up, which makes the
// answer 0.
TEST_F(UnitConvScreen, RefusesWhatCannotBeAConversion) {
    const child_result r = in_process(
        [] {
            const converted c = convert("BOX", "PAIR", 3);
            EXPECT_EQ(c.answer, 0);
        },
        "=0\nF9\nENTER\n"             // factor 0: back on the factor
        "=12\nTAB\n=X\nF9\nENTER\n"   // method X: back on the method
        "=*\nTAB\n=-1\nF9\nENTER\n"   // a negative from-to-to break
        "=0\nTAB\n=-2\nF9\nENTER\n"   // a negative to-to-from break
        "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    for (const char* shown : {"POPUP le_zero_factor", "POPUP invalid_method", "POPUP invalid_ftot_break",
                              "POPUP invalid_ttof_break", "FORM main (st/st_unit_conv)"})
        EXPECT_NE(r.transcript.find(shown), std::string::npos) << shown << "\n" << r.transcript;
    // Nothing stored.
    const int h = dbi_open("st/stunitc.m", 0, 0, 0);
    char key[16] = "BOX   PAIR   ";
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0), MISSING);
    dbi_close(h, 0);
}

// The cleared table is what brings up the screen, as SetUp has stored BOX to UNIT. The input is a
// factor of 12, '*' and the breaks 1 and 12; storing it also writes UNIT to BOX with '/' 12, which
// turns 24 UNIT into 2 BOX with no further keys.
TEST_F(UnitConvScreen, StoresTheConversionWithItsReverse) {
    clear_table("st/stunitc.m");
    const child_result r = in_process(
        [] {
            const converted c = convert("BOX", "UNIT", 3);
            EXPECT_EQ(c.answer, -1);
            EXPECT_EQ(c.result, 36);
            // Stored: the next conversion needs no screen.
            const converted again = convert("UNIT", "BOX", 24);
            EXPECT_EQ(again.answer, -1);
            EXPECT_EQ(again.result, 2);
        },
        "=12\nTAB\n=*\nTAB\n=1\nTAB\n=12\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("st/stunitc.m", 0, 0, 0);
    stunitc_row row{};
    char key[16] = "BOX   UNIT   ";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    EXPECT_EQ(row.conv_method[0], '*');
    EXPECT_EQ(double(row.conv_factor), 12);
    EXPECT_EQ(double(row.from_to_to_break), 1);
    EXPECT_EQ(double(row.to_to_from_break), 12);
    char reverse[16] = "UNIT  BOX    ";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, reverse, 1, 0, &row, sizeof row), 0);
    EXPECT_EQ(row.conv_method[0], '/');
    EXPECT_EQ(double(row.conv_factor), 12);
    EXPECT_EQ(double(row.from_to_to_break), 1);
    EXPECT_EQ(double(row.to_to_from_break), 12);
    dbi_close(h, 0);
}

// The TABs after the method pass over both breaks to reach write_to_file, where N is entered. 2
// BOX divided by 4 are 0.5 UNIT, given back although nothing is stored.
TEST_F(UnitConvScreen, ConvertsWithoutKeepingWhenAskedNotTo) {
    clear_table("st/stunitc.m");
    const child_result r = in_process(
        [] {
            const converted c = convert("BOX", "UNIT", 2);
            EXPECT_EQ(c.answer, -1);
            EXPECT_EQ(c.result, 0.5);
        },
        "=4\nTAB\n=/\nTAB\nTAB\nTAB\n=N\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("write_to_file = \"Y\""), std::string::npos) << r.transcript;  // the form's start
    const int h = dbi_open("st/stunitc.m", 0, 0, 0);
    // A failing read of the first row shows the table is still empty, so neither the conversion
    // nor its reverse was written.
    EXPECT_LT(dbi_read(h, DBI_FIRST, nullptr, 1, 0, nullptr, 0), 0);
    dbi_close(h, 0);
}

}  // namespace
