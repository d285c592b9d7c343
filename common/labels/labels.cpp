// Product labels of despatch and ship notes, and the spool tick-over form.
#include "common/labels/labels.h"

#include <cstring>

#include "platform/base/globals.h"

namespace {
label_line_fields_fn line_fields = nullptr;
label_ship_fields_fn ship_fields = nullptr;
}  // namespace

void label_set_line_fields(label_line_fields_fn fn) { line_fields = fn; }
void label_set_ship_fields(label_ship_fields_fn fn) { ship_fields = fn; }

// not built yet
int label_print_note(const stock_row*, const stque_row*, const ophead_row*, const opdet_row*, const void*,
                     const void*, const void*, int, int, const char*, const char*, const char*, int, int, long) {
    return 0;
}
// not built yet
long label_quantity_ask(const stock_row*, const char*, const stque_row*, const char*, const char*) { return 0; }
// not built yet
const char* label_form_name(char, char, const stque_row*) { return "no_trace_label"; }
// not built yet
int label_form_open(char, char, int, const stque_row*) { return -1; }
// not built yet
int label_form_close(char, char, int, const stque_row*) { return -1; }
// not built yet
int label_fields(const stock_row*, const opdet_row*, const void*, const label_text_block*, const void*, const void*) {
    return 0;
}
// not built yet
int label_trace_fields(const stque_row*, const label_text_block*, int) { return 0; }
// not built yet
int label_order_fields(const ophead_row*, const void*, int) { return 0; }
// not built yet
int label_qty_fields(const char*, const char*, int) { return 0; }
// not built yet
void label_texts(const stock_row*, const stque_row*, label_text_block* block) {
    std::memset(block->text, ' ', sizeof block->text);
}
// not built yet
void label_number_set(label_text_block*, long, long) {}
// not built yet
void spool_tickover(const char*) {}
// not built yet
void spool_tickover_count(const char*) {}
// not built yet
void spool_tickover_close() {}
