// What a production receipt of a works order's product does to the works
// order: the order counts the quantity as finished and goes in progress,
// or completed once its finished quantity reaches the quantity required;
// the product's quantity on order comes down by what the order still had
// outstanding; each stock component is issued to the order for what the
// finished quantity used of it, and a completed order gives back the
// allocations of its components that were never issued. So the order, the
// stock records and the stock roll tell the same story after the receipt.
#pragma once

// Results of wo_production_receipt.
enum wo_receipt_status {
    WO_RECEIPT_DONE = 0,        // the order and its components brought up to date
    WO_RECEIPT_OTHER_ITEM = 1,  // the receipt is not of the order's product: nothing done
    WO_RECEIPT_NO_ORDER = 2,    // the order is not on file ("wo_gone" told): nothing done
    WO_RECEIPT_FAILED = -1,     // a write failed or a row stayed held: the transaction is aborted, then told
};

// One receipt of made goods against a works order.
struct wo_receipt_move {
    const char* order = "";        // the works order number (10)
    const char* stock_key = "";    // warehouse and product received (22)
    double quantity = 0;           // received, in the stock unit
    const char* date = "";         // movement date (8)
    const char* reference = "";    // the receipt's document reference
    const char* move_code = "";    // movement code of the issues' history (4)
    const char* description = "";  // narrative of the issues' history
    const char* move_time = "";    // time of entry (DA0526), or ""
};

// Applies the receipt to its works order inside the caller's transaction
// (joined; a failure aborts it). stock_handle is the caller's stock.m; the
// product's record has been rewritten by the caller before, since it is
// read here again with lock. The order header, its lines and each
// component's stock record are read with lock, a second between tries for
// about a minute and never paced by the clerk (the caller's writes are
// open); one still held gives the receipt up: the transaction is rolled
// back, then "wo_locked" or "stock_locked" is told with the key. A failed
// write is told ("wo_write_failed") once rolled back too. A component whose
// stock record is gone is passed over, "component_gone" told once the
// receipt is stored (so are "product_gone" and "wo_gone"); one short of
// stock is issued what it has (the issue tells the clerk the shortfall).
// A trial kit (its flag 'Y') books no quantity on order and allocated
// nothing, so neither is taken back. The result is a wo_receipt_status;
// errcode: the last table status.
int wo_production_receipt(int stock_handle, const wo_receipt_move& move);
