// Discount schemes on sales orders (project DA0514): the charge engine's
// "DISC" charges of an order line turned into the line's net prices, and
// those of the order into the header's order discount, kept as entries of
// the charge repository (entity "OPORD": the line key, or the order number
// + "~~~~" for the order).
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct ll_list;
struct opdet_row;
struct CGSchemeList;

// The line's discount schemes, from the list price entry: key 4 (F4) the
// manual discount screen, 8 (F8) calculates again, 9 (F9) accepts and
// stores the line's entries; any other key applies the entries the line
// holds, calculated once. The line's net prices fall by the discounts
// (all three 0 when they would bring the price to 0). 1 applied, 0
// refused (after its pop-up).
int opdsc_apply_schemes(order_entry_context& context, line_entry_work& work, product_work& product, int key);

// What the order's discounts need of the order program once they changed:
// its totals worked out again from the lines (data is the caller's).
struct opdsc_order_totals {
    void (*recalc)(void* data);
    void* data;
};

// The order's discount schemes after its lines are entered: header_exists
// set for a stored order (its stored entries are shown; F8 calculates
// again), clear for a new one (calculated at once). The header's order
// discount becomes minus the sum of the order-level amounts; F9 stores the
// entries and makes the order's free lines again. 1 after F9, 0 when the
// discounts could not be stored (errcode its status; the caller aborts).
int opdsc_recalc_screen(int header_exists, order_entry_context& context, const opdsc_order_totals& totals);

// -1 when the scheme is a manual one (priority "M" in cgchgsch.m), else 0.
int opdsc_is_manual_scheme(const char* scheme);

// 0 when the line is on file with the same product, warehouse and unit
// and the same ordered and despatched quantities (at qty_dp) and list
// price (at value_dp); else -1.
int opdsc_line_unchanged(const opdet_row& line, int value_dp, int qty_dp);

// Rebuilds schemes from the discount list: its entries' schemes in list
// order (class, level, position from 1, scheme), a manual scheme with its
// two manual values; another scheme only once.
void opdsc_list_merge(ll_list* list, CGSchemeList* schemes);

// The charge calls of direct invoice entry: the schemes narrowed to the
// customer (its hierarchy too) at the price date (-1), and the document's
// discounts after its lines (opdsc_recalc_screen without the product
// filter; its totals are worked out by the program afterwards): 0 when
// done, else the failed status.
int opdsc_direct_filter_customer(const char* customer, const char* price_date);
int opdsc_direct_recalc(order_entry_context& context);

// The manual discount screen (form "manual_discount") over list, the discounts of entity_key: level 'L' a line (line
// given), 'O' the order (value_before the order's value before its
// discount), 'E' a line shown only. F2 replaces or deletes a manual
// entry, F4 and F8 insert a manual scheme after or before the row, F11
// shows the rate of the row's scheme (a manual rate may be changed). 9
// after F9; 1 after F1, the list cleared and, with reload, the stored
// entries loaded again.
int opdsc_manual_screen(order_entry_context& context, const opdet_row* line, ll_list* list, double value_before,
                        char level, int reload, const char* entity_key);
// Inserts a manual scheme chosen by the clerk after row (from 1), or
// before it; -1 when inserted, 0 when none was chosen.
int opdsc_manual_insert(ll_list* list, int row, int before, char level, const char* entity_key);
// Replaces (F9) or erases (F5) the manual entry at position; refused
// with "not_a_manual_discoun" for another scheme. -1 when changed.
int opdsc_manual_replace(ll_list* list, char level, int position);
// The rate of the scheme's entry shown by its kind; a manual rate changed
// goes into the entry's first manual value. -1 when changed.
int opdsc_rate_details(ll_list* list, const char* scheme_code);
