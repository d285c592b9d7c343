// Our references: a series counted on by its format mask, stored back,
// and passed over while a purchase ledger or purchase invoice document
// already carries the number.
#include "common/orders/our_references/our_references.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/sequence_keys.h"

namespace {

// The keys of one series.
struct series_keys {
    const char* last;
    const char* format;
};

series_keys po_keys(char kind) {
    return kind == 'I' ? series_keys{"POLASTOURI", "POOURIFORM"} : series_keys{"POLASTOURC", "POOURCFORM"};
}
series_keys pl_keys(char kind) {
    return kind == 'I' ? series_keys{"PLLASTOURI", "PLOURIFORM"} : series_keys{"PLLASTOURC", "PLOURCFORM"};
}

// The value of a system key read through handle (no lock), without
// trailing blanks; false when missing.
bool key_value(int sysdir, const char* name, std::string& value) {
    if (sysdir < 0) return false;
    char key[16];
    std::snprintf(key, sizeof key, "%s", name);
    sysdir_rec row{};
    if (dbi_read(sysdir, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return false;
    value = std::string(rtrim(field_text(row.value, sizeof row.value)));
    return true;
}

// True when the table at directory + file holds reference under keyno.
bool held_by(const std::string& directory, const char* file, int keyno, const char* reference) {
    const std::string path = directory + file;
    dbi_handle table(dbi_open(path.c_str(), 0, 0, 0));
    if (table.get() < 0) return false;
    char key[32];
    std::snprintf(key, sizeof key, "%-*.*s", OURREF_LENGTH, OURREF_LENGTH, reference);
    return dbi_read(table.get(), DBI_EQUAL, key, keyno, 0, nullptr, 0) >= 0;
}

// How many numbers a mask's counted positions can hold at most: the
// bound of one full cycle of the series.
long cycle_length(const std::string& number, int position, int length) {
    long n = 1;
    for (int i = position - 1; i < position - 1 + length && i < static_cast<int>(number.size()); ++i) {
        const char c = number[i];
        const long base = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 26 : 10;
        if (n > 100000000L / base) return 100000000L;
        n *= base;
    }
    return n;
}

// One series: take numbers while they are in use. Returns as ourref_next.
int next_in(int sysdir, int po_sysdir, int pl_sysdir, series_keys keys, char* out) {
    char number[OURREF_LENGTH + 1] = "";
    int result = ourref_take(sysdir, keys.last, keys.format, number, OURREF_LENGTH);
    if (result != -1) {
        std::snprintf(out, OURREF_LENGTH + 1, "%s", result == 1 ? number : "");
        return result;
    }
    // The search for a free number ends after one full cycle of the mask.
    std::string format;
    key_value(sysdir, keys.format, format);
    int position = 0, length = 0;
    seqfmt_digits(format.c_str(), &position, &length);
    const long cycle = cycle_length(number, position, length);
    for (long taken = 1; ourref_in_use(po_sysdir, pl_sysdir, number) == 0; ++taken) {
        if (taken >= cycle) {
            fpopmsg("numbers_exhausted", keys.last);
            out[0] = '\0';
            return 0;
        }
        result = ourref_take(sysdir, keys.last, keys.format, number, OURREF_LENGTH);
        if (result != -1) {
            out[0] = '\0';
            return result;
        }
    }
    std::snprintf(out, OURREF_LENGTH + 1, "%s", number);
    return -1;
}

}  // namespace

int ourref_next(int po_sysdir, int pl_sysdir, char* out, char kind) {
    out[0] = '\0';
    int result = next_in(po_sysdir, po_sysdir, pl_sysdir, po_keys(kind), out);
    if (result == 0) result = next_in(pl_sysdir, po_sysdir, pl_sysdir, pl_keys(kind), out);
    if (result == 0) out[0] = '\0';
    return result;
}

int ourref_take(int sysdir, const char* last_key, const char* format_key, char* out, int max_length) {
    out[0] = '\0';
    std::string last, format;
    if (!key_value(sysdir, last_key, last)) return 0;
    std::snprintf(out, max_length + 1, "%.*s", max_length, last.c_str());
    if (!key_value(sysdir, format_key, format)) {
        out[0] = '\0';
        return 0;
    }
    if (static_cast<int>(format.size()) > max_length) {
        fpopmsg("format_too_long", format_key);
        return 1;
    }
    int position = 0, length = 0;
    seqfmt_digits(format.c_str(), &position, &length);
    if (length == 0) return 0;
    // A last number shorter than its mask counts from zeros in the mask's
    // counted positions.
    char number[64];
    std::snprintf(number, sizeof number, "%-*s", max_length, out);
    for (int i = position - 1; i < position - 1 + length && i < max_length; ++i)
        if (number[i] == ' ') number[i] = '0';
    number[max_length] = '\0';
    if (seq_increment(number, position, length) == 0) return 0;
    const std::string stored(rtrim(number));
    if (ourref_store(sysdir, last_key, stored.c_str()) != -1) {
        fpopmsg("key_not_updated", last_key, stored);
        return 0;
    }
    std::snprintf(out, max_length + 1, "%s", stored.c_str());
    return -1;
}

int ourref_in_use(int po_sysdir, int pl_sysdir, const char* reference) {
    std::string pl_dir, po_dir;
    key_value(pl_sysdir, "PLFILESDD", pl_dir);
    key_value(po_sysdir, "POFILESDD", po_dir);
    if (held_by(pl_dir, "plitem.m", 4, reference)) return 0;
    if (held_by(pl_dir, "plinv.m", 4, reference)) return 0;
    if (held_by(po_dir, "poinvh.m", 2, reference)) return 0;
    return -1;
}

int ourref_store(int sysdir, const char* key_name, const char* value) {
    if (sysdir < 0) return 0;
    char key[16];
    std::snprintf(key, sizeof key, "%s", key_name);
    // A held key is waited for by the user, one answer a try; a run without
    // a user waits a second between tries and gives up after about a minute.
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = key_name;
    policy.give_up = [key_name] { runlog_write(fmsg("record_locked", key_name)); };
    // A store that gives way to another writer reads the key again.
    const auto take = [&]() -> int {
        sysdir_rec row{};
        const int status =
            wait_for_row_lock([&] { return dbi_read(sysdir, DBI_EQUAL, key, 1, 1, &row, sizeof row); }, policy);
        int result = 0;
        if (status >= 0) {
            field_set(row.value, value);
            const int written = give_way_when_locked(sysdir, dbi_rewrt(sysdir, &row, sizeof row, 0));
            if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
            if (written >= 0) result = -1;
        }
        dbi_unlock(sysdir, 0);
        return result;
    };
    const int taken = take_giving_way(take);
    return taken == ROW_GIVEN_WAY ? 0 : taken;
}
