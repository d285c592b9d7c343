// The conversion of a standard order or quotation into the new sales order
// on the header form (F4), and F1 on a header form after it: the order is
// finished at once.
//
// Everything the conversion writes, from the quotation's erasure to the
// new order's last rewrite, lies in one transaction: a conversion that
// fails or is cut off midway leaves the source, its stock and the
// customer's balance as they were. The only question that does not depend
// on what is written (the date required of a source in the past) is asked
// before the transaction starts.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/bundle_lines/bundle_back_orders.h"
#include "common/orders/document_numbers/order_numbering.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/orders/transport_planning/transport_lines.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/supersession/supersession.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/ec_trade/ec_records.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/after_commit.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "sales/order_entry/order_entry_internal.h"
#include "tables/payment_terms.h"
#include "tables/stock.h"

namespace {

constexpr int CUSTOMER_FILE = 18;
constexpr int LEGAL_HEADER = 8;
constexpr int LEGAL_LINE = 9;

const char* row_of(const ophead_row& h) { return reinterpret_cast<const char*>(&h); }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

template <size_t N>
void set_text(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

// The program letter (and the order browse's mode) of the source choice,
// given back on every way out.
class letter_scope {
public:
    explicit letter_scope(const char* letter) {
        std::memcpy(saved_, order_letter, sizeof saved_);
        std::snprintf(order_letter, sizeof order_letter, "%s", letter);
        order_browse_set_mode(order_letter);
    }
    ~letter_scope() {
        std::memcpy(order_letter, saved_, sizeof saved_);
        order_browse_set_mode(order_letter);
    }
    letter_scope(const letter_scope&) = delete;
    letter_scope& operator=(const letter_scope&) = delete;

private:
    char saved_[2];
};

// The dates of the header form when F4 was pressed.
struct typed_dates {
    std::string required, received, promised;
};

// Reads the source number on form "order_convert" until F1 or a source
// that passes its checks: then the source is held with lock in the
// order's header buffer (with its extension and legal-paper row, its
// before-image kept) and true is answered. False for F1.
bool choose_source(opord_run& r) {
    opord_order& o = r.o;
    const letter_scope letter("P");
    char number[OP_NUMBER_SIZE];
    std::snprintf(number, sizeof number, "%s", op_last_number_keys(o.number, "O"));
    for (;;) {
        useform("order_convert");
        fkeys(fmsg("list_129"));
        allowkey({1, 2, 9, 0});
        usefield(1, "order_number", 0, number);
        const int k = newget(1, 0);
        if (k == 1) return false;
        if (k == 2) {
            order_browse(number, r.h.header);
            continue;
        }
        if (k != 9 && k != 0) continue;
        const std::string source = opord_text(number, 10);
        if (source.empty()) continue;
        ophead_row probe{};
        ophead_x probe_x{};
        ophead_read(r.h.header, source.c_str(), 0, probe, probe_x);
        if (errcode == MISSING) {
            fpopmsg("not_on_file", source);
            continue;
        }
        if (errcode < 0) {
            oi_system_error(errcode);
            continue;
        }
        if (probe.status[0] != 'S' && probe.status[0] != 'Q') {
            fpopmsg("not_std_or_quote", source);
            continue;
        }
        if (using_project("DA0744", 0) && !branch_doc_allowed(source.c_str(), "OP")) {
            fpopmsg("invalid_quote_branch", source);
            continue;
        }
        ophead_read(r.h.header, source.c_str(), 1, o.header, o.x);
        if (errcode == LOCKED) {
            fpopmsg("order_locked", source);
            continue;
        }
        if (errcode < 0) {
            oi_system_error(errcode);
            continue;
        }
        if (o.header.status[0] != 'S' && o.header.status[0] != 'Q') {
            // Changed by another user since it was looked at.
            dbi_unlock(r.h.header, 0);
            fpopmsg("not_std_or_quote", source);
            continue;
        }
        char key[OPHEAD_KEY_SIZE];
        order_key(key, source.c_str());
        o.legal = opheadl_row{};
        lp_record_read(LP_READ_EQUAL, 1, key, 1, &o.legal, LEGAL_HEADER);
        audit_sop_keep(0, OPHEAD_FILE, row_of(o.header));
        return true;
    }
}

// The date required of the new order: the date typed on the header form
// when it lies after today; else the source's when it is today or later;
// else the clerk keeps the source's past date with F9 on
// "standard_order_date", or takes the typed date with any other key.
std::string date_required(const opord_run& r, const typed_dates& typed, const ophead_row& source) {
    const long today_day = r.s.today;
    const long typed_day = datchk(typed.required);
    if (typed_day > today_day) return typed.required;
    const std::string from_source = opord_text(source.date_required, 8);
    if (datchk(from_source) >= today_day) return from_source;
    allowkey({});
    poplist({fmsg("standard_order_date", from_source), fmsg("F9accept_F1reject")});
    return gotkey == 9 ? from_source : typed.required;
}

// Reads the customer with lock, the clerk pacing the tries behind
// "customer_locked" while another user holds it. The read's status.
int read_customer_locked(const opord_run& r, const char* account, slcust_row& row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account);
    row_lock_policy policy;
    policy.popup = "customer_locked";
    policy.popup_text = account;
    policy.clerk_waits = true;
    return wait_for_row_lock([&] { return ARead(r.h.customer, DBI_EQUAL, key, 1, 1, &row, sizeof row); }, policy);
}

// The work of one conversion inside its transaction.
class conversion {
public:
    conversion(opord_run& r, const ophead_row& source, const typed_dates& typed, std::string required,
               std::map<int, char> demand_answers)
        : r_(r), source_(source), typed_(typed), required_(std::move(required)),
          demand_answers_(std::move(demand_answers)),
          source_number_(opord_text(source.order_number, 10)), new_number_(opord_text(r.o.number, 10)),
          quotation_(source.status[0] == 'Q') {}

    // Steps from the source's erasure to the new order's last rewrite; true
    // when all were done (the caller commits), false with the reason kept
    // for tell_refusal (the caller aborts first, so that the clerk reads it
    // with nothing of the company's held).
    bool run() {
        return hold_new_balance() && consume_source() && take_customer() && write_header() && copy_lines() &&
               move_letter_terms() && copy_texts() && add_to_balance() && total_up() && rewrite_header();
    }

    // Tells the clerk why run() failed.
    void tell_refusal() const {
        if (!refusal_key_.empty()) fpopmsg_list(refusal_key_, refusal_args_);
    }

    double value() const { return value_; }
    int back_orders() const { return back_orders_; }
    int lines() const { return lines_; }

private:
    // Where the balance of orders is the statement account's, the account
    // the conversion moves is the one its accounts give the new order, which
    // the source's may not be: it is held through the run's own handle
    // before the conversion's first write, as opord_balance_hold holds the
    // source's there, so that a wait for another clerk's hold of it keeps no
    // other writer back; until the transaction ends. Nothing is held where
    // the accounts cannot be made (the conversion refuses them later).
    bool hold_new_balance() {
        const opord_order& o = r_.o;
        if (!r_.s.stat_order || r_.customer_hold < 0 || (r_.s.kind.mode & (OPMODE_STANDARD | OPMODE_QUOTATION)))
            return true;
        char key[16];
        std::snprintf(key, sizeof key, "%-8.8s", opord_text(o.header.customer, 8));
        slcust_row customer{};
        if (ARead(r_.h.customer, DBI_EQUAL, key, 1, 0, &customer, sizeof customer) < 0) return errcode = 0, true;
        auto order = std::make_unique<opord_order>(o);
        std::string refusal, argument;
        if (!opord_convert_accounts(r_.h.customer, r_.formats.currency_dp, *order, customer, refusal, argument))
            return errcode = 0, true;
        const int status = oi_customer_balance_update_hold(&order->header, r_.customer_hold, 1);
        if (status == MISSING) return errcode = 0, true;
        if (status < 0) return refuse("system_error", {std::to_string(status)});
        dbi_after_end([&r = r_](bool) { dbi_unlock(r.customer_hold, 0); });
        errcode = 0;
        return true;
    }

    // A quotation is consumed: the number it became is noted on it for its
    // audit, then it is erased. A standard order stays as it is.
    bool consume_source() {
        opord_order& o = r_.o;
        if (aus_tax_) registration_ = aus_head_tax(&source_, nullptr, AUS_GET, nullptr, 0, nullptr);
        if (!quotation_) {
            dbi_unlock(r_.h.header, 0);
            lp_record_unlock(1, LEGAL_HEADER);
            return true;
        }
        std::snprintf(o.header.derived_order, sizeof o.header.derived_order, "%-10.10s", new_number_.c_str());
        if (!ophead_rewrite(r_.h.header, o.header, o.x)) return write_failed(source_number_);
        lp_record_write(LP_WRITE_REWRITE, 1, &o.legal, LEGAL_HEADER);
        audit_sop_amend(0, OPHEAD_FILE, row_of(o.header));
        if (!ophead_erase(r_.h.header, source_number_.c_str())) return write_failed(source_number_);
        char key[OPHEAD_KEY_SIZE];
        order_key(key, source_number_.c_str());
        lp_record_erase(1, key, LEGAL_HEADER);
        audit_sop_delete(0, OPHEAD_FILE);
        if (aus_tax_) {
            aus_head_tax(&source_, nullptr, AUS_DELETE, nullptr, 0, nullptr);
            if (aus_head_tax_failed()) return write_failed(source_number_);
        }
        return true;
    }

    // The source's customer, held until the new header is made, gives the
    // order its accounts and currency.
    bool take_customer() {
        opord_order& o = r_.o;
        const std::string account = opord_text(o.header.customer, 8);
        slcust_row customer{};
        const int status = read_customer_locked(r_, account.c_str(), customer);
        if (status < 0) {
            if (status == MISSING) return refuse("cust_not_on_file", {account});
            return refuse("system_error", {std::to_string(status)});
        }
        o.customer = customer;
        opord_exchange_rate(r_, customer.currency);
        std::string key, argument;
        if (opord_convert_accounts(r_.h.customer, r_.formats.currency_dp, o, customer, key, argument)) return true;
        return refuse(key, {argument});
    }

    // The new header: number, dates, status and credit check, origin;
    // written with its audit and held with lock.
    bool write_header() {
        opord_order& o = r_.o;
        ophead_row& h = o.header;
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", new_number_.c_str());
        gettime();
        set_text(h.date_entered, sysdate);
        set_text(h.due_date, "        ");
        set_text(h.date_required, required_.c_str());
        set_text(h.date_received, typed_.received.empty() ? sysdate : typed_.received.c_str());
        set_text(h.price_date, sysdate);
        const char rule = syskey_get("OPPRICEDAT", "00")[0];
        const char* from = rule == 'D'   ? h.date_despatched
                           : rule == 'E' ? h.date_entered
                           : rule == 'Q' ? h.date_required
                           : rule == 'R' ? h.date_received
                                         : nullptr;
        if (from) set_text(h.price_date, opord_text(from, 8));
        const char btb = lower(h.back_to_back[0]);
        forward_ = btb != 'y' && btb != 'c' && datchk(required_) > r_.s.forward_limit;
        set_text(h.status, forward_ ? "1" : "5");
        if (h.status[0] == '5') {
            o.credit_stop = opord_credit_check(r_, true);
            if (o.credit_stop) set_text(h.status, "2");
        }
        dbi_unlock(r_.h.customer, 0);
        value_ = h.order_discount;
        if (!typed_.promised.empty()) set_text(h.date_promised, typed_.promised.c_str());
        h.order_origin[0] = source_.status[0];
        h.order_origin[1] = '\0';
        std::snprintf(h.source_order, sizeof h.source_order, "%-10.10s", source_number_.c_str());
        h.derived_order[0] = '\0';
        set_text(h.acknowledgement, " ");
        // An original order waits at '4' for the orders split off it.
        if (r_.o.original_orders && h.status[0] == '5') set_text(h.status, "4");

        ophead_write(r_.h.header, h, o.x);
        if (errcode == DUPLICATE) return refuse("order_just_used", {new_number_});
        if (errcode < 0) return write_failed(new_number_);
        // An order planned as a whole takes the source's transport
        // requirements.
        if (using_da0746_da0820() && o.x.planning_level[0] == '0' &&
            !tplan_requirements_move(tplan_order_key(source_number_.c_str()).c_str(),
                                     tplan_order_key(new_number_.c_str()).c_str()))
            return write_failed(new_number_);
        if (!move_ec_header()) return write_failed(new_number_);
        std::snprintf(o.legal.order_no, sizeof o.legal.order_no, "%-10.10s", new_number_.c_str());
        lp_record_write(LP_WRITE_ADD, 1, &o.legal, LEGAL_HEADER);
        audit_sop_create(OPHEAD_FILE, row_of(h));
        dbi_unlock(r_.h.header, 0);
        if (aus_tax_) {
            // The source's tax registration goes with the order.
            aus_head_tax(&h, nullptr, AUS_SET, registration_.c_str(), 0, nullptr);
            aus_head_tax(&h, nullptr, AUS_ADD, nullptr, 0, nullptr);
            if (aus_head_tax_failed()) return write_failed(new_number_);
        }
        return reread_header();
    }

    // The source's EC trade details go with it: the new order takes the
    // source's EC row (a quotation's own row is erased), or the defaults
    // of its customer when the source had none.
    bool move_ec_header() {
        if (!ec_trade_in_use()) return true;
        opheade_row row{};
        if (!ec_head_read(source_number_.c_str(), &row, EC_SO_HEADER, -1, 0)) {
            const std::string customer = opord_text(r_.o.header.customer, 8);
            ec_head_defaults(customer.c_str(), &row, EC_SO_HEADER, "");
        }
        field_set(row.doc_key, new_number_);
        opheade_row stored{};
        const bool exists = ec_head_read(new_number_.c_str(), &stored, EC_SO_HEADER, -1, 0) != 0;
        if (!ec_head_save(&row, exists ? "R" : "W", EC_SO_HEADER, -1, 0)) return false;
        return !quotation_ || ec_record_delete(source_number_.c_str(), EC_SO_HEADER, -1, 0, "") != 0;
    }

    // The source's lines under the new number, each allocated as a new
    // order's line would be; a quotation's own lines are erased.
    bool copy_lines() {
        const ophead_row& h = r_.o.header;
        const bool stock = r_.s.stock_installed;
        const char* rule = lower(h.back_to_back[0]) == 'y' || lower(h.back_to_back[0]) == 'c' ? "N" : r_.s.std_alloc;
        const long due_day = datchk(opord_text(h.date_required, 8));
        static long period_dates[64];
        op_load_period_dates(period_dates);
        const bool ship_date = syskey_yes("OPSHIPDATE", "00") != 0;
        int after = 0;
        for (;;) {
            opdet_row line{};
            opdet_x x{};
            if (!opdet_next(r_.h.line, source_number_.c_str(), after, line, x)) {
                if (errcode == ENDFILE || errcode == MISSING) return true;
                return refuse("system_error", {std::to_string(errcode)});
            }
            const int number = opdet_line_number(line);
            after = number;
            char source_key[OPDET_KEY_SIZE], new_key[OPDET_KEY_SIZE];
            order_line_key(source_key, source_number_.c_str(), number);
            order_line_key(new_key, new_number_.c_str(), number);
            char legal[256] = {};
            const bool has_legal = lp_record_read(LP_READ_EQUAL, 1, source_key, 0, legal, LEGAL_LINE) != 0;
            const double taxable = aus_tax_ ? aus_line_tax(source_key, AUS_GET, 0) : 0;
            if (quotation_) {
                if (!opdet_erase(r_.h.line, source_number_.c_str(), number)) return write_failed(source_number_);
                if (has_legal) lp_record_erase(1, source_key, LEGAL_LINE);
                if (aus_tax_) {
                    aus_line_tax(source_key, AUS_DELETE, 0);
                    if (aus_line_tax_failed()) return write_failed(source_number_);
                }
            }
            std::memcpy(line.line_key, new_key, sizeof line.line_key - 1);

            stock_row stock_rec{};
            if (using_project("DA0650", 0) && stock && line.line_type[0] == 'P') replace_superseded(line, stock_rec);
            const bool bundle = std::toupper(static_cast<unsigned char>(line.line_type[0])) == 'B';
            if (!bundle || forward_) {
                if (line.line_type[0] != 'C') {
                    int back = 0;
                    // Stock awaiting inspection is free only where the
                    // company lets it be issued.
                    const char inspect[2] = {st_settings().inspect, '\0'};
                    oi_line_stock_allocate(line, stock_rec, rule, inspect, r_.h.stock, r_.stock_installed_flag,
                                           r_.decimals.qty_dp, nullptr, static_cast<int>(due_day),
                                           static_cast<int>(r_.s.forward_limit), &back, nullptr, 0);
                    if (back) ++back_orders_;
                    if (line.line_type[0] == 'P' && stock) {
                        op_demand_change_prompt(new_key, r_.h.stock, stock_rec, r_.s.stock_period, 1, 1,
                                                line.ordered_qty, r_.decimals.qty_dp, demand_answer(number),
                                                opord_text(h.date_required, 8), 0, period_dates, 0);
                    }
                    if (stock) dbi_unlock(r_.h.stock, 0);
                    value_ += value_unless_b_line(&line, line.net_value);
                }
            } else {
                // The components come with their bundle, allocated again
                // for whole bundles; the bundle is short when one is.
                int last = number;
                bundle_back_order_args args;
                args.header = &h;
                args.demand_period = r_.s.stock_period;
                args.demand_answer = r_.s.demand_update[0];
                args.demand_answers = &demand_answers_;
                args.period_dates = period_dates;
                args.qty_decimals = r_.decimals.qty_dp;
                args.decimals = &r_.decimals;
                // The components' EC trade statistics go with them.
                args.ec_stats = true;
                args.value = &value_;
                args.original_orders = r_.o.original_orders != 0;
                const int short_lines = bundle_back_order(line, r_.h.line, source_number_.c_str(), number,
                                                          quotation_, last, stock, &args);
                if (short_lines < 0) return write_failed(new_number_);
                // The bundle line stands for its components in the order's value.
                value_ += value_unless_b_line(&line, line.net_value);
                back_orders_ += short_lines;
                set_text(line.line_state, bundle_qty_nonzero(line.sell_ordered_qty - line.sell_allocated_qty) ? "B" : " ");
                after = last;
            }
            if (ship_date && line.line_type[0] != 'C' && line.line_type[0] != 'S') {
                const std::string header_date = opord_text(h.date_required, 8);
                const std::string line_date = opord_text(line.ship_date, 8);
                if (line_date != header_date && datchk(header_date) >= datchk(line_date))
                    set_text(line.ship_date, header_date.c_str());
            }
            // The line's discount links belong to projects not installed with
            // this program; a line planned by itself takes its transport
            // requirements.
            if (!opdet_write(r_.h.line, line, x)) return write_failed(new_number_);
            // The line's EC trade statistics go with it (moved from a
            // quotation, copied from a standard order). Statistics that are
            // not available where the program runs have been said so; a
            // row that could not be written fails the conversion.
            errcode = 0;
            if (line.line_type[0] != 'C' &&
                !op_line_ec_stats(source_key, &line, &h, &r_.decimals, quotation_ ? -1 : 0) && errcode < 0)
                return write_failed(new_number_);
            if (using_da0746_da0820() && r_.o.x.planning_level[0] == '1' && !tplan_requirements_move(source_key, new_key))
                return write_failed(new_number_);
            // Each line of an original order stands for its own original
            // line, in no section (the source's lines had none).
            if (r_.o.original_orders) {
                const int originals = r_.h.original_order > 0 ? r_.h.original_order : FileOpen(OPORIGX_FILE, 1);
                if (oo_link_write(4, originals, line, new_number_.c_str(), "", r_.h.section, "", -1) != -1)
                    return write_failed(new_number_);
            }
            if (aus_tax_ && taxable != 0) {
                // The line's taxable value goes with it.
                aus_line_tax(new_key, AUS_SET, taxable);
                aus_line_tax(new_key, AUS_ADD, 0);
                if (aus_line_tax_failed()) return write_failed(new_number_);
            }
            if (has_legal) {
                std::memcpy(legal, new_key, OPDET_KEY_SIZE - 1);
                lp_record_write(LP_WRITE_ADD, 1, legal, LEGAL_LINE);
            }
            ++lines_;
        }
    }

    // A superseded product on the line is replaced by its successor.
    void replace_superseded(opdet_row& line, stock_row& stock_rec) {
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        stock_x x{};
        FXMarkColumns(8, -1);
        if (!FileReadx(8, 1, r_.h.stock, 'D', 1, key, 1, &stock_rec, &x, 0, sizeof stock_rec, sizeof x)) return;
        char successor[24] = "";
        oi_supersession(stock_rec, x, r_.o.header, line, successor, r_.h.stock, 0, 0, 1, r_.s.kind.mode);
        dbi_unlock(r_.h.stock, 0);
    }

    // The source's letter terms move to the new order. A company without
    // the table has none to move.
    bool move_letter_terms() {
        const int was_open = oplttrm_file(CM_HANDLE, 0);
        if (was_open < 0 && oplttrm_file(CM_OPEN, 1) < 0) return true;
        const int handle = oplttrm_file(CM_HANDLE, 0);
        char source[OP_NUMBER_SIZE];
        std::snprintf(source, sizeof source, "%-10.10s", source_number_.c_str());
        bool moved = true;
        for (;;) {
            char key[OPHEAD_KEY_SIZE + 8] = {};
            std::memcpy(key, source, 10);
            ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
            oplttrm_row row{};
            oplttrm_x ext{};
            if (!oplttrm_next(source, 1, &row, &ext)) break;
            if (!oplttrm_update(&row, &ext, '3')) {
                moved = write_failed(source_number_);
                break;
            }
            char target[OP_NUMBER_SIZE];
            std::snprintf(target, sizeof target, "%-10.10s", new_number_.c_str());
            std::memcpy(row.order_number, target, sizeof row.order_number);
            if (!oplttrm_update(&row, &ext, '1')) {
                moved = write_failed(new_number_);
                break;
            }
        }
        if (was_open < 0) {
            const errcode_kept kept;
            oplttrm_file(CM_CLOSE, 0);
        }
        return moved;
    }

    // The texts of the source follow it to the new order.
    bool copy_texts() {
        // The discount entries, and the schemes chosen on the source, go
        // (from a quotation) or are copied to the new order.
        if (using_project("DA0514", 0)) {
            if (opdsc_repos_copy(source_number_.c_str(), new_number_.c_str(), quotation_ ? 1 : 0) < 0)
                return write_failed(new_number_);
            if (using_da0514_da0864() &&
                opdsc_head_schemes_copy(new_number_.c_str(), source_number_.c_str(), quotation_ ? 1 : 0) < 0)
                return write_failed(new_number_);
        }
        if (!using_project("DA0720", 0)) return true;
        if (xtext_delete_by_type(XTEXT_ORDER_HEADER, new_number_.c_str()) ||
            xtext_copy_header(XTEXT_ORDER_HEADER, new_number_.c_str(), source_number_.c_str()) ||
            xtext_copy_lines(XTEXT_ORDER_HEADER, new_number_.c_str(), source_number_.c_str()))
            return write_failed(new_number_);
        if (quotation_ && xtext_delete_by_type(XTEXT_ORDER_HEADER, source_number_.c_str()))
            return write_failed(source_number_);
        return true;
    }

    // The customer's balance of orders grows by the conversion's value.
    bool add_to_balance() {
        opord_order& o = r_.o;
        int first = 1;
        const int status = oi_customer_balance_update(r_.h.customer, &o.customer, &o.header, &first, value_, 0,
                                                      r_.s.stat_order ? 1 : 0);
        dbi_unlock(r_.h.customer, 0);
        if (status == MISSING) {
            o.currency.code[0] = '\0';
            return true;
        }
        return status >= 0;
    }

    // The new order's totals from its lines, as an existing order shows
    // them; the customer's balance keeps the conversion's value until the
    // order is finished.
    bool total_up() {
        opord_order& o = r_.o;
        ophead_row& h = o.header;
        opord_formats_load(r_);
        if (!oi_calc_order_totals(r_.s.kind.mode, h, o.totals, r_.formats, r_.h.line, o.counts, r_.s.margins ? -1 : 0,
                                  r_.s.order_discount ? -1 : 0, nullptr))
            return write_failed(new_number_);
        ophead_row stored{};
        ophead_x stored_x{};
        if (!ophead_read(r_.h.header, new_number_.c_str(), 1, stored, stored_x)) return write_failed(new_number_);
        h.net_total = stored.net_total;
        h.gross_total = stored.gross_total;
        h.lines_total = stored.lines_total;
        h.base_net_total = stored.base_net_total;
        h.base_gross_total = stored.base_gross_total;
        h.base_lines_total = stored.base_lines_total;
        h.base_order_discount = stored.base_order_discount;
        return true;
    }

    // The new header rewritten with its audit.
    bool rewrite_header() {
        opord_order& o = r_.o;
        if (!ophead_rewrite(r_.h.header, o.header, o.x)) return write_failed(new_number_);
        lp_record_write(LP_WRITE_REWRITE, 1, &o.legal, LEGAL_HEADER);
        audit_sop_amend(0, OPHEAD_FILE, row_of(o.header));
        dbi_unlock(r_.h.header, 0);
        lp_record_unlock(1, LEGAL_HEADER);
        return true;
    }

    bool reread_header() {
        opord_order& o = r_.o;
        if (!ophead_read(r_.h.header, new_number_.c_str(), 1, o.header, o.x))
            return refuse("system_error", {std::to_string(errcode)});
        audit_sop_keep(0, OPHEAD_FILE, row_of(o.header));
        return true;
    }

    // The demand question's answer for the source's line number: the
    // clerk's, given before the writes began, else the company's setting.
    char demand_answer(int number) const {
        const auto given = demand_answers_.find(number);
        return given != demand_answers_.end() ? given->second : r_.s.demand_update[0];
    }

    bool write_failed(const std::string& number) { return refuse("write_failed", {number, std::to_string(errcode)}); }

    // Keeps what the clerk is told of a failed step: false.
    bool refuse(const std::string& key, std::vector<std::string> args) {
        refusal_key_ = key;
        refusal_args_ = std::move(args);
        return false;
    }

    opord_run& r_;
    const ophead_row source_;
    const typed_dates typed_;
    const std::string required_;
    const std::map<int, char> demand_answers_;
    const std::string source_number_;
    const std::string new_number_;
    const bool quotation_;
    const bool aus_tax_ = using_project("DA0418", 0) != 0;  // supplementary tax rows of orders
    std::string registration_;
    std::string refusal_key_;
    std::vector<std::string> refusal_args_;
    bool forward_ = false;
    double value_ = 0;
    int back_orders_ = 0;
    int lines_ = 0;
};

}  // namespace

int opord_convert_accounts(int customer_handle, int decimals, opord_order& order, const slcust_row& customer,
                           std::string& refusal, std::string& argument) {
    ophead_row& header = order.header;
    std::snprintf(header.invoice_account, sizeof header.invoice_account, "%-8.8s", customer.invoice_account);
    // The customer row keeps no statement or group account of its own (the
    // header form takes them as blank too): the statement account follows
    // the invoice account, the group reference stays the source's.
    std::snprintf(header.statement_account, sizeof header.statement_account, "%-8.8s", "");
    if (!*opord_text(header.invoice_account, 8))
        std::snprintf(header.invoice_account, sizeof header.invoice_account, "%-8.8s", customer.customer);
    if (!*opord_text(header.statement_account, 8))
        std::snprintf(header.statement_account, sizeof header.statement_account, "%s", header.invoice_account);
    char key[16];
    slcust_row other{};
    std::snprintf(key, sizeof key, "%-8.8s", header.statement_account);
    if (ARead(customer_handle, DBI_EQUAL, key, 1, 0, &other, sizeof other) < 0) {
        refusal = "stat_add_not_found";
        argument = opord_text(header.statement_account, 8);
        return 0;
    }
    const double limit = opord_limit_in_order_currency(order, other.credit_limit, decimals);
    header.credit_limit = limit;
    std::snprintf(key, sizeof key, "%-8.8s", header.invoice_account);
    if (ARead(customer_handle, DBI_EQUAL, key, 1, 0, &other, sizeof other) < 0) {
        refusal = "inv_add_not_found";
        argument = opord_text(header.invoice_account, 8);
        return 0;
    }
    return -1;
}

// Asks the clerk, before the conversion writes anything, whether the demand
// of each stock line of the source changes (as the conversion would ask for
// each in turn), so that no other clerk's writes wait for his answers. The
// answers by line number ('U' or 'N'); none where the company's setting
// answers, stock is not installed, or a line's product may be replaced by
// its successor (the question names the product the line ends with, so it
// is asked as the line is converted).
std::map<int, char> ask_demand_first(opord_run& r, const ophead_row& source) {
    std::map<int, char> answers;
    const char setting = r.s.demand_update[0];
    if (!r.s.stock_installed || setting == 'U' || setting == 'N' || using_project("DA0650", 0)) return answers;
    const std::string number = opord_text(source.order_number, 10);
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(r.h.line, number.c_str(), after, line, x); after = opdet_line_number(line)) {
        if (line.line_type[0] != 'P' || std::fabs(line.ordered_qty) < 1e-12) continue;
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        const int answer = poplist_keys({fmsg("list_48", std::string(rtrim(key)))},
                                        {DEMAND_UPDATE_KEY, DEMAND_NO_UPDATE_KEY});
        answers[opdet_line_number(line)] = answer == DEMAND_UPDATE_KEY ? 'U' : 'N';
    }
    return answers;
}

int opord_convert(opord_run& r) {
    opord_order& o = r.o;
    // What the header form held when F4 was pressed: the new order goes on
    // from it when no conversion is made.
    const ophead_row form_header = o.header;
    const ophead_x form_x = o.x;
    const opheadl_row form_legal = o.legal;
    const slcust_row form_customer = o.customer;
    const order_currency form_currency = o.currency;
    const order_totals form_totals = o.totals;
    const order_line_counts form_counts = o.counts;
    const int form_credit_stop = o.credit_stop;
    typed_dates typed{opord_text(form_header.date_required, 8), "", ""};
    typed.received = opord_text(form_header.date_received, 8);
    typed.promised = opord_text(form_header.date_promised, 8);
    auto back_to_form = [&] {
        dbi_unlock(r.h.header, 0);
        dbi_unlock(r.h.customer, 0);
        lp_record_unlock(1, LEGAL_HEADER);
        o.header = form_header;
        o.x = form_x;
        o.legal = form_legal;
        o.customer = form_customer;
        o.currency = form_currency;
        o.totals = form_totals;
        o.counts = form_counts;
        o.credit_stop = form_credit_stop;
        closform("order_convert");
        return -1;
    };

    openform("order_convert");
    if (!choose_source(r)) return back_to_form();
    const ophead_row source = o.header;
    putfield("order_convert", "order_number", opord_text(source.order_number, 10));
    const std::string required = date_required(r, typed, source);

    conversion work(r, source, typed, required, ask_demand_first(r, source));
    {
        dbi_transaction txn;
        if (txn.status() < 0) {
            oi_system_error(txn.status());
            return back_to_form();
        }
        if (!work.run()) {
            txn.abort();
            work.tell_refusal();
            return back_to_form();
        }
        const int committed = txn.commit();
        if (committed < 0) {
            oi_system_error(committed);
            return back_to_form();
        }
    }

    // The new order goes on as an existing order, held by this run.
    const std::string number = opord_text(o.number, 10);
    ophead_read(r.h.header, number.c_str(), 1, o.header, o.x);
    if (errcode < 0) opord_system_error(errcode);
    opord_hold(r);
    char key[OPHEAD_KEY_SIZE];
    order_key(key, number.c_str());
    lp_record_read(LP_READ_EQUAL, 1, key, 1, &o.legal, LEGAL_HEADER);
    audit_sop_keep(0, OPHEAD_FILE, row_of(o.header));
    closform("order_convert");
    o.amend = -1;
    std::snprintf(o.customer_at_arrival, sizeof o.customer_at_arrival, "%s", opord_text(o.header.customer, 8));
    std::snprintf(o.statement_at_arrival, sizeof o.statement_at_arrival, "%s",
                  opord_text(o.header.statement_account, 8));
    o.btb_at_arrival = o.header.back_to_back[0];
    o.release_at_arrival = o.x.partial_release[0];
    // The customer's balance carries the conversion's value already.
    o.value_before = work.value();
    r.back_order_count = work.back_orders();
    r.line_count = work.lines();
    op_status_text("main", o.header.status, r.s.kind.mode, o.header.hold);
    return 0;
}

opord_next opord_finish_converted(opord_run& r) {
    opord_order& o = r.o;
    const std::string account = opord_text(o.header.customer, 8);
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    slcust_row customer{};
    slcust_x customer_x{};
    FXMarkColumns(CUSTOMER_FILE, -1);
    if (!FileReadx(CUSTOMER_FILE, 1, r.h.customer, 'D', 1, key, 0, &customer, &customer_x, 0, sizeof customer,
                   sizeof customer_x)) {
        fpopmsg("cust_not_on_file", account);
        return opord_next::header;
    }
    o.customer = customer;
    o.customer_x = customer_x;
    dbi_transaction txn;
    if (txn.status() < 0) opord_system_error(txn.status());
    opord_reread_locked(r);
    return opord_finish(r, txn);
}
