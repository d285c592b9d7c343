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

int poreq_product_line(const char* form, int handle, poreq_row& header, char type, char* key,
                       poreq_quick_row& quick, int insert, poreq_line_options& options, double* total,
                       int head_handle, poreq_x& header_ext) {
    const po_settings* s = po_settings_load();
    const bool shown_only = options.enquiry || options.status > '1';
    if (type == 'P' && s->st_installed != 'Y') {
        fpopmsg("st_not_installed");
        return 0;
    }
    // Stock is bought for this company or for the stock ledger's.
    const std::string company = text(header.pl_company, 8);
    if (type == 'P' && !options.enquiry && !company.empty() && company != text(_wdname, sizeof _wdname) &&
        company != trim(std::string(syskey_get("POSTLEDGER", "00")))) {
        fpopmsg("stock_company_bad", company);
        return 0;
    }
    poreqd_row line{};
    poreqd_x x{};
    stock_row stock{};
    const bool is_new = !key[0] || insert;
    const std::string warehouse = type == 'S' ? "  " : std::string(quick.warehouse, strnlen(quick.warehouse, 2));
    const std::string product = text(quick.product_code, 20);
    char stock_key[32];
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", warehouse.c_str(), product.c_str());
    const bool legal = using_legal_paper_doc() != 0;
    bool rebuild = is_new;
    bool recode = is_new;
    // What the line held on file: the project bill of materials was told
    // of that quantity.
    double stock_quantity_before = 0;
    if (!is_new) {
        if (!poreq_line_read(handle, key, line, &x)) return 0;
        stock_quantity_before = line.stock_quantity;
        const bool changed = line.line_type[0] != type || std::string(line.warehouse, 2) != warehouse ||
                             text(line.product_code, 20) != product;
        if (options.free_text || changed) {
            rebuild = true;
            if (s->nl_installed == 'Y') {
                const std::string rule(trim(std::string(syskey_get("PONLCHANGE", "00"))));
                if (rule == "OVERWRITE") recode = true;
                else if (rule == "CONFIRM")
                    recode = poplist_keys({fmsg("ponl_overwrite"), fmsg("list_19")}, {1, 9}) == 9;
            }
        }
    }
    if (rebuild) {
        const int number = is_new ? number_for(handle, header, key, insert)
                                  : std::atoi(std::string(line.line_number, 4).c_str());
        line = poreqd_row{};
        set_number(line, header, number);
        line.line_type[0] = type;
        std::memcpy(line.warehouse, warehouse.c_str(), 2);
        field_set(line.product_code, product);
        field_set(line.long_description, quick.long_description);
        field_set(line.unit_code, quick.unit_code);
        field_set(line.analysis1, header.analysis_code_1);
        field_set(line.analysis2, header.analysis_code_2);
        field_set(line.analysis3, header.analysis_code_3);
        line.date_required = header.buyer_date;
        line.serial_number = 'N';
        line.inv_by_qty = type == 'S' ? 'N' : 'Y';
        const char dp = static_cast<char>('0' + (s->qty_decimals < 0 ? 0 : s->qty_decimals % 10));
        line.stqtydp[0] = dp;
        line.qtydp[0] = dp;
        if (type == 'S') {
            poserv_row service{};
            char ext[128] = {};
            if (po_service_record_read(product.c_str(), &service, ext)) {
                field_set(line.description, text(service.description, 20));
                if (!options.free_text || text(line.long_description, 40).empty())
                    field_set(line.long_description, text(service.long_description, 40));
                if (!options.free_text || text(line.unit_code, 10).empty())
                    field_set(line.unit_code, text(service.unit, 10));
                field_set(line.nl_category, text(service.nl_category, 3));
                field_set(line.discount_code, text(service.discount_code, 9));
                line.goods_vat_ind[0] = service.vat_ind == ' ' ? '\0' : service.vat_ind;
                line.show_detail[0] = service.show_detail == ' ' ? '\0' : service.show_detail;
                line.inv_by_qty = service.inv_by_qty == 'Y' ? 'Y' : 'N';
                char vat[4] = "";
                vat_matrix_lookup(vat, text(header.vat_type, 10).c_str(), text(service.vat_class, 10).c_str(), "");
                field_set(line.line_vat_code, vat);
            }
            std::memcpy(stock.warehouse, "  ", 2);
            field_set(stock.product, product);
        } else {
            char ext[400] = {};
            if (po_stock_record_read(warehouse.c_str(), product.c_str(), &stock, ext)) {
                field_set(line.description, text(stock.description, 20));
                if (text(line.long_description, 40).empty()) field_set(line.long_description, text(stock.long_description, 40));
                if (text(line.unit_code, 10).empty()) field_set(line.unit_code, text(stock.unit_code, 10));
                if (stock.serial_numbered[0] == 'S') line.serial_number = 'Y';
                // PONLCAT says which of the product's two categories its
                // purchases post under.
                field_set(line.nl_category, text(s->nl_category == 'Y' ? stock.sales_cat : stock.purch_cat, 3));
                field_set(line.discount_code, text(stock.discount_code, 9));
                line.weight = stock.weight;
                line.goods_vat_ind[0] = 'G';
                char vat[4] = "";
                vat_matrix_lookup(vat, text(header.vat_type, 10).c_str(), text(stock.vat_type, 10).c_str(), "");
                field_set(line.line_vat_code, vat);
            }
        }
        poreq_line_units(text(line.unit_code, 10).c_str(), &line, 0);
        line.quantity = pellround(std::atof(quick.quantity), std::atoi(line.qtydp));
        // The product's weight is of its stock unit; the line's of the unit
        // it is bought in.
        if (type == 'P')
            line.weight = unit_qty_apply3(line.weight, s->weight_decimals, line.unit_factor == 0 ? 1 : line.unit_factor,
                                          line.unit_conv);
        po_line_price(line, header, stock, s->value_decimals, line.qtydp, s->multi_unit == 'Y', s->pricing == 'P',
                      text(line.unit_code, 10).c_str(), s->po_cost_type, s->st_cost_type, 0, options.free_text,
                      line.long_description, 0, 1, 'Q', 0, 0, 0);
        if (options.free_text) {
            // The cost typed in the list is for price-per units; the line
            // keeps the cost of one.
            field_set(line.price_per, quick.price_per);
            if (!trim(quick.foreign_cost).empty()) {
                const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
                line.discount_type[0] = ' ';
                line.discount = 0;
                line.foreign_cost =
                    pellround(std::atof(quick.foreign_cost) / poreq_price_per(line.price_per), s->value_decimals);
                line.stock_unit_fcost = unit_qty_unapply3(line.foreign_cost, s->value_decimals, factor, line.unit_conv);
                line.net_st_foreign_cost = line.stock_unit_fcost;
                line.net_foreign_cost = line.foreign_cost;
            }
        }
        poreq_rates_setup(header, header_ext);
        poreq_line_recost(line, header.currency_rate, poreq_currency_decimals(header.pl_company, header.currency_code),
                          0);
        if (legal) {
            if (type == 'P') poreq_stock_lp_defaults(stock_key, x);
            else poreq_service_lp_check(product.c_str(), &x, 0);
        }
    }
    // A cost that the price-per units do not divide evenly changes the
    // value: the clerk says whether that will do.
    if (options.free_text && s->period_code == 'Y' && !trim(quick.foreign_cost).empty()) {
        const int per = poreq_price_per(line.price_per);
        const double typed = pellround(std::atof(quick.foreign_cost), s->value_decimals);
        const double kept = pellround(line.foreign_cost * per, s->value_decimals);
        if (typed != kept) {
            char a[32], b[32];
            std::snprintf(a, sizeof a, "%.*f", s->value_decimals, typed);
            std::snprintf(b, sizeof b, "%.*f", s->value_decimals, kept);
            if (poplist_keys({fmsg("price_per_warning", a, std::to_string(per), b), fmsg("list_19")}, {1, 9}) != 9)
                return 0;
        }
    }
    // A missing product or service refuses the line where the clerk may
    // take the requisition past the buyer.
    if (!shown_only) {
        const bool found = type == 'S' ? po_service_read(product.c_str(), nullptr)
                                       : po_stock_read(warehouse.c_str(), product.c_str(), nullptr);
        if (!found && po_jump_auth_check('1', 1) > '1') {
            fpopmsg(type == 'S' ? "service_invalid" : "product_invalid", product);
            return 0;
        }
        // Under legal papers the taxes of a line stand on the tax
        // operations its product or service names.
        if (found && legal &&
            !(type == 'S' ? poreq_service_lp_check(product.c_str(), &x, 1) : poreq_stock_lp_check(stock_key, 1)))
            return 0;
    }
    // The VAT of a line whose VAT is its own goes to its VAT code's
    // account: one the ledger refuses is told before the clerk codes the
    // line by hand.
    bool vat_error = false;
    if (!shown_only && s->nl_installed == 'Y' && line.goods_vat_ind[0] == 'V') {
        char vat_account[17] = {};
        const std::string vat = text(line.line_vat_code, 3);
        vat_nl_code(vat.c_str(), vat_account, 0);
        char analysis[40];
        std::snprintf(analysis, sizeof analysis, "%-10.10s%-10.10s%-10.10s", line.analysis1, line.analysis2,
                      line.analysis3);
        if (trim(vat_account).empty() ||
            ponl_check_account(vat_account, analysis, text(header.nl_company, 16).c_str(), 0, "") != -1) {
            fpopmsg("inv_vat_gl_code", vat, std::string(trim(vat_account)));
            vat_error = true;
        }
    }

    list_aside(form);
    openform("product_entry");
    char quantity[21];
    char cost[21];
    // The line's own discount stands in its field; a line not yet saved
    // at no cost has only found no price, it is not given away.
    char discount[21] = "";
    char discount_stock[21];
    poreq_discount_text(discount_stock, discount, line, is_new ? 1 : 0);
    std::snprintf(discount, sizeof discount, "%s", std::string(rtrim(discount)).c_str());
    std::string discount_before = discount;
    const char discount_type_before = line.discount_type[0];
    char taxed_discount[21];
    std::snprintf(taxed_discount, sizeof taxed_discount, "%s", discount);
    std::snprintf(quantity, sizeof quantity, "%.*f", std::atoi(line.qtydp), line.quantity);
    std::snprintf(cost, sizeof cost, "%.*f", s->value_decimals, line.foreign_cost);
    char weight[21];
    std::snprintf(weight, sizeof weight, "%.*f", s->weight_decimals < 0 ? 0 : s->weight_decimals, line.weight);
    char line_date[9] = "";
    if (line.date_required > 0) std::snprintf(line_date, sizeof line_date, "%s", datconv(line.date_required).c_str());
    const std::string line_date_before = line_date;
    char invoice[2] = {line.inv_by_qty, '\0'};
    char show_detail[2] = {line.show_detail[0] == ' ' ? '\0' : line.show_detail[0], '\0'};
    int n = 0;
    usefield(++n, "description", 0, line.description, "S20");
    usefield(++n, "long_description", 0, line.long_description, "S40");
    const int unit_field = ++n;
    usefield(n, "unit_code", 0, line.unit_code, s->multi_unit == 'Y' ? "S6" : "S10");
    usefield(++n, "unit_group", 0, line.unit_group, "S1");
    const int quantity_field = ++n;
    usefield(n, "quantity", 0, quantity, "S20");
    usefield(++n, "weight", 0, weight, "S20");
    const int first_analysis = n + 1;
    usefield(++n, "analysis_a", 0, line.analysis1, "S10");
    usefield(++n, "analysis_b", 0, line.analysis2, "S10");
    usefield(++n, "analysis_c", 0, line.analysis3, "S10");
    usefield(++n, "line_date", 0, line_date, "D8");
    usefield(++n, "nl_category", 0, line.nl_category, "S3");
    usefield(++n, "vat_code", 0, line.line_vat_code, "S3");
    if (type == 'S') {
        putfield("product_entry", "inv_by_qty_prompt", fmsg("invoice_by_qty"));
        usefield(++n, "invoice_by_qty", 0, invoice, "S1");
    }
    // Under legal papers the line's use code goes with the requisition's
    // transit code.
    int use_field = 0;
    if (legal) {
        putfield("product_entry", "use_code_msg", fmsg("use_code_msg"));
        usefield(use_field = ++n, "use_code", 0, x.use_code, "S2");
    }
    if (options.status == '1') usefield(++n, "split_requisition", 0, quick.split, "S1");
    const int details = n;
    // The analysis code that carries the department takes the department
    // codes' browse and check.
    const int dept = po_dept_mode();
    char* const analysis[3] = {line.analysis1, line.analysis2, line.analysis3};
    const int dept_field = dept >= 0 && dept <= 2 ? first_analysis + dept : 0;
    const int show_field = ++n;
    usefield(n, "show_detail", 0, show_detail, "S1");
    usefield(++n, "foreign_cost", 0, cost, "S20");
    usefield(++n, "discount", 0, discount, "S20");
    // The line's account: its own coding, or the product's default when
    // the line is new or its coding is to be replaced.
    char account[17] = "";
    char project[21] = "";
    char expense[21] = "";
    int account_field = 0;
    int project_field = 0;
    int expense_field = 0;
    bool many = false;
    const bool coded = s->nl_installed == 'Y';
    if (coded) {
        const std::string line_key = key_of(line);
        if (!recode) {
            std::snprintf(account, sizeof account, "%s", ponl_line_account(line_key.c_str(), 'R'));
            std::snprintf(project, sizeof project, "%s", ponl_line_project(line_key.c_str(), 'R'));
            std::snprintf(expense, sizeof expense, "%s", ponl_line_expense(line_key.c_str(), 'R'));
        } else {
            ponl_code_find(line_key.c_str(), line.nl_category, "", "", account, 'R', nullptr, nullptr);
            // A location buys under its own nominal prefix.
            if (using_da0361() && (is_new || options.product_blank) && !text(header_ext.location, 10).empty() &&
                trim(account) != trim(fmsg("many")))
                std::snprintf(account, sizeof account, "%s",
                              std::string(rtrim(po_location_nl_prefix(account, header_ext.location))).c_str());
        }
        many = trim(account) == trim(fmsg("many"));
        // A line whose VAT is its own posts to its VAT code's account: the
        // clerk codes it by hand only when that account would not do.
        if (!many && (line.goods_vat_ind[0] != 'V' || vat_error)) {
            account_field = ++n;
            usefield(n, "nl_code", 0, account, "S16");
            if (syskey_yes("PR_INSTAL", "00")) {
                // A service names the expense code its lines post to.
                if (type == 'S' && !is_new && using_da0588()) {
                    const std::string from_service = po_service_exprev_code(product.c_str());
                    if (!from_service.empty()) std::snprintf(expense, sizeof expense, "%s", from_service.c_str());
                }
                project_field = ++n;
                usefield(n, "pa_proj_code", 0, project, "S20");
                expense_field = ++n;
                usefield(n, "pa_exprev_code", 0, expense, "S20");
            }
        }
    }
    const double value_before = line.total_fcost;
    const std::string account_before = account;
    putfield("product_entry", "line_number", text(line.line_number, 4));
    putfield("product_entry", "product_code", std::string(line.warehouse, 2) + " " + product);
    const int currency_decimals = poreq_currency_decimals(header.pl_company, header.currency_code);
    if (shown_only) {
        putfield("product_entry", "*", "");
        // Nothing here is taken: the clerk only goes on.
        fkeys(fmsg("press_label", fmsg("label_31")));
        allowkey({1, 9, 31, 0});
        getkey();
        if (legal) {
            // The line's Brazilian taxes, as they were worked out.
            openform("legal_paper");
            poreq_lp_taxes_show(x, currency_decimals, line);
            fkeys(fmsg("press_label", fmsg("label_9")));
            allowkey({1, 9, 0});
            getkey();
            closform("legal_paper");
        }
        allowkey({0});
        closform("product_entry");
        useform(form);
        // The budget holder, at his own level, may recode a line he may not
        // otherwise change; anyone else only sees the coding of a line
        // coded to many accounts.
        const bool recoding = !options.enquiry && options.status == '3' && options.level == '3';
        int saved = 0;
        if (s->nl_installed == 'Y' && (recoding || many || using_da0361_da0370())) {
            ponl_screen_call call{};
            call.letter = 'R';
            std::snprintf(call.line_key, sizeof call.line_key, "%s", key_of(line).c_str());
            std::snprintf(call.product, sizeof call.product, "%s", product.c_str());
            std::snprintf(call.category, sizeof call.category, "%.3s", line.nl_category);
            call.line_value = line.total_fcost;
            call.decimals = s->value_decimals;
            std::snprintf(call.vat_code, sizeof call.vat_code, "%.3s", line.line_vat_code);
            call.line_type = type;
            call.view = recoding ? 0 : 1;
            if (ponl_line_screen(&call) && recoding)
                saved = save(handle, key, line, x, 0, options, head_handle, header, header_ext);
            if (saved) store_vat(line, key, s->value_decimals);
            useform(form);
        }
        return saved;
    }
    fkeys(fmsg("list_129"));
    // The line's taxes stand beside its details and price while they are
    // entered, when its product or service names valid tax operations.
    const bool taxes_shown =
        legal && (type == 'S' ? poreq_service_lp_check(product.c_str(), &x, 0) : poreq_stock_lp_check(stock_key, 0));
    if (taxes_shown) {
        openform("legal_paper");
        if (!text(header_ext.icms_tax_code, 3).empty() && !text(header_ext.ipi_tax_code, 3).empty())
            poreq_line_lp_taxes(header_ext, x, line, currency_decimals, discount);
        poreq_lp_taxes_show(x, currency_decimals, line);
        useform("product_entry");
    }
    int start = 1;
    int k = 9;
    std::string cost_before = cost;
    // What the price was found for: a line whose quantity, date or unit
    // changes is priced again under price lists.
    double priced_quantity = line.quantity;
    int priced_date = line.date_required;
    std::string priced_unit = text(line.unit_code, 10);
    const std::string unit_at_start = text(line.unit_code, 10);
    const int cost_field = show_field + 1;
    // Lines typed as text in the list are whole as they stand: no details.
    for (bool details_wanted = !options.free_text; details_wanted;) {
        allowkey({1, 2, 9, 0});
        newget(start, 0);
        k = fnkey == 0 ? 9 : fnkey;
        allowkey({0});
        if (k == 1) break;
        if (k == 2) {
            const int f = fieldnum;
            int looked = 0;
            if (using_pl_abc_analysis() && f >= first_analysis && f < first_analysis + 3) {
                int fields[ANALYSIS_FIELDS] = {first_analysis, first_analysis + 1, first_analysis + 2, -1, -1, -1};
                char abc[ANALYSIS_FIELDS][ANALYSIS_CODE] = {};
                for (int i = 0; i < 3; ++i) std::snprintf(abc[i], sizeof abc[i], "%s", text(analysis[i], 10).c_str());
                if (analysis_field_lookup(fields, abc, f, &looked))
                    for (int i = 0; i < 3; ++i) field_set(analysis[i], 11, abc[i]);
            }
            if (looked) {
                // The code chosen stands in its field.
            } else if (f == unit_field && s->multi_unit == 'Y') {
                if (poreq_unit_browse(line.unit_code)) poreq_line_units(text(line.unit_code, 10).c_str(), &line, 0);
            } else if (dept_field && f == dept_field) {
                char code[11];
                std::snprintf(code, sizeof code, "%s", text(analysis[dept], 10).c_str());
                if (narr_code_browse("009", code, nullptr)) std::snprintf(analysis[dept], 11, "%-10.10s", code);
            } else if (use_field && f == use_field) {
                lp_use_code_pick(-1, header_ext.transit_code, x.use_code);
            } else if (project_field && f == project_field) {
                poreq_project_choose(project);
            } else if (expense_field && f == expense_field) {
                poreq_service_check(expense);
            } else if (account_field && f > details) {
                ponl_code_browse(account);
            } else {
                fpopmsg("no_browse");
            }
            start = f > 0 ? f : 1;
            continue;
        }
        if (use_field && po_jump_auth_check('1', 1) > '1') {
            char code[8];
            std::snprintf(code, sizeof code, "%-1.1s%-2.2s", header_ext.transit_code, x.use_code);
            if (!lp_op_code_check(-1, code, 0)) {
                fpopmsg("invalid_op_code_comb", std::string(header_ext.transit_code, strnlen(header_ext.transit_code, 1)),
                        text(x.use_code, 2));
                start = use_field;
                continue;
            }
        }
        if (using_pl_abc_analysis()) {
            int fields[ANALYSIS_FIELDS] = {first_analysis, first_analysis + 1, first_analysis + 2, -1, -1, -1};
            char abc[ANALYSIS_FIELDS][ANALYSIS_CODE] = {};
            for (int i = 0; i < 3; ++i) std::snprintf(abc[i], sizeof abc[i], "%s", text(analysis[i], 10).c_str());
            int bad = first_analysis;
            if (!analysis_codes_valid(fields, abc, &bad)) {
                start = bad;
                continue;
            }
        }
        if (dept_field && !narr_code_check("009", analysis[dept], 1, 1)) {
            start = dept_field;
            continue;
        }
        const double q = pellround(std::atof(quantity), std::atoi(line.qtydp));
        if (q <= 0 && !s->negative_reqs) {
            fpopmsg("invalid_qty");
            start = quantity_field;
            continue;
        }
        // The level of detail the order prints for the line.
        show_detail[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(show_detail[0])));
        if (show_detail[0] && !std::strchr("NTV", show_detail[0])) {
            fpopmsg("show_detail_bad", std::string(show_detail));
            start = show_field;
            continue;
        }
        if (account_field && std::string(account) != account_before && !trim(account).empty() &&
            !ponl_check_account(account, "", "", 0, "")) {
            start = account_field;
            continue;
        }
        // A project or expense code must take postings now; the project's
        // own account replaces the one typed.
        if (project_field && (!trim(project).empty() || !trim(expense).empty())) {
            char posting[17] = "";
            if (ponl_project_check(project, expense, posting, nullptr) < 1) {
                start = project_field;
                continue;
            }
            if (!trim(posting).empty() && trim(posting) != trim(account)) {
                if (!trim(account).empty())
                    fpopmsg("warn_diff_code", std::string(trim(account)), std::string(trim(posting)));
                std::snprintf(account, sizeof account, "%s", posting);
            }
        }
        line.quantity = q;
        const int date_typed =
            line_date == line_date_before ? line.date_required
                                          : static_cast<int32_t>(trim(line_date).empty() ? 0 : datchk(line_date));
        poreq_line_units(text(line.unit_code, 10).c_str(), &line, 0);
        // A line bought in another unit costs what that unit holds of the
        // stock unit: the cost shown is of the old unit and goes with it.
        if (text(line.unit_code, 10) != unit_at_start && cost == cost_before) {
            const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
            line.foreign_cost = unit_qty_apply3(line.stock_unit_fcost, s->value_decimals, factor, line.unit_conv);
            line.net_foreign_cost = unit_qty_apply3(line.net_st_foreign_cost, s->value_decimals, factor, line.unit_conv);
            std::snprintf(cost, sizeof cost, "%.*f", s->value_decimals, line.foreign_cost);
            cost_before = cost;
        }
        // A line tied to a project's bill of materials orders no more than
        // the bill leaves open beside what the line already holds. A new
        // line has no link yet (an inserted one only borrows the number of
        // the line it goes in before).
        if (using_da0552() && !is_new) {
            char bom_key[PB_ORDER_KEY + 1];
            std::snprintf(bom_key, sizeof bom_key, "%.14s", key_of(line).c_str());
            double open = 0;
            const double stock_quantity = unit_qty_apply3(line.quantity, std::atoi(std::string(line.stqtydp, 1).c_str()),
                                                          line.unit_factor, line.unit_conv);
            if (pbom_order_outstanding('R', bom_key, &open) && stock_quantity > open + stock_quantity_before &&
                !amounts_equal(stock_quantity, open + stock_quantity_before)) {
                fpopmsg("qty_greater_pbom");
                start = quantity_field;
                continue;
            }
        }
        // Without price lists a changed quantity, date or unit keeps the
        // line's discount: its net cost is worked out from it again.
        const bool price_affected = !amounts_equal(q, priced_quantity) || date_typed != priced_date ||
                                    text(line.unit_code, 10) != priced_unit;
        // A discount typed on the price screen is held without a type: the
        // net cost it gave stands.
        const bool typed_discount = line.discount_type[0] && std::strchr("V%S0", line.discount_type[0]);
        if (s->pricing != 'P' && price_affected && typed_discount &&
            (type == 'S' ? po_service_read(product.c_str(), nullptr)
                         : po_stock_read(warehouse.c_str(), product.c_str(), nullptr))) {
            const double factor = line.unit_factor == 0 ? 1 : line.unit_factor;
            line.net_foreign_cost = poreq_special_net(line.foreign_cost, line.net_st_foreign_cost, line.discount,
                                                      line.discount_type, factor, line.unit_conv);
            // A special price is set per stock unit; any other discount
            // carries over to the stock unit's net cost.
            if (line.discount_type[0] != 'S')
                line.net_st_foreign_cost =
                    unit_qty_unapply3(line.net_foreign_cost, s->value_decimals, factor, line.unit_conv);
            priced_quantity = q;
            priced_date = date_typed;
            priced_unit = text(line.unit_code, 10);
        }
        if (s->pricing == 'P' && cost == cost_before &&
            (!amounts_equal(q, priced_quantity) || date_typed != priced_date ||
             text(line.unit_code, 10) != priced_unit)) {
            priced_quantity = q;
            priced_date = date_typed;
            priced_unit = text(line.unit_code, 10);
            line.date_required = date_typed;
            bool found = true;
            if (type == 'S') {
                std::memcpy(stock.warehouse, "  ", 2);
                field_set(stock.product, product);
                found = po_service_read(product.c_str(), nullptr) != 0;
            } else if (!rebuild) {
                char ext[400] = {};
                found = po_stock_record_read(warehouse.c_str(), product.c_str(), &stock, ext) != 0;
            }
            if (found) {
                poreq_rates_setup(header, header_ext);
                poreq_line_recost(line, header.currency_rate, currency_decimals, 0);
                if (po_line_price(line, header, stock, s->value_decimals, line.qtydp, s->multi_unit == 'Y', 1,
                                  text(line.unit_code, 10).c_str(), s->po_cost_type, s->st_cost_type, 0, 0,
                                  line.long_description, 0, 1, 'Q', 0, 0, 0)) {
                    // The clerk sees the new price before the line is taken.
                    std::snprintf(cost, sizeof cost, "%.*f", s->value_decimals, line.foreign_cost);
                    cost_before = cost;
                    poreq_discount_text(discount_stock, discount, line, 1);
                    std::snprintf(discount, sizeof discount, "%s", std::string(rtrim(discount)).c_str());
                    discount_before = discount;
                    start = cost_field;
                    continue;
                }
            }
        }
        if (cost != cost_before || discount != discount_before) {
            int field = 0;
            // The line's taxes take the discount as the clerk gave it.
            std::snprintf(taxed_discount, sizeof taxed_discount, "%s", discount);
            if (!poreq_price_check(line, discount_type_before, discount, sizeof discount, cost, &field)) {
                start = show_field + (field >= 3 ? 2 : 1);
                continue;
            }
        }
        break;
    }
    if (k == 9) {
        line.weight = pellround(std::atof(weight), s->weight_decimals < 0 ? 0 : s->weight_decimals);
        if (line_date != line_date_before)
            line.date_required = static_cast<int32_t>(trim(line_date).empty() ? 0 : datchk(line_date));
        // The flag is Y or N wherever it is read: anything but a Y is by value.
        if (type == 'S') line.inv_by_qty = std::toupper(static_cast<unsigned char>(invoice[0])) == 'Y' ? 'Y' : 'N';
        line.show_detail[0] = show_detail[0];
        line.show_detail[1] = '\0';
        quick.split[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(quick.split[0])));
    }
    closform("product_entry");
    if (taxes_shown) closform("legal_paper");
    useform(form);
    if (k != 9) return 0;
    poreq_rates_setup(header, header_ext);
    poreq_line_recost(line, header.currency_rate, currency_decimals, 0);
    // The IPI and ICMS go with the line (the tax rules tell when they
    // cannot be found); the requisition's tax lines are made from them
    // when line entry ends. The header's tax form names the operations.
    if (legal && !text(header_ext.icms_tax_code, 3).empty() && !text(header_ext.ipi_tax_code, 3).empty())
        poreq_line_lp_taxes(header_ext, x, line, currency_decimals, taxed_discount);
    // The header is rewritten with the line: it carries the new total.
    const double before = header.total_cost;
    if (total) header.total_cost = pellround(*total + poreq_line_value(line), s->local_decimals);
    if (!save(handle, key, line, x, insert, options, head_handle, header, header_ext)) {
        header.total_cost = before;
        return 0;
    }
    if (using_da0552() && !is_new && !amounts_equal(line.stock_quantity, stock_quantity_before)) {
        char bom_key[PB_ORDER_KEY + 1];
        std::snprintf(bom_key, sizeof bom_key, "%.14s", key);
        double change = line.stock_quantity - stock_quantity_before;
        // A line without a link has nothing to tell; a link that could not
        // be written is.
        errcode = 0;
        if (!pbom_order_apply('R', bom_key, &change, PBOM_LINK) && errcode < 0)
            fpopmsg("pbom_update_failed", text(line.line_number, 4));
    }
    // The coding is entered whether or not the clerk saw the account.
    if (coded && !many && recode && !is_new) ponl_codes_delete(key, 'R', nullptr);
    if (coded && !many && !trim(account).empty())
        ponl_enter_code(key, account, line.total_fcost, "", "", s->value_decimals, 1, 'R', 0, project, expense,
                        line.line_vat_code);
    // A line coded to many accounts keeps their shares of its new value,
    // and the clerk sees them.
    if (many && !is_new && !recode && line.total_fcost != value_before) {
        if (!ponl_codes_rescale('R', key, line.total_fcost, value_before, line.line_vat_code, s->value_decimals))
            fpopmsg("rescale_failed", text(line.line_number, 4));
        ponl_screen_call call{};
        call.letter = 'R';
        std::snprintf(call.line_key, sizeof call.line_key, "%s", key);
        std::snprintf(call.product, sizeof call.product, "%s", product.c_str());
        std::snprintf(call.category, sizeof call.category, "%.3s", line.nl_category);
        call.line_value = line.total_fcost;
        call.decimals = s->value_decimals;
        std::snprintf(call.vat_code, sizeof call.vat_code, "%.3s", line.line_vat_code);
        call.line_type = type;
        ponl_line_screen(&call);
        useform(form);
    }
    store_vat(line, key, s->value_decimals);
    if (total) *total += poreq_line_value(line);
    return 1;
}
