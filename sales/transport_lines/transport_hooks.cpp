/*
 * Joins transport planning to order entry, line details, the saving and deleting of lines and the
 * printed notes. Small adapters turn header and line rows into trimmed numbers and keys, call the
 * planning functions and give their results in the form the caller takes. Two constant tables hold
 * the adapters of order entry and line details; tplan_services_register hands these over together
 * with the erase step and the note printer. Some adapters read the order afresh from the store,
 * because the caller holds no old values or no header extension.
 */
#include "sales/transport_lines/transport_hooks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/transport_planning/transport_lines.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/line_details/line_details.h"
#include "sales/order_entry/order_entry.h"
#include "tables/sales_orders.h"

namespace {

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string order_of(const ophead_row& header) { return text_of(header.order_number, sizeof header.order_number); }

// ---------------------------------------------------------------- order entry

int in_progress(const char* order, char level, int lines) { return tplan_in_progress(order, level, lines) ? 1 : 0; }

int order_changed(const ophead_row* header, ophead_x* header_x, char) {
    if (!header || !header_x) return 0;
    ophead_row old{};
    ophead_x old_x{};
    const errcode_kept kept;
    // The old values come from the store, so the call has to be made before the new header is
    // written; after that, old and new would be the same.
    if (!ophead_read(-1, order_of(*header).c_str(), 0, old, old_x)) return 0;
    tplan_order_changed(old, old_x, *header, *header_x);
    return 1;
}

int details_screen(const char* order, ophead_x* header_x) {
    if (!header_x) return 0;
    tplan_details_screen("", header_x->planning_status, tplan_order_key(order).c_str(), 0);
    return 1;
}

int order_update(const ophead_row* header, ophead_x* header_x, char old_level) {
    if (!header || !header_x) return 0;
    const std::string order = order_of(*header);
    const std::string customer = text_of(header->customer, sizeof header->customer);
    return tplan_order_update(order.c_str(), *header, *header_x, customer.c_str(), old_level) ? 1 : 0;
}

int order_line_entry(const char* customer, const char* order) {
    return tplan_line_entry(customer, tplan_order_key(order).c_str()) ? 1 : 0;
}

// The entries go by position. order_changed and order_update have the same signature, so swapping
// them would still compile.
const opord_tplan_services order_services{in_progress, order_changed, details_screen, order_update,
                                          order_line_entry};

// ---------------------------------------------------------------- line details

std::string customer_of(const order_entry_context& context) {
    return context.header ? text_of(context.header->customer, sizeof context.header->customer) : std::string();
}

int line_entry(order_entry_context& context, line_entry_work& work) {
    return tplan_line_entry(customer_of(context).c_str(), tplan_line_key_of(work.line).c_str()) ? 1 : 0;
}

void line_menu(order_entry_context& context, line_entry_work& work) {
    tplan_line_menu((context.mode & OPMODE_ORDER_ENTRY) != 0, customer_of(context).c_str(),
                    tplan_line_key_of(work.line).c_str(), work.line_x.planning_status);
}

// The requirements that the screen wrote for a new line leave with it.
void drop_new_line(order_entry_context&, line_entry_work& work) {
    // A scratch status is handed over, so the line's own planning_status in line_x is not touched
    // here.
    char status[2] = "0";
    tplan_line_delete(tplan_line_key_of(work.line).c_str(), status);
}

const opdet_details_services details_services = [] {
    opdet_details_services s{};
    s.transport_line_entry = line_entry;
    s.transport_menu = line_menu;
    s.transport_drop_new_line = drop_new_line;
    return s;
}();

}  // namespace

const opord_tplan_services* tplan_order_services() { return &order_services; }
const opdet_details_services* tplan_details_services() { return &details_services; }

// ---------------------------------------------------------------- line save and delete

int tplan_save_demand(const opdet_row& line, int code) {
    // The first ten bytes of a line key are the order number: a key of "A100" padded to ten and
    // then the line's part gives "A100".
    const std::string order = text_of(line.line_key, 10);
    ophead_row header{};
    ophead_x header_x{};
    {
        // The inner block ends kept before the demand is written, so that the errcode returned
        // below is the one the write left.
        const errcode_kept kept;
        if (!ophead_read(-1, order.c_str(), 0, header, header_x)) return 0;
    }
    return tplan_demand_write(header, header_x, line, static_cast<double>(line.ordered_qty), code) ? 0 : errcode;
}

int tplan_save_update(order_entry_context& context, line_entry_work& work) {
    if (!context.header || !context.header_x) return 0;
    const std::string order = order_of(*context.header);
    return opdet_transport_update(order.c_str(), *context.header_x, work.line, work.line_x, work.image,
                                  work.read_row);
}

int tplan_erase_step(order_entry_context& context, line_entry_work& work, product_work&) {
    if (!context.header || !context.header_x) return 0;
    // The quantity is the one in image, not the one in line. The write's result goes back as it
    // is, so success is nonzero here and 0 in tplan_save_demand.
    return tplan_demand_write(*context.header, *context.header_x, work.line, work.image.ordered_qty, 2);
}

// ---------------------------------------------------------------- notes

int tplan_note_details(dl_note* note, const ophead_row* header, const opdet_row* line) {
    if (!header) return 0;
    // The order's own transport row and those of its lines are in one file and differ by key.
    const std::string key = line ? tplan_line_key_of(*line) : tplan_order_key(order_of(*header).c_str());
    char detail[TPLAN_DETAIL_ROW] = {};
    char read_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(read_key, sizeof read_key, "%s", key.c_str());
    {
        const errcode_kept kept;
        if (!FileRead(OPTRNSD_FILE, 1, 'D', 1, read_key, 0, detail, 0)) return 0;
    }
    char batch[9], load[9], drop[4];
    tplan_transport_ref_split(detail + TPLAN_D_REFERENCE, batch, load, drop);
    int32_t arrival = 0;
    // The row is plain bytes, so the date is copied out rather than read through a pointer that
    // might not be aligned.
    std::memcpy(&arrival, detail + TPLAN_D_ARRIVAL_DATE, sizeof arrival);
    const int status = dl_print_section(
        note, "del_info",
        {{"order_line", detail[TPLAN_D_LEVEL] == '1' ? key : std::string()},
         {"batch_number", batch},
         {"load_number", load},
         {"drop_number", drop},
         {"exptd_arrival_date", arrival ? datconv(arrival) : std::string()},
         {"exptd_arrival_time", text_of(detail + TPLAN_D_ARRIVAL_TIME, 6)}});
    // Of the print results -3 alone ends the note; after any other the product types are still
    // printed.
    if (status == -3) return -3;
    for (const tplan_product_type& t : tplan_product_type_list(detail))
        if (dl_print_section(note, "prod_info", {{"prod_type", t.name}, {"prod_value", t.quantity}}) == -3) return -3;
    return 0;
}

void tplan_enquiry_menu(const ophead_row& header) {
    // The menu takes the order's planning level and status from the header
    // extension, which the enquiry does not hold: read it afresh.
    const std::string order(field_text(header.order_number, sizeof header.order_number));
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(-1, order.c_str(), 0, h, x)) {
        fpopmsg("no_planning");
        return;
    }
    tplan_order_menu(order.c_str(), h, x);
}

void tplan_services_register() {
    // Both tables live for the whole run, so the pointers given out here and by the two functions
    // above stay valid.
    opord_set_tplan_services(&order_services);
    opdet_set_details_services(&details_services);
    oi_set_erase_step(OI_STEP_TRANSPORT, tplan_erase_step);
    opdprint_set_transport_details(tplan_note_details);
}
