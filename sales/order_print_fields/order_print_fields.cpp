/*
 * Gathers an order's addresses, payment method and shipping texts into a context owned by the
 * caller, then declares them as numbered fields of the print form. Reading and declaring are
 * separate steps: op_get_print_addresses fills the context, calling op_get_ship_details unless
 * told not to, and op_put_ship_fields afterwards only reads it. Document lines work the same way,
 * op_line_excise_fields preparing the texts that op_put_line_fields declares. The caller's one
 * counter runs through every declaration, so the order of the calls fixes the field numbers. The
 * form name remembered by op_usefield_bounded is state shared by all documents and must be set
 * before fields that depend on the form are declared.
 */
#include "sales/order_print_fields/order_print_fields.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/tax/excise/excise.h"
#include "extensions/sales.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/print_forms.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_SLCUST = 18;
constexpr int FILE_CEADDR = 59;
constexpr int FILE_SLPAYM = 60;
constexpr int SLOT = 2;

// Gives back an owned string without trailing blanks, so a blank field and an empty one both come
// out as "" and callers can test them with empty().
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array type. A field reached through a const char* has lost that width
// and must pass it, as the shipper and transaction codes do with 11.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

// Declares one field as the next number; the value is bound as a copy.
void declare(int* count, const char* name, int subscript, const std::string& value) {
    // Counts up before the call, so a counter that starts at 0 gives its first field number 1 and
    // afterwards holds the number last used.
    ++*count;
    usefield_text(*count, name, subscript, value);
}

// Copies the customer row's name and address lines into an address block,
// each line cut to 32 characters.
void customer_address(const slcust_row& c, ship_address& block) {
    // The loop runs to SHIP_ADDR_LINES, so this list must keep at least that many entries. A
    // customer's postcode takes the last place, where a ship site has its fifth address line.
    const char* lines[6] = {c.name, c.address1, c.address2, c.address3, c.address4, c.postcode};
    // The precision limits how far the source field is read, while SHIP_ADDR_WIDTH limits what is
    // stored, with its closing null.
    for (int i = 0; i < SHIP_ADDR_LINES; ++i) std::snprintf(block[i], SHIP_ADDR_WIDTH, "%.32s", lines[i]);
}

// The address block's name and lines 1-5 as fields "<prefix>", "<name>",
// "<address>"[1-5].
void declare_address(int* count, const char* code_field, const std::string& code, const char* name_field,
                     const char* address_field, const ship_address& block) {
    // Empty lines are declared as well, so a block takes 7 numbers (code, name, five lines)
    // whether or not its row was found.
    declare(count, code_field, 0, code);
    declare(count, name_field, 0, text_of(block[0], SHIP_ADDR_WIDTH));
    for (int i = 1; i < SHIP_ADDR_LINES; ++i) declare(count, address_field, i, text_of(block[i], SHIP_ADDR_WIDTH));
}

// Only a leading '}' marks a slot as unused. A slot left empty still counts as used, and its
// fields are declared blank.
bool used_slot(const char* code) { return code[0] != '}'; }


// The form name op_usefield_bounded checks against, cut to 63 characters. It stays in force until
// another call with a null counter replaces it.
char bounded_form[64] = {};

}  // namespace

void op_get_print_addresses(const ophead_row* header, order_print_context* context) {
    // One handle serves both the customer and the group reference, which are rows of the same
    // file. If the open fails, both blocks are left empty and the work goes on.
    const int h = FileOpen(FILE_SLCUST, SLOT);
    char key[40];
    if (context->read_customer) {
        // Clearing first keeps the previous order's customer out of a context that is used again.
        // With read_customer off, the row the caller placed here is kept.
        context->customer = slcust_row{};
        // The key is padded with blanks to the full 8 characters: "C1" is looked up as "C1" and
        // six blanks.
        std::snprintf(key, sizeof key, "%-8.8s", header->customer);
        // Clears the row again when the read fails, so nothing it may have left behind gets
        // printed.
        if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &context->customer, sizeof context->customer) < 0)
            context->customer = slcust_row{};
    }
    // Emptied before the code is tested, so an order without a group reference does not print the
    // one of the order before it.
    std::memset(context->group_ref, 0, sizeof context->group_ref);
    if (!rtrim(field_text(header->group_reference)).empty() && h >= 0) {
        // Read into a row of its own, because context->customer must go on holding the order's
        // customer for the telephone and fax fields.
        slcust_row group{};
        std::snprintf(key, sizeof key, "%-8.8s", header->group_reference);
        if (ARead(h, DBI_EQUAL, key, 1, 0, &group, sizeof group) >= 0) customer_address(group, context->group_ref);
    }
    std::memset(context->ship_site, 0, sizeof context->ship_site);
    // The address file is opened only for an order that names a ship site.
    if (!rtrim(field_text(header->ship_site)).empty()) {
        const int a = FileOpen(FILE_CEADDR, SLOT);
        ceaddr_row site{};
        std::snprintf(key, sizeof key, "%-10.10s", header->ship_site);
        if (a >= 0 && ARead(a, DBI_EQUAL, key, 1, 0, &site, sizeof site) >= 0) {
            const char* lines[6] = {site.name, site.address1, site.address2, site.address3, site.address4,
                                    site.address5};
            for (int i = 0; i < SHIP_ADDR_LINES; ++i)
                std::snprintf(context->ship_site[i], SHIP_ADDR_WIDTH, "%.32s", lines[i]);
        }
    }
    // With skip_shippers set, the payment row, the shipper blocks and the package and weight texts
    // stay as the caller left them.
    if (!context->skip_shippers) op_get_ship_details(header, context);
}

void op_get_ship_details(const ophead_row* header, order_print_context* context) {
    // If either condition fails the payment row is not touched, so in a fresh context the
    // description of the payment method prints blank.
    if (context->read_payment && syskey_yes("CM_INSTAL", "00")) {
        context->payment = slpaym_row{};
        const int h = FileOpen(FILE_SLPAYM, SLOT);
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s", header->payment_method);
        if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &context->payment, sizeof context->payment) < 0)
            context->payment = slpaym_row{};
    }
    const char* shippers[3] = {header->shipper1, header->shipper2, header->shipper3};
    for (int i = 0; i < 3; ++i) {
        // Emptied for each shipper before its code is looked at, since the lookup below is left
        // out for a blank code.
        std::memset(context->shipper[i], 0, sizeof context->shipper[i]);
        const std::string code = text_of(shippers[i], 11);
        if (!code.empty()) pl_supplier_addr(code.c_str(), &context->shipper[i]);
    }
    // Right-aligned in 20 places: 3 packages give 19 blanks and "3". The longest 64-bit number
    // with its sign still fits.
    std::snprintf(context->total_packages, sizeof context->total_packages, "%20ld",
                  static_cast<long>(header->total_packages));
    // Five decimals, right-aligned in 20 places: 12.5 gives 12 blanks and "12.50000".
    std::snprintf(context->shipping_weight, sizeof context->shipping_weight, "%20.5f", header->shipping_weight);
}

void op_put_ship_fields(const ophead_row* header, const order_print_context* context, int* field_count,
                        const int* switches, int selective) {
    // Without selective every block is on and switches may be null. With selective set, null
    // switches turn all five blocks off.
    const auto on = [&](int which) { return !selective || (switches && switches[which]); };
    const std::string payer_ref = text_of(header->payer_reference);
    const std::string payer_resp = text_of(header->payer_response);
    const std::string reason = text_of(header->delivery_reason);
    declare(field_count, "payer_reference", 0, payer_ref);
    // The description is looked up and declared for a blank code too, so the numbers of the fields
    // that follow do not depend on the order's data.
    declare(field_count, "payer_ref_desc", 0, narr_code_desc("017", payer_ref.c_str()));
    declare(field_count, "payer_response", 0, payer_resp);
    declare(field_count, "payer_resp_desc", 0, narr_code_desc("018", payer_resp.c_str()));
    declare(field_count, "shipdept", 0, text_of(context->shipdept));
    declare(field_count, "pay_meth", 0, text_of(header->payment_method));
    declare(field_count, "pay_meth_desc", 0, text_of(context->payment.description));
    // Telephone and fax are taken from the customer row by byte offset, 21 bytes each. A change to
    // the layout of slcust_row ahead of these offsets would move them without a compile error.
    declare(field_count, "tel", 0, text_of(reinterpret_cast<const char*>(&context->customer) + 190, 21));
    declare(field_count, "fax", 0, text_of(reinterpret_cast<const char*>(&context->customer) + 803, 21));
    declare(field_count, "delreason", 0, reason);
    declare(field_count, "delreason_desc", 0, narr_code_desc("004", reason.c_str()));

    const char* codes[3] = {header->shipper1, header->shipper2, header->shipper3};
    static const char* const names[3][3] = {{"shipper1", "shipper1_name", "shipper1_address"},
                                            {"shipper2", "shipper2_name", "shipper2_address"},
                                            {"shipper3", "shipper3_name", "shipper3_address"}};
    // Legal papers of the invoice or commercial kind carry one shipper only.
    const int shippers = using_legal_paper_doc() == 0 ? 3 : 1;
    // Adding i to OP_SHIPPER1 relies on the three shipper switches being consecutive. Where the
    // papers allow one shipper, the fields of the second and third are not declared even when
    // switched on.
    for (int i = 0; i < shippers; ++i)
        if (on(OP_SHIPPER1 + i))
            declare_address(field_count, names[i][0], text_of(codes[i], 11), names[i][1], names[i][2],
                            context->shipper[i]);

    // These four shipping texts are outside the switches and are declared in selective printing
    // too.
    declare(field_count, "shiptext", 0, text_of(header->shipping_text));
    declare(field_count, "appear", 0, text_of(header->appearance_text));
    declare(field_count, "totpack", 0, context->total_packages);
    declare(field_count, "shipwt", 0, context->shipping_weight);
    if (on(OP_GROUP_REF))
        declare_address(field_count, "group_ref", text_of(header->group_reference), "group_ref_name",
                        "groupref_address", context->group_ref);
    if (on(OP_SHIP_SITE))
        declare_address(field_count, "ship_site", text_of(header->ship_site), "ship_site_name", "shipsite_address",
                        context->ship_site);

    if (using_legal_paper_india()) {
        // A null excise_codes drops the whole excise array, while the package slots and totals
        // below are still declared.
        for (int i = 0; i < 4 && context->excise_codes; ++i) {
            if (!used_slot(context->excise_codes[i])) continue;
            // The subscript is the slot's own place, not a running count, so a skipped slot leaves
            // the others where they were: codes "EX1", "}", "EX3" give subscripts 1 and 3.
            const int n = i + 1;
            declare(field_count, "excise_code", n, text_of(context->excise_codes[i], 28));
            declare(field_count, "excise_rate", n, text_of(context->excise_rate[i]));
            declare(field_count, "excise_amount", n, text_of(context->excise_amount[i]));
            declare(field_count, "excisable_value", n, text_of(context->excisable_value[i]));
            // The amount is converted as an argument, before the form is checked, so op_doc_list
            // runs even when the form lacks the field. Its text is used at once because it is
            // valid only until the list grows.
            op_usefield_bounded(field_count, "excise_amount_alt", n, op_doc_list(context->excise_amount[i], 'T', -1),
                                "");
            op_usefield_bounded(field_count, "excisable_value_alt", n,
                                op_doc_list(context->excisable_value[i], 'T', -1), "");
        }
        for (int i = 0; i < 4; ++i) {
            if (!used_slot(context->package_code[i])) continue;
            const int n = i + 1;
            declare(field_count, "package_code", n, text_of(context->package_code[i]));
            declare(field_count, "package_desc", n, text_of(context->package_desc[i]));
            declare(field_count, "number_in_pack", n, text_of(context->number_in_pack[i]));
        }
        declare(field_count, "line3", 0, text_of(context->line3));
        declare(field_count, "line4", 0, text_of(context->line4));
        for (int i = 0; i < 6; ++i) {
            char name[16];
            // Six separate fields, tax_address1 to tax_address6, not elements of one array, hence
            // the number in the name and subscript 0.
            std::snprintf(name, sizeof name, "tax_address%d", i + 1);
            declare(field_count, name, 0, text_of(context->tax_address[i]));
        }
        declare(field_count, "total_excise", 0, text_of(context->total_excise));
        declare(field_count, "total_excisable", 0, text_of(context->total_excisable));
        op_usefield_bounded(field_count, "total_excise_alt", 0, op_doc_list(context->total_excise, 'T', -1), "");
        op_usefield_bounded(field_count, "total_excisable_alt", 0, op_doc_list(context->total_excisable, 'T', -1),
                            "");
    }
    if (using_da0431()) {
        const char* tran[3] = {header->tran_code1, header->tran_code2, header->tran_code3};
        static const char* const types[3] = {"011", "012", "013"};
        static const char* const fields[3] = {"hr_tran_code_1_desc", "hr_tran_code_2_desc", "hr_tran_code_3_desc"};
        for (int i = 0; i < 3; ++i)
            declare(field_count, fields[i], 0, narr_code_desc(types[i], text_of(tran[i], 11).c_str()));
    }
    if (using_da0399()) declare(field_count, "alpha_code_1", 0, text_of(header->cust_alpha));
}

void op_line_excise_fields(const opdet_row* line, order_print_line* print_line, const opdet_x* line_extension,
                           const char* format) {
    const char type = line->line_type[0];
    // Only the line types 'P', 'B' and 'b' have their stock row read. For other types, or with
    // read_stock off, the row already in the print line is kept.
    if (print_line->read_stock && (type == 'P' || type == 'B' || type == 'b')) {
        print_line->stock = stock_row{};
        const int h = FileOpen(FILE_STOCK, SLOT);
        char key[40];
        // The key joins the warehouse in 2 places and the product in 20: "01" and "AB" give "01AB"
        // followed by 18 blanks.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line->warehouse, line->product);
        if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, &print_line->stock, sizeof print_line->stock) < 0)
            print_line->stock = stock_row{};
    }
    // Comes after the stock read, because the shipping category is printed whatever the legal
    // papers are.
    if (!using_legal_paper_india() || !line_extension) return;
    field_set(print_line->excise_rate, format_plain_number(format, line_extension->excise_rate));
    field_set(print_line->excise_amount, format_plain_number(format, line_extension->excise_amount));
    field_set(print_line->excisable_value, format_plain_number(format, line_extension->assessed_value));
    // Both descriptions are emptied first, as the lookups below run only for a code that is
    // present. A print line used again would otherwise show the description of the line before.
    print_line->excise_desc[0] = print_line->use_desc[0] = '\0';
    const std::string excise = text_of(line_extension->excise_code);
    const std::string use = text_of(line_extension->use_code);
    if (!excise.empty()) std::snprintf(print_line->excise_desc, sizeof print_line->excise_desc, "%s", excise_code_desc(excise.c_str()));
    if (!use.empty()) std::snprintf(print_line->use_desc, sizeof print_line->use_desc, "%s", usecode_desc(use.c_str()));
}

void op_put_line_fields(const opdet_row* line, const order_print_line* print_line, int* field_count,
                        const opdet_x* line_extension) {
    declare(field_count, "warehouse", 0, text_of(line->warehouse));
    const char* analysis[3] = {line->tran_code1, line->tran_code2, line->tran_code3};
    // Either of the two settings brings the descriptions. They are declared ahead of the codes,
    // which follow in every case.
    if (using_da0431() || using_da0399()) {
        static const char* const types[3] = {"011", "012", "013"};
        static const char* const fields[3] = {"analysis_1_desc", "analysis_2_desc", "analysis_3_desc"};
        for (int i = 0; i < 3; ++i)
            declare(field_count, fields[i], 0, narr_code_desc(types[i], text_of(analysis[i], 11).c_str()));
    }
    declare(field_count, "analysis_1", 0, text_of(analysis[0], 11));
    declare(field_count, "analysis_2", 0, text_of(analysis[1], 11));
    declare(field_count, "analysis_3", 0, text_of(analysis[2], 11));
    declare(field_count, "package", 0, text_of(line->package_code));
    // Printed from the print line's stock row, so it is blank unless that row was read or supplied
    // beforehand.
    declare(field_count, "shipcat", 0, text_of(print_line->stock.shipcat));
    if (using_rb() && line_extension) {
        declare(field_count, "contract_number", 0, text_of(line_extension->contract_number));
        declare(field_count, "coverage_group", 0, text_of(line_extension->coverage_group));
        declare(field_count, "tmp_system_number", 0, text_of(line_extension->temp_system_number));
        // The model, serial number and usage type are declared for contracted lines only, so the
        // counter moves by 3 or by 6 in this block.
        if (line_extension->contracted[0] == 'C') {
            declare(field_count, "model_number", 0, text_of(line_extension->model_number));
            declare(field_count, "ser_no", 0, text_of(line_extension->serial_number));
            declare(field_count, "usage_type", 0, text_of(line_extension->usage_type));
        }
    }
    // Always seven fields, with or without the extension: the two codes are then declared as "",
    // and the other texts come from the print line.
    if (using_legal_paper_india()) {
        declare(field_count, "excise_code", 0, line_extension ? text_of(line_extension->excise_code) : "");
        declare(field_count, "excise_description", 0, text_of(print_line->excise_desc));
        declare(field_count, "excise_amount", 0, text_of(print_line->excise_amount));
        declare(field_count, "excise_rate", 0, text_of(print_line->excise_rate));
        declare(field_count, "excisable_value", 0, text_of(print_line->excisable_value));
        declare(field_count, "use_code", 0, line_extension ? text_of(line_extension->use_code) : "");
        declare(field_count, "use_description", 0, text_of(print_line->use_desc));
    }
}

void op_label_line_fields(const opdet_row* line, const stock_row* stock, const void* print_line, int* field_count) {
    if (!line) return;
    if (print_line) {
        // The cast is not checked, so print_line must point to an order_print_line. No extension
        // is passed, which leaves out the contract fields and makes the excise and use codes
        // blank.
        op_put_line_fields(line, static_cast<const order_print_line*>(print_line), field_count, nullptr);
        return;
    }
    // Starts out empty, so without a stock record the shipping category is declared blank.
    order_print_line own;
    if (stock) own.stock = *stock;
    op_put_line_fields(line, &own, field_count, nullptr);
}

void op_label_ship_fields(const ophead_row* header, const void* print_context, int* field_count) {
    if (!header) return;
    if (print_context) {
        op_put_ship_fields(header, static_cast<const order_print_context*>(print_context), field_count, nullptr, 0);
        return;
    }
    // Gathered afresh for this label. What only a caller can supply, such as shipdept, stays
    // empty.
    order_print_context own;
    own.read_customer = 1;
    own.read_payment = 1;
    op_get_print_addresses(header, &own);
    op_put_ship_fields(header, &own, field_count, nullptr, 0);
}

int op_usefield_bounded(int* field_count, const char* name, int subscript, const char* value, const char* format) {
    if (!field_count) {
        std::snprintf(bounded_form, sizeof bounded_form, "%s", name ? name : "");
        return 0;
    }
    if (subscript > 0) {
        // The form is looked up on each call since only its name is remembered. A name that
        // matches no form refuses every field with a subscript.
        const print_form* form = print_form_find(bounded_form);
        int first = 0, last = 0;
        if (!form || !form->field_limits(name, &first, &last) || subscript < first || subscript > last) return 0;
    } else if (!fm_field_enquiry(bounded_form, name)) {
        return 0;
    }
    // Counts only after the checks have passed, so a refused field leaves no gap in the numbers.
    ++*field_count;
    usefield_text(*field_count, name, subscript, value ? value : "", format ? format : "");
    return -1;
}
