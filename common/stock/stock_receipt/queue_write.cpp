// Writing the layers of a receipt: one layer (with its receipt time,
// attribute, project and reservation rows), or one layer per pallet.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/pallets_lots/pallets.h"
#include "common/stock/pallets_lots/queue_attr.h"
#include "common/stock/receipt_details/serial_receipt.h"
#include "common/stock/serial_numbers/serial_numbers.h"
#include "common/stock/stock_history/stock_history.h"
#include "common/stock/stock_queue/stock_queue.h"
#include "common/stock/stock_receipt/receipt_internal.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservations.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/ou_feed.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

constexpr int kQueueFile = 65;
constexpr int kQueueTimeFile = 519;
constexpr int kQueueCustomsFile = 547;
constexpr int kQueueProjectFile = 843;
constexpr int kOuQueueFeed = 959;
constexpr int kAttrSlot = 2;
// Sequences tried after DUPLICATE answers: one full cycle of the numeric
// range.
constexpr int kSequenceCycle = 1000000;

// Null until fifo_set_project_rights registers a service; under DA0555 a null here means that no
// layer is reserved.
fifo_project_rights_fn g_project_rights = nullptr;

// The handle used when the caller brings none: AOpen gets the address of one static handle, which
// is kept for later calls and not closed here. A negative value means that the open failed, and
// the caller has to test for it.
int kept_queue_handle() {
    static int kept = -1;
    const std::string path = st_table_path("stque.m");
    AOpen(path.c_str(), nullptr, 0, &kept, 1, 1);
    return kept;
}

bool is_transfer(char kind) { return kind == 'T' || kind == 'N'; }

// The serial-number lock of a receipt: the system's lock under DA0651,
// otherwise the sysdir.m row of STSNCHAR held with lock.
class serial_guard {
public:
    // False means that the serial must not be written. Whatever was taken is given back by
    // release(), which the destructor calls too, so an early return lets go of it as well.
    bool take() {
        if (using_da0651()) {
            taken_ = serial_lock(1) != 0;
            system_ = taken_;
            return taken_;
        }
        sysdir_.reset();
        AOpen("sysdir.m", nullptr, 0, sysdir_.out(), 1, 0);
        if (!sysdir_.ok()) return false;
        // Can be called again for another attempt, so it builds its key afresh; no row buffer is
        // passed because only the lock matters.
        auto read = [this] {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", "STSNCHAR");
            return dbi_read(sysdir_.get(), DBI_EQUAL, key, 1, 1, nullptr, 0);
        };
        row_lock_policy policy;
        policy.clerk_waits = true;
        policy.give_up = [] { printlog(fmsg("serial_lock_locked", "STSNCHAR")); };
        const int status = wait_for_row_lock(read, policy);
        // A company without the key has nothing to hold; the queue's own
        // unique key still keeps a serial from being written twice at once.
        taken_ = status >= 0 || status == MISSING;
        return taken_;
    }
    ~serial_guard() { release(); }
    void release() {
        // Unlocking and closing can change errcode. The destructor runs after fifo_queue_write has
        // set errcode for its caller, so the value is put back at the end.
        const int kept = errcode;
        if (system_) serial_lock(0);
        if (sysdir_.ok()) {
            dbi_unlock(sysdir_.get(), 0);
            sysdir_.reset();
        }
        system_ = false;
        taken_ = false;
        errcode = kept;
    }

private:
    bool taken_ = false;
    bool system_ = false;
    dbi_handle sysdir_;
};

// The attribute row of the layer: lot and pallet under the pallet rules,
// status, held flag and reason under held stock.
bool write_attributes(const stque_row& layer, const stque_x& x, bool pallets, bool held) {
    stquea_row row{};
    // The view starts at stock_key and runs on into sequence directly behind it, giving the full
    // layer key; the layer must therefore have its sequence by now.
    field_set(row.base_key, std::string_view(layer.stock_key, QUEUE_KEY_LENGTH));
    if (pallets) {
        // lotno is one byte shorter than lot_number, so the terminator is left behind.
        std::memcpy(row.lotno, layer.lot_number, sizeof row.lotno);
        field_set(row.pallet_number, field_text(x.pallet_number));
    }
    if (held) {
        field_set(row.status_code, field_text(x.status_code));
        field_set(row.stock_held_flag, field_text(x.stock_held_flag));
        const char flag = x.stock_held_flag[0];
        if (flag == 'y' || flag == 'Y') field_set(row.held_reason_code, field_text(x.held_reason_code));
    }
    return FileWrite(STQUEA_FILE, kAttrSlot, &row, 0) != 0;
}

bool write_project_row(const stque_row& layer, const stock_movement& move) {
    stquepr_row row{};
    field_set(row.queue_key, std::string_view(layer.stock_key, QUEUE_KEY_LENGTH));
    field_set(row.project, field_text(move.project));
    field_set(row.expense_code, field_text(move.exp_material));
    // Overhead goes before labour here, the reverse of the cost columns in the stock history.
    field_set(row.reference_3, field_text(move.exp_overhead));
    field_set(row.reference_4, field_text(move.exp_labour));
    field_set(row.reference_5, field_text(move.exp_outwork));
    return FileWrite(kQueueProjectFile, kAttrSlot, &row, 0) != 0;
}

// The layer is already written when this runs. A refusal leaves it in the queue as free stock and
// at most shows the clerk a message; the receipt still succeeds.
void reserve_for_project(int handle, const stque_row& layer, const char* project) {
    if (!using_pr_da0558() || !project || rtrim(project).empty()) return;
    if (using_da0555()) {
        // Without the rights service nobody's right to reserve can be
        // checked: the layer stays free, and a clerk is told so once the
        // receipt's transaction has ended, holding none of its writes.
        if (!g_project_rights) {
            if (!receipt_unattended())
                fpopmsg_after_end("resv_rights_not_available", {std::string(rtrim(project))});
            return;
        }
        if (!g_project_rights(project)) return;
    }
    char key[QUEUE_KEY_LENGTH + 1] = {};
    std::memcpy(key, layer.stock_key, QUEUE_KEY_LENGTH);
    const int result = st_resv_reserve(handle, key, project, layer.quantity);
    if (result != 0 && !receipt_unattended()) st_resv_message(result);
}

}  // namespace

void fifo_set_project_rights(fifo_project_rights_fn fn) {
    hook_note("fifo_set_project_rights", fn != nullptr);
    g_project_rights = fn;
}

// Returns -1 for a written layer and 0 for a refused one; a database error goes to aborterr. layer
// and layer_x are working records as well as input: the key, product, dates and quantities stay in
// layer afterwards, and fifo_pallet_layers reads the quantity from there.
int fifo_queue_write(const char* module, char kind, int queue_handle, const stock_row& stock, stque_row& layer,
                     stque_x& layer_x, const char* receipt_date, const char* receipt_time, int decimals,
                     const char* project, const stock_movement& move) {
    const std::string stock_key(stock.warehouse, STOCK_KEY_LENGTH);
    const bool serial = stock.serial_numbered[0] == 'S';

    // Rounded before the test, so a quantity such as 0.004 at two decimals counts as zero and is
    // refused.
    double qty = pellround(layer.quantity, decimals);
    if (qty <= 0) {
        receipt_tell("bad_queue_qty", stock_key);
        return 0;
    }
    if (serial) qty = 1;
    layer.quantity = qty;
    layer.free_quantity = qty;

    const int handle = queue_handle >= 0 ? queue_handle : kept_queue_handle();
    if (handle < 0) return 0;
    const bool pallets = receipt_pallet_info(stock, kind, module);
    const bool held = receipt_held_regime(stock);
    const bool attributes =
        held || pallets || (is_transfer(kind) && !rtrim(field_text(layer_x.pallet_number)).empty());
    const bool project_row = receipt_project_refs(kind, module) && !(kind == 'K');

    std::memcpy(layer.product, stock.product, sizeof layer.product);
    // Only the row is passed, so it must come in with its stock key for the date keys; stque_key
    // writes that field again later, with the sequence.
    stque_layer_dates(layer);
    const bool carried = kind == 'N' && fifo_transfer().carry_date_time;
    if (using_da0526() && !carried && receipt_time) field_set(layer_x.txntime, field_text(receipt_time, 10));

    // A transfer steps on from the issued layer's sequence; without one it
    // takes the next sequence as any receipt does.
    char sequence[STQUE_SEQ_SIZE] = {};
    const bool stepped = is_transfer(kind) && !rtrim(field_text(fifo_transfer().issued_sequence)).empty();
    if (stepped) std::snprintf(sequence, sizeof sequence, "%-6.6s", fifo_transfer().issued_sequence);

    // Another process can take the sequence between the question and the write. The unique key
    // then answers DUPLICATE, and the next pass asks again or steps on from the sequence just
    // tried.
    for (int tries = 0; tries < kSequenceCycle; ++tries) {
        const char* next = stepped ? fifo_seq_next_key(handle, stock_key.c_str(), sequence)
                                   : fifo_seqdate_next(handle, stock_key.c_str(), receipt_date, receipt_time);
        if (!next) {
            receipt_tell("no_more_queue", stock_key);
            return 0;
        }
        // The stepped sequence may come back in the very buffer it was given.
        char taken[STQUE_SEQ_SIZE];
        std::snprintf(taken, sizeof taken, "%-6.6s", next);
        std::memcpy(sequence, taken, sizeof sequence);

        // Declared inside the loop, so a retry gives the lock back before taking it again; within
        // a pass it spans both the reuse check and the write, which have to belong together.
        serial_guard lock;
        if (serial && !is_transfer(kind)) {
            if (!lock.take() ||
                fifo_serial_reuse_check(kind, handle, field_text(stock.product).data(), layer.serial_number, 1) != 0) {
                // Given back before the message, so that others do not wait while it is told.
                lock.release();
                receipt_tell("serial_number_used", stock_key, std::string(field_text(layer.serial_number)).substr(0, 21));
                return 0;
            }
        }

        // Writes 29 bytes from stock_key on: 22 of stock key, then 6 of sequence and the
        // terminator, which fill the sequence field.
        stque_key(layer.stock_key, stock_key.c_str(), sequence);
        layer.quantity = pellround(qty, decimals);
        layer.free_quantity = layer.quantity;

        FXMarkColumns(kQueueFile, kQueueTimeFile);
        if (using_da0515()) FXMarkColumns(kQueueFile, kQueueCustomsFile);
        FileWritex(kQueueFile, -1, handle, &layer, &layer_x, 0, sizeof layer, sizeof layer_x);
        // Saved at once, because the calls below can change errcode; it is restored before the
        // return.
        const int status = errcode;
        if (status == DUPLICATE) continue;
        if (status < 0) aborterr(fmsg("queue_write_fail", stock_key));

        if (OuInstalled() && layer.quantity != 0) ou_feed_change(kOuQueueFeed, reinterpret_cast<const char*>(&layer),
                                                                  nullptr, 0);
        // A transfer counts as pallet stock here, so a pallet number that came with the goods is
        // kept even where the pallet rules do not apply.
        if (attributes && !write_attributes(layer, layer_x, pallets || is_transfer(kind), held))
            aborterr(fmsg("queue_write_fail", stock_key));
        if (project_row && !write_project_row(layer, move)) aborterr(fmsg("queue_write_fail", stock_key));
        reserve_for_project(handle, layer, project);
        errcode = status;
        return -1;
    }
    receipt_tell("no_more_queue", stock_key);
    return 0;
}

// Returns the quantity really written. A refused pallet is passed over without history or total,
// so the result can be less than the sum of the pallets.
double fifo_pallet_layers(const char* module, char kind, int queue_handle, const stock_row& stock, stque_row& layer,
                          stque_x& layer_x, const char* receipt_date, const char* receipt_time, const char* batch,
                          const char* history_type, const char* description, int decimals, const char* project,
                          const stock_movement& move) {
    const int pallets = pallet_table(0, 0);
    if (pallets < 0) return 0;
    double total = 0;
    pallet_row row{};
    for (int mode = DBI_FIRST; dbi_read(pallets, mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        // The same layer record serves each pallet, so quantity and pallet number are set anew
        // while dates and date keys stay from the first.
        layer.quantity = pellround(row.quantity, decimals);
        if (layer.quantity <= 0) continue;
        field_set(layer_x.pallet_number, field_text(row.number));
        if (!fifo_queue_write(module, kind, queue_handle, stock, layer, layer_x, receipt_date, receipt_time, decimals,
                              project, move))
            continue;
        // Comes after the write, since the history takes the layer with its key and final
        // quantity: a serial-numbered pallet of 5 is recorded and totalled as 1.
        receipt_history(stock, layer, layer_x, receipt_date, batch, history_type, description, layer.quantity, kind,
                        move);
        total = pellround(total + layer.quantity, decimals);
    }
    return total;
}
