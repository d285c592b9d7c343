// The entries of the programs that the bundles' program tables list. Each
// program's own area defines its entry; until it does, the entry is one of
// programs_pending.cpp.
#pragma once
#include "platform/screen/tmain.h"

// vestrap: purchase orders.
int vstr_poenq(program_params params);
int vstr_poord(program_params params);
int vstr_poprint(program_params params);
// vestrad: sales orders.
int vstr_opack(program_params params);
int vstr_opdent(program_params params);
int vstr_opdesp(program_params params);
int vstr_opdord(program_params params);
int vstr_openq(program_params params);
int vstr_opfmenq(program_params params);
int vstr_opinv(program_params params);
int vstr_opord(program_params params);
int vstr_oppickle(program_params params);
int vstr_opquote(program_params params);
int vstr_opshippr(program_params params);
int vstr_sizcol(program_params params);
// vestras: stock.
int vstr_stkcr(program_params params);
int vstr_stkgrn(program_params params);
int vstr_stkwhcpy(program_params params);

// Programs that no program table lists, started by name.
// vestrap: goods receipt against purchase orders.
int vstr_porecp(program_params params);
// vestrap: the contract display, contract lines by ranges.
int contract_display_program(program_params params);
// One schedule action on its own: "vestrap posched_action_main SCHEDULE [DATE]".
int posched_action_main(program_params params);
// vestrap: purchase orders for the subcontracted operations of works
// orders.
int scord(program_params params);
// vestrap: the print of requisitions typed one after the other.
int poreq_print_program(program_params params);
// vestrap: requisition entry at the activity level of its parameter.
int poreq_header_entry_program(program_params params);
// vestrap and vestrad: cash-book payments ("P") and receipts ("R").
int pay_receipt_entry(program_params params);
// vestrad: the posting of a stored batch of sales cash or of refunds.
int cash_entry(program_params params);
int refund_entry(program_params params);
// vestrad: despatch by pick list; the release of stopped orders;
// transport-plan batches.
int desppk_run(program_params params);
int op_release_stopped_orders(program_params params);
int tplan_export_main(program_params params);
// vestrad and vestrap: charge-scheme maintenance (project DA0514).
int charge_scheme_entry_main(program_params params);
// vestrad: service contracts (contract entry by number).
int rbcont(program_params params);
// vestrad: configuration maintenance (a blank code) or enquiry.
int configuration_maint_program(program_params params);
// vestras: stock to nominal categories; stock and subcontract transaction
// reports.
int stnl_program(program_params params);
int st_transaction_rep(program_params params);
int sc_transaction_rep(program_params params);
// vestras: the serial number enquiry of the stock and of the subcontract
// stock tables.
int st_new_serial_enq(program_params params);
int sc_new_serial_enq(program_params params);
// vestras: the non-stock archive codes.
int ns_archive_create(program_params params);
// vestras: the run that moves archived non-stock products out of the live
// stock.
int nonstock_archive(program_params params);
// vestras: the products of a non-stock archive code.
int ns_archive_maint(program_params params);
// vestras: stock-take card maintenance and the card print run.
int st_take_card_maint(program_params params);
int st_take_card_print(program_params params);
// vestras: the stock roll-on enquiry of the planning module.
int mr_stock_roll_program(program_params params);
// vestras: the trial kit enquiry of assemblies.
int trial_kit_enquiry_program(program_params params);
// vestras: the simple stock roll of the other planning versions.
int mr_stock_roll_simple_program(program_params params);
// vestras: the MRP orders run in batch.
int mr_orders_run_program(program_params params);

int st_transfers(program_params params);
