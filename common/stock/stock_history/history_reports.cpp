/*
 * Sends stock history messages to a pop-up or the run log by run mode, and keeps one flag per
 * process so that only the first failure interrupts the clerk.
 */
#include "common/stock/stock_history/history_reports.h"

#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"

namespace {

bool reported_once = false;

void at_finish() {
    // Runs at program end, when the failing call's context is gone, so it sets its own.
    app_context_scope app("st", "st_history", 10);
    history_message("onfinish_mesg", "");
}

}  // namespace

void history_message(const char* key, const std::string& argument) {
    if (st_settings().run_mode >= 2) printlog(fmsg(key, argument));
    else fpopmsg(key, argument);
}

void history_failure(const char* key, const std::string& argument) {
    if (!reported_once) {
        // Set once and not reset, so at_finish is registered a single time.
        reported_once = true;
        history_message(key, argument);
        onfinish(0, at_finish);
    }
    sysopen();
    useprint("sys_form");
    printfld("sys_line", "error", fmsg(key, argument));
    endprint("sys_form");
    sysclose();
}
