// Receipt details and inspection sampling of a receipt into the stock
// queue, the details form, and the status totals of the receipt.
#include "common/receipt_details/receipt_details.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

namespace {

struct receipt_switches {
    int ou_caller = 0;
    int interactive = 1;
    char held_before = ' ';
};
receipt_switches& switches() {
    static receipt_switches s;
    return s;
}

}  // namespace

void fifo_receipt_switches(int ou_caller, int interactive) {
    switches().ou_caller = ou_caller;
    switches().interactive = interactive;
}
int fifo_receipt_ou_caller() { return switches().ou_caller; }
int fifo_receipt_interactive() { return switches().interactive; }
char fifo_receipt_held_before() { return switches().held_before; }

int fifo_receipt_details(char, const char*, stock_row&, stque_row&, stque_x&, const char*, posinf_x*, stock_x*) {
    return 0;  // not built yet
}

int fifo_inspect_by_frequency(const char*, stock_row&, stock_x*, stque_row&, stque_x&, char) {
    return 0;  // not built yet
}

int fifo_inspect_by_supplier(const char*, posinf_x*, stque_row&, stque_x&, char, const char*, stock_row&, stock_x*) {
    return 0;  // not built yet
}

int fifo_receipt_form(int, stque_row&, stque_x&, int, stock_row&, const char*, posinf_x*, stock_x*, char,
                      const char*) {
    return 0;  // not built yet
}

void fifo_status_totals(const stock_row&, int, double, const stque_row&, const stque_x&, const char*) {
    errcode = MISSING;  // not built yet
}
