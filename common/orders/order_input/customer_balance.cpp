// The customer's side of order input: credit position, balance, choice.
#include "common/orders/order_input/customer_balance.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_input/order_input_services.h"
#include "common/orders/browses/common_browses.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

// Works out whether a customer's credit allows an order, carries the order's value into the
// account balance and lets the clerk choose the customer. Both credit checks run through
// credit_check, with credit_rule choosing between them; it reads the balance, sums the open items,
// shows the figures and leaves them with oi_saved_totals for a later call. The balance updates
// lock the account, add a difference, rewrite and unlock it, then read the order's customer again
// into the caller's buffer. That last read sets errcode, so an earlier failure is put back after
// it.
constexpr int CUSTOMER_FILE = 18;
constexpr int CUSTOMER_COP_EXTENSION = 265;
// The open item's outstanding amount in the base currency, and in its
// own currency.
constexpr int ITEM_OUTSTANDING_BASE = 72;
constexpr int ITEM_OUTSTANDING = 80;
// Byte offset within the open item, like the two above; the discount is used by order entry when
// OPSLCRED is YES.
constexpr int ITEM_DISCOUNT = 88;
// Twenty characters and a terminator. The text buffers that callers hand to the credit check must
// be at least this long.
constexpr int TEXT_SIZE = 21;

// Copies the bytes out because a row offset need not be aligned for a double, and a cast pointer
// would also break the aliasing rules.
double row_double(const void* row, int offset) {
    double v = 0;
    std::memcpy(&v, static_cast<const char*>(row) + offset, sizeof v);
    return v;
}

bool is_blank(std::string_view s) { return trim(s).empty(); }

// Reads the customer account into row without lock; under the
// bills-of-exchange project with its compensation rule into *rule.
bool read_customer(int handle, std::string_view account, slcust_row* row, char* rule) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", std::string(account).c_str());
    // A blank matches none of the rule letters tested later, so without the project, or after a
    // failed read, no compensation rule applies.
    if (rule) *rule = ' ';
    if (using_da0417()) {
        slcust_x x{};
        FXMarkColumns(CUSTOMER_FILE, CUSTOMER_COP_EXTENSION);
        FileReadx(CUSTOMER_FILE, 1, handle, 'D', 1, key, 0, row, &x, 0, sizeof *row, sizeof x);
        // The outcome of the extended read is taken from errcode, while the plain read below is
        // judged by its return value.
        if (errcode < 0) return false;
        if (rule) *rule = x.cop_credit_check[0];
        return true;
    }
    return ARead(handle, DBI_EQUAL, key, 1, 0, row, sizeof *row) >= 0;
}


void put_text(char* out, const std::string& text) {
    // A null buffer is skipped, so a caller may leave out texts it does not want; longer text is
    // cut at twenty characters.
    if (out) std::snprintf(out, TEXT_SIZE, "%s", text.c_str());
}

// The account whose balance the order changes.
std::string balance_account(const ophead_row* header, int use_bill_to) {
    // The statement account takes the balance only when the switch is on and the header names one;
    // a blank one falls back to the customer.
    if (use_bill_to && !is_blank(field_text(header->statement_account, 8)))
        return std::string(field_text(header->statement_account, 8));
    return std::string(field_text(header->customer, 8));
}

// Reads the account with lock (the "customer_locked" pop-up paces the
// retries, with the account as text unless quiet). The status of the read.
int read_account_locked(int handle, const std::string& account, bool quiet, slcust_row* row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    row_lock_policy policy;
    policy.popup = "customer_locked";
    policy.popup_text = quiet ? "" : key;
    // The give-up step below runs when the wait ends without the lock and leaves the account in
    // the run log.
    policy.clerk_waits = true;
    policy.give_up = [&account] { runlog_write(fmsg("customer_locked", account)); };
    return wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, row, sizeof *row); }, policy);
}

// Reads the account with lock as read_account_locked does, changes its
// balance by delta and rewrites it. The status of the read or of the
// failed rewrite.
int add_to_balance(int handle, const std::string& account, bool quiet, double delta, slcust_row* row,
                   bool* read_ok) {
    // On success the row is left locked for the caller to release. The read_ok flag separates a
    // row that was never obtained from one that was locked but not rewritten, since both give a
    // negative status.
    const int status = read_account_locked(handle, account, quiet, row);
    *read_ok = status >= 0;
    if (status < 0) return status;
    // The difference is added to the balance just read under lock, not to the caller's older copy,
    // so a change made meanwhile by another process is kept.
    row->balance += delta;
    const int written = ARewrite(handle, row, sizeof *row, 0);
    if (written < 0) fpopmsg("customer_write_error", account, written);
    return written;
}

// Reads the order's customer even when the statement account was the one changed, because the
// caller's buffer describes the customer.
int reread_customer(int handle, const ophead_row* header, slcust_row* customer_buffer) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", std::string(field_text(header->customer, 8)).c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, customer_buffer, sizeof *customer_buffer);
}

}  // namespace

namespace {

// Where the two credit checks differ. Order entry counts each open item at
// its outstanding amount in the item's currency (offset 80), less its share
// of the settlement discount with OPSLCRED, and shows "no_credit_check" as
// the limit's prompt. Direct invoice entry counts it at its outstanding
// amount in the base currency (offset 72), as the sales ledger's own check
// does, ages it by the amount at 80, and shows the text in a field of its
// own.
struct credit_rule {
    bool direct = false;
};

// The verdict goes out through stop_out, -1 to stop, and the function itself returns 0. The stops
// are tested only with check_switch at -1. A limit of -1 stops at once, -2 means no check at all,
// and a limit above zero is compared with the exposure at the end.
int credit_check(const credit_rule& rule, int customer_handle, const ophead_row* header, slcust_row* customer_buffer,
                 double previous_value, int* stop_out, double* open_items_out, int check_switch, int item_handle,
                 char* item_key_buffer, long* date_out, long overdue_day, char* limit_text, char* open_text,
                 char* balance_text, const char* number_format, int add_balance, double order_value,
                 slitem_row* item_buffer, const char* document_type, int use_bill_to, const char* customer_code) {
    const std::string customer(field_text(header->customer, 8));
    char cop_rule = ' ';
    double balance = 0;
    // When the customer cannot be read the balance counts as 0 and the buffer is cleared, so that
    // nothing of a customer read earlier stays in it.
    if (read_customer(customer_handle, customer, customer_buffer, &cop_rule)) balance = customer_buffer->balance;
    else std::memset(customer_buffer, 0, sizeof *customer_buffer);
    const std::string bill_to(field_text(header->statement_account, 8));
    if (use_bill_to && !is_blank(bill_to)) {
        slcust_row other{};
        // An unreadable statement account leaves the customer's own balance in use.
        if (read_customer(customer_handle, bill_to, &other, nullptr)) balance = other.balance;
        if (!read_customer(customer_handle, customer, customer_buffer, &cop_rule))
            std::memset(customer_buffer, 0, sizeof *customer_buffer);
    }
    const std::string code(rtrim(field_text(customer_code ? customer_code : "", 8)));
    // The balance already contains the earlier value of this order, so it is taken off before the
    // new one is counted: 500 including an old 120 becomes 380, and a new 150 then makes 530, not
    // 650. When another customer's code is given, the old value is not part of this balance and
    // nothing is taken off.
    if (code.empty() || code == rtrim(customer)) balance -= previous_value;

    const double limit = header->credit_limit;
    int stop = 0;
    double open = 0;
    if (check_switch == -1 && limit == -1.0) stop = -1;
    if (limit != -2.0) {
        const bool compensation = using_da0417() != 0;
        const bool by_gross = !rule.direct && std::string(rtrim(syskey_get("OPSLCRED", "00"))) == "YES";
        const bool invoice_dates = document_type && document_type[0] == 'I';
        char own_key[RECORD_KEY_MAX + 1];
        char* key = item_key_buffer ? item_key_buffer : own_key;
        slitem_row own_item{};
        slitem_row* item = item_buffer ? item_buffer : &own_item;
        // The filter belongs to the handle the caller passed in, so it is cleared after the loop;
        // left on, it would go on hiding closed items from later reads.
        db_filter_range(item_handle, "status", "O", "O");
        std::snprintf(key, RECORD_KEY_MAX + 1, "%-8.8s", bill_to.c_str());
        // Kept apart from the key because the next reads move the key on. An item of another
        // account ends the loop.
        const std::string prefix(key, 8);
        dbi_read(item_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(item_handle, DBI_NEXT, key, 1, 0, item, sizeof *item) >= 0 &&
               std::memcmp(item->account, prefix.data(), 8) == 0) {
            if (!field_text(item->status).starts_with("O")) continue;
            const std::string type(rtrim(field_text(item->item_type)));
            const bool cop = type == "COP";
            const double outstanding = row_double(item, ITEM_OUTSTANDING);
            // Under the compensation project the customer's rule decides which COP items count: n
            // leaves them all out, c those with a positive currency amount, and d those with a
            // negative outstanding amount.
            if (compensation && cop &&
                (cop_rule == 'n' || (cop_rule == 'c' && item->currency_amount > 0) ||
                 (cop_rule == 'd' && outstanding < 0)))
                continue;
            double amount;
            double aged;
            if (compensation && cop && (cop_rule == 'y' || cop_rule == 'c') && item->currency_amount < 0) {
                // A negative COP amount is turned round and adds to the exposure under rules y and
                // c: -100 counts as 100 owed.
                amount = aged = -item->currency_amount;
            } else if (rule.direct) {
                amount = compensation ? outstanding : row_double(item, ITEM_OUTSTANDING_BASE);
                aged = outstanding;
            } else {
                double deduction = 0;
                const double gross = row_double(item, ITEM_OUTSTANDING_BASE);
                // The discount is reduced to the part still open: with 50 at offset 80, 200 at
                // offset 72 and a discount of 10, 2.5 comes off and 47.5 counts. The test for a
                // positive amount also keeps the division away from zero.
                if (by_gross && gross > 0) deduction = outstanding / gross * row_double(item, ITEM_DISCOUNT);
                amount = aged = outstanding - deduction;
            }
            open += amount;
            // An item of less than one whole unit, such as 0.99, is not aged and cannot stop the
            // order, though it has already been added to the total.
            if (static_cast<long long>(aged) == 0) continue;
            // Other item types count towards the total but are not tested for being overdue.
            if (!(type == "INV" || (compensation && cop))) continue;
            const long day = datchk(field_text(invoice_dates ? item->item_date : item->due_date));
            if (date_out) *date_out = day;
            // An item without a date has not fallen due.
            if (check_switch == -1 && day > 0 && day < overdue_day) stop = -1;
        }
        dbi_clrfltr(item_handle);
    }

    if (limit == -2.0) {
        if (rule.direct) putfield("main", "cr_limit_message", fmsg("no_credit_check"), "cr_limit_prompt", "");
        else putfield("main", "cr_limit_prompt", fmsg("no_credit_check"));
        // Without a credit check the figures are blanked on the screen, so those of a customer
        // shown before do not remain. The caller's text buffers are not touched on this path.
        for (const char* f : {"credit_limit", "sl_bal_prompt", "sl_balance", "outstanding_prompt", "outstanding_balance"})
            putfield("main", f, "");
        oi_saved_totals(nullptr, nullptr, 0);
    } else {
        put_text(limit_text, format_plain_number(number_format, limit));
        put_text(open_text, format_plain_number(number_format, open));
        put_text(balance_text, format_plain_number(number_format, balance));
        if (rule.direct) putfield("main", "cr_limit_message", "");
        putfield("main", "cr_limit_prompt", fmsg("credit_limit"));
        putfield("main", "credit_limit", format_plain_number(number_format, limit));
        putfield("main", "sl_bal_prompt", fmsg("sl_balance"));
        // The names cross here: the sl_balance field shows the total of the open items, and
        // outstanding_balance further down shows the account balance.
        putfield("main", "sl_balance", format_plain_number(number_format, open));
        putfield("main", "outstanding_prompt", fmsg("outstanding"));
        putfield("main", "outstanding_balance", format_plain_number(number_format, balance));
        oi_saved_totals(&balance, &open, 2);
    }
    if (check_switch == -1 && limit > 0) {
        // With a limit of 1000, an order of 300 and open items of 600 come to 900 and pass; a
        // balance of 150 counted in makes 1050 and stops. Reaching the limit exactly is allowed.
        double exposure = order_value + open;
        if (add_balance) exposure += balance;
        if (limit < exposure) stop = -1;
    }
    flushscr();
    if (stop_out) *stop_out = stop;
    if (open_items_out) *open_items_out = open;
    return 0;
}

}  // namespace

int oi_credit_check(int customer_handle, const ophead_row* header, slcust_row* customer_buffer, double previous_value,
                    int* stop_out, double* open_items_out, int check_switch, int item_handle, char* item_key_buffer,
                    long* date_out, long overdue_day, char* limit_text, char* open_text, char* balance_text,
                    const char* number_format, int add_balance, double order_value, slitem_row* item_buffer,
                    const char* document_type, int use_bill_to, const char* customer_code) {
    // The default rule is the one of order entry; the caller's item and key buffers are passed on
    // and hold the last item read afterwards.
    return credit_check(credit_rule{}, customer_handle, header, customer_buffer, previous_value, stop_out,
                        open_items_out, check_switch, item_handle, item_key_buffer, date_out, overdue_day, limit_text,
                        open_text, balance_text, number_format, add_balance, order_value, item_buffer, document_type,
                        use_bill_to, customer_code);
}

int oi_credit_check_direct(int customer_handle, const ophead_row* header, slcust_row* customer_buffer,
                           double previous_value, int* stop_out, double* open_items_out, int check_switch,
                           int item_handle, long* date_out, long overdue_day, const char* number_format,
                           int add_balance, double order_value, const char* document_type, int use_bill_to,
                           const char* customer_code) {
    // Direct entry has no text buffers of its own to offer, so these take the formatted figures
    // and are dropped. The null item and key buffers make the check use its own.
    char limit[32] = "", open[32] = "", balance[32] = "";
    credit_rule rule;
    rule.direct = true;
    return credit_check(rule, customer_handle, header, customer_buffer, previous_value, stop_out, open_items_out,
                        check_switch, item_handle, nullptr, date_out, overdue_day, limit, open, balance, number_format,
                        add_balance, order_value, nullptr, document_type, use_bill_to, customer_code);
}

int oi_customer_balance_update(int customer_handle, slcust_row* customer_buffer, const ophead_row* header,
                               int* first_switch, double new_value, double old_value, int use_bill_to) {
    // The first time the whole value is added, afterwards only the change: an order of 100 adds
    // 100, and raising it to 130 adds 30.
    const double delta = *first_switch ? new_value : new_value - old_value;
    slcust_row row{};
    bool read_ok = false;
    const int status =
        add_to_balance(customer_handle, balance_account(header, use_bill_to), false, delta, &row, &read_ok);
    // Cleared only once the balance is really stored, so that a new attempt after a failure still
    // adds the whole value.
    if (read_ok && status >= 0) *first_switch = 0;
    dbi_unlock(customer_handle, 0);
    const int reread = reread_customer(customer_handle, header, customer_buffer);
    // The read above has replaced errcode, so a failed rewrite or a row still locked is put back
    // for callers that look there. If the account was simply not found, the status of that second
    // read is returned.
    if ((read_ok && status < 0) || status == LOCKED) return errcode = status;
    return reread;
}

int oi_customer_balance_direct(const ophead_row* header, slcust_row* customer_buffer, int customer_handle,
                               int credit_switch, int* first_switch, double new_value, double old_value,
                               int use_bill_to) {
    double delta = *first_switch ? new_value : new_value - old_value;
    // A credit lowers the balance: a new credit of 80 gives -80, and raising it to 100 gives a
    // further -20.
    if (credit_switch) delta = -delta;
    slcust_row row{};
    bool read_ok = false;
    const int status = add_to_balance(customer_handle, balance_account(header, use_bill_to), true, delta, &row, &read_ok);
    // The lock is released only if the account was read with it, whether or not the rewrite
    // worked.
    if (read_ok) {
        if (status >= 0) *first_switch = 0;
        dbi_unlock(customer_handle, 0);
    }
    const int reread = reread_customer(customer_handle, header, customer_buffer);
    if ((read_ok && status < 0) || status == LOCKED) return errcode = status;
    return reread;
}

// Leaves the account locked when it succeeds; the caller has to release it. The row contents are
// dropped, since the purpose is the lock and not the balance.
int oi_customer_balance_hold(const ophead_row* header, int customer_handle, int use_bill_to) {
    slcust_row row{};
    const int status = read_account_locked(customer_handle, balance_account(header, use_bill_to), true, &row);
    return errcode = status;
}

int oi_customer_balance_update_hold(const ophead_row* header, int customer_handle, int use_bill_to) {
    const std::string account = balance_account(header, use_bill_to);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-8.8s", account.c_str());
    // The key buffer is handed to the reads, so the text for the message is a copy of its own.
    const std::string shown(key);
    row_lock_policy policy = row_lock_told("customer_locked", shown);
    policy.clerk_waits = true;
    // Nothing is written yet: the clerk waits in line for a moment, as he
    // would for another clerk's writes, before he is told.
    policy.first_wait_ms = lock_retry_ms();
    policy.give_up = [&account] { runlog_write(fmsg("customer_locked", account)); };
    slcust_row row{};
    // Nothing is changed or unlocked here: a status of zero or more means the account is now
    // locked for the caller.
    return wait_for_row_lock(customer_handle, DBI_EQUAL, key, 1, &row, sizeof row, policy);
}

// Returns 1 when a customer with a code was taken and 0 when the choice was abandoned or came back
// blank. Only the code and the alpha are filled in, so after a 1 the address in the header is
// still the old one.
int oi_customer_choose(int* result_out, ophead_row* header, int header_handle, int customer_handle,
                       slcust_row* customer_record, int restore_switch, const char* order_number,
                       void* header_legal_paper) {
    *result_out = -1;
    // Saved before the browse so that an alpha already on the order can be kept for the chosen
    // customer.
    const std::string alpha(field_text(header->cust_alpha, 9));
    char code[16] = {};
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(header->customer, 8))).c_str());
    const int chosen = cust_browse(customer_handle, code, fmsg("customers").c_str(), 0, 0, "", 0, 0, 0, customer_record);
    if (!chosen) {
        // Abandoning the browse on a stored order reads its header again, which drops changes not
        // yet written; the screen is then filled from that row. Without a stored order the code
        // and address are emptied instead.
        if (restore_switch == -1) {
            char key[RECORD_KEY_MAX + 1];
            // The stored header is found by its order number padded to ten characters; the legal
            // paper record is read by the same key.
            std::snprintf(key, sizeof key, "%-10.10s", order_number ? order_number : "");
            ARead(header_handle, DBI_EQUAL, key, 1, 0, header, sizeof *header);
            if (header_legal_paper) lp_record_read(LP_READ_EQUAL, 1, key, 0, header_legal_paper, LP_ORDER_HEAD);
            putfield("main", "customer_number", field_text(header->customer, 8));
            putfield("main", "cust_alpha", field_text(header->cust_alpha, 9));
            const char* lines[] = {header->address1, header->address2, header->address3, header->address4,
                                   header->address5};
            for (int i = 0; i < 5; ++i) putarray("main", "address", i + 1, field_text(lines[i], 34));
        } else {
            field_pad(header->customer, 8, "");
            for (char* line : {header->address1, header->address2, header->address3, header->address4,
                               header->address5})
                std::memset(line, 0, 34);
            for (int i = 0; i < 5; ++i) putarray("main", "address", i + 1, "");
        }
        return 0;
    }
    // A choice can come back without a code; then just the alpha is cleared and the caller is told
    // that no customer was taken.
    if (is_blank(code)) {
        field_pad(header->cust_alpha, 9, "");
        return 0;
    }
    field_pad(header->customer, 8, code);
    // The alpha already on the order wins; the customer's own is used when it was blank.
    field_set(header->cust_alpha, is_blank(alpha) ? std::string(field_text(customer_record->alpha)) : alpha);
    putfield("main", "customer_number", field_text(header->customer, 8));
    putfield("main", "cust_alpha", field_text(header->cust_alpha));
    return 1;
}

void oi_system_error(int status) {
    // Showing the pop-up may change errcode, and callers may still test it after the message, so
    // it is put back.
    const int kept = errcode;
    fpopmsg("system_error", std::to_string(status));
    errcode = kept;
}

int oi_credit_saved_balances(const order_entry_context*, double* outstanding, double* sl_balance) {
    // The first figure is the account balance and the second the open items total, in the order
    // credit_check stored them. They are those of the last check, not read afresh from the tables.
    oi_saved_totals(outstanding, sl_balance, 1);
    return 0;
}
