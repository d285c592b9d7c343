// Derived orders at despatch confirmation, through the services of the
// original-order records and the back-order sections.
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/back_order_sections.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "sales/despatch/despatch_internal.h"
#include "tables/sales_orders.h"

namespace {

std::string order_text(const char* number) { return std::string(rtrim(field_text(number, 10))); }

bool is_derived(const ophead_row& header) {
    return oo_is_derived_order(FileOpen(OPORIGX_FILE, 1), order_text(header.order_number).c_str()) == -1;
}

// The lines are read first and cut afterwards: each cut may add a line to
// the base order, never to this one, but rewrites the line it cuts. The
// cuts of the order stand or fall together: the first that fails undoes
// them all and is told with its line and status.
bool back_order_section(opdent_state& r) {
    const std::string order = order_text(r.o.number);
    std::vector<opdet_row> short_lines;
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(-1, order.c_str(), after, line, x); after = opdet_line_number(line))
        if (line.line_type[0] != 'C' &&
            static_cast<double>(line.allocated_qty) - static_cast<double>(line.despatched_qty) > 1e-8)
            short_lines.push_back(line);
    char bundle_ref[6] = {};
    dbi_transaction transaction;
    for (opdet_row& l : short_lines) {
        const std::string key = opdent_text(l.line_key, 14);
        if (sect_back_order_despatch(order.c_str(), l, r.o.value_dp, bundle_ref) != -1) {
            const int status = errcode;
            transaction.abort();
            opdent_tell(r, "back_order_section_failed", key, std::to_string(status));
            return false;
        }
    }
    oo_derived_header_update(order.c_str());
    if (transaction.commit() < 0) {
        opdent_tell(r, "back_order_section_failed", order, std::to_string(errcode));
        return false;
    }
    return true;
}

char status_from_lines(opdent_state& r) {
    char status[2] = {r.o.header.status[0], 0};
    oo_order_line_scan(order_text(r.o.number).c_str(), r.o.header.reserved_366[0], status);
    return status[0];
}

}  // namespace

const opdent_derived_services* opdent_derived_built() {
    static const opdent_derived_services services{is_derived, back_order_section, status_from_lines};
    return &services;
}
