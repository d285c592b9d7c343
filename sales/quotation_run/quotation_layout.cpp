// The layout of one quotation: page headers, the size by colour summary
// rows with their grids, the other lines with their texts and technical
// pages, the order value discount and the totals. Every block that finds
// the page full ends the page with the page foot ("total_line" of the
// lines form), prints the next page header and is printed again in full.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/tax_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/shipping/ship_totals.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/ean_codes/ean_codes.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/tax/tax.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/address_postcode.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/document_print/invoice_fields.h"
#include "sales/order_line_walk/order_line_walk.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "sales/quotation_run/quotation_run.h"
#include "tables/cost_helpers.h"
#include "tables/extended_texts.h"
#include "tables/payment_terms.h"
#include "tables/stock.h"

namespace {

using fields = std::vector<print_pair>;

const opquote_services* services = nullptr;

// The text of a fixed-width field without its trailing blanks.
template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// value in one of the program's own one-number formats (never data).
std::string format_double(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// The "%%20.%df" format of the decimals into out (16 bytes).
void number_format(char* out, int decimals) {
    if (decimals < 0 || decimals > 9) decimals = 0;
    std::snprintf(out, 16, "%%20.%df", decimals);
}

// Whether projects that print charges with the lines are installed.
bool charges_on() { return using_project("DA0514", 0) != 0 || using_da0263() != 0; }

// The spool date and time as printed.
void spool_stamp(std::string* date, std::string* time_text) {
    gettime();
    *date = sysdate;
    *time_text = systime;
}

// Prints block of the form with the fields: through the charge lines of
// the order when they are in use and registered (mode as the service
// takes it, key the line or order key), else plainly. Results as printout.
int print_block(opquote_run& run, const char* form, const char* block, const fields& f, const char* key = "",
                const char* mode = nullptr) {
    useprint(form);
    if (mode && charges_on() && services && services->charge_lines) {
        print_clear_fields();
        int n = 0;
        for (const print_pair& p : f) usefield_text(++n, p.name, 0, p.value);
        return services->charge_lines(form, block, run.charge_classes, key, run.charge_state, n, mode);
    }
    return printfld_list(block, f);
}

// The page header (below).
void page_header(opquote_run& run);

// The page foot: block "total_line" of the lines form.
void page_foot(opquote_run& run) {
    std::string date, time_text;
    spool_stamp(&date, &time_text);
    useprint(run.lines_form);
    printfld_list("total_line", {{"page_count", std::to_string(run.page)}, {"spool_date", date},
                                 {"spool_time", time_text}});
}

// Ends a full page: the foot, then the next page header.
void turn_page(opquote_run& run) {
    page_foot(run);
    page_header(run);
}

// Prints a block of the lines form; a full page is turned and the block
// printed again with the same values.
void print_lines_block(opquote_run& run, const char* block, const fields& f, const char* key = "",
                       const char* mode = nullptr) {
    if (print_block(run, run.lines_form, block, f, key, mode) != -1) return;
    turn_page(run);
    print_block(run, run.lines_form, block, f, key, mode);
}

// The block a line prints in: bundle lines, lines of a bundle, others.
const char* line_block(const opdet_row& l, const char* plain, const char* bundle_head, const char* bundle_line) {
    if (l.line_type[0] == 'B' || l.line_type[0] == 'b') return bundle_head;
    if (l.bundle_link[0] != '\0' && l.bundle_link[0] != ' ') return bundle_line;
    return plain;
}

// ---------------------------------------------------------------- page header

// The page header: the company lines, the order's addresses and shipping
// fields, the order fields, on the first page the reference, addresses
// and VAT numbers, on later pages the "continued" texts. Moves the page
// counter on.
void page_header(opquote_run& run) {
    const ophead_row& h = run.header;
    if (using_project("DA0514", 0)) std::memset(run.charge_state, 0, sizeof run.charge_state);
    ++run.page;
    useprint(run.head_form);
    print_clear_fields();
    int n = 0;
    for (int i = 0; i < 6; ++i)
        usefield_text(++n, "company_name", i + 1, run.print_company ? std::string(rtrim(run.company[i])) : std::string(30, ' '));

    order_print_context context;
    context.read_customer = 1;
    op_get_print_addresses(&h, &context);
    op_put_ship_fields(&h, &context, &n, nullptr, 0);

    auto bind = [&](const char* name, const std::string& value) { usefield_text(++n, name, 0, value); };
    if (using_da0417()) {
        const int handle = cm_paycat_file(CM_OPEN, 0);
        cmpaycat_row category{};
        const std::string method = text(run.header_x.payment_category);
        const bool found = handle >= 0 && cm_paycat_read(method.c_str(), 0, &category) != 0;
        bind("pay_meth", method);
        bind("pay_meth_desc",
             found ? std::string(rtrim(field_text(reinterpret_cast<const char*>(&category) + 6, 32))) : std::string());
        cm_paycat_file(CM_CLOSE, 0);
    }
    const slcust_row& c = run.customer;
    bind("order_number", text(h.order_number));
    bind("invoice_ref", text(h.invoice_account));
    bind("customer_number", text(h.customer));
    bind("customer_name", text(c.name));
    bind("address_1", text(h.address1));
    bind("date_received", text(h.date_received));
    bind("date_valid_until", text(h.due_date));
    bind("territory", text(h.territory));
    bind("ind_class", text(h.industry_class));
    bind("region", text(h.grid_code));
    bind("currcode", run.currency);
    if (using_da0399()) {
        const std::string method = text(h.delivery_method);
        bind("delmeth_code", method);
        bind("delmeth_desc", std::string(rtrim(narr_code_desc("002", method.c_str()))));
    }
    bind("tranco1", text(h.tran_code1));
    bind("tranco2", text(h.tran_code2));
    bind("tranco3", text(h.tran_code3));
    if (run.first_page) {
        run.first_page = false;
        bind("customer_order", text(h.customer_order));
        bind("cust_address_1", text(c.address1));
        bind("ord_address_1", text(h.address2));
        bind("cust_address_2", text(c.address2));
        bind("ord_address_2", text(h.address3));
        int country = using_da0263() ? GetCountryInd(text(h.customer).c_str()) : 0;
        if (country != 0) {
            char formatted[TAX_ADDRESS] = {};
            TaxFormatAddress(country, h.address1, h.address2, h.address3, h.address4, h.address5, formatted);
            bind("ord_address_3", std::string(rtrim(formatted)));
        } else {
            bind("ord_address_3", text(h.address4));
            bind("ord_address_4", text(h.address5));
        }
        if (using_da0263() && !text(h.invoice_account).empty())
            country = GetCountryInd(text(h.invoice_account).c_str());
        if (country != 0) {
            char formatted[TAX_ADDRESS] = {};
            TaxFormatAddress(country, c.name, c.address1, c.address2, c.address3, c.address4, formatted);
            bind("cust_address_3", std::string(rtrim(formatted)));
        } else {
            bind("cust_address_3", text(c.address3));
            bind("cust_address_4", text(c.address4));
        }
        if (using_da0820()) {
            bind("ord_postcode", text(run.header_x.postcode));
            bind("cust_postcode", text(c.postcode));
        }
        if (run.kind == 'P') {
            std::string ec[4];
            if (services && services->head_ec) services->head_ec(&h, &ec[0], &ec[1], &ec[2], &ec[3]);
            bind("our_vat_state", ec[0]);
            bind("our_vat_regno", ec[1]);
            bind("client_vat_state", ec[2]);
            bind("client_vat_regno", ec[3]);
            invp1_vat_states(&h, &n);
        }
        std::string date, time_text;
        spool_stamp(&date, &time_text);
        bind("spool_date", date);
        bind("spool_time", time_text);
        bind("vat_registration_no", run.vat_registration);
        bind("vat_exemption_no", run.vat_exemption);
    } else {
        bind("continued_msg_1", fmsg("continued"));
        bind("continued_msg_2", fmsg("continued"));
    }
    if (run.distribution) {
        const opquote_statement& st = run.statement;
        bind("statement_reference", st.reference);
        bind("statement_cust_name", st.name);
        for (int i = 0; i < 4; ++i) bind(("statement_address" + std::to_string(i + 1)).c_str(), st.address[i]);
        bind("statement_postcode", st.postcode);
        bind("date_promised", text(h.date_promised));
    }
    char key[OPHEAD_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    if (charges_on() && services && services->charge_lines)
        services->charge_lines(run.head_form, "print_header_1", run.charge_classes, key, run.charge_state, n, "");
    else
        printout("print_header_1", n);
}

// ---------------------------------------------------------------- the customer

// Chooses the customer of the document (statement customer, else invoice
// customer, else the order's) and its VAT numbers; a missing customer
// takes the delivery name and address.
// Reads a customer by number (8 characters); true when found.
bool read_customer(const opquote_run& run, const std::string& number, slcust_row* row) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", number.c_str());
    return run.customers >= 0 && ARead(run.customers, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
}

// Fills the statement block from a customer.
void statement_from(opquote_statement& s, const std::string& reference, const slcust_row& c) {
    field_set(s.reference, reference);
    field_set(s.name, field_text(c.name));
    field_set(s.address[0], field_text(c.address1));
    field_set(s.address[1], field_text(c.address2));
    field_set(s.address[2], field_text(c.address3));
    field_set(s.address[3], field_text(c.address4));
    field_set(s.postcode, field_text(c.postcode));
}

void document_customer(opquote_run& run) {
    const ophead_row& h = run.header;
    run.statement = opquote_statement{};
    const std::string statement = text(h.statement_account).substr(0, 8);
    std::string key = statement;
    if (run.distribution && !statement.empty()) {
        slcust_row c{};
        if (read_customer(run, statement, &c)) statement_from(run.statement, statement, c);
    }
    if (key.empty() || run.distribution) key = text(h.invoice_account).substr(0, 8);
    if (key.empty()) key = text(h.customer).substr(0, 8);
    run.customer = slcust_row{};
    run.customer_found = read_customer(run, key, &run.customer);
    if (run.distribution && run.statement.reference[0] == '\0' && run.customer_found)
        statement_from(run.statement, text(run.customer.customer), run.customer);
    // The customer layout carries no VAT registration or exemption number:
    // both print blank.
    run.vat_registration[0] = run.vat_exemption[0] = '\0';
    if (run.customer_found) {
        if (!using_da0820()) addr_postcode_fmt(reinterpret_cast<char*>(&run.customer), "OP");
        return;
    }
    field_set(run.customer.name, field_text(h.address1));
    field_set(run.customer.address1, field_text(h.address2));
    field_set(run.customer.address2, field_text(h.address3));
    field_set(run.customer.address3, field_text(h.address4));
    field_set(run.customer.address4, field_text(h.address5));
    if (using_da0820()) field_set(run.customer.postcode, field_text(run.header_x.postcode));
}

// ---------------------------------------------------------------- line texts

// The discount and the texts of quantities and prices of a line.
struct line_texts {
    std::string quantity, st_quantity, discount;
    char first[4][TAX_PRICE_TEXT] = {};   // stock-unit prices: net list, gross list, net, gross
    char second[4][TAX_PRICE_TEXT] = {};  // prices shown: selling or stock unit
    char third[4][TAX_PRICE_TEXT] = {};   // prices per pricing unit
    char quantity_format[16] = "%20.2f";
};

// Fills the quantity, price and discount texts of a line.
void make_line_texts(opquote_run& run, opdet_row& l, const opdet_x& lx, line_texts& t) {
    char decimals_text[2] = {};
    const int qdp = unit_decimals(run.multi_unit > 0, text(l.unit).c_str(), decimals_text, l.stock_qty_decs, run.qty_dp);
    number_format(t.quantity_format, qdp);
    if (l.unit[0] == '*') return;
    if (l.unit_factor == 0 || l.unit_factor == 1) {
        t.quantity = format_double(t.quantity_format, l.ordered_qty);
        if (run.no_conversion) t.st_quantity = t.quantity;
    } else {
        t.quantity = format_double(t.quantity_format, l.sell_ordered_qty);
        t.st_quantity = format_double(t.quantity_format, l.ordered_qty);
    }
    line_price_texts(t.first, t.second, t.third, run.value_dp, run.value_price_format, &l, &run.header, &lx,
                     run.no_conversion ? 1 : 0);
    if (using_project("DA0514", 0)) return;
    char discount[81] = {};
    opquote_discount_text(l, run.local_dp, discount);
    t.discount = discount;
}

// A component of a set priced on its bundle line shows what goes with the
// set: its prices, discount, values and tax print blank (not "0.00" and
// "Free of charge"), the set's line carrying them.
void unpriced_component(fields& f) {
    for (print_pair& p : f) {
        const std::string& name = p.name;
        if (name == "discount" || name.find("price") != std::string::npos || name.find("value") != std::string::npos ||
            name.rfind("vat_", 0) == 0 || name.rfind("supvat_", 0) == 0)
            p.value.clear();
    }
}

// The line fields of the lines form, in the order they are bound.
fields line_fields(opquote_run& run, const opdet_row& l, const opdet_x& lx, const line_texts& t, double nett_value) {
    const ophead_row& h = run.header;
    fields f;
    auto add = [&](const char* name, const std::string& value) { f.push_back({name, value}); };
    if (using_da0282()) {
        const std::string key(field_text(l.line_key));
        add("line_no", std::string(trim(key.size() > 10 ? key.substr(10, 4) : std::string())));
    }
    add("warehouse", text(l.warehouse));
    add("product", text(l.product));
    add("description", text(l.long_description));
    if (using_da0277()) {
        std::vector<std::pair<std::string, std::string>> sections;
        if (services && services->section_fields) services->section_fields(&h, &l, &sections);
        if (sections.empty())
            for (const char* name : {"section", "sect_desc1", "sect_desc2", "sect_desc3", "sect_desc4", "sect_status",
                                     "sect_prom", "sect_due", "sect_ship"})
                sections.push_back({name, ""});
        for (const auto& [name, value] : sections) f.push_back({name, value});
    }
    const double gross_value = nett_value + l.vat_amount + l.second_vat_amount;
    const bool starred = l.unit[0] == '*';
    add("quantity", t.quantity);
    add("st_quantity", t.st_quantity);
    add("discount", t.discount);
    add("gross_value", format_double(run.value_format, gross_value));
    add("pgroupa", text(l.product_group1));
    add("pgroupb", text(l.product_group2));
    add("pgroupc", text(l.product_group3));
    add("units", text(l.unit));
    add("pricing_unit", run.pricing_unit ? text(l.price_unit) : std::string());
    auto price = [&](const char (&p)[TAX_PRICE_TEXT]) { return starred ? std::string() : std::string(trim(p)); };
    add("gross_list_price", price(t.second[1]));
    add("gross_price", price(t.second[3]));
    add("pr_gross_list_price", price(t.third[1]));
    add("pr_gross_price", price(t.third[3]));
    add("st_gross_list_price", price(t.first[1]));
    add("st_gross_price", price(t.first[3]));
    add("vat_ind", text(l.vat_inclusive));
    add("tranco1", text(l.tran_code1));
    add("tranco2", text(l.tran_code2));
    add("tranco3", text(l.tran_code3));
    char state[4] = {}, commodity[21] = {};
    if (run.kind == 'P') opquote_line_ec_fields(l, state, commodity);
    add("our_ssd_state", state);
    add("commodity_code", commodity);
    add("vat_code", text(l.vat_code));
    add("supvat_code", text(l.second_vat_code));
    add("vat_rate", format_double(run.value_format, l.vat_rate));
    add("supvat_rate", format_double(run.value_format, l.second_vat_rate));

    // Foreign descriptions of the product and of its unit.
    char language[11] = {};
    field_set(language, field_text(h.language));
    char foreign_short[21] = {}, foreign_long[41] = {};
    {
        const errcode_kept kept;
        st_foreign_desc(text(l.warehouse).c_str(), text(l.product).c_str(), language, foreign_short, foreign_long,
                        FDESC_LOOKUP, 0);
    }
    add("fdescription", foreign_long);
    add("fshort_desc", foreign_short);
    add("short_desc", text(l.description));
    char cu_product[21] = {}, cu_description[21] = {}, cu_long[41] = {};
    {
        const errcode_kept kept;
        // The row found stays locked (file 68, slot 2): released at once.
        if (op_cust_prod_info(text(l.product).c_str(), text(h.customer).c_str(), cu_product, cu_description, cu_long))
            FileUnlock(68, 2);
    }
    add("cu_product", cu_product);
    add("cu_description", cu_description);
    add("cu_ldescription", cu_long);

    const bool inclusive = using_da0418() && h.cust_code2[0] == 'I';
    if (inclusive) {
        add("nett_value", format_double(run.value_format, gross_value));
        add("nett_list_price", price(t.second[1]));
        add("nett_price", price(t.second[3]));
        add("pr_nett_list_price", price(t.third[1]));
        add("pr_nett_price", price(t.third[3]));
        add("st_nett_list_price", price(t.first[1]));
        add("st_nett_price", price(t.first[3]));
        add("sales_tax_inc", fmsg("inclusive"));
        add("tot_tax_inc", fmsg("inclusive"));
    } else {
        add("nett_value", format_double(run.value_format, nett_value));
        char unit_short[21] = {}, unit_long[41] = {};
        if (run.company_language[0] || run.customer_language) {
            char print_language[11] = {};
            field_set(print_language, run.company_language[0] ? std::string_view(run.company_language)
                                                               : field_text(h.language));
            const errcode_kept kept;
            st_foreign_desc("dd", text(l.unit).c_str(), print_language, unit_short, unit_long, FDESC_LOOKUP, 0);
        }
        add("short_for_unit", unit_short);
        add("long_for_unit", unit_long);
        add("nett_list_price", price(t.second[0]));
        add("nett_price", price(t.second[2]));
        add("pr_nett_list_price", price(t.third[0]));
        add("pr_nett_price", price(t.third[2]));
        add("st_nett_list_price", price(t.first[0]));
        add("st_nett_price", price(t.first[2]));
        const char* codes[3] = {l.tran_code1, l.tran_code2, l.tran_code3};
        const char* types[3] = {"011", "012", "013"};
        for (int i = 0; i < 3; ++i) {
            std::string description;
            if (using_da0431())
                description = std::string(
                    rtrim(narr_code_desc(types[i], std::string(rtrim(field_text(codes[i], 11))).c_str())));
            f.push_back({"analysis_" + std::to_string(i + 1) + "_desc", description});
        }
        add("vat_amount", format_double(run.value_format, l.vat_amount));
        add("supvat_amount", format_double(run.value_format, l.second_vat_amount));
        add("totvat_amount", format_double(run.value_format, l.vat_amount + l.second_vat_amount));
        add("excise_code", run.india ? text(lx.excise_code) : std::string());
        add("excise_amount", run.india ? format_double(run.value_format, lx.excise_amount) : std::string());
        add("excise_rate", run.india ? format_double(run.value_format, lx.excise_rate) : std::string());
    }
    return f;
}

// The EAN fields of the line's product, bound after the line fields.
void bind_ean(const opdet_row& l, int* n) {
    const std::string warehouse = text(l.warehouse), product = text(l.product);
    if (l.line_type[0] == 'S') ean_load_fields(n, 6, warehouse.c_str(), product.c_str());
    else if (l.line_type[0] == 'P' || l.line_type[0] == 'b') ean_load_all_fields(n, warehouse.c_str(), product.c_str());
}

// Prints the line block with its fields (and EAN fields); a full page is
// turned and the line printed again.
void print_line_block(opquote_run& run, const opdet_row& l, const fields& f) {
    const char* block = line_block(l, "detail", "detail_bh", "detail_bd");
    char key[OPDET_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%.14s", l.line_key);
    for (int attempt = 0; attempt < 2; ++attempt) {
        useprint(run.lines_form);
        print_clear_fields();
        int n = 0;
        for (const print_pair& p : f) usefield_text(++n, p.name, 0, p.value);
        bind_ean(l, &n);
        const int status = charges_on() && services && services->charge_lines
                               ? services->charge_lines(run.lines_form, block, run.charge_classes, key,
                                                        run.charge_state, n, "")
                               : printout(block, n);
        if (status != -1) return;
        turn_page(run);
    }
}

// ---------------------------------------------------------------- texts, comments, grids, pages

// The document texts of the order or of a line, each printed as field
// name in the block (the block of the line for line texts).
void print_texts(opquote_run& run, order_text_source source, const char* key_text, const char* name,
                 const char* block) {
    order_texts_walk(source, key_text,
                     [&](const std::string& body) { print_lines_block(run, block, {{name, body}}); });
}

// A comment line, unless its warehouse hides it from documents.
void print_comment(opquote_run& run, const opdet_row& l) {
    const std::string wh = text(l.warehouse);
    if (wh == "dx" || wh == "dd" || ship_ds_pseudo_wh(wh.c_str())) return;
    print_lines_block(run, "comment_line", {{"comment", text(l.long_description)}});
}

// The grid page break: foot and header.
void grid_page_break(void* context) { turn_page(*static_cast<opquote_run*>(context)); }

// The technical pages of the line's product.
void print_tech_pages(opquote_run& run, const opdet_row& l) {
    char key[24];
    std::snprintf(key, sizeof key, "%2.2s%20.20s", l.warehouse, l.product);
    const char* block = line_block(l, "detail_line", "detail_line_bh", "detail_line_bd");
    for (int guard = 0; guard < 10000; ++guard) {
        useprint(run.lines_form);
        const int result = tech_print(key, run.page_list, block);
        if (result != TECH_PRINT_MORE) {
            run.page_break_pending = printerr == -1;
            return;
        }
        turn_page(run);
    }
}

// The line's quantities in the five distribution units, added to the
// quotation's totals (stock control installed, a unit not starting with
// "*"), and the units of its stock record as fields (DA0743).
void distribution_units(opquote_run& run, const opdet_row& l, fields& f) {
    stock_row stock{};
    const bool service = l.line_type[0] == 'S';
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", std::string(field_text(l.warehouse)).c_str(),
                  std::string(field_text(l.product)).c_str());
    if (run.stock_installed && !service && run.stock >= 0) {
        char read_key[RECORD_KEY_MAX];
        std::memcpy(read_key, key, sizeof read_key);
        if (ARead(run.stock, DBI_EQUAL, read_key, 1, 0, &stock, sizeof stock) < 0) stock = stock_row{};
    }
    if (run.stock_installed && l.unit[0] != '*') {
        unit_block block = run.units;
        for (double& q : block.quantities) q = 0;
        char order[OPHEAD_KEY_SIZE] = {};
        std::snprintf(order, sizeof order, "%-10.10s", run.header.order_number);
        const errcode_kept kept;
        unit_conv_list(text(l.unit).c_str(), l.sell_ordered_qty, run.qty_dp, service ? "" : key, block, order, 0);
        for (int i = 0; i < 5; ++i) run.totals.units[i] += block.quantities[i];
    }
    f.push_back({"stock_unit", text(stock.unit_code)});
    f.push_back({"despatch_unit", text(stock.despatch_units)});
    f.push_back({"sell_unit", text(stock.selling_units)});
}

// ---------------------------------------------------------------- one line

// One line (or summary row, with its summary key): weight, comment or
// values and texts, the line block, its texts and charges, the grid of a
// summary row and the technical pages of its product.
void print_line(opquote_run& run, opdet_row& l, opdet_x& lx, opdetl_row& legal_line, double order_value,
                const char* summary_key) {
    if (run.page_break_pending) {
        run.page_break_pending = false;
        turn_page(run);
    }
    run.totals.weight += value_unless_b_line(&l, l.unit_weight * l.ordered_qty);
    if (l.line_type[0] == 'C') {
        print_comment(run, l);
        return;
    }
    run.legal.qty_basis = lp_type_quote(run.legal.qty_basis);

    oi_vat_totals vat;
    oi_settlement_vat(run.header, l, order_value, vat, run.round_dp, &legal_line, &run.legal, &lx, 0);
    run.totals.nett += vat.net;
    run.totals.gross += vat.gross;
    run.totals.vat += vat.vat;
    run.totals.supvat += vat.second_vat;
    run.totals.legal += vat.legal;
    run.totals.excise += vat.excise;

    run.run_nett += l.net_value;
    if (using_da0418() && run.header.cust_code2[0] == 'I') run.run_nett += l.vat_amount;

    line_texts t;
    make_line_texts(run, l, lx, t);
    const double nett_value = pellround(l.net_price * l.ordered_qty, run.round_dp);
    fields f = line_fields(run, l, lx, t, nett_value);
    if (l.bundle_link[0] == 'B') unpriced_component(f);
    if (run.distribution) distribution_units(run, l, f);
    print_line_block(run, l, f);
    if (using_da0720()) {
        char key[OPDET_KEY_SIZE] = {};
        std::snprintf(key, sizeof key, "%.14s", l.line_key);
        print_texts(run, ORDER_LINE_TEXTS, key, "extra_text", line_block(l, "detail", "detail_bh", "detail_bd"));
    }
    if (charges_on() && services && services->charge_lines) {
        char key[OPDET_KEY_SIZE] = {};
        std::snprintf(key, sizeof key, "%.14s", l.line_key);
        std::memset(run.charge_state, 0, sizeof run.charge_state);
        for (int guard = 0; guard < 1000; ++guard) {
            useprint(run.lines_form);
            if (services->charge_lines(run.lines_form, "", run.charge_classes, key, run.charge_state, 0, "D") != -1)
                break;
            turn_page(run);
        }
    }
    if (summary_key) {
        std::snprintf(run.grid.quantity_format, sizeof run.grid.quantity_format, "%s", t.quantity_format);
        useprint(run.lines_form);
        sizecol_grid_print(&run.grid, summary_key, grid_page_break, &run);
    }
    if (run.stock_installed && run.page_list[0]) print_tech_pages(run, l);
}

// ---------------------------------------------------------------- discount and totals

// The order value discount, when the header has one, added to the
// quotation's and the run's totals with its VAT.
void print_value_discount(opquote_run& run) {
    const ophead_row& h = run.header;
    const double discount = h.order_discount;
    if (discount == 0) return;
    if (run.page_break_pending) {
        run.page_break_pending = false;
        turn_page(run);
    }
    const std::string shown(trim(format_double(run.value_format, discount)));
    char key[OPHEAD_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    if (charges_on() && services && services->charge_lines) {
        std::memset(run.charge_state, 0, sizeof run.charge_state);
        print_lines_block(run, "", {}, key, "S");
    } else {
        print_lines_block(run, "value_discount", {{"discount_msg", fmsg("order_value_discount", shown)}});
    }
    run.totals.nett += discount;
    run.run_nett += discount;
    run.totals.gross += discount;
    oi_line_vat(h, &run.totals.gross, &run.totals.vat, run.round_dp, &run.header_x);
    if (run.india) {
        // The discount taxed as a discount line of its value.
        opdet_row discount_line{};
        discount_line.net_value = discount;
        excise_disc_vat(&discount_line, &run.totals.gross, &run.totals.excise, run.round_dp, &run.header_x);
    }
}

// The totals block of the quotation; its gross total joins the run's.
void print_totals(opquote_run& run) {
    const ophead_row& h = run.header;
    const opquote_totals& t = run.totals;
    run.run_gross += t.gross;
    scrollcr("detail");
    std::memset(run.charge_state, 0, sizeof run.charge_state);
    std::string date, time_text;
    spool_stamp(&date, &time_text);
    const bool inclusive = using_da0418() && h.cust_code2[0] == 'I';
    fields f = {{"gross_value", format_double(run.value_format, t.gross)},
                {"page_count", std::to_string(run.page)},
                {"spool_date", date},
                {"spool_time", time_text},
                {"currcode", run.currency}};
    if (inclusive) {
        f.push_back({"nett_value", format_double(run.value_format, t.gross)});
        f.push_back({"tot_tax_inc", fmsg("inclusive")});
    } else {
        f.push_back({"nett_value", format_double(run.value_format, t.nett)});
        f.push_back({"total_vat_amount", format_double(run.value_format, t.vat)});
        // A quotation without second VAT prints no line for it.
        f.push_back({"total_supvat_amount", t.supvat != 0 ? format_double(run.value_format, t.supvat) : std::string()});
        f.push_back({"total_excise", run.india ? format_double(run.value_format, t.excise) : std::string()});
    }
    if (run.distribution) {
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i + 1);
            const std::string unit(rtrim(field_text(run.units.units[i])));
            char qty[64] = "";
            const int decimals = std::clamp(run.units.decimals[i], 0, 9);
            if (!unit.empty()) std::snprintf(qty, sizeof qty, "%-20.*f", decimals, pellround(t.units[i], decimals));
            f.push_back({"distribution_unit_" + n, unit});
            f.push_back({"distribtn_unit_qty_" + n, std::string(rtrim(qty))});
        }
        f.push_back({"total_weight", std::string(rtrim(format_double("%-20.5f", t.weight)))});
    }
    char key[OPHEAD_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-10.10s", h.order_number);
    if (print_block(run, run.totals_form, "total_line", f, key, "") == -1) {
        turn_page(run);
        print_block(run, run.totals_form, "total_line", f, key, "");
    }
}

}  // namespace

void opquote_set_services(const opquote_services* s) { hook_note("opquote_set_services", s != nullptr); services = s; }

const opquote_services* opquote_services_registered() { return services; }

void opquote_line_ec_fields(const opdet_row& line, char* state, char* commodity) {
    state[0] = commodity[0] = '\0';
    if (services && services->line_ec) services->line_ec(&line, state, commodity);
}

int opquote_is_grid_line(const opquote_run& run, const opdet_row& line) {
    return sizecol_grid_member(&run.grid, line.line_key) ? -1 : 0;
}

int opquote_grid_columns(const char* lines_form) {
    int first = 0, last = 0;
    int columns = 10;
    if (useprint(lines_form) >= 0) {
        if (arraylim("size", &first, &last) >= 0 && first > 0 && last >= first) columns = last - first + 1;
        endprint(lines_form);
    }
    return columns < 1 || columns > 10 ? 10 : columns;
}

void opquote_discount_text(const opdet_row& l, int local_dp, char* out) {
    std::string t;
    if (l.discount != 0) {
        t = encnum(-l.discount, local_dp);
    } else if (l.sell_net_price == 0) {
        t = fmsg("free_of_charge");
    } else if (l.sell_list_price == l.sell_net_price) {
        t.clear();
    } else if (l.discount_type[0] == 'Y' && l.sell_list_price != 0) {
        // (list - price) x 100 / list, the list price not 0
        t = encnum(pellround((l.sell_list_price - l.sell_net_price) * 100 / l.sell_list_price, local_dp), local_dp);
    } else {
        char pct[21] = {};
        oi_discount_pct(pct, l.sell_list_price, l.sell_net_price, 0);
        t = std::string(trim(pct));
    }
    std::snprintf(out, 81, "%s", t.c_str());
}

void opquote_print(opquote_run& run) {
    ophead_row& h = run.header;
    // The customer reads the pages of his own quotation.
    run.page = 0;
    run.first_page = true;
    run.page_break_pending = false;
    run.totals = opquote_totals{};
    document_customer(run);
    if (!trim(run.vat_round).empty() && trim(field_text(run.customer.currency)).empty())
        run.round_dp = std::atoi(run.vat_round);
    page_header(run);
    char order[OPHEAD_KEY_SIZE] = {};
    std::snprintf(order, sizeof order, "%-10.10s", h.order_number);
    const double order_value = order_value_total(order, run.lines);

    // The summary rows of the size by colour grid.
    sizecol_grid_build(&run.grid, run.lines, run.stock, order);

    const dbi_handle history(order_line_history_open(true));
    if (using_project("DA0514", 0)) std::memset(run.charge_state, 0, sizeof run.charge_state);
    bool header_texts = using_da0720();
    auto texts_before_line = [&] {
        if (!header_texts) return;
        header_texts = false;
        print_texts(run, ORDER_TEXTS, order, "header_text", "comment_line");
    };

    opdetl_row legal_line{};
    order_line_walk walk;
    walk.order = order;
    walk.grid = &run.grid;
    walk.lines = run.lines;
    walk.history = history.get();
    walk.mark_every_step = run.india;
    walk.summary_row = [&](opdet_row& l, opdet_x& lx, const char* summary_key) {
        texts_before_line();
        legal_line = opdetl_row{};
        print_line(run, l, lx, legal_line, order_value, summary_key);
    };
    walk.line = [&](opdet_row& l, opdet_x& lx) {
        char line_key[OPDET_KEY_SIZE] = {};
        std::snprintf(line_key, sizeof line_key, "%.14s", l.line_key);
        legal_line = opdetl_row{};
        // A line whose legal-paper line is missing ends the quotation there.
        if (run.legal_paper && !lp_record_read(LP_READ_EQUAL, 0, line_key, 0, &legal_line, LP_ORDER_LINE))
            return false;
        if (opquote_is_grid_line(run, l)) return true;
        texts_before_line();
        print_line(run, l, lx, legal_line, order_value, nullptr);
        return true;
    };
    opdet_row l{};
    opdet_x lx{};
    order_lines_walk(walk, l, lx);
    sizecol_grid_drop(&run.grid);
    print_value_discount(run);
    print_totals(run);
}
