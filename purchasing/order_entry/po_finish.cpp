// The finish of a purchase order after line entry: the maximum order
// value, the buyer's authority, and the keys that hold, release, or
// release and print the order.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/purchase_users.h"
#include "tables/stock.h"

namespace {

constexpr int POHEAD_FILE = 48;

constexpr int PODET_FILE = 47;
constexpr int STOCK_FILE = 8;
constexpr int POSERV_FILE = 22;
constexpr int POSERV_ROW = 293;
constexpr int POSERV_BUYER = 158;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The buyer of one line: the stock record's for product and bundle lines
// ('P', 'B'), the service's for service lines; "" for others and when not
// found.
std::string line_buyer(const podet_row& line) {
    const char type = line.line_type[0];
    char key[48];
    if (type == 'P' || type == 'B') {
        const int h = FileOpen(STOCK_FILE, 2);
        stock_row stock{};
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", text_of(line.warehouse, 2).c_str(),
                      text_of(line.product, 20).c_str());
        if (h < 0 || dbi_read(h, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) return "";
        return text_of(stock.buyer, 8);
    }
    if (type == 'S') {
        const int h = FileOpen(POSERV_FILE, 2);
        char row[POSERV_ROW + 1] = {};
        std::snprintf(key, sizeof key, "%-20.20s", text_of(line.product, 20).c_str());
        if (h < 0 || dbi_read(h, DBI_EQUAL, key, 1, 0, row, POSERV_ROW) < 0) return "";
        return std::string(rtrim(field_text(row + POSERV_BUYER, 8)));
    }
    return "";
}

// With DA0361 the location rows of the order's lines follow its location,
// unless the order came from a requisition.
void location_rebuild(poord_run& r) {
    if (!r.s.da0361 || poord_req_order(r.o.header, true) || !r.o.location[0]) return;
    if (poord_location_xref_rebuild(text_of(r.o.header.order_no, 10).c_str(), r.o.location) < 0)
        poord_fatal(r, "syserr_op", errcode);
}

}  // namespace

int poord_buyer_from_lines(pohead_row& head) {
    const int line_handle = FileOpen(PODET_FILE, 2);
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", head.order_no);
    podet_row line{};
    std::string buyer;
    if (line_handle >= 0) dbi_read(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (line_handle >= 0 && dbi_read(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        if (std::strncmp(line.order_no, head.order_no, 10) != 0) break;
        const std::string b = line_buyer(line);
        if (b.empty()) continue;
        if (buyer.empty()) {
            buyer = b;
        } else if (b != buyer) {
            // Two buyers: the order has none of its own.
            buyer.clear();
            break;
        }
    }
    field_set(head.buyer_id, buyer);
    return buyer.empty() ? 0 : 1;
}

poord_finish_check poord_finish_checks(const pohead_row& header, double local_total, double max_value,
                                       const char* authority) {
    poord_finish_check c;
    // Compared in cents, so that a total equal to the limit passes whatever
    // the binary fractions.
    const auto cents = [](double v) { return static_cast<long long>(v * 100 + (v < 0 ? -0.5 : 0.5)); };
    c.too_big = cents(local_total) > cents(max_value);
    const std::string mode = authority ? authority : "";
    c.authority_on = mode == "YES" || mode == "AUTO";
    if (c.too_big || !c.authority_on) return c;
    std::string buyer = text_of(header.buyer_id, 8);
    if (mode == "AUTO" && buyer.empty()) {
        pohead_row copy = header;
        if (poord_buyer_from_lines(copy)) buyer = text_of(copy.buyer_id, 8);
    }
    std::snprintf(c.buyer, sizeof c.buyer, "%s", buyer.c_str());
    if (buyer.empty()) {
        c.refusal = "buyer_not_set";
        return c;
    }
    pouser_row user{};
    if (!pouser_status_allowed(buyer.c_str(), '1') || !pouser_read(buyer.c_str(), &user)) {
        c.refusal = "buyer_invalid";
        return c;
    }
    if (cents(local_total) > cents(user.order_limit)) {
        c.refusal = "order_limit_exceeded";
        return c;
    }
    c.authorised = true;
    return c;
}

poord_next poord_finish(poord_run& r) {
    poord_order& o = r.o;
    pohead_row& h = o.header;
    const std::string number = text_of(h.order_no, 10);
    // What line entry left (the tax lines built again) is stored before
    // the finish asks its questions.
    poord_commit_point(r);

    // A committed order that lost all its lines.
    if (r.s.da0269 && r.s.commit_mode != 0 && h.committed[0] == 'Y' && !(r.s.da0585 && r.s.commit_mode == 6)) {
        poord_count_lines(r);
        if (o.lines == 0) {
            if (r.s.no_req_allowed) {
                h.committed[0] = 'N';
            } else {
                char key[16];
                std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
                // The engine erases the header held (the handle's current row).
                if (!FileErasex(POHEAD_FILE, 1, r.t.head, key, 1)) poord_fatal(r, "syserr_op", errcode);
                poord_release(r);
                fpopmsg("commit_order_deleted");
                return poord_next::number;
            }
        }
    }

    poord_order_totals(r.t.line, number.c_str(), o.value_dp, r.s.local_dp, &o.order_total, &o.local_total);
    const poord_finish_check c = poord_finish_checks(h, o.local_total, r.s.max_value, r.s.buyer_auth);
    int key = 9;
    if (c.too_big) {
        fpopmsg("too_big");
        h.hold[0] = 'H';
        key = 0;
    } else {
        if (c.authority_on && text_of(h.buyer_id, 8).empty() && c.buyer[0]) field_set(h.buyer_id, c.buyer);
        if (c.refusal[0]) fpopmsg(c.refusal, c.buyer);
        const bool may_print = c.authorised || !c.authority_on;
        useform(r.s.lines_form);
        if (may_print) {
            fkeys(fmsg(h.status[0] == 'P' ? "fkeys_4a" : "fkeys_4"));
            allowkey({1, 9, 10});
        } else {
            fkeys(fmsg("fkeys_4b"));
            allowkey({1, 9});
        }
        key = getkey();
        allowkey({});
    }

    if (key == 10) {
        h.hold[0] = ' ';
        poord_header_rewrite(r);
        poord_release(r);
        poord_print_po(r, number.c_str());
        location_rebuild(r);
        return poord_next::number;
    }
    if (key == 9) h.hold[0] = ' ';
    if (key == 1 && h.status[0] != 'P') h.hold[0] = 'H';
    if (r.s.print_po_no && h.hold[0] != 'H') h.status[0] = 'P';
    poord_header_rewrite(r);
    location_rebuild(r);
    poord_release(r);
    return poord_next::number;
}
