// The freeze of a stock-take card: the book quantities and unit costs of
// its lines, from the stock records ("phys_update") or from the layers of
// the stock queue, one line a layer or consolidated by product, bin or lot
// ("batch_gen"), and the refreeze of the lines frozen before
// ("batch_freeze"). Nothing is posted: the stock and the queue are only
// read.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "stock/stock_take/card_print_run.h"

namespace {

// Writes book quantities and costs onto the lines of a card in three ways, all through the shared
// run r, which carries the card header, the open files, the line counters and the failed flag that
// stops the loops. st_take_batch_gen goes through the selected products and leaves frozen lines
// and, when consolidating, marker lines; st_take_batch_freeze later needs those markers to know
// where a product's queue ended. While a consolidated line is being built its cost fields hold
// total values, and consol_weight holds the quantity to divide them by. st_take_phys_update works
// from the stock records alone.
constexpr int QUEUE_FILE = 65;     // stque.m
constexpr int QUEUE_X_FILE = 448;  // stquea.m

std::string_view trimmed(const char* field, size_t width) { return rtrim(field_text(field, width)); }

// A blank or invalid date becomes 0, which counts as earlier than any real day.
long layer_day(const char* text, size_t width) {
    const long d = datchk(trimmed(text, width));
    return d > 0 ? d : 0;
}

// A layer, or a product without a queue, is taken when it holds stock, or
// holds none and was received on or after the card's exclude date.
bool taken_by_rule(const take_print_run& r, double quantity, long received) {
    if (quantity > 0) return true;
    if (quantity < 0) return false;
    // Without an exclude date an empty layer is taken; with one, a layer of unknown date, where
    // received is 0, is left out.
    return r.h.excl_date == 0 || received >= r.h.excl_date;
}

double round_value(const take_print_run& r, double v) { return pellround(v, r.val_dec); }

void standard_costs(const take_print_run& r, sttaked_row& line, const stock_row& s) {
    line.material = round_value(r, s.std_mat_cost);
    line.labour = round_value(r, s.standard_labour);
    line.overhead = round_value(r, s.standard_ohead);
    line.subcontract = round_value(r, s.standard_subcon);
}

void layer_costs(const take_print_run& r, sttaked_row& line, const stque_row& q) {
    line.labour = round_value(r, q.unit_cost_2);
    line.overhead = round_value(r, q.unit_cost_3);
    line.subcontract = round_value(r, q.unit_cost_4);
    line.material = round_value(r, q.unit_cost - q.unit_cost_2 - q.unit_cost_3 - q.unit_cost_4);
}

// The 19 characters are the card number, the kind of line at position 6, its count and, from
// position 13, the queue sequence or what stands in for it.
std::string line_key_of(const sttaked_row& line) { return std::string(field_text(line.line_key, 19)); }

// The layers of one stock key in key order, read with their attribute
// extension when that is in use.
class layer_scan {
public:
    // Sets the position of r.layers ahead of the layers of this stock key. The 22-character key
    // has no sequence and the read need not find anything, so its result is dropped.
    layer_scan(take_print_run& r, std::string_view product) : r_(r) {
        std::snprintf(stock_key_, sizeof stock_key_, "%-2.2s%-20.20s", r.h.warehouse,
                      std::string(product.substr(0, 20)).c_str());
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", stock_key_);
        const errcode_kept kept;
        ARead(r.layers, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    // Moves on from wherever r.layers stands, so no other read on that handle may come between the
    // constructor and the last call. False means that the read gave no layer or that the layer
    // belongs to another stock key, and q may then hold that other layer.
    bool next(stque_row& q, stque_x& x) {
        char key[RECORD_KEY_MAX + 1] = {};
        if (r_.pallets || r_.statuses) {
            FXMarkColumns(QUEUE_FILE, QUEUE_X_FILE);
            if (!FileReadx(QUEUE_FILE, -1, r_.layers, 'N', 1, key, 0, &q, &x, 0, sizeof q, sizeof x)) return false;
        } else {
            x = stque_x{};
            if (ARead(r_.layers, DBI_NEXT, key, 1, 0, &q, sizeof q) < 0) return false;
        }
        return std::memcmp(q.stock_key, stock_key_, 22) == 0;
    }
    const char* stock_key() const { return stock_key_; }

private:
    take_print_run& r_;
    char stock_key_[23] = {};
};

std::string sequence_of(const stque_row& q) { return std::string(field_text(q.sequence, 6)); }

bool serial_product(const stock_row& s) { return s.serial_numbered[0] == 'S'; }

// The marker line of a product: the last queue sequence at the freeze.
void write_marker(take_print_run& r, std::string_view product, std::string_view sequence) {
    sttaked_row m{};
    st_take_line_init(m);
    // The sequence travels in the key itself, from position 13, where freeze_limits picks it up at
    // a refreeze.
    field_set(m.line_key, st_take_line_key(r.h.card_number, ST_TAKE_MARKER, ++r.marker_count, sequence));
    st_take_blank_set(m.product, product);
    take_line_write(r, m, nullptr);
}

// "consolidate": a product that is not traceable gets one line of its
// stock quantity when it has layers.
void freeze_untracked(take_print_run& r, const stock_row& s, std::string_view product) {
    layer_scan scan(r, product);
    stque_row q{};
    stque_x qx{};
    std::string last;
    long latest = 0;
    bool dated = false;
    while (scan.next(q, qx)) {
        last = sequence_of(q);
        const long d = layer_day(q.receipt_date, sizeof q.receipt_date);
        if (d > 0) dated = true;
        if (d > latest) latest = d;
    }
    // The layers supply only the date here; the quantity is that of the stock record. With 0
    // units, layers of days 100 and 130 and an exclude day of 120, the line is taken because the
    // latest day counts. Without a dated layer there is no line.
    if (dated && taken_by_rule(r, s.units, latest)) {
        sttaked_row line{};
        st_take_line_init(line);
        // ST_TAKE_UNTRACKED fills the place of the queue sequence, and refreeze_line tells by it
        // that there is no single layer to read back.
        field_set(line.line_key, st_take_line_key(r.h.card_number, ST_TAKE_FROZEN, ++r.frozen_count, ST_TAKE_UNTRACKED));
        line.line_status[0] = 'N';
        st_take_blank_set(line.product, product);
        st_take_blank_set(line.bin, trimmed(s.standard_bin, sizeof s.standard_bin));
        line.frozen_qty = s.units;
        standard_costs(r, line, s);
        line.expiry = 0;
        take_line_write(r, line, nullptr);
    }
    // The marker is written even when no line was, with an empty sequence when the product has no
    // layers.
    if (take_any_cons(r) && !serial_product(s)) write_marker(r, product, last);
}

// Fixed widths of 20, 10 and 10 characters keep the entries of a product together in the map,
// which consol_average_product relies on. A bin or lot that is not consolidated by stays blank, so
// layers that differ only there share one line.
std::string consol_index_key(const take_print_run& r, std::string_view product, const stque_row& q) {
    char key[48];
    std::snprintf(key, sizeof key, "%-20.20s%-10.10s%-10.10s", std::string(product.substr(0, 20)).c_str(),
                  take_cons_bin(r) ? std::string(trimmed(q.bin, sizeof q.bin)).c_str() : "",
                  take_cons_lot(r) ? std::string(trimmed(q.lot_number, sizeof q.lot_number)).c_str() : "");
    return key;
}

// Whether the layer belongs to the consolidated line.
bool layer_matches(const take_print_run& r, const sttaked_row& line, const stque_row& q, bool traceable) {
    if (!take_any_cons(r)) return false;
    if (take_cons_prod(r) && trimmed(line.product, sizeof line.product) != trimmed(q.product, sizeof q.product))
        return false;
    // An untracked line carries the standard bin of the stock record, not a layer's, so its bin is
    // not compared.
    if (take_cons_bin(r) && traceable && trimmed(line.bin, sizeof line.bin) != trimmed(q.bin, sizeof q.bin))
        return false;
    if (take_cons_lot(r) &&
        trimmed(line.lot_number, sizeof line.lot_number) != trimmed(q.lot_number, sizeof q.lot_number))
        return false;
    return true;
}

// Whether the layer passes the card's ranges of bin, source and expiry.
bool layer_in_ranges(const take_print_run& r, const stque_row& q) {
    auto outside = [](std::string_view v, const char* from, const char* to) {
        // An empty lower end excludes nothing and an empty upper end is no limit. From B1 to B3
        // lets B2 and B3 through, while a blank value is left out because it sorts before B1.
        if (v.compare(rtrim(field_text(from, 12))) < 0) return true;
        const std::string_view upper = rtrim(field_text(to, 12));
        return !upper.empty() && v.compare(upper) > 0;
    };
    if (outside(trimmed(q.bin, sizeof q.bin), r.h.bin_from, r.h.bin_to)) return false;
    if (outside(trimmed(q.source_reference, sizeof q.source_reference), r.h.src_from, r.h.src_to)) return false;
    // A layer without an expiry date has 0 here: a lower limit leaves it out, an upper limit alone
    // lets it through.
    const long expiry = layer_day(q.expiry_date, sizeof q.expiry_date);
    if (r.h.exp_from != 0 && expiry < r.h.exp_from) return false;
    if (r.h.exp_to != 0 && expiry > r.h.exp_to) return false;
    return true;
}

// The four values of a layer's quantity at its unit costs.
void consol_values_add(const take_print_run& r, sttaked_row& line, const stque_row& q) {
    // Adds totals, not unit costs: 5 at 2.00 and then 10 at 3.50 make a value of 45.00 and a
    // weight of 15. Each layer's value is rounded before it is added.
    const double n = q.quantity;
    line.labour += round_value(r, q.unit_cost_2 * n);
    line.overhead += round_value(r, q.unit_cost_3 * n);
    line.subcontract += round_value(r, q.unit_cost_4 * n);
    line.material += round_value(r, n * (q.unit_cost - q.unit_cost_2 - q.unit_cost_3 - q.unit_cost_4));
    line.consol_weight += n;
}

sttaked_row read_line(take_print_run& r, const std::string& key, bool& found) {
    sttaked_row line{};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    found = ARead(r.lines, DBI_EQUAL, k, 1, 0, &line, sizeof line) >= 0;
    return line;
}

// Adds the layer to its consolidated line, or starts a new one.
void consolidate_layer(take_print_run& r, const stock_row& s, std::string_view product, const stque_row& q,
                       bool traceable) {
    const std::string index_key = consol_index_key(r, product, q);
    const auto at = r.consol.find(index_key);
    if (at != r.consol.end()) {
        bool found = false;
        sttaked_row line = read_line(r, at->second, found);
        // The index entry alone is not enough: the line must still be readable and agree with the
        // layer, otherwise a new line is started and takes over the entry.
        if (found && layer_matches(r, line, q, traceable)) {
            line.frozen_qty += q.quantity;
            consol_values_add(r, line, q);
            take_line_rewrite(r, line);
            return;
        }
    }
    sttaked_row line{};
    st_take_line_init(line);
    field_set(line.line_key, st_take_line_key(r.h.card_number, ST_TAKE_FROZEN, ++r.frozen_count, ""));
    r.consol[index_key] = line_key_of(line);
    line.line_status[0] = 'N';
    st_take_blank_set(line.batch, fmsg("consolidated").substr(0, 11));
    st_take_blank_set(line.product, product);
    if (take_cons_bin(r)) st_take_blank_set(line.bin, trimmed(q.bin, sizeof q.bin));
    if (take_cons_lot(r)) st_take_blank_set(line.lot_number, trimmed(q.lot_number, sizeof q.lot_number));
    if (!take_cons_bin(r) && !take_cons_lot(r)) st_take_blank_set(line.bin, trimmed(s.standard_bin, sizeof s.standard_bin));
    line.frozen_qty = q.quantity;
    line.consol_weight = 0;
    consol_values_add(r, line, q);
    take_line_write(r, line, nullptr);
}

// The product's consolidated lines turned into unit costs.
void consol_average_product(take_print_run& r, std::string_view product) {
    char from[24];
    std::snprintf(from, sizeof from, "%-20.20s", std::string(product.substr(0, 20)).c_str());
    // lower_bound on the padded product lands on its first entry, and the walk ends where the
    // first 20 characters change, so A1 does not run into A10.
    for (auto it = r.consol.lower_bound(from); it != r.consol.end() && it->first.compare(0, 20, from) == 0; ++it) {
        bool found = false;
        sttaked_row line = read_line(r, it->second, found);
        if (!found) continue;
        st_take_consol_average(r, line);
        take_line_rewrite(r, line);
    }
}

// "traceable": one line a layer, or the layers consolidated.
void freeze_traced(take_print_run& r, const stock_row& s, std::string_view product) {
    const bool serial = serial_product(s);
    // Serial numbered products keep one line a layer even on a consolidated card.
    const bool consolidating = take_any_cons(r) && !serial;
    layer_scan scan(r, product);
    stque_row q{};
    stque_x qx{};
    std::string last;
    bool consolidated = false;
    while (!r.failed && scan.next(q, qx)) {
        take_status(r, "batch", std::string(trimmed(q.batch_number, sizeof q.batch_number)));
        // Noted before the tests below, so the marker also covers layers that were left out.
        last = sequence_of(q);
        if (!layer_in_ranges(r, q)) continue;
        if (!taken_by_rule(r, q.quantity, layer_day(q.receipt_date, sizeof q.receipt_date))) continue;
        if (!consolidating) {
            sttaked_row line{};
            st_take_line_init(line);
            // The layer's own sequence goes into the line key, and refreeze_line finds the layer
            // again by it.
            field_set(line.line_key, st_take_line_key(r.h.card_number, ST_TAKE_FROZEN, ++r.frozen_count, last));
            line.line_status[0] = 'N';
            st_take_blank_set(line.product, product);
            st_take_blank_set(line.bin, trimmed(q.bin, sizeof q.bin));
            st_take_blank_set(line.batch, trimmed(q.batch_number, sizeof q.batch_number));
            st_take_blank_set(line.lot_number, trimmed(q.lot_number, sizeof q.lot_number));
            st_take_blank_set(line.source, trimmed(q.source_reference, sizeof q.source_reference));
            line.passed[0] = q.passed[0] ? q.passed[0] : ' ';
            st_take_blank_set(line.serial_number, trimmed(q.serial_number, sizeof q.serial_number));
            line.expiry = static_cast<int32_t>(layer_day(q.expiry_date, sizeof q.expiry_date));
            line.frozen_qty = q.quantity;
            layer_costs(r, line, q);
            sttaked_x x{};
            if (r.pallets) field_set(x.pallet_number, field_text(qx.pallet_number));
            if (r.statuses) {
                field_set(x.cdstatcode, field_text(qx.status_code));
                field_set(x.cdheldflg, field_text(qx.stock_held_flag));
                field_set(x.cdheldcode, field_text(qx.held_reason_code));
            }
            take_line_write(r, line, &x);
            continue;
        }
        consolidate_layer(r, s, product, q, true);
        consolidated = true;
    }
    if (!consolidating || r.failed) return;
    write_marker(r, product, consolidated ? last : "");
    // Averaging waits until the last layer is in, since a total added to a unit cost would spoil
    // it.
    consol_average_product(r, product);
}

// The refreeze limits: the last queue sequence of each product at the
// freeze, from the card's marker lines, in the work table of the run.
class freeze_limits {
public:
    explicit freeze_limits(take_print_run& r) : path_(st_take_work_path(uniqueno(), "b")) {
        dbi_drop(path_.c_str(), 0, 0);
        if (dbi_create(path_.c_str(), 0, 28, 0, 1, {{0, 20}}) >= 0) handle_.reset(dbi_open(path_.c_str(), 2, 0, 1));
        if (!handle_.ok()) {
            r.failed = errcode < 0 ? errcode : DBI_ERROR;
            return;
        }
        for (const sttaked_row& line : take_card_lines(r)) {
            if (line.line_key[6] != ST_TAKE_MARKER) continue;
            ++count_;
            char row[28] = {};
            // A row is the product in bytes 0 to 19, a zero byte, the sequence in bytes 21 to 26
            // and a closing zero, 28 bytes in all.
            std::snprintf(row, 21, "%-20.20s", std::string(trimmed(line.product, sizeof line.product)).c_str());
            std::snprintf(row + 21, 7, "%-6.6s", line.line_key + 13);
            // A second marker of the same product is passed over, and the sequence of the first
            // stands.
            if (dbi_write(handle_.get(), row, sizeof row, 0) < 0 && errcode != DUPLICATE) r.failed = errcode;
        }
    }
    ~freeze_limits() {
        handle_.reset();  // closed before the drop
        dbi_drop(path_.c_str(), 0, 0);
    }
    freeze_limits(const freeze_limits&) = delete;
    freeze_limits& operator=(const freeze_limits&) = delete;
    int count() const { return count_; }
    // The product's limit sequence; false when it has none.
    bool limit(std::string_view product, std::string& sequence) const {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-20.20s", std::string(rtrim(product)).c_str());
        char row[28] = {};
        if (!handle_.ok() || dbi_read(handle_.get(), DBI_EQUAL, key, 1, 0, row, sizeof row) < 0) return false;
        sequence.assign(row + 21, 6);
        return true;
    }

private:
    std::string path_;
    dbi_handle handle_;
    int count_ = 0;
};

// Takes the quantities of one frozen line again.
void refreeze_line(take_print_run& r, sttaked_row& line, const freeze_limits* limits, stock_row& s, bool have_stock) {
    const std::string product(trimmed(line.product, sizeof line.product));
    const std::string suffix(line.line_key + 13, 6);
    const bool untracked = suffix == ST_TAKE_UNTRACKED;
    const bool serial = !trimmed(line.serial_number, sizeof line.serial_number).empty();
    // Such a line stands for one layer or one stock record, which can be read straight back by its
    // key.
    if (!take_any_cons(r) || serial) {
        bool found = false;
        if (untracked) {
            found = have_stock;
            if (found) {
                line.frozen_qty = s.units;
                standard_costs(r, line, s);
            }
        } else {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-2.2s%-20.20s%-6.6s", r.h.warehouse, product.c_str(), suffix.c_str());
            stque_row q{};
            found = ARead(r.layers, DBI_EQUAL, key, 1, 0, &q, sizeof q) >= 0;
            if (found) {
                line.frozen_qty = q.quantity;
                layer_costs(r, line, q);
            }
        }
        // The costs keep what the earlier freeze gave them.
        if (!found) line.frozen_qty = 0;  // the layer or the record is gone
        take_line_rewrite(r, line);
        return;
    }
    std::string limit;
    const bool limited = limits && limits->limit(product, limit);
    layer_scan scan(r, product);
    stque_row q{};
    stque_x qx{};
    bool first = true;
    const bool traceable = have_stock && s.traceability[0] != 'N';
    while (scan.next(q, qx)) {
        // Layers come in sequence order, so the first one past the limit ends the scan: with a
        // limit of 000012, layer 000013 counts as received after the freeze.
        if (limited && sequence_of(q).compare(limit) > 0) break;
        if (!taken_by_rule(r, q.quantity, layer_day(q.receipt_date, sizeof q.receipt_date))) continue;
        if (!layer_in_ranges(r, q) || !layer_matches(r, line, q, traceable)) continue;
        // The old figures are cleared when the first fitting layer turns up. If none does, the
        // line keeps them and is not rewritten.
        if (first) {
            line.frozen_qty = line.material = line.labour = line.overhead = line.subcontract = 0;
            line.consol_weight = 0;
            first = false;
        }
        if (untracked) {
            // Standard costs are unit costs already; consol_weight stays 0, so
            // st_take_consol_average leaves them alone.
            if (have_stock) standard_costs(r, line, s);
        } else {
            consol_values_add(r, line, q);
        }
        line.frozen_qty += q.quantity;
    }
    if (!first) take_line_rewrite(r, line);
}

}  // namespace

// Turns totals into unit costs: a value of 45.00 and a weight of 15 give 3.00. A weight that is
// not above zero leaves the line as it is, which also avoids dividing by zero. The weight is not
// cleared, so a second call without new totals would divide again.
void st_take_consol_average(take_print_run& r, sttaked_row& line) {
    if (!(line.consol_weight > 0)) return;
    const double w = line.consol_weight;
    line.material = round_value(r, line.material / w);
    line.labour = round_value(r, line.labour / w);
    line.overhead = round_value(r, line.overhead / w);
    line.subcontract = round_value(r, line.subcontract / w);
}

// Lines with status P and products whose stock record cannot be read keep what they have. The
// first freeze also sets the bin and the status; a refreeze keeps the line's own.
void st_take_phys_update(take_print_run& r) {
    take_status(r, "status", fmsg("phys_update"));
    for (sttaked_row line : take_card_lines(r)) {
        if (r.failed) return;
        if (line.line_status[0] == 'P') continue;
        stock_row s{};
        stock_x sx{};
        if (!take_stock_read(r, trimmed(line.product, sizeof line.product), s, sx)) continue;
        take_status(r, "stock", std::string(trimmed(line.product, sizeof line.product)));
        if (!r.refreeze) {
            st_take_blank_set(line.bin, trimmed(s.standard_bin, sizeof s.standard_bin));
            line.line_status[0] = 'N';
            line.line_status[1] = '\0';
        }
        line.frozen_qty = s.units;
        standard_costs(r, line, s);
        take_line_rewrite(r, line);
    }
}

void st_take_batch_gen(take_print_run& r) {
    take_status(r, "status", fmsg("batch_gen"));
    // The products are gathered before any line is written, because the freeze adds lines to the
    // same card.
    std::vector<std::string> products;
    for (const sttaked_row& line : take_card_lines(r))
        if (line.line_key[6] == ST_TAKE_SELECTION) products.emplace_back(trimmed(line.product, sizeof line.product));
    for (const std::string& product : products) {
        if (r.failed) return;
        stock_row s{};
        stock_x sx{};
        if (!take_stock_read(r, product, s, sx)) continue;
        take_status(r, "stock", product);
        if (s.traceability[0] == 'N')
            freeze_untracked(r, s, product);
        else
            freeze_traced(r, s, product);
    }
    take_status(r, "batch", "");
}

void st_take_batch_freeze(take_print_run& r) {
    take_status(r, "status", fmsg("batch_freeze"));
    std::unique_ptr<freeze_limits> limits;
    if (take_any_cons(r)) {
        limits = std::make_unique<freeze_limits>(r);
        if (r.failed) return;
        if (limits->count() == 0) aborterr(fmsg("refreeze_fail", trimmed(r.h.card_number, 7)));
    }
    stock_row s{};
    stock_x sx{};
    std::string held;
    bool have_stock = false;
    for (sttaked_row line : take_card_lines(r)) {
        if (r.failed) return;
        // The loop relies on the frozen lines coming first: the first line of another kind ends
        // it.
        if (line.line_key[6] != ST_TAKE_FROZEN) break;
        if (line.line_status[0] == 'P') continue;
        const std::string product(trimmed(line.product, sizeof line.product));
        // Neighbouring lines of a product share one read of the stock record; a failed read is
        // tried again on the next line.
        if (product != held || !have_stock) {
            held = product;
            have_stock = take_stock_read(r, product, s, sx);
        }
        take_status(r, "stock", product);
        // A consolidated product refrozen without its marker line would
        // take layers received after the freeze: the run stops.
        std::string limit;
        // Lines with a serial number are refrozen from their own layer and need no limit.
        if (limits && trimmed(line.serial_number, sizeof line.serial_number).empty() && !limits->limit(product, limit))
            aborterr(fmsg("refreeze_fail", trimmed(r.h.card_number, 7)));
        refreeze_line(r, line, limits.get(), s, have_stock);
    }
}
