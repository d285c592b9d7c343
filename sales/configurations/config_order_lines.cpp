// Configurations on sales order lines: the header held, the quantity of
// the configuration asked, its components checked, and the explosion into
// order lines that the line services price, allocate and store as if each
// had been typed.
#include "sales/configurations/config_order_lines.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_totals/line_details.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/configurations/configuration_maint.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "tables/common_browses.h"
#include "tables/configurations.h"

namespace {

// What the four steps of one configuration line carry from one to the
// next: the header held and the two quantities asked.
struct config_pass {
    ophdcon_row header{};
    double quantity = 0;   // of the configuration
    double allocated = 0;  // of the configuration; the despatch quantity in invoice entry
};
config_pass pass;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

struct app_scope : app_context_scope {
    app_scope() : app_context_scope("op", "configuration_maint", 0) {}
};

// A pop-up of this unit's own texts, shown over the line screen.
template <class... A>
void pop(const char* key, const A&... args) {
    const app_scope app;
    fpopmsg(key, args...);
}

// The stock key as a clerk reads it: "01 LAMP".
std::string shown_key(const std::string& key) {
    return std::string(rtrim(key.substr(0, 2))) + " " + std::string(rtrim(key.substr(2)));
}

int header_handle() { return FileOpen(CONFIG_HEADER_FILE, 2); }
int line_handle() { return FileOpen(CONFIG_LINE_FILE, 2); }

bool stock_installed(const order_entry_context& c) { return c.stock_installed && *c.stock_installed != 0; }

std::string stock_key(const char* wh, const char* product) {
    char k[LINE_STOCK_KEY_SIZE];
    std::snprintf(k, sizeof k, "%-2.2s%-20.20s", wh, product);
    return k;
}

int stock_handle(const order_entry_context& c) {
    return c.handles && c.handles->stock > 0 ? c.handles->stock : FileOpen(8, 1);
}
int service_handle(const order_entry_context& c) {
    return c.handles && c.handles->service > 0 ? c.handles->service : FileOpen(7, 1);
}

bool read_stock(const order_entry_context& c, const std::string& key, int lock, stock_row& s, int& status) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    status = ARead(stock_handle(c), DBI_EQUAL, k, 1, lock, &s, sizeof s);
    return status >= 0;
}

bool read_service(const order_entry_context& c, const std::string& code, opserv_row& s, int& status) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-20.20s", code.c_str());
    status = ARead(service_handle(c), DBI_EQUAL, k, 1, 0, &s, sizeof s);
    return status >= 0;
}

// The lines of the held configuration, in number order.
std::vector<std::pair<opdtcon_row, opdtcon_x>> config_lines() {
    std::vector<std::pair<opdtcon_row, opdtcon_x>> out;
    const int h = line_handle();
    if (h < 0) return out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", pass.header.code);
    const int kept = errcode;
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    std::vector<std::string> keys;
    opdtcon_row row{};
    while (ARead(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 && std::memcmp(row.line_key, key, 20) == 0)
        keys.emplace_back(row.line_key, 24);
    for (const std::string& k : keys) {
        char lk[RECORD_KEY_MAX + 1] = {};
        std::snprintf(lk, sizeof lk, "%s", k.c_str());
        opdtcon_row line{};
        opdtcon_x x{};
        bool found;
        if (using_da0431()) {
            FXMarkColumns(CONFIG_LINE_FILE, CONFIG_LINE_X_FILE);
            found = FileReadx(CONFIG_LINE_FILE, 2, h, 'D', 1, lk, 0, &line, &x, 0, sizeof line, sizeof x) != 0;
        } else {
            found = ARead(h, DBI_EQUAL, lk, 1, 0, &line, sizeof line) >= 0;
        }
        if (found) out.push_back({line, x});
    }
    errcode = kept;
    return out;
}

int order_qty_dp(const order_entry_context& c) { return c.decimals ? c.decimals->qty_dp : 0; }

int stock_line_dp(const order_entry_context& c, const stock_row& s) {
    char unit[7] = {}, own[2] = {}, out[2] = {};
    std::snprintf(unit, sizeof unit, "%.6s", s.unit_code);
    std::snprintf(own, sizeof own, "%.1s", s.number_of_dp);
    return unit_decimals(1, unit, out, own, order_qty_dp(c));
}

// Free stock of a component for the order.
double free_quantity(const stock_row& s, const opdet_row& line) {
    double free = s.units - s.allocated_qty - stock_held_back_qty(s);
    free += oi_project_reserved_qty(line);
    if (s.traceability[0] == 'F') free -= s.uninspected;
    return free;
}

// A service line's prices and cost from the local currency into the
// order's: the reverse of the order's rate record under DA0659, else the
// order's exchange rate (a zero rate taken as 1; "/" multiplies), each
// rounded to the order currency's decimals.
void to_order_currency(order_entry_context& c, opdet_row& line) {
    if (!c.currency || rtrim(field_text(c.currency->code)).empty()) return;
    if (using_da0659()) {
        rate_record rate{};
        opdet_order_rate(c, &rate, 1);
        line.list_price = curr_apply_rate_inverse(line.list_price, &rate, -3);
        line.net_price = curr_apply_rate_inverse(line.net_price, &rate, -3);
        line.unit_cost = curr_apply_rate_inverse(line.unit_cost, &rate, -3);
        return;
    }
    const double rate = c.currency->rate == 0 ? 1 : c.currency->rate;
    const int dp = c.decimals ? c.decimals->currency_dp : 2;
    auto convert = [&](double v) { return pellround(c.currency->op[0] == '/' ? v * rate : v / rate, dp); };
    line.list_price = convert(line.list_price);
    line.net_price = convert(line.net_price);
    line.unit_cost = convert(line.unit_cost);
}

}  // namespace

int config_exists(order_entry_context& context, line_entry_work& work) {
    if (context.mode & OPMODE_CREDIT) return 0;
    const int h = header_handle();
    if (h < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", text(work.line.product).c_str());
    ophdcon_row row{};
    const int kept = errcode;
    const bool found = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    errcode = kept;
    return found ? -1 : 0;
}

int config_header_lock(order_entry_context&, line_entry_work& work, product_work&) {
    if (work.read_row != 0) {
        pop("not_last_line");
        return -1;
    }
    const int h = header_handle();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", text(work.line.product).c_str());
    pass = config_pass{};
    const int status = h < 0 ? h : ARead(h, DBI_EQUAL, key, 1, 1, &pass.header, sizeof pass.header);
    if (status < 0) {
        op_read_error(status == LOCKED ? LOCKED : MISSING);
        return -1;
    }
    return 1;
}

void config_quantities_set(double quantity, double allocated) {
    pass.quantity = quantity;
    pass.allocated = allocated;
}

int config_quantity(order_entry_context& context, line_entry_work&, product_work&) {
    const app_scope app;
    constexpr const char* FORM = "config_quantity";
    openform(FORM);
    putfield(FORM, "config_code", text(pass.header.code));
    char format[16];
    std::snprintf(format, sizeof format, "N20.%c",
                  std::isdigit(static_cast<unsigned char>(pass.header.decimal_places[0])) ? pass.header.decimal_places[0]
                                                                                          : '0');
    const bool invoice = (context.mode & OPMODE_DIRECT) != 0;
    const char delivery = static_cast<char>(std::tolower(static_cast<unsigned char>(context.header->back_to_back[0])));
    const bool ask_allocated = !invoice && context.back_orders != 0 && (context.mode & OPMODE_SALES_ORDER) &&
                               delivery != 'y' && context.header->status[0] != '1';
    if (ask_allocated) putfield(FORM, "all_qty_prompt", fmsg("allocated_qty"));
    char qty_text[24] = {}, alloc_text[24] = {};
    int result = 1;
    for (;;) {
        fkeys(fmsg("f1_f9"));
        allowkey({1, 9, 0});
        usefield(1, invoice ? "despatch_qty" : "quantity", 0, field_ref(qty_text, sizeof qty_text), format);
        if (ask_allocated) usefield(2, "all_quantity", 0, field_ref(alloc_text, sizeof alloc_text), format);
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) {
            dbi_unlock(header_handle(), 0);
            result = -2;
            break;
        }
        const double q = std::atof(qty_text);
        double a;
        if (invoice) a = q;
        else if (!ask_allocated) a = 0;
        else a = rtrim(alloc_text).empty() ? q : std::atof(alloc_text);
        if (a > q + 1e-9 || (q == 0 && a == 0) || q < 0 || a < 0) {
            pop("invalid_qty");
            continue;
        }
        pass.quantity = q;
        pass.allocated = a;
        break;
    }
    closform(FORM);
    fkeys("");
    return result;
}

int config_component_check(order_entry_context& context, line_entry_work& work, product_work&) {
    const app_scope app;
    constexpr const char* DISPLAY = "config_display";
    openform(DISPLAY);
    putfield(DISPLAY, "config_code", text(pass.header.code), "waiting_prompt", fmsg("checking_config"));
    bool missing = false, not_installed = false, no_stock = false, short_stock = false;
    for (const auto& [line, x] : config_lines()) {
        putfield(DISPLAY, "warehouse", text(line.warehouse), "product", text(line.product));
        int status = 0;
        if (line.line_type == 'S') {
            opserv_row s{};
            if (!read_service(context, text(line.product), s, status)) {
                pop("service_missing", text(line.product));
                missing = true;
            }
        } else if (line.line_type == 'P') {
            if (!stock_installed(context)) {
                pop("st_not_installed");
                not_installed = true;
                continue;
            }
            stock_row s{};
            if (!read_stock(context, stock_key(line.warehouse, line.product), 0, s, status)) {
                pop("stock_missing", shown_key(stock_key(line.warehouse, line.product)));
                missing = true;
                continue;
            }
            const int dp = stock_line_dp(context, s);
            const double required = pellround(line.quantity * pass.allocated, dp);
            const double free = pellround(free_quantity(s, work.line), dp);
            if (free <= 0 && required != 0) {
                pop("no_stock", shown_key(stock_key(line.warehouse, line.product)));
                no_stock = true;
            } else if (free > 0 && free < required) {
                pop("req_not_free", shown_key(stock_key(line.warehouse, line.product)));
                short_stock = true;
            }
        }
    }
    closform(DISPLAY);
    constexpr const char* CONFIRM = "config_confirm";
    openform(CONFIRM);
    putfield(CONFIRM, "config_code", text(pass.header.code));
    if (short_stock) putfield(CONFIRM, "req_not_free", fmsg("req_not_free_msg"));
    if (no_stock) putfield(CONFIRM, "no_stock_message", fmsg("no_stock_msg"));
    if (missing) putfield(CONFIRM, "missing_message", fmsg("missing_msg"));
    if (not_installed) putfield(CONFIRM, "instal_message", fmsg("instal_msg"));
    const bool order = (context.mode & OPMODE_SALES_ORDER) != 0;
    fkeys(fmsg(order ? "f1_f6_f9" : "f1_f9"));
    if (order) allowkey({1, 6, 9});
    else allowkey({1, 9});
    const int key = getkey();
    allowkey({0});
    closform(CONFIRM);
    if (key == 1) {
        dbi_unlock(header_handle(), 0);
        return -3;
    }
    if (key == 6) pass.allocated = 0;
    return 1;
}

namespace {

// Starts the order line of a configuration line; false when it is skipped.
// What a product line of the configuration meets of its stock on the
// order: no free stock for what it allocates, or less free than that.
enum class shortage { none, no_stock, not_all_free };

// The shortage of a line allocating allocated of a component with free
// stock free (both rounded alike).
shortage shortage_of(double free, double allocated) {
    if (free <= 0 && allocated != 0) return shortage::no_stock;
    if (free > 0 && free < allocated) return shortage::not_all_free;
    return shortage::none;
}

// The quantity a product line of c allocates, rounded to dp (0 where the
// mode allocates nothing).
double allocated_of(const order_entry_context& context, const opdtcon_row& c, int dp) {
    if (!(context.mode & (OPMODE_SALES_ORDER | OPMODE_INVOICE))) return 0;
    return pellround(c.quantity * pass.allocated, dp);
}

// Tells the shortage of the component of key, as the line that meets it.
void tell_shortage(shortage s, const std::string& key) {
    if (s == shortage::no_stock) pop("no_stock", shown_key(key));
    else if (s == shortage::not_all_free) pop("req_not_free", shown_key(key));
}

// The shortages the explosion's product lines will meet, counted from
// their stock records (read without lock, nothing written) and told in
// line order before the first line is stored: on SQLite a line stored
// holds the company's writes until the pass ends, and the clerk would
// otherwise read each shortage with the lines before it held. The lines
// then tell only a shortage that stock moved since the count made
// different.
std::vector<shortage> shortages_told(const order_entry_context& context,
                                     const std::vector<std::pair<opdtcon_row, opdtcon_x>>& lines, int next_line) {
    std::vector<shortage> told(lines.size(), shortage::none);
    if (!(context.mode & (OPMODE_SALES_ORDER | OPMODE_INVOICE)) || !stock_installed(context)) return told;
    const int kept = errcode;
    for (size_t i = 0; i < lines.size(); ++i) {
        const opdtcon_row& c = lines[i].first;
        if (c.line_type != 'P') continue;
        const std::string key = stock_key(c.warehouse, c.product);
        stock_row s{};
        int status = 0;
        if (!read_stock(context, key, 0, s, status)) continue;
        // The line as the explosion starts it, for what projects reserve.
        opdet_row line{};
        opdet_x x{};
        if (opdet_new_line(line, x, text(context.header->order_number).c_str(), next_line, nullptr) != 0) continue;
        field_set(line.line_type, "P");
        field_set(line.warehouse, text(c.warehouse));
        field_set(line.product, text(c.product));
        const int dp = stock_line_dp(context, s);
        told[i] = shortage_of(pellround(free_quantity(s, line), dp), allocated_of(context, c, dp));
        if (told[i] == shortage::none) continue;
        {
            const app_scope app;
            putfield("config_display", "warehouse", text(c.warehouse), "product", text(c.product));
        }
        tell_shortage(told[i], key);
    }
    errcode = kept;
    return told;
}

bool start_line(order_entry_context& context, line_entry_work& work, product_work& product, const opdtcon_row& c,
                const opdtcon_x& cx, const char* labels, shortage told) {
    const std::string order(rtrim(field_text(context.header->order_number)));
    opdet_new_line(work.line, work.line_x, order.c_str(), work.last_line + 1, nullptr);
    work.read_row = 0;
    work.image = line_image{};
    work.amend = 0;
    product = product_work{};
    opdet_row& line = work.line;
    field_set(line.line_type, std::string(1, c.line_type));
    field_set(line.warehouse, text(c.warehouse));
    field_set(line.product, text(c.product));
    field_set(line.description, text(c.short_desc));
    field_set(line.long_description, text(c.long_desc));
    std::memcpy(line.tran_code1, context.header->tran_code1, sizeof line.tran_code1);
    std::memcpy(line.tran_code2, context.header->tran_code2, sizeof line.tran_code2);
    std::memcpy(line.tran_code3, context.header->tran_code3, sizeof line.tran_code3);
    line.works_order_flag[0] = context.header->hwo_make[0];
    if (using_da0431()) std::memcpy(work.line_x.attach_comment_to, cx.attach_comment_to, sizeof cx.attach_comment_to);
    if (c.line_type == 'C') {
        product.kind = LINE_KIND_COMMENT;
        return true;
    }
    int dp = order_qty_dp(context);
    char vat[4] = {};
    if (c.line_type == 'S') {
        opserv_row s{};
        int status = 0;
        if (!read_service(context, text(c.product), s, status)) {
            op_read_error(status == LOCKED ? LOCKED : MISSING);
            return false;
        }
        product.kind = LINE_KIND_SERVICE;
        vat_matrix_lookup(vat, text(context.header->customer_code).c_str(), text(s.vat_code).c_str(),
                          text(s.vat_code).c_str());
        field_set(line.unit, text(s.unit).substr(0, 6));
        line.list_price = s.price;
        line.net_price = s.price;
        line.unit_cost = s.cost;
        to_order_currency(context, line);
        line.unit_weight = s.weight;
        field_set(line.stock_reference, std::string(10, ' '));
        field_set(line.discount_group, text(s.discount_group));
        field_set(line.category_code, text(s.category_code));
        field_set(line.serial_indicator, " ");
        field_set(line.product_group1, text(s.product_group1));
        field_set(line.product_group2, text(s.product_group2));
        field_set(line.product_group3, text(s.product_group3));
        field_set(line.vat_inclusive, text(s.vat_inclusive));
        char unit[7] = {}, out[2] = {};
        std::snprintf(unit, sizeof unit, "%.6s", s.unit);
        dp = unit_decimals(1, unit, out, "", order_qty_dp(context));
    } else {
        if (!stock_installed(context)) {
            pop("st_not_installed");
            return false;
        }
        stock_row s{};
        int status = 0;
        const std::string key = stock_key(c.warehouse, c.product);
        // A held stock record is waited for, the clerk pacing the tries.
        while (!read_stock(context, key, 1, s, status)) {
            if (status != LOCKED) {
                op_read_error(status);
                return false;
            }
            pop("stock_locked", shown_key(key));
        }
        product.kind = LINE_KIND_PRODUCT;
        product.stock = s;
        std::snprintf(product.stock_key, sizeof product.stock_key, "%s", key.c_str());
        // The product's own defaults as a typed line takes them: VAT codes,
        // analysis and nominal fields, unit, prices, the cost (from its
        // cost source and price lists under DA0398) in the order currency,
        // label type. The configuration's texts stand over the product's.
        if (!opdet_product_defaults(context, work, product)) {
            dbi_unlock(stock_handle(context), 0);
            return false;
        }
        if (!text(c.short_desc).empty()) field_set(line.description, text(c.short_desc));
        if (!text(c.long_desc).empty()) field_set(line.long_description, text(c.long_desc));
        dp = stock_line_dp(context, s);
        field_set(line.no_of_labels, labels);
    }
    if (c.line_type == 'S') field_set(line.vat_code, vat);
    if (rtrim(field_text(line.unit)).empty()) {
        const char* def = syskey_get("STUNITDEF", "00");
        field_set(line.unit, rtrim(def ? def : "").substr(0, 6));
    }
    const int system_handle = context.handles && context.handles->sysdir ? *context.handles->sysdir : -1;
    line_nominal_defaults(&line, 0, 0, "", "", "", system_handle, -1, "");
    if (context.formats) oi_line_formats(*context.formats);
    line.sell_list_price = line.list_price;
    line.sell_net_price = line.net_price;
    line.price_list_price = line.list_price;
    line.price_net_price = line.net_price;
    line.unit_operator[0] = '*';
    line.unit_factor = line.second_factor = 1.0;
    char dps[2] = {static_cast<char>('0' + (dp < 0 ? 0 : dp > 9 ? 9 : dp)), 0};
    field_set(line.stock_qty_decs, dps);

    // The quantities: ordered and allocated from the configuration's, a
    // later mode rule overwriting an earlier one.
    const double q = c.quantity;
    const double ordered = pellround(q * pass.quantity, dp);
    double allocated = 0, despatched = 0;
    line.line_state[0] = ' ';
    if (context.mode & OPMODE_SALES_ORDER) {
        allocated = pellround(q * pass.allocated, dp);
    }
    if (context.mode & OPMODE_INVOICE) {
        allocated = despatched = pellround(q * pass.allocated, dp);
    }
    double order_qty = (context.mode & OPMODE_INVOICE) ? allocated : ordered;
    if (c.line_type == 'P' && (context.mode & (OPMODE_SALES_ORDER | OPMODE_INVOICE))) {
        const double free = pellround(free_quantity(product.stock, line), dp);
        const shortage met = shortage_of(free, allocated);
        if (met != told) tell_shortage(met, product.stock_key);
        if (met == shortage::no_stock) {
            dbi_unlock(stock_handle(context), 0);
            return false;
        }
        if (met == shortage::not_all_free) {
            allocated = free;
            if (context.mode & OPMODE_INVOICE) order_qty = despatched = free;
        }
    }
    line.ordered_qty = order_qty;
    line.allocated_qty = allocated;
    line.despatched_qty = despatched;
    if (context.mode & OPMODE_INVOICE) line.line_state[0] = 'D';
    else if ((context.mode & OPMODE_SALES_ORDER) && std::abs(allocated - order_qty) > 1e-9) line.line_state[0] = 'B';
    line.sell_ordered_qty = line.ordered_qty;
    line.sell_allocated_qty = line.allocated_qty;
    line.sell_despatched_qty = line.despatched_qty;
    line.sell_unit_cost = unit_qty_apply(line.unit_cost, 10, line.unit_factor, line.unit_operator);
    // Where nothing on file prices the line it keeps the prices its texts show.
    const int value_dp = context.decimals ? context.decimals->value_dp : 2;
    field_set(work.list_price_text, encnum(line.list_price, value_dp));
    field_set(work.price_text, encnum(line.net_price, value_dp));
    field_set(work.discount_text, "");
    field_set(work.qty_text, encnum((context.mode & OPMODE_INVOICE) ? line.despatched_qty : line.ordered_qty, dp));
    field_set(work.alloc_text, encnum(line.allocated_qty, dp));
    return true;
}

}  // namespace

int config_explode(order_entry_context& context, line_entry_work& work, product_work& product) {
    {
        const app_scope app;
        openform("config_display");
        putfield("config_display", "config_code", text(pass.header.code), "waiting_prompt", fmsg("create_config"));
    }
    // Everything the pass changes outside its transaction, kept to be put
    // back should a line fail to store.
    double totals[11] = {};
    if (context.totals) std::memcpy(totals, context.totals, sizeof totals);
    const char status_before = context.header->status[0];
    const int lines_before = context.line_count ? *context.line_count : 0;
    const int back_orders_before = context.back_order_count ? *context.back_order_count : 0;
    const int last_line_before = work.last_line;

    std::vector<std::pair<opdtcon_row, opdtcon_x>> lines;
    if (!rtrim(field_text(pass.header.description_ind)).empty()) {
        opdtcon_row comment{};
        comment.line_type = 'C';
        field_set(comment.warehouse, text(pass.header.description_ind));
        field_set(comment.long_desc, text(pass.header.description));
        lines.push_back({comment, opdtcon_x{}});
    }
    for (auto& l : config_lines()) lines.push_back(l);
    // A product line starts with the details form's number of labels.
    char labels[8] = {};
    {
        const app_scope app;
        openform("details");
        getinitval("no_of_labels", labels);
        closform("details");
        useform("config_display");
    }

    const std::vector<shortage> told = shortages_told(context, lines, work.last_line + 1);
    // A line that cannot be stored takes the whole configuration back: it
    // is told once its writes and those of the lines before it are gone.
    opdet_line_failure_later failure;
    opdet_batch_choices_after_lines choices;
    bool failed = false;
    int created = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [c, cx] = lines[i];
        {
            const app_scope app;
            putfield("config_display", "warehouse", text(c.warehouse), "product", text(c.product));
        }
        if (created > 0) oi_next_line(context, work);
        if (!start_line(context, work, product, c, cx, labels, told[i])) {
            oi_new_line(work, context);
            continue;
        }
        if (c.line_type != 'C' && !opdet_price_changed(context, work, product)) {
            dbi_unlock(stock_handle(context), 0);
            oi_new_line(work, context);
            continue;
        }
        // A line kept by batch has its batches chosen once the whole
        // configuration is stored (choices.ask below).
        oi_batch_choice_hold(true);
        const int reversal = opdet_check_reversal(context, work, product);
        oi_batch_choice_hold(false);
        if (reversal != 1) {
            oi_new_line(work, context);
            continue;
        }
        const int stored = (context.mode & OPMODE_ORDER_ENTRY) ? opdet_complete_order_line(context, work, product)
                                                               : opdet_finish_line(context, work, product);
        if (stored != STEP_FINISHED) {
            failed = true;
            break;
        }
        ++created;
        if (c.line_type == 'C') {
            putarray("line_details", "warehouse", work.current_row, text(work.line.warehouse));
            putarray("line_details", "product", work.current_row, "");
            putarray("line_details", "description2", work.current_row, text(work.line.long_description));
        } else if (context.formats)
            oi_put_line_array(context.selling_units, work.line, *context.formats, work.current_row, context.margins,
                              context.header->status[0], work.line_legal, work.view, work.line_x,
                              context.original_orders);
    }
    // What the pass counts of the configuration goes when none of it stays.
    const auto put_back = [&] {
        if (context.totals) std::memcpy(context.totals, totals, sizeof totals);
        context.header->status[0] = status_before;
        if (context.line_count) *context.line_count = lines_before;
        if (context.back_order_count) *context.back_order_count = back_orders_before;
        work.last_line = last_line_before;
    };
    if (failed) {
        // No part of the configuration stays: the pass is begun again
        // under a fresh hold of the order.
        dbi_abortx();
        failure.tell();
        put_back();
        dbi_beginx();
        line_entry_work probe = work;
        probe.read_row = 0;
        oi_relock_order_line(context, probe);
        pop("config_not_created", text(pass.header.code));
    } else if (!choices.ask(context, work)) {
        // The commit before the batch choices failed: the configuration
        // went with it, and the pass holds the order afresh.
        put_back();
        pop("config_not_created", text(pass.header.code));
    }
    {
        const app_scope app;
        closform("config_display");
    }
    dbi_unlock(header_handle(), 0);
    oi_new_line(work, context);
    return STEP_FINISHED;
}
