// The serials and batches of an ASCII despatch file made the allocation of
// the lines they are despatched from (see despatch_file_allocation.h).
#include "sales/despatch/despatch_file_allocation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation/allocation_plan.h"
#include "common/stock/allocation/queue_attributes.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch_internal.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int QUEUE_KEY = 28;    // stock key (22) and sequence (6)
constexpr int SEQUENCE = 6;
constexpr int SERIAL = 20;
constexpr int BATCH = 10;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text(const char (&field)[N]) {
    return text(field, N);
}

std::string line_no_of(const opdet_row& line) { return std::string(line.line_key + 10, 4); }

bool tracked_by_serial(const stock_row& stock) { return stock.traceability[0] == 'S'; }
bool tracked(const stock_row& stock) {
    const char t = stock.traceability[0];
    return t != 'N' && t != ' ' && t != '\0';
}
bool held_in_use() { return using_da0812() && using_da0545(); }

int digit_or(const char* field, int fallback) {
    return field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : fallback;
}
int stqtydec() { return std::atoi(syskey_get("STQTYDEC", "")); }

// The stock key of the line: warehouse (2) and product (20).
std::string stock_key_of(const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    return std::string(key, 22);
}

// Walks the layers of the line's stock key in key order (unlocked reads):
// visit answers false to stop. False when the queue is not open.
template <class Visit>
bool each_layer(const opdet_row& line, Visit visit) {
    const int queue = alloc_queue_table();
    if (queue < 0) return false;
    const std::string stock_key = stock_key_of(line);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", stock_key.c_str());
    stque_row q{};
    int status = dbi_read(queue, DBI_EQUAL, key, 1, 0, &q, sizeof q);
    for (; status >= 0 || status == MISSING; status = dbi_read(queue, DBI_NEXT, nullptr, 1, 0, &q, sizeof q)) {
        if (status == MISSING) continue;
        if (std::string(q.stock_key, 22) != stock_key) break;
        if (!visit(q)) break;
    }
    return true;
}

// The order reference of the line's allocation rows: "S" and the line key.
std::string order_ref_of(const opdet_row& line) {
    char ref[ALLOC_REF_LENGTH + 1];
    std::snprintf(ref, sizeof ref, "S%-14.14s", line.line_key);
    return ref;
}

std::string layer_sequence(const stque_row& q) { return std::string(q.sequence, SEQUENCE); }
std::string padded(const std::string& s, size_t width) {
    std::string out = s.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// The text of the stock record for a message: its warehouse and product.
std::string stock_record_text(const opdet_row& line) {
    return fmsg("stock_record", text(line.warehouse), text(line.product));
}

// Where a message goes: on the line itself, or on the bundle header when
// the line is one of its components (with the stock record as second text).
struct teller {
    ascii_despatch_state& st;
    const opdet_row& line;
    const opdet_row* bundle;
    void say(const char* key, const std::string& argument = "") const {
        if (bundle) {
            const std::string b_key = std::string(key) + "B";
            opdent_log_message(st, ASCII_LOG_LINE, bundle, fmsg(b_key, argument), stock_record_text(line));
        } else {
            opdent_log_message(st, ASCII_LOG_LINE, &line, fmsg(key, argument));
        }
    }
    void plain(const std::string& message) const {
        opdent_log_message(st, ASCII_LOG_LINE, bundle ? bundle : &line, message);
    }
};

// The line's rows of stalloc.m with their layers.
struct allocated_layer {
    stque_row layer;
    double qty;
};
std::vector<allocated_layer> allocations_of(const opdet_row& line) {
    std::vector<allocated_layer> out;
    const int rows = alloc_rows_table();
    const int queue = alloc_queue_table();
    if (rows < 0 || queue < 0) return out;
    const std::string ref = order_ref_of(line);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", ref.c_str());
    stalloc_row a{};
    int status = dbi_read(rows, DBI_EQUAL, key, 2, 0, &a, sizeof a);
    for (; status >= 0 || status == MISSING; status = dbi_read(rows, DBI_NEXT, nullptr, 2, 0, &a, sizeof a)) {
        if (status == MISSING) continue;
        if (std::string(a.order_ref, ALLOC_REF_LENGTH) != ref) break;
        char qk[RECORD_KEY_MAX + 1] = {};
        std::memcpy(qk, a.queue_key, QUEUE_KEY);
        stque_row q{};
        if (dbi_read(queue, DBI_EQUAL, qk, 1, 0, &q, sizeof q) < 0) continue;
        out.push_back({q, a.alloc_qty});
    }
    return out;
}

// ---------------------------------------------------------------- serials

struct serial_entry {
    std::string serial;    // 20
    std::string sequence;  // 6
    double after = 0;
    double before = 0;
    bool write_serial = false;
};

serial_entry* find_serial(std::vector<serial_entry>& list, const std::string& serial) {
    for (serial_entry& e : list)
        if (e.serial == serial) return &e;
    return nullptr;
}
bool sequence_listed(const std::vector<serial_entry>& list, const std::string& sequence) {
    for (const serial_entry& e : list)
        if (e.sequence == sequence) return true;
    return false;
}

// What the free-serial search met besides a free record.
struct serial_search {
    bool found = false;       // a free record taken
    bool exists = false;      // a record of the serial in the warehouse
    bool held = false;        // a held one passed over
    bool uninspected = false; // an uninspected one passed over (STINSPECT FORBIDDEN)
    stque_row layer{};
};

// The layers of the line's product that carry the serial, in its
// warehouse: the first with a free quantity of at least 1 that the rules
// let go.
serial_search opdent_find_free_serial(const std::string& serial, const opdet_row& line) {
    serial_search s;
    const int queue = alloc_queue_table();
    if (queue < 0) return s;
    const std::string product = padded(text(line.product), 20);
    const std::string warehouse = padded(text(line.warehouse), 2);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s%s", product.c_str(), padded(serial, SERIAL).c_str());
    const std::string want(key);
    stque_row q{};
    int status = dbi_read(queue, DBI_EQUAL, key, 2, 0, &q, sizeof q);
    for (; status >= 0 || status == MISSING; status = dbi_read(queue, DBI_NEXT, nullptr, 2, 0, &q, sizeof q)) {
        if (status == MISSING) continue;
        if (std::string(q.product, 20) + padded(text(q.serial_number), SERIAL) != want) break;
        if (std::string(q.stock_key, 2) != warehouse) continue;
        s.exists = true;
        if (held_in_use() && queue_attr_held(q)[0] == 'y') {
            s.held = true;
            continue;
        }
        if (q.passed[0] == 'N' && st_settings().inspect == 'F') {
            s.uninspected = true;
            continue;
        }
        if (q.free_quantity >= 1) {
            s.found = true;
            s.layer = q;
            return s;
        }
    }
    return s;
}

// A layer of the line's stock key with a free quantity of at least 1 whose
// sequence is not in the list; false when none is left.
bool opdent_find_free_queue_record(const opdet_row& line, const std::vector<serial_entry>& list, stque_row& out) {
    bool found = false;
    each_layer(line, [&](const stque_row& q) {
        if (q.free_quantity < 1 || sequence_listed(list, layer_sequence(q))) return true;
        if (held_in_use() && queue_attr_held(q)[0] == 'y') return true;
        if (q.passed[0] == 'N' && st_settings().inspect == 'F') return true;
        out = q;
        found = true;
        return false;
    });
    return found;
}

// OPALLOCSER "OUT": serials of the file that no layer carries take, first,
// an allocated layer the file does not name, then a free layer. False
// when a serial is left without a layer.
bool opdent_assign_unlisted_serials(const teller& tell, const opdet_row& line, std::vector<serial_entry>& list,
                                    const std::vector<std::string>& unlisted) {
    std::vector<std::string> left;
    for (const std::string& serial : unlisted) {
        bool placed = false;
        for (serial_entry& e : list) {
            if (e.after == 0 && e.before > 0 && !e.write_serial) {
                e.serial = serial;
                e.after = 1;
                e.write_serial = true;
                placed = true;
                break;
            }
        }
        if (!placed) left.push_back(serial);
    }
    for (const std::string& serial : left) {
        stque_row q{};
        if (!opdent_find_free_queue_record(line, list, q)) {
            tell.say("not_enough_serials");
            return false;
        }
        list.push_back({serial, layer_sequence(q), 1, 0, true});
    }
    return true;
}

// The log of a lock wait given up inside the apply step.
row_lock_policy run_policy(const std::string& message) {
    row_lock_policy policy;
    policy.give_up = [message] { runlog_write(message); };
    return policy;
}

// Applies the changes of one line in one transaction. False when any
// change failed: nothing of the line's changes is kept.
struct change {
    double after, before;
    std::string sequence;
    std::string serial;        // the layer's serial, for messages
    bool write_serial = false; // the serial becomes the layer's
};
bool apply_changes(const teller& tell, const std::vector<change>& changes, const stock_row& stock,
                   const opdet_row& line, bool serials) {
    if (changes.empty()) return true;
    dbi_transaction tx;
    // Releases first, so that a layer given back by the line may be taken
    // again by it in the same change.
    for (int pass = 0; pass < 2; ++pass) {
        for (const change& c : changes) {
            const bool release = c.after - c.before < 0;
            if ((pass == 0) != release) continue;
            const int done = opdent_update_allocation(c.after, c.before, c.sequence.c_str(),
                                                      c.write_serial ? c.serial.c_str() : nullptr, stock, line);
            if (done < 0) {
                tx.abort();
                if (errcode == LOCKED) tell.plain(fmsg("queue_locked", stock_key_of(line) + c.sequence));
                else if (errcode >= 0 && serials) tell.say("serial_not_available", std::string(rtrim(c.serial)));
                else if (errcode >= 0) tell.plain(fmsg("cant_allocate", stock_record_text(line)));
                else tell.plain(fmsg("alloc_write_failed", errcode));
                if (const int q = alloc_queue_lock_table(); q >= 0) dbi_unlock(q, 0);
                if (const int a = alloc_rows_table(); a >= 0) dbi_unlock(a, 0);
                return false;
            }
        }
    }
    const int status = tx.commit();
    if (const int q = alloc_queue_lock_table(); q >= 0) dbi_unlock(q, 0);
    if (const int a = alloc_rows_table(); a >= 0) dbi_unlock(a, 0);
    if (status < 0) {
        tell.plain(fmsg("alloc_write_failed", status));
        return false;
    }
    return true;
}

// The sum of the line's allocation rows; a row of another stock key is
// logged ("bad_batch") and makes the sum 0, so that the line is topped
// up from its own stock record only.
double allocated_rows_sum(const teller& tell, const opdet_row& line, int dp) {
    const int rows = alloc_rows_table();
    if (rows < 0) return 0;
    const std::string ref = order_ref_of(line);
    const std::string stock_key = stock_key_of(line);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", ref.c_str());
    stalloc_row a{};
    double sum = 0;
    bool foreign = false;
    int status = dbi_read(rows, DBI_EQUAL, key, 2, 0, &a, sizeof a);
    for (; status >= 0 || status == MISSING; status = dbi_read(rows, DBI_NEXT, nullptr, 2, 0, &a, sizeof a)) {
        if (status == MISSING) continue;
        if (std::string(a.order_ref, ALLOC_REF_LENGTH) != ref) break;
        if (std::string(a.queue_key, 22) != stock_key) {
            tell.plain(fmsg("bad_batch", std::string(a.queue_key, ALLOC_KEY_LENGTH), stock_key));
            foreign = true;
        }
        sum = pellround(sum + a.alloc_qty, dp);
    }
    return foreign ? 0 : sum;
}

// Every layer of the stock key is held stock.
bool all_layers_held(const opdet_row& line) {
    bool any = false, all = true;
    each_layer(line, [&](const stque_row& q) {
        any = true;
        all = queue_attr_held(q)[0] == 'y';
        return all;
    });
    return any && all;
}

}  // namespace

// Where DA0812 is installed a line may leave above its quantity to
// despatch (OPALLCONF): its allocation is topped up to what leaves, from
// the product's free stock, and the line and its stock record are raised
// by the excess, so that the issue that follows takes allocated stock and
// lowers the record's allocated quantity by no more than was raised.
// matched is the file's serial count or batch total (-1 for a line the
// file names neither for). The top-up runs in one transaction: when the
// free stock does not cover the quantity nothing of it is kept and the
// line is refused.
bool opdent_over_despatch(ascii_despatch_state& st, int stock_handle, int line_handle, opdet_row& line,
                          const opdet_row* bundle, char despatch_code, double qty, double matched,
                          stock_row* caller_stock) {
    if (!using_da0812()) return true;
    const teller tell{st, line, bundle};
    stock_row stock{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", stock_key_of(line).c_str());
    const std::string stock_key(key);
    dbi_transaction tx;
    row_lock_policy policy = run_policy(fmsg("stock_locked", text(line.warehouse), text(line.product)));
    const int status = wait_for_row_lock(
        [&] { return ARead(stock_handle, DBI_EQUAL, key, 1, 1, &stock, sizeof stock); }, policy);
    if (status < 0) {
        tx.abort();
        if (status != LOCKED) tell.plain(fmsg("cant_allocate", stock_record_text(line)));
        return false;
    }
    const int dp = tracked_by_serial(stock) ? 0 : digit_or(stock.number_of_dp, stqtydec());
    qty = pellround(qty, dp);
    auto release = [&] { dbi_unlock(stock_handle, 0); };
    if (pellround(matched, dp) != qty) {
        const double sum = allocated_rows_sum(tell, line, dp);
        if (sum < qty) {
            const std::string ref = order_ref_of(line);
            char project[ALLOC_PROJECT_SIZE] = {};
            std::snprintf(project, sizeof project, "%s", oi_detpr_text(std::string(line.line_key, 14).c_str()));
            const double got = fifo_auto_allocate(ref.c_str(), "op", stock, 0, pellround(qty - sum, dp), "", "", -1,
                                                  -1, project);
            if (pellround(sum + got, dp) < qty) {
                tx.abort();
                release();
                if (using_da0545() && all_layers_held(line)) tell.plain(fmsg("batches_held", stock_key));
                else tell.plain(fmsg("cant_allocate", stock_record_text(line)));
                return false;
            }
        }
    }
    const double e = pellround(qty - line.allocated_qty, dp);
    if (e > 0 || (using_da0683() && despatch_code == 'D')) {
        line.allocated_qty = qty;
        line.sell_allocated_qty = unit_qty_unapply(qty, digit_or(line.sell_qty_decs, stqtydec()), line.unit_factor,
                                                   line.unit_operator);
        line.line_state[0] = ' ';
        // A bundle component is despatched from its stored row, read again
        // after this: the raised quantity goes to the row with the top-up.
        if (bundle && line_handle >= 0) {
            opdet_row held{};
            opdet_x held_x{};
            const std::string order = text(line.line_key, 10);
            int w = opdet_read(line_handle, order.c_str(), opdet_line_number(line), 1, held, held_x);
            if (w >= 0) {
                held.allocated_qty = line.allocated_qty;
                held.sell_allocated_qty = line.sell_allocated_qty;
                held.line_state[0] = line.line_state[0];
                w = opdet_rewrite(line_handle, held, held_x);
            }
            if (w < 0) {
                const int failed = errcode;
                tx.abort();
                release();
                tell.plain(fmsg("alloc_write_failed", failed));
                return false;
            }
        }
        if (e != 0) {
            stock.allocated_qty = pellround(stock.allocated_qty + e, dp);
            if (dbi_rewrt(stock_handle, &stock, sizeof stock, 0) < 0) {
                const int failed = errcode;
                tx.abort();
                release();
                tell.plain(fmsg("alloc_write_failed", failed));
                return false;
            }
        }
    }
    const int committed = tx.commit();
    release();
    if (committed < 0) {
        tell.plain(fmsg("alloc_write_failed", committed));
        return false;
    }
    if (caller_stock) *caller_stock = stock;
    if (e > 0) {
        char excess[32];
        std::snprintf(excess, sizeof excess, "%10.5f", e);
        tell.plain(fmsg("been_over_despatched", stock_record_text(line), excess));
    }
    return true;
}

namespace {

// The serials of the line in the file.
std::vector<std::string> file_serials(ascii_despatch_state& st, const opdet_row& line) {
    std::vector<std::string> out;
    const std::string no = line_no_of(line);
    ascii_serial_entry e{};
    for (int f = ll_read0(&st.serials, 'F', &e); f; f = ll_read0(&st.serials, 'N', &e))
        if (std::string(e.line_no, 4) == no) out.push_back(padded(text(e.serial), SERIAL));
    return out;
}

struct batch_file_entry {
    std::string batch;  // 10
    double qty;
};
std::vector<batch_file_entry> file_batches(ascii_despatch_state& st, const opdet_row& line) {
    std::vector<batch_file_entry> out;
    const std::string no = line_no_of(line);
    ascii_batch_entry e{};
    for (int f = ll_read0(&st.batches, 'F', &e); f; f = ll_read0(&st.batches, 'N', &e))
        if (std::string(e.line_no, 4) == no) out.push_back({padded(text(e.batch), BATCH), e.qty});
    return out;
}

// The despatched quantity of a bundle component: its detail's stock
// quantity, 0 when the file has none.
double component_qty(ascii_despatch_state& st, const opdet_row& comp) {
    char key[5];
    std::memcpy(key, comp.line_key + 10, 4);
    key[4] = '\0';
    ascii_detail_entry d{};
    return ll_read(&st.details, 'D', 0, key, &d) ? d.stock_qty : 0;
}

bool read_stock_of(const opdet_row& line, stock_row& stock) {
    char key[RECORD_KEY_MAX + 1] = {};
    char k[STOCK_KEY_LENGTH + 1];
    stock_key(k, field_text(line.warehouse), field_text(line.product));
    std::snprintf(key, sizeof key, "%s", k);
    return FileRead(STOCK_FILE, 1, 'D', 1, key, 0, &stock, 0) != 0;
}

}  // namespace

// ---------------------------------------------------------------- one change

int opdent_update_allocation(double after, double before, const char* sequence, const char* serial,
                             const stock_row& stock, const opdet_row& line) {
    const int dp = tracked_by_serial(stock) ? 0 : digit_or(stock.number_of_dp, stqtydec());
    const double d = pellround(after - before, dp);
    const int queue = alloc_queue_lock_table();
    const int rows = alloc_rows_table();
    if (queue < 0 || rows < 0) {
        errcode = DBI_ERROR;
        return -1;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s%-6.6s", stock_key_of(line).c_str(), sequence);
    const std::string queue_key(key);
    stque_row q{};
    const int status = wait_for_row_lock(queue, DBI_EQUAL, key, 1, &q, sizeof q,
                                         run_policy(fmsg("queue_locked", queue_key)));
    if (status == MISSING) {
        errcode = 0;
        return 0;
    }
    if (status < 0) return -1;
    // What another run took since the match must still be free here.
    if (d > 0 && pellround(q.free_quantity - d, dp) < 0) {
        errcode = 0;
        return -1;
    }
    q.free_quantity = pellround(q.free_quantity - d, dp);
    if (serial) {
        char second[41];
        std::snprintf(second, sizeof second, "%-20.20s%-20.20s", text(line.product).c_str(), serial);
        std::memcpy(q.product, second, 20);
        std::memset(q.serial_number, 0, sizeof q.serial_number);
        std::memcpy(q.serial_number, second + 20, SERIAL);
        // A serial is a text of the key: no trailing blanks.
        const std::string trimmed = text(q.serial_number);
        std::memset(q.serial_number, 0, sizeof q.serial_number);
        std::memcpy(q.serial_number, trimmed.data(), trimmed.size());
    }
    if (dbi_rewrt(queue, &q, sizeof q, 0) < 0) {
        errcode = DBI_ERROR;
        return -1;
    }
    if (d == 0) return 1;
    char akey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(akey, sizeof akey, "%-28.28s%c%-14.14s", queue_key.c_str(), 'S', line.line_key);
    stalloc_row a{};
    const int found = wait_for_row_lock(rows, DBI_EQUAL, akey, 1, &a, sizeof a,
                                        run_policy(fmsg("alloc_locked", std::string(akey))));
    if (found >= 0) {
        a.alloc_qty = pellround(a.alloc_qty + d, dp);
        const int w = a.alloc_qty == 0 ? dbi_erase(rows, 0) : dbi_rewrt(rows, &a, sizeof a, 0);
        if (w < 0) {
            errcode = DBI_ERROR;
            return -1;
        }
        return 1;
    }
    if (found != MISSING) return -1;
    a = stalloc_row{};
    std::memcpy(a.queue_key, akey, QUEUE_KEY);
    std::memcpy(a.order_ref, akey + QUEUE_KEY, ALLOC_REF_LENGTH);
    a.alloc_qty = d;
    if (dbi_write(rows, &a, sizeof a, 0) < 0) {
        errcode = DBI_ERROR;
        return -1;
    }
    return 1;
}

// ---------------------------------------------------------------- serials

bool opdent_match_serials(opdent_state& r, const stock_row& stock, opdet_row& line, const opdet_row* bundle,
                          char despatch_code, double qty) {
    ascii_despatch_state& st = *r.ascii;
    const teller tell{st, line, bundle};
    const std::vector<std::string> serials = file_serials(st, line);
    const double n = static_cast<double>(serials.size());
    if (!using_da0812()) {
        if (std::fabs(n - qty) > 1e-9) {
            tell.say("serials_dont_match");
            return false;
        }
    } else if (bundle && std::fabs(qty - bundle->ordered_qty) > 1e-9) {
        tell.say("serials_dont_match");
        return false;
    }
    std::vector<serial_entry> list;
    for (const allocated_layer& a : allocations_of(line))
        list.push_back({padded(text(a.layer.serial_number), SERIAL), layer_sequence(a.layer), 0, 1, false});
    const bool out_mode = text(syskey_get("OPALLOCSER", ""), 32) == "OUT";
    std::vector<std::string> unlisted;
    for (const std::string& serial : serials) {
        if (serial_entry* e = find_serial(list, serial)) {
            e->after = 1;
            continue;
        }
        const serial_search s = opdent_find_free_serial(serial, line);
        if (s.found) {
            list.push_back({serial, layer_sequence(s.layer), 1, 0, false});
            continue;
        }
        if (!s.exists && out_mode) {
            unlisted.push_back(serial);
            continue;
        }
        const std::string shown = text(serial.c_str(), serial.size());
        if (s.uninspected) {
            tell.plain(fmsg("batch_uninspected", shown));
            tell.plain(fmsg("cant_allocate", stock_record_text(line)));
        } else if (bundle) {
            tell.say("serial_not_avail", shown);
        } else if (held_in_use() && s.held) {
            tell.plain(fmsg("batches_held", stock_key_of(line)));
        } else {
            tell.say("serial_not_available", shown);
        }
        return false;
    }
    if (!unlisted.empty() && !opdent_assign_unlisted_serials(tell, line, list, unlisted)) return false;
    std::vector<change> changes;
    for (const serial_entry& e : list)
        if (e.after != e.before || e.write_serial)
            changes.push_back({e.after, e.before, e.sequence, e.serial, e.write_serial});
    return apply_changes(tell, changes, stock, line, true) &&
           opdent_over_despatch(st, r.t.stock, r.t.line, line, bundle, despatch_code, qty, n, nullptr);
}

// ---------------------------------------------------------------- batches

namespace {

struct batch_entry {
    std::string batch;     // 10
    std::string sequence;  // 6
    double after = 0;
    double before = 0;
};

// One batch of the file: kept from the line's own layers of the batch up
// to what they hold, the rest taken from free layers of the batch. False
// after the line's message.
bool opdent_allocate_batch(const teller& tell, const batch_file_entry& b, const opdet_row& line,
                           std::vector<batch_entry>& list, int dp) {
    double rest = pellround(b.qty, dp);
    for (batch_entry& e : list) {
        if (rest <= 0) break;
        if (e.batch != b.batch) continue;
        const double keep = std::min(e.before - e.after, rest);
        if (keep <= 0) continue;
        e.after = pellround(e.after + keep, dp);
        rest = pellround(rest - keep, dp);
    }
    bool held = false;
    if (rest > 0) {
        each_layer(line, [&](const stque_row& q) {
            if (held_in_use() && queue_attr_held(q)[0] == 'y') {
                held = true;
                return true;
            }
            if (padded(text(q.batch_number), BATCH) != b.batch || q.free_quantity <= 0) return true;
            // What this line already plans to take of the layer is not free.
            batch_entry* entry = nullptr;
            for (batch_entry& e : list)
                if (e.batch == b.batch && e.sequence == layer_sequence(q)) entry = &e;
            const double planned = entry ? std::max(0.0, entry->after - entry->before) : 0;
            const double free = pellround(q.free_quantity - planned, dp);
            if (free <= 0) return true;
            const double take = std::min(rest, free);
            if (entry) entry->after = pellround(entry->after + take, dp);
            else list.push_back({b.batch, layer_sequence(q), take, 0});
            rest = pellround(rest - take, dp);
            return rest > 0;
        });
    }
    if (rest > 0) {
        const std::string shown = text(b.batch.c_str(), b.batch.size());
        if (tell.bundle) tell.say("not_enough_batch", shown);
        else if (held) tell.plain(fmsg("batches_held", stock_key_of(line)));
        else tell.say("not_enough_batch", shown);
        return false;
    }
    return true;
}

}  // namespace

bool opdent_match_batches(opdent_state& r, const stock_row& stock, opdet_row& line, const opdet_row* bundle,
                          char despatch_code, double qty) {
    ascii_despatch_state& st = *r.ascii;
    const teller tell{st, line, bundle};
    const int dp = digit_or(line.stock_qty_decs, stqtydec());
    const std::vector<batch_file_entry> batches = file_batches(st, line);
    double total = 0;
    for (const batch_file_entry& b : batches) total += b.qty;
    total = pellround(total, dp);
    const double q = pellround(qty, dp);
    if (!using_da0812()) {
        if (total != q) {
            if (bundle) opdent_log_message(st, ASCII_LOG_LINE, bundle, fmsg("batch_quantities_B"),
                                           stock_record_text(line));
            else tell.say("batch_quantities_not");
            return false;
        }
    } else if (bundle && q > bundle->ordered_qty + 1e-9) {
        opdent_log_message(st, ASCII_LOG_LINE, bundle, fmsg("cannot_over_desp"), stock_record_text(line));
        return false;
    }
    if (total != q) return opdent_over_despatch(st, r.t.stock, r.t.line, line, bundle, despatch_code, qty, total, nullptr);
    std::vector<batch_entry> list;
    for (const allocated_layer& a : allocations_of(line))
        list.push_back({padded(text(a.layer.batch_number), BATCH), layer_sequence(a.layer), 0, a.qty});
    for (const batch_file_entry& b : batches)
        if (!opdent_allocate_batch(tell, b, line, list, dp)) return false;
    std::vector<change> changes;
    for (const batch_entry& e : list)
        if (pellround(e.after - e.before, dp) != 0) changes.push_back({e.after, e.before, e.sequence, "", false});
    return apply_changes(tell, changes, stock, line, false) &&
           opdent_over_despatch(st, r.t.stock, r.t.line, line, bundle, despatch_code, qty, total, nullptr);
}

// ---------------------------------------------------------------- lines and bundles

bool opdent_allocate_bundle(opdent_state& r, const opdet_row& bundle, char despatch_code) {
    ascii_despatch_state& st = *r.ascii;
    const std::string order = text(bundle.line_key, 10);
    opdet_row comp{};
    opdet_x x{};
    for (int n = opdet_line_number(bundle); opdet_next(r.t.line, order.c_str(), n, comp, x);
         n = opdet_line_number(comp)) {
        if (!opdet_in_bundle(comp, bundle)) break;
        if (comp.line_type[0] != 'P') continue;
        stock_row stock{};
        if (!read_stock_of(comp, stock)) {
            opdent_log_message(st, ASCII_LOG_LINE, &bundle,
                               fmsg("stock_missingB", text(comp.warehouse), text(comp.product)));
            return false;
        }
        if (!tracked(stock)) continue;
        const double qty = component_qty(st, comp);
        const bool ok = tracked_by_serial(stock) || comp.serial_indicator[0] == 'S'
                            ? opdent_match_serials(r, stock, comp, &bundle, despatch_code, qty)
                            : opdent_match_batches(r, stock, comp, &bundle, despatch_code, qty);
        if (!ok) return false;
    }
    return true;
}

bool opdent_allocate_from_file(opdent_state& r, stock_row& stock, opdet_row& line, char despatch_code, double qty) {
    const char type = line.line_type[0];
    bool ok;
    if (type == 'B' || type == 'b') ok = opdent_allocate_bundle(r, line, despatch_code);
    else if (tracked_by_serial(stock) || line.serial_indicator[0] == 'S')
        ok = opdent_match_serials(r, stock, line, nullptr, despatch_code, qty);
    else if (!tracked(stock))
        ok = opdent_over_despatch(*r.ascii, r.t.stock, r.t.line, line, nullptr, despatch_code, qty, -1, &stock);
    else ok = opdent_match_batches(r, stock, line, nullptr, despatch_code, qty);
    // The line's cursor back on the line for the despatch that follows.
    opdet_row again{};
    opdet_x x{};
    opdet_read(r.t.line, text(line.line_key, 10).c_str(), opdet_line_number(line), 0, again, x);
    return ok;
}

bool opdent_file_allocate(ascii_despatch_state& st, opdet_row& line, stock_row& stock, double stock_qty) {
    opdent_state& r = opdent_current();
    if (!r.ascii) r.ascii = &st;
    // The order's despatch code only changes the top-up where DA0683 is
    // installed; the ASCII run gives none.
    return opdent_allocate_from_file(r, stock, line, ' ', stock_qty);
}
