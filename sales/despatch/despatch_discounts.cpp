// Discount entries at despatch: a line's entries scale with its quantity or
// value, an order's with its goods value.
#include "sales/despatch/despatch_discounts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_discounts/order_discounts.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "sales/back_order_discounts/back_order_discounts.h"
#include "tables/charge_repository.h"
#include "tables/sales_bodisc.h"
#include "tables/sales_orders.h"

namespace {

constexpr const char* DISC = "DISC";
constexpr const char* OPORD = "OPORD";
constexpr int WALK_SLOT = 1;
constexpr int WRITE_SLOT = 2;
constexpr int TEXT_DECIMALS = 6;

// The whole walk is read into memory before a caller changes anything, so rewriting or erasing
// entries cannot disturb the read position. An entity with no entries gives an empty list, and
// errcode is cleared so that the end of the walk is not taken for a failure.
std::vector<cgrepos_row> entity_entries(const std::string& entity) {
    std::vector<cgrepos_row> rows;
    int first = 1;
    cgrepos_row row{};
    while (CGRepNext(WALK_SLOT, 'Y', DISC, OPORD, entity.c_str(), &row, &first)) rows.push_back(row);
    errcode = 0;
    return rows;
}

bool is_type(const cgrepos_row& e, const char* type) { return rtrim(field_text(e.chg_type)) == type; }
bool is_percentage(const cgrepos_row& e) { return rtrim(field_text(e.ratequal)) == "PERCENTAGE"; }
double text_value(const cgrepos_row& e) { return std::atof(std::string(field_text(e.rateval)).c_str()); }

// Reads the master entry of key 1 of entry with lock into slot; false
// (errcode set) when it is not there.
bool read_for_update(const cgrepos_row& entry) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The precision bounds the copy, so the fixed-width key field needs no closing null.
    std::snprintf(key, sizeof key, "%.*s", CG_KEY1_LEN, entry.repos_key1);
    cgrepos_row current{};
    if (!FileRead(CG_REPOS_FILE, WRITE_SLOT, 'D', 1, key, 1, &current, 0) || errcode != 0) {
        // A read that fails without a status is given one, because callers report failure through
        // errcode.
        if (errcode == 0) errcode = MISSING;
        return false;
    }
    return true;
}

// The locked read must come first: it puts the row into WRITE_SLOT, and the rewrite then works on
// that slot. The erase below depends on it even more, as it is given no key at all.
bool rewrite_entry(const cgrepos_row& entry) {
    return read_for_update(entry) && FileRewrite(CG_REPOS_FILE, WRITE_SLOT, &entry) && errcode >= 0;
}

bool erase_entry(const cgrepos_row& entry) {
    return read_for_update(entry) && FileErase(CG_REPOS_FILE, WRITE_SLOT) && errcode >= 0;
}

// Whether the order has scheme rows of the order-header discount scheme
// (scheme_key: scheme + order number) in opheadsc.m, by its second key.
bool order_scheme_known(const char* scheme_key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", scheme_key);
    opheadsc_row row{};
    int found = FileRead(OPHEADSC_FILE, 1, 'D', 2, k, 0, &row, 0) && errcode == 0;
    // The next row in key order may belong to another scheme or order, so the 14 characters of
    // scheme and order number are compared before the answer is yes.
    if (!found) found = FileRead(OPHEADSC_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0;
    errcode = 0;
    return found && std::memcmp(row.scheme, scheme_key, 14) == 0;
}

// A ratio that is finite, or 0 (a value of 0 below it).
double ratio(double over, double under) {
    const double r = under != 0 ? over / under : 0;
    return std::isfinite(r) ? r : 0;
}

}  // namespace

bool opdent_rescale_line_discounts(const opdet_row& line, const char* line_key, double previous_value, int call_type,
                                   int decimals, double previous_quantity) {
    char entity[15] = {};
    // Cut or padded to exactly 14 characters, the width the entity has in the charge key; a null
    // line_key becomes all blanks.
    std::snprintf(entity, sizeof entity, "%-14.14s", line_key ? line_key : "");
    const bool despatched_kind = call_type == 2 || call_type == 3;
    const double new_quantity = despatched_kind ? line.despatched_qty : line.ordered_qty;
    // For call type 3 the two quantities differ. With 10 ordered and 0 despatched, percentage
    // entries are erased because new_quantity is 0, while an amount entry stays because
    // kind_quantity is 10.
    const double kind_quantity = call_type == 2 ? line.despatched_qty : line.ordered_qty;
    const bool no_previous_value = previous_value == 0;
    double total = 0;
    std::string last;
    for (cgrepos_row e : entity_entries(entity)) {
        // A free-of-charge entry keeps its value, rounding included.
        if (is_type(e, "FOC")) continue;
        last = std::string(e.repos_key1, CG_KEY1_LEN);
        bool ok = true;
        if (is_percentage(e)) {
            if (no_previous_value && previous_quantity != 0 && new_quantity != 0) {
                // Example: an entry of 20 on a line going from 10 to 4 gets the ratio 0.4 and
                // becomes 8. Only the branches that scale by quantity add to total, which the
                // rounding step after the loop needs.
                const double m = ratio(new_quantity, previous_quantity);
                e.baseval = pellround(e.baseval * m, decimals);
                e.basecurrval *= m;
                e.trancurrval = pellround(e.trancurrval * m, decimals);
                total += e.trancurrval;
                ok = rewrite_entry(e);
            } else if (new_quantity != 0) {
                // Both values are rounded before they are compared, so a difference smaller than
                // the given decimals causes no rewrite.
                if (pellround(previous_value, decimals) != pellround(line.net_value, decimals)) {
                    const double m = ratio(line.net_value, previous_value);
                    e.baseval = pellround(e.baseval * m, decimals);
                    e.basecurrval *= m;
                    e.trancurrval *= m;
                    ok = rewrite_entry(e);
                }
            } else {
                ok = erase_entry(e);
            }
        } else if (kind_quantity == 0) {
            ok = erase_entry(e);
        } else if (!no_previous_value) {
            // With a previous value the amount follows the line's net value. With neither a
            // previous value nor a previous quantity there is nothing to scale by, and the entry
            // is left as it is.
            const double m = ratio(line.net_value, previous_value);
            e.basecurrval *= m;
            e.trancurrval *= m;
            ok = rewrite_entry(e);
        } else if (previous_quantity != 0) {
            const double m = ratio(new_quantity, previous_quantity);
            e.basecurrval *= m;
            e.trancurrval = pellround(e.trancurrval * m, decimals);
            total += e.trancurrval;
            ok = rewrite_entry(e);
        }
        if (!ok) return false;
    }
    errcode = 0;
    if (no_previous_value && total != 0 && !last.empty()) {
        // What rounding left over goes to the last entry of the line.
        const double target = pellround(new_quantity * line.list_price, decimals);
        // Example: three entries of 10 scaled by 1/3 give 3.33 each, 9.99 in total; against a
        // target of 1 x 10.00 the last one takes 0.01. errcode was cleared just before, so a
        // negative value afterwards comes from this step.
        const double difference = pellround(target - total, decimals);
        if (difference != 0) opdsc_repos_add_value(last.c_str(), difference);
        if (errcode < 0) return false;
    }
    return true;
}

double opdent_rescale_order_discounts(double new_value, double old_value, const char* order_number) {
    char entity[15] = {};
    // Four tildes stand where a line's key has its line number, which keeps the order's own
    // entries apart from those of its lines.
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", order_number ? order_number : "");
    const bool schemes = using_da0514_da0864();
    double sum = 0;
    int failed = 0;
    for (cgrepos_row e : entity_entries(entity)) {
        if (is_type(e, "FOC")) continue;
        if (schemes) {
            char scheme_key[15] = {};
            std::snprintf(scheme_key, sizeof scheme_key, "%-4.4s%-10.10s", CGExtractChargeScheme(e.repos_key3, -1),
                          order_number ? order_number : "");
            if (order_scheme_known(scheme_key)) {
                sum += opback_move_discounts(scheme_key, e, false, order_number, "");
                // A failure does not stop the loop: the remaining entries are still handled and
                // the latest failure is the one reported.
                if (errcode < 0) failed = errcode;
                continue;
            }
        }
        bool ok;
        if (new_value == 0) {
            ok = erase_entry(e);
        } else {
            // Example: goods value falling from 100 to 50 gives 0.5, so an entry of 10 becomes 5
            // and the function returns -5. An old value of 0 gives the ratio 0.
            const double m = ratio(new_value, old_value);
            e.baseval *= m;
            e.chg_value *= m;
            e.basecurrval *= m;
            e.trancurrval *= m;
            // An AMT entry also holds its amount as text, so that text is scaled with the numbers
            // and written back right-aligned in 20 characters.
            if (is_type(e, "AMT"))
                std::snprintf(e.rateval, sizeof e.rateval, "%20.*f", TEXT_DECIMALS, text_value(e) * m);
            sum += e.chg_value;
            ok = rewrite_entry(e);
        }
        if (!ok) failed = errcode ? errcode : -1;
    }
    errcode = failed;
    // The sum takes in an entry before its rewrite is known to have worked, so the result counts
    // only when errcode is 0.
    return -sum;
}
