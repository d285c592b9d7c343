#include "sales/line_screen/line_screen.h"

#include "platform/base/globals.h"

int opdet_line_screen(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return 0;  // not built yet
}

static const line_step_tables* g_tables = nullptr;
static const line_step_tables k_none{nullptr, nullptr, nullptr};

const line_step_tables& opdet_step_tables() { return g_tables ? *g_tables : k_none; }  // not built yet
void opdet_set_step_tables(const line_step_tables* tables) { g_tables = tables; }

const line_step_row* opdet_step_table(int) { return nullptr; }  // not built yet
int opdet_step_column(int) { return -1; }                        // not built yet
int opdet_run_line_steps(order_entry_context&, line_entry_work&, product_work&, const line_step_row*, int) {
    return STEP_BACK_2;  // not built yet
}
void opdet_set_configuration_step(int, line_step) {}  // not built yet
void opdet_set_foc_qty_screen(line_step) {}             // not built yet
