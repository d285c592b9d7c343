// The browse menu of the product field and the function-key legends of
// the line array and the line details form.
#include "sales/line_screen/line_browse.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/customer_products/customer_products.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/price_browses/price_browses.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/edition/edition_config.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "tables/common_browses.h"
#include "tables/legal_paper_screens.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

// ---------------------------------------------------------------- the menu

std::vector<line_browse_entry> oi_line_browse_menu(int mode, bool stock, bool folio, bool legend, bool legal_paper,
                                                   bool da0432) {
    const char* P = legal_paper ? "sales_type_browse" : "product_browse";
    const bool credit = (mode & OPMODE_CREDIT) != 0;
    std::vector<line_browse_entry> m;
    auto add = [&](std::initializer_list<line_browse_entry> entries) { m.insert(m.end(), entries); };
    const line_browse_entry folio_e{"product_folio", LINE_BROWSE_PRICE_LIST};
    const line_browse_entry service{"service_browse", LINE_BROWSE_SERVICE};
    const line_browse_entry comment{"comment_browse", LINE_BROWSE_COMMENT};
    const line_browse_entry alpha{"alpha_browse", LINE_BROWSE_ALPHA};
    const line_browse_entry config{"config_browse", LINE_BROWSE_CONFIGURATION};
    const line_browse_entry cust{"cust_info_br", LINE_BROWSE_CUSTOMER_INFO};
    // The store entry opens the stock-by-warehouse browse in every menu.
    const line_browse_entry store{"product_store", LINE_BROWSE_STORE};
    const line_browse_entry family{"family_browse", LINE_BROWSE_FAMILY};
    const line_browse_entry alpha_long{"prod_alpha_long_desc", LINE_BROWSE_ALPHA_LONG_DESC};
    // Without DA0432 a menu ends before its long-description entry.
    auto long_desc = [&] {
        if (!da0432) return;
        add({{"prod_long_desc", LINE_BROWSE_LONG_DESC}, alpha_long});
    };
    if (mode & OPMODE_PICK_CONFIRM) {
        if (folio) add({folio_e});
        add({service, comment});
        return m;
    }
    if (folio) {
        add({folio_e});
        if (stock) {
            if (credit)
                add({{P, LINE_BROWSE_STOCK}, alpha, service, comment, store, family});
            else if (legend)
                add({{"product_browse", LINE_BROWSE_STOCK}, alpha, service, comment, cust});
            else
                add({{P, LINE_BROWSE_STOCK}, alpha, service, comment, config, cust, store, family});
        } else {
            add({service, comment});
            if (!credit && !legend) add({config});
        }
        return m;
    }
    if (stock) {
        if (credit) {
            add({{P, LINE_BROWSE_STOCK}, alpha, service, comment, store});
            long_desc();
        } else if (legend) {
            add({{"product_browse", LINE_BROWSE_STOCK}, alpha, service, comment, cust});
        } else {
            add({{P, LINE_BROWSE_STOCK}, alpha, service, comment, config, cust, store, family});
            long_desc();
        }
        return m;
    }
    add({service, comment});
    if (!credit && !legend) add({config});
    return m;
}

namespace {

constexpr int FISCAL_DESCRIPTION_FILE = 281;  // stsdescl.m

// The browse of configurations (their own unit registers it).
line_config_browse_fn config_browse_hook = nullptr;

// Puts the line's warehouse and product into the key text.
void key_from_line(const opdet_row& line, char* key_text) {
    std::snprintf(key_text, LINE_STOCK_KEY_SIZE, "%-2.2s%-20.20s", line.warehouse, line.product);
}

// Takes a chosen stock record onto the line.
void take_stock_row(const stock_row& row, opdet_row& line, char* key_text) {
    field_set(line.warehouse, field_text(row.warehouse, sizeof row.warehouse));
    field_set(line.product, rtrim(field_text(row.product)));
    field_set(line.description, rtrim(field_text(row.description)));
    key_from_line(line, key_text);
}

// The description of the line's stock record, blank when there is none.
void description_from_stock(order_entry_context& context, opdet_row& line) {
    field_set(line.description, "");
    if (!context.stock_installed || *context.stock_installed != -1) return;
    stock_row row{};
    char key[LINE_STOCK_KEY_SIZE] = {};
    key_from_line(line, key);
    const int h = context.handles ? context.handles->stock : 0;
    if (h > 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0)
        field_set(line.description, rtrim(field_text(row.description)));
}

// Runs the browse of one action. True when something was chosen.
bool run_browse_action(int action, order_entry_context& context, line_entry_work& work, product_work& product,
                       char* key_text) {
    opdet_row& line = work.line;
    const bool cost_switch = oi_cost_option(context) == 'Y';
    switch (action) {
    case LINE_BROWSE_STOCK:
        if (using_legal_paper_doc()) {
            const int h = FileOpen(FISCAL_DESCRIPTION_FILE, 1);
            if (h < 0 || !oi_fiscal_product_choose(h, &line, reinterpret_cast<char*>(&work.line_legal))) return false;
            key_from_line(line, key_text);
            return true;
        }
        [[fallthrough]];
    case LINE_BROWSE_ALPHA:
    case LINE_BROWSE_LONG_DESC:
    case LINE_BROWSE_ALPHA_LONG_DESC: {
        stock_row row{};
        field_set(row.product, rtrim(field_text(line.product)));
        std::memcpy(row.warehouse, line.warehouse, sizeof row.warehouse);
        const int chosen = action == LINE_BROWSE_STOCK       ? stock_browse(nullptr, &row)
                           : action == LINE_BROWSE_ALPHA     ? stock_alpha_browse(nullptr, &row, nullptr)
                           : action == LINE_BROWSE_LONG_DESC ? stock_browse_longdesc(&row, nullptr)
                                                             : stock_alpha_browse_longdesc(&row, cost_switch);
        if (!chosen) return false;
        take_stock_row(row, line, key_text);
        product.stock = row;
        return true;
    }
    case LINE_BROWSE_SERVICE: {
        opserv_row row{};
        if (!context.handles || !service_browse(context.handles->service, &row)) return false;
        field_set(line.warehouse, "  ");
        field_set(line.product, rtrim(field_text(row.service)));
        field_set(line.description, rtrim(field_text(row.description)));
        key_from_line(line, key_text);
        return true;
    }
    case LINE_BROWSE_COMMENT: {
        opcomm_row row{};
        field_set(row.comment, rtrim(field_text(line.product)).substr(0, 6));
        if (!context.handles || !comment_browse(context.handles->comment, &row)) return false;
        field_set(line.product, rtrim(field_text(row.comment)));
        field_set(line.description, rtrim(field_text(row.description)));
        key_from_line(line, key_text);
        return true;
    }
    case LINE_BROWSE_PRICE_LIST: {
        oplist_row row{};
        const std::string code(rtrim(field_text(context.header->price_list)));
        const std::string account(rtrim(field_text(context.header->customer)));
        const std::string date(rtrim(field_text(context.header->price_date)));
        if (!plist_price_browse(context.order_directory, reinterpret_cast<char*>(&row), code.c_str(),
                                context.decimals ? context.decimals->value_dp : 2, account.c_str(), "Y",
                                date.c_str(), fmsg("product_folio").c_str(), 0))
            return false;
        field_set(line.product, rtrim(std::string_view(row.product, sizeof row.product)));
        description_from_stock(context, line);
        key_from_line(line, key_text);
        return true;
    }
    case LINE_BROWSE_CUSTOMER_INFO: {
        char code[21] = {};
        if (!custinf_browse_by_customer(context.header->customer, code)) return false;
        field_set(line.product, rtrim(code));
        description_from_stock(context, line);
        key_from_line(line, key_text);
        return true;
    }
    case LINE_BROWSE_STORE: {
        if (rtrim(field_text(line.product)).empty()) {
            fpopmsg("no_product_specified");
            return false;
        }
        stock_row row{};
        std::memcpy(row.warehouse, line.warehouse, sizeof row.warehouse);
        field_set(row.product, rtrim(field_text(line.product)));
        stock_wh_order order;
        order.header = context.header;
        order.units = context.selling_units;
        order.price_decimals = context.decimals ? context.decimals->value_dp : 2;
        order.qty_decimals = context.decimals ? context.decimals->qty_dp : 0;
        if (!stock_wh_browse(&row, &order, &line)) return false;
        take_stock_row(row, line, key_text);
        product.stock = row;
        return true;
    }
    case LINE_BROWSE_FAMILY: {
        char chosen[LINE_STOCK_KEY_SIZE] = {};
        std::snprintf(chosen, sizeof chosen, "%s", key_text);
        if (sizecol_choose_family(chosen, 1) != 9) return false;
        field_set(line.warehouse, std::string_view(chosen, 2));
        field_set(line.product, rtrim(std::string_view(chosen + 2)));
        description_from_stock(context, line);
        key_from_line(line, key_text);
        return true;
    }
    case LINE_BROWSE_CONFIGURATION: {
        if (!config_browse_hook) {
            fpopmsg("browse_not_available");
            return false;
        }
        char code[21] = {};
        std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(line.product))).c_str());
        if (!config_browse_hook(code, sizeof code)) return false;
        field_set(line.warehouse, "  ");
        field_set(line.product, rtrim(code));
        field_set(line.description, "");
        key_from_line(line, key_text);
        return true;
    }
    default:
        fpopmsg("browse_not_available");
        return false;
    }
}

}  // namespace

void opdet_set_config_browse(line_config_browse_fn fn) {
    hook_note("opdet_set_config_browse", fn != nullptr);
    config_browse_hook = fn;
}

void oi_line_browse(order_entry_context& context, line_entry_work& work, product_work& product, int row, int field,
                    char* key_text) {
    const bool stock = context.stock_installed && *context.stock_installed == -1;
    const char* form = oi_line_form_name();
    opdet_row& line = work.line;
    gotkey = 1;
    // The browses offer only what the user's branches allow.
    const branch_restriction_scope branches(using_da0744() != 0);

    // The warehouse first, from its own field.
    if (!(context.mode & OPMODE_PICK_CONFIRM) && field == 1 && stock) {
        stkwh_row wh{};
        field_set(wh.warehouse, std::string_view(key_text, std::min<size_t>(2, std::strlen(key_text))));
        if (!context.handles || !wh_browse(context.handles->warehouse, &wh)) return;
        field_set(line.warehouse, field_text(wh.warehouse, 2));
        key_from_line(line, key_text);
        putarray(form, "warehouse", row, field_text(line.warehouse, 2));
    }

    const auto entries = oi_line_browse_menu(context.mode, stock, context.price_list_mandatory != 0, false,
                                             using_legal_paper_doc() != 0, using_da0432() != 0);
    std::vector<std::string_view> keys;
    for (const auto& e : entries) keys.push_back(e.message);
    const int choice = pcselbrw_list(keys);
    if (choice < 2 || choice - 2 >= static_cast<int>(entries.size())) {
        gotkey = 1;
        return;
    }
    const int action = entries[choice - 2].action;
    if (!run_browse_action(action, context, work, product, key_text)) {
        gotkey = 1;
        return;
    }
    gotkey = 9;
    if (using_legal_paper_doc() && action != LINE_BROWSE_STOCK)
        std::memset(work.line_legal.gap_151, 0, sizeof work.line_legal.gap_151);
    putarray(form, "warehouse", row, field_text(line.warehouse, 2));
    putarray(form, "product", row, rtrim(field_text(line.product)));
    putarray(form, "description2", row, "");
    putarray(form, "description", row, rtrim(field_text(line.description)));
    key_from_line(line, key_text);
}

// ---------------------------------------------------------------- the line details legend

line_details_legend oi_line_details_legend(const line_details_legend_inputs& in) {
    line_details_legend l;
    auto a = [&](const char* key, int k) {
        l.row_a.push_back(key);
        l.keys.push_back(k);
    };
    auto b = [&](const char* key, std::initializer_list<int> ks) {
        l.row_b.push_back(key);
        for (int k : ks) l.keys.push_back(k);
    };
    b("f1_abandon", {1});
    const bool contract = using_rb() != 0 && in.contract_allowed;
    if (contract) a("f6_contract", 6);
    if (in.units_switch > 0 || in.browse || contract) a("f2_browse", 2);
    if ((in.mode & OPMODE_ORDER_ENTRY) && (in.stock_item_flags & 2) && in.stock_installed) {
        // Each key only where its enquiry is there to answer it.
        if (in.bom_installed && in.trial_kit) a("f4_trial_kit", 4);
        if (in.stock_roll) a("f8_future_stock", 8);
    }
    if (in.unit_details_fields > 1 &&
        ((in.multi_unit && in.units_switch > 0) ||
         ((in.mode & (OPMODE_ORDER_ENTRY | OPMODE_INVOICE)) && in.units_switch < 0 && in.unit_line) || in.alt_units))
        a("f7_unit_details", 7);
    if (in.pick_new_line == 0 && !(in.mode & OPMODE_PICK_CONFIRM) && in.ec_trade) b("f14_ec_dets", {14});
    if (using_da0263()) b("tax_fnkey_msg", {11, 12});
    if (using_da0746_da0820() && (in.mode & OPMODE_ORDER_ENTRY) && in.transport_status == '1')
        b("f13_transport", {13});
    if (using_da0277()) {
        a("f3_next_section_no", 3);
        b("f10_amend_section", {10});
    }
    b("f9_accept", {9});
    return l;
}

namespace {

std::string legend_line(const std::vector<std::string>& keys) {
    std::string s;
    for (const auto& k : keys) {
        const std::string t = fmsg(k);
        if (t.empty()) continue;
        if (!s.empty()) s += "  ";
        s += t;
    }
    return s;
}

}  // namespace

void oi_line_fkey_legend(const line_details_legend_inputs& in) {
    const line_details_legend l = oi_line_details_legend(in);
    std::vector<int> keys = l.keys;
    keys.push_back(0);
    allowkey(keys.data());
    fkeys(legend_line(l.row_a), legend_line(l.row_b));
}

// ---------------------------------------------------------------- the line array legend

namespace {
std::string g_legend[2];
}

void oi_line_fkey_sets(int stock_installed, int mode, int type, int, int bundle_line, int pick_new_line,
                       int contract_line, int sequence_line, int existing_line) {
    if (using_rb() && !(mode & OPMODE_DIRECT)) contract_line = 0;
    const bool pick = (mode & OPMODE_PICK_CONFIRM) != 0;
    const bool da0514 = using_project("DA0514", 0) != 0;
    const bool da0619 = using_da0619() != 0;
    const bool da0620 = using_da0620() != 0;
    const bool da0720 = using_da0720() != 0;
    const bool da0431 = using_da0431() != 0;
    const bool plain = stock_installed == 0 || bundle_line == -1;

    const char* first = nullptr;
    if (da0514 && sequence_line)
        first = plain ? "f3_f6_f7" : "f3_f4_f6_f7";
    else if (da0619 && sequence_line)
        first = "f2_f4";
    else
        first = plain ? "f2_f3_f5_f6_f7" : "f2_f3_f4_f5_f6_f7";
    std::string line1 = fmsg(first);

    std::string line2;
    if (!da0431 || pick) {
        const char* key = "f1_f9";
        if (da0620 && !da0619 && !da0720)
            key = "f1_f9_f13_f14";
        else if (da0619 && sequence_line)
            key = "f1_f9";
        else if (da0619 && !da0620 && existing_line)
            key = "f1_f8_f9";
        else if (da0619 && da0620 && !da0720)
            key = existing_line ? "f1_f8_f9_f13_f14" : "f1_f9_f13_f14";
        line2 = fmsg(key);
        if (!pick && using_da0730()) line2 += ", " + fmsg("ord_fnkey_line4");
    } else {
        line2 = fmsg(!da0620 || da0720 ? "f1_f8analysis_f9" : "f1_f8analysis_f9_prv");
    }
    if (using_da0282()) line2 += ", " + fmsg("f10_goto_line");
    if (pick) line1 = fmsg(contract_line ? "f3_f6_f7" : pick_new_line ? "f2_f3_f6_f7" : "f3_f6_f7");
    if (using_da0723() && (mode & OPMODE_ORDER_ENTRY) && !pick) line2 += " ," + fmsg("f11_header");
    if (using_da0740() && (pick || (mode & OPMODE_INVOICE)))
        line2 += ", " + fmsg(da0720 ? "f13_men" : "f13_Lot");
    else if (da0720)
        line2 += ", " + fmsg("f13_Notes");
    line2 += fmsg("f6_move");

    g_legend[0] = line1;
    g_legend[1] = line2;
    switch (type) {
    case 0:
        fkeys(line2);
        break;
    case 1:
        fkeys(line1, "");
        break;
    default:
        if (using_da0659()) line2 += "  " + fmsg("f14_currtoggle");
        fkeys(line1, line2);
        break;
    }
}

const char* oi_line_legend_text(int n) { return n == 1 ? g_legend[0].c_str() : n == 2 ? g_legend[1].c_str() : ""; }
