// The line steps of the line screen's own: the service details of a
// service line, the comment of a comment line, and the two marker steps
// that fill the step tables.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;

// The service details form: texts, cost and the three analysis codes of a
// service line. Answers 1 after F9 (the typed cost is kept in
// line_run().service_cost_text), -2 after F1 or when a loaded product
// line may not become a service ("cannot_change_to_service"). A form
// without any of its fields is passed over (as F1 going back, as nothing
// going forward). errcode: that of the last code check.
int opdet_service_details(order_entry_context& context, line_entry_work& work, product_work& product);

// The end marker: answers -99, the line is finished.
int opdet_step_end(order_entry_context& context, line_entry_work& work, product_work& product);
// The empty step: answers 1.
int opdet_step_next(order_entry_context& context, line_entry_work& work, product_work& product);

// The comment of a comment line. A standard comment code in the product
// field inserts that comment's lines from the current row and answers -99
// (-2 when the insertion failed or the row no longer holds a comment).
// Otherwise reads the comment text (and where configured what it is
// attached to or its section) and puts it on the row: 1; F1 or a
// refusal ("cannot_change_line"): -2.
int opdet_comment_entry(order_entry_context& context, line_entry_work& work, product_work& product);
