// The line details step: the main form of a product or service line,
// where the quantities and the other fields of the line are typed, with
// its browse and sub-screen keys and the checks F9 runs before the line
// moves on to pricing.
#include "sales/line_details/line_details.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_totals/line_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/prices/discount_display.h"
#include "common/orders/browses/common_browses.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/unit_entry/unit_entry.h"
#include "common/stock/units/units.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_contracts/line_contracts.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "sales/line_screen/line_browse.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"

namespace {

// The registered services are kept as plain pointers, null until set. They are not owned or
// copied, so a registered structure must outlive its use here, and a null one simply switches its
// fields and keys off.
const opdet_section_services* section_services = nullptr;
const opdet_template_services* template_services = nullptr;
const opdet_details_services* details_services = nullptr;
// While these are null, F4 and F8 tell the clerk that the enquiry is unavailable.
trial_kit_enquiry_fn trial_kit_enquiry = nullptr;
mr_stock_roll_select_fn mr_stock_roll_select = nullptr;

// True also means that details_services and transport_line_entry are set, so code behind
// planning_fields can call that routine without a test. The other transport routines are still
// tested where they are called.
bool transport_offered() { return details_services && details_services->transport_line_entry; }
// Covers ec_details alone: ec_take_row and ec_abandon may be null even when this is true, so their
// callers test them.
bool ec_offered() { return details_services && details_services->ec_details && ec_trade_in_use(); }
bool contracts_offered() { return details_services && details_services->contract_fields && using_rb(); }

constexpr int VAT_FILE = 3;  // cevat.m

// Compares quantities with a tolerance of 1e-8, because typed and stored decimals need not have
// the same binary value. 5 and 5.000000001 count as equal, 5 and 5.0001 differ.
bool differs(double a, double b) { return (a + 5e-11) - b > 1e-8 || (b + 5e-11) - a > 1e-8; }

// Gives a trimmed copy, which stays good after the field is overwritten; browse_field relies on
// this when it compares the VAT code before and after the browse.
std::string text(const char* field, size_t width) { return std::string(trim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sign is tested before the bit: a negative kind such as -1 has every bit set and would
// otherwise pass for a product.
bool product_kind(const product_work& product) { return product.kind > 0 && (product.kind & LINE_KIND_PRODUCT); }

// The numbers the fields of the form were bound to in this read (0: the
// field is not on the form for this line).
struct details_fields {
    // The form name outlives each declaration, while the numbers below start again from zero.
    const char* form = "details";
    int count = 0;
    int quantity = 0;      // the first quantity field
    int all_quantity = 0;  // the allocation (or the one quantity field)
    int long_desc = 0;
    int description = 0;
    int number_in_pack = 0;
    int dwo_make = 0;
    int tran[3] = {};
    int unit = 0;
    int partial_release = 0;
    int geocode = 0;
    int product_tax = 0;
    int vat = 0;
    int excise = 0;
    int use_code = 0;
    int order_type = 0;
    int planning = 0;
    int labels = 0;
    int label_type = 0;
    int ship_date = 0;
    int supplier = 0;
    int package = 0;
    int update_stock = 0;
    int return_code = 0;
    int section = 0;
    int contract_first = 0;  // the contract fields, first to last
    // With first 0 and last -1 the range is empty, so no field number falls into it until the
    // contract service has bound fields.
    int contract_last = -1;
};

// What the step keeps for the read of its fields.
struct details_state {
    // The state lives for one call of the step. Its text buffers are bound to fields of the form,
    // so they must stay in place between declaring the fields and reading them.
    order_entry_context& context;
    line_entry_work& work;
    product_work& product;
    bool component = false;     // a bundle component
    bool alt_unit_answer = false;
    bool bom_installed = false;  // BM_INSTAL: the trial kit is offered
    bool direct_delivery = false;  // header 511 'y' or 'c'
    bool order_entry = false;
    bool sections = false;      // order sections offered (a service registered)
    bool derived = false;       // the order is derived from an original order
    char section[11] = {};
    char number_in_pack[16] = {};
    // The flag as it stood on entry. F9 compares it with the typed one to tell a line newly
    // planned for transport from one planned before.
    char planning_loaded = ' ';
    // The order type on entry; settle_templates drops the templates of an existing line when the
    // type has changed since.
    char order_type_loaded[12] = {};
    char previous_vat[4] = {};
    details_fields f;

    details_state(order_entry_context& c, line_entry_work& w, product_work& p) : context(c), work(w), product(p) {}
};

bool legal_papers() { return using_legal_paper_doc() != 0; }
bool india() { return using_legal_paper_india() != 0; }

char planning_state(const order_entry_context& context) {
    // Without a header extension the answer is a blank, which is neither '0' nor '1' and so turns
    // the planning fields and their keys off.
    return context.header_x ? context.header_x->planning_status[0] : ' ';
}

bool fixed_asset_fields(const details_state& s) {
    // fixed_assets is set on each entry to the step, so this may be asked only after that. Credits
    // do not show the order type unless using_da0263 is on.
    return (line_run().fixed_assets && !(s.context.mode & OPMODE_CREDIT)) || using_da0263();
}

bool planning_fields(const details_state& s) {
    // Only '0' and '1' show the flag, and only '1' also opens the transport entry of F9 and the
    // menu of F13. Since transport_offered is part of the condition, details_services is not null
    // wherever this holds.
    const char state = planning_state(s.context);
    return using_da0746_da0820() && transport_offered() && s.order_entry && product_kind(s.product) &&
           (state == '0' || state == '1');
}

bool labels_fields(const details_state& s) {
    return (s.context.mode & (OPMODE_INVOICE | OPMODE_SALES_ORDER | OPMODE_STANDARD)) && product_kind(s.product);
}

bool orders(const details_state& s) { return (s.context.mode & (OPMODE_SALES_ORDER | OPMODE_STANDARD)) != 0; }

bool stock_queue(const order_entry_context& context) {
    return context.settings && (context.settings->lifo_fifo == 'L' || context.settings->lifo_fifo == 'F');
}

// Binds the next field, or only shows the value when show_only is set;
// the number it was bound to, 0 when only shown.
int bind(details_state& s, const char* name, char* value, size_t width, const char* format, bool show_only = false) {
    // A value that is only shown takes no number, so the fields after it move up by one. The
    // numbers therefore depend on the order of the calls and on the switches, and must be taken
    // from s.f, not written out. The value is bound by reference and has to outlive the read.
    if (show_only) {
        putfield(s.f.form, name, trim(field_text(value, width)));
        return 0;
    }
    usefield(++s.f.count, name, 0, field_ref(value, width), format);
    return s.f.count;
}

void put_message(const details_state& s, const char* field, const char* key) { putfield(s.f.form, field, fmsg(key)); }

// Declares the fields of the form for the line in the order of the form.
void declare_fields(details_state& s) {
    order_entry_context& context = s.context;
    line_entry_work& work = s.work;
    opdet_row& line = work.line;
    opdet_x& x = work.line_x;
    details_fields& f = s.f;
    // Each turn of the loop binds the fields again from number 1, so numbers of the last turn must
    // not survive for a field that is gone. Only the form name is carried over.
    const details_fields keep = f;
    f = details_fields{};
    f.form = keep.form;

    const int before = f.count;
    // The call raises f.count by the fields it binds. Two fields give quantity 1 and allocation 2;
    // a single field gives 1 for both; none leaves both 0. Later code compares the two numbers to
    // learn which layout is on the form.
    opdet_qty_fields(f.count, context, work, 0, context.mode, s.product.kind);
    if (f.count > before) {
        f.quantity = before + 1;
        f.all_quantity = f.count >= before + 2 ? before + 2 : before + 1;
    }
    f.long_desc = bind(s, "long_desc", line.long_description, 41, "S40");
    f.description = bind(s, "description", line.description, 21, "S20");
    if (legal_papers()) {
        put_message(s, "icms_a_b_msg", "icms_a_b_msg");
        putfield(f.form, "icms_a_code", text(work.line_legal.icms_tax_op));
        put_message(s, "no_in_package_msg", "no_in_package_msg");
        // The field is bound to a text buffer filled once before the loop, so what the clerk typed
        // is still there when the form is declared again.
        if (line.line_type[0] == 'P') f.number_in_pack = bind(s, "no_in_package", s.number_in_pack, 16, "N15");
    } else if (india() && product_kind(s.product)) {
        put_message(s, "no_in_package_msg", "no_in_package_msg");
        f.number_in_pack = bind(s, "no_in_package", s.number_in_pack, 16, "N15");
    }
    const char delivery = lower(context.header->back_to_back[0]);
    // Orders with delivery 'y' or 'c' get the "-S1" format. The field still takes a number, and
    // the main loop puts the flag back to N after each read.
    f.dwo_make = bind(s, "dwo_make", line.works_order_flag, 2, delivery == 'y' || delivery == 'c' ? "-S1" : "S1",
                      false);
    f.tran[0] = bind(s, "tran_code1", line.tran_code1, 11, "S10");
    f.tran[1] = bind(s, "tran_code2", line.tran_code2, 11, "S10");
    f.tran[2] = bind(s, "tran_code3", line.tran_code3, 11, "S10");
    // The unit of a bundle component is shown but not bound, except on a line of type B.
    f.unit = bind(s, "unit", line.unit, 7, "S6", s.component && line.line_type[0] != 'B');
    if (using_op_partrel() && s.order_entry) {
        put_message(s, "partial_rel_prompt", "partial_rel_prompt");
        const bool enterable = context.header_x && upper(context.header_x->partial_release[0]) == 'Y' &&
                               !s.component && !using_da0683();
        // When the flag cannot be typed, the header's value replaces the line's on each
        // declaration, so the line follows the header. With no header extension the line's own
        // value is shown.
        if (!enterable && context.header_x) field_set(x.partial_release, text(context.header_x->partial_release));
        f.partial_release = bind(s, "partial_rel_flag", x.partial_release, 2, "S1", !enterable);
    }
    if (using_da0263()) {
        put_message(s, "geocode_msg", "geocode_msg");
        put_message(s, "in_city_msg", "in_city_msg");
        putfield(f.form, "in_city_ind", text(x.ship_from_ici));
        // Only one of the two branches binds a tax field, so at most one of f.product_tax and
        // f.vat is set; accept_checks relies on this to name the field to go back to. Both are
        // shown only, unless vat_amendable is -1.
        f.geocode = bind(s, "geocode", x.ship_from, 12, "S10", context.vat_amendable != -1);
        f.product_tax = bind(s, "product_tax_ind", x.product_tax_ind, 11, "S10", context.vat_amendable != -1);
    } else {
        putfield(f.form, "svat_code", text(line.second_vat_code));
        f.vat = bind(s, "vat_code", line.vat_code, 4, "S3", context.vat_amendable != -1);
    }
    if (india()) {
        f.excise = bind(s, "excise_code", x.excise_code, 4, "S3");
        f.use_code = bind(s, "use_code", x.use_code, 11, "S10");
    }
    if (using_da0690()) {
        put_message(s, "surcharge_perc_pr", "surcharge_perc_pr");
        put_message(s, "surcharge_prompt", "surcharge_prompt");
        put_message(s, "assessable_value_pr", "assessable_value_pr");
        putfield(f.form, "surcharge_perc", encnum(x.surcharge_perc, 2), "surcharge", encnum(x.surcharge, 2),
                 "assessable_value", encnum(x.assessable_value, 2));
    }
    if (fixed_asset_fields(s)) {
        put_message(s, "order_type_p", "order_type_p");
        f.order_type = bind(s, "order_type", x.order_type, 12, "S10");
    }
    if (planning_fields(s)) {
        put_message(s, "tplan_prompt", "tplan_prompt");
        // Only a flag whose first byte is zero is preset to Y. A flag holding blanks is left alone
        // here, and field_checks turns it into N.
        if (x.planning_required[0] == 0) field_set(x.planning_required, "Y");
        f.planning = bind(s, "tplan_flag", x.planning_required, 2, "Y1");
    }
    if (labels_fields(s)) {
        f.labels = bind(s, "no_of_labels", line.no_of_labels, 6, "N5");
        if (stock_queue(context)) f.label_type = bind(s, "label_type", line.label_type, 2, "U1");
    }
    if (orders(s) && product_kind(s.product) && syskey_yes("OPSHIPDATE", "00")) {
        put_message(s, "crsd_msg", "crsd_msg");
        // The date of a component, or of an order in planning state '0', gets the "-D8" format.
        const bool show_only = s.component || planning_state(context) == '0';
        f.ship_date = bind(s, "crsd", line.ship_date, 10, show_only ? "-D8" : "D8");
        // The supplier stands inside the ship date condition, so it needs OPSHIPDATE as well as
        // delivery 'c'.
        if (delivery == 'c') {
            put_message(s, "supplier_msg", "supplier_msg");
            f.supplier = bind(s, "supplier_code", line.supplier_code, 10, s.component ? "-S8" : "S8");
        }
    }
    f.package = bind(s, "package", line.package_code, 4, "S3");
    if (contracts_offered()) {
        // The service raises f.count itself, and the range is taken from the difference. With 12
        // fields before and three bound, it runs from 13 to 15; with none bound it is 13 to 12,
        // which is empty.
        const int before_contract = f.count;
        details_services->contract_fields(context, work, f.count);
        f.contract_first = before_contract + 1;
        f.contract_last = f.count;
    }
    const bool stock_update_mode = (context.mode & (OPMODE_CREDIT_STOCK | OPMODE_INVOICE_STOCK)) != 0;
    if ((using_project("DA0611", 0) || using_da0263()) && stock_update_mode && product_kind(s.product)) {
        put_message(s, "update_stock_msg", "update_stock_msg");
        f.update_stock = bind(s, "update_stock", x.update_stk, 2, "S1");
        // The return code belongs to credits only; an invoice that updates stock shows the update
        // flag alone.
        if (context.mode & OPMODE_CREDIT) {
            put_message(s, "cust_rtn_code_msg", "cust_rtn_code_msg");
            putfield(f.form, "cust_rtn_code_desc", narr_code_desc("070", text(x.return_reason).c_str()));
            f.return_code = bind(s, "cust_rtn_code", x.return_reason, 11, "S3");
        }
    }
    if (s.sections) f.section = bind(s, "section", s.section, 11, "S10", s.component);
    // The price prompts are held back when the line is entered by cost under using_da0432. The
    // step skips the discount breaks on the same condition, so the two have to stay in agreement.
    if (!(using_da0432() && work.cost_option == 'Y')) {
        put_message(s, "list_price_prompt", "list_price_prompt");
        put_message(s, "discount_prompt", "discount_prompt");
        put_message(s, "discprice_prompt", "discprice_prompt");
        put_message(s, "nett_value_prompt", "nett_value_prompt");
    }
}

void show_legend(details_state& s) {
    // Has to run after declare_fields, because the number of quantity fields is taken from it.
    // Screens opened from a key put up their own legend, so their callers run this again
    // afterwards.
    line_details_legend_inputs in;
    in.mode = s.context.mode;
    in.stock_item_flags = s.product.kind;
    in.stock_installed = s.context.stock_installed && *s.context.stock_installed == -1;
    in.units_switch = s.context.selling_units;
    in.multi_unit = s.alt_unit_answer;
    in.bom_installed = s.bom_installed;
    // The legend is told whether the two enquiries are registered, besides whether their
    // conditions hold.
    in.trial_kit = trial_kit_enquiry != nullptr;
    in.stock_roll = mr_stock_roll_select != nullptr;
    in.alt_units = s.work.alt_unit != 0;
    in.unit_line = s.work.unit_screen != 0;
    in.pick_new_line = s.work.pick_new_line;
    in.unit_details_fields = s.f.all_quantity > s.f.quantity ? 2 : 1;
    in.transport_status = planning_state(s.context);
    in.ec_trade = ec_offered();
    // F6 and the contract browses of F2 belong to lines that are, or may
    // become, contract lines of an order.
    const char flag = s.work.line_x.contracted[0];
    in.contract_allowed = contracts_offered() && s.order_entry &&
                          (flag == 'E' || flag == 'C' || flag == 'S' || opdet_contract_current().entry_switch);
    oi_line_fkey_legend(in);
}

// A new line takes its key before a service files rows under it: the
// order's last line number plus one.
void new_line_key(const order_entry_context& context, line_entry_work& work) {
    char key[OPDET_KEY_SIZE] = {};
    if (order_line_key(key, text(context.header->order_number).c_str(), work.last_line + 1) != 0) return;
    // The copy leaves the last byte of the row's field alone. The key is kept twice, in the row
    // and in work.line_key, and both must agree.
    std::memcpy(work.line.line_key, key, sizeof work.line.line_key - 1);
    field_set(work.line_key, key);
}

// The name of the field the read ended on, for the browse of F2.
int field_role(const details_fields& f, int field, const int details_fields::*role) {
    // A field that is not on the form has number 0, so a field of 0 must be ruled out first;
    // otherwise it would match every absent field.
    return field != 0 && f.*role == field;
}

void browse_narrative(const char* type, char* code, size_t width, const char* form, const char* description_field) {
    char chosen[11] = {};
    char description[61] = {};
    // The browse starts from the code already typed. When nothing is chosen, the code and its
    // description stay as they were.
    field_set(chosen, text(code, width));
    if (!narr_code_browse(type, chosen, description)) return;
    field_set(code, width, rtrim(chosen));
    if (description_field) putfield(form, description_field, rtrim(description));
}

// F2 on the field the read ended on.
void browse_field(details_state& s, int field) {
    order_entry_context& context = s.context;
    opdet_row& line = s.work.line;
    opdet_x& x = s.work.line_x;
    const details_fields& f = s.f;
    // The three analysis codes share one prompt, which is told the numbers of the first two fields
    // and the field the read ended on.
    for (int i = 0; i < 3; ++i) {
        if (field != 0 && f.tran[i] == field) {
            oi_tran_code_prompt(nullptr, &line, f.tran[0], f.tran[1], field, context.tran_code_checks[0],
                                context.tran_code_keys);
            return;
        }
    }
    if (field_role(f, field, &details_fields::package)) {
        browse_narrative("019", line.package_code, sizeof line.package_code, f.form, "package_desc");
    } else if (field_role(f, field, &details_fields::unit)) {
        // Units can be browsed only where stock is installed and selling units are in use; a null
        // stock_installed counts as not installed.
        if (!(context.stock_installed && *context.stock_installed == -1) || context.selling_units == 0) {
            fpopmsg("details_no_browse");
            return;
        }
        char unit[7] = {};
        // The browse works on a copy, so leaving it with any key but 9 keeps the line's unit. A
        // chosen unit is put through the line's unit check at once.
        field_set(unit, text(line.unit));
        unit_browse(unit, nullptr);
        if (gotkey != 9) return;
        field_set(line.unit, unit);
        opdet_check_line_unit(context, s.work, s.product, 1);
    } else if (field_role(f, field, &details_fields::order_type)) {
        browse_narrative("064", x.order_type, sizeof x.order_type, f.form, nullptr);
    } else if (field_role(f, field, &details_fields::product_tax)) {
        browse_narrative("005", x.product_tax_ind, sizeof x.product_tax_ind, f.form, nullptr);
    } else if (field_role(f, field, &details_fields::vat)) {
        cevat_row row{};
        const int handle = FileOpen(VAT_FILE, 1);
        if (handle < 0 || vat_rate_browse(handle, &row, "", "", using_da0370() ? "R " : "") != 1) return;
        const std::string before = text(line.vat_code);
        field_set(line.vat_code, text(row.vat_code));
        // The second VAT code depends on the first, so it is looked up again only if the browse
        // changed the first. When the new code has no pair, the second code, amount and rate are
        // cleared together; a leftover amount would still belong to the old code.
        if (text(line.vat_code) != before && (syskey_yes("OPSUPPVAT", "00") || using_da0483())) {
            char entered[4] = {};
            char second[4] = {};
            field_set(entered, text(line.vat_code));
            if (vat_code_pair(entered, second, using_da0370() ? "R " : "")) {
                field_set(line.vat_code, entered);
                field_set(line.second_vat_code, second);
            } else {
                field_set(line.second_vat_code, "");
                line.second_vat_amount = 0;
                line.second_vat_rate = 0;
            }
            putfield(f.form, "svat_code", text(line.second_vat_code));
        }
    } else if (field >= f.contract_first && field <= f.contract_last && details_services->contract_browse) {
        details_services->contract_browse(context, s.work, field);
    } else if (field_role(f, field, &details_fields::return_code)) {
        browse_narrative("070", x.return_reason, sizeof x.return_reason, f.form, "cust_rtn_desc");
    } else if (field_role(f, field, &details_fields::section) && section_services &&
               section_services->section_browse) {
        // The services answer -1 for yes. A section that was chosen but turns out not to exist is
        // blanked, so it cannot stay on the line.
        if (section_services->section_browse(context, s.section) == -1 && section_services->section_exists &&
            section_services->section_exists(context, s.section) != -1)
            s.section[0] = 0;
        show_legend(s);
    } else {
        fpopmsg("details_no_browse");
    }
}

// The section checks of F9 (order sections offered). The field to go
// back to, 0 when they pass.
int section_checks(details_state& s) {
    // Called only when s.sections is set, which guarantees that the services are registered. The
    // single routines may still be null, and a check whose routine is missing is passed over.
    const opdet_section_services& sv = *section_services;
    order_entry_context& context = s.context;
    const std::string section = text(s.section);
    const bool differs_recorded = sv.section_differs && sv.section_differs(context, s.work, s.section) == -1;
    // A line of a derived order keeps the section recorded for it.
    if (s.derived && differs_recorded) {
        fpopmsg("os_no_change");
        return s.f.section;
    }
    // On a derived order with a section, the quantity may stay or go to zero, unless OPSECTSPLT
    // allows splitting. With 10 recorded, 10 and 0 pass, while 6 is refused, and so is 12.
    if (!section.empty() && s.derived && !syskey_yes("OPSECTSPLT", "00") && s.f.all_quantity) {
        // The quantity is judged by the text just typed. With one quantity field that is qty_text,
        // with two the allocation's text.
        const char* typed = s.f.all_quantity == s.f.quantity ? s.work.qty_text : s.work.alloc_text;
        const double quantity = numval(trim(typed));
        if (differs(quantity, s.work.image.ordered_qty) && differs(quantity, 0)) {
            fpopmsg("os_no_reduction");
            return s.f.all_quantity;
        }
    }
    char holder[11] = {};
    if (differs_recorded && sv.section_despatched &&
        sv.section_despatched(context, s.work, s.section, holder) == -1) {
        fpopmsg("os_no_change_desp", rtrim(holder));
        return s.f.section;
    }
    if (!section.empty() && sv.section_exists && sv.section_exists(context, s.section) != -1) {
        // An unknown section opens the sections screen instead of a message. The field is returned
        // even if the section exists afterwards, so the clerk presses F9 again and the checks run
        // from the start.
        opdet_sections_screen(context, s.section);
        return s.f.section;
    }
    return 0;
}

// The checks of F9 after the line checks. The field to go back to, 0
// when they pass.
int field_checks(details_state& s) {
    // The checks also settle values on the row: flags are put in capitals, blanks get their
    // defaults and the pack number is stored. A refused field that is not on the form sends the
    // clerk to field 1, since 0 would mean accepted.
    order_entry_context& context = s.context;
    opdet_row& line = s.work.line;
    opdet_x& x = s.work.line_x;
    if (legal_papers()) {
        // Text without digits reads as 0 and is refused. Lines of other types count as one in a
        // pack. The number is stored before it is tested, so a refused one stands in the work row
        // until the next F9.
        const long typed = line.line_type[0] == 'P' ? std::atol(s.number_in_pack) : 1;
        s.work.line_legal.pack_size = static_cast<int32_t>(typed);
        if (typed < 1) {
            fpopmsg("no_in_pack_err");
            return s.f.number_in_pack ? s.f.number_in_pack : 1;
        }
    }
    if (s.sections && !text(s.section).empty() && section_services->section_fits &&
        section_services->section_fits(context, s.section) != -1) {
        fpopmsg("os_bad_section");
        return s.f.section;
    }
    if (india()) {
        const long typed = product_kind(s.product) ? std::atol(s.number_in_pack) : 0;
        // The stored number has three digits.
        if (typed > 999) {
            fpopmsg("no_in_pack_too_big", 999);
            return s.f.number_in_pack ? s.f.number_in_pack : 1;
        }
        // Nothing typed, 0 or a negative number is stored as 1 here and not refused; 999 is the
        // largest accepted. Lines that are not products also get 1.
        std::snprintf(x.number_in_pack, sizeof x.number_in_pack, "%d", static_cast<int>(typed > 0 ? typed : 1));
    }
    if (using_op_partrel() && s.order_entry) {
        x.partial_release[0] = upper(x.partial_release[0]);
        const char flag = x.partial_release[0];
        // D is accepted only with using_da0683, which has its own message. The flag is checked
        // even when it was taken from the header and cannot be typed.
        if (flag != 'Y' && flag != 'N' && !(flag == 'D' && using_da0683())) {
            fpopmsg(using_da0683() ? "bad_part_rel_flag2" : "bad_part_rel_flag");
            return s.f.partial_release ? s.f.partial_release : 1;
        }
    }
    // A blank order type passes; only a typed one has to be a known code.
    if (fixed_asset_fields(s) && !text(x.order_type).empty() && !narr_code_check("064", text(x.order_type).c_str(), 0, 0)) {
        fpopmsg("invalid_ordertype");
        return s.f.order_type ? s.f.order_type : 1;
    }
    if (using_da0263() && !text(x.product_tax_ind).empty() &&
        !narr_code_check("005", text(x.product_tax_ind).c_str(), 1, 0))
        return s.f.product_tax ? s.f.product_tax : 1;
    if (planning_fields(s)) {
        // A blank flag means not planned, and its status goes back to "0" whatever it was. With Y
        // or N, only an empty status is filled, so a line already under way keeps its own.
        if (text(x.planning_required).empty()) {
            field_set(x.planning_required, "N");
            field_set(x.planning_status, "0");
        }
        x.planning_required[0] = upper(x.planning_required[0]);
        if (text(x.planning_required) != "Y" && text(x.planning_required) != "N") {
            fpopmsg("invalid_planreq");
            return s.f.planning ? s.f.planning : 1;
        }
        if (text(x.planning_status).empty()) field_set(x.planning_status, "0");
    }
    return 0;
}

// F9: the checks in their order. 0 accepted, else the field to read from.
int accept_checks(details_state& s) {
    // The first refusal ends the checks, so the clerk is told one fault at a time. Section checks
    // come first, then the common line checks, then field_checks.
    if (s.sections) {
        const int field = section_checks(s);
        if (field) return field;
    }
    // The line checks answer with the number of the field to return to, and 0 means accepted. A
    // field missing from the form is therefore given as 1: with 0, its refusal would pass for
    // acceptance.
    opdet_check_fields fields;
    // Where the product tax indicator replaces the VAT code, a VAT refusal leads to that field
    // instead.
    fields.vat_code = s.f.vat ? s.f.vat : (s.f.product_tax ? s.f.product_tax : 1);
    for (int i = 0; i < 3; ++i) fields.analysis[i] = s.f.tran[i] ? s.f.tran[i] : 1;
    fields.units = s.f.unit ? s.f.unit : 1;
    fields.labels = s.f.labels ? s.f.labels : 1;
    fields.supplier = s.f.supplier ? s.f.supplier : 1;
    fields.package = s.f.package ? s.f.package : 1;
    fields.label_number = s.f.label_type ? s.f.label_type : fields.labels;
    // The first member tells whether the field is on the form in this read, the second where a
    // refusal sends the clerk.
    opdet_field_choice excise_use{s.f.excise ? 1 : 0, s.f.excise ? s.f.excise : 1, 0};
    opdet_field_choice stock_update{s.f.update_stock ? 1 : 0, s.f.update_stock ? s.f.update_stock : 1, 0};
    const int refused = opdet_line_checks(s.context, s.work, s.product, nullptr, fields, s.previous_vat, &excise_use,
                                          &stock_update);
    if (refused) return refused;
    return field_checks(s);
}

// The product's template setting: 'Y' templates always, 'V' on request,
// blank for none.
char asset_code_of(const product_work& product) {
    const char code = product.stock_ext.fa_integration[0];
    // Any other setting becomes a blank, so callers have just 'Y', 'V' and none to deal with.
    return code == 'Y' || code == 'V' ? code : ' ';
}

// F4 and F8 act on product lines of order entry where stock is
// controlled; elsewhere the keys are ignored.
bool stock_enquiries_offered(const details_state& s) {
    return s.order_entry && product_kind(s.product) && s.context.stock_installed &&
           *s.context.stock_installed == -1;
}

const char* enquiry_application(const details_state& s) {
    return (s.context.mode & OPMODE_PICK_CONFIRM) ? "pick_confirmation" : "order_entry";
}

// F4: the trial kit of the product for the typed quantity, once the unit
// and the quantities of the line have settled. Leaves product.field on
// the field a refused check names.
void trial_kit_key(details_state& s) {
    // Both checks run before the enquiry is tried, so a bad unit or quantity is dealt with first,
    // even where no enquiry is registered.
    if (!opdet_check_line_unit(s.context, s.work, s.product, 0)) return;
    if (!opdet_check_order_qty(s.context, s.work, s.product)) return;
    if (!trial_kit_enquiry) {
        fpopmsg("trial_kit_unavailable");
        return;
    }
    char stock_key[LINE_STOCK_KEY_SIZE];
    // Warehouse and product are padded and cut to fixed widths of 2 and 20, so the product starts
    // at the same place in each key: warehouse "1" and product "P1" give "1 P1" and 18 blanks. The
    // cut also stops each field from running into the next.
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", s.work.line.warehouse, s.work.line.product);
    trial_kit_enquiry("op", enquiry_application(s), stock_key, text(s.work.qty_text).c_str());
    show_legend(s);
}

// F8: the stock roll of the product.
void stock_roll_key(details_state& s) {
    if (!mr_stock_roll_select) {
        fpopmsg("stock_roll_unavailable");
        return;
    }
    char stock_key[LINE_STOCK_KEY_SIZE];
    // The key is built just as for F4, but no unit or quantity check comes first, because the
    // quantity is not passed on.
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", s.work.line.warehouse, s.work.line.product);
    mr_stock_roll_select("op", enquiry_application(s), stock_key);
    show_legend(s);
}

// The asset templates of a line accepted with F9. The step's answer.
int settle_templates(details_state& s, int answer) {
    opdet_x& x = s.work.line_x;
    const int mode = s.context.mode;
    const bool fixed_assets = line_run().fixed_assets && !(mode & OPMODE_CREDIT);
    const char asset_code = fixed_assets ? asset_code_of(s.product) : ' ';
    // The step ends here after F1 as well as F9. Neither this deletion nor the branch for standard
    // orders and quotations looks at the answer; only settling the templates requires STEP_NEXT. A
    // new line is passed over, as it has no earlier type to compare.
    if (fixed_assets && s.work.read_row != 0 && text(s.order_type_loaded) != text(x.order_type) && template_services &&
        template_services->delete_line)
        template_services->delete_line(s.context, s.work);
    // Standard orders and quotations only note the product's setting and mark the templates as not
    // attached; nothing is settled for them.
    if (mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) {
        x.fa_integration[0] = asset_code;
        field_set(x.templates_attached, "N");
        return answer;
    }
    // A credit, an answer other than STEP_NEXT or a blank order type leaves the answer as it is.
    if (!fixed_assets || answer != STEP_NEXT || text(x.order_type).empty()) return answer;
    if (asset_code != 'Y' && asset_code != 'V') return answer;
    if (!template_services || !template_services->settle) {
        // Without the template service the templates the product asks for
        // cannot be settled: the clerk learns it and stays on the form.
        fpopmsg("fa_templates_unavailable");
        return STEP_SAME;
    }
    // The templates are filed under the line's key: a new line takes it
    // now.
    if (s.work.read_row == 0) new_line_key(s.context, s.work);
    // When the service does not settle the templates, STEP_SAME is returned, so the line does not
    // move on.
    return template_services->settle(s.context, s.work, s.product, asset_code) ? answer : STEP_SAME;
}

}  // namespace

void opdet_set_section_services(const opdet_section_services* services) {
    hook_note("opdet_set_section_services", services != nullptr);
    // Only the pointer is kept. Null withdraws the service, and lines read after that have no
    // section field.
    section_services = services;
}
const opdet_section_services* opdet_section_services_in_use() { return section_services; }

void opdet_sections_screen(order_entry_context& context, const char* section) {
    if (!section_services || !section_services->sections_screen) return;
    // Both paths below run the same call. The lambda refers to the arguments of this function, so
    // it must not be kept beyond it.
    const auto screen = [&] { section_services->sections_screen(context, section); };
    // Inside an open transaction whose writes are not being held back, the screen is run through
    // opdet_apart_from_pass, away from the pass of line entry. If that fails, the clerk is told
    // the order number and the error code.
    if (dbi_intrans() && !dbi_idle_holds_writes()) {
        if (!opdet_apart_from_pass(context, screen))
            fpopmsg("header_not_saved", text(context.header->order_number), errcode);
        return;
    }
    screen();
}
void opdet_set_template_services(const opdet_template_services* services) {
    hook_note("opdet_set_template_services", services != nullptr);
    template_services = services;
}
const opdet_template_services* opdet_template_services_in_use() { return template_services; }
void opdet_set_details_services(const opdet_details_services* services) {
    hook_note("opdet_set_details_services", services != nullptr);
    details_services = services;
}
void opdet_set_stock_enquiries(trial_kit_enquiry_fn trial_kit, mr_stock_roll_select_fn stock_roll) {
    // The two routines are replaced together, so registering one and passing null for the other
    // withdraws the other.
    hook_note("opdet_set_stock_enquiries", trial_kit != nullptr || stock_roll != nullptr);
    trial_kit_enquiry = trial_kit;
    mr_stock_roll_select = stock_roll;
}

// Answers STEP_NEXT after an accepted F9, STEP_BACK_2 after F1, and STEP_SAME when the templates
// could not be settled. product.field carries the field to start from into the step and the last
// or refused field out of it.
int opdet_line_details(order_entry_context& context, line_entry_work& work, product_work& product) {
    details_state s{context, work, product};
    opdet_row& line = work.line;
    opdet_x& x = work.line_x;
    const int mode = context.mode;
    s.order_entry = (mode & OPMODE_ORDER_ENTRY) != 0;
    s.component = !text(line.bundle_link).empty();
    s.alt_unit_answer = syskey_yes("OPALTUNIT", "00") != 0;
    s.bom_installed = syskey_yes("BM_INSTAL", "00") != 0;
    // Set again for each line, ahead of the first declaration, because fixed_asset_fields and
    // settle_templates both read it.
    line_run().fixed_assets = using_da0476() ? -1 : 0;
    // The values on entry are copied now: the read writes straight into the row, so they could not
    // be had afterwards.
    field_set(s.order_type_loaded, text(x.order_type));
    s.planning_loaded = x.planning_required[0];
    work.list_price_changed = 0;
    work.net_price_changed = 0;
    field_set(s.previous_vat, text(line.vat_code));
    s.f.form = lp_details_form(context, work);
    const char delivery = lower(context.header->back_to_back[0]);
    s.direct_delivery = delivery == 'y' || delivery == 'c';
    // Both the switch of the context and the service are needed. Everything guarded by s.sections
    // uses section_services without testing it again.
    s.sections = context.order_sections && section_services != nullptr;
    if (s.sections) {
        s.derived = section_services->derived_order &&
                    section_services->derived_order(text(context.header->order_number).c_str()) == -1;
        // Fills the buffer the section field is bound to. Without it, an existing line would come
        // up with a blank section.
        if (section_services->line_section) section_services->line_section(context, work, s.section);
    }
    if (mode & OPMODE_DIRECT) field_set(line.works_order_flag, "N");
    // The number is turned into text once, outside the loop; doing it on each turn would overwrite
    // what the clerk has typed.
    if (legal_papers())
        std::snprintf(s.number_in_pack, sizeof s.number_in_pack, "%d", work.line_legal.pack_size);
    else if (india())
        std::snprintf(s.number_in_pack, sizeof s.number_in_pack, "%d", std::atoi(text(x.number_in_pack).c_str()));

    // The discount breaks of the line's price beside the form.
    if (!using_project("DA0514", 0) && !(using_da0432() && work.cost_option == 'Y')) {
        // Order entry looks up the breaks with the ordered quantities, the other modes with the
        // despatched ones.
        const bool entry = s.order_entry;
        // The second value is read at a byte offset into the row, not by name, so the offset has
        // to follow if fields before it are moved or resized.
        show_discounts(line.bundle_qty, field_double(reinterpret_cast<const char*>(&line) + 459),
                       entry ? line.sell_ordered_qty : line.sell_despatched_qty,
                       entry ? line.ordered_qty : line.despatched_qty, line.sell_list_price);
    }
    // The form stands open with its prompts once the price step ran; a
    // line reaching it first opens it here.
    if (std::strcmp(_useform, s.f.form) != 0) {
        // Drawing the prompts can change product.field. A field asked for by an earlier step is
        // put back: if it was 3, the read starts at 3. With none asked for, the field the prompts
        // left stands.
        const int field = product.field;
        opdet_details_prompts(context, work, product);
        if (field > 0) product.field = field;
    } else {
        // The form is already open, so only the values of the line are put on it again.
        oi_line_work shown = lp_line_work(context, work, product);
        oi_show_line_details(shown, s.f.form, product.stock, product_kind(product) ? 1 : 0, 0, 0);
    }
    // Only an existing line whose stock key has changed since it was read hands its row over, and
    // comment lines are left out. It happens before the first read, so the clerk already sees the
    // result.
    if (ec_offered() && details_services->ec_take_row && work.read_row != 0 &&
        work.image.line_type[0] != 'C' && opdet_stock_key_changed(work))
        details_services->ec_take_row(context, work);
    openform(s.f.form);
    // An invoiced order with original-order records no longer changes here.
    const bool frozen = !(mode & OPMODE_QUOTATION) && context.original_orders &&
                        context.header->status[0] >= '7';
    int answer = STEP_SAME;
    // Field numbers start at 1, and a start of 0 or less means that no field was asked for.
    if (product.field < 1) product.field = 1;
    bool legend_shown = false;
    while (answer == STEP_SAME) {
        useform(s.f.form);
        // Declared again on each turn, since a browse or check may have changed values on the row
        // or which fields are open. The read that follows uses these fresh numbers.
        declare_fields(s);
        // The legend counts the quantity fields, known once declared.
        if (!legend_shown) {
            show_legend(s);
            legend_shown = true;
        }
        get(product.field);
        // Copied at once, because fieldnum is a global of the screen and the browses and pop-ups
        // below read fields of their own.
        const int field = fieldnum;
        // The flag may have been typed over in the read, so it is put back before a key is acted
        // on.
        if (s.direct_delivery) field_set(line.works_order_flag, "N");
        if (fnkey == 1) {
            // F1 is handled before the frozen test, so an order that can no longer be changed can
            // still be left. The last argument tells the service whether the line is new or a
            // comment.
            answer = STEP_BACK_2;
            if (ec_offered() && details_services->ec_abandon)
                details_services->ec_abandon(context, work, work.read_row == 0 || product.kind == LINE_KIND_COMMENT);
            break;
        }
        // On a frozen order the other keys, F9 included, only bring the clerk back to the same
        // field.
        if (frozen) {
            product.field = field > 0 ? field : 1;
            continue;
        }
        product.field = field > 0 ? field : 1;
        switch (fnkey) {
        case 2:
            browse_field(s, field);
            break;
        case 3:
        case 10:
            if (!s.sections || s.component) break;
            // F3 first lets the service choose the next section; F10 shows the one typed. With the
            // section still blank, no screen opens.
            if (fnkey == 3 && section_services->next_section) section_services->next_section(context, s.section);
            if (!text(s.section).empty()) opdet_sections_screen(context, s.section);
            show_legend(s);
            break;
        case 7: {
            // For sales orders and pick confirmation, the unit entry needs an allocation field
            // apart from the quantity; with one field the key does nothing.
            if ((mode & (OPMODE_SALES_ORDER | OPMODE_PICK_CONFIRM)) && s.f.all_quantity == s.f.quantity) break;
            oi_line_work units = lp_line_work(context, work, product);
            if (!oi_line_units(units)) break;
            double quantity = numval(trim(field_text(work.qty_text)));
            // A product with serial numbers is counted in whole units, so its stock quantity takes
            // no decimals.
            const int stock_dp = line.serial_indicator[0] == 'Y' ? 0 : context.decimals->qty_dp;
            const int sell_dp = context.decimals->unit_qty_dp;
            if (context.selling_units < 0 && work.alt_unit) {
                sell_units_entry(product.stock, &quantity, stock_dp);
                // The unit entry sets fnkey anew, and only its F9 takes the quantity over. The
                // switch has already chosen its case, so the new key does not lead to another one.
                if (fnkey == 9) field_set(work.qty_text, encnum(quantity, stock_dp));
            } else if (context.selling_units > 0 && (using_da0326() || work.unit_screen)) {
                if (!using_da0326()) {
                    // The line array has a legend of the same key: the units
                    // screen's text is in its own section.
                    const app_context_scope texts("op", "op_mult_units", 10);
                    fkeys(fmsg("f1_f8_f9"));
                }
                const char* typed =
                    using_da0326()
                        ? alt_units_entry(product.stock, &quantity, line.unit, line.unit_factor, line.unit_operator,
                                          stock_dp, sell_dp, 0)
                        : mult_units_entry(product.stock, &quantity, line.unit, line.unit_factor, line.unit_operator,
                                           stock_dp, sell_dp, 0);
                // The quantity is taken over only on F9 and only if the entry gave a text back;
                // otherwise the typed quantity stays.
                if (fnkey == 9 && typed) field_set(work.qty_text, trim(typed));
            }
            show_legend(s);
            break;
        }
        case 9: {
            const int back = accept_checks(s);
            if (back) {
                product.field = back;
                break;
            }
            // Told only after all checks have passed, so the service does not act on a line that
            // is still refused.
            if (contracts_offered() && details_services->contract_accepted)
                details_services->contract_accepted(context, work);
            // A line newly planned for transport states its requirements.
            if (planning_fields(s) && upper(x.planning_required[0]) == 'Y' && planning_state(context) == '1' &&
                (work.read_row == 0 || s.planning_loaded != 'Y')) {
                // The requirements are filed under the line's key, which a new line does not have
                // yet.
                if (work.read_row == 0) new_line_key(context, work);
                // If the requirements are not completed, the clerk stays on the form.
                // planning_loaded is unchanged, so the next F9 asks for them again.
                if (!details_services->transport_line_entry(context, work)) {
                    product.field = 1;
                    break;
                }
            }
            // The section the clerk gave the line goes with it to the save.
            if (s.sections) std::snprintf(work.section, sizeof work.section, "%s", text(s.section).c_str());
            answer = STEP_NEXT;
            break;
        }
        case 4:
            // The trial kit needs BM_INSTAL besides the conditions it shares with the stock roll.
            if (stock_enquiries_offered(s) && s.bom_installed) trial_kit_key(s);
            break;
        case 8:
            if (stock_enquiries_offered(s)) stock_roll_key(s);
            break;
        case 6:
            if (contracts_offered() && details_services->contract_next_number)
                details_services->contract_next_number(context, work);
            break;
        case 13:
            if (planning_fields(s) && planning_state(context) == '1' && upper(x.planning_required[0]) == 'Y' &&
                details_services->transport_menu) {
                // As with F9, a new line needs its key before rows can be filed under it from the
                // menu.
                if (work.read_row == 0) new_line_key(context, work);
                details_services->transport_menu(context, work);
                show_legend(s);
            }
            break;
        case 14:
            // A line picked as new (-1) has no EC details to open.
            if (ec_offered() && !(work.pick_new_line == -1)) {
                if (work.read_row == 0) new_line_key(context, work);
                details_services->ec_details(context, work, product);
                show_legend(s);
            }
            break;
        case 11:
        case 12:
            // Both keys work on lines that are not products. F11 takes the ship-to values from the
            // header extension and does nothing to the row without one; F12 works from the line's
            // own fields. The result is shown in either case.
            if (!using_da0263() || product_kind(product)) break;
            if (fnkey == 11 && context.header_x)
                opdet_ship_to_default(x, *context.header_x);
            else if (fnkey == 12)
                opdet_address_tax_codes(x);
            putfield(s.f.form, "geocode", text(x.ship_from), "in_city_ind", text(x.ship_from_ici));
            break;
        default:
            break;
        }
    }
    // F13 or a refused F9 may already have filed transport rows under the key of a new line. When
    // the clerk leaves with F1 that line is not kept, so its rows are dropped with it.
    if (answer == STEP_BACK_2 && work.read_row == 0 && planning_fields(s) &&
        details_services->transport_drop_new_line)
        details_services->transport_drop_new_line(context, work);
    return settle_templates(s, answer);
}
