#include "common/ledgers/journals/journal_purge.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/tables/journal_io.h"

namespace {

// The journal table of the purge running, for its orphans.
int g_journals = -1;

constexpr const char* DISCARDED = "hold_indicator = 'A' or hold_indicator = 'D' ";

// A refused SQL delete or filter: the purge cannot go on without leaving
// the tables half done, so the program ends (its transaction aborted).
[[noreturn]] void refused(int status, bool analysis) {
    app_context_scope app("nl", "journal_purge", 0);
    const char* key = status == DUPLICATE           ? "integrity_violation"
                      : status == MISSING           ? "syntax_error"
                      : status == LOCKED && analysis ? "lock_encountered"
                                                    : "unknown_error";
    aborterr(fmsg(key));
}

bool qualifies(const nljrn_record& r, long cutoff_day) {
    const char hold = r.hold[0];
    if (hold == 'A' || hold == 'D') return true;
    const std::string expiry(rtrim(field_text(r.expiry_date)));
    if (expiry.empty()) return false;
    const long day = datchk(expiry);
    return day > 0 && day <= cutoff_day;
}

// The analysis rows of one record: its journal number and page part.
void delete_record_analysis(const nljrn_record& r) {
    char first[11] = {}, second[11] = {};
    std::memcpy(first, r.key, 10);
    std::memcpy(second, r.key + 10, 4);
    for (char& c : second)
        if (c == '\0') c = ' ';
    analysis_doc_delete(first, second);
}

// True when a record of the journal is still in the table.
bool journal_left(int handle, const std::string& journal) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", journal.c_str());
    nljrn_record r{};
    const int saved = errcode;
    nljrn_aread(handle, key, 0, &r);
    if (errcode < 0) nljrn_aread_next(handle, key, 0, &r);
    const bool left = errcode >= 0 && std::strncmp(r.key, journal.c_str(), 10) == 0;
    errcode = saved;
    return left;
}

}  // namespace

void nljrn_delete_analysis(const char* journal) {
    const int handle = analysis_file('n', ANAL_HANDLE, 0);
    if (handle < 0) return;
    const std::string j(field_text(journal ? journal : "", 10));
    if (DBIsTablefd(handle)) {
        char quoted[64] = {};
        DBStringToSQL(quoted, sizeof quoted, j.c_str(), -1);
        const std::string condition = "journal = '" + std::string(quoted) + "'";
        const int status = DBDelete(handle, condition.c_str());
        if (status < 0) refused(status, true);
        return;
    }
    char key[ANALYSIS_KEY + 8] = {};
    std::snprintf(key, sizeof key, "%-10.10s", j.c_str());
    analysis_row row{};
    if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 &&
        dbi_read(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0)
        return;
    while (std::strncmp(row.journal, j.c_str(), 10) == 0) {
        if (dbi_read(handle, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0) dbi_erase(handle, 0);
        if (dbi_read(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0) break;
    }
}

void nljrn_purge_orphans() {
    const int handle = analysis_file('n', ANAL_HANDLE, 0);
    const int journals = g_journals >= 0 ? g_journals : nljrn_handle(3, 3);
    if (handle < 0 || journals < 0 || !DBIsTablefd(handle) || !DBIsTablefd(journals)) return;
    const std::string condition =
        std::string("not exists (select * from ") + DBTableNamefd(journals) + " where \t\tjournal = journal_no )";
    const int status = DBDelete(handle, condition.c_str());
    if (status < 0) refused(status, true);
}

int nljrn_purge(int handle, long cutoff_day, const char* cutoff_date) {
    app_context_scope app("nl", "journal_purge", 0);
    const bool sql = DBIsTablefd(handle) != 0;
    g_journals = handle;
    struct forget {
        ~forget() { g_journals = -1; }
    } forget_handle;
    char date[48] = {};
    if (sql) {
        db_sqldate d{};
        const long day = datchk(cutoff_date ? cutoff_date : "");
        if (day <= 0 || DBDateFromLong(day, &d) != 0 || DBDateToSQL(&d, date, sizeof date) != 0) return 0;
    }
    // From here the journal table is this call's: closed on every way out.
    dbi_handle journals(handle);
    analysis_file('n', ANAL_OPEN, 0);
    const int analysis = analysis_file('n', ANAL_HANDLE, 0);
    const bool both = sql && analysis >= 0 && DBIsTablefd(analysis);
    // The expiry date is a text column (DD/MM/YY), which the SQL back end
    // cannot compare with a date: the filter only narrows the records, and
    // each is judged here by its own hold and expiry.
    if (sql) {
        const int status = DBFilter(handle, (std::string(DISCARDED) + " or expiry_date is not null ").c_str());
        if (status < 0) refused(status, false);
    }
    std::vector<std::string> keys;
    nljrn_record r{};
    char key[RECORD_KEY_MAX] = {};
    for (nljrn_aread_first(handle, key, 0, &r); errcode >= 0; nljrn_aread_next(handle, key, 0, &r))
        if (qualifies(r, cutoff_day)) keys.emplace_back(key, 14);
    if (sql) DBFilter(handle, "");
    for (const std::string& k : keys) {
        dbi_transaction tx;
        std::snprintf(key, sizeof key, "%s", k.c_str());
        nljrn_aread(handle, key, 1, &r);
        if (errcode < 0) continue;
        const char* ext_key = FXExtKey(FileExtensionContext(NLJRN_FILE), &r);
        if (!FileErasex(NLJRN_FILE, 0, handle, ext_key ? ext_key : k.c_str(), 1) || errcode < 0) continue;
        // The analysis rows go with the record: all of the journal's when
        // it was the journal's last record, else those of its lines.
        const std::string journal(r.key, 10);
        if (journal_left(handle, journal))
            delete_record_analysis(r);
        else
            nljrn_delete_analysis(journal.c_str());
        tx.commit();
    }
    if (both) {
        dbi_transaction tx;
        nljrn_purge_orphans();
        tx.commit();
    }
    analysis_file('n', ANAL_CLOSE, 0);
    // The close leaves its status in errcode.
    journals.reset();
    return errcode;
}
