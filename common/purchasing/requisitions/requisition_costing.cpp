/*
 * Works out what requisition lines cost, in local and foreign currency and per purchase and stock
 * unit, and carries a changed rate through a whole requisition. poreq_lines_recost_all drives
 * this: it sets up the rates, then reads, recosts and saves line after line and enters the ledger
 * coding again with the new totals. The conversions take either the plain rate passed in or the
 * record that curr_last_rate holds, so in the second case the rates must be set up before any line
 * is recosted. The smaller functions serve single amounts: discounts, price units, stock costs and
 * the discount text.
 */
#include "common/purchasing/requisitions/requisition_costing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/stock/units/units.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

constexpr int SERVICE_ROW = 293;
constexpr int SERVICE_UNIT_AT = 86;  // the service's unit, 11 characters

int cost_decimals() { return po_settings_load()->value_decimals; }

// Anything but a digit, a blank field included, counts as 0 decimals.
int digit(const char* field) { return field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : 0; }

// Local from foreign and back, plainly at the rate or through the rate
// record of the requisition's currency. The record is kept as the
// currency's rate gives it, from the base currency to the requisition's:
// foreign to local is its inverse. Both round to the cost decimals.
double to_local(double foreign, double rate) {
    if (using_da0659()) {
        const rate_record& record = curr_last_rate();
        return pellround(curr_apply_rate_inverse(foreign, &record, cost_decimals()), cost_decimals());
    }
    return rate != 0 ? foreign / rate : foreign;
}

double to_foreign(double local, double rate) {
    if (using_da0659()) {
        rate_record record = curr_last_rate();
        return pellround(curr_apply_rate(local, &record, cost_decimals()), cost_decimals());
    }
    return local * rate;
}

std::string path_of(const char* table) {
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    return std::string(dir) + table;
}

}  // namespace

// An amount of 200 with discount 15 gives 185 for 'V' and 170 for '%'. Type '0' makes it free
// whatever the discount, and a null or other type leaves the amount alone. The result is not
// rounded.
double poreq_discount_apply(double amount, double discount, const char* type) {
    const char t = type ? type[0] : ' ';
    switch (t) {
        case 'V': return amount - discount;
        case '%': return amount * (100 - discount) / 100;
        case '0': return 0;
        default: return amount;
    }
}

double poreq_special_net(double cost, double net_stock_cost, double discount, const char* type, double factor,
                         const char* op) {
    // A purchase unit holds factor stock units: it costs factor times as
    // much.
    if (type && type[0] == 'S') return unit_qty_apply3(net_stock_cost, cost_decimals(), factor, op);
    // Here the net stock cost, the factor and the operator play no part: the discount is taken
    // from the purchase cost.
    return poreq_discount_apply(cost, discount, type);
}

// The result is never below 1, so it can be used as a divisor. With POPERCODE starting with 'Y',
// "100" gives 100, while "12A", "0", "-5" and an empty code give 1.
int poreq_price_per(const char* code) {
    if (syskey_value("POPERCODE")[0] != 'Y') return 1;
    if (!code) return 1;
    // One letter anywhere makes the code a name and not a number. atoi alone would read "12A" as
    // 12.
    for (const char* p = code; *p; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p))) return 1;
    const int value = std::atoi(code);
    return value > 0 ? value : 1;
}

double poreq_stock_cost(const stock_row& stock) {
    const po_settings& s = *po_settings_load();
    char type = s.po_cost_type;
    // An expected cost of exactly 0 counts as not given, and the stock cost type decides instead.
    // If that is no type listed below, the default still answers the expected cost of 0.
    if (type == 'E' && stock.expected_cost == 0) type = s.st_cost_type;
    switch (type) {
        case 'C':
        case 'L': return stock.current_cost;
        case 'S': return stock.standard_cost;
        default: return stock.expected_cost;
    }
}

// Fits out the line with its unit, quantity decimals, operator and factor by way of unit_check. A
// null line, a type other than 'P' and 'S', or 'P' without the stock system answers 1 and leaves
// the line untouched.
int poreq_line_units(const char* unit_code, poreqd_row* line, int flag) {
    if (!line) return 1;
    const po_settings& s = *po_settings_load();
    const char type = line->line_type[0];
    // Zeroed first: when the stock or service row is not found, unit_check works on these blank
    // values and not on leftovers.
    stock_row stock{};
    int options = 0;
    if (type == 'P' && s.st_installed == 'Y') {
        char product[64];
        std::snprintf(product, sizeof product, "%s", std::string(field_text(line->product_code)).c_str());
        char row[1734];
        std::string key = std::string(field_text(line->warehouse, 2)) + product;
        char dir[512] = "";
        co_path("", "STFILESDD", dir, sizeof dir);
        const dbi_handle h(dbi_open((std::string(dir) + "stock.m").c_str(), 0, 0, 0));
        char k[64];
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (h.ok() && dbi_read(h.get(), DBI_EQUAL, k, 1, 0, row, sizeof row) >= 0) std::memcpy(&stock, row, sizeof stock);
        options = 2;
    } else if (type == 'S') {
        char row[SERVICE_ROW] = {};
        const dbi_handle h(dbi_open(path_of("poserv.m").c_str(), 0, 0, 0));
        char k[32];
        std::snprintf(k, sizeof k, "%-20.20s", std::string(field_text(line->product_code)).c_str());
        char* raw = reinterpret_cast<char*>(&stock);
        // A service has no stock row, so one is made up for unit_check: two blanks where the
        // warehouse stands, then the code in 20 characters. That is 22 characters and the
        // terminating zero, hence 23. The unit is set afterwards from the service's own row.
        std::snprintf(raw, 23, "  %-20.20s", std::string(field_text(line->product_code)).c_str());
        if (h.ok() && dbi_read(h.get(), DBI_EQUAL, k, 1, 0, row, sizeof row) >= 0)
            field_set(stock.unit_code, field_text(row + SERVICE_UNIT_AT, 11));
        options = 1;
    } else {
        return 1;
    }
    char unit[7];
    std::snprintf(unit, sizeof unit, "%-6.6s", unit_code ? unit_code : "");
    char dp[2] = "0";
    char op[2] = "*";
    // Starts from the line's present factor, so that is what stays if unit_check does not change
    // it.
    double factor = line->unit_factor;
    const int result = unit_check(reinterpret_cast<const char*>(&stock), &stock, unit, dp, 2, op, &factor,
                                  s.multi_unit == 'Y', s.qty_decimals, flag, nullptr, nullptr, options, 0);
    // The unit, decimals, operator and factor are written back whatever the result, so a caller
    // that gets a failure must not take the line as unchanged.
    field_set(line->unit_code, rtrim(unit));
    line->qtydp[0] = dp[0];
    line->qtydp[1] = '\0';
    line->unit_conv[0] = op[0];
    line->unit_conv[1] = '\0';
    line->unit_factor = factor;
    return result;
}

// With direction set the local costs are the source and the foreign ones are derived; with 0 it is
// the other way round. The order matters: the unit cost must be settled before the stock unit cost
// is taken from it, and the net costs per stock unit before the totals.
void poreq_line_recost(poreqd_row& line, double rate, int currency_decimals, int direction) {
    const int cost = cost_decimals();
    const char* op = line.unit_conv;
    line.stock_quantity = unit_qty_apply3(line.quantity, digit(line.stqtydp), line.unit_factor, op);
    if (direction)
        line.foreign_cost = pellround(to_foreign(line.unit_cost, rate), cost);
    else
        line.unit_cost = pellround(to_local(line.foreign_cost, rate), cost);
    line.stock_unit_cost = unit_qty_unapply3(line.unit_cost, cost, line.unit_factor, op);
    if (direction) {
        line.net_st_foreign_cost = pellround(to_foreign(line.net_st_unit_cost, rate), cost);
        line.net_foreign_cost = pellround(to_foreign(line.net_unit_cost, rate), cost);
        line.stock_unit_fcost = pellround(to_foreign(line.stock_unit_cost, rate), cost);
    } else {
        line.net_st_unit_cost = pellround(to_local(line.net_st_foreign_cost, rate), cost);
        line.net_unit_cost = pellround(to_local(line.net_foreign_cost, rate), cost);
    }
    // Totals multiply the already rounded net cost per stock unit. With 3 boxes of 12 at 2.00 net
    // each, the stock quantity is 36 and the total 72.00. Local and foreign totals are rounded to
    // different decimals.
    line.total_cost = pellround(line.net_st_unit_cost * line.stock_quantity, po_settings_load()->local_decimals);
    line.total_fcost = pellround(line.net_st_foreign_cost * line.stock_quantity, currency_decimals);
}

void poreq_rates_setup(const poreq_row& header, const poreq_x& header_ext) {
    if (!using_da0659()) return;
    // The rates of the later of the day it was made and the day it is
    // required.
    const long required = std::max<long>(datchk(std::string(field_text(header.required_date)).c_str()), 0);
    poreq_rates_setup_on(header, header_ext, std::max<long>(std::max<long>(header.create_date, 0), required));
}

void poreq_rates_setup_on(const poreq_row& header, const poreq_x& header_ext, long day) {
    if (!using_da0659()) return;
    const std::string company(field_text(header.pl_company));
    const std::string currency(trim(field_text(header.currency_code)));
    const std::string base(trim(syskey_value("BASECURR")));
    // A blank currency is taken as the base currency. Day 0 or less is raised to 1 before it is
    // turned into a date.
    curr_convert_with_rates(currency.empty() ? base.c_str() : currency.c_str(), base.c_str(), header_ext.exrate1,
                            header_ext.exop1, header_ext.exrate2, header_ext.exop2,
                            datconv(std::max<long>(day, 1)).c_str(), company.c_str(), 0, 0);
}

double poreq_local_of(double foreign, double rate) { return to_local(foreign, rate); }

// Counts in purchase units and is not rounded, so it can differ slightly from total_cost, which is
// built from rounded costs per stock unit.
double poreq_line_value(const poreqd_row& line) { return line.net_unit_cost * line.quantity; }

// Handles of 0 or less are opened here and held by the two local owners; a handle the caller
// passes remains the caller's. The answer is 0 if any line could not be saved.
int poreq_lines_recost_all(int lines_handle, int head_handle, poreq_row& header, poreq_x& header_ext,
                           int direction) {
    const po_settings& s = *po_settings_load();
    const std::string company(field_text(header.pl_company));
    if (direction) ponl_setup(company.c_str(), header.currency_rate);
    const int decimals = poreq_currency_decimals(company.c_str(), std::string(field_text(header.currency_code)).c_str());
    dbi_handle own_lines;
    dbi_handle own_heads;
    if (lines_handle <= 0) {
        *own_lines.out() = dbi_open(path_of("poreqd.m").c_str(), 1, 0, 1);
        lines_handle = own_lines.get();
    }
    if (head_handle <= 0) {
        *own_heads.out() = dbi_open(path_of("poreq.m").c_str(), 1, 0, 1);
        head_handle = own_heads.get();
        char k[POREQ_NUMBER_LEN + 1];
        std::snprintf(k, sizeof k, "%-10.10s", header.requisition_number);
        FXMarkColumns(POREQ_FILE, -1);
        // Replaces the caller's header and extension with the stored ones. When a head handle is
        // passed in, they are used as they stand.
        FileReadx(POREQ_FILE, 1, head_handle, 'D', 1, k, 1, &header, &header_ext, 0, sizeof header,
                  sizeof header_ext);
        if (errcode < 0) return 0;
    }
    // Must come before the loop, as poreq_line_recost converts with the rates set here when
    // using_da0659 holds.
    poreq_rates_setup(header, header_ext);
    int ok = 1;
    const std::string req(field_text(header.requisition_number, POREQ_NUMBER_LEN));
    const int last = poreq_line_next_number(lines_handle, req.c_str()) - 1;
    for (int n = 1; n <= last; ++n) {
        char key[POREQD_KEY_LEN + 1];
        std::snprintf(key, sizeof key, "%-10.10s%04u", req.c_str(), static_cast<unsigned>(n) % 10000u);
        poreqd_row line{};
        poreqd_x x{};
        FXMarkColumns(POREQD_FILE, -1);
        if (!FileReadx(POREQD_FILE, 1, lines_handle, 'D', 1, key, 0, &line, &x, 0, sizeof line, sizeof x)) continue;
        if (line.line_type[0] == 'C') continue;
        poreq_line_recost(line, header.currency_rate, decimals, direction);
        // The save gets its own copy, so key still names the line as it was read when the coding
        // calls below use it.
        char current[POREQD_KEY_LEN + 1];
        std::snprintf(current, sizeof current, "%s", key);
        // A failed save does not stop the run. The lines saved before it stay recosted, later ones
        // are still tried, and only the coding of this line is left out.
        if (!poreq_line_save(lines_handle, current, line, x, head_handle, header, header_ext)) {
            ok = 0;
            continue;
        }
        char account[17] = "";
        std::snprintf(account, sizeof account, "%s", ponl_line_account(key, 'R'));
        std::string project;
        std::string exprev;
        {
            // Limits the message context to this block, in which fmsg looks up the text shown for
            // several accounts. A line with that text instead of one account keeps project and
            // expense empty here.
            app_context_scope app("po", "requisitions", 0);
            if (s.nl_installed == 'Y' || ponl_projects_installed()) {
                if (ponl_projects_installed() && std::string(trim(account)) != trim(fmsg("many"))) {
                    project = ponl_line_project(key, 'R');
                    exprev = ponl_line_expense(key, 'R');
                }
            }
        }
        char vat[4];
        std::snprintf(vat, sizeof vat, "%s", std::string(field_text(line.line_vat_code)).c_str());
        // A line without coding stays without: the pass has no field in
        // which the clerk could give an account.
        if (!trim(account).empty() || !project.empty() || !exprev.empty())
            ponl_enter_code(key, account, line.total_fcost, "", "", cost_decimals(), 0, 'R', 0, project.c_str(),
                            exprev.c_str(), vat);
        if (using_da0361_da0370()) {
            const double non_recoverable = pellround(ponl_vat_amount(vat, line.total_fcost, nullptr), cost_decimals());
            poreq_line_vat_accounts(line, non_recoverable);
        }
    }
    // Pairs with ponl_setup above, which also runs only when direction is set.
    if (direction) ponl_close();
    return ok;
}

// Both buffers need 21 bytes and come back as 20 characters padded with blanks. They stay blank
// when there is nothing to tell. A set flag holds back the free of charge text for lines whose net
// cost is 0.
void poreq_discount_text(char* stock_text, char* purchase_text, const poreqd_row& line, int flag) {
    app_context_scope app("po", "requisitions", 0);
    const int cost = cost_decimals();
    const char type = line.discount_type[0];
    std::snprintf(stock_text, 21, "%-20s", "");
    std::snprintf(purchase_text, 21, "%-20s", "");
    // An amount off differs between the purchase and the stock unit, so the two texts are worked
    // out separately. A cost of 10.00 with 8.50 net shows 1.50 for the purchase unit.
    if (type == 'V') {
        std::snprintf(purchase_text, 21, "%-20.*f", cost, line.foreign_cost - line.net_foreign_cost);
        std::snprintf(stock_text, 21, "%-20.*f", cost, line.stock_unit_fcost - line.net_st_foreign_cost);
        return;
    }
    if (type == '%') {
        char text[32];
        // The %g format drops trailing zeros: 10 shows as "10%" and 12.5 as "12.5%".
        std::snprintf(text, sizeof text, "%g%%", line.discount);
        std::snprintf(purchase_text, 21, "%-20.20s", text);
    } else if (type == 'S') {
        std::snprintf(purchase_text, 21, "%-20.20s", fmsg("special_price").c_str());
    } else if (!flag && line.net_foreign_cost == 0) {
        std::snprintf(purchase_text, 21, "%-20.20s", fmsg("free_of_charge").c_str());
    } else {
        return;
    }
    // A percentage, a special price and free of charge read the same for either unit, so one text
    // serves both.
    std::memcpy(stock_text, purchase_text, 21);
}
