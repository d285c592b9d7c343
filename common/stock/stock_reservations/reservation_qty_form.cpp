// The quantity forms of project reservations, at item and at batch level,
// with the list of other projects' reservations that may be taken over.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_screen_support.h"
#include "common/stock/stock_reservations/reservation_screens.h"
#include "common/stock/stock_reservations/reservation_tables.h"
#include "common/stock/stock_reservations/reservations.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/services/dir_table.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"
#include "tables/units.h"

namespace {

// Limit of steal_list, which keeps the holders whose reservations were read first.
constexpr int STEAL_ROWS_MAX = 20;

// What the form is about.
struct qty_context {
    // The form's name also decides batch_level, in st_resv_qty_form.
    std::string form;
    bool batch_level = false;
    // May come in short or empty; once the stock record is read it is stored again padded to its
    // full width.
    char stock_key[RESV_STOCK_KEY + 1] = {};
    char project[RESV_PROJECT + 1] = {};
    // Six characters that pick one layer of the item. ask_batch empties it when it does not fit
    // the batch typed.
    char sequence[8] = {};
    char batch[RESV_STOCK_KEY + 1] = {};
    stock_row stock{};
    int decimals = 0;

    // The table walks compare keys byte by byte over a fixed width, so each key part is filled up
    // with blanks before it is used or joined to the next.
    std::string item() const { return resv_pad(stock_key, RESV_STOCK_KEY); }
    std::string layer() const { return item() + resv_pad(sequence, 6); }
    std::string projectp() const { return resv_pad(project, RESV_PROJECT); }
    std::string qty(double q) const { return resv_qty_text(q, decimals); }
};

// The reservations at the form's level: this project's, the others', the
// free quantity, and at item level the layers this project holds.
struct level_figures {
    double mine = 0;
    double others = 0;
    // The layer's own free quantity at batch level, the whole item's at item level.
    double free = 0;
    // One full layer key per reservation row of this project, filled at item level only. A single
    // entry lets apply lower that layer directly.
    std::vector<std::string> my_layers;
};

// Another project's reservation that the user may take over.
struct holder {
    std::string project;
    double held = 0;
    // Number of reservation rows added into held. one_layer is the last row's key, so it
    // identifies the reservation only when this is 1.
    int layers = 0;
    std::string one_layer;
    // Bound to a form field by steal_list, so an amount typed on one page is still there after
    // paging.
    double steal = 0;
};

// A null pointer counts as blank too.
bool blank(const char* text) { return rtrim(text ? text : "").empty(); }

// A unit code as typed or stored: 6 characters, trailing blanks removed.
std::string unit_text(const char* unit) { return std::string(rtrim(field_text(unit ? unit : "", 6))); }

// The layer of the context's sequence into layer; false when missing.
bool read_layer(const std::string& layer_key, stque_row& layer) {
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", layer_key.c_str());
    return queue.ok() && dbi_read(queue.handle, DBI_EQUAL, key, 1, 0, &layer, sizeof layer) >= 0;
}

// At batch level the sums are asked for by layer. At item level one walk over the item's
// reservation rows adds up everybody's and this project's quantities, and others is the
// difference: rows of 5, 3 and 4 where the 3 is ours give mine 3 and others 9.
level_figures figures(const qty_context& c) {
    level_figures f;
    if (c.batch_level) {
        const std::string layer = c.layer();
        f.mine = st_resv_qty(c.project, layer.c_str(), nullptr);
        f.others = st_resv_layer_total(layer.c_str(), nullptr) - f.mine;
        stque_row row{};
        // A layer that cannot be read leaves free at 0, so nothing can be taken from it.
        if (read_layer(layer, row)) f.free = row.free_quantity;
        return f;
    }
    const std::string item = c.item(), project = c.projectp();
    dir_table t("STFILESDD", "stresrv.m", 0, 0);
    double total = 0;
    if (t.ok()) {
        char key[RESV_KEY_BUFFER] = {};
        std::snprintf(key, sizeof key, "%s", item.c_str());
        stresrv_row row{};
        // Only sets the starting position for the DBI_NEXT reads. Its result is ignored because
        // the item alone is just the front part of a row's key.
        dbi_read(t.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        // Rows begin with the stock key, so the first row of another item ends the walk.
        while (dbi_read(t.handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
               std::memcmp(&row, item.data(), RESV_STOCK_KEY) == 0) {
            total += row.res_qty;
            if (resv_pad(row.project_code, RESV_PROJECT) != project) continue;
            f.mine += row.res_qty;
            f.my_layers.emplace_back(reinterpret_cast<const char*>(&row), RESV_LAYER_KEY);
        }
    }
    f.others = total - f.mine;
    f.free = resv_item_free(c.stock);
    return f;
}

// The other projects holding reservations at the form's level that the
// user may change, one row per project.
std::vector<holder> other_holders(const qty_context& c) {
    std::vector<holder> rows;
    // The same walk serves both levels: the longer prefix admits the rows of one layer, the
    // shorter one those of all the item's layers.
    const std::string prefix = c.batch_level ? c.layer() : c.item();
    dir_table t("STFILESDD", "stresrv.m", 0, 0);
    if (!t.ok()) return rows;
    char key[RESV_KEY_BUFFER] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    stresrv_row row{};
    dbi_read(t.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(t.handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(&row, prefix.data(), prefix.size()) == 0) {
        const std::string project = resv_pad(row.project_code, RESV_PROJECT);
        if (project == c.projectp()) continue;
        auto at = std::find_if(rows.begin(), rows.end(), [&](const holder& h) { return h.project == project; });
        // push_back may move the vector's storage and make the iterator invalid, so it is taken
        // again after the insertion.
        if (at == rows.end()) {
            rows.push_back(holder{project, 0, 0, "", 0});
            at = rows.end() - 1;
        }
        // A project with rows of 2 and 5 ends up as one holder with held 7 and layers 2.
        at->held += row.res_qty;
        ++at->layers;
        at->one_layer = std::string(reinterpret_cast<const char*>(&row), RESV_LAYER_KEY);
    }
    // The right to change a project is tested after the grouping, so it is asked once per project
    // and not once per row.
    std::vector<holder> open;
    for (const holder& h : rows)
        if (st_resv_project_authorised(h.project.c_str())) open.push_back(h);
    return open;
}

// Sets this project's reservation at the form's level to total; at item
// level through the request in mode.
int reserve_to(const qty_context& c, double total, int mode) {
    // total is the project's new reservation, not the change to it. A batch names its layer
    // already, so mode has no effect at that level.
    if (c.batch_level) return st_resv_reserve(-1, c.layer().c_str(), c.project, total);
    double reserved = 0;
    return st_resv_request(c.project, c.stock_key, total, &reserved, mode);
}

// Asks for the stock item: false when the user leaves with F1.
bool ask_stock(qty_context& c) {
    // Browsing only fills the field; F9 is still needed to accept the code. On success c.stock
    // holds the item's record, which the decimals and the unit are taken from later.
    for (;;) {
        allowkey({1, 2, 9, 0});
        resv_keys({"f1_exit", "f2_browse", "f9_accept"});
        usefield(1, "stock_code", 0, c.stock_key);
        newget(1);
        if (fnkey == 1) return false;
        if (fnkey == 2) {
            st_resv_stock_browse(c.stock_key);
            continue;
        }
        if (fnkey != 9) continue;
        if (blank(c.stock_key)) fpopmsg("no_stockcode");
        else if (!resv_read_stock(c.item(), c.stock)) fpopmsg("bad_stockcode", rtrim(c.stock_key));
        else return true;
    }
}

bool ask_project(qty_context& c) {
    for (;;) {
        allowkey({1, 2, 9, 0});
        resv_keys({"f1_exit", "f2_browse", "f9_accept"});
        usefield(1, "this_project", 0, c.project);
        newget(1);
        if (fnkey == 1) return false;
        if (fnkey == 2) {
            st_resv_project_browse(c.project);
            continue;
        }
        if (fnkey != 9) continue;
        bool found = false;
        // Blank is caught before the lookup to give it its own message. After that the project
        // must exist, and only then is the user's right to it tested.
        if (blank(c.project)) {
            fpopmsg("no_projcode");
            continue;
        }
        resv_project_description(c.project, &found);
        if (!found) fpopmsg("bad_projcode", rtrim(c.project));
        else if (!st_resv_project_authorised(c.project)) fpopmsg("proj_not_auth", rtrim(c.project));
        else return true;
    }
}

// The layer of the item whose batch number is batch; its sequence into
// sequence. false when there is none.
bool find_batch(const qty_context& c, const char* batch, char* sequence) {
    dir_table queue("STFILESDD", "stque.m", 0, 0);
    if (!queue.ok()) return false;
    const std::string item = c.item();
    char key[RESV_KEY_BUFFER] = {};
    // Starts from the item alone, as the layer's sequence is what is being looked for. When
    // several layers carry the same batch number, the first in key order is used.
    std::snprintf(key, sizeof key, "%s", item.c_str());
    stque_row layer{};
    dbi_read(queue.handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(queue.handle, DBI_NEXT, nullptr, 1, 0, &layer, sizeof layer) >= 0 &&
           std::memcmp(layer.stock_key, item.data(), RESV_STOCK_KEY) == 0) {
        if (_scomp(field_text(layer.batch_number), rtrim(batch)) != 0) continue;
        // The caller's buffer needs room for seven bytes: six characters and the terminator.
        std::snprintf(sequence, 7, "%.6s", layer.sequence);
        return true;
    }
    return false;
}

bool ask_batch(qty_context& c) {
    for (;;) {
        allowkey({1, 2, 9, 0});
        resv_keys({"f1_exit", "f2_browse", "f9_accept"});
        usefield(1, "batch_num", 0, c.batch);
        newget(1);
        if (fnkey == 1) return false;
        if (fnkey == 2) {
            // Goes into the browse holding just the item key and comes back with the chosen
            // layer's sequence behind it, which is why the copy starts at RESV_STOCK_KEY. Any key
            // but 9 leaves the sequence as it was.
            char layer[RESV_LAYER_KEY + 1] = {};
            std::snprintf(layer, sizeof layer, "%s", c.item().c_str());
            if (st_resv_batch_browse(layer, c.batch, c.decimals) == 9)
                std::snprintf(c.sequence, sizeof c.sequence, "%.6s", layer + RESV_STOCK_KEY);
            continue;
        }
        if (fnkey != 9) continue;
        // A sequence from the caller or the browse counts only while its layer still carries the
        // batch number in the field, since the user may have typed over it. Without a sequence,
        // the layer is searched for by batch number.
        if (!blank(c.sequence)) {
            stque_row layer{};
            if (read_layer(c.layer(), layer) && _scomp(field_text(layer.batch_number), rtrim(c.batch)) == 0)
                return true;
        } else if (find_batch(c, c.batch, c.sequence)) {
            return true;
        }
        fpopmsg("bad_batch", rtrim(c.batch));
        // With the sequence gone, the next F9 searches by batch number alone.
        c.sequence[0] = '\0';
    }
}

// The quantity typed in unit, in the item's stock unit; false after
// "bad_units" when the unit does not convert.
bool in_stock_units(const qty_context& c, const char* unit, double qty, double* out) {
    // Both codes are trimmed the same way so that blanks do not make equal units differ. An empty
    // unit means the stock unit, and then the quantity passes through unrounded; a converted one
    // is rounded to the item's decimals.
    const std::string typed(unit_text(unit));
    const std::string stock_unit(unit_text(c.stock.unit_code));
    if (typed.empty() || typed == stock_unit) {
        *out = qty;
        return true;
    }
    stunitd_row from{}, to{};
    field_set(from.unit_code, typed);
    field_set(to.unit_code, stock_unit);
    stunitc_row conv{};
    if (!unit_convert(from, to, "", "", " ", qty, conv, c.stock_key, UNIT_CONV_QUIET, out, 1)) {
        fpopmsg("bad_units", typed);
        return false;
    }
    *out = pellround(*out, c.decimals);
    return true;
}

void clear_steal_list(const qty_context& c) {
    putfield(c.form, "extra", "", "free_title", "", "res_from_free", "");
    // Covers all six lines, the most that steal_list ever fills.
    for (int i = 1; i <= 6; ++i) {
        putarray(c.form, "project_code", i, "");
        putarray(c.form, "p_res", i, "");
        putarray(c.form, "steal", i, "");
    }
}

// The list of other projects' reservations to take over: -1 when the user
// leaves it, else the result of the sequence (shown).
int steal_list(const qty_context& c, double mine, double increase, double free, std::vector<holder>& rows) {
    // The form says how many lines its list has; the clamp keeps paging from standing still at
    // zero and stays within the lines that clear_steal_list empties.
    const int page = std::clamp(arraylim("project_code"), 1, 6);
    if (rows.size() > STEAL_ROWS_MAX) rows.resize(STEAL_ROWS_MAX);
    // Proposes free stock first: an increase of 10 with 4 free starts at 4 and leaves 6 to find
    // among the projects. A negative free quantity proposes 0.
    double from_free = std::max(0.0, std::min(increase, free));
    putfield(c.form, "extra", c.qty(increase), "free_title", fmsg("free_title"));
    size_t start = 0;
    for (;;) {
        for (int i = 0; i < page; ++i) {
            const size_t n = start + i;
            putarray(c.form, "project_code", i + 1, n < rows.size() ? std::string(rtrim(rows[n].project)) : "");
            putarray(c.form, "p_res", i + 1, n < rows.size() ? c.qty(rows[n].held) : "");
            putarray(c.form, "steal", i + 1, "");
        }
        allowkey({1, 3, 6, 7, 9, 0});
        resv_keys({"f1_exit", "f9_accept"});
        usefield(1, "res_from_free", 0, &from_free, free > 0 ? "" : "-N10.");
        int fields = 1;
        // Field 1 is the free quantity, so the list lines follow from field 2. Lines past the last
        // holder get no entry field.
        for (int i = 0; i < page && start + i < rows.size(); ++i)
            usefield(++fields, "steal", i + 1, &rows[start + i].steal);
        newget(1);
        if (fnkey == 1) {
            clear_steal_list(c);
            return -1;
        }
        // start moves by whole pages and stays below the number of holders, so there is at least
        // one holder on each page.
        if (fnkey == 3) start = 0;
        if (fnkey == 6 && start + page < rows.size()) start += page;
        if (fnkey == 7 && start >= static_cast<size_t>(page)) start -= page;
        if (fnkey != 9) continue;
        // Compared after rounding to the item's decimals, so that tiny floating-point differences
        // do not refuse a quantity that looks equal on the screen.
        if (from_free < 0 || pellround(from_free - free, c.decimals) > 0) {
            fpopmsg("strs_insuff_free");
            continue;
        }
        double sum = from_free;
        const holder* over = nullptr;
        bool negative = false;
        // Checks all holders, including those on pages not shown. over keeps the first project
        // asked for more than it holds, for the message.
        for (const holder& h : rows) {
            if (h.steal < 0) negative = true;
            if (pellround(h.steal - h.held, c.decimals) > 0 && !over) over = &h;
            sum += h.steal;
        }
        if (negative) {
            fpopmsg("strs_invalidqty");
            continue;
        }
        if (over) {
            fpopmsg("qty_exceeds_proj", rtrim(over->project));
            continue;
        }
        // The parts must meet the increase exactly. For an increase of 10, 4 from free with 5 and
        // 1 from two projects passes; 4 and 5 alone stop here with 9.
        if (pellround(sum - increase, c.decimals) != 0) {
            fpopmsg("bad_total", rtrim(c.qty(sum)), rtrim(c.qty(increase)));
            continue;
        }
        int code = ST_RESV_OK;
        double stolen = 0;
        // The other projects are lowered before this one is raised, because the quantity they give
        // up has to be free before it can be reserved again.
        for (const holder& h : rows) {
            if (pellround(h.steal, c.decimals) <= 0) continue;
            // What the holder keeps, since the calls below take a new total: held 8 with 3 taken
            // over leaves 5.
            const double left = pellround(h.held - h.steal, 10);
            if (c.batch_level) {
                code = st_resv_reserve(-1, c.layer().c_str(), h.project.c_str(), left);
            } else if (h.layers == 1) {
                // With a single row the layer is known and is lowered in place. Several rows go
                // through st_resv_request, which works out anew which layers hold the remainder.
                code = st_resv_reserve(-1, h.one_layer.c_str(), h.project.c_str(), left);
            } else {
                double reserved = 0;
                code = st_resv_request(h.project.c_str(), c.stock_key, left, &reserved, ST_RESV_AUTO);
            }
            // A failure also skips the raising of this project's reservation, and its code is the
            // one shown and returned.
            if (code != ST_RESV_OK) break;
            stolen += h.steal;
        }
        // Again a total: 2 already held, 4 from free and 6 taken over ask for 12.
        if (code == ST_RESV_OK) code = reserve_to(c, mine + from_free + stolen, ST_RESV_AUTO);
        st_resv_message(code);
        clear_steal_list(c);
        return code;
    }
}

// One pass of the quantity entry on F9: true when the form is done.
bool apply(const qty_context& c, const level_figures& f, double wanted) {
    // wanted is the project's new total. A difference that vanishes at the item's decimals is no
    // change, and the form stays open for another entry.
    if (pellround(wanted - f.mine, c.decimals) == 0) {
        fpopmsg("res_unchanged");
        return false;
    }
    int code = ST_RESV_OK;
    if (wanted > f.mine) {
        const double increase = wanted - f.mine;
        std::vector<holder> holders;
        // Holders are read only when others hold something. The list can still be empty, when the
        // user may not change any of those projects; then only free stock counts.
        if (pellround(f.others, c.decimals) != 0) {
            holders = other_holders(c);
            double available = f.free;
            for (const holder& h : holders) available += h.held;
            // Free stock and all the holders together set the ceiling: with 4 free and 5 held
            // elsewhere, an increase of 10 is refused before the list is shown.
            if (pellround(increase - available, c.decimals) > 0) {
                fpopmsg("qty_exceeds_avail");
                return false;
            }
        }
        if (holders.empty()) {
            if (pellround(increase - f.free, c.decimals) > 0) {
                fpopmsg("strs_insuff_free");
                return false;
            }
            code = reserve_to(c, wanted, ST_RESV_ASK);
        } else {
            // steal_list shows its own message, so the result is returned here and does not reach
            // st_resv_message a second time. Leaving the list keeps the quantity form open.
            const int result = steal_list(c, f.mine, increase, f.free, holders);
            return result == ST_RESV_OK;
        }
    } else if (c.batch_level) {
        // Lowering needs no check against free stock. A batch or a single held layer is set
        // directly; with several layers the user is asked how to spread the remainder.
        code = st_resv_reserve(-1, c.layer().c_str(), c.project, wanted);
    } else if (f.my_layers.size() == 1) {
        code = st_resv_reserve(-1, f.my_layers.front().c_str(), c.project, wanted);
    } else {
        code = reserve_to(c, wanted, ST_RESV_ASK);
    }
    if (code != ST_RESV_OK) {
        st_resv_message(code);
        return false;
    }
    return true;
}

// Reads the reservation afresh on each call, so that st_resv_qty_form can compare the state before
// and after.
double current(const qty_context& c) {
    if (c.batch_level) return st_resv_qty(c.project, c.layer().c_str(), nullptr);
    return st_resv_project_qty(c.stock_key, c.project, nullptr);
}

}  // namespace

// Returns the change in the project's reservation, in the stock unit: 2 before and 12 after give
// 10, a reduction gives a negative number. It is 0 when the form does not open or the user leaves
// before the item, project and batch are settled.
double st_resv_qty_form(const char* form, const char* project, const char* stock_key, const char* sequence,
                        const char* batch, const char* quantity_format) {
    (void)quantity_format;
    app_context_scope app("st", "st_reserve_stock", 6);
    qty_context c;
    c.form = form ? form : "";
    c.batch_level = c.form == "res_btch_qty";
    std::snprintf(c.stock_key, sizeof c.stock_key, "%s", stock_key ? stock_key : "");
    std::snprintf(c.project, sizeof c.project, "%s", project ? project : "");
    std::snprintf(c.sequence, sizeof c.sequence, "%.6s", sequence ? sequence : "");
    std::snprintf(c.batch, sizeof c.batch, "%s", batch ? batch : "");
    if (openform(c.form) != 0) return 0;
    clear_steal_list(c);
    // Every way out after the form is open passes through here, so that the allowed keys are reset
    // and the form is closed.
    auto leave = [&](double change) {
        allowkey({0});
        closform(c.form);
        return change;
    };
    if (blank(c.stock_key) && !ask_stock(c)) return leave(0);
    if (!resv_read_stock(c.item(), c.stock)) return leave(0);
    // item() returns a separate string, so the buffer is not copied onto itself. The padded key is
    // what later calls are given.
    std::snprintf(c.stock_key, sizeof c.stock_key, "%s", c.item().c_str());
    c.decimals = st_resv_decimals(c.stock);
    if (blank(c.project) && !ask_project(c)) return leave(0);
    std::snprintf(c.project, sizeof c.project, "%s", c.projectp().c_str());
    // Both parts are needed: the batch number for display and checking, the sequence for the
    // layer's key.
    if (c.batch_level && (blank(c.batch) || blank(c.sequence)) && !ask_batch(c)) return leave(0);

    const double before = current(c);
    char qty_text[24] = "";
    char units[8] = {};
    std::snprintf(units, sizeof units, "%s", std::string(unit_text(c.stock.unit_code)).c_str());
    for (;;) {
        // Read again on each pass, so a new attempt is judged by the present figures and not by
        // those from before the last message or browse.
        const level_figures f = figures(c);
        putfield(c.form, "stock_code", rtrim(c.stock_key), "stk_desc", rtrim(field_text(c.stock.description)),
                 "this_project", rtrim(c.project), "this_prj_desc", resv_project_description(c.project));
        putfield(c.form, "num_units", c.qty(f.mine), "free_units", c.qty(f.free), "res_units", c.qty(f.others),
                 "stk_units", unit_text(c.stock.unit_code));
        if (c.batch_level) putfield(c.form, "batch_num", rtrim(c.batch));
        allowkey({1, 2, 9, 0});
        resv_keys({"f1_exit", "f2_browse", "f9_accept"});
        usefield(1, "new_res_qty", 0, qty_text);
        usefield(2, "units", 0, units);
        newget(1);
        if (fnkey == 1) break;
        if (fnkey == 2) {
            if (fieldnum == 2) unit_browse(units, nullptr);
            continue;
        }
        if (fnkey != 9) continue;
        double typed = 0;
        // Zero is allowed and gives the reservation up, so an empty field must be refused here and
        // not be taken for zero.
        if (blank(qty_text) || numchk(qty_text, -1, &typed) != 0 || typed < 0) {
            fpopmsg("strs_invalidqty");
            continue;
        }
        double wanted = 0;
        if (!in_stock_units(c, units, typed, &wanted)) continue;
        if (apply(c, f, wanted)) break;
    }
    // Taken from the tables and not from the quantity typed, so the answer reflects what was
    // really reserved.
    return leave(current(c) - before);
}
