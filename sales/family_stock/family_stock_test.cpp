// The family free-stock enquiry, run as a clerk runs it: the real vestrad
// bundle under a script, on a company of its own (families of 6, sizes
// and colours of 3 characters).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/startup/programs.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/test_programs.h"
#include "sales/family_stock/family_stock.h"
#include "sales/family_stock/family_stock_test_support.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err
#define EXPECT_SHOWS(r, text) EXPECT_NE((r).transcript.find(text), std::string::npos) << (r).transcript

std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' '); }

std::string fmt(const char* format, const std::string& a, const std::string& b = "", const std::string& c = "") {
    char out[64];
    std::snprintf(out, sizeof out, format, a.c_str(), b.c_str(), c.c_str());
    return out;
}

// The heading a family's grid should have for the size headings given:
// the colour column, then the sizes one, two or three to a column.
std::string expected_heading(const std::string& first, const std::vector<std::string>& sizes) {
    const int n = static_cast<int>(sizes.size());
    const opfmenq_layout l = opfmenq_columns(n);
    auto h = [&](int m) { return m < n ? sizes[static_cast<size_t>(m)] : std::string(); };
    std::string line = "     " + pad(first, 10);
    for (int c = 0; c < l.columns; ++c) {
        const int m = c * l.per_column;
        std::string title = l.per_column == 1   ? fmt("%10.10s", h(m))
                            : l.per_column == 2 ? fmt("%12.12s%12.12s", h(m), h(m + 1))
                                                : fmt("%10.10s%10.10s%10.10s", h(m), h(m + 1), h(m + 2));
        line += " " + pad(title, static_cast<size_t>(l.width));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The same for sizes described S1 ... Sn.
std::string expected_heading(const std::string& first, int n) {
    std::vector<std::string> sizes;
    for (int m = 1; m <= n; ++m) sizes.push_back("S" + std::to_string(m));
    return expected_heading(first, sizes);
}

// A grid row as the browse shows it (cursor marks the row under the
// cursor): the colour, then the cells one to a column.
std::string expected_row(bool cursor, const std::string& colour, const std::vector<std::string>& cells) {
    std::string line = std::string(cursor ? "  >  " : "     ") + pad(colour, 10);
    for (const std::string& c : cells) line += " " + pad(fmt("%10.10s", c), 11);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

// A family DRESS1 in warehouse 01 of n sizes in colour RED, the member of
// size m holding m.
void dress_of_sizes(family_company& co, int n) {
    co.sizes(n);
    co.add('C', "RED", "0001", "Red");
    co.stock("01", "DRESS1", 0, 0, "Dress");
    for (int m = 1; m <= n; ++m) {
        char product[16];
        std::snprintf(product, sizeof product, "DRESS1%03dRED", m % 1000);
        co.stock("01", product, m, 0);
    }
}

TEST(FamilyStock, LaysOutSizesOneTwoOrThreeToAColumn) {
    const struct {
        int sizes, per_column, columns, width;
        bool cut;
    } cases[] = {
        {0, 1, 0, 11, false},  {1, 1, 1, 11, false},  {20, 1, 20, 11, false}, {21, 2, 11, 31, false},
        {38, 2, 19, 31, false}, {39, 3, 13, 31, false}, {48, 3, 16, 31, false}, {49, 3, 16, 31, true},
        {60, 3, 16, 31, true},  {80, 3, 16, 31, true},
    };
    for (const auto& c : cases) {
        const opfmenq_layout l = opfmenq_columns(c.sizes);
        EXPECT_EQ(l.per_column, c.per_column) << c.sizes;
        EXPECT_EQ(l.columns, c.columns) << c.sizes;
        EXPECT_EQ(l.width, c.width) << c.sizes;
        EXPECT_EQ(l.cut, c.cut) << c.sizes;
    }
}

TEST(FamilyStock, ShowsEverySizeInColumnsOfOneTwoOrThree) {
    for (int n : {20, 21, 60}) {
        family_company co;
        dress_of_sizes(co, n);
        const bool cut = n == 60;
        // A terminal wide enough for every column at once.
        const sizcol_run r = co.enquire("01DRESS1", std::string("SIZE 600x24\n") + (cut ? "ENTER\nF1\n" : "F1\n"));
        EXPECT_RAN(r);
        EXPECT_SHOWS(r, "BROWSE \"Free quantities for product family : 01DRESS1\"\n" +
                            expected_heading("01DRESS1 Dress", n) + "\n");
        EXPECT_EQ(count_of(r.transcript, "Maximum number of browse columns defined - some lines will be lost"),
                  cut ? 1 : 0)
            << n << r.transcript;
        // The cells stand under their sizes, one, two or three to a column.
        std::vector<std::string> cells;
        for (int m = 1; m <= 20; ++m) cells.push_back(std::to_string(m) + ".00");
        const std::string first = n == 20 ? expected_row(true, "Red", cells)
                                  : n == 21 ? "Red                1.00        2.00"
                                            : "Red              1.00      2.00      3.00        4.00";
        EXPECT_SHOWS(r, first);
        EXPECT_SHOWS(r, cut ? "     48.00\n" : " " + std::to_string(n) + ".00\n");
        EXPECT_EQ(count_of(r.transcript, "49.00"), 0) << n;
    }
}

// At 80 columns the grid shows what fits and pages the other sizes in
// sideways, saying which are in view; a grid that fits offers no paging.
TEST(FamilyStock, AGridWiderThanTheTerminalPagesItsSizesSideways) {
    family_company co;
    dress_of_sizes(co, 8);
    // F3 twice wraps to the first sizes again; F4 on the first stays there.
    const sizcol_run r = co.enquire("01DRESS1", "SIZE 80x24\nF3\nF3\nF4\nF3\nF4\nF1\n");
    EXPECT_RAN(r);
    auto page = [&](int from, int to) {
        std::vector<std::string> headings, cells;
        for (int m = from; m <= to; ++m) {
            headings.push_back("S" + std::to_string(m));
            cells.push_back(std::to_string(m) + ".00");
        }
        // The heading of a page shows its sizes alone, under the colour.
        std::string heading = "     " + pad("01DRESS1 Dress", 10);
        for (const std::string& h : headings) heading += " " + pad(fmt("%10.10s", h), 11);
        while (heading.back() == ' ') heading.pop_back();
        return heading + "\n" + expected_row(true, "Red", cells) + "  KEYS \"F2 Find a colour  F3 Next sizes  F4 Previous sizes  F1 Leave\"\n" +
               "  KEYS \"Sizes " + std::to_string(from) + " to " + std::to_string(to) + " of 8  PgUp/PgDn Page  Home/End First/Last\"\n";
    };
    size_t at = 0;
    for (const auto& [from, to] : {std::pair{1, 5}, {6, 8}, {1, 5}, {1, 5}, {6, 8}, {1, 5}}) {
        at = r.transcript.find(page(from, to), at);
        ASSERT_NE(at, std::string::npos) << from << "-" << to << "\n" << r.transcript;
        ++at;
    }

    // Two sizes fit: no paging keys, and F3 is no paging key.
    family_company small;
    dress_of_sizes(small, 2);
    const sizcol_run fits = small.enquire("01DRESS1", "SIZE 80x24\nF1\n");
    EXPECT_RAN(fits);
    EXPECT_SHOWS(fits, "  KEYS \"F2 Find a colour  F1 Leave\"\n  KEYS \"F1 Leave  PgUp/PgDn Page  Home/End First/Last\"\n");
    EXPECT_EQ(count_of(fits.transcript, "Next sizes"), 0) << fits.transcript;
}

// The grid chooses nothing: F9 and Enter ring the bell and the grid stays,
// for a family given as a parameter and for one typed alike.
TEST(FamilyStock, TheGridOffersNoChoiceAndStaysOnF9) {
    family_company co;
    dress_of_sizes(co, 2);
    const sizcol_run given = co.enquire("01DRESS1", "F9\nENTER\nF1\n");
    EXPECT_RAN(given);
    EXPECT_SHOWS(given, "KEY F9\nBELL\nKEY ENTER\nBELL\nKEY F1\n");
    EXPECT_EQ(count_of(given.transcript, "Choose"), 0) << given.transcript;
    const sizcol_run typed = co.enquire("", "=01\nTAB\n=DRESS1\nF9\nF9\nF1\nF1\n");
    EXPECT_RAN(typed);
    EXPECT_SHOWS(typed, "KEY F9\nBELL\nKEY F1\n");
    EXPECT_EQ(count_of(typed.transcript, "F9/Enter Choose"), 0) << typed.transcript;
}

TEST(FamilyStock, ACellIsPhysicalLessAllocatedAndBlankWithoutAProduct) {
    for (const char* decimals : {"2", "3"}) {
        family_company co;
        co.set_key("STQTYDEC", decimals);
        co.sizes(2);
        co.add('C', "RED", "0001", "Red");
        co.add('C', "BLU", "0002", "Blue");
        co.stock("01", "DRESS1", 0, 0, "Dress");
        co.stock("01", "DRESS1001RED", 5, 7);
        co.stock("01", "DRESS1002BLU", 4, 1.5);
        const sizcol_run r = co.enquire("01DRESS1", "F1\n");
        EXPECT_RAN(r);
        const bool three = decimals[0] == '3';
        // Red has no size 2, Blue no size 1: those cells are blank.
        EXPECT_SHOWS(r, expected_row(true, "Red", {three ? "-2.000" : "-2.00"}));
        EXPECT_SHOWS(r, expected_row(false, "Blue", {"", three ? "2.500" : "2.50"}));
    }
}

TEST(FamilyStock, ColoursStandInSequenceOrderAndUnknownCodesArePassedOver) {
    family_company co(10, 3);  // sizes of 10 characters: looked up whole
    co.add('S', "LONGSIZE01", "0002", "Long");
    co.add('S', "LONGSIZE02", "0001", "Longer");
    co.add('C', "AAA", "0009", "Last");
    co.add('C', "ZZZ", "0001", "First");
    co.stock("01", "DRESS1", 0, 0, "Dress");
    co.stock("01", "DRESS1LONGSIZE01AAA", 1, 0);
    co.stock("01", "DRESS1LONGSIZE02ZZZ", 2, 0);
    co.stock("01", "DRESS1LONGSIZE03ZZZ", 3, 0);  // size not in its table
    co.stock("01", "DRESS1LONGSIZE01QQQ", 4, 0);  // colour not in its table
    const sizcol_run r = co.enquire("01DRESS1", "F1\n");
    EXPECT_RAN(r);
    EXPECT_SHOWS(r, expected_heading("01DRESS1 Dress", {"Longer", "Long"}) + "\n" +
                        expected_row(true, "First", {"2.00"}) + expected_row(false, "Last", {"", "1.00"}));
    EXPECT_EQ(count_of(r.transcript, "3.00"), 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "4.00"), 0) << r.transcript;
}

TEST(FamilyStock, AStockKeyThatIsNotAFamilyIsRefused) {
    family_company co;
    co.stock("01", "DRESS", 0, 0, "Dress");
    const sizcol_run r = co.enquire("01DRESS", "ENTER\n");
    EXPECT_RAN(r);
    EXPECT_SHOWS(r, "POPLIST\n  | 01DRESS is not a family product\n");
    EXPECT_EQ(count_of(r.transcript, "BROWSE"), 0) << r.transcript;
    // A key holding a format directive is shown as it stands.
    const sizcol_run f = co.enquire("01%s%n", "ENTER\n");
    EXPECT_RAN(f);
    EXPECT_SHOWS(f, "  | 01%s%n is not a family product\n");
}

TEST(FamilyStock, AFamilyWithoutMembersIsTold) {
    family_company co;
    co.stock("01", "DRESS1", 0, 0, "Dress");
    co.stock("02", "DRESS1001RED", 1, 0);  // another warehouse's
    const sizcol_run r = co.enquire("01DRESS1", "ENTER\n");
    EXPECT_RAN(r);
    EXPECT_SHOWS(r, "  | There are no products in this family\n");
    EXPECT_EQ(count_of(r.transcript, "BROWSE"), 0) << r.transcript;
}

TEST(FamilyStock, TheColourSearchMovesToAColourOrSaysItIsNotThere) {
    family_company co;
    co.sizes(1);
    co.add('C', "RED", "0001", "Red");
    co.add('C', "BLU", "0002", "Blue");
    co.add('C', "GRN", "0003", "Green");
    co.stock("01", "DRESS1", 0, 0, "Dress");
    for (const char* p : {"DRESS1001RED", "DRESS1001BLU", "DRESS1001GRN"}) co.stock("01", p, 1, 0);
    const sizcol_run r = co.enquire("01DRESS1", "DOWN\nF2\n=Purple\nF9\nENTER\nF2\n=Green\nF9\nF2\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_SHOWS(r, "POPUP colour_not_found (\"Purple\")");
    // After the refusal the cursor is still on Blue; Green is found.
    const size_t refused = r.transcript.find("colour_not_found");
    const size_t after = r.transcript.find("BROWSE", refused);
    ASSERT_NE(after, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("  >  Blue", after), std::string::npos) << r.transcript.substr(after);
    EXPECT_LT(r.transcript.find("  >  Blue", after), r.transcript.find("KEY F2", after)) << r.transcript.substr(after);
    EXPECT_SHOWS(r, "  >  Green");
    EXPECT_EQ(count_of(r.transcript, "UNUSED"), 0) << r.transcript;
}

TEST(FamilyStock, EmptyFieldsStepThroughTheFamiliesAndWrapAfterTheLast) {
    family_company co;
    co.sizes(1);
    co.add('C', "RED", "0001", "Red");
    co.stock("01", "BAG", 0, 0, "Bag");  // not a family: 3 characters
    for (const char* f : {"DRESS1", "SHIRT1"}) {
        co.stock("01", f, 0, 0, f);
        co.stock("01", (std::string(f) + "001RED").c_str(), 1, 0);
    }
    co.stock("02", "COAT01", 0, 0, "Coat");
    co.stock("02", "COAT01001RED", 1, 0);
    const sizcol_run r = co.enquire("", "F9\nF1\nF9\nF1\nF9\nF1\nF9\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    const std::string title = "BROWSE \"Free quantities for product family : ";
    size_t at = 0;
    for (const char* key : {"01DRESS1", "01SHIRT1", "02COAT01", "01DRESS1"}) {
        at = r.transcript.find(title + key, at);
        ASSERT_NE(at, std::string::npos) << key << "\n" << r.transcript;
    }
    EXPECT_EQ(count_of(r.transcript, title), 4) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "UNUSED"), 0) << r.transcript;
}

TEST(FamilyStock, TypedFamiliesAreCheckedAndF2ChoosesOne) {
    family_company co;
    co.sizes(1);
    co.add('C', "RED", "0001", "Red");
    co.stock("01", "BAG", 0, 0, "Bag");
    co.stock("01", "DRESS1", 0, 0, "Dress");
    co.stock("01", "DRESS1001RED", 1, 0);
    const sizcol_run r = co.enquire("",
                                    "=01\nTAB\n=NOSUCH\nF9\nENTER\n"  // no stock row
                                    "=01\nTAB\n=BAG\nF9\nENTER\n"     // a product, not a family
                                    "=\nTAB\n=BAG\nF9\nENTER\n"       // the same without its warehouse
                                    "=02\nTAB\n=BAG\nF9\nENTER\n"     // nor is it one in another
                                    "=01\nTAB\n=DRESS1\nF9\nF1\n"           // the family
                                    "=\nTAB\n=\nF2\nF9\nF1\n"               // chosen from the families
                                    "F1\n");
    EXPECT_RAN(r);
    EXPECT_SHOWS(r, "HEADER \"Free stock of a product family\" \"Z9/2.4\"");
    EXPECT_SHOWS(r, "POPLIST\n  | Product not found\n");
    EXPECT_EQ(count_of(r.transcript, "POPLIST\n  | Not a product family\n"), 3) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPLIST\n  | Product not found\n"), 1) << r.transcript;
    EXPECT_SHOWS(r, "BROWSE \"*** Choose a product family ***\"");
    EXPECT_EQ(count_of(r.transcript, "BROWSE \"Free quantities for product family : 01DRESS1\""), 2)
        << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "UNUSED"), 0) << r.transcript;
}

TEST(FamilyStock, FamiliesByAlphaCodeGatherTheirMembersByAlphaCode) {
    family_company co(3, 2);  // alpha codes hold 11 characters
    co.set_key("VX17773", "YES");
    co.sizes(2);
    co.add('C', "RD", "0001", "Red");
    co.stock("01", "DRESS1", 0, 0, "Dress", "DRESS1");
    co.stock("01", "F101", 6, 1, "", "DRESS1001RD");
    co.stock("02", "F102", 2, 0, "", "DRESS1002RD");  // members are taken from every warehouse
    // A member typed gives its family, by its alpha code.
    const sizcol_run r = co.enquire("", "=01\nTAB\n=F101\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_SHOWS(r, "BROWSE \"Free quantities for product family : 01DRESS1\"");
    EXPECT_SHOWS(r, expected_row(true, "Red", {"5.00", "2.00"}));
}

TEST(FamilyStock, NoWorkTableOutlivesAnEnquiry) {
    family_company co;
    co.sizes(2);
    co.add('C', "RED", "0001", "Red");
    co.stock("01", "DRESS1", 0, 0, "Dress");
    co.stock("01", "DRESS1001RED", 1, 0);
    const long before = uniqueno();
    // Left with F1, and ended in the middle of the browse by a script that
    // runs out (as a closed terminal would end it).
    const sizcol_run r = co.enquire("", "=01\nTAB\n=DRESS1\nF9\nF1\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    const sizcol_run cut = co.enquire("01DRESS1", "");
    EXPECT_NE(cut.status, 0) << cut.transcript;
    EXPECT_SHOWS(cut, "SCRIPT ENDED");
    const long after = uniqueno();
    ASSERT_GE(after - before, 4) << "three enquiries each take a number";
    for (long n = before + 1; n < after; ++n)
        for (const std::string& path : co.work_tables(n)) EXPECT_EQ(dbi_exists(path.c_str()), 0) << path;
}

}  // namespace

namespace {

// Called by another program with a family's stock key, the enquiry shows
// the grid and gives the caller its own application back.
TEST(FamilyStock, AFamilyGivenByAnotherProgramLeavesItsApplicationAsItWas) {
    family_company co;
    co.sizes(1);
    co.add('C', "RED", "0001", "Red");
    co.stock("01", "DRESS1", 0, 0, "Dress");
    co.stock("01", "DRESS1001RED", 3, 1);
    const auto script = co.dir() / "caller_script.txt";
    const auto transcript = co.dir() / "caller_transcript.txt";
    std::ofstream(script) << "F1\nENTER\n";
    screen_configure(script.string(), transcript.string());
    setapp("op", "order_entry", 10);
    const char* values[] = {"01DRESS1"};
    EXPECT_EQ(vstr_opfmenq(program_params{1, values}), 0);
    EXPECT_STREQ(c_appid, "op/order_entry");
    // A second call with a key that is no family says so and returns too.
    const char* wrong[] = {"01DRESS"};
    EXPECT_EQ(vstr_opfmenq(program_params{1, wrong}), 0);
    EXPECT_STREQ(c_appid, "op/order_entry");
    screen_configure_forget();
    const std::string t = read_file(transcript);
    EXPECT_NE(t.find(expected_row(true, "Red", {"2.00"})), std::string::npos) << t;
    EXPECT_NE(t.find("  | 01DRESS is not a family product"), std::string::npos) << t;
}

}  // namespace
