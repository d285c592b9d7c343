// vstr_opdent: despatch confirmation.
#include "common/startup/programs.h"
#include "common/startup/startup.h"
#include "platform/base/process.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch/despatch_internal.h"

opdent_state& opdent_current() {
    static opdent_state r;
    return r;
}

void opdent_fatal(const char*, const char*) { finish(1); }
void opdent_finish() { finish(0); }

// not built yet
int opdent_run(const char*, const char*, const char*) { program_not_built("vstr_opdent"); }

int vstr_opdent(program_params params) { return opdent_run(params[0], params[1], params[2]); }
void opdent_set_bulk(opdent_bulk_fn) {}
