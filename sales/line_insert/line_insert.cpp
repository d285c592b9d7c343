#include "sales/line_insert/line_insert.h"

#include <cstdio>

#include "platform/base/globals.h"

void opdet_anchor_sequence_key(const char* line_key, char* key_out) {
    std::snprintf(key_out, LINE_SEQUENCE_KEY_SIZE + 1, "%-14.14s%-4s", line_key ? line_key : "", "");
}

int opdet_sequence_shift(const char*, const char*, int, int) {
    errcode = -1;  // not built yet
    return 0;
}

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
