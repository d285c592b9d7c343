// The automatic allocation: the walk over a product's layers in issue or
// expiry order, in passes, under the expiry, inspection, held-stock, bin
// and reservation rules.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/allocation_plan.h"
#include "common/stock/allocation/bin_issue.h"
#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/allocation/reservation_hooks.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservations.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/stock_queue.h"

namespace {

// Characters of a stock key at the head of each layer's key. walk_pass compares this many bytes of
// auto_call::stock_key with memcmp, so that string must be padded to at least this length.
constexpr int STOCK_KEY = 22;

enum pass_kind { FREE_PASS, RESERVED_PASS };

// One call of the automatic allocation.
struct auto_call {
    // Held by reference, as is plan below, so both must outlive the call object.
    // fifo_auto_allocate declares its plan before the auto_call for this reason.
    const stock_row& stock;
    std::string stock_key;
    std::string own_project;  // the line's project, for the audit of stolen stock
    char* project;            // the caller's text: the project whose reservations are taken
    double qty = 0;
    int dp = 0;
    long ref_day = 0;
    int walk = -1;            // the handle the walk reads
    int keyno = 1;
    bool held_check = false;
    int stolen = 0;
    double allocated = 0;
    double values[4] = {0, 0, 0, 0};
    std::set<std::string> reserved_projects;
    alloc_plan& plan;
    bool gave_up = false;

    auto_call(const stock_row& s, char* p, alloc_plan& pl) : stock(s), project(p), plan(pl) {}

    // Reads the caller's text afresh on each use, so the passes after a steal follow whatever
    // project stands there by then, while own_project was copied before the first pass.
    std::string project_text() const { return alloc_pad(project ? project : "", 20); }
    // Both sides are rounded to dp, so a binary remainder cannot keep the walk going: with dp 2,
    // 9.999 allocated against 10 counts as enough.
    bool short_of_qty() const { return pellround(allocated, dp) < pellround(qty, dp); }
};

// A null pointer and a text of spaces both count as no project.
bool blank(const char* text) { return !text || rtrim(field_text(text, ALLOC_PROJECT_SIZE)).empty(); }

// What the layer offers to the pass: its free quantity, or what is left
// of the project's reservation of it.
double available(const auto_call& c, const stque_row& layer, pass_kind pass) {
    if (pass == FREE_PASS) return layer.free_quantity;
    const std::string key = alloc_layer_key(layer);
    int status = 0;
    // A lookup that fails offers nothing, so the layer is passed over and the call goes on.
    const double reserved = st_resv_qty(c.project_text().c_str(), key.c_str(), &status);
    if (status != 0) return 0;
    // Planned takes are not written until the plan is applied, so they are subtracted here. With 8
    // reserved and 5 already planned for the project, 3 are left.
    return reserved - c.plan.reserved_planned(key, c.project_text());
}

// True when the rules let the pass use the layer (its quantities aside).
bool usable(const auto_call& c, const stque_row& layer, bool with_uninspected) {
    if (alloc_expiry().expiry == 'Y' && !alloc_expiry_usable(alloc_expiry_of(layer.expiry_date, c.ref_day)))
        return false;
    // For an uninspected layer, F bars it outright, W holds it back until the second round, and
    // other settings let it through in both rounds.
    if (layer.passed[0] == 'N') {
        const char inspect = st_settings().inspect;
        if (inspect == 'F') return false;
        if (inspect == 'W' && !with_uninspected) return false;
    }
    if (c.held_check && queue_attr_held(layer)[0] == 'y') return false;
    return true;
}

// One pass over the layers of the stock key. False when the call is to
// give up (a lock held past the bound in a run without pop-ups).
bool walk_pass(auto_call& c, pass_kind pass, bool with_uninspected) {
    bin_issue_state& bins = bin_issue();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", c.stock_key.c_str());
    // Positions the walk by the stock key alone; the DBI_NEXT reads below then bring the layers.
    // The same read takes the walk back to the first layer for the next bin.
    ARead(c.walk, DBI_EQUAL, key, c.keyno, 0, nullptr, 0);
    while (c.short_of_qty()) {
        if (bins.active && !(pellround(bins.current_qty, c.dp) > 0)) {
            // The current bin has given what was chosen from it.
            if (bin_issue_next(bins)) ARead(c.walk, DBI_EQUAL, key, c.keyno, 0, nullptr, 0);
            continue;
        }
        stque_row row{};
        const bool read = ARead(c.walk, DBI_NEXT, nullptr, c.keyno, 0, &row, sizeof row) >= 0;
        // The first row of another stock key marks the end of the product's layers. The pass is
        // then over unless a further chosen bin remains, for which the layers are walked again.
        if (!read || std::memcmp(row.stock_key, c.stock_key.data(), STOCK_KEY) != 0) {
            if (!bin_issue_next(bins)) return true;
            ARead(c.walk, DBI_EQUAL, key, c.keyno, 0, nullptr, 0);
            continue;
        }
        if (bins.active && _scomp(field_text(row.bin), bins.current_bin) != 0) continue;
        const std::string layer_key = alloc_layer_key(row);
        // A layer planned by an earlier pass is judged by the plan's copy, since the row just read
        // does not show what has been planned from it. This cheap test comes before the plan is
        // asked for the layer.
        const stque_row* seen = c.plan.planned(layer_key);
        if (!(pellround(available(c, seen ? *seen : row, pass), c.dp) > 0)) continue;
        if (!usable(c, row, with_uninspected)) continue;

        int status = 0;
        stque_row* layer = c.plan.layer(layer_key, status);
        if (!layer) {
            // A lock that could not be had ends the whole call; with other failures just this
            // layer is skipped.
            if (status == LOCKED) return false;
            continue;
        }
        // Tested again on the plan's own row, whose quantities may differ from those the walk
        // read.
        const double avail = available(c, *layer, pass);
        if (!(pellround(avail, c.dp) > 0)) continue;

        const double missing = c.qty - c.allocated;
        // The smaller of what is missing and what the layer offers. With 10 wanted and 7
        // allocated, a layer of 5 gives 3, while a layer of 2 gives 2 and the walk goes on with 9.
        double take = pellround(missing, c.dp) < pellround(avail, c.dp) ? missing : avail;
        if (bins.switch_on && pass == FREE_PASS) take = bin_issue_take(bins, missing, layer->free_quantity, c.dp);
        if (!(take > 0)) continue;
        double resv = pass == RESERVED_PASS ? take : 0;
        if (!c.plan.take(*layer, take, resv, c.project_text(), c.own_project, c.stolen, c.dp, status)) {
            if (status == LOCKED) return false;
            continue;
        }
        if (pass == RESERVED_PASS) take = resv;  // cut to what the reservation held
        if (bins.active) bin_issue_taken(bins, take);
        c.allocated += take;
        if (resv > 0) c.reserved_projects.insert(c.project_text());
        // In a reserved pass take equals resv, so this is zero and the values count just the cost
        // of stock taken from free quantity. Taking 3 free at a unit cost of 2.50 adds 7.50.
        const double from_free = take - resv;
        const int vdp = st_settings().value_dp;
        c.values[0] += pellround(from_free * layer->unit_cost, vdp);
        c.values[1] += pellround(from_free * layer->unit_cost_2, vdp);
        c.values[2] += pellround(from_free * layer->unit_cost_3, vdp);
        c.values[3] += pellround(from_free * layer->unit_cost_4, vdp);
    }
    return true;
}

// The passes: free stock before uninspected stock, each with the
// project's reservations first when asked.
bool run_passes(auto_call& c, bool reservations_first) {
    // The second round matters chiefly under inspection setting W, where usable admits uninspected
    // layers for the first time. It is skipped once the quantity is reached.
    for (const bool with_uninspected : {false, true}) {
        if (reservations_first && c.short_of_qty() && !walk_pass(c, RESERVED_PASS, with_uninspected)) return false;
        if (c.short_of_qty() && !walk_pass(c, FREE_PASS, with_uninspected)) return false;
    }
    return true;
}

}  // namespace

double fifo_auto_allocate(const char* order_ref, const char* module, const stock_row& stock, int, double qty,
                          const char* ref_date, const char*, int queue_handle, int alloc_handle, char* project) {
    (void)module;
    app_context_scope app("st", "lifo_fifo", 10);
    const int queue = queue_handle >= 0 ? queue_handle : alloc_queue_table();
    const int rows = alloc_handle >= 0 ? alloc_handle : alloc_rows_table();
    if (queue < 0 || rows < 0) return 0;
    const alloc_expiry_settings& expiry = alloc_expiry();

    // With expiry in use and a shelf life on the product, the walk reads by key 3 and the plan
    // gets a lock table of its own. Otherwise the walk uses key 1 and the plan shares the queue
    // handle.
    const bool expiry_walk = expiry.expiry == 'Y' && stock.shelf_life != 0;
    const int lock_handle = expiry_walk ? alloc_queue_lock_table() : queue;
    if (lock_handle < 0) return 0;
    const char queue_kind = st_settings().lifo_fifo;
    const bool queue_in_use = queue_kind == 'F' || queue_kind == 'L';
    const bool tracked = stock.traceability[0] != 'N';
    const bool held_check = using_da0545() != 0 && queue_in_use && tracked;
    if (held_check && FileOpen(QUEUE_ATTR_FILE, 1) < 0) return 0;

    // Written as a negated test so that a NaN is turned away along with zero and negative
    // quantities.
    if (!(qty > 0)) {
        alloc_tell("auto_return_called", "");
        return 0;
    }

    bin_issue_state& bins = bin_issue();
    bin_issue_scope bin_list(bins);
    if (!bin_issue_choose(bins, order_ref, stock, qty, alloc_decimals(stock), rows, queue)) return 0;

    alloc_plan plan(lock_handle, rows, order_ref);
    auto_call c(stock, project, plan);
    c.stock_key = alloc_stock_key(stock);
    c.own_project = alloc_pad(project ? project : "", 20);
    c.qty = qty;
    c.dp = alloc_decimals(stock);
    c.ref_day = expiry.expiry == 'Y' ? datchk(rtrim(field_text(ref_date ? ref_date : "", 10))) : 0;
    c.walk = queue;
    c.keyno = expiry_walk ? 3 : 1;
    c.held_check = held_check;

    const bool resv_switch = using_pr_da0558() != 0;
    bool reservations_first = false;
    if (resv_switch && !blank(project) && alloc_resv_check(c.project_text().c_str())) {
        // A run cannot ask; the project's own reservations are meant for it.
        reservations_first = alloc_unattended() || alloc_ask({1, 9}, fmsg("use_res_first")) == 9;
    }

    bool ok = run_passes(c, reservations_first);
    // Each round takes over one more reservation and runs the passes again with reservations
    // first, adding to what is already planned. It ends when the quantity is met, the clerk
    // declines or the steal does not succeed.
    while (ok && resv_switch && c.short_of_qty() && alloc_steal_offered() && !alloc_unattended()) {
        char shortfall[32];
        // Shown as a negative number: 7 allocated of 10 gives -3.00, right-aligned in ten
        // characters.
        std::snprintf(shortfall, sizeof shortfall, "%10.2f", pellround(c.allocated, c.dp) - pellround(qty, c.dp));
        if (alloc_ask({1, 9}, fmsg("ask_to_steal", shortfall)) != 9) break;
        if (!alloc_steal_reservation(project, stock, c.dp)) break;
        c.stolen = 1;
        ok = run_passes(c, true);
    }
    // Up to here nothing from the plan has been applied. When a pass gives up or the apply fails,
    // the result is 0 and the alloc_value fields keep their former contents.
    if (!ok || !plan.apply()) return 0;
    // Done after the layers are written, and once per project however many layers it gave, because
    // the names are held in a set.
    for (const std::string& p : c.reserved_projects) alloc_project_resv_take(p.c_str(), stock);

    stock_settings& s = st_settings();
    s.alloc_value = pellround(c.values[0], s.value_dp);
    s.alloc_value_2 = pellround(c.values[1], s.value_dp);
    s.alloc_value_3 = pellround(c.values[2], s.value_dp);
    s.alloc_value_4 = pellround(c.values[3], s.value_dp);
    // May be less than qty when the layers ran out.
    return c.allocated;
}
