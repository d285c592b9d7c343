// The transport-planning filter of order selections and the SQL condition
// of the picking-list range scan.
#include "sales/picking/order_ranges.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "extensions/sales.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/sales_document_print.h"
#include "tables/sales_orders.h"

namespace {

// Decides whether an order or one of its lines passes the transport-planning ranges, and builds
// the SQL text that limits a header scan by status, hold and order number. order_in_ranges picks
// the level to test, checks the planning status there, then has the batch and load numbers looked
// up under a key built for that level. The tests answer -1 for a pass and 0 for outside, whereas
// the SQL builder answers 0 for success and -1 for failure.
constexpr int OPTRNSD_FILE = 1032;

bool blank(const char* text) { return !text || rtrim(text).empty(); }

// One bound test: value below a non-blank from or above a non-blank to.
bool outside(std::string_view value, const char* from, const char* to) {
    if (!blank(from) && _scomp(value, from) < 0) return true;
    return !blank(to) && _scomp(value, to) > 0;
}

}  // namespace

int tplan_status_in_range(const tplan_ranges& ranges, const char* status) {
    const char first = status ? status[0] : '\0';
    const bool from_blank = ranges.status_from[0] == '\0';
    const bool to_blank = ranges.status_to[0] == '\0';
    if (from_blank && to_blank) return -1;
    // With only status_from given the test is equality, not an open range: from '3' passes '3' but
    // not '4'.
    if (from_blank || to_blank) return first == ranges.status_from[0] ? -1 : 0;
    const char value[2] = {first, '\0'};
    if (_scomp(value, ranges.status_from) < 0 || _scomp(value, ranges.status_to) > 0) return 0;
    return -1;
}

int tplan_batch_load_in_ranges(const tplan_ranges& ranges, const char* batch, const char* load, int* reason) {
    // Stored numbers are eight characters without a terminator of their own.
    const std::string b(batch ? batch : "", batch ? strnlen(batch, 8) : 0);
    const std::string l(load ? load : "", load ? strnlen(load, 8) : 0);
    // The batch is tested first, so reason is 1 when both numbers lie outside.
    if (outside(b, ranges.batch_from, ranges.batch_to)) {
        if (reason) *reason = 1;
        return 0;
    }
    if (outside(l, ranges.load_from, ranges.load_to)) {
        if (reason) *reason = 2;
        return 0;
    }
    return -1;
}

int tplan_detail_in_ranges(const tplan_ranges& ranges, const char* key, int* reason) {
    // Returning before the read lets an order without a details row pass when only a status range
    // is set; once a batch or load bound exists, a missing row means outside and leaves reason
    // unchanged.
    if (blank(ranges.batch_from) && blank(ranges.batch_to) && blank(ranges.load_from) && blank(ranges.load_to))
        return -1;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    optrnsd_row row{};
    if (!FileRead(OPTRNSD_FILE, 1, 'D', 1, k, 0, &row, 0)) return 0;
    return tplan_batch_load_in_ranges(ranges, row.batch_number, row.load_number, reason);
}

int order_in_ranges(const tplan_ranges& ranges, const ophead_row& header, const ophead_x& header_x,
                    const opdet_row* line, const opdet_x* line_x, int* reason, int line_call) {
    if (ranges.status_from[0] == '\0' && blank(ranges.batch_from) && blank(ranges.batch_to) &&
        blank(ranges.load_from) && blank(ranges.load_to))
        return -1;
    const char level = header_x.planning_level[0];
    if (level != '0' && level != '1') return 0;
    // This stands before the level shortcut below, so a line marked 'n' or 'N' is left out even
    // when its order is planned as a whole.
    if (line_call && line_x && (line_x->planning_required[0] == 'n' || line_x->planning_required[0] == 'N'))
        return 0;
    // A level '1' order passes its header call untested, so that its lines can be judged one by
    // one later.
    const bool tested = (level == '0' && !line_call) || (level == '1' && line_call);
    if (!tested) return -1;
    if (level == '1' && !(line && line_x)) return 0;
    const char* status = level == '0' ? header_x.planning_status : line_x->planning_status;
    if (!tplan_status_in_range(ranges, status)) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    // The order number is padded to ten characters: "A123" is followed by six blanks.
    if (level == '0')
        std::snprintf(key, sizeof key, "%-10.10s", header.order_number);
    else
        std::snprintf(key, sizeof key, "%.14s", line->line_key);
    return tplan_detail_in_ranges(ranges, key, reason) ? -1 : 0;
}

int order_range_sql_filter(char* out, int size, bool back_orders, const char* start_order, const char* end_order) {
    if (!out || size <= 0) return -1;
    out[0] = '\0';
    char high[11] = {};
    // Only ten of the eleven bytes are filled; the last stays zero and ends the text.
    std::memset(high, HighChar(), 10);
    // Stored texts carry no trailing blanks: neither do the bounds.
    const std::string from(rtrim(start_order ? start_order : "").substr(0, 10));
    const std::string to(blank(end_order) ? std::string(high) : std::string(rtrim(end_order).substr(0, 10)));
    char from_sql[64] = {}, to_sql[64] = {};
    if (DBStringToSQL(from_sql, sizeof from_sql, from.c_str(), -1) < 0 ||
        DBStringToSQL(to_sql, sizeof to_sql, to.c_str(), -1) < 0)
        return -1;
    const int n = std::snprintf(out, static_cast<size_t>(size),
                                "(status >= '%c' AND status <= '6' AND hold != 'H' AND "
                                "(order_number >= '%s' AND order_number <= '%s'))",
                                back_orders ? '4' : '5', from_sql, to_sql);
    // snprintf returns the full length needed, so n equal to size already means a cut text; it is
    // cleared so that no partial condition is left in out.
    if (n < 0 || n >= size) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}
