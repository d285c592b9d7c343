// The release of one order's lines and the credit exposure of its
// customer: the stock read with the release's own lock rule, the pass over
// the lines (forward orders through the forward-order release, back
// orders allocated again from free stock, bundles through the bundle
// processing) and the exposure measured against the credit limit.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currencies.h"
#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_status/stock_status.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dbi_idle.h"
#include "platform/print/runlog.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/bundle_lines/bundle_lines.h"
#include "sales/order_release/order_release.h"

namespace {

constexpr int ITEM_GROSS = 72;
constexpr int ITEM_OUTSTANDING = 80;
constexpr int ITEM_DISCOUNT = 88;
constexpr int CUSTOMER_FILE = 18;
constexpr int CUSTOMER_COP_EXTENSION = 265;

double row_double(const void* row, int offset) {
    double v = 0;
    std::memcpy(&v, static_cast<const char*>(row) + offset, sizeof v);
    return v;
}

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

bool blank(const char* field, size_t width) { return trim(field_text(field, width)).empty(); }

std::string stock_key_of(const opdet_row& line) {
    char key[32];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
    return key;
}

// The line belongs to a bundle: it carries its bundle's link.
bool bundle_component(const opdet_row& line) { return !blank(line.bundle_link, sizeof line.bundle_link); }

bool bundle_line(const opdet_row& line) { return line.line_type[0] == 'B' || line.line_type[0] == 'b'; }

bool partial_mark(release_run& run, const opdet_row& line) {
    if (!run.s.partial_release || run.a.partial[0] != 'y') return false;
    opdet_row again{};
    opdet_x x{};
    if (!opdet_read(run.line, text_of(line.line_key, 10).c_str(), opdet_line_number(line), 0, again, x)) return false;
    if (bundle_line(line) && again.line_state[0] == 'B') return false;
    return x.partial_release[0] == 'Y';
}

int rewrite_line(release_run& run, const opdet_row& line) {
    opdet_row held{};
    opdet_x x{};
    const std::string order = text_of(line.line_key, 10);
    if (!opdet_read(run.line, order.c_str(), opdet_line_number(line), 1, held, x)) return errcode;
    return opdet_rewrite(run.line, line, x) ? 0 : errcode;
}

// A back-ordered bundle is released through the bundle processing of line
// entry, as though the clerk had raised its allocation to the ordered
// quantity: the components are allocated for whole bundles, short ones
// stay back orders.
bool release_bundle(release_run& run, ophead_row& header, opdet_row& line, release_lines_result& r) {
    if (!bundle_lock_components(run.line, line, std::max(run.s.lock_tries, 1), run.a.interact[0] == 'n')) {
        ++r.back_order_lines;
        return true;
    }
    order_handles handles{};
    handles.header = run.header;
    handles.line = run.line;
    handles.stock = run.stock;
    int32_t installed = run.stock >= 0 ? -1 : 0;
    int32_t back_count = 0;
    double totals[11] = {};
    order_entry_context context{};
    context.header = &header;
    context.customer = &run.customer;
    context.handles = &handles;
    context.stock_installed = &installed;
    context.totals = totals;
    context.mode = OPMODE_SALES_ORDER | BUNDLE_MODE_STOCK_RUN | (run.a.interact[0] == 'n' ? BUNDLE_MODE_RUN_LOG : 0);
    context.back_orders = run.s.back_orders ? -1 : 0;
    context.back_order_count = &back_count;
    line_entry_work work{};
    work.line = line;
    work.image.ordered_qty = line.ordered_qty;
    work.image.second_qty = line.allocated_qty;
    work.image.sell_ordered_qty = line.sell_ordered_qty;
    work.image.sell_second_qty = line.sell_allocated_qty;
    work.line.sell_allocated_qty = line.sell_ordered_qty;
    work.line.allocated_qty = line.ordered_qty;
    product_work product{};
    // The run's status line tells the clerk what it is doing; nothing waits
    // for him.
    putfield("main", "progress_message", fmsg("processing_bundle"));
    flushscr();
    const int processed = bundle_process(context, work, product);
    putfield("main", "progress_message", "");
    // A bundle the processing does not release stays a back order as it
    // was; a failed write has aborted the order's transaction, which its
    // commit then reports.
    if (processed != 1) {
        ++r.back_order_lines;
        dbi_unlock(run.stock, 0);
        return true;
    }
    const int status = rewrite_line(run, work.line);
    if (status < 0) return false;
    line = work.line;
    if (line.line_state[0] == 'B') ++r.back_order_lines;
    if (partial_mark(run, line)) r.partial = true;
    dbi_unlock(run.stock, 0);
    return true;
}

// Allocates one outstanding product line from free stock, or leaves it a
// back order. False when a write failed.
bool release_product(release_run& run, opdet_row& line, double q, release_lines_result& r) {
    const int dp = run.s.qty_dp;
    stock_row stock{};
    dbi_unlock(run.stock, 0);
    const int read = op_release_stock_read(run.stock, stock_key_of(line).c_str(), stock, run.a.interact[0]);
    if (read == 1) {
        // The order goes back whole; its run waits for the row and tries
        // it again.
        run.stock_awaited = stock_key_of(line);
        errcode = LOCKED;
        return false;
    }
    if (!read) {
        if (q > 0) ++r.back_order_lines;
        return true;
    }
    if (run.s.back_orders) stock.back_order_qty -= q;
    double reserved = 0;
    const int ext = stock_reservation_ext();
    if (ext > 0) {
        stock_row again{};
        stock_x x{};
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", stock_key_of(line).c_str());
        FXMarkColumns(STOCK_FILE, ext);
        if (FileReadx(STOCK_FILE, 3, -1, 'D', 1, key, 0, &again, &x, 0, 0, 0))
            reserved = stock_reserved_qty(x.proj_res_qty, x.reserved_qty);
    }
    double free_qty = pellround(stock.units - stock.allocated_qty - reserved, dp);
    if (run.s.inspect_not_free) free_qty = pellround(free_qty - stock.uninspected, dp);
    if (using_da0545()) free_qty -= stock_status_qty(stock_key_of(line).c_str());
    if (run.s.back_orders && q > free_qty) {
        stock.back_order_qty += q;
        line.line_state[0] = 'B';
        ++r.back_order_lines;
    } else {
        stock.allocated_qty += q;
        line.allocated_qty += q;
        line.sell_allocated_qty = pellround(line.sell_ordered_qty, dp);
        line.line_state[0] = ' ';
        if (partial_mark(run, line)) r.partial = true;
    }
    stock.allocated_qty = pellround(stock.allocated_qty, dp);
    stock.forward_order_qty = pellround(stock.forward_order_qty, dp);
    stock.back_order_qty = pellround(stock.back_order_qty, dp);
    if (ARewrite(run.stock, &stock, sizeof stock, 0) < 0) return false;
    dbi_unlock(run.stock, 0);
    line.allocated_qty = pellround(line.allocated_qty, dp);
    line.sell_allocated_qty = pellround(line.sell_allocated_qty, dp);
    return rewrite_line(run, line) >= 0;
}

// The value of the order, as the release counts it: every line but
// comments and bundle components.
double order_value_of(release_run& run, const char* order) {
    double value = 0;
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(run.line, order, after, line, x); after = opdet_line_number(line)) {
        if (line.line_type[0] == 'C' || line.line_type[0] == 'b' || line.bundle_link[0] == 'B') continue;
        value += line.net_value;
    }
    return value;
}

}  // namespace

int op_release_stock_read(int handle, const char* stock_key, stock_row& stock, char interact,
                          release_read_count* count) {
    const int tries = syskey_int("OPRELLOCK", "00");
    char shown[32];
    std::snprintf(shown, sizeof shown, "%-22.22s", stock_key);
    const auto read = [&] {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", shown);
        if (count) ++count->reads;
        return ARead(handle, DBI_EQUAL, key, 1, 1, &stock, sizeof stock);
    };
    // OPRELLOCK tries five lock pauses apart (the wait's own and four more);
    // without them a run that does not ask gives up at once, and the clerk
    // is told before each new try.
    const std::string text(rtrim(shown));
    row_lock_policy policy;
    int locked = 0;
    if (tries > 0) {
        policy.bound = tries;
        policy.waiting = [&] {
            if (++locked >= tries) return;
            for (int p = 0; p < 4; ++p) lock_retry_pause();
            if (count) ++count->pauses;
        };
        policy.give_up = [] {};
    } else if (interact == 'n') {
        policy.bound = 1;
        policy.give_up = [&] { printlog(std::string("release_stopped_ords : ") + fmsg("stock_locked", text)); };
    } else {
        // The clerk's wait would hold the order's writes (on SQLite every
        // other writer of the company with them): a row held now is given
        // back to the caller, which takes the order back and waits for it
        // with nothing held.
        if (dbi_idle_holds_writes() && user_present() && read() == LOCKED) return 1;
        policy.popup = "stock_locked";
        policy.popup_text = text.c_str();
        policy.give_up = [&] { printlog(fmsg("stock_locked", text)); };
    }
    const int status = wait_for_row_lock(read, policy);
    if (status == LOCKED) return 0;
    if (status < 0) {
        // Half an order is never left released: the order's transaction
        // goes, and the run ends as failed; the clerk is told after the
        // rollback, so that nobody waits on the store while he reads it.
        dbi_abortx();
        fpopmsg("stock_error", status);
        finish(1);
    }
    return -1;
}

release_lines_result op_release_lines(release_run& run, ophead_row& header, bool convert) {
    release_lines_result r;
    const std::string order = text_of(header.order_number, 10);
    if (convert) {
        // A forward order that has come due goes through the release of
        // forward orders: its lines leave the forward orders of their stock
        // and are allocated, or back-ordered where OPBACKORD says so.
        order_handles handles{};
        handles.header = run.header;
        handles.line = run.line;
        handles.stock = run.stock;
        stock_row stock{};
        opdet_row line{};
        char key[OPDET_KEY_SIZE + 1] = {};
        int count = 0;
        double free_qty = 0;
        const int done = oi_update_order_stock(stock, line, order.c_str(), key, run.s.inspect_not_free ? "F" : "",
                                               handles, &count, nullptr, run.stock >= 0 ? -1 : 0,
                                               run.s.back_orders ? -1 : 0, &free_qty, 0, nullptr);
        if (done != 1) {
            r.ok = false;
            return r;
        }
        r.back_order_lines = count;
        r.order_value = order_value_of(run, order.c_str());
        if (run.s.original_orders) r.back_order_lines = 1;
        return r;
    }
    if (run.s.original_orders) {
        r.order_value = order_value_of(run, order.c_str());
        r.back_order_lines = 1;
        return r;
    }
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(run.line, order.c_str(), after, line, x); after = opdet_line_number(line)) {
        const char type = line.line_type[0];
        if (type == 'C') continue;
        if (type != 'b' && line.bundle_link[0] != 'B') r.order_value += line.net_value;
        const double q = pellround(line.ordered_qty - line.allocated_qty, run.s.qty_dp);
        if (bundle_line(line)) {
            if (line.line_state[0] == 'B' && run.stock >= 0 && !release_bundle(run, header, line, r)) {
                r.ok = false;
                return r;
            }
            continue;
        }
        if (line.line_state[0] != 'B') {
            if (partial_mark(run, line)) r.partial = true;
            continue;
        }
        if (bundle_component(line)) {
            if (q != 0) ++r.back_order_lines;
            continue;
        }
        if (type == 'S') {
            line.allocated_qty = pellround(line.ordered_qty, run.s.qty_dp);
            line.sell_allocated_qty = pellround(line.sell_ordered_qty, run.s.qty_dp);
            line.line_state[0] = ' ';
            if (rewrite_line(run, line) < 0) {
                r.ok = false;
                return r;
            }
            if (partial_mark(run, line)) r.partial = true;
            continue;
        }
        if (type != 'P' || run.stock < 0) continue;
        if (!release_product(run, line, q, r)) {
            r.ok = false;
            return r;
        }
    }
    return r;
}

// ---------------------------------------------------------------- credit exposure

namespace {

bool read_customer(const std::string& account, bool compensation, slcust_row& row, char& rule) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    rule = ' ';
    if (compensation) {
        slcust_x x{};
        FXMarkColumns(CUSTOMER_FILE, CUSTOMER_COP_EXTENSION);
        if (!FileReadx(CUSTOMER_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return false;
        rule = x.cop_credit_check[0];
        return true;
    }
    const int h = FileOpen(CUSTOMER_FILE, 1);
    return h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

}  // namespace

bool op_release_credit_exposure(release_run& run, const ophead_row& header, double order_value,
                                double& credit_limit) {
    const release_settings& s = run.s;
    std::string account = text_of(header.customer);
    if (s.statement_orders && !blank(header.statement_account, sizeof header.statement_account))
        account = text_of(header.statement_account);
    slcust_row found{};
    char rule = ' ';
    double outstanding_orders = 0;
    if (read_customer(account, s.compensation, found, rule)) {
        run.customer = found;
        run.customer_found = true;
        credit_limit = found.credit_limit;
        outstanding_orders = found.balance;
    }
    outstanding_orders -= order_value;

    double exposure = 0;
    bool stop = false;
    const long cutoff = s.today - s.credit_days;
    const int h = FileOpen(76, 1);
    if (h >= 0) {
        const std::string statement = text_of(header.statement_account);
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-8.8s", statement.c_str());
        const std::string prefix(key, 8);
        slitem_row item{};
        dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
        for (int status = dbi_read(h, DBI_NEXT, key, 1, 0, &item, sizeof item);
             status >= 0 && std::memcmp(item.account, prefix.data(), 8) == 0;
             status = dbi_read(h, DBI_NEXT, key, 1, 0, &item, sizeof item)) {
            if (item.status[0] != 'O') continue;
            const std::string type = text_of(item.item_type);
            const bool cop = s.compensation && type == "COP";
            const double outstanding = row_double(&item, ITEM_OUTSTANDING);
            if (cop && (rule == 'n' || (rule == 'c' && item.currency_amount > 0) || (rule == 'd' && outstanding < 0)))
                continue;
            if (cop && (rule == 'y' || rule == 'c') && item.currency_amount < 0) {
                exposure += -item.currency_amount;
            } else {
                const double gross = row_double(&item, ITEM_GROSS);
                const double share =
                    s.discount_share && gross > 0 ? outstanding / gross * row_double(&item, ITEM_DISCOUNT) : 0;
                exposure += outstanding - share;
            }
            if (type != "INV" && !cop) continue;
            const long day = datchk(field_text(s.by_item_date ? item.item_date : item.due_date));
            if (day > 0 && day < cutoff) stop = true;
        }
    }

    int decimals = s.local_dp;
    const std::string currency = text_of(run.customer.currency);
    if (!currency.empty()) {
        const std::string date = datconv(s.today);
        if (using_da0659()) {
            if (curr_convert_by_type(s.base_currency.c_str(), currency.c_str(), s.currency_type.c_str(),
                                     s.year.c_str(), s.period.c_str(), date.c_str(), "", 0, 0) == 0) {
                const rate_record record = curr_last_rate();
                decimals = curr_decimals(currency.c_str());
                exposure = curr_apply_rate_inverse(exposure, &record, -2);
                if (credit_limit > 0) credit_limit = curr_apply_rate_inverse(credit_limit, &record, -2);
            }
        } else {
            const int got = currency_period_rate(currency.c_str(), s.year.c_str(), s.base_currency.c_str(),
                                                 s.currency_type.c_str(), s.period.c_str(), date.c_str(), "");
            if (got < 0 && got != -2) {
                printlog(std::string("release_stopped_ords : ") +
                         fmsg("rate_missing", s.year, currency, s.currency_type));
            } else {
                const double rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
                decimals = curr_rate_now.decimals;
                const auto convert = [&](double v) {
                    return pellround(curr_rate_now.operator_ == '/' ? v * rate : v / rate, decimals);
                };
                exposure = convert(exposure);
                if (credit_limit > 0) credit_limit = convert(credit_limit);
            }
        }
    }
    exposure = pellround(exposure + order_value, decimals);
    if (credit_limit > 0) {
        const double limit = pellround(credit_limit, decimals);
        if (limit < exposure || (s.outstanding_orders && limit < exposure + outstanding_orders)) stop = true;
    }
    return stop;
}
