// The equipment systems of an order's despatched models.
//
// The lines of one system share its key (contract, coverage group and
// temporary system number). The main component decides how many systems
// are built: one per despatched unit, or one holding every unit where
// RBSYSBUILD is YES. A system and everything that hangs on it, including
// the system numbers the order lines keep, are written in one
// transaction, so that a run stopped half way leaves each system whole or
// absent, and a later build knows from the lines what is built already.
#include "sales/despatch/despatch_equipment.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/contracts/billing/installed_components.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/contracts/billing/validators.h"
#include "common/orders/order_records/order_records.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch_assets.h"
#include "sales/line_templates/line_templates.h"
#include "tables/sales_orders.h"

namespace {

constexpr const char* PROGRESS_FORM = "equip_progress";
constexpr int WRITE_SLOT = 4;
// Lookups use their own slot, so they do not displace the rows that WRITE_SLOT holds locked while
// a system is built.
constexpr int READ_SLOT = 3;
constexpr int MODEL_SERIAL_FILE = 147;
constexpr int MODEL_SERIAL_ROW = 31;
constexpr int SYSTEM_WIDTH = 10;
constexpr int ORDER_LINE_FILE = 45;

// Replaced as a whole at the end of each build and read through opdent_equipment_last_counts, so
// it describes the latest finished run.
opdent_equipment_counts last_counts;

std::string trim_s(std::string_view text) { return std::string(rtrim(text)); }

// One despatched line of a system.
struct equipment_record {
    std::string key;          // contract, group, temporary system (35)
    char flag = ' ';          // main-component flag
    char kind = ' ';          // 'S' or 'E'
    opdet_row line{};
    opdet_x x{};
    // Goes down by one for each unit tried, installed or refused, and is put back when the
    // system's transaction is undone.
    int remaining = 0;        // despatched units not yet installed
    std::string model;
    std::vector<std::string> serials;
    // Index into serials of the next one to install. serials stays empty unless the lifo_fifo
    // setting is on, and units are then installed with a blank serial.
    size_t next_serial = 0;
};

// Carried through one run. shown becomes true once progress has been displayed, which decides
// whether the clerk gets the closing pop-up.
struct build_state {
    opdent_state& r;
    bool interactive;
    bool shown = false;
    opdent_equipment_counts counts;
};

template <size_t N>
void put(char (&field)[N], const std::string& value) {
    // The field is cleared first so that nothing of a longer old value remains, and at most N - 1
    // characters are copied so that it still ends in a null.
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}

std::string text_of(const char* field, size_t width) { return trim_s(field_text(field, width)); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

// Cuts as well as pads, so the result has exactly the given width; width must stay below 64, the
// size of the buffer.
std::string padded(const std::string& text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text.c_str());
    return out;
}

// A refusal or failure of the build: a pop-up with a clerk, a run-log line
// otherwise; either way counted.
void report(build_state& b, const char* key, const std::vector<std::string>& args) {
    // The count goes into b.counts, so a caller that restores the counts after an undo must do
    // that before it reports, or this error is lost.
    ++b.counts.errors;
    if (b.interactive && opdent_clerk_present(b.r)) {
        fpopmsg_list(key, args);
    } else if (b.r.ascii) {
        // The despatch file's log call takes an order line; these messages concern a system or a
        // whole key, so an empty line is passed.
        static const opdet_row none{};
        opdent_log_message(*b.r.ascii, ASCII_LOG_LINE, &none, fmsg_list(key, args));
    } else {
        printlog(fmsg_list(key, args));
    }
}

void show_progress(build_state& b, const std::string& key) {
    if (!b.interactive || !opdent_clerk_present(b.r)) return;
    b.shown = true;
    putfield(PROGRESS_FORM, "status", fmsg("build_contract_sys", text_of(b.r.o.number)));
    // The key has fixed columns: contract in 0 to 14, coverage group in 15 to 24, temporary system
    // number in 25 to 34. The other functions cut it at the same places.
    putfield(PROGRESS_FORM, "contract_number", trim_s(key.substr(0, 15)));
    putfield(PROGRESS_FORM, "coverage_group", trim_s(key.substr(15, 10)));
    putfield(PROGRESS_FORM, "temp_system_number", trim_s(key.substr(25, 10)));
    char text[16];
    std::snprintf(text, sizeof text, "%8d", b.counts.systems);
    putfield(PROGRESS_FORM, "systems", text);
    std::snprintf(text, sizeof text, "%8d", b.counts.components);
    putfield(PROGRESS_FORM, "components", text);
    std::snprintf(text, sizeof text, "%8d", b.counts.errors);
    putfield(PROGRESS_FORM, "errors", text);
    flushscr();
}

long day_of(const char* text, size_t width) {
    const std::string t = text_of(text, width);
    // A blank date gives day 0 and is not passed to the date check.
    return t.empty() ? 0 : valdat(t);
}

bool system_exists(const std::string& system) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", system.c_str());
    char row[RB_SYSTEM_ROW + 1] = {};
    const errcode_kept kept;
    return FileRead(RB_SYSTEM, READ_SLOT, 'D', 1, key, 0, row, 0) != 0;
}

// The components of product installed in system.
int product_units(const std::string& system, const std::string& product) {
    char row[RB_COMPONENT_ROW + 1] = {};
    int first = 1, units = 0;
    const errcode_kept kept;
    // Walks all components of the system and compares the product in columns 112 to 131, where
    // install_component puts it. The status of a component plays no part, so every row of the
    // product counts.
    while (RBNextComponent(READ_SLOT, system.c_str(), row, &first))
        if (rb_text(row, 112, 20) == product) ++units;
    return units;
}

// The product's units already installed in the systems the line names
// (first to last system number): what an earlier build of the order made.
int units_installed(const equipment_record& e) {
    std::string system = text_of(e.x.system_number);
    const std::string last = text_of(e.x.to_system_number);
    // No first number means that no build has reached this line yet.
    if (system.empty()) return 0;
    const std::string product = text_of(e.line.product);
    int units = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        units += product_units(system, product);
        // A blank last number means the line names one system only. The guard ends the walk if the
        // last number is never met.
        if (system == last || last.empty()) break;
        char next[SYSTEM_WIDTH + 2] = {};
        // The numbers between first and last are not stored, so they are derived with the same
        // format that build_systems uses to hand them out. Example: first 101 and last 103 visits
        // 101, 102 and 103.
        if (!seqkey_incr_fmt(system.c_str(), "RBFORMSYS", next, SYSTEM_WIDTH)) break;
        system = trim_s(std::string(next));
    }
    return units;
}

// The model code of the line's product (its stock extension columns).
std::string product_model(const opdet_row& line) {
    char stock_key[24];
    // Two characters of warehouse and twenty of product, each padded, make the 22-character stock
    // key.
    std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", text_of(line.warehouse).c_str(),
                  text_of(line.product).c_str());
    char model[16] = {};
    opdet_stock_ext_code(stock_key, model);
    return trim_s(std::string(model));
}

// The next component number the despatch file names for the line and
// that is not taken yet (ASCII runs); false when there is none.
bool take_file_component(build_state& b, const opdet_row& line, std::string& out) {
    if (!b.r.ascii) return false;
    char line_no[5];
    std::snprintf(line_no, sizeof line_no, "%4d", opdet_line_number(line));
    ll_list& list = b.r.ascii->components;
    ascii_component_entry e{};
    for (int n = 1; ll_read0_nth(&list, n, &e) != 0; ++n) {
        if (std::memcmp(e.line_no, line_no, 4) != 0 || e.taken) continue;
        // e is only a copy, so the mark is set on the entry held in the list. Without it the next
        // unit of the same line would be given the same number again.
        if (char* held = ll_current_data(&list)) reinterpret_cast<ascii_component_entry*>(held)->taken = 1;
        out = trim_s(std::string(field_text(e.component, sizeof e.component)));
        return true;
    }
    return false;
}

bool component_exists(const std::string& system, const std::string& component) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", system.c_str(), component.c_str());
    char row[RB_COMPONENT_ROW + 1] = {};
    const errcode_kept kept;
    return FileRead(RB_COMPONENT, READ_SLOT, 'D', 1, key, 0, row, 0) != 0;
}

// The installed component that holds the model's serial, if any.
bool serial_holder(const std::string& model, const std::string& serial, std::string& system,
                   std::string& component) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", serial.c_str());
    char row[RB_COMPONENT_ROW + 1] = {};
    const errcode_kept kept;
    // Key 2 starts with the serial, and different models may carry the same serial, so the walk
    // goes on until the model matches or the serial changes.
    for (int ok = FileRead(RB_COMPONENT, READ_SLOT, 'D', 2, key, 0, row, 0); ok;
         ok = FileRead(RB_COMPONENT, READ_SLOT, 'N', 2, key, 0, row, 0)) {
        if (rb_text(row, 73, 20) != serial) break;
        // Components with status T do not count as holding the serial, so it can be installed
        // again elsewhere.
        if (rb_text(row, 62, 10) != model || rb_text(row, 133, 1) == "T") continue;
        system = rb_text(row, 0, 10);
        component = rb_text(row, 10, 10);
        return true;
    }
    return false;
}

// What one system's transaction ends with: a failed write undoes it all.
enum class outcome { done, refused, failed };

// One component of the record in system. refused: the unit is not
// installed (told), the system goes on without it.
outcome install_component(build_state& b, equipment_record& e, const std::string& system) {
    std::string serial;
    // When the line has fewer serials than units, the remaining units are installed with a blank
    // serial, and the serial checks and history below are skipped for them.
    if (e.next_serial < e.serials.size()) serial = e.serials[e.next_serial];
    if (!serial.empty()) {
        std::string held_system, held_component;
        if (serial_holder(e.model, serial, held_system, held_component)) {
            // The refused serial is passed over, so the next unit tries the one after it and does
            // not meet the same refusal again.
            ++e.next_serial;
            report(b, "serial_installed", {held_system, held_component});
            return outcome::refused;
        }
    }
    std::string component;
    // A despatch file must supply the component number itself: a number already in the system, or
    // none left for the line, refuses the unit. Without a file, RBCheckComponentNo supplies the
    // number.
    if (take_file_component(b, e.line, component)) {
        if (component_exists(system, component)) {
            report(b, "component_no_exists", {system, component});
            return outcome::refused;
        }
    } else if (b.r.ascii) {
        report(b, "no_component_number", {system});
        return outcome::refused;
    } else {
        char number[SYSTEM_WIDTH + 2] = {};
        if (!RBCheckComponentNo(system.c_str(), number, b.interactive ? -1 : 0)) {
            // This refusal is counted directly, without a message from here, unlike the other
            // refusals, which go through report.
            ++b.counts.errors;
            return outcome::refused;
        }
        component = trim_s(std::string(number));
    }
    if (!serial.empty()) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s%-20.20s", e.model.c_str(), serial.c_str());
        char row[MODEL_SERIAL_ROW + 1] = {};
        // The read asks for a lock, so a row in use elsewhere refuses this unit only. Any other
        // failed read is taken as a missing row and the serial is added; if that write fails, the
        // whole system is undone.
        if (!FileRead(MODEL_SERIAL_FILE, WRITE_SLOT, 'D', 1, key, 1, row, 0)) {
            if (errcode == LOCKED) {
                report(b, "model_serial_locked", {e.model, serial});
                return outcome::refused;
            }
            std::memset(row, 0, sizeof row);
            std::snprintf(row, sizeof row, "%-10.10s%-20.20s", e.model.c_str(), serial.c_str());
            if (!FileWrite(MODEL_SERIAL_FILE, WRITE_SLOT, row, 0)) return outcome::failed;
        } else {
            // The row exists already and nothing in it changes, so the lock is released at once.
            FileUnlock(MODEL_SERIAL_FILE, WRITE_SLOT);
        }
    }
    // The columns written here are those the lookups read: model at 62, serial at 73, product at
    // 112 and status at 133. A change of position must be made in serial_holder, product_units and
    // covered_model too.
    char row[RB_COMPONENT_ROW + 1] = {};
    rb_put_text(row, 0, 10, system.c_str());
    rb_put_text(row, 10, 10, component.c_str());
    rb_put_text(row, 21, 40, text_of(e.line.description).c_str());
    rb_put_text(row, 62, 10, e.model.c_str());
    rb_put_text(row, 73, 20, serial.c_str());
    rb_put_text(row, 109, 2, text_of(e.line.warehouse).c_str());
    rb_put_text(row, 112, 20, text_of(e.line.product).c_str());
    rb_put_text(row, 133, 1, "A");
    rb_put_day(row, 278, b.r.s.today);
    rb_put_day(row, 282, b.r.s.today);
    rb_put_text(row, 402, 1, "N");
    if (!FileWrite(RB_COMPONENT, WRITE_SLOT, row, 0)) return outcome::failed;
    // History is written only for a component with a serial, under the day of despatch. It belongs
    // to the same transaction, so its failure takes the component back as well.
    if (!serial.empty() && !RBWriteComponentHistory(row, day_of(b.r.o.header.date_despatched, 8), false))
        return outcome::failed;
    // The serial counts as used only after the component and its history are written.
    if (!serial.empty()) ++e.next_serial;
    ++b.counts.components;
    return outcome::done;
}

// The system number into the line's first (when blank) and last.
void note_system(equipment_record& e, const std::string& system) {
    // The first number is never overwritten, while the last moves with each system. Three systems
    // 101 to 103 leave 101 and 103, the range that units_installed walks later.
    if (text_of(e.x.system_number).empty()) put(e.x.system_number, system);
    put(e.x.to_system_number, system);
}

// The covered row of a system that equipment lines make (an existing
// system may have it already).
bool write_covered(build_state& b, const std::string& key, const std::string& system, const char* coverage) {
    char row[RB_EQUIPMENT_ROW + 1] = {};
    char ckey[RECORD_KEY_MAX + 1] = {};
    // The component part of the key is left blank, so the row covers the system as a whole.
    // covered_model looks for such a row before one for the single component.
    std::snprintf(ckey, sizeof ckey, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s", key.substr(0, 15).c_str(),
                  text_of(b.r.o.header.customer).c_str(), key.substr(15, 10).c_str(), system.c_str(), "");
    {
        const errcode_kept kept;
        // A row that exists is left unchanged, with the dates it already has.
        if (FileRead(RB_EQUIPMENT, READ_SLOT, 'D', 1, ckey, 0, row, 0)) return true;
    }
    std::memset(row, 0, sizeof row);
    rb_put_text(row, 0, 15, key.substr(0, 15).c_str());
    rb_put_text(row, 15, 8, text_of(b.r.o.header.customer).c_str());
    rb_put_text(row, 23, 10, key.substr(15, 10).c_str());
    rb_put_text(row, 33, 10, system.c_str());
    rb_put_text(row, 43, 10, "");
    // The two dates are copied from the contract's coverage row. Without one, cover starts today
    // and the second date is 0.
    rb_put_day(row, 54, coverage ? rb_day(coverage, 42) : b.r.s.today);
    rb_put_day(row, 58, coverage ? rb_day(coverage, 46) : 0);
    rb_put_text(row, 163, 10, text_of(b.r.o.header.territory).c_str());
    return FileWrite(RB_EQUIPMENT, WRITE_SLOT, row, 0) != 0;
}

// Rewrites the order lines of the records with the system numbers they
// now keep.
bool rewrite_lines(build_state& b, std::vector<equipment_record*>& records) {
    const int h = FileOpen(ORDER_LINE_FILE, WRITE_SLOT);
    if (h < 0) return false;
    for (equipment_record* e : records) {
        opdet_row line{};
        opdet_x x{};
        // The line is read again with lock and only its two system numbers are replaced, so other
        // changes made to it since the build started are kept.
        if (!opdet_read(h, text_of(b.r.o.number).c_str(), opdet_line_number(e->line), 1, line, x)) return false;
        put(x.system_number, text_of(e->x.system_number));
        put(x.to_system_number, text_of(e->x.to_system_number));
        if (!opdet_rewrite(h, line, x)) return false;
    }
    return true;
}

// One system of the key with its components, in one transaction. The
// records' units and system numbers change only when it commits.
bool install_system(build_state& b, const std::string& key, const std::string& system, bool is_new, char main_kind,
                    std::vector<equipment_record*>& records, const char* coverage, bool all_units) {
    // Aborting the transaction takes back database rows only. The records in memory are copied
    // here so that undo can put back their units, serial positions and system numbers too.
    std::vector<equipment_record> kept;
    for (equipment_record* e : records) kept.push_back(*e);
    auto undo = [&] {
        for (size_t i = 0; i < records.size(); ++i) *records[i] = kept[i];
    };
    // Components are counted as they are installed, so the counts must also go back when the
    // system is undone.
    const opdent_equipment_counts counts_before = b.counts;
    dbi_transaction txn;
    char row[RB_SYSTEM_ROW + 1] = {};
    char skey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(skey, sizeof skey, "%-10.10s", system.c_str());
    if (is_new) {
        rb_put_text(row, 0, 10, system.c_str());
        // build_systems has moved the main component to the front, so a new system takes its
        // description.
        rb_put_text(row, 11, 40, text_of(records.front()->line.description).c_str());
        rb_put_text(row, 52, 1, "A");
        rb_put_day(row, 206, day_of(b.r.o.header.date_received, 8));
        rb_put_text(row, 210, 10, text_of(b.r.o.number).c_str());
        rb_put_day(row, 221, b.r.s.today);
        rb_put_day(row, 225, day_of(b.r.o.header.date_required, 8));
        rb_put_day(row, 229, day_of(b.r.o.header.date_despatched, 8));
        rb_put_text(row, 347, 10, text_of(b.r.o.header.territory).c_str());
        if (!FileWrite(RB_SYSTEM, WRITE_SLOT, row, 0)) {
            // The status is saved before the abort, which may change errcode, so that the message
            // shows the cause.
            const int status = errcode;
            txn.abort();
            undo();
            b.counts = counts_before;
            report(b, "system_exists", {system, std::to_string(status)});
            return false;
        }
    } else if (!FileRead(RB_SYSTEM, WRITE_SLOT, 'D', 1, skey, 1, row, 0)) {
        // No record or count has changed at this point, so the abort alone is enough.
        txn.abort();
        report(b, "no_system", {system});
        return false;
    }
    // Only equipment systems get a covered row; for kind S, coverage is null and no contract was
    // read.
    if (main_kind != 'S' && !write_covered(b, key, system, coverage)) {
        const int status = errcode;
        txn.abort();
        undo();
        b.counts = counts_before;
        report(b, "equipment_write_failed", {system, std::to_string(status)});
        return false;
    }
    for (equipment_record* e : records) {
        // One system for all takes everything each line has left. Otherwise each line gives at
        // most one unit per system: a main line of 3 and a part line of 3 make three systems with
        // one of each.
        int units = all_units ? e->remaining : std::min(e->remaining, 1);
        bool used = false;
        for (; units > 0; --units) {
            const outcome o = install_component(b, *e, system);
            if (o == outcome::failed) {
                const int status = errcode;
                txn.abort();
                undo();
                b.counts = counts_before;
                report(b, "equipment_write_failed", {system, std::to_string(status)});
                return false;
            }
            // A refused unit is used up as well, so it is not tried again in the next system of
            // this run.
            --e->remaining;
            used = true;
            if (o == outcome::refused && all_units) {
                // When everything goes into one system, the first refusal ends the line: its
                // remaining units are dropped and the next line is taken.
                e->remaining = 0;
                break;
            }
        }
        // The number is also noted when the line's units were refused, so the line still shows
        // which system it belongs to.
        if (used) note_system(*e, system);
    }
    ++b.counts.systems;
    // The order lines are rewritten before the commit, so the numbers they keep and the components
    // they point to are stored together or not at all.
    if (!rewrite_lines(b, records) || txn.commit() < 0) {
        const int status = errcode;
        txn.abort();
        undo();
        b.counts = counts_before;
        report(b, "equipment_write_failed", {system, std::to_string(status)});
        return false;
    }
    FileUnlock(RB_SYSTEM, WRITE_SLOT);
    show_progress(b, key);
    return true;
}

// The contract header and the coverage of an equipment system, read with
// lock while the system is built.
bool check_contract(build_state& b, const std::string& key, char* coverage) {
    char ckey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(ckey, sizeof ckey, "%-15.15s", key.substr(0, 15).c_str());
    char contract[RB_CONTRACT_ROW + 1] = {};
    const bool clerk = b.interactive && opdent_clerk_present(b.r);
    // With a clerk present the read may be retried. An unattended run makes a single attempt, and
    // a contract it cannot lock is reported and passed over.
    bool ok = clerk ? FileReadRetry(RB_CONTRACT, WRITE_SLOT, ckey, contract, nullptr, 1, 0) != 0
                    : FileRead(RB_CONTRACT, WRITE_SLOT, 'D', 1, ckey, 1, contract, 0) != 0;
    if (ok) {
        char gkey[RECORD_KEY_MAX + 1] = {};
        std::snprintf(gkey, sizeof gkey, "%-15.15s%-10.10s", key.substr(0, 15).c_str(), key.substr(15, 10).c_str());
        // The coverage row is read without lock into the caller's buffer, which write_covered
        // later uses for its dates. The contract and the coverage group are the rows kept locked.
        ok = FileRead(RB_CONTRACT_COVERAGE, READ_SLOT, 'D', 1, gkey, 0, coverage, 0) != 0;
        char group[RB_COVERAGE_GROUP_ROW + 1] = {};
        if (ok) ok = FileRead(RB_COVERAGE_GROUP, WRITE_SLOT, 'D', 1, gkey, 1, group, 0) != 0;
    }
    // On failure the locks are released here. On success they stay, and build_systems releases
    // them once the systems of the key are done.
    if (!ok) {
        FileUnlock(RB_CONTRACT, WRITE_SLOT);
        FileUnlock(RB_COVERAGE_GROUP, WRITE_SLOT);
        report(b, "contract_locked", std::vector<std::string>{trim_s(key.substr(0, 15)), trim_s(key.substr(15, 10))});
    }
    return ok;
}

// The systems of one key.
void build_systems(build_state& b, const std::string& key, std::vector<equipment_record*>& records) {
    // A line flagged Y is the main component. If there is none, the first line of kind S takes
    // that part; equipment lines without a flagged one among them build nothing.
    equipment_record* main = nullptr;
    for (equipment_record* e : records)
        if (e->flag == 'Y') {
            main = e;
            break;
        }
    if (!main)
        for (equipment_record* e : records)
            if (e->kind == 'S') {
                main = e;
                break;
            }
    if (!main) {
        report(b, "no_main_comp_desp", std::vector<std::string>{trim_s(key)});
        return;
    }
    // The main component first, then the others in their order.
    std::stable_partition(records.begin(), records.end(), [&](equipment_record* e) { return e == main; });
    const bool all_units = syskey_yes("RBSYSBUILD", "00") != 0;
    char coverage[RB_CONTRACT_COVERAGE_ROW + 1] = {};
    // Nothing has been written for the key yet, so a contract that is missing or in use leaves its
    // lines for a later build.
    if (main->kind == 'E' && !check_contract(b, key, coverage)) return;
    const char* cover = main->kind == 'E' ? coverage : nullptr;
    // Systems the lines already name get what they lack first.
    std::string system = text_of(main->x.system_number);
    // Copied before the loop, because install_system changes the main line's last number as it
    // goes and the end of the walk must stay fixed.
    const std::string last = text_of(main->x.to_system_number);
    int systems_named = 0;
    for (int guard = 0; !system.empty() && guard < 100000; ++guard) {
        // Counted even when the system needs nothing, since any named system rules out the use of
        // the temporary number below.
        ++systems_named;
        // A system that holds the main component's product is whole.
        if (main->remaining > 0 && product_units(system, text_of(main->line.product)) == 0)
            install_system(b, key, system, false, main->kind, records, cover, all_units);
        if (system == last || last.empty()) break;
        char next[SYSTEM_WIDTH + 2] = {};
        if (!seqkey_incr_fmt(system.c_str(), "RBFORMSYS", next, SYSTEM_WIDTH)) break;
        system = trim_s(std::string(next));
    }
    // An earlier build or the loop above has placed all units, so no new numbers are reserved.
    if (main->remaining <= 0) {
        FileUnlock(RB_CONTRACT, WRITE_SLOT);
        FileUnlock(RB_COVERAGE_GROUP, WRITE_SLOT);
        return;
    }
    // A system line whose temporary number is an installed system adds to
    // it; otherwise new numbers are reserved at once.
    const std::string temporary = trim_s(key.substr(25, 10));
    if (systems_named == 0 && main->kind == 'S' && !temporary.empty() && system_exists(temporary)) {
        // The last argument is true whatever RBSYSBUILD says: all units go into the one installed
        // system, and no new number is used.
        install_system(b, key, temporary, false, main->kind, records, cover, true);
    } else {
        // The numbers are reserved in one call and only the first is returned. With 3 units left
        // and one system per unit, 3 are reserved, and the loop derives the second and third from
        // the first.
        const int wanted = all_units ? 1 : main->remaining;
        char number[SYSTEM_WIDTH + 2] = {};
        if (!seqkey_next_fmt_n("RBLASTSYS", "RBFORMSYS", number, SYSTEM_WIDTH, wanted)) {
            report(b, "numbers_exhausted", {"RBLASTSYS"});
        } else {
            std::string next_system = trim_s(std::string(number));
            for (int n = 0; n < wanted && main->remaining > 0; ++n) {
                if (n > 0) {
                    char following[SYSTEM_WIDTH + 2] = {};
                    if (!seqkey_incr_fmt(next_system.c_str(), "RBFORMSYS", following, SYSTEM_WIDTH)) break;
                    next_system = trim_s(std::string(following));
                }
                // Each system commits by itself, so stopping here keeps those already built.
                if (!install_system(b, key, next_system, true, main->kind, records, cover, all_units)) break;
            }
        }
    }
    // Reached on each path that built or tried to build, so the locks of check_contract do not
    // last into the next key.
    FileUnlock(RB_CONTRACT, WRITE_SLOT);
    FileUnlock(RB_COVERAGE_GROUP, WRITE_SLOT);
}

// The usage row a line of the order already has (an earlier build).
bool usage_recorded(const opdet_row& line) {
    const int h = FileOpen(RB_USAGE, READ_SLOT);
    if (h < 0) return false;
    const std::string order = text_of(line.line_key, 10);
    const std::string key = text_of(line.line_key, 14);
    char row[RB_USAGE_ROW + 1] = {};
    const errcode_kept kept;
    // The order number lies at column 190, not at the start of the key, so the file is read from
    // its first row. The columns compared are those that opdent_usage_record fills.
    for (int status = dbi_read(h, DBI_FIRST, nullptr, 1, 0, row, RB_USAGE_ROW); status >= 0;
         status = dbi_read(h, DBI_NEXT, nullptr, 1, 0, row, RB_USAGE_ROW))
        if (rb_text(row, 190, 10) == order && rb_text(row, 201, 15) == key) return true;
    return false;
}

// The installed component of the line's model and serial covered for its
// contract, customer and coverage group: its system and component.
bool covered_model(const opdent_state& r, const opdet_x& x, std::string& system, std::string& component) {
    const std::string model = text_of(x.model_number), serial = text_of(x.serial_number);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", serial.c_str());
    char row[RB_COMPONENT_ROW + 1] = {};
    const errcode_kept kept;
    for (int ok = FileRead(RB_COMPONENT, READ_SLOT, 'D', 2, key, 0, row, 0); ok;
         ok = FileRead(RB_COMPONENT, READ_SLOT, 'N', 2, key, 0, row, 0)) {
        // The serial leads the key, so the first different one ends the search.
        if (rb_text(row, 73, 20) != serial) break;
        if (rb_text(row, 62, 10) != model) continue;
        const std::string s = rb_text(row, 0, 10), c = rb_text(row, 10, 10);
        // A system can be covered as a whole, with a blank component in the key, or by the single
        // component. The blank is tried first, and either one is accepted.
        for (const std::string& part : {std::string(), c}) {
            char ckey[RECORD_KEY_MAX + 1] = {};
            std::snprintf(ckey, sizeof ckey, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s", text_of(x.contract_number).c_str(),
                          text_of(r.o.header.customer).c_str(), text_of(x.coverage_group).c_str(), s.c_str(),
                          part.c_str());
            char cov[RB_EQUIPMENT_ROW + 1] = {};
            if (FileRead(RB_EQUIPMENT, READ_SLOT, 'D', 1, ckey, 0, cov, 0)) {
                system = s;
                component = c;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string opdent_equipment_key(const opdet_x& x, bool with_flag) {
    // Each part is padded to its full width, 35 characters in all, so the pieces can be cut out by
    // position and lines of one system compare equal. The flag is left out for grouping, or main
    // and other lines would fall apart.
    std::string key = padded(text_of(x.contract_number), 15) + padded(text_of(x.coverage_group), 10) +
                      padded(text_of(x.temp_system_number), 10);
    if (with_flag) key += text_of(x.main_component);
    return key;
}

char opdent_line_equipment_kind(const opdet_row& line) {
    const int h = FileOpen(ORDER_LINE_FILE, READ_SLOT);
    if (h < 0) return ' ';
    const std::string key = text_of(line.line_key, 14);
    opdet_row row{};
    opdet_x x{};
    const errcode_kept kept;
    // The kind is in the extension columns, which the given row does not have, so the stored line
    // is read again. A line that cannot be read gives a blank, as does any kind other than S and
    // E.
    if (!opdet_read(h, std::string(field_text(line.line_key, 10)).c_str(), opdet_line_number(line), 0, row, x))
        return ' ';
    const char kind = x.contracted[0];
    return kind == 'S' || kind == 'E' ? kind : ' ';
}

// Returns 1 when a usage row was written, 0 when the line was passed over with a message, and a
// negative status when the write failed. Only the last is counted as an error by the build.
int opdent_usage_record(const opdent_state& r, const opdet_row& line, const opdet_x& x, bool interactive) {
    const bool clerk = interactive && opdent_clerk_present(r);
    const unsigned flags = clerk ? 0 : RB_QUIET;
    const std::string type = text_of(x.usage_type);
    char type_row[RB_USAGE_TYPE_ROW + 1] = {};
    // Metered usage comes from meter readings; an order line records the
    // usage of a type that is not metered.
    if (!RBCheckUsageType(type.c_str(), flags, type_row) || std::toupper(static_cast<unsigned char>(type_row[75])) != 'N') {
        if (!clerk) printlog(fmsg("usage_not_recorded", text_of(line.line_key, 14), type));
        return 0;
    }
    const char kind = rb_text(type_row, 61, 1).empty() ? ' ' : rb_text(type_row, 61, 1)[0];
    std::string contract = text_of(x.contract_number), customer = text_of(r.o.header.customer),
                group = text_of(x.coverage_group), system, component;
    const bool named = !text_of(x.model_number).empty() || !text_of(x.serial_number).empty();
    // Kinds B and C must name a covered component, kind O only when the line gives a model or
    // serial. For other kinds system and component stay blank in the usage key.
    if (kind == 'B' || kind == 'C' || (kind == 'O' && named)) {
        if (!covered_model(r, x, system, component)) {
            const std::vector<std::string> args{text_of(x.serial_number), text_of(x.model_number), contract};
            if (clerk) fpopmsg_list("invalid_model", args);
            else printlog(fmsg_list("invalid_model", args));
            return 0;
        }
    }
    // Kind C is kept under the component alone. The fields are blanked only now, after
    // covered_model has checked the cover, and the key and the sequence search below both use the
    // blanks.
    if (kind == 'C') contract = customer = group = "";
    char latest[RB_USAGE_ROW + 1] = {};
    int first = 1;
    int sequence = 1;
    if (RBNextUsageRecord(READ_SLOT, contract.c_str(), customer.c_str(), group.c_str(), system.c_str(),
                          component.c_str(), type.c_str(), latest, &first))
        sequence = std::atoi(std::string(latest + 63, 6).c_str()) + 1;
    char row[RB_USAGE_ROW + 1] = {};
    // A sequence another clerk took meanwhile moves on to the next; the
    // search is bounded by the six digits of the sequence.
    for (; sequence <= 999999; ++sequence) {
        std::memset(row, 0, sizeof row);
        char key[96];
        std::snprintf(key, sizeof key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%6d", contract.c_str(),
                      customer.c_str(), group.c_str(), system.c_str(), component.c_str(), type.c_str(), sequence);
        // The parts add up to 15 + 8 + 10 + 10 + 10 + 10 + 6 = 69 characters, copied without the
        // closing null.
        std::memcpy(row, key, 69);
        rb_put_day(row, 70, day_of(r.o.header.date_despatched, 8));
        rb_put_day(row, 74, r.s.today);
        rb_put_number(row, 82, line.sell_despatched_qty);
        rb_put_number(row, 90, line.despatched_qty);
        rb_put_text(row, 106, 6, text_of(line.unit, 6).c_str());
        // The product of a line of type S goes to a different column from that of other lines.
        rb_put_text(row, line.line_type[0] == 'S' ? 148 : 127, 20, text_of(line.product).c_str());
        rb_put_text(row, 190, 10, text_of(line.line_key, 10).c_str());
        rb_put_text(row, 201, 15, text_of(line.line_key, 14).c_str());
        rb_put_text(row, 219, 1, "Y");
        if (FileWrite(RB_USAGE, WRITE_SLOT, row, 0)) return 1;
        // Only a duplicate key moves on to the next sequence. Other failures end the search, with
        // -1 when errcode itself is not negative, so the caller can tell them from 0.
        if (errcode != DUPLICATE) return errcode < 0 ? errcode : -1;
    }
    printlog(fmsg("numbers_exhausted", "rbuhist.m"));
    return 0;
}

opdent_equipment_counts opdent_equipment_last_counts() { return last_counts; }

void opdent_build_equipment_systems(opdent_state& r, bool interactive) {
    build_state b{r, interactive, false, {}};
    const bool screen = interactive && opdent_clerk_present(r);
    if (screen) openform(PROGRESS_FORM);
    // If the order lines cannot be opened, the loop below does not run and the counts stay at 0.
    const int h = FileOpen(ORDER_LINE_FILE, READ_SLOT);
    std::vector<equipment_record> records;
    const bool serials = r.s.lifo_fifo;
    for (int after = 0; h >= 0;) {
        equipment_record e;
        if (!opdet_next(h, text_of(r.o.number).c_str(), after, e.line, e.x)) break;
        // Remembered before the checks below, so a line that is passed over still moves the walk
        // forward.
        after = opdet_line_number(e.line);
        e.kind = e.x.contracted[0];
        // Usage lines are dealt with during the walk and never become part of a system. One that
        // is already recorded or has nothing despatched falls through to the kind check, which
        // drops it.
        if (e.kind == 'C' && e.line.despatched_qty > 0 && !usage_recorded(e.line)) {
            const int status = opdent_usage_record(r, e.line, e.x, interactive);
            if (status < 0) report(b, "usage_write_failed", {text_of(e.line.line_key, 14), std::to_string(status)});
            continue;
        }
        if (e.kind != 'S' && e.kind != 'E') continue;
        e.flag = static_cast<char>(std::toupper(static_cast<unsigned char>(e.x.main_component[0])));
        // The small addition keeps a quantity such as 2.9999999999 from being cut to 2. A true
        // fraction is still dropped: 2.5 gives 2 units.
        const int despatched = static_cast<int>(std::floor(e.line.despatched_qty + 1e-9));
        if (despatched < 1) continue;
        // A line that is not flagged and has a system number counts as built. Flagged lines go on,
        // because units_installed can tell how many of their units are still missing.
        if (e.flag != 'Y' && !text_of(e.x.system_number).empty()) continue;
        e.key = opdent_equipment_key(e.x, false);
        // Example: 5 despatched and 3 found in the named systems leave 2 to install, and the
        // serials then start at index 3, the fourth one.
        e.remaining = despatched - units_installed(e);
        e.model = product_model(e.line);
        if (serials) e.serials = opdent_line_serials(e.line.line_key);
        // Serials an earlier build installed are passed over.
        e.next_serial = static_cast<size_t>(std::min<int>(despatched - e.remaining, static_cast<int>(e.serials.size())));
        records.push_back(std::move(e));
    }
    // Systems in key order; within one, the main components first and the
    // others in reverse key order as they are held.
    std::map<std::string, std::vector<equipment_record*>> systems;
    // The pointers are taken only after the list is complete, since adding to the vector could
    // move its records and leave them pointing nowhere.
    for (equipment_record& e : records) systems[e.key].push_back(&e);
    for (auto& [key, list] : systems) {
        std::stable_sort(list.begin(), list.end(), [](const equipment_record* a, const equipment_record* c) {
            return (a->flag == 'Y') > (c->flag == 'Y');
        });
        show_progress(b, key);
        // A key that is refused or fails is reported there, and the loop goes on to the next key.
        build_systems(b, key, list);
    }
    last_counts = b.counts;
    if (screen) {
        // With no system to show there is nothing for the clerk to read, so the form closes
        // without a pop-up.
        if (b.shown) {
            putfield(PROGRESS_FORM, "status", fmsg("built_contract_sys", text_of(r.o.number)));
            flushscr();
            // The clerk reads the counts before the screen goes.
            fpopmsg("built_contract_sys", text_of(r.o.number));
        }
        closform(PROGRESS_FORM);
    }
}
