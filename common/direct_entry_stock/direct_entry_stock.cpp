#include "common/direct_entry_stock/direct_entry_stock.h"

int oi_direct_entry_movement(order_entry_context&, line_entry_work&, product_work&) { return 0; }  // not built yet
int oi_line_stock_issue(order_entry_context&, line_entry_work&, product_work&, double&, double&, const char*) {
    return -2;  // not built yet
}
int oi_line_stock_receive(order_entry_context&, line_entry_work&, product_work&, double&, double, int,
                          const char*) {
    return -2;  // not built yet
}
double oi_cost_elements_sum(const char*) { return 0; }  // not built yet
