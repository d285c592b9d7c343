#include "sales/despatch_groups/despatch_group_orders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/despatch_groups/despatch_groups.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "sales/back_orders/back_orders.h"
#include "sales/despatch/despatch.h"
#include "sales/picking/picking_internal.h"
#include "tables/despatch_groups.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SLOT = 2;
constexpr int SLCUST_FILE = 18;
// Rows of the work file: an order line key, its NUL and a spare byte.
constexpr int WORK_ROW = 16;
constexpr int WORK_KEY = 14;

bool blank(std::string_view s) { return trim(s).empty(); }

// The work file of the group's lines: its name (in the directory of
// WORKDD) and path, dropped when the scope ends.
struct work_file {
    char name[32] = "";
    char path[512] = "";
    bool made = false;
    work_file() {
        std::snprintf(name, sizeof name, "op%05dg.t", static_cast<int>(uniqueno() % 100000));
        if (!buildpath(path, "WORKDD", name) || !path[0]) return;
        made = dbi_create(path, 0, WORK_ROW, 0, 1, {{0, WORK_KEY}}) >= 0;
    }
    ~work_file() {
        if (made) dbi_drop(path, 0, 0);
    }
    work_file(const work_file&) = delete;
    work_file& operator=(const work_file&) = delete;
};

// Reads the source order's header with lock: its status (MISSING for an
// order gone). A holder that does not let go within about a minute
// passes the order over (LOCKED) with "oo_locked" in the run log.
int read_header_locked(int handle, const char* order, ophead_row& header) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [order] { runlog_write(fmsg("oo_locked", std::string(rtrim(order)))); };
    return wait_for_row_lock(handle, DBI_EQUAL, key, 1, &header, sizeof header, policy);
}

// The money decimals of the customer's currency.
int customer_decimals(const ophead_row& header) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%.8s", header.customer);
    slcust_row customer{};
    if (!FileRead(SLCUST_FILE, SLOT, 'D', 1, key, 0, &customer, 0)) return currency_dec_places("");
    return currency_dec_places(std::string(rtrim(field_text(customer.currency))).c_str());
}

}  // namespace

int dg_make_despatch_orders(const char* group, int detail_handle, int despo_handle, int pass_through, char* status) {
    if (!using_da0282()) return 0;
    work_file work;
    if (!work.made) return 0;
    {
        dbi_handle table;
        AOpen(work.path, nullptr, 2, table.out(), 0, 0);
        if (!table.ok()) return 0;
        // The lines and the rows of the group's orders are written
        // together, so that a run cut short leaves neither.
        dbi_transaction transaction;
        bool noted = true;
        for (const std::string& key : dg_collect_lines(detail_handle, group, despo_handle, &noted)) {
            char row[WORK_ROW] = {};
            std::snprintf(row, sizeof row, "%.14s", key.c_str());
            errcode_kept kept;
            const int written = AWrite(table.get(), row, sizeof row, 0);
            if (written < 0 && written != DUPLICATE) noted = false;  // a line listed twice stays once
        }
        // A line or order row missing would leave it out of the despatch:
        // nothing of the group is made. The rows are rolled back before
        // the clerk is told, so that no other clerk's writes wait on his
        // answer.
        if (!noted) {
            transaction.abort();
            fpopmsg("dg_orders_not_written", rtrim(group));
            return 0;
        }
        if (transaction.commit() < 0) return 0;
    }
    if (dg_order_count(group, despo_handle) < 1) return 0;
    dg_split_orders(group, despo_handle, pass_through, work.name, status);
    return -1;
}

int dg_split_orders(const char* group, int despo_handle, int pass_through, const char* work_name, char* status) {
    status[0] = 'P';
    status[1] = 0;
    if (!using_da0282()) return 0;
    const int headers = FileOpen(OPHEAD_FILE, SLOT);
    const int lines = FileOpen(OPDET_FILE, SLOT);
    const int originals = FileOpen(OPORIGX_FILE, SLOT);
    const int sections = FileOpen(OPSECT_FILE, SLOT);
    int made = 0;
    for (const opdespo_row& row : dg_group_orders(group)) {
        const std::string order(row.source_order, 10);
        // A row that names its despatch order is done: a run that starts
        // again after one was cut short moves no line twice.
        if (!blank(field_text(row.despatch_order))) continue;
        dbi_transaction transaction;
        ophead_row header{};
        const int read = read_header_locked(headers, order.c_str(), header);
        if (read < 0 && read != MISSING) continue;  // held: a later run makes it
        char number[32] = "";
        if (read >= 0 && !oo_is_derived_order(originals, order.c_str())) {
            opheadl_row legal{};
            char key[RECORD_KEY_MAX] = {};
            std::snprintf(key, sizeof key, "%.10s", order.c_str());
            lp_record_read(LP_READ_EQUAL, SLOT, key, 0, &legal, LP_ORDER_HEAD);
            double value = 0;
            std::snprintf(number, sizeof number, "%s", work_name);
            const int done = opback_create(&header, headers, lines, customer_decimals(header), OPBACK_DESPATCH_GROUP,
                                           &value, 0, &legal, pass_through, 0, nullptr, OPBACK_MAKE, nullptr,
                                           nullptr, 1, originals, sections, number);
            if (!done) number[0] = 0;
            if (done && ARewrite(headers, &header, sizeof header, 0) < 0) continue;  // the order stays as it was
        }
        number[10] = 0;
        char key[DG_KEY_BUFFER] = {};
        std::snprintf(key, sizeof key, "%.10s%.10s", row.group_number, row.source_order);
        opdespo_row stored{};
        if (ARead(despo_handle, DBI_EQUAL, key, 1, 1, &stored, sizeof stored) < 0) continue;
        if (blank(number)) {
            if (AErase(despo_handle) < 0) continue;
        } else {
            std::snprintf(stored.despatch_order, sizeof stored.despatch_order, "%-10.10s", number);
            if (ARewrite(despo_handle, &stored, sizeof stored, 0) < 0) continue;
            ++made;
        }
        dbi_unlock(headers, 0);
        if (transaction.commit() < 0) continue;
        if (read >= 0 && header.status[0] <= '5') status[0] = 'A';
    }
    return made;
}

namespace {

int confirm(const char* group, bool transfers_only) {
    if (!using_da0282()) return 0;
    int passed = 0;
    for (const opdespo_row& row : dg_group_orders(group)) {
        const std::string despatch(rtrim(field_text(row.despatch_order)));
        if (despatch.empty()) continue;
        if (transfers_only) {
            char key[RECORD_KEY_MAX] = {};
            std::snprintf(key, sizeof key, "%-10.10s", despatch.c_str());
            ophead_row header{};
            if (ARead(FileOpen(OPHEAD_FILE, SLOT), DBI_EQUAL, key, 1, 0, &header, sizeof header) < 0) continue;
            if (header.reserved_366[0] != 'T' || header.status[0] != 'D') continue;
        }
        opdent_run("N", despatch.c_str());
        ++passed;
    }
    return passed;
}

}  // namespace

int dg_confirm_all(const char* group, int) { return confirm(group, false); }

int dg_confirm_transfers(const char* group, int) { return confirm(group, true); }

int dg_pick_group_orders(oppick_run& r) {
    r.batch_count = 0;
    r.batch_next = 0;
    for (const opdespo_row& row : dg_group_orders(r.group)) {
        if (r.batch_count >= OPPICK_BATCH_MAX) break;
        if (blank(field_text(row.despatch_order))) continue;
        std::snprintf(r.batch[r.batch_count++], sizeof r.batch[0], "%.10s", row.despatch_order);
    }
    return r.batch_count;
}
