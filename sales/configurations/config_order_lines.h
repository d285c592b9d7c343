// Configurations on sales order lines: a configuration code typed in place
// of a product is exploded into ordinary priced and allocated order lines,
// one per configuration line; the configuration line itself is never
// stored. These are the test line entry asks of a code and the four steps
// of its configuration column.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;

// -1 when ophdcon.m holds a header of the line's product code, else 0;
// always 0 on a credit note, where such a code is a service code.
int config_exists(order_entry_context& context, line_entry_work& work);

// Step 0: the line must be a new line at the end of the order
// ("not_last_line"); the header is read with lock. 1, or -1.
int config_header_lock(order_entry_context& context, line_entry_work& work, product_work& product);
// The two quantities of the held configuration, as step 1 takes them from
// the clerk: for a caller that explodes a configuration without the screen.
void config_quantities_set(double quantity, double allocated);
// Step 1: the configuration quantity (and allocated quantity) on form
// "config_quantity". 1 on F9; -2 on F1.
int config_quantity(order_entry_context& context, line_entry_work& work, product_work& product);
// Step 2: every component checked against the services and the stock,
// with the notes on "config_confirm". 1 on F9 or F6 (F6: nothing is
// allocated); -3 on F1.
int config_component_check(order_entry_context& context, line_entry_work& work, product_work& product);
// Step 3: the order lines made, each completed by the line services. A line
// refused is not created and the others are; a failed store of a line
// aborts the pass, so that no part of the configuration stays. -99.
int config_explode(order_entry_context& context, line_entry_work& work, product_work& product);
