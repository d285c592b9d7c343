// The size and colour matrix: the window of 10 by 6 cells, its paging, the
// free quantities and the reading and checking of the typed quantities.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "sales/line_checks/line_checks.h"
#include "sales/matrix/matrix.h"
#include "sales/matrix/matrix_state.h"
#include "tables/sales_orders.h"

namespace {

// The grid's key legends share their keys with those of the line array:
// their texts are the grid's own section of the texts.
std::string legend(std::string_view key) {
    const app_context_scope texts("op", "order_matrix", 10);
    return fmsg(key);
}

// The entries of one axis letter in display (sequence) order.
std::vector<matrix_axis_entry> axis_entries(char letter) {
    std::vector<matrix_axis_entry> out;
    matrix_state& s = matrix_now();
    matrix_axis_entry entry{};
    if (!ll_read(&s.axes, 'F', 1, nullptr, &entry)) return out;
    do {
        if (entry.order[0] == letter) out.push_back(entry);
    } while (ll_read(&s.axes, 'N', 1, nullptr, &entry));
    return out;
}

// Moves one axis: +1 the next window (after the last one, the first
// again), -1 the window before (from the first, the first), 0 stays.
// Fills the names, sequences and count shown.
void axis_show(char letter, int positions, int move, int32_t& start, int32_t& shown, char (*seq)[5],
               const char* names_field) {
    const std::vector<matrix_axis_entry> entries = axis_entries(letter);
    const int n = static_cast<int>(entries.size());
    start = matrix_window_start(start, shown, positions, n, move);
    shown = 0;
    for (int i = 0; i < positions; ++i) {
        const int at = start + i;
        if (at < n) {
            std::snprintf(seq[i], 5, "%.4s", entries[at].order + 1);
            putarray("matrix", names_field, i + 1, std::string(field_text(entries[at].description)));
            ++shown;
        } else {
            seq[i][0] = '\0';
            putarray("matrix", names_field, i + 1, "");
        }
    }
}

std::string quantity_text(double q) {
    char text[32];
    std::snprintf(text, sizeof text, matrix_now().display_format, q);
    return text;
}

bool takes_input(const matrix_cell& cell) {
    return !(matrix_now().mode & OPMODE_INVOICE) || cell.free_qty > 0;
}

void show_total() {
    char text[32];
    std::snprintf(text, sizeof text, matrix_now().display_format, matrix_now().total);
    putfield("matrix", "total_qty", text);
}

// As the clerk leaves a cell the total follows what the window's cells
// hold now: the quantities taken so far, each cell of the window counted
// at its typed text where that is a quantity. The quantities themselves
// are taken when the window is accepted.
void follow_total(int) {
    const matrix_state& s = matrix_now();
    double total = s.total;
    for (int v = 0; v < MATRIX_ROWS; ++v) {
        for (int h = 0; h < MATRIX_COLUMNS; ++h) {
            double q = 0;
            if (numchk(std::string(trim(s.texts[v][h])), s.decimals, &q) == 0 && q >= 0) total += q - s.shown[v][h];
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, s.display_format, total);
    putfield("matrix", "total_qty", text);
}

// Binds the cells of the window as input fields and shows their texts.
void cells_show() {
    matrix_state& s = matrix_now();
    opmatrix_show_free(0);
    s.input_fields = 0;
    for (int v = 0; v < MATRIX_ROWS; ++v) {
        for (int h = 0; h < MATRIX_COLUMNS; ++h) {
            s.shown[v][h] = 0;
            s.texts[v][h][0] = '\0';
            const int element = h * 10 + v + 1;
            matrix_cell cell{};
            if (!s.vert_seq[v][0] || !s.horiz_seq[h][0] || !matrix_find_cell(s.vert_seq[v], s.horiz_seq[h], &cell)) {
                putarray("matrix", "quantities", element, "");
                continue;
            }
            if (cell.quantity > 0) {
                std::snprintf(s.texts[v][h], sizeof s.texts[v][h], "%s", quantity_text(cell.quantity).c_str());
                s.shown[v][h] = cell.quantity;
            }
            putarray("matrix", "quantities", element, s.texts[v][h]);
            if (!takes_input(cell)) continue;
            ++s.input_fields;
            s.field_vert[s.input_fields] = v;
            s.field_horiz[s.input_fields] = h;
        }
    }
}

// Binds the input fields of the window (field 1 starts the list).
void cells_bind() {
    matrix_state& s = matrix_now();
    for (int f = 1; f <= s.input_fields; ++f) {
        const int v = s.field_vert[f];
        const int h = s.field_horiz[f];
        usefield(f, "quantities", h * 10 + v + 1, field_ref(s.texts[v][h], sizeof s.texts[v][h]), "S10");
    }
    if (s.family_input) usefield(s.input_fields + 1, "product_family", 0, s.family_field, "S20");
}

}  // namespace

int matrix_window_start(int start, int shown, int positions, int n, int move) {
    if (move > 0) {
        // The first drawing starts at the first entry; later ones go on
        // after the last entry shown, and wrap after the last of all.
        if (shown > 0) return start + shown >= n ? 0 : start + shown;
        return start;
    }
    if (move < 0) return start - positions < 0 ? 0 : start - positions;
    return start;
}

void opmatrix_show_window(int horizontal, int vertical) {
    matrix_state& s = matrix_now();
    const char vert_letter = 'C';
    const char horiz_letter = 'S';
    if (vertical != 0)
        axis_show(vert_letter, MATRIX_ROWS, vertical, s.vert_start, s.vert_shown, s.vert_seq, "vert_names");
    if (horizontal != 0)
        axis_show(horiz_letter, MATRIX_COLUMNS, horizontal, s.horiz_start, s.horiz_shown, s.horiz_seq,
                  "horiz_names");
    cells_show();
    show_total();
    s.resume_field = 1;
}

void opmatrix_show_free(int flag) {
    matrix_state& s = matrix_now();
    const char* field = flag == -1 ? "quantities" : "free_qty";
    for (int v = 0; v < MATRIX_ROWS; ++v) {
        for (int h = 0; h < MATRIX_COLUMNS; ++h) {
            matrix_cell cell{};
            std::string text;
            // A size and colour that is made shows its free stock, none
            // too (as the family enquiry does); one not made stays blank.
            if (s.vert_seq[v][0] && s.horiz_seq[h][0] && matrix_find_cell(s.vert_seq[v], s.horiz_seq[h], &cell))
                text = quantity_text(cell.free_qty > 0 ? cell.free_qty : 0);
            putarray("matrix", field, h * 10 + v + 1, text);
        }
    }
    if (flag != -1) return;
    fkeys(legend("f9_cont"));
    allowkey({9, 0});
    while (getkey() != 9) {
    }
    // The typed texts come back over the free quantities.
    for (int v = 0; v < MATRIX_ROWS; ++v)
        for (int h = 0; h < MATRIX_COLUMNS; ++h) putarray("matrix", "quantities", h * 10 + v + 1, s.texts[v][h]);
}

int opmatrix_validate_window(order_entry_context& context, line_entry_work&, product_work&) {
    matrix_state& s = matrix_now();
    int field = 0;
    for (int v = 0; v < MATRIX_ROWS; ++v) {
        for (int h = 0; h < MATRIX_COLUMNS; ++h) {
            matrix_cell cell{};
            if (!s.vert_seq[v][0] || !s.horiz_seq[h][0] || !matrix_find_cell(s.vert_seq[v], s.horiz_seq[h], &cell))
                continue;
            if (takes_input(cell)) ++field;
            const std::string text = std::string(trim(s.texts[v][h]));
            double q = 0;
            if (numchk(text, s.decimals, &q) != 0 || q < 0) {
                fpopmsg("invalid_matrix_qty", text);
                s.resume_field = field > 0 ? field : 1;
                return 0;
            }
            const std::string stock_key = std::string(rtrim(field_text(cell.stock_key)));
            if ((s.mode & OPMODE_INVOICE) && q > cell.free_qty + 1e-8) {
                fpopmsg("matrix_qty_unavail", text, stock_key);
                s.resume_field = field > 0 ? field : 1;
                return 0;
            }
            if (q != 0) {
                char warehouse[3] = {};
                std::snprintf(warehouse, sizeof warehouse, "%.2s", cell.stock_key);
                const std::string product = std::string(rtrim(std::string_view(cell.stock_key + 2, 20)));
                if (opdet_duplicate_product(warehouse, product.c_str(), context.header->order_number, nullptr, 1) ==
                    -1) {
                    s.resume_field = field > 0 ? field : 1;
                    return 0;
                }
            }
            cell.quantity = q;
            matrix_cell again{};
            matrix_find_cell(s.vert_seq[v], s.horiz_seq[h], &again);
            ll_rewrite(&s.cells, &cell);
            s.total = s.total - s.shown[v][h] + q;
            s.shown[v][h] = q;
        }
    }
    show_total();
    return -1;
}

void opmatrix_key_loop(order_entry_context& context, line_entry_work& work, product_work& product) {
    matrix_state& s = matrix_now();
    s.vert_start = s.horiz_start = 0;
    s.vert_shown = s.horiz_shown = 0;
    opmatrix_show_window(1, 1);
    for (;;) {
        fkeys(legend("f2_f3_f6_f7"), legend("f1_f8_f9"));
        allowkey({1, 2, 3, 6, 7, 8, 9, 0});
        if (s.input_fields > 0 || s.family_input) {
            cells_bind();
            const field_left_scope following(follow_total);
            newget(s.resume_field, 0);
        } else {
            cells_show();
            fnkey = getkey();
        }
        if (fnkey == 1) return;
        if (fnkey == 8) {
            opmatrix_show_free(-1);
            continue;
        }
        if (!opmatrix_validate_window(context, work, product)) continue;
        switch (fnkey) {
            case 2: opmatrix_show_window(-1, 0); break;
            case 3: opmatrix_show_window(1, 0); break;
            case 6: opmatrix_show_window(0, 1); break;
            case 7: opmatrix_show_window(0, -1); break;
            case 9: return;
            default: break;
        }
    }
}

void opmatrix_show_loop() {
    matrix_state& s = matrix_now();
    s.vert_start = s.horiz_start = 0;
    s.vert_shown = s.horiz_shown = 0;
    // Nothing takes input: the cells are shown, never bound.
    s.family_input = 0;
    opmatrix_show_window(1, 1);
    for (;;) {
        fkeys(legend("f2_f3_f6_f7"), legend("f1_f8_f9_shown"));
        allowkey({1, 2, 3, 6, 7, 8, 9, 0});
        fnkey = getkey();
        switch (fnkey) {
            case 1:
            case 9: return;
            case 8: opmatrix_show_free(-1); break;
            case 2: opmatrix_show_window(-1, 0); break;
            case 3: opmatrix_show_window(1, 0); break;
            case 6: opmatrix_show_window(0, 1); break;
            case 7: opmatrix_show_window(0, -1); break;
            default: break;
        }
    }
}
