/*
 * Checks what the log functions add to the system log and that cheque lines stay empty without the
 * language switch. The log is shared and grows, so each log test notes its size first and looks
 * just at the text added after that.
 */
#include "common/ledgers/batches/run_logs.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace common_test;

std::string system_log() { return slurp(temp_company()->root() / "t1" / "log" / "system.log"); }

TEST(RunLogs, HeaderAndTabIndentedTexts) {
    // Fixes the run's date: "150324" appears in the header as 15/03/24. It is unset at the end so
    // that later tests do not inherit it.
    setenv("VESTRA_TODAY", "150324", 1);
    const size_t before = system_log().size();
    EXPECT_EQ(in_process([] { EXPECT_EQ(log_header(nullptr, {"Cash book posting", "Batch 0007", nullptr, "never"}), 0); })
                  .status,
              0);
    const std::string log = system_log().substr(before);
    EXPECT_NE(log.find("15/03/24"), std::string::npos) << log;
    const size_t first = log.find("\tCash book posting");
    const size_t second = log.find("\tBatch 0007");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_EQ(log.find("never"), std::string::npos);
    unsetenv("VESTRA_TODAY");
}

TEST(RunLogs, EffectiveDateOnlyForAnItemsFirstLine) {
    const size_t before = system_log().size();
    EXPECT_EQ(in_process([] {
                  // The two references differ just in their last three characters, the counter at
                  // 26-28, so a missing second date can be put down to that.
                  effdate_log_line("B00012        ITEM000042 001", "01/04/24");
                  effdate_log_line("B00012        ITEM000042 002", "02/04/24");
              }).status,
              0);
    const std::string log = system_log().substr(before);
    EXPECT_NE(log.find("01/04/24"), std::string::npos) << log;
    EXPECT_NE(log.find("ITEM000042"), std::string::npos) << log;
    EXPECT_NE(log.find("B00012"), std::string::npos) << log;
    EXPECT_EQ(log.find("02/04/24"), std::string::npos) << log;
}

}  // namespace

namespace {

TEST(RunLogs, ChequeWordsNeedTheLanguageSwitch) {
    set_key("CHEQLANG", nullptr);
    EXPECT_EQ(in_process([] {
                  lang_lines lines;
                  // Filled with 'x' so that a NUL at the start of a line must come from the call.
                  for (auto& l : lines) l.fill('x');
                  char amount[] = "123.45";
                  cheque_amount_words(lines, "GBP", "", amount, "cheque");
                  for (const auto& l : lines) EXPECT_EQ(l[0], '\0');
              }).status,
              0);
}

}  // namespace
