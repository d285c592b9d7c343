/*
 * Checks a document line while it is being entered, fills in what follows from the entered values
 * and answers which field or step comes next. At the centre is opdet_line_checks: it goes through
 * codes and quantities in turn, stops at the first refusal and, when nothing is refused, renews
 * the costs and the shown prices. Other functions serve neighbouring steps, such as prompts,
 * nominal codes, cost and stock reversal, on the same order_entry_context and line_entry_work. The
 * later ones mostly look things up in order, stock and tax files. What 0, 1 or -1 means differs
 * between functions and has to be read at each.
 */
#include "sales/line_checks/line_checks.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/line_codes/line_codes.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_totals/line_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/prices/discount_display.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/orders/browses/common_browses.h"
#include "common/orders/direct_entry_stock/direct_entry_stock.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "extensions/common_currency.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/line_price.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "tables/common_browses.h"
#include "tables/excise.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

constexpr int ADDRESS_FILE_EXT_SIZE = static_cast<int>(sizeof(ceaddr_x));

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

// The cast matters for characters above 127: as a negative char they would be outside what
// std::tolower accepts.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool product_line(const product_work& product) { return (product.kind & LINE_KIND_PRODUCT) != 0; }

// The decimals a line's costs round to: the order currency's when the
// customer trades in a currency other than the base one (the value
// decimals unless OPCURECDEC is YES), else the value decimals.
int cost_decimals(order_entry_context& context) {
    const order_decimal_formats& f = lp_formats(context);
    const std::string currency = context.customer ? text(context.customer->currency) : "";
    const std::string base = rtrim(syskey_get("BASECURR", "00")).data();
    if (!currency.empty() && currency != std::string(rtrim(base)))
        return syskey_yes("OPCURECDEC", "00") ? f.currency_dp : f.value_dp;
    return f.value_dp;
}

// The unit cost per selling unit from the unit cost, through the line's
// unit operator and factor.
void sell_unit_cost(order_entry_context& context, opdet_row& line) {
    // A unit cost of 24 with operator '/' and factor 12 gives 2; a unit cost of 2 with '*' and
    // factor 12 gives 24. A factor of 0 gives cost 0 under '/' but leaves the cost unchanged under
    // '*'.
    const int dp = cost_decimals(context);
    const double factor = line.unit_factor;
    double cost = line.unit_cost;
    switch (line.unit_operator[0]) {
    case '/':
        cost = factor == 0 ? 0 : cost / factor;
        break;
    // A blank or unknown operator multiplies, so a line without unit conversion and with factor 0
    // keeps its unit cost.
    case '*':
    default:
        cost = cost * (factor == 0 ? 1 : factor);
        break;
    }
    line.sell_unit_cost = pellround(cost, dp);
}

// Without a choice, or with one not in use, the answer is field 1. It must not be 0, which
// opdet_line_checks gives for a line that passed.
int field_of(const opdet_field_choice* choice) { return choice && choice->use ? choice->field : 1; }

// The stock key "%-2.2s%-20.20s" of the warehouse and product.
std::string stock_key_of(const char* warehouse, const char* product) {
    // Both parts are padded to their width: warehouse "A1" and product "BOLT" give "A1BOLT" and 16
    // blanks. Two keys compare equal only when both were built with this padding.
    char key[LINE_STOCK_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse ? warehouse : "", product ? product : "");
    return key;
}

// Clears the four nominal and job codes of the line.
void clear_codes(opdet_row& line) {
    // Blanks fill each code up to its last byte, which holds the terminator, so a cleared code is
    // a full-width blank text and not an empty one.
    std::memset(line.nominal_code1, ' ', sizeof line.nominal_code1 - 1);
    std::memset(line.nominal_code2, ' ', sizeof line.nominal_code2 - 1);
    std::memset(line.nominal_code3, ' ', sizeof line.nominal_code3 - 1);
    std::memset(line.nominal_code4, ' ', sizeof line.nominal_code4 - 1);
    line.nominal_code1[sizeof line.nominal_code1 - 1] = '\0';
    line.nominal_code2[sizeof line.nominal_code2 - 1] = '\0';
    line.nominal_code3[sizeof line.nominal_code3 - 1] = '\0';
    line.nominal_code4[sizeof line.nominal_code4 - 1] = '\0';
}

// The posting settings of the run, loaded once for the company open.
struct code_settings {
    bool loaded = false;
    nljc_settings settings{};
    nljc_handles handles;
};

// A static inside the function is built on first use, so it does not depend on the order in which
// the source files' globals are set up.
code_settings& kept_code_settings() {
    static code_settings s;
    return s;
}

// The settings and handles are the company's: one opened anew loads its own.
[[maybe_unused]] const bool code_settings_forgotten_on_open =
    (db_on_company_open("line code settings", [] { kept_code_settings() = code_settings{}; }), true);

code_settings& run_code_settings(order_entry_context& context) {
    code_settings& s = kept_code_settings();
    // Only the first call after a company opens reads the context. Its system handle and order
    // directory stay in effect for later calls, whatever context those bring.
    if (!s.loaded) {
        const int sysdir = context.handles && context.handles->sysdir ? *context.handles->sysdir : -1;
        nljc_load_settings(&s.settings, sysdir, &s.handles, context.order_directory ? context.order_directory : "");
        s.loaded = true;
    }
    return s;
}

int nominal_code_step(order_entry_context& context, line_entry_work& work, bool always_clear) {
    opdet_row& line = work.line;
    // A read_row of -1 marks a line that is already stored and is being amended; any other value
    // means a new line.
    const bool new_line = work.read_row != -1;
    // Codes of the former product must not stay on the line, so they are cleared before the code
    // screen runs. A stored line whose stock key is unchanged keeps its codes unless always_clear
    // is set, and DA0651 keeps them in the other cases too.
    if (always_clear || ((new_line || opdet_stock_key_changed(work)) && !using_project("DA0651", 0))) clear_codes(line);
    int line_number = 0;
    if (using_pr_da0558() && !oi_detpr_write(std::string(field_text(line.line_key)).c_str(), work.project)) {
        // The error code is copied before the message is shown. A project row that could not be
        // written is reported, but the step goes on.
        const int status = errcode;
        fpopmsg("project_row_not_saved", status);
    }
    if (!new_line) {
        line_number = opdet_line_number(line);
    } else {
        const char* next = opdet_next_line_key(context.header->order_number);
        // The line number starts at position 10 of the key, after the order number: "005" there
        // gives 5. The length test comes first because next + 10 would lie outside a shorter key;
        // a null or short key gives 0.
        line_number = next && std::strlen(next) >= OPDET_KEY_SIZE - 1 ? std::atoi(next + 10) : 0;
        // For a line being inserted under DA0619, the number is one below that of the next free
        // key.
        if (work.insert_switch && using_da0619()) --line_number;
    }
    // This way out skips the code screen, but the clearing of the codes and the write of the
    // project row have been done by then.
    if (using_da0432() && work.cost_option == 'Y') return 1;
    code_settings& s = run_code_settings(context);
    const int sysdir = context.handles && context.handles->sysdir ? *context.handles->sysdir : -1;
    const order_decimal_formats& f = lp_formats(context);
    const bool service = line.line_type[0] == 'S';
    const std::string order = text(context.header->order_number);
    // Clerks without nominal access (OPNLACCESS) get the line's default
    // codes and no screen: the step is passed over.
    const int access = s.settings.nominal_access ? -1 : 0;
    // The service cost of sales account is passed for lines of type 'S' and is 0 for others. The
    // screen works directly on work.line and work.line_x, so its result needs no copying back.
    const int answer = nljc_code_screen(
        sysdir, s.handles.opcos, f.nominal_validation, s.settings.cost_of_sales, access, s.settings.sales_account,
        s.settings.goods_account, s.settings.cost_account, s.settings.stock_account, 0, &line, &work.line_x,
        &work.nl_check, service ? s.settings.service_cost_of_sales : 0, s.settings.job_costing, s.handles.jcmast,
        s.handles.jcexps, order.c_str(), line_number, "", nullptr, 1, work.project);
    if (!access) return 1;
    return answer == 1 ? 1 : STEP_BACK_2;
}

// The two hooks behave differently while unset: without contract_check the contract step is
// skipped, whereas without original_allocation a reversal that needs it is refused with a message.
opdet_contract_check_fn contract_check = nullptr;
opdet_original_allocation_fn original_allocation = nullptr;

}  // namespace

// A null function takes the check out again; hook_note is told which of the two happened.
void opdet_set_contract_check(opdet_contract_check_fn fn) {
    hook_note("opdet_set_contract_check", fn != nullptr);
    contract_check = fn;
}
void opdet_set_original_allocation(opdet_original_allocation_fn fn) {
    hook_note("opdet_set_original_allocation", fn != nullptr);
    original_allocation = fn;
}

// ---------------------------------------------------------------- line checks

int opdet_line_checks(order_entry_context& context, line_entry_work& work, product_work& product,
                      const opdet_contract_fields* contract, const opdet_check_fields& fields,
                      const char* previous_vat_code,
                      opdet_field_choice* excise_use, opdet_field_choice* stock_update) {
    // Answers 0 when the line passes, otherwise the number of the field to read again. Because the
    // first refusal ends the run, changes made by earlier checks, such as a new second VAT code,
    // stay on the line when a later check refuses it.
    opdet_row& line = work.line;
    opdet_x& x = work.line_x;
    const char* form = lp_details_form(context, work);
    const bool generated = lp_generated(work);
    const bool order = (context.mode & (OPMODE_SALES_ORDER | OPMODE_STANDARD)) != 0;

    // Tax codes.
    if (using_da0263()) {
        const std::string code = text(x.product_tax_ind);
        // An empty product tax code passes without being looked up, while a VAT code in the other
        // branch goes to its check even when empty.
        if (!code.empty() && !narr_code_check("005", code.c_str(), 1, 0)) return fields.vat_code;
    } else {
        const char* ledgers = using_da0370() ? "R " : "";
        const std::string code = text(line.vat_code);
        if (!vat_code_check(code.c_str(), nullptr, VAT_CHECK_POPUP, 0, ledgers, nullptr)) return fields.vat_code;
        const std::string previous = previous_vat_code ? std::string(rtrim(previous_vat_code)) : "";
        // The second VAT code is looked up again only when the code differs from the previous one,
        // so an unchanged code keeps the second code it has. A null previous code counts as empty.
        if (code != previous && (syskey_yes("OPSUPPVAT", "00") || using_da0483())) {
            char entered[4] = {};
            char second[4] = {};
            // The pair lookup works on a copy, and both codes are then taken from its buffers. If
            // it finds no pair, the second code is emptied so that none is left over from the
            // former VAT code.
            field_set(entered, code);
            if (vat_code_pair(entered, second, ledgers)) {
                field_set(line.vat_code, entered);
                field_set(line.second_vat_code, second);
            } else {
                field_set(line.second_vat_code, "");
            }
        }
        // Amount and rate belong to the second code; without this reset a line that lost its code
        // would keep the old figures.
        if (text(line.second_vat_code).empty()) {
            line.second_vat_amount = 0;
            line.second_vat_rate = 0;
        }
        // Generated lines are checked like entered ones but are not painted on the details form.
        if (!generated) putfield(form, "vat_code", text(line.vat_code), "svat_code", text(line.second_vat_code));
    }

    // The works-order flag.
    const char dwo = lower(line.works_order_flag[0]);
    if (dwo != 'y' && dwo != 'n' && dwo != 'c') {
        fpopmsg("dwo_flag_bad");
        return 3;
    }

    // Analysis codes.
    {
        const int numbers[3] = {fields.analysis[0], fields.analysis[1], fields.analysis[2]};
        int failing = 0;
        char modes[5] = {};
        // Four key characters are copied; the fifth byte stays zero from the initialiser and ends
        // the text.
        std::memcpy(modes, context.tran_code_keys, sizeof modes - 1);
        // If the check refuses without naming a field, field 1 is answered, since 0 would tell the
        // caller that the line passed.
        if (!oi_check_tran_code(context.header, &line, numbers, &failing, 0, modes)) return failing ? failing : 1;
    }

    // The supplier of a product bought in for the order.
    if (order && product_line(product) && syskey_yes("PL_INSTAL", "00") &&
        lower(context.header->back_to_back[0]) == 'c') {
        const std::string supplier = text(line.supplier_code);
        // A blank supplier is refused without a lookup; the message then shows an empty code.
        if (supplier.empty() || !supplier_for_company("", supplier.c_str(), nullptr)) {
            fpopmsg("invalid_supplier", supplier);
            return fields.supplier;
        }
    }

    // Package code.
    if (!narr_code_check("019", text(line.package_code).c_str(), 1, 1)) return fields.package;

    // Units.
    if (context.selling_units > 0 && !opdet_check_line_unit(context, work, product, 0)) return fields.units;

    // Labels.
    if (order && product_line(product)) {
        int field = 0;
        const bool queue = context.settings && context.settings->lifo_fifo != '\0';
        // The label check names the field at fault through its third argument; when it leaves that
        // at 0, the label count field is read again.
        if (!op_check_label_type(&line, queue ? 1 : 0, &field, fields.labels, fields.label_number))
            return field ? field : fields.labels;
    }

    // Quantities: a refusal names the quantity field to read again (the
    // allocation after "insufficient_stock", not the quantity).
    auto refused_quantity = [&] { return product.field > 0 ? product.field : 1; };
    // The ordered quantity is checked in order entry and the invoiced one in direct entry. If a
    // mode has both flags, order entry wins; with neither, no quantity check runs here.
    if (context.mode & OPMODE_ORDER_ENTRY) {
        if (!opdet_check_order_qty(context, work, product)) return refused_quantity();
        opdet_back_indicator(context, work, product);
    } else if (context.mode & OPMODE_DIRECT) {
        if (!opdet_check_invoice_qty(context, work, product)) return refused_quantity();
    }
    // A quantity the line's row cannot show would push the line screen
    // past the terminal's width from then on.
    int column = 0;
    if (oi_row_too_wide(context, line, &column) == ROW_QUANTITY_TOO_WIDE) {
        fpopmsg("qty_too_wide_for_row", column);
        return 1;
    }

    // Contract details under contract billing, outside invoices and lines
    // a discount scheme made.
    if (contract_check && using_rb() && !(context.mode & OPMODE_INVOICE) &&
        !(using_da0729() && lp_generated(work))) {
        // The contract pointer is passed on as received and is null when the call comes through
        // opdet_line_checks_all.
        const int field = contract_check(context, work, contract);
        if (field) return field;
    }

    // Excise and use codes under the Indian legal paper.
    if (using_legal_paper_india()) {
        ceexcod_row excise{};
        if (!excise_code_exists(text(x.excise_code).c_str(), &excise, 1, 0)) {
            // The caller learns of the refusal twice: through the returned field number and
            // through chosen, which tells that the number came from this choice. The use code
            // below reports through the same choice.
            if (excise_use) excise_use->chosen = field_of(excise_use);
            return field_of(excise_use);
        }
        // The exemption is copied from the excise record each time, so it follows a changed excise
        // code.
        x.excise_exempt[0] = excise.exempt[0];
        x.excise_exempt[1] = '\0';
        if (!usecode_exists(text(x.use_code).c_str(), 1, 0)) {
            if (excise_use) excise_use->chosen = field_of(excise_use);
            return field_of(excise_use);
        }
        // A line without a surcharge of its own shows its excise code's.
        double surcharge = 0;
        // The surcharge found here is shown on the form but not stored, so x.surcharge_perc stays
        // 0.
        char kind = ' ';
        if (using_da0690() && x.surcharge_perc == 0 && !generated &&
            lp_excise_surcharge(x.excise_code, &surcharge, &kind)) {
            char shown[24];
            std::snprintf(shown, sizeof shown, "%.2f", surcharge);
            putfield(form, "surcharge_perc", shown);
        }
    }

    // Stock update and return reason of credit notes and invoices that may
    // move stock.
    if ((using_project("DA0611", 0) || using_da0263()) && product_line(product) &&
        (context.mode & (OPMODE_CREDIT_STOCK | OPMODE_INVOICE_STOCK))) {
        const char update = lower(x.update_stk[0]);
        if (update != 'y' && update != 'n') {
            fpopmsg("update_stock_err");
            if (stock_update) stock_update->chosen = field_of(stock_update);
            return field_of(stock_update);
        }
        // Looking for the text at position 0 tests the beginning of the unit only. Such a unit may
        // stand on the line as long as the stock update is 'n'.
        if (update == 'y' && text(line.unit).rfind("*value", 0) == 0) {
            fpopmsg("update_stock_err2");
            if (stock_update) stock_update->chosen = field_of(stock_update);
            return field_of(stock_update);
        }
        // The return reason is checked on credit notes only; on an invoice that moves stock this
        // block ends with the update flag.
        if (context.mode & OPMODE_CREDIT) {
            const std::string reason = text(x.return_reason);
            if (!narr_code_check("070", reason.c_str(), 1, 0)) {
                if (stock_update) stock_update->chosen = field_of(stock_update);
                return field_of(stock_update);
            }
            if (!generated)
                putfield(form, "cust_rtn_code_desc", reason.empty() ? "" : narr_code_desc("070", reason.c_str()));
        }
    }

    // Reached only when no check refused: the selling unit's cost is derived from the unit cost as
    // it now stands, and the prices are formatted before the details are shown.
    sell_unit_cost(context, line);
    oi_line_price_texts(context, work);
    lp_format_prices(context, work, product);
    lp_show_details(context, work, product);
    return 0;
}

// Runs the checks with the default field numbers, for callers that have no field choices of their
// own. The blank previous VAT code trims to empty, so a non-blank VAT code counts as changed and
// its second code is looked up again where that is in use.
int opdet_line_checks_all(order_entry_context& context, line_entry_work& work, product_work& product) {
    const opdet_check_fields fields;
    opdet_field_choice excise;
    opdet_field_choice update;
    return opdet_line_checks(context, work, product, nullptr, fields, "   ", &excise, &update);
}

void opdet_details_prompts(order_entry_context& context, line_entry_work& work, product_work& product) {
    const char* form = lp_details_form(context, work);
    const bool generated = lp_generated(work);
    // If the form does not open, nothing else is done, and product.field keeps its value instead
    // of going back to 1.
    if (openform(form) < 0) return;
    if (work.unit_screen && !generated) {
        oi_line_work w = lp_line_work(context, work, product);
        oi_unit_screen_open(w, form);
        // The details form is opened again because the unit screen was opened in between and the
        // prompts below belong to the details form.
        openform(form);
    }
    putfield(form, "tran_code1_prompt", fmsg("detail_tran_1"), "tran_code2_prompt", fmsg("detail_tran_2"),
             "tran_code3_prompt", fmsg("detail_tran_3"));
    if (using_da0263()) putfield(form, "order_type_msg", fmsg("order_type_msg"));
    if (context.selling_units > 0) putfield(form, "per", fmsg("per"));
    const char delivery = lower(context.header->back_to_back[0]);
    // The allocated quantity is prompted for only on sales orders with back orders in use, and not
    // when the header's back-to-back flag is 'y' or 'c'.
    if ((context.mode & OPMODE_SALES_ORDER) && context.back_orders && delivery != 'y' && delivery != 'c') {
        putfield(form, "all_qty_prompt", fmsg("allocated_qty"));
        if (using_project("DA0609", 0) && std::string(rtrim(syskey_get("OPBACKPICK", "00"))) == "LINES")
            putfield(form, "bo_pick_qty_prompt", fmsg("bo_pick_qty"));
    }
    if (work.required_qty) putfield(form, "reqd_qty_prompt", fmsg("required_qty"));
    if ((context.mode & (OPMODE_INVOICE | OPMODE_SALES_ORDER | OPMODE_STANDARD)) && product_line(product)) {
        putfield(form, "no_of_labels_msg", fmsg("no_of_labels_msg"));
        if (context.settings && context.settings->lifo_fifo != '\0')
            putfield(form, "label_type_msg", fmsg("label_type_msg"));
        // The initial label count is for a new line, or for a stored one whose image is a comment
        // line. Other stored lines keep the count they have, which the initial value would
        // overwrite.
        if (work.read_row != -1 || work.image.line_type[0] == 'C') {
            char initial[8] = {};
            if (getinitval("no_of_labels", initial) == 0) field_pad(work.line.no_of_labels, 5, initial);
        }
    }
    if (context.order_sections) putfield(form, "section_prompt", fmsg("section"));
    lp_show_details(context, work, product);
    product.field = 1;
}

// Answers 1 when the step may go on, also when there was nothing to reverse; -2 when the original
// order's allocation is not available or refused; -3 when the stock movement was refused.
int opdet_check_reversal(order_entry_context& context, line_entry_work& work, product_work& product) {
    const opdet_row& line = work.line;
    // Bundle lines, told by their type or by a link beginning 'B', move no stock here.
    if (line.line_type[0] == 'b' || line.line_type[0] == 'B' || line.bundle_link[0] == 'B') return 1;
    if (context.mode & OPMODE_CREDIT_RECLAIM) return 1;
    if (!product_line(product)) return 1;
    if ((context.mode & OPMODE_SALES_ORDER) || context.allocation_on_amend) {
        // The original allocation is handled before the line is reversed, and only for a line
        // outside a bundle.
        if (context.original_orders && text(line.bundle_link).empty()) {
            if (!original_allocation) {
                fpopmsg("oo_not_available");
                return -2;
            }
            if (!original_allocation(context, work, product)) return -2;
        }
        if (oi_reverse_line(context, work, product, 2) == 0) return -3;
    } else if (context.mode & OPMODE_DIRECT) {
        if (!oi_direct_entry_movement(context, work, product)) return -3;
    }
    return 1;
}

int opdet_check_reversal_held(order_entry_context& context, line_entry_work& work, product_work& product) {
    // The line's batches are asked once the line is stored, so that no
    // write of the line waits for the clerk's answer.
    oi_batch_choice_forget();
    // Choices left from an earlier line are dropped first, and the hold lasts only for the
    // reversal. It is released before the answer is looked at, so a refusal does not leave it on.
    oi_batch_choice_hold(true);
    const int answer = opdet_check_reversal(context, work, product);
    oi_batch_choice_hold(false);
    // After a refusal the line is not stored, so its batch choice must not wait for the next line.
    if (answer != 1) oi_batch_choice_forget();
    return answer;
}

int opdet_discount_step(order_entry_context& context, line_entry_work& work, product_work& product) {
    lp_show_details(context, work, product);
    const std::string special = fmsg("special_price");
    if (std::string(rtrim(work.discount_text)) == rtrim(special)) work.discount_shown = -work.discount_shown;
    if (lp_generated(work) || using_da0514()) return STEP_NEXT;
    if (using_da0432() && work.cost_option == 'Y') return STEP_NEXT;
    if (disc_struct_breaks() > 0) {
        // The break table is shown for the quantity that this kind of document enters: ordered in
        // order entry, despatched otherwise. Whatever is shown, the step answers STEP_NEXT.
        const bool order_entry = (context.mode & OPMODE_ORDER_ENTRY) != 0;
        const double qty = order_entry ? work.line.ordered_qty : work.line.despatched_qty;
        const double sell = order_entry ? work.line.sell_ordered_qty : work.line.sell_despatched_qty;
        show_discounts(work.line.bundle_qty, work.line.bundle_qty, sell, qty, work.line.price_list_price);
    }
    return STEP_NEXT;
}

int opdet_cost_prompt(line_entry_work& work, order_entry_context& context) {
    const char* form = lp_details_form(context, work);
    // The cost can be amended only without a lifo_fifo setting, on a form whose cost_msg field
    // gives 2, and with OPAMENDCST on. In other cases 1 is answered at once and the cost is
    // untouched.
    if (context.settings && context.settings->lifo_fifo != '\0') return 1;
    if (FieldExistence("", form, "cost_msg") != 2) return 1;
    if (!syskey_yes("OPAMENDCST", "00")) return 1;
    const order_decimal_formats& f = lp_formats(context);
    putfield(form, "cost_msg", fmsg("cost_msg"));
    char cost[24] = {};
    // The text is filled once before the loop, so after a bad entry the clerk gets it back to
    // correct instead of the old cost.
    std::snprintf(cost, sizeof cost, "%.*f", f.value_dp, work.line.unit_cost);
    fkeys(fmsg((context.mode & OPMODE_SALES_ORDER) ? "list_19" : "list_12"));
    allowkey({1, 9, 0});
    for (;;) {
        openform(form);
        usefield(1, "cost", 0, cost, f.value_picture);
        const int key = newget(1, 0);
        if (key == 1) {
            // Both ways out put the allowed keys back; a new one has to do so too, or the list set
            // above would stay in force for the next screen.
            allowkey({0});
            return -2;
        }
        double value = 0;
        if (numchk(cost, f.value_dp, &value) != 0) {
            fpopmsg("bad_cost");
            continue;
        }
        // The line's cost changes only after the entry was read as a number. The selling unit's
        // cost is derived from it and must be renewed together with it.
        work.line.unit_cost = value;
        sell_unit_cost(context, work.line);
        allowkey({0});
        return 1;
    }
}

// The product argument is not used. Unlike opdet_nominal_codes_new, this keeps the codes of a
// stored line whose stock key has not changed.
int opdet_nominal_codes(order_entry_context& context, line_entry_work& work, product_work&) {
    return nominal_code_step(context, work, false);
}

int opdet_nominal_codes_new(order_entry_context& context, line_entry_work& work) {
    return nominal_code_step(context, work, true);
}

int opdet_di_line_check(const char* order_number, int line_handle, line_entry_work& work) {
    opdet_row row{};
    opdet_x x{};
    int after = 0;
    // Each pass asks for the line after the number last seen, starting at 0. The test against
    // ORDER_LINE_MAX ends the loop at the highest number, after which no further line can come.
    while (opdet_next(line_handle, order_number, after, row, x)) {
        // Compares the first two characters in lower case only: "di" counts, "DI" does not. One
        // such line is enough for the answer 0.
        if (std::strncmp(row.warehouse, "di", 2) == 0) return 0;
        after = opdet_line_number(row);
        if (after >= ORDER_LINE_MAX) break;
    }
    // Without such a line the current row goes back by one before the message, and the answer is
    // -1.
    --work.current_row;
    fpopmsg("must_enter_di_line");
    return -1;
}

int opdet_bundle_product_check(order_entry_context& context, line_entry_work& work, stock_row& stock) {
    opdet_row& line = work.line;
    // Answers 32 for a line that already has a bundle link, 16 for a bundle product, 0 for any
    // other product or one not found, and -1 for a refused change. For 32 the stock record is left
    // as the caller passed it.
    if (!text(line.bundle_link).empty()) return 32;
    char buffer[STOCK_KEY_LENGTH + 1];
    stock_key(buffer, field_text(line.warehouse, 2), rtrim(field_text(line.product)));
    // Cleared before the read, so that the caller does not go on with the former product's record
    // when none is found.
    stock = stock_row{};
    const errcode_kept kept;
    int handle = context.handles ? context.handles->stock : 0;
    dbi_handle own;
    // The context's stock handle is used if there is one and stays open; a handle opened here
    // belongs to own and is closed on return.
    if (handle <= 0) {
        char path[512];
        buildpath(path, "STFILESDD", "stock.m");
        *own.out() = dbi_open(path, 0, 0, 0);
        handle = own.get();
    }
    const bool found = handle >= 0 && dbi_read(handle, DBI_EQUAL, buffer, 1, 0, &stock, sizeof stock) >= 0;
    if (!found) return 0;
    const char type = stock.stock_type[0];
    if (type != 'B' && type != 'b') return 0;
    // A stored line may not be turned into a bundle by changing its product; one that was a bundle
    // product before and keeps its stock key passes.
    if (work.read_row == -1 && opdet_stock_key_changed(work)) {
        fpopmsg("cant_chg_to_bundle");
        return -1;
    }
    // The type is copied from the stock record in its own case, so 'B' and 'b' stay distinct on
    // the line.
    line.line_type[0] = type;
    return 16;
}

int opdet_document_kind(int mode) {
    // The mode holds several flags at once and the first match wins, so the order of the tests
    // counts: a quotation that also has the order entry flag is 4 and not 1.
    if (mode & OPMODE_QUOTATION) return 4;
    if (mode & OPMODE_ORDER_ENTRY) return 1;
    if (mode & OPMODE_DIRECT) return 0;
    if (mode & OPMODE_CREDIT) return 3;
    return 2;
}

int opdet_fixed_price(int mode) {
    const std::string value = upcase(rtrim(syskey_exists("OPFIXPRICE") ? syskey_get("OPFIXPRICE", "00") : ""));
    // A missing or blank OPFIXPRICE answers 1 for every mode. Otherwise each of the three flags
    // set in the mode needs its letter: with "OC" a credit note gives 0 and an invoice gives 1.
    if (trim(value).empty()) return 1;
    const auto lacks = [&value](char letter) { return value.find(letter) == std::string::npos; };
    if ((mode & OPMODE_SALES_ORDER) && lacks('O')) return 1;
    if ((mode & OPMODE_CREDIT) && lacks('C')) return 1;
    if ((mode & OPMODE_INVOICE) && lacks('I')) return 1;
    return 0;
}

int opdet_duplicate_product(const char* warehouse, const char* product, const char* order_number,
                            const char* current_key, int message) {
    const auto says_no = [](const char* key) {
        return syskey_exists(key) && std::string(rtrim(syskey_get(key, "00"))) == "NO";
    };
    // The check is off unless one of the two keys exists and holds "NO"; a missing key does not
    // switch it on.
    if (!says_no("EPPRODDUP") && !says_no("VXPRODDUP")) return 0;
    const errcode_kept kept;
    char path[512];
    buildpath(path, "OPFILESDD", "opdet.m");
    const dbi_handle handle(dbi_open(path, 0, 0, 0));
    if (!handle.ok()) return 0;
    const std::string wanted = stock_key_of(warehouse, product);
    const std::string current = current_key ? std::string(rtrim(current_key)) : "";
    opdet_row row{};
    opdet_x x{};
    int after = 0;
    int found = 0;
    while (opdet_next(handle.get(), order_number, after, row, x)) {
        after = opdet_line_number(row);
        const std::string key(rtrim(field_text(row.line_key)));
        // The line being amended is left out by its key, or it would be found as its own
        // duplicate. Without a current key the order's lines are all compared. Both sides go
        // through stock_key_of, so padding makes no difference.
        if ((current.empty() || key != current) && stock_key_of(row.warehouse, row.product) == wanted) {
            found = -1;
            break;
        }
        if (after >= ORDER_LINE_MAX) break;
    }
    if (found && message) {
        const std::string wh = std::string(rtrim(warehouse ? warehouse : ""));
        const std::string code = std::string(rtrim(product ? product : ""));
        poplist({"Product exists on this order : " + wh + " " + code});
    }
    return found;
}

void opdet_outstanding_orders(order_entry_context& context, product_work& product) {
    const errcode_kept kept;
    char path[512];
    buildpath(path, "OPFILESDD", "ophead.m");
    const dbi_handle headers(dbi_open(path, 0, 0, 0));
    buildpath(path, "OPFILESDD", "opdet.m");
    const dbi_handle lines(dbi_open(path, 0, 0, 0));
    if (headers.ok() && lines.ok()) {
        const std::string customer = text(context.header->customer);
        const std::string own = text(context.header->order_number);
        const std::string wanted = std::string(field_text(product.stock_key, LINE_STOCK_KEY_SIZE));
        ophead_row head{};
        char key[64] = {};
        std::snprintf(key, sizeof key, "%-8.8s", customer.c_str());
        int status = dbi_read(headers.get(), DBI_EQUAL, key, 3, 0, &head, sizeof head);
        // The key holds the customer alone, so the exact read may find nothing although orders
        // exist; only then does the next read look for the first of them. Another failure ends the
        // search before the loop.
        if (status < 0 && status != MISSING) status = ENDFILE;
        if (status == MISSING) status = dbi_read(headers.get(), DBI_NEXT, key, 3, 0, &head, sizeof head);
        // Headers of one customer follow each other on this index, so the first header of another
        // customer ends the scan.
        while (status >= 0 && text(head.customer) == customer) {
            const std::string number = text(head.order_number);
            const char state = head.status[0];
            // Orders of status '0' to '6' count as outstanding; one awaiting invoicing, '7', does
            // not, and the order being entered is left out by its number.
            if (number != own && state >= '0' && state <= '6') {
                opdet_row row{};
                opdet_x x{};
                int after = 0;
                while (opdet_next(lines.get(), number.c_str(), after, row, x)) {
                    after = opdet_line_number(row);
                    const char type = row.line_type[0];
                    // Comment and service lines are skipped before the stock keys are compared.
                    // Each matching line brings up its own message, so an order can be shown more
                    // than once.
                    if (type != 'C' && type != 'S' && stock_key_of(row.warehouse, row.product) == wanted) {
                        char qty[32] = {};
                        std::snprintf(qty, sizeof qty, lp_formats(context).currency_format, row.sell_ordered_qty);
                        fpopmsg("outstanding_order", number, wanted, std::string(trim(qty)), text(row.unit));
                    }
                    if (after >= ORDER_LINE_MAX) break;
                }
            }
            status = dbi_read(headers.get(), DBI_NEXT, key, 3, 0, &head, sizeof head);
        }
    }
}

int opdet_sites_differ(int check, const char* site, const char* warehouse, int popup) {
    // The answer -1 means no objection and 0 means that the sites differ. Whatever prevents the
    // comparison, such as a blank site, a file that does not open or an unknown warehouse, also
    // gives -1.
    if (!check || !site || trim(site).empty()) return -1;
    const errcode_kept kept;
    char path[512];
    buildpath(path, "STFILESDD", "stkwh.m");
    const dbi_handle handle(dbi_open(path, 0, 0, 0));
    if (!handle.ok()) return -1;
    char key[8] = {};
    std::snprintf(key, sizeof key, "%-2.2s", warehouse ? warehouse : "");
    char row[sizeof(stkwh_row)] = {};
    const bool found = dbi_read(handle.get(), DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0;
    if (!found) return -1;
    // The warehouse's site is read from the raw row: three characters at offset 666. A change to
    // the layout of that table has to be followed here by hand.
    const std::string own(rtrim(field_text(row + 666, 3)));
    const std::string wanted(rtrim(site));
    if (own == wanted) return -1;
    if (popup) fpopmsg("sites_differ", wanted, own);
    return 0;
}

int opdet_tax_comment(opheadl_row& order_legal, opdetl_row& line_legal) {
    if (!using_legal_paper_doc()) return -1;
    const char* head = reinterpret_cast<const char*>(&order_legal);
    char* row = reinterpret_cast<char*>(&line_legal);
    char codes[6 * 4 + 1] = {};
    // Each pair names the record, 0 for the order's and 1 for the line's, and the offset of a code
    // in it. The third pair, for example, puts the four bytes at offset 94 of the order's record
    // into codes 8 to 11.
    const int at[6][2] = {{0, 72}, {0, 78}, {0, 94}, {0, 100}, {1, 61}, {1, 55}};
    for (int i = 0; i < 6; ++i) std::memcpy(codes + i * 4, (at[i][0] ? row : head) + at[i][1], 4);
    // Short codes are padded with blanks in place of NULs; otherwise the joined text would end at
    // the first of them and the later codes would be lost.
    for (char& c : codes)
        if (c == '\0') c = ' ';
    // The loop above has blanked the closing byte as well, so the terminator is put back.
    codes[24] = '\0';
    char key[LP_COMMENT_KEY + 1] = {};
    // Without comment keys the line's record stays unchanged and the answer is 0. The answer -1
    // stands for success, and also for legal paper not being in use.
    if (!lp_tax_comment_keys_open(codes, key)) {
        fpopmsg("tax_comment_err");
        return 0;
    }
    // The six comment keys lie side by side in the row, as in the key.
    std::memcpy(row + offsetof(opdetl_row, ipi_object), key, LP_COMMENT_KEY);
    return -1;
}

int opdet_status_desc(const char* code, char* description) {
    // Answers -1 when a description was found and 0 otherwise, leaving the caller's buffer alone
    // in that case. The buffer must hold as many bytes as the description field of the row.
    if (!code || trim(code).empty()) return 0;
    const errcode_kept kept;
    char path[512];
    buildpath(path, "STFILESDD", "stsdescl.m");
    const dbi_handle handle(dbi_open(path, 0, 0, 0));
    if (!handle.ok()) return 0;
    // The code is the first part of the key: the first row at or after it
    // must carry it.
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", std::string(rtrim(code)).c_str());
    stsdescl_row row{};
    bool found = dbi_read(handle.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (!found && errcode == MISSING) found = dbi_read(handle.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0;
    // The next read may land on another code: looking for "A" with no such row can give "B", which
    // has to count as not found.
    if (found) found = text(row.sales_type) == std::string(rtrim(code));
    if (!found || text(row.description).empty()) return 0;
    std::snprintf(description, sizeof row.description, "%s", text(row.description).c_str());
    return -1;
}

bool opdet_vat_code_c(const char* vat_code) {
    constexpr int VAT_FILE = 3;  // cevat.m
    if (!vat_code || trim(vat_code).empty()) return false;
    const errcode_kept kept;
    char key[8] = {};
    // The code is padded to the three characters of the key, so "S" is looked up as "S" and two
    // blanks.
    std::snprintf(key, sizeof key, "%-3.3s", vat_code);
    cevat_row row{};
    cevat_ext x{};
    FXMarkColumns(VAT_FILE, -1);
    // A code that cannot be read answers false, just like one of another type, so false does not
    // prove that the code exists.
    if (!FileReadx(VAT_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return false;
    return x.vat_type == 'C';
}

void opdet_ship_to_default(opdet_x& line_x, const ophead_x& header_x) {
    // Any value of OPSERVDEF other than "SHIPTO", a blank one included, takes the order acceptance
    // address.
    const bool ship_to = std::string(rtrim(syskey_get("OPSERVDEF", "00"))) == "SHIPTO";
    field_set(line_x.ship_from, ship_to ? field_text(header_x.ship_to, 11) : field_text(header_x.order_acceptance, 11));
    // The in-city indicator must come from the same address as the code above it, so both lines
    // use the same test.
    line_x.ship_from_ici[0] = ship_to ? header_x.ship_to_in_city[0] : header_x.ord_acc_in_city[0];
    line_x.ship_from_ici[1] = '\0';
}

void opdet_address_tax_codes(opdet_x& line_x) {
    char code[12] = {};
    // Leaving the browse without a choice keeps the line's codes as they were, and so does an
    // address that cannot be read below.
    if (!gen_addr_browse(code) || trim(code).empty()) return;
    const errcode_kept kept;
    constexpr int ADDRESS_FILE = 59;  // ceaddr.m
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", code);
    ceaddr_row row{};
    ceaddr_x x{};
    FXMarkColumns(ADDRESS_FILE, -1);
    if (!FileReadx(ADDRESS_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, ADDRESS_FILE_EXT_SIZE)) return;
    // The line gets the geo code of the chosen address and not the address code itself, together
    // with that address's in-city indicator.
    field_set(line_x.ship_from, field_text(x.geo_code, 11));
    line_x.ship_from_ici[0] = x.in_city_ind[0];
    line_x.ship_from_ici[1] = '\0';
}

void opdet_take_gotkey() { fnkey = gotkey; }
