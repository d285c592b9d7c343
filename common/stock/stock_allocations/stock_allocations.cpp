/*
 * Computes and stores how much of a stock record is allocated, and sums a product's queue
 * allocations and works-order back orders from their tables. The functions that set, total and
 * compare the record's quantities ask spall_enabled first, so they agree on where the special part
 * lies. The switches and the open allocation table sit in one shared kept_of_company, filled on
 * first use and reset when a company is opened. Both sums walk an index from a padded stock key
 * and stop at the first row of another product.
 */
#include "common/stock/stock_allocations/stock_allocations.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"
#include "tables/stock_reservations.h"
#include "tables/works_backorders.h"

// Recognised by its address and not by its characters, so callers must pass this very constant.
const char* const SUM_ALLOC_FORGET = "\x01forget";

namespace {

// The switches read once of the company open (-1 until read) and the
// allocation table the sums keep open: the company's, so a company opened
// anew reads its own keys and opens its own table, as a program starts.
struct kept_of_company {
    int special = -1;
    int backorders_off = -1;
    int negative = -1;
    int alloc_handle = -1;
};

// The static is built on the first call, so it exists even when another static initialiser asks
// for it first.
kept_of_company& kept() {
    static kept_of_company k;
    return k;
}

// Registers the reset while static objects are initialised; the comma expression only gives the
// call a value to initialise with. The hook replaces the whole struct, so a new field with a
// default is reset too.
[[maybe_unused]] const bool allocation_keys_forgotten_on_open =
    (db_on_company_open("stock allocation keys", [] { kept() = kept_of_company{}; }), true);

// Goes through the byte offset because a double in the packed row may not be aligned.
double read_double(const stock_row& row, size_t offset) {
    return field_double(reinterpret_cast<const char*>(&row) + offset);
}

void write_double(stock_row& row, size_t offset, double v) {
    std::memcpy(reinterpret_cast<char*>(&row) + offset, &v, sizeof v);
}

// A system key's value without trailing blanks.
std::string key_text(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

}  // namespace

int spall_enabled() {
    int& special = kept().special;
    if (special < 0) special = syskey_yes("BMSPALLOCS", "00") ? 1 : 0;
    return special;
}

// Eight blanks read as a double are a tiny number but not 0, so the bytes are compared before they
// are taken as a value.
double spall_blank_zero(const void* field) {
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

// Writing the value back turns a blank field into a real 0, so a caller can add to what it finds
// there. The pointer leads into the record and lasts no longer than it does.
char* spall_special_qty_ref(stock_row& record) {
    char* base = reinterpret_cast<char*>(&record);
    if (!spall_enabled()) return base + offsetof(stock_row, allocated_qty);
    write_double(record, offsetof(stock_row, worder_allocations), spall_special_qty(record));
    return base + offsetof(stock_row, worder_allocations);
}

// Held together, the sum is rounded once, after adding. With two decimals, 1.004 and 1.004 are
// stored as 2.01 together but as 1.00 and 1.00 apart.
void spall_set_allocated(double ordinary, double special, stock_row& record, int decimals) {
    if (spall_enabled()) {
        write_double(record, offsetof(stock_row, allocated_qty), pellround(ordinary, decimals));
        write_double(record, offsetof(stock_row, worder_allocations), pellround(special, decimals));
    } else {
        write_double(record, offsetof(stock_row, allocated_qty), pellround(ordinary + special, decimals));
        write_double(record, offsetof(stock_row, worder_allocations), 0);
    }
}

// Exact comparison works because the stored values went through the same pellround with the same
// decimals; other decimals can report a change where there is none.
int spall_alloc_changed(double ordinary, double special, const stock_row& record, int decimals) {
    const double held = read_double(record, offsetof(stock_row, allocated_qty));
    if (spall_enabled())
        return held == pellround(ordinary, decimals) && spall_special_qty(record) == pellround(special, decimals) ? 0
                                                                                                                 : 1;
    return held == pellround(ordinary + special, decimals) ? 0 : 1;
}

double spall_plain_alloc(const stock_row& record) {
    return spall_enabled() && !backorders_off() ? read_double(record, offsetof(stock_row, allocated_qty)) : 0;
}

int backorders_off() {
    int& off = kept().backorders_off;
    if (off < 0) {
        const std::string v = key_text("OPBACKORD");
        // Any text other than NO leaves back orders on, not only YES.
        off = v.empty() || v == "NO" ? 1 : 0;
    }
    return off;
}

int negative_stock_allowed() {
    int& negative = kept().negative;
    if (negative < 0)
        negative =
            key_text("STLIFOFIFO").empty() && !syskey_yes("OPBACKORD", "00") && key_text("BMWOBOMODE") == "NEGATIVE"
                ? 1
                : 0;
    return negative;
}

double wobo_quantity(const char* stock_key) {
    const int kept = errcode;
    char wanted[STOCK_KEY_LENGTH + 1];
    // Pads or cuts to exactly 22 characters, so that WIDGET does not also match WIDGETS; null
    // becomes all blanks.
    std::snprintf(wanted, sizeof wanted, "%-22.22s", stock_key ? stock_key : "");
    double total = 0;
    {
        // The enclosing block ends the table's lifetime before errcode is put back, so closing it
        // cannot disturb the restored value.
        dir_table wobo("BMFILESDD", "bmwobo.m", 0, 0);
        if (wobo.ok()) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, wanted, STOCK_KEY_LENGTH);
            bmwobo_row row{};
            // A row whose whole second key is the stock key alone is found
            // by the positioning read itself.
            int got = dbi_read(wobo.handle, DBI_EQUAL, key, 2, 0, &row, sizeof row);
            // When each row of the product has a works order after the stock key, the exact read
            // misses and the next read gives the first of them.
            if (got < 0) got = dbi_read(wobo.handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row);
            while (got >= 0 && std::memcmp(row.stock_key, wanted, STOCK_KEY_LENGTH) == 0) {
                total += row.quantity;
                got = dbi_read(wobo.handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row);
            }
        }
    }
    errcode = kept;
    return total;
}

double sum_stock_allocations(const char* stock_key) {
    int& handle = kept().alloc_handle;
    // Comes before the settings and the table are looked at, so the handle is forgotten whatever
    // the queue setting.
    if (stock_key == SUM_ALLOC_FORGET) {
        handle = -1;
        return 0;
    }
    const char queue = st_settings().lifo_fifo;
    if (queue != 'F' && queue != 'L') return 0;
    if (!stock_key) {
        // The table stays open across calls until a call without a key.
        if (handle >= 0) dbi_close(handle, 0);
        handle = -1;
        return 0;
    }
    if (handle < 0) {
        char path[256];
        std::snprintf(path, sizeof path, "%s", st_settings().st_dir);
        PathEndSlash(path);
        std::strncat(path, "stallocm", sizeof path - std::strlen(path) - 1);
        if (AOpen(path, nullptr, 1, &handle, 1, 1) < 0) {
            // Back to -1, so the next call tries to open the table again.
            handle = -1;
            return 0;
        }
    }
    char wanted[STOCK_KEY_LENGTH + 1];
    std::snprintf(wanted, sizeof wanted, "%-22.22s", stock_key);
    char key[64] = {};
    std::memcpy(key, wanted, STOCK_KEY_LENGTH);
    stalloc_row row{};
    double total = 0;
    // Only positions: the result is ignored because the queue key goes on after the stock key, and
    // the loop's first DBI_NEXT fetches the first layer.
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(row.queue_key, wanted, STOCK_KEY_LENGTH) == 0)
        total += row.alloc_qty;
    return total;
}
