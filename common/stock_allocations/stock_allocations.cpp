/*
 * Two doubles inside the stock row carry the allocation, and one switch, kept from its first call,
 * decides how they are used. spall_set_allocated stores them apart or merged by that switch, and
 * spall_allocated_total reads by the same one, as a total taken without it would drop a special
 * part stored apart.
 */
#include "common/stock_allocations/stock_allocations.h"

#include <cstddef>
#include <cstring>

#include "common/stock_record/stock_record.h"
#include "platform/base/numbers.h"
#include "records/catalogue/system_keys.h"

namespace {

double read_double(const stock_row& row, size_t offset) {
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(&row) + offset, sizeof v);
    return v;
}

void write_double(stock_row& row, size_t offset, double v) {
    std::memcpy(reinterpret_cast<char*>(&row) + offset, &v, sizeof v);
}

}  // namespace

int spall_enabled() {
    static int kept = -1;
    if (kept < 0) kept = syskey_yes("BMSPALLOCS", "00") ? 1 : 0;
    return kept;
}

double spall_blank_zero(const void* field) {
    // Eight blanks read as a double give a tiny number that is not 0, so the bytes are compared
    // before they are taken as a value.
    static const char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (std::memcmp(field, blanks, sizeof blanks) == 0) return 0;
    double v = 0;
    std::memcpy(&v, field, sizeof v);
    return v;
}

double spall_special_qty(const stock_row& record) {
    return spall_blank_zero(reinterpret_cast<const char*>(&record) + offsetof(stock_row, worder_allocations));
}

double spall_allocated_total(const stock_row& record) {
    const double ordinary = read_double(record, offsetof(stock_row, allocated_qty));
    return spall_enabled() ? ordinary + spall_special_qty(record) : ordinary;
}

void spall_set_allocated(double ordinary, double special, stock_row& record, int decimals) {
    if (spall_enabled()) {
        write_double(record, offsetof(stock_row, allocated_qty), pellround(ordinary, decimals));
        write_double(record, offsetof(stock_row, worder_allocations), pellround(special, decimals));
    } else {
        // Added before rounding: 5.004 and 2.998 at 2 decimals make 8.002, stored as 8.
        write_double(record, offsetof(stock_row, allocated_qty), pellround(ordinary + special, decimals));
        // Clears what the field held before, because spall_special_qty reads it whatever the
        // switch says.
        write_double(record, offsetof(stock_row, worder_allocations), 0);
    }
}
