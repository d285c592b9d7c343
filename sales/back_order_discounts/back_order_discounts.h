// The discount moves of the back-order run: where discount schemes are in
// use, an order's discounts are "DISC" entries of the charge repository
// against the entity "OPORD" (an order line, or the order number + "~~~~"
// for the order level) and per-scheme rows of opheadsc.m. When the run
// splits an order, these move with the lines: each order keeps the discount
// of what it holds, free-of-charge lines created by a discount move whole,
// and the charge engine may recalculate the discounts of both orders.
//
// Every function works inside the caller's transaction (the back-order
// run's); a failed write is reported in errcode and, where said, in the
// result, and the caller aborts.
#pragma once
#include <vector>

struct cgrepos_row;
struct op_kept_message;
struct opdet_row;
struct slcust_row;
struct ll_list;
struct order_entry_context;

// Splits the "DISC" entries of an old line between it and the back-order
// line new_line (whose ordered quantity and net value are already the back
// order's). gross is the old line's gross value, ordered_before its ordered
// quantity, line_net its quantity times unit price, all kept before the
// split; keep_old leaves the old line's entries as they are where a split
// would rewrite them. Free-of-charge entries move their free line too
// (line_handle: the caller's open opdet.m handle); last_key receives the
// old key of the last free line moved (empty when none), so that the
// caller can restore its line walk. 0, or -1 after a failed write
// (errcode its status).
int opback_line_discounts(opdet_row& new_line, const char* old_line_key, const slcust_row* customer, double gross,
                          double ordered_before, int run_type, int interactive, int alloc_trace, int decimals,
                          int line_handle, double line_net, bool keep_old, char* last_key);

// Cuts the "DISC" entries of an order line that stays with less than it
// ordered (the back-order run's cancel mode) down to what it keeps: the
// despatched quantity for run types 2 and 3, else the allocated one. line
// is the line as it was before the cut, gross its gross value.
// Free-of-charge entries stay as they are;
// percentage entries keep their quantity up to what stays, each scheme
// counted apart; amount entries keep their share by quantity, and an entry
// left with nothing is erased. Without a gross value the last entry takes
// what rounding left between the entries and the kept quantity at the list
// price. 0, or -1 after a failed write (errcode its
// status).
int opdent_line_discounts(const opdet_row& line, const char* line_key, double gross, int run_type, int decimals);

// The amount split of one entry (read from the master at slot 2, the
// current row): the old entry keeps its share or is erased when it moves
// whole, and a new entry for new_line gets the rest. The kept transaction
// value is added to *moved_sum. 0, or -1 after a failed write.
int opback_disc_amount_split(cgrepos_row& entry, const opdet_row& new_line, double gross, double ordered_before,
                             int decimals, double* moved_sum, bool keep_old);

// The percentage split of one entry by quantity: *moved is the quantity
// still to stay with the old line (reduced as entries are met). 0, or -1
// after a failed write.
int opback_disc_percent_split(cgrepos_row& entry, const opdet_row& new_line, double* moved, double ordered_before,
                              double gross, int decimals, double* moved_sum, bool keep_old);

// Moves a free-of-charge entry of an order line and its free line to the
// back-order line new_line: the entry is re-keyed to it, the free line is
// taken off the old order (stock allocation given back to back order as the
// run type says) and written on the new order as a back-order line. 0, or
// -1 after a failed write or a stock error (errcode its status).
int opback_foc_line_move(cgrepos_row& entry, int line_handle, int run_type, int interactive, int alloc_trace,
                         int decimals, const slcust_row* customer, const opdet_row& new_line, const char* old_line_key,
                         char* last_key);
// The same for an order-level entry: re-keyed to new_order + "~~~~".
int opback_foc_order_move(cgrepos_row& entry, int line_handle, int run_type, int interactive, int alloc_trace,
                          int decimals, const slcust_row* customer, const char* new_order, const char* order,
                          char* last_key);

// Splits the order-level "DISC" entries of order by moved_value of
// order_value (mode 1: new entries for new_order get the moved parts; mode
// 0: the moved parts are cancelled). Order value 0 moves nothing. Returns
// minus the moved total of the amounts at chg_value; errcode is DBI_ERROR
// or the failing status after a failed write (the result then covers what
// was done).
double opback_order_discounts(double order_value, double moved_value, const char* order, const char* new_order,
                              int mode, int line_handle, int run_type, int interactive, int decimals,
                              const slcust_row* customer);

// Splits one order-level entry by the scheme rows of scheme_key (scheme +
// order number, 14 characters): the rows' second amounts are what stays;
// the entry keeps that share and, with copy, a new entry for new_order gets
// the rest. The moved part of the amount at chg_value.
double opback_move_discounts(const char* scheme_key, cgrepos_row& entry, bool copy, const char* order,
                             const char* new_order);

// Records value on the scheme rows of the line (line_key: order number +
// line number): with set_first as the first amount, else as the second;
// with copy a zero row for the same line of new_order is added where the
// second amount was set apart from the first. 0, or -1 after a failed
// write.
int opback_scheme_lines(const char* line_key, const char* new_order, double value, bool set_first, bool copy);

// What the charge calculation is given (the engine's call parameters).
struct cg_charge_call {
    const char* program;        // "op_order_entry" or "op_invoice_entry"
    const char* table;          // "sop_order_header"
    const char* entity_type;    // "OPORD"
    const char* scheme_group;   // "op_order_entry"
    const char* order;          // order number
    const char* customer_key;
    const char* year;           // "%4d" of SLYEAR
    const char* period;         // SLPERIOD
    const char* currency_type;  // SLCURRTYPE
    const char* base_currency;  // BASECURR
    const char* rate_type;      // "O"
    const char* header_field;   // the caller's order input of the calculation
    ll_list* classes;           // holds "DISC"
};
// The charge calculation: fills repository (a repository list holding the
// order's stored entries) with the calculated entries. 0 when it ran, else
// the engine's status.
using cg_charge_calc_fn = int (*)(const cg_charge_call& call, ll_list* repository);
// Registers the charge calculation; null restores the default, which
// answers that the discount engine is not available.
void opback_set_charge_calculation(cg_charge_calc_fn fn);

// Recalculates the discounts of order with the charge engine and stores
// them in the repository. Returns minus the total discount value (each
// entry's value rounded to decimals). When the engine is not available or
// fails nothing is changed, a pop-up says so (when interactive is set), the
// result is 0 and *ok (when given) false; errcode is then DBI_ERROR.
// With entry (order entry's context, its header the order's), the free
// lines of the order and of each of its lines are made again from the
// entries as they now stand (batch set: no clerk to offer another
// warehouse); a failed write of them makes the result 0 and *ok false,
// errcode its status. With kept given, the message of an engine not
// available or failed is added to it instead of a pop-up, for a caller
// whose writes are open to tell once they have ended.
double opback_recalc_discounts(const char* order, const char* customer_key, const slcust_row* customer, int decimals,
                               const char* header_field, int order_ref_flags, bool* ok = nullptr,
                               order_entry_context* entry = nullptr, int batch = 1,
                               std::vector<op_kept_message>* kept = nullptr);
