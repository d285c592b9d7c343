// The transport planning of orders and lines (projects DA0746 and DA0820)
// as order entry, line entry, the delete of a line and the despatch and
// ship notes reach it: the calls that vestrad registers.
#pragma once

struct dl_note;
struct ophead_row;
struct opdet_row;
struct order_entry_context;
struct line_entry_work;
struct product_work;
struct opord_tplan_services;
struct opdet_details_services;

// The order enquiry's F13: the transport menu of the order, to view.
void tplan_enquiry_menu(const ophead_row& header);

// Order entry's calls: plans in progress, a changed order, the order's
// details screen (F12), a changed planning level and the requirements of
// an order planned as a whole.
const opord_tplan_services* tplan_order_services();
// Line details' calls: the requirements screen of a newly planned line,
// the transport menu (F13) and the requirements of a new line abandoned.
const opdet_details_services* tplan_details_services();

// The line save's calls: the demand record of a changed line (0 when
// written, else the status) and the plan update of the saved line (0, or
// the status of a write of the plan that failed).
int tplan_save_demand(const opdet_row& line, int code);
int tplan_save_update(order_entry_context& context, line_entry_work& work);

// The delete's step: the demand record of the removed line (code 2). -1
// when written, 0 when the write failed.
int tplan_erase_step(order_entry_context& context, line_entry_work& work, product_work& product);

// The transport details of the order (line null) or of one of its lines on
// a despatch or ship note: "del_info" and a "prod_info" a product type. 0,
// or -3 without a spool; nothing printed without a transport row.
int tplan_note_details(dl_note* note, const ophead_row* header, const opdet_row* line);

// Registers all of them (vestrad).
void tplan_services_register();
