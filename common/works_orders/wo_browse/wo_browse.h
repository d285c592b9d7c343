// The works order browse: a works order found by its number, alpha code,
// product, customer or project, for the subcontract orders' works order
// fields and goods in's production receipts.
#pragma once

#include "platform/screen/browse.h"

// Browses the works order headers (bmwoh.m, through the open handle).
// field 0: the clerk first chooses the order of the browse; otherwise the
// browse runs at once by order number (a field's browse). order_number is
// the start key (11 bytes at least) and, after F9, the chosen order
// number; record is the caller's 820-byte header buffer, into which each
// browsed row is read; selection an optional row filter. Values and
// weights show with the given decimals. The key that ended the browse (9:
// chosen). The caller's application is restored.
int wo_browse(int field, int handle, char* order_number, void* record, br_filter_fn selection, int value_decimals,
              int weight_decimals);

// The runtime's legend test: with it the customer column of a field's
// browse and the customer and project orders are not offered. Off unless
// set.
void wo_browse_set_legend(bool legend);

// The browse for goods in's production receipts: the works order number
// into source (11 bytes) and its description into name (33 bytes) after
// F9. True when a browse was run.
bool wo_browse_for_receipt(char* source, char* name);
