// Customer product information (opcustin.m): a customer's own code and
// descriptions of a product, and how many last selling prices are held for
// the pair. Its maintenance screens, its browses, the automatic add of a
// record for a new pair, and the counting of held prices.
//
// Rows are 128 bytes, key "%-20.20s%-8.8s" (product, customer) and a blank.
#pragma once
#include <cstddef>

constexpr int CUSTINF_ROW = 128;

// Mode 'A': makes the record of the pair without a screen when OPLASTPR is
// YES, OPDEFPRICE is not 0 and product and customer exist; 1 when it was
// made, else 0. Any other mode runs the maintenance screens and ends the
// program.
int custinf_main(char mode, const char* customer, const char* product);

// Every row in product order; 1 with the chosen row's key (29 bytes) in
// key, else 0.
int custinf_browse_product_order(char* key);
// Rows in customer order (of customer only when it is not blank); 1 with
// "%-20.20s%-8.8s %-20.20s" (product, customer, customer's code) in key
// (50 bytes), else 0.
int custinf_browse_customer_order(const char* customer, char* key);
// Rows in order of the customer's code; as custinf_browse_customer_order.
int custinf_browse_by_product(char* key);
// One customer's rows in order of the customer's code, from the code in
// code (21 bytes); 1 with the chosen product ("%-20.20s") in code.
int custinf_browse_by_customer(const char* customer, char* code);

// True when the row's prices held have reached its prices to hold;
// otherwise adds one held price and rewrites the row (read locked on the
// customer product table of slot 2). The row is unlocked either way.
bool custinf_count_held_price(char* row);

// Erases every last-price row of the row's product and customer.
void custinf_lastprices_delete(const char* row);

// The cost of a stock record (1734 bytes) by the component letters
// ("LMOS" labour, material, overhead, subcontract; empty: the total).
double custinf_stock_cost(const char* stock_row, const char* letters);
