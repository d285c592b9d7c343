// The four views of project stock reservations, ten rows a page, and the
// walk between them: a jump closes the view it leaves before the next one
// opens.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_screen_support.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_reservations/reservation_tables.h"
#include "common/stock/stock_reservations/reservations.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// Shows project stock reservations as paged lists, seen by project, by stock item, by item and
// project, or by batch, and lets the user change them from there. The entry points at the end pad
// their keys to full width and give run_views a first view_request; each view returns the request
// for the next one, and a request of kind none ends the walk. Inside a view a loop gathers rows
// from the tables into a view_list, shows one page, takes a key and acts on it, and sets a flag to
// gather again after a change. Changes go through st_resv_qty_form, st_resv_request and
// st_resv_release; the views themselves only read the tables.
constexpr int PAGE = 10;

enum class view_kind { none, project, stock, project_stock, batch };

// The view to open next, with what it is about.
struct view_request {
    // Stays none when a view is left with F1, and that is what ends the loop in run_views.
    view_kind kind = view_kind::none;
    // The three keys are kept padded to full width, because they are compared with == and cut by
    // position. A view is given only the ones it needs; the others stay empty.
    std::string stock_key;
    std::string project;
    std::string layer_key;
};

struct view_row {
    // There must be one cell for each column, since show_page reads them by column index without a
    // test. The first cell is also the text of the cursor bar in choose.
    std::vector<std::string> cells;  // in the order of the view's columns
    std::string stock_key;
    std::string project;
    // The stock key followed by the sequence of the layer. Filled only in the project-batch and
    // batch views, whose lines stand for a single layer.
    std::string layer_key;
};

// The rows of a view and the one under the cursor (rows.size() on an
// empty view).
struct view_list {
    std::vector<view_row> rows;
    size_t current = 0;
    // Index of the first row on the cursor's page, by whole-number division: current 23 gives 23 /
    // 10 * 10 = 20. The page has no state of its own, so moving current is what turns it.
    size_t start() const { return current / PAGE * PAGE; }
    // The pointer leads into rows and is void once the rows are gathered again, so the views fetch
    // it after each key and use it before the next gathering.
    const view_row* selected() const { return current < rows.size() ? &rows[current] : nullptr; }
};

void show_page(const char* form, const std::vector<const char*>& columns, const view_list& v) {
    for (int i = 0; i < PAGE; ++i) {
        const size_t n = v.start() + i;
        for (size_t c = 0; c < columns.size(); ++c)
            putarray(form, columns[c], i + 1, n < v.rows.size() ? v.rows[n].cells[c] : "");
    }
}

// The cursor over the page's rows; the key that ended it. F3, F6 and F7
// turn the pages here and come back as 0.
int choose(const char* column, view_list& v) {
    // Static, so the texts given to usefield stay in place after the return; the next call
    // overwrites them. A text longer than 63 characters is cut.
    static char bars[PAGE][64];
    const size_t start = v.start();
    // The number of lines the cursor may visit, at least 1, so that an empty view still has one
    // blank line to wait on. With 23 rows and start 20 it is 3. The inner min keeps the unsigned
    // subtraction from wrapping round.
    const int shown = static_cast<int>(std::clamp<size_t>(v.rows.size() - std::min(start, v.rows.size()), 1, PAGE));
    for (int i = 0; i < shown; ++i) {
        const size_t n = start + i;
        std::snprintf(bars[i], sizeof bars[i], "%s", n < v.rows.size() ? v.rows[n].cells[0].c_str() : "");
        usefield(i + 1, column, i + 1, bars[i]);
    }
    const int key = menu(shown, static_cast<int>(v.current - start) + 1, 0);
    // The line left in fieldnum becomes the current row before the key is looked at, so the
    // caller's selected() is the line the key was pressed on. On an empty view the min holds
    // current at 0, which is rows.size(), and selected() gives null.
    if (fieldnum >= 1 && fieldnum <= shown) v.current = std::min(start + fieldnum - 1, v.rows.size());
    // A turned page puts the cursor on its first row. F6 needs a row on the next page: with 20
    // rows and start 10, 10 + 10 < 20 fails and the page stays. The callers answer the 0 by
    // showing the list again.
    switch (key) {
        case 3: v.current = 0; return 0;
        case 6:
            if (start + PAGE < v.rows.size()) v.current = start + PAGE;
            return 0;
        case 7:
            if (start >= PAGE) v.current = start - PAGE;
            return 0;
        default: return key;
    }
}

// Keeps the cursor on the rows after they were gathered again.
void keep_cursor(view_list& v) {
    // An index past the end is first brought down to rows.size(), then to the last row if there is
    // one. After the last of 8 rows goes, current 7 equals the new size 7 and becomes 6; with no
    // rows left it ends at 0, the mark of an empty view.
    if (v.current > v.rows.size()) v.current = v.rows.size();
    if (v.current == v.rows.size() && !v.rows.empty()) v.current = v.rows.size() - 1;
}

// Only mode E shuts changes off. A project must also be authorised, which the views test
// separately.
bool changes_allowed(char mode) { return mode != 'E'; }

// A stock record that cannot be read is replaced by a zeroed row, whose decimals field holds no
// digit, so st_resv_decimals falls back on the system setting.
int decimals_of(const std::string& stock_key) {
    stock_row stock{};
    if (resv_read_stock(stock_key, stock)) return st_resv_decimals(stock);
    stock_row none{};
    return st_resv_decimals(none);
}

// Builds the printf format in which the quantity form receives an item's decimals: 2 gives
// "%-10.2f", left-justified in ten places. The doubled percent sign leaves a single one in the
// result.
std::string format_of(int decimals) {
    char f[16];
    std::snprintf(f, sizeof f, "%%-10.%df", decimals);
    return f;
}

// Reads the rows of stresrv.m from key (key number keyno) while their key
// begins with prefix.
template <class Visit>
void reservations_from(int keyno, const std::string& prefix, Visit visit) {
    // If the table cannot be opened, visit is not called at all and the caller sees the same as
    // for no reservations.
    dir_table t("STFILESDD", "stresrv.m", 0, 0);
    if (!t.ok()) return;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    stresrv_row row{};
    // Where the key's text begins in the row: key 2 starts with the project code, key 1 with the
    // stock key at the front of the row. A search by another key would need its own offset here,
    // or the loop would compare the wrong bytes.
    const int at = keyno == 2 ? static_cast<int>(offsetof(stresrv_row, project_code)) : 0;
    // Without a buffer this read only sets the position for the DBI_NEXT reads. Its result is not
    // tested, because the comparison with the prefix decides which rows belong. The loop stops at
    // the first row that differs and so relies on the rows coming in key order.
    dbi_read(t.handle, DBI_EQUAL, key, keyno, 0, nullptr, 0);
    // Texts compare as the keys do: a NUL ends a text, blanks pad it.
    while (dbi_read(t.handle, DBI_NEXT, nullptr, keyno, 0, &row, sizeof row) >= 0 &&
           _scomp(std::string_view(reinterpret_cast<const char*>(&row) + at, prefix.size()), prefix) == 0)
        visit(row);
}

// The row itself starts with the stock key and then the layer's sequence, so both keys are cut
// from its first bytes, with their blanks kept.
std::string stock_of(const stresrv_row& r) { return std::string(reinterpret_cast<const char*>(&r), RESV_STOCK_KEY); }
std::string layer_of(const stresrv_row& r) { return std::string(reinterpret_cast<const char*>(&r), RESV_LAYER_KEY); }
// Padded to full width, so that it can be compared with == to the project of a request and used as
// a map key.
std::string project_of(const stresrv_row& r) { return resv_pad(r.project_code, RESV_PROJECT); }

// ---------------------------------------------------------------- project view

view_list gather_project(const std::string& project) {
    view_list v;
    // Rows are added up only while the stock key stays the same, which relies on key 2 giving a
    // project's rows item by item. Layers of 5, 3 and 2 of one item followed by 4 of another
    // become two entries, 10 and 4.
    std::vector<std::pair<std::string, double>> items;  // stock key, this project's total
    reservations_from(2, project, [&](const stresrv_row& r) {
        const std::string s = stock_of(r);
        if (items.empty() || items.back().first != s) items.emplace_back(s, 0);
        items.back().second += r.res_qty;
    });
    for (const auto& [stock_key, mine] : items) {
        stock_row stock{};
        const bool found = resv_read_stock(stock_key, stock);
        const int d = st_resv_decimals(stock);
        // What other projects hold is the item's total less this project's share: 15 reserved in
        // all with 10 here leaves 5.
        const double others = st_resv_item_total(stock_key.c_str(), nullptr) - mine;
        view_row row;
        row.stock_key = stock_key;
        row.project = project;
        // An item whose stock record cannot be read keeps its line, with no description and a free
        // quantity of 0, so its reservation can still be seen.
        row.cells = {std::string(rtrim(stock_key)), found ? std::string(rtrim(field_text(stock.description))) : "",
                     resv_qty_text(found ? resv_item_free(stock) : 0, d), resv_qty_text(mine, d),
                     resv_qty_text(others, d)};
        v.rows.push_back(row);
    }
    v.current = v.rows.empty() ? 0 : 0;
    return v;
}

view_request project_view(const std::string& project, char mode) {
    constexpr const char* FORM = "prj_summary";
    const std::vector<const char*> columns = {"stock_code", "stk_desc", "free", "p_res", "o_res"};
    openform(FORM);
    putfield(FORM, "project_code", rtrim(project), "prj_desc", resv_project_description(project));
    // One project fills the whole view, so its authorisation is asked once here. Without it the
    // view still opens, after a message, but with the keys for reading only.
    bool changes = false;
    if (changes_allowed(mode)) {
        changes = st_resv_project_authorised(project.c_str()) != 0;
        if (!changes) fpopmsg("proj_not_auth", rtrim(project));
    }
    view_request next;
    view_list v = gather_project(project);
    bool gather = false;
    for (;;) {
        if (gather) {
            // The new list comes back with its cursor at 0, so the old index is carried over and
            // then fitted to the new number of rows.
            const size_t at = v.current;
            v = gather_project(project);
            v.current = at;
            keep_cursor(v);
            gather = false;
        }
        if (v.rows.empty()) fpopmsg("no_proj_res");
        show_page(FORM, columns, v);
        // The branches further down do not test changes again; leaving F4, F5 and F9 out of the
        // second list is what keeps them from being used. A new key that changes something must
        // stay out of that list too.
        if (changes) {
            allowkey({1, 3, 4, 5, 6, 7, 9, 11, 12, 0});
            resv_keys({"f1_exit", "f4_add", "f9_modify", "f11_stock", "f12_projstock"});
        } else {
            allowkey({1, 3, 6, 7, 11, 12, 0});
            resv_keys({"f1_exit", "f11_stock", "f12_projstock"});
        }
        const int key = choose("stock_code", v);
        if (key == 0) continue;
        if (key == 1) break;
        const view_row* sel = v.selected();
        // F4 is handled before the test for a selected row, so that a reservation can also be
        // added while the list is empty.
        if (key == 4) {
            if (st_resv_qty_form("res_quantity", project.c_str(), "", "", "", "") != 0) gather = true;
            continue;
        }
        if (!sel) {
            fpopmsg("no_stock_sel");
            continue;
        }
        if (key == 5) {
            // A quantity of 0 is asked for the whole item, not for one layer. The list is gathered
            // again even after a failure, so that it shows what the tables hold now.
            double released = 0;
            const int code = st_resv_request(project.c_str(), sel->stock_key.c_str(), 0, &released, ST_RESV_AUTO);
            if (code != ST_RESV_OK) st_resv_message(code);
            gather = true;
        } else if (key == 9) {
            // The lines are different items, each with its own decimals, so the format is made for
            // the chosen line. The other views have one item and make it once.
            const std::string f = format_of(decimals_of(sel->stock_key));
            if (st_resv_qty_form("res_quantity", project.c_str(), sel->stock_key.c_str(), "", "", f.c_str()) != 0)
                gather = true;
        } else if (key == 11) {
            // The jump is only noted here. The form is closed after the loop, and run_views opens
            // the next view once this one has returned.
            next = {view_kind::stock, sel->stock_key, "", ""};
            break;
        } else if (key == 12) {
            next = {view_kind::project_stock, sel->stock_key, project, ""};
            break;
        }
    }
    closform(FORM);
    return next;
}

// ---------------------------------------------------------------- stock-item view

view_list gather_stock(const std::string& stock_key, int d) {
    view_list v;
    // Key 1 gives an item's rows by layer, so one project can turn up in several places, and the
    // map brings them together. With 5 for P1 and 3 for P2 in one layer and 2 for P1 in the next,
    // it holds P1 7 and P2 3, sorted by project.
    std::map<std::string, double> projects;
    reservations_from(1, stock_key, [&](const stresrv_row& r) { projects[project_of(r)] += r.res_qty; });
    for (const auto& [project, qty] : projects) {
        view_row row;
        row.stock_key = stock_key;
        row.project = project;
        row.cells = {std::string(rtrim(project)), resv_project_description(project), resv_qty_text(qty, d)};
        v.rows.push_back(row);
    }
    return v;
}

view_request stock_view(const std::string& stock_key, char mode) {
    constexpr const char* FORM = "stk_summary";
    const std::vector<const char*> columns = {"project_code", "prj_desc", "p_res"};
    openform(FORM);
    const bool changes = changes_allowed(mode);
    const int d = decimals_of(stock_key);
    const std::string format = format_of(d);
    view_request next;
    view_list v;
    bool gather = true;
    for (;;) {
        if (gather) {
            const size_t at = v.current;
            // The stock record is read again with the list, since a changed reservation also
            // changes the free quantity in the heading.
            stock_row stock{};
            const bool found = resv_read_stock(stock_key, stock);
            putfield(FORM, "stock_code", rtrim(stock_key), "stk_desc",
                     found ? std::string(rtrim(field_text(stock.description))) : "", "free",
                     resv_qty_text(found ? resv_item_free(stock) : 0, d), "alloc_sales",
                     resv_qty_text(st_alloc_item_total(stock_key.c_str(), nullptr), d));
            v = gather_stock(stock_key, d);
            v.current = at;
            keep_cursor(v);
            gather = false;
        }
        if (v.rows.empty()) fpopmsg("no_stock_res");
        show_page(FORM, columns, v);
        if (changes) {
            allowkey({1, 3, 4, 5, 6, 7, 9, 10, 12, 0});
            resv_keys({"f1_exit", "f4_add", "f9_modify", "f10_proj", "f12_projstock"});
        } else {
            allowkey({1, 3, 6, 7, 10, 12, 0});
            resv_keys({"f1_exit", "f10_proj", "f12_projstock"});
        }
        const int key = choose("project_code", v);
        if (key == 0) continue;
        if (key == 1) break;
        if (key == 4) {
            if (st_resv_qty_form("res_quantity", "", stock_key.c_str(), "", "", format.c_str()) != 0) gather = true;
            continue;
        }
        const view_row* sel = v.selected();
        if (!sel) {
            fpopmsg("no_proj_sel");
            continue;
        }
        if (key == 5 || key == 9) {
            // Each line is another project here, so the authorisation is asked for the chosen line
            // when a change is wanted, not once at opening.
            if (!st_resv_project_authorised(sel->project.c_str())) {
                fpopmsg("proj_not_auth", rtrim(sel->project));
                continue;
            }
            if (key == 5) {
                double released = 0;
                const int code = st_resv_request(sel->project.c_str(), stock_key.c_str(), 0, &released, ST_RESV_AUTO);
                if (code != ST_RESV_OK) st_resv_message(code);
                gather = true;
            } else if (st_resv_qty_form("res_quantity", sel->project.c_str(), stock_key.c_str(), "", "",
                                        format.c_str()) != 0) {
                gather = true;
            }
        } else if (key == 10) {
            next = {view_kind::project, "", sel->project, ""};
            break;
        } else if (key == 12) {
            next = {view_kind::project_stock, stock_key, sel->project, ""};
            break;
        }
    }
    closform(FORM);
    return next;
}

// ---------------------------------------------------------------- project-batch view

struct batch_totals {
    // Added up from the reservation rows over all layers of the item, so the display mode does not
    // alter it.
    double project = 0;
    // Added up from the item's layers in the queue table, also those the display mode hides.
    double free = 0;
};

view_list gather_project_stock(const std::string& stock_key, const std::string& project, int display, int d,
                               batch_totals& totals) {
    view_list v;
    totals = batch_totals{};
    // This project's rows of the item, by layer, with their last change.
    std::map<std::string, stresrv_row> mine;
    // What all projects together hold in each layer, this one included; its own part is taken off
    // when the line is made.
    std::map<std::string, double> all;
    reservations_from(1, stock_key, [&](const stresrv_row& r) {
        all[layer_of(r)] += r.res_qty;
        if (project_of(r) == project) {
            // The whole row is kept, not just the quantity, because the line also shows its date
            // and time. A layer and project together are the key of a reservation, so there is one
            // row to keep for each layer.
            mine[layer_of(r)] = r;
            totals.project += r.res_qty;
        }
    });
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    // Without the queue table there are no lines and the free total is 0, but the project's total
    // from the scan above still stands.
    if (!queue.ok()) return v;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", stock_key.c_str());
    stque_row layer{};
    // Sets the position at the item's layers; the loop then ends at the first layer that belongs
    // to another item.
    dbi_read(queue.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(queue.handle, DBI_NEXT, nullptr, 1, 0, &layer, sizeof layer) >= 0 &&
           std::memcmp(layer.stock_key, stock_key.data(), RESV_STOCK_KEY) == 0) {
        const std::string layer_key(layer.stock_key, RESV_LAYER_KEY);
        // Must stay ahead of the display tests, whose continue would otherwise leave hidden layers
        // out of the total.
        totals.free += layer.free_quantity;
        const auto own = mine.find(layer_key);
        const double p = own == mine.end() ? 0 : own->second.res_qty;
        // Mode 1 keeps layers with stock, 2 those where this project has a reservation, 3 those
        // with something free. A layer of quantity 10 with 4 free and nothing for this project
        // appears in modes 1 and 3 but not in 2.
        if (display == 1 && !(layer.quantity > 0)) continue;
        if (display == 2 && !(p > 0)) continue;
        if (display == 3 && !(layer.free_quantity > 0)) continue;
        std::string changed;
        if (own != mine.end())
            changed = datconv(own->second.res_date) + " " + std::string(rtrim(field_text(own->second.res_time)));
        view_row row;
        row.stock_key = stock_key;
        row.project = project;
        row.layer_key = layer_key;
        // For a layer nobody has reserved, all[layer_key] makes an entry of 0, so the others'
        // share is 0 - 0. With 6 reserved in all and 2 for this project it is 4.
        row.cells = {std::string(rtrim(field_text(layer.batch_number))), resv_qty_text(p, d),
                     resv_qty_text(all[layer_key] - p, d), resv_qty_text(layer.free_quantity, d), changed};
        v.rows.push_back(row);
    }
    return v;
}

view_request project_stock_view(const std::string& stock_key, const std::string& project, double target,
                                double* reserved, char mode) {
    constexpr const char* FORM = "prj_stk_summary";
    const std::vector<const char*> columns = {"batch_num", "p_res", "o_res", "free", "last_modified"};
    openform(FORM);
    bool changes = false;
    if (changes_allowed(mode)) {
        changes = st_resv_project_authorised(project.c_str()) != 0;
        if (!changes) fpopmsg("proj_not_auth", rtrim(project));
    }
    const int d = decimals_of(stock_key);
    const std::string format = format_of(d);
    putfield(FORM, "stock_code", rtrim(stock_key), "project_code", rtrim(project));
    putfield(FORM, "tot_p_req", target > 0 ? resv_qty_text(target, d) : "");
    // Indexed by display, which runs from 1 to 3; the empty first entry only fills place 0. The
    // order must match the display tests in gather_project_stock.
    static const char* const modes[] = {"", "all_batch", "res_batch", "free_batch"};
    int display = 1;
    view_request next;
    view_list v;
    batch_totals totals;
    bool gather = true;
    for (;;) {
        if (gather) {
            const size_t at = v.current;
            v = gather_project_stock(stock_key, project, display, d, totals);
            v.current = at;
            keep_cursor(v);
            putfield(FORM, "disp_mode", fmsg(modes[display]), "tot_p_res", resv_qty_text(totals.project, d),
                     "tot_free", resv_qty_text(totals.free, d));
            gather = false;
        }
        if (v.rows.empty()) fpopmsg("no_projstk_res");
        show_page(FORM, columns, v);
        if (changes) {
            allowkey({1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 0});
            resv_keys({"f1_exit", "f2_dispmode", "f4_add", "f9_modify", "f10_proj", "f11_stock", "f12_batch"});
        } else {
            allowkey({1, 2, 3, 6, 7, 10, 11, 12, 0});
            resv_keys({"f1_exit", "f2_dispmode", "f10_proj", "f11_stock", "f12_batch"});
        }
        const int key = choose("batch_num", v);
        if (key == 0) continue;
        if (key == 1) break;
        if (key == 2) {
            // Goes round 1, 2, 3 and back to 1, since 3 % 3 + 1 is 1. The cursor returns to the
            // top because the new mode may list other layers.
            display = display % 3 + 1;
            v.current = 0;
            gather = true;
            continue;
        }
        if (key == 4) {
            if (st_resv_qty_form("res_btch_qty", project.c_str(), stock_key.c_str(), "", "", format.c_str()) != 0)
                gather = true;
            continue;
        }
        // F10 and F11 use the view's own project and item, so they work without a selected line
        // and come before the test for one.
        if (key == 10) {
            next = {view_kind::project, "", project, ""};
            break;
        }
        if (key == 11) {
            next = {view_kind::stock, stock_key, "", ""};
            break;
        }
        const view_row* sel = v.selected();
        if (!sel) {
            fpopmsg("no_stock_sel");
            continue;
        }
        if (key == 5) {
            // Releases just the layer under the cursor, unlike F5 in the project and stock views,
            // which covers the item. The -1 makes the release open the queue table itself.
            const int code = st_resv_release(-1, sel->layer_key.c_str(), project.c_str());
            if (code != ST_RESV_OK) st_resv_message(code);
            gather = true;
        } else if (key == 9) {
            // The layer's sequence is what follows the stock key in the layer key.
            const std::string seq = sel->layer_key.substr(RESV_STOCK_KEY);
            if (st_resv_qty_form("res_btch_qty", project.c_str(), stock_key.c_str(), seq.c_str(),
                                 sel->cells[0].c_str(), format.c_str()) != 0)
                gather = true;
        } else if (key == 12) {
            next = {view_kind::batch, stock_key, "", sel->layer_key};
            break;
        }
    }
    closform(FORM);
    // Read from the tables at each leaving, by F1 or by a jump, so the caller's figure does not
    // depend on what was last shown.
    const double total = st_resv_project_qty(stock_key.c_str(), project.c_str(), nullptr);
    if (reserved) *reserved = total;
    // The difference is rounded to the item's decimals first: with 2 decimals, 9.999 against a
    // target of 10 passes, while 8 gives the message. It only informs, and the view is left all
    // the same. A target of 0 means there is none to meet.
    if (target > 0 && pellround(total - target, d) != 0)
        fpopmsg("incorrect_qty", rtrim(resv_qty_text(total, d)), rtrim(resv_qty_text(target, d)));
    return next;
}

// ---------------------------------------------------------------- batch view

view_list gather_batch(const std::string& layer_key, int d) {
    view_list v;
    // Within one layer a project has a single reservation row, so each row becomes a line and
    // nothing needs adding up.
    reservations_from(1, layer_key, [&](const stresrv_row& r) {
        view_row row;
        row.stock_key = layer_key.substr(0, RESV_STOCK_KEY);
        row.layer_key = layer_key;
        row.project = project_of(r);
        row.cells = {std::string(rtrim(row.project)), resv_project_description(row.project),
                     resv_qty_text(r.res_qty, d)};
        v.rows.push_back(row);
    });
    return v;
}

view_request batch_view(const std::string& layer_key, char mode) {
    constexpr const char* FORM = "batch_summary";
    const std::vector<const char*> columns = {"project_code", "prj_desc", "p_res"};
    openform(FORM);
    // Relies on a layer key of full width. The cut for seq further down starts at RESV_STOCK_KEY,
    // and substr throws if the text is shorter than that.
    const std::string stock_key = layer_key.substr(0, RESV_STOCK_KEY);
    const bool changes = changes_allowed(mode);
    const int d = decimals_of(stock_key);
    const std::string format = format_of(d);
    view_request next;
    view_list v;
    // Filled when the rows are gathered and kept outside that block, because F4 and F9 hand it to
    // the quantity form later.
    std::string batch;
    bool gather = true;
    for (;;) {
        if (gather) {
            const size_t at = v.current;
            stock_row stock{};
            const bool found = resv_read_stock(stock_key, stock);
            // Starts zeroed, so if the layer's row is not read the heading shows no batch number
            // and a free quantity of 0.
            stque_row layer{};
            {
                dir_table queue("STFILESDD", "stque.m", 0, 0);
                char key[RESV_KEY_BUFFER] = {};
                std::snprintf(key, sizeof key, "%s", layer_key.c_str());
                if (queue.ok()) dbi_read(queue.handle, DBI_EQUAL, key, 1, 0, &layer, sizeof layer);
            }
            batch = std::string(rtrim(field_text(layer.batch_number)));
            putfield(FORM, "stock_code", rtrim(stock_key), "stk_desc",
                     found ? std::string(rtrim(field_text(stock.description))) : "", "batch_num", batch, "free",
                     resv_qty_text(layer.free_quantity, d), "alloc_sales",
                     resv_qty_text(st_alloc_layer_total(layer_key.c_str(), nullptr), d));
            v = gather_batch(layer_key, d);
            v.current = at;
            keep_cursor(v);
            gather = false;
        }
        if (v.rows.empty()) fpopmsg("no_batch_res");
        show_page(FORM, columns, v);
        if (changes) {
            allowkey({1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 0});
            resv_keys({"f1_exit", "f4_add", "f9_modify", "f10_proj", "f11_stock", "f12_projstock"});
        } else {
            allowkey({1, 3, 6, 7, 10, 11, 12, 0});
            resv_keys({"f1_exit", "f10_proj", "f11_stock", "f12_projstock"});
        }
        const int key = choose("project_code", v);
        if (key == 0) continue;
        if (key == 1) break;
        const std::string seq = layer_key.substr(RESV_STOCK_KEY);
        if (key == 4) {
            if (st_resv_qty_form("res_btch_qty", "", stock_key.c_str(), seq.c_str(), batch.c_str(), format.c_str()) != 0)
                gather = true;
            continue;
        }
        // F11 needs only the item and so works on an empty list; F10 and F12 take the project from
        // the selected line and come after the test.
        if (key == 11) {
            next = {view_kind::stock, stock_key, "", ""};
            break;
        }
        const view_row* sel = v.selected();
        if (!sel) {
            fpopmsg("no_proj_sel");
            continue;
        }
        if (key == 5 || key == 9) {
            if (!st_resv_project_authorised(sel->project.c_str())) {
                fpopmsg("proj_not_auth", rtrim(sel->project));
                continue;
            }
            if (key == 5) {
                const int code = st_resv_release(-1, layer_key.c_str(), sel->project.c_str());
                if (code != ST_RESV_OK) st_resv_message(code);
                gather = true;
            } else if (st_resv_qty_form("res_btch_qty", sel->project.c_str(), stock_key.c_str(), seq.c_str(),
                                        batch.c_str(), format.c_str()) != 0) {
                gather = true;
            }
        } else if (key == 10) {
            next = {view_kind::project, "", sel->project, ""};
            break;
        } else if (key == 12) {
            next = {view_kind::project_stock, stock_key, sel->project, ""};
            break;
        }
    }
    closform(FORM);
    return next;
}

// Runs the views from the first one until the user leaves one with F1.
// The target and *reserved belong to the project-batch view of the first
// request's item and project.
void run_views(view_request next, char mode, double target, double* reserved) {
    // Kept because next is overwritten at each step, while the target must still be matched with
    // what the caller first asked for.
    const view_request first = next;
    while (next.kind != view_kind::none) {
        // The views return their successor instead of calling it, so a long walk between them does
        // not nest calls. This copy holds the keys the running view refers to.
        const view_request now = next;
        switch (now.kind) {
            case view_kind::project: next = project_view(now.project, mode); break;
            case view_kind::stock: next = stock_view(now.stock_key, mode); break;
            case view_kind::batch: next = batch_view(now.layer_key, mode); break;
            case view_kind::project_stock: {
                // If the walk began at item A for project P with target 10, a jump to A for
                // project Q gets target 0 and a null reserved. Coming back to A and P brings both
                // in again, so *reserved ends with the total from the last time that view was
                // left.
                const bool asked = first.kind == view_kind::project_stock && now.stock_key == first.stock_key &&
                                   now.project == first.project;
                next = project_stock_view(now.stock_key, now.project, asked ? target : 0,
                                          asked ? reserved : nullptr, mode);
                break;
            }
            case view_kind::none: break;
        }
    }
}

// Project reservations must be in use for any view.
bool in_use() {
    if (using_pr_da0558()) return true;
    fpopmsg("proj_not_installed");
    return false;
}

}  // namespace

void st_resv_screen(const char* stock_key, char mode) {
    // Set before in_use, so that it covers the message shown there as well.
    app_context_scope app("st", "st_reserve_stock", 6);
    if (!in_use()) return;
    run_views({view_kind::stock, resv_pad(stock_key, RESV_STOCK_KEY), "", ""}, mode, 0, nullptr);
}

void st_resv_project_screen(const char* project, char mode) {
    app_context_scope app("st", "st_reserve_stock", 6);
    if (!in_use()) return;
    run_views({view_kind::project, "", resv_pad(project, RESV_PROJECT), ""}, mode, 0, nullptr);
}

int st_resv_project_stock_screen(const char* stock_key, const char* project, double target, double* reserved,
                                 char mode) {
    app_context_scope app("st", "st_reserve_stock", 6);
    // Set first, so the caller finds 0 when project reservations are not in use. Otherwise
    // ST_RESV_OK comes back whether or not the target was met, and the caller has to look at
    // *reserved.
    if (reserved) *reserved = 0;
    if (!in_use()) return ST_RESV_NOT_INSTALLED;
    run_views({view_kind::project_stock, resv_pad(stock_key, RESV_STOCK_KEY), resv_pad(project, RESV_PROJECT), ""},
              mode, target, reserved);
    return ST_RESV_OK;
}

void st_resv_batch_screen(const char* layer_key, char mode) {
    app_context_scope app("st", "st_reserve_stock", 6);
    if (!in_use()) return;
    // Only the layer key is given, as batch_view cuts the stock key from it; the padding gives
    // that cut its full width.
    run_views({view_kind::batch, "", "", resv_pad(layer_key, RESV_LAYER_KEY)}, mode, 0, nullptr);
}
