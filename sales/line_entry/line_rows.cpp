// The rows of the line array: which form carries them, the eight row-key
// slots, and how a row is filled from an order line or blanked.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_entry_internal.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_entry/original_rows.h"
#include "tables/cost_helpers.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

// Each slot holds the key of the line on one screen row, row 1 in element 0. The slots are only
// reached through oi_row_key_slot, which keeps the row within 1 to LINE_ROWS.
char row_slots[LINE_ROWS][ROW_KEY_SIZE];
// Empty until oi_line_form_select has run; oi_line_form_name answers "line_details" while it is.
char selected_form[24] = "";

// The form a row of the view is put on: the line form for view 1 (or
// without views), else "toggle_<n-1>".
std::string view_form(int view, bool texts_too = false) {
    // View 2 gives "toggle_1" and view 3 "toggle_2". With texts_too set, using_da0730 alone is
    // enough to reach the toggle forms; without it only using_da0431 opens them.
    if (view <= 1 || !(using_da0431() || (texts_too && using_da0730()))) return oi_line_form_name();
    return "toggle_" + std::to_string(view - 1);
}

std::string text_of(std::string_view s) { return std::string(rtrim(s)); }

std::string number_text(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(rtrim(ltrim_view(buffer)));
}

// The stock quantity a row shows its weight and cost by: ordered before
// invoicing, invoiced from status '7' to '9'.
bool invoiced_status(char status) { return status >= '7' && status <= '9'; }

// The width of a field of the form, 0 when the form has no such field.
int field_width(const std::string& form, const char* field) {
    field_info info;
    // Callers take 0 as "no limit known" and skip the width check, so a field missing from the
    // form never turns a number into asterisks.
    return fieldenq(form, field, &info) == 1 ? info.width : 0;
}

// A number's text on a row as its format gives it; where it is wider than
// its field, as many '*' as the field is wide: a row never runs into the
// next column or past the edge of the screen, and no digit is dropped
// unseen.
std::string row_number_text(const std::string& form, const char* field, const char* format, double value) {
    std::string text = number_text(format, value);
    const int width = field_width(form, field);
    // With a field of width 6, "12345.67" has eight characters and becomes "******", while
    // "123.45" just fits and stays.
    if (width > 0 && static_cast<int>(text.size()) > width) text.assign(static_cast<size_t>(width), '*');
    return text;
}

// The line's quantity decimals (its override, else its unit's) set into
// the formats.
void line_quantity_formats(int units_switch, const opdet_row& line, order_decimal_formats& formats) {
    // A non-blank override wins, even when it is "0". The result goes into the caller's formats,
    // which are shared from line to line, so this has to run for each line before its quantity is
    // formatted; otherwise the decimals of the previous line would still apply.
    char decimals[2] = "";
    const std::string own = text_of(field_text(line.sell_qty_decs));
    const int dp = !own.empty() ? std::atoi(own.c_str())
                               : unit_decimals(units_switch > 0 ? 1 : 0, line.unit, decimals, "", formats.qty_dp);
    formats.line_unit_dp = dp;
    oi_line_formats(formats);
}

// The quantity the row shows: the invoiced one from status '7' to '9',
// else the ordered one, in the selling unit.
double row_quantity(const opdet_row& line, char order_status) {
    return invoiced_status(order_status) ? line.sell_despatched_qty : line.sell_ordered_qty;
}

// The net price the row shows, as line completion puts it: per stock unit
// where prices are those of the price list in stock units (OPPLPRICE with
// selling units), else per pricing unit.
double row_price(int units_switch, const opdet_row& line) {
    return units_switch > 0 && syskey_yes("OPPLPRICE", "00") ? line.net_price : line.sell_net_price;
}

// The value the row shows: the line's value, or with the cost option the
// ordered quantity at cost.
double row_value(const opdet_row& line, const order_decimal_formats& formats) {
    const bool cost_shown = using_da0432() && line_run().cost_option == 'Y';
    // The cost value takes the ordered quantity whatever the status, unlike row_quantity, and is
    // rounded to the currency decimals: 4 ordered at 2.50 shows as 10.00 with two decimals.
    return cost_shown ? pellround(line.sell_ordered_qty * line.unit_cost, formats.currency_dp) : line.net_value;
}

constexpr int OPXTXT_FILE = 975;
constexpr int OPDETH_FILE = 626;

// Puts one line on its row and its key in the row's slot.
void show_on_row(const opdet_row& line, const opdet_x& x, int row, int margin_switch, char order_status,
                 order_decimal_formats& formats, int units_switch, int view, int original_orders) {
    // Read for each line because the legal record can replace the product and warehouse shown, as
    // oi_put_line_array does through line_fiscal_product. Comment rows make no use of it.
    opdetl_row legal{};
    line_read_legal(line, legal);
    if (line.line_type[0] == 'C')
        line_put_comment_row(line, x, row, view);
    else
        oi_put_line_array(units_switch, line, formats, row, margin_switch, order_status, legal, view, x,
                          original_orders);
    // The key is ten characters of order number and four of line number. Storing it is what lets a
    // row number be turned back into its line later, so the row and its slot are filled together.
    char key[ROW_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    oi_row_key_slot(row, key, ROW_SLOT_PUT);
}

// "T" when extended texts are in use and the line has one, else "".
std::string text_present(const opdet_row& line) {
    if (!using_da0730()) return "";
    const int handle = FileOpen(OPXTXT_FILE, 1);
    if (handle < 0) return "";
    errcode_kept kept;
    char key[RECORD_KEY_MAX + 1];
    // The precision stops the copy after 14 characters, whatever follows them in the field.
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    char row[93];
    // This read only sets the position at the bare line key, and its result is not looked at. The
    // NEXT read then fetches the first record after that key, and the compare on 14 characters
    // tells whether it still belongs to this line or already to another.
    ARead(handle, DBI_EQUAL, key, 1, 0, row, sizeof row);
    if (ARead(handle, DBI_NEXT, key, 1, 0, row, sizeof row) < 0) return "";
    return std::strncmp(row, line.line_key, 14) == 0 ? "T" : "";
}

}  // namespace

// Strips leading blanks only, not tabs; a text of blanks becomes empty. The result points into the
// caller's storage, so that storage must outlive it.
std::string_view ltrim_view(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// An empty result means that the line's own product and warehouse are to be shown: either legal
// paper is not in use or the field is blank.
std::string line_fiscal_product(const opdetl_row& legal) {
    if (!using_legal_paper_doc()) return "";
    return text_of(field_text(legal.gap_151));
}

// Sets the form that the other row functions ask for through oi_line_form_name, so it must run
// before rows are put when the "line_details_pr" form may be needed. Credits and quotations get
// "line_details" even with using_pr_da0558 on.
void oi_line_form_select(int mode) {
    const bool reservations = using_pr_da0558() != 0;
    const bool plain = (mode & OPMODE_CREDIT) || (mode & OPMODE_QUOTATION);
    std::snprintf(selected_form, sizeof selected_form, "%s",
                  reservations && !plain ? "line_details_pr" : "line_details");
}

// The pointer may be to the static buffer, whose text changes with the next oi_line_form_select;
// copy it if the name has to be kept.
const char* oi_line_form_name() { return *selected_form ? selected_form : "line_details"; }

void oi_row_key_slot(int row, char* buffer, int op) {
    // Handled ahead of the range check because clearing concerns the whole table: oi_show_line
    // calls it with row 0 and no buffer.
    if (op == ROW_SLOT_CLEAR) {
        std::memset(row_slots, 0, sizeof row_slots);
        return;
    }
    if (op != ROW_SLOT_GET && op != ROW_SLOT_PUT) return;
    // A GET outside the rows answers with an empty key, so the caller sees the same as for a row
    // without a line. A PUT outside them is ignored.
    if (row < 1 || row > LINE_ROWS) {
        if (op == ROW_SLOT_GET && buffer) *buffer = '\0';
        return;
    }
    // GET can write up to ROW_KEY_SIZE bytes, so the caller's buffer needs that room. PUT with a
    // null buffer stores an empty key, which frees a single slot.
    if (op == ROW_SLOT_GET)
        std::snprintf(buffer, ROW_KEY_SIZE, "%s", row_slots[row - 1]);
    else
        std::snprintf(row_slots[row - 1], ROW_KEY_SIZE, "%s", buffer ? buffer : "");
}

// Touches the screen only. The key in the row's slot stays until it is cleared or overwritten
// through oi_row_key_slot.
void oi_blank_line_row(int row, int view) {
    const std::string form = view_form(view);
    if (form == oi_line_form_name()) {
        for (const char* field : {"warehouse", "product", "quantity", "description", "description2", "value", "margin",
                                  "serial_ind", "back_ind", "price", "weight", "unit", "line_cost", "lineno", "section",
                                  "long_description"})
            putarray(form, field, row, "");
        return;
    }
    // The toggle forms carry description2 as well, because line_put_comment_row writes the comment
    // text there in every view.
    for (const char* field : {"warehouse", "product", "analysis_code", "analysis_description", "description2"})
        putarray(form, field, row, "");
}

void oi_put_line_rows(int first_row, int last_row, int view) {
    // Both ends are included, and a last_row below first_row blanks nothing.
    for (int row = first_row; row <= last_row; ++row) oi_blank_line_row(row, view);
}

void line_put_comment_row(const opdet_row& line, const opdet_x& x, int row, int view) {
    const std::string form = view_form(view);
    const std::string attach = using_da0431() ? text_of(field_text(x.attach_comment_to)) : "";
    putarray(form, "warehouse", row, text_of(field_text(line.warehouse)));
    // The comment text is kept in the line's long description but is shown in description2.
    putarray(form, "description2", row, text_of(field_text(line.long_description)));
    putarray(form, "attach_comment_to", row, attach);
    if (form != oi_line_form_name()) return;
    // The line number is the last four characters of the key, with its leading blanks dropped: "
    // 7" shows as "7".
    putarray(form, "lineno", row, text_of(ltrim_view(field_text(line.line_key + 10, 4))));
    putarray(form, "section", row, "");
}

void oi_put_line_array(int units_switch, const opdet_row& line, order_decimal_formats& formats, int row,
                       int margin_switch, char order_status, const opdetl_row& legal, int view, const opdet_x& x,
                       int /*original_orders*/) {
    const std::string form = view_form(view, true);
    const char type = line.line_type[0];
    // A line without a type has nothing to show. This is also the way out after a failed read,
    // since line_read_key then leaves the line cleared; only description2 is blanked and the other
    // fields keep what they had.
    if (type == '\0' || type == ' ') {
        putarray(form, "description2", row, "");
        return;
    }
    // show_on_row has already sorted out comment lines, but oi_reload_line_row comes here directly
    // with any type.
    if (type == 'C') {
        line_put_comment_row(line, x, row, view);
        return;
    }
    line_quantity_formats(units_switch, line, formats);
    const bool invoiced = invoiced_status(order_status);
    const double sell_qty = row_quantity(line, order_status);
    // Weight and line cost go by the stock quantity, while the quantity column shows the selling
    // one. Both switch from ordered to despatched at the same statuses.
    const double stock_qty = invoiced ? line.despatched_qty : line.ordered_qty;
    // A row counted as a bundle here leaves price and value blank but still shows its quantity,
    // weight and cost. oi_row_too_wide uses the same test, so it does not measure a value that is
    // not shown.
    const bool bundle = type == 'b' || line.bundle_link[0] == 'B';
    // A quantity within 1e-8 of zero counts as none, so rounding remnants do not show up as a
    // zero. The selling quantity decides this for the weight column too.
    const bool qty_shown = std::fabs(sell_qty) > 1e-8;

    std::string warehouse = text_of(field_text(line.warehouse));
    std::string product = text_of(field_text(line.product));
    const std::string fiscal = line_fiscal_product(legal);
    // The fiscal code takes the place of the product, and the warehouse is left out beside it.
    if (!fiscal.empty()) {
        product = fiscal;
        warehouse.clear();
    }
    if (form != oi_line_form_name()) {
        // The codes are read as fields 11 bytes apart, starting at tran_code1. View 2 gives n = 1,
        // offset 0 and type "011"; view 3 gives n = 2, offset 11 and type "012". The fields must
        // therefore stay adjacent and of equal size in opdet_row.
        const int n = view - 1;
        char code[12] = "";
        std::snprintf(code, sizeof code, "%.10s", line.tran_code1 + 11 * (n - 1));
        char type_code[16];
        std::snprintf(type_code, sizeof type_code, "01%d", n);
        const std::string analysis = text_of(code);
        // A blank code is not looked up, and a code for which the lookup returns null shows an
        // empty description.
        const char* description = analysis.empty() ? nullptr : narr_code_desc(type_code, analysis.c_str());
        putarray(form, "warehouse", row, warehouse);
        putarray(form, "product", row, product);
        putarray(form, "analysis_code", row, analysis);
        putarray(form, "analysis_description", row, description ? text_of(description) : "");
        putarray(form, "tpresent", row, text_present(line));
        return;
    }
    putarray(form, "warehouse", row, warehouse);
    putarray(form, "product", row, product);
    putarray(form, "quantity", row, qty_shown ? row_number_text(form, "quantity", formats.qty_format[1], sell_qty) : "");
    putarray(form, "description", row, text_of(field_text(line.description)));
    putarray(form, "value", row,
             bundle ? "" : row_number_text(form, "value", formats.currency_format, row_value(line, formats)));
    putarray(form, "margin", row, margin_switch ? row_number_text(form, "margin", "%20.5f", line.margin_percent) : " ");
    putarray(form, "price", row, bundle ? "" : row_number_text(form, "price", formats.value_format, row_price(units_switch, line)));
    putarray(form, "serial_ind", row, text_of(field_text(line.serial_indicator)));
    putarray(form, "back_ind", row, text_of(field_text(line.line_state)));
    putarray(form, "weight", row,
             qty_shown ? row_number_text(form, "weight", "%-20.5f", line.unit_weight * stock_qty) : "");
    putarray(form, "unit", row, text_of(field_text(line.unit)));
    putarray(form, "line_cost", row, row_number_text(form, "line_cost", formats.value_format, line.unit_cost * stock_qty));
    putarray(form, "lineno", row, text_of(ltrim_view(field_text(line.line_key + 10, 4))));
    putarray(form, "section", row, "");
    putarray(form, "long_description", row, text_of(field_text(line.long_description)));
    // Cleared because a comment line may have stood on this row before and left its text here.
    putarray(form, "description2", row, "");
    putarray(form, "tpresent", row, text_present(line));
    putarray(form, "attach_comment_to", row, using_da0431() ? text_of(field_text(x.attach_comment_to)) : "");
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    putarray(form, "proj_code", row, using_pr_da0558() ? text_of(oi_detpr_text(key)) : "");
}

// Tells beforehand whether the row would show asterisks. It measures with the same quantity,
// value, formats and field widths as oi_put_line_array, so a change to either column there must be
// made here too. Quantity is tested before value and the first misfit is returned, with its field
// width in width; 0 means both fit or the line has no numbers to test.
int oi_row_too_wide(order_entry_context& context, const opdet_row& line, int* width) {
    if (width) *width = 0;
    const char type = line.line_type[0];
    if (type == '\0' || type == ' ' || type == 'C') return 0;
    const std::string form = oi_line_form_name();
    order_decimal_formats& formats = line_formats(context);
    // This changes the formats held for the context, not a copy: they are left set to this line's
    // quantity decimals.
    line_quantity_formats(context.selling_units, line, formats);
    // Without a header the blank status falls outside '7' to '9', so the ordered quantity is
    // measured.
    const char status = context.header ? context.header->status[0] : ' ';
    const double quantity = row_quantity(line, status);
    const auto too_wide = [&](const char* field, const char* format, double value) {
        const int w = field_width(form, field);
        if (w <= 0 || static_cast<int>(number_text(format, value).size()) <= w) return false;
        if (width) *width = w;
        return true;
    };
    if (std::fabs(quantity) > 1e-8 && too_wide("quantity", formats.qty_format[1], quantity)) return ROW_QUANTITY_TOO_WIDE;
    const bool bundle = type == 'b' || line.bundle_link[0] == 'B';
    if (!bundle && too_wide("value", formats.currency_format, row_value(line, formats))) return ROW_VALUE_TOO_WIDE;
    return 0;
}

bool line_read_key(int line_handle, const char* key, opdet_row& line, opdet_x& x, opdetl_row& legal) {
    line = opdet_row{};
    x = opdet_x{};
    legal = opdetl_row{};
    char order[11];
    std::snprintf(order, sizeof order, "%.10s", key);
    const int number = std::atoi(std::string(field_text(key + 10, 4)).c_str());
    if (std::strlen(key) < 11 || !opdet_read(line_handle, order, number, 0, line, x)) {
        line = opdet_row{};
        x = opdet_x{};
        return false;
    }
    line_read_legal(line, legal);
    return true;
}

void line_read_legal(const opdet_row& line, opdetl_row& legal) {
    legal = opdetl_row{};
    if (!using_legal_paper_doc()) return;
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    // The lookup is a side matter and a line may well have no legal record. Putting errcode back
    // keeps the outcome of this read from replacing the one the caller may still want to test.
    const int kept = errcode;
    lp_record_read(LP_READ_EQUAL, 1, key, 0, &legal, 9);
    errcode = kept;
}

// oi_show_line and line_shown_before both choose their reading order by this, and must go on doing
// so: stepping back would otherwise land on a different line from the one displayed above.
bool line_sequence_order() { return using_project("DA0514", 0) != 0 || using_da0619() != 0; }

namespace {

// Opens the display sequence (opdeth.m) and leaves it positioned, on its
// key 2, where the line of key stands: at that line's own sequence row
// when it has one, else at key itself, which then falls between the
// rows around it. position receives the key 2 value to read on from.
// The handle, or -1 when the sequence cannot be opened.
int sequence_open_at(const char* key, char (&position)[RECORD_KEY_MAX + 1]) {
    const int sequence = FileOpen(OPDETH_FILE, 1);
    if (sequence < 0) return -1;
    std::snprintf(position, sizeof position, "%s", key);
    opdeth_row own{};
    // Key 1 finds the sequence row by the order line's key; the line_key in that row is then the
    // value to use on key 2. The other branch writes key again so that position is certain to hold
    // it after the failed read.
    if (ARead(sequence, DBI_EQUAL, position, 1, 0, &own, sizeof own) >= 0)
        std::snprintf(position, sizeof position, "%s", std::string(field_text(own.line_key)).c_str());
    else
        std::snprintf(position, sizeof position, "%s", key);
    // Read without a buffer, just for the position. A miss is expected when the line has no
    // sequence row, so the result is not tested.
    ARead(sequence, DBI_EQUAL, position, 2, 0, nullptr, 0);
    return sequence;
}

// Reads the order line a sequence row stands for, with its extension
// columns. false when that line is missing.
bool sequence_line(int line_handle, const opdeth_row& row, opdet_row& line, opdet_x& x) {
    // In a sequence row link_key holds the key of the order line, while line_key is the row's own
    // place in the display order. Mixing them up would fetch the wrong line.
    char line_key[ROW_KEY_SIZE];
    std::snprintf(line_key, sizeof line_key, "%.14s", row.link_key);
    opdetl_row legal{};
    return line_read_key(line_handle, line_key, line, x, legal);
}

}  // namespace

void oi_show_line(int first_row, int last_row, int margin_switch, int line_handle, char order_status,
                  const char* order_number, order_decimal_formats& formats, int after_line, int units_switch,
                  int view, int original_orders) {
    // Done before any return, so that rows left without a line, or a call that ends early, do not
    // keep keys from the previous display.
    oi_row_key_slot(0, nullptr, ROW_SLOT_CLEAR);
    // An order with original-order records shows its original lines.
    if (original_orders) {
        const int oo_handle = FileOpen(OPORIGX_FILE, 1);
        // When no original exists for the order, control goes on to the normal display below.
        if (oo_original_exists(oo_handle, oo_base_of(order_number).c_str())) {
            oo_show_lines(first_row, last_row, margin_switch, line_handle, order_status, order_number, formats,
                          after_line, units_switch, view, oo_handle);
            return;
        }
    }
    char start[OPDET_KEY_SIZE];
    // The slots are already empty at this point, so a number that gives no key leaves no row
    // linked to a line.
    if (order_line_key(start, order_number, after_line) != 0) return;
    if (!line_sequence_order()) {
        int after = after_line;
        for (int row = first_row; row <= last_row; ++row) {
            opdet_row line{};
            opdet_x x{};
            if (!opdet_next(line_handle, order_number, after, line, x)) break;
            // The next read goes on from the number of the line just shown; without this step
            // every row would get the same line.
            after = opdet_line_number(line);
            show_on_row(line, x, row, margin_switch, order_status, formats, units_switch, view, original_orders);
        }
        return;
    }
    // In display order: from the sequence row of the starting line (or,
    // without one, from where the starting key would stand) on key 2.
    char key[RECORD_KEY_MAX + 1];
    const int sequence = sequence_open_at(start, key);
    if (sequence < 0) return;
    int row = first_row;
    while (row <= last_row) {
        opdeth_row next{};
        // Reading starts with NEXT, so the starting line itself is not shown and first_row gets
        // the one displayed after it.
        if (ARead(sequence, DBI_NEXT, key, 2, 0, &next, sizeof next) < 0) break;
        // The first ten characters are the order number. The sequence holds other orders too, and
        // a change here means that this order's rows are finished.
        if (std::strncmp(next.line_key, start, 10) != 0) break;
        opdet_row line{};
        opdet_x x{};
        if (!sequence_line(line_handle, next, line, x)) continue;  // a missing line takes no row
        if (std::strncmp(line.line_key, start, 10) != 0) break;
        show_on_row(line, x, row, margin_switch, order_status, formats, units_switch, view, original_orders);
        ++row;
    }
}

// Finds the line displayed just above the one in key. When it returns false, line and x may still
// have been filled, for instance with a line of the neighbouring order, so they may only be used
// after true.
bool line_shown_before(int line_handle, const char* order_number, const char* key, opdet_row& line, opdet_x& x) {
    char order10[OPHEAD_KEY_SIZE];
    if (order_key(order10, order_number) != 0) return false;
    if (!line_sequence_order()) {
        char position[RECORD_KEY_MAX + 1];
        std::snprintf(position, sizeof position, "%s", key);
        // The first read serves to set the position; its row goes into probe records so that line
        // and x are filled by the step back alone.
        opdet_row probe{};
        opdet_x probe_x{};
        FXMarkColumns(OPDET_FILE, -1);
        FileReadx(OPDET_FILE, 1, line_handle, 'D', 1, position, 0, &probe, &probe_x, 0, sizeof probe, sizeof probe_x);
        FXMarkColumns(OPDET_FILE, -1);
        if (!FileReadx(OPDET_FILE, 1, line_handle, 'P', 1, position, 0, &line, &x, 0, sizeof line, sizeof x))
            return false;
        return std::strncmp(line.line_key, order10, 10) == 0;
    }
    char position[RECORD_KEY_MAX + 1];
    const int sequence = sequence_open_at(key, position);
    if (sequence < 0) return false;
    for (;;) {
        opdeth_row before{};
        if (ARead(sequence, DBI_PREVIOUS, position, 2, 0, &before, sizeof before) < 0) return false;
        if (std::strncmp(before.line_key, order10, 10) != 0) return false;
        // A sequence row whose order line is missing is stepped over, just as oi_show_line gives
        // it no row, so both agree on which line stands above.
        if (!sequence_line(line_handle, before, line, x)) continue;
        return std::strncmp(line.line_key, order10, 10) == 0;
    }
}

void oi_reload_line_row(int units_switch, int line_handle, opdet_row& line, opdet_x& x,
                        order_decimal_formats& formats, const char* stock_key, int row, int margin_switch,
                        char order_status, order_entry_context& context, int view) {
    char key[ROW_KEY_SIZE];
    // The key has to be copied out first: line_read_key clears line before it reads, and would
    // wipe a key that still pointed into it.
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    opdetl_row legal{};
    const bool found = line_read_key(line_handle, key, line, x, legal);
    if (found && using_legal_paper_doc() && stock_key) {
        const std::string_view key(stock_key);
        const bool warehouse_differs = !field_same(field_text(line.warehouse), key.substr(0, 2));
        // stock_key is two characters of warehouse followed by up to 20 of product: "01WIDGET"
        // means warehouse "01" and product "WIDGET". The size test is needed because substr throws
        // when its start lies past the end of the text.
        const bool product_differs =
            !field_same(field_text(line.product), key.size() > 2 ? key.substr(2, 20) : std::string_view());
        // With the fiscal code emptied, the row shows the product and warehouse of stock_key. If
        // only one of the two differs from the stored line, the fiscal code stays and is shown.
        // The comparison must come before the fields are overwritten below.
        if (warehouse_differs && product_differs) std::memset(legal.gap_151, 0, sizeof legal.gap_151);
    }
    if (found && stock_key) {
        // The caller's line takes on the given stock key, padded with blanks to 2 and 20
        // characters. Only the record in memory and the row change; nothing is written to the file
        // here.
        std::snprintf(line.warehouse, sizeof line.warehouse, "%-2.2s", stock_key);
        std::snprintf(line.product, sizeof line.product, "%-20.20s", std::strlen(stock_key) > 2 ? stock_key + 2 : "");
    }
    // Also reached when the line was not found; its type is then empty and only description2 is
    // blanked.
    oi_put_line_array(units_switch, line, formats, row, margin_switch, order_status, legal, view, x,
                      context.original_orders);
}

void oi_clear_row_marks(char line_type, int row, const line_image& image, int after_take_over) {
    const std::string form = oi_line_form_name();
    putarray(form, "description2", row, "");
    // Only an after_take_over of -1 on a line that is not a comment goes further; in the other
    // cases the serial mark stays as it is.
    if (after_take_over != -1 || line_type == 'C') return;
    if (line_type == 'S' && image.line_type[0] == 'P') putarray(form, "serial_ind", row, "");
    if (image.line_type[0] == 'C') putarray(form, "description2", row, "");
}
