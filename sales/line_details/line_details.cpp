#include "sales/line_details/line_details.h"

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "sales/line_entry/line_step.h"

namespace {
const opdet_section_services* section_services = nullptr;
const opdet_template_services* template_services = nullptr;
}  // namespace

void opdet_set_section_services(const opdet_section_services* services) { section_services = services; }
void opdet_set_template_services(const opdet_template_services* services) { template_services = services; }

// not built yet
int opdet_line_details(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;
    return STEP_BACK_2;
}
