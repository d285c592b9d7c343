// The walk over the rows and pages of the line array, the loading of the
// line of the current row, the defaults of a new line and the insertion
// of a standard comment as comment lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_extras/order_extras.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/orders/transport_planning/transport_lines.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_entry_internal.h"
#include "sales/line_insert/line_insert.h"
#include "sales/line_insert/line_sequence.h"
#include "tables/cost_helpers.h"
#include "tables/legal_paper_screens.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

// A band around zero counts as zero, so rounding residue in a stored quantity doesn't read as a
// quantity: 1e-9 gives false, 0.001 and -0.001 give true. The 5e-11 shifts the limit slightly, to
// just under 1e-8 on both sides.
bool nonzero(double q) { return (q + 5e-11) - 0 > 1e-8 || (0 + 5e-11) - q > 1e-8; }

std::string text_of(std::string_view s) { return std::string(rtrim(s)); }

// With partial release in order entry a line takes the customer's code.
void copy_partial_release(const order_entry_context& context, line_entry_work& work) {
    // Without a customer extension record, outside order entry or without partial release, the
    // line's field is left as it was. Callers that want it blank must clear line_x first, as
    // oi_new_line does.
    if (!(context.mode & OPMODE_ORDER_ENTRY) || !context.customer_x || !using_op_partrel()) return;
    const auto* customer = static_cast<const slcust_x*>(context.customer_x);
    std::snprintf(work.line_x.partial_release, sizeof work.line_x.partial_release, "%.1s",
                  customer->partial_release);
}

// True when the back-order pick quantities of lines are kept (DA0609 with
// OPBACKPICK "LINES").
bool pick_lines() {
    // The project is asked first, so the system key is not read where the project is not
    // installed. The key must match LINES in upper case; trailing blanks don't matter.
    if (!using_project("DA0609", 0)) return false;
    return std::string(rtrim(syskey_get("OPBACKPICK", "00"))) == "LINES";
}

// The decimals a line's quantities are written with: its own override,
// else the stock quantity decimals.
int line_qty_decimals(const opdet_row& line) {
    // The override is a text field, so blanks on both sides are cut before deciding whether it is
    // empty. "3 " gives 3 decimals, a blank field falls back to STQTYDEC, and an override of "0"
    // counts as a real choice of no decimals.
    const std::string own = text_of(ltrim_view(field_text(line.sell_qty_decs)));
    return !own.empty() ? std::atoi(own.c_str()) : syskey_int("STQTYDEC", "00");
}

// Gives a new line its own row in the display sequence when the lines are
// shown in sequence order and it has none. false (errcode set) when the
// row could not be written.
bool add_sequence_row(const char* line_key) {
    // Having nothing to do counts as success, so the caller can treat false purely as a failed
    // write. The check for an existing row also keeps a second call from adding a duplicate.
    if (!line_sequence_order() || opdet_sequence_row_exists(line_key)) return true;
    const int handle = FileOpen(OPDETH_FILE, 1);
    if (handle < 0) return false;
    opdeth_row row{};
    // The two keys have different roles: link_key holds the 14 characters of the line itself,
    // while line_key holds the sequence key built from it, which places the line in the display
    // order.
    std::snprintf(row.link_key, sizeof row.link_key, "%.14s", line_key);
    char sequence[LINE_SEQUENCE_KEY_SIZE + 1];
    opdet_anchor_sequence_key(line_key, sequence);
    std::snprintf(row.line_key, sizeof row.line_key, "%s", sequence);
    return AWrite(handle, &row, sizeof row, 0) >= 0;
}

}  // namespace

char oi_cost_option(const order_entry_context& context) {
    // A blank is the answer for every case but one: the project is installed, the customer's
    // extension record is present and its first internal flag is an upper-case Y.
    if (!using_da0432() || !context.customer_x) return ' ';
    const char flag = static_cast<const slcust_x*>(context.customer_x)->internal[0];
    return flag == 'Y' ? 'Y' : ' ';
}

order_decimal_formats& line_formats(order_entry_context& context) {
    // The caller's own formats win. The fallback is one static structure shared by all calls
    // without formats, filled from the system keys on first use; a key changed later in the same
    // process is not picked up, and a change made through the returned reference stays.
    if (context.formats) return *context.formats;
    static order_decimal_formats fallback{};
    static bool loaded = false;
    if (!loaded) {
        fallback.local_dp = syskey_int("LOCALDEC", "00");
        fallback.qty_dp = fallback.stock_unit_dp = fallback.line_unit_dp = syskey_int("STQTYDEC", "00");
        fallback.value_dp = fallback.currency_dp = syskey_int("STVALDEC", "00");
        oi_line_formats(fallback);
        // The doubled percent sign survives as one, so a value_dp of 2 produces the format
        // "%20.2f". The decimals must therefore be set before these two formats are built.
        std::snprintf(fallback.value_format, sizeof fallback.value_format, "%%20.%df", fallback.value_dp);
        std::snprintf(fallback.currency_format, sizeof fallback.currency_format, "%%20.%df", fallback.currency_dp);
        loaded = true;
    }
    return fallback;
}

bool line_of_order(const order_entry_context& context, const opdet_row& line) {
    char key[OPHEAD_KEY_SIZE];
    // An order number that cannot be made into a key matches no line. Otherwise the first 10
    // characters of the line key decide, since lines of one order share them; the loading and the
    // comment insertion use this to notice that a row holds a line of another order.
    if (order_key(key, line_order_number(context).c_str()) != 0) return false;
    return std::strncmp(line.line_key, key, 10) == 0;
}

int line_last_row(const order_entry_context& context) {
    // A row count of zero, below zero or above LINE_ROWS is replaced by LINE_ROWS. The result is
    // inclusive: first row 1 with 8 rows gives 8.
    const int rows = context.rows > 0 && context.rows <= LINE_ROWS ? context.rows : LINE_ROWS;
    return context.first_row + rows - 1;
}

std::string line_order_number(const order_entry_context& context) {
    return text_of(field_text(context.header->order_number));
}

bool oi_line_locked_for_amend(const order_entry_context& context, const opdet_row& line) {
    if (!(context.mode & OPMODE_ORDER_ENTRY)) return false;
    const char state = line.line_state[0];
    // State P locks the line in order entry whatever else holds. State D locks it too, unless
    // original orders are being worked on, in which case the back-to-back test below still
    // applies.
    if (state == 'P' || (state == 'D' && !context.original_orders)) return true;
    const char link = static_cast<char>(std::tolower(static_cast<unsigned char>(context.header->back_to_back[0])));
    const char type = line.line_type[0];
    if ((link != 'y' && link != 'c') || !(type == 'P' || type == 'b' || type == 'B')) return false;
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    // The two lookups may set errcode although a missing link is an ordinary answer here. It is
    // put back afterwards, so a caller in the middle of error handling keeps its own status.
    const int kept = errcode;
    const char* directory = context.order_directory && *context.order_directory ? context.order_directory
                                                                                  : syskey_get("OPFILESDD", "00");
    // Either kind of link is enough to lock the line. The cross reference is asked first, and the
    // back-to-back link is looked up only when that finds nothing.
    const bool linked = xref_exists(directory, 1, key) || b2b_link_first(key, 1) != nullptr;
    errcode = kept;
    return linked;
}

void oi_line_context_init(line_entry_work& work, int line_handle, const char* order_number) {
    char key[OPHEAD_KEY_SIZE];
    order_key(key, order_number);
    work.page_total = opplus_page_count(line_handle, key);
    // Row and page start one before the first, because oi_next_line and oi_next_page count up
    // before they use them. With a first row of 1, the first step goes from row 0 to row 1 and so
    // also turns to page 1.
    work.current_row = 0;
    work.page = 0;
    // In read_row, -1 means that the current row is still to be read through its stored key, and 0
    // means that it is a new line. oi_load_current_line depends on this distinction.
    work.read_row = -1;
    work.first_field = 0;
    work.last_line = 0;
    work.renumber_count = 0;
}

void oi_next_line(order_entry_context& context, line_entry_work& work) {
    ++work.current_row;
    // Steps past the last row wrap to the first, and a row before the first is pulled up to it.
    // With rows 1 to 8, the step from 8 gives 9, which becomes 1. Arriving at the first row is
    // what turns the page below, so the order of these two tests matters.
    if (work.current_row > line_last_row(context) || work.current_row < context.first_row)
        work.current_row = context.first_row;
    if (work.current_row == context.first_row) oi_next_page(context, work);
}

void oi_next_page(order_entry_context& context, line_entry_work& work) {
    // Turning the page ends the amend skip: oi_load_current_line passes over lines while this
    // switch is set, and can take one again once it is cleared here.
    work.amend = 0;
    ++work.page;
    // New lines can run beyond the pages counted at the start, so the total grows with the page
    // number. With a total of 2, moving to page 3 makes it 3, not "3 of 2".
    if (work.page_total < work.page) work.page_total = work.page;
    if (!work.redraw_off) {
        const int last = line_last_row(context);
        oi_put_line_rows(context.first_row, last, work.view);
        op_show_page_count("main", work.page, work.page_total);
        op_show_page_count(oi_line_form_name(), work.page, work.page_total);
        const std::string order = line_order_number(context);
        oi_show_line(context.first_row, last, context.margins, context.handles->line, context.header->status[0],
                     order.c_str(), line_formats(context), work.last_line, context.selling_units, work.view,
                     context.original_orders);
    }
    // The suppression lasts for one page turn. A caller that wants the next page left undrawn as
    // well must set the switch again.
    work.redraw_off = 0;
}

void line_take_loaded(order_entry_context& context, line_entry_work& work, const opdet_row& line,
                      const opdet_x& x, const opdetl_row& legal) {
    work.line = line;
    work.line_x = x;
    work.line_legal = legal;
    std::snprintf(work.line_key, sizeof work.line_key, "%.14s", line.line_key);
    std::snprintf(work.old_warehouse, sizeof work.old_warehouse, "%.2s", line.warehouse);
    std::snprintf(work.old_product, sizeof work.old_product, "%.20s", line.product);
    // The before-values are taken from the record as read, ahead of the quantity texts. The order
    // is needed because oi_line_qty_texts looks at the line type in the image, not in the line; an
    // image of the previous line could leave the texts wrongly empty.
    oi_take_line_image(work.image, line, context.mode, legal, x);
    oi_line_qty_texts(context.mode, work);
}

int oi_load_current_line(order_entry_context& context, line_entry_work& work) {
    const std::string order = line_order_number(context);
    for (;;) {
        // The loop goes on until a line can be taken or a reason for a new line appears: a row
        // already marked as new, an empty slot, a key that cannot be read, or a line of another
        // order. Lines that are locked or skipped by amend just move the walk to the next row.
        if (work.read_row != -1) break;
        char key[ROW_KEY_SIZE];
        oi_row_key_slot(work.current_row, key, ROW_SLOT_GET);
        opdet_row line{};
        opdet_x x{};
        opdetl_row legal{};
        if (!*key || !line_read_key(context.handles->line, key, line, x, legal)) break;
        if (!line_of_order(context, line)) break;
        // The number is noted even for a line that is then passed over. A comment inserted later
        // takes last_line + 1, so it must follow the last line seen and not just the last one
        // loaded.
        work.last_line = opdet_line_number(line);
        work.saved_contracted = x.contracted[0];
        const bool loadable = !work.amend && !oi_line_locked_for_amend(context, line);
        if (loadable) {
            line_take_loaded(context, work, line, x, legal);
            return 0;
        }
        oi_next_line(context, work);
    }
    return oi_new_line(work, context);
}

int oi_new_line(line_entry_work& work, order_entry_context& context) {
    // Marks the row as new so that a further load doesn't try to read it. The records are then
    // emptied as a whole, which keeps values of the previous line out of the new one.
    work.read_row = 0;
    work.first_field = 1;
    work.line = opdet_row{};
    work.line_x = opdet_x{};
    work.line_legal = opdetl_row{};
    work.line_key[0] = '\0';
    const std::string warehouse = text_of(field_text(context.header->warehouse));
    // When the order's warehouse is carried over, the warehouse is already filled and first_field
    // drops from 1 to 0. A blank warehouse on the header counts as none, so the field is then left
    // for entry.
    if (context.same_warehouse && !warehouse.empty()) {
        std::snprintf(work.line.warehouse, sizeof work.line.warehouse, "%-2.2s", warehouse.c_str());
        work.first_field = 0;
    } else {
        std::snprintf(work.line.warehouse, sizeof work.line.warehouse, "  ");
    }
    std::snprintf(work.line.product, sizeof work.line.product, "%-20s", "");
    work.line.sell_qty_decs[0] = ' ';
    work.line.stock_qty_decs[0] = ' ';
    // Factors of 1 with the multiply operator make the conversions neutral until a unit is chosen:
    // 5 times 1 stays 5. A zero left from clearing the record would turn quantities into zero.
    work.line.unit_factor = 1.0;
    work.line.price_factor = 1.0;
    work.line.second_factor = 1.0;
    std::snprintf(work.line.unit_operator, sizeof work.line.unit_operator, "*");
    work.line.price_operator = '*';
    work.image = line_image{};
    work.image.line_state[0] = ' ';
    work.required_qty = 0;
    work.unit_screen = 0;
    work.texts = oi_line_texts{};
    // This has to come after line_x is emptied above, or the customer's code would be lost again.
    copy_partial_release(context, work);
    // Credit notes and invoices that move stock: a new line moves none
    // until the clerk says so, and a credit note line takes the return
    // reason of the order.
    if (using_project("DA0611", 0) || using_da0263()) {
        if (context.mode & (OPMODE_CREDIT_STOCK | OPMODE_INVOICE_STOCK))
            std::snprintf(work.line_x.update_stk, sizeof work.line_x.update_stk, "n");
        if ((context.mode & OPMODE_CREDIT) && context.header_x)
            field_set(work.line_x.return_reason, field_text(context.header_x->return_reason));
    }
    return 0;
}

void oi_line_qty_texts(int mode, line_entry_work& work) {
    work.unit_screen = 0;
    work.read_row = -1;
    work.first_field = 0;
    work.texts.qty1[0] = work.texts.qty2[0] = work.texts.pick[0] = '\0';
    // Comment lines carry no quantities, so their texts stay empty as cleared above. For other
    // lines the second quantity is the allocated one in order entry and the despatched one
    // elsewhere, the same choice as in oi_take_line_image.
    if (work.image.line_type[0] != 'C') {
        const opdet_row& l = work.line;
        const int dp = line_qty_decimals(l);
        std::snprintf(work.texts.qty1, sizeof work.texts.qty1, "%s", encnum(l.sell_ordered_qty, dp).c_str());
        const double second = (mode & OPMODE_ORDER_ENTRY) ? l.sell_allocated_qty : l.sell_despatched_qty;
        std::snprintf(work.texts.qty2, sizeof work.texts.qty2, "%s", encnum(second, dp).c_str());
        if ((mode & OPMODE_ORDER_ENTRY) && pick_lines())
            std::snprintf(work.texts.pick, sizeof work.texts.pick, "%s", encnum(work.line_x.dttrpick, dp).c_str());
    }
    std::snprintf(work.qty_text, sizeof work.qty_text, "%.23s", work.texts.qty1);  // the field's 23
    // Switches here use -1 for true. Outside direct mode, required_qty keeps whatever it had.
    if (mode & OPMODE_DIRECT) work.required_qty = nonzero(work.line.allocated_qty) ? -1 : 0;
}

void oi_line_price_texts(order_entry_context& context, line_entry_work& work) {
    order_decimal_formats& formats = line_formats(context);
    oi_format_line_qtys(work.unit_screen, context.mode, context.back_orders, work.required_qty, formats, work.line,
                        work.texts);
    oi_format_line_prices(0, work.unit_screen, formats, work.line, work.texts);
    // The discount is shown with its sign turned, so a stored 5 becomes -5. The test for zero
    // keeps a tiny residue, or a negative zero, off the screen.
    work.texts.discount = nonzero(work.line.discount) ? -work.line.discount : 0;
    if (work.line.works_order_flag[0] == '\0' || work.line.works_order_flag[0] == ' ')
        std::snprintf(work.line.works_order_flag, sizeof work.line.works_order_flag, "%.1s",
                      context.header->status);
    work.texts.pick[0] = '\0';
    if (pick_lines()) {
        char text[64];
        // The number is formatted into a larger buffer first and trimmed afterwards, because a
        // format with a fixed width pads it with blanks that would use up the field.
        std::snprintf(text, sizeof text, formats.qty_format[1], work.line_x.dttrpick);
        std::snprintf(work.texts.pick, sizeof work.texts.pick, "%s", std::string(rtrim(ltrim_view(text))).c_str());
    }
    // The work fields hold 23 characters of the 30 a text may have.
    std::snprintf(work.qty_text, sizeof work.qty_text, "%.23s", work.texts.qty1);
    std::snprintf(work.price_text, sizeof work.price_text, "%.23s", work.texts.prices[2]);
    std::snprintf(work.value_text, sizeof work.value_text, "%.23s", work.texts.value);
    std::snprintf(work.weight_text, sizeof work.weight_text, "%.23s", work.texts.weight);
}

void oi_line_defaults(order_entry_context& context, line_entry_work& work) {
    copy_partial_release(context, work);
    if (context.mode & OPMODE_DIRECT)
        std::snprintf(work.line.works_order_flag, sizeof work.line.works_order_flag, "N");
    else
        std::snprintf(work.line.works_order_flag, sizeof work.line.works_order_flag, "%.1s",
                      context.header->hwo_make);
    oi_image_qty_texts_clear(work.texts);
    oi_unit_qty_texts_clear(work.texts);
    work.texts.value[0] = '\0';
    work.value_text[0] = work.cost_text[0] = work.old_price_text[0] = '\0';
    work.qty_text[0] = work.weight_text[0] = '\0';
    // Emptied before the project is asked, so an order type left from an earlier line doesn't
    // survive where asset integration is not installed. With it, the header's type replaces the
    // old text.
    work.order_type[0] = '\0';
    if (using_da0476() && context.header_x)
        field_set(work.order_type, field_text(context.header_x->order_type));
}

void oi_take_line_image(line_image& image, const opdet_row& line, int mode, const opdetl_row& legal,
                        const opdet_x& x) {
    // Emptying the image first is what leaves zero or blank in the fields of features that are not
    // installed. It also lets one image be reused: after order entry with 15 picked, taking it
    // again in direct invoice mode gives a pick quantity of 0.
    image = line_image{};
    const bool entry = (mode & OPMODE_ORDER_ENTRY) != 0;
    image.ordered_qty = line.ordered_qty;
    image.second_qty = entry ? line.allocated_qty : line.despatched_qty;
    image.unit_cost = line.unit_cost;
    image.line_value = line.net_value;
    image.sell_ordered_qty = line.sell_ordered_qty;
    image.sell_second_qty = entry ? line.sell_allocated_qty : line.sell_despatched_qty;
    image.unit_factor = line.unit_factor;
    std::snprintf(image.unit_operator, sizeof image.unit_operator, "%.1s", line.unit_operator);
    std::snprintf(image.unit, sizeof image.unit, "%.6s", line.unit);
    std::snprintf(image.line_type, sizeof image.line_type, "%.1s", line.line_type);
    std::snprintf(image.line_state, sizeof image.line_state, "%.1s", line.line_state);
    std::snprintf(image.bundle_link, sizeof image.bundle_link, "%.5s", line.bundle_link);
    // Both parts are padded to full width, making a fixed key of 22 characters: warehouse "A" and
    // product "BOLT" give "A ", then "BOLT" and 16 blanks. Without the padding, the product would
    // start in the wrong place.
    std::snprintf(image.stock_key, sizeof image.stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
    const bool returns = (mode & (OPMODE_CREDIT_STOCK | OPMODE_INVOICE_STOCK)) != 0 &&
                         (using_project("DA0611", 0) != 0);
    if (returns) std::snprintf(image.return_code, sizeof image.return_code, "%.1s", x.update_stk);
    if (!entry) std::snprintf(image.credited_order, sizeof image.credited_order, "%.10s", line.credited_order);
    image.tax_amount = line.vat_amount;
    image.second_vat_amount = line.second_vat_amount;
    image.list_price = line.list_price;
    image.net_price = line.net_price;
    image.unit_weight = line.unit_weight;
    image.stock_qty_decs[0] = line.stock_qty_decs[0];
    image.sell_list_price = line.sell_list_price;
    image.sell_net_price = line.sell_net_price;
    image.sell_unit_cost = line.sell_unit_cost;
    image.price_list_price = line.price_list_price;
    image.price_net_price = line.price_net_price;
    if (entry && pick_lines()) {
        image.pick_qty = x.dtpick;
        image.transfer_pick_qty = x.dttrpick;
    }
    // The difference is the tax value less its discount, so 20 and 1.5 give 18.5. The Indian
    // variant keeps the excise amount instead.
    if (using_legal_paper_doc()) image.legal_difference = legal.icms_value - legal.icms_discount;
    if (using_legal_paper_india()) image.excise_amount = x.excise_amount;
    if (using_da0746_da0820()) {
        std::snprintf(image.ship_date, sizeof image.ship_date, "%.10s", line.ship_date);
        std::snprintf(image.planning_required, sizeof image.planning_required, "%.1s", x.planning_required);
        // What the line asked of transport as loaded, so that the save can
        // tell a changed requirement.
        if (entry) {
            const errcode_kept kept;
            tplan_requirements_read(tplan_line_key_of(line).c_str(), image.transport_details);
        }
    }
}

int oi_partly_despatched(int switch_a, int switch_b, const ophead_row& header, const opdet_row& line,
                         const line_image& image) {
    if (switch_a != -1 || switch_b != -1) return 0;
    if (header.status[0] == '1') return 0;
    if (line.line_state[0] != ' ' && line.line_state[0] != '\0') return 0;
    // The quantities are those from before entry, so what the clerk has just typed doesn't change
    // the answer. Ordered 10 with a second quantity of 4 gives -1; 0 or 10 gives 0. The margin of
    // 1e-8 absorbs rounding.
    const bool above_zero = image.second_qty > 1e-8;
    const bool below_ordered = image.ordered_qty - image.second_qty > 1e-8;
    return above_zero && below_ordered ? -1 : 0;
}

void oi_reset_line_nl_state(int32_t& switch_out, int32_t& counter_out, line_entry_work& work) {
    for (int32_t& s : work.nl_segments) s = -1;
    counter_out = 0;
    switch_out = -1;
}

int oi_insert_std_comment(order_entry_context& context, line_entry_work& work) {
    const std::string code = text_of(ltrim_view(field_text(work.line.product)));
    opcomm_row comment{};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-6.6s", code.c_str());
    // The length is tested because the key above is cut to 6 characters: a code "ABCDEFG" would
    // otherwise find the comment "ABCDEF".
    if (code.size() > 6 || ARead(context.handles->comment, DBI_EQUAL, key, 1, 0, &comment, sizeof comment) < 0) {
        fpopmsg("no_such_comment", code);
        // Set after the message, so that nothing the popup does can replace the status the caller
        // sees.
        errcode = MISSING;
        return -1;
    }
    const std::string order = line_order_number(context);
    const std::string form = oi_line_form_name();
    const char* texts[6] = {comment.line1, comment.line2, comment.line3, comment.line4, comment.line5, comment.line6};
    // Copied before the loop, since work.line is overwritten with each comment line written; every
    // new line thus gets the warehouse that was entered with the code.
    const std::string warehouse(field_text(work.line.warehouse));
    std::snprintf(work.line.product, sizeof work.line.product, "%-20s", "");
    int inserted = 0;
    for (const char* raw : texts) {
        const std::string text = text_of(field_text(raw, 42));
        // A blank text uses up neither a row nor a line number: texts 1 and 3 filled with 2 blank
        // give two adjoining comment lines.
        if (text.empty()) continue;
        // With this project and renumbering switched on, the insertion ends after the first text
        // that isn't blank.
        if (inserted > 0 && using_da0619() && work.renumber_switch) break;
        if (inserted > 0) {
            oi_next_line(context, work);
            char slot[ROW_KEY_SIZE];
            oi_row_key_slot(work.current_row, slot, ROW_SLOT_GET);
            // The first text uses the current row and later ones step on. A filled slot means that
            // its line must be read and looked at; an empty one leads straight to a new line.
            work.read_row = *slot ? -1 : 0;
        }
        opdet_row line{};
        opdet_x x{};
        opdetl_row legal{};
        bool existing = false;
        if (work.read_row == -1) {
            char slot[ROW_KEY_SIZE];
            oi_row_key_slot(work.current_row, slot, ROW_SLOT_GET);
            existing = *slot && line_read_key(context.handles->line, slot, line, x, legal) &&
                       line_of_order(context, line);
        }
        // An ordinary order line is not overwritten. The insertion stops there, keeps the comment
        // lines already written and still returns 0. An existing comment line, by contrast, has
        // its text replaced.
        if (existing && line.line_type[0] != 'C') break;
        if (existing) {
            work.last_line = opdet_line_number(line);
            std::snprintf(line.long_description, sizeof line.long_description, "%-40.40s", text.c_str());
            std::memset(line.description, 0, sizeof line.description);
            if (!opdet_rewrite(context.handles->line, line, x)) {
                // The status is held across the message and put back, so the caller gets the
                // reason for the failed write rather than one left by the popup.
                const int status = errcode;
                fpopmsg("write_failed", std::string(field_text(line.line_key, 14)), status);
                errcode = status;
                return -1;
            }
        } else {
            work.read_row = 0;
            const int number = work.last_line + 1;
            if (opdet_new_line(line, x, order.c_str(), number, nullptr) != 0) return -1;
            line.line_type[0] = 'C';
            std::snprintf(line.warehouse, sizeof line.warehouse, "%-2.2s", warehouse.c_str());
            std::snprintf(line.product, sizeof line.product, "%-20s", "");
            std::snprintf(line.long_description, sizeof line.long_description, "%-40.40s", text.c_str());
            if (!opdet_write(context.handles->line, line, x) || !add_sequence_row(line.line_key)) {
                const int status = errcode;
                fpopmsg("write_failed", std::string(field_text(line.line_key, 14)), status);
                errcode = status;
                return -1;
            }
            work.last_line = number;
            char slot[ROW_KEY_SIZE];
            std::snprintf(slot, sizeof slot, "%.14s", line.line_key);
            // Stores the new key under the screen row. Later loads find a line through this slot,
            // so without it the row would look empty and be taken for a new line.
            oi_row_key_slot(work.current_row, slot, ROW_SLOT_PUT);
            legal = opdetl_row{};
            // The legal record starts with the line key, so its 14 characters are copied to the
            // front of an otherwise empty record, which ties it to the new line.
            std::memcpy(&legal, line.line_key, 14);
            lp_record_write(LP_WRITE_ADD, 1, &legal, 9);
            if (context.line_count) ++*context.line_count;
        }
        work.line = line;
        work.line_x = x;
        std::snprintf(work.line_key, sizeof work.line_key, "%.14s", line.line_key);
        putarray(form, "warehouse", work.current_row, text_of(field_text(line.warehouse)));
        putarray(form, "product", work.current_row, "");
        putarray(form, "description2", work.current_row, text);
        putarray(form, "attach_comment_to", work.current_row, text_of(field_text(x.attach_comment_to)));
        ++inserted;
    }
    // The next load then looks at the stored key of the current row instead of going straight to a
    // new line.
    work.read_row = -1;
    return 0;
}
