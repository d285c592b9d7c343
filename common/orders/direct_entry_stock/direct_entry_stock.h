// The stock movements of a product line in direct invoice entry: an
// invoice line issues its quantity from the stock queue, a credit-note
// line receives it back; an amended line moves only the difference, and a
// line whose product changed moves its whole quantity on the new product
// and gives back the old one's. The line's invoiced quantity and unit cost
// follow what was actually moved.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct stock_movement;

// Works out what the line of the work area has to move and moves it. -1
// done, 0 refused (a movement answered -2 under DA0651).
int oi_direct_entry_movement(order_entry_context& context, line_entry_work& work, product_work& product);

// Issues qty of stock_key for the work area's line. qty (in/out) becomes
// the quantity issued, cost (in/out) the unit cost issued in the order
// currency (kept with OPAMENDCST YES; 0 when nothing was issued). Result:
// the demand step's answer (0, or -1 when the demand was updated); 0 at
// once when qty rounds to 0; -2 when refused under DA0651.
int oi_line_stock_issue(order_entry_context& context, line_entry_work& work, product_work& product, double& qty,
                        double& cost, const char* stock_key);

// Receives qty of stock_key back for the work area's line at cost (a unit
// cost in the order currency). qty (in/out) becomes the quantity received.
// ask_switch is the ask switch of the demand log for an invoice line whose
// product changed. -1 done (also when qty rounds to 0), -2 refused under
// DA0651.
int oi_line_stock_receive(order_entry_context& context, line_entry_work& work, product_work& product, double& qty,
                          double cost, int ask_switch, const char* stock_key);

// The free-of-charge step of a line whose issue came to nothing (project
// DA0514), registered by the free-of-charge lines. Nothing registered: the
// line keeps the quantity 0 it was issued.
using oi_free_of_charge_fn = int (*)(order_entry_context& context, line_entry_work& work, product_work& product);
void oi_set_free_of_charge_step(oi_free_of_charge_fn fn);

// The cost of the movement move: the total when letters is empty, else
// the sum over the letters of 'L', 'O', 'S' (the elements) and 'M' (the
// total less the three elements); other letters add nothing.
double oi_cost_elements_sum(const char* letters, const stock_movement& move);
