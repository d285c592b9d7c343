// Line routines of the despatch and ship-note print engine: customer-item
// descriptions, the despatched value of an order, purchase serial numbers,
// the EDI export's partner and customer tests, the payment plan of
// legal-paper ship notes, the unit fields of the detail form, the
// transport-planning selection, product information of transport details,
// the saving and restoring of the order's discount charges, and the size
// by colour grid test.
#pragma once

struct gosub_stack;
struct ophead_row;
struct opdet_row;
struct optrnsd_row;
struct ll_list;

// Ends a step of the engine: returns from the subroutine under way.
void opdprint_return(gosub_stack& stack);

// 1 and the customer's product code (21 bytes), description (21) and long
// description (41) when a customer-item row for the product (20) and
// customer (8) exists; else 0 and three empty texts.
int opcustin_read(const char* product, const char* customer, char* code, char* description, char* long_description);
// opcustin_read through handle, open on opcustin.m for a run over many
// lines; a negative handle opens the table for this call alone.
int opcustin_read_on(int handle, const char* product, const char* customer, char* code, char* description,
                     char* long_description);

// The value of this despatch of the order: the sum over its lines that are
// not comments of net price times despatched quantity (0 for bundle
// lines); 0 for an order without lines. lines_handle is open on opdet.m.
double opdprint_order_value(const char* order, int lines_handle);

// The next purchase serial number of the line after running_key (22
// bytes, in and out; "" starts at the line's first): its text into serial
// (22 bytes), and running_key moves to its row. "" when there is none and
// for bundle lines ('B' or 'b').
void opdprint_serial_next(char* running_key, const opdet_row* line, char* serial);

// True when the EDI export table eostatic.m of directory has a row, with
// its export flag set, for the customer that setting ("INVOICE", "GROUP",
// else the statement customer) names. A missing table answers false.
bool opdprint_eo_customer(const ophead_row* header, const char* directory, const char* setting);
// True when eostat2.m of directory has the partner with its flag set.
bool opdprint_eo_partner(const char* partner, const char* directory);

// The payment plan of a legal-paper ship note: up to 12 instalments.
struct opdprint_payplan {
    int due_dates;
    int amounts;
    int sequences;
    char sequence[12][5];
    char amount[12][21];
    char due_date[12][9];
};
// One instalment of a plan's list (key: the sequence).
struct opdprint_instalment {
    char sequence[5];
    char due_date[9];
    double amount;
};

// Counts, for each of "due_date%d_lp", "cp_amount%d_lp" and
// "sequence_no%d_lp", how many of the numbers 1, 2, ... up to 12 are fields
// of "ship_note_head_1" or "ship_note_head_2", stopping at the first
// missing one.
void opdprint_payplan_count(opdprint_payplan* plan);
// Binds, for each instalment i of the list (opdprint_instalment records,
// in key order) within each count, its due date, amount ("%20.*f" with
// STVALDEC decimals) and "/sequence" as the next field numbers after
// *field.
void opdprint_payplan_fields(opdprint_payplan* plan, ll_list* instalments, int* field);

// Which unit groups the detail form shows: distribution quantities, order
// distribution quantities, consumer units, stock units (-1 or 0 each).
void opdprint_unit_fields(const char* form, int* distribution, int* order_distribution, int* consumer,
                          int* stock_units);

// Transport ranges: batch from and to, load from and to (8 characters).
struct opdprint_transport_ranges {
    char batch_from[9];
    char batch_to[9];
    char load_from[9];
    char load_to[9];
};
// True when the transport row's order (or line) is ready for printing and
// lies in the ranges.
bool opdprint_tplan_in_range(const optrnsd_row* row, const char* order_from, const char* order_to,
                             const opdprint_transport_ranges* ranges, int* level, int document_type);
// Planning level '0' (order): *level 0, true when the order's planning
// status is '2'; '1' (line): *level 1, true when the line is to be planned
// ('y' either case) and its status is '2'; any other: *level 2, false.
bool opdprint_tplan_ready(int* level, const optrnsd_row* row);
// The row's order key (15 characters for ship notes, document type 3, else
// 10) within non-blank order bounds; then, unless the ranges are blank,
// batch and load numbers within their non-blank bounds.
bool opdprint_tplan_range_check(const optrnsd_row* row, const char* order_from, const char* order_to,
                                const opdprint_transport_ranges* ranges, int document_type);

// Binds "product_type" and "product_qty" and prints the section
// "prod_info" of the current form.
void opdprint_prod_info(const char* product_type, const char* value_format, double quantity);

// ---------------------------------------------------------------- discount charges

// The charge repository as the engine needs it: an entry is its raw row
// (CG_ENTRY_BYTES). Registered by the charge repository; without it the
// discount charges of an order are not touched.
constexpr int CG_ENTRY_BYTES = 388;
struct opdprint_cg_ops {
    // Walks the order's repository entries of class "DISC", qualifier
    // "OPORD": fills entry and answers true for each in turn (first with
    // start set), false at the end.
    bool (*next_disc_entry)(const char* order, bool start, char* entry);
    // True when the entry's charge code is flagged 'y' for ship notes.
    bool (*code_flagged)(const char* entry);
    // Writes the entry back to the repository: 0, or the failing status.
    int (*write_entry)(const char* entry);
    // The repository rows of the order (key 3 from the entity key): the
    // next after *position (-1 starts), false at the end.
    bool (*next_order_row)(const char* order, int* position, char* entry);
    // Erases the row read last by next_order_row: 0 or the status.
    int (*erase_row)(const char* entry);
    // The charge scheme of an entry (4 characters) into scheme (5 bytes).
    void (*scheme_of)(const char* entry, char* scheme);
};
void opdprint_set_cg_ops(const opdprint_cg_ops* ops);

// Makes list an empty list of repository entries (its schemes as key 2).
void opdprint_cg_list_new(ll_list* list);
// Adds the order's "DISC" entries whose code is flagged to list. 0 at the
// end; -1 when no repository is available (nothing added).
int opdprint_disc_charges(ll_list* list, const ophead_row* header);
// Writes every entry of the list back to the repository, in list order,
// inside one transaction: at the first failed write the pop-up
// "cg_write_failed" shows, the transaction is aborted (the caller's with
// it, so that nothing deleted or written is kept) and 0 is the answer;
// -1 when all were written. The list is freed either way.
int opdprint_cg_write_back(ll_list* list);
// Erases the order's repository rows whose scheme is not in the list.
// -1, or 0 when an erase failed (its status in errcode).
int opdprint_cg_restore_order(const char* order, ll_list* list);

// ---------------------------------------------------------------- size by colour grid

// Makes handle the member table of the current order's grid (-1: none).
void opdprint_grid_set_member_table(int handle);
// True when the line (order and line number, 14 characters) is in the
// member table of the current order's grid.
bool opdprint_grid_line(const char* line_key);
