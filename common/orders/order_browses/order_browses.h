// The browses behind a typed sales order number: by order number,
// customer, alpha code, customer order reference and invoice number, each
// offering the orders of the browse mode the calling program set; and the
// product browses of order-line input (stock products with free stock,
// customer product codes, services).
//
// Order rows are ophead.m headers (1059 bytes). An order number buffer
// holds at least 11 bytes; a product buffer at least 21.
#pragma once

constexpr int ORDER_BROWSE_ROW = 1059;

// Sets the browse mode (the first character of mode; null or empty: all
// orders): 'A' invoiced orders for credit, 'C' credit notes, 'D' awaiting
// despatch note, 'I' invoiced, 'O' open orders, 'P' quotations and
// standard orders, 'Q' quotations, 'S' standard orders, 'Z' pick
// confirmation.
void order_browse_set_mode(const char* mode);
// The mode set, ' ' when none.
char order_browse_mode();

// The browse menu (invoice browse in mode 'A' where installed) and the
// chosen browse from the number typed in order_number. The last key of
// the browse: 9 when an order was chosen, its number then in order_number
// ("%-10.10s").
int order_browse(char* order_number, int order_handle);
// One browse each, from the text typed in order_number; record is a row
// buffer (ORDER_BROWSE_ROW bytes). The last key; 9 with the number in
// order_number.
int order_browse_by_number(int order_handle, char* order_number, char* record);
int order_browse_by_customer(int order_handle, char* order_number, char* record);
int order_browse_by_alpha(int order_handle, char* order_number, char* record);
int order_browse_by_customer_order(int order_handle, char* order_number, char* record);
int order_browse_by_invoice(int order_handle, char* order_number);

// 1 when the mode offers the header row, else 0.
int order_browse_select(const char* record);
// Sets the SQL filter of the mode on the handle (SQL back end only); a
// filter the runtime refuses ends the program with "unknown_error".
void order_browse_sql_filter(int order_handle, const char* record);
// Fills the invoice work table from the order handle's position on: one
// row per header the mode offers. The number of rows written, -1 when a
// write failed (errcode: its status).
int order_browse_invoice_load(int order_handle, int work_handle);

// The free-stock browse on a stock table of its own. The last key.
int product_browse_stock(int unused, char* product, int unused2);
// The product browse menu: stock products, customer product codes (of
// customer), services. 9 when one was chosen (its code in product), else 1.
int product_browse_menu(const char* customer, char* product);
// Stock products with free stock over all warehouses, from the product in
// product, on stock_handle (or stock.m opened here when it is below 0);
// record: a stock row buffer (1734 bytes) or null. The last key; 9 with
// the product in product. 1 with "st_not_installed" without stock control.
int product_browse_free_stock(int stock_handle, char* product, char* record);
