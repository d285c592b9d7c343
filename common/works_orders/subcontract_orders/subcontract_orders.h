// Purchase orders for the subcontracted operations of works orders.
//
// The operations (wsscwop.m) selected by works order, subcontractor, date
// and project ranges are ordered from their subcontractors: one purchase
// order line (podet.m) per operation, under purchase order headers
// (pohead.m) numbered from POLASTORD. An operation whose delivery letter is
// "S" lets the next operation of the same subcontractor join its order.
// The run prints what was ordered ("print_form") and what was refused
// ("print_errors").
//
// The selection reads the operations without locks; only the operation
// being ordered is locked, on the handle that rewrites it. Ordering one
// operation (header, line and the operation marked ordered) is one
// transaction: a failed write leaves the operation to be ordered.
#pragma once

struct wsscwop_row;

// The row of the run's work table: the subcontractor and operation key,
// the operation's delivery letter, the order and line it was ordered on,
// and its state.
struct sc_work_row {
    char key[22];          // "%8.8s%14.14s": subcontractor, operation key
    char pad_22[2];
    char delivery[2];      // the operation's delivery letter
    char po_number[12];    // blank until ordered
    char po_line[6];       // "%4d"
    char state[2];         // see sc_state
};
static_assert(sizeof(sc_work_row) == 46, "row of the subcontract order work table");

// States of a work row. Ordered, the service is not on file, the operation
// has no service code, the order could not be written (the operation stays
// to be ordered).
constexpr char SC_SELECTED = '0';
constexpr char SC_ORDERED = '1';
constexpr char SC_NO_SERVICE = '2';
constexpr char SC_BLANK_SERVICE = '3';
constexpr char SC_NOT_WRITTEN = '4';

// Orders the operations in the ranges (texts; a blank bound is open; dates
// "DD/MM/YY", blank for no bound). caller: "SC" the program (counts shown
// on form "details"), "MR" the orders run (nothing counted), "WO" (nothing
// printed).
void sc_orders_create(const char* order_from, const char* order_to, const char* supplier_from,
                      const char* supplier_to, const char* date_from, const char* date_to, const char* project_from,
                      const char* project_to, const char* caller);

// The choice of browse by code or alpha code and the browse of the
// subcontractors (scsupp.m, through the open handle); the chosen code, or
// eight blanks when nothing was chosen with F9, goes into field (9 bytes).
// The key that ended the browse.
int sc_supplier_browse(char* field, int subcontractor_handle);

// True when the operation can be ordered; otherwise false after one line
// on the print "log_scnopo" in the system log.
bool sc_operation_orderable(const wsscwop_row& operation);

// True when project lies between the bounds (blank bounds open), compared
// as text.
bool sc_project_in_range(const char* project, const char* from, const char* to);

// Raises or extends the purchase order of the operation of row and sets
// the row's state, order number and line. previous is the row ordered
// before it (all zero before the first).
void sc_order_operation(sc_work_row& row, const sc_work_row& previous);
