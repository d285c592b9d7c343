// The reservation of a new receipt number held by a clerk at another
// terminal: refused to everyone else while that clerk's program runs,
// taken over (and told in the run log) once it was killed or lost its
// line, in either form of the receipt table and at the real program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/screens/testing/holder_process.h"
#include "platform/base/build_paths.h"
#include "platform/base/env.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/test_programs.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/goods_receipt/receipt_test_support.h"

namespace {

std::string& run_log() {
    static std::string lines;
    return lines;
}
void log_to_test(std::string_view line) { run_log().append(line).append("\n"); }

// The transaction numbers of the receipt table in use, one a record, with
// "*" after a reservation.
std::vector<std::string> records_of(const grn_company& co, bool wide) {
    std::vector<std::string> out;
    const auto add = [&out](const char* number, const char* supplier) {
        out.push_back(std::string(number, 6) + (std::string(rtrim(field_text(supplier, 10))) == "dummy" ? "*" : ""));
    };
    if (wide)
        for (const porecp2_row& r : co.wide_rows()) add(r.grn_key, r.supp_no);
    else
        for (const porecp_row& r : co.narrow_rows()) add(r.grn_number, r.supp_no);
    return out;
}

// The run logs the programs of the company wrote.
std::string system_log(const grn_company& co) {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(co.dir()))
        if (entry.path().filename() == "system.log") text += read_file(entry.path());
    return text;
}

// A clerk at another terminal that reserved Q00050 (or also wrote a line
// of it, as a clerk killed in the middle of the receipt leaves it).
class reservation_holder : public holder_process {
public:
    reservation_holder(bool with_line = false)
        : holder_process("pe", [with_line] {
              const int h = porecp_open(1);
              if (h < 0 || porecp_reservation_take(h, "Q00050") != 0) return false;
              if (!with_line) return true;
              porecp2_row line{};
              std::memset(&line, ' ', sizeof line);
              std::memset(reinterpret_cast<char*>(&line) + 151, 0, 50);
              field_set(line.grn_key, porecp_line_key("Q00050", 1));
              field_set(line.supp_no, "S001");
              line.qty_received = 1;
              line.local_cost = line.foreign_cost = line.unit_factor = line.qty_returned = line.qty_negative = 0;
              return porecp_write(h, line, nullptr) >= 0;
          }) {}
};

TEST(GoodsReceiptHolders, AReservationIsRefusedOnlyWhileItsHolderRuns) {
    set_runlog_sink(log_to_test);
    msg_set_application("po", "purchase_receipts");
    for (const bool wide : {false, true}) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "wide" : "narrow") + (killed ? ", holder killed" : ", holder running"));
            grn_company co;
            if (wide) {
                co.install({"DA0526"});
                ASSERT_TRUE(co.projects_seen({"DA0526"}));
            }
            co.set_key("POLASTREC", "00049");
            reservation_holder holder;
            ASSERT_TRUE(holder.held()) << "the other terminal could not reserve Q00050";
            if (killed) holder.kill_now();
            const int h = porecp_open(1);
            ASSERT_GE(h, 0);
            run_log().clear();

            EXPECT_EQ(porecp_number_taken(h, "Q00050"), !killed);
            char next[8] = "";
            ASSERT_TRUE(porecp_next_number(h, next));
            EXPECT_STREQ(next, killed ? "Q00050" : "Q00051");
            EXPECT_EQ(porecp_reservation_take(h, "Q00050"), killed ? 0 : 1);
            EXPECT_EQ(run_log(), killed ? "Receipt Q00050 was held by a terminal that has ended: taken over\n" : "");
            // The number keeps one reservation, whoever holds it.
            EXPECT_EQ(records_of(co, wide), std::vector<std::string>{"Q00050*"});
            if (!killed) continue;

            // Given back, it goes; the next clerk reserves it anew.
            EXPECT_TRUE(porecp_reservation_remove(h, "Q00050"));
            EXPECT_TRUE(records_of(co, wide).empty());
            run_log().clear();
            reservation_holder after;
            EXPECT_TRUE(after.held());
            EXPECT_EQ(records_of(co, wide), std::vector<std::string>{"Q00050*"});

            // A clerk that took a reservation over holds it as its own: once
            // it runs, everyone else is refused the number again.
            after.kill_now();
            reservation_holder taker;
            ASSERT_TRUE(taker.held());
            EXPECT_TRUE(porecp_number_taken(porecp_open(1), "Q00050"));
            EXPECT_EQ(porecp_reservation_take(porecp_open(1), "Q00050"), 1);
            EXPECT_EQ(records_of(co, wide), std::vector<std::string>{"Q00050*"});
        }
    }
    set_runlog_sink(nullptr);
}

// A clerk killed after a line was saved leaves a receipt, not a free
// number: the number stays used and its lines are left alone; its
// reservation, which nobody can now end, goes once its clerk is known to
// have ended, so that the receipt stands complete. A running clerk's
// receipt keeps its reservation.
TEST(GoodsReceiptHolders, ANumberWithLinesStaysUsedWhenItsHolderIsKilled) {
    set_runlog_sink(log_to_test);
    msg_set_application("po", "purchase_receipts");
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "holder killed" : "holder running");
        grn_company co;
        co.set_key("POLASTREC", "00049");
        reservation_holder holder(true);
        ASSERT_TRUE(holder.held());
        if (killed) holder.kill_now();
        const int h = porecp_open(1);
        run_log().clear();
        EXPECT_TRUE(porecp_number_taken(h, "Q00050"));
        EXPECT_EQ(porecp_reservation_take(h, "Q00050"), 1);
        char next[8] = "";
        ASSERT_TRUE(porecp_next_number(h, next));
        EXPECT_STREQ(next, "Q00051");
        const std::vector<std::string> left = killed ? std::vector<std::string>{"Q00050"}
                                                     : std::vector<std::string>{"Q00050*", "Q00050"};
        EXPECT_EQ(records_of(co, false), left);
        EXPECT_EQ(run_log(),
                  killed ? "Receipt Q00050 was left by a terminal that has ended: its lines stand as received\n" : "");
    }
    set_runlog_sink(nullptr);
}

// Clerks who accept one number at the same moment: exactly one holds it,
// every other is refused, and the number keeps one reservation, in
// either form of the table (the narrow one's key takes duplicates).
TEST(GoodsReceiptHolders, ClerksAskingAtOnceGetTheNumberOnce) {
    constexpr int CLERKS = 4;
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        grn_company co;
        if (wide) {
            co.install({"DA0526"});
            ASSERT_TRUE(co.projects_seen({"DA0526"}));
        }
        // Each clerk waits for the word, so that all ask at once, tells its
        // answer and then holds what it took until the test has looked.
        int go[2], answers[2], done[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(answers), 0);
        ASSERT_EQ(pipe(done), 0);
        dbi_shutdown();
        std::vector<pid_t> clerks;
        for (int i = 0; i < CLERKS; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                close(answers[0]);
                close(done[1]);
                db_company_open("pe");
                char c = 0;
                if (read(go[0], &c, 1) != 1) _exit(2);
                const char answer = static_cast<char>('0' + porecp_reservation_take(porecp_open(1), "Q00050"));
                if (write(answers[1], &answer, 1) != 1) _exit(2);
                while (read(done[0], &c, 1) > 0) {
                }
                _exit(0);
            }
            clerks.push_back(pid);
        }
        db_company_open("pe");
        const std::string word(CLERKS, 'g');
        ASSERT_EQ(write(go[1], word.data(), word.size()), static_cast<ssize_t>(word.size()));
        close(answers[1]);
        std::string told;
        for (char c = 0; told.size() < CLERKS && read(answers[0], &c, 1) == 1;) told += c;
        const std::vector<std::string> records = records_of(co, wide);
        for (int fd : {go[0], go[1], answers[0], done[0], done[1]}) close(fd);
        for (pid_t pid : clerks) waitpid(pid, nullptr, 0);
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, "0111");
        EXPECT_EQ(records, std::vector<std::string>{"Q00050*"});
    }
}

// At the real program: a clerk in a tmux pane took 00042 by F6 and F9
// and stands on the receipt header; a second clerk types 00042. Under
// deferred updates the receipt is held by its lock row, not by a
// reservation.
TEST(GoodsReceiptHolders, AKilledClerksNumberIsTakenOverAtTheProgram) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    const std::string received = "=00042\nF9\nENTER\n=S001\nENTER\nENTER\nENTER\nENTER\nENTER\n=000125\nF9\n"
                                 "=6\nENTER\nF9\nF1\nF1\n";
    for (const bool deferred : {false, true}) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(deferred ? "deferred, " : "") +
                         (killed ? "first clerk killed" : "first clerk running"));
            grn_company co;
            if (deferred) co.install({"DA0651", "DA0526"});
            co.printed_order("000125", {{10, 0}});
            terminal_pane pane(tmux, co.dir());
            ASSERT_TRUE(pane.start(co.environment(), {VESTRAP_BIN, "vstr_porecp"}));
            ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
            pane.keys({"F6"});
            ASSERT_TRUE(pane.wait_for("00042")) << pane.screen();
            pane.keys({"F9"});
            ASSERT_TRUE(pane.wait_for("F4 Receive all")) << pane.screen();
            if (killed) {
                const int pid = pane.program_pid();
                ASSERT_GT(pid, 0);
                kill(pid, SIGKILL);
                EXPECT_NE(pane.status(), "exit=0\n");
                if (env_text("VESTRA_BACKEND") == "pg") usleep(1500 * 1000);
            }

            const poord_result r = co.receipt(killed ? received : "=00042\nF9\nENTER\nF1\n", "second");
            EXPECT_EQ(r.status, 0) << r.transcript << r.err;
            const char* refusal = deferred ? "POPUP receipt_in_use" : "POPUP already_used";
            EXPECT_EQ(has(r.transcript, refusal), !killed) << r.transcript;
            EXPECT_EQ(has(system_log(co), "Receipt Q00042 was held by a terminal that has ended: taken over"), killed)
                << system_log(co);
            // Taken over, the number is the second clerk's receipt of 6, its
            // reservation gone; otherwise the first clerk's holds it.
            std::vector<std::string> left;
            if (killed) left = {"Q00042"};
            else if (!deferred) left = {"Q00042*"};
            EXPECT_EQ(records_of(co, deferred), left);
            EXPECT_EQ(+co.lines("000125").at(0).qty_received, killed ? 6 : 0);
            if (!killed) {
                pane.keys({"F1"});
                ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
                pane.keys({"F1"});
                EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
            }
        }
    }
}

}  // namespace
