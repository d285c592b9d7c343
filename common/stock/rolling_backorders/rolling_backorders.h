// The works-order back orders waiting for one product in one warehouse, a
// page at a time on form "details" of its own application, with a print
// of the whole list and its total. Goods in (F6 on a line) and the goods
// receipt of purchase orders show it. Without works orders installed
// (BM_INSTAL "NO") it shows nothing.
#pragma once

// stock_key: warehouse 2 + product 20; qty_format: a printf format of one
// double (the caller's quantity decimals); the caller's application and
// module are selected again on return. Keys: F1 back, F3 first page, F6
// next page (unchanged once the end was shown), F10 print all, then F3.
void st_rolling_backorder_show(const char* stock_key, const char* qty_format, const char* caller_app,
                               const char* caller_module);
