#include "sales/matrix/matrix.h"

#include "platform/base/globals.h"

int opmatrix_enter(order_entry_context&, line_entry_work&, product_work&, const vestra_code_config&) {
    errcode = -1;  // not built yet
    return -1;
}

int opmatrix_load(order_entry_context&, line_entry_work&, product_work&, const vestra_code_config&) {
    errcode = -1;  // not built yet
    return -1;
}

void opmatrix_show_window(int, int) {}  // not built yet

void opmatrix_key_loop(order_entry_context&, line_entry_work&, product_work&) {}  // not built yet

int opmatrix_validate_window(order_entry_context&, line_entry_work&, product_work&) {
    return 0;  // not built yet
}

void opmatrix_show_free(int) {}  // not built yet

double opmatrix_free_qty(const stock_row&) {
    return 0;  // not built yet
}

int opmatrix_create_lines(order_entry_context&, line_entry_work&, product_work&) {
    errcode = -1;  // not built yet
    return 0;
}

void opmatrix_line_init(order_entry_context&, line_entry_work&, product_work&, const matrix_cell&) {}  // not built yet

int opmatrix_line_stock(order_entry_context&, line_entry_work&, product_work&, const char*) {
    return 0;  // not built yet
}
