// The coding screen of a purchase line, its account browse menu and the
// project check of its rows.
#include "common/po_line_coding/po_line_coding.h"
#include "platform/base/globals.h"

namespace {
ponl_budget_browse_fn g_budget_browse = nullptr;
}  // namespace

void ponl_set_budget_browse(ponl_budget_browse_fn fn) { g_budget_browse = fn; }

int ponl_line_screen(ponl_screen_call* call) {
    // not built yet
    (void)call;
    errcode = -1;
    return 0;
}

void ponl_code_browse(char* account) {
    // not built yet
    (void)account;
    fnkey = 0;
}

int ponl_project_check(const char* project, const char* exprev, char* account_out, void* check_context) {
    // not built yet
    (void)project;
    (void)exprev;
    (void)account_out;
    (void)check_context;
    errcode = -1;
    return -1;
}
