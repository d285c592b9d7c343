/*
 * Works out which currency, exchange rate and cost price apply to a warehouse's stock, then
 * converts, discounts and rounds amounts with them. opc_get_cost_source runs its checks in order:
 * the warehouse, the rate, then the look-up record if the warehouse belongs to another company.
 * OPStockHistoryCOS fills a movement's cost of sale from the same helpers with retry mode 0, and
 * falls back where they fail. The warehouse, rate and look-up checks return -1 for a pass and 0
 * for a failure through one retry loop. Function statics keep the last valid warehouse, the last
 * rate look-up and the last rate found.
 */
#include "common/stock/cost_helpers/cost_sources.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/cost_helpers.h"
#include "tables/prices.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int kWarehouseFile = 15;
constexpr int kWarehouseExtension = 310;
constexpr int kWarehouseRow = 669;
constexpr int kLookupFile = 311;
constexpr int kLinkFile = 626;
// Number of bytes opdeth_exists compares, starting at the front of the row.
constexpr int kLinkKey = 14;
// Byte offset in the same row where the second compared stretch starts.
constexpr int kLinkLineKey = 15;
constexpr int kNoRounding = -9;  // a decimals rule that rounds nothing

// Null, empty and all-space text count as blank alike, since record fields may be padded to their
// width.
bool blank(const char* s) { return !s || rtrim(std::string_view(s)).empty(); }
std::string text(const char* s) { return std::string(rtrim(s ? s : "")); }

// Takes the array by reference so that its width is known at compile time; a plain pointer will
// not match this template.
template <size_t N>
std::string field(const char (&f)[N]) {
    return std::string(rtrim(field_text(f)));
}

// The warehouse last found valid and its extension.
struct warehouse_cache {
    bool valid = false;
    std::string warehouse;
    stkwh_x ext{};
};
warehouse_cache& cached_warehouse() {
    static warehouse_cache c;
    return c;
}

// The rate of the last look-up of OPStockHistoryCOS and what it was for.
struct rate_cache {
    bool valid = false;
    std::string warehouse, order, date;
    rate_record rate{};
    std::string cost_currency;  // the currency costs are held in, found with the rate
};
rate_cache& cached_rate() {
    static rate_cache c;
    return c;
}

// Both rate finders write their result here before copying it to the caller, and
// opc_get_cost_source reads it back, so the next successful search replaces it.
rate_record& shared_rate() {
    static rate_record r{};
    return r;
}

// Runs check until it passes or the user stops retrying its failure.
template <class Check>
int with_retries(int mode, char* message_out, Check check) {
    // The check must fill the message each time it fails, because every round starts with an empty
    // one. message_out is written on failures only, so after a retry that passes it still holds
    // the earlier text: go by the return value.
    for (;;) {
        std::string message;
        if (check(&message)) return -1;
        if (opc_retry_prompt(message.c_str(), mode, message_out) != -1) return 0;
    }
}

// The target currency's own decimals count only when the caller asks for them and the system key
// OPCURECDEC is on; otherwise the caller's number stands.
int decimals_of(const rate_record* rate, int currency_decimals, int decimals) {
    return currency_decimals && syskey_yes("OPCURECDEC", "00") ? rate->target_decimals : decimals;
}

// The rate record of one currency with itself.
rate_record same_currency(const std::string& code, const std::string& default_currency) {
    rate_record r{};
    field_set(r.target, code);
    field_set(r.source, code);
    r.rate = 1;
    field_set(r.op, "*");
    // The default currency takes its decimals from the local setting, any other from the currency
    // itself. Both sides get the same number, as they are one currency.
    r.target_decimals = r.source_decimals = code == default_currency ? syskey_localdec() : curr_decimals(code.c_str());
    return r;
}

// A price of one list and unit at a date: a dated price whose dates
// enclose it, else the standing price. False when neither is there.
bool list_price(int handle, const std::string& list, const std::string& product, const std::string& unit, long day,
                oplist_row* found) {
    char key[RECORD_KEY_MAX] = {};
    // List and product are padded to 3 and 20 characters, so list "A" becomes "A  " in the key.
    std::snprintf(key, sizeof key, "%-3.3s%-20.20s", list.c_str(), product.c_str());
    oplist_row row{};
    dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    // The key ends after the product, so the exact read may find no row; errcode then sends the
    // scan on to the next row in key order. The walk ends at the first row of another list or
    // product.
    for (int status = errcode >= 0 ? 0 : dbi_read(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
         status >= 0 && field(row.list_code) == list && field(row.product) == product;
         status = dbi_read(handle, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        // Rows with a blank sequence are standing prices and wait for the read below. The unit is
        // matched against the customer field, which holds it in these rows.
        if (blank(std::string(field_text(row.sequence)).c_str()) || field(row.customer) != unit) continue;
        const long from = datchk(field_text(row.valid_from));
        const long to = datchk(field_text(row.valid_to));
        // Both ends count: a price valid from day 100 to day 110 applies on day 100 and on day
        // 110. A row lacking either valid date is passed over.
        if (from > 0 && to > 0 && from <= day && day <= to) {
            *found = row;
            return true;
        }
    }
    // A standing price has two blanks for its sequence, followed by the unit in 8 characters. An
    // empty unit therefore looks for the row with a blank unit.
    std::snprintf(key, sizeof key, "%-3.3s%-20.20s%-2.2s%-8.8s", list.c_str(), product.c_str(), "", unit.c_str());
    if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return false;
    *found = row;
    return true;
}

// The sales price lists of a company: the own ones for a blank code or the
// current company, another's through the check that it runs sales order
// processing. A handle, or a negative status.
int price_lists_of(const char* company) {
    // A negative status comes back to the caller unreported, so callers test the handle before
    // reading.
    if (blank(company) || text(company) == text(_wdname)) {
        char path[512] = {};
        buildpath(path, "OPFILESDD", "oplist.m");
        return dbi_open(path, 0, 0, 0);
    }
    return co_open_sop_table(company, "oplist.m", 0);
}

}  // namespace

// Returns -1 only when the user presses F9 in mode 1 or 2, and 0 otherwise. Mode 0 stays silent,
// mode 1 offers abandon or retry, mode 2 offers retry alone, and other modes just show the
// message. message_out, when given, must have room for OPC_MESSAGE_SIZE bytes.
int opc_retry_prompt(const char* message, int mode, char* message_out) {
    if (message_out) std::snprintf(message_out, OPC_MESSAGE_SIZE, "%s", message ? message : "");
    if (mode == 0) return 0;
    // Nobody could answer: the message goes to the run log, and no retry.
    if (!user_present()) {
        runlog_write(message ? message : "");
        return 0;
    }
    char prompt[64];
    switch (mode) {
        case 1:
            std::snprintf(prompt, sizeof prompt, "%-30.30s", fnkey_prompt({"f1_abandon", "f9_retry"}));
            allowkey({1, 9});
            break;
        case 2:
            std::snprintf(prompt, sizeof prompt, "%-30.30s", fnkey_prompt({"f9_retry"}));
            allowkey({9});
            break;
        default:
            std::snprintf(prompt, sizeof prompt, "%-30.30s", fmsg("press_return").c_str());
            allowkey({31});
            break;
    }
    const int key = poplist({std::string(message ? message : ""), std::string(prompt)});
    // Undoes the key restriction set for the prompt, so that it does not carry over to later
    // input.
    allowkey({0});
    return (mode == 1 || mode == 2) && key == 9 ? -1 : 0;
}

// Reads the warehouse extension, adjusts it to the system settings and checks access and currency.
// Only a pass is remembered, so a failed warehouse is read again next time, while a repeat of the
// last valid one skips the read and all the checks.
int opc_warehouse_check(const char* warehouse, stkwh_x* ext, int mode, char* message_out) {
    const std::string code = text(warehouse);
    warehouse_cache& cache = cached_warehouse();
    if (cache.valid && cache.warehouse == code) {
        if (ext) *ext = cache.ext;
        return -1;
    }
    return with_retries(mode, message_out, [&](std::string* message) {
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-2.2s", code.c_str());
        // The read needs a buffer for the main row, but only the extension is used afterwards.
        char row[kWarehouseRow];
        stkwh_x x{};
        FXMarkColumns(kWarehouseFile, kWarehouseExtension);
        if (!FileReadx(kWarehouseFile, 1, -1, 'D', 1, key, 0, row, &x, 0, kWarehouseRow, sizeof x)) {
            *message = fmsg("warehouse_missing", code);
            return false;
        }
        const bool multi_company = syskey_yes("STMULTCOMP", "00") != 0;
        // Without multi-company working every warehouse is treated as central with no owning
        // company, whatever the record holds. This must come before the access test and before the
        // cache is filled.
        if (!multi_company) {
            field_set(x.company, "");
            field_set(x.central_local, "C");
        }
        if (!syskey_yes("STMULTCURR", "00")) field_set(x.currency, "");
        const char access = x.central_local[0];
        // A central warehouse is open to every company; any other must belong to the current one.
        if (multi_company && access != 'C' && access != 'c' && field(x.company) != text(_wdname)) {
            *message = fmsg("no_access_warehouse", code);
            return false;
        }
        if (syskey_yes("STMULTCURR", "00") && blank(x.currency)) {
            *message = fmsg("currency_blank", code);
            return false;
        }
        // The adjusted extension is what gets cached, so cached and fresh answers agree.
        cache.valid = true;
        cache.warehouse = code;
        cache.ext = x;
        if (ext) *ext = x;
        return true;
    });
}

// Finds the rate from the cost currency to the target, with a blank on either side standing for
// the default currency and a blank date for the system date. out is written only on success.
int opc_rate_find(const char* cost_currency, const char* target, const char* default_currency, rate_record* out,
                  const char* year, const char* type, const char* period, const char* date, int mode,
                  char* message_out) {
    const std::string deflt = text(default_currency);
    const std::string from = blank(cost_currency) ? deflt : text(cost_currency);
    const std::string to = blank(target) ? deflt : text(target);
    gettime();
    const std::string day = blank(date) ? std::string(sysdate) : text(date);
    const int found = with_retries(mode, message_out, [&](std::string* message) {
        // One currency needs no table look-up: the rate is 1 with operator "*".
        if (from == to) {
            shared_rate() = same_currency(from, deflt);
            return true;
        }
        const int answer =
            currency_period_rate(from.c_str(), year, to.c_str(), type, period, day.c_str(), nullptr);
        // An answer of -2 is accepted along with the non-negative ones; other negative answers
        // mean no rate.
        if (answer < 0 && answer != -2) {
            *message = fmsg("missing_exch_rate", from, to, text(period), text(year), text(type));
            return false;
        }
        rate_record r{};
        field_set(r.target, to);
        field_set(r.source, from);
        // The search leaves its result in curr_rate_now, which is read straight away. A zero rate
        // becomes 1, so later arithmetic neither wipes out an amount nor divides by zero.
        r.rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
        r.op[0] = curr_rate_now.operator_ == '/' ? '/' : '*';
        r.target_decimals = r.source_decimals = curr_rate_now.decimals;
        shared_rate() = r;
        return true;
    });
    if (found && out) *out = shared_rate();
    return found;
}

// Same defaults and results as opc_rate_find, but the search goes through curr_convert_by_type,
// which takes the target before the source. Equal currencies get no shortcut here.
int opc_rate_find_pair(const char* cost_currency, const char* target, const char* default_currency,
                       rate_record* out, const char* year, const char* type, const char* period, const char* date,
                       int mode, char* message_out) {
    const std::string deflt = text(default_currency);
    const std::string from = blank(cost_currency) ? deflt : text(cost_currency);
    const std::string to = blank(target) ? deflt : text(target);
    gettime();
    const std::string day = blank(date) ? std::string(sysdate) : text(date);
    const int found = with_retries(mode, message_out, [&](std::string* message) {
        if (curr_convert_by_type(to.c_str(), from.c_str(), type, year, period, day.c_str(), "", 0, 0) != 0) {
            *message = fmsg("missing_exch_rate", from, to, text(period), text(year), text(type));
            return false;
        }
        shared_rate() = curr_last_rate();
        return true;
    });
    if (found && out) *out = shared_rate();
    return found;
}

int opc_price_list_exists(const char* company, const char* list) {
    const dbi_handle lists(price_lists_of(company));
    if (lists.get() < 0) return 0;
    const std::string wanted = text(list);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-3.3s", wanted.c_str());
    oplist_row row{};
    // The key holds the list code alone, so when no row equals it the next row in key order is
    // taken. The list exists if that row carries the wanted code.
    if (dbi_read(lists.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 &&
        dbi_read(lists.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) < 0)
        return 0;
    return field(row.list_code) == wanted ? -1 : 0;
}

// Reads the warehouse's look-up record into row, or into a local one when the caller passes null,
// and checks that its price list exists.
int opc_lookup_check(const char* warehouse, opwhlup_row* row, int mode, char* message_out) {
    opwhlup_row local{};
    opwhlup_row* r = row ? row : &local;
    // With transfer costing switched off there is nothing to check: the caller gets an empty
    // record and a pass.
    if (!syskey_yes("OPTRCOST", "00")) {
        *r = opwhlup_row{};
        return -1;
    }
    const std::string code = text(warehouse);
    return with_retries(mode, message_out, [&](std::string* message) {
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%-2.2s", code.c_str());
        *r = opwhlup_row{};
        if (!FileRead(kLookupFile, 1, 'D', 1, key, 0, r, 0)) {
            *message = fmsg("wh_look_up_missing", code);
            return false;
        }
        // The second list is checked only when the first is blank. A record naming neither list
        // still passes.
        const std::string list = blank(r->price_list1) ? field(r->price_list2) : field(r->price_list1);
        if (list.empty()) return true;
        if (opc_price_list_exists(r->company, list.c_str())) return true;
        *message = fmsg("price_list_missing", list, code);
        return false;
    });
}

// Returns the first price found, or 0 when there is no list, no open table or no matching row. The
// caller cannot tell a missing price from one that is really 0.
double opc_price_list_price(const opwhlup_row* row, const void* stock_record, const char* date, int warn) {
    if (!row || (blank(row->price_list1) && blank(row->price_list2))) return 0;
    const dbi_handle lists(price_lists_of(row->company));
    if (lists.get() < 0) return 0;
    const stock_row& stock = *static_cast<const stock_row*>(stock_record);
    const std::string product = field(stock.product);
    long day = datchk(date ? date : "");
    // An unusable or missing date means today's prices.
    if (day <= 0) day = today();
    const std::string unit = field(row->pricing_unit);
    struct attempt {
        std::string list, unit;
    };
    // For lists A and B with unit KG the order is A/KG, A/blank, B/KG, B/blank, so the first list
    // wins over a better unit match in the second.
    std::vector<attempt> attempts;
    for (const char* list : {row->price_list1, row->price_list2}) {
        if (blank(list)) continue;
        if (!unit.empty()) attempts.push_back({text(list), unit});
        attempts.push_back({text(list), ""});
    }
    for (const attempt& a : attempts) {
        oplist_row found{};
        if (!list_price(lists.get(), a.list, product, a.unit, day, &found)) continue;
        const std::string list_unit = field(found.price_unit);
        const std::string stock_unit = field(stock.unit_code);
        if (warn && list_unit != stock_unit) {
            // The popup takes a keypress, so the caller's last key state is saved and put back
            // around it.
            const int saved_fnkey = fnkey;
            const int saved_gotkey = gotkey;
            poplist({fmsg("different_unit"), fmsg("product_unit", product, stock_unit),
                     fmsg("price_list_unit", a.list, list_unit), fmsg("press_return")});
            fnkey = saved_fnkey;
            gotkey = saved_gotkey;
        }
        // The price goes back as it stands in the list: a differing unit leads to a warning, not a
        // conversion.
        return found.price;
    }
    return 0;
}

// Direction 0 applies the rate as recorded and any other value reverses it. Rounding happens once,
// at the end, and only when asked for.
double opc_convert_currency(const rate_record* rate, double amount, int direction, int currency_decimals, int round,
                            int decimals, const rate_record* rate_da0659) {
    if (using_da0659() && rate_da0659) {
        const int rule = !round ? kNoRounding : currency_decimals ? -3 : -2;
        // Works on a copy, as the caller's record is const and the currency routines take a
        // pointer they could write through.
        rate_record r = *rate_da0659;
        return direction ? curr_apply_rate_inverse(amount, &r, rule) : curr_apply_rate(amount, &r, rule);
    }
    double converted = amount;
    // A rate of 1 or 0 leaves the amount unchanged, which also rules out a division by zero.
    if (rate->rate != 1 && rate->rate != 0) {
        // With rate 1.25 and "*", 100 becomes 125 in direction 0 and 80 in direction 1. With "/"
        // the two results swap.
        const bool divide = (rate->op[0] == '*') == (direction != 0);
        converted = divide ? amount / rate->rate : amount * rate->rate;
    }
    return round ? pellround(converted, decimals_of(rate, currency_decimals, decimals)) : converted;
}

double opc_apply_discount(const rate_record* rate, double amount, double percent, int add, int currency_decimals,
                          int round, int decimals) {
    double result = amount;
    // At 10 percent, 200 becomes 180, or 220 when add is set.
    if (percent != 0) result = amount * (add ? 100 + percent : 100 - percent) / 100;
    return round ? pellround(result, decimals_of(rate, currency_decimals, decimals)) : result;
}

// Returns -1, after a message, when OPAMENDCST and OPTRCOST are both on, and 0 when the settings
// do not clash.
int opc_check_cost_keys() {
    if (!syskey_yes("OPAMENDCST", "00") || !syskey_yes("OPTRCOST", "00")) return 0;
    fpopmsg("both_cost_keys_yes");
    return -1;
}

// Picks the first valid date of despatch, price and required date, else the system date. The
// result sits in a static buffer, so copy it before the next call.
const char* opc_cost_date(const void* order_header) {
    static char date[9];
    const ophead_row& h = *static_cast<const ophead_row*>(order_header);
    std::string chosen;
    for (const std::string& d : {field(h.date_despatched), field(h.price_date), field(h.date_required)})
        if (!d.empty() && datchk(d) > 0) {
            chosen = d;
            break;
        }
    if (chosen.empty()) {
        gettime();
        chosen = sysdate;
    }
    field_set(date, chosen);
    return date;
}

int opc_get_cost_source(const char* warehouse, const char* default_currency, const char* target, rate_record* rate,
                        const char* year, const char* type, const char* period, const char* date,
                        opwhlup_row* lookup, stkwh_x* ext, char* currency_out, int mode, char* message_out,
                        rate_record* rate_da0659) {
    stkwh_x x{};
    if (!opc_warehouse_check(warehouse, &x, mode, message_out)) return 0;
    if (ext) *ext = x;
    // The warehouse check blanks the currency when multi-currency stock is off, so the default
    // currency takes over in that case too.
    const std::string currency = blank(x.currency) ? text(default_currency) : field(x.currency);
    if (currency_out) field_set(currency_out, 4, currency);
    char y[4], t[4], p[4];
    // When costs come from "PL", year, type and period are taken from the system keys and the
    // caller's values are ignored.
    if (std::strcmp(syskey_value("OPCOSTSRC"), "PL") == 0) {
        std::snprintf(y, sizeof y, "%-2.2s", syskey_get("PLYEAR", "00"));
        std::snprintf(t, sizeof t, "%-2.2s", syskey_get("PLCURRTYPE", "00"));
        std::snprintf(p, sizeof p, "%-2.2s", syskey_get("PLPERIOD", "00"));
    } else {
        std::snprintf(y, sizeof y, "%-2.2s", year ? year : "");
        std::snprintf(t, sizeof t, "%-2.2s", type ? type : "");
        std::snprintf(p, sizeof p, "%-2.2s", period ? period : "");
    }
    const int found = using_da0659()
                          ? opc_rate_find_pair(currency.c_str(), target, default_currency, rate_da0659, y, t, p, date,
                                               mode, message_out)
                          : opc_rate_find(currency.c_str(), target, default_currency, rate, y, t, p, date, mode,
                                          message_out);
    if (!found) return 0;
    // The pair search filled rate_da0659, so rate receives the same record from the shared copy.
    if (using_da0659() && rate) *rate = shared_rate();
    // The look-up record matters only for another company's warehouse; for the rest, lookup is
    // left untouched.
    if (!blank(x.company) && field(x.company) != text(_wdname) &&
        !opc_lookup_check(warehouse, lookup, mode, message_out))
        return 0;
    return -1;
}

// Fills c in two stages: the currency and rate are always set, then the cost value, unless the
// caller passed one or transfer costing is off.
void OPStockHistoryCOS(const void* order_header, const char* warehouse, const char* cost_currency,
                       const opwhlup_row* lookup, const void* stock_record, const char* date, const char* currency,
                       int value_passed, double value, movement_cost_of_sale& c) {
    c.set = -1;
    c.value = 0;
    c.fallback_cost = 0;
    c.discount = 0;
    c.given = value_passed ? -1 : 0;
    c.given_value = value_passed ? value : 0;
    field_set(c.data_set, text(_wdname));
    std::snprintf(c.base_currency, sizeof c.base_currency, "%-3.3s", syskey_get("BASECURR", "00"));
    std::snprintf(c.order_currency, sizeof c.order_currency, "%.3s", currency ? currency : "");
    const std::string order = field(static_cast<const ophead_row*>(order_header)->order_number);
    const std::string wh = text(warehouse);
    const std::string day = text(date);

    rate_cache& cache = cached_rate();
    // Movements of one order, warehouse and date reuse the rate; a change in any of the three
    // brings a new search.
    if (!cache.valid || cache.warehouse != wh || cache.order != order || cache.date != day) {
        std::string cost = text(cost_currency);
        if (cost.empty()) {
            stkwh_x x{};
            // Without a cost currency from the caller, the warehouse's own is used, and the base
            // currency when that is blank or the warehouse check fails.
            if (opc_warehouse_check(warehouse, &x, 0, nullptr)) cost = field(x.currency);
        }
        if (cost.empty()) cost = text(c.base_currency);
        const bool purchase = std::strcmp(syskey_value("OPCOSTSRC"), "PL") == 0;
        char y[4], t[4], p[4];
        std::snprintf(y, sizeof y, "%-2.2s", syskey_get(purchase ? "PLYEAR" : "SLYEAR", "00"));
        std::snprintf(t, sizeof t, "%-2.2s", syskey_get(purchase ? "PLCURRTYPE" : "SLCURRTYPE", "00"));
        std::snprintf(p, sizeof p, "%-2.2s", syskey_get(purchase ? "PLPERIOD" : "SLPERIOD", "00"));
        rate_record r{};
        const int found =
            using_da0659()
                ? opc_rate_find_pair(cost.c_str(), currency, c.base_currency, &r, y, t, p, date, 0, nullptr)
                : opc_rate_find(cost.c_str(), currency, c.base_currency, &r, y, t, p, date, 0, nullptr);
        if (found) {
            cache.valid = true;
            cache.warehouse = wh;
            cache.order = order;
            cache.date = day;
        } else {
            // No rate was found, so this movement is costed one to one with local decimals. The
            // cache stays invalid, which makes the next call search again.
            r = same_currency(cost, "");
            r.target_decimals = r.source_decimals = syskey_localdec();
            cache.valid = false;
        }
        cache.rate = r;
        cache.cost_currency = cost;
    }
    field_set(c.currency, cache.cost_currency);
    c.conversion = cache.rate;
    c.rate = cache.rate.rate;
    field_set(c.rate_operator, field_text(cache.rate.op));
    c.decimals = using_da0659() ? curr_decimals(c.currency) : cache.rate.target_decimals;

    // A passed value is already in given_value, so value and fallback_cost stay 0 here.
    if (value_passed || !syskey_yes("OPTRCOST", "00")) return;
    if (!lookup) {
        poplist({fmsg("cos_warning"), fmsg("cos_no_lookup")});
        return;
    }
    c.fallback_cost = lookup->fixed_cost;
    c.value = opc_price_list_price(lookup, stock_record, date, 0);
    // A price of 0, found or not, gives way to the fixed cost: with a fixed cost of 12.50 and no
    // list price, value is 12.50.
    if (c.value == 0) c.value = lookup->fixed_cost;
}

int opdeth_exists(const char* key) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    opdeth_row row{};
    if (!FileRead(kLinkFile, 1, 'D', 1, k, 0, &row, 0)) return 0;
    const char* bytes = reinterpret_cast<const char*>(&row);
    // Returns 1 only when the two 14-byte stretches at offsets 0 and 15 differ; a row where they
    // match counts the same as no row.
    return std::memcmp(bytes, bytes + kLinkLineKey, kLinkKey) != 0 ? 1 : 0;
}
