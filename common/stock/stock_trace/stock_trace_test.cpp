// The stock and queue check: off without STTRANVAL or with "OFF", silent
// when the layers agree with the stock record, one block per finding in
// the trace file otherwise.
#include "common/stock/stock_trace/stock_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/projects/project_codes/project_code_levels.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Exactly 22 characters, W1WIDGET and 14 blanks, because the helpers below take 22 characters from
// it whatever its length.
const char* const kKey = "W1WIDGET              ";

// Lines of text that are exactly line.
int lines_equal(const std::string& text, const std::string& line) {
    // Compares whole lines, so "#" is counted only where it stands alone. A last line without a
    // line break counts too, while a closing line break adds no empty line: "a\n#\n" holds "#"
    // once.
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (text.compare(at, (end == std::string::npos ? text.size() : end) - at, line) == 0) ++n;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

void stock_record(const char* key, double on_hand) {
    stock_row r{};
    stock_row_key_set(r, std::string_view(key, 22));
    r.units = on_hand;
    put_row("st/stock.m", r);
}

void layer(const char* key, const char* sequence, double quantity) {
    stque_row r{};
    // The sequence is stored apart from the key, so several layers can share one stock key and
    // differ only in their sequence.
    std::memcpy(r.stock_key, key, 22);
    field_set(r.sequence, sequence);
    r.quantity = quantity;
    r.free_quantity = quantity;
    put_row("st/stque.m", r);
}

class StockCheck : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("st/stock.m");
        clear_table("st/stque.m");
        // With a blank value the check returns early, and the tests that expect silence would pass
        // without comparing anything.
        set_key("STLIFOFIFO", "FIFO");
        // The file has to lie under the company's folder t1, since the check refuses a path
        // outside it. Blocks are appended, so a file left by an earlier test is removed first.
        trace_ = (temp_company()->root() / "t1" / "sttranval.log").string();
        std::filesystem::remove(trace_);
    }
    // Runs the check with STTRANVAL set to value (the trace
    // file for null), answering each pop-up with a key.
    child_result run(const char* key, char movement, const char* value = nullptr, const std::string& keys = "") {
        // Only null stands for the trace file; an empty string is passed on as a variable that is
        // set but empty, which is a case of its own.
        const std::string v = value ? value : trace_;
        return in_process(
            [&] {
                setenv("STTRANVAL", v.c_str(), 1);
                // Date, time, user and program are fixed so that a whole block can be compared
                // character by character.
                setenv("VESTRA_TODAY", "20240305", 1);
                setenv("VESTRA_TIME", "10:11:12", 1);
                setenv("VESTRA_USER", "clerk", 1);
                setprog("vstr_stkgrn");
                // A value set beforehand, so that the comparison after the call shows errcode was
                // put back even though tables were read in between.
                errcode = -4;
                st_queue_validate(key, movement);
                EXPECT_EQ(errcode, -4);
            },
            keys);
    }
    std::string trace_;
};

TEST_F(StockCheck, AProductWithoutLayersAndStockOnHand) {
    stock_record(kKey, 5);
    const child_result r = run(kKey, 'G', nullptr, "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP found_discrepancy (\"Goods received\", \"W1WIDGET"), std::string::npos)
        << r.transcript;
    // No layers add up to 0 against 5 in stock. The comparison covers the entire file, including
    // the trailing blanks of the key and the closing "#" line.
    EXPECT_EQ(slurp(trace_),
              "Program             : vstr_stkgrn\n"
              "Transaction         : Goods received\n"
              "At                  : 05/03/24, 10:11:12\n"
              "User                : clerk\n"
              "Stock key           : W1WIDGET              \n"
              "Queue free          : 0.000000\n"
              "Stock free          : 0.000000\n"
              "Queue quantity      : 0.000000\n"
              "Stock quantity      : 5.000000\n"
              "* No queue records exist *\n"
              "#\n");
}

TEST_F(StockCheck, LayersThatAgreeLeaveNoTrace) {
    stock_record(kKey, 5.25);
    // 2 + 3.25 = 5.25, and all three values are exact in binary, so the exact comparison finds no
    // difference. The 7 of W1WIDGETS would make it 12.25 if the walk ran on into the next product.
    layer(kKey, "000001", 2);
    layer(kKey, "000002", 3.25);
    layer("W1WIDGETS             ", "000001", 7);  // another product
    stock_record("W1EMPTY               ", 0);
    // The second key has a record with 0 units and no layers, which also counts as agreement.
    for (const char* key : {kKey, "W1EMPTY               "}) {
        const child_result r = run(key, 'I');
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    }
    EXPECT_FALSE(std::filesystem::exists(trace_));
}

TEST_F(StockCheck, TheSmallestDifferenceIsAFinding) {
    stock_record(kKey, 0.3);
    layer(kKey, "000001", 0.1);
    layer(kKey, "000002", 0.2);  // 0.1 + 0.2 is not 0.3 in binary
    const child_result r = run(kKey, 'J', nullptr, "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string t = slurp(trace_);
    EXPECT_NE(t.find("Transaction         : Goods issued\n"), std::string::npos) << t;
    // The sum is slightly above 0.3 but prints as 0.300000, so the finding shows in the existence
    // of the block, not in its figures.
    EXPECT_NE(t.find("Queue quantity      : 0.300000\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Queue records exist\n#\n"), std::string::npos) << t;
}

TEST_F(StockCheck, TwoFindingsAppendTwoBlocks) {
    stock_record(kKey, 5);
    layer(kKey, "000001", 4);
    EXPECT_EQ(run(kKey, 'A', nullptr, "ENTER\n").status, 0);
    EXPECT_EQ(run(kKey, 'Z', nullptr, "ENTER\n").status, 0);
    const std::string t = slurp(trace_);
    // Each block ends with one "#" line, so 2 shows that the second run added to the file and did
    // not replace the first block.
    EXPECT_EQ(lines_equal(t, "#"), 2) << t;
    EXPECT_NE(t.find("Transaction         : Adjustment\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Transaction         : Unknown transaction\n"), std::string::npos) << t;
}

TEST_F(StockCheck, NothingIsDoneWhenSwitchedOff) {
    stock_record(kKey, 5);
    for (const char* value : {"OFF", ""}) {
        const child_result r = run(kKey, 'G', value);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    }
    EXPECT_FALSE(std::filesystem::exists(trace_));
    // "OFF" must act as the switch and not be taken for a relative file name.
    EXPECT_FALSE(std::filesystem::exists("OFF"));
    // Without a stock queue, or without a stock key, nothing is checked.
    set_key("STLIFOFIFO", "");
    // STTRANVAL names the trace file again here, so the blank system key alone stops the check.
    EXPECT_EQ(run(kKey, 'G').transcript.find("POPUP"), std::string::npos);
    // The queue is switched on again so that the blank stock key is the only reason left for doing
    // nothing.
    set_key("STLIFOFIFO", "LIFO");
    EXPECT_EQ(run("                      ", 'G').transcript.find("POPUP"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(trace_));
}

TEST_F(StockCheck, FailuresAreShownAndChangeNothing) {
    // No stock record.
    child_result r = run(kKey, 'G', nullptr, "ENTER\n");
    // SetUp emptied both tables, so the stock record is not found and the check stops before any
    // comparison.
    EXPECT_NE(r.transcript.find("POPUP stock_error"), std::string::npos) << r.transcript;
    // A trace file that cannot be written.
    stock_record(kKey, 5);
    // The path lies inside the company's folder, so it is accepted, but its directory does not
    // exist and the file cannot be created.
    const std::string bad = (temp_company()->root() / "t1" / "no-such-dir" / "trace").string();
    // Two keys for two pop-ups: the difference is shown first, then the failed write.
    r = run(kKey, 'G', bad.c_str(), "ENTER\nENTER\n");
    EXPECT_NE(r.transcript.find("POPUP found_discrepancy"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP audit_error"), std::string::npos) << r.transcript;
}

// The trace lies in the company's folders: a relative name is taken from
// the company's folder; a path that leads out of it writes nothing there.
TEST_F(StockCheck, TheTraceStaysInsideTheCompany) {
    stock_record(kKey, 5);
    const std::filesystem::path root = temp_company()->root();
    // The relative name leads to the same file as trace_, which is why the block can be read from
    // there.
    EXPECT_EQ(run(kKey, 'G', "sttranval.log", "ENTER\n").status, 0);
    EXPECT_NE(slurp(trace_).find("Stock key           : W1WIDGET"), std::string::npos);
    struct outside_case {
        std::string value;
        std::filesystem::path file;  // where it would have gone
    };
    // The cases are an absolute path, a step up, a neighbouring company's folder, and a path that
    // goes down one level before climbing two, which ends one level above the company.
    const outside_case cases[] = {
        {(root / "outside.log").string(), root / "outside.log"},
        {"../outside.log", root / "outside.log"},
        {"../t2/outside.log", root / "t2" / "outside.log"},
        {"logs/../../outside.log", root / "outside.log"},
    };
    for (const outside_case& c : cases) {
        // The difference is still shown before the path is refused, hence two keys, and the
        // refusal does not make the run fail.
        const child_result r = run(kKey, 'G', c.value.c_str(), "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.value;
        EXPECT_NE(r.transcript.find("POPUP path_outside"), std::string::npos) << c.value << r.transcript;
        EXPECT_FALSE(std::filesystem::exists(c.file)) << c.value;
    }
}

TEST(StockCheckProjects, SetUpChoosesSecondLevelExpenseCodes) {
    const child_result r = in_process([] {
        stintval_project_setup(project_type_letter, project_level_setting);
        // Called with 0 as the first argument, the setters only report the current value, so these
        // lines read back what the setup stored.
        EXPECT_EQ(project_type_letter(0, 0), 'E');
        EXPECT_EQ(project_level_setting(0, 0), 2);
    });
    EXPECT_EQ(r.status, 0);
}

}  // namespace
