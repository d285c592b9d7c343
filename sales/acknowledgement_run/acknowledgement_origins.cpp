// The original-order reads of the acknowledgement run, through the
// original-order records and their combination of an original line.
#include <cstdlib>
#include <string>

#include "common/orders/original_orders/original_lines.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "sales/acknowledgement_run/acknowledgement_run.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

int originals() { return FileOpen(OPORIGX_FILE, 1); }

std::string number_of(const ophead_row& header) { return std::string(rtrim(field_text(header.order_number))); }

bool is_derived(const ophead_row* header) {
    return header && oo_is_derived_order(originals(), number_of(*header).c_str()) == -1;
}

bool is_original(const ophead_row* header) {
    return header && oo_original_exists(originals(), number_of(*header).c_str()) == -1;
}

// position holds the number of the original line given last; the next one
// is the first original line of the order after it.
bool line_combine(const ophead_row* header, int* position, opdet_row* line, opdet_x* line_x) {
    if (!header || !position || !line || !line_x) return false;
    const int oo = originals();
    const std::string base = oo_base_of(number_of(*header).c_str());
    for (const oporigx_row& row : oo_rows_with_key(oo, 2, base, true)) {
        const std::string original(field_text(row.original_key, OO_LINE_KEY));
        const int number = std::atoi(original.substr(10).c_str());
        if (number <= *position) continue;
        char first[OO_KEY_BUFFER] = {}, next[OO_KEY_BUFFER] = {}, back[2] = {};
        if (!oo_line_combine(original.c_str(), oo, -1, *line, first, next, back, *line_x)) return false;
        *position = number;
        return true;
    }
    return false;
}

}  // namespace

const opack_origin_services* opack_origin_services_built() {
    static const opack_origin_services services{is_derived, is_original, line_combine};
    return &services;
}
