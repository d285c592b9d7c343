// The vestrap bundle with a test double for the line details: an accepted
// product or service line takes the quantity POLINE_QTY (default 12) at
// the cost POLINE_COST (default 5) in its stock unit, and under deferred
// update lists the on-order update of goods receipt is a double that
// writes the stock key and quantity to POORD_LOG.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/startup/startup.h"
#include "platform/base/strings.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry_internal.h"

namespace {

double env_number(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

int details(poord_run&, poline_edit& e) {
    if (std::getenv("POLINE_REFUSE")) return 0;
    const double qty = env_number("POLINE_QTY", 12);
    const double cost = env_number("POLINE_COST", 5);
    e.line.tran_order_qty = e.line.tran_orig_orderq = qty;
    poord_line_quantities(e.line);
    e.line.tran_exp_cost = e.line.tran_exp_fcost = cost;
    e.line.local_expect_cost = e.line.foreign_exp_cost = cost;
    return 1;
}

int onorder(stock_row& stock, double qty, int) {
    if (const char* path = std::getenv("POORD_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "onorder %s/%s %g\n", std::string(rtrim(field_text(stock.warehouse))).c_str(),
                         std::string(rtrim(field_text(stock.product))).c_str(), qty);
            std::fclose(f);
        }
    }
    return std::getenv("POLINE_ONORDER_FAIL") ? -1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    poline_set_details(details);
    poline_set_onorder_update(onorder);
    return bundle_main(argc, argv);
}
