// vstr_opinv: the invoice run as a program of the bundle, on the company
// of the session; the run itself is the program of the invoice run
// (opinv_main, which installs the engine's real units), which ends the
// program.
#include <string>

#include "common/screens/startup/programs.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "sales/invoice_run/invoice_run_program.h"

int vstr_opinv(program_params params) {
    setapp("op", "spool_invoices", 10);
    if (getco("op", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    const std::string parameter(params[0]);
    opinv_main(parameter.c_str());
}
