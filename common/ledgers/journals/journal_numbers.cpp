#include "common/ledgers/journals/journal_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "tables/common_journals.h"

namespace {

constexpr int kRow = sizeof(sysdir_rec);
constexpr const char* kLastKey = "NLLASTJRN";

// A series that cannot give a number is told once no write is open: the
// postings number their journals inside their runs' transactions, whose
// writes would hold every other clerk's while the clerk reads it.
void tell(const char* key) { fpopmsg_after_end(key, {kLastKey}); }

// The journal company hold: at most 8 characters, empty when not held.
char g_held[9] = {};

// Opens sysdir.m for update: of the held company when one is held (and
// held is asked for), else of the current company. The handle or -1.
int open_sysdir(bool honour_hold) {
    int handle = -1;
    if (honour_hold && g_held[0]) {
        char company[9] = {};
        std::snprintf(company, sizeof company, "%s", g_held);
        char path[512] = {};
        if (!co_path_abs(company, "sysdir.m", path, sizeof path)) return -1;
        AOpen(path, nullptr, 1, &handle, 1, 0);
    } else {
        AOpen("sysdir.m", nullptr, 1, &handle, 1, 0);
    }
    return handle >= 0 ? handle : -1;
}

// Opens the register nljreg.m in the nominal directory that sysdir names
// (of the held company when one is held). The handle or -1.
int open_register(int sysdir) {
    std::string path;
    if (g_held[0]) {
        char company[9] = {};
        std::snprintf(company, sizeof company, "%s", g_held);
        char dir[512] = {};
        if (!co_path(company, "NLFILESDD", dir, sizeof dir)) return -1;
        path = dir;
    } else {
        char dir[32] = {};
        t_rdsys(sysdir, "NLFILESDD", dir, 0, 1);
        path = dir;
    }
    if (!path.empty() && path.back() != '/') path += '/';
    path += "nljreg.m";
    int handle = -1;
    AOpen(path.c_str(), nullptr, 1, &handle, 1, 0);
    return handle >= 0 ? handle : -1;
}

// The message key of a register status character, null for any other.
const char* status_message(char status) {
    switch (status) {
        case 'P': return "posted";
        case 'U': return "unposted";
        case 'A': return "abandoned";
        case 'D': return "deleted";
        case 'G': return "generated";
        default: return nullptr;
    }
}

// True when the journal table holds a record keyed by number.
bool journal_holds(int journal_handle, const char* number) {
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-14.14s", number);
    return dbi_read(journal_handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

}  // namespace

int nl_hold_value(char* value, int operation) {
    switch (operation) {
        case 1:
            std::snprintf(g_held, sizeof g_held, "%.8s", value ? value : "");
            return -1;
        case 2:
            g_held[0] = '\0';
            return -1;
        case 3:
            if (!g_held[0]) return 0;
            std::memcpy(value, g_held, sizeof g_held);
            return -1;
        default:
            return 0;
    }
}

const char* nl_jrn_held_company() { return g_held; }

void nl_jrn_number_format(double n, char* out) {
    std::snprintf(out, NLJRN_NUMBER_SIZE, "%9.0f ", n);
    for (int i = 0; i < 9; ++i)
        if (out[i] == ' ') out[i] = '0';
}

int nl_jrn_exists(const char* number, int register_handle) {
    errcode_kept keep;
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number);
    return dbi_read(register_handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0 ? -1 : 0;
}

int nl_jrn_register_set(const char* number, int register_handle, char status) {
    char seq[32] = {};
    t_rdsys(-1, "NLSEQJRN", seq, 0, 1);
    // An unposted number leaves no trace unless the register keeps those.
    if (status == 'U' && std::strcmp(seq, "YES") != 0) return errcode = 0;

    nljreg_row row{};
    std::memset(&row, 0, sizeof row);
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number);
    std::memcpy(row.journal_no, key, 10);
    if (const char* message = status_message(status)) {
        row.status[0] = status;
        std::snprintf(row.status_text, sizeof row.status_text, "%s", fmsg(message).c_str());
    }
    int result = dbi_read(register_handle, DBI_EQUAL, key, 1, 1, nullptr, 0);
    if (result >= 0)
        result = dbi_rewrt(register_handle, &row, sizeof row, 0);
    else
        result = dbi_write(register_handle, &row, sizeof row, 0);
    return errcode = result;
}

int nl_jrn_next_number(char* number, int journal_handle, int generated) {
    // A store that gives way to another writer ends its transaction and
    // reads the series again.
    const auto take = [&]() -> int {
        ABegin();
        dbi_handle sysdir_table(open_sysdir(true));
        const int sysdir = sysdir_table.get();
        if (sysdir < 0) {
            tell("key_not_found");
            ACommit();
            return 0;
        }
        // The register's directory is read first: a read on the sysdir.m handle
        // would move it off the locked row.
        dbi_handle register_table(open_register(sysdir));
        const int reg = register_table.get();
        sysdir_rec row{};
        char key[16] = {};
        std::snprintf(key, sizeof key, "%s", kLastKey);
        row_lock_policy policy;
        policy.popup = "key_locked";
        policy.popup_text = kLastKey;
        policy.give_up = [] { runlog_write(fmsg("key_locked", kLastKey)); };
        int status = wait_for_row_lock([&] { return dbi_read(sysdir, DBI_EQUAL, key, 1, 1, &row, kRow); }, policy);
        if (status < 0) {
            if (status != LOCKED) tell("key_not_found");
            register_table.reset();
            sysdir_table.reset();
            ACommit();
            errcode = status;
            return 0;
        }

        char value[sizeof row.value + 1] = {};
        std::memcpy(value, row.value, sizeof row.value);
        double current = std::floor(std::strtod(value, nullptr));
        if (!(current >= 0)) current = 0;
        char candidate[NLJRN_NUMBER_SIZE] = {};
        bool found = false;
        // One full cycle of the series at most: a series without a free number
        // fails rather than search for ever.
        for (double tries = 0; tries < NLJRN_NUMBER_LAST && !found; tries += 1) {
            current = current >= NLJRN_NUMBER_LAST ? 1 : current + 1;
            nl_jrn_number_format(current, candidate);
            found = !journal_holds(journal_handle, candidate) && !(reg >= 0 && nl_jrn_exists(candidate, reg));
        }
        if (!found) {
            dbi_unlock(sysdir, 0);
            register_table.reset();
            sysdir_table.reset();
            ACommit();
            tell("numbers_exhausted");
            errcode = DBI_ERROR;
            return 0;
        }
        std::memset(row.value, 0, sizeof row.value);
        std::memcpy(row.value, candidate, 10);
        status = give_way_when_locked(sysdir, dbi_rewrt(sysdir, &row, kRow, 0));
        dbi_unlock(sysdir, 0);
        sysdir_table.reset();
        if (status < 0) {
            register_table.reset();
            ACommit();
            errcode = status == ROW_GIVEN_WAY ? LOCKED : status;
            return status == ROW_GIVEN_WAY ? ROW_GIVEN_WAY : 0;
        }
        if (reg >= 0) nl_jrn_register_set(candidate, reg, generated ? 'G' : 'U');
        register_table.reset();
        const int commit = dbi_discrete_commitx();
        if (commit < 0) {
            errcode = commit;
            return 0;
        }
        std::memcpy(number, candidate, NLJRN_NUMBER_SIZE);
        errcode = 0;
        return -1;
    };
    const int taken = take_giving_way(take);
    return taken == ROW_GIVEN_WAY ? 0 : taken;
}

int nl_jrn_number_take(char* number, int journal_handle) {
    return nl_jrn_next_number(number, journal_handle, 0) ? 0 : -1;
}
