// One routing point for the messages of validation code that runs both
// interactively and in batch: msg_route hands each message to the route
// the caller of the validation chose (pop-up, system log, both or
// neither); in every case the message is kept as the last message, so the
// caller can ask what was reported. Also the pop-ups of the project
// tables' error codes.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/messages.h"

constexpr int MSG_KEY_MAX = 81;   // longer keys are cut
constexpr int MSG_ARGS_MAX = 20;  // arguments kept with a message
constexpr int MSG_TEXT_ARGS = 9;  // arguments that reach the message text

// A routed message: the caller's code, the key and its arguments as texts.
struct msg_block {
    int32_t code = 0;
    char key[MSG_KEY_MAX + 1] = {};
    std::array<std::string, MSG_ARGS_MAX> args{};
    int32_t arg_count = 0;
};

using msg_handler_fn = int (*)(const msg_block& message);

// The handlers: pop-up (then kept), system log (then kept), log then
// pop-up, kept only. Each returns its result (the key answering the
// pop-up, 0 for a log line, -1 for keeping).
int msg_to_popup(const msg_block& message);
int msg_to_log(const msg_block& message);
int msg_to_both(const msg_block& message);
// Keeps a copy as the last message; -1.
int msg_last_store(const msg_block& message);

// Chooses the route: both flags msg_to_both, pop-up only msg_to_popup, log
// only msg_to_log, neither msg_last_store. Until it is called the route is
// the pop-up.
void msg_set_route(int log, int popup);
// set 1: stores routine as the handler, -1. set 0: gives the handler in
// *out, -1 when one was set, else msg_to_popup and 0.
int msg_handler(int set, msg_handler_fn routine, msg_handler_fn* out = nullptr);

// Builds the message (key cut to 81 characters, at most 20 arguments) and
// hands it to the current handler; the handler's result.
int msg_route_list(int32_t code, std::string_view key, const std::vector<std::string>& args);
template <class... A>
int msg_route(int32_t code, std::string_view key, const A&... args) {
    return msg_route_list(code, key, std::vector<std::string>{msg_arg(args)...});
}

// Shows (popup set) and/or logs (log set) one message with up to ten
// arguments (nine reach the text): the log's result when logging, else
// the pop-up's.
int msg_popup_log_list(int popup, int log, std::string_view key, const std::vector<std::string>& args);
template <class... A>
int msg_popup_log(int popup, int log, std::string_view key, const A&... args) {
    return msg_popup_log_list(popup, log, key, std::vector<std::string>{msg_arg(args)...});
}

// The last message routed (whatever its route) and its code.
const msg_block& msg_last();
int32_t msg_last_code();

// The last error code of the project-table routines: set stores value;
// the stored value is returned (0 at start).
int pr_gen_flag(int set, int value);
// Shows the message of a project error code (0: the code the project-table
// routines kept): code 2 and 3 as a list with the first or second project
// code level length; codes 1 to 25 their own message; others "unknown_err".
// The key that answered.
int pr_error_popup(int code);
