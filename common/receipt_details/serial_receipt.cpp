// Serial-numbered receipts: the unit-by-unit receipt, the entry and range
// forms, and the reuse check of a serial number.
#include "common/receipt_details/serial_receipt.h"

#include "platform/base/globals.h"

int fifo_serial_receipt(const char*, char, stock_row&, stque_row&, stque_x&, const char*, const char*, const char*,
                        const char*, int, const char*, int, const char*) {
    return 0;  // not built yet
}

int fifo_pallet_next(char* pallet, int) {
    if (pallet) pallet[0] = '\0';
    return 0;  // not built yet
}

int fifo_serial_entry(char, int, const stock_row&, char (*)[SERIAL_ENTRY_SIZE], int) {
    return 0;  // not built yet
}

int serial_range_entry(int, int, char (*)[SERIAL_ENTRY_SIZE], char*, int) {
    return 0;  // not built yet
}

int fifo_serial_reuse_check(char, int, const char*, const char*, int) {
    return -1;  // not built yet
}
