// A service line added to the order at despatch (F8 on the line screen
// where OPDESPADD is YES): four steps on the form "add_service" (the
// service, its details, its price and discount, its nominal codes); the
// line exists only in memory until the last step is passed, and is then
// written with the customer's order balance in one transaction.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/prices/discount_display.h"
#include "common/orders/prices/price_rows.h"
#include "common/orders/prices/prices.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/transaction_codes/transaction_codes.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/common_browses.h"
#include "tables/sales_orders.h"

namespace {

constexpr const char* FORM = "add_service";
constexpr const char* PACKAGE_TYPE = "019";
constexpr const char* TRANSACTION_DIRECTORY = "OPFILESDD";

template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

std::string upper(std::string_view t) {
    std::string out(trim(t));
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The addition under way: the order it goes to, the line being built and
// what the screens hold.
struct addition {
    opdent_line_run* run = nullptr;
    opdent_state* state = nullptr;
    opserv_row service{};
    opdet_row line{};
    opdet_x line_x{};
    int qty_dp = 0;
    int value_dp = 2;  // the order's value decimals
    bool amend_vat = false;
    bool two_vat_codes = false;
    char code[21] = {};
    double qty = 0;
    char short_desc[21] = {};
    char long_desc[41] = {};
    double cost = 0;
    char vat_code[4] = {};
    char tran_code[3][11] = {};
    char package[5] = {};
    double list_price = 0;
    char discount[21] = {};
    double price = 0;
};

std::string order_number_of(const addition& a) { return text_of(a.run->header->order_number); }

// A price of the service in the order's currency: multiplied by the rate
// where its operator is "/", else divided by it; a rate of 0 counts as 1.
double in_order_currency(const addition& a, double value) {
    const opdent_line_run& run = *a.run;
    if (!run.currency[0]) return value;
    const double rate = run.rate == 0 ? 1 : run.rate;
    return pellround(run.rate_operator == '/' ? value * rate : value / rate, a.value_dp);
}

// The second VAT code of the line where two are kept.
void second_vat_code(addition& a) {
    field_set(a.line.second_vat_code, "");
    if (!a.two_vat_codes || text_of(a.line.vat_code).empty()) return;
    char code[5] = {}, second[5] = {};
    std::snprintf(code, sizeof code, "%s", text_of(a.line.vat_code).c_str());
    vat_code_pair(code, second, a.state->s.project_0370 ? "R " : "");
    field_set(a.line.second_vat_code, second);
}

// The new line built from the service: a service line of no warehouse,
// its descriptions, unit, groups, weight and prices from the service, its
// VAT code from the matrix, its transaction codes the defaults; its
// quantities stay 0 until the details give them.
void service_line_init(addition& a) {
    opdet_row& l = a.line;
    opdet_new_line(l, a.line_x, order_number_of(a).c_str(), 0, text_of(a.service.unit).c_str());
    l.line_type[0] = 'S';
    field_set(l.warehouse, "  ");
    field_set(l.line_state, " ");
    field_set(l.serial_indicator, " ");
    field_set(l.stock_reference, std::string(10, ' '));
    field_set(l.new_product_mark, "");
    field_set(l.product, text_of(a.service.service));
    field_set(l.description, text_of(a.service.description));
    field_set(l.long_description, text_of(a.service.long_description));
    field_set(l.unit, text_of(a.service.unit));
    field_set(l.discount_group, text_of(a.service.discount_group));
    field_set(l.category_code, text_of(a.service.category_code));
    field_set(l.product_group1, text_of(a.service.product_group1));
    field_set(l.product_group2, text_of(a.service.product_group2));
    field_set(l.product_group3, text_of(a.service.product_group3));
    field_set(l.vat_inclusive, text_of(a.service.vat_inclusive));
    l.unit_weight = a.service.weight;
    l.unit_factor = l.second_factor = l.price_factor = 1;
    field_set(l.unit_operator, "*");
    l.price_operator = '*';
    char vat[11] = {};
    const std::string order_vat = text_of(a.run->header->customer_code);
    const std::string own = text_of(a.service.vat_code);
    vat_matrix_lookup(vat, order_vat.c_str(), own.c_str(), own.c_str());
    field_set(l.vat_code, vat);
    second_vat_code(a);
    char modes[6] = {};
    oi_tran_code_keys(modes);
    oi_default_tran_codes(*a.run->header, &l, a.state->o.customer, FORM, modes);
    l.list_price = l.net_price = l.sell_list_price = l.sell_net_price = in_order_currency(a, a.service.price);
    l.unit_cost = l.sell_unit_cost = in_order_currency(a, a.service.cost);
}

// The line's value and tax for its quantity and price.
void line_tax(addition& a) {
    a.line.net_price = a.line.sell_net_price = a.price;
    order_tax_calc(&a.line.net_value, a.qty, a.price, &a.line, a.value_dp, nullptr, nullptr, &a.line_x);
}

// ---------------------------------------------------------------- step 1: the service

// The service of the code typed; "service_missing" when there is none.
bool service_read(addition& a) {
    const std::string code(rtrim(a.code));
    char key[32];
    std::snprintf(key, sizeof key, "%-20.20s", code.c_str());
    opserv_row row{};
    const int kept = errcode;
    const bool found = !code.empty() && ARead(a.run->service_handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    errcode = kept;
    if (!found) {
        fpopmsg("service_missing", code);
        return false;
    }
    a.service = row;
    return true;
}

// With OPFOLIO YES a service must be on the customer's price list (or
// the general one) at the order's price date; else "not_on_list".
bool on_price_list(const addition& a) {
    if (!syskey_yes("OPFOLIO", "00")) return true;
    const ophead_row& h = *a.run->header;
    const std::string list = text_of(h.price_list), account = text_of(h.customer), date = text_of(h.price_date);
    const std::string code(rtrim(a.code));
    const int handle = a.state->t.price_list;
    const int day = static_cast<int>(datchk(date));
    char row[PRICE_ROW_LENGTH];
    for (const std::string& who : {account, std::string()}) {
        if (price_list_dated(0, list.c_str(), code.c_str(), who.c_str(), row, handle, day, nullptr) ||
            price_list_read(0, list.c_str(), code.c_str(), who.c_str(), row, handle, nullptr))
            return true;
    }
    fpopmsg("not_on_list", code, list);
    return false;
}

bool service_code_step(addition& a) {
    for (;;) {
        fkeys(fmsg("list_en_1"));
        allowkey({1, 2, 9, 0});
        const int key = getfield(FORM, 0, {{"service_code", "S20", field_ref(a.code)}});
        allowkey({0});
        if (key == 1) return false;
        if (key == 2) {
            opserv_row chosen{};
            if (service_browse(a.run->service_handle, &chosen)) field_set(a.code, text_of(chosen.service));
            continue;
        }
        if (key != 9 && key != 0) continue;
        if (!on_price_list(a)) continue;
        if (!service_read(a)) continue;
        service_line_init(a);
        a.qty = 0;
        field_set(a.short_desc, text_of(a.line.description));
        field_set(a.long_desc, text_of(a.line.long_description));
        a.cost = a.line.unit_cost;
        field_set(a.vat_code, text_of(a.line.vat_code));
        field_set(a.tran_code[0], text_of(a.line.tran_code1));
        field_set(a.tran_code[1], text_of(a.line.tran_code2));
        field_set(a.tran_code[2], text_of(a.line.tran_code3));
        a.package[0] = '\0';
        a.list_price = a.price = a.line.list_price;
        a.discount[0] = '\0';
        putfield(FORM, "service_desc", text_of(a.service.description));
        return true;
    }
}

// ---------------------------------------------------------------- step 2: the details

void clear_details() {
    for (const char* f : {"quantity", "short_desc", "long_desc", "unit", "cost", "vat_code", "svat_code", "tran_code1",
                          "tran_code2", "tran_code3", "package", "package_desc"})
        putfield(FORM, f, "");
}

// The fields of the details as they are bound.
struct detail_fields {
    int vat = 0;
    int tran1 = 0;
    int package = 0;
};

// The details taken into the line; false with the field to read again
// in field (0: the quantity) after the refusal.
bool details_accepted(addition& a, const detail_fields& fields, int& field) {
    field = 0;
    const std::string ledgers = a.state->s.project_0370 ? "R " : "";
    if (a.amend_vat && !vat_code_check(std::string(rtrim(a.vat_code)).c_str(), nullptr, 0, 0, ledgers.c_str(), nullptr)) {
        field = fields.vat;
        return false;
    }
    if (!(a.qty > 0)) {
        fpopmsg("quantity_invalid");
        return false;
    }
    const std::string tran1(rtrim(a.tran_code[0]));
    if (syskey_yes("OPTRANCO1", "00") && !tranco_check(TRANSACTION_DIRECTORY, tran1.c_str())) {
        fpopmsg("tranco1_invalid", tran1);
        field = fields.tran1;
        return false;
    }
    const std::string package(rtrim(a.package));
    if (!narr_code_check(PACKAGE_TYPE, package.c_str(), 1, 1)) {
        field = fields.package;
        return false;
    }
    putfield(FORM, "package_desc", package.empty() ? "" : narr_code_desc(PACKAGE_TYPE, package.c_str()));
    opdet_row& l = a.line;
    l.ordered_qty = l.sell_ordered_qty = a.qty;
    l.allocated_qty = l.sell_allocated_qty = a.qty;
    field_set(l.description, rtrim(a.short_desc));
    field_set(l.long_description, rtrim(a.long_desc));
    l.unit_cost = l.sell_unit_cost = a.cost;
    if (a.amend_vat && text_of(l.vat_code) != std::string(rtrim(a.vat_code))) {
        field_set(l.vat_code, rtrim(a.vat_code));
        second_vat_code(a);
    }
    field_set(l.tran_code1, tran1);
    field_set(l.tran_code2, rtrim(a.tran_code[1]));
    field_set(l.tran_code3, rtrim(a.tran_code[2]));
    field_set(l.package_code, package);
    return true;
}

bool service_details_step(addition& a) {
    char qty_format[12], cost_format[12];
    std::snprintf(qty_format, sizeof qty_format, "N20.%d", a.qty_dp);
    std::snprintf(cost_format, sizeof cost_format, "N20.%d", a.value_dp);
    int start = 1;
    for (;;) {
        putfield(FORM, "unit", text_of(a.line.unit));
        if (a.amend_vat) putfield(FORM, "svat_code", text_of(a.line.second_vat_code));
        else putfield(FORM, "vat_code", text_of(a.line.vat_code));
        fkeys(fmsg("list_en_2_ec"));
        allowkey({1, 2, 8, 9, 0});
        useform(FORM);
        detail_fields fields;
        int n = 0;
        usefield(++n, "quantity", 0, field_ref(&a.qty), qty_format);
        usefield(++n, "short_desc", 0, field_ref(a.short_desc), "S20");
        usefield(++n, "long_desc", 0, field_ref(a.long_desc), "S40");
        usefield(++n, "cost", 0, field_ref(&a.cost), cost_format);
        if (a.amend_vat) usefield(fields.vat = ++n, "vat_code", 0, field_ref(a.vat_code), "S3");
        usefield(fields.tran1 = ++n, "tran_code1", 0, field_ref(a.tran_code[0]), "S10");
        usefield(++n, "tran_code2", 0, field_ref(a.tran_code[1]), "S10");
        usefield(++n, "tran_code3", 0, field_ref(a.tran_code[2]), "S10");
        usefield(fields.package = ++n, "package", 0, field_ref(a.package), narr_code_fmt(PACKAGE_TYPE));
        const int key = newget(start, 0);
        allowkey({0});
        start = 1;
        if (key == 1) {
            clear_details();
            disc_form_close();
            return false;
        }
        if (key == 2) {
            if (fieldnum == fields.package) {
                char description[61] = {};
                if (narr_code_browse(PACKAGE_TYPE, a.package, description))
                    putfield(FORM, "package_desc", description);
            } else {
                fpopmsg("no_browse");
            }
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        if (key != 8 && key != 9 && key != 0) continue;
        int field = 0;
        if (!details_accepted(a, fields, field)) {
            start = field > 0 ? field : 1;
            continue;
        }
        if (key != 8) return true;
    }
}

// ---------------------------------------------------------------- step 3: the price and discount

void show_price_fields(const addition& a) {
    putfield(FORM, "list_price", encnum(a.list_price, a.value_dp));
    putfield(FORM, "price", encnum(a.price, a.value_dp));
    putfield(FORM, "value", encnum(a.line.net_value, a.value_dp));
    putfield(FORM, "discount", a.discount);
}

// The discount as the line's figures show it: its percentage where it has
// one, "free_of_charge" at a price of 0, blank at the list price, else
// the difference from the list price.
void discount_text(addition& a) {
    std::string t;
    if (a.price == 0) t = fmsg("free_of_charge");
    else if (a.line.discount != 0) t = encnum(-a.line.discount, 2) + "%";
    else if (std::fabs(a.price - a.list_price) > 1e-9) t = encnum(a.list_price - a.price, a.value_dp);
    field_set(a.discount, t);
}

// Applies the discount text to the list price: an amount not above it, a
// percentage up to 100 (a negative one a surcharge), "free_of_charge", or
// blank for the list price itself. False after "discount_invalid".
bool discount_applied(addition& a) {
    const std::string t = upper(a.discount);
    a.line.discount = a.line.sell_discount = 0;
    if (t.empty()) {
        a.price = a.list_price;
    } else if (t == upper(fmsg("free_of_charge"))) {
        a.price = 0;
    } else if (t.back() == '%') {
        double p = 0;
        if (numchk(trim(std::string_view(t).substr(0, t.size() - 1)), 9, &p) != 0 || p > 100) {
            fpopmsg("discount_invalid");
            return false;
        }
        a.price = a.list_price;
        if (p != 0) {
            a.line.discount = a.line.sell_discount = -p;
            a.price = pellround(a.list_price + pellround(a.list_price * -p / 100, a.value_dp), a.value_dp);
        }
    } else {
        double amount = 0;
        if (numchk(t, a.value_dp, &amount) != 0 || amount > a.list_price + 1e-9) {
            fpopmsg("discount_invalid");
            return false;
        }
        a.price = pellround(a.list_price - amount, a.value_dp);
    }
    a.line.list_price = a.line.sell_list_price = a.list_price;
    line_tax(a);
    if (a.price == 0) a.line.net_value = a.line.vat_amount = a.line.second_vat_amount = 0;
    return true;
}

// The price itself after its list price and discount: true when accepted
// (F7 with nominal access asks the codes), false to go back to the list
// price.
bool price_accepted(addition& a, const char* format) {
    const bool access = a.state->services.nominal_access;
    for (;;) {
        show_price_fields(a);
        fkeys(fmsg(access ? "list_en_3.1" : "list_en_3"));
        if (access) allowkey({1, 7, 8, 9, 0});
        else allowkey({1, 8, 9, 0});
        useform(FORM);
        usefield(1, "price", 0, field_ref(&a.price), format);
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) return false;
        if (key != 7 && key != 8 && key != 9 && key != 0) continue;
        if (a.price < 0) {
            fpopmsg("price_invalid");
            continue;
        }
        // A price typed over the discount shows as its difference.
        const double followed = a.line.discount != 0
                                    ? pellround(a.list_price + pellround(a.list_price * a.line.discount / 100, a.value_dp),
                                                a.value_dp)
                                    : a.price;
        if (std::fabs(followed - a.price) > 1e-9) a.line.discount = a.line.sell_discount = 0;
        line_tax(a);
        if (a.price == 0) a.line.net_value = a.line.vat_amount = a.line.second_vat_amount = 0;
        discount_text(a);
        // A negative cost is a percentage of the price.
        if (a.line.unit_cost < 0) {
            const double percent = -a.line.unit_cost;
            a.line.unit_cost = a.line.sell_unit_cost = pellround(a.price - a.price * percent / 100, a.value_dp);
        }
        line_margin_percent(&a.line, a.value_dp, nullptr, &a.line_x);
        show_price_fields(a);
        if (key == 8) continue;
        a.state->services.codes_not_asked = key != 7;
        return true;
    }
}

bool service_price_step(addition& a) {
    char format[12];
    std::snprintf(format, sizeof format, "N20.%d", a.value_dp);
    line_tax(a);
    discount_text(a);
    for (;;) {
        show_price_fields(a);
        fkeys(fmsg("list_en_3"));
        allowkey({1, 8, 9, 0});
        useform(FORM);
        usefield(1, "list_price", 0, field_ref(&a.list_price), format);
        usefield(2, "discount", 0, field_ref(a.discount), "S20");
        const int key = newget(1, 0);
        allowkey({0});
        if (key == 1) {
            for (const char* f : {"list_price", "discount", "price", "value"}) putfield(FORM, f, "");
            return false;
        }
        if (key != 8 && key != 9 && key != 0) continue;
        if (!discount_applied(a)) continue;
        discount_text(a);
        if (key == 8) continue;
        if (price_accepted(a, format)) return true;
    }
}

// ---------------------------------------------------------------- completion

// The number of the order's last line plus 1.
int next_line_number(const addition& a) {
    const std::string order = order_number_of(a);
    opdet_row row{};
    opdet_x x{};
    int last = 0;
    for (int after = 0; opdet_next(a.run->line_handle, order.c_str(), after, row, x);) {
        after = opdet_line_number(row);
        if (after > last) last = after;
    }
    return last + 1;
}

// Gives the line its key and writes it with the customer's order balance,
// together or not at all. False after the pop-up of what failed.
bool line_written(addition& a) {
    const std::string order = order_number_of(a);
    char key[OPDET_KEY_SIZE];
    if (order_line_key(key, order.c_str(), next_line_number(a)) != 0) return false;
    field_set(a.line.line_key, key);
    dbi_transaction transaction;
    if (!opdet_write(a.run->line_handle, a.line, a.line_x)) {
        const int status = errcode;
        transaction.abort();
        fpopmsg("service_write_failed", order, status);
        return false;
    }
    const std::string customer = text_of(a.run->header->customer);
    if (!opdent_customer_balance_add(*a.state, customer.c_str(), a.line.net_value, false)) {
        const int status = errcode;
        transaction.abort();
        fpopmsg("service_write_failed", order, status);
        return false;
    }
    transaction.commit();
    return true;
}

}  // namespace

// The addition writes the line, its extension and the customer's balance
// only. Where the company keeps rows beside a line that this addition does
// not build (legal-paper and excise rows, the ship-to taxes, the despatch
// sequence, the Australian tax row) or prices services at nothing for some
// customers, a line added here would lack them or carry a price it must
// not: the clerk is told that the addition is not available instead.
bool add_service_available() {
    return using_legal_paper_doc() == 0 && using_legal_paper_india() == 0 && using_da0263() == 0 &&
           using_da0432() == 0 && using_da0514() == 0 && using_da0418() == 0;
}

bool opdent_add_service(opdent_line_run& run) {
    if (!run.header) return false;
    if (!add_service_available()) {
        fpopmsg("add_service_not_available");
        return false;
    }
    addition a;
    a.run = &run;
    a.state = &opdent_current();
    a.qty_dp = syskey_int("STQTYDEC", "01");
    a.value_dp = run.order_dp;
    a.amend_vat = syskey_yes("OPVATAMEND", "00") != 0;
    a.two_vat_codes = syskey_yes("OPSUPPVAT", "00") != 0;
    if (openform(FORM) < 0) return false;
    useform(FORM);
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        putfield(FORM, "tran_msg_" + n, fmsg("detail_tran_" + n));
    }
    service_add_context& codes = a.state->services;
    int step = 1;
    while (step >= 1 && step <= 4) {
        bool forward = false;
        switch (step) {
            case 1: forward = service_code_step(a); break;
            case 2: forward = service_details_step(a); break;
            case 3: forward = service_price_step(a); break;
            default:
                codes.line = &a.line;
                codes.line_x = &a.line_x;
                codes.header = run.header;
                forward = opdent_service_nominal_step(codes);
                codes.line = nullptr;
                codes.line_x = nullptr;
                useform(FORM);
                break;
        }
        step += forward ? 1 : -1;
    }
    bool added = false;
    if (step > 4 && line_written(a)) {
        added = true;
        opdent_state& r = *a.state;
        ++r.o.lines;
        r.o.value_added += a.line.net_value;
        run.net_value += a.line.net_value;
        run.gross_value += a.line.net_value + a.line.vat_amount + a.line.second_vat_amount;
    }
    closform(FORM);
    disc_form_close();
    return added;
}
