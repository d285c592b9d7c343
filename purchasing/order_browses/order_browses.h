// The pick lists of the purchase order programs: orders (by number,
// supplier, alpha, order type or project, after a choice of sequence),
// order lines, products, and the item of an order line (warehouse, product,
// alpha, service or standard comment). Order and line browses run in
// po/ord_ent_brow and give the caller's application context back. Each
// answers the key that ended it (9 chosen, 1 left), also left in gotkey.
//
// A supplier filter (blank: none) and status letters (blank: none) narrow
// the rows shown: a header passes when its supplier equals the filter and
// its status letter is one of the letters (" P": waiting and printed).
#pragma once

// Lets the clerk choose the sequence (the entries depend on the supplier
// filter, on order types DA0569 and on project browsing DA0930 with
// PR_INSTAL "YES"), then runs that browse from the order number typed in
// order_no (11 bytes). Unless 1 is answered, order_no holds the chosen
// order number ("%-10.10s"). handle: an open pohead.m (read only will do).
int po_browse_orders(char* order_no, int handle, const char* supplier, const char* status_letters);

// As po_browse_orders, rows also restricted to the order type (first 10
// characters of pohdrt.m's type; blank: none) under DA0569.
int po_browse_orders_of_type(char* order_no, int handle, const char* supplier, const char* status_letters,
                             const char* order_type);

// The single browses without any filter, from the start text (order
// number, supplier or alpha); the chosen header is left in row (681 bytes).
int po_browse_orders_by_number_all(int handle, const char* start, void* row);
int po_browse_orders_by_supplier_all(int handle, const char* start, void* row);
int po_browse_orders_by_alpha_all(int handle, const char* start, void* row);

// Order lines of podet.m (handle) from line_key (15 bytes, "%-14.14s");
// rows pass when their status is one of the letters and, with a supplier
// filter, their order is the supplier's. Unless 1 is answered, line_key
// holds the chosen line's key.
int po_line_browse(char* line_key, int handle, const char* supplier, const char* status_letters);

// Products of stock.m (handle, or -1 to open it for the call), each shown
// once whatever its warehouses, from the product typed in product (21
// bytes); F9 copies the chosen product back and leaves its row in row (1734
// bytes, may be null). Without stock control "st_not_installed" and 1.
int po_product_browse(int handle, char* product, void* row);

// F2 on the warehouse (field 1, as fieldnum says) or the product of an
// order line: on the warehouse a warehouse browse first (with stock
// control), then the choice of product, alpha, service or comment browse.
// A chosen item sets warehouse (3 bytes: two blanks for a service or a
// comment) and code (21 bytes). Answers the key that ended it.
int po_line_item_browse(char* warehouse, char* code);

// The project browse from project (blank: all). 9 and out (11 bytes) the
// chosen code ("%-10.10s") when one was chosen, else 0.
int po_project_choose(const char* project, char* out);
