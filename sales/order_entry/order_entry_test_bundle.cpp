// The vestrad bundle whose line steps are those of the tests: every step
// of every kind writes what it was handed (order, mode, caller switch,
// customer-changed switch, row, line) to the file named by
// OPORD_LINES_LOG, one step a line, and finishes the line without saving.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "common/startup/startup.h"
#include "platform/base/strings.h"
#include "sales/line_screen/line_screen.h"
#include "tables/sales_orders.h"

namespace {

int logging_step(order_entry_context& c, line_entry_work& work, product_work&) {
    const char* path = std::getenv("OPORD_LINES_LOG");
    if (!path) return STEP_FINISHED;
    FILE* f = std::fopen(path, "a");
    if (!f) return STEP_FINISHED;
    std::fprintf(f, "order=%s mode=%d caller=%d changed=%d row=%d product=%s\n",
                 std::string(rtrim(field_text(c.header->order_number, 10))).c_str(), c.mode, work.caller_switch,
                 c.customer_changed, work.current_row, std::string(rtrim(field_text(work.line.product))).c_str());
    std::fclose(f);
    return STEP_FINISHED;
}

const line_step_row steps[] = {
    {logging_step, logging_step, logging_step, logging_step, logging_step},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const line_step_tables tables{steps, steps, steps};

}  // namespace

int main(int argc, char** argv) {
    opdet_set_step_tables(&tables);
    return bundle_main(argc, argv);
}
