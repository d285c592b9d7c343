// vstr_opinv: the invoice run as a program of the bundle. The engine's
// units are the real ones; the run itself is the program of the invoice
// run (opinv_main), which ends the program.
#include <string>

#include "common/startup/programs.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_run_program.h"

int vstr_opinv(program_params params) {
    setapp("op", "spool_invoices", 10);
    if (getco("op", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    invoice_units_install(invp_context().units);
    const std::string parameter(params[0]);
    opinv_main(parameter.c_str());
}
