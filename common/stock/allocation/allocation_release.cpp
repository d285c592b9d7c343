// The release of an order line's allocations, last written first.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/allocation_plan.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int LAYER_KEY = 28;

// Puts a handle into backward reading for the call and back on every way
// out.
class scroll_scope {
public:
    explicit scroll_scope(int handle) : handle_(handle) { dbi_scroll(handle_, 1); }
    ~scroll_scope() {
        const int kept = errcode;
        dbi_scroll(handle_, 0);
        errcode = kept;
    }
    scroll_scope(const scroll_scope&) = delete;
    scroll_scope& operator=(const scroll_scope&) = delete;

private:
    int handle_;
};

// Releases the locks of the call on every way out.
class unlock_scope {
public:
    unlock_scope(int a, int b) : a_(a), b_(b) {}
    ~unlock_scope() {
        const int kept = errcode;
        dbi_unlock(a_, 0);
        dbi_unlock(b_, 0);
        errcode = kept;
    }
    unlock_scope(const unlock_scope&) = delete;
    unlock_scope& operator=(const unlock_scope&) = delete;

private:
    int a_, b_;
};

// One allocation row of the release.
struct release_row {
    std::string key;
    stalloc_row row;
    double release = 0;  // what goes back to the layer
    bool erase = false;
};

// The keys of the reference's rows on the second key, in their order.
std::vector<std::string> rows_of(int handle, const std::string& ref) {
    std::vector<std::string> keys;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", ref.c_str());
    stalloc_row row{};
    // An exact match is the first row; otherwise the scan starts after
    // where the key would stand.
    for (int mode = ARead(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0 ? 0 : DBI_NEXT;
         (mode == 0 || ARead(handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0) &&
         _scomp(field_text(row.order_ref), ref) == 0;
         mode = DBI_NEXT)
        keys.push_back(alloc_row_key(std::string(row.queue_key, LAYER_KEY), ref));
    return keys;
}

}  // namespace

double fifo_auto_return(const char* order_ref, const char*, const stock_row& stock, int, double qty, const char*,
                        const char*, int queue_handle, int alloc_handle) {
    app_context_scope app("st", "lifo_fifo", 10);
    if (!(qty > 0)) {
        if (!alloc_unattended()) alloc_tell("auto_return_called", "");
        return qty < 0 ? qty : 0;
    }
    const int queue = queue_handle >= 0 ? queue_handle : alloc_queue_table();
    const int rows = alloc_handle >= 0 ? alloc_handle : alloc_rows_table();
    if (queue < 0 || rows < 0) return 0;
    const int dp = alloc_decimals(stock);
    const std::string ref = alloc_pad(order_ref, ALLOC_REF_LENGTH);

    scroll_scope scroll(rows);
    unlock_scope locks(rows, queue);
    const std::vector<std::string> keys = rows_of(rows, ref);
    if (keys.empty()) return 0;

    // The rows, last first, each read with lock, until they hold qty.
    std::vector<release_row> taken;
    double total = 0;
    for (auto k = keys.rbegin(); k != keys.rend() && pellround(total, dp) < pellround(qty, dp); ++k) {
        release_row r;
        r.key = *k;
        const int status = alloc_read_locked(rows, 1, r.key.c_str(), &r.row, sizeof r.row, "alloc_locked", r.key);
        if (status == LOCKED) return 0;
        if (status < 0) continue;  // released by another user meanwhile
        total += r.row.alloc_qty;
        r.release = r.row.alloc_qty;
        r.erase = true;
        taken.push_back(r);
    }
    if (taken.empty()) return 0;
    release_row& last = taken.back();
    if (pellround(total, dp) > pellround(qty, dp)) {
        last.erase = false;
        last.release = last.row.alloc_qty - (total - qty);
        last.row.alloc_qty = pellround(total - qty, 10);
    }

    // Every layer is locked before anything changes.
    std::map<std::string, stque_row> layers;
    for (const release_row& r : taken) {
        const std::string layer_key = r.key.substr(0, LAYER_KEY);
        if (layers.count(layer_key)) continue;
        stque_row layer{};
        const int status = alloc_read_locked(queue, 1, layer_key.c_str(), &layer, sizeof layer, "queue_locked",
                                             layer_key);
        if (status == LOCKED) return 0;
        if (status >= 0) layers.emplace(layer_key, layer);
    }

    const unsigned long ways = dbi_ways_given();
    dbi_transaction tx;
    std::string failed;
    for (release_row& r : taken) {
        stalloc_row now{};
        if (alloc_reposition(rows, 1, r.key.c_str(), &now, sizeof now) < 0 ||
            (r.erase ? AErase(rows) : ARewrite(rows, &r.row, sizeof r.row, 0)) < 0) {
            failed = r.key;
            break;
        }
        const auto layer = layers.find(r.key.substr(0, LAYER_KEY));
        if (layer == layers.end()) continue;  // the layer has gone: nothing to give back
        stque_row& l = layer->second;
        l.free_quantity += r.release;
        if (l.free_quantity > l.quantity) l.free_quantity = l.quantity;
        l.free_quantity = pellround(l.free_quantity, 10);
        l.quantity = pellround(l.quantity, 10);
    }
    for (auto& [key, layer] : layers) {
        if (!failed.empty()) break;
        stque_row now{};
        if (alloc_reposition(queue, 1, key.c_str(), &now, sizeof now) < 0 ||
            ARewrite(queue, &layer, sizeof layer, 0) < 0)
            failed = key;
    }
    if (failed.empty() && tx.commit() < 0) failed = ref;
    if (!failed.empty()) {
        const int status = errcode;
        tx.abort();
        alloc_tell_write_failed(failed + " (" + std::to_string(status) + ")", ways);
        errcode = status;
        return 0;
    }
    return qty < total ? qty : total;
}
