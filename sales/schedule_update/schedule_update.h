// The scheduled-order (call-off) update of an invoiced order: its call-off
// rows (sosdet.m) marked invoiced, the despatched quantities and values
// carried into their schedule detail (sodet.m), the despatch date stamped
// on the schedule header (sohead.m), one line of the report
// "so_update_report" per order line. Runs inside the invoice run's
// transaction, through the run's open handles.
#pragma once
#include <string_view>

#include "tables/sales_orders.h"
#include "tables/scheduled_orders.h"

struct invoice_run_context;

// The schedule tables the update works on.
struct so_tables {
    int lines = -1;     // opdet.m
    int header = -1;    // sohead.m
    int calloffs = -1;  // sosdet.m
    int details = -1;   // sodet.m
};

// Updates the call-off rows of the order: those whose sales order
// reference is the order number (invoicing by order: the number before its
// first "/", rows already 'I' taken too, the reference kept). qty_decimals
// gives the report's quantities. -1 when every row was handled; 0 when a
// row of the wrong status stopped the update ("so_missing" on the log).
// A missing or unreadable schedule detail or header is logged and its row
// left; the update goes on.
int so_update_schedule(const ophead_row& order, int qty_decimals, const so_tables& t, int by_order);

// The update of a consolidated invoice: its product and service lines are
// walked back to their source orders, each updated once with the
// invoice's number (a line without a source order updates the invoice
// itself). -1, or 0 when the update of a source order failed.
int so_open_order_header(const ophead_row& invoice, int qty_decimals, const so_tables& t, int by_order);

// The update of one call-off row from the order's lines of the detail's
// stock item: report lines printed, the row, the detail and the header
// brought up to date in memory.
void so_update_lines(const ophead_row& order, int qty_decimals, int line_handle, sosdet_row& calloff,
                     sodet_row& detail, sohead_row& header, int by_order);

// One line of the report and one line of the log "so_sys_form".
void so_report_line(const ophead_row& order, const opdet_row& line, int qty_decimals, const sosdet_row& calloff,
                    const sodet_row& detail, const sohead_row& header);
void so_log_missing(std::string_view key, const char* table_text);
void so_log_read_error(const char* table_text);

// The invoice run's service: the update of the order just invoiced (the
// consolidated walk for an invoice at 'C'). -1 done, 0 an error.
int so_schedule_service(invoice_run_context& ctx);
