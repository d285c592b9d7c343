/*
 * Lets a clerk pick stock batches by hand, to allocate them to an order line, to remove them from
 * stock or to give allocations back. Rows are loaded into memory and browsed, the marked ones
 * become chosen rows, their quantities are amended and confirmed, and the result is written in one
 * transaction that reads the rows again under lock. A screen object carries the handles, settings
 * and chosen rows through these steps, and setup must fill it before the others run. Two
 * file-level variables stand beside it: one gives the browse's key routines the live screen, the
 * other carries the ending key out of a removal.
 */
#include "common/stock/allocation/batch_screens.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/allocation_plan.h"
#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/allocation/reservation_hooks.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservations.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/discrete_scope.h"
#include "platform/db/ways_given.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/browse_memory.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

// The first 22 characters are the stock key; the remaining 6 tell the layers of one product apart.
constexpr int LAYER_KEY = 28;
constexpr int SORT_KEY = 2 * LAYER_KEY;  // the order's date key, then the layer key
constexpr int MAX_ROWS = 20;
// The valid browse orders, in the sequence in which key 4 steps through them: L issue order, E
// expiry, S sell-by, B best-before.
constexpr const char* LETTERS = "LESB";

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// One chosen row of a screen.
struct chosen_row {
    std::string key;   // layer key, or allocation key on the de-allocation screen
    std::string batch;
    std::string lot;
    std::string bin;
    double qty = 0;
    // Either zero or equal to qty: a row draws wholly on the reservation or wholly on free stock.
    // Code that changes qty has to change this with it, as amend and confirm_rows do.
    double resv = 0;   // the part taken from the project's reservation
    double cost = 0;
    std::string inspected;  // the layer's inspected flag, or the expired code
    std::string status;     // "uninspected" or "expired" where it applies
};

// One row a browse can show: its key and the row itself.
template <class Row>
struct view {
    // Must be unique within a source, as the marked rows are found again by it.
    std::string key;
    Row row;
};

// The rows of a browse, held in memory in key order.
template <class Row>
struct source {
    std::vector<view<Row>> rows;
};


// What one screen works with.
struct screen {
    const stock_row* stock = nullptr;
    std::string stock_key;
    std::string order_ref;
    std::string project;
    char* project_text = nullptr;
    int dp = 0;
    int vdp = 2;
    bool removal = false;
    bool dealloc = false;   // the de-allocation screen
    bool resv_on = false;   // the project's reservations may be taken
    int queue = -1;
    int allocs = -1;
    // The upper bound for the total of the chosen rows; a smaller total is accepted.
    double required = 0;
    long ref_day = 0;
    char letter = 'L';
    const char* form = "allocate_batches";
    // Limits both the marks the browse accepts and the rows kept in chosen, so each chosen row has
    // a line on the form.
    int rows_per_form = 0;
    std::vector<chosen_row> chosen;
};

// One row of the allocation browse: the layer and what the browse shows
// beside its own fields.
struct layer_view {
    stque_row layer;
    // For display alone; the sorting goes by the key in view.
    char sort_date[16];    // the date of the browse's order, blank for L
    char pallet[21];
    double reserved;       // the project's reserved quantity of the layer
    char status[11];       // the stock status code of the layer
    char status_desc[31];
};

screen* current = nullptr;  // for the browse's key routines
int removal_end = 1;        // the key that ended the last removal screen

// Gives 0 when reservations are off or the lookup fails, so that the layer is then judged by its
// free quantity alone.
double reserved_of(const screen& s, const stque_row& layer) {
    if (!s.resv_on) return 0;
    int status = 0;
    const double q = st_resv_qty(s.project.c_str(), alloc_layer_key(layer).c_str(), &status);
    return status == 0 ? q : 0;
}

// True when the allocation screen shows the layer.
bool shown(const screen& s, const stque_row& layer) {
    if (layer.passed[0] == 'N' && st_settings().inspect == 'F') return false;
    if (using_da0545() && queue_attr_held(layer)[0] == 'y') return false;
    if (s.removal) return layer.free_quantity > 0;
    // A layer with no free stock stays visible when the project has a reservation of it. The
    // reservation is looked up just for layers that fail the first test.
    return (layer.free_quantity > 0 && layer.quantity > 0) || reserved_of(s, layer) > 0;
}

// The order's date key of a layer: its index key for E, S and B, blank
// for L (issue order is the layer key itself).
std::string sort_key_of(char letter, const stque_row& layer) {
    const char* k = letter == 'E' ? layer.expiry_key : letter == 'S' ? layer.sellby_key
                  : letter == 'B' ? layer.bestbefore_key : nullptr;
    std::string key = k ? std::string(field_text(k, LAYER_KEY)) : std::string();
    // Padded to full width so that the layer key starts at the same place in each sort key. It
    // settles the order of layers with equal dates and keeps the keys unique. Under L the first 28
    // characters are blank, so the layer key alone decides.
    key.resize(LAYER_KEY, ' ');
    return key + alloc_layer_key(layer);
}

// The layers the screen offers, in the order of its letter.
// The date of the order's letter from the six date digits of its key
// field, blank for "000000" (and for L).
std::string sort_date_of(char letter, const stque_row& layer) {
    const char* k = letter == 'E' ? layer.expiry_key : letter == 'S' ? layer.sellby_key
                  : letter == 'B' ? layer.bestbefore_key : nullptr;
    if (!k) return "";
    const std::string digits(field_text(k + 22, 6));
    // The key field may be blank or hold something other than a date, so anything but six digits
    // shows as blank and does not reach datconv.
    if (digits.size() != 6 || digits == "000000" || digits.find_first_not_of("0123456789") != std::string::npos)
        return "";
    return datconv(std::atol(digits.c_str()));
}

// True when the layers' status codes are shown: held stock in use, a
// LIFO or FIFO queue and a tracked product.
bool status_shown(const screen& s) {
    const char q = st_settings().lifo_fifo;
    return using_da0545() && (q == 'L' || q == 'F') && s.stock->traceability[0] != 'N';
}

// True when the layers' pallet numbers are shown.
bool pallets_shown(const screen& s) {
    const char q = st_settings().lifo_fifo;
    return using_da0405() && (q == 'L' || q == 'F') && syskey_yes("STPALINFO", "00") &&
           s.stock->traceability[0] != 'N';
}

// Walks the product's layers by key 1, keeps those that shown admits and sorts them under the
// screen's letter. The pallet and status lookups are made just when their columns will be
// displayed.
source<layer_view> layers_of(const screen& s) {
    source<layer_view> src;
    const bool pallets = pallets_shown(s);
    const bool statuses = status_shown(s);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", s.stock_key.c_str());
    stque_row layer{};
    // Mode 0 means that the equal read already brought a row, which has to be handled before
    // moving on. Otherwise the loop starts with DBI_NEXT, which brings the first row after the
    // key. The walk ends at the first row whose 22 character stock key differs.
    for (int mode = ARead(s.queue, DBI_EQUAL, key, 1, 0, &layer, sizeof layer) >= 0 ? 0 : DBI_NEXT;
         (mode == 0 || ARead(s.queue, DBI_NEXT, nullptr, 1, 0, &layer, sizeof layer) >= 0) &&
         std::memcmp(layer.stock_key, key, 22) == 0;
         mode = DBI_NEXT)
        if (shown(s, layer)) {
            layer_view v{};
            v.layer = layer;
            std::snprintf(v.sort_date, sizeof v.sort_date, "%s", sort_date_of(s.letter, layer).c_str());
            if (pallets) fifo_pallet_of(v.pallet, layer);
            v.reserved = reserved_of(s, layer);
            if (statuses) {
                queue_attr_status(v.status, layer);
                // A blank status gets a blank description without a lookup.
                std::snprintf(v.status_desc, sizeof v.status_desc, "%s",
                              rtrim(field_text(v.status, sizeof v.status)).empty() ? ""
                                                                                    : narr_code_desc("062", v.status));
            }
            src.rows.push_back({sort_key_of(s.letter, layer), v});
        }
    // The rows arrive in key 1 order, which is not the order wanted for E, S and B.
    std::sort(src.rows.begin(), src.rows.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return src;
}

int next_letter_key() {
    const char* at = std::strchr(LETTERS, current->letter);
    // Steps L to E, E to S, S to B, and from B back to L. browse_layers then sees key 4 and loads
    // the layers again under the new letter.
    current->letter = at && at[1] ? at[1] : 'L';
    BrEnsue(1);
    return 0;
}

// The search of a batch (or serial number) code in issue order: the first
// shown layer whose code equals it, else the smallest above it, else the
// first layer.
int search_key() {
    screen& s = *current;
    const bool serial = s.stock->serial_numbered[0] == 'S';
    char code[21] = "";
    openform("browse_search");
    putfield("browse_search", "prompt", fmsg(serial ? "serial_prompt" : "batch_prompt"));
    allowkey({1, 9, 0});
    // The buffer holds the longer of the two codes, a serial number of 20 characters, and its
    // terminator; a batch code has 10.
    const int key = getfield("browse_search", 0, {{"code", serial ? "S20" : "S10", code}});
    allowkey({0});
    closform("browse_search");
    if (key != 9) {
        BrEnsue(0);
        return 0;
    }
    const std::string wanted(rtrim(code));
    // Read again, as the screen object does not hold the browse's rows. The sort keys are built in
    // the same way, so the key found here also names a row of the browse.
    const source<layer_view> src = layers_of(s);
    const view<layer_view>* best = nullptr;
    std::string best_code;
    for (const auto& v : src.rows) {
        const std::string c =
            serial ? text_of(v.row.layer.serial_number, 20) : text_of(v.row.layer.batch_number, 10);
        if (c == wanted) {
            best = &v;
            break;
        }
        // The layers are in issue order, not code order, so the search must go on after the first
        // larger code. Looking for B15 among B10, B30 and B20 first notes B30, then replaces it
        // with B20.
        if (c > wanted && (!best || c < best_code)) {
            best = &v;
            best_code = c;
        }
    }
    WBrRepos(best ? best->key.c_str() : "");
    return 0;
}

std::string qty_text(double v, int dp) {
    char t[40];
    // Left-aligned and filled to 20 characters: 12.5 with dp 2 becomes 12.50 followed by 15
    // spaces.
    std::snprintf(t, sizeof t, "%-20.*f", dp, v);
    return t;
}

void show_chosen(const screen& s) {
    double total = 0, value = 0;
    // Goes through all lines of the form, not just the chosen rows, so that lines left over from a
    // longer earlier choice are blanked. Form lines count from 1, the vector from 0.
    for (int i = 1; i <= s.rows_per_form; ++i) {
        const bool has = i <= static_cast<int>(s.chosen.size());
        const chosen_row* r = has ? &s.chosen[i - 1] : nullptr;
        putarray(s.form, "batch", i, has ? r->batch : "");
        putarray(s.form, "lotno", i, has ? r->lot : "");
        putarray(s.form, "bin", i, has ? r->bin : "");
        putarray(s.form, "quantity", i, has ? qty_text(r->qty, s.dp) : "");
        // The de-allocation screen is not given these two fields.
        if (!s.dealloc) {
            putarray(s.form, "inspected", i, has ? r->inspected : "");
            putarray(s.form, "status", i, has ? r->status : "");
        }
        if (has) {
            total += r->qty;
            value += r->qty * r->cost;
        }
    }
    // Blank, not zero, when nothing is chosen.
    putfield(s.form, "total_quantity", s.chosen.empty() ? "" : qty_text(total, s.dp));
    putfield(s.form, "total_value", s.chosen.empty() ? "" : qty_text(value, s.vdp));
}

// The sum is left unrounded; callers round it to dp before comparing.
double total_of(const screen& s) {
    double t = 0;
    for (const chosen_row& r : s.chosen) t += r.qty;
    return t;
}

int ask(const char* message, std::initializer_list<int> keys, const std::string& arg = "") {
    std::vector<int> allowed(keys);
    // allowkey takes a list ended by zero. The list is reset after the answer so that this
    // question's keys do not stay in force for the next input.
    allowed.push_back(0);
    allowkey(allowed.data());
    const int key = poplist({fmsg(message, arg)});
    allowkey({0});
    return key;
}

// What the row may give at most: on the allocation screen the layer's
// free quantity (or the project's reservation of it for a row with a
// reserved part), on the de-allocation screen the allocated quantity; the
// row read again with lock. -1 when it cannot be read.
double available(const screen& s, const chosen_row& r, bool dealloc) {
    if (dealloc) {
        stalloc_row a{};
        if (alloc_read_locked(s.allocs, 1, r.key.c_str(), &a, sizeof a, "alloc_locked", r.key) < 0) return -1;
        // The lock is let go at once, so the figure is just a limit for the entry being checked.
        // Quantities may change before the write, which reads the rows under lock again.
        dbi_unlock(s.allocs, 0);
        return a.alloc_qty;
    }
    stque_row layer{};
    if (alloc_read_locked(s.queue, 1, r.key.c_str(), &layer, sizeof layer, "queue_locked", r.key) < 0) return -1;
    dbi_unlock(s.queue, 0);
    return r.resv > 0 ? reserved_of(s, layer) : layer.free_quantity;
}

// The quantity entry: true when the clerk accepted new quantities.
bool amend(screen& s, bool dealloc) {
    // The entry works on copies, so leaving with key 1 keeps the chosen rows as they were.
    std::vector<double> q;
    for (const chosen_row& r : s.chosen) q.push_back(r.qty);
    for (;;) {
        const int key = batch_qty_entry(
            s.form, q, "", "", s.dp, [&](size_t i) { return available(s, s.chosen[i], dealloc); },
            [&](size_t i) { return s.chosen[i].batch; });
        if (key == 1) return false;
        double total = 0;
        for (double v : q) total += v;
        // Key 8 shows the running total and returns to the entry with the typed quantities kept.
        if (key == 8) {
            fpopmsg("batch_qty_is", qty_text(total, s.dp));
            continue;
        }
        for (size_t i = 0; i < q.size(); ++i) {
            s.chosen[i].qty = q[i];
            // Keeps a reserved row wholly reserved at its new quantity.
            if (s.chosen[i].resv > 0) s.chosen[i].resv = q[i];
        }
        return true;
    }
}

// Totals, amendment and confirmation of the chosen rows: true when
// confirmed.
bool confirm_rows(screen& s, bool dealloc, const char* confirm_message) {
    // A single row larger than the need is cut without asking: a layer with 50 free against 12
    // required starts at 12. With several rows it is left to the clerk to say which one gives
    // less.
    if (s.chosen.size() == 1 && s.chosen[0].qty > s.required) {
        s.chosen[0].qty = s.required;
        if (s.chosen[0].resv > 0) s.chosen[0].resv = s.required;
    }
    for (;;) {
        show_chosen(s);
        const bool amended = ask("amend_qtys_alloc", {1, 9}) == 9;
        // Leaving the amendment goes back to the question, not on to the confirmation.
        if (amended && !amend(s, dealloc)) continue;
        show_chosen(s);
        // Rows of 8 and 7 against 12 required are refused, and the clerk is asked again to amend.
        // A total below the requirement passes.
        if (pellround(total_of(s), s.dp) > pellround(s.required, s.dp)) {
            fpopmsg("too_much");
            continue;
        }
        return ask(confirm_message, {1, 9}) == 9;
    }
}

// Marks a chosen row whose layer has expired against the reference day
// (under STEXPIRY), and warns of one that expires on that day or within
// the warning days before it; such rows may still be taken.
void warn_expiry(const screen& s, const stque_row& layer, chosen_row& r) {
    if (alloc_expiry().expiry != 'Y') return;
    switch (alloc_expiry_of(layer.expiry_date, s.ref_day)) {
        case ALLOC_EXP_EXPIRED:
            r.inspected = fmsg("expired_code");
            r.status = fmsg("expired");
            fpopmsg("expired_msg", r.batch);
            break;
        case ALLOC_EXP_ON_DAY: fpopmsg("warning_exp_msg1", r.batch); break;
        case ALLOC_EXP_WARNING: fpopmsg("warning_exp_msg2", r.batch); break;
        default: break;
    }
}

// The marked rows of the last browse, as chosen rows of the allocation
// screen: each layer read with lock (a pop-up while it is locked; one that
// has gone is dropped with "queue_gone").
void take_marked(screen& s, const source<layer_view>& src) {
    s.chosen.clear();
    // n counts the marks and chosen.size() the rows kept, so a mark whose layer has gone does not
    // use up a line of the form.
    for (int n = 0; static_cast<int>(s.chosen.size()) < s.rows_per_form; ++n) {
        const std::string key = brselkey(n);
        if (key.empty()) break;
        const auto at = std::find_if(src.rows.begin(), src.rows.end(), [&](const auto& v) { return v.key == key; });
        if (at == src.rows.end()) continue;
        const std::string layer_key = alloc_layer_key(at->row.layer);
        stque_row layer{};
        if (alloc_read_locked(s.queue, 1, layer_key.c_str(), &layer, sizeof layer, "queue_locked", layer_key) < 0) {
            fpopmsg("queue_gone", layer_key);
            continue;
        }
        // No lock is kept while the clerk amends and confirms; write_chosen gets each layer again
        // through the plan.
        dbi_unlock(s.queue, 0);
        chosen_row r;
        r.key = layer_key;
        r.batch = text_of(layer.batch_number, 10);
        r.lot = text_of(layer.lot_number, 10);
        r.bin = text_of(layer.bin, 10);
        r.cost = layer.unit_cost;
        r.qty = layer.free_quantity;
        r.inspected = text_of(layer.passed, 1);
        if (layer.passed[0] == 'N' && st_settings().inspect != 'N') r.status = fmsg("uninspected");
        // Has to follow the two settings above, because an expired layer overwrites both the
        // inspected flag and the status.
        warn_expiry(s, layer, r);
        const double reserved = s.removal ? 0 : reserved_of(s, layer);
        // With nothing free the reservation is used without a question. With 4 free and 6 reserved
        // the clerk is asked: key 9 gives a row of 6 from the reservation, another answer leaves
        // the row of 4 free.
        if (pellround(reserved, s.dp) > 0 &&
            (!(pellround(layer.free_quantity, s.dp) > 0) || ask("ask_free_res", {1, 9}, layer_key) == 9)) {
            r.qty = reserved;
            r.resv = reserved;
        }
        s.chosen.push_back(r);
    }
}

// Writes the chosen rows: allocation rows (not in removal mode) and the
// layers, in one transaction. The total written, or -1 when it failed.
double write_chosen(screen& s) {
    alloc_plan plan(s.queue, s.allocs, s.removal ? nullptr : s.order_ref.c_str());
    double total = 0;
    bool reserved = false;
    for (chosen_row& r : s.chosen) {
        if (!(pellround(r.qty, s.dp) > 0)) continue;
        int status = 0;
        stque_row* layer = plan.layer(r.key, status);
        // A layer that cannot be had is left out and the other rows go on, so the total written
        // may be below the one confirmed.
        if (!layer) continue;
        // A copy, because take may lower it to what the reservation still holds. If a row of 6
        // finds 4 reserved, the total below grows by 4.
        double resv = r.resv;
        if (!plan.take(*layer, r.qty, resv, s.project, std::string(20, ' '), 0, s.dp, status)) continue;
        total += r.resv > 0 ? resv : r.qty;
        reserved = reserved || resv > 0;
    }
    if (!plan.apply()) return -1;
    // Follows a successful apply, so a failed write leaves the project's reservation untouched.
    if (reserved) alloc_project_resv_take(s.project.c_str(), *s.stock);
    return total;
}

// Declares browse column col (then the next one) with the text of message
// title, at least as wide as that text.
void titled_column(int& col, const char* title, int type, int width, int decimals, const void* field, int size = 0) {
    // A title of 9 characters over a field 1 wide gives a column of 9, so the heading is not cut.
    const std::string text = fmsg(title);
    BrFormat(col++, text, type, std::max(width, static_cast<int>(text.size())), decimals, field, size);
}

// The browse of the layers until the clerk takes rows (true) or leaves.
bool browse_layers(screen& s, source<layer_view>& src) {
    for (;;) {
        // Loaded anew on each round, so a change of letter or a return to the browse shows the
        // current quantities in the right order.
        src = layers_of(s);
        // The columns are declared with the addresses of this buffer's fields and browse_records
        // is handed the same buffer, so it must stay in place until the browse ends.
        layer_view row{};
        const stque_row& l = row.layer;
        char key[SORT_KEY + 1] = {};
        int col = 1;
        const bool serial = s.stock->serial_numbered[0] == 'S';
        BrTitle(fmsg(s.letter == 'L' ? "new_index_search" : "new_index"));
        auto column = [&col](const char* title, int type, int width, int decimals, const void* field, int size = 0) {
            titled_column(col, title, type, width, decimals, field, size);
        };
        const char* sort_title = s.letter == 'E' ? "expiry_date" : s.letter == 'S' ? "sell_by"
                               : s.letter == 'B' ? "best_before" : nullptr;
        if (sort_title) column(sort_title, BR_TEXT, 10, 0, row.sort_date);
        if (serial) column("serial_number", BR_TEXT, 20, 0, l.serial_number);
        column("batch", BR_TEXT, 10, 0, l.batch_number);
        column("lotno", BR_TEXT, 10, 0, l.lot_number);
        if (pallets_shown(s)) column("pallet_number", BR_TEXT, 20, 0, row.pallet);
        column("bin", BR_TEXT, 10, 0, l.bin);
        if (!serial) column("total_quantity", BR_NUMBER, 12, s.dp, &l.quantity, 8);
        column("br_free_qty", BR_NUMBER, 12, s.dp, &l.free_quantity, 8);
        if (s.resv_on) column("br_res_qty", BR_NUMBER, 12, s.dp, &row.reserved, 8);
        column("cost", BR_NUMBER, 12, s.vdp, &l.unit_cost, 8);
        column("date_received", BR_TEXT, 8, 0, l.receipt_date);
        // The date that the rows are sorted by already stands in the first column, so it is not
        // repeated here.
        if (s.letter != 'E') column("expiry_date", BR_TEXT, 8, 0, l.expiry_date);
        if (s.letter != 'S') column("sell_by", BR_TEXT, 8, 0, l.sellby_date);
        if (s.letter != 'B') column("best_before", BR_TEXT, 8, 0, l.bestbefore_date);
        column("source", BR_TEXT, 10, 0, l.source_reference);
        column("conformity", BR_TEXT, 20, 0, l.certificate);
        column("inspected", BR_TEXT, 1, 0, l.passed);
        column("inspection_date", BR_TEXT, 8, 0, l.inspection_date);
        column("inspector", BR_TEXT, 4, 0, l.inspector);
        if (status_shown(s)) {
            column("status_code", BR_TEXT, 10, 0, row.status);
            column("status_desc", BR_TEXT, 30, 0, row.status_desc);
        }
        BrSelect(1, s.rows_per_form);
        brfunc(4, next_letter_key);
        // The search is bound in issue order alone; the other letters have no key 2 routine.
        if (s.letter == 'L') brfunc(2, search_key);
        current = &s;
        br_memory<view<layer_view>> at{&src.rows};
        // col is the next free column number, so col - 1 is the number declared.
        const int key_pressed =
            browse_records(col - 1, br_memory_read<view<layer_view>>, &at, key, SORT_KEY, &row, sizeof row);
        // Cleared because the pointer refers to the caller's screen, which lives on the stack.
        current = nullptr;
        if (key_pressed == 4) continue;
        return key_pressed == 9;
    }
}

void header(const screen& s, const char* message) {
    openform(s.form);
    // The stock row must begin with the warehouse in 2 characters and the product in 20; the two
    // fields are read by position.
    putfield(s.form, "warehouse", text_of(reinterpret_cast<const char*>(s.stock), 2));
    putfield(s.form, "product", text_of(reinterpret_cast<const char*>(s.stock) + 2, 20));
    putfield(s.form, "description", text_of(s.stock->description, 30));
    // The first character of the reference tells the kind of order and the rest is the line. setup
    // has padded the reference, so it is not empty here.
    putfield(s.form, "order_kind", fmsg(s.order_ref[0] == 'W' ? "works_order" : "sales_order"));
    putfield(s.form, "order_line", s.order_ref.substr(1));
    putfield(s.form, "required", qty_text(s.required, s.dp));
    putfield(s.form, "message", fmsg(message));
}

void setup(screen& s, const stock_row& stock, const char* order_ref, double qty, const char* ref_date) {
    s.stock = &stock;
    s.stock_key = alloc_stock_key(stock);
    s.order_ref = alloc_pad(order_ref, ALLOC_REF_LENGTH);
    s.dp = alloc_decimals(stock);
    s.vdp = st_settings().value_dp;
    s.required = qty;
    s.ref_day = datchk(rtrim(field_text(ref_date ? ref_date : "", 10)));
    const std::string letter(rtrim(syskey_get("STBATMAN", "00")));
    // Just the first character of the setting counts, and a blank setting means L.
    s.letter = letter.empty() ? 'L' : letter[0];
    // An unknown letter is reported to the clerk and replaced with L, so that the rest of the
    // screen can rely on one of the four.
    if (!std::strchr(LETTERS, s.letter)) {
        allowkey({1, 9, 31, 0});
        poplist({fmsg("invalid_bat_key", letter), fmsg("valid_values_are", "L E S B")});
        allowkey({0});
        s.letter = 'L';
    }
}

}  // namespace

// Repeats browse, choice and confirmation until rows are written or the clerk leaves. In removal
// mode it reads the caller's queue, ignores reservations and records the ending key in
// removal_end. Otherwise it can hand the whole quantity to the automatic allocation.
double fifo_allocate_batches(const char* order_ref, const char* module, const stock_row& stock, int unused,
                             double qty, const char* ref_date, const char* spare, int removal, int queue_handle,
                             char* project) {
    screen s;
    setup(s, stock, order_ref, qty, ref_date);
    s.removal = removal != 0;
    s.queue = s.removal ? queue_handle : alloc_queue_table();
    s.allocs = s.removal ? -1 : alloc_rows_table();
    if (s.queue < 0 || (!s.removal && s.allocs < 0)) return 0;
    s.project = alloc_pad(project ? project : "", 20);
    // Needs a normal allocation, the reservation switch, a project that is not blank and a
    // reservation check that succeeds. The tests run in that order, so the check is not made for a
    // blank project.
    s.resv_on = !s.removal && using_pr_da0558() && !rtrim(s.project).empty() && alloc_resv_check(s.project.c_str());
    header(s, s.removal ? "select_msg_remove" : "select_msg_allocate");
    int first = 0, last = 0;
    arraylim("batch", &first, &last);
    // Taken from the bounds of the form's batch array: an array from 1 to 10 gives 10 rows, one of
    // 30 is held to 20.
    s.rows_per_form = std::min(MAX_ROWS, last - first + 1);
    double result = 0;
    for (;;) {
        source<layer_view> src;
        if (browse_layers(s, src)) {
            take_marked(s, src);
            if (s.chosen.empty()) {
                show_chosen(s);
                fpopmsg("nothing_selected");
                continue;
            }
            if (confirm_rows(s, false, s.removal ? "confirm" : "confirm_allocation")) {
                if (s.removal) {
                    // The removal screen writes only its return's work
                    // table, which commits by itself: the receipt around it
                    // may still ask its clerk.
                    dbi_discrete_scope work_writes;
                    result = write_chosen(s);
                } else {
                    result = write_chosen(s);
                }
                // A failed write reaches the caller as 0, not as -1.
                if (result < 0) result = 0;
                if (s.removal) removal_end = 9;
                break;
            }
        }
        // Asked after the browse is left or the rows are not confirmed. Key 8 opens the browse
        // again. Key 4 starts the automatic allocation, except in a removal, where it just ends
        // the screen and is passed on through removal_end.
        const int key = ask(s.removal ? "select_batches_return" : "select_batches_alloc", {1, 4, 8});
        if (key == 8) continue;
        if (s.removal) {
            removal_end = key;
            break;
        }
        if (key == 4)
            result = fifo_auto_allocate(s.order_ref.c_str(), module, stock, unused, qty, ref_date, spare, s.queue,
                                        s.allocs, project);
        break;
    }
    closform(s.form);
    return result;
}

namespace {

// A row of the de-allocation browse: the allocation row and its layer.
#pragma pack(push, 1)
struct alloc_view {
    // The struct is packed, so numbers in it may lie at unaligned addresses. Copy a value out
    // before binding a reference to it.
    stalloc_row alloc;
    stque_row layer;  // zero when the layer has gone
    char queue[23];   // the stock key of the allocation's layer
    char pallet[21];
};
#pragma pack(pop)

source<alloc_view> allocations_of(const screen& s) {
    source<alloc_view> src;
    const bool pallets = pallets_shown(s);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", s.stock_key.c_str());
    alloc_view v{};
    for (int mode = ARead(s.allocs, DBI_EQUAL, key, 1, 0, &v.alloc, sizeof v.alloc) >= 0 ? 0 : DBI_NEXT;
         (mode == 0 || ARead(s.allocs, DBI_NEXT, nullptr, 1, 0, &v.alloc, sizeof v.alloc) >= 0) &&
         std::memcmp(v.alloc.queue_key, key, 22) == 0;
         mode = DBI_NEXT) {
        // The walk covers the product's allocations for all orders, and those of other orders are
        // skipped here.
        if (alloc_pad(v.alloc.order_ref, ALLOC_REF_LENGTH) != s.order_ref) continue;
        char layer_key[RECORD_KEY_MAX + 1] = {};
        // The key field holds a layer key followed by more, so its 28 characters are copied into a
        // zeroed buffer to make a terminated text.
        std::memcpy(layer_key, v.alloc.queue_key, LAYER_KEY);
        // v is used again for each row, so without the clearing an allocation whose layer has gone
        // would show the batch and bin of the row before it.
        if (ARead(s.queue, DBI_EQUAL, layer_key, 1, 0, &v.layer, sizeof v.layer) < 0) std::memset(&v.layer, 0, sizeof v.layer);
        std::snprintf(v.queue, sizeof v.queue, "%.22s", layer_key);
        v.pallet[0] = '\0';
        if (pallets && v.layer.stock_key[0]) fifo_pallet_of(v.pallet, v.layer);
        // The layer key and the order reference together name one allocation row, and
        // release_chosen reads the row by this same key.
        src.rows.push_back({alloc_row_key(std::string(v.alloc.queue_key, LAYER_KEY), s.order_ref), v});
    }
    return src;
}

// Gives the chosen rows back in one transaction: each allocation row
// erased or lowered, its layer's free quantity raised (never above its
// quantity). The total, or -1 when it failed.
double release_chosen(screen& s) {
    // Taken before the transaction starts and handed to the failure message at the end.
    const unsigned long ways = dbi_ways_given();
    dbi_transaction tx;
    double total = 0;
    std::string failed;
    for (const chosen_row& r : s.chosen) {
        if (!(pellround(r.qty, s.dp) > 0)) continue;
        stalloc_row a{};
        const int got = alloc_read_locked(s.allocs, 1, r.key.c_str(), &a, sizeof a, "alloc_locked", r.key);
        // An allocation that has gone meanwhile is reported and skipped. It adds nothing to the
        // total and does not stop the other rows.
        if (got < 0) {
            fpopmsg("alloc_gone", r.key);
            continue;
        }
        const double held = a.alloc_qty;  // copies: the rows' fields are not aligned
        // Never more than the row still holds: asking for 8 from an allocation since lowered to 5
        // gives back 5.
        const double give = r.qty < held ? r.qty : held;
        // Rounding to 10 decimals removes binary residue: 0.3 less 0.1 is stored as 0.2, not
        // 0.19999999999999998.
        a.alloc_qty = pellround(a.alloc_qty - give, 10);
        // give plus the remainder is what the row held. Giving back 4 of 10 rewrites the row with
        // 6, while giving back all 10 erases it. The comparison is made at the screen's decimals.
        if ((pellround(r.qty, s.dp) >= pellround(give + a.alloc_qty, s.dp) ? AErase(s.allocs)
                                                                          : ARewrite(s.allocs, &a, sizeof a, 0)) < 0) {
            failed = r.key;
            break;
        }
        const std::string layer_key = r.key.substr(0, LAYER_KEY);
        stque_row l{};
        // When the layer cannot be read, the allocation is still released and counted, but there
        // is no free quantity to raise.
        if (alloc_read_locked(s.queue, 1, layer_key.c_str(), &l, sizeof l, "queue_locked", layer_key) >= 0) {
            const double raised = l.free_quantity + give;
            const double quantity = l.quantity;
            // With 7 free of a quantity of 10, giving back 5 would make 12, so free quantity stops
            // at 10.
            l.free_quantity = pellround(raised < quantity ? raised : quantity, 10);
            l.quantity = pellround(l.quantity, 10);
            if (ARewrite(s.queue, &l, sizeof l, 0) < 0) {
                failed = layer_key;
                break;
            }
        }
        total += give;
    }
    if (failed.empty() && tx.commit() >= 0) {
        dbi_unlock(s.allocs, 0);
        dbi_unlock(s.queue, 0);
        return total;
    }
    // Saved first, because the abort is a database call of its own and could change errcode before
    // the message is built.
    const int status = errcode;
    tx.abort();
    dbi_unlock(s.allocs, 0);
    dbi_unlock(s.queue, 0);
    // Names the row whose write failed, or the order when the commit itself failed.
    alloc_tell_write_failed((failed.empty() ? s.order_ref : failed) + " (" + std::to_string(status) + ")", ways);
    return -1;
}

}  // namespace

// Follows the same round as the allocation screen, with the order's allocation rows in place of
// layers. Key 4 hands the quantity to fifo_auto_return. Reservations play no part, so resv stays
// zero in its chosen rows.
double fifo_deallocate_batches(const char* order_ref, const char* module, const stock_row& stock, int unused,
                               double qty, const char* ref_date, const char* spare, int decimals) {
    screen s;
    setup(s, stock, order_ref, qty, ref_date);
    // The caller's decimals replace those that setup derived from the product. This must come
    // before header, which already formats the required quantity with them.
    s.dp = decimals;
    s.form = "deallocate_batches";
    s.dealloc = true;
    s.queue = alloc_queue_table();
    s.allocs = alloc_rows_table();
    if (s.queue < 0 || s.allocs < 0) return 0;
    header(s, "select_msg_deallocate");
    int first = 0, last = 0;
    arraylim("batch", &first, &last);
    s.rows_per_form = std::min(MAX_ROWS, last - first + 1);
    double result = 0;
    for (;;) {
        // Read again on each round, so allocations changed since the last browse appear with their
        // present quantities.
        source<alloc_view> src = allocations_of(s);
        alloc_view row{};
        char key[ALLOC_KEY_LENGTH + 1] = {};
        int col = 1;
        const stque_row& l = row.layer;
        const bool serial = s.stock->serial_numbered[0] == 'S';
        titled_column(col, "queue", BR_TEXT, 22, 0, row.queue);
        if (serial) titled_column(col, "serial_number", BR_TEXT, 20, 0, l.serial_number);
        titled_column(col, "batch", BR_TEXT, 10, 0, l.batch_number);
        titled_column(col, "lotno", BR_TEXT, 10, 0, l.lot_number);
        if (pallets_shown(s)) titled_column(col, "pallet_number", BR_TEXT, 20, 0, row.pallet);
        titled_column(col, "bin", BR_TEXT, 10, 0, l.bin);
        if (!serial) titled_column(col, "allocated", BR_NUMBER, 12, s.dp, &row.alloc.alloc_qty, 8);
        titled_column(col, "cost", BR_NUMBER, 12, s.vdp, &l.unit_cost, 8);
        titled_column(col, "date_received", BR_TEXT, 8, 0, l.receipt_date);
        titled_column(col, "expiry_date", BR_TEXT, 8, 0, l.expiry_date);
        titled_column(col, "source", BR_TEXT, 10, 0, l.source_reference);
        titled_column(col, "allocation", BR_TEXT, 15, 0, row.alloc.order_ref);
        titled_column(col, "conformity", BR_TEXT, 20, 0, l.certificate);
        titled_column(col, "inspected", BR_TEXT, 1, 0, l.passed);
        titled_column(col, "inspection_date", BR_TEXT, 8, 0, l.inspection_date);
        titled_column(col, "inspector", BR_TEXT, 4, 0, l.inspector);
        BrSelect(1, s.rows_per_form);
        br_memory<view<alloc_view>> at{&src.rows};
        const int pressed = browse_records(col - 1, br_memory_read<view<alloc_view>>, &at, key, ALLOC_KEY_LENGTH,
                                           &row, sizeof row);
        if (pressed == 9) {
            s.chosen.clear();
            for (int n = 0; static_cast<int>(s.chosen.size()) < s.rows_per_form; ++n) {
                const std::string k = brselkey(n);
                if (k.empty()) break;
                const auto at = std::find_if(src.rows.begin(), src.rows.end(), [&](const auto& v) { return v.key == k; });
                if (at == src.rows.end()) continue;
                chosen_row r;
                r.key = k;
                r.batch = text_of(at->row.layer.batch_number, 10);
                r.lot = text_of(at->row.layer.lot_number, 10);
                r.bin = text_of(at->row.layer.bin, 10);
                r.cost = at->row.layer.unit_cost;
                // The quantity as browsed, not locked. It is checked again on amendment and cut to
                // the row's holding in release_chosen.
                r.qty = at->row.alloc.alloc_qty;
                s.chosen.push_back(r);
            }
            if (s.chosen.empty()) {
                show_chosen(s);
                fpopmsg("nothing_selected");
                continue;
            }
            if (confirm_rows(s, true, "confirm_deallocation")) {
                result = release_chosen(s);
                // As on the allocation screen, a failed transaction is reported to the caller as
                // 0.
                if (result < 0) result = 0;
                break;
            }
        }
        // Key 8 returns to the browse, key 4 starts the automatic return, and another answer ends
        // the screen with 0.
        const int key_answer = ask("select_batches_alloc", {1, 4, 8});
        if (key_answer == 8) continue;
        if (key_answer == 4)
            result = fifo_auto_return(s.order_ref.c_str(), module, stock, unused, qty, spare, spare, s.queue, s.allocs);
        break;
    }
    closform(s.form);
    return result;
}

// Runs the allocation screen in removal mode, without a project, and tells the caller which key
// ended it.
double fifo_select_batches(int queue_handle, const char* order_ref, const char* module, const stock_row& stock,
                           int unused, double qty, const char* ref_date, const char* spare, int* ended_by) {
    app_context_scope app("st", "lifo_fifo", 10);
    // Set beforehand because the screen can return early, for instance on a negative queue handle,
    // without recording a key. The caller then sees 1.
    removal_end = 1;
    const double chosen =
        fifo_allocate_batches(order_ref, module, stock, unused, qty, ref_date, spare, 1, queue_handle, nullptr);
    // The caller may pass null when the ending key does not matter.
    if (ended_by) *ended_by = removal_end;
    return chosen;
}

// Lets the clerk edit q in place and returns 1, 8 or 9. Keys 8 and 9 are returned once all
// quantities are within their limits. Key 1 returns without a check, with any edits left in q, so
// a caller that may need the old values must pass a copy.
int batch_qty_entry(const char* form, std::vector<double>& q, std::string_view format, std::string_view prompt,
                    int dp, const std::function<double(size_t)>& limit,
                    const std::function<std::string(size_t)>& name) {
    int start = 1;
    for (;;) {
        useform(form);
        // Each field is bound to the address of its element, so q must not be resized while the
        // entry runs.
        for (size_t i = 0; i < q.size(); ++i)
            usefield(static_cast<int>(i) + 1, "quantity", static_cast<int>(i) + 1, &q[i], format);
        if (!prompt.empty()) fkeys(prompt);
        allowkey({1, 8, 9, 0});
        const int key = newget(start);
        allowkey({0});
        if (key == 1) return 1;
        if (key != 8 && key != 9) continue;
        bool bad = false;
        for (size_t i = 0; i < q.size() && !bad; ++i) {
            // Asked again at each acceptance, so the check uses a current limit. A negative limit
            // means the row could not be read, and the quantity is then refused even if it is
            // zero.
            const double most = limit(i);
            if (q[i] < 0 || most < 0 || pellround(q[i], dp) > pellround(most, dp)) {
                fpopmsg("que_qty_bad", name(i));
                // The next round opens in the field of the first quantity refused. Form fields
                // count from 1.
                start = static_cast<int>(i) + 1;
                bad = true;
            }
        }
        if (!bad) return key;
    }
}
