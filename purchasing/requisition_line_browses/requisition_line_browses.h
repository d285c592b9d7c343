// The look-ups that requisition and schedule entry offer for the product
// code of a line: stock records by product, by product across warehouses
// or by alpha code, purchase services, standard purchase comments,
// warehouses, and the menus that choose between them; and the page number
// of the paged line screens. A browse answers 1 when the clerk chose a row
// (the caller's fields then changed) and 0 otherwise (they are as they
// were); the caller's application context is restored afterwards.
#pragma once

// mode 1 by warehouse and product, 2 by product across warehouses, 3 by
// alpha code from the first 10 characters of the product. warehouse: 3
// bytes, product: 21.
int poreq_stock_browse(char* warehouse, char* product, int mode);
// code: 7 bytes.
int poreq_comment_browse(char* code);
// code: 21 bytes.
int poreq_service_browse(char* code);
// code: 3 bytes.
int poreq_warehouse_browse(char* code);
// The choice menu of line entry: stock, alpha, service and comment
// browses (and with DA0432 the long-description browses). A chosen
// service blanks the warehouse; a chosen comment makes it "d " unless it
// already holds a description type.
int poreq_product_choose(char* warehouse, char* product);
// The menu of the schedule programs: stock, alpha and service browses; the
// service browse alone without the stock module.
int poreq_product_browse(char* warehouse, char* product);

// The unit browse of a line's unit code (7 bytes): 1 when a unit was
// chosen into it.
int poreq_unit_browse(char* unit_code);

// "page_number" of the form: "page_number_of_page" (page, pages), or
// "page_number" (page) when pages is 0.
void poreq_show_page(const char* form, int page, int pages);
