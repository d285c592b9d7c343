// Advance payment allocation of sales orders: the customer's open advances
// (opadvh.m) are allocated to an order (opadvd.m) on the form "adv_alloc".
#include "sales/order_advances/order_advances.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/sales_ledger.h"
#include "tables/sales_order_advances.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int SLCADV_FILE = 874;  // the customer's advance percentage
constexpr int OPADVH_FILE = 877;
constexpr int OPADVD_FILE = 878;
constexpr int SLOT = 1;
constexpr int ADVANCE_ROWS_MAX = 50;  // rows the form may show at most

double g_allocated = 0;  // the total of the last successful allocation

// The field's text without trailing blanks.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// "%-8.8s" of the account: the key part of every advance row.
std::string account_key(const char* account) {
    char key[9];
    std::snprintf(key, sizeof key, "%-8.8s", account ? account : "");
    return key;
}

// "%-10.10s" of the order number and of an advance number.
std::string order_key(const char* order) {
    char key[11];
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    return key;
}

std::string advance_key(const char* advance) {
    char key[11];
    std::snprintf(key, sizeof key, "%-10.10s", advance ? advance : "");
    return key;
}

// Reads the row of key equal (lock as asked) into row. The read's status.
template <class Row>
int read_equal(int file, const std::string& key, int lock, Row& row) {
    char buffer[RECORD_KEY_MAX + 1] = {};
    std::snprintf(buffer, sizeof buffer, "%s", key.c_str());
    FileRead(file, SLOT, 'D', 1, buffer, lock, &row, 0);
    return errcode;
}

// Amounts compare to the cent: what the form can show and the clerk type.
bool cents_equal(double a, double b) { return std::fabs(a - b) < 0.005; }

// The amount allocated to the order from an advance before this pass
// (0 when the order has no row for it).
double allocated_before(const std::string& account, const std::string& order, const char* advance) {
    opadvd_row row{};
    if (read_equal(OPADVD_FILE, account + order + advance_key(advance), 0, row) < 0) return 0;
    return row.amount;
}

// True when the order already has an allocation of the account's advances.
bool has_allocations(const std::string& account, const std::string& order) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s%s", account.c_str(), order.c_str());
    opadvd_row row{};
    if (!FileRead(OPADVD_FILE, SLOT, 'D', 1, key, 0, &row, 0) && !FileRead(OPADVD_FILE, SLOT, 'N', 1, key, 0, &row, 0))
        return false;
    return std::memcmp(row.account, account.data(), 8) == 0 && std::memcmp(row.order_number, order.data(), 10) == 0;
}

// One advance as it must be stored: the header row to rewrite (when the
// balance changes) and the allocation row to write, rewrite or erase.
struct advance_change {
    const opadv_entry* entry = nullptr;
    bool header_found = false;
    bool detail_found = false;
};

// Reads with lock every row the allocation changes. False when one is held
// by another user, an advance vanished, or a read failed: this process's
// locks on the advance tables are then given back and nothing is changed.
bool lock_all(const std::string& account, const std::string& order, const opadv_set& set, bool first_time,
              std::vector<advance_change>& changes) {
    for (const opadv_entry& e : set.entries) {
        advance_change c;
        c.entry = &e;
        const double difference = first_time ? e.allocated : e.allocated - e.before;
        opadvh_row head{};
        const int head_status = read_equal(OPADVH_FILE, account + advance_key(e.advance_number), 1, head);
        if (head_status == LOCKED || (head_status < 0 && head_status != MISSING)) return false;
        c.header_found = head_status >= 0;
        if (!c.header_found && !cents_equal(difference, 0)) return false;  // the advance is gone
        opadvd_row detail{};
        const int detail_status =
            read_equal(OPADVD_FILE, account + order + advance_key(e.advance_number), 1, detail);
        if (detail_status == LOCKED || (detail_status < 0 && detail_status != MISSING)) return false;
        c.detail_found = detail_status >= 0;
        changes.push_back(c);
    }
    return true;
}

// Gives back this process's locks on the advance tables (rows written in
// an open transaction stay held until it ends).
void unlock_all() {
    FileUnlock(OPADVH_FILE, SLOT);
    FileUnlock(OPADVD_FILE, SLOT);
}

// Stores the allocation: every balance moves by what changed, every
// allocation row follows its amount. 0, or the failing status (the
// transaction is aborted: nothing of the order's pass is kept).
int store_all(const std::string& account, const std::string& order, bool first_time,
              const std::vector<advance_change>& changes) {
    dbi_transaction txn;
    for (const advance_change& c : changes) {
        const opadv_entry& e = *c.entry;
        const double difference = first_time ? e.allocated : e.allocated - e.before;
        if (c.header_found && !cents_equal(difference, 0)) {
            opadvh_row head{};
            bool ok = read_equal(OPADVH_FILE, account + advance_key(e.advance_number), 1, head) >= 0;
            if (ok) {
                head.balance = head.balance - difference;
                ok = FileRewrite(OPADVH_FILE, SLOT, &head);
            }
            if (!ok) {
                const int status = errcode;
                txn.abort();
                return status;
            }
        }
        opadvd_row detail{};
        const std::string key = account + order + advance_key(e.advance_number);
        bool ok = true;
        if (!c.detail_found) {
            if (e.allocated > 0) {
                std::memcpy(detail.account, key.data(), 8);
                std::memcpy(detail.order_number, key.data() + 8, 10);
                std::memcpy(detail.advance_number, key.data() + 18, 10);
                detail.amount = e.allocated;
                ok = FileWrite(OPADVD_FILE, SLOT, &detail, 0);
            }
        } else {
            ok = read_equal(OPADVD_FILE, key, 1, detail) >= 0;
            if (ok && e.allocated <= 0) ok = FileErase(OPADVD_FILE, SLOT);
            else if (ok) {
                detail.amount = e.allocated;
                ok = FileRewrite(OPADVD_FILE, SLOT, &detail);
            }
        }
        if (!ok) {
            const int status = errcode;
            txn.abort();
            return status;
        }
    }
    const int status = txn.commit();
    return status < 0 ? status : 0;
}

// An amount as the form shows it: "%12.2f".
std::string money(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%12.2f", value);
    return text;
}

// The first entry whose amount is below 0 or above what the advance holds
// for the order (its balance and what the order had of it before); -1 when
// every amount fits.
int entry_over_balance(const opadv_set& set, bool first_time) {
    for (size_t i = 0; i < set.entries.size(); ++i) {
        const opadv_entry& e = set.entries[i];
        const double available = e.balance + (first_time ? 0 : e.before);
        if (e.allocated < -0.004 || e.allocated > available + 0.004) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int opord_advance_load(const char* account, const char* order, bool first_time, double required, opadv_set& set) {
    set = {};
    const std::string acc = account_key(account);
    const std::string ord = order_key(order);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s%-10.10s", acc.c_str(), "");
    opadvh_row row{};
    bool found = FileRead(OPADVH_FILE, SLOT, 'D', 1, key, 0, &row, 0) ||
                 FileRead(OPADVH_FILE, SLOT, 'N', 1, key, 0, &row, 0);
    for (; found && std::memcmp(row.account, acc.data(), 8) == 0 &&
           set.entries.size() < static_cast<size_t>(ADVANCE_ROWS_MAX);
         found = FileRead(OPADVH_FILE, SLOT, 'N', 1, key, 0, &row, 0)) {
        opadv_entry e;
        std::snprintf(e.advance_number, sizeof e.advance_number, "%s",
                      text_of(row.advance_number, sizeof row.advance_number).c_str());
        e.balance = row.balance;
        if (!first_time) {
            e.before = allocated_before(acc, ord, e.advance_number);
            e.allocated = e.before;
        }
        // An advance spent in full on this very order stays amendable.
        if (row.balance <= 0 && e.before <= 0) continue;
        set.total_balance += e.balance + e.before;
        set.entries.push_back(e);
    }
    if (set.entries.empty() || set.total_balance < required - 0.004) return 0;
    return -1;
}

int opord_advance_alloc(const char* account, const char* order, double required, double order_value) {
    const std::string acc = account_key(account);
    const std::string ord = order_key(order);
    if (openform("adv_alloc") < 0) return 0;
    putfield("", "alloc_prompt", fmsg("alloc_prompt"), "balance_prompt", fmsg("balance_prompt"), "advance_no_prompt",
             fmsg("advance_no_prompt"), "min_adv_prompt", fmsg("min_adv_prompt"), "cust_prompt", fmsg("cust_prompt"));
    putfield("", "cust_no", text_of(acc.c_str(), 8), "min_adv_req", money(required));
    const bool first_time = !has_allocations(acc, ord);
    opadv_set set;
    if (!opord_advance_load(acc.c_str(), ord.c_str(), first_time, required, set)) {
        closform("adv_alloc");
        return 0;
    }
    const int rows = std::min({arraylim("alloc_amnt"), static_cast<int>(set.entries.size()), ADVANCE_ROWS_MAX});
    set.entries.resize(static_cast<size_t>(std::max(rows, 0)));
    std::vector<double> amounts(set.entries.size());
    int result = 0;
    for (;;) {
        for (size_t i = 0; i < set.entries.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            amounts[i] = set.entries[i].allocated;
            putarray("", "advance_no", row, set.entries[i].advance_number);
            putarray("", "balance", row, money(set.entries[i].balance));
            usefield(row, "alloc_amnt", row, &amounts[i], "N12.2");
        }
        fkeys(fmsg("f1_f9"));
        allowkey({1, 9, 0});
        const int key = get(1, 0);
        for (size_t i = 0; i < set.entries.size(); ++i) set.entries[i].allocated = amounts[i];
        if (key == 1) break;
        if (key != 9) continue;
        double total = 0;
        for (const opadv_entry& e : set.entries) total += e.allocated;
        const int over = entry_over_balance(set, first_time);
        if (over >= 0) {
            fpopmsg("adv_over_balance", set.entries[static_cast<size_t>(over)].advance_number);
            continue;
        }
        if (total < required - 0.004) {
            fpopmsg("adv_too_small", money(total), money(required));
            continue;
        }
        if (total > order_value + 0.004) {
            fpopmsg("adv_too_big", money(total), money(order_value));
            continue;
        }
        if (total > required + 0.004 && poplist_keys({fmsg("F9F1_accept_adv", money(total), money(required))}, {1, 9}) != 9)
            continue;
        std::vector<advance_change> changes;
        if (!lock_all(acc, ord, set, first_time, changes)) {
            const int status = errcode;
            unlock_all();
            errcode = status;
            break;
        }
        const int status = store_all(acc, ord, first_time, changes);
        // Rows read with lock and left as they were go back now; the rows
        // written stay held until the order's transaction ends.
        unlock_all();
        if (status < 0) {
            fpopmsg("adv_write_failed", status);
            errcode = status;
            break;
        }
        g_allocated = total;
        result = -1;
        break;
    }
    closform("adv_alloc");
    return result;
}

int opord_advance_check(const char* account, const ophead_row& header, double order_value) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", account_key(account).c_str());
    slcust_row customer{};
    slcust_x customer_x{};
    FXMarkColumns(SLCUST_FILE, SLCADV_FILE);
    if (!FileReadx(SLCUST_FILE, SLOT, -1, 'D', 1, key, 0, &customer, &customer_x, 0, sizeof customer,
                   sizeof customer_x)) {
        const int status = errcode;
        fpopmsg(status == LOCKED ? "cust_rec_locked" : "cust_file_err", text_of(key, 8), status);
        errcode = status;
        return 0;
    }
    const double percentage = customer_x.min_adv_req;
    if (!(percentage > 0)) return -1;
    const double required = percentage * order_value / 100.0;
    if (opord_advance_alloc(account, header.order_number, required, order_value)) return -1;
    errcode_kept kept;
    fpopmsg("no_advance", text_of(header.order_number, 10), money(required));
    return 0;
}

double opord_advance_amount() { return g_allocated; }
