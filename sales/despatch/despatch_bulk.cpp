// Mode "B" of despatch confirmation: the clerk lists up to 50 orders on
// the form "bulk", each with its despatch date, or names a transport load
// (batch and route, projects DA0746 with DA0820); every order is then
// despatched in full without the header and line screens, completed, and
// the program ends.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/orders/order_browses/order_browses.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/despatch/despatch_internal.h"
#include "tables/sales_document_print.h"
#include "tables/transport_planning.h"

namespace {

constexpr const char* VERSION_TAG = "Z9/6.305.1.12";
constexpr const char* FORM = "bulk";
constexpr const char* PROGRESS_FORM = "bulk_progress";
constexpr const char* LOAD_FORM = "bulk_desp_by_load";
constexpr int MAX_ENTRIES = 50;
constexpr int MAX_ROWS = 12;
constexpr int TRANSPORT_FILE = 1032;  // optrnsd.m
constexpr int TRANSPORT_BATCH_FILE = 1030;  // tpexpb.m

struct bulk_entry {
    char order[15] = "";
    char date[10] = "";
};

// The load named on the load selection form.
struct bulk_load {
    bool chosen = false;  // the form was opened: the run goes by the load
    char batch[9] = "";
    char route[9] = "";
    char date[10] = "";
};

struct bulk_list {
    std::vector<bulk_entry> entries;
    int first_row = 1;  // the first element of the form's "order" array
    int rows = MAX_ROWS;
    char stepping[13] = "";  // where F9 on an empty entry reads the next order from
    bool by_load_keys = false;  // DA0746 with DA0820
    bulk_load load;
};

std::string trimmed(const char* text) { return std::string(trim(text ? text : "")); }

int page_of(const bulk_list& l, int entry) { return entry / l.rows + 1; }
int row_of(const bulk_list& l, int entry) { return l.first_row + entry % l.rows; }

void clear_row(int row) {
    for (const char* f : {"order", "customer", "name", "date"}) putarray(FORM, f, row, "");
}
void clear_rows(const bulk_list& l) {
    for (int i = 0; i < l.rows; ++i) clear_row(l.first_row + i);
    putfield(FORM, "status_message", "");
}

// The customer's name for the rows: the customer master's, else the
// order's first address line.
std::string customer_name(opdent_state& r, const ophead_row& h) {
    slcust_row c{};
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", h.customer);
    if (r.t.customer >= 0 && ARead(r.t.customer, DBI_EQUAL, key, 1, 0, &c, sizeof c) >= 0) return opdent_text(c.name);
    return opdent_text(h.address1);
}

void show_entry(opdent_state& r, const bulk_list& l, int entry, const ophead_row* h) {
    const int row = row_of(l, entry);
    const bulk_entry& e = l.entries[entry];
    putarray(FORM, "order", row, trimmed(e.order));
    putarray(FORM, "customer", row, h ? opdent_text(h->customer) : "");
    putarray(FORM, "name", row, h ? customer_name(r, *h) : "");
    putarray(FORM, "date", row, e.date);
}

void show_page_numbers(const bulk_list& l, int entry) {
    const int count = static_cast<int>(l.entries.size());
    const int last = count > entry ? count - 1 : entry;
    putfield(FORM, "page_number", std::to_string(page_of(l, entry)));
    putfield(FORM, "page_total", std::to_string(page_of(l, last)));
}

// The order check of a bulk run: the header read with lock (the clerk
// paces the wait), refused when missing, held, not in status '6', its
// ship note held or its despatch held, each with its pop-up. True with
// the order in r.o, locked.
bool order_check(opdent_state& r, const char* number) {
    opdent_release(r);
    r.o = opdent_order{};
    if (!opdent_read_order(r, number)) return false;
    const std::string n = opdent_text(r.o.number);
    const char* refusal = nullptr;
    if (r.o.header.hold[0] == 'H') refusal = "order_suspended";
    else if (r.o.header.status[0] != '6') refusal = "despatch_not_sent";
    else if (r.o.header.ship_note_flag[0] == 'H') refusal = "shipnote_held";
    if (refusal) {
        fpopmsg(refusal, n);
        opdent_release(r);
        return false;
    }
    if (op_despatch_held(r.o.number, opdent_text(r.o.header.customer).c_str(), &r.t.despatch_held, 0) != 0) {
        opdent_release(r);
        return false;
    }
    return true;
}

// Asks a despatch date into date ("D8"): F9 (or Enter) keeps a valid
// date, F1 gives up. True when a date was kept.
bool date_entry(int row, char (&date)[10]) {
    for (;;) {
        fkeys(fmsg("list_11"));
        allowkey({1, 9, 0});
        usefield(1, "date", row, field_ref(date, sizeof date), "D8");
        const int k = newget(1, 0);
        allowkey({0});
        if (k == 1) return false;
        if (k != 9 && k != 0) continue;
        if (opdent_date_given(date) == 0) continue;
        if (datchk(date) < 0) continue;
        return true;
    }
}

// Reads the next order from the stepping position in order-number order;
// false at the end of ophead.m (the position then back at the start).
bool next_order(opdent_state& r, bulk_list& l, ophead_row& h) {
    char key[OPHEAD_KEY_SIZE + 4];
    std::snprintf(key, sizeof key, "%-10.10s", l.stepping);
    if (l.stepping[0] == '\0') {
        if (dbi_read(r.t.header, DBI_FIRST, key, 1, 0, &h, sizeof h) < 0) return false;
    } else {
        dbi_read(r.t.header, DBI_EQUAL, key, 1, 0, nullptr, 0);
        if (dbi_read(r.t.header, DBI_NEXT, key, 1, 0, &h, sizeof h) < 0) {
            l.stepping[0] = '\0';
            return false;
        }
    }
    std::snprintf(l.stepping, sizeof l.stepping, "%.10s", h.order_number);
    return true;
}

// F9 on an empty entry: the orders one after another from the stepping
// position; the clerk takes one (F9 on "list_11"), stops (F1) or goes on.
// True with the order taken into the entry.
bool step_orders(opdent_state& r, bulk_list& l, int entry) {
    const int row = row_of(l, entry);
    ophead_row h{};
    while (next_order(r, l, h)) {
        const std::string number = opdent_text(h.order_number);
        putarray(FORM, "order", row, number);
        putarray(FORM, "customer", row, opdent_text(h.customer));
        putarray(FORM, "name", row, customer_name(r, h));
        const bool held = h.hold[0] == 'H';
        const bool refused = held || h.status[0] != '6';
        putfield(FORM, "status_message", refused ? fmsg(held ? "order_held" : "despatch_not_sent", number) : "");
        fkeys(fmsg(refused ? "list_73" : "list_11"));
        const int k = getkey();
        putfield(FORM, "status_message", "");
        if (k == 1) break;
        if (!refused && k == 9) {
            std::snprintf(l.entries[entry].order, sizeof l.entries[entry].order, "%s", number.c_str());
            return true;
        }
    }
    clear_row(row);
    return false;
}

// F2: the order chosen by its alpha code. True with it in the entry.
bool alpha_choice(opdent_state& r, bulk_list& l, int entry) {
    bulk_entry& e = l.entries[entry];
    std::string code = e.order;
    if (code.size() >= 2 && (code[0] == 'a' || code[0] == 'A') && code[1] == '/') code = code.substr(2);
    char number_text[OPHEAD_KEY_SIZE + 8] = "";
    std::snprintf(number_text, sizeof number_text, "%-8.8s", code.c_str());
    std::vector<char> record(ORDER_BROWSE_ROW + 1);
    if (order_browse_by_alpha(r.t.header, number_text, record.data()) != 9) return false;
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(r.t.header, number_text, 0, h, x)) return false;
    const std::string number = opdent_text(h.order_number);
    if (h.hold[0] == 'H') {
        fpopmsg("order_suspended", number);
        return false;
    }
    if (h.status[0] != '6') {
        fpopmsg("despatch_not_sent", number);
        return false;
    }
    std::snprintf(e.order, sizeof e.order, "%s", number.c_str());
    return true;
}

bool duplicate(const bulk_list& l, int entry) {
    const std::string n = trimmed(l.entries[entry].order);
    for (int i = 0; i < entry; ++i)
        if (trimmed(l.entries[i].order) == n) return true;
    return false;
}

void review(opdent_state& r, bulk_list& l);
bool load_select(opdent_state& r, bulk_list& l);

// The list entry: one entry at a time until F1, a load chosen or entry
// 50. The key that ended it (1 for F1, 9 at the end of the list, 4 for a
// load).
int list_entry(opdent_state& r, bulk_list& l) {
    for (;;) {
        const int entry = static_cast<int>(l.entries.size());
        if (entry >= MAX_ENTRIES) return 9;
        if (entry % l.rows == 0) {
            clear_rows(l);
            for (int i = entry; i < entry + l.rows && i < static_cast<int>(l.entries.size()); ++i) show_entry(r, l, i, nullptr);
        }
        show_page_numbers(l, entry);
        l.entries.push_back(bulk_entry{});
        bulk_entry& e = l.entries.back();
        const int row = row_of(l, entry);
        const bool first = entry == 0;
        const char* keys = first ? (l.by_load_keys ? "list_7_dps" : "list_7") : (l.by_load_keys ? "list_71_dps" : "list_71");
        fkeys(fmsg(keys));
        if (first) allowkey(l.by_load_keys ? std::initializer_list<int>{1, 2, 4, 9, 0} : std::initializer_list<int>{1, 2, 9, 0});
        else allowkey(l.by_load_keys ? std::initializer_list<int>{1, 2, 3, 4, 9, 0} : std::initializer_list<int>{1, 2, 3, 9, 0});
        usefield(1, "order", row, field_ref(e.order, 11), "S10");
        const int k = newget(1, 0);
        allowkey({0});
        if (k == 1) {
            l.entries.pop_back();
            clear_row(row);
            return 1;
        }
        if (k == 3 && !first) {
            l.entries.pop_back();
            review(r, l);
            clear_rows(l);
            const int count = static_cast<int>(l.entries.size());
            const int start = count - count % l.rows;
            for (int i = start; i < count; ++i) show_entry(r, l, i, nullptr);
            continue;
        }
        if (k == 4 && l.by_load_keys) {
            l.entries.pop_back();
            if (load_select(r, l)) return 4;
            continue;
        }
        bool chosen = false;
        if (k == 9 && trimmed(e.order).empty()) chosen = step_orders(r, l, entry);
        else if (k == 2) chosen = alpha_choice(r, l, entry);
        else if (k == 9 || k == 0) chosen = !trimmed(e.order).empty();
        if (!chosen) {
            l.entries.pop_back();
            clear_row(row);
            continue;
        }
        if (!order_check(r, e.order)) {
            l.entries.pop_back();
            clear_row(row);
            continue;
        }
        std::snprintf(e.order, sizeof e.order, "%s", opdent_text(r.o.number).c_str());
        if (duplicate(l, entry)) {
            fpopmsg("duplicate_order", trimmed(e.order));
            opdent_release(r);
            l.entries.pop_back();
            clear_row(row);
            continue;
        }
        std::snprintf(e.date, sizeof e.date, "%s", r.s.today_text);
        show_entry(r, l, entry, &r.o.header);
        if (!date_entry(row, e.date)) {
            opdent_release(r);
            l.entries.pop_back();
            clear_row(row);
            continue;
        }
        opdent_release(r);
    }
}

// The review (F3): the list a page at a time; F7 the next entry, F5
// deletes it, F8 changes its date; F3 the first page, F6 the next, F9
// back to the list entry at its end.
void review(opdent_state& r, bulk_list& l) {
    int page = 0;
    for (;;) {
        const int count = static_cast<int>(l.entries.size());
        if (count == 0) return;
        const int pages = (count - 1) / l.rows + 1;
        if (page >= pages) page = pages - 1;
        clear_rows(l);
        const int start = page * l.rows;
        const int end = std::min(count, start + l.rows);
        for (int i = start; i < end; ++i) {
            ophead_row h{};
            ophead_x x{};
            const bool found = ophead_read(r.t.header, l.entries[i].order, 0, h, x);
            show_entry(r, l, i, found ? &h : nullptr);
        }
        putfield(FORM, "page_number", std::to_string(page + 1));
        putfield(FORM, "page_total", std::to_string(pages));
        int current = start;
        int leave = 0;
        while (leave == 0) {
            PutArrayWithAttribute(FORM, "order", row_of(l, current), ATTR_REVERSE, trimmed(l.entries[current].order));
            fkeys(fmsg("list_10a"), fmsg("list_10b"));
            allowkey({3, 5, 6, 7, 8, 9});
            const int k = getkey();
            allowkey({0});
            PutArrayWithAttribute(FORM, "order", row_of(l, current), ATTR_NORMAL, trimmed(l.entries[current].order));
            switch (k) {
                case 7:
                    if (current + 1 < end) ++current;
                    break;
                case 5:
                    l.entries.erase(l.entries.begin() + current);
                    if (static_cast<int>(l.entries.size()) <= start && page > 0) --page;
                    leave = 5;
                    break;
                case 8: {
                    char date[10];
                    std::snprintf(date, sizeof date, "%s", l.entries[current].date);
                    if (date_entry(row_of(l, current), date))
                        std::snprintf(l.entries[current].date, sizeof l.entries[current].date, "%s", date);
                    putarray(FORM, "date", row_of(l, current), l.entries[current].date);
                    break;
                }
                case 3: page = 0; leave = 3; break;
                case 6:
                    if (page + 1 < pages) ++page;
                    leave = 6;
                    break;
                case 9: leave = 9; break;
                default: break;
            }
        }
        if (leave == 9 || l.entries.empty()) return;
    }
}

// The first transport row whose batch and route (key 2) are not below
// key: the row of the key itself when there is one, else the one after
// where it would stand.
bool first_at_or_after(int handle, char* key, optrnsd_row& row) {
    const int status = dbi_read(handle, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status >= 0) return true;
    return status == MISSING && dbi_read(handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0;
}

// -1 when a row of the batch and route exists; else 0 with 1 (batch) or
// 2 (route) in which.
int load_check(const char* batch, const char* route, int* which) {
    const int h = FileOpen(TRANSPORT_FILE, 2);
    if (h < 0) {
        *which = 1;
        return 0;
    }
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s%-8.8s", batch, route);
    optrnsd_row row{};
    if (first_at_or_after(h, key, row) && std::memcmp(row.batch_number, key, 16) == 0) return -1;
    std::snprintf(key, sizeof key, "%-8.8s", batch);
    const bool batch_found = first_at_or_after(h, key, row) && std::memcmp(row.batch_number, key, 8) == 0;
    *which = batch_found ? 2 : 1;
    return 0;
}

// The tables the load browse's row filter reads.
int g_batch_handle = -1;
int g_header_handle = -1;

// A transport row may be chosen when its transport batch is at status '2'
// and its order awaits despatch confirmation (status '6').
int load_row_choosable(const char* record) {
    optrnsd_row row{};
    std::memcpy(&row, record, sizeof row);
    if (g_batch_handle < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, row.batch_number, 8);
    tpexpb_row batch{};
    if (dbi_read(g_batch_handle, DBI_EQUAL, key, 1, 0, &batch, sizeof batch) < 0 || batch.status[0] != '2') return 0;
    ophead_row h{};
    ophead_x x{};
    const std::string order(row.trans_key, 10);
    if (!ophead_read(g_header_handle, order.c_str(), 0, h, x)) return 0;
    return h.status[0] == '6';
}

int route_column(char* out, size_t size, const char* record) {
    std::snprintf(out, size, "%.8s", record + offsetof(optrnsd_row, load_number));
    return 0;
}

// F2 on the batch or route: the transport rows by batch and route, only
// those of a released batch whose order awaits confirmation; the choice
// fills batch and route. A company without the transport tables is told
// so and types the load.
void load_browse(opdent_state& r, bulk_load& d) {
    const int h = FileOpen(TRANSPORT_FILE, 2);
    g_batch_handle = FileOpen(TRANSPORT_BATCH_FILE, 1);
    g_header_handle = r.t.header;
    if (h < 0 || g_batch_handle < 0) {
        fpopmsg("transport_batches_none");
        return;
    }
    optrnsd_row row{};
    BrFormat(1, fmsg("batch_no"), BR_TEXT, 8, 0, row.batch_number, 8);
    BrFormat(2, fmsg("route_name"), BR_TEXT, 8, 0, nullptr);
    brfmtfld(2, route_column);
    BrFormat(3, fmsg("drop_no"), BR_TEXT, 3, 0, row.drop_number, 3);
    BrFormat(4, fmsg("order_no"), BR_TEXT, 10, 0, row.trans_key, 10);
    BrFormat(5, fmsg("line_no"), BR_TEXT, 4, 0, row.trans_key + 10, 4);
    BrSelrec(load_row_choosable);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s%-8.8s", d.batch, d.route);
    const int k = browse(5, h, key, 16, 2, &row, sizeof row);
    g_batch_handle = g_header_handle = -1;
    if (k != 9) return;
    std::snprintf(d.batch, sizeof d.batch, "%.8s", row.batch_number);
    std::snprintf(d.route, sizeof d.route, "%.8s", row.load_number);
    std::snprintf(d.batch, sizeof d.batch, "%s", trimmed(d.batch).c_str());
    std::snprintf(d.route, sizeof d.route, "%s", trimmed(d.route).c_str());
}

// The load selection (F4): batch, route and delivery date on the form
// "bulk_desp_by_load". Once opened the run goes by the load; true when F9
// accepted a load that exists.
bool load_select(opdent_state& r, bulk_list& l) {
    bulk_load& d = l.load;
    d.chosen = true;
    if (d.date[0] == '\0') std::snprintf(d.date, sizeof d.date, "%s", r.s.today_text);
    openform(LOAD_FORM);
    int start = 1;
    for (;;) {
        useform(LOAD_FORM);
        fkeys(fnkey_prompt({"f1", "f2", "f9"}));
        allowkey({1, 2, 9});
        usefield(1, "batch_no", 0, field_ref(d.batch, sizeof d.batch), "S8");
        usefield(2, "route_no", 0, field_ref(d.route, sizeof d.route), "S8");
        usefield(3, "del_date", 0, field_ref(d.date, sizeof d.date), "D8");
        const int k = newget(start, 0);
        allowkey({0});
        if (k == 1) {
            hideform(LOAD_FORM);
            useform(FORM);
            return false;
        }
        if (k == 2) {
            start = fieldnum == 2 ? 2 : 1;
            if (fieldnum <= 2) load_browse(r, d);
            continue;
        }
        if (k != 9) continue;
        if (opdent_date_given(d.date) == 0) {
            start = 3;
            continue;
        }
        int which = 0;
        if (load_check(d.batch, d.route, &which) == 0) {
            fpopmsg(which == 1 ? "invalid_batch_no" : "invalid_route_no");
            start = which;
            continue;
        }
        hideform(LOAD_FORM);
        useform(FORM);
        return true;
    }
}

// How the despatch of one order of the list ended.
enum class bulk_order_end { done, held, failed };

// The despatch of one accepted order (locked in r.o) in full at date.
// Without DA0651 the order goes wholly or not at all: its lines, its
// completion and the customer's balance are one transaction, so that a
// run that dies midway leaves no order part despatched, and an order one
// of whose lines met a row another process held past the wait is given
// back whole (held) for the caller to try again. With DA0651 such a line
// is left and the order completed without it, each line committed by
// itself.
bulk_order_end despatch_order(opdent_state& r, const char* date, int& lock_count) {
    opdent_order& o = r.o;
    std::snprintf(o.header.date_despatched, sizeof o.header.date_despatched, "%s", date);
    opdent_customer_setup(r);
    o.whole_order = true;
    opdent_count_lines(r, false);
    const double value_before = o.value_before + o.header.order_discount;
    std::snprintf(o.vehicle, sizeof o.vehicle, "%s", opdent_text(o.header.vehicle_reference).c_str());
    o.memo_number = r.s.lifo_fifo ? opdent_next_memo_number(o.number) : 0;
    const bool whole = !using_da0651();
    std::optional<dbi_transaction> tx;
    if (whole) tx.emplace();
    opdent_lines_prepare(r);
    opdent_despatch_all(r.lines);
    o.lines_despatched = r.lines.lines_despatched;
    if (whole && r.lines.lines_locked > 0) {
        tx->abort();
        opdent_release(r);
        return bulk_order_end::held;
    }
    if (r.lines.lines_locked > 0) ++lock_count;
    opdent_complete(r);
    opdent_build_equipment(r, false);
    const double value_after = order_value_total(o.number, r.t.line) + o.header.order_discount - o.value_added;
    if (value_after != value_before)
        opdent_customer_balance_add(r, opdent_text(o.header.customer).c_str(), value_after - value_before, false);
    const std::string number = opdent_text(o.number);
    if (whole && tx->commit() < 0) {
        opdent_release(r);
        printlog(fmsg("order_not_despatched", number));
        fpopmsg("order_not_despatched", number);
        return bulk_order_end::failed;
    }
    opdent_release(r);
    return bulk_order_end::done;
}

void show_progress(const char* order, int number) {
    putfield(PROGRESS_FORM, "order_no", opdent_text(order, 10));
    char text[16];
    std::snprintf(text, sizeof text, "%8d", number);
    putfield(PROGRESS_FORM, "number", text);
    flushscr();
}

// The orders of the list, or of the load, each checked again and
// despatched. An order met again (a load lists an order once per line)
// is passed over.
void process(opdent_state& r, bulk_list& l, int& lock_count) {
    clear_rows(l);
    putfield(FORM, "page_number", "");
    putfield(FORM, "page_total", "");
    openform(PROGRESS_FORM);
    // On the key line: the list's headings stay in sight above the rows.
    fkeys(fmsg("desp_in_progress"));
    flushscr();
    int processed = 0;
    std::set<std::string> done;
    // Another clerk's run may hold an order of the list: waited for, not
    // asked about, while the list goes.
    r.lock_waits_logged = true;
    auto one = [&](const std::string& number, const char* date) {
        if (!done.insert(number).second) return;
        // Given back whole: tried again after a pause, to the bound.
        bool first = true;
        const int taken = take_giving_way([&] {
            if (!order_check(r, number.c_str())) return 0;
            if (first) {
                first = false;
                ++processed;
                show_progress(r.o.number, processed);
            }
            return despatch_order(r, date, lock_count) == bulk_order_end::held ? ROW_GIVEN_WAY : 0;
        });
        if (taken == ROW_GIVEN_WAY) {
            printlog(fmsg("order_locked", number));
            printlog(fmsg("order_not_despatched", number));
        }
    };
    if (l.load.chosen) {
        const int h = FileOpen(TRANSPORT_FILE, 2);
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-8.8s%-8.8s", l.load.batch, l.load.route);
        std::vector<std::string> orders;
        if (h >= 0) {
            optrnsd_row row{};
            for (bool more = first_at_or_after(h, key, row); more && std::memcmp(row.batch_number, key, 16) == 0;
                 more = dbi_read(h, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0)
                orders.push_back(opdent_text(row.trans_key, 10));
        }
        for (const std::string& n : orders) one(n, l.load.date);
    } else {
        for (const bulk_entry& e : l.entries) one(trimmed(e.order), e.date);
    }
    r.lock_waits_logged = false;
    fkeys("");
    closform(PROGRESS_FORM);
    if (l.load.chosen) closform(LOAD_FORM);
}

void bulk_run(opdent_state& r) {
    blkscn();
    openform(FORM);
    useform(FORM);
    bulk_list l;
    int first = 1, last = MAX_ROWS;
    if (arraylim("order", &first, &last) > 0) {
        l.first_row = first;
        l.rows = std::min(MAX_ROWS, last - first + 1);
    }
    header(fmsg("bulk_title"), VERSION_TAG);
    l.by_load_keys = using_project("DA0746", 0) && using_project("DA0820", 0);
    const bool lock_counts = using_project("DA0651", 0) != 0;
    int lock_count = 0;
    for (;;) {
        useform(FORM);
        const int k = list_entry(r, l);
        if (k == 1 && l.entries.empty() && !l.load.chosen) {
            if (l.stepping[0] != '\0') {
                l.stepping[0] = '\0';
                continue;
            }
            break;
        }
        fkeys(fmsg("list_8"));
        allowkey({1, 9});
        const int go = getkey();
        allowkey({0});
        if (go == 1) {
            l.entries.clear();
            l.load = bulk_load{};
            clear_rows(l);
            continue;
        }
        process(r, l, lock_count);
        break;
    }
    if (lock_counts && lock_count > 0) fpopmsg("order_locks", lock_count);
    opdent_finish();
}

}  // namespace

int opdent_date_given(const char* date) {
    if (trimmed(date).empty()) {
        fpopmsg("desp_date_blank");
        return 0;
    }
    return -1;
}

void opdent_bulk(opdent_state& r) { bulk_run(r); }
