// The receiving side of a transfer issue: the quantity taken from the
// source is received at once into the destination warehouse's queue with
// the issued layer's batch data.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/stock_issue/issue_internal.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/services/using.h"
#include "tables/stock_queue.h"

namespace {

// N comes from the array passed in, so the size of the target can't be mistyped; only the width of
// the source field is given by hand.
template <size_t N>
void copy_field(char (&out)[N], const char* field, size_t width) {
    field_set(out, N, field_text(field, width));
}

}  // namespace

// Gathers the movement's texts and the layer's batch data into args, hands them to fifo_in and
// returns what it received, with a negative result turned into 0. Without a layer the batch fields
// of args keep their defaults.
double issue_receive(char letter, const issue_transfer& t) {
    fifo_receipt_args args;
    args.receipt_date = t.date;
    args.source_ref = t.source;
    args.history_type = t.move_code;
    args.description = t.description;
    args.receipt_time = t.time;
    args.project = t.project;
    copy_field(args.bin, t.destination->standard_bin, 10);
    fifo_transfer_context& context = fifo_transfer();
    // Declared outside the block below because args.transfer_batch points into its buffer, which
    // must live until fifo_in has returned.
    std::string batch;
    if (t.layer) {
        const stque_row& l = *t.layer;
        batch = std::string(field_text(l.batch_number, 10));
        copy_field(args.batch, l.batch_number, 10);
        copy_field(args.lot, l.lot_number, 10);
        copy_field(args.expiry, l.expiry_date, 8);
        copy_field(args.passed, l.passed, 1);
        copy_field(args.inspector, l.inspector, 4);
        copy_field(args.inspection_date, l.inspection_date, 8);
        copy_field(args.certificate, l.certificate, 20);
        args.best_before = l.bestbefore_date;
        args.sell_by = l.sellby_date;
        args.serial = l.serial_number;
        args.transfer_batch = batch.c_str();
        copy_field(context.issued_sequence, l.sequence, 6);
        copy_field(context.issued_stock_key, l.stock_key, STOCK_KEY_LENGTH);
        // The layer's receipt date travels only with letter N and carry_date_time; its time needs
        // DA0526 and a layer time as well.
        if (letter == 'N' && context.carry_date_time) {
            copy_field(context.issued_date, l.receipt_date, 8);
            if (using_da0526() && t.layer_time) copy_field(context.issued_time, t.layer_time, 10);
        }
    }
    char module[8] = {};
    std::snprintf(module, sizeof module, "%s", t.mode ? t.mode : "st");
    const double received = fifo_in(letter, module, t.stock_handle, *t.destination, t.qty, args, *t.move);
    // The caller's flag is only ever raised here, not cleared, and independently of the quantity
    // returned.
    if (args.error_flag && t.failure) *t.failure = 1;
    return received > 0 ? received : 0;
}
