/*
 * Puts returned goods back into the stock queue layers they were issued from.
 * fifo_return_to_layers gathers the returnable quantities per layer from the memo rows into a
 * private work table, lets the clerk choose batches when the quantities leave a doubt, and passes
 * the table to fifo_return_apply. That takes the table row by row: the layer is raised and its
 * history written, then the memo is lowered, and at the end the stock record is updated once for
 * the sum. The result is the quantity really returned; failures in that stage show only in the
 * error flag, so a caller needs both.
 */
#include "common/stock/stock_returns/stock_returns.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/batch_screens.h"
#include "common/stock/stock_history/stock_history.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/discrete_scope.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/ou_feed.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

// Null until a collector is registered; a return by order then finds no rows and returns 0.
fifo_return_collect_order_fn order_collector = nullptr;

constexpr int QUEUE_FILE = 65;
constexpr int QUEUE_ATTR_FILE = 448;
constexpr int QUEUE_SLOT = 2;
constexpr int SALES_MEMO_FILE = 46;
constexpr int WORKS_MEMO_FILE = 512;
constexpr int MEMO_SLOT = 2;
constexpr int MEMO_ORDER_KEY = 2;  // the memo's order number and line
constexpr int OU_LAYER_FILE = 959;
// Length of stock key plus sequence. The key fields in the rows are not terminated, so code here
// cuts them to this length before using them as text.
constexpr int LAYER_KEY = 28;
constexpr int CLERK_WAIT_MS = 4000;  // with the second between tries, five seconds a try

// Sales and works memo rows share one layout.
static_assert(sizeof(opmem_row) == sizeof(bmmem_row));
// Memo rows are read and rewritten as opmem_row even through a bmmem.m handle, so these positions
// must hold for both tables.
static_assert(offsetof(opmem_row, document_number) == 48 && offsetof(opmem_row, quantity) == 134);
static_assert(offsetof(opmem_row, mark) == 142);
// The work table takes its record length and its key offsets from this layout; a changed row would
// need the key list in return_work_table changed with it.
static_assert(sizeof(stque_row) == 388);

// Gives exactly width characters, cut or filled with blanks, and all blanks for null. The buffer
// limits width to 63.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

// The work table of one return: made in WORKDD under a name of its own,
// with the queue's five keys, opened by path and dropped when done. The
// return runs inside its receipt's transaction, and the removal screen
// may wait on the clerk after the table is filled: every write of the
// table commits at once by itself (dbi_discrete_scope), so that the work
// directory's store, which every clerk's work tables share, is never held
// while the clerk chooses.
class return_work_table {
public:
    return_work_table() {
        char name[32];
        // The last five digits of the number make the name: 1234567 gives sba34567.t.
        std::snprintf(name, sizeof name, "sba%05ld.t", uniqueno() % 100000);
        // After a failure here or in the creation the object has no open handle, which the caller
        // finds out through handle().
        if (!buildpath(path_, "WORKDD", name) || !path_[0]) return;
        {
            dbi_discrete_scope work_writes;
            // The first key is the layer key, by which collecting finds a layer again and applying
            // takes the rows in order.
            if (dbi_create(path_, 0, sizeof(stque_row), -1, 1, {{0, 28}, {30, 40}, {278, 28}, {308, 28}, {338, 28}}) !=
                0)
                return;
        }
        created_ = true;
        copen(path_, 2, handle_.out());
    }
    ~return_work_table() {
        // Closing and dropping may change errcode, and this runs on every way out of the return,
        // so the caller's value is saved and put back.
        const int kept = errcode;
        handle_.reset();  // closed before the drop
        if (created_) {
            dbi_discrete_scope work_writes;
            dbi_drop(path_, 0, 0);
        }
        errcode = kept;
    }
    // A copy would close the same handle and drop the same table a second time.
    return_work_table(const return_work_table&) = delete;
    return_work_table& operator=(const return_work_table&) = delete;
    int handle() const { return handle_.get(); }
    const char* path() const { return path_; }

private:
    char path_[256] = {};
    bool created_ = false;
    dbi_handle handle_;
};

// Walks the memo rows whose order reference begins with prefix (key 2),
// calling fn(row) for each; fn answers false to stop. The status of the
// walk: 0, or the failing read's.
template <class Fn>
int memo_walk(int memo_handle, const std::string& prefix, Fn fn) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    opmem_row row{};
    int got = ARead(memo_handle, DBI_EQUAL, key, MEMO_ORDER_KEY, 0, &row, sizeof row);
    // The prefix may be shorter than the full key, so the equal read can miss. The walk then
    // relies on the next read going on from the place where the key would stand, which gives the
    // first row after it.
    if (got < 0) got = ARead(memo_handle, DBI_NEXT, nullptr, MEMO_ORDER_KEY, 0, &row, sizeof row);
    // Rows come in key order, so the first one with another prefix ends the walk.
    while (got >= 0 && std::memcmp(row.document_number, prefix.data(), prefix.size()) == 0) {
        if (!fn(row)) return 0;
        got = ARead(memo_handle, DBI_NEXT, nullptr, MEMO_ORDER_KEY, 0, &row, sizeof row);
    }
    // Running off the end of the table or onto another order is the normal end and counts as 0.
    return got == ENDFILE || got >= 0 ? 0 : got;
}

bool unattended() { return st_settings().run_mode >= 2; }

// Reads the layer of key with its attribute row into layer and x: with
// lock under the master-database switch, waiting while another user holds
// it, for another user's issue or allocation of the layer to end. A clerk
// waits on, each try after up to five seconds in line for the row (none
// where SLEEP is set); a run without a user tries a second apart and gives
// up after about a minute with "queue_locked" in its run log. True when
// read.
bool read_layer(const char* layer_key, bool lock, stque_row& layer, stque_x& x) {
    const bool clerk = !unattended();
    int tries = 0;
    auto read = [&] {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-28.28s", layer_key);
        // The first try goes straight to the read, so a free layer costs no wait. From the second
        // try on the clerk stands in line for up to four seconds; where SLEEP is set this step is
        // left out.
        if (lock && clerk && tries++ > 0 && !env_set("SLEEP")) {
            // In line for the row: taken the moment its holder lets go.
            const int handle = FileOpenx(QUEUE_FILE, QUEUE_SLOT, FileSlotMode(QUEUE_SLOT));
            stque_row waited{};
            char k[RECORD_KEY_MAX + 1];
            std::memcpy(k, key, sizeof k);
            // The outcome is not looked at here. The read below fetches layer and attributes
            // together, and its errcode decides whether another try is needed.
            if (handle >= 0) dbi_read_wait(handle, DBI_EQUAL, k, 1, &waited, sizeof waited, CLERK_WAIT_MS);
        }
        FXMarkColumns(QUEUE_FILE, QUEUE_ATTR_FILE);
        FileReadx(QUEUE_FILE, QUEUE_SLOT, -1, 'D', 1, key, lock ? 1 : 0, &layer, &x, 0, sizeof layer, sizeof x);
        return errcode;
    };
    // Without the lock there is nothing to wait for, so one read decides.
    if (!lock) return read() >= 0;
    row_lock_policy policy;
    policy.clerk_waits = clerk;
    // Takes 28 characters whatever follows, so layer_key must be at least that long. The text is
    // copied into the give_up function, which therefore does not depend on the caller's buffer.
    const std::string key_text(layer_key, LAYER_KEY);
    policy.give_up = [key_text] { runlog_write(fmsg("queue_locked", key_text)); };
    return wait_for_row_lock(read, policy) >= 0;
}

// Puts take back into one layer and writes its history row. True when the
// layer was read and rewritten (then *last holds it).
bool return_into_layer(const stque_row& work_row, double take, char kind, const stock_row& stock,
                       const char* description, const char* receipt_time, const char* receipt_date,
                       const char* history_type, const char* reference, int decimals, bool& failed,
                       stque_row& last, stque_x& last_x, const stock_movement& movement) {
    const bool lock = using_da0651() != 0;
    stque_row layer{};
    stque_x x{};
    const std::string layer_key(work_row.stock_key, LAYER_KEY);
    if (!read_layer(layer_key.c_str(), lock, layer, x)) {
        // Only a layer that stayed locked counts as a failure. For another failed read the answer
        // is false with the flag untouched, and the caller drops the row and goes on with the next
        // layer.
        if (errcode == LOCKED) failed = true;
        return false;
    }
    // Both quantities rise by the same amount, as returned goods are free stock again: a layer of
    // 5 with 3 free that takes 2 back becomes 7 with 5 free.
    layer.quantity = pellround(layer.quantity + take, decimals);
    layer.free_quantity = pellround(layer.free_quantity + take, decimals);
    FXMarkColumns(QUEUE_FILE, QUEUE_ATTR_FILE);
    const bool rewritten =
        FileRewritex(QUEUE_FILE, QUEUE_SLOT, -1, &layer, &x, nullptr, sizeof layer, sizeof x) != 0;
    if (!rewritten) {
        failed = true;
        // The lock has to be let go on this way out too, or the layer would stay locked for
        // others.
        if (lock) FileUnlock(QUEUE_FILE, QUEUE_SLOT);
        return false;
    }
    if (OuInstalled()) {
        stque_row copy = layer;
        // The feed gets the quantity moved, not the layer's new balance. It is set on a copy
        // because layer itself is handed back to the caller below.
        copy.quantity = take;
        ou_feed_change(OU_LAYER_FILE, reinterpret_cast<const char*>(&copy), nullptr, 0);
    }
    // At cost mode 2 the history is valued at the product's standard costs. Only this copy is
    // changed; the layer was already rewritten with its own costs.
    stque_row costed = layer;
    if (st_settings().cost_update_mode == 2) {
        costed.unit_cost = stock.standard_cost;
        costed.unit_cost_2 = stock.standard_labour;
        costed.unit_cost_3 = stock.standard_ohead;
        costed.unit_cost_4 = stock.standard_subcon;
    }
    st_history_move move;
    move.date = receipt_date;
    move.reference = reference;
    move.code = history_type;
    move.description = description;
    move.quantity = take;
    move.letter = kind;
    move.time = receipt_time;
    // move keeps a pointer to this text, so the string must live until the history is written.
    const std::string pallet(field_text(x.pallet_number));
    move.pallet = pallet.c_str();
    move.project = "";
    move.movement = &movement;
    // A failed history row sets the flag but the answer stays true, because the layer has been
    // raised and the caller must count the quantity.
    if (st_history_write(stock, costed, move) < 0) failed = true;
    if (lock) FileUnlock(QUEUE_FILE, QUEUE_SLOT);
    last = layer;
    last_x = x;
    return true;
}

}  // namespace

void fifo_return_set_order_collector(fifo_return_collect_order_fn collect) {
    // Null is accepted and takes the collector away again.
    hook_note("fifo_return_set_order_collector", collect != nullptr);
    order_collector = collect;
}

// Adds one work row per layer and answers how many rows are new, or -1 when a work row could not
// be written. total is added to, not set, so the caller starts it at 0 and may call this for
// several lines in turn.
int fifo_return_collect_line(int work_handle, int memo_handle, const char* order_ref, double* total, int* mark,
                             int decimals) {
    int added = 0;
    bool failed = false;
    memo_walk(memo_handle, padded(order_ref, RETURN_KEY_LENGTH), [&](const opmem_row& memo) {
        // Stands before the quantity test, so a marked memo row counts even when nothing on it is
        // left to return. The mark later forces the clerk's choice.
        if (memo.mark == 'Z' && mark) *mark = -1;
        const double returnable = memo.quantity;
        // Rounded before the test, so a remainder below the product's decimals is passed over:
        // 0.004 at two decimals counts as nothing.
        if (!(pellround(returnable, decimals) > 0)) return true;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-28.28s", std::string(memo.layer_key, LAYER_KEY).c_str());
        stque_row layer{};
        // A memo whose layer is no longer in the queue is left out of both the table and the
        // total.
        if (!FileRead(QUEUE_FILE, QUEUE_SLOT, 'D', 1, key, 0, &layer, 0)) return true;
        stque_row row{};
        if (ARead(work_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) {
            row.quantity = 0;
            // Several memo rows can name one layer: 2 and 3 give one work row with 5, added once
            // to the row count but in full to the total.
            row.free_quantity = row.free_quantity + returnable;
            if (ARewrite(work_handle, &row, sizeof row, 0) < 0) {
                failed = true;
                return false;
            }
        } else {
            // In the work table the two quantities have a meaning of their own: free_quantity is
            // what may be returned, and quantity starts at 0 for what the clerk chooses.
            layer.quantity = 0;
            layer.free_quantity = returnable;
            if (AWrite(work_handle, &layer, sizeof layer, 0) < 0) {
                failed = true;
                return false;
            }
            ++added;
        }
        if (total) *total += returnable;
        return true;
    });
    return failed ? -1 : added;
}

// Takes a returned quantity off the memo rows of one layer, so that the same goods cannot be
// returned twice.
int fifo_return_memo_update(int memo_handle, char kind, const char* queue_key, const char* reference,
                            double quantity, int decimals) {
    // For 'R' the reference is an order number, and the shorter prefix takes in the memo rows of
    // all its lines; the other kinds stay within one line.
    const int width = kind == 'R' ? RETURN_ORDER_LENGTH : RETURN_KEY_LENGTH;
    const std::string prefix = padded(reference, width);
    const std::string layer = padded(queue_key, LAYER_KEY);
    double rest = quantity;
    int result = 0;
    memo_walk(memo_handle, prefix, [&](opmem_row& memo) {
        if (!(rest > 0)) return false;
        if (std::memcmp(memo.layer_key, layer.data(), LAYER_KEY) != 0) return true;
        const double held = memo.quantity;
        // Each row gives at most what it holds, and the rest goes on to the next: 5 against rows
        // of 3 and 4 leaves 0 and 2.
        const double off = rest < held ? rest : held;
        if (!(off > 0)) return true;
        memo.quantity = pellround(held - off, decimals);
        // The order reference, by which the walk is sorted, is not changed, so the rewritten row
        // keeps its place and the walk can go on from it.
        if (ARewrite(memo_handle, &memo, sizeof memo, 0) < 0) {
            result = -1;
            return false;
        }
        rest -= off;
        return true;
    });
    return result;
}

double fifo_return_apply(int work_handle, int memo_handle, char kind, const char* module, stock_row& stock,
                         int stock_handle, const char* description, const char* receipt_time,
                         const char* receipt_date, const char* history_type, const char* reference, int decimals,
                         int use_returnable, double quantity, int* error_flag, stock_x* stock_ext,
                         const stock_movement& movement) {
    double returned = 0;
    bool failed = false;
    bool any = false;
    stque_row last{};
    stque_x last_x{};
    stque_row row{};
    // Reads the first row every time, because each round ends by erasing the row it dealt with.
    // The loop ends when the quantity is reached or the table is empty.
    while (returned < quantity && ARead(work_handle, DBI_FIRST, nullptr, 1, 0, &row, sizeof row) >= 0) {
        // Either the collected quantity or the one the clerk chose, cut to what is still wanted:
        // for 5 over rows of 3 and 4 it takes 3 and then 2.
        double take = use_returnable ? row.free_quantity : row.quantity;
        if (take > quantity - returned) take = quantity - returned;
        if (pellround(take, decimals) > 0) {
            if (return_into_layer(row, take, kind, stock, description, receipt_time, receipt_date, history_type,
                                  reference, decimals, failed, last, last_x, movement)) {
                // Counted only once the layer has been rewritten, so the stock record below rises
                // by the same amount as the layers.
                returned += pellround(take, decimals);
                any = true;
                if (fifo_return_memo_update(memo_handle, kind, std::string(row.stock_key, LAYER_KEY).c_str(),
                                            reference, take, decimals) < 0)
                    failed = true;
            }
        }
        // Leaves before the next layer is touched; what was already put back is still posted to
        // the stock record below.
        if (failed) break;
        dbi_discrete_scope work_writes;
        // The erase moves the loop on. If it fails the loop has to stop, or the same row would be
        // returned again.
        if (AErase(work_handle) < 0) break;
    }
    if (any) {
        // The single stock update covers all the layers, with the inspection state taken from the
        // last one; anything but 'N' counts as passed.
        const int passed = last.passed[0] != 'N';
        const int held = last_x.stock_held_flag[0] == 'y';
        const std::string lot(field_text(last_x.lotno));
        if (fifo_stock_update(kind, stock_handle, stock, returned, passed, module, held, last, lot.c_str(),
                              error_flag, stock_ext, receipt_date, movement) < 0)
            failed = true;
    }
    // The flag is set here but not cleared, so the caller sets it to 0 before the call.
    if (failed && error_flag) *error_flag = 1;
    return returned;
}

double fifo_return_to_layers(char kind, const char* module, const char* description, const char* receipt_time,
                             const char* receipt_date, const char* history_type, const stque_row& /*layer*/,
                             stock_row& stock,
                             int stock_handle, const char* return_key, const char* order_number, double quantity,
                             int decimals, int* error_flag, stock_x* stock_ext, const stock_movement& movement) {
    // Lives to the end of the function, so every return below also closes and drops the table.
    return_work_table work;
    if (work.handle() < 0) {
        alloc_tell("return_table_failed", work.path());
        return 0;
    }
    const int memo_file = kind == 'K' ? WORKS_MEMO_FILE : SALES_MEMO_FILE;
    const int memo = FileOpenx(memo_file, MEMO_SLOT, FileSlotMode(MEMO_SLOT));
    if (memo < 0) {
        alloc_tell("return_table_failed", kind == 'K' ? "bmmem.m" : "opmem.m");
        return 0;
    }
    double total = 0;
    int mark = 0;
    int rows = 0;
    // Kinds 'V' and 'K' return one order line by its key; the others return a whole order through
    // the collector.
    const bool by_order = kind != 'V' && kind != 'K';
    std::string reference;
    if (by_order) {
        reference = padded(order_number, RETURN_ORDER_LENGTH);
        // A blank order number would be a prefix of blanks that belongs to no order, so nothing is
        // returned.
        if (rtrim(reference).empty()) return 0;
        // Covers the collector's writes to the work table, which then commit at once like the
        // table's creation.
        dbi_discrete_scope work_writes;
        rows = order_collector ? order_collector(work.handle(), reference.c_str(), stock, memo, &total, &mark, decimals)
                               : 0;
    } else {
        reference = padded(return_key, RETURN_KEY_LENGTH);
        dbi_discrete_scope work_writes;
        rows = fifo_return_collect_line(work.handle(), memo, reference.c_str(), &total, &mark, decimals);
    }
    // Also catches the -1 of a failed collection, so a partly filled table is never applied.
    if (rows <= 0 || !(pellround(total, decimals) > 0)) return 0;
    int use_returnable = 1;
    // No question when a single layer is concerned or the sum fits: rows of 2 and 3 for a quantity
    // of 5 go straight on, for 4 they are shown. One row of 5 for a quantity of 4 is simply cut to
    // 4 when applied. A mark brings up the screen in either case, after a warning.
    if (mark || (rows > 1 && pellround(total, decimals) != pellround(quantity, decimals))) {
        if (mark) fpopmsg("batch_select_warn", std::string(stock_row_key(stock)));
        const std::string order_ref = std::string(1, kind == 'K' ? 'W' : 'O') + padded(reference.c_str(), 14);
        int key = 0;
        const double chosen = fifo_select_batches(work.handle(), order_ref.c_str(), module, stock, 0, quantity,
                                                  receipt_date, description, &key);
        // Key 9 applies the quantities chosen on the screen, and key 4 goes on with the collected
        // ones. Any other key returns nothing, with no layer or memo changed here.
        if (key == 9) {
            if (!(pellround(chosen, decimals) > 0)) return 0;
            use_returnable = 0;
        } else if (key != 4) {
            return 0;
        }
    }
    // Still limited by quantity, so not more than the caller asked for goes back, even if more was
    // collected or chosen.
    return fifo_return_apply(work.handle(), memo, kind, module, stock, stock_handle, description, receipt_time,
                             receipt_date, history_type, reference.c_str(), decimals, use_returnable, quantity,
                             error_flag, stock_ext, movement);
}
