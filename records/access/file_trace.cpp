/*
 * Shows one file operation at a time in a pop-up and keeps the switches that decide whether it
 * appears. FileTrace is handed an operation with its result, leaves at once when the trace is
 * known to be off, and otherwise asks FileTraceOn before it goes on to trace_popup. Two switches
 * are shared: trace, settled from POP_FILE at the first question, and forced, set by the program;
 * either one is enough. F4 in the pop-up clears both, so later calls fall out at the first test.
 */
#include "records/access/file_trace.h"

#include <cstring>
#include <string>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dictionary.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_services.h"
#include "records/audit/row_enquiry.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/tables/generic.h"

namespace {

int trace = -1;  // -1 until POP_FILE has been read
int forced = 0;

const char* lock_name(int lock) {
    switch (lock) {
        case 0: return "NOLOCK";
        case 1: return "LOCK";
        default: return "INVALID";
    }
}

std::string operation_name(char op) {
    static constexpr char kKnown[] = "ABCDEFGIKLORU";
    // strchr also finds the terminating zero of kKnown, so an op of 0 has to be turned away first.
    if (op == '\0' || !std::strchr(kKnown, op)) return "?";
    return fmsg(std::string("trace_op_") + op);
}

// Operations of a whole table (a clear-down and its rows) name no handle.
bool table_operation(char op) { return op && std::strchr("BEGIK", op); }

void trace_popup(char op, int file, int handle, char mode, int keyno, const char* key, int lock, const void* row,
                 int status) {
    const errcode_kept kept;
    // fnkey and gotkey are put back by hand after the loop, because the pop-up's own keys go
    // through them and the traced caller still needs its values.
    const int key_saved = fnkey;
    const int answer_saved = gotkey;
    const std::string name = operation_name(op);
    const std::string title = table_operation(op) ? fmsg("trace_title", name, FileName(file), file)
                                                  : fmsg("trace_title_handle", name, FileName(file), file, handle);
    std::string mode_line;
    if (op == 'R')
        mode_line = fmsg("trace_mode_read", mode, keyno, lock, lock_name(lock));
    else if (op == 'F')
        mode_line = fmsg("trace_mode_find", mode, keyno);
    std::string key_line;
    std::string key_more;
    // A failed read has a key worth showing only in mode D, where it is the key asked for. Mode N
    // with status -4 shows none.
    if ((op == 'R' || op == 'F') && (mode == 'D' || status >= 0)) {
        const std::string k = key ? key : "";
        key_line = fmsg("trace_key", k.substr(0, 70));
        // A key of 75 characters gives 70 on the first line and 5 on the second; anything past 140
        // is not shown.
        if (k.size() > 70) key_more = fmsg("trace_key_more", k.substr(70, 70));
    }
    // The number after "Row" only marks that a row was passed: the row
    // length, when the table's description is at hand.
    const db_description* d = FileEntry(file, "FileTrace").description;
    const std::string status_line = row ? fmsg("trace_status_row", status, debug_errcode_name(status), d ? d->reclen : 1)
                                         : fmsg("trace_status", status, debug_errcode_name(status));
    const bool display_row = row && status >= 0;
    for (;;) {
        keys_allow_only({9, 4, 5});
        if (display_row) keys_allow_more({8});
        keys_apply();
        const std::string prompt = fnkey_prompt({"f9_continue", "f4_debug_off", "f5_stop", display_row ? "f8_display_row" : ""});
        const int answer = poplist({title, "", mode_line, "", key_line, key_more, "", status_line, "", prompt});
        if (answer == 4) {
            forced = 0;
            FileTraceOn(0);
        } else if (answer == 5) {
            finish(0);
        } else if (answer == 8 && display_row) {
            au_row_enquiry(FileDbt(file), static_cast<const char*>(row), 1, "Y", "", "");
            // Only F8 goes round again, so the trace comes back after the enquiry with its keys
            // set afresh.
            continue;
        }
        break;
    }
    keys_allow_only({});
    keys_apply();
    fnkey = key_saved;
    gotkey = answer_saved;
}

}  // namespace

bool FileTraceOn(int argument) {
    // The environment is asked once: from here on trace is 0 or 1.
    if (trace < 0) trace = env_set("POP_FILE") && _scomp(env_text("POP_FILE"), "1") == 0 ? 1 : 0;
    if (argument == 0) trace = 0;
    return forced || trace == 1;
}

int FileTraceForce(int value) {
    if (value >= 0) forced = value;
    return forced;
}

bool AssociateAll() {
    static const bool all = env_on("ADI_ALL");
    return all;
}

void FileTrace(char op, int file, int handle, char mode, int keyno, const char* key, int lock, const void* row,
               int status) {
    // Before the first question trace is -1, which passes this test, so that FileTraceOn can
    // settle it.
    if (trace == 0 && !forced) return;
    const errcode_kept kept;
    if (!FileTraceOn(-1)) return;
    trace_popup(op, file, handle, mode, keyno, key, lock, row, status);
}
