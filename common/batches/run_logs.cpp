/*
 * Prints entries in run logs through the print calls. log_header prints a heading that identifies
 * the run, followed by the caller's text lines; it switches to the system application for this and
 * restores the caller's application at the end. effdate_log_line makes no such switch and prints
 * in whatever application is current.
 */
#include "common/batches/run_logs.h"

#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"

namespace {

// Characters from (1-based) of the text, as many as it holds.
std::string part(const char* text, size_t from, size_t count) {
    const size_t n = text ? std::strlen(text) : 0;
    if (from > n) return "";
    return std::string(text + from - 1, std::min(count, n - from + 1));
}

}  // namespace

int log_header(const char* first, std::initializer_list<const char*> more) {
    const std::string module = _module;
    const std::string program = getprog();
    saveapp();
    setapp("sy", "system", 10);
    sysopen();
    useprint("log_header");
    gettime();
    printfld("header", "module", module, "program", program, "date", sysdate, "time", systime, "user", ch_getuser(),
             "device", getdev(0));
    if (first) printfld("line", "text", first);
    for (const char* text : more) {
        if (!text) break;
        printfld("line", "text", text);
    }
    printtxt("blank");
    endprint("log_header");
    sysclose();
    restapp();
    return 0;
}

void effdate_log_line(const char* reference, const char* effective_date) {
    // Positions count from 1: the batch is in 1 to 6, the item in 15 to 24 and the tested mark in
    // 26 to 28. A null or shorter reference fails the test, so nothing is opened or printed.
    if (part(reference, 26, 3) != "001") return;
    sysopen();
    useprint("sys_form");
    printfld("effdate", "eff_date", effective_date ? effective_date : "", "item", part(reference, 15, 10), "batch",
             part(reference, 1, 6));
    endprint("sys_form");
    sysclose();
}
