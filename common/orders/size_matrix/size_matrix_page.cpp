// The page of the size and colour grid: the window over the two axes, the
// cells shown and read, the back-order view and the entry loop.
#include "common/orders/size_matrix/size_matrix_page.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"

namespace {

// A text of the grid's section.
std::string grid_text(const pomatrix_state& s, std::string_view key) {
    const app_context_scope texts(s.text_module, s.text_application, 1);
    return fmsg(key);
}

// A pop-up of the grid's section; waits for a key.
int grid_popup(const pomatrix_state& s, std::string_view key, const std::vector<std::string>& args) {
    const app_context_scope texts(s.text_module, s.text_application, 1);
    return fpopmsg_list(key, args);
}

constexpr int AXIS_KEY = 2;  // kind letter and sequence

// Reads the axis row after (DBI_NEXT) or before (DBI_PREVIOUS) the
// position; true when it is a row of the kind.
bool axis_step(const pomatrix_state& s, int mode, char kind, pomatrix_axis_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    if (ARead(s.axis_handle, mode, key, AXIS_KEY, 0, &row, sizeof row) < 0) return false;
    return row.sequence[0] == kind;
}

// Positions the axis table on a start key (a row's key, or the bare kind
// letter before the first row of the kind).
void axis_position(const pomatrix_state& s, const char* start) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", start);
    const errcode_kept kept;
    ARead(s.axis_handle, DBI_EQUAL, key, AXIS_KEY, 0, nullptr, 0);
}

// Moves the start key of one axis: forward after the last page goes back
// to the first, back from the first stays there.
void axis_move(const pomatrix_state& s, char kind, int positions, int move, char* start, int last) {
    pomatrix_axis_row row{};
    if (move > 0) {
        axis_position(s, start);
        if (!axis_step(s, DBI_NEXT, kind, row)) std::snprintf(start, 8, "%c", kind);
        return;
    }
    axis_position(s, start);
    const int reads = last + positions + 1;
    for (int i = 0; i < reads; ++i) {
        if (!axis_step(s, DBI_PREVIOUS, kind, row)) {
            std::snprintf(start, 8, "%c", kind);
            return;
        }
    }
    std::snprintf(start, 8, "%.5s", row.sequence);
}

// Shows the names of one axis from its start key and leaves the start key
// on the last row shown.
void axis_show(pomatrix_state& s, char kind, int positions, char* start, int& last, char (*seq)[5],
               char (*names)[12], const char* field) {
    axis_position(s, start);
    last = -1;
    pomatrix_axis_row row{};
    for (int i = 0; i < positions; ++i) {
        if (axis_step(s, DBI_NEXT, kind, row)) {
            std::snprintf(seq[i], 5, "%.4s", row.sequence + 1);
            std::snprintf(names[i], 12, "%.11s", row.description);
            std::snprintf(start, 8, "%.5s", row.sequence);
            last = i;
        } else {
            seq[i][0] = '\0';
            names[i][0] = '\0';
            // Past the kind: the rest of the axis stays blank.
            for (int j = i + 1; j < positions; ++j) seq[j][0] = names[j][0] = '\0';
            for (int j = i; j < positions; ++j) putarray("matrix", field, j + 1, "");
            break;
        }
        putarray("matrix", field, i + 1, trim(names[i]));
    }
}

// The cell row of a colour and a size sequence; true when there is one.
bool cell_read(const pomatrix_state& s, const char* colour, const char* size, pomatrix_cell_row& cell,
               int lock = 0) {
    if (!colour[0] || !size[0]) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%4.4s%4.4s", colour, size);
    const errcode_kept kept;
    return ARead(s.cell_handle, DBI_EQUAL, key, 1, lock, &cell, sizeof cell) >= 0;
}

void total_show(const pomatrix_state& s) {
    char text[32];
    std::snprintf(text, sizeof text, s.display_format, s.total);
    putfield("matrix", "total_qty", text);
}

// The grid whose cells are being read, for the total to follow them.
const pomatrix_state* grid_reading = nullptr;

// As the clerk leaves a cell the total follows what the page's cells hold
// now: the quantities taken so far, each cell of the page counted at its
// typed text where that is a quantity. The quantities themselves are
// taken when the page is left.
void follow_total(int) {
    if (!grid_reading) return;
    const pomatrix_state& s = *grid_reading;
    double total = s.total;
    for (int f = 1; f <= s.input_cells; ++f) {
        const int r = s.cell_row[f];
        const int c = s.cell_col[f];
        double q = 0;
        if (numchk(std::string(trim(s.texts[r][c])), s.decimals, &q) == 0 && q >= 0) total += q - s.page_qty[r][c];
    }
    char text[32];
    std::snprintf(text, sizeof text, s.display_format, total);
    putfield("matrix", "total_qty", text);
}

// Holds the grid being read, and the total's routine, for one read.
class grid_reading_scope {
public:
    explicit grid_reading_scope(const pomatrix_state& s) : saved_(grid_reading), following_(follow_total) {
        grid_reading = &s;
    }
    ~grid_reading_scope() { grid_reading = saved_; }
    grid_reading_scope(const grid_reading_scope&) = delete;
    grid_reading_scope& operator=(const grid_reading_scope&) = delete;

private:
    const pomatrix_state* saved_;
    field_left_scope following_;
};

// Binds the enterable cells of the page as input fields 1, 2, ...
void cells_bind(pomatrix_state& s) {
    for (int f = 1; f <= s.input_cells; ++f) {
        const int r = s.cell_row[f];
        const int c = s.cell_col[f];
        usefield(f, "quantities", c * POMATRIX_ROWS + r + 1, field_ref(s.texts[r][c], sizeof s.texts[r][c]),
                 s.input_picture);
    }
}

// The back orders of the page over its cells until the clerk presses F9;
// then the cells' own texts again.
void back_orders_show(pomatrix_state& s) {
    for (int r = 0; r < POMATRIX_ROWS; ++r)
        for (int c = 0; c < POMATRIX_COLUMNS; ++c) {
            pomatrix_cell_row cell{};
            std::string text;
            if (cell_read(s, s.colour_seq[r], s.size_seq[c], cell) && cell.back_order > 0) {
                char number[32];
                std::snprintf(number, sizeof number, s.display_format, cell.back_order);
                text = number;
            }
            putarray("matrix", "quantities", c * POMATRIX_ROWS + r + 1, text);
        }
    fkeys(grid_text(s, "f9_cont"));
    allowkey({9, 0});
    while (getkey() != 9) {
    }
    for (int r = 0; r < POMATRIX_ROWS; ++r)
        for (int c = 0; c < POMATRIX_COLUMNS; ++c)
            putarray("matrix", "quantities", c * POMATRIX_ROWS + r + 1, s.texts[r][c]);
}

}  // namespace

int pomatrix_default_decimals() {
    static int decimals = -1;
    if (decimals < 0) {
        const char* text = syskey_get("STQTYDEC", "00");
        decimals = text && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 0;
    }
    return decimals;
}

void pomatrix_show_page(pomatrix_state& s, int horizontal, int vertical) {
    if (vertical != 0) {
        axis_move(s, 'C', POMATRIX_ROWS, vertical, s.colour_start, s.colour_last);
        axis_show(s, 'C', POMATRIX_ROWS, s.colour_start, s.colour_last, s.colour_seq, s.colour_names, "vert_names");
    }
    if (horizontal != 0) {
        axis_move(s, 'S', POMATRIX_COLUMNS, horizontal, s.size_start, s.size_last);
        axis_show(s, 'S', POMATRIX_COLUMNS, s.size_start, s.size_last, s.size_seq, s.size_names, "horiz_names");
    }
    s.input_cells = 0;
    for (int r = 0; r < POMATRIX_ROWS; ++r) {
        for (int c = 0; c < POMATRIX_COLUMNS; ++c) {
            s.page_qty[r][c] = 0;
            s.texts[r][c][0] = '\0';
            pomatrix_cell_row cell{};
            if (cell_read(s, s.colour_seq[r], s.size_seq[c], cell)) {
                ++s.input_cells;
                s.cell_row[s.input_cells] = r;
                s.cell_col[s.input_cells] = c;
                if (cell.quantity > 0)
                    std::snprintf(s.texts[r][c], sizeof s.texts[r][c], s.display_format, cell.quantity);
                s.page_qty[r][c] = cell.quantity;
            }
            putarray("matrix", "quantities", c * POMATRIX_ROWS + r + 1, s.texts[r][c]);
        }
    }
    total_show(s);
    s.resume_cell = 1;
}

int pomatrix_store_page(pomatrix_state& s) {
    for (int f = 1; f <= s.input_cells; ++f) {
        const int r = s.cell_row[f];
        const int c = s.cell_col[f];
        const std::string text(trim(s.texts[r][c]));
        double q = 0;
        if (numchk(text, s.decimals, &q) != 0 || q < 0) {
            grid_popup(s, "matrix_invalid_qty", {text});
            s.resume_cell = f;
            total_show(s);
            return 0;
        }
        pomatrix_cell_row cell{};
        if (!cell_read(s, s.colour_seq[r], s.size_seq[c], cell, 1)) continue;
        cell.quantity = q;
        // A work-table write of its own, committed at once: the grid's
        // cells never hold the work store while the clerk types.
        dbi_discrete_beginx();
        const int rewritten = ARewrite(s.cell_handle, &cell, sizeof cell, 0);
        {
            const errcode_kept kept;
            dbi_discrete_commitx();
        }
        if (rewritten < 0) {
            const errcode_kept kept;
            dbi_unlock(s.cell_handle, 0);
            continue;
        }
        s.total += q - s.page_qty[r][c];
        s.page_qty[r][c] = q;
    }
    total_show(s);
    return 1;
}

void pomatrix_entry_loop(pomatrix_state& s) {
    std::snprintf(s.colour_start, sizeof s.colour_start, "C");
    std::snprintf(s.size_start, sizeof s.size_start, "S");
    s.colour_last = s.size_last = -1;
    pomatrix_show_page(s, 1, 1);
    for (;;) {
        fkeys(grid_text(s, "f2_f3_f6_f7"), grid_text(s, "f8_f9"));
        allowkey({1, 2, 3, 6, 7, 8, 9, 0});
        if (s.input_cells > 0) {
            cells_bind(s);
            const grid_reading_scope reading(s);
            newget(s.resume_cell, 0);
        } else {
            fnkey = getkey();
        }
        if (fnkey == 1) return;
        if (fnkey == 8) {
            if (s.input_cells > 0 && fieldnum >= 1 && fieldnum <= s.input_cells) s.resume_cell = fieldnum;
            back_orders_show(s);
            continue;
        }
        if (!pomatrix_store_page(s)) continue;
        switch (fnkey) {
            case 2: pomatrix_show_page(s, -1, 0); break;
            case 3: pomatrix_show_page(s, 1, 0); break;
            case 6: pomatrix_show_page(s, 0, 1); break;
            case 7: pomatrix_show_page(s, 0, -1); break;
            case 9: return;
            default: break;
        }
    }
}
