// Whether bills of materials, works orders or routes use a stock record,
// for stock record maintenance (its deletion and its unit change).
#pragma once

struct stock_row;

// The first use of the record's stock key: 1 it has a bill of materials
// (bmassh.m), 2 a bill names it as a component (bmassd.m), 3 a works
// order line names it (bmwod.m), 4 it has a route (wsrouth.m); 0 none.
// The bill and order tables count with BM_INSTAL YES, the route with
// WS_INSTAL YES. mode (0 deletion, 1 unit change) asks the same uses.
int wo_stock_usage(const stock_row& record, int mode);
