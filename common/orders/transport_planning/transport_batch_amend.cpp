// Transport-plan batches changed by hand: orders and lines chosen by the
// planner, one member taken out, a whole batch deleted.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_batches.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "tables/extensions_sales.h"
#include "tables/sales_document_print.h"
#include "tables/sales_orders.h"
#include "tables/transport_planning.h"

namespace {

// Rows to be changed are read, rewritten, erased and unlocked through LOCK_SLOT. Plain reads of
// detail rows use READ_SLOT, and the walk over order lines uses SCAN_SLOT.
constexpr int READ_SLOT = 1;
constexpr int LOCK_SLOT = 2;
constexpr int SCAN_SLOT = 3;
// The mode passed to FileReadRetry for a row that another user holds. With GIVE_UP the caller
// tells the clerk itself, as tplan_batch_add_order does when errcode is LOCKED.
constexpr int GIVE_UP = 0;
constexpr int TELL_AND_RETRY = 2;
constexpr int TELL_ONCE = 3;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// A status put back to '0' counts the same as one that was never filled in.
bool unplanned(char status) { return status == '\0' || status == ' ' || status == '0'; }

// The detail rows of the batch in key-2 order (batch, load, drop).
std::vector<optrnsd_row> batch_details(const std::string& batch_number) {
    std::vector<optrnsd_row> rows;
    char key[RECORD_KEY_MAX + 1] = {};
    // The number is padded with blanks to the full key width, which gives a start point ahead of
    // the batch's loads and drops.
    std::snprintf(key, sizeof key, "%-19.19s", batch_number.c_str());
    char padded[9];
    std::snprintf(padded, sizeof padded, "%-8.8s", batch_number.c_str());
    optrnsd_row row{};
    // When no row has exactly the start key, the 'N' read goes on to the row that follows it.
    bool ok = FileRead(OPTRNSD_FILE, READ_SLOT, 'D', 2, key, 0, &row, 0) != 0;
    if (!ok) ok = FileRead(OPTRNSD_FILE, READ_SLOT, 'N', 2, key, 0, &row, 0) != 0;
    // All eight padded characters are compared, so batch "12" does not run on into batch "123".
    // The first row of another batch ends the walk.
    for (; ok && std::memcmp(row.batch_number, padded, 8) == 0;
         ok = FileRead(OPTRNSD_FILE, READ_SLOT, 'N', 2, key, 0, &row, 0) != 0)
        rows.push_back(row);
    return rows;
}

// Looks in every batch, and a row whose action is 'D' counts as well.
bool has_detail(const std::string& key14) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key14.c_str());
    optrnsd_row row{};
    const errcode_kept kept;
    return FileRead(OPTRNSD_FILE, READ_SLOT, 'D', 1, key, 0, &row, 0) != 0;
}

// Reads the batch with lock, waiting with "file_row_in_use" while another
// user holds it; false when it is not on file.
bool lock_batch(const std::string& number, tpexpb_row& batch) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number.c_str());
    return FileReadRetry(TPBATCH_FILE, LOCK_SLOT, key, &batch, nullptr, TELL_AND_RETRY, 0) != 0;
}

}  // namespace

// The rows are copied out before the caller sees them, so tplan_batch_delete can erase members
// while it goes through the list. A null number is taken as blank.
std::vector<optrnsd_row> tplan_batch_members(const char* batch_number) {
    return batch_details(text(batch_number ? batch_number : "", TPLAN_BATCH_NUMBER));
}

// Sets the planning status of one line or of the order header and returns -1 when it is written, 0
// when not. Characters 11 to 14 of the key decide: "0000012345" followed by "0010" changes that
// line, while the same order number followed by blanks changes the header.
int tplan_status_set(const char* order_line_key, char status) {
    const std::string key14 = order_line_key ? std::string(field_text(order_line_key, 14)) : std::string();
    char key[RECORD_KEY_MAX + 1] = {};
    const char value[2] = {status, '\0'};
    // The length is tested first because substr(10) throws on a string of fewer than 10
    // characters.
    if (key14.size() > 10 && !rtrim(key14.substr(10)).empty()) {
        std::snprintf(key, sizeof key, "%s", key14.c_str());
        opdet_row line{};
        opdet_x lx{};
        // Each read or rewrite that carries an extension row has its own FXMarkColumns call just
        // before it; keep the two together when moving either.
        FXMarkColumns(OPDET_FILE, -1);
        if (!FileReadRetry(OPDET_FILE, LOCK_SLOT, key, &line, &lx, TELL_ONCE, 0)) return 0;
        field_set(lx.planning_status, value);
        FXMarkColumns(OPDET_FILE, -1);
        const bool done = FileRewritex(OPDET_FILE, LOCK_SLOT, -1, &line, &lx, nullptr, 0, 0) != 0;
        FileUnlock(OPDET_FILE, LOCK_SLOT);
        return done ? -1 : 0;
    }
    std::snprintf(key, sizeof key, "%-10.10s", key14.c_str());
    ophead_row h{};
    ophead_x hx{};
    FXMarkColumns(OPHEAD_FILE, -1);
    if (!FileReadRetry(OPHEAD_FILE, LOCK_SLOT, key, &h, &hx, TELL_ONCE, 0)) return 0;
    field_set(hx.planning_status, value);
    FXMarkColumns(OPHEAD_FILE, -1);
    const bool done = FileRewritex(OPHEAD_FILE, LOCK_SLOT, -1, &h, &hx, nullptr, 0, 0) != 0;
    FileUnlock(OPHEAD_FILE, LOCK_SLOT);
    return done ? -1 : 0;
}

// Returns 2 when the batch has no detail rows, 1 when they are all marked 'D', and 0 as soon as
// one live member is found.
int tplan_batch_contents(const char* batch_number) {
    const std::vector<optrnsd_row> rows = tplan_batch_members(batch_number);
    if (rows.empty()) return 2;
    for (const optrnsd_row& r : rows)
        if (r.action[0] != 'D') return 0;
    return 1;
}

// Returns -1 at the first 'P' line that requires planning, is still unplanned and has no detail
// row; 0 when the order has none.
int tplan_order_has_open_lines(const char* order_number) {
    const std::string order = text(order_number ? order_number : "", 10);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    char padded[11];
    std::snprintf(padded, sizeof padded, "%-10.10s", order.c_str());
    opdet_row line{};
    opdet_x lx{};
    FXMarkColumns(OPDET_FILE, -1);
    bool ok = FileReadx(OPDET_FILE, SCAN_SLOT, -1, 'D', 1, key, 0, &line, &lx, 0, 0, 0) != 0;
    if (!ok) {
        FXMarkColumns(OPDET_FILE, -1);
        ok = FileReadx(OPDET_FILE, SCAN_SLOT, -1, 'N', 1, key, 0, &line, &lx, 0, 0, 0) != 0;
    }
    for (; ok && std::memcmp(line.line_key, padded, 10) == 0;) {
        // The detail lookup stands last, so that the extra read is made only for lines that pass
        // the tests on the row already in hand.
        if (line.line_type[0] == 'P' && lx.planning_required[0] == 'Y' && unplanned(lx.planning_status[0]) &&
            !has_detail(std::string(field_text(line.line_key, 14))))
            return -1;
        FXMarkColumns(OPDET_FILE, -1);
        ok = FileReadx(OPDET_FILE, SCAN_SLOT, -1, 'N', 1, key, 0, &line, &lx, 0, 0, 0) != 0;
    }
    return 0;
}

// Returns -1 when at least something of the order was added, 0 otherwise. Level '0' plans the
// whole order at once, and level '1' adds the lines picked through choose. The header stays locked
// from its first read until the end, so its level and status cannot change in between.
int tplan_batch_add_order(const tpexpb_row& batch, const char* order_number, const tplan_line_chooser& choose) {
    const long plan_date = batch.plan_date;
    const long window_end = tplan_window_end(plan_date);
    tplan_selection selection;
    selection.priority_from = 0;
    selection.priority_to = 9;
    const std::string order = text(order_number ? order_number : "", 10);

    ophead_row h{};
    ophead_x hx{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    FXMarkColumns(OPHEAD_FILE, -1);
    if (!FileReadRetry(OPHEAD_FILE, LOCK_SLOT, key, &h, &hx, GIVE_UP, 0)) {
        if (errcode == LOCKED) fpopmsg("could_not_lock_hdr", order);
        return 0;
    }
    int result = 0;
    slcsttp_row customer_tp{};
    bool from_customer = false;
    bool defaulted = false;
    const char level = hx.planning_level[0];
    if (level == '\0' || level == ' ') {
        if (tplan_customer_defaults(text(h.customer).c_str(), customer_tp)) {
            // The level is taken from a fixed offset in the customer row, so a change to that
            // row's layout must be carried over here. It is set in memory only, and reaches the
            // file just with the header rewrite of a whole order.
            field_set(hx.planning_level, field_text(reinterpret_cast<const char*>(&customer_tp) + 142, 2));
            from_customer = true;
            defaulted = true;
        }
    } else if (level == '0') {
        defaulted = true;
    }
    // Read again, because the customer's defaults may have filled a blank level.
    const char now_level = hx.planning_level[0];
    const long required = datchk(text(h.date_required));
    // Only whole orders are held to the window, and both ends belong to it: with plan_date 100 and
    // window_end 107, 100 to 107 pass while 99 and 108 are refused.
    if (now_level == '0' && (required < plan_date || required > window_end)) {
        fpopmsg("reqdate_not_in_range", order);
    } else if (now_level == '\0' || now_level == ' ') {
        fpopmsg("blank_tp_no_cust", order);
    } else if (now_level != '0' || !unplanned(hx.planning_status[0])) {
        // What arrives here is a whole order already planned, or a level other than '0'. Only
        // level '1' can still take lines.
        if (now_level != '1') {
            fpopmsg("order_planned", order);
        } else if (tplan_order_has_open_lines(order.c_str()) && choose) {
            // A line that cannot be added does not stop the rest, and one success is enough for
            // -1.
            for (const std::string& line_key : choose(order.c_str())) {
                if (rtrim(line_key).empty()) continue;
                optrnsd_row detail{};
                if (tplan_order_add_lines(order.c_str(), hx, batch, selection, defaulted,
                                          from_customer ? &customer_tp : nullptr, detail, line_key.c_str(), nullptr))
                    result = -1;
            }
        }
    } else {
        optrnsd_row detail{};
        // The empty line key asks for the whole order. The header is marked planned, and the
        // customer's defaults are stored for the order, only after the lines went in.
        if (tplan_order_add_lines(order.c_str(), hx, batch, selection, defaulted, from_customer ? &customer_tp : nullptr,
                                  detail, "", nullptr)) {
            field_set(hx.planning_status, "1");
            FXMarkColumns(OPHEAD_FILE, -1);
            FileRewritex(OPHEAD_FILE, LOCK_SLOT, -1, &h, &hx, nullptr, 0, 0);
            if (from_customer) tplan_order_tp_write(tplan_line_key(order.c_str(), "").c_str(), customer_tp);
            result = -1;
        }
    }
    FileUnlock(OPHEAD_FILE, LOCK_SLOT);
    return result;
}

// Takes one member out and returns -1, or 0 when it stays. In a batch with status '0' the detail
// row is erased; in one with status '2' it is kept with action 'D' and the batch moves to '3'.
int tplan_batch_remove_order(const char* detail_key) {
    const std::string key14 = detail_key ? std::string(field_text(detail_key, 14)) : std::string();
    dbi_transaction transaction;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key14.c_str());
    optrnsd_row detail{};
    if (!FileReadRetry(OPTRNSD_FILE, LOCK_SLOT, key, &detail, nullptr, TELL_ONCE, 0)) return 0;
    const std::string batch_number(field_text(detail.batch_number, 8));
    tpexpb_row batch{};
    if (!lock_batch(text(batch_number.c_str(), 8), batch)) {
        FileUnlock(OPTRNSD_FILE, LOCK_SLOT);
        fpopmsg("empty_browse");
        return 0;
    }
    // Releases both rows, so it is for use only once the detail and the batch are locked.
    const auto give_up = [&] {
        FileUnlock(OPTRNSD_FILE, LOCK_SLOT);
        FileUnlock(TPBATCH_FILE, LOCK_SLOT);
        return 0;
    };
    if (!tplan_status_set(key14.c_str(), '0')) return give_up();
    bool done;
    if (unplanned(batch.status[0])) {
        done = FileErase(OPTRNSD_FILE, LOCK_SLOT) != 0;
    } else {
        field_set(detail.action, "D");
        done = FileRewrite(OPTRNSD_FILE, LOCK_SLOT, &detail) != 0;
    }
    if (done && batch.status[0] == '2') {
        field_set(batch.status, "3");
        done = FileRewrite(TPBATCH_FILE, LOCK_SLOT, &batch) != 0;
    }
    // Kept before the abort and the unlocks, which may change errcode, so that the message shows
    // the status of the failed write.
    const int status = errcode;
    if (!done) {
        transaction.abort();
        give_up();
        fpopmsg("batch_write_failed", text(batch.batch_number), status);
        return 0;
    }
    transaction.commit();
    fpopmsg("order_removed", key14);
    FileUnlock(OPTRNSD_FILE, LOCK_SLOT);
    FileUnlock(TPBATCH_FILE, LOCK_SLOT);
    return -1;
}

// Removes every member it can, then the batch row if none was left behind. Members marked 'D' are
// erased without touching the order's status, which tplan_batch_remove_order has already reset. A
// batch with no members goes straight to its own row.
int tplan_batch_delete(const char* batch_number) {
    const std::string number = text(batch_number ? batch_number : "", TPLAN_BATCH_NUMBER);
    dbi_transaction transaction;
    bool all_removed = true;
    for (const optrnsd_row& member : tplan_batch_members(number.c_str())) {
        const std::string key14(field_text(member.trans_key, 14));
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", key14.c_str());
        optrnsd_row detail{};
        // Each member is read again under lock, since the list is only a copy. One that cannot be
        // read keeps the batch, but the others are still tried.
        if (!FileReadRetry(OPTRNSD_FILE, LOCK_SLOT, key, &detail, nullptr, TELL_AND_RETRY, 0)) {
            all_removed = false;
            continue;
        }
        // A live member whose order or line keeps its status stays, so that
        // its order is never left pointing at a batch that is gone.
        if (detail.action[0] != 'D' && !tplan_status_set(key14.c_str(), '0')) {
            all_removed = false;
        } else if (!FileErase(OPTRNSD_FILE, LOCK_SLOT)) {
            all_removed = false;
        }
        FileUnlock(OPTRNSD_FILE, LOCK_SLOT);
    }
    int result = 0;
    if (all_removed) {
        tpexpb_row batch{};
        if (lock_batch(number, batch)) FileErase(TPBATCH_FILE, LOCK_SLOT);
        result = -1;
    }
    FileUnlock(TPBATCH_FILE, LOCK_SLOT);
    // Committed on both paths: if one of three members stays, the other two are still gone, and a
    // later call has only the remaining one to deal with.
    transaction.commit();
    // Told once stored, so that the clerk reading it holds nothing.
    fpopmsg(result ? "batch_deleted" : "batch_not_removed", number);
    return result;
}
