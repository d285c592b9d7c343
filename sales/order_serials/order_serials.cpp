// Serial numbers of sales order lines.
#include "sales/order_serials/order_serials.h"

#include "platform/base/globals.h"

int opserial_needed(const char*) {
    // not built yet
    errcode = -1;
    return 0;
}

void opserial_enter(const char*) {
    // not built yet
}

int opserial_complete(const char*) {
    // not built yet
    errcode = -1;
    return 0;
}

int opserial_build(const char*, ll_list*, int* loaded_out) {
    // not built yet
    if (loaded_out) *loaded_out = 0;
    errcode = -1;
    return 0;
}

int opserial_load(ll_list*, const char*) {
    // not built yet
    return 0;
}

int opserial_load_all(ll_list*, const char*) {
    // not built yet
    return 0;
}

int opserial_store(ll_list*, const char*) {
    // not built yet
    errcode = -1;
    return -1;
}

bool opserial_screen(ll_list*, int, int, const char*) {
    // not built yet
    return false;
}

int opserial_check(ll_list*, const char*) {
    // not built yet
    return 0;
}
