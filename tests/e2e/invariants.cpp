#include "tests/e2e/invariants.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/orders/line_values/line_values.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/spool.h"
#include "records/catalogue/system_keys.h"
#include "tables/extensions_base.h"
#include "tables/invoice_run.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"
#include "tables/works_orders.h"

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

// What the open lines of the orders hold on each stock record (by
// warehouse and product): their allocations, and what their back-order
// lines still wait for.
struct held_stock {
    double allocated = 0;
    double back_ordered = 0;
    double works_orders = 0;  // allocated to the lines of open works orders
};

// An order holds stock from its entry until its despatch is confirmed:
// credit-stopped, back-ordered, awaiting despatch, or with its despatch
// notes printed. Forward orders, standard orders and quotations hold none.
bool holds_stock(char status) { return status >= '2' && status <= '6'; }

std::map<std::string, held_stock> held_by_open_lines() {
    std::map<std::string, char> status;
    each_row<ophead_row>("op/ophead.m", [&](const ophead_row& h) {
        status[text(h.order_number, sizeof h.order_number)] = h.status[0];
    });
    std::map<std::string, held_stock> held;
    each_row<opdet_row>("op/opdet.m", [&](const opdet_row& l) {
        if (l.line_type[0] != 'P') return;
        const auto order = status.find(text(l.line_key, 10));
        if (order == status.end() || !holds_stock(order->second)) return;
        held_stock& h = held[text(l.warehouse, sizeof l.warehouse) + text(l.product, sizeof l.product)];
        h.allocated += l.allocated_qty;
        if (l.line_state[0] == 'B') h.back_ordered += l.ordered_qty - l.allocated_qty;
    });
    // A works order holds its components' allocations until it is
    // completed (a trial kit allocates nothing).
    std::map<std::string, bool> open_works;
    each_row<bmwoh_row>("bm/bmwoh.m", [&](const bmwoh_row& h) {
        open_works[text(h.order_number, sizeof h.order_number)] = h.status[0] != 'C' && h.trial_kit[0] != 'Y';
    });
    each_row<bmwod_row>("bm/bmwod.m", [&](const bmwod_row& l) {
        if (l.line_type[0] != 'P') return;
        const auto order = open_works.find(text(l.line_key, 10));
        if (order == open_works.end() || !order->second) return;
        held[text(l.component, 2) + text(l.component + 2, 20)].works_orders += l.allocated_quantity;
    });
    return held;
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
    const std::map<std::string, held_stock> held = held_by_open_lines();
    std::set<std::string> records;
    if (!each_row<stock_row>("st/stock.m", [&](const stock_row& s) {
            const std::string key = text(s.warehouse, sizeof s.warehouse) + text(s.product, sizeof s.product);
            records.insert(key);
            const auto found = layers.find(key);
            const double layered = found == layers.end() ? 0 : found->second;
            if (queued && differ(s.units, layered))
                faults.push_back("stock " + key + ": quantity " + number(s.units) + ", its queue layers " +
                                 number(layered));
            const auto lines = held.find(key);
            const held_stock by_lines = lines == held.end() ? held_stock{} : lines->second;
            // Works orders allocate what they will need, in stock or not;
            // the orders' allocations come from the layers on hand.
            const double works_in_allocated = spall_enabled() ? 0 : by_lines.works_orders;
            if (!negative_ok && s.allocated_qty - works_in_allocated > s.units + TOLERANCE)
                faults.push_back("stock " + key + ": allocated " + number(s.allocated_qty) + " beyond its quantity " +
                                 number(s.units));
            if (differ(s.allocated_qty, by_lines.allocated + works_in_allocated))
                faults.push_back("stock " + key + ": allocated " + number(s.allocated_qty) + ", its open lines " +
                                 number(by_lines.allocated + works_in_allocated));
            if (spall_enabled() && differ(spall_blank_zero(&s.worder_allocations), by_lines.works_orders))
                faults.push_back("stock " + key + ": allocated to works orders " +
                                 number(spall_blank_zero(&s.worder_allocations)) + ", their open lines " +
                                 number(by_lines.works_orders));
            if (differ(s.back_order_qty, by_lines.back_ordered))
                faults.push_back("stock " + key + ": on back order " + number(s.back_order_qty) +
                                 ", its open lines " + number(by_lines.back_ordered));
            if (s.back_order_qty < -TOLERANCE)
                faults.push_back("stock " + key + ": on back order " + number(s.back_order_qty) + ", below nothing");
        }))
        faults.push_back("the stock records cannot be opened");
    for (const auto& [key, qty] : layers)
        if (!records.count(key)) faults.push_back("queue layers of " + key + " (" + number(qty) + ") without a stock record");
}

// What the open lines of the orders hold in the stock queue: a sales
// line's allocation rows ("S" and its line key) hold no more than it has
// allocated and not yet despatched, and no row holds stock for a line
// that is gone, despatched or of an order that no longer holds stock.
void check_queue_allocations(std::vector<std::string>& faults) {
    const std::string queue(trim(syskey_value("STLIFOFIFO")));
    if (queue != "FIFO" && queue != "LIFO") return;
    std::map<std::string, char> status;
    each_row<ophead_row>("op/ophead.m", [&](const ophead_row& h) {
        status[text(h.order_number, sizeof h.order_number)] = h.status[0];
    });
    std::map<std::string, double> open;  // line key: what it may hold in the queue
    each_row<opdet_row>("op/opdet.m", [&](const opdet_row& l) {
        if (l.line_type[0] != 'P') return;
        const auto order = status.find(text(l.line_key, 10));
        if (order == status.end() || !holds_stock(order->second)) return;
        open[std::string(l.line_key, 14)] = l.allocated_qty - l.despatched_qty;
    });
    std::map<std::string, double> held;
    each_row<stalloc_row>("st/stalloc.m", [&](const stalloc_row& a) {
        if (a.order_ref[0] == 'S') held[std::string(a.order_ref + 1, 14)] += a.alloc_qty;
    });
    for (const auto& [line, qty] : held) {
        if (!(qty > TOLERANCE)) continue;
        const std::string where = "order " + std::string(rtrim(line.substr(0, 10))) + " line " +
                                  std::string(trim(line.substr(10)));
        const auto found = open.find(line);
        if (found == open.end())
            faults.push_back(where + ": " + number(qty) + " held in the stock queue for no open line");
        else if (qty > found->second + TOLERANCE)
            faults.push_back(where + ": " + number(qty) + " held in the stock queue, " + number(found->second) +
                             " allocated and not despatched");
    }
}

// A despatched product line ('D', or 'P' in part) has despatched something,
// and a bundle goes with its components: each component line (linked to
// its bundle line, "B" and the bundle's line number) has allocated and
// despatched its share of the bundle's (its ordered quantity for one
// bundle).
void check_despatched_lines(std::vector<std::string>& faults) {
    std::map<std::string, opdet_row> bundles;  // "order line": the bundle line
    std::vector<opdet_row> components;
    each_row<opdet_row>("op/opdet.m", [&](const opdet_row& l) {
        const std::string order = text(l.line_key, 10);
        const std::string n(trim(field_text(l.line_key + 10, 4)));
        const char state = l.line_state[0];
        if (l.line_type[0] == 'P' && (state == 'D' || state == 'P') && l.ordered_qty > 0 &&
            !(l.despatched_qty > TOLERANCE))
            faults.push_back("order " + order + " line " + n + ": marked despatched (" + std::string(1, state) +
                             ") with nothing despatched");
        if (l.line_type[0] == 'B') bundles[order + " " + n] = l;
        if (l.bundle_link[0] == 'B' && l.line_type[0] != 'C') components.push_back(l);
    });
    for (const opdet_row& c : components) {
        const std::string order = text(c.line_key, 10);
        const std::string n(trim(field_text(c.line_key + 10, 4)));
        const auto bundle = bundles.find(order + " " + std::string(trim(field_text(c.bundle_link + 1, 4))));
        if (bundle == bundles.end()) {
            faults.push_back("order " + order + " line " + n + ": a component without its bundle line");
            continue;
        }
        const opdet_row& b = bundle->second;
        if (b.sell_ordered_qty == 0) continue;
        const double per_bundle = c.sell_ordered_qty / b.sell_ordered_qty;
        const struct {
            const char* what;
            double component, bundle;
        } shares[] = {{"allocated", c.sell_allocated_qty, b.sell_allocated_qty},
                      {"despatched", c.sell_despatched_qty, b.sell_despatched_qty}};
        for (const auto& share : shares)
            if (differ(share.component, share.bundle * per_bundle))
                faults.push_back("order " + order + " line " + n + ": " + share.what + " " + number(share.component) +
                                 ", its bundle's share " + number(share.bundle * per_bundle));
    }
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
            // A bundle's components carry their own prices, but the bundle
            // line alone counts in the order's totals.
            o.value += value_unless_b_line(&l, l.net_value);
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
            // The order-value discount (kept negative) is part of the net total.
            if (differ(h.net_total, o.value + h.order_discount))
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

// The quantity of an order line that counts against what the customer
// ordered: what went for a despatched line, else what it orders.
double counted_qty(const opdet_row& l) { return l.line_state[0] == 'D' ? l.despatched_qty : l.ordered_qty; }

// A back-order line keeps, beside its own quantity, what its line of the
// original order ordered before the split; the original's line of the
// same number (gone when nothing of it stayed) and the back-order line
// add up to it. The pair checked is the order and the back order its
// header names last.
void check_back_orders(std::vector<std::string>& faults) {
    std::map<std::string, std::map<std::string, opdet_row>> lines;  // order, line number
    each_row<opdet_row>("op/opdet.m", [&](const opdet_row& l) {
        lines[text(l.line_key, 10)][std::string(trim(field_text(l.line_key + 10, 4)))] = l;
    });
    each_row<ophead_row>("op/ophead.m", [&](const ophead_row& h) {
        const std::string order = text(h.order_number, sizeof h.order_number);
        const std::string back = text(h.derived_order, sizeof h.derived_order);
        if (back.empty() || !lines.count(back)) return;
        const std::map<std::string, opdet_row>& originals = lines[order];
        for (const auto& [n, b] : lines[back]) {
            if (b.line_type[0] != 'P') continue;
            double ordered_before = 0;
            std::memcpy(&ordered_before, b.gap_459, sizeof ordered_before);
            // A line the run moved whole (the release of forward orders)
            // records nothing: its original is gone and it orders all.
            if (ordered_before == 0) continue;
            const auto original = originals.find(n);
            const double kept =
                original == originals.end() || original->second.line_type[0] != 'P' ? 0 : counted_qty(original->second);
            if (differ(kept + b.ordered_qty, ordered_before))
                faults.push_back("order " + order + " line " + n + ": " + number(kept) + " kept and " +
                                 number(b.ordered_qty) + " on back order " + back + ", " + number(ordered_before) +
                                 " ordered");
        }
    });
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

// An invoiced order has its item in the sales ledger, unless the run
// leaves its postings to the ledger (OPSLPOST not YES) and its invoice
// waits in a batch registered for completion; and every batch of invoices
// is posted whole or registered for completion (a row of kind I in
// slbataud.m), so that a run that died before its posting leaves its batch
// to be found.
void check_invoices_posted(std::vector<std::string>& faults) {
    std::set<std::string> registered;
    each_row<slbataud_row>("sl/slbataud.m", [&](const slbataud_row& r) {
        if (r.kind[0] == 'I') registered.insert(text(r.batch, 6));
    });
    std::map<std::string, bool> unposted;          // batch: some row not posted
    std::map<std::string, std::string> batch_of;  // order: its batch
    each_row<slinv_row>("sl/slinv.m", [&](const slinv_row& r) {
        const std::string batch = text(r.invoice_key, 6);
        unposted[batch] = unposted[batch] || r.posted[0] != 'Y';
        batch_of[text(r.order_no, sizeof r.order_no)] = batch;
    });
    for (const auto& [batch, waiting] : unposted)
        if (waiting && !registered.count(batch))
            faults.push_back("invoice batch " + batch + ": not posted and not registered for completion");
    std::set<std::string> items;
    each_row<slitem_row>("sl/slitem.m",
                         [&](const slitem_row& i) { items.insert(text(i.reference, sizeof i.reference)); });
    const bool run_posts = trim(syskey_value("OPSLPOST")) == "YES";
    each_row<ophead_row>("op/ophead.m", [&](const ophead_row& h) {
        const std::string invoice = text(h.reserved_354, sizeof h.reserved_354);
        if (h.status[0] != '8' || invoice.empty() || items.count(invoice)) return;
        const std::string order = text(h.order_number, sizeof h.order_number);
        const auto batch = batch_of.find(order);
        const bool waits = !run_posts && batch != batch_of.end() && unposted[batch->second] &&
                           registered.count(batch->second);
        if (waits) return;
        std::string batch_state = " (no invoice batch row)";
        if (batch != batch_of.end())
            batch_state = " (batch " + batch->second + (unposted[batch->second] ? ", not posted" : ", posted") +
                          (registered.count(batch->second) ? ", registered)" : ")");
        faults.push_back("order " + order + " at status 8: invoice " + invoice + " has no sales ledger item" +
                         batch_state);
    });
}

// The documents of the orders, as the spool holds them.
//
// An order is marked as printed by the run that printed its document: a
// despatch note sent (status '6'), a picking list (the list's number in
// the header), a ship note (indicator P), an invoice (status '8' with its
// number). Its document must then stand in a job that was closed, so that
// it is whole: a job of a process that died shows "unfinished". The
// document is recognised by its text: a job holds an order's document when
// it holds the document's words ("DESPATCH NOTE", "PICKING LIST" and the
// list's number, "SHIP NOTE", the invoice number) and the order's number,
// each as a word of its own.
struct document_marker {
    std::string what;                 // for the fault's text
    std::vector<std::string> words;   // all in one closed job
};

// Marks taken as printed whole: see company_invariants_printed_before.
std::set<std::string>& printed_before() {
    static std::set<std::string> marks;
    return marks;
}

// True when word stands in text with neither a letter, a digit nor a '/'
// on either side.
bool holds_word(const std::string& text, const std::string& word) {
    const auto part_of = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '/'; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool open = at == 0 || !part_of(text[at - 1]);
        const size_t end = at + word.size();
        if (open && (end >= text.size() || !part_of(text[end]))) return true;
    }
    return false;
}

// The order's marks of printing and the words of each document, keyed by
// "order what".
std::map<std::string, document_marker> printed_marks() {
    std::map<std::string, document_marker> marks;
    each_row<ophead_row>("op/ophead.m", [&](const ophead_row& h) {
        const std::string order = text(h.order_number, sizeof h.order_number);
        const auto mark = [&](const std::string& what, std::vector<std::string> words) {
            words.push_back(order);
            marks[order + " " + what] = document_marker{what, std::move(words)};
        };
        if (h.status[0] == '6') mark("despatch note", {"DESPATCH NOTE"});
        const std::string list = text(h.picking_status, 6);
        if (!list.empty()) mark("picking list " + list, {"PICKING LIST " + list});
        if (h.ship_note_flag[0] == 'P') mark("ship note", {"SHIP NOTE"});
        const std::string invoice = text(h.reserved_354, sizeof h.reserved_354);
        if (h.status[0] == '8' && !invoice.empty()) mark("invoice " + invoice, {invoice});
    });
    return marks;
}

void check_documents(std::vector<std::string>& faults) {
    std::map<std::string, document_marker> marks = printed_marks();
    for (const std::string& before : printed_before()) marks.erase(before);
    if (marks.empty()) return;
    const std::string dir = spool_dir();
    std::vector<std::string> whole;  // the texts of the closed jobs
    std::set<std::string> cut;       // "order what" found only in jobs not closed
    for (const spool_info& job : spool_list(dir)) {
        std::ifstream in(dir + "/" + job.file, std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        if (job.state == "closed" || job.state == "ended") {
            whole.push_back(body.str());
            continue;
        }
        for (const auto& [key, m] : marks) {
            bool all = true;
            for (const std::string& w : m.words) all = all && holds_word(body.str(), w);
            if (all) cut.insert(key);
        }
    }
    for (const auto& [key, m] : marks) {
        bool found = false;
        for (size_t j = 0; j < whole.size() && !found; ++j) {
            bool all = true;
            for (const std::string& w : m.words) all = all && holds_word(whole[j], w);
            found = all;
        }
        if (found) continue;
        const std::string order = key.substr(0, key.find(' '));
        faults.push_back("order " + order + " marked as printed (" + m.what + ") without its document in a closed job" +
                         (cut.count(key) ? " (only in a job not closed)" : ""));
    }
}

}  // namespace

void company_invariants_printed_before() {
    const int kept = errcode;
    std::set<std::string>& marks = printed_before();
    marks.clear();
    for (const auto& [key, m] : printed_marks()) marks.insert(key);
    errcode = kept;
}

std::vector<std::string> company_invariants_check() {
    const int kept = errcode;
    std::vector<std::string> faults;
    check_stock(faults);
    check_queue_allocations(faults);
    check_orders(faults);
    check_despatched_lines(faults);
    check_back_orders(faults);
    check_nominal(faults);
    check_sales_ledger(faults);
    check_invoices_posted(faults);
    check_documents(faults);
    errcode = kept;
    return faults;
}

std::string company_invariants_text(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    return all;
}
