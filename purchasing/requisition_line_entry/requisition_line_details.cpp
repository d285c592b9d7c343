#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/prices/price_lines.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/stock/units/units.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "purchasing/requisition_line_entry/requisition_line_entry.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "common/purchasing/po_tax_lines/requisition_tax_lines.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_links.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/common_browses.h"
#include "tables/purchasing_order_browses.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The form gives a type back without its trailing blank: "d" is the
// plain comment "d ", kept padded as lines store it.
void pad_type(char type[3]) {
    if (type[0] && !type[1]) {
        type[1] = ' ';
        type[2] = '\0';
    }
}

bool is_description_type(const char* type) {
    const std::string t(type, strnlen(type, 2));
    return t == "d " || t == "dd" || t == "dr" || t == "dx";
}

std::string key_of(const poreqd_row& line) {
    return std::string(line.requisition_number, 10) + std::string(line.line_number, 4);
}

void set_number(poreqd_row& line, const poreq_row& header, int n) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%04d", header.requisition_number, n);
    std::memcpy(line.requisition_number, key, 10);
    std::snprintf(line.line_number, sizeof line.line_number, "%.4s", key + 10);
}

// The number a new or inserted line takes: the insert position, or the
// next number of the requisition.
int number_for(int handle, const poreq_row& header, const char* key, int insert) {
    if (insert && key && key[0]) return std::atoi(std::string(key + 10, 4).c_str());
    return poreq_line_next_number(handle, header.requisition_number);
}

// Saves the line where the list put it; an insert goes in before the line
// at key. 1 saved.
int save(int handle, char* key, poreqd_row& line, poreqd_x& x, int insert, poreq_line_options& options,
         int head_handle, poreq_row& header, poreq_x& header_ext) {
    const int is_new = poreq_line_is_new(line) || insert;
    if (!options.new_requisition && (is_new || poreq_line_differs(handle, line))) options.amended = 1;
    char at[16] = {};
    if (!insert && !is_new) std::snprintf(at, sizeof at, "%s", key);
    if (insert) std::snprintf(at, sizeof at, "%s", "");
    const int saved = poreq_line_save(handle, at, line, x, head_handle, header, header_ext);
    if (saved) std::snprintf(key, 15, "%.14s", at);
    return saved;
}

// Under split VAT the stored line (at key) carries the VAT its value bears
// that cannot be claimed back, with its VAT code's rate and accounts.
void store_vat(const poreqd_row& line, const char* key, int cost_decimals) {
    if (!using_da0361_da0370()) return;
    poreqd_row stored = line;
    std::memcpy(stored.requisition_number, key, 10);
    std::snprintf(stored.line_number, sizeof stored.line_number, "%.4s", key + 10);
    char vat[4];
    std::snprintf(vat, sizeof vat, "%.3s", line.line_vat_code);
    poreq_line_vat_accounts(stored, pellround(ponl_vat_amount(vat, line.total_fcost, nullptr), cost_decimals));
}

// A detail form stands over the rows of the list's page number and total:
// they go off the screen while it is up, and the list puts them back.
void list_aside(const char* form) {
    hideform(form);
    hideform("summary_header");
}

int comment_form(const char* form, poreqd_row& line, const pocomm_row& standard, poreq_quick_row& quick,
                 char lines[6][41], const poreq_line_options& options) {
    list_aside(form);
    openform("standard_comment");
    putfield("standard_comment", "comment_code", text(standard.comment, 6));
    putfield("standard_comment", "description", text(standard.title, 31));
    char type[3];
    std::snprintf(type, sizeof type, "%.2s", line.warehouse[0] && line.warehouse[0] != ' ' ? line.warehouse : "d ");
    int n = 0;
    usefield(++n, "comment_type", 0, type, "S2");
    for (int i = 0; i < 6; ++i) usefield(++n, "comment", i + 1, field_ref(lines[i], 41), "S40");
    if (options.status == '1') usefield(++n, "split_requisition", 0, quick.split, "S1");
    fkeys(fmsg("list_19"));
    int key;
    for (;;) {
        allowkey({1, 9, 0});
        newget(1, 0);
        key = fnkey == 0 ? 9 : fnkey;
        allowkey({0});
        quick.split[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(quick.split[0])));
        // A type left blank is the one the site set on the form, else "d ".
        if (trim(type).empty() && (getinitval("comment_type", type) < 0 || trim(type).empty()))
            std::snprintf(type, sizeof type, "%s", "d ");
        pad_type(type);
        if (key == 9 && !is_description_type(type)) {
            fpopmsg("comment_type_invalid", std::string(type));
            continue;
        }
        break;
    }
    std::memcpy(line.warehouse, type, 2);
    closform("standard_comment");
    useform(form);
    return key;
}

int comment_edit(const char* form, poreqd_row& line, poreq_quick_row& quick, const poreq_line_options& options) {
    openform("comment_entry");
    char type[3];
    std::snprintf(type, sizeof type, "%.2s", line.warehouse);
    char comment[41];
    std::snprintf(comment, sizeof comment, "%s", text(line.long_description, 40).c_str());
    usefield(1, "comment_type", 0, type, "S2");
    usefield(2, "comment", 0, comment, "S40");
    if (options.status == '1') usefield(3, "split_requisition", 0, quick.split, "S1");
    fkeys(fmsg("list_19"));
    int key;
    for (;;) {
        allowkey({1, 9, 0});
        newget(1, 0);
        key = fnkey == 0 ? 9 : fnkey;
        allowkey({0});
        quick.split[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(quick.split[0])));
        pad_type(type);
        if (key == 9 && !is_description_type(type)) {
            fpopmsg("comment_type_invalid", std::string(type));
            continue;
        }
        break;
    }
    std::memcpy(line.warehouse, type, 2);
    field_set(line.long_description, comment);
    closform("comment_entry");
    useform(form);
    return key;
}

}  // namespace

int poreq_comment_line(const char* form, int handle, poreq_row& header, char* key, poreq_quick_row& quick,
                       int insert, poreq_line_options& options, int head_handle, poreq_x& header_ext, int* lines) {
    const bool shown_only = options.enquiry || options.status > '1';
    poreqd_row line{};
    poreqd_x x{};
    const bool is_new = !key[0] || insert;
    if (is_new) {
        set_number(line, header, number_for(handle, header, key, insert));
        line.line_type[0] = 'C';
        std::memcpy(line.warehouse, quick.warehouse[0] ? quick.warehouse : "d ", 2);
        if (!line.warehouse[1]) line.warehouse[1] = ' ';
        field_set(line.product_code, quick.product_code);
        field_set(line.long_description, quick.long_description);
        line.inv_by_qty = 'Y';
        line.serial_number = 'N';
    } else {
        if (!poreq_line_read(handle, key, line, &x)) return 0;
        // A standard comment expands only on a new line.
        if (line.line_type[0] != 'C' || text(line.product_code, 20) != text(quick.product_code, 20)) {
            const std::string number(line.line_number, 4);
            line = poreqd_row{};
            set_number(line, header, std::atoi(number.c_str()));
            line.line_type[0] = 'C';
            line.inv_by_qty = 'Y';
            line.serial_number = 'N';
            field_set(line.long_description, quick.long_description);
        }
        field_set(line.product_code, "");
        if (!shown_only) std::memcpy(line.warehouse, quick.warehouse, 2);
    }
    pocomm_row standard{};
    const bool has_standard = !options.enquiry && !text(line.product_code, 20).empty() &&
                              po_comment_read(text(line.product_code, 6).c_str(), &standard);
    int k = 9;
    char texts[6][41] = {};
    if (!options.free_text) {
        if (shown_only) {
            // The comment as it stands, until the clerk has read it.
            list_aside(form);
            openform("comment_entry");
            putfield("comment_entry", "comment_type", std::string(line.warehouse, strnlen(line.warehouse, 2)));
            putfield("comment_entry", "comment", text(line.long_description, 40));
            fpopmsg("press_label", fmsg("label_31"));
            closform("comment_entry");
            useform(form);
            return 0;
        }
        if (has_standard) {
            const char* from[6] = {standard.line1, standard.line2, standard.line3,
                                   standard.line4, standard.line5, standard.line6};
            for (int i = 0; i < 6; ++i) std::snprintf(texts[i], sizeof texts[i], "%s", text(from[i], 40).c_str());
            k = comment_form(form, line, standard, quick, texts, options);
        } else {
            k = comment_edit(form, line, quick, options);
        }
    }
    if (shown_only || k != 9) return 0;
    if (has_standard) {
        // From the last line to the first, each saved at the same place,
        // so that they stand in their order.
        const int at = std::atoi(std::string(line.line_number, 4).c_str());
        int added = 0;
        for (int i = 5; i >= 0; --i) {
            if (text(texts[i], 40).empty()) continue;
            poreqd_row one = line;
            poreqd_x one_x{};
            set_number(one, header, at);
            field_set(one.product_code, "");
            field_set(one.long_description, texts[i]);
            // A blank position with a taken number inserts before it.
            char here[16] = {};
            if (!poreq_line_save(handle, here, one, one_x, head_handle, header, header_ext)) return added ? 2 : 0;
            if (quick.split[0] == 'Y' && !poreq_split_add(here)) fpopmsg("split_add_failed");
            ++added;
        }
        if (!options.new_requisition) options.amended = 1;
        if (lines) *lines += added - 1;
        std::snprintf(key, 15, "%.14s", key_of(line).c_str());
        return added ? 2 : 0;
    }
    return save(handle, key, line, x, insert, options, head_handle, header, header_ext);
}

int poreq_price_check(poreqd_row& line, char saved_type, char* discount_text, size_t discount_size,
                      const char* cost_text, int* field) {
    if (std::atof(discount_text) == 0) discount_text[0] = '\0';
    const po_settings* s = po_settings_load();
    if (!price_validate_req_line(&line, discount_text, discount_size, cost_text, s->multi_unit == 'Y',
                                 s->value_decimals, field)) {
        if (field) *field = 3;
        line.discount_type[0] = saved_type;
        return 0;
    }
    // The check works on the discount as taken off the price; the line
    // keeps it as given.
    line.discount = -line.discount;
    // The check prices the purchase unit; the line's value follows its
    // costs per stock unit.
    const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
    line.stock_unit_fcost = unit_qty_unapply3(line.foreign_cost, s->value_decimals, factor, line.unit_conv);
    line.net_st_foreign_cost = unit_qty_unapply3(line.net_foreign_cost, s->value_decimals, factor, line.unit_conv);
    // The clerk sees the discount as the line now carries it.
    char stock_text[21];
    char purchase_text[21];
    poreq_discount_text(stock_text, purchase_text, line, 0);
    std::snprintf(discount_text, discount_size, "%s", std::string(rtrim(purchase_text)).c_str());
    return 1;
}

namespace {

// One entry of a product or service line's details: the line as it is
// built, the fields the form is bound to and what the checks compare with,
// for the whole entry.
struct product_line_entry {
    const char* form;
    int handle;
    poreq_row& header;
    char type;
    char* key;
    poreq_quick_row& quick;
    int insert;
    poreq_line_options& options;
    double* total;
    int head_handle;
    poreq_x& header_ext;
    const po_settings* s = nullptr;
    bool shown_only = false;
    poreqd_row line{};
    poreqd_x x{};
    stock_row stock{};
    bool is_new = false;
    std::string warehouse{}, product{};
    char stock_key[32] = {};
    bool legal = false;
    bool rebuild = false;
    bool recode = false;
    // What the line held on file: the project bill of materials was told
    // of that quantity.
    double stock_quantity_before = 0;
    bool vat_error = false;
    char quantity[21] = {};
    char cost[21] = {};
    char discount[21] = {};
    char discount_stock[21] = {};
    std::string discount_before{};
    char discount_type_before = ' ';
    char taxed_discount[21] = {};
    char weight[21] = {};
    char line_date[9] = {};
    std::string line_date_before{};
    char invoice[2] = {};
    char show_detail[2] = {};
    int unit_field = 0, quantity_field = 0, first_analysis = 0, use_field = 0, details = 0;
    int dept = -1;
    char* analysis[3] = {};
    int dept_field = 0, show_field = 0, cost_field = 0;
    char account[17] = {};
    char project[21] = {};
    char expense[21] = {};
    int account_field = 0, project_field = 0, expense_field = 0;
    bool many = false;
    bool coded = false;
    double value_before = 0;
    std::string account_before{};
    int currency_decimals = 0;
    bool taxes_shown = false;
    std::string cost_before{};
    // What the price was found for: a line whose quantity, date or unit
    // changes is priced again under price lists.
    double priced_quantity = 0;
    int priced_date = 0;
    std::string priced_unit{}, unit_at_start{};
};

// The line's kind and company may be taken here; the line read again when
// it is on file, with whether it is built and coded anew. False when the
// line is refused.
bool product_line_start(product_line_entry& e) {
    e.s = po_settings_load();
    e.shown_only = e.options.enquiry || e.options.status > '1';
    if (e.type == 'P' && e.s->st_installed != 'Y') {
        fpopmsg("st_not_installed");
        return false;
    }
    // Stock is bought for this company or for the stock ledger's.
    const std::string company = text(e.header.pl_company, 8);
    if (e.type == 'P' && !e.options.enquiry && !company.empty() && company != text(_wdname, sizeof _wdname) &&
        company != trim(std::string(syskey_get("POSTLEDGER", "00")))) {
        fpopmsg("stock_company_bad", company);
        return false;
    }
    e.is_new = !e.key[0] || e.insert;
    e.warehouse = e.type == 'S' ? "  " : std::string(e.quick.warehouse, strnlen(e.quick.warehouse, 2));
    e.product = text(e.quick.product_code, 20);
    std::snprintf(e.stock_key, sizeof e.stock_key, "%-2.2s%-20.20s", e.warehouse.c_str(), e.product.c_str());
    e.legal = using_legal_paper_doc() != 0;
    e.rebuild = e.is_new;
    e.recode = e.is_new;
    if (!e.is_new) {
        if (!poreq_line_read(e.handle, e.key, e.line, &e.x)) return false;
        e.stock_quantity_before = e.line.stock_quantity;
        const bool changed = e.line.line_type[0] != e.type || std::string(e.line.warehouse, 2) != e.warehouse ||
                             text(e.line.product_code, 20) != e.product;
        if (e.options.free_text || changed) {
            e.rebuild = true;
            if (e.s->nl_installed == 'Y') {
                const std::string rule(trim(std::string(syskey_get("PONLCHANGE", "00"))));
                if (rule == "OVERWRITE") e.recode = true;
                else if (rule == "CONFIRM")
                    e.recode = poplist_keys({fmsg("ponl_overwrite"), fmsg("list_19")}, {1, 9}) == 9;
            }
        }
    }
    return true;
}

// A new service line's details from the service record.
void product_line_from_service(product_line_entry& e) {
    poserv_row service{};
    char ext[128] = {};
    if (po_service_record_read(e.product.c_str(), &service, ext)) {
        field_set(e.line.description, text(service.description, 20));
        if (!e.options.free_text || text(e.line.long_description, 40).empty())
            field_set(e.line.long_description, text(service.long_description, 40));
        if (!e.options.free_text || text(e.line.unit_code, 10).empty())
            field_set(e.line.unit_code, text(service.unit, 10));
        field_set(e.line.nl_category, text(service.nl_category, 3));
        field_set(e.line.discount_code, text(service.discount_code, 9));
        e.line.goods_vat_ind[0] = service.vat_ind == ' ' ? '\0' : service.vat_ind;
        e.line.show_detail[0] = service.show_detail == ' ' ? '\0' : service.show_detail;
        e.line.inv_by_qty = service.inv_by_qty == 'Y' ? 'Y' : 'N';
        char vat[4] = "";
        vat_matrix_lookup(vat, text(e.header.vat_type, 10).c_str(), text(service.vat_class, 10).c_str(), "");
        field_set(e.line.line_vat_code, vat);
    }
    std::memcpy(e.stock.warehouse, "  ", 2);
    field_set(e.stock.product, e.product);
}

// A new product line's details from the stock record.
void product_line_from_stock(product_line_entry& e) {
    char ext[400] = {};
    if (po_stock_record_read(e.warehouse.c_str(), e.product.c_str(), &e.stock, ext)) {
        field_set(e.line.description, text(e.stock.description, 20));
        if (text(e.line.long_description, 40).empty())
            field_set(e.line.long_description, text(e.stock.long_description, 40));
        if (text(e.line.unit_code, 10).empty()) field_set(e.line.unit_code, text(e.stock.unit_code, 10));
        if (e.stock.serial_numbered[0] == 'S') e.line.serial_number = 'Y';
        // PONLCAT says which of the product's two categories its
        // purchases post under.
        field_set(e.line.nl_category, text(e.s->nl_category == 'Y' ? e.stock.sales_cat : e.stock.purch_cat, 3));
        field_set(e.line.discount_code, text(e.stock.discount_code, 9));
        e.line.weight = e.stock.weight;
        e.line.goods_vat_ind[0] = 'G';
        char vat[4] = "";
        vat_matrix_lookup(vat, text(e.header.vat_type, 10).c_str(), text(e.stock.vat_type, 10).c_str(), "");
        field_set(e.line.line_vat_code, vat);
    }
}

// The line built anew from the quick entry and its product or service:
// number, codes, units, quantity and price.
void product_line_build(product_line_entry& e) {
    const int number = e.is_new ? number_for(e.handle, e.header, e.key, e.insert)
                                : std::atoi(std::string(e.line.line_number, 4).c_str());
    e.line = poreqd_row{};
    set_number(e.line, e.header, number);
    e.line.line_type[0] = e.type;
    std::memcpy(e.line.warehouse, e.warehouse.c_str(), 2);
    field_set(e.line.product_code, e.product);
    field_set(e.line.long_description, e.quick.long_description);
    field_set(e.line.unit_code, e.quick.unit_code);
    field_set(e.line.analysis1, e.header.analysis_code_1);
    field_set(e.line.analysis2, e.header.analysis_code_2);
    field_set(e.line.analysis3, e.header.analysis_code_3);
    e.line.date_required = e.header.buyer_date;
    e.line.serial_number = 'N';
    e.line.inv_by_qty = e.type == 'S' ? 'N' : 'Y';
    const char dp = static_cast<char>('0' + (e.s->qty_decimals < 0 ? 0 : e.s->qty_decimals % 10));
    e.line.stqtydp[0] = dp;
    e.line.qtydp[0] = dp;
    if (e.type == 'S') {
        product_line_from_service(e);
    } else {
        product_line_from_stock(e);
    }
    poreq_line_units(text(e.line.unit_code, 10).c_str(), &e.line, 0);
    e.line.quantity = pellround(std::atof(e.quick.quantity), std::atoi(e.line.qtydp));
    // The product's weight is of its stock unit; the line's of the unit
    // it is bought in.
    if (e.type == 'P')
        e.line.weight = unit_qty_apply3(e.line.weight, e.s->weight_decimals,
                                        e.line.unit_factor == 0 ? 1 : e.line.unit_factor, e.line.unit_conv);
    po_line_price(e.line, e.header, e.stock, e.s->value_decimals, e.line.qtydp, e.s->multi_unit == 'Y',
                  e.s->pricing == 'P', text(e.line.unit_code, 10).c_str(), e.s->po_cost_type, e.s->st_cost_type, 0,
                  e.options.free_text, e.line.long_description, 0, 1, 'Q', 0, 0, 0);
    if (e.options.free_text) {
        // The cost typed in the list is for price-per units; the line
        // keeps the cost of one.
        field_set(e.line.price_per, e.quick.price_per);
        if (!trim(e.quick.foreign_cost).empty()) {
            const double factor = e.line.unit_factor == 0 ? 1 : e.line.unit_factor;
            e.line.discount_type[0] = ' ';
            e.line.discount = 0;
            e.line.foreign_cost =
                pellround(std::atof(e.quick.foreign_cost) / poreq_price_per(e.line.price_per), e.s->value_decimals);
            e.line.stock_unit_fcost =
                unit_qty_unapply3(e.line.foreign_cost, e.s->value_decimals, factor, e.line.unit_conv);
            e.line.net_st_foreign_cost = e.line.stock_unit_fcost;
            e.line.net_foreign_cost = e.line.foreign_cost;
        }
    }
    poreq_rates_setup(e.header, e.header_ext);
    poreq_line_recost(e.line, e.header.currency_rate,
                      poreq_currency_decimals(e.header.pl_company, e.header.currency_code), 0);
    if (e.legal) {
        if (e.type == 'P') poreq_stock_lp_defaults(e.stock_key, e.x);
        else poreq_service_lp_check(e.product.c_str(), &e.x, 0);
    }
}

// The checks before the details are shown: an uneven cost per price-per
// unit, a missing product or service, a VAT account the ledger refuses
// (noted in vat_error). False when the line is refused.
bool product_line_precheck(product_line_entry& e) {
    // A cost that the price-per units do not divide evenly changes the
    // value: the clerk says whether that will do.
    if (e.options.free_text && e.s->period_code == 'Y' && !trim(e.quick.foreign_cost).empty()) {
        const int per = poreq_price_per(e.line.price_per);
        const double typed = pellround(std::atof(e.quick.foreign_cost), e.s->value_decimals);
        const double kept = pellround(e.line.foreign_cost * per, e.s->value_decimals);
        if (typed != kept) {
            char a[32], b[32];
            std::snprintf(a, sizeof a, "%.*f", e.s->value_decimals, typed);
            std::snprintf(b, sizeof b, "%.*f", e.s->value_decimals, kept);
            if (poplist_keys({fmsg("price_per_warning", a, std::to_string(per), b), fmsg("list_19")}, {1, 9}) != 9)
                return false;
        }
    }
    // A missing product or service refuses the line where the clerk may
    // take the requisition past the buyer.
    if (!e.shown_only) {
        const bool found = e.type == 'S' ? po_service_read(e.product.c_str(), nullptr)
                                         : po_stock_read(e.warehouse.c_str(), e.product.c_str(), nullptr);
        if (!found && po_jump_auth_check('1', 1) > '1') {
            fpopmsg(e.type == 'S' ? "service_invalid" : "product_invalid", e.product);
            return false;
        }
        // Under legal papers the taxes of a line stand on the tax
        // operations its product or service names.
        if (found && e.legal &&
            !(e.type == 'S' ? poreq_service_lp_check(e.product.c_str(), &e.x, 1)
                            : poreq_stock_lp_check(e.stock_key, 1)))
            return false;
    }
    // The VAT of a line whose VAT is its own goes to its VAT code's
    // account: one the ledger refuses is told before the clerk codes the
    // line by hand.
    if (!e.shown_only && e.s->nl_installed == 'Y' && e.line.goods_vat_ind[0] == 'V') {
        char vat_account[17] = {};
        const std::string vat = text(e.line.line_vat_code, 3);
        vat_nl_code(vat.c_str(), vat_account, 0);
        char analysis[40];
        std::snprintf(analysis, sizeof analysis, "%-10.10s%-10.10s%-10.10s", e.line.analysis1, e.line.analysis2,
                      e.line.analysis3);
        if (trim(vat_account).empty() ||
            ponl_check_account(vat_account, analysis, text(e.header.nl_company, 16).c_str(), 0, "") != -1) {
            fpopmsg("inv_vat_gl_code", vat, std::string(trim(vat_account)));
            e.vat_error = true;
        }
    }
    return true;
}

// The detail fields of the form bound to the line.
void product_line_bind_details(product_line_entry& e, int& n) {
    // The line's own discount stands in its field; a line not yet saved
    // at no cost has only found no price, it is not given away.
    poreq_discount_text(e.discount_stock, e.discount, e.line, e.is_new ? 1 : 0);
    std::snprintf(e.discount, sizeof e.discount, "%s", std::string(rtrim(e.discount)).c_str());
    e.discount_before = e.discount;
    e.discount_type_before = e.line.discount_type[0];
    std::snprintf(e.taxed_discount, sizeof e.taxed_discount, "%s", e.discount);
    std::snprintf(e.quantity, sizeof e.quantity, "%.*f", std::atoi(e.line.qtydp), e.line.quantity);
    std::snprintf(e.cost, sizeof e.cost, "%.*f", e.s->value_decimals, e.line.foreign_cost);
    std::snprintf(e.weight, sizeof e.weight, "%.*f", e.s->weight_decimals < 0 ? 0 : e.s->weight_decimals,
                  e.line.weight);
    if (e.line.date_required > 0)
        std::snprintf(e.line_date, sizeof e.line_date, "%s", datconv(e.line.date_required).c_str());
    e.line_date_before = e.line_date;
    e.invoice[0] = e.line.inv_by_qty;
    e.show_detail[0] = e.line.show_detail[0] == ' ' ? '\0' : e.line.show_detail[0];
    usefield(++n, "description", 0, e.line.description, "S20");
    usefield(++n, "long_description", 0, e.line.long_description, "S40");
    e.unit_field = ++n;
    usefield(n, "unit_code", 0, e.line.unit_code, e.s->multi_unit == 'Y' ? "S6" : "S10");
    usefield(++n, "unit_group", 0, e.line.unit_group, "S1");
    e.quantity_field = ++n;
    usefield(n, "quantity", 0, e.quantity, "S20");
    usefield(++n, "weight", 0, e.weight, "S20");
    e.first_analysis = n + 1;
    usefield(++n, "analysis_a", 0, e.line.analysis1, "S10");
    usefield(++n, "analysis_b", 0, e.line.analysis2, "S10");
    usefield(++n, "analysis_c", 0, e.line.analysis3, "S10");
    usefield(++n, "line_date", 0, e.line_date, "D8");
    usefield(++n, "nl_category", 0, e.line.nl_category, "S3");
    usefield(++n, "vat_code", 0, e.line.line_vat_code, "S3");
    if (e.type == 'S') {
        putfield("product_entry", "inv_by_qty_prompt", fmsg("invoice_by_qty"));
        usefield(++n, "invoice_by_qty", 0, e.invoice, "S1");
    }
    // Under legal papers the line's use code goes with the requisition's
    // transit code.
    if (e.legal) {
        putfield("product_entry", "use_code_msg", fmsg("use_code_msg"));
        usefield(e.use_field = ++n, "use_code", 0, e.x.use_code, "S2");
    }
    if (e.options.status == '1') usefield(++n, "split_requisition", 0, e.quick.split, "S1");
    e.details = n;
    // The analysis code that carries the department takes the department
    // codes' browse and check.
    e.dept = po_dept_mode();
    e.analysis[0] = e.line.analysis1;
    e.analysis[1] = e.line.analysis2;
    e.analysis[2] = e.line.analysis3;
    e.dept_field = e.dept >= 0 && e.dept <= 2 ? e.first_analysis + e.dept : 0;
    e.show_field = ++n;
    usefield(n, "show_detail", 0, e.show_detail, "S1");
    usefield(++n, "foreign_cost", 0, e.cost, "S20");
    usefield(++n, "discount", 0, e.discount, "S20");
}

// The line's account: its own coding, or the product's default when
// the line is new or its coding is to be replaced.
void product_line_bind_coding(product_line_entry& e, int& n) {
    e.coded = e.s->nl_installed == 'Y';
    if (e.coded) {
        const std::string line_key = key_of(e.line);
        if (!e.recode) {
            std::snprintf(e.account, sizeof e.account, "%s", ponl_line_account(line_key.c_str(), 'R'));
            std::snprintf(e.project, sizeof e.project, "%s", ponl_line_project(line_key.c_str(), 'R'));
            std::snprintf(e.expense, sizeof e.expense, "%s", ponl_line_expense(line_key.c_str(), 'R'));
        } else {
            ponl_code_find(line_key.c_str(), e.line.nl_category, "", "", e.account, 'R', nullptr, nullptr);
            // A location buys under its own nominal prefix.
            if (using_da0361() && (e.is_new || e.options.product_blank) && !text(e.header_ext.location, 10).empty() &&
                trim(e.account) != trim(fmsg("many")))
                std::snprintf(e.account, sizeof e.account, "%s",
                              std::string(rtrim(po_location_nl_prefix(e.account, e.header_ext.location))).c_str());
        }
        e.many = trim(e.account) == trim(fmsg("many"));
        // A line whose VAT is its own posts to its VAT code's account: the
        // clerk codes it by hand only when that account would not do.
        if (!e.many && (e.line.goods_vat_ind[0] != 'V' || e.vat_error)) {
            e.account_field = ++n;
            usefield(n, "nl_code", 0, e.account, "S16");
            if (syskey_yes("PR_INSTAL", "00")) {
                // A service names the expense code its lines post to.
                if (e.type == 'S' && !e.is_new && using_da0588()) {
                    const std::string from_service = po_service_exprev_code(e.product.c_str());
                    if (!from_service.empty()) std::snprintf(e.expense, sizeof e.expense, "%s", from_service.c_str());
                }
                e.project_field = ++n;
                usefield(n, "pa_proj_code", 0, e.project, "S20");
                e.expense_field = ++n;
                usefield(n, "pa_exprev_code", 0, e.expense, "S20");
            }
        }
    }
}

// A line that may only be looked at: shown until the clerk goes on, then
// its coding where someone may see or change it. 1 when it was saved
// again with new coding.
int product_line_show_only(product_line_entry& e) {
    putfield("product_entry", "*", "");
    // Nothing here is taken: the clerk only goes on.
    fkeys(fmsg("press_label", fmsg("label_31")));
    allowkey({1, 9, 31, 0});
    getkey();
    if (e.legal) {
        // The line's Brazilian taxes, as they were worked out.
        openform("legal_paper");
        poreq_lp_taxes_show(e.x, e.currency_decimals, e.line);
        fkeys(fmsg("press_label", fmsg("label_9")));
        allowkey({1, 9, 0});
        getkey();
        closform("legal_paper");
    }
    allowkey({0});
    closform("product_entry");
    useform(e.form);
    // The budget holder, at his own level, may recode a line he may not
    // otherwise change; anyone else only sees the coding of a line
    // coded to many accounts.
    const bool recoding = !e.options.enquiry && e.options.status == '3' && e.options.level == '3';
    int saved = 0;
    if (e.s->nl_installed == 'Y' && (recoding || e.many || using_da0361_da0370())) {
        ponl_screen_call call{};
        call.letter = 'R';
        std::snprintf(call.line_key, sizeof call.line_key, "%s", key_of(e.line).c_str());
        std::snprintf(call.product, sizeof call.product, "%s", e.product.c_str());
        std::snprintf(call.category, sizeof call.category, "%.3s", e.line.nl_category);
        call.line_value = e.line.total_fcost;
        call.decimals = e.s->value_decimals;
        std::snprintf(call.vat_code, sizeof call.vat_code, "%.3s", e.line.line_vat_code);
        call.line_type = e.type;
        call.view = recoding ? 0 : 1;
        if (ponl_line_screen(&call) && recoding)
            saved = save(e.handle, e.key, e.line, e.x, 0, e.options, e.head_handle, e.header, e.header_ext);
        if (saved) store_vat(e.line, e.key, e.s->value_decimals);
        useform(e.form);
    }
    return saved;
}

// F2 on field f: its browse, where it has one.
void product_line_browse(product_line_entry& e, int f) {
    int looked = 0;
    if (using_pl_abc_analysis() && f >= e.first_analysis && f < e.first_analysis + 3) {
        int fields[ANALYSIS_FIELDS] = {e.first_analysis, e.first_analysis + 1, e.first_analysis + 2, -1, -1, -1};
        char abc[ANALYSIS_FIELDS][ANALYSIS_CODE] = {};
        for (int i = 0; i < 3; ++i) std::snprintf(abc[i], sizeof abc[i], "%s", text(e.analysis[i], 10).c_str());
        if (analysis_field_lookup(fields, abc, f, &looked))
            for (int i = 0; i < 3; ++i) field_set(e.analysis[i], 11, abc[i]);
    }
    if (looked) {
        // The code chosen stands in its field.
    } else if (f == e.unit_field && e.s->multi_unit == 'Y') {
        if (poreq_unit_browse(e.line.unit_code)) poreq_line_units(text(e.line.unit_code, 10).c_str(), &e.line, 0);
    } else if (e.dept_field && f == e.dept_field) {
        char code[11];
        std::snprintf(code, sizeof code, "%s", text(e.analysis[e.dept], 10).c_str());
        if (narr_code_browse("009", code, nullptr)) std::snprintf(e.analysis[e.dept], 11, "%-10.10s", code);
    } else if (e.use_field && f == e.use_field) {
        lp_use_code_pick(-1, e.header_ext.transit_code, e.x.use_code);
    } else if (e.project_field && f == e.project_field) {
        poreq_project_choose(e.project);
    } else if (e.expense_field && f == e.expense_field) {
        poreq_service_check(e.expense);
    } else if (e.account_field && f > e.details) {
        ponl_code_browse(e.account);
    } else {
        fpopmsg("no_browse");
    }
}

// The codes of an accepted screen: use code, analysis, department,
// quantity (into q), detail level, account and project. True when they
// pass; otherwise start is the field to go back to.
bool product_line_codes_pass(product_line_entry& e, int& start, double& q) {
    if (e.use_field && po_jump_auth_check('1', 1) > '1') {
        char code[8];
        std::snprintf(code, sizeof code, "%-1.1s%-2.2s", e.header_ext.transit_code, e.x.use_code);
        if (!lp_op_code_check(-1, code, 0)) {
            fpopmsg("invalid_op_code_comb",
                    std::string(e.header_ext.transit_code, strnlen(e.header_ext.transit_code, 1)),
                    text(e.x.use_code, 2));
            start = e.use_field;
            return false;
        }
    }
    if (using_pl_abc_analysis()) {
        int fields[ANALYSIS_FIELDS] = {e.first_analysis, e.first_analysis + 1, e.first_analysis + 2, -1, -1, -1};
        char abc[ANALYSIS_FIELDS][ANALYSIS_CODE] = {};
        for (int i = 0; i < 3; ++i) std::snprintf(abc[i], sizeof abc[i], "%s", text(e.analysis[i], 10).c_str());
        int bad = e.first_analysis;
        if (!analysis_codes_valid(fields, abc, &bad)) {
            start = bad;
            return false;
        }
    }
    if (e.dept_field && !narr_code_check("009", e.analysis[e.dept], 1, 1)) {
        start = e.dept_field;
        return false;
    }
    q = pellround(std::atof(e.quantity), std::atoi(e.line.qtydp));
    if (q <= 0 && !e.s->negative_reqs) {
        fpopmsg("invalid_qty");
        start = e.quantity_field;
        return false;
    }
    // The level of detail the order prints for the line.
    e.show_detail[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(e.show_detail[0])));
    if (e.show_detail[0] && !std::strchr("NTV", e.show_detail[0])) {
        fpopmsg("show_detail_bad", std::string(e.show_detail));
        start = e.show_field;
        return false;
    }
    if (e.account_field && std::string(e.account) != e.account_before && !trim(e.account).empty() &&
        !ponl_check_account(e.account, "", "", 0, "")) {
        start = e.account_field;
        return false;
    }
    // A project or expense code must take postings now; the project's
    // own account replaces the one typed.
    if (e.project_field && (!trim(e.project).empty() || !trim(e.expense).empty())) {
        char posting[17] = "";
        if (ponl_project_check(e.project, e.expense, posting, nullptr) < 1) {
            start = e.project_field;
            return false;
        }
        if (!trim(posting).empty() && trim(posting) != trim(e.account)) {
            if (!trim(e.account).empty())
                fpopmsg("warn_diff_code", std::string(trim(e.account)), std::string(trim(posting)));
            std::snprintf(e.account, sizeof e.account, "%s", posting);
        }
    }
    return true;
}

// The quantity, date, unit and price of an accepted screen: a changed one
// is priced again (and shown, sending the clerk back to the cost), a
// changed cost or discount checked. True when they pass.
bool product_line_price_passes(product_line_entry& e, int& start, double q) {
    e.line.quantity = q;
    const int date_typed = e.line_date == e.line_date_before
                               ? e.line.date_required
                               : static_cast<int32_t>(trim(e.line_date).empty() ? 0 : datchk(e.line_date));
    poreq_line_units(text(e.line.unit_code, 10).c_str(), &e.line, 0);
    // A line bought in another unit costs what that unit holds of the
    // stock unit: the cost shown is of the old unit and goes with it.
    if (text(e.line.unit_code, 10) != e.unit_at_start && e.cost == e.cost_before) {
        const double factor = e.line.unit_factor == 0 ? 1 : e.line.unit_factor;
        e.line.foreign_cost = unit_qty_apply3(e.line.stock_unit_fcost, e.s->value_decimals, factor, e.line.unit_conv);
        e.line.net_foreign_cost =
            unit_qty_apply3(e.line.net_st_foreign_cost, e.s->value_decimals, factor, e.line.unit_conv);
        std::snprintf(e.cost, sizeof e.cost, "%.*f", e.s->value_decimals, e.line.foreign_cost);
        e.cost_before = e.cost;
    }
    // A line tied to a project's bill of materials orders no more than
    // the bill leaves open beside what the line already holds. A new
    // line has no link yet (an inserted one only borrows the number of
    // the line it goes in before).
    if (using_da0552() && !e.is_new) {
        char bom_key[PB_ORDER_KEY + 1];
        std::snprintf(bom_key, sizeof bom_key, "%.14s", key_of(e.line).c_str());
        double open = 0;
        const double stock_quantity = unit_qty_apply3(
            e.line.quantity, std::atoi(std::string(e.line.stqtydp, 1).c_str()), e.line.unit_factor, e.line.unit_conv);
        if (pbom_order_outstanding('R', bom_key, &open) && stock_quantity > open + e.stock_quantity_before &&
            !amounts_equal(stock_quantity, open + e.stock_quantity_before)) {
            fpopmsg("qty_greater_pbom");
            start = e.quantity_field;
            return false;
        }
    }
    // Without price lists a changed quantity, date or unit keeps the
    // line's discount: its net cost is worked out from it again.
    const bool price_affected = !amounts_equal(q, e.priced_quantity) || date_typed != e.priced_date ||
                                text(e.line.unit_code, 10) != e.priced_unit;
    // A discount typed on the price screen is held without a type: the
    // net cost it gave stands.
    const bool typed_discount = e.line.discount_type[0] && std::strchr("V%S0", e.line.discount_type[0]);
    if (e.s->pricing != 'P' && price_affected && typed_discount &&
        (e.type == 'S' ? po_service_read(e.product.c_str(), nullptr)
                       : po_stock_read(e.warehouse.c_str(), e.product.c_str(), nullptr))) {
        const double factor = e.line.unit_factor == 0 ? 1 : e.line.unit_factor;
        e.line.net_foreign_cost = poreq_special_net(e.line.foreign_cost, e.line.net_st_foreign_cost, e.line.discount,
                                                    e.line.discount_type, factor, e.line.unit_conv);
        // A special price is set per stock unit; any other discount
        // carries over to the stock unit's net cost.
        if (e.line.discount_type[0] != 'S')
            e.line.net_st_foreign_cost =
                unit_qty_unapply3(e.line.net_foreign_cost, e.s->value_decimals, factor, e.line.unit_conv);
        e.priced_quantity = q;
        e.priced_date = date_typed;
        e.priced_unit = text(e.line.unit_code, 10);
    }
    if (e.s->pricing == 'P' && e.cost == e.cost_before &&
        (!amounts_equal(q, e.priced_quantity) || date_typed != e.priced_date ||
         text(e.line.unit_code, 10) != e.priced_unit)) {
        e.priced_quantity = q;
        e.priced_date = date_typed;
        e.priced_unit = text(e.line.unit_code, 10);
        e.line.date_required = date_typed;
        bool found = true;
        if (e.type == 'S') {
            std::memcpy(e.stock.warehouse, "  ", 2);
            field_set(e.stock.product, e.product);
            found = po_service_read(e.product.c_str(), nullptr) != 0;
        } else if (!e.rebuild) {
            char ext[400] = {};
            found = po_stock_record_read(e.warehouse.c_str(), e.product.c_str(), &e.stock, ext) != 0;
        }
        if (found) {
            poreq_rates_setup(e.header, e.header_ext);
            poreq_line_recost(e.line, e.header.currency_rate, e.currency_decimals, 0);
            if (po_line_price(e.line, e.header, e.stock, e.s->value_decimals, e.line.qtydp, e.s->multi_unit == 'Y', 1,
                              text(e.line.unit_code, 10).c_str(), e.s->po_cost_type, e.s->st_cost_type, 0, 0,
                              e.line.long_description, 0, 1, 'Q', 0, 0, 0)) {
                // The clerk sees the new price before the line is taken.
                std::snprintf(e.cost, sizeof e.cost, "%.*f", e.s->value_decimals, e.line.foreign_cost);
                e.cost_before = e.cost;
                poreq_discount_text(e.discount_stock, e.discount, e.line, 1);
                std::snprintf(e.discount, sizeof e.discount, "%s", std::string(rtrim(e.discount)).c_str());
                e.discount_before = e.discount;
                start = e.cost_field;
                return false;
            }
        }
    }
    if (e.cost != e.cost_before || e.discount != e.discount_before) {
        int field = 0;
        // The line's taxes take the discount as the clerk gave it.
        std::snprintf(e.taxed_discount, sizeof e.taxed_discount, "%s", e.discount);
        if (!poreq_price_check(e.line, e.discount_type_before, e.discount, sizeof e.discount, e.cost, &field)) {
            start = e.show_field + (field >= 3 ? 2 : 1);
            return false;
        }
    }
    return true;
}

// The clerk's entry of the details until accepted (9) or left (1); a line
// typed as text in the list is whole as it stands. The key that ended it.
int product_line_edit(product_line_entry& e) {
    int start = 1;
    int k = 9;
    // Lines typed as text in the list are whole as they stand: no details.
    for (bool details_wanted = !e.options.free_text; details_wanted;) {
        allowkey({1, 2, 9, 0});
        newget(start, 0);
        k = fnkey == 0 ? 9 : fnkey;
        allowkey({0});
        if (k == 1) break;
        if (k == 2) {
            const int f = fieldnum;
            product_line_browse(e, f);
            start = f > 0 ? f : 1;
            continue;
        }
        double q = 0;
        if (product_line_codes_pass(e, start, q) && product_line_price_passes(e, start, q)) break;
    }
    return k;
}

// The accepted line taken in: its last fields, taxes, the header's total,
// the save, the bill of materials and the coding. 1 when saved.
int product_line_take(product_line_entry& e) {
    poreq_rates_setup(e.header, e.header_ext);
    poreq_line_recost(e.line, e.header.currency_rate, e.currency_decimals, 0);
    // The IPI and ICMS go with the line (the tax rules tell when they
    // cannot be found); the requisition's tax lines are made from them
    // when line entry ends. The header's tax form names the operations.
    if (e.legal && !text(e.header_ext.icms_tax_code, 3).empty() && !text(e.header_ext.ipi_tax_code, 3).empty())
        poreq_line_lp_taxes(e.header_ext, e.x, e.line, e.currency_decimals, e.taxed_discount);
    // The header is rewritten with the line: it carries the new total.
    const double before = e.header.total_cost;
    if (e.total) e.header.total_cost = pellround(*e.total + poreq_line_value(e.line), e.s->local_decimals);
    if (!save(e.handle, e.key, e.line, e.x, e.insert, e.options, e.head_handle, e.header, e.header_ext)) {
        e.header.total_cost = before;
        return 0;
    }
    if (using_da0552() && !e.is_new && !amounts_equal(e.line.stock_quantity, e.stock_quantity_before)) {
        char bom_key[PB_ORDER_KEY + 1];
        std::snprintf(bom_key, sizeof bom_key, "%.14s", e.key);
        double change = e.line.stock_quantity - e.stock_quantity_before;
        // A line without a link has nothing to tell; a link that could not
        // be written is.
        errcode = 0;
        if (!pbom_order_apply('R', bom_key, &change, PBOM_LINK) && errcode < 0)
            fpopmsg("pbom_update_failed", text(e.line.line_number, 4));
    }
    // The coding is entered whether or not the clerk saw the account.
    if (e.coded && !e.many && e.recode && !e.is_new) ponl_codes_delete(e.key, 'R', nullptr);
    if (e.coded && !e.many && !trim(e.account).empty())
        ponl_enter_code(e.key, e.account, e.line.total_fcost, "", "", e.s->value_decimals, 1, 'R', 0, e.project,
                        e.expense, e.line.line_vat_code);
    // A line coded to many accounts keeps their shares of its new value,
    // and the clerk sees them.
    if (e.many && !e.is_new && !e.recode && e.line.total_fcost != e.value_before) {
        if (!ponl_codes_rescale('R', e.key, e.line.total_fcost, e.value_before, e.line.line_vat_code,
                                e.s->value_decimals))
            fpopmsg("rescale_failed", text(e.line.line_number, 4));
        ponl_screen_call call{};
        call.letter = 'R';
        std::snprintf(call.line_key, sizeof call.line_key, "%s", e.key);
        std::snprintf(call.product, sizeof call.product, "%s", e.product.c_str());
        std::snprintf(call.category, sizeof call.category, "%.3s", e.line.nl_category);
        call.line_value = e.line.total_fcost;
        call.decimals = e.s->value_decimals;
        std::snprintf(call.vat_code, sizeof call.vat_code, "%.3s", e.line.line_vat_code);
        call.line_type = e.type;
        ponl_line_screen(&call);
        useform(e.form);
    }
    store_vat(e.line, e.key, e.s->value_decimals);
    if (e.total) *e.total += poreq_line_value(e.line);
    return 1;
}

}  // namespace

int poreq_product_line(const char* form, int handle, poreq_row& header, char type, char* key, poreq_quick_row& quick,
                       int insert, poreq_line_options& options, double* total, int head_handle, poreq_x& header_ext) {
    product_line_entry e{.form = form,
                         .handle = handle,
                         .header = header,
                         .type = type,
                         .key = key,
                         .quick = quick,
                         .insert = insert,
                         .options = options,
                         .total = total,
                         .head_handle = head_handle,
                         .header_ext = header_ext};
    if (!product_line_start(e)) return 0;
    if (e.rebuild) product_line_build(e);
    if (!product_line_precheck(e)) return 0;
    list_aside(form);
    openform("product_entry");
    int n = 0;
    product_line_bind_details(e, n);
    product_line_bind_coding(e, n);
    e.value_before = e.line.total_fcost;
    e.account_before = e.account;
    putfield("product_entry", "line_number", text(e.line.line_number, 4));
    putfield("product_entry", "product_code", std::string(e.line.warehouse, 2) + " " + e.product);
    e.currency_decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    if (e.shown_only) return product_line_show_only(e);
    fkeys(fmsg("list_129"));
    // The line's taxes stand beside its details and price while they are
    // entered, when its product or service names valid tax operations.
    e.taxes_shown = e.legal && (type == 'S' ? poreq_service_lp_check(e.product.c_str(), &e.x, 0)
                                            : poreq_stock_lp_check(e.stock_key, 0));
    if (e.taxes_shown) {
        openform("legal_paper");
        if (!text(header_ext.icms_tax_code, 3).empty() && !text(header_ext.ipi_tax_code, 3).empty())
            poreq_line_lp_taxes(header_ext, e.x, e.line, e.currency_decimals, e.discount);
        poreq_lp_taxes_show(e.x, e.currency_decimals, e.line);
        useform("product_entry");
    }
    e.cost_before = e.cost;
    e.priced_quantity = e.line.quantity;
    e.priced_date = e.line.date_required;
    e.priced_unit = text(e.line.unit_code, 10);
    e.unit_at_start = text(e.line.unit_code, 10);
    e.cost_field = e.show_field + 1;
    const int k = product_line_edit(e);
    if (k == 9) {
        poreqd_row& line = e.line;
        const po_settings* s = e.s;
        line.weight = pellround(std::atof(e.weight), s->weight_decimals < 0 ? 0 : s->weight_decimals);
        if (e.line_date != e.line_date_before)
            line.date_required = static_cast<int32_t>(trim(e.line_date).empty() ? 0 : datchk(e.line_date));
        // The flag is Y or N wherever it is read: anything but a Y is by value.
        if (type == 'S') line.inv_by_qty = std::toupper(static_cast<unsigned char>(e.invoice[0])) == 'Y' ? 'Y' : 'N';
        line.show_detail[0] = e.show_detail[0];
        line.show_detail[1] = '\0';
        quick.split[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(quick.split[0])));
    }
    closform("product_entry");
    if (e.taxes_shown) closform("legal_paper");
    useform(form);
    if (k != 9) return 0;
    return product_line_take(e);
}
