/*
 * Exercises the bin functions as the screens use them. A Bins test typically puts rows and
 * settings into a temporary company, runs a function through in_process with a script of keys,
 * then checks the transcript and reads the tables again. In a script a line such as F9 is a key,
 * and a line starting with = types text. Settings have to be written before the run, because
 * load_settings picks them up inside it. The BinFormat tests call the text functions directly and
 * need no table.
 */
#include "common/stock/bins/bins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/spool.h"
#include "records/services/narrative_codes.h"
#include "tables/ou_feed.h"
#include "tables/stock_bins.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* BINS = "st/stkbin.m";
constexpr const char* ZONES = "st/stkbinx1.m";
constexpr const char* INTERFACE = "ou/oupwhb.m";

// The priority is right aligned in four characters, as bin_set_status writes it: "12" becomes two
// blanks and 12, and none becomes four blanks. Fields not set here stay zero.
stkbin_row bin_row(const char* warehouse, const char* bin, char status, const char* priority = "") {
    stkbin_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.bin_number, bin);
    r.status = status;
    std::snprintf(r.priority, sizeof r.priority, "%4.4s", priority);
    field_set(r.description, std::string("Bin ") + bin);
    return r;
}

// Reads a row of the table at path by its key; false when missing.
template <class Row>
bool read_row(const char* path, const std::string& key, Row& row) {
    // The key must come padded to its full width, since the read is by equality. Row may also be a
    // raw array: with char[64] its size gives the length of a zone row.
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return false;
    char k[128] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    const bool found = dbi_read(h, DBI_EQUAL, k, 1, 0, &row, sizeof row) >= 0;
    dbi_close(h, 0);
    return found;
}

bool read_bin(const char* warehouse, const char* bin, stkbin_row& row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-2.2s%-10.10s", warehouse, bin);
    return read_row(BINS, key, row);
}

void load_settings() {
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
}

int open_bins() {
    const int h = dbi_open(BINS, 1, 0, 1);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so does not
    // compile in a function that returns int.
    EXPECT_GE(h, 0);
    return h;
}

class Bins : public ::testing::Test {
protected:
    // Tests set what differs after this has run. The narrative codes in ce/cenacode.m are not
    // cleared, so a zone put there by one test can still be on file in the next.
    void SetUp() override {
        clear_table(BINS);
        clear_table(ZONES);
        clear_table(INTERFACE);
        set_projects({});
        set_key("STBINCTRL", "NONE");
        set_key("STBINFMT", "");
        set_key("STBINCHAR", "");
        set_key("OU_INSTAL", "NO");
    }
};

// ---------------------------------------------------------------- format

TEST(BinFormat, CheckLetterWeighsEachCharacterByItsPosition) {
    // Position times code, summed: AB1 gives 65 + 132 + 147 = 344, and 344 modulo 26 is 6, a G.
    // A12 gives 313, remainder 1, B; A1 gives 163, remainder 7, H. An empty range sums to 0 and
    // gives A.
    const char* ab1 = "AB1";
    const char* a12 = "A12";
    const char* a1 = "A1";
    EXPECT_EQ(bin_check_letter(ab1, ab1 + 3), 'G');
    EXPECT_EQ(bin_check_letter(a12, a12 + 3), 'B');
    EXPECT_EQ(bin_check_letter(a1, a1 + 2), 'H');
    EXPECT_EQ(bin_check_letter(a1, a1), 'A');
}

TEST(BinFormat, MaskCheckCompletesOrRefuses) {
    // With the placeholders LDXC, L is a letter, D a digit, X either and C the check letter. In
    // LCD with AN1 the N is right (65 modulo 26 is 13), but the walk stops there and leaves D and
    // 1 over, so the format is refused.
    struct mask_case {
        const char* mask;
        const char* bin;
        int verify;
        int result;
        const char* after;  // the bin afterwards
    } cases[] = {
        {"LDC", "A1", 0, BIN_MASK_FITS, "A1H"},           // check letter left out
        {"LDC", "A1C", 0, BIN_MASK_FITS, "A1H"},          // placeholder replaced
        {"LDC", "A1H", 0, BIN_MASK_FITS, "A1H"},
        {"LDC", "A1H  ", 0, BIN_MASK_FITS, "A1H"},        // trailing blanks ignored
        {"LDC", "A1Q", 0, BIN_MASK_CHECK_LETTER, "A1Q"},
        {"LDC", "A1H", 1, BIN_MASK_FITS, "A1H"},
        {"LDC", "A1C", 1, BIN_MASK_CHECK_LETTER, "A1C"},  // verifying takes no placeholder
        {"LDC", "11", 0, BIN_MASK_FORMAT, "11"},          // a digit where a letter stands
        {"LDC", "A1H7", 0, BIN_MASK_FORMAT, "A1H7"},      // longer than the mask
        {"LDC", "A", 0, BIN_MASK_FORMAT, "A"},            // two short
        {"LCD", "AN1", 0, BIN_MASK_FORMAT, "AN1"},        // the walk ends at the check letter
        {"LX-D", "Z9-4", 0, BIN_MASK_FITS, "Z9-4"},       // letter-or-digit and a literal
        {"LX-D", "Z9/4", 0, BIN_MASK_FORMAT, "Z9/4"},
        {"LX-D", "ZZ-4", 0, BIN_MASK_FITS, "ZZ-4"},
        {"", "any thing", 0, BIN_MASK_FITS, "any thing"},  // no mask
    };
    for (const mask_case& c : cases) {
        char bin[BIN_NUMBER_SIZE] = {};
        std::snprintf(bin, sizeof bin, "%s", c.bin);
        EXPECT_EQ(bin_mask_check(c.mask, "LDXC", bin, c.verify), c.result) << c.mask << " " << c.bin;
        // A refused bin has to come back as typed: 11 is one short of LDC, yet no check
        // placeholder may be left on it.
        EXPECT_EQ(std::string(bin), c.after) << c.mask << " " << c.bin;
    }
}

TEST_F(Bins, FormatCheckUsesTheSettingsAndNamesTheMask) {
    set_key("STBINFMT", "LDC");
    set_key("STBINCHAR", "LDXC");
    // A1 is completed without a pop-up. A1Q and 11 each raise one, which the two ENTER lines of
    // the script close.
    const child_result r = in_process(
        [] {
            load_settings();
            char bin[BIN_NUMBER_SIZE] = "A1";
            EXPECT_EQ(bin_format_check(bin, 0), -1);
            EXPECT_STREQ(bin, "A1H");
            std::snprintf(bin, sizeof bin, "A1Q");
            EXPECT_EQ(bin_format_check(bin, 0), 0);
            std::snprintf(bin, sizeof bin, "11");
            EXPECT_EQ(bin_format_check(bin, 0), 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP bin_digit_bad (\"LDC\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP bin_format_bad (\"LDC\")"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- bin check

TEST_F(Bins, CheckFindsABinOnFileWithoutAQuestion) {
    put_row(BINS, bin_row("W1", "A1", 'A'));
    const child_result r = in_process([] {
        load_settings();
        char bin[BIN_NUMBER_SIZE] = "A1";
        EXPECT_EQ(bin_check(open_bins(), "W1", bin), -1);
        EXPECT_EQ(gotkey, 9);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POP"), std::string::npos) << r.transcript;
}

TEST_F(Bins, CheckOfAMissingBinFollowsTheBinControl) {
    // Result and key together tell the outcomes apart: 0 with key 9 is a bin accepted though not
    // on file, 0 with key 1 a refused one. FULL asks about a blank bin just as WARNING does.
    struct check_case {
        const char* control;
        const char* bin;
        const char* script;
        int result;
        int key;
        const char* shown;
    } cases[] = {
        {"FULL", "B7", "ENTER\n", 0, 1, "POPUP bin_invalid (\"B7\")"},
        {"FULL CREATE", "B7", "F1\n", 0, 1, "F8 Create"},
        {"WARNING", "B7", "F9\n", 0, 9, "Bin B7 is not on file"},
        {"WARNING CREATE", "B7", "F1\n", 0, 1, "F8 Create, F9 Accept"},
        {"WARNING", "", "F9\n", 0, 9, "No bin was given"},
        {"FULL", "", "F9\n", 0, 9, "No bin was given"},
        {"FULL", "", "F1\n", 0, 1, "No bin was given"},
    };
    for (const check_case& c : cases) {
        set_key("STBINCTRL", c.control);
        const child_result r = in_process(
            [&c] {
                load_settings();
                char bin[BIN_NUMBER_SIZE] = {};
                std::snprintf(bin, sizeof bin, "%s", c.bin);
                EXPECT_EQ(bin_check(open_bins(), "W1", bin), c.result);
                EXPECT_EQ(gotkey, c.key);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.control << " '" << c.bin << "'\n" << r.transcript;
        EXPECT_NE(r.transcript.find(c.shown), std::string::npos) << c.control << "\n" << r.transcript;
        stkbin_row row;
        // Accepting with F9 must not create the bin.
        EXPECT_FALSE(read_bin("W1", c.bin, row)) << c.control;
    }
}

TEST_F(Bins, CheckCreatesTheBinOnF8AndSavesIt) {
    set_key("STBINCTRL", "WARNING CREATE");
    // F8 creates the bin and opens its edit, the typed text goes to the description, and F9 saves
    // and leaves.
    const child_result r = in_process(
        [] {
            load_settings();
            char bin[BIN_NUMBER_SIZE] = "B7";
            EXPECT_EQ(bin_check(open_bins(), "W1", bin), -1);
            EXPECT_EQ(gotkey, 9);
        },
        "F8\n=Shelf seven\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    stkbin_row row;
    ASSERT_TRUE(read_bin("W1", "B7", row));
    EXPECT_EQ(row.status, 'E');
    EXPECT_EQ(std::string(field_text(row.description)), "Shelf seven");
    EXPECT_EQ(std::string(field_text(row.priority)), "    ");
    EXPECT_EQ(std::string(row.reserved, 48), std::string(48, ' '));
}

TEST_F(Bins, CheckCompletesTheCheckLetterBeforeReading) {
    set_key("STBINFMT", "LDC");
    set_key("STBINCHAR", "LDXC");
    // The row is filed under the full A1H, so a lookup with the typed A1 would miss it. It is
    // found because bin_check completes the bin before it builds the key.
    put_row(BINS, bin_row("W1", "A1H", 'A'));
    const child_result r = in_process([] {
        load_settings();
        char bin[BIN_NUMBER_SIZE] = "A1";
        EXPECT_EQ(bin_check(open_bins(), "W1", bin), -1);
        EXPECT_STREQ(bin, "A1H");
        std::snprintf(bin, sizeof bin, "11");
        EXPECT_EQ(bin_check(open_bins(), "W1", bin), 0);
        EXPECT_EQ(gotkey, 1);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------- maintenance

child_result maintain(const std::string& script) {
    // Handle -1 makes bin_maintain open the table itself, and create 0 starts it at the number
    // prompt. The return value is ignored, since the tests judge by the rows and the transcript.
    return in_process(
        [] {
            load_settings();
            char bin[BIN_NUMBER_SIZE] = {};
            bin_maintain("W1", -1, 0, bin);
        },
        script);
}

TEST_F(Bins, F4CyclesActiveEmptyFull) {
    const struct {
        int presses;
        char saved;
    } cases[] = {{1, 'E'}, {2, 'F'}, {3, 'A'}};
    for (const auto& c : cases) {
        // The row is put back as 'A' in each round, so the presses count from there: one gives
        // 'E', two 'F', and three come round to 'A'.
        put_row(BINS, bin_row("W1", "A1", 'A', "12"));
        std::string script = "=A1\nF9\n";
        for (int i = 0; i < c.presses; ++i) script += "F4\n";
        script += "F9\nF1\n";
        const child_result r = maintain(script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        stkbin_row row;
        ASSERT_TRUE(read_bin("W1", "A1", row));
        EXPECT_EQ(row.status, c.saved) << c.presses;
        EXPECT_EQ(std::string(field_text(row.priority)), "  12") << "the priority is kept right-aligned";
    }
}

TEST_F(Bins, OnlyAnEmptyBinIsDeleted) {
    put_row(BINS, bin_row("W1", "A1", 'A'));
    put_row(BINS, bin_row("W1", "E1", 'E'));
    put_row(BINS, bin_row("W1", "E2", 'E'));
    // F5 on an active bin rings the bell; on an empty one it asks first.
    const child_result r = maintain("=A1\nF9\nF5\nF1\n=E1\nF9\nF5\nF5\n=E2\nF9\nF5\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    stkbin_row row;
    EXPECT_TRUE(read_bin("W1", "A1", row));
    EXPECT_FALSE(read_bin("W1", "E1", row));
    EXPECT_TRUE(read_bin("W1", "E2", row)) << "declining the deletion keeps the bin";
}

TEST_F(Bins, ANewBinLeftWithF1IsNotKept) {
    // The row is on file as soon as N1 is entered, so the first F1 has to erase it again; the
    // second leaves the screen.
    const child_result r = maintain("=N1\nF9\n=Never saved\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    stkbin_row row;
    EXPECT_FALSE(read_bin("W1", "N1", row));
}

TEST_F(Bins, BlankNumberStepsThroughTheWarehousesBins) {
    put_row(BINS, bin_row("W1", "A1", 'A'));
    put_row(BINS, bin_row("W1", "B1", 'A'));
    put_row(BINS, bin_row("W2", "C1", 'A'));
    // F9 on the blank number opens A1, then B1, each left with F1. The third F9 meets the end and
    // its pop-up, closed with ENTER; the next one starts again at A1.
    const child_result r = maintain("F9\nF1\nF9\nF1\nF9\nENTER\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t a1 = r.transcript.find("bin_number = \"A1\"");
    const size_t b1 = r.transcript.find("bin_number = \"B1\"");
    const size_t end = r.transcript.find("POPUP end_file");
    ASSERT_NE(a1, std::string::npos) << r.transcript;
    ASSERT_NE(b1, std::string::npos) << r.transcript;
    ASSERT_NE(end, std::string::npos) << r.transcript;
    EXPECT_LT(a1, b1);
    EXPECT_LT(b1, end);
    EXPECT_EQ(r.transcript.find("bin_number = \"C1\""), std::string::npos) << "another warehouse's bin";
    EXPECT_NE(r.transcript.find("bin_number = \"A1\"", end), std::string::npos) << "the start again after the end";
}

TEST_F(Bins, ANegativeVolumeIsRefused) {
    // Two TABs lead from the first field to the volume. -5 is refused at F9, the edit stays open
    // after ENTER, and 2.5 then replaces it and is saved.
    const child_result r = maintain("=V1\nF9\nTAB\nTAB\n=-5\nF9\nENTER\n=2.5\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP bad_volume"), std::string::npos) << r.transcript;
    stkbin_row row;
    ASSERT_TRUE(read_bin("W1", "V1", row));
    EXPECT_DOUBLE_EQ(row.volume, 2.5);
}

// The text of the company's last spool job.
std::string last_spool() {
    const std::string dir = (company->root() / "t1" / "spool").string();
    const auto jobs = spool_list(dir);
    if (jobs.empty()) return "";
    const spool_info* last = &jobs.front();
    // The highest job number marks the latest job, whatever order spool_list gives; SetUp does not
    // empty the spool, so older jobs may be listed.
    for (const spool_info& j : jobs)
        if (j.job > last->job) last = &j;
    return slurp(dir + "/" + last->file);
}

TEST_F(Bins, F10PrintsTheBin) {
    stkbin_row bin = bin_row("W1", "A1", 'F', "7");
    bin.volume = 2.5;
    field_set(bin.volume_unit, "M3");
    field_set(bin.analysis_b, "AISLE2");
    put_row(BINS, bin);
    const child_result r = maintain("=A1\nF9\nF10\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string printed = last_spool();
    for (const char* shown : {"Bin details", "Bin A1", "full", "AISLE2", "2.500", "M3", "   7"})
        EXPECT_NE(printed.find(shown), std::string::npos) << shown << "\n" << printed;
}

TEST_F(Bins, ZonesAndTheInterfaceBinFollowTheBin) {
    set_projects({"DA0771"});
    set_key("STBINCTRL", "WARNING");
    set_key("OU_INSTAL", "YES");
    narr_code_row zone{};
    // The 13 bytes are the key of the code: type 074 and Z1 padded to ten. They are copied over
    // the front of the row, where the key stands.
    std::memcpy(&zone, "074Z1        ", 13);
    field_set(zone.description, "Zone one");
    put_row("ce/cenacode.m", zone);
    // A row with a blank bin means that W1 has no interface bin yet. Its unit U1 shows later
    // whether the other fields survive the move to a new key.
    oupwhb_row none{};
    std::memcpy(none.warehouse, "W1", 2);
    field_pad(none.code, sizeof none.code, "");
    field_set(none.unit, "U1");
    put_row(INTERFACE, none);

    std::string script = "=Z7\nF9\n";
    // Eight TABs lead from the first field to the zone. QQ is no zone code, so F9 is refused; Z1
    // replaces it, and Y in the next field makes Z7 the interface bin.
    for (int i = 0; i < 8; ++i) script += "TAB\n";
    script += "=QQ\nF9\nENTER\n=Z1\nTAB\n=Y\nF9\nF1\n";
    child_result r = maintain(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP bad_binzone (\"QQ\")"), std::string::npos) << r.transcript;
    // Raw bytes of a zone_row, a type private to bins.cpp. Offset 32 is the zone key: W1, Z1 in
    // six, four blanks of priority and Z7 in ten, 22 characters. Offset 56 is the zone itself.
    char x1[64];
    ASSERT_TRUE(read_row(ZONES, "W1Z7        ", x1));
    EXPECT_EQ(std::string(x1 + 32, 22), "W1Z1        Z7        ");
    EXPECT_EQ(std::string(x1 + 56), "Z1    ");
    oupwhb_row ou{};
    EXPECT_TRUE(read_row(INTERFACE, "W1Z7          ", ou));
    EXPECT_EQ(std::string(field_text(ou.unit)), "U1") << "the warehouse's unit stays";
    EXPECT_FALSE(read_row(INTERFACE, "W1            ", ou)) << "the row without a bin went";

    // Deleting the bin takes its zone row along and moves the interface row back to the blank bin.
    r = maintain("=Z7\nF9\nF5\nF5\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    stkbin_row row;
    EXPECT_FALSE(read_bin("W1", "Z7", row));
    EXPECT_FALSE(read_row(ZONES, "W1Z7        ", x1));
    EXPECT_TRUE(read_row(INTERFACE, "W1            ", ou)) << "the warehouse has no interface bin again";
    EXPECT_FALSE(read_row(INTERFACE, "W1Z7          ", ou));
}

// ---------------------------------------------------------------- status

TEST_F(Bins, StatusAfterAMovement) {
    struct status_case {
        char before;
        int direction;
        const char* script;
        int result;
        char after;
    } cases[] = {
        {'E', 1, "F1\n", -1, 'A'},  // stock into an empty bin not marked full
        {'E', 1, "F4\n", -1, 'F'},
        {'A', 1, "F1\n", 0, 'A'},
        {'F', 1, "", 0, 'F'},      // already full: no question
        {'A', -1, "F4\n", -1, 'E'},
        {'A', 0, "F1\n", 0, 'A'},
        {'E', -1, "", 0, 'E'},
    };
    for (const status_case& c : cases) {
        // File and caller's row start out equal, because bin_set_status chooses by the row it is
        // given but rewrites the one on file. The cases with an empty script raise no question, so
        // they need no key.
        put_row(BINS, bin_row("W1", "S1", c.before, "3"));
        const child_result r = in_process(
            [&c] {
                stkbin_row row = bin_row("W1", "S1", c.before, "3");
                EXPECT_EQ(bin_set_status(open_bins(), &row, c.direction), c.result);
                EXPECT_EQ(row.status, c.after);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.before << c.direction << "\n" << r.transcript;
        stkbin_row row;
        ASSERT_TRUE(read_bin("W1", "S1", row));
        EXPECT_EQ(row.status, c.after) << c.before << c.direction;
        EXPECT_EQ(std::string(field_text(row.priority)), "   3");
    }
}

TEST_F(Bins, ZoneCheck) {
    narr_code_row zone{};
    std::memcpy(&zone, "074Z1        ", 13);
    put_row("ce/cenacode.m", zone);
    const child_result r = in_process([] {
        // The blank zone passes without a read; Z1 has a row of type 074 and Z2 has none.
        EXPECT_EQ(bin_zone_check(""), -1);
        EXPECT_EQ(bin_zone_check("Z1"), -1);
        EXPECT_EQ(bin_zone_check("Z2"), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------- browse

TEST_F(Bins, BrowsesShowTheWarehousesBinsOnly) {
    put_row(BINS, bin_row("W1", "A1", 'A', "2"));
    put_row(BINS, bin_row("W1", "B1", 'E', "1"));
    // C1 has a lower priority number than the active A1, so it would come first in the F3 order if
    // the other warehouse's rows were not filtered out.
    put_row(BINS, bin_row("W2", "C1", 'A', "1"));
    // In the last script the second F2 opens the search and B is typed. The first F9 closes the
    // search and positions on B1, the second chooses it.
    const struct {
        const char* script;
        const char* chosen;
    } cases[] = {
        {"F2\nDOWN\nF9\n", "B1"},  // by number
        {"F3\nF9\n", "A1"},        // by status and priority: A before E
        {"F4\nF9\n", "A1"},        // by alpha code
        {"F2\nF2\n=B\nF9\nF9\n", "B1"},  // searched
    };
    for (const auto& c : cases) {
        const child_result r = in_process(
            [&c] {
                char bin[BIN_NUMBER_SIZE] = {};
                stkbin_row row{};
                EXPECT_EQ(bin_browse(open_bins(), "W1", bin, &row), -1);
                EXPECT_STREQ(bin, c.chosen);
                EXPECT_EQ(std::string(row.warehouse, 2), "W1");
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.script << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("C1"), std::string::npos) << c.script << "\n" << r.transcript;
    }
}

}  // namespace
