/*
 * Packs a message into a block of limited size and passes it to the current handler, which shows
 * it, logs it, does both or just keeps it. The handlers defined here all finish through
 * msg_last_store, which is what fills the block that msg_last returns. Handler, last message and
 * project error code are single variables of the process, so a route stays in force for later
 * callers until another is set. msg_popup_log_list goes past the handler and leaves the last
 * message as it was.
 */
#include "records/lists/message_routing.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/lists/project_codes.h"

namespace {

// Null stands for the default, msg_to_popup; storing null through msg_handler brings that default
// back.
msg_handler_fn current_handler = nullptr;
msg_block last_message;
int project_error = 0;

// A block with 12 arguments gives the first 9 to the text, while the block itself keeps all 12.
std::vector<std::string> text_args(const msg_block& m) {
    const int n = std::min(m.arg_count, MSG_TEXT_ARGS);
    return std::vector<std::string>(m.args.begin(), m.args.begin() + n);
}

std::vector<std::string> first_args(const std::vector<std::string>& args, size_t most) {
    return std::vector<std::string>(args.begin(), args.begin() + static_cast<long>(std::min(args.size(), most)));
}

// The system log: the header of the run (module, program, date, time,
// user and device), then the text indented by a tab and an empty line.
int log_text(const std::string& text) {
    // The header is printed under the system application, so the caller's application is saved
    // first and restored before the text is appended.
    saveapp();
    setapp("sy", "system", 0);
    gettime();
    sysopen();
    useprint("log_header");
    printfld("header", "module", "sy", "program", getprog(), "date", sysdate, "time", systime, "user", ch_getuser(),
             "device", getdev());
    endprint("log_header");
    sysclose();
    restapp();
    // Only the append decides the result; the header calls are not checked.
    return runlog_append("\t" + text + "\n\n") ? 0 : -1;
}

// The messages of the project error codes 1 to 25.
const char* const project_messages[] = {
    "bad_s_e_date",   "length_code",      "length_detail",   "bad_s_e_period", "bad_start_period",
    "bad_end_period", "bad_preg",         "bad_prie",        "bad_chrgind",    "low_entry",
    "consecutive",    "expense_resource", "period_year",     "expres_ordering", "analyse",
    "level_range",    "dup_level",        "valid_validate",  "valid_mandatory", "value_fieldlen",
    "analres_blank",  "enter_uv",         "valid_validate",  "valid_mandatory", "value_fieldlen",
};

}  // namespace

int msg_last_store(const msg_block& message) {
    last_message = message;
    return -1;
}

// The message is kept after the pop-up is answered, so until then msg_last still gives the
// previous one.
int msg_to_popup(const msg_block& message) {
    const int key = fpopmsg_list(message.key, text_args(message));
    msg_last_store(message);
    return key;
}

int msg_to_log(const msg_block& message) {
    const int r = log_text(fmsg_list(message.key, text_args(message)));
    msg_last_store(message);
    return r;
}

int msg_to_both(const msg_block& message) {
    // The log's result is dropped; the caller gets the key that answered the pop-up.
    msg_to_log(message);
    return msg_to_popup(message);
}

void msg_set_route(int log, int popup) {
    if (log && popup) msg_handler(1, msg_to_both);
    else if (popup) msg_handler(1, msg_to_popup);
    else if (log) msg_handler(1, msg_to_log);
    else msg_handler(1, msg_last_store);
}

int msg_handler(int set, msg_handler_fn routine, msg_handler_fn* out) {
    if (set) {
        current_handler = routine;
        return -1;
    }
    // After msg_set_route(0, 1) the routine given is the same as the default, but the result is -1
    // because it was stored explicitly.
    if (out) *out = current_handler ? current_handler : msg_to_popup;
    return current_handler ? -1 : 0;
}

int msg_route_list(int32_t code, std::string_view key, const std::vector<std::string>& args) {
    msg_block m;
    m.code = code;
    // A string_view need not end in NUL, so the precision limits the read; a key of 90 characters
    // keeps 81 and its NUL fits the array.
    std::snprintf(m.key, sizeof m.key, "%.*s", static_cast<int>(std::min<size_t>(key.size(), MSG_KEY_MAX)), key.data());
    m.arg_count = static_cast<int32_t>(std::min<size_t>(args.size(), MSG_ARGS_MAX));
    for (int i = 0; i < m.arg_count; ++i) m.args[static_cast<size_t>(i)] = args[static_cast<size_t>(i)];
    // The block is local to this call, so a handler that needs it later must copy it, as
    // msg_last_store does.
    return (current_handler ? current_handler : msg_to_popup)(m);
}

int msg_popup_log_list(int popup, int log, std::string_view key, const std::vector<std::string>& args) {
    const std::vector<std::string> shown = first_args(args, MSG_TEXT_ARGS);
    int result = 0;
    if (popup) result = fpopmsg_list(key, shown);
    // With both flags the pop-up comes first and its key is overwritten by the log's result; with
    // neither the result stays 0.
    if (log) result = log_text(fmsg_list(key, shown));
    return result;
}

// The reference is to the one stored block, so its content changes with the next message kept.
const msg_block& msg_last() { return last_message; }
int32_t msg_last_code() { return last_message.code; }

int pr_gen_flag(int set, int value) {
    if (set) project_error = value;
    return project_error;
}

int pr_error_popup(int code) {
    // When the kept code is 0 as well, the call falls through to "unknown_err".
    if (code == 0) code = pr_gen_flag(0, 0);
    // These two need a length in their text, so they are taken before the table lookup.
    if (code == 2 || code == 3) {
        int first = 0, second = 0;
        project_code_lengths(0, nullptr, &first, &second);
        return poplist({fmsg(code == 2 ? "length_code" : "length_detail", code == 2 ? first : second),
                        fmsg("press_return")});
    }
    // Code 1 is entry 0 and code 10 is entry 9, "low_entry". The upper bound equals the table's
    // size, so the two must change together.
    if (code >= 1 && code <= 25) return fpopmsg(project_messages[code - 1]);
    return fpopmsg("unknown_err");
}
