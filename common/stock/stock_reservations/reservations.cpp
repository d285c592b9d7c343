// The reservation of one layer for one project, the totals and the
// messages of the result codes.
#include "common/stock/stock_reservations/reservations.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_tables.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_links.h"
#include "records/services/dir_table.h"
#include "tables/extensions_stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// Sets, changes or removes what one project has reserved in one stock layer, and adds up
// reservations and allocations for callers. st_resv_reserve does the writing: in one transaction
// it changes the reservation row, the layer's free quantity, the product's running total and the
// audit row, so that these agree. st_resv_release is the same call with a quantity of 0. The
// totals walk a table by the front of its key through sum_from and store nothing.
constexpr int STOCK_SLOT = 1;

// The module and application of the caller's context, for the audit.
void caller_context(std::string& module, std::string& application) {
    // An id of "st/abc" gives module "st" and application "abc". Without a slash the whole id is
    // the module and the application is empty.
    const std::string_view id(c_appid);
    const size_t slash = id.find('/');
    module = std::string(id.substr(0, slash));
    application = slash == std::string_view::npos ? "" : std::string(id.substr(slash + 1));
}

// The product's running total of reservations: changed by change, or
// made with qty when the product has none yet. False when it could not
// be read with lock or written.
bool total_add(const char* stock_key, double change, double qty) {
    dir_table totals("STFILESDD", "stockrv.m", 1, 1);
    if (!totals.ok()) return false;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key);
    stockrv_row row{};
    if (ARead(totals.handle, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0) {
        // Rounding to 10 places takes off the noise of binary fractions, so that 0.1 + 0.2 is
        // stored as near to 0.3 as a double allows and errors do not pile up over many changes.
        row.proj_res_qty = pellround(row.proj_res_qty + change, 10);
        return ARewrite(totals.handle, &row, sizeof row, 0) >= 0;
    }
    // Only a row that is really missing may be made new; after any other error the total is
    // unknown, and the caller must undo the change.
    if (errcode != MISSING) return false;
    std::memcpy(row.base_key, key, RESV_STOCK_KEY);
    row.proj_res_qty = qty;
    field_set(row.po_review, "N");
    field_set(row.so_review, "N");
    field_set(row.wo_review, "N");
    return AWrite(totals.handle, &row, sizeof row, 0) >= 0;
}

// The audit row of the change: a new one, or within the same second the
// one already written with its new quantity replaced.
bool audit_write(const char* project, const char* layer_key, const stque_row& layer, double qty, double old,
                 const std::string& module, const std::string& application) {
    dir_table audit("STFILESDD", "strsvaud.m", 1, 1);
    if (!audit.ok()) return false;
    strsvaud_row row{};
    char key[80] = {};
    // The key holds project, layer, date and time at fixed places. Its last two parts are the
    // globals sysdate and systime, so st_resv_reserve calls gettime before it gets here.
    std::snprintf(key, sizeof key, "%-20.20s%-28.28s%s%s", project, layer_key, sysdate, systime);
    if (ARead(audit.handle, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0) {
        // The old quantity of the first change stays: 5 to 8 and then 8 to 6 within one second
        // leave a single row from 5 to 6.
        row.new_qty = qty;
        return ARewrite(audit.handle, &row, sizeof row, 0) >= 0;
    }
    if (errcode != MISSING) return false;
    std::memset(&row, 0, sizeof row);
    std::snprintf(row.audit_key, sizeof row.audit_key, "%s", key);
    field_set(row.batch_no, field_text(layer.batch_number));
    row.new_qty = qty;
    row.old_qty = old;
    field_set(row.user_name, ch_getuser());
    field_set(row.module, module);
    std::snprintf(row.issue_doc_ref, sizeof row.issue_doc_ref, "%-15.15s", "");
    std::snprintf(row.issue_trans_ref, sizeof row.issue_trans_ref, "%-21.21s", "");
    field_set(row.application, application);
    row.spare = 0;
    return AWrite(audit.handle, &row, sizeof row, 0) >= 0;
}

// Sums a quantity over the rows of a table whose key begins with prefix
// (key 1), the row's quantity at offset qty_at; with project, only rows
// whose project (at project_at) is that one.
double sum_from(const char* table, const std::string& prefix, int row_length, int qty_at, const char* project,
                int project_at) {
    dir_table t("STFILESDD", table, 0, 0);
    // A table that cannot be opened counts as 0, just like one with no matching rows.
    if (!t.ok()) return 0;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    // The row is handled as plain bytes so that one loop serves several tables. The row length and
    // both offsets must therefore come from the record type of the table named.
    std::string row(row_length, '\0');
    double sum = 0;
    dbi_read(t.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(t.handle, DBI_NEXT, nullptr, 1, 0, row.data(), row_length) >= 0 &&
           row.compare(0, prefix.size(), prefix) == 0) {
        // Skips the row instead of ending the walk, because key 1 is ordered by layer and the
        // project's rows lie among those of others.
        if (project && _scomp(field_text(row.data() + project_at, RESV_PROJECT), project) != 0) continue;
        sum += field_double(row.data() + qty_at);
    }
    return sum;
}

// Pads with blanks or cuts to exactly width characters: "AB" at width 5 becomes "AB" and three
// blanks, and null becomes all blanks. The width must stay below the 64 of the buffer. Full width
// matters to sum_from, where a bare "AB" would also match the rows of "ABC".
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

void set_zero(int* status) {
    if (status) *status = 0;
}

}  // namespace

int st_resv_decimals(const stock_row& stock) {
    // A digit in the item's own field wins, so '3' gives 3. With anything else there, a blank or a
    // zeroed record included, the system setting applies.
    const char c = stock.number_of_dp[0];
    if (c >= '0' && c <= '9') return c - '0';
    return syskey_int("STQTYDEC", "01");
}

// qty is what the project is to hold in the layer afterwards, not an addition: 8 over an existing
// 5 changes it by 3, and 0 removes the reservation. A queue_handle of 0 or more is the caller's
// open queue table; a negative one has the table opened here. Refusals ahead of the transaction
// return directly, and from there on each exit must go through done.
int st_resv_reserve(int queue_handle, const char* layer_key, const char* project, double qty) {
    const std::string layer_text = padded(layer_key, RESV_LAYER_KEY);
    const std::string stock_key = layer_text.substr(0, RESV_STOCK_KEY);
    const std::string project_text = padded(project, RESV_PROJECT);

    stock_row stock{};
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", stock_key.c_str());
    if (!FileRead(STOCK_FILE, STOCK_SLOT, 'D', 1, key, 0, &stock, 0)) return ST_RESV_STOCK_READ;
    if (stock.traceability[0] == 'N') return ST_RESV_NO_ITEM_TRACK;
    std::string module, application;
    caller_context(module, application);
    if (qty < 0) return ST_RESV_BAD_QTY;
    const int dp = st_resv_decimals(stock);
    gettime();
    const long day = today();

    // Everything below changes together or not at all; the caller's
    // transaction, when one is open, is joined.
    std::unique_ptr<dir_table> own_queue;
    // own_queue is declared ahead of the transaction object and so is destroyed after it, which
    // keeps the table open until the transaction has ended.
    int queue = queue_handle;
    if (queue < 0) {
        own_queue = std::make_unique<dir_table>("STFILESDD", "stque.m", 1, 1);
        queue = own_queue->handle;
    }
    dbi_transaction change_tx;
    // Only ST_RESV_RESERVE_BUSY aborts, so a failure after the first write has to return that
    // code, or half the change would be committed. The other refusals are returned before anything
    // is written. A commit that fails turns success into the same code, and the lock is given back
    // only on the caller's own handle.
    auto done = [&](int code) {
        if (code == ST_RESV_RESERVE_BUSY) change_tx.abort();
        else if (change_tx.commit() < 0 && code == ST_RESV_OK) code = ST_RESV_RESERVE_BUSY;
        if (queue_handle >= 0) dbi_unlock(queue_handle, 0);
        return code;
    };
    if (queue < 0) return done(ST_RESV_QUEUE_BUSY);

    char at[RESV_KEY_BUFFER] = {};
    std::snprintf(at, sizeof at, "%s", layer_text.c_str());
    stque_row layer{};
    // Read without a buffer first, to tell a layer that does not exist from one that is busy. The
    // second read fetches the row with its lock, so that the free quantity tested below is the one
    // that gets changed.
    if (ARead(queue, DBI_EQUAL, at, 1, 0, nullptr, 0) < 0)
        return done(errcode == MISSING ? ST_RESV_NO_LAYER : ST_RESV_QUEUE_BUSY);
    if (ARead(queue, DBI_EQUAL, at, 1, 1, &layer, sizeof layer) < 0) return done(ST_RESV_QUEUE_BUSY);

    dir_table reservations("STFILESDD", "stresrv.m", 1, 1);
    if (!reservations.ok()) return done(ST_RESV_RESERVE_BUSY);
    char rkey[RESV_KEY_BUFFER] = {};
    std::snprintf(rkey, sizeof rkey, "%s%s", layer_text.c_str(), project_text.c_str());
    stresrv_row row{};
    const bool exists = ARead(reservations.handle, DBI_EQUAL, rkey, 1, 0, &row, sizeof row) >= 0;
    if (!exists && errcode != MISSING) return done(ST_RESV_RESERVE_BUSY);
    double old = 0;
    double change = 0;
    if (!exists) {
        // With no reservation in place a quantity of 0 has nothing to take away, which is how a
        // release without a reservation is answered.
        if (pellround(qty, dp) == 0) return done(ST_RESV_NONE_TO_RELEASE);
        // Compared at the item's decimals: with 2 decimals and 5 free, 5.001 still fits and 5.01
        // is refused.
        if (pellround(qty - layer.free_quantity, dp) > 0) return done(ST_RESV_LAYER_SHORT);
        std::memcpy(reinterpret_cast<char*>(&row), layer_text.data(), RESV_LAYER_KEY);
        field_set(row.project_code, project_text);
        row.res_qty = qty;
        row.res_date = static_cast<int32_t>(day);
        field_set(row.res_time, systime);
        if (AWrite(reservations.handle, &row, sizeof row, 0) < 0) return done(ST_RESV_RESERVE_BUSY);
        change = qty;
    } else {
        if (ARead(reservations.handle, DBI_EQUAL, rkey, 1, 1, &row, sizeof row) < 0)
            return done(ST_RESV_RESERVE_BUSY);
        // Taken from the locked read just above, not from the first one, which only found out
        // whether the row exists.
        old = row.res_qty;
        // A difference that vanishes at the item's decimals counts as exactly 0, and the
        // reservation row then keeps its date and time.
        change = pellround(qty - old, dp) == 0 ? 0 : qty - old;
        if (pellround(qty, dp) == 0) {
            // Gives back all that was held, down to fractions below the item's decimals: an old
            // 0.004 at 2 decimals had a change of 0 up to here and now has -0.004.
            change = -old;
            if (AErase(reservations.handle) < 0) return done(ST_RESV_RESERVE_BUSY);
        } else if (change != 0) {
            // Only the increase must be free, since the old quantity has already been taken off:
            // going from 5 to 8 needs 3.
            if (pellround(change - layer.free_quantity, dp) > 0) return done(ST_RESV_LAYER_SHORT);
            row.res_qty = qty;
            row.res_date = static_cast<int32_t>(day);
            field_set(row.res_time, systime);
            if (ARewrite(reservations.handle, &row, sizeof row, 0) < 0) return done(ST_RESV_RESERVE_BUSY);
        }
    }

    // A positive change takes from the free quantity and a negative one returns to it: 3 free with
    // a change of -5 becomes 8. These steps also run for a change of 0, so an audit row is written
    // then too.
    layer.free_quantity = pellround(layer.free_quantity - change, 10);
    if (ARewrite(queue, &layer, sizeof layer, 0) < 0) return done(ST_RESV_RESERVE_BUSY);
    if (!total_add(stock_key.c_str(), change, qty)) return done(ST_RESV_RESERVE_BUSY);
    if (!audit_write(project_text.c_str(), layer_text.c_str(), layer, qty, old, module, application))
        return done(ST_RESV_RESERVE_BUSY);
    const int code = done(ST_RESV_OK);
    // Done after the transaction has been closed with success, so the total read here already
    // counts the lowered reservation. The result code does not depend on this step.
    if (code == ST_RESV_OK && change < 0) {
        // A lowered reservation lowers what the project's bills of
        // materials hold committed.
        const double total = st_resv_project_qty(stock_key.c_str(), project_text.c_str(), nullptr);
        pbom_detail_reduce(project_text.c_str(), stock_key.c_str(), total);
    }
    return code;
}

int st_resv_release(int queue_handle, const char* layer_key, const char* project) {
    return st_resv_reserve(queue_handle, layer_key, project, 0);
}

double st_resv_qty(const char* project, const char* layer_key, int* status) {
    set_zero(status);
    // A missing reservation and a table that cannot be opened both give 0.
    dir_table t("STFILESDD", "stresrv.m", 0, 0);
    if (!t.ok()) return 0;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s%s", padded(layer_key, RESV_LAYER_KEY).c_str(),
                  padded(project, RESV_PROJECT).c_str());
    stresrv_row row{};
    return dbi_read(t.handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0 ? row.res_qty : 0;
}

double st_resv_project_qty(const char* stock_key, const char* project, int* status) {
    set_zero(status);
    const std::string p = padded(project, RESV_PROJECT);
    // Adds up the project's rows over all layers of the item, where st_resv_qty reads a single
    // layer.
    return sum_from("stresrv.m", padded(stock_key, RESV_STOCK_KEY), sizeof(stresrv_row),
                    offsetof(stresrv_row, res_qty), p.c_str(), offsetof(stresrv_row, project_code));
}

double st_resv_layer_total(const char* layer_key, int* status) {
    set_zero(status);
    // The full layer key as prefix takes in that layer alone, for all projects; st_resv_item_total
    // uses the shorter stock key and so covers all the item's layers.
    return sum_from("stresrv.m", padded(layer_key, RESV_LAYER_KEY), sizeof(stresrv_row),
                    offsetof(stresrv_row, res_qty), nullptr, 0);
}

double st_resv_item_total(const char* stock_key, int* status) {
    set_zero(status);
    return sum_from("stresrv.m", padded(stock_key, RESV_STOCK_KEY), sizeof(stresrv_row),
                    offsetof(stresrv_row, res_qty), nullptr, 0);
}

double st_alloc_layer_total(const char* layer_key, int* status) {
    set_zero(status);
    return sum_from("stalloc.m", padded(layer_key, RESV_LAYER_KEY), sizeof(stalloc_row),
                    offsetof(stalloc_row, alloc_qty), nullptr, 0);
}

double st_alloc_item_total(const char* stock_key, int* status) {
    set_zero(status);
    return sum_from("stalloc.m", padded(stock_key, RESV_STOCK_KEY), sizeof(stalloc_row),
                    offsetof(stalloc_row, alloc_qty), nullptr, 0);
}

int st_resv_item_check(const stock_row& stock) {
    // Works on the record in hand and reads no table. An item without tracking gets that answer
    // first, whatever its stock.
    if (stock.traceability[0] == 'N') return ST_RESV_NO_ITEM_TRACK;
    if (stock.units == 0) return ST_RESV_NOT_ENOUGH_FREE;
    return ST_RESV_OK;
}

void st_resv_message(int code) {
    app_context_scope app("st", "st_reserve_stock", 6);
    const char* key = nullptr;
    // The numbers have to match the result codes in use; one without a case, such as 9, ends in
    // the general text at the bottom. Code 0 has a message too, so a caller that wants silence
    // after success tests the code first, as the views do.
    switch (code) {
        case 0: key = "strs_reservationok"; break;
        case 1: key = "strs_stockfileread"; break;
        case 2: key = "strs_badproject"; break;
        case 3: key = "strs_badstockitem"; break;
        case 4: key = "strs_invalidqty"; break;
        case 5: key = "strs_nobatchtrack"; break;
        case 6: key = "strs_noitemtrack"; break;
        case 7: key = "strs_usercancel"; break;
        case 8: key = "strs_badkeypress"; break;
        case 10: key = "strs_nolifofifo"; break;
        case 11: key = "strs_notenoughfree"; break;
        case 12: key = "strs_del_nores"; break;
        case 13: key = "strs_notenoughgood"; break;
        case 14: key = "strs_noinspect"; break;
        case 100: key = "strs_insuff_free"; break;
        case 101: key = "strs_stock_file_busy"; break;
        case 102: key = "strs_batch_not_found"; break;
        case 103: key = "strs_resrv_file_busy"; break;
        case 104: key = "strs_proj_not_auth"; break;
        case 105: key = "proj_not_installed"; break;
        default: break;
    }
    if (key) fpopmsg(key);
    else pop_a("No message!!!");
}
