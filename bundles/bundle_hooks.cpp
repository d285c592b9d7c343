// The hooks of the three bundles (see bundle_hooks.h).
#include "bundles/bundle_hooks.h"

#include "bundles/commitment_hooks.h"
#include "bundles/contract_hooks.h"
#include "bundles/despatch_note_services.h"
#include "bundles/ec_trade_hooks.h"
#include "bundles/original_order_hooks.h"
#include "bundles/planning_hooks.h"

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/contracts/billing/browses.h"
#include "common/contracts/billing/covered_equipment.h"
#include "common/contracts/billing/main_component.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/contracts/billing/validators.h"
#include "common/orders/invoice_lock/invoice_lock.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_stock/line_work.h"
#include "common/projects/project_authority/project_authority.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/labels/labels.h"
#include "common/screens/startup/startup.h"
#include "common/orders/direct_entry_stock/direct_entry_stock.h"
#include "common/stock/rolling_backorders/rolling_backorders.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "common/works_orders/stock_usage/stock_usage.h"
#include "common/works_orders/wo_browse/wo_browse.h"
#include "purchasing/debit_notes/debit_notes.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "purchasing/location_split/location_split.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/print_run/print_run.h"
#include "purchasing/return_notes/return_note.h"
#include "sales/bundle_lines/bundle_despatch.h"
#include "sales/charges/charge_doc_lines.h"
#include "sales/charges/enquiry_discounts.h"
#include "sales/charges/order_charge_call.h"
#include "sales/configurations/config_order_lines.h"
#include "sales/configurations/configuration_maint.h"
#include "sales/charges/ship_note_charges.h"
#include "sales/bundle_lines/bundle_lines.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch/despatch_discounts.h"
#include "sales/despatch/despatch_equipment.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_contracts/contract_services.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/invoice_run/invoice_letters.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/despatch/despatch_lines.h"
#include "sales/despatch_groups/despatch_group_orders.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/document_print/engine_lines.h"
#include "sales/document_print/serial_ranges.h"
#include "sales/direct_entry/direct_entry.h"
#include "sales/discount_schemes/discount_schemes.h"
#include "sales/free_lines/free_lines.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_run/invoice_run_program.h"
#include "sales/line_details/line_details.h"
#include "sales/line_details/line_ec.h"
#include "sales/line_save/line_save.h"
#include "sales/line_price/line_price.h"
#include "sales/line_product/line_product.h"
#include "sales/line_screen/line_browse.h"
#include "sales/line_screen/line_screen.h"
#include "sales/line_templates/line_templates.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "sales/order_lots/lot_maintenance.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "sales/picking/picking_internal.h"
#include "sales/transport_lines/transport_hooks.h"
#include "stock/goods_in/goods_in.h"
#include "stock/nonstock_archive/nonstock_archive.h"
#include "stock/product_search/product_search.h"
#include "stock/serial_enquiry/serial_enquiry.h"
#include "stock/stock_maint/stock_maint.h"

namespace {

// The despatch and ship notes print serial numbers that follow one another
// under the serial mask as ranges.
void serial_ranges() {
    opdprint_set_serial_follows([](const char* first, const char* next) {
        return op_serial_is_successor(first, next) != 0;
    });
}

}  // namespace

// The invoicing lock writes no run-log lines here, and the despatch and
// ship notes its programs print carry no size by colour grids. Purchase
// order entry prints an order at once through the print program, asks
// whether a supplier is authorised, and takes its on-order changes from
// goods receipt, which shows a product's works-order back orders and hands
// a released back-to-back sales order to despatch confirmation, and the
// returns of a receipt to the supplier return note and debit notes; under
// DA0361 it splits a receipt over the order line's delivery locations.
void vestrap_hooks() {
    bundle_common_hooks();
    planning_hooks();
    st_set_usage_check(wo_stock_usage);
    opdent_set_bundle_despatch(bundle_despatch);
    invlock_set_logging(false);
    opdprint_set_grids(false);
    serial_ranges();
    opdprint_set_cg_ops(cg_ship_note_ops());
    poord_set_instant_print(poprint_instant);
    poline_set_onorder_update(porecp_entry_onorder_update);
    porecp_set_backorders([](const char* stock_key, const char* application) {
        st_rolling_backorder_show(stock_key, "%.2f", application, "po");
    });
    porecp_set_despatch([](const char* mode, const char* order) { return opdent_run(mode, order); });
    // The despatch it hands on keeps only the asset templates of what went.
    opdent_set_asset_templates(opdent_asset_templates_trim);
    // Despatched models become contract-billing systems.
    opdent_set_equipment(opdent_build_equipment_systems);
    ascii_set_equipment_kind(opdent_line_equipment_kind);
    porecp_set_return_note([](const char* transaction, const char*) { poret_print_note(transaction); });
    porecp_set_debit_notes([](const char* transaction, const char* due_date) { podeb_generate(transaction, due_date); });
    porecp_set_location_split([](char type, const podet_row& line, const char* receipt_key, double qty,
                                 const char* unit_cost, int decimals, bool automatic) {
        return poxloc_split(type, line, receipt_key, qty, unit_cost, decimals, automatic) ? 1 : 0;
    });
    original_order_despatch_hooks();
    // Under DA0555 an order goes only to a supplier no longer awaiting
    // authorisation; with EC trade the order's EC data screen and record
    // follow it; the other switched paths keep their defaults.
    poord_switch_hooks switches;
    switches.supplier_authorised = [](const char*, const char* supplier) { return supp_user_authorised(supplier); };
    ec_trade_po_switches(switches);
    // Commitments: a committed order changes company with its commitments.
    commitment_po_switches(switches);
    // Purchasing contracts: the contract field of the order header.
    contract_po_switches(switches);
    poord_set_switch_hooks(switches);
    ec_trade_hooks();
    // Commitments: order lines commit, amend and reverse as they are saved.
    commitment_hooks();
    // Purchasing contracts: order lines and receipts book against their
    // contract lines.
    contract_hooks();
}

// The invoice documents of vestrad fall due by the customer's credit
// category and, with bills of exchange, by their payment terms.
void vestrad_hooks() {
    bundle_common_hooks();
    planning_hooks();
    st_set_usage_check(wo_stock_usage);
    ec_trade_hooks();
    // Line entry saves a bundle line with its components, and the transport
    // plan of a line with it.
    static const opdet_save_services save = [] {
        opdet_save_services s{};
        s.bundle_explode = bundle_explode;
        s.bundle_process = bundle_process;
        s.original_order = original_order_line_record;
        s.original_order_filed = original_order_records_filed;
        s.transport_demand = tplan_save_demand;
        s.transport_update = tplan_save_update;
        s.ec_trade_record = opdet_ec_trade_record;
        s.free_of_charge = opdsc_line_free_quantity;
        s.main_components = opdet_main_components_service;
        return s;
    }();
    opdet_set_save_services(&save);
    // Contract details of order lines under contract billing.
    opdet_set_contract_check(opdet_contract_check_service);
    // A configuration code on an order or invoice line is exploded into
    // its lines; the product field's browse offers the configurations.
    opdet_set_config_exists(config_exists);
    opdet_set_configuration_step(1, config_header_lock);
    opdet_set_configuration_step(2, config_quantity);
    opdet_set_configuration_step(3, config_component_check);
    opdet_set_configuration_step(4, config_explode);
    opdet_set_config_browse(config_browse);
    // Despatch confirmation despatches a bundle with its components, and
    // its mode "B" confirms a list of orders or a transport load.
    opdent_set_bundle_despatch(bundle_despatch);
    opdent_set_bulk(opdent_bulk);
    serial_ranges();
    // The ship notes take the order's discount charges from the repository.
    opdprint_set_cg_ops(cg_ship_note_ops());
    // A split back order has its discounts recalculated by the charge engine;
    // the sections of the notes print the order's discount charges.
    opback_set_charge_calculation(cg_order_charge_calculation);
    // A dropped remainder rescales the order's discount entries.
    opdent_set_order_discounts(opdent_rescale_order_discounts);
    dl_set_charge_print(cg_doc_note_section);
    // The document hands its VAT analysis to the letters of the invoice run.
    static const invp_document_services document = [] {
        invp_document_services s = *invp_document_services_built();
        s.letters_vat = invp_letters_vat;
        // A contract credit note terminates its component and, for the main
        // one, hands the main role to the component its line names.
        s.component_read_locked = [](invoice_run_context&, const char* component, const char* system,
                                     std::string& message) {
            char code[4] = {};
            if (RBReadComponentLocked(component, system, code) == -1) return 0;
            message = *RBComponentFailureKey() ? fmsg(RBComponentFailureKey(), RBComponentFailureComponent())
                                               : std::string(code);
            return 1;
        };
        s.component_live = [](invoice_run_context& ctx, const char* component, std::string& message) {
            char code[4] = {};
            const opdet_x& x = ctx.order_line_x;
            const std::string system(rtrim(field_text(x.cn_system_number, sizeof x.cn_system_number)));
            if (RBCheckComponentLive(component, system.c_str(), code) == -1) return 0;
            message = *RBComponentFailureKey() ? fmsg(RBComponentFailureKey(), RBComponentFailureComponent())
                                               : std::string(code);
            return 1;
        };
        return s;
    }();
    invp_document_set_services(&document);
    // F4 of the system search of contract billing enters a new system.
    rb_set_attach_system(RBEnterNewSystemNumber);
    // The invoice run's prescan counts an order line once per asset
    // template it links (DA0476).
    opinv_set_line_templates(fa_line_template_count);
    // Invoices paid by bills of exchange print their letter terms and the
    // customer's bank.
    invp_set_letter_ops(invp_letter_ops_built());
    // Order-line lots (DA0740): despatch confirmation's F13 and line test,
    // the lots on the notes and the enquiry's print, their erase with the
    // line.
    lot_services_register();
    despatch_note_lots();
    // The despatch-group variant of the picking list takes the despatch
    // orders of its group.
    oppick_set_group_orders(dg_pick_group_orders);
    // Order sections (DA0277) and original orders (DA0282) for order and
    // line entry, the prints, picking, despatch and the enquiries.
    original_order_hooks();
    // Transport planning (DA0746 and DA0820): order entry's planning level,
    // requirements and details, line entry's requirements and F13 menu, the
    // plan update and demand records of saved and deleted lines, and the
    // transport details on despatch and ship notes.
    tplan_services_register();
    // The line details offer the line's EC trade data beside its transport
    // requirements (F14).
    static const opdet_details_services details = [] {
        opdet_details_services s = *tplan_details_services();
        s.ec_take_row = opdet_ec_take_row;
        s.ec_abandon = opdet_ec_abandon;
        s.ec_details = opdet_ec_details;
        s.contract_fields = opdet_contract_fields_declare;
        s.contract_accepted = opdet_contract_accepted_service;
        s.contract_browse = opdet_contract_browse_service;
        s.contract_next_number = opdet_contract_next_number_service;
        return s;
    }();
    opdet_set_details_services(&details);
    oi_set_erase_step(OI_STEP_EC_ROW, opdet_ec_erase_step);
    // Discount schemes price a line through the charge engine (DA0514), and
    // a direct document's discounts follow its customer's schemes.
    opdet_set_discount_schemes(opdsc_apply_schemes);
    opdet_set_foc_qty_screen(opdsc_foc_qty_screen);
    // Product labels printed with the notes carry the line's and the
    // order's shipping fields, as the notes do.
    label_set_line_fields(op_label_line_fields);
    label_set_ship_fields(op_label_ship_fields);
    // A free-of-charge line whose direct-entry issue came to nothing goes
    // to its quantity-only entry, where the clerk settles what it gives.
    oi_set_free_of_charge_step([](order_entry_context& context, line_entry_work& work, product_work& product) {
        char key[15];
        std::snprintf(key, sizeof key, "%.14s", work.line.line_key);
        return opdeth_exists(key) ? opdsc_foc_qty_screen(context, work, product) : 0;
    });
    static const dord_charge_services direct_charges{opdsc_direct_filter_customer, opdsc_direct_recalc};
    dord_set_charge_services(&direct_charges);
    // A deleted line under DA0514 with DA0864 takes its discount-scheme rows.
    oi_set_erase_step(OI_STEP_DISCOUNTS, opdsc_erase_line_discounts);
    // Asset templates (DA0476): a line accepted settles its templates, a
    // new line abandoned or a line erased takes them with it, a changed
    // line brings them up to date; a dropped remainder at despatch keeps
    // only those of what went.
    opdet_line_templates_register();
    opdent_set_asset_templates(opdent_asset_templates_trim);
    // Despatched models become contract-billing systems.
    opdent_set_equipment(opdent_build_equipment_systems);
    ascii_set_equipment_kind(opdent_line_equipment_kind);
    // The order enquiry's later services: the section text and original
    // quantity of a line, and F13's transport menu.
    static const openq_later_services enquiry = [] {
        openq_later_services s{};
        original_order_enquiry(s);
        s.transport_menu = tplan_enquiry_menu;
        // The order's discount charges shared out over its lines.
        cg_enquiry_discount_services(s);
        return s;
    }();
    openq_set_later_services(&enquiry);
}

void vestras_hooks() {
    bundle_common_hooks();
    planning_hooks();
    st_set_usage_check(wo_stock_usage);
    ec_trade_hooks();
    // The product search offers the serial browse (STSERENQ) and filters
    // serial-tracked products through the serial enquiry's services.
    st_set_serial_search(st_is_serialised, sn_serial_browse);
    // DA0551: stock record maintenance and reproduction link new non-stock
    // products to the archive codes.
    st_set_nonstock(st_ns_archived_key, st_ns_link_key);
    // Goods in's production receipts find their works order by the works
    // order browse.
    grn_set_works_order_browse(wo_browse_for_receipt);
    // Contract billing (RB_INSTAL): stock record maintenance checks and
    // browses the model of a product among the contract-billing models.
    st_set_models([](const char* model, int flags) { return RBCheckModel(model, (flags & 2) ? RB_BLANK_OK : 0u); },
                  [](char* model) { return RBModelBrowse(model, 0); });
}
