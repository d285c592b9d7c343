// The changes of one allocation call, locked first and written together:
// the layers read with lock and changed in memory, the reservation rows
// and the product's reserved total locked for a taking from a reservation,
// the allocation rows locked (or found missing) for the order reference.
// apply writes them all in one transaction; until then nothing is
// changed, so a call that gives up leaves the tables as they were. The
// destructor releases the locks of the call.
//
// Shared by the files of common/stock/allocation; not for other units.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "tables/extensions_stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

struct dir_table;
struct stock_row;

// The texts of the last fifo_allocate_select call, for the reservation
// audit: the order line text and the module name.
struct alloc_call_texts {
    std::string line_text;
    std::string module;
};
alloc_call_texts& alloc_kept_texts();

// The stock key of the record: 22 characters, NULs read as blanks.
std::string alloc_stock_key(const stock_row& stock);
// The product's quantity decimals: its own when not blank, else the stock
// settings' STQTYDEC.
int alloc_decimals(const stock_row& stock);
// A text padded or cut to width.
std::string alloc_pad(const char* text, int width);
// The allocation key "%-28.28s%-15.15s" of a layer key and an order
// reference.
std::string alloc_row_key(const std::string& layer_key, const std::string& order_ref);
// The layer key of a queue row (28 characters).
std::string alloc_layer_key(const stque_row& layer);

// The expiry settings of the allocation: STEXPIRY ('Y' for YES, else 'N')
// and STWARNDAYS, read on the first use; alloc_expiry_load reads them
// again.
struct alloc_expiry_settings {
    char expiry = 'N';
    int warn_days = 0;
    bool loaded = false;
};
const alloc_expiry_settings& alloc_expiry();
void alloc_expiry_load();

// Where a layer's expiry date stands against the reference day.
enum alloc_expiry_state {
    ALLOC_EXP_OK = 0,       // no expiry date, or outside the warning days
    ALLOC_EXP_EXPIRED = 1,  // expired before the reference day
    ALLOC_EXP_ON_DAY = 2,   // expires on the reference day
    ALLOC_EXP_WARNING = 3,  // within the warning days before its expiry
};
alloc_expiry_state alloc_expiry_of(const char* expiry_date, long ref_day);
// True when the automatic allocation may use a layer of that state: only
// outside the warning days (with no warning days, up to and including the
// expiry day).
bool alloc_expiry_usable(alloc_expiry_state state);

// stque.m and stalloc.m of the stock directory, opened by path on first
// use and kept for the run; -1 when they cannot be opened.
int alloc_queue_table();
int alloc_rows_table();
// A second handle of stque.m, kept for the run: the locked reads of a walk
// that keeps its position on the expiry index.
int alloc_queue_lock_table();

class alloc_plan {
public:
    // queue_handle reads and locks the layers, alloc_handle the allocation
    // rows of order_ref. A null order_ref plans no allocation rows: the
    // removal of quantities from work rows of the queue's format.
    alloc_plan(int queue_handle, int alloc_handle, const char* order_ref);
    ~alloc_plan();
    alloc_plan(const alloc_plan&) = delete;
    alloc_plan& operator=(const alloc_plan&) = delete;

    // The call's copy of the layer of key, null when it has not been read.
    const stque_row* planned(const std::string& key) const;
    // The layer of key as this call sees it: read with lock the first
    // time, then the call's own changed copy. Null when it cannot be had:
    // status LOCKED after giving up on its lock (the message is out), else
    // the read's status after "queue_gone" was told.
    stque_row* layer(const std::string& key, int& status);
    // What the call has planned to take from the project's reservation of
    // the layer.
    double reserved_planned(const std::string& layer_key, const std::string& project) const;
    // Plans qty of the layer for the order reference, resv of it taken from
    // the project's reservation (the rest from free stock): locks the
    // reservation row, the product's reserved total and the allocation row.
    // False when nothing of it counts: status LOCKED when a lock was given
    // up (the call is to give up), 0 otherwise (the layer is left). resv is
    // cut to what the locked reservation row holds. In removal mode the
    // work row's quantity becomes qty and its free quantity falls by it.
    bool take(stque_row& layer, double qty, double& resv, const std::string& project,
              const std::string& audit_project, int stolen, int decimals, int& status);
    // Plans resv of the layer from the project's reservation alone (no
    // allocation row, the layer left as it is); as take otherwise.
    bool plan_reservation(const stque_row& layer, double& resv, const std::string& project,
                          const std::string& audit_project, int stolen, int decimals, int& status);
    // Writes every change in one transaction (joining the caller's). False
    // after "alloc_write_failed" was told; the transaction is then aborted.
    bool apply();
    // True when reserved stock was planned.
    bool used_reservations() const { return !reservations_.empty(); }

private:
    struct layer_entry {
        stque_row row;
        bool changed = false;
    };
    struct alloc_entry {
        stalloc_row row;
        bool exists = false;
    };
    struct resv_entry {
        stresrv_row row;
        double before = 0;
        double take = 0;
        std::string batch;
        std::string audit_project;
        int stolen = 0;
    };
    bool lock_reservation(const std::string& key, resv_entry*& entry, int& status);
    bool lock_reserved_total(const std::string& stock_key, int& status);

    int queue_;
    int alloc_;
    bool removal_;
    std::string order_ref_;
    std::map<std::string, layer_entry> layers_;
    std::map<std::string, alloc_entry> allocs_;
    std::map<std::string, resv_entry> reservations_;
    std::map<std::string, bool> totals_locked_;
    std::unique_ptr<dir_table> resv_table_;
    std::unique_ptr<dir_table> totals_table_;
};
