/*
 * Holds the receipt state that lasts between calls: one transfer context, one layer extension and
 * one flag for the whole process. The first two are handed out by reference, so a change by one
 * caller is seen by the next.
 */
#include "common/stock_receipt/stock_receipt.h"

#include <cstring>

#include "platform/base/globals.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "extensions/stock.h"

namespace {
fifo_transfer_context g_transfer;
stque_x g_layer_x;
// Stays 'n' until fifo_set_held_before is called; nothing here sets it back.
char g_held_before = 'n';
}  // namespace

fifo_transfer_context& fifo_transfer() { return g_transfer; }
stque_x& fifo_layer_x() { return g_layer_x; }
char fifo_held_before() { return g_held_before; }
void fifo_set_held_before(char flag) { g_held_before = flag; }

double fifo_in(char, char*, int, stock_row&, double, fifo_receipt_args&) {
    // not built yet
    errcode = -1;
    return 0;
}

char* fifo_receipt_department(const char*, char* out) {
    // not built yet
    out[0] = '\0';
    return out;
}

void fifo_receipt_reduced_msg(const stock_row&, double, double) {
    // not built yet
}
