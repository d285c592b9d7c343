// The contract-billing field checks, decimals and lookups on a temporary
// company.
#include "records/lists/validators.h"

#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "records/services/services_test_support.h"

namespace {

// The base SetUp runs first, then company "c1" is made. Each test gets a new fixture object, so
// rows and keys are put in by the test that needs them.
class Validators : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
};

// The checks run in a child process and pass their answers out by name with note; the parent then
// compares those values and counts the popups in the transcript.
TEST_F(Validators, AcceptAndRefuseWithTheirMessages) {
    const child_run run = in_child(
        [] {
            open_company("c1");
            // These are writable arrays rather than literals because the check changes its
            // argument: "y" comes back as "Y", which y_text confirms.
            char y[4] = "y", blank[4] = "", x[4] = "x";
            note("y", rb_valid_yesno(y, "lbl", 0));
            note("y_text", y);
            note("blank", rb_valid_yesno(blank, "lbl", RB_BLANK_OK));
            note("x", rb_valid_yesno(x, "lbl", 0));
            // The same wrong value as the line before, still refused but without a popup, which is
            // why the yes_no count below is 1 and not 2.
            note("x_quiet", rb_valid_yesno(x, "lbl", RB_QUIET));
            note("char_ok", rb_valid_char("ABC", 'B', "lbl", 0));
            note("char_bad", rb_valid_char("ABC", 'D', "lbl", 0));
            struct {
                const char* text;
                unsigned flags;
            } numbers[] = {{"0", 0}, {"0", RB_ZERO_OK}, {"-1", 0}, {"-1", RB_NEGATIVE_OK}, {"abc", RB_ZERO_OK | RB_NEGATIVE_OK},
                           {"", 0}, {"", RB_BLANK_OK}, {"2.5", 0}};
            int i = 0;
            // Each case is noted under its index, n0 to n7, and the expected list below is in the
            // same order, so a new case must be added at the same place in both.
            for (const auto& n : numbers) {
                // A fresh start value for each case; the test looks at the answer alone and not at
                // what is stored here.
                double v = -9;
                note("n" + std::to_string(i++), rb_valid_number(n.text, &v, 2, n.flags, "lbl"));
            }
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(child_value(run.out, "y"), "1");
    EXPECT_EQ(child_value(run.out, "y_text"), "Y");
    EXPECT_EQ(child_value(run.out, "blank"), "1");
    EXPECT_EQ(child_value(run.out, "x"), "0");
    EXPECT_EQ(child_value(run.out, "x_quiet"), "0");
    EXPECT_EQ(child_value(run.out, "char_ok"), "1");
    EXPECT_EQ(child_value(run.out, "char_bad"), "0");
    // Zero, a negative number and an empty text are each refused without their flag and accepted
    // with it. "abc" (n4) is refused although both the zero and negative flags are given, and 2.5
    // (n7) needs no flag.
    const char* expected[] = {"0", "1", "0", "1", "0", "0", "1", "1"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(child_value(run.out, "n" + std::to_string(i)), expected[i]) << i;
    EXPECT_EQ(count_lines(run.transcript, "POPUP yes_no"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_char"), 1);
    // Comes from n0 alone, as n1 carries RB_ZERO_OK; in the same way the negative popup comes from
    // n2 and the blank one from n5.
    EXPECT_EQ(count_lines(run.transcript, "POPUP zero"), 1);
    EXPECT_EQ(count_lines(run.transcript, "POPUP negative"), 1);
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_value"), 1);  // before the zero and sign tests
    EXPECT_EQ(count_lines(run.transcript, "POPUP blank"), 1);
}

TEST_F(Validators, DigitKeysAreCheckedOnceAndFormatsFollow) {
    // The keys are stored before the child opens the company. The value 10 is refused and 2
    // decimals are used instead, while the 3 of STVALDEC is accepted and shows up in the print
    // format.
    set_key("c1", "RBPERCDEC", "10");
    set_key("c1", "STVALDEC", "3");
    const child_run run = in_child(
        [] {
            open_company("c1");
            note("perc", rb_perc_decimals());
            // Asked twice so that the transcript can show the complaint about the key once, with
            // the same answer both times.
            note("perc_again", rb_perc_decimals());
            note("perc_num", rb_perc_numfmt());
            note("value_print", rb_value_printfmt());
            note("multi", rb_multunit_numfmt());
            // The brackets make an empty answer visible; the value 0 gives no text at all, not a
            // field of 20 blanks.
            note("blank", std::string("[") + rb_fmt_or_blank(rb_value_printfmt(), 0, 1) + "]");
            note("shown", rb_fmt_or_blank(rb_value_printfmt(), 1.5, 1));
            note("yn", std::string(rb_yes_no("")) + rb_yes_no("x"));
            note("warn", EncodeWarningNumber(42, 5));
            note("reset", rb_utype_numfmt(nullptr));
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "perc"), "2");
    EXPECT_EQ(child_value(run.out, "perc_again"), "2");
    EXPECT_EQ(count_lines(run.transcript, "RBPERCDEC holds a value that is not valid"), 1) << run.transcript;
    EXPECT_EQ(child_value(run.out, "perc_num"), "N20.2");
    EXPECT_EQ(child_value(run.out, "value_print"), "%-20.3f");
    EXPECT_EQ(child_value(run.out, "multi"), "N20.0");
    EXPECT_EQ(child_value(run.out, "blank"), "[]");
    // Five characters left-aligned by "%-20.3f", so 15 blanks follow.
    EXPECT_EQ(child_value(run.out, "shown"), "1.500               ");
    EXPECT_EQ(child_value(run.out, "yn"), "YN");
    // The number is right-aligned in the 5 characters asked for.
    EXPECT_EQ(child_value(run.out, "warn"), "   42");
    EXPECT_EQ(child_value(run.out, "reset"), "N20.");
}

// Dates of the rows are set relative to the current day, so the expected answers do not depend on
// when the test runs.
TEST_F(Validators, CoverageGroupsAndLookups) {
    gettime();
    const long today_n = datchk(sysdate);
    // Builds one 90-byte row: contract (15) and group (10) as a blank-padded key at 0, the
    // description at 26, the first and last day numbers at 75 and 79, and the currency at 83.
    // Other bytes stay NUL.
    const auto covgp = [](const char* contract, const char* group, int first, int last) {
        std::string r(90, '\0');
        char key[32];
        std::snprintf(key, sizeof key, "%-15.15s%-10.10s", contract, group);
        std::memcpy(r.data(), key, 25);
        std::snprintf(r.data() + 26, 41, "Group %s", group);
        // Copied as bytes because 75 and 79 are not multiples of 4, so an int must not be stored
        // there through a pointer.
        std::memcpy(r.data() + 75, &first, 4);
        std::memcpy(r.data() + 79, &last, 4);
        std::memcpy(r.data() + 83, "EUR", 3);
        return r;
    };
    // NOW began five days ago and has 0 as its last day, which sets no end; LATER begins in five
    // days; OVER has no first day and ended yesterday.
    put_rows("c1", "rb/rbcovgp.m",
             {covgp("K1", "NOW", static_cast<int>(today_n - 5), 0), covgp("K1", "LATER", static_cast<int>(today_n + 5), 0),
              covgp("K1", "OVER", 0, static_cast<int>(today_n - 1))});
    std::string contc(71, '\0');
    // The size 26 leaves room for the 25 key characters and the NUL.
    std::snprintf(contc.data(), 26, "%-15.15s%-10.10s", "K7", "NOW");
    int setting = 12;
    std::memcpy(contc.data() + 42, &setting, 4);
    put_rows("c1", "rb/rbcontc.m", {contc});
    const child_run run = in_child(
        [] {
            open_company("c1");
            note("now", rb_covgp_available("K1", "NOW", -1));
            note("later", rb_covgp_available("K1", "LATER", -1));
            note("over", rb_covgp_available("K1", "OVER", 0));
            note("missing", rb_covgp_available("K1", "NONE", 0));
            note("desc", rb_covgp_desc("K1", "NOW", 0));
            note("cur", rb_covgp_currency("K1", "NOW", 0));
            note("none", std::string("[") + rb_covgp_desc("K1", "NONE", 0) + "]");
            note("setting", rb_contc_setting("K7", "NOW"));
            // Room for a 15-character contract and its NUL.
            char contract[16] = {};
            note("of", rb_contract_of_covgp("NOW", contract));
            // Only the first two characters are compared, so the result is the same whether or not
            // the contract comes back padded with blanks.
            note("contract", std::string(contract).substr(0, 2));
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "now"), "1");
    EXPECT_EQ(child_value(run.out, "later"), "0");
    // Three of the four calls answer 0, yet this popup is counted once.
    EXPECT_EQ(count_lines(run.transcript, "POPUP not_available"), 1) << run.transcript;
    EXPECT_EQ(child_value(run.out, "over"), "0");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(child_value(run.out, "desc"), "Group NOW");
    EXPECT_EQ(child_value(run.out, "cur"), "EUR");
    EXPECT_EQ(child_value(run.out, "none"), "[]");
    EXPECT_EQ(child_value(run.out, "setting"), "12");
    EXPECT_EQ(child_value(run.out, "of"), "1");
    // K7 is the contract in the rbcontc row; the rbcovgp rows hold group NOW under K1, so the
    // answer shows which table was searched.
    EXPECT_EQ(child_value(run.out, "contract"), "K7");
}

}  // namespace
