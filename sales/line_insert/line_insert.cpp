#include "sales/line_insert/line_insert.h"

#include <cstdio>

#include "platform/base/globals.h"

int opdet_insert_here(order_entry_context&, line_entry_work&) {
    errcode = -1;  // not built yet
    return 0;
}

int opdet_delete_here(order_entry_context&, line_entry_work&) {
    errcode = -1;  // not built yet
    return 0;
}

int opdet_first_line_no(line_entry_work&, int) {
    return 0;  // not built yet
}
