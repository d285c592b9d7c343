// The automatic issue by queue order: a product's allocated layers, its
// project's reserved layers, then its free layers in key or expiry order,
// each take valued, recorded in the memo and history, received into the
// destination of a transfer and deducted from the layer; then the stock
// record once for the whole quantity.
#include <cstdio>
#include <cstring>
#include <string>
#include <map>
#include <set>
#include <vector>

#include "common/stock/project_costs/project_costs.h"
#include "common/screens/context_stack/context_stack.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_locks.h"
#include "common/stock/allocation/bin_issue.h"
#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/bin_choice/bin_choice.h"
#include "common/stock/issue_reservations/issue_reservations.h"
#include "common/stock/stock_history/stock_history.h"
#include "common/stock/stock_issue/issue_internal.h"
#include "common/stock/stock_issue/issue_services.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_queue/stock_queue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_status/stock_status.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/ou_feed.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/extensions_stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int LAYER_KEY_LENGTH = 28;
constexpr int OU_STOCK_QUEUE_FILE = 959;  // oupste.m

// A table of the stock (or subcontract) directory opened by path.
int open_stock_table(const char* name, bool subcontract) {
    char path[512];
    buildpath(path, subcontract ? "SCFILESDD" : "STFILESDD", name);
    int handle = -1;
    if (AOpen(path, nullptr, 1, &handle, 1, 0) < 0) return -1;
    return handle;
}

// The issue's tables stay open across calls; they are closed here when the
// issue turns to the other directory.
void close_table(int& handle) {
    if (handle >= 0) dbi_close(handle, 0);
    handle = -1;
}

std::string layer_key_of(const stque_row& layer) {
    return std::string(reinterpret_cast<const char*>(&layer), LAYER_KEY_LENGTH);
}

// Opens the kept table name into handle, which is set back to -1 when
// the table is closed under the issue (a program's ledger posting closes
// every table of the process), so that the next call opens it again.
void open_kept(int& handle, const char* name, bool subcontract) {
    handle = open_stock_table(name, subcontract);
    if (handle >= 0) HandleResetOnClose(&handle, nullptr);
}

}  // namespace

bool issue_tables_open(issue_state& s) {
    if (s.queue >= 0 && s.tables_subcontract != s.subcontract) {
        for (int* h : {&s.queue, &s.queue_order, &s.attributes, &s.allocations}) close_table(*h);
    }
    s.tables_subcontract = s.subcontract;
    const bool sc = s.subcontract;
    if (s.queue < 0) {
        open_kept(s.queue, sc ? "scque.m" : "stque.m", sc);
        // The free-layer walk passes over layers with nothing free.
        if (s.queue >= 0) dbi_deffltr(s.queue, "free_quantity", DBI_GT, "0");
    }
    if (s.queue_order < 0) open_kept(s.queue_order, sc ? "scque.m" : "stque.m", sc);
    if (s.allocations < 0) open_kept(s.allocations, sc ? "scalloc.m" : "stalloc.m", sc);
    if (s.times < 0 && using_da0526()) open_kept(s.times, "stquet.m", false);
    return s.queue >= 0 && s.queue_order >= 0 && s.allocations >= 0;
}

bool issue_walk_tables(int& queue, int& allocations) {
    issue_state& s = stock_issue_state();
    if (!issue_tables_open(s)) return false;
    queue = s.queue_order;
    allocations = s.allocations;
    return true;
}

int issue_layer_status_note(const stock_row& stock, const std::string& stock_key, const stque_row& layer,
                            const stque_ext& ext, double take) {
    const char lifo_fifo = st_settings().lifo_fifo;
    if (!using_da0545() || (lifo_fifo != 'L' && lifo_fifo != 'F') || stock.traceability[0] == 'N') return 0;
    stock_status_change change{};
    const std::string key = layer_key_of(layer);
    change.stock_key = stock_key.c_str();
    change.held_now = ext.held;
    change.quantity_now = -take;
    change.reference = key.c_str();
    change.lot_number = ext.lot;
    change.status_now = ext.status;
    change.reason_now = ext.held_reason;
    std::memcpy(change.held_before, ext.held, sizeof change.held_before);
    std::memcpy(change.status_before, ext.status, sizeof change.status_before);
    std::memcpy(change.reason_before, ext.held_reason, sizeof change.reason_before);
    return stock_status_update(change);
}

void stque_attr_fill(const stque_row& layer, stque_ext& ext) {
    const int kept = errcode;
    std::memset(&ext, ' ', sizeof ext);
    ext.pallet[20] = ext.receipt_time[10] = ext.status[10] = ext.held[1] = ext.held_reason[10] = '\0';
    ext.held[0] = 'n';
    const std::string key = layer_key_of(layer);
    if (using_da0405() || using_da0545() || using_da0526()) {
        stquea_row attr{};
        if (queue_attr_read(key.c_str(), &attr, 1)) {
            std::memcpy(ext.lot, attr.lotno, sizeof ext.lot);
            field_set(ext.pallet, sizeof ext.pallet, field_text(attr.pallet_number, 20));
            field_set(ext.status, sizeof ext.status, field_text(attr.status_code, 10));
            ext.held[0] = attr.stock_held_flag[0] == 'y' ? 'y' : 'n';
            field_set(ext.held_reason, sizeof ext.held_reason, field_text(attr.held_reason_code, 10));
        }
        const int times = stock_issue_state().times;
        stquet_row t{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (times >= 0 && ARead(times, DBI_EQUAL, k, 1, 0, &t, sizeof t) >= 0)
            field_set(ext.receipt_time, sizeof ext.receipt_time, field_text(t.txntime, 10));
    }
    errcode = kept;
}

namespace {

bool layer_read(int handle, int mode, const char* key, stque_row& row, stque_ext& ext, int lock) {
    char k[RECORD_KEY_MAX + 1] = {};
    if (key) std::snprintf(k, sizeof k, "%s", key);
    stque_row got{};
    if (ARead(handle, mode, k, 1, lock, &got, sizeof got) < 0) return false;
    row = got;
    stque_attr_fill(row, ext);
    return true;
}

}  // namespace

bool stque_read(int handle, const char* key, stque_row& row, stque_ext& ext, int lock) {
    return layer_read(handle, DBI_EQUAL, key, row, ext, lock);
}
bool stque_read_next(int handle, stque_row& row, stque_ext& ext, int lock) {
    return layer_read(handle, DBI_NEXT, nullptr, row, ext, lock);
}
bool stque_read_prev(int handle, stque_row& row, stque_ext& ext, int lock) {
    return layer_read(handle, DBI_PREVIOUS, nullptr, row, ext, lock);
}

namespace {

// One call of the automatic issue.
struct queue_call {
    issue_state& s;
    char letter;
    const char* mode;
    int stock_handle;
    stock_row& stock;
    std::string stock_key;
    double asked = 0;
    const char* date;
    const char* account;
    const char* document;
    const char* move_code;
    const char* second_ref;
    const char* batch_text;
    const char* full_ref;
    const char* time;
    int* failure;
    const char* project;
    stock_movement* move = nullptr;  // the movement under way
    std::string history_text;     // the to-description for T and N
    std::string from_text;        // the receipt's description for T and N
    std::string dest_key;         // T, N: the destination stock key
    std::string own_project;      // the issue's project (20)
    bool project_costs = false;   // takes go to the project cost lists
    std::set<std::string> walkable;  // N: the layers there were before the walk
    int dp = 0;
    int vdp = 0;
    long today = 0;
    int keyno = 1;
    double issued = 0;
    double uninspected_issued = 0;
    double reserved_issued = 0;
    bool first_pass = true;
    bool uninspected_seen = false;
    bool failed = false;          // a write failed or a lock was given up
    // A look ahead of the first pass: it reads without lock and writes
    // nothing, so that the clerk's questions come before any write.
    bool dry = false;
    std::map<std::string, bool>* expired_answers = nullptr;  // by layer key, asked once
    gosub_stack stack;

    queue_call(issue_state& st, char l, stock_row& sr) : s(st), letter(l), stock(sr) {}
    bool short_of_qty() const { return pellround(issued, dp) < pellround(asked, dp); }
    double missing() const { return pellround(asked - issued, dp); }
};

bool letter_in(char letter, const char* set) { return letter && std::strchr(set, letter); }

bool is_expired(const queue_call& c, const stque_row& layer) {
    if (!c.s.expiry) return false;
    const long day = datchk(field_text(layer.expiry_date, 8));
    return day > 0 && day < c.today;
}

// The layer rules: false when the pass may not take the layer (expiry is
// judged by the caller).
bool layer_allowed(queue_call& c, const stque_row& layer, const stque_ext& ext) {
    if (ext.held[0] == 'y' && !letter_in(c.letter, "TXN")) return false;
    if (c.first_pass) {
        if (layer.passed[0] == 'N' && !letter_in(c.letter, "KTXNB")) {
            c.uninspected_seen = true;
            return false;
        }
    } else if (layer.passed[0] == 'Y') {
        return false;
    }
    return true;
}

// The clerk's answer whether an expired allocated layer is issued: key 9
// issues it; key 1 or a run without a clerk passes it over.
bool expired_accepted(const queue_call& c, const stque_row& layer) {
    if (st_settings().run_mode >= 2) return false;
    const std::string layer_key = layer_key_of(layer);
    if (c.expired_answers) {
        const auto asked = c.expired_answers->find(layer_key);
        if (asked != c.expired_answers->end()) return asked->second;
    }
    const int kept = errcode;
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("expired_msg", std::string(field_text(layer.batch_number, 10))),
                             fmsg("list_19_lf")});
    allowkey({0});
    errcode = kept;
    if (c.expired_answers) (*c.expired_answers)[layer_key] = key == 9;
    return key == 9;
}

// Reads the layer of key with lock on the unfiltered handle: 1 read, 0
// missing ("queue_gone"; skip), -1 given up or failed.
int layer_for_change(queue_call& c, const std::string& key, stque_row& row, stque_ext& ext) {
    if (c.dry) {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (ARead(c.s.queue_order, DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0) return 0;
        stque_attr_fill(row, ext);
        return 1;
    }
    const int status = alloc_read_locked(c.s.queue_order, 1, key.c_str(), &row, sizeof row, "queue_locked", key);
    if (status >= 0) {
        stque_attr_fill(row, ext);
        return 1;
    }
    if (status == MISSING) {
        alloc_tell("queue_gone", key);
        return 0;
    }
    return -1;
}

// The organisation-unit copy of a change of the layer: its quantity the
// negative take.
void ou_layer_feed(const stque_row& layer, double take) {
    if (!OuInstalled()) return;
    stque_row copy = layer;
    copy.quantity = -take;
    ou_feed_change(OU_STOCK_QUEUE_FILE, reinterpret_cast<const char*>(&copy), nullptr, 0);
}

// Issues take from one layer (the local subroutine of the walks): values
// it, receives it into the destination of a transfer, writes the memo and
// the history, and deducts it from the layer in the buffer. The take may
// come back smaller (0 when the destination is gone).
void issue_from_layer(queue_call& c, stque_row& layer, const stque_ext& ext, double& take) {
    if (c.dry) {
        layer.quantity = pellround(layer.quantity - take, c.dp);
        c.issued = pellround(c.issued + take, c.dp);
        return;
    }
    auto body = [&] {
        const stock_settings& ss = st_settings();
        stock_movement& mv = *c.move;
        double costs[4] = {layer.unit_cost, layer.unit_cost_2, layer.unit_cost_3, layer.unit_cost_4};
        if (ss.cost_update_mode == 1 || ss.cost_update_mode == 2) {
            costs[0] = c.stock.standard_cost;
            costs[1] = c.stock.standard_labour;
            costs[2] = c.stock.standard_ohead;
            costs[3] = c.stock.standard_subcon;
        }
        auto value = [&](int i) { return pellround(take * costs[i], c.vdp); };
        mv.value = value(0);
        mv.labour = value(1);
        mv.overhead = value(2);
        mv.outwork = value(3);

        if (c.letter == 'T' || c.letter == 'N') {
            stock_row destination{};
            const int found = issue_stock_read(c.stock_handle, c.dest_key, destination, !using_da0651());
            if (found < 0) {
                if (errcode == LOCKED) {
                    c.failed = true;
                } else {
                    alloc_tell("stock_gone", c.dest_key);
                }
                if (issue_stock_read(c.stock_handle, c.stock_key, c.stock, true) < 0) c.failed = true;
                take = 0;
                return gosub_return(c.stack);
            }
            issue_transfer t{c.mode, c.stock_handle, &destination, take, c.date, layer.source_reference,
                             c.document, c.move_code, c.from_text.c_str(), &layer, ext.receipt_time, c.time,
                             c.failure, c.project, &mv};
            take = issue_receive(c.letter, t);
            if (using_da0651() && c.failure && *c.failure) return gosub_return(c.stack);
            if (issue_stock_read(c.stock_handle, c.stock_key, c.stock, true) < 0) {
                c.failed = true;
                return gosub_return(c.stack);
            }
            if (!(take > 0)) {
                take = 0;
                return gosub_return(c.stack);
            }
            mv.value = value(0);
            mv.labour = value(1);
            mv.overhead = value(2);
            mv.outwork = value(3);
        }
        c.s.totals[0] += mv.value;
        c.s.totals[1] += mv.labour;
        c.s.totals[2] += mv.overhead;
        c.s.totals[3] += mv.outwork;

        const std::string key = layer_key_of(layer);
        fifo_memo_texts memo;
        memo.date = c.date;
        memo.account = c.account;
        memo.document = c.document;
        memo.batch_narrative = c.batch_text;
        memo.second_reference = c.second_ref;
        memo.serial = layer.serial_number;
        memo.lot = layer.lot_number;
        memo.full_reference = c.full_ref;
        memo.time = c.time;
        const bool serials =
            stock_po_serials_on() && c.stock.serial_numbered[0] == 'P' && std::strncmp(c.mode, "op", 2) == 0;
        if (serials ? fifo_serial_memos(c.mode, key.c_str(), c.document, static_cast<int>(take), memo) < 0
                    : fifo_memo_write(c.mode, key.c_str(), take, memo) < 0) {
            c.failed = true;
            return gosub_return(c.stack);
        }

        st_history_move move;
        move.date = c.date;
        move.reference = c.document;
        move.code = c.move_code;
        move.description = c.history_text.c_str();
        move.quantity = -take;
        move.letter = c.letter;
        move.time = c.time;
        move.pallet = ext.pallet;
        move.project = c.project;
        move.subcontract = c.s.subcontract ? 1 : 0;
        move.movement = &mv;
        if (st_history_write(c.stock, layer, move) < 0) {
            c.failed = true;
            return gosub_return(c.stack);
        }

        layer.quantity = pellround(layer.quantity - take, c.dp);
        c.issued = pellround(c.issued + take, c.dp);
        if (layer.passed[0] == 'N') c.uninspected_issued = pellround(c.uninspected_issued + take, c.dp);
        return gosub_return(c.stack);
    };
    gosub(c.stack, "issue_from_layer", body);
}

// The rewrite of a layer after a take; a failure fails the call.
bool layer_rewrite(queue_call& c, const stque_row& layer) {
    if (ARewrite(c.s.queue_order, &layer, sizeof layer, 0) < 0) {
        c.failed = true;
        return false;
    }
    return true;
}

// Works-order issues and project J issues add each take, valued, to the
// project cost lists with the layer's project references (an empty row
// when it has none).
void project_cost_add(queue_call& c, const stque_row& layer) {
    if (!c.project_costs) return;
    issue_state& s = c.s;
    if (s.project_costs < 0) {
        char path[512];
        buildpath(path, "STFILESDD", "stquepr.m");
        if (AOpen(path, nullptr, 1, &s.project_costs, 0, 0) < 0) s.project_costs = -1;
    }
    stquepr_row row{};
    if (s.project_costs >= 0) {
        const int kept = errcode;
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", layer_key_of(layer).c_str());
        if (ARead(s.project_costs, DBI_EQUAL, k, 1, 0, &row, sizeof row) < 0) row = stquepr_row{};
        errcode = kept;
    }
    prcost_add_movement(row, *c.move);
}

// The layers allocated to the document line, taken first.
void allocated_pass(queue_call& c) {
    if (c.s.alloc_ref.empty()) return;
    const std::string ref = issue_pad(c.s.alloc_ref.c_str(), ALLOC_REF_LENGTH);
    // The line's allocation keys first: the rows are then read with lock
    // one by one, erased or lowered, without disturbing the scan.
    std::vector<std::string> keys;
    {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", ref.c_str());
        stalloc_row a{};
        for (int mode = DBI_EQUAL; ; mode = DBI_NEXT) {
            if (mode == DBI_EQUAL) {
                if (ARead(c.s.allocations, DBI_EQUAL, k, 2, 0, &a, sizeof a) < 0 &&
                    ARead(c.s.allocations, DBI_NEXT, nullptr, 2, 0, &a, sizeof a) < 0)
                    break;
            } else if (ARead(c.s.allocations, DBI_NEXT, nullptr, 2, 0, &a, sizeof a) < 0) {
                break;
            }
            if (std::memcmp(a.order_ref, ref.data(), ALLOC_REF_LENGTH) != 0) break;
            keys.emplace_back(reinterpret_cast<const char*>(&a), ALLOC_KEY_LENGTH);
        }
    }
    for (const std::string& akey : keys) {
        if (!c.short_of_qty() || c.failed) break;
        if (akey.compare(0, STOCK_KEY_LENGTH, c.stock_key) != 0) continue;
        stalloc_row a{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", akey.c_str());
        const int st = c.dry ? (ARead(c.s.allocations, DBI_EQUAL, k, 1, 0, &a, sizeof a) < 0 ? MISSING : 0)
                             : alloc_read_locked(c.s.allocations, 1, akey.c_str(), &a, sizeof a, "alloc_locked", akey);
        if (st == MISSING) continue;
        if (st < 0) {
            c.failed = true;
            break;
        }
        if (!(pellround(a.alloc_qty, c.dp) > 0)) continue;
        stque_row layer{};
        stque_ext ext{};
        const int got = layer_for_change(c, akey.substr(0, LAYER_KEY_LENGTH), layer, ext);
        if (got < 0) {
            c.failed = true;
            break;
        }
        if (got == 0 || !layer_allowed(c, layer, ext)) continue;
        if (is_expired(c, layer) && !expired_accepted(c, layer)) continue;
        double take = pellround(std::min(c.missing(), double{a.alloc_qty}), c.dp);
        if (pellround(layer.quantity - take, c.dp) < 0) {
            if (!c.dry) alloc_tell("bad_que_qty", akey.substr(0, LAYER_KEY_LENGTH));
            take = pellround(layer.quantity, c.dp);
            if (!(take > 0)) continue;
        }
        issue_from_layer(c, layer, ext, take);
        if (c.failed) break;
        if (!(take > 0) || c.dry) continue;
        // The allocation goes down by the take; the layer's free quantity
        // stays (allocated stock is not free). It is still the handle's
        // current row, held since its read, unless a transfer's receipt
        // went through the handle meanwhile.
        const double left = pellround(a.alloc_qty - take, c.dp);
        if (letter_in(c.letter, "TN") &&
            alloc_read_locked(c.s.allocations, 1, akey.c_str(), nullptr, 0, "alloc_locked", akey) < 0) {
            c.failed = true;
            break;
        }
        if (left > 0) {
            a.alloc_qty = left;
            if (ARewrite(c.s.allocations, &a, sizeof a, 0) < 0) c.failed = true;
        } else if (AErase(c.s.allocations) < 0) {
            c.failed = true;
        }
        if (c.failed) break;
        layer.free_quantity = pellround(layer.free_quantity, c.dp);
        if (!layer_rewrite(c, layer)) break;
        ou_layer_feed(layer, take);
    }
}

// The free layers in key or expiry order (bin by bin under the
// bin regime).
void free_pass(queue_call& c) {
    bin_issue_state& bins = bin_issue();
    const int walk = c.s.queue;
    // The walk goes by the keys of the layers with free stock, so that an
    // issue does not pass every spent or allocated layer of the product's
    // history; a queue made before those keys walks them all.
    const bool free_keys = dbi_keycount(walk) >= 7;
    const int keyno = free_keys ? (c.keyno == 3 ? 7 : 6) : c.keyno;
    char start[RECORD_KEY_MAX + 1] = {};
    std::snprintf(start, sizeof start, "%s%s", c.stock_key.c_str(), free_keys ? "1" : "");
    ARead(walk, DBI_EQUAL, start, keyno, 0, nullptr, 0);
    std::string ou_bin = c.s.ou_mode ? std::string(rtrim(ou_sel_unit(0, nullptr))) : std::string();
    std::string ou_serial = c.s.ou_mode ? std::string(rtrim(ou_sel_unit2(0, nullptr))) : std::string();
    // A bin-to-bin move receives into the same product: the walk passes
    // over the layers it made itself, so that nothing is moved twice.
    const bool moving = c.letter == 'N';
    if (moving) {
        c.walkable.clear();
        stque_row q{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", c.stock_key.c_str());
        ARead(c.s.queue_order, DBI_EQUAL, k, 1, 0, nullptr, 0);
        while (ARead(c.s.queue_order, DBI_NEXT, nullptr, 1, 0, &q, sizeof q) >= 0 &&
               std::memcmp(q.stock_key, c.stock_key.data(), STOCK_KEY_LENGTH) == 0)
            c.walkable.insert(layer_key_of(q));
        ARead(walk, DBI_EQUAL, start, keyno, 0, nullptr, 0);
    }
    while (c.short_of_qty() && !c.failed) {
        if (bins.active && !(pellround(bins.current_qty, c.dp) > 0)) {
            if (!bin_issue_next(bins)) break;
            ARead(walk, DBI_EQUAL, start, keyno, 0, nullptr, 0);
            continue;
        }
        stque_row row{};
        const bool read = ARead(walk, DBI_NEXT, nullptr, keyno, 0, &row, sizeof row) >= 0;
        if (!read || std::memcmp(row.stock_key, c.stock_key.data(), STOCK_KEY_LENGTH) != 0) {
            if (!bin_issue_next(bins)) break;
            ARead(walk, DBI_EQUAL, start, keyno, 0, nullptr, 0);
            continue;
        }
        if (bins.active && _scomp(field_text(row.bin, 10), bins.current_bin) != 0) continue;
        if (!(pellround(row.free_quantity, c.dp) > 0)) continue;
        if (moving && !c.walkable.count(layer_key_of(row))) continue;
        stque_ext ext{};
        stque_attr_fill(row, ext);
        if (!layer_allowed(c, row, ext) || is_expired(c, row)) continue;
        if (c.s.ou_mode) {
            if (!ou_bin.empty() && _scomp(field_text(row.bin, 10), ou_bin) != 0) continue;
            if (!ou_wh_allowed(reinterpret_cast<const char*>(&row), row.bin)) continue;
            if (c.stock.serial_numbered[0] == 'S' && !ou_serial.empty() &&
                _scomp(field_text(row.serial_number, 20), ou_serial) != 0)
                continue;
        }
        if (!c.s.batch_filter.empty() && _scomp(field_text(row.batch_number, 10), c.s.batch_filter) != 0) continue;
        stque_row layer{};
        const int got = layer_for_change(c, layer_key_of(row), layer, ext);
        if (got < 0) {
            c.failed = true;
            break;
        }
        if (got == 0) continue;
        if (!(pellround(layer.free_quantity, c.dp) > 0)) continue;
        double take = pellround(std::min(c.missing(), double{layer.free_quantity}), c.dp);
        if (bins.active) take = bin_issue_take(bins, c.missing(), layer.free_quantity, c.dp);
        issue_from_layer(c, layer, ext, take);
        if (c.failed) break;
        if (using_da0651() && c.failure && *c.failure) break;
        if (!(take > 0)) break;
        if (c.dry) continue;
        project_cost_add(c, layer);
        if (bins.active) bin_issue_taken(bins, take);
        layer.free_quantity = pellround(layer.free_quantity - take, c.dp);
        layer.quantity = pellround(layer.quantity, c.dp);
        if (!layer_rewrite(c, layer)) break;
        ou_layer_feed(layer, take);
        if (issue_layer_status_note(c.stock, c.stock_key, layer, ext, take) != 0) {
            c.failed = true;
            break;
        }
    }
}

// The clerk's leave to take uninspected stock after a short first pass.
bool uninspected_accepted(const queue_call& c) {
    if (!c.uninspected_seen || st_settings().inspect != 'W' || st_settings().run_mode >= 2) return false;
    const int kept = errcode;
    allowkey({1, 9, 0});
    const int key = poplist({fmsg("take_uninspected", c.stock_key)});
    allowkey({0});
    errcode = kept;
    return key == 9;
}

// Fills the call from the issue's arguments.
void call_setup(queue_call& c, const fifo_issue_args& a) {
    c.mode = a.mode ? a.mode : "st";
    c.stock_handle = a.stock_handle;
    c.stock_key = issue_stock_key(c.stock);
    c.date = a.date;
    c.account = a.account;
    c.document = a.document;
    c.move_code = a.move_code;
    c.second_ref = a.second_ref;
    c.batch_text = a.batch_text;
    c.full_ref = a.full_reference;
    c.time = a.move_time;
    c.failure = a.failure;
    c.project = a.project;
    c.move = a.move;
    c.own_project = issue_pad(a.project, 20);
    c.project_costs = using_bm_prpost() && a.mode &&
                      (std::strncmp(a.mode, "bm", 2) == 0 || (std::strncmp(a.mode, "st", 2) == 0 && a.letter == 'J'));
    c.dp = issue_qty_dp(c.stock);
    c.vdp = st_settings().value_dp;
    c.today = a.date ? datchk(field_text(a.date, 8)) : 0;
    if (c.today <= 0) c.today = today();
    c.keyno = c.s.expiry && c.stock.shelf_life != 0 ? 3 : 1;
    if (a.letter == 'T' || a.letter == 'N') {
        c.dest_key = issue_pad(a.description, STOCK_KEY_LENGTH);
        issue_transfer_texts(c.stock, c.dest_key, c.history_text, c.from_text);
    } else {
        c.history_text = std::string(a.description ? field_text(a.description, 60) : std::string_view());
    }
}

// Whether an expired layer of a reservation is issued: the clerk's answer
// to "use_expired" (a run without a clerk passes it over), asked once a
// layer for a look ahead and the issue after it.
bool reserved_expired_accepted(queue_call& c, const stque_row& layer) {
    if (alloc_unattended()) return false;
    const std::string key = "R" + layer_key_of(layer);
    if (c.expired_answers) {
        const auto asked = c.expired_answers->find(key);
        if (asked != c.expired_answers->end()) return asked->second;
    }
    const bool accepted = alloc_ask({1, 9}, fmsg("use_expired", rtrim(field_text(layer.batch_number)))) == 9;
    if (c.expired_answers) (*c.expired_answers)[key] = accepted;
    return accepted;
}

// The reserved layers of project (the walk before the free layers, and
// the taking over of another project's stock): each row of
// the product held for project that the layer check lets through gives
// what is still missing, up to its reservation; the reservation goes down
// with an audit row (other_project named when stolen).
void reserved_walk(queue_call& c, const std::string& project, const std::string& other_project, bool stolen) {
    char path[512];
    buildpath(path, "STFILESDD", "stresrv.m");
    int handle = -1;
    if (AOpen(path, nullptr, 1, &handle, 1, 0) < 0) {
        alloc_tell("strs_no_res_file", "stresrv.m");
        return;
    }
    dbi_handle guard(handle);
    std::vector<std::string> keys;
    {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", c.stock_key.c_str());
        ARead(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
        stresrv_row r{};
        while (ARead(handle, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0 &&
               std::memcmp(r.stock_key, c.stock_key.data(), STOCK_KEY_LENGTH) == 0) {
            if (std::string(field_text(r.project_code, 20)) == rtrim(project))
                keys.emplace_back(reinterpret_cast<const char*>(&r), 48);
        }
    }
    bool used = false;
    for (const std::string& key : keys) {
        if (!c.short_of_qty() || c.failed) break;
        stresrv_row resv{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (ARead(handle, DBI_EQUAL, k, 1, 0, &resv, sizeof resv) < 0) continue;
        stque_row layer{};
        int seen = c.uninspected_seen ? 1 : 0;
        // The expiry of the layer is judged here, so that a look ahead and
        // the issue after it ask the clerk once.
        const int ok = fifo_resv_layer_check(resv, c.s.queue_order, layer, &seen, project.c_str(),
                                             c.first_pass ? 1 : 0, c.letter, 0, c.today);
        c.uninspected_seen = seen != 0;
        if (!ok) continue;
        if (is_expired(c, layer) && !reserved_expired_accepted(c, layer)) {
            dbi_unlock(c.s.queue_order, 0);
            continue;
        }
        stque_ext ext{};
        stque_attr_fill(layer, ext);
        const int st = c.dry ? 0 : alloc_read_locked(handle, 1, key.c_str(), &resv, sizeof resv, "res_rec_locked", key);
        if (st == MISSING) continue;
        if (st < 0) {
            c.failed = true;
            break;
        }
        double take = pellround(std::min(c.missing(), double{resv.res_qty}), c.dp);
        if (!(take > 0)) continue;
        issue_from_layer(c, layer, ext, take);
        if (c.failed) break;
        if (!(take > 0) || c.dry) continue;
        c.reserved_issued = pellround(c.reserved_issued + take, c.dp);
        used = true;
        project_cost_add(c, layer);
        // The handle's current row must be the reservation for the reduction.
        if (alloc_read_locked(handle, 1, key.c_str(), &resv, sizeof resv, "res_rec_locked", key) < 0 ||
            !fifo_resv_reduce(resv, layer, project.c_str(), other_project.c_str(), k, handle, take, c.letter, c.dp,
                              stolen ? 1 : 0)) {
            c.failed = true;
            break;
        }
        layer.free_quantity = pellround(layer.free_quantity, c.dp);
        if (!layer_rewrite(c, layer)) break;
        ou_layer_feed(layer, take);
    }
    if (used && !c.failed) fifo_project_resv_take(project.c_str(), c.stock);
}

// What the clerk answered in the steal dialogue of a look ahead: the
// projects whose stock he took over, in turn, each with his answer whether
// its uninspected stock is taken too (-1 not asked), and whether he then
// said no more.
struct steal_plan {
    struct taken {
        std::string owner;
        int uninspected = -1;
    };
    std::vector<taken> owners;
    bool declined = false;
    bool made = false;  // a look ahead made the plan
};

// Takes the stock owner reserves for the issue, then (the clerk willing,
// where the walk met uninspected stock) its uninspected stock: asked, or
// as answered where uninspected is 0 or 1. The answer given (-1 not
// asked).
int steal_from(queue_call& c, const std::string& owner, int uninspected) {
    const bool first = c.first_pass;
    const bool seen = c.uninspected_seen;
    c.first_pass = true;
    c.uninspected_seen = false;
    reserved_walk(c, owner, c.own_project, true);
    int answer = -1;
    if (!c.failed && c.short_of_qty()) {
        answer = uninspected >= 0 ? (uninspected == 1 && c.uninspected_seen ? 1 : 0)
                                  : (uninspected_accepted(c) ? 1 : 0);
        if (uninspected < 0 && !c.uninspected_seen) answer = -1;
        if (answer == 1) {
            c.first_pass = false;
            reserved_walk(c, owner, c.own_project, true);
        }
    }
    c.first_pass = first;
    c.uninspected_seen = seen;
    return answer;
}

// While the issue is short: the clerk may take stock reserved for another
// project ("ask_to_steal" with the shortfall at two decimals). A look
// ahead (c.dry) asks and keeps the answers in plan; the issue itself then
// takes what the plan holds without asking again, and asks only where it
// is still short after the projects the clerk chose (stock moved since).
void steal_dialogue(queue_call& c, steal_plan& plan) {
    if (st_settings().run_mode >= 2) return;
    if (!c.dry && plan.made) {
        for (const steal_plan::taken& t : plan.owners) {
            if (!c.short_of_qty() || c.failed) return;
            steal_from(c, t.owner, t.uninspected);
        }
        if (plan.declined) return;
    }
    while (c.short_of_qty() && !c.failed) {
        char shortfall[32];
        std::snprintf(shortfall, sizeof shortfall, "%10.2f", c.asked - c.issued);
        const int kept = errcode;
        allowkey({1, 9, 0});
        const int key = poplist({fmsg("ask_to_steal", std::string(shortfall))});
        allowkey({0});
        errcode = kept;
        if (key != 9) {
            if (c.dry) plan.declined = true;
            break;
        }
        char chosen[FIFO_RESV_PROJECT_SIZE] = {};
        if (!fifo_steal_reservation(chosen, c.stock, c.dp)) continue;
        const std::string owner = issue_pad(chosen, 20);
        const int answer = steal_from(c, owner, -1);
        if (c.dry) plan.owners.push_back({owner, answer});
    }
    if (c.dry) plan.made = true;
}

}  // namespace

double fifo_issue_queue(char movement, const char* mode, int stock_handle, stock_row& stock, double qty,
                        const char* date, const char* account, const char* document, const char* move_code,
                        const char* description, const char* second_ref, const char* batch_text,
                        const char* full_reference, const char* move_time, int* failure, const char* project,
                        stock_movement& move) {
    issue_state& s = stock_issue_state();
    if (!issue_tables_open(s)) {
        s.failed = true;
        return 0;
    }
    dbi_transaction transaction;
    fifo_issue_args a;
    a.letter = movement;
    a.mode = mode ? mode : "st";
    a.stock_handle = stock_handle;
    a.stock = &stock;
    a.date = date;
    a.account = account;
    a.document = document;
    a.move_code = move_code;
    a.description = description;
    a.second_ref = second_ref;
    a.batch_text = batch_text;
    a.full_reference = full_reference;
    a.move_time = move_time;
    a.failure = failure;
    a.project = project;
    a.move = &move;
    queue_call c(s, movement, stock);
    call_setup(c, a);
    c.asked = pellround(qty, c.dp);
    move.value = move.labour = move.overhead = move.outwork = 0;
    auto fail = [&] {
        s.failed = true;
        return 0.0;
    };

    bin_issue_state& bins = bin_issue();
    bins.switch_on = using_da0771() != 0;
    bins.active = false;
    bin_issue_scope bin_list(bins);
    if (s.bin_issue) {
        char bin[11] = {};
        double chosen = 0;
        const int kept = errcode;
        const int attr = FileOpen(QUEUE_ATTR_FILE, 1);
        errcode = kept;
        if (!bin_select(movement, 0, "", "", s.batch_filter.c_str(), s.alloc_ref.c_str(), s.allocations,
                        s.queue_order, attr, -1, stock, c.asked, c.dp, &bins.list, s.choose_bins ? 1 : 0, bin,
                        &chosen))
            return 0;
        bins.active = true;
        bins.current_bin = std::string(rtrim(bin));
        bins.current_qty = chosen;
    }

    const bool reservations = using_pr_da0558() && !rtrim(c.own_project).empty() &&
                              fifo_resv_check(c.own_project.c_str());
    // The clerk's questions (an expired allocated layer, the uninspected
    // stock after a short first pass) are asked on a look ahead of the
    // first pass, before anything is written, so that no answer is waited
    // for with the issue's writes held. A walk of reserved stock or of
    // chosen bins is not looked ahead: there the questions stay where the
    // walk meets them.
    std::map<std::string, bool> expired_answers;
    c.expired_answers = &expired_answers;
    int uninspected_answer = -1;  // -1 not asked ahead, else 1 taken, 0 refused
    const stock_settings& ss = st_settings();
    const bool may_ask = ss.run_mode < 2 && ((ss.inspect == 'W' && !letter_in(movement, "KTXNB")) ||
                                             (c.s.expiry && !c.s.alloc_ref.empty()));
    if (may_ask && !reservations && !bins.active) {
        queue_call ahead(s, movement, stock);
        call_setup(ahead, a);
        ahead.asked = c.asked;
        ahead.dry = true;
        ahead.expired_answers = &expired_answers;
        allocated_pass(ahead);
        if (!ahead.failed) free_pass(ahead);
        uninspected_answer = !ahead.failed && ahead.short_of_qty() && uninspected_accepted(ahead) ? 1 : 0;
    }
    // The taking over of another project's stock is asked on a look ahead
    // of the whole issue (its own reservations, the free stock, then the
    // projects the clerk chooses), before anything is written: the
    // shortfall he is shown is what the issue will lack, and no other
    // clerk's writes wait while he chooses.
    const bool steals = using_pr_da0558() && !rtrim(c.own_project).empty() && ss.run_mode < 2;
    steal_plan plan;
    if (steals && reservations && !bins.active) {
        queue_call ahead(s, movement, stock);
        call_setup(ahead, a);
        ahead.asked = c.asked;
        ahead.dry = true;
        ahead.expired_answers = &expired_answers;
        for (;;) {
            allocated_pass(ahead);
            if (!ahead.failed && ahead.short_of_qty()) reserved_walk(ahead, ahead.own_project, "", false);
            if (!ahead.failed) free_pass(ahead);
            if (ahead.failed || !ahead.first_pass || !ahead.short_of_qty()) break;
            const bool taken = uninspected_accepted(ahead);
            if (uninspected_answer < 0 && ahead.uninspected_seen) uninspected_answer = taken ? 1 : 0;
            if (!taken) break;
            ahead.first_pass = false;
        }
        if (!ahead.failed) steal_dialogue(ahead, plan);
        // The look ahead's reads of reserved layers hold nothing while the
        // issue runs.
        dbi_unlock(s.queue_order, 0);
    }
    for (;;) {
        allocated_pass(c);
        if (!c.failed && reservations && c.short_of_qty()) reserved_walk(c, c.own_project, "", false);
        if (!c.failed) free_pass(c);
        if (c.failed || !c.first_pass || !c.short_of_qty()) break;
        const bool taken = uninspected_answer < 0 ? uninspected_accepted(c) : uninspected_answer == 1 && c.uninspected_seen;
        if (!taken) break;
        c.first_pass = false;
    }
    if (!c.failed && using_pr_da0558() && !rtrim(c.own_project).empty()) steal_dialogue(c, plan);
    if (c.failed) return fail();

    fifo_issue_totals_out(move);
    if (c.issued > 0) {
        if (fifo_issue_stock_update(movement, stock_handle, stock, date, -c.issued, c.mode, failure,
                                    c.uninspected_issued, project, c.reserved_issued, move) < 0)
            return fail();
    } else {
        issue_stock_reread(stock_handle, c.stock_key, stock, c.mode, failure);
    }
    if (using_da0651() && failure && *failure) return 0;
    if (transaction.commit() < 0) return fail();
    if (!using_da0651() && st_settings().run_mode < 2 && s.warn_reduced && c.short_of_qty())
        issue_reduced_tell(c.stock_key, c.issued, c.asked, c.dp);
    return c.issued;
}

double fifo_issue_layer_take(const fifo_issue_args& a, stque_row& layer, double take) {
    issue_state& s = stock_issue_state();
    if (!a.stock || !a.move || !issue_tables_open(s)) return -1;
    queue_call c(s, a.letter, *a.stock);
    call_setup(c, a);
    stque_ext ext{};
    stque_attr_fill(layer, ext);
    take = pellround(take, c.dp);
    if (!(take > 0)) return 0;
    issue_from_layer(c, layer, ext, take);
    if (c.failed) {
        s.failed = true;
        return -1;
    }
    return take > 0 ? take : 0;
}

void fifo_issue_totals_out(stock_movement& move) {
    const issue_state& s = stock_issue_state();
    const int vdp = st_settings().value_dp;
    move.value = pellround(s.totals[0], vdp);
    move.labour = pellround(s.totals[1], vdp);
    move.overhead = pellround(s.totals[2], vdp);
    move.outwork = pellround(s.totals[3], vdp);
}
