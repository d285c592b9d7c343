// The line screen of despatch confirmation: the order's lines a page at a
// time, each line still to despatch asked for the quantity that leaves,
// its package and labels, and despatched at once when accepted.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/purchasing/receipt_helpers/receipt_helpers.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/unit_entry/unit_entry.h"
#include "common/stock/units/units.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Set through opdent_set_service_add and opdent_set_lots. A null pointer is a normal state:
// service_key and lot_key then withhold F8 and F13, and line_accepted passes over the lot check.
opdent_service_add_fn service_add = nullptr;
opdent_lot_maintenance_fn lot_maintenance = nullptr;
opdent_lot_check_fn lot_check = nullptr;

// Upper bound on the rows of a page; opdent_line_screen lowers it to what the form's "product"
// array offers.
constexpr int MAX_ROWS = 8;
// What ask_line answers when F8 added a line to the order.
constexpr int OPDENT_KEY_LINES_CHANGED = -8;
constexpr const char* PACKAGE_TYPE = "019";
// Quantities closer than this are the same quantity.
constexpr double SAME_QTY = 1e-8;
// Added to a limit before comparing, so that a typed quantity equal to the ordered one is not
// refused over a binary rounding difference.
constexpr double ZERO_TOLERANCE = 5e-11;

// A field's text without trailing blanks.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// A decimals digit of a row, else fallback.
int digit_or(const char* field, int fallback) {
    // Looks at the first character only: '3' gives 3, while a blank or a letter gives the
    // fallback.
    return field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : fallback;
}

// A component is known by its link to a bundle, not by its line type, so it can also pass the 'P'
// tests; callers that must leave components out have to test for both.
bool is_component(const opdet_row& line) { return !rtrim(field_text(line.bundle_link, 5)).empty(); }
bool is_bundle(const opdet_row& line) { return line.line_type[0] == 'B' || line.line_type[0] == 'b'; }
bool is_serial(const opdet_row& line) { return line.serial_indicator[0] == 'S'; }

double gross_of(const opdet_row& line) { return line.net_value + line.vat_amount + line.second_vat_amount; }

// A value as the order's value format ("%20.Nf") gives its decimals; only
// the decimals are taken from the format, which is never used as one.
std::string value_text(const char* format, double value) {
    // Takes the digits after the point: "%20.3f" leaves "3f", which atoi reads as 3. A null
    // format, one without a point, or decimals outside 0 to 9 fall back to 2.
    const char* point = format ? std::strchr(format, '.') : nullptr;
    int decimals = point ? std::atoi(point + 1) : 2;
    if (decimals < 0 || decimals > 9) decimals = 2;
    return encnum(value, decimals);
}

// What the screen knows of the form and the order's lines.
struct line_screen {
    // Not owned: points at the caller's run, whose header and line handle the helpers below read
    // through.
    opdent_line_run* run = nullptr;
    std::string form;
    int first_row = 1;
    int rows = MAX_ROWS;
    bool has_package = false;
    // Only the numbers are kept; each line is read afresh when shown or asked, so a despatch or
    // another change on file is seen.
    std::vector<int> numbers;  // the order's line numbers in line order
    int pages = 1;
};

// Empties every row of the line form.
void clear_rows(const line_screen& s) {
    static const char* const fields[] = {"warehouse",    "product",     "proj_code", "allocated_qty", "crsd",
                                         "orig_quantity", "gross",       "vat",       "vatind",        "vatcode",
                                         "despatch_qty", "description", "description2", "det_value",   "serial_ind",
                                         "back_ind",     "package",     "package_desc"};
    // Clearing comes before a page is drawn because the last page may have fewer lines than rows,
    // and a line of type 'C' fills only its warehouse and description2.
    for (int r = 0; r < s.rows; ++r)
        for (const char* f : fields) putarray(s.form, f, s.first_row + r, "");
}

// Reads line number of the order (no lock); false when it is gone.
bool read_line(const line_screen& s, int number, opdet_row& line, opdet_x& x) {
    const std::string order(field_text(s.run->header->order_number, 10));
    return opdet_read(s.run->line_handle, order.c_str(), number, 0, line, x) != 0;
}

// The order's line numbers in line order, and its number of pages.
void collect_lines(line_screen& s) {
    const std::string order(field_text(s.run->header->order_number, 10));
    s.numbers.clear();
    opdet_row line{};
    opdet_x x{};
    // Each call continues after the number found last, starting from 0, until opdet_next finds no
    // further line.
    for (int after = 0; opdet_next(s.run->line_handle, order.c_str(), after, line, x);) {
        after = opdet_line_number(line);
        s.numbers.push_back(after);
    }
    // Rounds up: with 8 rows, 8 lines give 7 / 8 + 1 = 1 page and 9 lines give 8 / 8 + 1 = 2. The
    // empty order is handled apart because size() - 1 is unsigned and would wrap round.
    s.pages = s.numbers.empty() ? 1 : static_cast<int>((s.numbers.size() - 1) / s.rows + 1);
}

// Shows the page that starts at the index first of the line numbers.
void show_page(line_screen& s, size_t first, int page) {
    clear_rows(s);
    if (page > s.pages) s.pages = page;
    putfield("header", "pages", fmsg("page_count", page, s.pages));
    // Stops at the end of the form or of the list, whichever comes first. A line that can no
    // longer be read leaves its row empty, so the others keep their places and match the row
    // worked out in opdent_line_screen.
    for (int r = 0; r < s.rows && first + r < s.numbers.size(); ++r) {
        opdet_row line{};
        opdet_x x{};
        if (read_line(s, s.numbers[first + r], line, x))
            opdent_show_line(line, s.run->value_format, s.first_row + r, s.run->stock_installed, s.form.c_str(), &x);
    }
    flushscr();
}

// F8 where services may be added at despatch and later work adds them.
bool service_key(const line_screen& s) { return s.run->despatch_add && service_add; }

// F13 on a product or bundle line that is not a bundle component.
bool lot_key(const opdet_row& line) {
    return using_da0740() && lot_maintenance && !is_component(line) &&
           (line.line_type[0] == 'P' || is_bundle(line));
}

// The key line of a line: the items that apply, at most six.
std::string key_line(const line_screen& s, const opdet_row& line, bool unit_applies) {
    std::vector<std::string> items;
    items.push_back("f1");
    if (s.has_package) items.push_back("f2");
    if (unit_applies) items.push_back("f4_unit");
    items.push_back("f6_f7_skip_page_line");
    if (service_key(s)) items.push_back("f8_add_service");
    items.push_back("f9_accept");
    if (lot_key(line)) items.push_back("f13_Lot");
    // fnkey_prompt is given exactly six items, so a shorter list is filled up with empty strings
    // before it is indexed.
    items.resize(6);
    return fnkey_prompt({items[0], items[1], items[2], items[3], items[4], items[5]});
}

// The stock record of a product line (no lock); false when it has none.
bool line_stock(const opdent_line_run& run, const opdet_row& line, stock_row& stock) {
    // Without these conditions no read is tried, and the caller passes a null stock record on to
    // unit_key and unit_pack, which both allow for it.
    if (!run.stock_installed || run.stock_handle < 0 || line.line_type[0] != 'P') return false;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product, 20));
    // A product without a stock record is an ordinary answer here, so the failed read must not
    // leave its code in errcode for the caller.
    const int kept = errcode;
    const bool found = ARead(run.stock_handle, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0;
    errcode = kept;
    return found;
}

// F4 applies: in selling-unit mode to a product whose stock record has a
// selling unit with a positive factor, in multiple-unit mode to a line
// whose unit factor is neither 0 nor 1.
bool unit_key(const opdent_line_run& run, const opdet_row& line, const stock_row* stock) {
    // The null test covers a line without a stock record, which has no selling unit to offer.
    if (run.unit_mode == OPDENT_UNITS_SELL)
        return stock && !rtrim(field_text(stock->selling_units, 10)).empty() && stock->selling_factor > 0;
    if (run.unit_mode == OPDENT_UNITS_MULTIPLE) return line.unit_factor != 0 && line.unit_factor != 1.0;
    return false;
}

// The pack quantity of the line's unit under multiple units (0: any
// quantity), from the unit services against the product's stock record;
// unit_dp receives the line-unit decimals: the line's own, else STQTYDEC
// without a unit mode, else the unit's.
double unit_pack(const opdent_line_run& run, const opdet_row& line, const stock_row* stock, int& unit_dp) {
    const std::string unit = text_of(line.unit);
    // The line's own decimals win over the settings, so the quantity is typed and shown with the
    // precision the line was entered in.
    if (line.sell_qty_decs[0] >= '0' && line.sell_qty_decs[0] <= '9') {
        unit_dp = line.sell_qty_decs[0] - '0';
    } else if (run.unit_mode == OPDENT_UNITS_NONE) {
        unit_dp = run.qty_dp;
    } else {
        char digits[2] = {};
        unit_dp = unit_decimals(run.unit_mode == OPDENT_UNITS_MULTIPLE ? 1 : 0, unit.c_str(), digits, "",
                                run.qty_dp);
    }
    // With no pack to check against (another unit mode, no stock record, a blank unit or one
    // starting with '*') the answer is 0, but unit_dp has already been set for the caller.
    if (run.unit_mode != OPDENT_UNITS_MULTIPLE || !stock || unit.empty() || unit[0] == '*') return 0;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product, 20));
    char code[8] = {};
    std::snprintf(code, sizeof code, "%s", unit.c_str());
    char digits[2] = {};
    char op[3] = {};
    // unit_check takes the factor by address, so it gets a copy; the line itself stays unchanged.
    double factor = line.unit_factor;
    double pack = 0, second = 0;
    const int kept = errcode;
    // A unit that fails the check places no restriction on the quantity; it does not stop the line
    // from being asked.
    if (!unit_check(key, stock, code, digits, UNIT_USE_SALES, op, &factor, 1, run.qty_dp, 0, &pack, &second,
                    UNIT_OPT_PRODUCT, -2))
        pack = 0;
    errcode = kept;
    return pack > 0 ? pack : 0;
}

// The free stock covers the increase of a despatch above the ordered
// quantity (in stock units); else "insuff_free_stock".
bool free_stock_covers(const opdent_line_run& run, const opdet_row& line, double qty) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product, 20));
    stock_row stock{};
    // A stock record that cannot be read counts as not covering the increase and gives the same
    // message.
    if (ARead(run.stock_handle, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) {
        fpopmsg("insuff_free_stock", std::string(key));
        return false;
    }
    const int dp = digit_or(stock.number_of_dp, run.qty_dp);
    // Only the part above the order needs free stock: 12 against an ordered 10 needs 2 free. Both
    // sides are rounded to the stock record's decimals first, so a difference below that precision
    // is no increase.
    const double increase = pellround(qty, dp) - pellround(line.ordered_qty, dp);
    if (increase <= 0) return true;
    if (stock_free_qty(stock, nullptr, dp) < increase) {
        fpopmsg("insuff_free_stock", std::string(key));
        return false;
    }
    return true;
}

// The checks of an accepted line in their order. True with the quantities
// to despatch (stock units, line units); false with the field to read
// again in field (0 for the quantity).
bool line_accepted(const line_screen& s, opdet_row& line, const char* qty_text, const char* package, int unit_dp,
                   int stock_dp, bool unit_applies, double pack, int label_type_field, int labels_field,
                   int package_field, int& field, double& qty, double& line_qty) {
    const opdent_line_run& run = *s.run;
    // Until a check names another field, a refusal points at the quantity. The caller turns 0 into
    // field 1, the number opdent_line_fields gives to the quantity.
    field = 0;
    if (s.has_package) {
        putarray(s.form, "package_desc", 0, narr_code_desc(PACKAGE_TYPE, package));
        if (!narr_code_check(PACKAGE_TYPE, package, 1, 1)) {
            field = package_field;
            return false;
        }
    }
    // A blank quantity is refused without a message and simply asked again; a typed 0 is not blank
    // and goes on through the checks.
    if (rtrim(std::string_view(qty_text)).empty()) return false;
    double typed = 0;
    const int number = numchk(trim(qty_text), unit_dp, &typed);
    // The comparison is in line units, as typed. With over_confirm set the excess is let through
    // here, and ask_line then checks it against the free stock for product lines.
    if (number == 0 && !run.over_confirm && typed > line.sell_ordered_qty + ZERO_TOLERANCE) {
        fpopmsg("amount_too_large");
        return false;
    }
    if (is_serial(line)) {
        // Serial-numbered goods leave in whole units, so 2.5 is refused even where the line's
        // decimals would allow it.
        if (number != 0 || typed < 0 || typed != std::floor(typed)) {
            fpopmsg("quantity_invalid");
            return false;
        }
    } else if (number != 0 || typed < 0) {
        fpopmsg("quantity_invalid");
        return false;
    }
    // With a pack of 12, 24 is accepted and 30 is not; unit_pack gives 0 where no pack applies.
    if (run.unit_mode == OPDENT_UNITS_MULTIPLE && unit_applies && !qty_is_multiple(typed, pack)) {
        fpopmsg("quantity_invalid");
        return false;
    }
    // When the typed quantity equals the ordered one, the stock quantity is taken from the line
    // instead of being converted. Converting could round differently and make a full despatch look
    // slightly short or over.
    if (std::fabs((typed + ZERO_TOLERANCE) - (line.sell_ordered_qty + ZERO_TOLERANCE)) > SAME_QTY) {
        qty = unit_qty_apply(typed, is_serial(line) ? run.qty_dp : stock_dp, line.unit_factor, line.unit_operator);
        // A whole number of line units can still convert to a fraction of stock units, so serial
        // lines are tested a second time after the conversion.
        if (is_serial(line) && qty != std::floor(qty)) {
            fpopmsg("invalid_sn_quantity");
            return false;
        }
    } else {
        qty = line.ordered_qty;
    }
    line_qty = typed;
    if (run.unit_mode == OPDENT_UNITS_MULTIPLE && line.line_type[0] == 'P' && run.stock_installed) {
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, field_text(line.warehouse, 2), field_text(line.product, 20));
        stock_row stock{};
        // The second test of the field is needed because strchr also finds the terminating zero of
        // "DPB", so a zero byte would otherwise count as a match. A stock record that cannot be
        // read skips the conversion check.
        if (ARead(run.stock_handle, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0 &&
            std::strchr("DPB", stock.despatch_unit_usage[0]) && stock.despatch_unit_usage[0]) {
            double converted = 0;
            int decimals = 0;
            // Only the verdict matters here; the converted quantity and its decimals are dropped,
            // and the line goes on with qty and line_qty.
            if (!despatch_conv_check(qty, &converted, &decimals, 0, &stock)) return false;
        }
    }
    if (line.line_type[0] == 'P') {
        int bad = 0;
        // The field numbers go in so that bad can come back as the one to read again, which
        // ask_line uses as its start field.
        if (!op_check_label_type(&line, run.lifo_fifo ? 1 : 0, &bad, label_type_field, labels_field)) {
            field = bad;
            return false;
        }
    }
    // Comes last because it needs the final quantity in stock units, and so that the lot service
    // is not called for a line the other checks refuse.
    if (using_da0740() && lot_check && !lot_check(*s.run, line, qty)) return false;
    return true;
}

// Asks one line in row until F9 despatches it, or F1, F6 or F7. The key.
int ask_line(line_screen& s, opdet_row& line, opdet_x& x, int row) {
    opdent_line_run& run = *s.run;
    stock_row stock{};
    // The record is read once and serves the whole time the line is asked; free_stock_covers reads
    // it again when an excess has to be judged.
    const bool has_stock = line_stock(run, line, stock);
    const bool unit_applies = unit_key(run, line, has_stock ? &stock : nullptr);
    int unit_dp = 0;
    const double pack = unit_pack(run, line, has_stock ? &stock : nullptr, unit_dp);
    const int stock_dp = digit_or(line.stock_qty_decs, run.qty_dp);
    char qty_format[16];
    std::snprintf(qty_format, sizeof qty_format, "N20.%d", unit_dp);
    char qty_text[24];
    // The allocated quantity in line units is proposed, so F9 straight away despatches what is
    // allocated, provided the checks pass. The text is a working copy: edits do not touch the
    // line.
    std::snprintf(qty_text, sizeof qty_text, "%s", encnum(line.sell_allocated_qty, unit_dp).c_str());
    char package[12];
    std::snprintf(package, sizeof package, "%s", text_of(line.package_code).c_str());
    fkeys(key_line(s, line, unit_applies));
    putfield(s.form, "list_1", fmsg("list_1"));
    int start = 1;
    for (;;) {
        // The counter restarts at 0 on every pass, so the numbering holds from one to the next:
        // quantity 1, package 2 and, for a product line, labels 3 and label type 4. A stored start
        // field therefore stays valid.
        int counter = 0, qty_field = 0, label_type_field = 0, labels_field = 0, package_field = 0;
        opdent_line_fields(counter, row, run.lifo_fifo, qty_format, line, &qty_field, &label_type_field,
                           &labels_field, &package_field, qty_text, package);
        opdent_label_prompts(s.form.c_str(), line, run.lifo_fifo);
        // The list offers just the keys that do something for this line and ends with 0, the
        // terminator that allowkey expects.
        std::vector<int> keys = {1, 6, 7, 9};
        if (s.has_package) keys.push_back(2);
        if (unit_applies) keys.push_back(4);
        if (service_key(s)) keys.push_back(8);
        if (lot_key(line)) keys.push_back(13);
        keys.push_back(0);
        allowkey(keys.data());
        const int key = newget(start, 0);
        allowkey({0});
        start = 1;
        if (key == 2) {
            // The code browse belongs to the package field alone; F2 anywhere else gets
            // "no_browse". In both cases the clerk returns to the field he was in.
            if (package_field && fieldnum == package_field) {
                char description[61] = {};
                if (narr_code_browse(PACKAGE_TYPE, package, description))
                    putarray(s.form, "package_desc", row, description);
            } else {
                fpopmsg("no_browse");
            }
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        if (key == 4 && unit_applies) {
            double qty = 0;
            // The result of numchk is not looked at here, since whatever the unit entry leaves in
            // qty_text is checked in full at F9.
            numchk(trim(qty_text), -1, &qty);
            if (run.unit_mode == OPDENT_UNITS_SELL) {
                // The selling-unit entry works in stock units.
                double stock_qty = unit_qty_apply(qty, stock_dp, line.unit_factor, line.unit_operator);
                sell_units_entry(stock, &stock_qty, is_serial(line) ? 0 : run.qty_dp);
                // The entry worked in stock units, while qty_text must hold line units, so the
                // result is converted back with the same factor and operator.
                qty = unit_qty_unapply(stock_qty, unit_dp, line.unit_factor, line.unit_operator);
                std::snprintf(qty_text, sizeof qty_text, "%s", encnum(qty, unit_dp).c_str());
            } else {
                const char* text = mult_units_entry(stock, &qty, text_of(line.unit).c_str(), line.unit_factor,
                                                    line.unit_operator, stock_dp, unit_dp, pack);
                std::snprintf(qty_text, sizeof qty_text, "%s", trim(text ? text : "").data());
            }
            continue;
        }
        if (key == 8 && service_key(s)) {
            // Added lines make the caller's list of line numbers out of date, so control goes back
            // to opdent_line_screen, which collects the lines again and asks this line anew.
            if (service_add(run)) return OPDENT_KEY_LINES_CHANGED;
            continue;
        }
        if (key == 13 && lot_key(line)) {
            double qty = 0;
            numchk(trim(qty_text), -1, &qty);
            lot_maintenance(run, line, qty);
            continue;
        }
        if (key == 1 || key == 6 || key == 7) {
            // Quantity and package were typed into separate buffers, so drawing the row from the
            // line replaces the abandoned entries on the screen.
            opdent_show_line(line, run.value_format, row, run.stock_installed, s.form.c_str(), &x);
            return key;
        }
        if (key != 9) continue;
        int field = 0;
        double qty = 0, line_qty = 0;
        if (!line_accepted(s, line, qty_text, package, unit_dp, stock_dp, unit_applies, pack, label_type_field,
                           labels_field, package_field, field, qty, line_qty)) {
            start = field > 0 ? field : 1;
            continue;
        }
        // Reached only for an excess over the order, compared at the line's stock decimals. A
        // refusal starts again at the quantity, as start is already 1.
        if (line.line_type[0] == 'P' && run.stock_installed && qty > 0 && run.over_confirm &&
            pellround(qty, stock_dp) > pellround(line.ordered_qty, stock_dp) && !free_stock_covers(run, line, qty))
            continue;
        // Done only once the checks have passed, so a refused package never reaches the line. The
        // field is blank padded before the code is copied in; its last byte is left alone.
        std::memset(line.package_code, ' ', sizeof line.package_code - 1);
        std::memcpy(line.package_code, package, std::min(std::strlen(package), sizeof line.package_code - 1));
        if (is_bundle(line)) {
            // The bundle goes with its order quantity through the bundle
            // services; when they refuse, the line is asked again.
            if (opdent_bundle_despatch()(run, line, x, true) <= 0) {
                // The refused attempt may have altered the line in memory, so it is fetched from
                // file before being asked again.
                read_line(s, opdet_line_number(line), line, x);
                continue;
            }
            // The bundle services work on file as well, so the row is drawn from a fresh read.
            read_line(s, opdet_line_number(line), line, x);
            opdent_show_line(line, run.value_format, row, run.stock_installed, s.form.c_str(), &x);
            return 9;
        }
        // Takes both quantities, stock units in qty and line units in line_qty, as worked out by
        // line_accepted. Anything but OPDENT_LINE_DESPATCHED keeps the clerk on this line.
        const int result = opdent_despatch_line(run, line, x, qty, line_qty);
        if (result != OPDENT_LINE_DESPATCHED) {
            // The line stays as it was on file: read it again and ask again.
            read_line(s, opdet_line_number(line), line, x);
            continue;
        }
        opdent_show_line(line, run.value_format, row, run.stock_installed, s.form.c_str(), &x);
        // The order totals in the run are shown again after each despatch, since the line's value
        // may have changed with it.
        putfield("header", "value", value_text(run.value_format, run.net_value));
        putfield("header", "value_gross", value_text(run.value_format, run.gross_value));
        return 9;
    }
}

}  // namespace

// The prompts stand once on the form, not once per row, so they are emptied for a line they do not
// apply to; otherwise those of the line before would remain.
void opdent_label_prompts(const char* form, const opdet_row& line, bool lifo_fifo) {
    const bool product = line.line_type[0] == 'P';
    putfield(form, "no_of_labels_msg", product ? fmsg("no_of_labels_msg") : "");
    putfield(form, "label_type_msg", product && lifo_fifo ? fmsg("label_type_msg") : "");
}

// Declares the input fields of one row and hands back their numbers, with 0 for a field not
// declared. The order of the usefield calls fixes the numbering. qty_text needs room for at least
// 21 characters and package for 11. Labels and label type are typed straight into the line, so the
// line must outlive the input.
void opdent_line_fields(int& counter, int row, bool lifo_fifo, const char* qty_format, opdet_row& line,
                        int* qty_field, int* label_type_field, int* labels_field, int* package_field,
                        char* qty_text, char* package) {
    *qty_field = *label_type_field = *labels_field = *package_field = 0;
    usefield(*qty_field = ++counter, "despatch_qty", row, field_ref(qty_text, 21), qty_format);
    usefield(*package_field = ++counter, "package", row, field_ref(package, 11), narr_code_fmt(PACKAGE_TYPE));
    if (line.line_type[0] != 'P') return;
    usefield(*labels_field = ++counter, "no_of_labels", 0, field_ref(line.no_of_labels, sizeof line.no_of_labels),
             "N5");
    if (lifo_fifo)
        usefield(*label_type_field = ++counter, "label_type", 0,
                 field_ref(line.label_type, sizeof line.label_type), "U1");
}

void opdent_show_line(const opdet_row& line, const char* value_format, int row, bool stock_installed,
                      const char* form, const opdet_x* line_x) {
    (void)stock_installed;
    (void)line_x;
    putarray(form, "warehouse", row, text_of(line.warehouse));
    // A line of type 'C' carries text only, so the quantities and values are not drawn for it.
    if (line.line_type[0] == 'C') {
        putarray(form, "description2", row, text_of(line.long_description));
        return;
    }
    // The function is given no run, so the fallback decimals come from the system key rather than
    // from the run's settings.
    const int unit_dp = digit_or(line.sell_qty_decs, syskey_int("STQTYDEC", "01"));
    putarray(form, "product", row, text_of(line.product));
    putarray(form, "proj_code", row, oi_detpr_text(std::string(field_text(line.line_key, 14)).c_str()));
    putarray(form, "allocated_qty", row, encnum(line.sell_allocated_qty, unit_dp));
    // Left empty for lines without a bundle quantity, so a zero does not show as if it were an
    // original quantity.
    putarray(form, "orig_quantity", row, line.bundle_qty > 0 ? encnum(line.bundle_qty, unit_dp) : "");
    if (syskey_yes("OPSHIPDATE", "00")) putarray(form, "crsd", row, text_of(line.ship_date));
    putarray(form, "gross", row, value_text(value_format, gross_of(line)));
    putarray(form, "vat", row, value_text(value_format, line.vat_amount));
    putarray(form, "vatind", row, text_of(line.vat_inclusive));
    putarray(form, "vatcode", row, text_of(line.vat_code));
    putarray(form, "despatch_qty", row, encnum(line.sell_despatched_qty, unit_dp));
    putarray(form, "description", row, text_of(line.description));
    putarray(form, "description2", row, text_of(line.long_description));
    putarray(form, "det_value", row, value_text(value_format, line.net_value));
    putarray(form, "serial_ind", row, text_of(line.serial_indicator));
    putarray(form, "back_ind", row, text_of(line.line_state));
    const std::string package = text_of(line.package_code);
    putarray(form, "package", row, package);
    // A blank code skips the lookup and shows an empty description.
    putarray(form, "package_desc", row, package.empty() ? "" : narr_code_desc(PACKAGE_TYPE, package.c_str()));
}

// Moves the order totals by the difference a line's change makes, without summing the order again.
// The line must already hold its new values: with an old net of 100 and a new one of 60, an order
// net of 500 becomes 460. legal_base_diff is left as it is.
void opdent_line_value_change(const opdet_row& line, double old_net, double old_gross, double& order_net,
                              double& order_gross, double& legal_base_diff, const opdetl_row* legal_line,
                              const opdet_x* line_x) {
    (void)legal_line;
    (void)line_x;
    (void)legal_base_diff;
    order_net += line.net_value - old_net;
    order_gross += gross_of(line) - old_gross;
}

// Returns the last key: 1 for F1, 9 when the last line asked was despatched, 0 when no line had to
// be asked. A form that cannot be opened also gives 1, so the caller sees it as F1.
int opdent_line_screen(opdent_line_run& run) {
    line_screen s;
    s.run = &run;
    s.form = using_pr_da0558() ? "main_pr" : "main";
    if (openform(s.form) < 0) return 1;
    int first = 1, last = MAX_ROWS;
    // An array over form rows 3 to 7 gives first_row 3 and 5 rows; one of 10 rows is cut to
    // MAX_ROWS. Without limits from the form, rows 1 to 8 are assumed.
    if (arraylim("product", &first, &last) > 0) {
        s.first_row = first;
        s.rows = std::min(MAX_ROWS, last - first + 1);
    }
    if (s.rows < 1) s.rows = 1;
    s.has_package = fieldenq(s.form, "package") == 1;
    putfield(s.form, "qty_1_msg", fmsg("qty_1_msg"));
    putfield(s.form, "qty_2_msg", fmsg("qty_2_msg"));

    collect_lines(s);
    // Taken once on entry, so the lines despatched from this screen share one movement time.
    if (using_da0526()) time_now_format(run.move_time);
    opdet_row line{};
    opdet_x x{};
    run.whole_order = false;

    int last_key = 0;
    // Each turn is a pass over the whole order from page 1. The line numbers are kept between
    // passes, but the lines are read again, so those finished meanwhile are not asked twice.
    for (;;) {
        bool asked = false;
        bool skip_page = false;
        int page = 0;
        for (size_t i = 0; i < s.numbers.size(); ++i) {
            // With first_row 1 and 8 rows, index 10 falls on row 1 + 10 % 8 = 3. Reaching the
            // first row again means a new page, which is drawn and ends an F6 skip.
            const int row = s.first_row + static_cast<int>(i % s.rows);
            if (row == s.first_row) {
                show_page(s, i, ++page);
                skip_page = false;
            }
            // The page is drawn before this test, so lines passed over here or below can still be
            // seen by the clerk.
            if (skip_page || !read_line(s, s.numbers[i], line, x)) continue;
            const char state = line.line_state[0];
            if (state == 'D' || state == 'P' || line.line_type[0] == 'C') continue;
            // Components go with their bundle; a bundle is asked only where
            // the bundle services are there to despatch it.
            if (is_component(line) || (is_bundle(line) && !opdent_bundle_despatch())) continue;
            asked = true;
            last_key = ask_line(s, line, x, row);
            if (last_key == OPDENT_KEY_LINES_CHANGED) {
                // A line was added: the page again from its first line, and
                // the current line asked again.
                collect_lines(s);
                // Rounds the index down to the start of its page: index 10 with 8 rows gives 8.
                show_page(s, i - i % s.rows, page);
                putfield("header", "value", value_text(run.value_format, run.net_value));
                putfield("header", "value_gross", value_text(run.value_format, run.gross_value));
                if (i % s.rows == 0) --page;  // the page is shown again as it starts
                // Cancels the loop's own step so the same index comes up again. At index 0 the
                // unsigned value wraps to its maximum, and the following ++i brings it back to 0.
                --i;
                continue;
            }
            // Leaves at once; lines despatched earlier on the screen are not taken back here.
            if (last_key == 1) {
                closform(s.form);
                return 1;
            }
            // F6 passes over the rest of the page. F7 needs no action of its own: the loop simply
            // moves to the next line.
            if (last_key == 6) skip_page = true;
        }
        // Another pass starts when the last line asked was left with F6 or F7, so the clerk can
        // return to skipped lines. It ends when that line was despatched, or when a pass found
        // nothing to ask, which prevents an endless loop over a finished order.
        if (asked && (last_key == 6 || last_key == 7)) continue;
        break;
    }
    closform(s.form);
    return last_key;
}

// Passing null withdraws the service, and F8 is then no longer offered. A later call replaces the
// earlier function.
void opdent_set_service_add(opdent_service_add_fn fn) {
    hook_note("opdent_set_service_add", fn != nullptr);
    service_add = fn;
}

// Both pointers are replaced together, so registering one with a null for the other removes the
// other.
void opdent_set_lots(opdent_lot_maintenance_fn maintenance, opdent_lot_check_fn check) {
    hook_note("opdent_set_lots", maintenance != nullptr || check != nullptr);
    lot_maintenance = maintenance;
    lot_check = check;
}
