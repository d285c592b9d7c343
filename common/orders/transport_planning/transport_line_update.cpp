// The plan update of a saved order-entry line: the weights and volumes of
// the order's transport details (planning level '0') or of the line's own
// (level '1') follow the line, and a plan already made is marked for
// replanning.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/transport_planning/transport_lines.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "tables/sales_orders.h"

namespace {

// Details and requirements are read, rewritten, erased and unlocked in this one slot; a rewrite or
// unlock with another slot would miss the row read here. The order header uses slot 1.
constexpr int LOCK_SLOT = 2;
// Rows are handled as raw bytes through the TPLAN_D_ offsets, so this must be at least the size of
// the largest row read into a row_buffer.
constexpr int ROW_MAX = 2048;
using row_buffer = std::array<char, ROW_MAX>;

// A writable, zero-terminated copy of a key for the record calls. A key longer than RECORD_KEY_MAX
// is cut.
struct record_key {
    char text[RECORD_KEY_MAX + 1] = {};
    explicit record_key(const std::string& key) { std::snprintf(text, sizeof text, "%s", key.c_str()); }
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void set_status(char* status, char value) {
    status[0] = value;
    status[1] = '\0';
}

// The first failed write of the update, 0 while none failed.
int failed_status = 0;
// Keeps the first failure and lets the update go on. Without a negative errcode it records -1, so
// a failed write can't be returned as 0.
void checked(int ok) {
    if (!ok && failed_status == 0) failed_status = errcode < 0 ? errcode : -1;
}

// Keeps errcode as it was before the unlock, so that the unlock does not hide the result of an
// earlier record call.
void unlock(int file) {
    const errcode_kept kept;
    FileUnlock(file, LOCK_SLOT);
}

// The 25 figures of a line into figures (zero when its stock record is
// missing): false then.
bool line_figures(const opdet_row& line, double (&figures)[TPLAN_PRODUCT_TYPES], int to_whole) {
    // The figures are worked out in an empty scratch row and copied from there, so the stored
    // detail is not touched and a missing stock record leaves zeros.
    row_buffer detail{};
    const bool known = tplan_weight_vol(line, detail.data(), to_whole, 0) != 0;
    for (int i = 0; i < TPLAN_PRODUCT_TYPES; ++i)
        figures[i] = field_double(detail.data() + TPLAN_D_QUANTITIES + 8 * i);
    return known;
}

// The line as it was loaded: its old ordered quantity and stock key.
opdet_row as_loaded(const opdet_row& line, const line_image& image) {
    opdet_row old = line;
    old.ordered_qty = image.ordered_qty;
    char key[23];
    // Padded to 22 characters, 2 of warehouse and 20 of product, so that the product part can be
    // read at key + 2 even when the loaded key is short.
    std::snprintf(key, sizeof key, "%-22.22s", image.stock_key);
    std::memcpy(old.warehouse, key, 2);
    old.warehouse[2] = '\0';
    field_set(old.product, std::string(rtrim(std::string_view(key + 2, 20))));
    return old;
}

// Adds sign times the line's figures to the detail row.
void add_figures(char* detail, const double (&figures)[TPLAN_PRODUCT_TYPES], double sign) {
    // With sign -1 the figures are taken out again. A changed line is taken out as loaded and put
    // in as it is now: 100 in the detail, 25 before and 30 now gives 100 - 25 + 30 = 105.
    for (int i = 0; i < TPLAN_PRODUCT_TYPES; ++i) {
        char* at = detail + TPLAN_D_QUANTITIES + 8 * i;
        field_put_double(at, field_double(at) + sign * figures[i]);
    }
}

// The replanning rule at level '0': the header's status turns to '3', the
// header is rewritten with its extension and the order marked.
void replan_order(const char* order, ophead_x& header_x) {
    // An order whose status needs no replanning is left alone. Otherwise both the caller's
    // extension and the stored one get '3'. The stored header is read afresh under lock, so its
    // other fields are kept. The order is marked even when the header could not be read.
    if (!tplan_needs_replan(header_x.planning_status[0])) return;
    set_status(header_x.planning_status, '3');
    ophead_row h{};
    ophead_x x{};
    if (ophead_read(-1, order, 1, h, x)) {
        set_status(x.planning_status, '3');
        checked(ophead_rewrite(-1, h, x));
        const errcode_kept kept;
        FileUnlock(OPHEAD_FILE, 1);
    }
    tplan_mark_replan(tplan_order_key(order).c_str());
}

// Changes line_x in memory only; the line itself is not written here, so the caller has to store
// the new status.
void replan_line(const opdet_row& line, opdet_x& line_x) {
    if (!tplan_needs_replan(line_x.planning_status[0])) return;
    set_status(line_x.planning_status, '3');
    tplan_mark_replan(tplan_line_key_of(line).c_str());
}

// At level '0' the lines of an order share one detail row, so only this line's share is added or
// taken out. The row stays locked from the read to the rewrite, so that another clerk's change is
// not lost.
void order_level(const char* order, ophead_x& header_x, opdet_row& line, const line_image& image, int read_row,
                 bool planned) {
    const std::string key = tplan_order_key(order);
    row_buffer detail{};
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = key.c_str();
    policy.clerk_waits = true;
    // A negative result means that there is no detail to update. Each attempt builds a new key,
    // since the read gets a writable buffer.
    const bool exists = wait_for_row_lock(
                            [&] {
                                record_key k(key);
                                FileRead(OPTRNSD_FILE, LOCK_SLOT, 'D', 1, k.text, 1, detail.data(), 0);
                                return errcode;
                            },
                            policy) >= 0;
    // A read_row of -1 stands for a line that was already stored; any other value is a new line,
    // which has no old figures to take out.
    const bool existing = read_row == -1;
    const bool deleted = line.line_type[0] == 'D';
    double now[TPLAN_PRODUCT_TYPES] = {};
    double before[TPLAN_PRODUCT_TYPES] = {};
    bool changed = false;
    if (!existing && planned) {
        if (exists && line_figures(line, now, 0)) add_figures(detail.data(), now, 1);
        // Set even without a detail row or stock record: the order may need replanning although no
        // figures could be changed.
        changed = true;
    } else if (existing && deleted && planned) {
        // Takes out the figures of the line as loaded, because a quantity edited before the
        // deletion was never added to the detail.
        if (exists && line_figures(as_loaded(line, image), before, 0)) add_figures(detail.data(), before, -1);
        changed = true;
    } else if (existing && planned) {
        char stock_key[23];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
        // Another warehouse or product counts as a change too, even with the same quantity, since
        // the figures depend on the stock record.
        const bool moved = static_cast<double>(line.ordered_qty) != image.ordered_qty ||
                           std::strncmp(stock_key, image.stock_key, 22) != 0;
        if (moved) {
            if (exists) {
                line_figures(as_loaded(line, image), before, 0);
                line_figures(line, now, 0);
                add_figures(detail.data(), before, -1);
                add_figures(detail.data(), now, 1);
            }
            changed = true;
        }
    }
    if (changed && exists) checked(FileRewrite(OPTRNSD_FILE, LOCK_SLOT, detail.data()));
    // Released also when nothing changed, and before replan_order locks the header, so the two
    // locks are not held together.
    if (exists) unlock(OPTRNSD_FILE);
    if (changed) replan_order(order, header_x);
}

// At level '1' the detail belongs to this line alone, so it can be recalculated, marked 'D' or
// erased as a whole.
void line_level(opdet_row& line, opdet_x& line_x, const line_image& image) {
    const std::string key = tplan_line_key_of(line);
    row_buffer requirements{};
    tplan_requirements_read(key.c_str(), requirements.data());
    row_buffer detail{};
    record_key k(key);
    const bool exists = FileReadRetry(OPTRNSD_FILE, LOCK_SLOT, k.text, detail.data(), nullptr, 2, 0) != 0;
    const bool planned = upper(line_x.planning_required[0]) == 'Y';
    const bool was_planned = upper(image.planning_required[0]) == 'Y';
    const bool deleted = line.line_type[0] == 'D';
    const bool switched_off = was_planned && !planned;
    if ((deleted && planned) || switched_off) {
        // A line already in a plan keeps its detail, with status 'D', and is marked for
        // replanning. One not yet planned loses both its detail and its requirements.
        if (tplan_needs_replan(line_x.planning_status[0])) {
            if (exists) {
                detail[TPLAN_D_STATUS] = 'D';
                detail[TPLAN_D_STATUS + 1] = '\0';
                checked(FileRewrite(OPTRNSD_FILE, LOCK_SLOT, detail.data()));
            }
            set_status(line_x.planning_status, '3');
            tplan_mark_replan(key.c_str());
        } else {
            if (exists) checked(FileErase(OPTRNSD_FILE, LOCK_SLOT));
            row_buffer held{};
            record_key rk(key);
            if (FileReadRetry(OPORDTP_FILE, LOCK_SLOT, rk.text, held.data(), nullptr, 2, 0)) {
                checked(FileErase(OPORDTP_FILE, LOCK_SLOT));
                unlock(OPORDTP_FILE);
            }
        }
        // Comes last because it replaces the '3' set above: a line switched from Y to N ends in
        // '0', while a deleted line keeps '3'.
        if (switched_off) set_status(line_x.planning_status, '0');
    } else if (planned) {
        const bool quantity_changed = static_cast<double>(line.ordered_qty) != image.ordered_qty;
        // Compares raw bytes with the image taken at loading, so a change in any field of the
        // requirements counts.
        const bool requirements_changed =
            std::memcmp(requirements.data(), image.transport_details, sizeof image.transport_details) != 0;
        if (quantity_changed || requirements_changed) {
            if (exists) {
                // Cleared first so that old figures do not remain when the stock record is missing
                // and no new ones can be worked out.
                for (int i = 0; i < TPLAN_PRODUCT_TYPES; ++i)
                    field_put_double(detail.data() + TPLAN_D_QUANTITIES + 8 * i, 0);
                tplan_weight_vol(line, detail.data(), 1, 0);
                checked(FileRewrite(OPTRNSD_FILE, LOCK_SLOT, detail.data()));
            }
            replan_line(line, line_x);
        }
    }
    if (exists) unlock(OPTRNSD_FILE);
}

}  // namespace

int opdet_transport_update(const char* order, ophead_x& header_x, opdet_row& line, opdet_x& line_x,
                           const line_image& image, int read_row) {
    // The status is shared by the whole file and would otherwise still hold a failure of an
    // earlier call.
    failed_status = 0;
    const char level = header_x.planning_level[0];
    const bool planned = upper(line_x.planning_required[0]) == 'Y';
    // Another level, or a new line at level '1', changes nothing and returns 0.
    if (level == '0') order_level(order, header_x, line, image, read_row, planned);
    else if (level == '1' && read_row == -1) line_level(line, line_x, image);
    return failed_status;
}
