// The choice of orders, sections or lines for the rows of the detail
// entry screen: a browse of what may go on a group, each F9 filling the
// next row.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/despatch_groups/despatch_groups.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SLOT = 2;

// One line of a choice browse: the key it is listed by, what it fills
// into a row, and the columns (at most six of them, per kind).
struct pick_line {
    // Must stay the first member: the list is told that its key starts at offset 0.
    char key[24];
    char order[11];
    char item[11];
    char column[9][64];
};

struct kind_columns {
    const char* form;
    const char* fields[9];
};
// The position of a field name here is the index of the pick_line column it shows. Orders use all
// nine; the other two kinds use six, and the null after them ends the column loop in
// dg_detail_pick.
constexpr kind_columns kinds[] = {
    {"pick_orders",
     {"sales_order", "status", "pick_list", "customer", "customer_order", "alpha_code", "received", "created",
      "required"}},
    {"pick_sections", {"os_oskey", "os_description", "os_status", "os_promised", "os_duedate", "os_shipdate"}},
    {"pick_lines", {"dt_order_line", "dt_ware", "dt_prod", "quantity", "alloc", "status"}},
};

std::string text_of(std::string_view s) { return std::string(rtrim(s)); }

// Cuts the text at 63 characters to leave room for the closing null. The length is passed
// explicitly because a string_view need not end in one.
void put(char (&field)[64], std::string_view text) {
    std::snprintf(field, sizeof field, "%.*s", static_cast<int>(std::min<size_t>(text.size(), 63)), text.data());
}

// Orders of status '1' to '6' that are not held may go on a group.
bool offered(const ophead_row& h) {
    // Both tests are on single characters, so lettered statuses fall outside '1' to '6' and are
    // not offered.
    return h.status[0] >= '1' && h.status[0] <= '6' && h.hold[0] != 'h' && h.hold[0] != 'H';
}

std::string status_text(char status) {
    switch (status) {
        case '4': return fmsg("back_order");
        case '5': return fmsg("awaiting_despatch");
        case '6': return fmsg("despatch_note_sent");
        case 'T': return fmsg("transfer_order");
        default: return std::string(1, status);
    }
}

template <class Row>
std::vector<Row> all_rows(int handle) {
    // Walks the table by key 1 from its first row. A negative status ends the walk, and what was
    // read up to then is the result.
    std::vector<Row> out;
    char key[RECORD_KEY_MAX] = {};
    Row r{};
    for (int status = ARead(handle, DBI_FIRST, key, 1, 0, &r, sizeof r); status >= 0;
         status = ARead(handle, DBI_NEXT, key, 1, 0, &r, sizeof r))
        out.push_back(r);
    return out;
}

// An order whose header cannot be read counts as not offered, so sections and lines without a
// header drop out of the choice.
bool header_offered(const char* order) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    ophead_row h{};
    return ARead(FileOpen(OPHEAD_FILE, SLOT), DBI_EQUAL, key, 1, 0, &h, sizeof h) >= 0 && offered(h);
}

std::vector<pick_line> order_lines() {
    std::vector<pick_line> out;
    for (const ophead_row& h : all_rows<ophead_row>(FileOpen(OPHEAD_FILE, SLOT))) {
        if (!offered(h)) continue;
        pick_line l{};
        std::snprintf(l.key, sizeof l.key, "%.10s", h.order_number);
        std::snprintf(l.order, sizeof l.order, "%.10s", h.order_number);
        put(l.column[0], field_text(h.order_number));
        put(l.column[1], status_text(h.status[0]));
        put(l.column[2], field_text(h.picking_status));
        put(l.column[3], field_text(h.customer));
        put(l.column[4], field_text(h.customer_order));
        put(l.column[5], field_text(h.cust_alpha));
        put(l.column[6], field_text(h.date_received));
        put(l.column[7], field_text(h.date_entered));
        put(l.column[8], field_text(h.date_required));
        out.push_back(l);
    }
    return out;
}

std::vector<pick_line> section_lines() {
    std::vector<pick_line> out;
    for (const opsect_row& s : all_rows<opsect_row>(FileOpen(OPSECT_FILE, SLOT))) {
        const std::string order = text_of(field_text(s.base_order, sizeof s.base_order));
        // Sections and lines carry no hold of their own in this test; the header of their order
        // decides.
        if (!header_offered(order.c_str())) continue;
        pick_line l{};
        // The order is padded to ten characters so that the list sorts by order first and section
        // code second.
        std::snprintf(l.key, sizeof l.key, "%-10.10s%-10.10s", order.c_str(),
                      text_of(field_text(s.section_code)).c_str());
        std::snprintf(l.order, sizeof l.order, "%s", order.c_str());
        std::snprintf(l.item, sizeof l.item, "%s", text_of(field_text(s.section_code)).c_str());
        put(l.column[0], l.key);
        put(l.column[1], field_text(s.description1));
        put(l.column[2], field_text(s.status));
        put(l.column[3], field_text(s.promise_date));
        put(l.column[4], field_text(s.due_date));
        put(l.column[5], field_text(s.shipped_date));
        out.push_back(l);
    }
    return out;
}

std::vector<pick_line> detail_lines() {
    std::vector<pick_line> out;
    for (const opdet_row& d : all_rows<opdet_row>(FileOpen(OPDET_FILE, SLOT))) {
        const char type = d.line_type[0];
        // Only these four line types can be chosen; 'B' and 'b' are told apart elsewhere, but both
        // pass here.
        if (type != 'S' && type != 'P' && type != 'B' && type != 'b') continue;
        // A filled bundle_link marks a component of a bundle. It is left out here just as
        // dg_detail_check refuses it.
        if (!trim(field_text(d.bundle_link)).empty()) continue;
        const std::string order = text_of(field_text(d.line_key, 10));
        if (!header_offered(order.c_str())) continue;
        pick_line l{};
        std::snprintf(l.key, sizeof l.key, "%.14s", d.line_key);
        std::snprintf(l.order, sizeof l.order, "%s", order.c_str());
        // A line key is ten characters of order and four of line number: "1234        12" gives
        // order "1234" and item "12".
        std::snprintf(l.item, sizeof l.item, "%s", std::string(trim(field_text(d.line_key + 10, 4))).c_str());
        char number[32];
        put(l.column[0], field_text(d.line_key));
        put(l.column[1], field_text(d.warehouse));
        put(l.column[2], field_text(d.product));
        std::snprintf(number, sizeof number, "%10.2f", static_cast<double>(d.ordered_qty));
        put(l.column[3], number);
        std::snprintf(number, sizeof number, "%10.2f", static_cast<double>(d.allocated_qty));
        put(l.column[4], number);
        put(l.column[5], field_text(d.line_state));
        out.push_back(l);
    }
    return out;
}

// The rows being filled by the browse running.
struct pick_state {
    // next is the index of the row the next F9 fills and end is one past the last row that may be
    // filled; filled is what dg_detail_pick returns.
    dg_entry_row* rows = nullptr;
    int next = 0;
    int end = 0;
    int filled = 0;
};

// F9: the line under the cursor fills the next row; the browse ends once
// every row is filled, and goes on otherwise.
int choose_key(lb_browse* b, void* data) {
    auto* state = static_cast<pick_state*>(data);
    // With no line shown there is no record to take, so the key only sounds the bell.
    if (b->shown == 0) {
        bell();
        return 0;
    }
    lb_accept(b, nullptr);
    // record is the pick_line that dg_detail_pick gave to lb_init.
    const auto* line = static_cast<const pick_line*>(b->record);
    dg_entry_row& row = state->rows[state->next++];
    std::snprintf(row.order, sizeof row.order, "%s", line->order);
    std::snprintf(row.item, sizeof row.item, "%s", line->item);
    ++state->filled;
    if (state->next >= state->end) return 0;  // lb_run ends on F9
    // Clearing the key keeps lb_run going after this F9; the cursor then moves down so that
    // repeated presses take successive lines.
    b->last_key = 0;
    lb_cursor_down(b, nullptr);
    return 0;
}

}  // namespace

// Fills rows from index from up to count - 1 and leaves the earlier ones alone. With from 2 and
// count 10 the browse ends by itself after eight choices. An unknown mode or a start outside the
// rows gives 0.
int dg_detail_pick(int mode, dg_entry_row* rows, int from, int count) {
    if (!using_da0282() || mode < DG_ORDERS || mode > DG_LINES || from < 0 || from >= count) return 0;
    errcode_kept kept;
    const std::vector<pick_line> lines =
        mode == DG_ORDERS ? order_lines() : mode == DG_SECTIONS ? section_lines() : detail_lines();
    if (lines.empty()) {
        bell();
        return 0;
    }
    const kind_columns& k = kinds[mode - 1];
    ll_list list{};
    list.data_size = sizeof(pick_line);
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_offset[0] = 0;
    // The last byte of key is its closing null and is left out of the compared length, which makes
    // 23.
    list.key_length[0] = sizeof(pick_line::key) - 1;
    ll_create(&list);
    for (const pick_line& l : lines) ll_write_quiet(&list, &l);
    pick_line row{};
    lb_browse browse;
    lb_init(&browse, &list, &row, k.form, k.fields[0]);
    // The columns point into row, the one record through which the browse shows its lines, so row
    // must outlive lb_run.
    for (int i = 0; i < 9 && k.fields[i]; ++i) lb_column(&browse, row.column[i], k.fields[i]);
    pick_state state{rows, from, count, 0};
    // Action 9 is F9. state lives on this function's stack and is read again after the browse for
    // the number of rows filled.
    lb_set_action(&browse, 9, choose_key, &state);
    lb_run(&browse);
    ll_destroy(&list);
    return state.filled;
}
