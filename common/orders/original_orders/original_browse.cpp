/*
 * Lets a clerk choose among the lines that grew out of one original order line, and moves the
 * entry work on to the chosen one. oo_original_browse builds a temporary list, runs the browse and
 * hands back the chosen key and line; oo_line_browse then brings the header, section, dates and
 * amounts into step with it. oo_line_carry sends a changed quantity on a derived order to a back
 * order or takes it off its section, in one transaction, and then positions on the original line
 * again. Header and work are shared by these steps, so the header must be switched before the line
 * is used.
 */
#include "common/orders/original_orders/original_browse.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/back_order_sections.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_lines.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

// Null until oo_set_despatch_group_lookup is called; row_of then leaves the three despatch group
// columns empty.
oo_despatch_group_fn despatch_group = nullptr;

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// Text too long for the field is cut to N - 1 characters, so a NUL always follows: 12 characters
// put into 11 bytes lose the last two. The field is cleared first, so text must not point into it.
template <size_t N>
void put(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The quantity decimals of a line: its own digit, else STQTYDEC.
int qty_decimals(const opdet_row& line) {
    const char d = line.stock_qty_decs[0];
    return std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : syskey_int("STQTYDEC", "10");
}

// Splits the key into a 10-character order number and a 4-character line number; atoi skips the
// leading blanks, so "   1" gives 1. A key that is too short gives false without a read.
bool read_line(int handle, const std::string& key, opdet_row& line) {
    opdet_x x{};
    return key.size() >= OO_LINE_KEY &&
           opdet_read(handle, key.substr(0, 10).c_str(), std::atoi(key.substr(10, 4).c_str()), 0, line, x);
}

oo_original_row row_of(const oo_browse_row& b, const oporigx_row& record, int decimals) {
    oo_original_row r{};
    char text[32];
    // Right-aligned because the list is keyed on this text: "  7" sorts before " 10", where "7"
    // would sort after "10".
    std::snprintf(text, sizeof text, "%3d", b.despatch);
    put(r.despatch, text);
    put(r.date, b.date);
    std::snprintf(text, sizeof text, "%-2.2s", b.status.c_str());
    put(r.status, text);
    put(r.line_key, b.line_key);
    // Quantities are shown 10 wide with the line's own decimals: 12.5 with 2 decimals becomes "
    // 12.50".
    std::snprintf(text, sizeof text, "%10.*f", decimals, b.ordered);
    put(r.ordered, text);
    std::snprintf(text, sizeof text, "%10.*f", decimals, b.allocated);
    put(r.allocated, text);
    std::snprintf(text, sizeof text, "%10.*f", decimals, b.despatched);
    put(r.despatched, text);
    put(r.section, b.section);
    put(r.description, b.description);
    put(r.section_status, b.section_status);
    put(r.promise, b.promise);
    put(r.due, b.due);
    put(r.shipped, b.shipped);
    if (despatch_group) {
        // Zeroed first, so whatever the lookup leaves unfilled shows as blank. It is given the
        // despatch and section texts of r, which therefore have to be set before the call.
        char group[13] = {}, status[3] = {}, pick[13] = {};
        despatch_group(record, r.despatch, r.section, group, status, pick);
        put(r.despatch_group, group);
        put(r.despatch_status, status);
        put(r.despatch_pick, pick);
    }
    return r;
}

// Puts back the warehouse and product the clerk had typed over a line read
// again from file.
void keep_typed(opdet_row& line, const char* warehouse, const char* product) {
    std::memcpy(line.warehouse, warehouse, sizeof line.warehouse);
    std::memcpy(line.product, product, sizeof line.product);
}

// The pass goes on with the header of order, held with lock, and its
// extension columns, so that the header the pass rewrites is wholly that
// order's.
void take_header(order_entry_context& context, const char* order) {
    oo_read_or_abort(-1, order, *context.header, 1);
    if (context.header_x) {
        // This second read is made for the extension columns alone. Its header goes into a spare
        // copy, so the one read with the lock is not overwritten.
        ophead_row again{};
        ophead_read(-1, order, 0, again, *context.header_x);
    }
}

}  // namespace

// Passing null takes the lookup off again.
void oo_set_despatch_group_lookup(oo_despatch_group_fn fn) {
    hook_note("oo_set_despatch_group_lookup", fn != nullptr);
    despatch_group = fn;
}

// Result -1 means a line was settled on: line_key and line then hold it, and row gives its section
// and promise date. Result 0 means none was, and line is as the caller passed it. The amendment
// check runs only when check is -1.
int oo_original_browse(oo_original_row* row, ll_list* list, lb_browse* browse, int line_handle, int oo_handle,
                       int sect_handle, char* line_key, opdet_row& line, int check) {
    if (!using_da0282()) return 0;
    // Saved now because reading the chosen line from file overwrites both fields.
    char warehouse[sizeof line.warehouse], product[sizeof line.product];
    std::memcpy(warehouse, line.warehouse, sizeof warehouse);
    std::memcpy(product, line.product, sizeof product);
    int changed = 0;
    if (check == -1 && !oo_amend_check(oo_handle, line_handle, line_key, std::string(field_text(warehouse)).c_str(),
                                       std::string(field_text(product)).c_str(), &changed))
        return 0;
    const std::string key(field_text(line_key, OO_LINE_KEY));
    const auto own = oo_rows_with_key(oo_handle, 1, key);
    // A line without an original order record has nothing to choose from.
    if (own.empty()) return 0;

    std::memset(row, 0, sizeof *row);
    const bool wanted = upcase(trim(syskey_get("OPORIGBROW", "00"))) == "YES";
    // With a single order for the original line there is no choice to offer, so the row is filled
    // straight from it without a screen. OPORIGBROW set to YES shows the browse even then.
    if (!wanted && oo_count_line_orders(oo_handle, own[0].original_key) == 1) {
        if (read_line(line_handle, key, line) && changed) keep_typed(line, warehouse, product);
        const std::string section_key(field_text(own[0].section_key, OO_SECTION_KEY));
        // The first 10 characters of the section key are the order number; the section follows
        // them. A shorter key gives a blank section.
        put(row->section, section_key.size() > 10 ? section_key.substr(10) : "");
        put(row->promise, field_text(line.ship_date));
        put(row->line_key, key);
        return -1;
    }

    const app_context_scope app("op", "original_browse", 2);
    std::memset(list, 0, sizeof *list);
    list->data_size = sizeof(oo_original_row);
    list->dup_mode = 'D';
    list->key_count = 1;
    // Offset 0 relies on despatch being the first member of oo_original_row.
    list->key_offset[0] = 0;
    list->key_length[0] = sizeof row->despatch;
    ll_create(list);
    for (const oo_browse_row& b : oo_original_browse_rows(oo_handle, sect_handle, key.c_str())) {
        // Stays zeroed when the line cannot be read, and qty_decimals then falls back to STQTYDEC.
        opdet_row part{};
        read_line(line_handle, b.line_key, part);
        const auto record = oo_rows_with_key(oo_handle, 1, b.line_key);
        // A line without a record of its own is shown with the record of the line the browse
        // started from.
        const oo_original_row r = row_of(b, record.empty() ? own[0] : record[0], qty_decimals(part));
        ll_write(list, &r);
    }
    // The browse works through row, and the columns point into it, so row must last until lb_run
    // returns. The chosen line is read from it afterwards.
    lb_init(browse, list, row, "formbrowse", "desp");
    lb_column(browse, row->despatch, "desp");
    lb_column(browse, row->date, "date");
    lb_column(browse, row->status, "status");
    lb_column(browse, row->ordered, "oqty");
    lb_column(browse, row->allocated, "aqty");
    lb_column(browse, row->despatched, "dqty");
    lb_column(browse, row->section, "section");
    lb_column(browse, row->section_status, "sstatus");
    lb_column(browse, row->description, "description");
    lb_column(browse, row->due, "due_date");
    lb_column(browse, row->promise, "promise_date");
    lb_column(browse, row->shipped, "shipped_date");
    lb_column(browse, row->despatch_group, "despatch_group");
    lb_column(browse, row->despatch_status, "despatch_status");
    lb_column(browse, row->despatch_pick, "despatch_pick");
    const int key_pressed = lb_run(browse);
    // Freed before the key is looked at, so leaving without a choice releases the list too.
    ll_destroy(list);
    if (key_pressed != 9) return 0;
    const std::string chosen(field_text(row->line_key, OO_LINE_KEY));
    // The caller's buffer must have room for OO_LINE_KEY characters and a NUL.
    std::snprintf(line_key, OO_LINE_KEY + 1, "%s", chosen.c_str());
    // The typed warehouse and product win over the file only when the amendment check reported a
    // change.
    if (read_line(line_handle, chosen, line) && changed) keep_typed(line, warehouse, product);
    return -1;
}

// Copies the line's amounts into the image that later steps compare against; oo_line_carry, for
// one, tests the allocated quantity against image.ordered_qty.
void oo_amounts_from_line(line_image& image, const opdet_row& line, const opdetl_row& legal) {
    image.ordered_qty = line.ordered_qty;
    // The "second" quantities of the image are the allocated ones.
    image.second_qty = line.allocated_qty;
    image.sell_ordered_qty = line.sell_ordered_qty;
    image.sell_second_qty = line.sell_allocated_qty;
    image.list_price = line.list_price;
    image.net_price = line.net_price;
    image.line_value = line.net_value;
    image.unit_cost = line.unit_cost;
    image.unit_weight = line.unit_weight;
    image.tax_amount = line.vat_amount;
    image.unit_factor = line.unit_factor;
    std::snprintf(image.unit_operator, sizeof image.unit_operator, "%.1s", line.unit_operator);
    image.stock_qty_decs[0] = line.stock_qty_decs[0];
    image.sell_list_price = line.sell_list_price;
    image.sell_net_price = line.sell_net_price;
    image.sell_unit_cost = line.sell_unit_cost;
    image.price_list_price = line.price_list_price;
    image.price_net_price = line.price_net_price;
    image.second_vat_amount = line.second_vat_amount;
    std::snprintf(image.unit, sizeof image.unit, "%.6s", line.unit);
    std::snprintf(image.line_type, sizeof image.line_type, "%.1s", line.line_type);
    // Only the difference is kept: a value of 18 with a discount of 5 gives 13.
    image.legal_difference = legal.icms_value - legal.icms_discount;
}

int oo_line_count(const char* order) { return oo_count_original_lines(FileOpen(OPORIGX_FILE, 1), order); }

// Moves the work to original line n of the order in the header. The number is copied out first,
// because take_header overwrites the header it came from.
void oo_line_position(order_entry_context& context, line_entry_work& work, int n) {
    const int oo_handle = FileOpen(OPORIGX_FILE, 1);
    char order[11];
    std::snprintf(order, sizeof order, "%-10.10s", context.header->order_number);
    oo_resolve_order(oo_handle, order, 1);
    take_header(context, order);
    oo_line_context_at(work, oo_handle, order, n);
}

int oo_line_browse(order_entry_context& context, line_entry_work& work) {
    const int oo_handle = FileOpen(OPORIGX_FILE, 1);
    oo_original_row row{};
    ll_list list{};
    lb_browse browse;
    char key[OO_LINE_KEY + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", work.line.line_key);
    if (!oo_original_browse(&row, &list, &browse, -1, oo_handle, FileOpen(OPSECT_FILE, 1), key, work.line, -1))
        return 0;
    // The chosen line may belong to another order than the one in hand, so the header follows the
    // key that came back.
    take_header(context, std::string(field_text(key, 10)).c_str());
    std::snprintf(work.line_key, sizeof work.line_key, "%s", key);
    // Read for the extension columns only. work.line is left alone, since it may carry the
    // warehouse and product the clerk typed.
    opdet_row fresh{};
    const std::string chosen(key);
    opdet_read(-1, chosen.substr(0, 10).c_str(), std::atoi(chosen.substr(10).c_str()), 0, fresh, work.line_x);
    const std::string section(trimmed(field_text(row.section)));
    std::snprintf(work.section, sizeof work.section, "%s", section.c_str());
    // Without a section the ship date read with the line stands.
    if (!section.empty()) field_set(work.line.ship_date, field_text(row.promise));
    // Done after the line has been replaced, so that the image describes the chosen line and not
    // the earlier one.
    oo_amounts_from_line(work.image, work.line, work.line_legal);
    return -1;
}

namespace {

// Differences up to about 1e-8 count as equal, whichever side is larger: 2.6 and 2.6000000001 are
// the same, 2.6 and 2.61 are not.
bool qty_differs(double a, double b) { return a + 5e-11 - b > 1e-8 || b + 5e-11 - a > 1e-8; }

bool bundle_line(const opdet_row& line) { return line.line_type[0] == 'B' || line.line_type[0] == 'b'; }

// The components that follow the bundle line bundle_key on its order go
// back with it, each as a line of its own.
int carry_components(order_entry_context& context, const line_entry_work& work, const std::string& bundle_key,
                     char* bundle_ref) {
    const std::string order = bundle_key.substr(0, 10);
    opdet_row component{};
    opdet_x x{};
    for (int after = std::atoi(bundle_key.substr(10).c_str()); opdet_next(-1, order.c_str(), after, component, x);) {
        after = opdet_line_number(component);
        if (trim(field_text(component.bundle_link)).empty()) break;
        // Each component works on its own copy, so the bundle's work is unchanged when the loop
        // ends.
        auto copy = std::make_unique<line_entry_work>(work);
        copy->line = component;
        copy->line_x = x;
        // A failure here makes oo_line_carry return before its commit.
        if (!sect_back_order_line(context, *copy, bundle_ref)) return 0;
    }
    return -1;
}

// The original line number of the line's record; its own number when it
// has none.
int original_number(int oo_handle, const opdet_row& line) {
    const auto own = oo_rows_with_key(oo_handle, 1, std::string(field_text(line.line_key, OO_LINE_KEY)));
    const std::string key = own.empty() ? std::string(field_text(line.line_key, OO_LINE_KEY))
                                        : std::string(field_text(own[0].original_key, OO_LINE_KEY));
    // The line number follows the 10-character order number, so a key ending in "   3" gives 3.
    return key.size() > 10 ? std::atoi(key.substr(10).c_str()) : 0;
}

}  // namespace

// Result -1 when the line was carried and the work moved on; 0 when there was nothing to carry or
// a step failed.
int oo_line_carry(order_entry_context& context, line_entry_work& work) {
    if (!using_da0282()) return 0;
    const int oo_handle = FileOpen(OPORIGX_FILE, 1);
    const std::string line_key(field_text(work.line.line_key, OO_LINE_KEY));
    if (line_key.size() < OO_LINE_KEY) return 0;
    const std::string order = line_key.substr(0, 10);
    // Only a derived order whose allocated quantity differs from the ordered quantity in the image
    // has anything to carry.
    if (!oo_is_derived_order(oo_handle, order.c_str()) ||
        !qty_differs(static_cast<double>(work.line.allocated_qty), work.image.ordered_qty))
        return 0;
    const bool bundle = bundle_line(work.line);
    if (bundle) {
        // The bundle line is taken as it stands on file; if it cannot be read, the one in work is
        // used.
        opdet_row fresh{};
        opdet_x x{};
        if (opdet_read(-1, order.c_str(), std::atoi(line_key.substr(10).c_str()), 0, fresh, x)) {
            work.line = fresh;
            work.line_x = x;
        }
    }
    char bundle_ref[8] = {};
    char section_key[OO_KEY_BUFFER] = {};
    int key = 0;
    // The clerk is asked only when nothing is allocated and the line belongs to a section, as only
    // then can the section line be removed instead.
    if (context.order_sections && sect_key_of_line(oo_handle, work.line.line_key, section_key) &&
        !qty_differs(static_cast<double>(work.line.allocated_qty), 0)) {
        allowkey({1, 5, 0});
        key = poplist({fmsg("os_remove_section"), fmsg("F5os_remove")});
        allowkey({0});
    }
    // Begun after the question, so that no transaction is open while the clerk decides.
    dbi_transaction tx;
    int ok = 0;
    // Only F5 removes the line from its section; F1, or no question at all, leads to the back
    // order.
    if (key == 5) {
        ok = sect_deallocate(context, work, bundle_ref);
    } else {
        ok = sect_back_order_line(context, work, bundle_ref);
        // The components go after the bundle line and are given the same bundle_ref buffer that
        // its own call received.
        if (ok && bundle) ok = carry_components(context, work, line_key, bundle_ref);
    }
    if (!ok) return 0;
    // Updated before the commit, so the order's header and its lines change together.
    oo_derived_header_update(order.c_str());
    if (tx.commit() < 0) return 0;
    // Comes after the commit and switches context and work back to the original order, so the
    // caller must not expect them to hold the derived line any longer.
    oo_line_position(context, work, original_number(oo_handle, work.line));
    return -1;
}
