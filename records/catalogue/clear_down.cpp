/*
 * Runs a clear-down from begin to end together with the archive of the rows that go.
 * GenBeginClrDwnDisk puts the runtime's handle into slot 0 and may start an archive; the caller
 * then reads row by row, calling KeepClrDwnDisk or WriteArchiveDisk on the current one, and
 * EndClrDwnDisk finishes both. The archive's state lives in the file's entry, where a non-null
 * archive_record means that an archive is running, and in archive_runs(), which remembers what can
 * be taken back. At the end the table is settled first, then the archive is undone if need be, and
 * its handle is closed last.
 */
#include "records/catalogue/clear_down.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/print/runlog.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/record_hooks.h"
#include "records/access/table_clear.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_tables.h"
#include "records/catalogue/catalogue.h"
#include "records/services/record_services.h"
#include "records/tables/dbfuncs.h"
#include "records/tables/generic.h"

namespace {

constexpr int kSequenceWidth = 6;
constexpr long kSequenceMax = 999999;
// Keys of the table description beyond this number are not made in the archive table.
constexpr int kKeysMax = 8;
constexpr int kKeyTextMax = 50;  // of a row's key in the run log

// The keys (key 1 of the archive table) of the rows this run of the
// file's archive has written: an abandoned clear-down takes them out of
// the archive again, since the rows stay in the table.
struct archive_run {
    // Where key 1 lies in a row; WriteArchiveDisk cuts the key out of the row with it.
    dbi_keyspec key{0, 0};
    std::vector<std::string> written;
};
// By file number: BeginArchiveDisk sets the entry afresh and EndArchiveDisk removes it.
std::map<int, archive_run>& archive_runs() {
    static std::map<int, archive_run> runs;
    return runs;
}

// Takes the rows of this run out of the archive table and its cearc.m row
// away: the clear-down was abandoned, so nothing was archived.
void undo_archive(int file, filedef& e, archive_control_record* r) {
    archive_run& run = archive_runs()[file];
    std::vector<char> row(static_cast<size_t>(FileRecLen(file)));
    for (std::string& key : run.written) {
        // The stored key has exactly the key's length and no NUL; one is added before it is used
        // as text.
        key.push_back('\0');
        // The read makes the row current and the erase takes that row, so the erase is tried only
        // after a successful read. A failure is logged and the remaining keys are still worked
        // off.
        if (dbi_read(e.archive_handle, DBI_EQUAL, key.data(), 1, 1, row.data(), static_cast<int>(row.size())) < 0 ||
            dbi_erase(e.archive_handle, 0) < 0)
            printlog(fmsg("archive_undo_failed", FileName(file), std::string(field_text(key.data(), run.key.length))));
    }
    run.written.clear();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", r->sequence);
    archive_control_record stored;
    // A blank sequence means that the archive was never recorded, so there is no row to look for.
    // The erase acts on the row just read.
    if (r->sequence[0] && FileRead(ARCHIVE_CONTROL_FILE, 2, 'D', 1, key, 1, &stored, 0) &&
        !FileErase(ARCHIVE_CONTROL_FILE, 2))
        printlog(fmsg("archive_control_failed", FileName(file), errcode));
    // With the sequence blank, the EndArchiveDisk that follows does not look for the erased row or
    // try to complete it.
    std::memset(r->sequence, 0, sizeof r->sequence);
}

archive_control_record* archive_of(filedef& e) { return reinterpret_cast<archive_control_record*>(e.archive_record); }

// The record's numbers are kept in character fields, so they are copied bytewise instead of being
// read through an int pointer that might be misaligned.
int32_t get32(const char* field) {
    int32_t v;
    std::memcpy(&v, field, sizeof v);
    return v;
}

void put32(char* field, int32_t v) { std::memcpy(field, &v, sizeof v); }

// Changes the record in memory only; the counts reach cearc.m when EndArchiveDisk rewrites the
// row.
void count(char* field) { put32(field, get32(field) + 1); }

// Tells the user (when someone can answer) and the run log.
void report(const std::string& text) {
    if (user_present()) poplist({text, fmsg("press_label", getlabel(31))});
    printlog(text);
}

// The next free sequence number of cearc.m is taken by writing the record
// until no other archive holds the number: at most one full round of the
// six digits. False when the record could not be written.
bool record_archive(archive_control_record* record) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Starts from the highest number on file; atol skips the leading blanks, so "     1" reads as
    // 1. With an empty cearc.m it starts from 0 and the first number tried is 1.
    long number = FileFindKey(ARCHIVE_CONTROL_FILE, 2, 'L', 1, key) ? std::atol(key) : 0;
    for (long tried = 0; tried < kSequenceMax; ++tried) {
        // With "     1" and "999999" on file the last key gives 999999, which wraps to 1; that
        // write fails as a duplicate and the next one takes 2.
        number = number >= kSequenceMax ? 1 : number + 1;
        std::snprintf(record->sequence, sizeof record->sequence, "%s", EncodeSequenceNumber(number, kSequenceWidth));
        if (FileWrite(ARCHIVE_CONTROL_FILE, 2, record, 0)) return true;
        // Only a duplicate is worth another number; with any other error the next write is not
        // tried.
        if (errcode != DUPLICATE) break;
    }
    // errcode is still DUPLICATE here only when the loop ran through all its tries, since the
    // break above happens on other errors.
    if (errcode == DUPLICATE) printlog(fmsg("numbers_exhausted", "cearc.m"));
    // The number last tried belongs to no row of this archive: the end
    // must not find another archive's row under it and overwrite it.
    std::memset(record->sequence, 0, sizeof record->sequence);
    return false;
}

}  // namespace

void SetPendingClrDwn(int file, int value) { FileEntry(file, "SetPendingClrDwn").pending_clrdwn = value ? 1 : 0; }

int PendingClrDwn(int file) { return FileEntry(file, "PendingClrDwn").pending_clrdwn; }

const char* ArchivePrefix(int file) { return FileEntry(file, "ArchivePrefix").archive_prefix; }

bool GenBeginClrDwnDisk(int file, const char* work, int option, const char* directory, const char* archive_name) {
    filedef& e = FileEntry(file, "GenBeginClrDwnDisk");
    const bool archive = archive_name && !trim(archive_name).empty();
    // Comes before the name check, so a refused archive also leaves slot 0 closed.
    FileClose(file, 0);
    if (archive && !ArchiveNameValid(directory, archive_name)) {
        errcode = DBI_ERROR;
        return false;
    }
    std::string name = work && *work ? std::string(work) : std::string(e.name);
    // For example rbihist.m gets the work table rbihist.t.
    if (!work || !*work) name.back() = 't';
    const std::string prefix = FilePrefix(file);
    const std::string table_path = prefix + e.name;
    const std::string work_path = prefix + name;
    const int handle = dbi_genbeginclrdwn(table_path.c_str(), FileDbt(file)->name.c_str(), work_path.c_str(),
                                          e.direct_open, option == 1);
    // The runtime's answer is a handle or a negative status; errcode takes either.
    errcode = handle;
    if (handle < 0) {
        e.handles[0] = -1;
        return false;
    }
    e.handles[0] = handle;
    HandleResetOnClose(&e.handles[0], "GenBeginClrDwnDisk");
    // The last argument follows the archive name, not the prefix. WriteArchiveDisk depends on the
    // current row that is kept for such a handle.
    FileAssociate(file, 0, handle, archive ? 1 : 0);
    if (archive && e.archive_prefix) BeginArchiveDisk(file, directory, archive_name);
    // Starting the archive reads and writes other tables, which may change errcode; the caller is
    // to see the status of the clear-down.
    errcode = handle;
    return true;
}

bool KeepClrDwnDisk(int file, int keep) {
    filedef& e = FileEntry(file, "KeepClrDwnDisk");
    return dbi_keepclrdwn(e.handles[0], keep != 0) >= 0;
}

bool EndClrDwnDisk(int file, int commit) {
    filedef& e = FileEntry(file, "EndClrDwnDisk");
    // The status is held in a local because undoing the archive may change errcode.
    const int status = dbi_endclrdwn(e.handles[0], commit != 0);
    // A commit that fails counts as abandoned. This must run before EndArchiveDisk, which closes
    // the archive handle, drops the list of written keys and frees the record.
    if (archive_control_record* r = archive_of(e); r && (!commit || status < 0)) undo_archive(file, e, r);
    EndArchiveDisk(file);
    errcode = status;
    return status >= 0;
}

// Needs a file with an archive prefix, because the prefix becomes part of the recorded name;
// GenBeginClrDwnDisk checks this before the call.
void BeginArchiveDisk(int file, const char* directory, const char* archive_name) {
    filedef& e = FileEntry(file, "BeginArchiveDisk");
    const db_description* d = FileDbt(file);
    std::vector<dbi_keyspec> keys;
    for (const db_key& k : d->keys) {
        if (static_cast<int>(keys.size()) == kKeysMax) break;
        const db_column* first = k.parts.empty() ? nullptr : db_findcol(d, k.parts.front().column.c_str());
        if (!first) aborterr("BeginArchiveDisk can't find column");
        // The runtime takes a key as one stretch of the row: the start of its first column and the
        // length of the whole key.
        keys.push_back({first->position, k.length});
    }
    // The first open, with 0 as its last argument, may fail quietly, and then the table is made.
    // The second, with 1, ends the program on failure, so a failed creation is caught there too.
    if (!ArchiveOpenDisk(file, directory, archive_name, 1, &e.archive_handle, 0)) {
        dbi_gencreate(ArchiveTablePath(file, directory, archive_name), d->name.c_str(), 0, d->reclen, -1, 1,
                      keys.data(), static_cast<int>(keys.size()));
        ArchiveOpenDisk(file, directory, archive_name, 1, &e.archive_handle, 1);
    }
    archive_runs()[file] = archive_run{keys.empty() ? dbi_keyspec{0, 0} : keys.front(), {}};
    std::free(e.archive_record);
    // Zeroed memory gives counts of 0, a blank sequence and NUL-ended texts. It comes from calloc
    // because EndArchiveDisk releases it with free.
    e.archive_record = static_cast<char*>(std::calloc(1, sizeof(archive_control_record)));
    FileFinishRegister();
    archive_control_record* r = archive_of(e);
    const std::string name(trim(archive_name));
    std::snprintf(r->name, sizeof r->name, "%.8s", name.c_str());
    // The last byte stays the NUL from calloc.
    std::memset(r->reserved, ' ', sizeof r->reserved - 1);
    std::snprintf(r->table, sizeof r->table, "%.20s", d->name.c_str());
    // Refreshes sysdate, which the next line turns into the day number.
    gettime();
    put32(r->date, static_cast<int32_t>(datchk(sysdate)));
    // Prefix "rbih" and name "A1" give "rbihA1r".
    std::snprintf(r->file, sizeof r->file, "%.8s", (std::string(e.archive_prefix) + name + "r").c_str());
    std::snprintf(r->archive_path, sizeof r->archive_path, "%.30s", std::string(trim(directory)).c_str());
    std::snprintf(r->archive_user, sizeof r->archive_user, "%.8s", ch_getuser().c_str());
    put32(r->archive_time, static_cast<int32_t>(systimn(eff_time())));
    std::snprintf(r->completed, sizeof r->completed, "N");
    if (!record_archive(r)) printlog(fmsg("archive_control_failed", FileName(file), errcode));
}

void WriteArchiveDisk(int file) {
    filedef& e = FileEntry(file, "WriteArchiveDisk");
    archive_control_record* r = archive_of(e);
    if (!r) return;
    // The caller is in the middle of a read loop, so errcode is put back at the end whatever the
    // archive write did.
    const int saved = errcode;
    const char* row = HandleCurrentRow(FileOpen(file, 0), nullptr);
    if (!row) {
        count(r->rows_missed);
        report(fmsg("archive_no_current", FileName(file)));
    } else if (dbi_write(e.archive_handle, row, FileRecLen(file), 0) >= 0) {
        count(r->rows_written);
        archive_run& run = archive_runs()[file];
        // Remembered only after a successful write. A row refused because an earlier archive
        // already holds its key is not listed, so an undo leaves that older row alone.
        run.written.emplace_back(row + run.key.offset, static_cast<size_t>(run.key.length));
    } else {
        count(r->rows_missed);
        int position = 0, length = 0;
        PrimaryKeyProperties(FileDbt(file), &position, &length, nullptr);
        // Long keys are cut for the log: a key of 80 characters shows its first 50.
        const int shown = length < kKeyTextMax ? length : kKeyTextMax;
        printlog(fmsg("archive_write_failed", FileName(file), std::string(field_text(row + position, shown))));
    }
    errcode = saved;
}

void EndArchiveDisk(int file) {
    filedef& e = FileEntry(file, "EndArchiveDisk");
    archive_control_record* r = archive_of(e);
    if (!r) return;
    const int saved = errcode;
    // The archive table stays open in the file's entry from the archive's
    // start to here, its one close.
    if (e.archive_handle >= 0) dbi_close(e.archive_handle, 0);
    e.archive_handle = -1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", r->sequence);
    // Finding the row makes it current for the rewrite below, which stores the counts, the parent
    // reference and the "Y" together. After an undo or an unrecorded archive the sequence is blank
    // and cearc.m is left alone.
    if (r->sequence[0] && FileFindKey(ARCHIVE_CONTROL_FILE, 2, 'D', 1, key)) {
        if (const char* parent = SuperAuditRef(file)) std::snprintf(r->parent, sizeof r->parent, "%.12s", parent);
        std::snprintf(r->completed, sizeof r->completed, "Y");
        if (!FileRewrite(ARCHIVE_CONTROL_FILE, 2, r)) printlog(fmsg("archive_control_failed", FileName(file), errcode));
    }
    // The archive is over either way: a later clear-down of the file must
    // not write into it.
    archive_runs().erase(file);
    std::free(e.archive_record);
    // The null pointer makes later WriteArchiveDisk and EndArchiveDisk calls do nothing until
    // another archive begins.
    e.archive_record = nullptr;
    errcode = saved;
}
