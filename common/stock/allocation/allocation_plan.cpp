/*
 * Collects the changes of one allocation in memory and writes them together. alloc_plan locks each
 * layer, reservation and allocation row when it is first needed and keeps a copy of it; take
 * changes the copies, and apply writes them in one transaction or not at all. The locks taken on
 * the queue and allocation handles are held until the plan is destroyed. Around it stand the
 * helpers that build the fixed-width keys, judge expiry dates and keep table handles open between
 * calls.
 */
#include "common/stock/allocation/allocation_plan.h"

#include <cstdio>
#include <cstring>

#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/reservation_hooks.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_issue.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/dir_table.h"

namespace {

constexpr int LAYER_KEY_LENGTH = 28;

// A table of the stock directory opened by path into the kept variable.
int kept_table(int& handle, const char* name) {
    // A failed open leaves the handle at -1, so the next call tries again; once open, the table is
    // not opened a second time.
    if (handle >= 0) return handle;
    char path[256];
    std::snprintf(path, sizeof path, "%s", st_settings().st_dir);
    PathEndSlash(path);
    std::strncat(path, name, sizeof path - std::strlen(path) - 1);
    if (AOpen(path, nullptr, 1, &handle, 1, 1) < 0) handle = -1;
    return handle;
}

// Reads the row of key with lock on handle for a change, the clerk pacing
// the retries (or, in a run, the bounded wait): true when read; false with
// status LOCKED when given up in a run, else 0 (abandoned, missing).
bool read_for_change(int handle, const std::string& key, void* row, int length, const char* message, int& status) {
    status = 0;
    for (;;) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        ARead(handle, DBI_EQUAL, k, 1, 1, row, length);
        // An answer of 1 ends the wait, -1 gives up, and anything else reads again.
        const int answer = alloc_lock_prompt(message, key.c_str());
        if (answer == 1) break;
        if (answer == -1) {
            if (alloc_unattended()) status = LOCKED;
            return false;
        }
    }
    // A row that is missing after the wait answers false with status 0, which callers can tell
    // from a lock given up in a run.
    return errcode >= 0;
}

alloc_expiry_settings& expiry_settings() {
    static alloc_expiry_settings e;
    return e;
}
// The expiry keys of a company opened anew are read anew.
[[maybe_unused]] const bool expiry_forgotten_on_open =
    (db_on_company_open("allocation expiry", [] { expiry_settings() = alloc_expiry_settings{}; }), true);

}  // namespace

alloc_call_texts& alloc_kept_texts() {
    static alloc_call_texts texts;
    return texts;
}

std::string alloc_stock_key(const stock_row& stock) {
    // NULs inside the key become blanks. Otherwise c_str() would end at the first one and the key
    // would not match the blank-padded keys of the tables.
    std::string key(stock_row_key(stock));
    for (char& c : key)
        if (c == '\0') c = ' ';
    return key;
}

int alloc_decimals(const stock_row& stock) {
    // Only a leading digit counts: "2" gives 2, while a blank or other text falls back to the
    // decimals of the stock settings.
    const std::string text(rtrim(field_text(stock.number_of_dp)));
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    return st_settings().qty_dp;
}

std::string alloc_pad(const char* text, int width) {
    // The result has exactly width characters, which keeps the parts of a joined key in their
    // places: "AB" at width 4 becomes "AB" and two blanks, longer text is cut, and null gives all
    // blanks.
    std::string out(rtrim(field_text(text ? text : "", static_cast<size_t>(width))));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
}

std::string alloc_row_key(const std::string& layer_key, const std::string& order_ref) {
    // The key is 28 characters of layer and 15 of order reference, 43 in all. Both parts are
    // padded, so a short layer key cannot shift the reference.
    return alloc_pad(layer_key.c_str(), LAYER_KEY_LENGTH) + alloc_pad(order_ref.c_str(), 15);
}

std::string alloc_layer_key(const stque_row& layer) {
    // Copies the first 28 bytes of the row, so the key fields must stay at the start of stque_row,
    // without a gap. The first 22 of them are the product's stock key, as plan_reservation uses
    // them.
    std::string key(reinterpret_cast<const char*>(&layer), LAYER_KEY_LENGTH);
    for (char& c : key)
        if (c == '\0') c = ' ';
    return key;
}

const alloc_expiry_settings& alloc_expiry() {
    if (!expiry_settings().loaded) alloc_expiry_load();
    return expiry_settings();
}

// Reads both keys even when they are loaded already; alloc_expiry loads only once until a company
// is opened anew.
void alloc_expiry_load() {
    alloc_expiry_settings& e = expiry_settings();
    e.expiry = syskey_yes("STEXPIRY", "00") ? 'Y' : 'N';
    e.warn_days = syskey_int("STWARNDAYS", "00");
    e.loaded = true;
}

alloc_expiry_state alloc_expiry_of(const char* expiry_date, long ref_day) {
    const long day = datchk(rtrim(field_text(expiry_date ? expiry_date : "", 8)));
    // A blank or invalid date gives no day above 0 and counts as not expiring.
    if (day <= 0) return ALLOC_EXP_OK;
    if (day < ref_day) return ALLOC_EXP_EXPIRED;
    if (day == ref_day) return ALLOC_EXP_ON_DAY;
    // The settings are taken as they stand, without loading them, so alloc_expiry or
    // alloc_expiry_load has to come first.
    const int warn = expiry_settings().warn_days;
    // With expiry on day 100 and 10 warning days, reference days 91 to 99 give the warning and day
    // 90 is still fine. With 0 warning days there is no warning.
    if (warn != 0 && ref_day > day - warn) return ALLOC_EXP_WARNING;
    return ALLOC_EXP_OK;
}

bool alloc_expiry_usable(alloc_expiry_state state) {
    // Stock on its very expiry day is usable only when no warning days are set.
    return state == ALLOC_EXP_OK || (state == ALLOC_EXP_ON_DAY && expiry_settings().warn_days == 0);
}

int alloc_queue_table() {
    static int handle = -1;
    return kept_table(handle, "stque.m");
}

// A second handle on the same table as alloc_queue_table. Each handle has its own current row, so
// reads through one do not move the other.
int alloc_queue_lock_table() {
    static int handle = -1;
    return kept_table(handle, "stque.m");
}

int alloc_rows_table() {
    static int handle = -1;
    return kept_table(handle, "stalloc.m");
}

// A null order_ref makes the plan a removal, which has no order reference and leaves the
// allocation handle's locks alone when it ends.
alloc_plan::alloc_plan(int queue_handle, int alloc_handle, const char* order_ref)
    : queue_(queue_handle), alloc_(alloc_handle), removal_(order_ref == nullptr),
      order_ref_(order_ref ? alloc_pad(order_ref, 15) : std::string()) {}

alloc_plan::~alloc_plan() {
    // Unlocking may change errcode, and the caller still needs the status that ended the plan.
    const int kept = errcode;
    if (queue_ >= 0) dbi_unlock(queue_, 0);
    if (alloc_ >= 0 && !removal_) dbi_unlock(alloc_, 0);
    errcode = kept;
}

// Looks only at rows already in the plan: nothing is read or locked, and null means that the layer
// has not been taken in yet.
const stque_row* alloc_plan::planned(const std::string& key) const {
    const auto found = layers_.find(key);
    return found == layers_.end() ? nullptr : &found->second.row;
}

// The pointer leads to the plan's own copy, so a layer asked for twice comes back with the
// quantities already planned and is not read again. On null, status is LOCKED when the wait was
// given up, or the failed read's status after "queue_gone" was told.
stque_row* alloc_plan::layer(const std::string& key, int& status) {
    status = 0;
    const auto found = layers_.find(key);
    if (found != layers_.end()) return &found->second.row;
    layer_entry e;
    status = alloc_read_locked(queue_, 1, key.c_str(), &e.row, sizeof e.row, "queue_locked", key);
    if (status == LOCKED) return nullptr;
    if (status < 0) {
        alloc_tell("queue_gone", key);
        return nullptr;
    }
    status = 0;
    return &layers_.emplace(key, e).first->second.row;
}

// The stored reservation is not lowered before apply, so a caller working out what is left has to
// deduct this quantity.
double alloc_plan::reserved_planned(const std::string& layer_key, const std::string& project) const {
    const auto found = reservations_.find(alloc_pad(layer_key.c_str(), LAYER_KEY_LENGTH) + alloc_pad(project.c_str(), 20));
    return found == reservations_.end() ? 0 : found->second.take;
}

bool alloc_plan::lock_reservation(const std::string& key, resv_entry*& entry, int& status) {
    status = 0;
    const auto found = reservations_.find(key);
    // A reservation already in the plan is not read again, which would lose sight of the quantity
    // planned so far.
    if (found != reservations_.end()) {
        entry = &found->second;
        return true;
    }
    if (!resv_table_) {
        resv_table_ = std::make_unique<dir_table>("STFILESDD", "stresrv.m", 1, 1);
        if (!resv_table_->ok()) {
            // A table that failed to open is dropped, so the next call tries again.
            resv_table_.reset();
            alloc_tell("strs_no_res_file", "stresrv.m");
            return false;
        }
    }
    resv_entry e;
    if (!read_for_change(resv_table_->handle, key, &e.row, sizeof e.row, "res_rec_locked", status)) return false;
    e.before = e.row.res_qty;
    entry = &reservations_.emplace(key, e).first->second;
    return true;
}

bool alloc_plan::lock_reserved_total(const std::string& stock_key, int& status) {
    status = 0;
    // The total's row is locked once per product, however many of its layers are taken. It is only
    // locked here; fifo_stockrv_reduce lowers it during apply.
    if (totals_locked_.count(stock_key)) return true;
    if (!totals_table_) {
        totals_table_ = std::make_unique<dir_table>("STFILESDD", "stockrv.m", 1, 1);
        if (!totals_table_->ok()) {
            totals_table_.reset();
            return false;
        }
    }
    stockrv_row row{};
    if (!read_for_change(totals_table_->handle, stock_key, &row, sizeof row, "stkrs_rec_locked", status))
        return false;
    totals_locked_[stock_key] = true;
    return true;
}

// Plans up to resv from the project's reservation and lowers resv to what can be had. Locks go in
// a fixed order, the reservation row and then the product's total. False with status 0 means that
// nothing is left or the row cannot be had.
bool alloc_plan::plan_reservation(const stque_row& layer, double& resv, const std::string& project,
                                  const std::string& audit_project, int stolen, int decimals, int& status) {
    status = 0;
    if (!(pellround(resv, decimals) > 0)) {
        resv = 0;
        return true;
    }
    const std::string layer_key = alloc_layer_key(layer);
    resv_entry* entry = nullptr;
    if (!lock_reservation(layer_key + alloc_pad(project.c_str(), 20), entry, status)) return false;
    if (!lock_reserved_total(layer_key.substr(0, 22), status)) return false;
    // What earlier calls of this plan took counts as gone: a row of 10 with 7 planned leaves 3, so
    // a resv of 5 becomes 3.
    const double left = entry->row.res_qty - entry->take;
    if (resv > left) resv = left;
    if (!(pellround(resv, decimals) > 0)) {
        resv = 0;
        return false;
    }
    entry->take += resv;
    entry->batch = std::string(rtrim(field_text(layer.batch_number)));
    entry->audit_project = stolen ? audit_project : std::string();
    entry->stolen = stolen;
    return true;
}

// layer must be the row that layer() returned, because apply writes the plan's copy. qty is the
// whole quantity and resv the part of it that comes from the reservation.
bool alloc_plan::take(stque_row& layer, double qty, double& resv, const std::string& project,
                      const std::string& audit_project, int stolen, int decimals, int& status) {
    status = 0;
    if (removal_) {
        layer.quantity = pellround(qty, 10);
        layer.free_quantity = pellround(layer.free_quantity - qty, 10);
        if (layer.free_quantity < 0) layer.free_quantity = 0;
        layers_[alloc_layer_key(layer)].changed = true;
        return true;
    }
    // The reservation row is locked after the layer and before the
    // allocation row; a reservation that cannot be had leaves the layer as
    // it was.
    const double asked_resv = resv;
    if (asked_resv > 0 && !plan_reservation(layer, resv, project, audit_project, stolen, decimals, status))
        return false;
    // Gives the planned quantity back when a later step fails, so that apply does not reduce a
    // reservation for stock that was not allocated. The entry and its lock stay.
    auto unplan_reservation = [&] {
        if (resv > 0) reservations_[alloc_layer_key(layer) + alloc_pad(project.c_str(), 20)].take -= resv;
    };
    // A shortfall in the reservation is not made up from free stock. With qty 10, resv 6 and only
    // 4 reserved, resv becomes 4 and qty 8.
    if (resv < asked_resv) qty -= asked_resv - resv;
    if (!(pellround(qty, decimals) > 0)) {
        unplan_reservation();
        return false;
    }
    const std::string key = alloc_row_key(alloc_layer_key(layer), order_ref_);
    auto found = allocs_.find(key);
    if (found == allocs_.end()) {
        alloc_entry e;
        const int read = alloc_read_locked(alloc_, 1, key.c_str(), &e.row, sizeof e.row, "allocation_locked", key);
        if (read >= 0) {
            e.exists = true;
        } else if (read == MISSING) {
            // No row yet for this layer and order reference: a new one is built with quantity 0,
            // and exists stays unset so that apply writes it instead of rewriting.
            std::memset(&e.row, 0, sizeof e.row);
            std::memcpy(e.row.queue_key, key.data(), sizeof e.row.queue_key);
            std::snprintf(e.row.order_ref, sizeof e.row.order_ref, "%-15.15s", order_ref_.c_str());
        } else {
            unplan_reservation();
            status = read;
            if (read != LOCKED) alloc_tell("alloc_write_failed", key);
            return false;
        }
        found = allocs_.emplace(key, e).first;
    }
    found->second.row.alloc_qty += qty;
    // Only the part not taken from the reservation lowers the free quantity. In the example of 8
    // with 4 reserved, free stock falls by 4 while the allocation grows by 8.
    layer.free_quantity = pellround(layer.free_quantity - (qty - resv), 10);
    if (layer.free_quantity < 0) layer.free_quantity = 0;
    layer.quantity = pellround(layer.quantity, 10);
    layers_[alloc_layer_key(layer)].changed = true;
    return true;
}

// Writes reservations, then allocation rows, then layers, and stops at the first failure. On
// success errcode is as it was before; on failure it holds the status of the failed write or
// commit.
bool alloc_plan::apply() {
    const int kept = errcode;
    // Taken before the first write, so that a failure can be told apart from the store giving way
    // during these writes.
    const unsigned long ways = dbi_ways_given();
    dbi_transaction tx;
    std::string failed;
    auto fail = [&](const std::string& key) {
        failed = key;
        return false;
    };
    auto write_all = [&]() {
        for (auto& [key, e] : reservations_) {
            // An entry whose quantity was given back stays in the plan with nothing to take.
            if (!(e.take > 0)) continue;
            // The reservation row stays locked through this plan's handle;
            // the taking reads it again in this process.
            stque_row layer{};
            std::memcpy(&layer, key.data(), LAYER_KEY_LENGTH);
            std::snprintf(layer.batch_number, sizeof layer.batch_number, "%s", e.batch.c_str());
            const std::string project(rtrim(field_text(e.row.project_code)));
            // The taking answers -1 when done and 0 when not. With 10 decimals, small quantities
            // are not rounded away.
            if (!fifo_alloc_from_reservation(project.c_str(), e.audit_project.c_str(), layer, e.take, 10, e.stolen))
                return fail(key);
        }
        for (auto& [key, e] : allocs_) {
            e.row.alloc_qty = pellround(e.row.alloc_qty, 10);
            if (e.exists) {
                stalloc_row now{};
                // Later reads may have moved the handle, so the row is made current again before
                // the rewrite. The read goes into now, because reading into e.row would overwrite
                // the planned quantities.
                if (alloc_reposition(alloc_, 1, key.c_str(), &now, sizeof now) < 0 ||
                    ARewrite(alloc_, &e.row, sizeof e.row, 0) < 0)
                    return fail(key);
            } else if (AWrite(alloc_, &e.row, sizeof e.row, 0) < 0) {
                return fail(key);
            }
        }
        for (auto& [key, e] : layers_) {
            // Layers that were locked and looked at but not taken from are not written.
            if (!e.changed) continue;
            stque_row now{};
            if (alloc_reposition(queue_, 1, key.c_str(), &now, sizeof now) < 0 ||
                ARewrite(queue_, &e.row, sizeof e.row, 0) < 0)
                return fail(key);
        }
        return true;
    };
    if (write_all() && tx.commit() >= 0) {
        errcode = kept;
        return true;
    }
    // The status is saved before the abort can change it, and the failure is told after the abort,
    // so no pop-up waits on the clerk while the transaction is open.
    const int status = errcode;
    tx.abort();
    alloc_tell_write_failed((failed.empty() ? order_ref_ : failed) + " (" + std::to_string(status) + ")", ways);
    errcode = status;
    return false;
}
