/*
 * Shows a product's stock by bin and lets the clerk, or an automatic fill, choose the bins from
 * which a required quantity is taken. Stock layers are read in key order and summed into a linked
 * list with one node per bin, sorted by priority and, by setting, by zone first. The key actions
 * of the browse move quantity between a node's qty and chosen fields and keep the running total in
 * a choice. After bin_select the list stays with the caller, and bin_select_total walks on from
 * the bin that was returned first. The enquiry builds the same list with physical quantities, and
 * a separate small memory holds one bin for a pair of keys.
 */
#include "common/stock/bin_choice/bin_choice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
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
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/extensions_stock.h"
#include "tables/stock.h"
#include "tables/stock_bins.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int BIN_FILE = 808;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void set_text(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

// The text cut or blank-padded to width.
std::string alloc_width(const std::string& text, size_t width) {
    // Lookups in the list compare a fixed number of characters, so a bin "AB" has to be held as
    // "AB" and eight blanks to be found again.
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// The bin's record and zone row, read once per bin when its node is made.
void fill_node(bin_node& n, const std::string& warehouse, const std::string& bin, bool zones) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-10.10s", warehouse.c_str(), bin.c_str());
    stkbin_row b{};
    // A bin without a record or zone row is normal here, so the error code of these reads must not
    // reach the caller.
    const int kept = errcode;
    const bool found = FileRead(BIN_FILE, 1, 'D', 1, key, 0, &b, 0) != 0;
    std::string zone;
    if (zones) {
        stkbinx1_row z{};
        if (FileRead(BIN_EXTENSION_FILE, 1, 'D', 1, key, 0, &z, 0)) zone = text_of(z.zone, 6);
    }
    errcode = kept;
    // A bin that has no record still gets a node, with blank description and priority; its stock
    // would otherwise be missing from the choice.
    const std::string priority = found ? std::string(field_text(b.priority, 4)) : std::string();
    set_text(n.bin, sizeof n.bin, alloc_width(bin, 10));
    set_text(n.description, sizeof n.description, alloc_width(found ? text_of(b.description, 20) : "", 20));
    set_text(n.zone, sizeof n.zone, alloc_width(zone, 6));
    set_text(n.priority, sizeof n.priority, alloc_width(priority, 4));
    // The key is 6 + 4 + 10 = 20 characters with the zone and 4 + 10 = 14 without. The bin at the
    // end keeps two bins of equal zone and priority apart in a list that is unique on this key. In
    // the short form the bytes after the text stay zero, as the node starts zeroed, so comparing
    // all 20 still works.
    if (syskey_yes("STBINZONE", "00"))
        std::snprintf(n.sort_key, sizeof n.sort_key, "%-6.6s%-4.4s%-10.10s", n.zone, n.priority, n.bin);
    else
        std::snprintf(n.sort_key, sizeof n.sort_key, "%-4.4s%-10.10s", n.priority, n.bin);
}

// The list of bin_node: unique on the sort key, second key the bin.
void create_list(ll_list* list) {
    // This wipes the header without freeing anything, so a list that still owns nodes has to be
    // destroyed before it comes here.
    std::memset(list, 0, sizeof *list);
    list->data_size = sizeof(bin_node);
    list->dup_mode = 'U';
    list->key_count = 2;
    // Key 0 is read at offset 0, so sort_key has to stay the first member of bin_node.
    list->key_offset[0] = 0;
    list->key_length[0] = 20;
    list->key_offset[1] = offsetof(bin_node, bin);
    list->key_length[1] = 10;
    ll_create(list);
}

// Adds the layer's quantities to its bin's node, made when missing.
void add_layer(ll_list* list, const stque_row& layer, double free, double physical, bool zones) {
    const std::string bin = alloc_width(text_of(layer.bin, 10), 10);
    char key[16];
    std::snprintf(key, sizeof key, "%s", bin.c_str());
    bin_node n{};
    // The lookup goes by bin, since the sort key is not known until the bin's records have been
    // read. A hit is changed in place through the list's own data, not through the copy in n;
    // neither quantity is part of a key, so the order holds. Two layers of 5 and 3 in one bin make
    // a node of 8.
    if (ll_read(list, 'D', 1, key, &n)) {
        bin_node* at = reinterpret_cast<bin_node*>(ll_current_data(list));
        at->qty += free;
        at->chosen += physical;
        return;
    }
    fill_node(n, std::string(layer.stock_key, 2), bin, zones);
    n.qty = free;
    n.chosen = physical;
    ll_write(list, &n);
}

// The order reference's allocated quantity on the layer.
double allocated_on(int alloc_handle, const stque_row& layer, const char* order_ref) {
    // Without an allocation handle nothing counts as allocated.
    if (alloc_handle < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    // The first 28 bytes of the layer row identify it; with 15 characters of order reference they
    // form the allocation key.
    std::snprintf(key, sizeof key, "%-28.28s%-15.15s", std::string(reinterpret_cast<const char*>(&layer), 28).c_str(),
                  order_ref ? order_ref : "");
    stalloc_row a{};
    const int kept = errcode;
    const bool found = ARead(alloc_handle, DBI_EQUAL, key, 1, 0, &a, sizeof a) >= 0;
    errcode = kept;
    return found ? a.alloc_qty : 0;
}

// The hold mark counts just while DA0545 is on.
bool held(const stque_row& layer) { return using_da0545() && queue_attr_held(layer)[0] == 'y'; }

// True when the layer counts for the choice of kind.
bool counts(char kind, const stque_row& layer, int decimals, const char* batch_filter, int lot_and_pallet,
            const char* pallet, const char* lot, const char* order_ref, int alloc_handle) {
    // A layer marked 'N' is barred when the inspect setting is 'F'; under another setting it
    // passes this test. The kinds B, K, N, T and X do not look at it.
    const bool forbidden = layer.passed[0] == 'N' && st_settings().inspect == 'F';
    switch (kind) {
        case 'B':
            // A null or blank filter accepts any batch. After a match the layer must still have
            // free stock, tested by the shared case below.
            if (batch_filter && !rtrim(batch_filter).empty() &&
                text_of(layer.batch_number, 10) != std::string(rtrim(batch_filter)))
                return false;
            [[fallthrough]];
        case 'K': case 'N': case 'T': case 'X':
            // Rounded first, so a remainder too small for the product's decimals does not bring a
            // bin into the list.
            return pellround(layer.free_quantity, decimals) > 0;
        case 'R': {
            if (!(layer.quantity > 0) || forbidden || held(layer)) return false;
            // Stock allocated to this very order also qualifies: a layer of 10 with nothing free
            // passes when 4 of it are allocated to order_ref.
            if (!(layer.free_quantity > 0) && !(allocated_on(alloc_handle, layer, order_ref) > 0)) return false;
            if (!lot_and_pallet) return true;
            stquea_row attr{};
            const int kept = errcode;
            const bool found = queue_attr_read(std::string(reinterpret_cast<const char*>(&layer), 28).c_str(), &attr, 1);
            errcode = kept;
            // Both lot and pallet must agree, with null taken as blank. A layer without an
            // attribute record fails even when both are blank.
            return found && text_of(attr.lotno, 10) == std::string(rtrim(lot ? lot : "")) &&
                   text_of(attr.pallet_number, 20) == std::string(rtrim(pallet ? pallet : ""));
        }
        default:
            return layer.free_quantity > 0 && layer.quantity > 0 && !forbidden && !held(layer);
    }
}

// The product's layers into the list: their free quantities (and physical
// quantities) per bin. every: every layer counts.
void build_list(ll_list* list, int queue_handle, const stock_row& stock, bool every, char kind, int decimals,
                const char* batch_filter, int lot_and_pallet, const char* pallet, const char* lot,
                const char* order_ref, int alloc_handle) {
    create_list(list);
    const bool zones = using_da0771() != 0;
    const std::string stock_key(stock_row_key(stock));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s", stock_key.c_str());
    stque_row layer{};
    // Positions on the product's first layer; the loop below then reads forward and stops at a
    // failed read or at the first layer of another product.
    ARead(queue_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(queue_handle, DBI_NEXT, nullptr, 1, 0, &layer, sizeof layer) >= 0 &&
           std::memcmp(layer.stock_key, key, 22) == 0) {
        // For the enquiry the chosen field carries the physical quantity; for a choice it starts
        // at 0 so that it can count what is picked.
        if (every || counts(kind, layer, decimals, batch_filter, lot_and_pallet, pallet, lot, order_ref, alloc_handle))
            add_layer(list, layer, layer.free_quantity, every ? layer.quantity : 0, zones);
    }
}

// What the choice keeps while the clerk works.
struct choice {
    ll_list* list;
    double required = 0;
    // Equals the sum of the nodes' chosen fields; an action that changes one must change the other
    // by the same amount.
    double chosen = 0;
    int decimals = 0;
    int ended = 0;  // 4 filled, -1 abandoned
    std::string form = "browse_wh_stock_bins";
};

std::string qty_text(double v, int decimals) {
    char t[32];
    std::snprintf(t, sizeof t, "%10.*f", decimals, v);
    return t;
}

void show_totals(const choice& c) {
    putfield(c.form, "required", qty_text(c.required, c.decimals));
    putfield(c.form, "selqty", qty_text(c.chosen, c.decimals));
    putfield(c.form, "diff", qty_text(c.required - c.chosen, c.decimals));
}

// The node under the cursor, in the list itself; null when none is shown.
bin_node* at_cursor(lb_browse* b) {
    // Accepting the row makes it the list's current node, which is what ll_current_data then
    // returns. With no row shown there is nothing to accept, and callers must test for null.
    if (b->shown == 0) return nullptr;
    lb_accept(b, nullptr);
    return reinterpret_cast<bin_node*>(ll_current_data(b->list));
}

// Takes as much from the bin as is still needed. With 10 required, 6 chosen and 7 in the bin it
// takes 4 and leaves 3; pressed again it takes nothing, as nothing is left to choose.
int choose_key(lb_browse* b, void* data) {
    choice& c = *static_cast<choice*>(data);
    if (bin_node* n = at_cursor(b)) {
        const double left = c.required - c.chosen;
        const double have = n->qty;  // a copy: the node's fields are not aligned
        const double give = pellround(have < left ? have : left, c.decimals);
        if (give > 0) {
            n->chosen += give;
            n->qty -= give;
            c.chosen += give;
        }
    }
    lb_redraw(b);
    show_totals(c);
    return 0;
}

int give_back_key(lb_browse* b, void* data) {
    choice& c = *static_cast<choice*>(data);
    if (bin_node* n = at_cursor(b)) {
        // The total is lowered before the node's figure is cleared, because it needs that figure.
        // The whole choice of the bin goes back, not just the last step.
        c.chosen -= n->chosen;
        n->qty += n->chosen;
        n->chosen = 0;
    }
    lb_redraw(b);
    show_totals(c);
    return 0;
}

int fill_key(lb_browse*, void* data) {
    // Just ends the browse; bin_select then fills the remainder itself.
    static_cast<choice*>(data)->ended = 4;
    return 0;
}

int exit_key(lb_browse* b, void* data) {
    choice& c = *static_cast<choice*>(data);
    // With nothing left to choose, leaving counts as finished. Otherwise the clerk is asked, and 9
    // returns to the bins while the other answer abandons the choice.
    if (!(pellround(c.required - c.chosen, c.decimals) > 0)) {
        c.ended = 4;
        return 0;
    }
    fpopmsg("unallocated_remain");
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("partial_alloc")});
    // Lifts the restriction to keys 1 and 9, which would otherwise still apply to the browse.
    allowkey({0});
    if (key != 9) c.ended = -1;
    lb_redraw(b);
    show_totals(c);
    return 0;
}

int abandon_key(lb_browse* b, void* data) {
    choice& c = *static_cast<choice*>(data);
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("abandon_binsel")});
    allowkey({0});
    // Here 1 must be given to abandon; another answer goes back to the bins with the choices kept.
    if (key == 1) c.ended = -1;
    lb_redraw(b);
    show_totals(c);
    return 0;
}

const char* bin_column(const void* value, int32_t) {
    // The text stays valid until the next call, so a caller has to use it before formatting
    // another row.
    static char text[16];
    const std::string bin = text_of(static_cast<const char*>(value), 10);
    if (bin.empty())
        std::snprintf(text, sizeof text, "%.10s", ("(" + fmsg("no_data") + ")").c_str());
    else
        std::snprintf(text, sizeof text, "%s", bin.c_str());
    return text;
}

const char* qty_column(const void* value, int32_t decimals) {
    static char text[32];
    double v = 0;
    // Copied bytewise because the quantity inside a node may not lie on a double's boundary.
    std::memcpy(&v, value, sizeof v);
    std::snprintf(text, sizeof text, "%12.*f", decimals, v);
    return text;
}

// The browse of the bins on form with the columns of the choice or of the
// enquiry.
void browse_setup(lb_browse& b, ll_list* list, bin_node& row, const char* form, const stock_row& stock, int decimals,
                  bool enquiry) {
    // The columns point into row, so row has to live as long as the browse.
    lb_init(&b, list, &row, form, "key");
    putfield(form, "warehouse", text_of(reinterpret_cast<const char*>(&stock), 2));
    putfield(form, "product", text_of(reinterpret_cast<const char*>(&stock) + 2, 20));
    putfield(form, "stdesc", text_of(stock.description, 30));
    lb_column_fmt(&b, row.bin, "key", bin_column, 0);
    lb_column(&b, row.description, "desc");
    lb_column(&b, row.zone, "zone");
    lb_column(&b, row.priority, "priority");
    lb_column_fmt(&b, &row.qty, "qty", qty_column, decimals);
    lb_column_fmt(&b, &row.chosen, enquiry ? "physical" : "selected", qty_column, decimals);
}

// Fills what is still to choose from the bins in key-0 order.
void auto_fill(ll_list* list, double& chosen, double required, int decimals) {
    // Starts with the first node and goes on with the next until the need is met or the list ends.
    // With 10 required, 4 already chosen and bins of 5 and 3 free, it takes 5 and then 1. What the
    // clerk chose by hand is kept and added to.
    bin_node n{};
    for (int mode = 'F'; pellround(required - chosen, decimals) > 0 && ll_read0(list, static_cast<char>(mode), &n);
         mode = 'N') {
        bin_node* at = reinterpret_cast<bin_node*>(ll_current_data(list));
        const double left = required - chosen;
        const double have = at->qty;  // a copy: the node's fields are not aligned
        const double give = pellround(have < left ? have : left, decimals);
        if (!(give > 0)) continue;
        at->chosen += give;
        at->qty -= give;
        chosen += give;
    }
}

struct insp_memory {
    std::string a, b, bin;
};
insp_memory& insp() {
    // One memory for the whole process, shared by bin_insp_recall and bin_insp_changed; a new pair
    // of keys replaces the old one.
    static insp_memory m;
    return m;
}

}  // namespace

// Returns 0 when the clerk abandons, with bin_out and qty_out untouched, else 1, even if the bins
// could not cover the required quantity. A result of 1 with an empty bin_out and quantity 0 means
// that no bin was chosen. The list is not destroyed in either case, so that is left to the caller.
int bin_select(char kind, int lot_and_pallet, const char* pallet, const char* lot, const char* batch_filter,
               const char* order_ref, int alloc_handle, int queue_handle, int, int, const stock_row& stock,
               double required, int decimals, ll_list* list, int interactive, char* bin_out, double* qty_out) {
    app_context_scope app("st", "lifo_fifo", 10);
    build_list(list, queue_handle, stock, false, kind, decimals, batch_filter, lot_and_pallet, pallet, lot, order_ref,
               alloc_handle);
    choice c;
    c.list = list;
    c.required = required;
    c.decimals = decimals;
    if (interactive) {
        lb_browse b;
        bin_node row{};
        browse_setup(b, list, row, c.form.c_str(), stock, decimals, false);
        lb_set_action(&b, 9, choose_key, &c);
        lb_set_action(&b, 8, give_back_key, &c);
        lb_set_action(&b, 4, fill_key, &c);
        lb_set_action(&b, 1, exit_key, &c);
        lb_set_action(&b, 5, abandon_key, &c);
        lb_search(&b, nullptr, 0);
        show_totals(c);
        while (c.ended == 0) lb_dispatch(&b);
        lb_close(&b);
        if (c.ended < 0) return 0;
    }
    // Without the clerk this does the whole choice from 0; after a completed manual choice it
    // finds nothing left to do.
    auto_fill(list, c.chosen, required, decimals);
    if (bin_out) bin_out[0] = '\0';
    if (qty_out) *qty_out = 0;
    bin_node n{};
    for (int mode = 'F'; ll_read0(list, static_cast<char>(mode), &n); mode = 'N') {
        if (!(n.chosen > 0)) continue;
        if (bin_out) std::snprintf(bin_out, 11, "%s", n.bin);
        if (qty_out) *qty_out = n.chosen;
        // Stopping here leaves the list on the returned bin, the place from which bin_select_total
        // continues.
        break;
    }
    return 1;
}

// Gives the next bin with a chosen quantity at each call and 0 at the end. If three bins have 5, 0
// and 1 chosen, bin_select returns the first, the first call here the third, and the second call
// 0. The list's position is the only state, so reading the list in between would skip or repeat
// bins.
int bin_select_total(ll_list* list, char* bin_out, double* qty_out) {
    if (!list || list->state != LL_CREATED) return 0;
    bin_node n{};
    while (ll_read0(list, 'N', &n)) {
        if (!(n.chosen > 0)) continue;
        if (bin_out) std::snprintf(bin_out, 11, "%s", n.bin);
        if (qty_out) *qty_out = n.chosen;
        return 1;
    }
    return 0;
}

void bin_enquiry(int queue_handle, int, const bin_enquiry_block& block) {
    app_context_scope app("st", "st_stbin_enq", 10);
    ll_list list{};
    // With every set, the kind, the filters and the allocation handle play no part, hence the
    // empty values.
    build_list(&list, queue_handle, block.stock, true, 0, block.decimals, nullptr, 0, nullptr, nullptr, nullptr, -1);
    lb_browse b;
    bin_node row{};
    browse_setup(b, &list, row, "browse_wh_stock_benq", block.stock, block.decimals, true);
    // Nothing is chosen in an enquiry, so key 9 gets no action, and the loop below runs until the
    // dispatch returns 1.
    lb_clear_action(&b, 9);
    lb_search(&b, nullptr, 0);
    while (lb_dispatch(&b) != 1) {
    }
    // Unlike the list of bin_select, this one is local and has to be released here.
    ll_destroy(&list);
    ll_destroy(&b.columns);
    if (block.close_form) closform(b.current_form);
}

// A zero store remembers the bin under the two keys and returns 0; a non-zero one gives it back
// and returns 1 if both keys match. With the setting off nothing is kept or returned.
int bin_insp_recall(int store, const char* key_a, const char* key_b, char* bin) {
    if (!syskey_yes("STBININSPA", "00")) return 0;
    insp_memory& m = insp();
    if (!store) {
        m.a = key_a ? key_a : "";
        m.b = key_b ? key_b : "";
        m.bin = bin ? bin : "";
        return 0;
    }
    if (m.a != (key_a ? key_a : "") || m.b != (key_b ? key_b : "")) return 0;
    if (bin) std::snprintf(bin, 11, "%s", m.bin.c_str());
    return 1;
}

// Tells whether the pair of keys differs from the remembered one and takes over the new pair, so a
// second call with the same keys returns 0. With the setting off the answer is 1 each time. The
// memory starts empty, so null or empty keys on a first call count as unchanged.
int bin_insp_changed(const char* key_a, const char* key_b) {
    if (!syskey_yes("STBININSPA", "00")) return 1;
    insp_memory& m = insp();
    if (m.a == (key_a ? key_a : "") && m.b == (key_b ? key_b : "")) return 0;
    m.a = key_a ? key_a : "";
    m.b = key_b ? key_b : "";
    return 1;
}
