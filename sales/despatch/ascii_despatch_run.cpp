// Mode "A" of despatch confirmation: the run over an ASCII despatch file.
// Order by order: the header and details are read (ascii_despatch_file),
// the stored order is checked, the file's header fields applied, each line
// that the file reports confirmed through the despatch of one line, and
// the order completed as every mode completes it. Every rejection and
// outcome goes to the run log with the run's counters.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch_internal.h"

namespace {

constexpr int SLCUST_FILE = 18;

// The reader state of this process's run.
ascii_despatch_state run_state;

ascii_allocate_fn allocate_hook = nullptr;

bool blank(std::string_view s) { return trim(s).empty(); }

// A read with lock of a run without a clerk: a row another user holds is
// tried about a minute, a second apart; then the caller logs it as held
// and passes the item over. The status of the last try.
int read_waiting(const std::function<int()>& read) {
    row_lock_policy policy;
    return wait_for_row_lock(read, policy);
}

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

std::string line_no_of(const opdet_row& line) { return std::string(line.line_key + 10, 4); }

bool service_in_full() { return syskey_yes("OPDESPSERV", "") != 0; }

// The line's quantity to despatch, in stock units and in its own unit.
double to_despatch(const opdet_row& line) { return line.ordered_qty - line.despatched_qty; }
double to_despatch_unit(const opdet_row& line, int unit_mode) {
    if (unit_mode == OPDENT_UNITS_SELL) return line.sell_ordered_qty - line.sell_despatched_qty;
    return to_despatch(line);
}

// The detail of the file for the line, when it has one.
bool detail_of(ascii_despatch_state& st, const opdet_row& line, ascii_detail_entry* out) {
    char key[5];
    std::memcpy(key, line.line_key + 10, 4);
    key[4] = '\0';
    return ll_read(&st.details, 'D', 0, key, out) != 0;
}

// Logs a line-level rejection and marks the order.
void reject_line(ascii_despatch_state& st, const opdet_row& line, const std::string& message,
                 const std::string& second = "") {
    opdent_log_message(st, ASCII_LOG_LINE, &line, message, second);
    st.order_error = 1;
}

// The stock record of the line read with lock and released at once: that
// it is there and not held by another user. The message key of the
// refusal, or null.
const char* stock_available(const opdet_row& line, stock_row& stock) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key);
    const int status = read_waiting([&] {
        char again[RECORD_KEY_MAX + 1];
        std::memcpy(again, k, sizeof again);
        FileRead(STOCK_FILE, 2, 'D', 1, again, 1, &stock, 0);
        return errcode;
    });
    if (status >= 0) {
        FileUnlock(STOCK_FILE, 2);
        return nullptr;
    }
    return status == LOCKED ? "stock_locked" : "stock_missing";
}

// Where DA0398 is installed a product line needs the cost source of its
// warehouse; without one its reason is logged on the line given (the line
// itself, or the bundle it belongs to) and the order marked.
bool cost_source_found(ascii_despatch_state& st, opdent_state& r, const opdet_row& line, const opdet_row& logged_on) {
    if (!using_da0398()) return true;
    rate_record rate{};
    char currency[4] = {};
    char message[128] = {};
    const std::string warehouse = text(line.warehouse, sizeof line.warehouse);
    if (opc_get_cost_source(warehouse.c_str(), r.s.base_currency, r.o.currency.code, &rate, r.s.year,
                            r.s.currency_type, r.s.period, "", nullptr, nullptr, currency, 0, message, nullptr))
        return true;
    reject_line(st, logged_on, message);
    return false;
}

// Converts a quantity text of a bundle's line into the line's unit and
// stock units; false after "bundle_invalid_qty".
bool component_qty(ascii_despatch_state& st, opdent_state& r, const opdet_row& bundle, const opdet_row& comp,
                   const char* qty_text, double& qty, double& stock_qty) {
    const int dp = opdent_unit_qty_decimals(comp, r.s.unit_mode);
    if (numchk(rtrim(field_text(qty_text, 21)), dp, &qty) != 0 || qty <= 0) {
        reject_line(st, bundle, fmsg("bundle_invalid_qty", trim(line_no_of(comp))));
        return false;
    }
    stock_qty = qty;
    if (r.s.unit_mode == OPDENT_UNITS_SELL) {
        stock_qty = unit_qty_apply(qty, opdent_line_qty_decimals(comp), comp.unit_factor, comp.unit_operator);
    }
    return true;
}

// Reads the lines of the order after line number after (0: from the
// first), calling each(line, x) until it answers false or the order ends.
template <class F>
void each_line_after(opdent_state& r, const char* order, int after, F each) {
    opdet_row line{};
    opdet_x x{};
    for (int n = after; opdet_next(r.t.line, order, n, line, x); n = opdet_line_number(line)) {
        if (!each(line, x)) return;
    }
}

}  // namespace

void ascii_set_allocate(ascii_allocate_fn fn) { hook_note("ascii_set_allocate", fn != nullptr); allocate_hook = fn; }

bool ascii_allocate(ascii_despatch_state& st, opdet_row& line, stock_row& stock, double stock_qty) {
    if (allocate_hook) return allocate_hook(st, line, stock, stock_qty);
    opdent_log_message(st, ASCII_LOG_LINE, &line, fmsg("serial_batch_not_built"));
    return false;
}

// ---------------------------------------------------------------- start

int opdent_ascii_start(opdent_state& r, const char* path) {
    if (!using_da0414()) {
        fpopmsg("invalid_parameter");
        return -3;
    }
    if (using_da0398() && opc_check_cost_keys() != 0) return -5;
    setapp("op", "despatch_confirm_A", 0);
    ascii_state_clear(run_state, path);
    r.ascii = &run_state;
    opdent_log_start(path);
    const std::string alloc(rtrim(syskey_get("OPALLOCSER", "")));
    if (alloc != "IN" && alloc != "OUT") {
        printlog(fmsg("OPALLOCSER_IN_OUT"));
        return -4;
    }
    // The file is the user's choice, inside the company's folders or the
    // despatch files' folder (OPFILESDD): a typed path reaches no other.
    std::string file;
    if (!clerk_path(path ? path : "", {"OPFILESDD"}, file)) {
        printlog(fmsg("path_outside", path ? path : ""));
        return -1;
    }
    run_state.file = file_open(file, "r");
    if (!run_state.file) {
        printlog(fmsg("ASCII_file_A_err", path ? path : ""));
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- header fields

void opdent_apply_header(ascii_despatch_state& st, ophead_row& h) {
    if (st.given[AH_DATE_DESPATCHED] && !blank(st.date_despatched)) {
        field_set(h.date_despatched, st.date_despatched);
    } else {
        field_set(h.date_despatched, datconv(today()));
    }
    auto copy = [&](int flag, char* field, size_t width, const char* value) {
        if (st.given[flag]) field_set(field, width, rtrim(value));
    };
    char* const addresses[5] = {h.address1, h.address2, h.address3, h.address4, h.address5};
    for (int i = 0; i < 5; ++i) copy(AH_ADDRESS1 + i, addresses[i], sizeof h.address1, st.address[i]);
    copy(AH_VEHICLE_REFERENCE, h.vehicle_reference, sizeof h.vehicle_reference, st.vehicle_reference);
    copy(AH_DELIVERY_METHOD, h.delivery_method, sizeof h.delivery_method, st.delivery_method);
    copy(AH_PAYER, h.payer_reference, sizeof h.payer_reference, st.payer);
    copy(AH_RESPONSIBILITY, h.payer_response, sizeof h.payer_response, st.responsibility);
    copy(AH_DELIVERY_REASON, h.delivery_reason, sizeof h.delivery_reason, st.delivery_reason);
    copy(AH_SHIPPER_CODE1, h.shipper1, sizeof h.shipper1, st.shipper_code[0]);
    copy(AH_SHIPPER_CODE2, h.shipper2, sizeof h.shipper2, st.shipper_code[1]);
    copy(AH_SHIPPER_CODE3, h.shipper3, sizeof h.shipper3, st.shipper_code[2]);
    copy(AH_SHIPPING_TEXT, h.shipping_text, sizeof h.shipping_text, st.shipping_text);
    copy(AH_APPEARANCE, h.appearance_text, sizeof h.appearance_text, st.appearance);
    copy(AH_SHIPPING_DEPT, h.shipping_department, sizeof h.shipping_department, st.shipping_dept);
    if (st.given[AH_TOTAL_PACKAGES]) h.total_packages = st.total_packages;
    if (st.given[AH_TOTAL_SHIP_WEIGHT]) h.shipping_weight = st.total_ship_weight;
    if (st.given[AH_SHIPPING_NOTE_IND]) {
        if (h.ship_note_flag[0] == 'P') {
            opdent_log_message(st, ASCII_LOG_LINE, nullptr, fmsg("ship_note_printed"));
        } else {
            h.ship_note_flag[0] = st.shipping_note_ind;
            h.ship_note_flag[1] = '\0';
        }
    }
}

// ---------------------------------------------------------------- bundles

bool opdent_check_bundle(ascii_despatch_state& st, opdent_state& r, const opdet_row& b, double& bundle_qty) {
    const bool services_full = service_in_full();
    const std::string order = text(b.line_key, 10);
    // 1. The bundle's ratio: the first product component the file gives
    // (or, counting only without OPDESPSERV, the first service one).
    opdet_row lead{};
    ascii_detail_entry lead_detail{};
    bool product_found = false, service_found = false;
    for (int f = ll_read0(&st.details, 'F', nullptr); f; f = ll_read0(&st.details, 'N', nullptr)) {
        const ascii_detail_entry d = *reinterpret_cast<const ascii_detail_entry*>(ll_current_data(&st.details));
        opdet_row comp{};
        opdet_x x{};
        char no[5];
        std::memcpy(no, d.line_no, 4);
        no[4] = '\0';
        if (!opdet_read(r.t.line, order.c_str(), std::atoi(no), 0, comp, x)) continue;
        if (!opdet_in_bundle(comp, b)) continue;
        if (comp.line_type[0] == 'P') {
            lead = comp;
            lead_detail = d;
            product_found = true;
            break;
        }
        if (!service_found) {
            service_found = true;
            if (!services_full) {
                lead = comp;
                lead_detail = d;
            }
        }
    }
    const double b_due = to_despatch_unit(b, r.s.unit_mode);
    if (product_found || (service_found && !services_full)) {
        const double lead_due = to_despatch_unit(lead, r.s.unit_mode);
        if (b_due == 0 || lead_due == 0) {
            reject_line(st, b, fmsg("bundle_zero_qty"));
            return false;
        }
        double q = 0, sq = 0;
        if (!component_qty(st, r, b, lead, lead_detail.qty_text, q, sq)) return false;
        bundle_qty = q * b_due / lead_due;
    } else if (service_found) {
        if (b_due == 0) {
            reject_line(st, b, fmsg("bundle_zero_qty"));
            return false;
        }
        bundle_qty = b_due;
    } else {
        return false;  // the file names no component: the bundle is not despatched
    }
    // 3. A whole number of bundles, not above what is to despatch.
    if (std::fabs(bundle_qty - std::round(bundle_qty)) > 1e-9) {
        reject_line(st, b, fmsg("bundle_imbalance"));
        return false;
    }
    bundle_qty = std::round(bundle_qty);
    if (!using_da0812() && bundle_qty > b_due + 1e-9) {
        reject_line(st, b, fmsg("quantity_greaterB"));
        return false;
    }
    // 4. Every component in proportion, 6. its stock there and free.
    bool ok = true;
    each_line_after(r, order.c_str(), opdet_line_number(b), [&](const opdet_row& comp, const opdet_x&) {
        if (!opdet_in_bundle(comp, b)) return false;
        const bool product = comp.line_type[0] == 'P';
        if (!product && services_full) return true;
        char no[5];
        std::memcpy(no, comp.line_key + 10, 4);
        no[4] = '\0';
        ascii_detail_entry d{};
        if (ll_read(&st.details, 'D', 0, no, &d) == 0) {
            reject_line(st, b, fmsg("bundle_invalid"));
            ok = false;
            return false;
        }
        double q = 0, sq = 0;
        if (!component_qty(st, r, b, comp, d.qty_text, q, sq)) {
            ok = false;
            return false;
        }
        d.qty = q;
        d.stock_qty = sq;
        ll_rewrite(&st.details, &d);
        const int dp = opdent_unit_qty_decimals(comp, r.s.unit_mode);
        const double expected = pellround(to_despatch_unit(comp, r.s.unit_mode) * bundle_qty / b_due, dp);
        if (!amounts_equal(q, expected)) {
            reject_line(st, b, fmsg("bundle_imbalance"));
            ok = false;
            return false;
        }
        if (product && !cost_source_found(st, r, comp, b)) {
            ok = false;
            return false;
        }
        if (product && r.s.stock_installed) {
            stock_row stock{};
            if (const char* refusal = stock_available(comp, stock)) {
                const std::string key = std::string(refusal) + "B";
                reject_line(st, b, fmsg(key, text(comp.warehouse, 3), text(comp.product, 21)));
                ok = false;
                return false;
            }
        }
        return true;
    });
    return ok;
}

// ---------------------------------------------------------------- lines

namespace {

// Checks the despatched quantity text of a line and converts it: qty in
// the line's unit, stock_qty in stock units. False after the line's
// message (the order error flag set).
bool line_quantity(ascii_despatch_state& st, opdent_state& r, const opdet_row& line, const char* qty_text,
                   double& qty, double& stock_qty) {
    const int dp = opdent_unit_qty_decimals(line, r.s.unit_mode);
    if (numchk(rtrim(field_text(qty_text, 21)), dp, &qty) != 0 || qty < 0) {
        reject_line(st, line, fmsg("bad_detail_value", "despatched_qty"));
        return false;
    }
    const bool over_allowed = using_da0812() && syskey_yes("OPALLCONF", "");
    if (!over_allowed && qty > to_despatch_unit(line, r.s.unit_mode) + 1e-9) {
        reject_line(st, line, fmsg("quantity_greater"));
        return false;
    }
    stock_qty = qty;
    if (r.s.unit_mode == OPDENT_UNITS_SELL && line.line_type[0] == 'P') {
        stock_qty = unit_qty_apply(qty, opdent_line_qty_decimals(line), line.unit_factor, line.unit_operator);
        if (qty > 0 && stock_qty <= 0) {
            reject_line(st, line, fmsg("units_problem"));
            return false;
        }
    } else if (r.s.unit_mode == OPDENT_UNITS_MULTIPLE && line.line_type[0] == 'P' && line.unit_factor > 0 &&
               !qty_is_multiple(qty, line.unit_factor)) {
        reject_line(st, line, fmsg("quantity_not_mult"));
        return false;
    }
    if (line.serial_indicator[0] == 'S' && std::fabs(stock_qty - std::round(stock_qty)) > 1e-9) {
        reject_line(st, line, fmsg("stock_qty_not_int"));
        return false;
    }
    return true;
}

// Confirms one line through the despatch of one line; a failure is
// logged on the line. True when it did not fail.
bool despatch_one(ascii_despatch_state& st, opdent_state& r, opdet_row& line, opdet_x& x, double stock_qty,
                  double qty, int& despatched) {
    ascii_line_order o;
    o.header = &r.o.header;
    o.header_x = &r.o.header_x;
    o.legal = r.s.legal_paper ? &r.o.legal : nullptr;
    o.header_handle = r.t.header;
    o.line_handle = r.t.line;
    o.stock_handle = r.t.stock;
    o.service_handle = r.t.service;
    o.memo_number = r.o.memo_number;
    o.order_dp = r.o.value_dp;
    o.value_format = r.o.value_format;
    o.currency = r.o.currency.code;
    o.rate_operator = r.o.currency.op[0] ? r.o.currency.op[0] : '*';
    o.rate = r.o.currency.rate == 0 ? 1 : r.o.currency.rate;
    o.narrative = st.comment;
    const int result = ascii_despatch_line(o, line, x, stock_qty, qty);
    if (result > 0) ++despatched;
    if (result < 0) reject_line(st, line, fmsg("line_not_confirmed", errcode));
    return result >= 0;
}

// Confirms the lines of the order that the file reports. The number of
// lines despatched.
int confirm_lines(ascii_despatch_state& st, opdent_state& r) {
    const bool services_full = service_in_full();
    const std::string order = text(r.o.header.order_number, 11);
    int despatched = 0;
    each_line_after(r, order.c_str(), 0, [&](const opdet_row& stored, const opdet_x& stored_x) {
        opdet_row line = stored;
        opdet_x x = stored_x;
        const char type = line.line_type[0];
        if (type == 'C' || line.line_state[0] == 'D' || line.line_state[0] == 'P') return true;
        if (!blank(field_text(line.bundle_link))) return true;  // goes with its bundle header
        ascii_detail_entry d{};
        const bool has_detail = detail_of(st, line, &d);
        double qty = 0, stock_qty = 0;
        if (type == 'B' || type == 'b') {
            if (!opdent_check_bundle(st, r, line, qty)) return true;
            stock_qty = qty;
            // The tracked components' serials and batches first.
            if (allocate_hook && r.s.stock_installed) {
                stock_row none{};
                if (!allocate_hook(st, line, none, stock_qty)) {
                    st.order_error = 1;
                    return true;
                }
            }
        } else if (type != 'P' && services_full) {
            qty = to_despatch_unit(line, r.s.unit_mode);
            stock_qty = to_despatch(line);
        } else {
            if (!has_detail) return true;
            stock_row stock{};
            bool tracked = false;
            if (!blank(field_text(line.warehouse)) && r.s.stock_installed && type == 'P') {
                if (const char* refusal = stock_available(line, stock)) {
                    reject_line(st, line, fmsg(refusal, text(line.warehouse, 3), text(line.product, 21)));
                    return true;
                }
                const char tracking = stock.traceability[0];
                tracked = line.serial_indicator[0] == 'S' || (tracking != 'N' && tracking != ' ' && tracking != '\0');
            }
            if (type == 'P' && !blank(field_text(line.warehouse)) && !cost_source_found(st, r, line, line)) return true;
            if (!line_quantity(st, r, line, d.qty_text, qty, stock_qty)) return true;
            // The file's serials and batches are allocated to a tracked line
            // before it is despatched.
            if (tracked) {
                if (!allocate_hook) {
                    reject_line(st, line, fmsg("serial_batch_not_built"));
                    return true;
                }
                if (!allocate_hook(st, line, stock, stock_qty)) {
                    st.order_error = 1;
                    return true;
                }
            } else if (type == 'P' && allocate_hook && r.s.stock_installed && !blank(field_text(line.warehouse)) &&
                       using_da0812() && stock_qty > line.allocated_qty + 1e-9) {
                // Despatched above its quantity to despatch: the line's
                // allocation is topped up to what leaves.
                if (!allocate_hook(st, line, stock, stock_qty)) {
                    st.order_error = 1;
                    return true;
                }
            }
        }
        if (has_detail && d.labels_given) field_set(line.no_of_labels, rtrim(field_text(d.labels)));
        if (has_detail && d.packaging_given) field_set(line.package_code, rtrim(field_text(d.packaging)));
        if (type == 'B' || type == 'b') {
            // The components go first, each with the quantity the bundle
            // check settled, then the bundle line itself.
            bool all = true;
            each_line_after(r, order.c_str(), opdet_line_number(line), [&](const opdet_row& c, const opdet_x& cx) {
                if (!opdet_in_bundle(c, line)) return false;
                opdet_row comp = c;
                opdet_x comp_x = cx;
                ascii_detail_entry cd{};
                double cq = 0, csq = 0;
                if (detail_of(st, comp, &cd) && (comp.line_type[0] == 'P' || !services_full)) {
                    cq = cd.qty;
                    csq = cd.stock_qty;
                    if (cd.labels_given) field_set(comp.no_of_labels, rtrim(field_text(cd.labels)));
                    if (cd.packaging_given) field_set(comp.package_code, rtrim(field_text(cd.packaging)));
                } else if (comp.line_type[0] != 'P' && services_full) {
                    cq = to_despatch_unit(comp, r.s.unit_mode);
                    csq = to_despatch(comp);
                } else {
                    return true;
                }
                if (!despatch_one(st, r, comp, comp_x, csq, cq, despatched)) all = false;
                return true;
            });
            if (!all) return true;  // the bundle line stays for a later confirmation
        }
        despatch_one(st, r, line, x, stock_qty, qty, despatched);
        return true;
    });
    return despatched;
}

// Every line of the order stands despatched while the order still waits
// for its confirmation: a run was stopped after its last line and before
// it completed the order, which is completed now as that run would have.
bool all_lines_despatched(opdent_state& r) {
    opdent_count_lines(r, false);
    return r.o.counted > 0 && r.o.despatched == r.o.counted && r.o.part_despatched == 0;
}

// Logs the order-level refusal, releases what the order holds, and passes
// over the rest of the order in the file.
void refuse_order(ascii_despatch_state& st, opdent_state& r, const std::string& message) {
    opdent_log_message(st, ASCII_LOG_ORDER, nullptr, message);
    opdent_release(r);
    FileUnlock(SLCUST_FILE, 2);
    if (std::strcmp(st.record_type, "HEADER") != 0 && st.record_type[0]) opdent_skip_to_record(st, "HEADER", nullptr);
}

// One order of the file, from its HEADER record on.
void ascii_order(ascii_despatch_state& st, opdent_state& r) {
    ++st.counters.orders_processed;
    if (!opdent_read_header(st)) {
        if (std::strcmp(st.record_type, "HEADER") != 0 && st.record_type[0])
            opdent_skip_to_record(st, "HEADER", nullptr);
        return;
    }
    const std::string number = text(st.order_number, sizeof st.order_number);
    r.o = opdent_order{};
    field_set(r.o.number, number);
    // 2. The order header with lock.
    const int header_status = read_waiting([&] {
        ophead_read(r.t.header, number.c_str(), 1, r.o.header, r.o.header_x);
        return errcode;
    });
    if (header_status < 0) {
        refuse_order(st, r, fmsg(header_status == LOCKED ? "order_locked" : "order_missing", number));
        return;
    }
    r.o.locked = true;
    {
        char key[OPHEAD_KEY_SIZE];
        order_key(key, number.c_str());
        lp_record_read(LP_READ_EQUAL, 1, key, 1, &r.o.legal, LP_ORDER_HEAD);
    }
    audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&r.o.header));
    const std::string customer = text(r.o.header.customer, sizeof r.o.header.customer);
    {
        slcust_row c{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-8.8s", customer.c_str());
        if (FileRead(SLCUST_FILE, 1, 'D', 1, k, 0, &c, 0)) field_set(st.customer_name, rtrim(field_text(c.name)));
    }
    const char* refusal = nullptr;
    if (r.o.header.hold[0] == 'H') refusal = "order_held";
    else if (r.o.header.status[0] != '6') refusal = "order_not_status_6";
    else if (r.o.header.ship_note_flag[0] == 'H') refusal = "shipnote_held";
    else if (op_despatch_held(number.c_str(), customer.c_str(), &r.t.despatch_held, 0) != 0) refusal = "despatch_held";
    if (refusal) {
        refuse_order(st, r, fmsg(refusal, number));
        return;
    }
    // 3. The customer with lock.
    {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-8.8s", customer.c_str());
        const int status = read_waiting([&] {
            char again[RECORD_KEY_MAX + 1];
            std::memcpy(again, k, sizeof again);
            FileRead(SLCUST_FILE, 2, 'D', 1, again, 1, &r.o.customer, 0);
            return errcode;
        });
        if (status < 0) {
            refuse_order(st, r, fmsg(status == LOCKED ? "customer_locked" : "customer_missing", customer));
            return;
        }
    }
    // 4. Purchase-serial items, and the currency of the customer.
    if (opdent_has_purchase_serials(r, number.c_str()) != 0) {
        refuse_order(st, r, fmsg("partial_serial_items", number));
        return;
    }
    opdent_customer_setup(r);
    if (r.o.error[0]) {
        refuse_order(st, r, r.o.error);
        return;
    }
    // 5. The details of the file.
    ascii_lists_clear(st);
    if (!opdent_read_details(st) && !all_lines_despatched(r)) {
        ++st.counters.orders_rejected;
        opdent_release(r);
        FileUnlock(SLCUST_FILE, 2);
        return;
    }
    // 6. The despatch.
    opdent_count_lines(r, false);
    const double value_before = r.o.value_before;
    r.o.whole_order = false;
    r.o.memo_number = r.s.lifo_fifo ? opdent_next_memo_number(number.c_str()) : 0;
    opdent_apply_header(st, r.o.header);
    r.o.lines_despatched = confirm_lines(st, r);
    opdent_complete(r);
    // The file's component numbers name the components of the systems.
    if (!st.order_error) opdent_build_equipment(r, false);
    const double value_after = order_value_total(number.c_str(), r.t.line);
    if (!amounts_equal(value_after, value_before))
        opdent_customer_balance_add(r, customer.c_str(), value_after - value_before, true);
    FileUnlock(SLCUST_FILE, 2);
    opdent_release(r);
}

}  // namespace

void opdent_ascii_outcome(opdent_state& r, int result, const char* back_order) {
    if (!r.ascii) return;
    ascii_despatch_state& st = *r.ascii;
    if (back_order && *back_order) {
        opdent_log_message(st, ASCII_LOG_INFO, nullptr,
                           fmsg(st.hold_back_order == 'Y' ? "back_order_createdH" : "back_order_created",
                                trim(back_order)));
        ++st.counters.back_orders_created;
    }
    if (result == OPDENT_NOTHING) {
        opdent_log_message(st, ASCII_LOG_INFO, nullptr, fmsg("order_no_change"));
        ++st.counters.orders_no_change;
    } else if (result == OPDENT_PART) {
        opdent_log_message(st, ASCII_LOG_INFO, nullptr, fmsg("order_part_desp"));
        ++st.counters.orders_part_desp;
    } else {
        const bool held = r.o.header.hold[0] == 'H';
        opdent_log_message(st, ASCII_LOG_INFO, nullptr, fmsg(held ? "order_fully_despH" : "order_fully_desp"));
        ++st.counters.orders_fully_desp;
    }
}

int opdent_ascii_run(opdent_state& r) {
    ascii_despatch_state& st = *r.ascii;
    ascii_lists_create(st);
    opdent_skip_to_record(st, "HEADER", nullptr);
    while (std::strcmp(st.record_type, "HEADER") == 0) ascii_order(st, r);
    ascii_lists_destroy(st);
    opdent_log_end(st);
    if (st.file) std::fclose(st.file);
    st.file = nullptr;
    return st.result;
}
