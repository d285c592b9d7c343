// The discount moves of the back-order run: the "DISC" repository entries
// of an order and its lines are split between the original order and the
// back order, free-of-charge lines move whole, and the charge engine may
// recalculate the discounts afterwards.
#include "sales/back_order_discounts/back_order_discounts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/orders/document_numbers/order_numbering.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "sales/back_orders/back_orders.h"
#include "sales/free_lines/free_lines.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_bodisc.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Class and entity type that, with the flag 'Y', select the repository entries this code walks,
// writes and reloads. An entry under another class or type is not seen by the splits below.
constexpr const char* DISC = "DISC";
constexpr const char* OPORD = "OPORD";
constexpr int WALK_SLOT = 1;   // the walks over an entity's entries
constexpr int WRITE_SLOT = 2;  // reads that rewrite or erase, and writes
constexpr int ORDER_LEN = 10;
constexpr int LINE_KEY_LEN = 14;
// Decimals of the rate text written by set_text_value, and the precision at which an order value
// counts as zero in opback_order_discounts.
constexpr int TEXT_DECIMALS = 6;

// Stays null until opback_set_charge_calculation installs an engine. opback_recalc_discounts
// refuses to run while it is null; the split functions do not use it.
cg_charge_calc_fn charge_calculation = nullptr;

// The entity key of an order line (its 14 characters).
std::string line_entity(const char* line_key) {
    char key[LINE_KEY_LEN + 1] = {};
    // Pads with blanks or cuts to exactly 14 characters, so keys can be compared by fixed width. A
    // bare 10-character order number becomes that number and four blanks, which differs from the
    // key order_entity builds.
    std::snprintf(key, sizeof key, "%-14.14s", line_key ? line_key : "");
    return key;
}

// The entity key of an order's own entries: the number + "~~~~".
std::string order_entity(const char* order) {
    char key[LINE_KEY_LEN + 1] = {};
    // The number is padded to 10 first, so "A123" gives "A123", six blanks and "~~~~". The tildes
    // stand where a line key has its line number, which keeps the order's own entries apart from
    // those of its lines.
    std::snprintf(key, sizeof key, "%-10.10s~~~~", order ? order : "");
    return key;
}

// The active "DISC" entries of the entity, in key order.
std::vector<cgrepos_row> entity_entries(const std::string& entity) {
    std::vector<cgrepos_row> rows;
    int first = 1;
    cgrepos_row row{};
    while (CGRepNext(WALK_SLOT, 'Y', DISC, OPORD, entity.c_str(), &row, &first)) rows.push_back(row);
    // The walk ends on a status of its own; clearing it keeps callers that test errcode from
    // taking the end of the entries for a failure.
    errcode = 0;
    return rows;
}

bool is_type(const cgrepos_row& e, const char* type) { return rtrim(field_text(e.chg_type)) == type; }

bool is_percentage(const cgrepos_row& e) { return rtrim(field_text(e.ratequal)) == "PERCENTAGE"; }

// Leading blanks are skipped and a text without a number gives 0, so the padded form written by
// set_text_value reads back directly.
double text_value(const cgrepos_row& e) { return std::atof(std::string(field_text(e.rateval)).c_str()); }

void set_text_value(cgrepos_row& e, double value) {
    // Right-aligned in 20 characters: 12.5 is stored as eleven blanks and "12.500000". Amounts are
    // therefore rounded to six decimals when they go into the text.
    std::snprintf(e.rateval, sizeof e.rateval, "%20.*f", TEXT_DECIMALS, value);
}

// Rewrites the master entry of key 1 of entry with entry's fields. 0, or -1
// (errcode the status; MISSING when it is gone).
int rewrite_entry(const cgrepos_row& entry) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.*s", CG_KEY1_LEN, entry.repos_key1);
    cgrepos_row current{};
    if (!FileRead(CG_REPOS_FILE, WRITE_SLOT, 'D', 1, key, 1, &current, 0) || errcode != 0) {
        if (errcode == 0) errcode = MISSING;
        return -1;
    }
    return FileRewrite(CG_REPOS_FILE, WRITE_SLOT, &entry) && errcode >= 0 ? 0 : -1;
}

// Erases the master entry of key 1 of entry. 0, or -1.
int erase_entry(const cgrepos_row& entry) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.*s", CG_KEY1_LEN, entry.repos_key1);
    cgrepos_row current{};
    // FileErase is given no key, only the slot, so this read on the same slot decides which record
    // goes. A read that finds nothing without setting a status is reported as MISSING, so the
    // caller gets a reason with the -1.
    if (!FileRead(CG_REPOS_FILE, WRITE_SLOT, 'D', 1, key, 1, &current, 0) || errcode != 0) {
        if (errcode == 0) errcode = MISSING;
        return -1;
    }
    return FileErase(CG_REPOS_FILE, WRITE_SLOT) && errcode >= 0 ? 0 : -1;
}

// Writes entry for entity with the next free sequence of the entity and an
// entity reference keeping the entry's scheme; entry's key 1 and key 3
// become those written. 0, or -1 (errcode the status).
int write_new_entry(cgrepos_row& entry, const std::string& entity) {
    char scheme[CG_SCHEME_LEN + 1] = {};
    // The scheme is taken out of key 3 before key 3 is overwritten below; the new reference needs
    // it to stay attached to the same charge scheme.
    std::snprintf(scheme, sizeof scheme, "%s", CGExtractChargeScheme(entry.repos_key3, -1));
    char prefix[CG_KEY1_LEN + 1] = {};
    std::snprintf(prefix, sizeof prefix, "%s", CGRepKey('Y', DISC, OPORD, entity.c_str(), ""));
    const int sequence = CGRepNextSequence(prefix, WRITE_SLOT);
    // No free sequence under this entity is reported as DUPLICATE, and nothing is written.
    if (sequence <= 0) {
        errcode = DUPLICATE;
        return -1;
    }
    std::snprintf(entry.repos_key1, sizeof entry.repos_key1, "%s",
                  CGRepKey('Y', DISC, OPORD, entity.c_str(), CGRepSeqText(sequence)));
    std::snprintf(entry.repos_key3, sizeof entry.repos_key3, "%s", CGEntityKey(OPORD, entity.c_str(), scheme));
    errcode = 0;
    return FileWrite(CG_REPOS_FILE, WRITE_SLOT, &entry, 0) && errcode >= 0 ? 0 : -1;
}

bool product_line(const opdet_row& line) { return line.line_type[0] == 'P'; }

// Reads the first line-history row under key (the 14 characters of a line
// key, or 10 of an order number followed by "~~~~") that ties another line
// to it: its link key names the free line. False when there is none.
bool history_row_of(const std::string& key, int width, opdeth_row* out) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    opdeth_row row{};
    int found = FileRead(OPDETH_HISTORY_FILE, 1, 'D', 2, k, 0, &row, 0) && errcode == 0;
    if (!found) found = FileRead(OPDETH_HISTORY_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0;
    for (; found; found = FileRead(OPDETH_HISTORY_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0) {
        // Key order puts the matching rows together, so the first row of another owner ends the
        // search.
        if (std::strncmp(row.line_key, key.c_str(), width) != 0) break;
        // A line's own row (its key in both places) ties nothing to it.
        if (std::strncmp(row.link_key, row.line_key, LINE_KEY_LEN) == 0) continue;
        *out = row;
        errcode = 0;
        return true;
    }
    errcode = 0;
    return false;
}

// Erases the history row with link key link.
int erase_history_row(const char* link) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%.*s", LINE_KEY_LEN, link);
    opdeth_row row{};
    // A row that cannot be read counts as already gone and is no failure; only a failed erase
    // gives -1.
    if (!FileRead(OPDETH_HISTORY_FILE, 2, 'D', 1, k, 1, &row, 0) || errcode != 0) {
        errcode = 0;
        return 0;
    }
    return FileErase(OPDETH_HISTORY_FILE, 2) && errcode >= 0 ? 0 : -1;
}

// The stock record of the free line with lock: run type 2 takes what is
// still to despatch off the allocation onto back order (and the line's
// ordered quantity follows it), run type 1 what is not allocated. 0, or the
// failing status (a wait given up: LOCKED; other failures end the program
// as a stock error).
int foc_stock_move(opdet_row& line, int run_type, int alloc_trace, double* entry_qty) {
    if (!syskey_yes("OPBACKORD", "00") || !syskey_yes("ST_INSTAL", "00") || !product_line(line)) return 0;
    double qty = 0;
    // With 10 ordered, 4 despatched and 7 allocated, run type 2 moves 6 and run type 1 moves 3.
    if (run_type == 2) qty = line.ordered_qty - line.despatched_qty;
    else if (run_type == 1) qty = line.ordered_qty - line.allocated_qty;
    else return 0;
    const int handle = FileOpen(STOCK_FILE, 1);
    stock_row stock{};
    char key[STOCK_KEY_LENGTH + 1] = {};
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    // The record read here is held until the FileUnlock after the rewrite, so the two quantities
    // change together.
    const int status = oi_stock_read_waiting(handle, key, stock, nullptr);
    if (status == LOCKED) return status;
    if (status < 0) op_stock_error_exit(status);
    // Quantity decimals: STQTYDEC, in run type 2 the line's own when it
    // has them.
    int decimals = std::atoi(syskey_get("STQTYDEC", "00"));
    if (run_type == 2 && !trim(field_text(line.stock_qty_decs)).empty())
        decimals = std::atoi(std::string(trim(field_text(line.stock_qty_decs))).c_str());
    const double allocated_before = stock.allocated_qty;
    // The same quantity leaves one figure and enters the other: with 6 to move, 50 allocated and 2
    // on back order become 44 and 8. Both are rounded to the same decimals, so the amounts stay in
    // step.
    stock.allocated_qty = pellround(stock.allocated_qty - qty, decimals);
    stock.back_order_qty = pellround(stock.back_order_qty + qty, decimals);
    if (alloc_trace && qty != 0) alloc_diag_write(stock, "opback", "op", 1, 0, allocated_before, -qty);
    const int rewritten = oi_stock_rewrite(handle, stock);
    FileUnlock(STOCK_FILE, 1);
    if (rewritten < 0) return rewritten;
    if (run_type == 2) {
        line.ordered_qty = qty;
        // The selling quantity is the stock quantity divided by the unit factor: 6 with a factor
        // of 2 gives 3. A factor of zero is taken as one to one, which also avoids the division.
        line.sell_ordered_qty = line.unit_factor != 0 ? qty / line.unit_factor : qty;
        if (entry_qty) *entry_qty = qty;
    }
    return 0;
}

// Moves a free-of-charge entry and its free line from old_key (width
// characters of it identify the owner) to new_entity, the free line to
// new_order. The common part of the line and order forms.
int foc_move(cgrepos_row& entry, int line_handle, int run_type, int alloc_trace, const std::string& old_key, int width,
             const std::string& new_entity, const std::string& new_order, char* last_key) {
    // Must come before write_new_entry, which replaces the key in entry that this erase depends
    // on.
    if (erase_entry(entry) < 0) return -1;
    opdeth_row history{};
    // The history row is the only tie from the discount to the free line it produced. Without one,
    // the entry alone is moved, by the last line of the function.
    if (history_row_of(old_key, width, &history)) {
        const std::string free_key = line_entity(history.link_key);
        opdet_row line{};
        opdet_x x{};
        const int number = std::atoi(free_key.substr(ORDER_LEN, 4).c_str());
        if (opdet_read(line_handle, free_key.substr(0, ORDER_LEN).c_str(), number, 1, line, x) && errcode == 0) {
            const std::string stock_method(rtrim(syskey_get("STLIFOFIFO", "00")));
            if ((run_type == 2 || run_type == 3) && (stock_method == "LIFO" || stock_method == "FIFO") &&
                product_line(line)) {
                stock_row stock{};
                char skey[STOCK_KEY_LENGTH + 1] = {};
                stock_key(skey, field_text(line.warehouse), field_text(line.product));
                if (FileRead(STOCK_FILE, 3, 'D', 1, skey, 0, &stock, 0) && errcode == 0) {
                    char project[ALLOC_PROJECT_SIZE] = {};
                    std::snprintf(project, sizeof project, "%-20.20s", "");
                    // The allocation reference is "S" and the free line's old key, so this step
                    // has to run before the line gets its new key.
                    const std::string reference = "S" + free_key;
                    fifo_auto_allocate(reference.c_str(), "op", stock, 0, line.ordered_qty, "", "", -1, -1,
                                       project);
                }
            }
            opdetl_row legal{};
            // Remembered before the line is erased, because the row is later written again from
            // this copy with only its line key changed.
            const bool has_legal = lp_record_read(LP_READ_EQUAL, 1, free_key.c_str(), 1, &legal, LP_ORDER_LINE) != 0;
            errcode = 0;
            if (!opdet_erase(line_handle, free_key.substr(0, ORDER_LEN).c_str(), number) || errcode < 0)
                return -1;
            if (has_legal && !lp_record_erase(1, free_key.c_str(), LP_ORDER_LINE)) return -1;
            if (erase_history_row(history.link_key) < 0) return -1;
            // Receives the line with the quantities it was read with; foc_stock_move below may cut
            // the ordered quantity.
            if (syskey_yes("OPBCKQTY", "00") && !opback_full_back_comment(line_handle, line)) return -1;
            // Starts as the entry's own quantity, so it stays unchanged unless run type 2 puts the
            // undespatched quantity in its place. Entry and free line then agree on what was
            // moved.
            double moved_qty = entry.baseval;
            const int stock_status = foc_stock_move(line, run_type, alloc_trace, &moved_qty);
            if (stock_status < 0) {
                errcode = stock_status;
                return -1;
            }
            entry.baseval = moved_qty;
            char new_key[OPDET_KEY_SIZE + 8] = {};
            std::snprintf(new_key, sizeof new_key, "%-10.10s%-4.4s", new_order.c_str(), free_key.c_str() + ORDER_LEN);
            field_set(line.line_key, new_key);
            field_set(line.line_state, "B");
            // The line starts on the new order with nothing allocated.
            line.allocated_qty = 0;
            line.sell_allocated_qty = 0;
            errcode = 0;
            if (!opdet_write(line_handle, line, x) || errcode < 0) return -1;
            if (has_legal) {
                field_set(legal.line_key, new_key);
                if (!lp_record_write(LP_WRITE_ADD, 1, &legal, LP_ORDER_LINE)) return -1;
            }
            // The free line's EC trade statistics and Australian tax row
            // are not kept by the free-line move of this installation.
            if (last_key) std::snprintf(last_key, OPDET_KEY_SIZE, "%s", free_key.c_str());
            if (write_new_entry(entry, new_entity) < 0) return -1;
            opdeth_row row{};
            // Records the tie under the new owner, so that history_row_of finds this free line
            // again when the entry is moved another time.
            field_set(row.link_key, new_key);
            return opdsc_deth_append(new_entity.c_str(), row);
        }
        errcode = 0;  // a free line that is gone leaves the entry moved without a line
    }
    return write_new_entry(entry, new_entity);
}

}  // namespace

// ------------------------------------------------------------ line entries

int opback_disc_amount_split(cgrepos_row& entry, const opdet_row& new_line, double gross, double ordered_before,
                             int decimals, double* moved_sum, bool keep_old) {
    const double v = entry.baseval;
    const double r = entry.basecurrval;
    const double s = entry.trancurrval;
    const double ordered_now = new_line.ordered_qty;
    cgrepos_row moved = entry;
    if (gross != 0 || ordered_before == 0 || ordered_now == 0) {
        // Equal after rounding means the back-order line carries the whole value. Comparing
        // rounded figures keeps a tiny floating-point difference from leaving an almost empty
        // entry behind.
        if (pellround(gross, decimals) == pellround(new_line.net_value, decimals)) {
            if (erase_entry(entry) < 0) return -1;  // it moves whole
        } else if (gross != 0) {
            // With a gross of 200 and a new net value of 50, k is 0.25: an entry of 10.00 sends
            // 2.50 to the back order and keeps 7.50.
            const double k = new_line.net_value / gross;
            moved.baseval = pellround(k * v, decimals);
            moved.basecurrval = k * r;
            moved.trancurrval = k * s;
            entry.baseval = v - moved.baseval;
            entry.basecurrval = r - moved.basecurrval;
            entry.trancurrval = s - moved.trancurrval;
            if (rewrite_entry(entry) < 0) return -1;
        } else {
            return 0;  // no value and no quantity to share by: it stays
        }
    } else {
        // Here m is the part that stays, the reverse of k above. With 10 ordered before and 4 on
        // the new line it is 0.6, so an entry of 20.00 keeps 12.00 and sends 8.00.
        const double m = (ordered_before - ordered_now) / ordered_before;
        entry.baseval = pellround(m * v, decimals);
        entry.basecurrval = m * r;
        entry.trancurrval = pellround(m * s, decimals);
        // Despite its name the sum gathers what stays on the old line; opback_line_discounts
        // compares it with line_net to find the rounding remainder.
        if (moved_sum) *moved_sum += entry.trancurrval;
        if (!keep_old && rewrite_entry(entry) < 0) return -1;
        moved.baseval = v - entry.baseval;
        moved.basecurrval = r - entry.basecurrval;
        moved.trancurrval = pellround(s - entry.trancurrval, decimals);
    }
    return write_new_entry(moved, line_entity(new_line.line_key));
}

int opback_disc_percent_split(cgrepos_row& entry, const opdet_row& new_line, double* moved, double ordered_before,
                              double gross, int decimals, double* moved_sum, bool keep_old) {
    const double q = entry.baseval;
    const double p3 = entry.basecurrval;
    const double p2 = entry.trancurrval;
    const double rate = text_value(entry);
    const double stays = moved ? *moved : 0;
    cgrepos_row out = entry;
    if (gross != 0 && ordered_before != 0 && stays != 0) {
        // With 10 ordered before and 6 staying, the share is 0.6: an amount of 50.00 leaves 30.00
        // on the old line and sends 20.00.
        const double share = stays / ordered_before;
        entry.baseval = stays;
        entry.basecurrval = share * p3;
        entry.trancurrval = pellround(share * p2, decimals);
        if (moved_sum) *moved_sum += entry.trancurrval;
        if (!keep_old && rewrite_entry(entry) < 0) return -1;
        out.baseval = q - stays;
        out.basecurrval = p3 - entry.basecurrval;
        out.trancurrval = p2 - entry.trancurrval;
    } else if (q < stays) {
        *moved -= q;  // (stays is not 0, so moved is given)  // the whole entry stays with the old line
        // Quantity breaks are filled from the front. With 7 to stay and entries of 4 and 6, the
        // first stays whole and leaves 3 to place; the second is then cut into 3 that stay and 3
        // that go.
        return 0;
    } else if (stays != 0) {
        entry.baseval = stays;
        // Recomputed from the rate text and the quantity, while trancurrval is shared in
        // proportion to the quantity; a zero quantity gives 0 and avoids the division.
        entry.basecurrval = rate * stays;
        entry.trancurrval = q != 0 ? stays / q * p2 : 0;
        if (rewrite_entry(entry) < 0) return -1;
        out.baseval = q - stays;
        out.basecurrval = rate * out.baseval;
        out.trancurrval = q != 0 ? out.baseval * p2 / q : 0;
        *moved = 0;
    } else {
        // Nothing is left to stay, either from the start or because an earlier entry of the group
        // used it up.
        if (erase_entry(entry) < 0) return -1;  // it moves whole
    }
    return write_new_entry(out, line_entity(new_line.line_key));
}

int opback_foc_line_move(cgrepos_row& entry, int line_handle, int run_type, int, int alloc_trace, int,
                         const slcust_row*, const opdet_row& new_line, const char* old_line_key, char* last_key) {
    const std::string old_key = line_entity(old_line_key);
    // The free line's order is the first 10 characters of the new line's key, so it lands on the
    // same back order as the line that earned it.
    const std::string new_entity = line_entity(new_line.line_key);
    return foc_move(entry, line_handle, run_type, alloc_trace, old_key, LINE_KEY_LEN, new_entity,
                    new_entity.substr(0, ORDER_LEN), last_key);
}

int opback_foc_order_move(cgrepos_row& entry, int line_handle, int run_type, int, int alloc_trace, int,
                          const slcust_row*, const char* new_order, const char* order, char* last_key) {
    const std::string old_key = order_entity(order);
    // Matches history by order number only, since the entry belongs to the order and not to one of
    // its lines.
    return foc_move(entry, line_handle, run_type, alloc_trace, old_key, ORDER_LEN, order_entity(new_order),
                    order_entity(new_order).substr(0, ORDER_LEN), last_key);
}

int opback_line_discounts(opdet_row& new_line, const char* old_line_key, const slcust_row* customer, double gross,
                          double ordered_before, int run_type, int interactive, int alloc_trace, int decimals,
                          int line_handle, double line_net, bool keep_old, char* last_key) {
    if (last_key) *last_key = '\0';
    const std::string old_key = line_entity(old_line_key);
    const std::string new_key = line_entity(new_line.line_key);
    double moved_sum = 0;
    double stays = 0;
    char scheme_period[11] = {};
    std::string last_old;  // key 1 of the last entry the old line kept
    for (cgrepos_row entry : entity_entries(old_key)) {
        int status;
        if (is_type(entry, "FOC")) {
            status = opback_foc_line_move(entry, line_handle, run_type, interactive, alloc_trace, decimals, customer,
                                          new_line, old_line_key, last_key);
        } else if (is_percentage(entry)) {
            // Percentage entries that agree in the first 10 characters of key 2 form one group
            // sharing the line's quantity. A new group starts again with the full staying
            // quantity: 10 before and 3 on the back order give 7 for each group.
            if (std::strncmp(entry.repos_key2, scheme_period, 10) != 0) {
                std::snprintf(scheme_period, sizeof scheme_period, "%.10s", entry.repos_key2);
                stays = ordered_before - new_line.ordered_qty;
            }
            status = opback_disc_percent_split(entry, new_line, &stays, ordered_before, gross, decimals, &moved_sum,
                                               keep_old);
            // Still the old entry's key: the split writes its new entry from a copy.
            last_old = std::string(entry.repos_key1, CG_KEY1_LEN);
        } else {
            status = opback_disc_amount_split(entry, new_line, gross, ordered_before, decimals, &moved_sum, keep_old);
            last_old = std::string(entry.repos_key1, CG_KEY1_LEN);
        }
        if (status < 0) return -1;
    }
    // Only lines without a gross value are corrected, and only if a split added to the sum of
    // staying amounts.
    if (gross == 0 && moved_sum != 0) {
        // What rounding left over goes to the last entry of each line.
        if (!last_old.empty()) opdsc_repos_add_value(last_old.c_str(), line_net - moved_sum);
        double new_sum = 0;
        std::string last_new;
        // Read again from the repository, because the new line's entries were written one at a
        // time by the splits above.
        for (const cgrepos_row& e : entity_entries(new_key)) {
            new_sum += e.trancurrval;
            last_new = std::string(e.repos_key1, CG_KEY1_LEN);
        }
        if (new_sum != 0 && !last_new.empty())
            opdsc_repos_add_value(last_new.c_str(),
                                  pellround(new_line.ordered_qty * new_line.list_price, decimals) - new_sum);
    }
    errcode = 0;
    return 0;
}

int opdent_line_discounts(const opdet_row& line, const char* line_key, double gross, int run_type, int decimals) {
    const double ordered = line.ordered_qty;
    // Run types 2 and 3 keep what was despatched, others what is allocated.
    const double kept = run_type == 2 || run_type == 3 ? line.despatched_qty : line.allocated_qty;
    // A line with nothing ordered gets a share of 0, and its amount entries are then erased.
    const double share = ordered != 0 ? kept / ordered : 0;
    double sum = 0;
    double stays = 0;
    char scheme_period[11] = {};
    std::string last;  // key 1 of the last entry kept
    for (cgrepos_row entry : entity_entries(line_entity(line_key))) {
        if (is_type(entry, "FOC")) continue;
        if (is_percentage(entry)) {
            if (std::strncmp(entry.repos_key2, scheme_period, 10) != 0) {
                std::snprintf(scheme_period, sizeof scheme_period, "%.10s", entry.repos_key2);
                stays = kept;
            }
            const double q = entry.baseval;
            // Each entry takes as much of the remaining quantity as it can hold. With 5 kept and
            // entries of 3, 4 and 2, the first keeps 3, the second 2, and the third gets nothing
            // and is erased. A negative remainder counts as zero.
            const double left = std::min(q, std::max(stays, 0.0));
            stays -= left;
            if (left <= 0) {
                if (erase_entry(entry) < 0) return -1;
                continue;
            }
            if (left < q) {
                // In that example the second entry keeps 2 of 4, so its values are halved. An
                // entry that keeps its full quantity is not rewritten but still counts in the sum
                // below.
                const double part = left / q;
                entry.baseval = left;
                entry.basecurrval *= part;
                entry.chg_value *= part;
                entry.trancurrval = pellround(entry.trancurrval * part, decimals);
                if (rewrite_entry(entry) < 0) return -1;
            }
        } else {
            if (share <= 0) {
                if (erase_entry(entry) < 0) return -1;
                continue;
            }
            // Amount entries have no quantity to fill and are all scaled alike: 6 kept of 10
            // ordered turns 20.00 into 12.00.
            entry.baseval = pellround(entry.baseval * share, decimals);
            entry.basecurrval *= share;
            entry.chg_value *= share;
            entry.trancurrval = pellround(entry.trancurrval * share, decimals);
            if (rewrite_entry(entry) < 0) return -1;
        }
        sum += entry.trancurrval;
        last = std::string(entry.repos_key1, CG_KEY1_LEN);
    }
    // Rounding of the single entries can miss quantity times list price by a little; the last
    // surviving entry takes the difference.
    if (gross == 0 && sum != 0 && !last.empty())
        opdsc_repos_add_value(last.c_str(), pellround(kept * line.list_price, decimals) - sum);
    errcode = 0;
    return 0;
}

// ------------------------------------------------------------ order entries

double opback_move_discounts(const char* scheme_key, cgrepos_row& entry, bool copy, const char* order,
                             const char* new_order) {
    (void)order;
    char prefix[LINE_KEY_LEN + 1] = {};
    // Four characters of scheme and ten of order number, the same 14 that lie together at the
    // start of the row's scheme field and are compared below.
    std::snprintf(prefix, sizeof prefix, "%-14.14s", scheme_key ? scheme_key : "");
    std::vector<opheadsc_row> rows;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix);
    opheadsc_row row{};
    int found = FileRead(OPHEADSC_FILE, 1, 'D', 2, k, 0, &row, 0) && errcode == 0;
    if (!found) found = FileRead(OPHEADSC_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0;
    // All rows are collected before the first is changed, since the loop after this one rewrites
    // and erases records of the same file.
    for (; found && std::memcmp(row.scheme, prefix, LINE_KEY_LEN) == 0;
         found = FileRead(OPHEADSC_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0)
        rows.push_back(row);
    double total = 0;
    double kept = 0;
    for (opheadsc_row& r : rows) {
        // The first amount is the line's value before the split and the second the value that
        // stays.
        total += r.first_amount;
        kept += r.second_amount;
        char k1[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k1, sizeof k1, "%.4s%.10s%.4s%s", r.scheme, r.order_number, r.line_number, r.sequence);
        opheadsc_row current{};
        if (!FileRead(OPHEADSC_FILE, 2, 'D', 1, k1, 1, &current, 0) || errcode != 0) continue;
        // Rows with a staying value are kept with both amounts reset for the next run, the others
        // are erased. This happens even if the total turns out to be zero.
        if (r.second_amount != 0) {
            r.first_amount = 0;
            r.second_amount = 0;
            FileRewrite(OPHEADSC_FILE, 2, &r);
        } else {
            FileErase(OPHEADSC_FILE, 2);
        }
        if (errcode < 0) return 0;
    }
    errcode = 0;
    if (total == 0) return 0;  // nothing to share by
    // With 100 before and 60 staying the share is 0.4: a charge value of 10 sends 4 and keeps 6.
    const double share = (total - kept) / total;
    cgrepos_row moved = entry;
    moved.baseval = entry.baseval * share;
    moved.chg_value = entry.chg_value * share;
    moved.basecurrval = entry.basecurrval * share;
    moved.trancurrval = entry.trancurrval * share;
    entry.baseval -= moved.baseval;
    entry.chg_value -= moved.chg_value;
    entry.basecurrval -= moved.basecurrval;
    entry.trancurrval -= moved.trancurrval;
    // An AMT entry also holds its amount as text, which has to be divided too or it would disagree
    // with the numeric fields. Both parts come from the text read beforehand.
    if (is_type(entry, "AMT")) {
        const double text = text_value(entry);
        set_text_value(moved, text * share);
        set_text_value(entry, text - text * share);
    }
    if (rewrite_entry(entry) < 0) return 0;
    // Without copy the old entry is still reduced and the moved value still returned; only the
    // back order's entry is left out.
    if (copy && write_new_entry(moved, order_entity(new_order)) < 0) return 0;
    return moved.chg_value;
}

double opback_order_discounts(double order_value, double moved_value, const char* order, const char* new_order,
                              int mode, int line_handle, int run_type, int interactive, int decimals,
                              const slcust_row* customer) {
    double moved_total = 0;
    const bool schemes = using_project("DA0514", 0) && using_project("DA0864", 0);
    int failed = 0;
    for (cgrepos_row entry : entity_entries(order_entity(order))) {
        if (is_type(entry, "FOC")) {
            // Free-of-charge entries move only in mode 1 and add nothing to the returned total.
            if (mode == 1 && opback_foc_order_move(entry, line_handle, run_type, interactive, alloc_diag_on(),
                                                   decimals, customer, new_order, order, nullptr) < 0)
                failed = errcode ? errcode : DBI_ERROR;
            continue;
        }
        if (schemes) {
            char scheme_key[LINE_KEY_LEN + 1] = {};
            std::snprintf(scheme_key, sizeof scheme_key, "%-4.4s%-10.10s", CGExtractChargeScheme(entry.repos_key3, -1),
                          order ? order : "");
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%s", scheme_key);
            opheadsc_row row{};
            int found = FileRead(OPHEADSC_FILE, 1, 'D', 2, k, 0, &row, 0) && errcode == 0;
            if (!found) found = FileRead(OPHEADSC_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0;
            errcode = 0;
            // The search may land on the next scheme or order, so the key is compared before the
            // scheme's amounts are used. An entry without such rows falls through to the share by
            // order value.
            if (found && std::memcmp(row.scheme, scheme_key, LINE_KEY_LEN) == 0) {
                moved_total += opback_move_discounts(scheme_key, entry, mode == 1, order, new_order);
                if (errcode < 0) failed = errcode;
                continue;
            }
        }
        // An order without value gives the back order no share.
        if (pellround(order_value, TEXT_DECIMALS) == 0) continue;
        // With an order value of 400 and 100 moved the share is 0.25: a charge value of 20 is
        // split into 5 and 15, and this entry adds -5 to the result.
        const double share = moved_value / order_value;
        cgrepos_row moved = entry;
        moved.baseval = entry.baseval * share;
        moved.chg_value = entry.chg_value * share;
        moved.basecurrval = entry.basecurrval * share;
        moved.trancurrval = entry.trancurrval * share;
        entry.baseval -= moved.baseval;
        entry.chg_value -= moved.chg_value;
        entry.basecurrval -= moved.basecurrval;
        entry.trancurrval -= moved.trancurrval;
        if (is_type(entry, "AMT")) {
            const double text = text_value(entry);
            set_text_value(moved, text * share);
            set_text_value(entry, text - text * share);
        }
        if (rewrite_entry(entry) < 0 || (mode == 1 && write_new_entry(moved, order_entity(new_order)) < 0)) {
            failed = errcode ? errcode : DBI_ERROR;
            continue;
        }
        moved_total += moved.chg_value;
    }
    errcode = failed;
    return -moved_total;
}

int opback_scheme_lines(const char* line_key, const char* new_order, double value, bool set_first, bool copy) {
    const std::string prefix = line_entity(line_key);
    std::vector<opheadsc_row> rows;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    opheadsc_row row{};
    int found = FileRead(OPHEADSC_FILE, 1, 'D', 3, k, 0, &row, 0) && errcode == 0;
    if (!found) found = FileRead(OPHEADSC_FILE, 1, 'N', 3, k, 0, &row, 0) && errcode == 0;
    // Key 3 begins with order and line number, so this gathers the line's rows under whatever
    // schemes it takes part in, before any is rewritten.
    for (; found && std::memcmp(row.order_number, prefix.c_str(), LINE_KEY_LEN) == 0;
         found = FileRead(OPHEADSC_FILE, 1, 'N', 3, k, 0, &row, 0) && errcode == 0)
        rows.push_back(row);
    errcode = 0;
    for (opheadsc_row& r : rows) {
        bool add_copy = false;
        if (set_first) {
            r.first_amount = value;
        } else if (value != 0 && value == r.first_amount) {
            r.second_amount = value;
        } else {
            r.second_amount = value;
            // The value changed or is zero. If copying is asked for, the back order gets a row for
            // the same scheme and line number, with both amounts zero until they are set for that
            // order.
            add_copy = copy;
        }
        char k1[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k1, sizeof k1, "%.4s%.10s%.4s%s", r.scheme, r.order_number, r.line_number, r.sequence);
        opheadsc_row current{};
        if (!FileRead(OPHEADSC_FILE, 2, 'D', 1, k1, 1, &current, 0) || errcode != 0) {
            if (errcode == 0) errcode = MISSING;
            return -1;
        }
        if (!FileRewrite(OPHEADSC_FILE, 2, &r) || errcode < 0) return -1;
        if (add_copy) {
            opheadsc_row added = r;
            field_pad(added.order_number, ORDER_LEN, new_order ? new_order : "");
            added.first_amount = 0;
            added.second_amount = 0;
            if (!FileWrite(OPHEADSC_FILE, 2, &added, 0) || errcode < 0) return -1;
        }
    }
    return 0;
}

// ------------------------------------------------------------ recalculation

void opback_set_charge_calculation(cg_charge_calc_fn fn) {
    hook_note("opback_set_charge_calculation", fn != nullptr);
    // Passing null takes the engine out again, and recalculation then reports it as unavailable.
    charge_calculation = fn;
}

namespace {

// The free lines of the order and of each of its lines made again from
// the entries as they now stand: all removed first, their stock given
// back, then made for every line left and for the order. 0, or -1 after
// a failed write (errcode its status).
int refresh_free_lines(order_entry_context& context, const char* order, int batch) {
    std::vector<std::pair<std::string, std::string>> lines;  // key, warehouse
    const auto collect = [&] {
        // Cleared first because the list is gathered twice: the removals can delete free lines
        // that were themselves in it. Gathering before changing also keeps the walk by line number
        // away from lines being erased or added. Lines of type 'C' are left out.
        lines.clear();
        opdet_row line{};
        opdet_x x{};
        for (int after = 0; opdet_next(-1, order, after, line, x) && errcode == 0; after = opdet_line_number(line))
            if (line.line_type[0] != 'C')
                lines.emplace_back(line_entity(line.line_key), std::string(rtrim(field_text(line.warehouse))));
        errcode = 0;
    };
    collect();
    for (const auto& [key, warehouse] : lines)
        if (opdsc_free_lines_remove(context, key.c_str(), 0, context.back_order_count) < 0) return -1;
    // The last argument 1 marks the order's own free lines, 0 above those of a single line.
    if (opdsc_free_lines_remove(context, order, 1, context.back_order_count) < 0) return -1;
    collect();
    for (const auto& [key, warehouse] : lines)
        if (opdsc_free_qty_line(context, key.c_str(), warehouse.c_str(), nullptr, batch, nullptr, 0) < 0) return -1;
    // Needs context.header to be set; free lines earned by the order as a whole use the header's
    // warehouse.
    const std::string warehouse(rtrim(field_text(context.header->warehouse)));
    if (opdsc_free_qty_line(context, order, warehouse.c_str(), nullptr, batch, nullptr, 1) < 0) return -1;
    return 0;
}

}  // namespace

double opback_recalc_discounts(const char* order, const char* customer_key, const slcust_row* customer, int decimals,
                               const char* header_field, int order_ref_flags, bool* ok, order_entry_context* entry,
                               int batch, std::vector<op_kept_message>* kept) {
    (void)customer;
    // Set at the start so that every early return leaves it false. A returned 0 may also be a real
    // result, and this flag tells the two apart.
    if (ok) *ok = false;
    if (!charge_calculation) {
        // With a kept list the message is stored for the caller, and otherwise it is shown at
        // once.
        if (kept) kept->push_back({"discount_engine_unavailable", {}});
        else fpopmsg("discount_engine_unavailable");
        errcode = DBI_ERROR;
        return 0;
    }
    ll_list* classes = CGCodeListNew();
    ll_list* repository = CGRepListNew();
    if (!classes || !repository) {
        CGListFree(classes);
        CGRepListFree(repository);
        errcode = DBI_ERROR;
        return 0;
    }
    CGListAdd(classes, DISC);
    // The order's entries: its own and those of each of its lines.
    std::vector<std::string> entities{order_entity(order)};
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(-1, order, after, line, x) && errcode == 0; after = opdet_line_number(line))
        entities.push_back(line_entity(line.line_key));
    errcode = 0;
    for (const std::string& e : entities) CGRepLoadToList(repository, 'Y', classes, OPORD, e.c_str());
    // The order entry's discount-scheme list is not kept by this
    // installation, so there is none to merge into the loaded entries.

    char year[8] = {};
    // The call structure holds plain pointers to this buffer and the strings below, so they have
    // to stay alive until the engine returns.
    std::snprintf(year, sizeof year, "%4d", std::atoi(std::string(rtrim(syskey_get("SLYEAR", "00"))).c_str()));
    const std::string period(rtrim(syskey_get("SLPERIOD", "00")));
    const std::string currency_type(rtrim(syskey_get("SLCURRTYPE", "00")));
    const std::string base_currency(rtrim(syskey_get("BASECURR", "00")));
    char order_number[ORDER_LEN + 1] = {};
    std::snprintf(order_number, sizeof order_number, "%-10.10s", order ? order : "");
    cg_charge_call call{};
    call.program = (order_ref_flags & 1) ? "op_invoice_entry" : "op_order_entry";
    call.table = "sop_order_header";
    call.entity_type = OPORD;
    call.scheme_group = "op_order_entry";
    call.order = order_number;
    call.customer_key = customer_key ? customer_key : "";
    call.year = year;
    call.period = period.c_str();
    call.currency_type = currency_type.c_str();
    call.base_currency = base_currency.c_str();
    call.rate_type = "O";
    call.header_field = header_field ? header_field : "";
    call.classes = classes;
    // The engine works on the list only: a failed calculation leaves the
    // order's stored discounts as they were.
    const int status = charge_calculation(call, repository);
    double total = 0;
    bool done = status == 0;
    if (done) {
        // Totals the list as the engine left it, each amount rounded before adding: 1.004 and
        // 1.004 at two decimals give 2.00, not 2.01.
        cgrepos_row e{};
        for (int got = ll_read0(repository, 'F', &e); got; got = ll_read0(repository, 'N', &e))
            total += pellround(e.trancurrval, decimals);
        // Stored discounts are removed only once the engine has succeeded, and the list is copied
        // in after that, so old and new entries do not stand side by side. After a failed step the
        // remaining ones are skipped.
        if (opdsc_delete_discounts(order_number, 1) < 0) done = false;
        for (const std::string& ent : entities)
            if (done && CGRepDeleteMatching('Y', classes, OPORD, ent.c_str()) < 0) done = false;
        if (done && CGRepCopyToMaster(repository, 'Y', classes, OPORD, entities.front().c_str(), 0) < 0)
            done = false;
        // Runs last because free lines are made from the entries just stored, and only when an
        // order entry context was given.
        if (done && entry && refresh_free_lines(*entry, order_number, batch) < 0) done = false;
    } else {
        if (kept) kept->push_back({"discount_engine_failed", {msg_arg(status)}});
        else fpopmsg("discount_engine_failed", status);
    }
    CGListFree(classes);
    CGRepListFree(repository);
    if (!done) {
        // Makes sure a failure leaves a failing status, even when the step that failed set none.
        if (errcode >= 0) errcode = DBI_ERROR;
        return 0;
    }
    errcode = 0;
    if (ok) *ok = true;
    return -total;
}
