// vstr_opfmenq: the family free-stock enquiry.
#include "sales/family_stock/family_stock.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/screens/edition/edition_config.h"
#include "common/screens/edition/edition_paths.h"
#include "common/screens/startup/programs.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "sales/matrix/matrix.h"
#include "tables/edition.h"
#include "tables/stock.h"

namespace {

// A size of the family: its sequence (the key, so that one sequence is held
// once) and its code.
struct fm_size_row {
    char sequence[4];
    char code[10];
    char spare[4];
};
static_assert(sizeof(fm_size_row) == 18);

// A colour of the family: its code (the key).
struct fm_colour_row {
    char code[10];
    char spare[8];
};
static_assert(sizeof(fm_colour_row) == 18);

// The heading of a size, kept under its sequence so that the headings come
// back in sequence order.
struct fm_heading_row {
    char sequence[4];
    char heading[11];
    char spare[3];
};
static_assert(sizeof(fm_heading_row) == 18);

// A row of the grid: one colour, its cells by size in sequence order, and
// the cells combined two or three to a browse column.
struct fm_grid_row {
    char sequence[6];
    char description[12];
    char cells[OPFMENQ_MAX_SIZES][12];
    char columns[OPFMENQ_MAX_SIZES][32];
};
static_assert(sizeof(fm_grid_row) == 3538);
static_assert(offsetof(fm_grid_row, description) == 6);
static_assert(offsetof(fm_grid_row, cells) == 18);
static_assert(offsetof(fm_grid_row, columns) == 978);

constexpr int STOCK_ROW = static_cast<int>(sizeof(stock_row));
constexpr int CODE_ROW = static_cast<int>(sizeof(opprdsiz_row));
static_assert(sizeof(opprdsiz_row) == sizeof(opprdcol_row), "sizes and colours share one row layout");

class fm_work_table;
void fm_drop_live_tables();

// The work tables that exist now, so that an end of the program in the
// middle of an enquiry (F1 is not the only way out: a closed terminal, a
// fatal end) drops them too.
std::vector<fm_work_table*>& fm_live_tables() {
    static std::vector<fm_work_table*> live;
    static bool registered = false;
    if (!registered) onfinish(0, fm_drop_live_tables);
    registered = true;
    return live;
}

// A work table of one enquiry, made empty in the work directory and
// dropped (with this process's handles on it) when the guard ends or the
// program ends, so that no way out of an enquiry leaves it behind.
class fm_work_table {
public:
    fm_work_table(const vestra_code_config& config, const char* prefix, long number, const char* suffix, int reclen,
                  int keylen) {
        char name[40];
        std::snprintf(name, sizeof name, "%s%ld%s.t", prefix, number, suffix);
        edition_path(path_, sizeof path_, config.work_directory, name);
        if (dbi_create(path_, 0, reclen, -1, 0, {{0, keylen}}) < 0) return;
        created_ = true;
        fm_live_tables().push_back(this);
        AOpen(path_, nullptr, 1, handle_.out(), 1, 0);
    }
    ~fm_work_table() { drop(); }
    fm_work_table(const fm_work_table&) = delete;
    fm_work_table& operator=(const fm_work_table&) = delete;

    int handle() const { return handle_.get(); }
    const char* path() const { return path_; }
    // Closes and drops the table now; nothing when it is gone already.
    void drop() {
        handle_.reset();
        if (!created_) return;
        dbi_drop(path_, 0, 0);
        created_ = false;
        auto& live = fm_live_tables();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }

private:
    char path_[96] = {};
    dbi_handle handle_;
    bool created_ = false;
};

void fm_drop_live_tables() {
    while (!fm_live_tables().empty()) fm_live_tables().back()->drop();
}

// A handle opened by path, closed when the guard ends.
class fm_handle {
public:
    // Opens path read-only; false when it cannot be opened.
    bool open(const char* path) {
        handle_.reset();
        return AOpen(path, nullptr, 0, handle_.out(), 0, 0) >= 0 && handle_.ok();
    }
    int get() const { return handle_.get(); }
    void close() { handle_.reset(); }

private:
    dbi_handle handle_;
};

// The state of a run.
struct fm_state {
    vestra_code_config config{};
    int q = 2;                 // quantity decimals
    bool interactive = true;
    fm_handle stock;           // cells, families, members
    fm_handle walk;            // the walk over the families of stock.m
    bool walk_from_start = true;
    char warehouse[3] = {};
    char product[21] = {};     // the family code typed or taken
    char product_format[8] = {};
};

// The grid of the enquiry being browsed, for the colour search.
const char* search_grid_path = nullptr;

// The text of a fixed-width field without trailing blanks.
std::string trimmed(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string trimmed(const char (&field)[N]) {
    return trimmed(field, N);
}

// Shows one text in a list pop-up.
void fm_tell(const std::string& text) {
    keys_allow_only({});
    keys_apply();
    poplist({text});
}

// Reads the stock row of warehouse and product by the stock key; true when
// it exists.
bool fm_stock_row(const fm_state& s, const char* warehouse, const char* product, stock_row* row) {
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    return ARead(s.stock.get(), DBI_EQUAL, key, 1, 0, row, STOCK_ROW) >= 0;
}

// Reads the first stock row whose alpha code is code (in any warehouse).
bool fm_alpha_row(const fm_state& s, const std::string& code, stock_row* row) {
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-12.12s", code.c_str());
    if (ARead(s.stock.get(), DBI_EQUAL, key, 3, 0, row, STOCK_ROW) >= 0) return true;
    // A key shorter than the column may be stored without its blanks.
    char plain[16] = {};
    field_set(plain, sizeof plain, code);
    return ARead(s.stock.get(), DBI_EQUAL, plain, 3, 0, row, STOCK_ROW) >= 0;
}

// The code of a member whose size and colour follow the family: the product
// code for plain families, the alpha code for families by alpha code.
std::string fm_member_code(const fm_state& s, const stock_row& row) {
    return s.config.family_from_alpha ? trimmed(row.alpha_code) : trimmed(row.product);
}

// Walks the members of the family: the stock rows of the warehouse whose
// product code begins with the family (plain families), or the rows of any
// warehouse whose alpha code begins with it and is longer than it
// (families by alpha code). visit gets each member in key order and
// answers false to stop.
template <class Visit>
void fm_members(const fm_state& s, const std::string& family, Visit visit) {
    const size_t f = family.size();
    stock_row row{};
    if (s.config.family_from_alpha) {
        char key[16] = {};
        field_set(key, sizeof key, family);
        ARead(s.stock.get(), DBI_EQUAL, key, 3, 0, nullptr, 0);
        while (ARead(s.stock.get(), DBI_NEXT, nullptr, 3, 0, &row, STOCK_ROW) >= 0) {
            const std::string alpha = trimmed(row.alpha_code);
            if (alpha.compare(0, f, family) != 0 || alpha.size() < f) break;
            if (alpha.size() <= f) continue;
            if (!visit(row)) return;
        }
        return;
    }
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, family.c_str());
    ARead(s.stock.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(s.stock.get(), DBI_NEXT, nullptr, 1, 0, &row, STOCK_ROW) >= 0) {
        if (std::memcmp(row.warehouse, key, 2) != 0) break;  // the warehouse as the key pads it
        const std::string product = trimmed(row.product);
        if (product.compare(0, f, family) != 0 || product.size() < f) break;
        if (product.size() <= f) continue;
        if (!visit(row)) return;
    }
}

// Reads a size or colour row by its code ("%-10.10s").
bool fm_code_row(int handle, const std::string& code, opprdsiz_row* row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, row, CODE_ROW) >= 0;
}

// The S (or C) characters of a member's code from offset at, "" when the
// code is shorter.
std::string fm_part(const std::string& code, int at, int length) {
    if (at >= static_cast<int>(code.size())) return "";
    return code.substr(static_cast<size_t>(at), static_cast<size_t>(length));
}

// The tables and handles of one enquiry.
struct fm_enquiry {
    fm_handle sizes, colours;
    std::string family;       // the family code, F characters
    std::string stock_key;    // warehouse and family without trailing blanks
    std::string description;  // of the family's stock row
};

// Collects the family's sizes (by sequence, with their headings) and
// colours into the work tables. A member whose size or colour code is not
// in its table is passed over. The tables are the enquiry's own scratch: a
// row that cannot be written leaves a column or row out of the display and
// changes nothing stored.
void fm_collect(const fm_state& s, fm_enquiry& e, fm_work_table& sizes, fm_work_table& colours,
                fm_work_table& headings) {
    const int f = s.config.family_length, sl = s.config.size_length, cl = s.config.colour_length;
    fm_members(s, e.family, [&](const stock_row& member) {
        const std::string code = fm_member_code(s, member);
        const std::string size = fm_part(code, f, sl);
        const std::string colour = fm_part(code, f + sl, cl);
        if (size.empty() || colour.empty()) return true;
        opprdsiz_row size_row{};
        opprdsiz_row colour_row{};  // the colour table has the size table's layout
        if (!fm_code_row(e.sizes.get(), size, &size_row)) return true;
        if (!fm_code_row(e.colours.get(), colour, &colour_row)) return true;

        fm_size_row sr{};
        field_pad(sr.sequence, sizeof sr.sequence, field_text(size_row.sequence));
        field_pad(sr.code, sizeof sr.code, size);
        // A sequence held already refuses the row as a duplicate.
        char key[8] = {};
        std::memcpy(key, sr.sequence, sizeof sr.sequence);
        if (ARead(sizes.handle(), DBI_EQUAL, key, 1, 0, nullptr, 0) < 0 &&
            AWrite(sizes.handle(), &sr, sizeof sr, 0) >= 0) {
            fm_heading_row hr{};
            std::memcpy(hr.sequence, sr.sequence, sizeof hr.sequence);
            std::snprintf(hr.heading, sizeof hr.heading, "%10.10s", trimmed(size_row.description).c_str());
            AWrite(headings.handle(), &hr, sizeof hr, 0);
        }
        fm_colour_row cr{};
        field_pad(cr.code, sizeof cr.code, colour);
        char ckey[12] = {};
        std::memcpy(ckey, cr.code, sizeof cr.code);
        if (ARead(colours.handle(), DBI_EQUAL, ckey, 1, 0, nullptr, 0) < 0) AWrite(colours.handle(), &cr, sizeof cr, 0);
        return true;
    });
}

// The size codes (in sequence order) and their headings, at most 80.
struct fm_axis {
    int n = 0;
    std::array<std::string, OPFMENQ_MAX_SIZES> codes;
    std::array<std::string, OPFMENQ_MAX_SIZES> headings;
};

void fm_read_axis(fm_work_table& sizes, fm_work_table& headings, fm_axis& axis) {
    fm_size_row sr{};
    for (int mode = DBI_FIRST; axis.n < OPFMENQ_MAX_SIZES &&
                               ARead(sizes.handle(), mode, nullptr, 1, 0, &sr, sizeof sr) >= 0;
         mode = DBI_NEXT)
        axis.codes[static_cast<size_t>(axis.n++)] = std::string(sr.code, sizeof sr.code);
    fm_heading_row hr{};
    int m = 0;
    for (int mode = DBI_FIRST; m < axis.n && ARead(headings.handle(), mode, nullptr, 1, 0, &hr, sizeof hr) >= 0;
         mode = DBI_NEXT)
        axis.headings[static_cast<size_t>(m++)] = field_text(hr.heading);
    headings.drop();
}

// The free quantity of the product of family, size and colour as its cell
// text; "" when there is no such product.
std::string fm_cell(const fm_state& s, const fm_enquiry& e, const std::string& size, const std::string& colour) {
    const int f = s.config.family_length, sl = s.config.size_length, cl = s.config.colour_length;
    char code[64];
    std::snprintf(code, sizeof code, "%-*.*s%-*.*s%-*.*s", f, f, e.family.c_str(), sl, sl, size.c_str(), cl, cl,
                  colour.c_str());
    stock_row row{};
    const bool found = s.config.family_from_alpha ? fm_alpha_row(s, std::string(rtrim(code)), &row)
                                                  : fm_stock_row(s, s.warehouse, code, &row);
    if (!found) return "";
    const double quantity = row.units - row.allocated_qty;
    char text[64];
    std::snprintf(text, sizeof text, "%10.*f", s.q, quantity == 0 ? 0.0 : quantity);
    return text;
}

// Builds the grid: a row per colour (at most 80) in colour code order, each
// with its free quantities by size. False when a row could not be written
// (told to the clerk).
bool fm_build_grid(const fm_state& s, const fm_enquiry& e, fm_work_table& colours, const fm_axis& axis,
                   fm_work_table& grid) {
    fm_colour_row cr{};
    int count = 0;
    for (int mode = DBI_FIRST;
         count < OPFMENQ_MAX_SIZES && ARead(colours.handle(), mode, nullptr, 1, 0, &cr, sizeof cr) >= 0;
         mode = DBI_NEXT, ++count) {
        const std::string colour(cr.code, sizeof cr.code);
        opprdsiz_row colour_row{};
        fm_code_row(e.colours.get(), colour, &colour_row);
        fm_grid_row g{};
        field_set(g.sequence, field_text(colour_row.sequence));
        field_set(g.description, trimmed(colour_row.description));
        for (int m = 0; m < axis.n; ++m)
            field_set(g.cells[m], fm_cell(s, e, axis.codes[static_cast<size_t>(m)], colour));
        if (AWrite(grid.handle(), &g, sizeof g, 0) < 0) {
            fpopmsg("grid_write_failed", grid.path(), errcode);
            return false;
        }
    }
    return true;
}

// Combines the cells of every grid row two or three to a column.
bool fm_combine(fm_work_table& grid, const opfmenq_layout& layout, int n) {
    fm_grid_row g{};
    for (int mode = DBI_FIRST; ARead(grid.handle(), mode, nullptr, 1, 1, &g, sizeof g) >= 0; mode = DBI_NEXT) {
        for (int c = 0; c < layout.columns; ++c) {
            const int first = c * layout.per_column;
            auto cell = [&](int i) { return first + i < n ? field_text(g.cells[first + i]) : std::string_view(); };
            std::string a(cell(0)), b(cell(1)), d(cell(2));
            if (layout.per_column == 2)
                std::snprintf(g.columns[c], sizeof g.columns[c], "%12.12s%12.12s", a.c_str(), b.c_str());
            else
                std::snprintf(g.columns[c], sizeof g.columns[c], "%10.10s%10.10s%10.10s", a.c_str(), b.c_str(),
                              d.c_str());
        }
        if (dbi_rewrt(grid.handle(), &g, sizeof g, 0) < 0) {
            fpopmsg("grid_write_failed", grid.path(), errcode);
            dbi_unlock(grid.handle(), 0);
            return false;
        }
    }
    dbi_unlock(grid.handle(), 0);
    return true;
}

// The most browse columns of sizes beside the colour (the browse has 21).
constexpr int FM_MAX_POSITIONS = 20;

// The grid being browsed, for its column routines and paging keys: its
// layout and headings, how many browse columns of sizes the terminal
// shows, and the first of them in view.
struct fm_view {
    const opfmenq_layout* layout = nullptr;
    const fm_axis* axis = nullptr;
    int positions = 0;
    int start = 0;
    int shown = 0;
};
fm_view view;

// The heading of browse column c of sizes (from 0).
std::string fm_title(int c) {
    const opfmenq_layout& layout = *view.layout;
    const fm_axis& axis = *view.axis;
    auto heading = [&](int m) { return m >= 0 && m < axis.n ? axis.headings[static_cast<size_t>(m)] : std::string(); };
    const int first = c * layout.per_column;
    char title[40];
    if (c >= layout.columns)
        title[0] = '\0';
    else if (layout.per_column == 1)
        std::snprintf(title, sizeof title, "%10.10s", heading(first).c_str());
    else if (layout.per_column == 2)
        std::snprintf(title, sizeof title, "%12.12s%12.12s", heading(first).c_str(), heading(first + 1).c_str());
    else
        std::snprintf(title, sizeof title, "%10.10s%10.10s%10.10s", heading(first).c_str(),
                      heading(first + 1).c_str(), heading(first + 2).c_str());
    return title;
}

// The cells of the browse column of sizes at position at of the view in
// the grid row: one cell, or the cells combined two or three to a column.
int fm_column_text(int at, char* out, size_t size, const char* row) {
    const int c = view.start + at;
    std::string_view text;
    if (view.layout && c < view.layout->columns) {
        if (view.layout->per_column == 1)
            text = field_text(row + offsetof(fm_grid_row, cells) + 12 * static_cast<size_t>(c), 12);
        else
            text = field_text(row + offsetof(fm_grid_row, columns) + 32 * static_cast<size_t>(c), 32);
    }
    std::snprintf(out, size, "%.*s", static_cast<int>(text.size()), text.data());
    return 0;
}

template <int At>
int fm_column(char* out, size_t size, const char* row) {
    return fm_column_text(At, out, size, row);
}

template <size_t... At>
constexpr std::array<br_column_fn, sizeof...(At)> fm_column_table(std::index_sequence<At...>) {
    return {fm_column<static_cast<int>(At)>...};
}
constexpr auto fm_column_routines = fm_column_table(std::make_index_sequence<FM_MAX_POSITIONS>{});

// The key lines of the grid: the paging keys of the sizes and which sizes
// are in view, when the terminal cannot show them all at once. Given to
// the browse that runs when running, else to the browse about to run.
void fm_prompts(bool running) {
    const opfmenq_layout& layout = *view.layout;
    if (view.positions >= layout.columns) {
        brmsg(1, fmsg("grid_keys"));
        return;
    }
    const int first = view.start * layout.per_column + 1;
    const int last = std::min(view.axis->n, (view.start + view.shown) * layout.per_column);
    const std::string keys = fmsg("grid_keys_sizes");
    const std::string shown = fmsg("grid_sizes_shown", first, last, view.axis->n);
    if (running) {
        BrReprompt(1, keys);
        BrReprompt(2, shown);
    } else {
        brmsg(1, keys);
        brmsg(2, shown);
    }
}

// F3 and F4 of the grid: the next and the previous browse columns of
// sizes, as the order grid pages its sizes (after the last, the first
// again). The browse reads its page again with the new columns.
int fm_page_sizes(int move) {
    view.start = matrix_window_start(view.start, view.shown, view.positions, view.layout->columns, move);
    view.shown = std::min(view.positions, view.layout->columns - view.start);
    for (int at = 0; at < view.positions; ++at) BrRetitle(at + 2, fm_title(view.start + at));
    fm_prompts(true);
    return 0;
}
int fm_next_sizes() { return fm_page_sizes(1); }
int fm_previous_sizes() { return fm_page_sizes(-1); }

// Browses the grid: the colour, then as many browse columns of sizes as
// the terminal's width takes; the others are paged in sideways. The grid
// only shows: F9 and Enter choose nothing.
void fm_browse_grid(const fm_enquiry& e, fm_work_table& grid, const opfmenq_layout& layout, const fm_axis& axis) {
    const std::string first_heading = e.description.empty() ? e.stock_key : e.stock_key + " " + e.description;
    BrTitle(fmsg("grid_title", e.stock_key));
    brformat(1, first_heading, BR_TEXT, 10, static_cast<int>(offsetof(fm_grid_row, description)));
    view = fm_view{};
    view.layout = &layout;
    view.axis = &axis;
    const int fit = (browse_line_width() - 10) / (layout.width + 1);
    view.positions = std::min({std::max(fit, 1), FM_MAX_POSITIONS, layout.columns});
    view.shown = view.positions;
    for (int at = 0; at < view.positions; ++at) {
        brformat(at + 2, fm_title(at), BR_TEXT, layout.width, 0);
        brfmtfld(at + 2, fm_column_routines[static_cast<size_t>(at)]);
    }
    brfunc(2, opfmenq_colour_search);
    if (view.positions < layout.columns) {
        brfunc(3, fm_next_sizes);
        brfunc(4, fm_previous_sizes);
    }
    fm_prompts(false);
    BrViewOnly();
    fm_grid_row row{};
    char key[8] = {};
    search_grid_path = grid.path();
    browse(view.positions + 1, grid.handle(), key, 4, 1, &row, sizeof row);
    search_grid_path = nullptr;
    view = fm_view{};
}

// One enquiry of the family in s.warehouse / e.family: false when the code
// tables cannot be opened (the enquiry ends as after F1), else true.
bool fm_enquire(fm_state& s, fm_enquiry& e) {
    if (!e.sizes.open(s.config.size_table_path)) {
        fm_tell(fmsg("no_size_file"));
        return false;
    }
    if (!e.colours.open(s.config.colour_table_path)) {
        fm_tell(fmsg("no_colour_file"));
        return false;
    }
    bool any = false;
    fm_members(s, e.family, [&](const stock_row&) {
        any = true;
        return false;
    });
    if (!any) {
        fm_tell(fmsg("no_family_members"));
        return true;
    }
    stock_row family_row{};
    if (fm_stock_row(s, s.warehouse, e.family.c_str(), &family_row)) e.description = trimmed(family_row.description);

    const long number = uniqueno();
    fm_work_table sizes(s.config, "HA", number, "s", sizeof(fm_size_row), 4);
    fm_work_table colours(s.config, "HB", number, "c", sizeof(fm_colour_row), 10);
    fm_work_table headings(s.config, "op", number, "sz", sizeof(fm_heading_row), 4);
    fm_work_table grid(s.config, "op", number, "sc", sizeof(fm_grid_row), 4);
    if (sizes.handle() < 0 || colours.handle() < 0 || headings.handle() < 0 || grid.handle() < 0) {
        fpopmsg("grid_write_failed", grid.path(), errcode);
        return true;
    }
    fm_collect(s, e, sizes, colours, headings);
    fm_axis axis;
    fm_read_axis(sizes, headings, axis);
    if (!fm_build_grid(s, e, colours, axis, grid)) return true;
    const opfmenq_layout layout = opfmenq_columns(axis.n);
    if (layout.per_column > 1 && !fm_combine(grid, layout, axis.n)) return true;
    if (layout.cut) fm_tell(fmsg("too_many_columns"));
    fm_browse_grid(e, grid, layout, axis);
    return true;
}

// The family length check of a family code: exactly F characters.
bool fm_is_family(const fm_state& s, const std::string& family) {
    return static_cast<int>(family.size()) == s.config.family_length;
}

// The next family of stock.m after the last one the walk read (product
// code exactly F characters long), into the fields. false at the end of
// the table: the walk starts again from the first row next time.
bool fm_next_family(fm_state& s) {
    stock_row row{};
    for (;;) {
        const int st = ARead(s.walk.get(), s.walk_from_start ? DBI_FIRST : DBI_NEXT, nullptr, 1, 0, &row, STOCK_ROW);
        s.walk_from_start = false;
        if (st < 0) {
            s.walk_from_start = true;
            return false;
        }
        const std::string product = trimmed(row.product);
        if (!fm_is_family(s, product)) continue;
        field_set(s.warehouse, std::string_view(row.warehouse, 2));
        field_set(s.product, product);
        return true;
    }
}

// Takes the warehouse and product of the fields as a family to enquire
// into: true with the family in e; false after the pop-up that says why.
bool fm_take_family(fm_state& s, fm_enquiry& e) {
    const std::string product = std::string(rtrim(s.product));
    if (s.config.family_from_alpha) {
        char family[24] = {};
        sizecol_family_of_product(&s.config, s.warehouse, s.product, family);
        e.family = std::string(rtrim(family));
        stock_row row{};
        if (e.family.empty() || !fm_stock_row(s, s.warehouse, e.family.c_str(), &row)) {
            fm_tell(fmsg("product_not_found"));
            return false;
        }
        return true;
    }
    // A code that is not of the family length is no family in any
    // warehouse: that is the answer, whether or not it has a stock row.
    if (!fm_is_family(s, product)) {
        fm_tell(fmsg("not_a_family"));
        return false;
    }
    stock_row row{};
    if (!fm_stock_row(s, s.warehouse, s.product, &row)) {
        fm_tell(fmsg("product_not_found"));
        return false;
    }
    e.family = trimmed(row.product);
    return true;
}

// The enquiry's stock key and family from the state.
void fm_set_key(const fm_state& s, fm_enquiry& e) {
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%s", s.warehouse, e.family.c_str());
    e.stock_key = std::string(rtrim(key));
}

// Loads the configuration and opens stock.m twice; a stock table that
// cannot be opened ends the run after a pop-up naming it.
void fm_start(fm_state& s) {
    char value[32] = {};
    if (t_rdsys(-1, "STQTYDEC", value, 0, 1) == 0 && *value) s.q = std::atoi(value);
    if (s.q < 0 || s.q > 6) s.q = 2;
    sizecol_load_config(&s.config);
    std::snprintf(s.product_format, sizeof s.product_format, "S%d", s.config.family_length);
    char path[96];
    edition_path(path, sizeof path, s.config.st_directory, "stock.m");
    if (!s.stock.open(path) || !s.walk.open(path)) {
        fpopmsg("stock_open_failed", path, errcode);
        if (!s.interactive) return;
        finish(1);
    }
}

// The interactive enquiries, one family after another, until F1.
[[noreturn]] void fm_interactive(fm_state& s) {
    for (;;) {
        blkscn();
        openform("main");
        header(fmsg("title"), "Z9/2.4");
        fkeys(fmsg("f1_f2_f9"));
        keys_allow_only({1, 2, 9});
        keys_apply();
        usefield(1, "warehouse", 0, s.warehouse, "S2");
        usefield(2, "product", 0, s.product, s.product_format);
        const int k = newget(1, 0);
        if (k == 1) {
            closform("main");
            s.stock.close();
            s.walk.close();
            finish(0);
        }
        if (k == 2) {
            char choice[24];
            std::snprintf(choice, sizeof choice, "%-2.2s%-20.20s", s.warehouse, s.product);
            if (sizecol_choose_family(choice, 1) != 9) continue;
            field_set(s.warehouse, std::string_view(choice, 2));
            field_set(s.product, rtrim(std::string_view(choice).substr(2)));
        }
        fm_enquiry e;
        bool walked = false;
        if (!*s.warehouse && !*s.product) {
            if (!fm_next_family(s)) continue;
            walked = true;
            e.family = std::string(rtrim(s.product));
        } else if (!fm_take_family(s, e)) {
            continue;
        }
        fm_set_key(s, e);
        if (walked) newput();
        if (!fm_enquire(s, e)) {
            closform("main");
            finish(0);
        }
        // A family the walk gave is not kept: the next empty read walks on.
        if (walked) s.warehouse[0] = s.product[0] = '\0';
    }
}

}  // namespace

opfmenq_layout opfmenq_columns(int sizes) {
    opfmenq_layout l;
    if (sizes < 0) sizes = 0;
    if (sizes > OPFMENQ_MAX_SIZES) sizes = OPFMENQ_MAX_SIZES;
    if (sizes < 21) {
        l.per_column = 1;
        l.width = 11;
    } else {
        l.per_column = sizes <= 38 ? 2 : 3;
        l.width = 31;
    }
    l.columns = (sizes + l.per_column - 1) / l.per_column;
    if (l.per_column == 3 && l.columns > OPFMENQ_MAX_COLUMNS) {
        l.columns = OPFMENQ_MAX_COLUMNS;
        l.cut = true;
    }
    return l;
}

int opfmenq_colour_search() {
    char colour[12] = {};
    openform("search");
    fkeys(fmsg("f1_f9"));
    int k;
    do {
        keys_allow_only({1, 9});
        keys_apply();
        usefield(1, "colour", 0, colour, "S10");
        k = newget(1, 0);
    } while (k != 1 && k != 9 && k != 0);
    closform("search");
    if (k == 1 || !search_grid_path) return 0;

    fm_handle grid;
    if (!grid.open(search_grid_path)) return 0;
    const std::string wanted(rtrim(colour));
    fm_grid_row row{};
    char key[8] = {};
    for (int mode = DBI_FIRST; ARead(grid.get(), mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        if (trimmed(row.description) == wanted) {
            char at[8] = {};
            std::memcpy(at, row.sequence, 4);
            WBrRepos(at);
            return 0;
        }
    }
    fpopmsg("colour_not_found", wanted);
    return 0;
}

int vstr_opfmenq(program_params params) {
    fm_state s;
    const std::string stock_key(params[0]);
    s.interactive = stock_key.empty();
    if (!s.interactive) saveapp();
    setapp("op", "prodfam_enquiry", 10);
    if (getco("op", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        if (!s.interactive) {
            restapp();
            return 0;
        }
        finish(1);
    }
    fm_start(s);
    if (s.interactive) fm_interactive(s);

    // One family given as its stock key: warehouse, then the family.
    fm_enquiry e;
    field_set(s.warehouse, std::string_view(stock_key).substr(0, 2));
    e.family = stock_key.size() > 2 ? std::string(rtrim(std::string_view(stock_key).substr(2, 20))) : "";
    if (s.stock.get() >= 0) {
        if (!fm_is_family(s, e.family)) {
            fm_tell(fmsg("not_family_product", stock_key));
        } else {
            field_set(s.product, e.family);
            fm_set_key(s, e);
            fm_enquire(s, e);
        }
    }
    s.stock.close();
    s.walk.close();
    restapp();
    return 0;
}
