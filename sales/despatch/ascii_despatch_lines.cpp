// The despatch of one line of an ASCII despatch run, through the line
// despatch of every mode: its stock issue, cost and rewrite in one short
// transaction.
#include "sales/despatch/ascii_despatch.h"

#include <cstdio>

#include "sales/despatch/despatch_lines.h"

int ascii_despatch_line(const ascii_line_order& o, opdet_row& line, opdet_x& x, double stock_qty, double qty) {
    // The settings of the despatch of lines are read once for the run.
    static opdent_line_run settings;
    static bool loaded = false;
    if (!loaded) {
        opdent_line_settings_load(settings);
        loaded = true;
    }
    opdent_line_run run = settings;
    run.mode = OPDENT_MODE_ASCII;
    run.whole_order = false;
    run.header = o.header;
    run.header_x = o.header_x;
    run.legal_header = o.legal;
    run.header_handle = o.header_handle;
    run.line_handle = o.line_handle;
    run.stock_handle = o.stock_handle;
    run.service_handle = o.service_handle;
    run.memo_number = o.memo_number;
    run.order_dp = o.order_dp;
    std::snprintf(run.value_format, sizeof run.value_format, "%s", o.value_format ? o.value_format : "%20.2f");
    std::snprintf(run.currency, sizeof run.currency, "%s", o.currency ? o.currency : "");
    run.rate_operator = o.rate_operator;
    run.rate = o.rate;
    std::snprintf(run.narrative, sizeof run.narrative, "%s", o.narrative ? o.narrative : "");
    const int result = opdent_despatch_line(run, line, x, stock_qty, qty);
    if (result == OPDENT_LINE_DESPATCHED) return 1;
    if (result == OPDENT_LINE_FAILED) return -1;
    return 0;
}
