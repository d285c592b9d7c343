// The stock issue and costing of despatched lines, the despatch of every
// line of an order, and the cost-of-sales settings of despatch.
#include "sales/despatch/despatch_lines.h"

#include "platform/base/globals.h"

void opdent_line_settings_load(opdent_line_run&) {}  // not built yet

int opdent_despatch_line(opdent_line_run&, opdet_row&, opdet_x&, double, double) {
    return OPDENT_LINE_FAILED;  // not built yet
}

double opdent_issue_line(opdent_line_run&, opdet_row&, double, bool) { return -1; }  // not built yet

int opdent_despatch_all(opdent_line_run&) { return -1; }  // not built yet

int opdent_load_cos_settings(service_add_context&) { return -1; }  // not built yet

bool opdent_service_nominal_step(service_add_context&) { return false; }  // not built yet
