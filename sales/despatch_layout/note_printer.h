// The note layout as the despatch print engine calls it: one call per
// order head, per line kind and for the tail, with the engine's page
// counters. The call's settings (decimals, units, company lines) are read
// by dl_engine_begin; the order's totals and pages are kept between the
// calls of one order.
#pragma once
#include "tables/sales_orders.h"

// Starts a call of the engine: the settings of the company are read
// (STQTYDEC, STVALDEC, OPMULTUNIT, STLIFOFIFO, OPSHIPDATE, OPPRINT with
// COMPADDR1 to COMPADDR6). errcode is kept.
void dl_engine_begin(int doc_type, int run_mode);

// The order's currency as the engine worked it out: base-currency values
// are order values times the rate (operator '*') or divided by it, with
// the given value decimals. Kept until the next call.
void dl_engine_currency(double rate, char rate_operator, int value_decimals);

// The first head of the order (its forms already attached to the spool by
// the engine): the totals are cleared and the order's page counter starts
// again. 0, or -1 when nothing could be printed.
int dl_engine_head(const ophead_row* header, int doc_type, int* run_page, int* ord_page);

// A stock, bundle or bundle-component line: its quantities from the
// line and this_despatch (the pick or memo row's quantity), its values
// added to the totals, printed in its detail section. 0 or -1.
int dl_engine_stock(const ophead_row* header, const opdet_row* line, double this_despatch, int* run_page,
                    int* ord_page);

// A comment line, when it prints at all (warehouse rules). 0 or -1.
int dl_engine_comment(const ophead_row* header, const opdet_row* line, int* run_page, int* ord_page);

// A service line with the quantity of the despatch (run mode 1: the
// line's despatched quantity, else this_despatch). 0 or -1.
int dl_engine_service(const ophead_row* header, const opdet_row* line, double this_despatch, int* run_page,
                      int* ord_page);

// The last tail of the order with its totals. 0 or -1.
int dl_engine_tail(const ophead_row* header, int* run_page, int* ord_page);

// The engine's page counters, handed to dl_engine_page_break.
struct dl_engine_pages {
    int* run_page;
    int* ord_page;
};

// Ends a full page of the current order: the continuation tail and a new
// head ("header_4" on). Fits the grid printer's page-break callback and
// the technical pages' page-full answer; context is a dl_engine_pages (or
// null when the engine's counters need not follow).
void dl_engine_page_break(void* context);
