// The hooks each bundle registers at its start, checked against the list
// of every registration routine of the code: what each is for and who must
// register it.
#include "bundles/bundle_hooks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bundles/hook_routines.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_totals/line_details.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/stock/labels/labels.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/orders/direct_entry_stock/direct_entry_stock.h"
#include "platform/base/env.h"
#include "platform/base/hooks.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/spool.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/cost_helpers.h"
#include "tables/extensions_stock.h"
#include "tables/line_codes.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_reservations.h"

namespace {

// One registration routine of the code. kind:
//   bundle   needed on the default path: the bundles named register it
//   static   needed on the default path: its unit puts it in place before
//            main, in every bundle named
//   program  needed on the default path: the program entry named puts it
//            in place when it starts
//   switched a feature behind a switch (a project, an *_INSTAL or system
//            key) that no bundle serves; its answer says what the default
//            does: "refuses <message key>" (the clerk told in words),
//            "part <value>" (the value its Part names for the case), or
//            "unreached <routine>" (no program calls the routine that
//            would use it)
//   seam     the default is the real service; tests put their own in place
//   local    a service kept for one use (a browse, a scope, a transaction,
//            a print, a program's own end), set by its caller each time:
//            not noted
//   value    not a hook: a routine that sets a value or an object's field
struct hook_row {
    // Compared as text with the names the code scan finds, and handed to hook_given to ask whether
    // a bundle registered it, so it has to be spelt exactly as the routine is. A second row with
    // the same name fails the list test.
    const char* hook;
    // Empty unless the kind is bundle or static, and the list test holds rows to that in both
    // directions. Adding a name here makes EachBundleRegistersWhatItsProgramsNeed demand the hook
    // from that bundle's start; nothing else has to change in the tests.
    const char* bundles;  // blank-separated
    // Plain text compared with strcmp, so a misspelt word would match none of the comparisons; the
    // list test therefore accepts just the seven words above.
    const char* kind;
    // Prose for the reader. The tests below neither compare nor print it, so it can be reworded
    // freely.
    const char* what;
    // The default lets the rows of the other kinds stop after four values. It is an empty string
    // rather than a null pointer, because the tests compare it as text and build a std::string
    // from it.
    const char* answer = "";  // switched rows: what the default does
};

// The rows are scanned from the top, by row_of and by the loops of the tests, so their order
// carries no meaning and a new row may go anywhere. Each routine has one row even when several
// bundles register it: they share the second column, as in "vestrad vestrap".
const hook_row hook_list[] = {
    {"arc_path_set_check", "", "value",
     "whether an archive path is sound, not a hook"},
    {"arc_set_check", "", "value",
     "whether an archive set name of the audit archive is sound, not a hook"},
    {"arc_set_choose", "", "value",
     "the choice of an audit archive set of a table, not a hook"},
    {"arc_set_entry", "", "value",
     "the entry of an audit archive set, not a hook"},
    {"archive_set_choose", "", "value",
     "the choice of an archive set of orders, not a hook"},
    {"archive_set_dir", "", "value",
     "the archive settings of a module, not a hook"},
    {"archive_set_exists", "", "value",
     "whether an archive set's tables are there, not a hook"},
    {"ascii_set_allocate", "", "program",
     "DA0414 serial and batch lines of a despatch file: vstr_opdent registers the allocation from the file at its start"},
    {"ascii_set_equipment_kind", "vestrad vestrap", "bundle",
     "contract billing equipment of a despatch file: the contracted flag of the line's extension ('S' system, 'E' equipment)"},
    {"au_related_rows_register", "", "seam",
     "the joins screen of a row in the audit enquiry: au_related_rows by default"},
    {"b2b_set_ec_po_header", "vestrad vestrap vestras", "bundle",
     "EC trade row of a back-to-back purchase order, written with its defaults"},
    {"b2b_set_link_writer", "vestrad vestrap vestras", "bundle",
     "back-to-back link marked at goods receipt"},
    {"bin_set_status", "", "value",
     "a bin's status after a movement, not a hook"},
    {"brfunc", "", "local",
     "the key routine of one browse, set by its caller for that browse"},
    {"BrSelrec", "", "local",
     "the selection routine of one browse, set by its caller for that browse"},
    {"bundle_set_original_link", "vestrad", "bundle",
     "DA0282 original-order links of a bundle's components on a back order: the original-order records' link write"},
    {"CGSetHierarchyFunctions", "", "seam",
     "the hierarchy functions of the charge expressions: the charge engine's own by default"},
    {"CGSetTokenResolver", "", "seam",
     "the token resolver of the charge expressions: the charge engine's own by default"},
    {"cm_letter_set_trans", "", "value",
     "the transaction of a letter, not a hook"},
    {"contract_set_order_browse", "vestrap", "bundle",
     "the purchase-order browse of a contract's cross references"},
    {"curr_set_last_rate", "", "value",
     "the last rate record, not a hook"},
    {"db_on_company_open", "", "seam",
     "what a unit keeps of a company, forgotten when a company is opened, registered by their units"},
    {"dbi_after_end", "", "local",
     "work to do once no transaction is open, told whether the outermost one committed (dbi_after_commit's too)"},
    {"dir_browse", "", "local",
     "the selection routine of one directory browse, for that browse"},
    {"dl_set_charge_print", "vestrad", "bundle",
     "charge lines on despatch and ship notes (DA0514 with DA0864): the order's discount charges in the sections' charge fields"},
    {"dl_set_services", "vestrad vestrap vestras", "bundle",
     "one registration filled by its parts: the EC fields of the order (every bundle) and the order-line lots DA0740 (vestrad) on the notes and the enquiry's print; order and line texts DA0720 print nothing of theirs"},
    {"dord_set_asset_rows_delete", "", "seam",
     "DA0476 fixed-asset rows of a deleted direct document's line: order entry's erase of its opdettp.m and fatemp.m rows by default"},
    {"dord_set_charge_services", "vestrad", "bundle",
     "DA0514 charge schemes of a direct document's customer and the discount recalculation after its lines"},
    {"ean_set_check_digit", "", "value",
     "an EAN code's check digit, not a hook"},
    {"ean_set_field_attr", "", "value",
     "field attributes of an EAN entry, not a hook"},
    {"ean_set_field_attr_all", "", "value",
     "field attributes of a product's EAN entries, not a hook"},
    {"ean_set_screen_access", "", "value",
     "screen access of an EAN entry, not a hook"},
    {"ean_set_screen_access_all", "", "value",
     "screen access of a product's EAN entries, not a hook"},
    {"fifo_set_held_before", "", "value",
     "the held flag of a receipt layer, not a hook"},
    {"fifo_return_set_order_collector", "vestrad vestrap vestras", "bundle",
     "the returnable layers of a sales order's lines, for a stock return by order"},
    {"fifo_set_project_rights", "vestrad vestrap vestras", "bundle",
     "DA0555 project rights at receipt: the reserve bit of the user's project authority"},
    {"fifo_set_resv_services", "vestrad vestrap vestras", "bundle",
     "project reservations taken through the issue's routines"},
    {"form_runtime_register", "", "seam",
     "the handlers of the screen and print runtimes, put in place by each runtime's own unit"},
    {"fx_register_key", "", "seam",
     "the key functions of the extension rules, registered by their units"},
    {"fx_register_move", "", "seam",
     "the move functions of the extension rules, registered by their units"},
    {"fx_register_row_key", "", "seam",
     "the row-key functions of the extension rules, registered by their units"},
    {"fx_set_term_answer", "vestrad vestrap vestras", "static",
     "the extension rules' switch answers, in place before main"},
    {"grn_set_future_stock", "vestrad vestrap vestras", "bundle",
     "planning stock roll on goods in: the roll of the installed planning version"},
    {"grn_set_works_order_browse", "vestras", "bundle",
     "the works order browse of goods in's production receipts"},
    {"hier_set_table", "", "local",
     "the table and callbacks of one hierarchy walk, set by its caller"},
    {"ie_journal_set_period", "", "value",
     "the period of an import journal, not a hook"},
    {"invlock_set_logging", "", "value",
     "a setting (vestrap turns the lock's run-log lines off)"},
    {"invp1_set_ec_ops", "vestrad vestrap vestras", "bundle",
     "EC states and VAT numbers on invoices"},
    {"invp_document_set_services", "vestrad", "bundle",
     "the document services of invoice headers: original orders, letters and EC fields of the invoice"},
    {"invp_ec_register", "vestrad vestrap vestras", "bundle",
     "EC sales of invoices in the invoice distribution"},
    {"invp_set_letter_ops", "vestrad", "bundle",
     "bills-of-exchange terms on invoices (CM_INSTAL): the order's letter terms and the customer's bank"},
    {"invsel_set_sort_key", "", "value",
     "a sort key of an invoice selection, not a hook"},
    {"label_set_line_fields", "vestrad", "bundle",
     "the line fields of product labels printed with the notes (op_put_line_fields)"},
    {"label_set_ship_fields", "vestrad", "bundle",
     "the shipping fields of product labels printed with the notes (op_put_ship_fields)"},
    {"lb_set_action", "", "value",
     "a key action of a list browse, not a hook"},
    {"lb_set_form", "", "value",
     "the form of a list browse, not a hook"},
    {"lb_set_key", "", "value",
     "the chain and order of a list browse, not a hook"},
    {"lb_set_paging", "", "value",
     "paging mode of a list browse, not a hook"},
    {"lb_set_select", "", "value",
     "the selection routine of one list browse, set by its caller"},
    {"ll_set_show", "", "seam",
     "where a list misuse shows under TEST_LINKEDLIST: the pop-up by default"},
    {"lot_ctx_set_stock", "", "value",
     "the stock record of a lot context, not a hook"},
    {"movement_set_bookings_writer", "vestrad vestrap vestras", "bundle",
     "the WIP bookings of a works operation's movement, written as stock-to-project transactions"},
    {"movement_set_project_check", "vestrad vestrap vestras", "bundle",
     "the project ledger's posting check and account of a project issue's project and expense code"},
    {"movement_set_project_line_writer", "vestrad vestrap vestras", "bundle",
     "project ledger lines of stock movements through the project ledger's line writer"},
    {"movement_set_wo_project_buffer", "vestrad vestrap vestras", "bundle",
     "the project and expense codes of the works order line a movement is charged to"},
    {"movement_set_wo_project_period", "vestrad vestrap vestras", "bundle",
     "the project check and account of a works-order movement, in the project period"},
    {"movement_set_ws_mapping", "vestrad vestrap vestras", "bundle",
     "the WIP bookings of a works operation's machine and labour time, by expense and nominal codes"},
    {"mr_lock_set_holder", "", "value",
     "the holder of a planning lock, not a hook"},
    {"mr_roll_set_later_loaders", "vestrad vestrap vestras", "bundle",
     "the forecast and MRP loaders of the stock roll"},
    {"mr_roll_set_orders_run", "vestrad vestrap vestras", "bundle",
     "the orders run of a recommendation from the stock roll enquiry"},
    {"mr_roll_set_row_date", "", "value",
     "the date of a stock roll row, not a hook"},
    {"mr_stock_roll_set_rolls", "vestrad vestrap vestras", "bundle",
     "the full and simple stock rolls of the installed planning version"},
    {"msg_handler", "", "local",
     "the message route of one program: the pop-up by default"},
    {"msg_set_application", "", "value",
     "the current message section, not a hook"},
    {"msg_set_language", "", "value",
     "the current message language, not a hook"},
    {"msg_set_route", "", "value",
     "the route of messages, not a hook"},
    {"nl_set_audit_print", "vestrad vestrap vestras", "bundle",
     "audit image of generated nominal codes in the nominal master audit (nlmst_audit_print)"},
    {"nl_set_vote_company", "vestrad vestrap vestras", "bundle",
     "vote-ledger company of posting mode \"V\": the vote ledger's own system table in VLFILESDD"},
    {"nl_valid_ctx_set_text", "", "value",
     "a text of the nominal validation context, not a hook"},
    {"nljrn_set_authoriser_fill", "vestrad vestrap vestras", "bundle",
     "DA0594 journal authoriser: the user's default authoriser filled in"},
    {"oi_line_key_set_qty", "", "value",
     "the quantity of a saved line key, not a hook"},
    {"oi_set_bundle_release", "vestrad vestrap vestras", "bundle",
     "bundle lines at the release of forward orders: allocated for whole bundles"},
    {"oi_set_erase_step", "", "program",
     "line entry's row and header steps of a delete, registered when line entry starts; the bundle step (erasing a bundle with its components) is registered with them; the original-order check and after-step (DA0282), the transport step and the asset templates step (DA0476) are registered by vestrad; the discount-scheme rows step (DA0514 with DA0864) by vestrad; the switched steps (lots 87, EC 93) refuse the delete while in force without their step"},
    {"oi_set_free_of_charge_step", "vestrad", "bundle",
     "DA0514 free-of-charge line issued nothing at direct entry: its quantity-only entry"},
    {"oi_set_next_section", "vestrad", "bundle",
     "DA0277 next section of a comment line's F6: the order's last section stepped by OPSECFMT, OPSECFIRST for the first"},
    {"oi_set_project_reserved_qty", "vestrad vestrap vestras", "bundle",
     "the stock reserved for a line's project, counted in its free stock"},
    {"oi_set_saved_balances", "vestrad vestrap vestras", "bundle",
     "the balances of the credit check on the F14 order display"},
    {"oi_set_sections_screen", "vestrad", "bundle",
     "DA0277 order sections screen of a comment line: the section's descriptions and dates"},
    {"onclose_handler_register", "", "local",
     "a program's own close handler, set by the program that needs it"},
    {"onfinish", "", "local",
     "a program's own end handler, set by the program that needs it"},
    {"oo_set_despatch_group_lookup", "vestrad", "bundle",
     "DA0282 despatch groups of an original line's order lines: the group, its status and the despatch order's picking list"},
    {"op_set_ec_line_stats", "vestrad vestrap vestras", "bundle",
     "EC trade statistics of order lines copied or built for back orders and copies"},
    {"op_set_page_total", "", "value",
     "the page total of a line screen, not a hook"},
    {"opack_set_origin_services", "vestrad", "bundle",
     "DA0282 original-order reads of acknowledgements: a derived order passed over, an original order printed by its original lines combined"},
    {"opback_set_charge_calculation", "vestrad", "bundle",
     "DA0514 back-order discounts recalculated by the charge calculation at the order level"},
    {"opdent_set_asset_templates", "vestrad vestrap", "bundle",
     "DA0476 asset templates of a dropped remainder: those beyond the despatched quantity erased with their links"},
    {"opdent_set_bulk", "vestrad", "bundle",
     "bulk despatch mode \"B\": a list of orders or a transport load confirmed"},
    {"opdent_set_bundle_despatch", "vestrad vestrap", "bundle",
     "a bundle despatched with its components in one transaction"},
    {"opdent_set_derived", "vestrad vestrap", "bundle",
     "DA0282 derived orders at despatch: the undespatched rest into the base order's back-order section, the status from the lines"},
    {"opdent_set_equipment", "vestrad vestrap", "bundle",
     "contract billing equipment systems after despatch: systems, components, covered rows, serials and history, one transaction a system"},
    {"opdent_set_lots", "vestrad", "bundle",
     "DA0740 order-line lots at despatch: F13 opens the line's lots, a confirmed line's lots must cover it"},
    {"opdent_set_order_discounts", "vestrad", "bundle",
     "DA0514 discount entries of a dropped remainder rescaled to the despatched value"},
    {"opdent_set_service_add", "", "program",
     "F8 service added at despatch (OPDESPADD), registered by vstr_opdent at its start"},
    {"opdet_set_config_browse", "vestrad", "bundle",
     "the configurations offered by the product field's browse"},
    {"opdet_set_config_exists", "vestrad", "bundle",
     "a configuration code on an order line"},
    {"opdet_set_configuration_step", "vestrad", "bundle",
     "configuration steps of a line: its header held, the quantities, the component check and the explosion"},
    {"opdet_set_contract_check", "vestrad", "bundle",
     "contract billing checks of a line: contracted flag, contract, main component, coverage and system"},
    {"opdet_set_details_services", "vestrad", "bundle",
     "transport planning of a line: requirements, F13 menu, a new line's requirements dropped; EC details of a line "
     "(F14); contract billing fields (issue 112): their fields and keys not offered"},
    {"opdet_set_discount_schemes", "vestrad", "bundle",
     "DA0514 discount schemes on a line: F8 calculates, F9 stores the line's entries, F4 opens the manual discount screen"},
    {"opdet_set_foc_qty_screen", "vestrad", "bundle",
     "DA0514 quantity-only entry of a free-of-charge line: its allocated (and back-order pick) quantity"},
    {"opdet_set_line_template_hooks", "vestrad", "bundle",
     "DA0476 asset templates of a line: erased with an abandoned new line, brought up to date after a change"},
    {"opdet_set_order_figures", "vestrad vestrap vestras", "bundle",
     "the order figures of the F14 display in the alternative currency"},
    {"opdet_set_original_allocation", "vestrad", "bundle",
     "DA0282 allocation of a changed line at line entry (OPSTALLOC END): the free quantity in whole units on F9"},
    {"opdet_set_original_line_services", "vestrad", "bundle",
     "DA0282 original-order lines: F10 goes to an original line, F9 chooses among the order lines of the line's original line"},
    {"opdet_set_save_services", "vestrad", "bundle",
     "bundle lines exploded and processed by their services; original-order records of a line written, kept and erased with it; the transport plan update and demand records of a line; the free-of-charge lines of a line's discount entries (DA0514) removed and made again; contract main components (issue 112): the line refused \"feature_not_available\" while in force; EC rows (issue 93)"},
    {"opdet_set_section_services", "vestrad", "bundle",
     "DA0277 order sections of a line on its details: its section, the picture, the checks and F3's next code, the sections screen and F2's pick of one of the order's sections"},
    {"opdet_set_step_tables", "", "seam",
     "the step tables of the line screen: the real ones by default"},
    {"opdet_set_stock_enquiries", "vestrad vestrap vestras", "bundle",
     "the stock roll of the installed planning version and the trial kit of the line's product"},
    {"opdet_set_template_services", "vestrad", "bundle",
     "DA0476 asset templates of a line settled at F9: default template, automatic creation, reduction to the quantity; "
     "the clerk's entry of a template: \"fa_entry_unavailable\" until the register's transaction entry is in place"},
    {"opdprint_grid_set_member_table", "", "value",
     "the member table of a size grid print, not a hook"},
    {"opdprint_set_cg_ops", "vestrad vestrap", "bundle",
     "DA0514 discount charges of an order on its ship notes: the repository's \"DISC\" entries whose charge code is flagged for ship notes"},
    {"opdprint_set_grids", "", "value",
     "a setting (vestrap prints no size by colour grids)"},
    {"opdprint_set_section_fields", "vestrad vestrap", "bundle",
     "DA0277 section fields of a line on notes"},
    {"opdprint_set_serial_follows", "vestrad vestrap", "bundle",
     "serial ranges on despatch and ship notes"},
    {"opdprint_set_transport_details", "vestrad", "bundle",
     "transport details of orders and lines on despatch and ship notes"},
    {"opdprint_sizecol_build", "", "local",
     "the quantity of one size grid's lines, for that print"},
    {"opdsc_set_line_discountable", "", "seam",
     "which lines share an order's discounts: by default a free-of-charge line takes no share, product lines outside bundles, services and bundle lines do"},
    {"openq_set_archive_services", "", "seam",
     "archive sets of the order enquiry (\"ARCHIVE\"): the company's archive sets by default (OPARCHIVE, OPARCHDD, "
     "OPARCHSET); tests put their own sets in place"},
    {"openq_set_later_services", "vestrad", "bundle",
     "the order enquiry's DA0277 section texts of lines, DA0282 original quantity and order of a line, and F13's transport menu (DA0746/DA0820); DA0514 with DA0864 discount charges: each line's share from the charge engine"},
    {"opinv_set_engine", "", "seam",
     "the invoice run's engine: the real print and post by default"},
    {"opinv_set_later_services", "", "program",
     "the invoice run program puts its units' later services in place: consolidation, scheduled-order update and automatic credit notes (issue 82), the original order of an invoiced derived order (DA0282); letters (bills of exchange II), EC (issue 93) stay empty until built"},
    {"opinv_set_line_templates", "vestrad", "bundle",
     "DA0476 prescan of the invoice run: an order line counts once per asset template it links"},
    {"opord_set_ec_services", "vestrad vestrap vestras", "bundle",
     "EC trade screen and record of an order header"},
    {"opord_set_original_services", "vestrad", "bundle",
     "DA0282 original orders at the order number: a derived number taken up as its original order"},
    {"opord_set_picking", "", "seam",
     "the picking list of finishing: the real one by default"},
    {"opord_set_tplan_services", "vestrad", "bundle",
     "transport planning of an order: plans in progress, a changed order, its details, a changed planning level"},
    {"oppick_set_group_orders", "vestrad", "bundle",
     "the despatch orders of a despatch group for the picking list's group variant"},
    {"oppick_set_list", "", "value",
     "the run's existing list, not a hook"},
    {"oppick_set_list_cycle", "", "seam",
     "the bound of the free list number search: a full cycle by default"},
    {"oppick_set_section_lookup", "vestrad", "bundle",
     "DA0277 section texts on picking lists"},
    {"opquote_set_services", "vestrad", "bundle",
     "section fields on quotations and acknowledgements (DA0277); DA0514 charge lines from the repository; EC fields (issue 93) stay empty"},
    {"order_browse_set_mode", "", "value",
     "the mode of an order browse, not a hook"},
    {"pbom_chain_set_parent", "", "value",
     "the parent of a project bill-of-materials chain, not a hook"},
    {"pbom_set_ext_hooks", "", "switched",
     "four further services of a host program over the project bill of materials",
     "part unregistered the further hooks answer 0"},
    {"pbom_set_hooks", "", "switched",
     "DA0556 project bill-of-materials value changes and project reassignments heard by a host program",
     "part unregistered the hooks are skipped"},
    {"po_line_set_requisition_rate", "", "value",
     "the rate of a requisition's purchase line, not a hook"},
    {"po_set_ec_line_set", "vestrad vestrap vestras", "bundle",
     "EC rows of purchase order lines"},
    {"poline_set_details", "vestrap", "static",
     "purchase line details, in place before main"},
    {"poline_set_later_hooks", "vestrad vestrap vestras", "bundle",
     "EC rows of purchase lines; in vestrap the commitments of lines and orders and the DA0534 contract actuals and items of lines; stock roll (issue 125) keeps its default"},
    {"poline_set_matrix", "", "program",
     "the size by colour matrix of purchase lines, put in place by vstr_poord at its start"},
    {"poline_set_onorder_update", "vestrap", "bundle",
     "goods receipt's on-order update under deferred update lists"},
    {"ponl_set_budget_browse", "vestrap", "bundle",
     "the posting-code browse with budget totals of the coding screen"},
    {"ponl_set_rate", "", "value",
     "the divisor into base currency, not a hook"},
    {"poord_set_contract_line", "vestrap", "bundle",
     "contract lines of purchase order lines: the link of an existing line, the clerk's choice of an open line for a new one"},
    {"poord_set_contract_product", "vestrap", "bundle",
     "DA0534: the one product of the order's contract offered on a new row"},
    {"poord_set_fkeys", "", "value",
     "the keys of a line's first phase, not a hook"},
    {"poord_set_header_keys", "", "program",
     "the header keys of an existing order, put in place by vstr_poord at its start"},
    {"poord_set_instant_print", "vestrap", "bundle",
     "the print program's instant print of an order"},
    {"poord_set_line_entry", "", "program",
     "line entry of an order, put in place by vstr_poord at its start"},
    {"poord_set_mrp_text_entry", "vestrad vestrap vestras", "bundle",
     "planning notes of a purchase order line, kept in entry and shown in the enquiry"},
    {"poord_set_switch_hooks", "vestrap", "bundle",
     "DA0555 supplier authorisation: a supplier awaiting it is refused; the EC screen and record of the order; DA0269 commitments move with an order's company; DA0534 the contract field (F6) of the order header"},
    {"poprint_set_ec_hooks", "vestrad vestrap vestras", "bundle",
     "EC state and VAT registration on purchase orders"},
    {"porecp_set_backorders", "vestrap", "bundle",
     "works-order back orders of a product on F4 at goods receipt"},
    {"porecp_set_commitments", "vestrap", "bundle",
     "DA0269 commitments at receipt: what arrived comes off the line's commitment"},
    {"porecp_set_contract_check", "vestrap", "bundle",
     "DA0534 purchasing contracts at receipt: a suspended contract or contract line refused under POCONRECV"},
    {"porecp_set_contract_update", "vestrap", "bundle",
     "DA0534 purchasing contracts at receipt: a line received off its order moves its contract line"},
    {"porecp_set_debit_notes", "vestrap", "bundle",
     "supplier debit notes raised from the returns of a receipt"},
    {"porecp_set_despatch", "vestrap", "bundle",
     "despatch confirmation of a released back-to-back sales order"},
    {"porecp_set_location_split", "vestrap", "bundle",
     "DA0361 delivery location split of a receipt line"},
    {"porecp_set_return_note", "vestrap", "bundle",
     "the supplier return note of a receipt with returns"},
    {"porecp_set_stock_roll", "vestrad vestrap vestras", "bundle",
     "stock roll on F8 at goods receipt: the roll of the installed planning version"},
    {"poreq_set_po_flag", "vestrap", "bundle",
     "a requisition's lines deleted past its commitment point unmark its purchase order"},
    {"posched_set_date_lines_entry", "vestrap", "bundle",
     "the schedule lines of one blanket date on the date-line screen"},
    {"posched_set_header_browses", "vestrap", "bundle",
     "the location browse of the contract and schedule header, which lives with purchase order locations"},
    {"posched_set_line_services", "vestrap", "bundle",
     "contract and schedule lines of posched_entry, their copy and print offer, the date lines and schedule action of blanket schedules"},
    {"pr_set_code_parent", "", "seam",
     "the parent of a project expense code: the project code settings' by default"},
    {"pr_set_fields_join", "", "seam",
     "the join of an integration code's fields: each field its character by default"},
    {"prcost_set_pbom_post", "vestrad vestrap vestras", "bundle",
     "DA0552 stock-to-project transactions: the project bill-of-materials posting link of the works order"},
    {"py_payrolls_browse", "", "local",
     "the filter of one payroll browse, for that browse"},
    {"rb_set_attach_system", "vestrad", "bundle",
     "F4 of the system search browse enters a new system (\"enter_system_number\") and hands its number back; unregistered F4 is not offered"},
    {"rl_set_code_checks", "vestrad vestrap vestras", "bundle",
     "resource-ledger code use checks: the timesheets, integration details, resources, types and rate rows"},
    {"rule_line_set_field", "", "value",
     "a field of a rule line, not a hook"},
    {"section_set_services", "vestrad", "bundle",
     "DA0277 order sections of the allocation enquiry: the sections of the line's order, F5's move and F13's sections screen"},
    {"set_field_left", "", "local",
     "the field-left routine of the reads of one scope, given back at its end"},
    {"set_runlog_sink", "", "seam",
     "where run-log lines go: the day's run log by default; tests put their own"},
    {"ship_set_line_selected", "", "seam",
     "the lines a run selected: the order memos by default"},
    {"ship_set_pages_valid", "vestrad vestrap vestras", "bundle",
     "technical pages printed with despatch and ship notes: the page definition of the print settings"},
    {"sl_item_set_rates", "", "value",
     "the rates of a ledger item, not a hook"},
    {"sl_set_advance_journal", "vestrad vestrap vestras", "bundle",
     "DA0688 advance receipts allocated by the invoice posting: their cross references to the invoice"},
    {"sl_set_ec_sale_test", "vestrad vestrap vestras", "bundle",
     "EC sales list of an invoice: a VAT registration in another member state"},
    {"sl_set_fixed_assets", "vestrad vestrap vestras", "bundle",
     "DA0476 fixed assets in invoice posting: the templates of the posted invoices checked and carried out"},
    {"sl_set_jc_post", "vestrad vestrap vestras", "bundle",
     "SLJCPOST job costing: the invoice posting's job costs posted to the job-costing ledger"},
    {"sl_set_letter_check", "vestrad vestrap vestras", "bundle",
     "CM_INSTAL letters at posting: the customer's letter threshold and the invoice's terms"},
    {"sl_set_letter_due_amount", "vestrad vestrap vestras", "bundle",
     "letters' due amount in the credit check by the payment type's risk days"},
    {"sl_set_letter_post", "vestrad vestrap vestras", "bundle",
     "CM_INSTAL letters at posting: \"CP\" ledger items, or invoice letters after the item"},
    {"sl_set_letter_spool", "vestrad vestrap vestras", "bundle",
     "CM_INSTAL letters generated at sales-ledger posting: printed once the run is kept, dropped with it"},
    {"sl_set_project_post", "vestrad vestrap vestras", "bundle",
     "PR_INSTAL project postings of invoices: the project postings run"},
    {"sl_set_tax_numbers", "vestrad vestrap vestras", "bundle",
     "DA0460 sales-tax document numbers of a posted invoice from CELASTSTAX"},
    {"spall_set_allocated", "", "value",
     "the allocated quantities of a stock record, not a hook"},
    {"st_grn_set_receipt", "", "seam",
     "the receipt of a goods-in line: fifo_receipt by default; tests put their own"},
    {"st_resv_set_project_authority", "vestrad vestrap vestras", "bundle",
     "DA0555 project authority of the reservation browses: the user's project rights"},
    {"st_set_ec_services", "vestrad vestrap vestras", "bundle",
     "EC row of a stock item and its F13 screen"},
    {"st_set_models", "vestras", "bundle",
     "RB_INSTAL contract billing models: stock record maintenance checks and browses them"},
    {"st_set_nonstock", "vestras", "bundle",
     "DA0551 non-stock archive: a new non-stock product linked to an archive code"},
    {"st_set_reproduction", "", "seam",
     "reproduction of a stock record: the real one by default"},
    {"st_set_serial_search", "vestras", "bundle",
     "serial-tracked products and the serial browse of the product search (STSERENQ)"},
    {"st_set_techdesc", "", "seam",
     "technical description pages of a stock item: their screen by default"},
    {"st_set_usage_check", "vestrad vestrap vestras", "bundle",
     "BM_INSTAL, WS_INSTAL uses of a stock record: its bills, works order lines and route"},
    {"syskey_set_yes_no", "", "value",
     "a system key set to YES or NO, not a hook"},
    {"tax_set_saved_line_state", "vestrad vestrap vestras", "bundle",
     "line entry's keeper of the last tax texts"},
    {"tplan_detail_set_quantity", "", "value",
     "the quantity of a transport detail, not a hook"},
    {"tplan_export_set_col", "", "value",
     "a column of the transport export, not a hook"},
    {"tran_set_number_given", "", "seam",
     "the numbers GetTranNo gives out: nobody told by default"},
    {"trf_set_ec_services", "", "seam",
     "IS_INSTAL YES: the EC trade statistics of a stock transfer line and the erasure of its EC details: the EC trade statistics' own services by default; tests put their own in place"},
    {"trf_set_issue", "", "seam",
     "the stock issue of a transfer line: fifo_issue by default; tests put their own in place"},
    {"updlist_set_costs", "", "value",
     "the costs of an update-list entry, not a hook"},
    {"vatreg_set_allocations", "", "switched",
     "purchase cash allocations over which the VAT register spreads a payment",
     "unreached vatreg_apportion_payment"},
    {"wo_browse_set_legend", "", "value",
     "the legend of a works order browse, not a hook"},
    {"ws_set_handle", "", "value",
     "a handle of the works table set, not a hook"},
    {"ws_set_path", "", "value",
     "a path of the works table set, not a hook"},
    {"wswo_set_handles", "", "value",
     "the handles of works-order operations, not a hook"},
};

// These words tie three places together: the second column of hook_list, this array and the
// comparisons in register_bundle. A bundle added here without its branch there would register
// nothing, and each row naming it would be reported, apart from hooks already in place before
// main.
const char* const bundle_names[] = {"vestrap", "vestrad", "vestras"};

// Runs the start routine of one bundle in the calling process. What it registers stays for the
// rest of that process, so the test that compares bundles calls it in a forked child. A name that
// matches none of the three does nothing and gives no error.
void register_bundle(const std::string& bundle) {
    if (bundle == "vestrap") vestrap_hooks();
    if (bundle == "vestrad") vestrad_hooks();
    if (bundle == "vestras") vestras_hooks();
}

// Splits the column at its blanks and compares whole words, so a name that merely begins like
// another does not count. For "vestrad vestrap" and bundle "vestrap" the first word differs and
// the second answers true. An empty column gives no words, hence false for the rows that no bundle
// serves.
bool names_bundle(const hook_row& row, const std::string& bundle) {
    std::istringstream in(row.bundles);
    // The extraction itself is the loop condition: it skips runs of blanks and fails at the end of
    // the text, so the words need no counting and double blanks do no harm.
    for (std::string b; in >> b;)
        if (b == bundle) return true;
    return false;
}

// Handed to hook_sources with the VESTRA_HOME setting; what comes back is the code that the list
// test, the note test and unreached examine. A new top-level area of the code has to be named here
// if its routines are to be held to the list.
const std::vector<std::string> code_floors = {"platform", "records", "common",    "sales",   "stock",
                                               "purchasing", "ledgers", "planning", "contracts", "audit"};

// Loads the sources at the first call and keeps them, because several tests and each call of
// unreached go through the whole code. VESTRA_HOME must therefore be set before the first use; a
// later change of it is not seen here, while message_key_exists reads it afresh on each call.
const std::vector<hook_source>& code_sources() {
    // Being local to the function, the vector is filled on first use and not during the start of
    // the program, so code_floors is already constructed whenever a test gets here.
    static const std::vector<hook_source> sources = hook_sources(env_text("VESTRA_HOME"), code_floors);
    return sources;
}

// Finds the row by the text of its name and answers a pointer into hook_list, valid for the whole
// run and not to be freed. It stops at the first match, which is one reason why the list test
// refuses a name listed twice.
const hook_row* row_of(const std::string& name) {
    for (const hook_row& row : hook_list)
        if (name == row.hook) return &row;
    // A routine without a row is a normal answer and not an error here: callers must test the
    // pointer before they read a kind from it.
    return nullptr;
}

// The account finds a routine by what it does with a service, not by its
// name: kept at file scope, in a static of its own or a list of its unit,
// whatever the name; not when it only calls the service, hands it on or
// keeps it in the caller's object.
TEST(HookRoutines, ARoutineIsFoundByKeepingAService) {
    // The unit is text for the scanner and is not compiled. Its first three routines keep the
    // service: in a file-scope variable, in a static of their own, and in a file-scope vector. The
    // next three call it, pass it on or store it in an object of the caller, and must not be
    // found. The last two lines hold a setter inside a comment and one inside a string, which must
    // not be taken for code.
    const hook_source unit{"x/unit.cpp", R"(
namespace {
using step_fn = int (*)(int);
step_fn slot = nullptr;
std::vector<std::function<void()>> later;
struct browse { step_fn pick; };
}  // namespace
void mr_stock_roll_set_rolls(step_fn fn) { hook_note("mr_stock_roll_set_rolls", fn != nullptr); slot = fn; }
void st_grn_set_receipt(step_fn fn) {
    static step_fn mine = nullptr;
    mine = fn;
}
void queue_later(std::function<void()> work) { later.push_back(work); }
int run_once(step_fn fn) { return fn(1); }
void hand_on(step_fn fn) { mr_stock_roll_set_rolls(fn); }
void browse_pick(browse& b, step_fn fn) { b.pick = fn; }
// void commented_set_out(step_fn fn) { slot = fn; }
const char* text = "void quoted_set_out(step_fn fn) { slot = fn; }";
)"};
    // The scanner takes a list of sources, so the one unit is wrapped in braces. The same function
    // runs over the real code in the tests below; this case pins down what those tests rely on.
    const std::vector<hook_routine> found = hook_routines_find({unit});
    std::vector<std::string> names;
    for (const hook_routine& r : found) names.push_back(r.name);
    // Comparing whole vectors fixes the order of the unit as well as the names, and one routine
    // too many, such as hand_on or quoted_set_out, fails as surely as one too few.
    EXPECT_EQ(names, (std::vector<std::string>{"mr_stock_roll_set_rolls", "st_grn_set_receipt", "queue_later"}));
    // The check above lets the test run on after a failure, whereas the lines below index the
    // vector up to 2. This one stops the test before an element that is not there would be read.
    ASSERT_EQ(found.size(), 3u);
    // The first routine calls hook_note in its body, so it counts as noting itself, and the name
    // it passes is captured for comparison with its own.
    EXPECT_TRUE(found[0].notes);
    EXPECT_EQ(found[0].noted, "mr_stock_roll_set_rolls");
    // The second routine keeps its service without a hook_note call. It must still be found, since
    // the note test can report a silent routine only if the scanner hands it over.
    EXPECT_FALSE(found[1].notes);
    // queue_later adds to a vector instead of replacing one pointer; the scanner marks that
    // difference, so that a list of services is recognised as well as a single slot.
    EXPECT_TRUE(found[2].appends);
}

// A routine added to the code without its row here, or a row whose routine
// went, fails: the list stays the account of every hook. The routines are
// those that keep a service, whatever their names, and the setters the
// headers declare.
TEST(BundleHooks, TheListHoldsEveryRegistrationRoutineOfTheCode) {
    // With no sources at all, every row would be reported as gone from the code. Stopping here
    // gives the likely cause instead, with the setting that was used.
    ASSERT_FALSE(code_sources().empty()) << "VESTRA_HOME: " << env_text("VESTRA_HOME");
    // Two ways of finding routines are joined in one set. The setters that headers declare bring
    // in those that merely set a value; the scan brings in those that keep a service under a name
    // unlike a setter's, such as brfunc or onfinish. A routine found both ways counts once.
    std::set<std::string> declared = hook_setters_declared(code_sources());
    for (const hook_routine& r : hook_routines_find(code_sources())) declared.insert(r.name);
    std::set<std::string> listed;
    // The same seven words as in the comment of hook_row. A new kind has to be added here too, and
    // the tests that treat kinds differently need looking at: they single out local, value and
    // switched by name.
    const std::set<std::string> kinds = {"bundle", "static", "program", "switched", "seam", "local", "value"};
    for (const hook_row& row : hook_list) {
        // The insertion reports false when the name is already there, so this one statement both
        // collects the names and catches repeats. A repeated row would otherwise go unnoticed,
        // because the loops below look at a set.
        EXPECT_TRUE(listed.insert(row.hook).second) << row.hook << " is listed twice";
        EXPECT_EQ(kinds.count(row.kind), 1u) << row.hook << ": " << row.kind;
        // True for the two kinds that promise a hook in place in named bundles. Program rows are
        // left out although they are needed too: a program's own entry puts those in place, and a
        // bundle's start is not expected to have done so.
        const bool registered = !std::strcmp(row.kind, "bundle") || !std::strcmp(row.kind, "static");
        // Equality checks both directions at once. A bundle row with an empty column fails, as it
        // would never be demanded of anyone; a seam or value row that names a bundle fails as
        // well. For st_set_models, "vestras" with bundle gives true on both sides; for brfunc, an
        // empty column with local gives false on both.
        EXPECT_EQ(registered, *row.bundles != 0) << row.hook << ": the bundles go with bundle and static rows";
    }
    // This loop catches a routine added to the code without a row. The next one goes the other way
    // and catches a row whose routine was removed or renamed. Both are needed, since either set
    // may hold names the other lacks.
    for (const std::string& name : declared) EXPECT_EQ(listed.count(name), 1u) << name << " has no row";
    for (const std::string& name : listed) EXPECT_EQ(declared.count(name), 1u) << name << " is not in the code";
}

// Every routine that keeps a service notes itself in the registry under its
// own name, so that a bundle's start can be checked; and none of them is
// listed as a mere value.
TEST(BundleHooks, EveryRoutineThatKeepsAServiceNotesItself) {
    const std::vector<hook_routine> found = hook_routines_find(code_sources());
    // An empty result would let the loop below pass without having checked anything, so it ends
    // the test.
    ASSERT_FALSE(found.empty());
    for (const hook_routine& r : found) {
        // May be null for a routine that has no row yet. The list test reports that; here such a
        // routine is still examined, which is why both uses of the pointer below test it first.
        const hook_row* row = row_of(r.name);
        // Local services are excused from noting themselves, as their callers set them anew for
        // each use and a bundle's start says nothing about them. A routine without a row is not
        // excused, so a newly written one is held to the rule from the start.
        if (!row || std::strcmp(row->kind, "local") != 0) {
            // The note is what hook_given relies on: a routine that kept its service silently
            // would look unregistered in the test of the bundles, however correctly the bundle had
            // called it.
            EXPECT_TRUE(r.notes) << r.name << " (" << r.file << ") keeps " << r.kept << " without hook_note";
        }
        // The name is compared only when the scan could give one; a routine that notes itself but
        // yields an empty name is left alone here.
        if (r.notes && !r.noted.empty()) {
            // The part after a colon is cut off before comparing, so a note of the form
            // name:detail counts under the plain name. Without a colon, find answers npos and
            // substr keeps the whole text.
            EXPECT_EQ(r.noted.substr(0, r.noted.find(':')), r.name) << r.file << " notes another name";
        }
        // A value row claims that the routine keeps no service, while this loop runs over routines
        // found to keep one. Such a row has to be given another kind, and with it the duties of
        // that kind.
        if (row) {
            EXPECT_STRNE(row->kind, "value") << r.name << " keeps a service: it is a hook";
        }
    }
}

// True when a message file of data/messages holds key.
bool message_key_exists(const std::string& key) {
    // Built from the setting on each call, unlike the sources, which are kept. Answering for one
    // key reads the files line by line until it is found, which is acceptable for the few rows
    // that name a message.
    const std::filesystem::path dir = std::filesystem::path(env_text("VESTRA_HOME")) / "data" / "messages";
    // With an error code the iterator's constructor does not throw when the directory cannot be
    // opened: it becomes the end iterator, the loop does not run, and the answer is false. The
    // caller then reports the message as not there.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream in(e.path());
        // A key counts only at the very start of a line and with white space after it. Looking for
        // page_def must not find page_def_invalid, whose next character is an underscore. The
        // length is tested before that character is read, so a line holding the key alone does not
        // match. The cast is there because isspace is undefined for negative char values.
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
                std::isspace(static_cast<unsigned char>(line[key.size()])))
                return true;
    }
    return false;
}

// True when nothing of the code calls routine: its name followed by a
// bracket stands only in its declaration and its definition.
bool unreached(const std::string& routine) {
    // The word boundary keeps a longer name that ends in this one from matching, since letters,
    // digits and underscores all count as word characters. Blanks before the bracket are allowed.
    // The name goes into the pattern as it stands, so it must be a plain identifier without regex
    // signs.
    const std::regex call("\\b" + routine + "\\s*\\(");
    size_t uses = 0;
    for (const hook_source& s : code_sources()) {
        // The code is held in a named string because the regex iterators point into it; over a
        // temporary they would be left dangling while the matches are counted.
        const std::string code = hook_code_only(s.text);
        // A default-constructed iterator marks the end, so the distance is the number of matches
        // in this source. The total runs over all sources, as the declaration and the definition
        // usually stand in different ones.
        uses += std::distance(std::sregex_iterator(code.begin(), code.end(), call), std::sregex_iterator());
    }
    // Exactly two, not at most two. A third use is a call and makes the hook's default matter.
    // Fewer than two means the routine was removed, renamed or lost its declaration, and the row's
    // answer then no longer describes the code.
    return uses == 2;
}

// A hook that no bundle serves keeps a default that says what it does: a
// refusal in the clerk's words, the value its Part names, or a routine no
// program reaches. A new hook whose default silently skips work fails.
TEST(BundleHooks, AHookNoBundleServesRefusesOrAnswersWhatItsPartNames) {
    for (const hook_row& row : hook_list) {
        // Rows of other kinds take this branch and need no answer. Requiring theirs to be empty
        // keeps an answer from lingering when a switched hook is at last registered by a bundle
        // and its kind is changed.
        if (std::strcmp(row.kind, "switched") != 0) {
            EXPECT_STREQ(row.answer, "") << row.hook << ": only a switched row has an answer";
            continue;
        }
        const std::string answer = row.answer;
        // The first word tells which check applies. "unreached vatreg_apportion_payment" gives
        // "unreached" here and the routine's name as the rest. An empty answer gives an empty
        // word, which falls through to the last branch and fails there.
        const std::string how = answer.substr(0, answer.find(' '));
        // An answer of one word needs its own case: find gives npos, and npos + 1 wraps round to
        // 0, so substr would return the whole answer again and a bare "part" would seem to have a
        // value.
        const std::string rest = answer.find(' ') == std::string::npos ? "" : answer.substr(answer.find(' ') + 1);
        if (how == "refuses") {
            // Only the presence of the key in the message files is checked, not that the hook's
            // default really shows it. Renaming a message therefore means changing the row as
            // well.
            EXPECT_TRUE(message_key_exists(rest)) << row.hook << ": no message " << rest;
        } else if (how == "unreached") {
            // This fails as soon as some code begins to call the routine, which is the moment when
            // the unregistered hook would start to matter and needs a real service or another
            // answer.
            EXPECT_TRUE(unreached(rest)) << row.hook << ": " << rest << " is called";
        } else {
            // The last branch takes whatever is neither a refusal nor an unreached routine, so an
            // unknown first word or an empty answer is reported here with its text. For part, the
            // test asks just that some value follows; it does not run the hook.
            EXPECT_EQ(how, "part") << row.hook << ": its default says nothing (" << answer << ")";
            EXPECT_FALSE(rest.empty()) << row.hook;
        }
    }
}

// Each bundle's start registers every hook its programs need without a
// feature switch. Each bundle starts in a process of its own, as it does.
TEST(BundleHooks, EachBundleRegistersWhatItsProgramsNeed) {
    // The bundles must not share a process, since registrations stay in place once made. If
    // vestrad were started after vestrap in the same one, a hook that only vestrap had registered
    // would look given for vestrad too, and a forgotten registration would pass.
    for (const std::string bundle : bundle_names) {
        int fds[2];
        // The pipe has to exist before the fork so that both processes hold its ends: fds[0] for
        // reading, fds[1] for writing. It carries the result back, because what the child puts in
        // its own variables is not seen by the parent.
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        // A failed fork answers -1. Going on would mean waiting for a child that was never made,
        // so the test ends here.
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child only writes, so it gives up its copy of the reading end.
            close(fds[0]);
            // Nothing else has registered hooks in this child beyond what it inherited from the
            // start of the test program. That inheritance is wanted: static rows are expected to
            // be in place before main, without the bundle's routine doing anything for them.
            register_bundle(bundle);
            std::string missing;
            // Each row naming this bundle is asked for, whether bundle or static. Program, seam,
            // switched, local and value rows have an empty column and are passed over. The names
            // of the hooks not given are joined with blanks, so that one run reports all of them
            // instead of stopping at the first.
            for (const hook_row& row : hook_list)
                if (names_bundle(row, bundle) && !hook_given(row.hook)) missing += std::string(row.hook) + " ";
            (void)!write(fds[1], missing.data(), missing.size());
            // The child must not fall out of this block, or it would carry on with the loop and
            // the remaining tests as a second test program. _exit also skips exit handlers and the
            // flushing of output buffers copied from the parent, which would otherwise be printed
            // twice.
            _exit(0);
        }
        // Needed before the reading starts: a pipe reports its end only when no process holds the
        // writing end any more. With this copy left open, the loop below would wait for ever after
        // the child had gone.
        close(fds[1]);
        std::string missing;
        char buffer[512];
        // Reads until the end of the pipe (0) or an error (-1). Each piece is appended with its
        // length, as the buffer gets no terminating zero. A list of names longer than 512 bytes
        // simply takes more turns.
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) missing.append(buffer, n);
        close(fds[0]);
        int status = 0;
        // Comes after the reading, not before it. A child with more to write than the pipe can
        // hold would block in write until somebody read, and a parent already waiting for its end
        // would never do so.
        waitpid(pid, &status, 0);
        // Without this check a bundle whose start crashed would pass: the child would have written
        // nothing, and an empty list means that no hook was lacking. WEXITSTATUS has a meaning
        // only after WIFEXITED, hence the order.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bundle;
        // The comparison with an empty text makes the failure print the names themselves, which
        // are the routines to add to the bundle's start.
        EXPECT_EQ(missing, "") << bundle << " does not register these hooks";
    }
}

using namespace common_test;

// Initialised before main, like other objects at file scope, so it is there before any test runs.
// The label test below uses its root directory for the file that its child leaves behind.
TempCompanyEnvironment* const company = temp_company();

// Under project stock reservations the free stock that line entry shows
// for a line counts what is reserved for the line's own project, as the
// line's allocation does; the stock of another project stays held back.
TEST(BundleHooks, AProjectLineCountsItsProjectsReservedStockAsFree) {
    // The key and the project list belong to the state that the tests share, so both are set back
    // at the end of this test; the next one should not run with project reservations in force.
    set_key("PR_INSTAL", "YES");
    install_projects({"DA0558"});
    opdet_row line{};
    // Fourteen characters: the order number, then blanks, then the line number at the right. The
    // blanks are part of the key, so the row that names the project must repeat them exactly to
    // belong to the same line.
    field_set(line.line_key, "000042       1");
    field_set(line.warehouse, "01");
    field_set(line.product, "WIDGET");
    opdetpr_row project{};
    field_set(project.line_key, "000042       1");
    field_set(project.project, "PRJ1");
    put_row("op/opdetpr.m", project);
    // Two reservations of the same stock: 6 for PRJ1 and 3 for PRJ2. Both must be there, as with
    // PRJ1's alone a sum over all projects would give the same answer as a sum over the right one.
    for (const auto& [sequence, code, qty] :
         {std::tuple{"000001", "PRJ1", 6.0}, std::tuple{"000002", "PRJ2", 3.0}}) {
        stresrv_row r{};
        // The stock key is warehouse and product padded with blanks: eight characters and fourteen
        // blanks make 22, the same length that is copied into the base key of the totals row
        // below.
        const std::string key = std::string("01WIDGET").append(14, ' ');
        // Copies the full width of the field with its blanks and no terminator. The source string
        // has to be at least as long as the field, so a wider key means more padding above.
        std::memcpy(r.stock_key, key.data(), sizeof r.stock_key);
        field_set(r.queue_seq, sequence);
        field_set(r.project_code, code);
        r.res_qty = qty;
        put_row("st/stresrv.m", r);
    }
    // Ten in stock, nine of them reserved: six for the line's project.
    stock_row stock = stock_test::widget_record(stock_test::item("WIDGET").c_str(), 'N');
    // Small figures chosen so that each outcome differs: 10 - 9 = 1 when all reservations are held
    // back, and 1 + 6 = 7 when the line's own are counted. Counting every reservation would give
    // 10, and counting PRJ2's alone would give 4.
    stock.units = 10;
    put_row("st/stock.m", stock);
    stockrv_row held{};
    std::memcpy(held.base_key, stock_test::item("WIDGET").data(), 22);
    // The total over all projects, 6 + 3. It has to agree with the two reservation rows: the free
    // stock takes off this total, and the line's own share is then added back from the single
    // rows.
    held.proj_res_qty = 9;
    put_row("st/stockrv.m", held);
    // The hooks are registered inside the child, so they end with it and the tests that follow
    // still begin without vestrad's services. The tables written above are visible to the child,
    // since they are not in its memory alone.
    const child_result r = in_child([&] {
        see_projects();
        // Asked before the registration, in the same child and with the same rows, so the change
        // from 1 to 7 can come only from the hooks. Moving vestrad_hooks above this line would
        // make the check fail.
        EXPECT_EQ(oi_free_stock_message(line, stock, 1, 0, 0, nullptr, nullptr, nullptr), "Free stock 1 ")
            << "nothing registered yet";
        vestrad_hooks();
        // Just the reservation of PRJ1. An answer of 9 would mean that the project of the
        // reservation was not compared with the line's.
        EXPECT_DOUBLE_EQ(oi_project_reserved_qty(line), 6);
        // 10 in stock less 9 reserved, plus the 6 that are the line's own, makes 7. The 3 of PRJ2
        // stay held back.
        EXPECT_EQ(oi_free_stock_message(line, stock, 1, 0, 0, nullptr, nullptr, nullptr), "Free stock 7 ");
        opdet_row other = line;
        // The copy differs from the first line only in its key, for which there is no project row.
        // No project means no reserved stock of its own, although the product and warehouse have
        // reservations.
        field_set(other.line_key, "000042       2");
        EXPECT_DOUBLE_EQ(oi_project_reserved_qty(other), 0) << "a line of no project";
    });
    // A failed check inside the child is not recorded in this process; it shows here as a status
    // other than 0, and the transcript is added so that the cause can be read.
    EXPECT_EQ(r.status, 0) << r.transcript;
    install_projects({});
    set_key("PR_INSTAL", nullptr);
}

// Under DA0514 a free-of-charge line whose direct-entry issue comes to
// nothing goes to its quantity-only entry; a paying line issued nothing
// does not, and without vestrad's services nothing is shown.
TEST(BundleHooks, AFreeLineIssuedNothingGoesToItsQuantityEntry) {
    // The test depends on there being no stock and no link rows beyond its own. A receipt layer or
    // an order line left by another test could let the issue succeed or link the paying line.
    for (const char* t : {"st/stock.m", "st/stque.m", "op/opdet.m", "op/opmem.m", "op/opdeth.m"}) clear_table(t);
    set_key("STLIFOFIFO", "FIFO");
    set_key("STINSPECT", "NONE");
    set_key("STBATINFO", "NO");
    install_projects({"DA0514"});
    // No stock at all, so an issue of the product has nothing to take. That is the condition for
    // the free-of-charge step; with units in stock the line would be issued in the ordinary way.
    stock_row empty = stock_test::widget_record(stock_test::item("FREEI").c_str(), 'N', "0");
    empty.units = 0;
    put_row("st/stock.m", empty);
    // Line 1 of DI1 is the free line of line 9.
    opdeth_row link{};
    field_set(link.link_key, "DI1          1");
    field_set(link.line_key, "DI1          90001");
    put_row("op/opdeth.m", link);
    struct {
        const char* what;
        int line;
        bool registered;
        // Used twice: it decides whether the script holds an F9 for the entry to read, and whether
        // that key is expected in the transcript.
        bool asked;
    } cases[] = {{"a free line", 1, true, true}, {"a paying line", 2, true, false}, {"unregistered", 1, false, false}};
    for (const auto& c : cases) {
        // A fresh child for each case keeps the registration of one from reaching the next. This
        // matters most for the last case, which needs the hooks to be absent after two cases that
        // registered them.
        const child_result r = in_child(
            [&c] {
                if (c.registered) vestrad_hooks();
                stock_test::start(2);
                order_line_test::order_line_blocks pass("DI1", 0x1 | 0x4);
                field_set(pass.header.date_despatched, "01/03/26");
                pass.decimals.qty_dp = 0;
                pass.decimals.unit_qty_dp = 0;
                pass.decimals.value_dp = 2;
                pass.handles.stock = FileOpen(STOCK_FILE, 2);
                pass.handles.line = FileOpen(OPDET_FILE, 2);
                pass.context.stock_update = -1;
                pass.product.kind = 2;
                opdet_row line{};
                opdet_x x{};
                // Gives the line its key from the order and the line number of the case. The type,
                // warehouse, product and quantities are filled in afterwards and are the same in
                // all three cases.
                opdet_new_line(line, x, "DI1", c.line, "EA");
                field_set(line.line_type, "P");
                field_set(line.warehouse, "01");
                field_set(line.product, "FREEI");
                field_set(line.unit, "EA");
                // Three are asked for while nothing is in stock, so the issue comes to nothing.
                // Both quantities are set together because the line is entered in its stock unit,
                // EA.
                line.despatched_qty = line.sell_despatched_qty = 3;
                pass.work.last_line = 0;
                // The assignment copies the row, so it has to come after the fields are filled; a
                // later change to line would not reach the movement. The registered step reads the
                // line's key from this copy.
                pass.work.line = line;
                // The movement runs between the begin and the commit of one transaction, as the
                // test stands in for the program that would open it around a line.
                dbi_beginx();
                // The call under test. It reaches the quantity entry through the step kept by
                // oi_set_free_of_charge_step, and its result is not looked at: whether the entry
                // was shown is read from the transcript afterwards.
                oi_direct_entry_movement(pass.context, pass.work, pass.product);
                dbi_commitx();
            },
            c.asked ? "F9\n" : "");
        // The entry reads its key; where none is read the run ends with the
        // script's key unused.
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        // The key appears in the transcript when a screen has read it. Comparing with asked checks
        // both sides: the entry was shown where it is wanted, and no key was read in the other two
        // cases.
        EXPECT_EQ(r.transcript.find("KEY F9") != std::string::npos, c.asked) << c.what << r.transcript;
    }
    install_projects({});
}

// A product label printed with the notes carries the line's fields and
// the order's shipping fields once vestrad's services are in place: the
// line's warehouse and package, the customer's telephone.
TEST(BundleHooks, ALabelCarriesTheLineAndShippingFields) {
    clear_table("sl/slcust.m");
    slcust_row customer{};
    field_set(customer.customer, "CUST1");
    // The telephone is written by its byte position in the row, 190, as eight bytes without a
    // terminator; the rest of the row is zero from its initialisation. If the layout of slcust_row
    // changes, this offset must follow, or the last of the expected fields will not be found.
    std::memcpy(reinterpret_cast<char*>(&customer) + 190, "0123 456", 8);
    put_row("sl/slcust.m", customer);
    // The child cannot hand a string back through its own memory, so it writes what was spooled to
    // this file and the parent reads it. The path is captured and is the same for both runs; the
    // second overwrites the first.
    const std::string file = (company->root() / "label_spooled").string();
    // The same label is printed without and then with the hooks. The first run proves that the
    // three fields do not come from the label itself, which the second run alone could not show.
    for (const bool registered : {false, true}) {
        const child_result r = in_child([&] {
            if (registered) vestrad_hooks();
            int spool = 0, job = 0;
            // The calls hand back two numbers: spool is used to print and to close, job to find
            // the file afterwards. A failed ASSERT leaves just this lambda, so the parent has to
            // check the child's result as well.
            ASSERT_GT(spoolopn(9, "Despatch notes", &spool, &job), 0);
            ophead_row h{};
            field_set(h.order_number, "ORD778");
            // Ties the order to the customer row written above. The telephone is not on the order,
            // so it can reach the label only if this customer is read.
            field_set(h.customer, "CUST1");
            opdet_row line{};
            // Copies two characters without a terminator into the zeroed row. The expected text
            // "Warehouse 01" depends on them, as "Package BOX" does on the package code set below.
            std::memcpy(line.warehouse, "01", 2);
            field_set(line.product, "WIDGET");
            field_set(line.package_code, "BOX");
            const stock_row stock = stock_test::widget_record(stock_test::item("WIDGET").c_str(), 'N');
            EXPECT_EQ(label_print_note(&stock, nullptr, &h, &line, nullptr, nullptr, nullptr, 4, 0, "", "1", "EA",
                                       spool, 0, 1),
                      1);
            // Closed before the file is looked up and read, so that what the label printed is
            // complete in it.
            spoolcl(spool);
            spool_info info;
            ASSERT_TRUE(spool_find(spool_dir(), job, info));
            // The stream is a temporary and is closed at the end of this statement. The text is
            // therefore on disk before the child ends, whichever way it ends.
            std::ofstream(file) << slurp(spool_dir() + "/" + info.file);
        });
        // Has to stop the test rather than merely note a failure: if the second child broke off
        // early, the file would still hold the first run's label and the comparison below would
        // judge the wrong text.
        ASSERT_EQ(r.status, 0) << r.transcript;
        const std::string spooled = slurp(file);
        // One comparison serves both runs: each field must be absent when nothing is registered
        // and present when the services are. The whole spooled text is printed on failure, as a
        // changed caption looks the same as a field left out.
        for (const char* field : {"Warehouse 01", "Package BOX", "Tel 0123 456"})
            EXPECT_EQ(spooled.find(field) != std::string::npos, registered) << field << "\n" << spooled;
    }
}

// The print settings of a despatch-note or ship-note run take the technical
// pages to print with the notes, checked as their print checks them: a list
// of pages and ranges passes, anything else is refused and asked again.
TEST(BundleHooks, ThePrintSettingsTakeAListOfTechnicalPages) {
    set_key("ST_INSTAL", "YES");
    const child_result r = in_child(
        [] {
            // One run of the prompt with empty buffers of its own, so the second call starts
            // without the pages entered in the first. It answers the key that ended the prompt and
            // the page list.
            const auto settings = [] {
                // The sizes include the terminating zero: page takes a list of up to 30
                // characters.
                char company[9] = "", page[31] = "", product[2] = "", consignment[2] = "";
                bool address_labels = false;
                double shipform = -1;
                const int key = ship_pagedef_prompt(1, "NO", company, page, product, consignment, &address_labels,
                                                    &shipform, 4);
                // The list is copied into a string because the buffers end with the lambda; a
                // pointer to page would be left dangling.
                return std::pair{key, std::string(page)};
            };
            // Must come before the first prompt, since the check of the page list is itself a
            // hook: ship_set_pages_valid, which the list above expects from all three bundles.
            // vestrad stands here for any of them.
            vestrad_hooks();
            // Takes the first two lines of the script: the text 1,3-5, a single page and a range,
            // then F9. It is accepted at once, and the key comes back as 9.
            EXPECT_EQ(settings(), (std::pair{9, std::string("1,3-5")}));
            // One call uses up the remaining five lines. 2,b is refused after its F9, ENTER closes
            // the pop-up, and the field is asked again; 7 and F9 then end it. Had 2,b been
            // accepted, the call would have returned that text instead.
            EXPECT_EQ(settings(), (std::pair{9, std::string("7")})) << "after 2,b was refused";
        },
        "=1,3-5\nF9\n=2,b\nF9\nENTER\n=7\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The first and the last place of the pop-up are the same, so it was shown no more than once
    // and the good lists raised none. With no pop-up at all both searches answer npos and are
    // equal too, which is why the next check is needed.
    EXPECT_EQ(r.transcript.find("POPUP page_def_invalid"), r.transcript.rfind("POPUP page_def_invalid")) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP page_def_invalid"), std::string::npos) << r.transcript;
    set_key("ST_INSTAL", nullptr);
}

}  // namespace
