// The schedule action beside a second clerk: while one clerk stands on the
// quantity of his call-off's line, another actions a schedule of his own
// at once; a clerk whose program is killed there leaves nothing of his
// call-off but the number he took. The programs run as "vestrap
// posched_action_main" under the script driver on the temporary company.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/test_programs.h"
#include "purchasing/schedule_action/schedule_action_test_rows.h"

namespace action_test {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

TempCompanyEnvironment* const company = temp_company();

// The header and every line (F9, F9), the line's details and analysis,
// and a quantity of 4 typed: the clerk stands on the quantity.
constexpr const char* TO_THE_QUANTITY = "F9\nF9\nF9\nF9\n=4\n";

class ScheduleActionClerks : public ScheduleAction {
protected:
    void SetUp() override {
        ScheduleAction::SetUp();
        // The programs' clerk, as the test environment names him.
        put_user("clerk");
        put_schedule("S2");
        dir_ = company->root() / ("clerks-" + std::to_string(++runs_));
        fs::create_directories(dir_);
        check_ = dir_ / "idle_check.txt";
    }
    std::vector<std::string> environment() const {
        std::vector<std::string> env = program_environment(company->root(), "t1");
        env.push_back("VESTRA_IDLE_CHECK=" + check_.string());
        return env;
    }
    // The first clerk on schedule S1: keys, then he stops pressing keys
    // until the file "go" is made beside his script, then the keys of then.
    // His process id; -1 when he did not reach the wait.
    int stand(const std::string& keys, const std::string& then) {
        const fs::path script = dir_ / "first_script.txt";
        std::ofstream(script) << keys << "WAIT go\n" << then;
        std::vector<std::string> env = environment();
        env.push_back("VESTRA_SCRIPT=" + script.string());
        env.push_back("VESTRA_TRANSCRIPT=" + first_transcript().string());
        const int pid = start_program({std::string(VESTRAP_BIN), "posched_action_main", "S1"}, env,
                                      dir_ / "first_stderr.txt");
        for (int i = 0; i < 3000 && read_file(first_transcript()).find("WAIT \"go\"") == std::string::npos; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_NE(read_file(first_transcript()).find("WAIT \"go\""), std::string::npos) << first_output();
        return pid;
    }
    void go() const { std::ofstream(dir_ / "go") << "go\n"; }
    static int wait_for(int pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    // The second clerk's whole call-off of schedule S2: his exit status,
    // -1 when he had not ended within the bound.
    int second_call_off() const {
        return run_second_clerk({std::string(VESTRAP_BIN), "posched_action_main", "S2"}, environment(), dir_,
                                std::string(ALL_LINES_4) + "ENTER\n", 20);
    }
    fs::path first_transcript() const { return dir_ / "first_transcript.txt"; }
    std::string first_output() const {
        return read_file(first_transcript()) + read_file(dir_ / "first_stderr.txt");
    }
    std::string second_output() const {
        return read_file(dir_ / "second_transcript.txt") + read_file(dir_ / "second_stderr.txt");
    }
    double schedule_value(const char* number) const {
        contract_header h{};
        const dbi_handle t(dbi_open(path_of(POSCHED_FILE, "posched.m").c_str(), 0, 0, 0));
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", number);
        return dbi_read(t.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h) >= 0 ? h.value : -1;
    }
    static inline int runs_ = 0;
    fs::path dir_;
    fs::path check_;
};

// The second clerk's call-off is written at once while the first stands
// on his quantity; the first's call-off is then written as it would be
// alone, and neither program waited for its clerk with a write open.
TEST_F(ScheduleActionClerks, ASecondClerksCallOffIsWrittenWhileTheFirstTypesAQuantity) {
    const int first = stand(TO_THE_QUANTITY, "F9\nENTER\n");
    ASSERT_GT(first, 0);
    if (HasFatalFailure()) return;
    EXPECT_EQ(second_call_off(), 0) << second_output();
    const stored_state theirs = stored("000102", "");
    EXPECT_TRUE(theirs.requisition) << second_output();
    EXPECT_EQ(theirs.lines, 1);
    EXPECT_DOUBLE_EQ(schedule_value("S2"), 200);
    go();
    EXPECT_EQ(wait_for(first), 0) << first_output();
    const stored_state mine = stored("000101", "");
    ASSERT_TRUE(mine.requisition) << first_output();
    EXPECT_EQ(mine.lines, 1) << first_output();
    EXPECT_DOUBLE_EQ(mine.schedule_value, 200);
    EXPECT_DOUBLE_EQ(mine.line_actioned, 4);
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// A clerk killed on the quantity of his line leaves no requisition, no
// line and no coding, the schedule's and its line's actioned totals as
// they were; his number stays used, and the next clerk's call-off of the
// same schedule is written whole.
TEST_F(ScheduleActionClerks, AClerkKilledOnHisQuantityLeavesNothingOfHisCallOff) {
    put_code(contract_line_key("S1", nullptr, 1).c_str(), 'S', "5000");
    const int first = stand(TO_THE_QUANTITY, "F9\nENTER\n");
    ASSERT_GT(first, 0);
    if (HasFatalFailure()) return;
    kill(first, SIGKILL);
    wait_for(first);
    // The database server lets go of a killed session a moment after its
    // process has gone.
    if (std::getenv("VESTRA_BACKEND") && std::string(std::getenv("VESTRA_BACKEND")) == "pg")
        std::this_thread::sleep_for(milliseconds(1500));
    const stored_state left = stored("000101", "");
    EXPECT_FALSE(left.requisition);
    EXPECT_EQ(left.lines, 0);
    EXPECT_DOUBLE_EQ(left.schedule_value, 0);
    EXPECT_DOUBLE_EQ(left.line_actioned, 0);
    char coded[32];
    ponl_key('R', "000101    0001", 0, coded);
    EXPECT_LT(dbi_read(dbi_handle(dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0)).get(), DBI_EQUAL,
                       coded, 1, 0, nullptr, 0),
              0)
        << "no coding of the killed clerk's line";
    EXPECT_EQ(key_value("POLASTREQ"), "000101") << "the number taken stays used";

    const fs::path script = dir_ / "after_script.txt";
    std::ofstream(script) << ALL_LINES_4 << "ENTER\n";
    std::vector<std::string> env = environment();
    env.push_back("VESTRA_SCRIPT=" + script.string());
    env.push_back("VESTRA_TRANSCRIPT=" + (dir_ / "after_transcript.txt").string());
    EXPECT_EQ(run_program_within({std::string(VESTRAP_BIN), "posched_action_main", "S1"}, env,
                                 dir_ / "after_stderr.txt", 20),
              0)
        << read_file(dir_ / "after_transcript.txt") << read_file(dir_ / "after_stderr.txt");
    const stored_state next = stored("000102", "");
    ASSERT_TRUE(next.requisition) << read_file(dir_ / "after_transcript.txt");
    EXPECT_EQ(next.lines, 1);
    EXPECT_DOUBLE_EQ(next.schedule_value, 200);
    EXPECT_DOUBLE_EQ(next.line_actioned, 4);
}

// Under budget control the call-off is stored at status '0' before the
// exceeded budget is shown: a clerk killed on that page leaves his
// requisition whole at status '0', its line coded and the actioned totals
// grown with it, and no order.
TEST_F(ScheduleActionClerks, AClerkKilledOnTheExceededBudgetLeavesHisRequisitionAtStatusZero) {
    budget_exceeded_by_the_call_off();
    const int first = stand(ALL_LINES_4, "F9\nENTER\n");
    ASSERT_GT(first, 0);
    if (HasFatalFailure()) {
        budget_control_off();
        return;
    }
    EXPECT_NE(read_file(first_transcript()).find("FORM exceeded_budgets"), std::string::npos) << first_output();
    kill(first, SIGKILL);
    wait_for(first);
    if (std::getenv("VESTRA_BACKEND") && std::string(std::getenv("VESTRA_BACKEND")) == "pg")
        std::this_thread::sleep_for(milliseconds(1500));
    budget_control_off();
    const stored_state left = stored("000101", "000042");
    ASSERT_TRUE(left.requisition) << first_output();
    EXPECT_EQ(left.header.current_status, '0');
    EXPECT_EQ(left.lines, 1);
    EXPECT_DOUBLE_EQ(left.header.total_cost, 200) << "the header's total is its line's value";
    EXPECT_DOUBLE_EQ(left.schedule_value, 200);
    EXPECT_DOUBLE_EQ(left.line_actioned, 4);
    EXPECT_FALSE(left.order);
    char coded[32];
    ponl_key('R', "000101    0001", 0, coded);
    ponlcode_row coding{};
    EXPECT_GE(dbi_read(dbi_handle(dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0)).get(), DBI_EQUAL,
                       coded, 1, 0, &coding, sizeof coding),
              0)
        << "the line's coding is stored with it";
    EXPECT_EQ(std::string(rtrim(field_text(coding.account))), "5000");
}

}  // namespace

}  // namespace action_test
