// The earlier order-input services: product browse, alternatives and
// supersession of a line's product, customer choice, the customer's order
// balance and credit display, allocation of one line, conversion of an
// order to and from a forward order, picking-list cancellation, the
// correction of a negative allocated quantity and two error pop-ups. Each
// is self-contained; locked rows are waited for behind a pop-up per try.
#pragma once

struct stock_row;
struct opdet_row;
struct ophead_row;
struct slcust_row;
struct slitem_row;

// The quantity decimals of a stock record: its decimals text when not
// blank, else default_text; the number is the text's integer value, and
// its first character is handed back in first and second (when given).
int opplus_stock_decimals(const stock_row* stock, const char* default_text, char* first, char* second);

// Lets the clerk choose a product ("product_browse" by stock key from
// stock_key, or "alpha_browse" by alpha code from the line's product); a
// choice ended with F9 fills the line's warehouse, product and description,
// shows them on row `row` of "line_details" and sets stock_key (23 bytes).
// 0 when chosen, 1 when not.
int opplus_product_browse(int stock_handle, stock_row* stock, opdet_row* line, int row, char* stock_key);

// Marks 'X' every picking-list row of the order in oppick.m of directory.
// 0, or the negative status of a failed open or rewrite.
int opplus_pick_lists_mark(const char* order, const char* directory);
// The next oppick.m row by key 2 with lock into row (an oppick_row), popping
// "list_locked" and reading again while another user holds it. The read's
// status.
int opplus_pick_read_next(int handle, char* row);

// Adds the order's value to its customer's balance in slcust.m of
// directory: the whole new_value when *first_switch is set (then cleared),
// else new_value - old_value. *handle receives the handle while open (-1
// after). 0; a failed rewrite pops "system_error" and leaves the balance.
int opplus_customer_order_value(const char* directory, int* handle, slcust_row* customer, const ophead_row* header,
                                int* first_switch, double new_value, double old_value);
// The same, subtracting the change for a credit note (credit_switch set).
// Result: the status of closing slcust.m.
int opplus_customer_order_value_signed(const ophead_row* header, slcust_row* customer, const char* directory,
                                       int* handle, int credit_switch, int* first_switch, double new_value,
                                       double old_value);

// The customer browse of the header form: *result = -1 always; chosen:
// the header's account and alpha (kept alpha when it was set) are shown on
// "header_details" and "main", *not_chosen = 0; not chosen: *not_chosen =
// 1 and, with restore_switch -1, the stored header is read back by
// order_number and shown again, otherwise account and address are
// emptied. 0.
int opplus_customer_entry(int* result, ophead_row* header, int header_handle, int customer_handle,
                          slcust_row* customer, int restore_switch, const char* order_number, int* not_chosen);

// The credit figures of the order's customer on form "main" and the stop
// answer: a limit of -2.0 shows "no_credit_check" and reads no items; with
// check_switch -1 a limit of -1.0 stops, an overdue invoice stops, and a
// limit above 0 below order value + open items (+ balance with
// add_balance) stops. *stop -1 stop, else 0. Texts of at least 21 bytes.
// 0.
int opplus_credit_display(const char* directory, int* handle, const ophead_row* header, slcust_row* customer,
                          double previous_value, int* stop, double* open_items, int check_switch, int* item_handle,
                          char* item_key, long* date_out, long overdue_day, char* limit_text, char* open_text,
                          char* balance_text, const char* number_format, int add_balance, double order_value,
                          slitem_row* item, const char* document_type);

// Applies allocation rule letter rule ('A' all or nothing, 'B' what is
// free, any other back-orders) to the line's ordered quantity against free:
// the stock record's allocated and back-ordered quantities and the line's
// allocated quantity and state change in memory. 1 back-ordered, 0
// allocated.
int opplus_allocate_line(char rule, stock_row* stock, opdet_row* line, double free);

// Allocates one line: a service line, or with stock_switch 0, gets its
// ordered quantity; otherwise the stock record is read with lock
// ("stock_locked" while held; another failure ends the program after
// "stock_error"), a due day after horizon_day goes to forward orders, else
// the rule is applied to the free quantity (less the inspection quantity
// when inspection begins with 'F'); the record is rewritten. Result: the
// status of the unlock; *back_order 1 when back-ordered, *free the free
// quantity, *decimals the record's decimals.
int opplus_line_allocate(opdet_row* line, stock_row* stock, char rule, char* first, const char* default_decimals,
                         char* second, const char* inspection, int stock_handle, int stock_switch, int* decimals,
                         long due_day, long horizon_day, int* back_order, double* free);

// Pop-ups "stock_error" / "system_error" with the status as "%d".
void opplus_stock_error(int status);
void opplus_system_error(int status);

// Makes the order a forward order after the clerk accepts
// "conv_to_forward" with F9 (F1 leaves it): every product line's allocated
// and back-ordered quantities go to forward orders on its stock record,
// the line keeps none allocated, the picking lists are marked, the header
// status becomes "1" and is rewritten.
void opplus_convert_to_forward(stock_row* stock, ophead_row* header, opdet_row* line, const char* order_key,
                               char* first, const char* default_decimals, char* second, int stock_handle,
                               int line_handle, int header_handle, int stock_switch, int* decimals);
// Allocates a forward order's lines again: services get their ordered
// quantity; product lines (with stock_switch set) take their forward
// quantity off and are allocated when back_order_option is 0 or the free
// quantity covers them, else (option -1) back-ordered. *count: the lines
// rewritten.
void opplus_convert_from_forward(stock_row* stock, opdet_row* line, const char* order_key, char* key_buffer,
                                 char* first, const char* default_decimals, char* second, const char* inspection,
                                 int stock_handle, int line_handle, int* count, int* decimals, int stock_switch,
                                 int back_order_option, double* free);

// Offers the stock record's alternatives one at a time on "line_details"
// (F9 takes one, F4 moves on, F1 ends); a blank alternative pops
// "no_alternatives". *result 0 when an alternative was taken (line, stock
// record and key_text changed), -1 when not.
void opplus_alternatives(stock_row* stock, opdet_row* line, char* first, const char* default_decimals, char* second,
                         char* key_text, int stock_handle, int* decimals, int row, int* result);
// Follows the stock record's successors while the clerk accepts them with
// F9 and they have started by today; *today_out today's day number,
// *date_out the last start date checked.
void opplus_supersession(stock_row* stock, opdet_row* line, char* first, const char* default_decimals, char* second,
                         char* key_text, const char* legend, int stock_handle, long* date_out, long* today_out,
                         int* decimals, int row);

// A negative allocated quantity becomes 0 with the pop-up
// "correct_neg_allocs" and a "negative_stalloc" line on the system log;
// the record is not rewritten here.
void opplus_negative_alloc_fix(stock_row* stock);
