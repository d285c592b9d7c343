// Message routing: the routes, the last message and the project error
// pop-ups.
#include "records/lists/message_routing.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/print/runlog.h"
#include "records/lists/project_codes.h"
#include "records/services/services_test_support.h"

namespace {

// The whole log as one string. If the log cannot be opened, nothing is inserted and the result is
// an empty string rather than an error.
std::string read_log() {
    std::ifstream in(runlog_path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MessageRouting : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
};

TEST_F(MessageRouting, RoutesAndTheLastMessage) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            msg_handler_fn h = nullptr;
            // With no new handler given, the call returns 0 and fills h with the handler in force,
            // here msg_to_popup.
            note("unset", msg_handler(0, nullptr, &h));
            note("default_popup", h == msg_to_popup ? 1 : 0);
            msg_route(7, "zero", "First");  // the pop-up by default
            // Neither log nor pop-up: message 42 must stay out of the transcript, yet its code and
            // argument are still kept as the last message.
            msg_set_route(0, 0);
            msg_route(42, "negative", "Quiet");
            note("code", msg_last_code());
            note("arg", msg_last().args[0]);
            // The log so far is taken first so that the search covers just what message 43
            // appended. Route (1, 0) logs without a pop-up, which the transcript check below
            // confirms.
            const std::string before = read_log();
            msg_set_route(1, 0);
            msg_route(43, "blank", "Logged");
            note("logged", read_log().substr(before.size()).find("Logged must be entered") != std::string::npos ? 1 : 0);
            msg_set_route(1, 1);
            msg_route(44, "zero", "Both");
            note("both_code", msg_last_code());
            // A key of 100 characters is kept cut to 81. The route is still (1, 1) from message
            // 44.
            msg_route(45, std::string(100, 'k'));
            note("key_length", static_cast<int>(std::string(msg_last().key).size()));
            // The two switches stand the other way round from msg_set_route: (0, 1) logs here, (1,
            // 0) does there.
            msg_popup_log(0, 1, "zero", "Direct");
            note("direct", read_log().find("Direct may not be zero") != std::string::npos ? 1 : 0);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(child_value(run.out, "unset"), "0");
    EXPECT_EQ(child_value(run.out, "default_popup"), "1");
    EXPECT_EQ(child_value(run.out, "code"), "42");
    EXPECT_EQ(child_value(run.out, "arg"), "Quiet");
    EXPECT_EQ(run.transcript.find("Quiet"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Logged"), std::string::npos);
    EXPECT_EQ(child_value(run.out, "logged"), "1");
    EXPECT_NE(run.transcript.find("POPUP zero (\"Both\")"), std::string::npos);
    EXPECT_EQ(child_value(run.out, "both_code"), "44");
    EXPECT_EQ(child_value(run.out, "key_length"), "81");
    EXPECT_EQ(child_value(run.out, "direct"), "1");
}

TEST_F(MessageRouting, ProjectErrorPopups) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            project_code_lengths(1, "4-6", nullptr, nullptr);
            pr_error_popup(2);
            pr_error_popup(26);
            pr_gen_flag(1, 13);
            pr_error_popup(0);
            // The lower bound 12 exceeds the upper 9: the call returns 0 and the lengths set
            // before must stay.
            note("refused", project_code_lengths(1, "12-9", nullptr, nullptr));
            int a = 0, b = 0;
            // A first argument of 0 reads the lengths back. Both variables start at 0, so "4-6"
            // must come from this call.
            project_code_lengths(0, nullptr, &a, &b);
            note("kept", std::to_string(a) + "-" + std::to_string(b));
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_NE(run.transcript.find("The project code must be 4 characters long"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP unknown_err"), std::string::npos);
    EXPECT_NE(run.transcript.find("POPUP period_year"), std::string::npos);
    EXPECT_EQ(child_value(run.out, "refused"), "0");
    EXPECT_EQ(child_value(run.out, "kept"), "4-6");
}

}  // namespace
