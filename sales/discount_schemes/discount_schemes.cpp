#include "sales/discount_schemes/discount_schemes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_calculation.h"
#include "sales/charges/charge_hierarchies.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/scheme_tables.h"
#include "sales/free_lines/free_lines.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

constexpr int LINE_KEY_LEN = 14;
constexpr int ORDER_LEN = 10;
constexpr int KEY_F4 = 4;
constexpr int KEY_F8 = 8;
constexpr int KEY_F9 = 9;

// The discount list of the line being entered: it lives on between calls
// only while the clerk recalculates with F8.
ll_list* line_list = nullptr;
// The line the kept list belongs to: a list left by another line (the
// clerk left it after F8) is not taken for this one.
std::string line_list_key;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// A finite quotient, or 0 for a zero divisor.
double quotient(double over, double under) {
    const double q = under != 0 ? over / under : 0;
    return std::isfinite(q) ? q : 0;
}

// The class list of discounts.
struct class_list {
    ll_list* list = CGCodeListNew();
    class_list() {
        if (list) CGListAdd(list, "DISC");
    }
    ~class_list() { CGListFree(list); }
    class_list(const class_list&) = delete;
    class_list& operator=(const class_list&) = delete;
};

struct scheme_list_free {
    void operator()(CGSchemeList* l) const { CGSchemeListFree(l); }
};
struct entity_list_free {
    void operator()(CGEntityList* l) const { CGEntityListFree(l); }
};
using scheme_list_ptr = std::unique_ptr<CGSchemeList, scheme_list_free>;
using entity_list_ptr = std::unique_ptr<CGEntityList, entity_list_free>;

// An entity of the calculation: the name, its key and a private copy of
// the row.
void add_entity(CGEntityList* list, const char* name, const std::string& key, const void* row, size_t length) {
    CGEntityEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.key, sizeof e.key, "%s", key.c_str());
    const char* bytes = static_cast<const char*>(row);
    e.data = std::make_shared<std::vector<char>>(bytes, bytes + length);
    CGEntityListAdd(list, e);
}

// The ledger year as the charge tables key it.
std::string year_text() {
    char year[8] = {};
    std::snprintf(year, sizeof year, "%4d", std::atoi(std::string(rtrim(syskey_get("SLYEAR", "00"))).c_str()));
    return year;
}

// One run of the engine over the entity (calculation entity name, level
// "L" or "O", entity key) into list.
void run_engine(const order_entry_context& context, const char* calculation_entity, const char* level,
                const std::string& entity_key, CGEntityList* entities, ll_list* classes, CGSchemeList* schemes,
                ll_list* list) {
    const ophead_row& h = *context.header;
    const std::string year = year_text();
    const std::string period(rtrim(syskey_get("SLPERIOD", "00")));
    const std::string currency_type(rtrim(syskey_get("SLCURRTYPE", "00")));
    const std::string base(rtrim(syskey_get("BASECURR", "00")));
    std::string effective = text_of(h.price_date, sizeof h.price_date);
    if (effective.empty()) effective = datconv(today());
    const std::string account = text_of(h.customer, sizeof h.customer);
    const std::string order = text_of(h.order_number, sizeof h.order_number);
    const std::string trancurr = context.customer ? text_of(context.customer->currency, sizeof context.customer->currency) : "";
    cg_calculation_call c{};
    c.option_name = (context.mode & OPMODE_DIRECT) ? "op_invoice_entry" : "op_order_entry";
    c.calculation_entity = calculation_entity;
    c.entity_type = "OPORD";
    c.entity_list = entities;
    c.class_list = classes;
    c.scheme_list = schemes;
    c.repository_list = list;
    c.effective_date = effective.c_str();
    c.year = year.c_str();
    c.period = period.c_str();
    c.currency_type = currency_type.c_str();
    c.calc_mode = 0;
    c.account = account.c_str();
    c.item = order.c_str();
    c.entity_key = entity_key.c_str();
    c.line_order = level;
    c.basecurr = base.c_str();
    c.trancurr = trancurr.c_str();
    CGChargeCalculation(c);
    // The block keeps its lists after the call: none of them outlives it.
    cgglob.scheme_list = nullptr;
    cgglob.entity_list = nullptr;
    cgglob.repository_list = nullptr;
}

// The sum of the list's amounts, each rounded to the decimals.
double rounded_total(ll_list* list, int dp) {
    double total = 0;
    cgrepos_row e{};
    for (int ok = ll_read(list, 'F', 0, nullptr, &e); ok == -1; ok = ll_read(list, 'N', 0, nullptr, &e))
        total += pellround(e.trancurrval, dp, 0);
    return total;
}

// The order's decimals of values.
int value_decimals(const order_entry_context& context) { return context.decimals ? context.decimals->value_dp : 2; }
int currency_decimals(const order_entry_context& context) {
    return context.decimals ? context.decimals->currency_dp : value_decimals(context);
}

// The key of the line as the save will number it: a line on file keeps
// its own, a new one takes the next number after the last one used.
std::string line_key_of(const order_entry_context& context, const line_entry_work& work) {
    char key[32] = {};
    if (work.read_row == -1 || work.amend != 0)
        std::snprintf(key, sizeof key, "%.14s", work.line.line_key);
    else
        std::snprintf(key, sizeof key, "%-10.10s%4d", context.header->order_number, (work.last_line + 1) % 10000);
    return std::string(key).substr(0, LINE_KEY_LEN);
}

}  // namespace

int opdsc_is_manual_scheme(const char* scheme) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", scheme ? scheme : "");
    cgchgsch_row row{};
    const int kept = errcode;
    const bool found = FileRead(CG_SCHEMES_FILE, 3, 'D', 1, key, 0, &row, 0) && errcode == 0;
    errcode = kept;
    return found && text_of(row.priority, sizeof row.priority) == "M" ? -1 : 0;
}

int opdsc_line_unchanged(const opdet_row& line, int value_dp, int qty_dp) {
    char order[ORDER_LEN + 1] = {};
    std::snprintf(order, sizeof order, "%.10s", line.line_key);
    opdet_row stored{};
    opdet_x x{};
    const int kept = errcode;
    const bool found = opdet_read(-1, order, opdet_line_number(line), 0, stored, x) == 1;
    errcode = kept;
    if (!found) return -1;
    const auto same_text = [](const char* a, const char* b, size_t n) { return text_of(a, n) == text_of(b, n); };
    const auto same = [](double a, double b, int dp) { return pellround(a, dp, 0) == pellround(b, dp, 0); };
    const bool unchanged = same_text(stored.product, line.product, sizeof line.product) &&
                           same_text(stored.warehouse, line.warehouse, sizeof line.warehouse) &&
                           same_text(stored.unit, line.unit, sizeof line.unit) &&
                           same(stored.ordered_qty, line.ordered_qty, qty_dp) &&
                           same(stored.despatched_qty, line.despatched_qty, qty_dp) &&
                           same(stored.list_price, line.list_price, value_dp);
    return unchanged ? 0 : -1;
}

void opdsc_list_merge(ll_list* list, CGSchemeList* schemes) {
    if (!schemes) return;
    CGSchemeListClear(schemes);
    int position = 0;
    cgrepos_row e{};
    std::vector<std::string> seen;
    for (int ok = ll_read(list, 'F', 0, nullptr, &e); ok == -1; ok = ll_read(list, 'N', 0, nullptr, &e)) {
        const std::string scheme(e.repos_key2 + 6, CG_SCHEME_LEN);
        const bool manual = opdsc_is_manual_scheme(scheme.c_str()) != 0;
        if (!manual) {
            bool there = false;
            for (const std::string& s : seen) there = there || s == scheme;
            if (there) continue;
            seen.push_back(scheme);
        }
        CGSchemeEntry entry;
        std::snprintf(entry.charge_class, sizeof entry.charge_class, "%.4s", e.repos_key1 + 1);
        std::snprintf(entry.order_line, sizeof entry.order_line, "%.1s", e.lineord);
        position = (position + 1) % 10000;
        std::snprintf(entry.priority, sizeof entry.priority, "%04d", position);
        std::snprintf(entry.scheme, sizeof entry.scheme, "%s", scheme.c_str());
        if (manual) {
            std::snprintf(entry.manual_rate_value, sizeof entry.manual_rate_value, "%.20s", e.rateval);
            std::snprintf(entry.manual_rate_qualifier, sizeof entry.manual_rate_qualifier, "%.22s", e.ratequal);
        }
        CGSchemeListWrite(schemes, entry);
    }
}

int opdsc_apply_schemes(order_entry_context& context, line_entry_work& work, product_work&, int key) {
    opdet_row& line = work.line;
    const int value_dp = value_decimals(context);
    const int qty_dp = context.decimals ? context.decimals->qty_dp : 2;
    const class_list classes;
    if (!classes.list) return 0;
    const bool on_file = work.read_row == -1 || work.amend != 0;
    const std::string key_text = line_key_of(context, work);
    if (!on_file)
        opdsc_calc_flag(0);
    else
        opdsc_calc_flag(opdsc_line_unchanged(line, value_dp, qty_dp) == 0 ? 1 : 0);
    const bool unchanged = on_file && opdsc_calc_flag(-1) != 0;
    if (line_list && line_list_key != key_text) {
        CGRepListFree(line_list);
        line_list = nullptr;
    }
    if (!line_list) {
        line_list = CGRepListNew();
        if (!line_list) return 0;
        line_list_key = key_text;
        if (on_file) CGRepLoadToList(line_list, 'Y', classes.list, "OPORD", key_text.c_str());
    }
    line.discount_type[0] = ' ';
    if (key == KEY_F4) {
        // The manual discount screen is not offered yet: the clerk is told,
        // and the line keeps its prices.
        fpopmsg("feature_not_available");
        CGRepListFree(line_list);
        line_list = nullptr;
        return 0;
    }
    entity_list_ptr entities(CGEntityListNew());
    const bool invoice = (context.mode & OPMODE_DIRECT) != 0;
    const double q = invoice ? line.sell_despatched_qty : line.sell_ordered_qty;
    const double big_q = invoice ? line.despatched_qty : line.ordered_qty;
    opdet_row line_copy = line;
    std::snprintf(line_copy.line_key, sizeof line_copy.line_key, "%s", key_text.c_str());
    // The schemes see the line's value before its discounts: the value on
    // the line may still hold the discounts of an earlier calculation,
    // which would otherwise be taken off a second time.
    line_copy.net_value = pellround(big_q * line.net_price, value_dp, 0);
    add_entity(entities.get(), "sop_order_detail", key_text, &line_copy, sizeof line_copy);
    add_entity(entities.get(), "sop_order_header", text_of(context.header->order_number, ORDER_LEN), context.header,
               sizeof *context.header);
    scheme_list_ptr schemes;
    const bool has_entries = ll_read(line_list, 'F', 0, nullptr, nullptr) == -1;
    if ((unchanged || has_entries) && key != KEY_F8) {
        schemes.reset(CGSchemeListNew());
        opdsc_list_merge(line_list, schemes.get());
    } else {
        schemes.reset(CGLoadSchemes("op_order_entry", classes.list));
        opdsc_calc_flag(0);
    }
    if (!opdsc_calc_flag(-1) || key == KEY_F8) {
        CGRepListClear(line_list);
        run_engine(context, "sop_order_detail", "L", key_text, entities.get(), classes.list, schemes.get(), line_list);
        opdsc_calc_flag(1);
    }
    const double total = rounded_total(line_list, value_dp);
    double qp = q;
    if (context.price_list_pricing == -1 || syskey_yes("OPPLPRICE", "00"))
        qp = line.price_operator == '/' ? q * line.price_factor : quotient(q, line.price_factor);
    line.net_price = pellround(line.list_price - quotient(total, big_q), value_dp, 0);
    if (pellround(line.net_price, currency_decimals(context), 0) != 0) {
        line.sell_net_price = pellround(line.sell_net_price - quotient(total, q), value_dp, 0);
        line.price_net_price = pellround(line.price_net_price - quotient(total, qp), value_dp, 0);
        std::snprintf(work.discount_text, sizeof work.discount_text, "%.*f", value_dp, quotient(total, qp));
    } else {
        line.net_price = line.sell_net_price = line.price_net_price = 0;
        std::snprintf(work.discount_text, sizeof work.discount_text, "%.*f", value_dp, line.list_price);
    }
    line.discount_type[0] = 'Y';
    int stored = 0;
    if (key == KEY_F9) stored = CGRepCopyToMaster(line_list, 'Y', classes.list, "OPORD", key_text.c_str(), 0);
    if (key != KEY_F8) {
        CGRepListFree(line_list);
        line_list = nullptr;
    }
    return stored < 0 ? 0 : 1;
}

int opdsc_recalc_screen(int header_exists, order_entry_context& context, const opdsc_order_totals& totals) {
    ophead_row& h = *context.header;
    const int value_dp = value_decimals(context);
    const class_list classes;
    ll_list* list = CGRepListNew();
    if (!classes.list || !list) {
        CGRepListFree(list);
        errcode = DBI_ERROR;
        return 0;
    }
    const std::string order = text_of(h.order_number, ORDER_LEN);
    char entity[LINE_KEY_LEN + 1] = {};
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", order.c_str());
    scheme_list_ptr schemes(CGLoadSchemes("op_order_entry", classes.list));
    entity_list_ptr entities(CGEntityListNew());
    int status = 0;
    // The order's discounts calculated afresh: its scheme rows first, then
    // the engine over the order, the header's discount and the totals.
    const auto calculate = [&] {
        if (using_project("DA0514", 0) || using_project("DA0864", 0))
            if (opdsc_delete_discounts(order.c_str(), 1) < 0) status = errcode < 0 ? errcode : DBI_ERROR;
        CGRepListClear(list);
        run_engine(context, "sop_order_header", "O", entity, entities.get(), classes.list, schemes.get(), list);
        opdsc_calc_flag(1);
        h.order_discount = -rounded_total(list, value_dp);
        if (totals.recalc) totals.recalc(totals.data);
    };
    if (header_exists) {
        opdsc_calc_flag(0);
        CGRepLoadToList(list, 'Y', classes.list, "OPORD", entity);
    } else if (!opdsc_calc_flag(-1)) {
        calculate();
    }
    int result = 0;
    while (status == 0) {
        std::string legend = fmsg("F4_discounts");
        if (header_exists) legend += "  " + fmsg("F8_recalc");
        fkeys(legend + "  " + fmsg("f9"));
        if (header_exists)
            allowkey({KEY_F4, KEY_F8, KEY_F9});
        else
            allowkey({KEY_F4, KEY_F9});
        const int key = getkey();
        if (key == KEY_F4) {
            fpopmsg("feature_not_available");
            continue;
        }
        if (key == KEY_F8 && header_exists) {
            calculate();
            continue;
        }
        if (key != KEY_F9) continue;
        if (opdsc_calc_flag(-1) &&
            CGRepCopyToMaster(list, 'Y', classes.list, "OPORD", entity, 0) < 0) {
            status = errcode < 0 ? errcode : DBI_ERROR;
            break;
        }
        // The order's free lines follow its entries as they now stand.
        if (opdsc_free_lines_remove(context, order.c_str(), 1, context.back_order_count) < 0 ||
            opdsc_free_qty_line(context, order.c_str(), text_of(h.warehouse, sizeof h.warehouse).c_str(), nullptr, 0,
                                nullptr, 1) < 0) {
            status = errcode < 0 ? errcode : DBI_ERROR;
            break;
        }
        result = 1;
        break;
    }
    opdsc_calc_flag(0);
    CGRepListFree(list);
    if (status) errcode = status;
    return result;
}

int opdsc_direct_filter_customer(const char* customer, const char* price_date) {
    char hierarchy[11] = {};
    CGCustomerHierarchyCode(customer, hierarchy);
    CGFilterCustomer(customer, hierarchy, price_date);
    return -1;
}

int opdsc_direct_recalc(order_entry_context& context) {
    CGFilterProduct("", "", "");
    context.free_qty_recalc = 0;
    // A document whose order discounts are stored shows them (F8
    // calculates again); one without has them calculated.
    const std::string entity = text_of(context.header->order_number, ORDER_LEN) + "~~~~";
    int first = 1;
    cgrepos_row entry{};
    const int kept = errcode;
    const bool stored = CGRepNext(3, 'Y', "DISC", "OPORD", entity.c_str(), &entry, &first) != 0;
    errcode = kept;
    const opdsc_order_totals none{nullptr, nullptr};
    if (!opdsc_recalc_screen(stored ? -1 : 0, context, none)) return errcode < 0 ? errcode : DBI_ERROR;
    return 0;
}
