/*
 * Hands out the next free document number of a series whose last number is kept in a row of
 * sysdir.m. GetTranNo picks the series key from type and prefix, reads that row with a lock,
 * counts up until a candidate is not a key of the caller's table, and writes the number back
 * before returning it. Holding the lock from read to rewrite keeps two processes from drawing the
 * same number. A rewrite that gives way sends the whole step back to the read. The cycle length
 * and the number_given function are process-wide and outlast a call.
 */
#include "common/orders/document_numbers/document_numbers.h"

#include "common/orders/document_numbers/document_series.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

// GetTranNo asks this before it opens sysdir.m, and its later switch relies on the answer: a type
// added here needs its own case there, or it would draw from the CR series.
bool known_type(int type) {
    switch (type) {
    case TRAN_DIRECT_INVOICE:
    case TRAN_CREDIT_NOTE:
    case TRAN_ORDER:
    case TRAN_STANDARD_ORDER:
    case TRAN_QUOTATION:
    case TRAN_CR: return true;
    default: return false;
    }
}

int series_cycle_length = SERIES_LAST;

}  // namespace

// Prefix "A" with suffix "IN" gives OPLASTAIN. The plain key is passed whole because it is not
// simply "OPLAST" and the suffix: OPLASTQUOT goes with "QU", OPLASTINO with "IN".
std::string series_key(std::string_view prefix, const char* plain, const char* suffix) {
    if (prefix.empty()) return plain;
    return "OPLAST" + std::string(prefix) + suffix;
}

std::string series_number_text(int n, std::string_view prefix, bool cn) {
    char text[32];
    // The precision bounds the prefix, since a string_view need not end in NUL. Number 11 with
    // prefix "A" and cn gives "CNA000011 "; with a two-character prefix the ten places are exactly
    // full.
    std::snprintf(text, sizeof text, "%s%.*s%06d", cn ? "CN" : "", static_cast<int>(prefix.size()), prefix.data(), n);
    std::string s(text);
    s.resize(TRAN_NUMBER_SIZE - 1, ' ');
    return s;
}

int series_read(int sysdir, const std::string& name, sysdir_rec& row) {
    char key[sizeof row.key + 1] = {};
    std::snprintf(key, sizeof key, "%s", name.c_str());
    row_lock_policy policy;
    policy.popup = "system_key_locked";
    policy.popup_text = key;
    policy.give_up = [&name] { runlog_write(fmsg("system_key_locked", name)); };
    const int status =
        wait_for_row_lock([&] { return ARead(sysdir, DBI_EQUAL, key, 1, 1, &row, sizeof row); }, policy);
    if (status >= 0) return 0;
    // LOCKED gets no message here because the wait above has already told it, by its popup or by
    // give_up.
    if (status != LOCKED) fpopmsg("system_key_missing", name.c_str());
    return -1;
}

std::string series_value(const sysdir_rec& row) { return std::string(trim(field_text(row.value, sizeof row.value))); }

bool series_taken(int handle, const std::string& text) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", text.c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

int series_cycle() { return series_cycle_length; }

int series_store(int sysdir, const std::string& name, sysdir_rec& row, int n) {
    char value[sizeof row.value + 1];
    std::snprintf(value, sizeof value, "%06d", n);
    field_set(row.value, value);
    const int written = give_way_when_locked(sysdir, ARewrite(sysdir, &row, sizeof row, 0));
    // Tested ahead of the error branch so that giving way shows no message: series_take_giving_way
    // runs the step again and tells it only when the tries run out.
    if (written == SERIES_GIVEN_WAY) return SERIES_GIVEN_WAY;
    if (written < 0) {
        fpopmsg("system_key_not_written", name.c_str(), std::to_string(errcode).c_str());
        return -1;
    }
    return 0;
}

int series_store_found(int sysdir, const std::string& name, sysdir_rec& row, int n, bool found) {
    if (found) return series_store(sysdir, name, row, n);
    fpopmsg("numbers_exhausted", name.c_str());
    // The last lookup has usually succeeded, the number being taken, so the failure has to be put
    // into errcode by hand.
    errcode = DBI_ERROR;
    return -1;
}

int series_take_giving_way(const std::string& name, const std::function<int()>& take) {
    const int status = take_giving_way(take);
    if (status != SERIES_GIVEN_WAY) return status;
    fpopmsg("system_key_not_written", name.c_str(), std::to_string(LOCKED).c_str());
    errcode = LOCKED;
    return -1;
}

void tran_series_cycle_set(int numbers) {
    // 5 gives a cycle of 5, while 0, -1 and 999999 all give SERIES_LAST, so the bound is never
    // below 1.
    series_cycle_length = numbers > 0 && numbers < SERIES_LAST ? numbers : SERIES_LAST;
}

int tran_series_cycle() { return series_cycle(); }

namespace {
tran_number_given_fn number_given = nullptr;
}

void tran_set_number_given(tran_number_given_fn fn) {
    number_given = fn;
    hook_note("tran_set_number_given", fn != nullptr);
}

int GetTranNo(int handle, int type, char* buffer) {
    if (!known_type(type)) {
        fpopmsg("invalid_tran_type", std::to_string(type).c_str());
        return -1;
    }
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0);
    if (!sysdir.ok()) {
        fpopmsg("system_key_missing", "sysdir.m");
        return -1;
    }

    std::string prefix;
    // strnlen stops after ten bytes, so the text ends there even without a NUL. Only trailing
    // blanks are cut.
    const std::string wanted(rtrim(std::string_view(buffer, strnlen(buffer, TRAN_NUMBER_SIZE - 1))));
    const bool prefixes = !trim(std::string_view(syskey_get("OPPREFIX", "00"))).empty();
    // A credit note needs OPPSTPREFX as well as OPPREFIX before its prefix counts; otherwise it
    // draws from the plain series.
    if (prefixes && !trim(wanted).empty() && (type != TRAN_CREDIT_NOTE || syskey_yes("OPPSTPREFX", "00")))
        prefix = wanted.substr(0, wanted.size() < 2 ? wanted.size() : 2);

    // Both outlive take. The name is still empty when it is handed on by reference below, so a
    // give-way message names the series that take chose last; n goes into the buffer.
    std::string name;
    int n = 0;
    // A store that gives way to another writer reads the series again.
    const auto take = [&]() -> int {
        int last_order = -1;
        sysdir_rec row{};
        switch (type) {
        case TRAN_DIRECT_INVOICE:
        case TRAN_CREDIT_NOTE: {
            if (type == TRAN_DIRECT_INVOICE) {
                char key[sizeof row.key + 1] = "OPLASTORD";
                sysdir_rec order{};
                // Read without a lock, and under the plain key whatever the prefix. A missing row
                // leaves -1, which no candidate equals because n runs from 1.
                if (ARead(sysdir.get(), DBI_EQUAL, key, 1, 0, &order, sizeof order) >= 0)
                    last_order = std::atoi(series_value(order).c_str());
            }
            name = series_key(prefix, "OPLASTINO", "IN");
            if (series_read(sysdir.get(), name, row) < 0) return -1;
            if (series_value(row).empty()) {
                // A blank invoice series goes on with the order series; the
                // invoice row stays locked until sysdir.m is closed.
                name = series_key(prefix, "OPLASTORD", "OR");
                if (series_read(sysdir.get(), name, row) < 0) return -1;
            }
            break;
        }
        case TRAN_ORDER: name = series_key(prefix, "OPLASTORD", "OR"); break;
        case TRAN_STANDARD_ORDER: name = series_key(prefix, "OPLASTSORD", "SO"); break;
        case TRAN_QUOTATION: name = series_key(prefix, "OPLASTQUOT", "QU"); break;
        default: name = series_key(prefix, "OPLASTCR", "CR"); break;
        }
        // The two invoice types have read their row inside the switch, where a blank value may
        // have changed the series.
        if (type != TRAN_DIRECT_INVOICE && type != TRAN_CREDIT_NOTE && series_read(sysdir.get(), name, row) < 0)
            return -1;

        // One full cycle of the series at most: a series with every number
        // taken gives up rather than looping.
        n = std::atoi(series_value(row).c_str());
        bool found = false;
        for (int tries = 0; tries < series_cycle() && !found; ++tries) {
            // 123 goes to 124, 999999 wraps to 1, and a negative stored value also restarts at 1.
            n = n >= SERIES_LAST || n < 0 ? 1 : n + 1;
            // A direct invoice must also avoid the last order number and any unprefixed number in
            // the table, even when it has a prefix itself. A number skipped here still uses up one
            // try.
            if (type == TRAN_DIRECT_INVOICE && (n == last_order || series_taken(handle, series_number_text(n, "", false))))
                continue;
            found = !series_taken(handle, series_number_text(n, prefix, type == TRAN_CREDIT_NOTE));
        }
        return series_store_found(sysdir.get(), name, row, n, found);
    };
    if (series_take_giving_way(name, take) < 0) return -1;
    // The buffer is first written here, after the store, so a refused call leaves the wanted
    // prefix in it.
    std::snprintf(buffer, TRAN_NUMBER_SIZE, "%s", series_number_text(n, prefix, false).c_str());
    if (number_given != nullptr) number_given(type, buffer);
    return 0;
}
