// The order sections (DA0277) and original orders (DA0282) put in place of
// the hooks that order entry, line entry, the prints, picking, despatch
// and the enquiries left for them. The services answer as "not in use"
// while their switch is off, so the hooks are registered whatever the
// company's switches.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct openq_later_services;

// Registers every hook below the sales programs of vestrad need (the
// line-save services excepted: they travel with the bundle's other save
// services).
void original_order_hooks();
// The hooks the despatch confirmation of vestrap needs (a released
// back-to-back order may be a derived order) and its notes.
void original_order_despatch_hooks();

// The line-save services: the line's original-order record (4 a new line
// on its own original line, 5 a rewrite that keeps its section, 9 the
// erase); 0 when done, else the status of the failed write. 1 when
// original-order records are filed under order_number.
int original_order_line_record(order_entry_context& context, line_entry_work& work, int mode);
int original_order_records_filed(const char* order_number);

// The order enquiry's section text (DA0277) and a line's quantity and
// order on its original order (DA0282), put into services.
void original_order_enquiry(openq_later_services& services);
