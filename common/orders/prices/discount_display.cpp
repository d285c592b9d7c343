/*
 * Holds the breaks of one discount row as ready-made text and draws them in a window, marking the
 * last break the line has reached. disc_struct_load fills a single static structure,
 * show_discounts reads it and disc_form_close empties it, so a load has to come before a show that
 * is to display something. A show turns the line's figures into one measure, compares it with the
 * thresholds and scrolls a list longer than the window. Loading leaves the window alone; the next
 * show redraws it, or closes it when no breaks are held.
 */
#include "common/orders/prices/discount_display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/prices/price_rows.h"
#include "common/orders/prices/prices.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"

namespace {

constexpr int MAX_ROWS = 9;

struct discount_structure {
    char type = ' ';
    int breaks = 0;
    double thresholds[DISCOUNT_BREAKS] = {};
    std::string threshold_text[DISCOUNT_BREAKS];
    std::string value_text[DISCOUNT_BREAKS];
    int flags = 0;
    int qty_decs = 0;
    double factor = 1;
    char op[2] = "*";
    std::string type_text, unit, value_heading, break_heading;
    bool form_open = false;
    int first_row = 1, last_row = 0, start_roll = 0;
};

discount_structure& ds() {
    static discount_structure s;
    return s;
}

// The measure of the breaks for the line's figures, in the discount's unit.
double measure_of(double orig_qty, double orig_qty_base, double qty, double qty_base, double list_price_line) {
    const discount_structure& s = ds();
    double m = 0;
    // The flags must match one of these combinations exactly; anything else gives a measure of 0.
    // With BREAK_VALUE, a quantity of 4 at 20 measures 80 before the unit conversion.
    switch (s.flags) {
        case BREAK_VALUE: m = qty * list_price_line; break;
        case BREAK_VALUE | BREAK_ORIGINAL: m = orig_qty * list_price_line; break;
        case BREAK_BASE: m = qty_base; break;
        case BREAK_BASE | BREAK_ORIGINAL: m = orig_qty_base; break;
        case BREAK_LINE: m = qty; break;
        case BREAK_LINE | BREAK_ORIGINAL: m = orig_qty; break;
        default: break;
    }
    return unit_qty_unapply(m, s.qty_decs, s.factor, s.op);
}

bool open_window() {
    discount_structure& s = ds();
    // A window already open is used as it is. When openform fails, form_open stays false and the
    // next show tries again.
    if (s.form_open) return true;
    if (openform("discounts") != 0) return false;
    s.form_open = true;
    putfield("discounts", "break_mess", s.break_heading, "perc_mess", s.value_heading, "disc_type_mess", s.type_text,
             "disc_unit", s.unit);
    int first = 1, last = 0;
    arraylim("qty_break", &first, &last);
    s.first_row = first;
    s.last_row = std::min(last, first + MAX_ROWS - 1);
    char init[16] = {};
    // Without a usable start_roll setting the scroll limit is two rows above the last: row 7 of
    // rows 1 to 9.
    s.start_roll = getinitval("start_roll", init) == 0 && init[0] ? std::atoi(init) : s.last_row - 2;
    return true;
}

// Puts one row of the window: the normal fields or their highlighted
// twins, the other set blank.
void put_row(int r, const std::string& threshold, const std::string& value, const std::string& message, bool high) {
    // Both sets are written on each call, so a highlight that moves away leaves no text behind in
    // its old row.
    const std::string blank;
    putarray("discounts", "qty_break", r, high ? blank : threshold);
    putarray("discounts", "discount", r, high ? blank : value);
    putarray("discounts", "message", r, high ? blank : message);
    putarray("discounts", "qty_pointer", r, " ");
    putarray("discounts", "qty_pointer2", r, " ");
    putarray("discounts", "qty_break_hi", r, high ? threshold : blank);
    putarray("discounts", "discount_hi", r, high ? value : blank);
    putarray("discounts", "hi_message", r, high ? message : blank);
    putarray("discounts", "hi_qty_pointer", r, high ? ">" : " ");
    putarray("discounts", "hi_qty_pointer2", r, high ? "<" : " ");
}

}  // namespace

void disc_struct_load(const void* row_data, int flags, double factor, const char* op, int qty_decs, int price_decs) {
    discount_structure& s = ds();
    const discount_row_view row(row_data);
    // Clearing comes before the type test, so a type that loads nothing also drops the previous
    // row's breaks.
    s.type = ' ';
    s.breaks = 0;
    for (int j = 0; j < DISCOUNT_BREAKS; ++j) {
        s.thresholds[j] = 0;
        s.threshold_text[j].clear();
        s.value_text[j].clear();
    }
    const char type = row.type();
    if (type == '4' || type == '6' || type == '7') return;
    s.type = type;
    s.flags = flags;
    s.qty_decs = qty_decs;
    s.factor = factor;
    std::snprintf(s.op, sizeof s.op, "%s", op ? op : "*");
    char text[64];
    for (int j = 0; j < DISCOUNT_BREAKS; ++j) {
        // The first pair with both figures 0 ends the list. A threshold of 0 with a value still
        // counts as a break.
        if (row.threshold(j) == 0 && row.value(j) == 0) break;
        s.thresholds[j] = row.threshold(j);
        std::snprintf(text, sizeof text, "%-20.2f", row.threshold(j));
        s.threshold_text[j] = text;
        // Type 3 holds a price and prints with the price decimals; the others have their sign
        // turned, so a stored -5 reads 5.
        if (type == '3') std::snprintf(text, sizeof text, "%-20.*f", price_decs, row.value(j));
        else std::snprintf(text, sizeof text, "%-20.5g", -row.value(j));
        s.value_text[j] = text;
        s.breaks = j + 1;
    }
    char key[24];
    std::snprintf(key, sizeof key, "disc_type_mess%c", type);
    s.type_text = fmsg(key);
    s.unit = std::string(row.unit());
    s.value_heading = fmsg(type == '2' ? "disc_value" : type == '3' ? "disc_sp_price" : "disc_percentage");
    s.break_heading = fmsg(type == '5' ? "disc_value_brk" : "disc_quantity_brk");
}

int disc_struct_breaks() { return ds().breaks; }

void disc_form_close() {
    discount_structure& s = ds();
    if (s.form_open) closform("discounts");
    s.form_open = false;
    s.breaks = 0;
    s.type = ' ';
}

void show_discounts(double orig_qty, double orig_qty_base, double qty, double qty_base, double list_price_line) {
    discount_structure& s = ds();
    if (s.breaks == 0) {
        if (s.form_open) closform("discounts");
        s.form_open = false;
        return;
    }
    if (!open_window()) return;
    const double measure = measure_of(orig_qty, orig_qty_base, qty, qty_base, list_price_line);
    // -1 means no break is reached. The loop keeps the last match, which relies on ascending
    // thresholds: 75 against 10, 50 and 100 ends at index 1.
    int current = -1;
    for (int j = 0; j < s.breaks; ++j)
        if (measure >= s.thresholds[j]) current = j;
    const int rows = s.last_row - s.first_row + 1;
    const int entries = s.breaks + 2;  // "no discount", the breaks, "maximum"
    const int window = s.start_roll - 2;
    int shift = 0;
    // Scrolls to keep the reached break in view, but stops once the final entry is on the last
    // row. With 4 rows, start_roll 2 and 3 breaks, reaching index 2 gives min(2, 1) = 1.
    if (current > window && entries > rows) shift = std::min(current - window, entries - rows);
    const std::string no_discount = fmsg("no_discount"), max_discount = fmsg("max_discount");
    for (int r = s.first_row; r <= s.last_row; ++r) {
        // The first row is kept for "no discount", whatever the measure.
        const int k = r - s.first_row - 1 + shift;
        // k is -1 for "no discount", 0 to breaks - 1 for a break and breaks for "maximum"; rows
        // outside that are blanked. Reaching the last break highlights its own row and the maximum
        // row together.
        if (k < -1 || k > s.breaks) put_row(r, "", "", "", false);
        else if (k == -1) put_row(r, "", "", no_discount, current == -1);
        else if (k < s.breaks) put_row(r, s.threshold_text[k], s.value_text[k], "", k == current);
        else put_row(r, "", "", max_discount, current == s.breaks - 1);
    }
}

