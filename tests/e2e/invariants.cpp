#include "tests/e2e/invariants.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "common/stock_allocations/stock_allocations.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "tables/extensions_base.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

// Quantities and money agree to within half of their last decimal.
constexpr double TOLERANCE = 0.005;

bool differ(double a, double b) { return std::fabs(a - b) > TOLERANCE; }

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string number(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%.4f", v);
    return out;
}

// Calls each(row) for every row of the table at path in key 1 order; false
// when the table cannot be opened.
template <class Row, class Each>
bool each_row(const char* path, Each each) {
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return false;
    Row row{};
    for (int s = dbi_read(h, DBI_FIRST, nullptr, 1, 0, &row, sizeof row); s >= 0;
         s = dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row))
        each(row);
    dbi_close(h, 0);
    return true;
}

void check_stock(std::vector<std::string>& faults) {
    // Only a company that issues its stock from the queue keeps the
    // record's quantity in layers.
    const std::string queue(trim(syskey_value("STLIFOFIFO")));
    const bool queued = queue == "FIFO" || queue == "LIFO";
    // The layers' quantities by stock key (warehouse and product).
    std::map<std::string, double> layers;
    if (!each_row<stque_row>("st/stque.m", [&](const stque_row& q) {
            layers[text(q.stock_key, sizeof q.stock_key)] += q.quantity;
        }))
        faults.push_back("the stock queue cannot be opened");
    const bool negative_ok = negative_stock_allowed() != 0;
    std::set<std::string> records;
    if (!each_row<stock_row>("st/stock.m", [&](const stock_row& s) {
            const std::string key = text(s.warehouse, sizeof s.warehouse) + text(s.product, sizeof s.product);
            records.insert(key);
            const auto found = layers.find(key);
            const double layered = found == layers.end() ? 0 : found->second;
            if (queued && differ(s.units, layered))
                faults.push_back("stock " + key + ": quantity " + number(s.units) + ", its queue layers " +
                                 number(layered));
            if (!negative_ok && s.allocated_qty > s.units + TOLERANCE)
                faults.push_back("stock " + key + ": allocated " + number(s.allocated_qty) + " beyond its quantity " +
                                 number(s.units));
        }))
        faults.push_back("the stock records cannot be opened");
    for (const auto& [key, qty] : layers)
        if (!records.count(key)) faults.push_back("queue layers of " + key + " (" + number(qty) + ") without a stock record");
}

struct order_lines {
    double value = 0;
    bool allocated = false;
    bool despatched = false;
    bool goods = false;
};

void check_orders(std::vector<std::string>& faults) {
    std::map<std::string, order_lines> lines;
    if (!each_row<opdet_row>("op/opdet.m", [&](const opdet_row& l) {
            const std::string order = text(l.line_key, 10);
            const std::string where = "order " + order + " line " + std::string(trim(field_text(l.line_key + 10, 4)));
            order_lines& o = lines[order];
            o.value += l.net_value;
            if (l.line_type[0] != 'P') return;
            o.goods = true;
            if (l.allocated_qty > TOLERANCE) o.allocated = true;
            if (l.despatched_qty > TOLERANCE) o.despatched = true;
            if (l.ordered_qty >= 0 && l.allocated_qty > l.ordered_qty + TOLERANCE)
                faults.push_back(where + ": allocated " + number(l.allocated_qty) + " beyond the ordered " +
                                 number(l.ordered_qty));
            if (l.ordered_qty >= 0 && l.despatched_qty > l.ordered_qty + TOLERANCE)
                faults.push_back(where + ": despatched " + number(l.despatched_qty) + " beyond the ordered " +
                                 number(l.ordered_qty));
        }))
        faults.push_back("the order lines cannot be opened");
    std::map<std::string, std::string> invoices;
    std::set<std::string> headers;
    if (!each_row<ophead_row>("op/ophead.m", [&](const ophead_row& h) {
            const std::string order = text(h.order_number, sizeof h.order_number);
            headers.insert(order);
            const char status = h.status[0];
            const order_lines& o = lines[order];
            if (differ(h.net_total, o.value))
                faults.push_back("order " + order + ": net total " + number(h.net_total) + ", its lines " +
                                 number(o.value));
            const std::string state = std::string("order ") + order + " at status " + status;
            if (!std::strchr("123456789SQC", status) || status == '\0')
                faults.push_back(state + ": not a status");
            if ((status == 'Q' || status == 'S') && (o.allocated || o.despatched))
                faults.push_back(state + ": its lines hold stock");
            if ((status == '7' || status == '8') && o.goods && !o.despatched)
                faults.push_back(state + ": no line despatched");
            if (status == '1' && o.allocated) faults.push_back(state + ": a forward order with stock allocated");
            // The invoice number the run gives an order.
            const std::string invoice = text(h.reserved_354, sizeof h.reserved_354);
            if (status == '8' && invoice.empty()) faults.push_back(state + ": invoiced without an invoice number");
            if (!invoice.empty()) {
                const auto [at, fresh] = invoices.emplace(invoice, order);
                if (!fresh) faults.push_back("invoice " + invoice + " given to orders " + at->second + " and " + order);
            }
        }))
        faults.push_back("the order headers cannot be opened");
    for (const auto& [order, o] : lines)
        if (!headers.count(order)) faults.push_back("lines of order " + order + " without its header");
}

void check_nominal(std::vector<std::string>& faults) {
    std::map<std::string, double> batches;
    // A company without a nominal ledger has no transactions to check.
    each_row<nltran_row>("nl/nltran.m", [&](const nltran_row& t) {
        batches[text(t.batch_reference, sizeof t.batch_reference)] += t.base_amount;
    });
    for (const auto& [batch, sum] : batches)
        if (differ(sum, 0)) faults.push_back("nominal batch " + batch + " sums to " + number(sum));
}

// An invoice falls due on a date, never before it was made: its batch rows
// and its open item in the sales ledger carry that date.
void check_sales_ledger(std::vector<std::string>& faults) {
    auto dated = [](const char* date, size_t date_width, const char* due, size_t due_width) {
        const long due_day = datchk(text(due, due_width));
        return due_day > 0 && due_day >= datchk(text(date, date_width));
    };
    each_row<slinv_row>("sl/slinv.m", [&](const slinv_row& r) {
        if (!dated(r.invoice_date, sizeof r.invoice_date, r.due_date, sizeof r.due_date))
            faults.push_back("invoice batch row " + text(r.invoice_key, sizeof r.invoice_key) + ": due date \"" +
                             text(r.due_date, sizeof r.due_date) + "\"");
    });
    each_row<slitem_row>("sl/slitem.m", [&](const slitem_row& i) {
        if (text(i.item_type, sizeof i.item_type) == "INV" &&
            !dated(i.item_date, sizeof i.item_date, i.due_date, sizeof i.due_date))
            faults.push_back("sales ledger item " + text(i.account, sizeof i.account) + " " +
                             text(i.reference, sizeof i.reference) + ": due date \"" +
                             text(i.due_date, sizeof i.due_date) + "\"");
    });
}

}  // namespace

std::vector<std::string> company_invariants_check() {
    const int kept = errcode;
    std::vector<std::string> faults;
    check_stock(faults);
    check_orders(faults);
    check_nominal(faults);
    check_sales_ledger(faults);
    errcode = kept;
    return faults;
}

std::string company_invariants_text(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    return all;
}
