// vstr_opfmenq: the family free-stock enquiry.
#include "sales/family_stock/family_stock.h"

#include "common/startup/programs.h"
#include "common/startup/startup.h"
#include "platform/base/globals.h"

opfmenq_layout opfmenq_columns(int) {
    // not built yet
    return opfmenq_layout{};
}

int opfmenq_colour_search() {
    // not built yet
    return 0;
}

int vstr_opfmenq(program_params) { program_not_built("vstr_opfmenq"); }
