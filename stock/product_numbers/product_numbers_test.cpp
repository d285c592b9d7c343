// Automatic product and family numbers on the system keys and stock
// records of a temporary company.
#include "stock/product_numbers/product_numbers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/screens/edition/edition_config.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/screen/screen_scripted.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Also supplies the directory in which the two-process test collects its numbers.
TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& transcript, const std::string& text) { return transcript.find(text) != std::string::npos; }

// The stored value of a system key as it stands (32 bytes to the first
// NUL), or "missing".
std::string raw_key(const char* name) {
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", name);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    dbi_close(h, 0);
    // Trailing blanks stay in the result, so the tests can see the padding to 30 characters.
    return found ? std::string(field_text(row.value)) : "missing";
}

// The warehouse is copied as two bytes without a terminator, so it must have at least two
// characters.
void product(const char* warehouse, const char* code) {
    stock_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, code);
    field_set(r.description, code);
    put_row("st/stock.m", r);
}

// ---------------------------------------------------------------- stepping

TEST(ProductNumberSteps, OnePositionByItsKind) {
    // With the markers "A9" the pictures '-' and ' ' are fixed positions: the character stays as
    // it is and the result is 0, as for a carry. 'Z', 'z' and '9' go back to the start of their
    // range and carry.
    const struct {
        char picture, number;
        int expect;
        char after;
    } cases[] = {
        {'A', 'B', -1, 'C'}, {'A', 'Z', 0, 'A'}, {'A', ' ', -1, 'A'}, {'A', 'y', -1, 'z'}, {'A', 'z', 0, 'a'},
        {'9', '3', -1, '4'}, {'9', '9', 0, '0'}, {'9', ' ', -1, '0'}, {'-', 'x', 0, 'x'},  {' ', ' ', 0, ' '},
    };
    for (const auto& c : cases) {
        // A step touches one character of the picture and one of the number, so single characters
        // without a terminator are enough.
        char n = c.number;
        EXPECT_EQ(st_number_step(&c.picture, "A9", &n), c.expect) << c.picture << " " << c.number;
        EXPECT_EQ(n, c.after) << c.picture << " " << c.number;
    }
}

TEST(ProductNumberSteps, NumbersUnderAPicture) {
    // "AZ9999" shows the whole path: the four nines turn to 0 and carry, 'Z' turns to 'A' and
    // carries, and 'A' turns to 'B', which ends the run with "BA0000".
    const struct {
        const char* picture;
        const char* number;
        const char* expect;
    } cases[] = {
        {"AA9999", "AZ9999", "BA0000"},
        {"AA9999", "AA0009", "AA0010"},
        {"AA9999", "AA0123", "AA0124"},
        {"AA9999", "      ", "     0"},  // only the last position is set
        {"AA9999", "AA 9  ", "AA 9 0"},
        {"AA9999", "AA  99", "AA 000"},  // a blank position takes the carry and stops it
        {"AA9999", "ZZ9999", "AA0000"},  // wraps without notice
        {"AA9999", "az9999", "ba0000"},
        {"A-99", "A-99", "B-00"},          // the carry passes over a fixed position
        {"AX99", "AQ99", "BQ00"},          // which keeps the number's character
        {"AA9999              ", "AB0001              ", "AB0002              "},
    };
    for (const auto& c : cases) {
        // The number is stepped in place, so the literal is copied into a writable buffer first.
        char number[32];
        std::snprintf(number, sizeof number, "%s", c.number);
        EXPECT_EQ(st_number_increment(c.picture, "A9", number), 1);
        EXPECT_EQ(std::string(number), c.expect) << c.picture << " " << c.number;
    }
}

// ---------------------------------------------------------------- product numbers

class ProductNumbers : public ::testing::Test {
protected:
    // A number taken changes EPSTNEXT, and some tests change or remove the other keys, so all
    // three are written again for each test.
    void SetUp() override {
        set_key("EPSTFORMAT", "AA9999");
        set_key("EPSTCHAR", "A9");
        set_key("EPSTNEXT", "AZ9999");
    }
    // st_next_product_number under a script; code starts as "KEEP".
    int take(std::string& code, const std::string& keys = "", std::string* transcript = nullptr) {
        // If "KEEP" comes back, the call has not written to the buffer, which is what a refusal
        // promises.
        char out[21] = "KEEP";
        int result = 0;
        const std::string t = screen_scripted(keys, [&] { result = st_next_product_number(out); });
        code = out;
        if (transcript) *transcript = t;
        return result;
    }
};

TEST_F(ProductNumbers, StepsTheLastNumberAndStoresIt) {
    std::string code;
    EXPECT_EQ(take(code), -1);
    EXPECT_EQ(code, "BA0000");
    EXPECT_EQ(raw_key("EPSTNEXT"), "BA0000                        ");  // "%-30.30s"
    // The second number follows from the stored first one, so this also proves that EPSTNEXT was
    // rewritten.
    EXPECT_EQ(take(code), -1);
    EXPECT_EQ(code, "BA0001");

    set_key("EPSTNEXT", "AA0009");
    EXPECT_EQ(take(code), -1);
    EXPECT_EQ(code, "AA0010");

    // An empty value counts as blanks. The last position of the picture becomes '0' and stops the
    // carry, and the blanks before it stay in the code.
    set_key("EPSTNEXT", "");
    EXPECT_EQ(take(code), -1);
    EXPECT_EQ(code, "     0");
    EXPECT_EQ(raw_key("EPSTNEXT"), "     0                        ");
}

TEST_F(ProductNumbers, GivesNoNumberWithoutItsKeys) {
    std::string code, t;
    // Without a picture the call ends before it reads EPSTNEXT, so the stored number must be
    // unchanged.
    set_key("EPSTFORMAT", nullptr);
    EXPECT_EQ(take(code), 0);
    EXPECT_EQ(code, "KEEP");
    EXPECT_EQ(raw_key("EPSTNEXT"), "AZ9999");

    set_key("EPSTFORMAT", "AA9999");
    set_key("EPSTNEXT", nullptr);
    EXPECT_EQ(take(code), 0);
    EXPECT_EQ(code, "KEEP");
    EXPECT_EQ(raw_key("EPSTNEXT"), "missing");

    // Without two markers every blank of the picture would count.
    for (const char* markers : {static_cast<const char*>(nullptr), "A", "AA", " 9"}) {
        set_key("EPSTNEXT", "AZ9999");
        set_key("EPSTCHAR", markers);
        EXPECT_EQ(take(code, "ENTER\n", &t), 0) << (markers ? markers : "none");
        EXPECT_TRUE(has(t, "POPUP syskey_invalid (\"EPSTCHAR\")")) << t;
        EXPECT_EQ(raw_key("EPSTNEXT"), "AZ9999");
    }
}

TEST_F(ProductNumbers, AKeyHeldByAnotherUserIsWaitedFor) {
    std::string code, t;
    // F1 at the message gives up the wait, and the call returns 0.
    with_row_locked("sysdir.m", "EPSTNEXT", [&] { EXPECT_EQ(take(code, "F1\n", &t), 0) << t; });
    EXPECT_TRUE(has(t, "EPSTNEXT is in use by another user")) << t;
    EXPECT_EQ(code, "KEEP");
    EXPECT_EQ(raw_key("EPSTNEXT"), "AZ9999");
    // Once the row is free the same call gives the number after AZ9999, so the refused try has
    // used up none.
    EXPECT_EQ(take(code), -1);
    EXPECT_EQ(code, "BA0000");
}

// Each process takes 15 numbers from the same key. A number given twice would make the set smaller
// than the count of lines.
TEST_F(ProductNumbers, TwoProcessesNeverGetTheSameNumber) {
    set_key("EPSTNEXT", "AA0000");
    constexpr int kEach = 15;
    const std::string out = (company->root() / "numbers").string();
    // The processes append to this file, so lines of an earlier run would be counted too.
    std::remove(out.c_str());
    at_once(2, [&](int) {
        unsetenv("SLEEP");  // a held key is waited for a second at a time
        // The numbers are collected first and appended in one go, which keeps the lines of the two
        // processes whole. A process that is refused a number returns before it writes, and the
        // count of lines then falls short.
        std::string taken;
        for (int i = 0; i < kEach; ++i) {
            char code[21] = "";
            if (st_next_product_number(code) != -1) return 2;
            taken += std::string(code) + "\n";
        }
        std::ofstream(out, std::ios::app) << taken;
        return 0;
    });
    std::ifstream in(out);
    std::set<std::string> numbers;
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        numbers.insert(line);
        ++lines;
    }
    EXPECT_EQ(lines, 2 * kEach);
    EXPECT_EQ(static_cast<int>(numbers.size()), 2 * kEach);
    // The codes have equal length, so their text order is their number order and the last is the
    // largest: 30 steps from AA0000 give AA0030.
    EXPECT_EQ(*numbers.rbegin(), "AA0030");
    EXPECT_EQ(rtrim(raw_key("EPSTNEXT")), "AA0030");
}

// ---------------------------------------------------------------- family numbers

class FamilyNumbers : public ::testing::Test {
protected:
    // Products left by another test would make numbers used, so the stock table is emptied. The
    // value has six digits to match family_length.
    void SetUp() override {
        clear_table("st/stock.m");
        set_key("EPSTNEXT", "000123");
        config_ = vestra_code_config{};
        config_.family_length = 6;
    }
    int take(std::string& family, const std::string& keys = "", std::string* transcript = nullptr) {
        char out[21] = "KEEP";
        int result = 0;
        const std::string t = screen_scripted(keys, [&] { result = st_next_family_number(&config_, out); });
        family = out;
        if (transcript) *transcript = t;
        return result;
    }
    vestra_code_config config_{};
};

TEST_F(FamilyNumbers, TakesTheNextNumberThatNoProductBeginsWith) {
    // The product after 000124 in key order is 000125RED, which does not begin with 000124, so
    // that number is free.
    product("W1", "000125RED");
    std::string family;
    EXPECT_EQ(take(family), -1);
    EXPECT_EQ(family, "000124");
    EXPECT_EQ(raw_key("EPSTNEXT"), "000124                        ");

    // A product of the number, or one that begins with it, in any
    // warehouse, makes the number used.
    product("W2", "000126");
    product("W1", "000127");
    product("W1", "0001281");
    // The search starts at 000125: that number is used by 000125RED, 000126 and 000127 by products
    // of the same code, and 000128 by 0001281. The first free one is 000129.
    EXPECT_EQ(take(family), -1);
    EXPECT_EQ(family, "000129");

    // After the last product every number is free.
    set_key("EPSTNEXT", "999990");
    EXPECT_EQ(take(family), -1);
    EXPECT_EQ(family, "999991");
}

TEST_F(FamilyNumbers, RefusesAValueThatIsNoFamilyNumber) {
    // The first two values do not have the length of the family code. "12A456" and "-00001" have
    // it but are not all digits, "000000" lies below 1 and "" is empty. "999999" is a valid number
    // with none after it.
    const struct {
        const char* value;
        int length;
    } cases[] = {
        {"000123", 5}, {"00123", 6}, {"12A456", 6}, {"000000", 6}, {"", 6}, {"-00001", 6}, {"999999", 6},
    };
    for (const auto& c : cases) {
        set_key("EPSTNEXT", c.value);
        config_.family_length = c.length;
        std::string family, t;
        EXPECT_EQ(take(family, "ENTER\n", &t), 0) << c.value;
        EXPECT_TRUE(has(t, "POPUP syskey_invalid (\"EPSTNEXT\")")) << c.value << "\n" << t;
        EXPECT_EQ(family, "KEEP");
        // A refusal must leave the stored value as it was.
        EXPECT_EQ(raw_key("EPSTNEXT"), c.value);
    }
    // A missing key has a pop-up of its own, distinct from that of an invalid value.
    set_key("EPSTNEXT", nullptr);
    std::string family, t;
    EXPECT_EQ(take(family, "ENTER\n", &t), 0);
    EXPECT_TRUE(has(t, "POPUP syskey_not_found (\"EPSTNEXT\")")) << t;
    EXPECT_EQ(family, "KEEP");
}

// With four digits the largest number is 9999. Both numbers after 9997 are used, so the search
// ends without a result and EPSTNEXT keeps its value.
TEST_F(FamilyNumbers, NumbersRunOutAtTheLargestOfTheirLength) {
    config_.family_length = 4;
    set_key("EPSTNEXT", "9997");
    product("W1", "9998");
    product("W1", "9999");
    std::string family, t;
    EXPECT_EQ(take(family, "ENTER\n", &t), 0);
    EXPECT_TRUE(has(t, "POPUP syskey_invalid")) << t;
    EXPECT_EQ(raw_key("EPSTNEXT"), "9997");
    // A shorter family code is numbered in its own length.
    set_key("EPSTNEXT", "0123");
    EXPECT_EQ(take(family), -1);
    EXPECT_EQ(family, "0124");
}

TEST_F(FamilyNumbers, AHeldKeyIsAskedAboutUntilItIsFree) {
    // Runs in a child because the process ends when the script has no answer left for a pop-up.
    const child_result r = in_child(
        [] {
            with_row_locked("sysdir.m", "EPSTNEXT", [] {
                vestra_code_config config{};
                config.family_length = 6;
                char family[21] = "";
                st_next_family_number(&config, family);
            });
        },
        "ENTER\nENTER\n");
    EXPECT_NE(r.status, 0);  // the script ran out while the key was held
    // Each answer reads the key again; the third pop-up found no answer.
    int shown = 0;
    // Each search starts one character after the last find, so the same pop-up is not counted
    // twice.
    for (size_t at = r.transcript.find("POPUP syskey_locked (\"EPSTNEXT\")"); at != std::string::npos;
         at = r.transcript.find("POPUP syskey_locked (", at + 1))
        ++shown;
    // The first read brings up one pop-up and each of the two ENTER keys leads to another read and
    // another pop-up, which makes three.
    EXPECT_EQ(shown, 3) << r.transcript;
    EXPECT_EQ(raw_key("EPSTNEXT"), "000123");
}

}  // namespace
