#include "sales/invoice_run/invoice_batches.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/invoice_run.h"
#include "tables/sales_invoices.h"

namespace {

constexpr char KIND_INVOICES = 'I';

int open_register(int mode) {
    char path[512];
    buildpath(path, "SLFILESDD", "slbataud.m");
    int handle = -1;
    return AOpen(path, nullptr, mode, &handle, mode != 0, 0) < 0 ? -1 : handle;
}

std::string key_of(const char* batch) {
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-6.6s", batch);
    return key;
}

// A run holds its batch table for itself for as long as it lives, and that
// hold dies with its process however it ends: a table nobody holds is the
// table of a run that is gone.
bool run_gone(const std::string& batch) {
    char name[16];
    std::snprintf(name, sizeof name, "%s.t", batch.c_str());
    char path[512];
    if (!buildpath(path, "WORKDD", name)) return false;
    const errcode_kept kept;
    bool there = false;
    {
        const dbi_handle handle(dbi_open(path, DBI_EXCLUSIVE, 0, 1));
        if (handle.get() == FLOCKED) return false;
        there = handle.ok();
    }
    if (there) dbi_drop(path, 0, 0);
    return true;
}

// Reads the batch's row with lock; while another process holds it, a try a
// second up to the usual bound, then the run-log line. The status.
int read_locked(int table, std::string& key, slbataud_row& row) {
    row_lock_policy policy;
    policy.give_up = [&] { printlog(fmsg("batch_record_locked", key)); };
    return wait_for_row_lock([&] { return ARead(table, DBI_EQUAL, key.data(), 1, 1, &row, sizeof row); }, policy);
}

}  // namespace

int invp_register_batch(const char* batch, char state) {
    const int table = open_register(1);
    if (table < 0) return errcode < 0 ? errcode : -1;
    dbi_handle guard(table);
    slbataud_row row{};
    std::string key = key_of(batch);
    const int found = ARead(table, DBI_EQUAL, key.data(), 1, 0, &row, sizeof row);
    if (found >= 0) {
        const char now = row.state[0];
        if (now == state || (state != INVP_BATCH_PRINTING && now != INVP_BATCH_POSTED)) return 0;
        const int read = read_locked(table, key, row);
        if (read < 0) return read;
        row.state[0] = state;
        const int status = ARewrite(table, &row, sizeof row, 0);
        return status < 0 ? status : 0;
    }
    if (found != MISSING && found != ENDFILE) return found;
    row = slbataud_row{};
    std::snprintf(row.batch, sizeof row.batch, "%-6.6s", batch);
    row.kind[0] = KIND_INVOICES;
    row.state[0] = state;
    const int status = AWrite(table, &row, sizeof row, 0);
    return status == DUPLICATE ? 0 : status < 0 ? status : 0;
}

invp_batches_left invp_find_batches_left(const char* own_batch, bool posting) {
    invp_batches_left left;
    const int table = open_register(0);
    if (table < 0) return left;
    dbi_handle guard(table);
    const std::string own = std::string(rtrim(key_of(own_batch)));
    slbataud_row row{};
    for (int status = ARead(table, DBI_FIRST, nullptr, 1, 0, &row, sizeof row); status >= 0;
         status = ARead(table, DBI_NEXT, nullptr, 1, 0, &row, sizeof row)) {
        const std::string batch(rtrim(field_text(row.batch)));
        if (row.kind[0] != KIND_INVOICES || batch.empty() || batch == own) continue;
        const char state = row.state[0];
        if (state == INVP_BATCH_PRINTING) {
            if (!run_gone(batch)) continue;
            left.unprinted.push_back(batch);
        }
        if (posting && (state == INVP_BATCH_PRINTING || state == INVP_BATCH_ENTERED)) left.unposted.push_back(batch);
    }
    return left;
}

bool invp_batch_unposted(const char* batch) {
    char path[512];
    buildpath(path, "SLFILESDD", "slinv.m");
    int table = -1;
    if (AOpen(path, nullptr, 0, &table, 0, 0) < 0) return false;
    dbi_handle guard(table);
    const std::string prefix = key_of(batch);
    char key[40] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    slinv_row row{};
    ARead(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(table, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::memcmp(row.invoice_key, prefix.data(), 6) == 0)
        if (std::toupper(static_cast<unsigned char>(row.posted[0])) == 'N') return true;
    return false;
}

int invp_settle_batch(const char* batch) {
    const int table = open_register(1);
    if (table < 0) return errcode < 0 ? errcode : -1;
    dbi_handle guard(table);
    dbi_transaction transaction;
    slbataud_row row{};
    std::string key = key_of(batch);
    const int found = read_locked(table, key, row);
    if (found == MISSING || found == ENDFILE) return 0;
    if (found < 0) return found;
    const char state = invp_batch_unposted(batch) ? INVP_BATCH_ENTERED : INVP_BATCH_POSTED;
    if (row.state[0] != state) {
        row.state[0] = state;
        const int status = ARewrite(table, &row, sizeof row, 0);
        if (status < 0) return status;
    }
    dbi_unlock(table, 0);
    return transaction.commit() < 0 ? (errcode < 0 ? errcode : -1) : 0;
}
