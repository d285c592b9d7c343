/*
 * Turns the action character into a message text of fixed width and prints it with the caller's
 * code and header as one form section, between opening and closing the system log.
 */
#include "stock/code_lookups/action_log.h"

#include <cstdio>
#include <string>

#include "platform/base/messages.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/print/print.h"

void syslog_action_line(char action, const char* code, const char* header_text) {
    const char* key = action == '1'   ? "syslog_add"
                      : action == '2' ? "syslog_update"
                      : action == '3' ? "syslog_delete"
                                     : "";
    char text[24];
    // An unknown action leaves the key empty, so no message is looked up and the text is 20
    // blanks; a longer message is cut at 20 characters.
    std::snprintf(text, sizeof text, "%-20.20s", *key ? fmsg(key).c_str() : "");
    sysopen();
    useprint("sys_form");
    gettime();
    // A null header or code is printed as an empty field.
    printfld("sys_header", "header_message", header_text ? header_text : "", "code", code ? code : "",
             "action_message", text, "date", sysdate, "time", systime);
    endprint("sys_form");
    sysclose();
}
