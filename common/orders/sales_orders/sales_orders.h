// Small services that the sales order programs share: the despatch-held
// check of an order's customer and invoice customer, page counts of the
// line screens, an F1/F9 question, the standard ends after read and stock
// errors, label checks of order lines, EC trade statistics of copied
// lines, non-stock warehouse codes, the cost elements of a quantity, the
// order memo lookup and the audit of a credit-limit override.
#pragma once

struct opdet_row;
struct ophead_row;
struct stock_row;
struct stock_movement;
struct stock_settings;
struct decimals_block;

// The customer master as the despatch-held check uses it.
struct slcust_master {
    int handle;      // -1 when not open
    int open;        // -1 open, 0 not open
    int popups;      // show pop-ups
    int print_errors;  // print a report line for each refusal
};

// Clears block and sets its switches; when the sales ledger is installed
// (SL_INSTAL holds 'Y' or 'y') opens the customer master (SLFILESDD +
// "slcust.m") into it. -1, or 0 when the open failed (errcode: its
// status). sysdir is the caller's sysdir.m handle (unused: the key is read
// through the record layer).
int op_open_slcust(slcust_master* block, int popups, int print_errors, int sysdir);
// Closes the master when block says it is open.
void op_close_slcust(slcust_master* block);

// Results of op_despatch_held.
constexpr int OP_HELD_NONE = 0;
constexpr int OP_HELD_CUSTOMER = 1;
constexpr int OP_HELD_INVOICE_CUSTOMER = 2;
constexpr int OP_HELD_CUSTOMER_MISSING = 3;
constexpr int OP_HELD_INVOICE_MISSING = 4;

// Whether the order's customer (account) or its invoice customer is held
// for despatch. The customer rows are kept between calls so that orders of
// one customer read the master once; reset forgets them. 0 when neither is
// held or the master is not open; 1/2 when the customer/invoice customer
// is held; 3/4 when one cannot be read. A refusal is shown ("cant_access_
// customer", "desp_despatch_held", "inv_despatch_held") when the block
// says so and printed on form "despatch_held_error" when it says so.
// errcode: the status of the last read.
int op_despatch_held(const char* order, const char* account, slcust_master* block, int reset);

// Lines per page of the order line screens.
constexpr int OP_LINES_PER_PAGE = 8;

// Counts the rows after key's position in the table of handle whose first
// 10 characters are those of key (an order number and a line number), then
// op_set_page_total(form, count, 1, ...). The page total.
int op_count_line_pages(const char* form, int handle, const char* key);
// *total = (count - 1) / 8 + 1, at least 1; shows "page/total" in
// "page_count" of form (op_show_page_count).
void op_set_page_total(const char* form, int count, int page, int* total);
// Puts the text of message "pages" with page and total into "page_count".
void op_show_page_count(const char* form, int page, int total);

// Shows the text of message key as the function-key line and reads keys,
// only F1 and F9 allowed, until one of them; 1 for F9, 0 for F1. The
// allowed keys are all allowed again afterwards.
int op_ask_f1_f9(const char* key);

// The reaction to a failed stock or table read: -2 "prod_not_on_file",
// -8 "record_in_use" (pop-ups, the caller goes on); any other status ends
// the program through op_stock_error_exit.
void op_read_error(int status);
// The open transaction rolled back, then "stock_error" shown with status
// and the program ended as a fatal end (locks released, non-zero status).
[[noreturn]] void op_stock_error_exit(int status);

// Checks the label data of an order line. 1 when the line is not a product
// line or its data are valid; 0 after the pop-up "invalid_labtype" (with
// check_type set, a label type holding neither 'L' nor 'B'; *field_out =
// type_field) or "invalid_lab_no" (a label number of five characters with
// one neither a digit nor a blank; *field_out = number_field).
int op_check_label_type(const opdet_row* line, int check_type, int* field_out, int type_field, int number_field);

// The EC trade statistics of an order line copied from source_key or built
// for line (move -1: the source's statistics are removed). The EC trade
// records belong to another area: they are reached through this hook.
using op_ec_line_stats_fn = int (*)(const char* source_key, const opdet_row* line, const ophead_row* header,
                                    const decimals_block* decimals, int move);
void op_set_ec_line_stats(op_ec_line_stats_fn fn);
// Nothing for a comment line or when EC trade statistics are not in use;
// otherwise the registered service. -1 when done or not needed; 0 when
// the statistics could not be kept (without a service: the pop-up
// "ec_stats_not_available", once a run).
int op_line_ec_stats(const char* source_key, const opdet_row* line, const ophead_row* header,
                     const decimals_block* decimals, int move);

// 1 for a warehouse code that holds no stock: "d ", "dx", "di", and "ds"
// when no warehouse "ds" exists; else 0. errcode is kept.
int op_is_nonstock_wh(const char* warehouse);

// 1 for a blank warehouse code: its first two characters (up to a NUL)
// are blanks or nothing, as an empty field or two typed blanks leave
// them. A row with a blank warehouse is a service line. Else 0.
int op_is_blank_wh(const char* warehouse);

// 1 when an order memo (opmem.m) of the order carries the line number,
// else 0. errcode is kept.
int op_line_in_opmem(const char* order, int line);

// The cost of quantity units of stock: the value of move is multiplied by
// quantity; with cost type 'S' the labour, overhead and
// outwork parts become quantity times the standard elements of the stock
// row, with 'C' times its current elements, rounded to the value
// decimals (of settings, whose cost type it is); other cost types keep
// their parts.
void op_scale_line(const stock_row* stock, double quantity, const stock_settings* settings, stock_movement* move);

// The cost of a stock issue (the values the issue left in move): its whole
// value when cost_break (OPCOSBRK) is
// empty, else the sum of the parts its letters name: 'L' labour, 'O'
// overhead, 'S' outwork, 'M' material (the value less the other three);
// other letters add nothing, a letter named twice counts twice. errcode
// is kept.
double opdord_cost_components(const char* cost_break, const stock_movement& move);

// Writes the special-event audit "OPCREDOVER" for the order header.
void op_audit_credit_override(const ophead_row* header);
