// Landed costs of purchase receipts.
#include "common/stock_posting/landed_costs.h"

#include <cstring>

#include "platform/base/globals.h"

landed_cost_block& landed_block() {
    static landed_cost_block b;
    return b;
}

// not built yet
void landed_block_clear() { landed_block() = landed_cost_block{}; }

int landed_cost_mode(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "ACTUAL") == 0) return 2;
    if (std::strcmp(text, "ESTIMATED") == 0) return 1;
    return 0;
}

// not built yet
int landed_cost_calc(int, landed_cost_block& block, double, const char*) {
    block.found = 0;
    errcode = -1;
    return 0;
}
// not built yet
void landed_actual_entry(landed_cost_block&) {}
// not built yet
int landed_estimate_write(int, const char*, const char*, const char*, const landed_order_fields&, const stock_row&,
                          const char*, const char*, double, const char*, const landed_cost_block&) {
    errcode = -1;
    return -1;
}
// not built yet
int landed_actual_write(int, const char*, const char*, const char*, const landed_order_fields&, const stock_row&,
                        const char*, const char*, double, double, const landed_cost_block&) {
    errcode = -1;
    return -1;
}
// not built yet
void landed_post_four(const stnlmov_row&) { errcode = -1; }
// not built yet
void landed_post_ten(const stnlmov_row&) { errcode = -1; }
