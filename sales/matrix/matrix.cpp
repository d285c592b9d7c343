// The size and colour matrix: entry and the loading of the family.
#include "sales/matrix/matrix.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/prices/prices.h"
#include "common/screens/edition/edition_config.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/supersession/supersession.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen_state.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/line_entry/line_entry.h"
#include "sales/matrix/matrix_state.h"
#include "tables/edition.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// One matrix runs at a time. matrix_begin clears and refills this state, the load and the window
// functions work on it, and matrix_end destroys its lists. Other sources reach it through
// matrix_now, so nothing taken from the lists may be kept past matrix_end.
matrix_state state;

// Two characters of warehouse and twenty of product, the fixed width that the "%-2.2s%-20.20s"
// formats below produce.
constexpr int STOCK_KEY_CHARS = 22;

std::string trimmed(std::string_view text) { return std::string(rtrim(text)); }

// Reads the stock row of warehouse + product (no lock) on the order's
// stock handle. The status of the read.
int read_stock(order_entry_context& context, const char* warehouse, const char* product, stock_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Both parts are padded with blanks, so the product always starts at position 2: warehouse
    // "01" and product "AB" give "01AB" and 18 blanks.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    return ARead(context.handles->stock, DBI_EQUAL, key, 1, 0, &row, sizeof row);
}

void lists_create() {
    // Each list has two keys, and the key lengths leave out the terminator of the field: 11 is the
    // letter and ten characters of code, 5 the letter and four of sequence, 8 the two sequences of
    // a cell. A change to the snprintf formats that fill these fields needs the same change here.
    matrix_state& s = state;
    s.axes = ll_list{};
    s.axes.data_size = sizeof(matrix_axis_entry);
    s.axes.dup_mode = 'U';
    s.axes.key_count = 2;
    s.axes.key_offset[0] = 0;
    s.axes.key_length[0] = 11;
    s.axes.key_offset[1] = offsetof(matrix_axis_entry, order);
    s.axes.key_length[1] = 5;
    ll_create(&s.axes);
    s.cells = ll_list{};
    s.cells.data_size = sizeof(matrix_cell);
    s.cells.dup_mode = 'U';
    s.cells.key_count = 2;
    s.cells.key_offset[0] = 0;
    s.cells.key_length[0] = 8;
    s.cells.key_offset[1] = offsetof(matrix_cell, stock_key);
    s.cells.key_length[1] = STOCK_KEY_CHARS;
    ll_create(&s.cells);
}

void lists_destroy() {
    ll_destroy(&state.axes);
    ll_destroy(&state.cells);
}

// Reads a size or colour code in its table: true with the row when found.
bool read_code(int handle, std::string_view code, opprdsiz_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The precision bounds the copy, as a string_view need not end in a null.
    std::snprintf(key, sizeof key, "%.*s", static_cast<int>(code.size()), code.data());
    return ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// Adds the axis entry of a code when the axis has none yet.
void axis_add(char letter, const opprdsiz_row& code) {
    // Both axes share one list and are kept apart by the leading letter. With letter C, code "RED"
    // and sequence "0010" the keys are "CRED" padded to 11 characters and "C0010".
    matrix_axis_entry entry{};
    std::snprintf(entry.code, sizeof entry.code, "%c%-10.10s", letter, code.code);
    std::snprintf(entry.order, sizeof entry.order, "%c%4.4s", letter, code.sequence);
    std::snprintf(entry.description, sizeof entry.description, "%.10s", code.description);
    ll_write_quiet(&state.axes, &entry);
}

// The member's own product code, or its alpha code for families by alpha
// code: where its size and colour codes stand.
std::string code_source(const stock_row& row) {
    return std::string(state.by_alpha ? field_text(row.alpha_code) : field_text(row.product));
}

// A member of the family: its cell, when its codes are on file.
void member_add(order_entry_context& context, line_entry_work& work, stock_row row, int handle_colour,
                int handle_size, int& not_on_list) {
    // The row comes in by value, since a supersession replaces it here while the caller still
    // needs the member it read to find its place again.
    matrix_state& s = state;
    if (s.supersede) {
        stock_x x{};
        char key[LINE_STOCK_KEY_SIZE] = {};
        // The supersession check gets a copy, so the clerk's current line stays as it was.
        opdet_row line = work.line;
        if (oi_supersession(row, x, *context.header, line, key, context.handles->stock, 0, 0, 1, context.mode) > 0) {
            stock_row successor{};
            // The key returned holds the warehouse in its first two characters and the product
            // from the third on, hence key + 2.
            if (read_stock(context, key, key + 2, successor) < 0) {
                poplist({"Supersession not found", trimmed(key)});
                return;
            }
            // From here on the price check, free quantity, codes and stock key are those of the
            // successor, so the cell stands for the successor and not for the member walked.
            row = successor;
        }
        dbi_unlock(context.handles->stock, 0);
    }
    if (context.price_list_mandatory) {
        char price_row[128] = {};
        const ophead_row& h = *context.header;
        const std::string product(field_text(row.product));
        const int handle = context.handles->price_list;
        // Without an open price list handle the first test is skipped and price_on_oplist alone
        // decides. A product that neither finds gets no cell and is only counted, for the message
        // at the end of the load.
        const bool standing =
            handle > 0 && price_list_read(0, h.price_list, product.c_str(), h.customer, price_row, handle, nullptr) != 0;
        if (!standing && !price_on_oplist(h.price_list, product.c_str())) {
            ++not_on_list;
            return;
        }
    }
    const double free = opmatrix_free_qty(row);
    const std::string source = code_source(row);
    const int f = s.family_length;
    // The code is laid out as family, size, colour. With lengths 5, 2 and 3, "SHIRTXLRED" gives
    // size "XL" from position 5 and colour "RED" from position 7. The length tests matter because
    // substr throws when it starts beyond the end; a short code yields an empty part instead.
    std::string colour = source.size() > static_cast<size_t>(f + s.size_length)
                             ? source.substr(f + s.size_length, s.colour_length)
                             : std::string();
    std::string size = source.size() > static_cast<size_t>(f) ? source.substr(f, s.size_length) : std::string();
    opprdsiz_row colour_row{};
    opprdsiz_row size_row{};
    // Both codes are read before either axis is touched, so a member dropped for an unknown code
    // leaves no empty row or column behind. It is not counted in not_on_list.
    if (!read_code(handle_colour, colour, colour_row)) return;
    if (!read_code(handle_size, size, size_row)) return;
    // The letter names the axis rather than the kind of code: C is always the vertical one and S
    // the horizontal one. In a reversed grid the sizes therefore go in under C and the colours
    // under S.
    const char colour_letter = s.reversed ? 'S' : 'C';
    const char size_letter = s.reversed ? 'C' : 'S';
    axis_add(colour_letter, colour_row);
    axis_add(size_letter, size_row);
    matrix_cell cell{};
    const opprdsiz_row& vert = s.reversed ? size_row : colour_row;
    const opprdsiz_row& horiz = s.reversed ? colour_row : size_row;
    // Vertical sequence first, as matrix_find_cell builds it. Colour "0010" and size "0020" give
    // "00100020", or "00200010" when reversed. Members whose codes share both sequences fall on
    // the same cell.
    std::snprintf(cell.cell_key, sizeof cell.cell_key, "%4.4s%4.4s", vert.sequence, horiz.sequence);
    std::snprintf(cell.stock_key, sizeof cell.stock_key, "%-2.2s%-20.20s", row.warehouse, row.product);
    std::snprintf(cell.size_desc, sizeof cell.size_desc, "%.10s", size_row.description);
    std::snprintf(cell.colour_desc, sizeof cell.colour_desc, "%.10s", colour_row.description);
    cell.quantity = 0;
    cell.free_qty = free;
    ll_write_quiet(&s.cells, &cell);  // a second member of the same cell is dropped
}

bool same_warehouse(const stock_row& row) { return std::memcmp(row.warehouse, state.warehouse, 2) == 0; }

// The family's description in the left column, 11 characters wide, over
// its two rows: broken between words where they fit, else at the width,
// so that all of it shows.
void show_family_description(const std::string& description) {
    constexpr size_t kWidth = 11;
    std::vector<std::string> rows = popup_wrap({std::string(rtrim(description))}, static_cast<int>(kWidth));
    // If "Blue jackets short" wraps to three rows, it is cut at the width instead, as "Blue
    // jacket" and "s short".
    if (rows.size() > 2) rows = {description.substr(0, kWidth), std::string(rtrim(description.substr(kWidth)))};
    // A short description is filled up with an empty second row, so both elements of the array are
    // always written.
    rows.resize(2);
    for (int element = 1; element <= 2; ++element) putarray("matrix", "family_desc", element, rows[element - 1]);
}

}  // namespace

matrix_state& matrix_now() { return state; }

// The caller gives the vertical sequence first, whichever of size or colour that is. False means
// that no member stands at that crossing, which is normal in a family that lacks some
// combinations.
bool matrix_find_cell(const char* vert_seq, const char* horiz_seq, matrix_cell* cell) {
    char key[16] = {};
    std::snprintf(key, sizeof key, "%4.4s%4.4s", vert_seq, horiz_seq);
    return ll_read(&state.cells, 'D', 0, key, cell) != 0;
}

// Relies on the formula and decimals that matrix_begin sets before the load. Without a formula, 10
// units with 4 allocated give 6, or 3 when the traceability is F and 3 are uninspected. A negative
// result becomes 0, so a shortage does not show.
double opmatrix_free_qty(const stock_row& row) {
    double free = 0;
    if (state.formula) {
        free = fqty_formula_eval(state.letters, state.signs, row);
    } else {
        free = row.units - row.allocated_qty;
        if (row.traceability[0] == 'F') free -= row.uninspected;
    }
    free = pellround(free, state.decimals, 0);
    if (free < 0) free = 0;
    state.current_free = free;
    return free;
}

int opmatrix_load(order_entry_context& context, line_entry_work& work, product_work& product,
                  const vestra_code_config& config) {
    matrix_state& s = state;
    putfield("matrix", "wh", s.warehouse);
    putfield("matrix", "product_family", s.family);
    show_family_description(s.family_desc);
    // A large family takes a moment: the key line says what is going on
    // without waiting for a key, and is cleared once the grid is ready.
    fkeys(fmsg("matrix_setup"));
    flushscr();
    dbi_handle colours, sizes;
    // A code table that cannot be opened ends with the same message as a family without members.
    if (AOpen(config.colour_table_path, nullptr, 0, colours.out(), 0, 0) < 0 ||
        AOpen(config.size_table_path, nullptr, 0, sizes.out(), 0, 0) < 0) {
        fkeys("");
        fpopmsg("no_matrix_items", s.family);
        return -1;
    }
    const int stock = context.handles->stock;
    const int f = s.family_length;
    int not_on_list = 0;
    stock_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    if (!s.by_alpha) {
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, s.family);
        // This read only sets the position, as it has no row buffer. The walk begins with the row
        // after it, so the family's own row is not taken as a member.
        ARead(stock, DBI_EQUAL, key, 1, 0, nullptr, 0);
        for (;;) {
            if (ARead(stock, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0) break;
            // In this key order the members of one warehouse stand together, so the first row
            // outside the family ends the walk.
            if (!same_warehouse(row) || std::strncmp(row.product, s.family, f) != 0) break;
            const std::string member(key, STOCK_KEY_CHARS);
            member_add(context, work, row, colours.get(), sizes.get(), not_on_list);
            // Back on the member's key, whatever the walk read meanwhile.
            std::snprintf(key, sizeof key, "%s", member.c_str());
            ARead(stock, DBI_EQUAL, key, 1, 0, nullptr, 0);
        }
    } else {
        // The prefix comes from the family's stock row, which matrix_begin must have read into
        // product.stock before this.
        const std::string start = std::string(field_text(product.stock.alpha_code)).substr(0, f);
        std::snprintf(key, sizeof key, "%-*.*s", f, f, start.c_str());
        const std::string family_alpha(key);
        ARead(stock, DBI_EQUAL, key, 3, 0, nullptr, 0);
        for (;;) {
            if (ARead(stock, DBI_NEXT, key, 3, 0, &row, sizeof row) < 0) break;
            if (std::strncmp(row.alpha_code, family_alpha.c_str(), f) != 0) break;
            // The alpha key does not group by warehouse, so a row of another warehouse is passed
            // over and does not end the walk. A product no longer than the family length is the
            // family itself: with length 5, "SHIRT" is skipped and "SHIRTXLRED" is loaded.
            if (static_cast<int>(rtrim(field_text(row.product)).size()) <= f || !same_warehouse(row)) continue;
            member_add(context, work, row, colours.get(), sizes.get(), not_on_list);
            // Back on the member, in the order of the alpha key.
            const auto is_member = [&row](const stock_row& r) {
                return std::memcmp(r.warehouse, row.warehouse, 2) == 0 &&
                       std::strncmp(r.product, row.product, sizeof row.product) == 0;
            };
            stock_row again{};
            std::snprintf(key, sizeof key, "%s", std::string(field_text(row.alpha_code)).c_str());
            // Several rows can share an alpha code, so the read by code may land on another of
            // them. Stepping on to the same warehouse and product keeps the walk moving; resuming
            // from the first of two such rows would return the second again and again.
            int read = ARead(stock, DBI_EQUAL, key, 3, 0, &again, sizeof again);
            while (read >= 0 && !is_member(again)) read = ARead(stock, DBI_NEXT, key, 3, 0, &again, sizeof again);
            // When the member can no longer be found the walk stops, and the cells loaded so far
            // are kept.
            if (read < 0) break;
        }
    }
    fkeys("");
    // Only a notice: the members that passed still make a grid. If none did, the test below
    // refuses the family.
    if (context.price_list_mandatory && not_on_list > 0)
        poplist({"Some or all of this product family are not available on portfolio"});
    if (s.cells.count == 0) {
        fpopmsg("no_matrix_items", s.family);
        return -1;
    }
    return 0;
}

int matrix_begin(order_entry_context& context, line_entry_work& work, product_work& product,
                 const vestra_code_config& config) {
    matrix_state& s = state;
    // The lists go before the state is cleared, since the assignment below overwrites the list
    // headers that lead to their entries.
    ll_destroy(&s.axes);
    ll_destroy(&s.cells);
    s = matrix_state{};
    s.mode = context.mode;
    s.family_length = config.family_length;
    s.size_length = config.size_length;
    s.colour_length = config.colour_length;
    s.by_alpha = config.family_from_alpha ? 1 : 0;
    s.reversed = config.matrix_reversed ? 1 : 0;
    {
        char formula[32] = {};
        syskey_copy("STCALCFQTY", formula);
        const std::string text = trimmed(formula);
        if (!fqty_formula_parse(text.c_str(), s.letters, s.signs))
            aborterr(fmsg("bad_system_key", "STCALCFQTY", text));
        // An empty formula leaves this at 0, and opmatrix_free_qty then works from units less
        // allocations.
        s.formula = text.empty() ? 0 : 1;
    }
    s.family_input = syskey_yes("VXGETFAMCD", "00") ? 1 : 0;
    s.supersede = syskey_yes("VXSTSUP", "00") ? 1 : 0;
    // The grid is a screen of its own: the line array comes back with its
    // next read.
    blkscn();
    openform("matrix");
    std::snprintf(s.warehouse, sizeof s.warehouse, "%-2.2s", work.line.warehouse);
    std::snprintf(s.family, sizeof s.family, "%s", trimmed(field_text(work.line.product)).c_str());
    product.stock = stock_row{};
    // A family without a stock row is not refused here. It goes on with a blank row, and the load
    // decides whether there are members.
    if (read_stock(context, s.warehouse, s.family, product.stock) < 0) product.stock = stock_row{};
    if (s.supersede) {
        char key[LINE_STOCK_KEY_SIZE] = {};
        opdet_row line = work.line;
        if (oi_supersession(product.stock, product.stock_ext, *context.header, line, key, context.handles->stock, 0,
                            0, 1, context.mode) > 0) {
            dbi_unlock(context.handles->stock, 0);
            if (read_stock(context, key, key + 2, product.stock) < 0) {
                poplist({"Supersession not found", trimmed(key)});
                // Only the form is closed on these early returns, as the lists are not created
                // until further down.
                closform("matrix");
                return -1;
            }
            // The successor must itself be a family: with a family length of 5, "01SHIRT" has 7
            // characters and passes, while "01SHIRTXLRED" has 12 and is refused.
            if (static_cast<int>(trimmed(key).size()) != config.family_length + 2) {
                poplist({"Supersession not a product family", trimmed(key)});
                closform("matrix");
                return -1;
            }
            std::snprintf(s.family, sizeof s.family, "%s", trimmed(key + 2).c_str());
        }
    }
    std::snprintf(s.family_desc, sizeof s.family_desc, "%s", std::string(field_text(product.stock.description)).c_str());
    std::snprintf(s.family_field, sizeof s.family_field, "%.20s", s.family);
    {
        char unit[12] = {};
        std::snprintf(unit, sizeof unit, "%.6s", product.stock.unit_code);
        char decimals_text[2] = {};
        const int fallback = context.decimals ? context.decimals->qty_dp : 0;
        s.decimals = unit_decimals(context.selling_units != 0, unit, decimals_text, product.stock.number_of_dp,
                                   fallback);
        // The formats below have room for one digit of decimals. This has to be settled before the
        // load, which rounds every free quantity by it.
        if (s.decimals < 0 || s.decimals > 9) s.decimals = fallback;
    }
    // The doubled percent sign survives as one: 2 decimals give "%10.2f" here and "N10.2" as the
    // input picture.
    std::snprintf(s.display_format, sizeof s.display_format, "%%10.%df", s.decimals);
    std::snprintf(s.input_picture, sizeof s.input_picture, "N10.%d", s.decimals);
    lists_create();
    s.total = 0;
    if (opmatrix_load(context, work, product, config) < 0) {
        // A failed load cleans up here, so callers just return when matrix_begin fails and must
        // not call matrix_end themselves.
        matrix_end();
        return -1;
    }
    return 0;
}

void matrix_end() {
    lists_destroy();
    closform("matrix");
}

int opmatrix_enter(order_entry_context& context, line_entry_work& work, product_work& product,
                   const vestra_code_config& config) {
    // Tested before matrix_begin, so a refusal leaves the screen and the matrix state untouched.
    if (work.read_row == -1) {
        fpopmsg("matrix_not_allowed");
        return -1;
    }
    if (matrix_begin(context, work, product, config) < 0) return -1;
    matrix_state& s = state;
    opmatrix_key_loop(context, work, product);
    // The line form is made current before any line is created, and again after matrix_end has
    // closed the grid.
    useform(oi_line_form_name());
    if (fnkey == 1) {
        matrix_end();
        useform(oi_line_form_name());
        return -1;
    }
    // The cells still hold the quantities here, so this must come before matrix_end. A window
    // accepted with nothing entered creates no line and still returns 0.
    if (s.total > 0) opmatrix_create_lines(context, work, product);
    // The family was only the way into the grid, so its warehouse and product are taken off the
    // current line.
    field_set(work.line.warehouse, "");
    field_set(work.line.product, "");
    matrix_end();
    useform(oi_line_form_name());
    return 0;
}

int opmatrix_show(order_entry_context& context, line_entry_work& work, product_work& product,
                  const vestra_code_config& config, matrix_quantity_fn quantity_of, void* data) {
    if (matrix_begin(context, work, product, config) < 0) return -1;
    matrix_state& s = state;
    s.total = 0;
    matrix_cell cell{};
    for (int more = ll_read(&s.cells, 'F', 0, nullptr, &cell); more; more = ll_read(&s.cells, 'N', 0, nullptr, &cell)) {
        char stock_key[STOCK_KEY_CHARS + 1] = {};
        // The callback gets a terminated copy of exactly 22 characters, trailing blanks included,
        // so it must compare with keys padded the same way.
        std::memcpy(stock_key, cell.stock_key, STOCK_KEY_CHARS);
        cell.quantity = quantity_of ? quantity_of(stock_key, data) : 0;
        s.total += cell.quantity;
        // ll_read filled a local copy, so the quantity reaches the grid only through this rewrite,
        // done before the walk moves on. Without a callback every cell is set to 0.
        ll_rewrite(&s.cells, &cell);
    }
    opmatrix_show_loop();
    matrix_end();
    return 0;
}
