/*
 * Carries reads and changes addressed by file number to the database runtime, and brings callers
 * with a bare handle onto the same path. The File calls turn a slot into a handle for the
 * HandleFile calls, which choose between the extension engine and the Disk calls; those call the
 * runtime, tell the trace and the audit, and set errcode last. The A calls look up a handle's file
 * in the association list and join that route, or go straight to the runtime when there is none. A
 * close hook removes a handle's association.
 */
#include "records/access/record_access.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/db/table_defs.h"
#include "platform/screen/access.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/change_faults.h"
#include "records/access/record_hooks.h"
#include "records/audit/audit_control.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"

namespace {

// Copied into an association when it is made or moved to another file, so a handle keeps the value
// that held at that moment.
int other_company = 0;

// The record layer's truth value of a status.
int truth(int status) { return status >= 0 ? 1 : 0; }

// The caller's key in a work key of at most RECORD_KEY_MAX characters.
struct work_key {
    char text[RECORD_KEY_MAX + 1] = {};
    explicit work_key(const char* key) {
        // strncpy adds no terminator when the key has RECORD_KEY_MAX characters or more; the extra
        // byte, zero from the start, ends the text. A longer key is cut.
        if (key) std::strncpy(text, key, RECORD_KEY_MAX);
    }
    void back_to(char* key, char mode) const {
        // An equal read leaves the caller's key alone. In the other modes the caller's buffer must
        // have room for the key found, up to RECORD_KEY_MAX characters and the zero.
        if (key && mode != 'D') std::strcpy(key, text);
    }
};

// One entry of the handle-association list.
struct association {
    int32_t handle;
    int32_t file;
    // Owned by the entry: allocated in AssociateHandle, freed when the handle closes or is given
    // another file.
    char* row;
    int32_t other_company;
};
static_assert(sizeof(association) == 24 || sizeof(association) == 16 + sizeof(char*));

// Handles can share a list, so the entries are walked until the handle matches. The result points
// into the list's own entry and not to the copy, so callers can change it in place; it is good
// until that entry is erased. The list is left standing on the match.
association* find_association(int handle) {
    ll_list* list = HandleList(handle);
    if (!list) return nullptr;
    association a;
    if (!ll_read0(list, 'F', nullptr)) return nullptr;
    for (int ok = ll_read0(list, 'F', &a); ok; ok = ll_read0(list, 'N', &a)) {
        if (a.handle == handle) return reinterpret_cast<association*>(ll_current_data(list));
    }
    return nullptr;
}

int association_closed(int handle) {
    ll_list** bucket = HandleListAddress(handle);
    ll_list* list = *bucket;
    if (!list) return 0;
    if (association* a = find_association(handle)) {
        std::free(a->row);
        // Erases the entry on which find_association stopped, so nothing may move the list between
        // the two. The row goes first, as its pointer is in that entry.
        ll_erase(list);
    }
    // With the last entry gone the list goes too, and the empty bucket tells AssociateHandle to
    // make a new one.
    if (list->count == 0) {
        ll_destroy(list);
        delete list;
        *bucket = nullptr;
    }
    return 0;
}

// The reverse of FileModeNumber. An unknown number becomes '?', which FileModeNumber turns into 0
// and the disk read and the key find answer with an abort.
char mode_letter(int mode) {
    switch (mode) {
        case 1: return 'D';
        case 2: return 'N';
        case 3: return 'P';
        case 4: return 'F';
        case 5: return 'L';
        default: return '?';
    }
}

// The handles are opened together by DbtHandle, which tests the first one only.
int dictionary_handles[5] = {-1, -1, -1, -1, -1};

}  // namespace

int FileSlotMode(int slot) {
    // Slot 0 has mode 2, slots 2 and 4 have mode 1. For the slots with 0, and for any number
    // outside 0 to 4, FileNeedsAssociate does not ask about the audit.
    static const int modes[] = {2, 0, 1, 0, 1};
    return slot >= 0 && slot < 5 ? modes[slot] : 0;
}

int FileModeNumber(char mode) {
    switch (mode) {
        case 'D': return 1;
        case 'F': return 4;
        case 'L': return 5;
        case 'N': return 2;
        case 'P': return 3;
        default: return 0;
    }
}

namespace {

// The row length a table is stored with under the SQL back end where that
// row is narrower than the record (0 for every other table), from the
// table definitions, looked up once per file.
int sql_row_length(int file) {
    static std::unordered_map<int, int> known;
    // The 0 goes in before the search, so a file without a narrower row is remembered too and not
    // looked up again.
    auto [entry, added] = known.try_emplace(file, 0);
    if (added)
        if (const db_description* d = table_defs_by_file(table_defs_home(), FileName(file))) entry->second = d->sql_reclen;
    return entry->second;
}

}  // namespace

int FileRecLen(int file) {
    // There the table holds rows of the narrower length and refuses others.
    const int sql = sql_row_length(file);
    return sql && Ansisql() ? sql : FileDbt(file)->reclen;
}

bool FileCheckCall(int file, const char* routine) {
    if (FileNumberValid(file)) return true;
    // No value is returned after this, so the function depends on aborterr not coming back.
    aborterr(std::string("Invalid call of ") + routine + " : file = " + std::to_string(file));
}

void PathEndSlash(char* path) {
    const size_t n = std::strlen(path);
    // The buffer is taken to be 256 bytes. A path of 254 characters still gets its slash, with the
    // zero in the last byte; one of 255 is left as it is. An empty path stays empty and does not
    // become the root.
    if (n > 0 && path[n - 1] != '/' && n + 1 < 256) {
        path[n] = '/';
        path[n + 1] = '\0';
    }
}

// ---------------------------------------------------------------- open and close

int FileOpenx(int file, int slot, int mode) {
    // A negative slot stands for slot 0, for the base table and its extension tables alike. With
    // any other slot the extension tables are opened in slot 2.
    const int base_slot = slot < 0 ? 0 : slot;
    const int handle = FileOpenCheck(file, base_slot, mode);
    int status = handle < 0 ? errcode : 0;
    if (status >= 0 && FileExtensionsDefined(file)) {
        const int extension_slot = slot < 0 ? 0 : 2;
        for (const fx_item& item : Fxi(file)->items) {
            // An item whose file is the base file itself needs no open of its own.
            if (!item.installed || item.rolled || item.file == file) continue;
            if (FileOpenCheck(item.file, extension_slot, mode) < 0) {
                status = errcode;
                break;
            }
        }
    }
    if (status < 0) {
        // Closes whatever was opened before the failure. It sets errcode itself, so the failing
        // status is kept in a local and put back after it.
        FileClosex(file, base_slot);
        return errcode = status;
    }
    return errcode = handle;
}

int FileOpenxSlot0(int file, int mode) { return FileOpenx(file, -1, mode); }

int FileClosex(int file, int slot) {
    int status = FileClose(file, slot < 0 ? 0 : slot);
    // Without a context nothing has opened the file's extension tables.
    if (const fx_definition* c = FileExtensionContext(file)) {
        for (const fx_item& item : c->items) {
            if (!item.installed || item.rolled || item.file == file) continue;
            // The extension tables are closed in every slot, whichever one the caller named.
            // Or-ing the results keeps the sign bit, so the total stays negative once a close has
            // failed.
            for (int s = 0; s < FILE_SLOTS; ++s) status |= FileClose(item.file, s);
        }
    }
    return errcode = status;
}

int FileOpenCompany(const char* company, int file, int slot, int mode) {
    const std::string_view code = company ? std::string_view(company) : std::string_view();
    std::string c(code);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    // A null or blank company, or the present one, is an ordinary open; trailing blanks do not
    // count.
    if (c.empty() || c == _wdname) return FileOpenx(file, slot, mode);
    // Emptied first, so that the slot does not keep a handle opened for the company used before.
    FileClosex(file, slot);
    FileSetCompany(c.c_str());
    // While this is on, an association made by the open is marked as another company's and the
    // audit gives no reason to make one. Both settings are taken back whether or not the open
    // succeeds.
    OtherCompanyBegin();
    const int result = FileOpenx(file, slot, mode);
    OtherCompanyEnd();
    FileSetCompany("");
    return errcode = result;
}

int FileOpenCompanySlot0(const char* company, int file, int mode) {
    return FileOpenCompany(company, file, -1, mode);
}

// ---------------------------------------------------------------- reads

int FileRead(int file, int slot, char mode, int keyno, char* key, int lock, void* record, int clrdwn) {
    return HandleFileRead(file, FileOpen(file, slot), mode, keyno, key, lock, record, clrdwn);
}

int HandleFileRead(int file, int handle, char mode, int keyno, char* key, int lock, void* record, int clrdwn) {
    // The lower calls work on this copy, so a failed read leaves the caller's key as it was.
    work_key k(key);
    fx_definition* c = FileExtensionsDefined(file) ? Fxi(file) : nullptr;
    int ok;
    if (c && c->row_key_mode) {
        // The record is the memory record; without a key, an equal read
        // looks for the key that the record's own fields make.
        char scratch[RECORD_KEY_MAX + 1] = {};
        // A caller without a key still needs something to pass down: an empty scratch key, into
        // which a first or next read can put what it finds.
        char* pass = key ? k.text : scratch;
        if (!key && mode == 'D') {
            if (!c->row_key) aborterr("Read with ROWKEY but no keysfunc");
            pass = c->row_key(c->items.front().row.data(), static_cast<char*>(record), 'O', keyno);
        }
        ok = readx(file, handle, mode, keyno, pass, lock, nullptr, record, clrdwn, 0, 0);
    } else if (c && !c->full_base_row.empty()) {
        ok = readx(file, handle, mode, keyno, k.text, lock, record, nullptr, clrdwn, 0, 0);
    } else {
        ok = FileReadDisk(file, handle, mode, keyno, k.text, lock, record, FileRecLen(file), clrdwn);
        // A plain read brings no extension values, so marks left from an earlier row are cleared.
        if (c) FXClearMarks(c);
    }
    if (key && ok) k.back_to(key, mode);
    return ok;
}

int FileReadDisk(int file, int handle, char mode, int keyno, char* key, int lock, void* record, int length,
                 int clrdwn) {
    const int number = FileModeNumber(mode);
    if (number == 0) aborterr("FileReadDisk : Invalid Mode");
    const int status = dbi_read(handle, number, key, keyno, lock, record, length);
    // The runtime's row access check answers for the row last read.
    if (status >= 0 && record) SecAccessNote(FileName(file), record);
    if (clrdwn) SetPendingClrDwn(file, status >= 0);
    FileTrace('R', file, handle, mode, keyno, key, lock, record, status);
    FileAudit("", 'R', 0, file, handle, record, status);
    // Set after the trace and the audit, so that the caller gets the status of the read and not
    // something they left behind.
    errcode = status;
    return truth(status);
}

int FileFindKey(int file, int slot, char mode, int keyno, char* key) {
    return HandleFileFindKey(file, FileOpen(file, slot), mode, keyno, key);
}

int HandleFileFindKey(int file, int handle, char mode, int keyno, char* key) {
    const int number = FileModeNumber(mode);
    if (number == 0) aborterr("HandleFileFindKey : Invalid Mode");
    work_key k(key);
    const int length = FileRecLen(file);
    // The caller wants only the key, but a whole row is read because the access note works on the
    // row's contents.
    std::vector<char> scratch(static_cast<size_t>(length));
    const int status = dbi_read(handle, number, k.text, keyno, 0, scratch.data(), length);
    if (status >= 0) {
        k.back_to(key, mode);
        SecAccessNote(FileName(file), scratch.data());
    }
    FileTrace('F', file, handle, mode, keyno, k.text, 0, scratch.data(), status);
    FileAudit("", 'R', 0, file, handle, scratch.data(), status);
    errcode = status;
    return truth(status);
}

// ---------------------------------------------------------------- writes

int FileWrite(int file, int slot, const void* record, int flag) {
    return HandleFileWrite(file, FileOpen(file, slot), record, flag);
}

int HandleFileWrite(int file, int handle, const void* record, int flag) {
    fx_definition* c = FileExtensionsDefined(file) ? Fxi(file) : nullptr;
    // In row key mode the record is the memory record and goes in the fourth place; otherwise it
    // is the base row and goes in the third. The engine gets null for the other one.
    if (c && c->row_key_mode) return writex(file, handle, nullptr, record, flag, 0, 0);
    if (c && !c->full_base_row.empty()) return writex(file, handle, record, nullptr, flag, 0, 0);
    const int ok = FileWriteDisk(file, handle, record, FileRecLen(file), flag);
    if (c) FXClearMarks(c);
    return ok;
}

int FileWriteDisk(int file, int handle, const void* record, int length, int flag) {
    const int fault = FileChangeFault(file);
    // A fault takes the place of the write's status: the runtime is not called, but the trace and
    // the audit are still told of the attempt.
    const int status = fault ? fault : dbi_write(handle, record, length, flag);
    FileTrace('A', file, handle, 0, 0, nullptr, 0, record, status);
    FileAudit("", 'A', 0, file, handle, record, status);
    AuditChangeAsAddOff();
    errcode = status;
    return truth(status);
}

int FileRewrite(int file, int slot, const void* record) {
    return HandleFileRewrite(file, FileOpen(file, slot), record);
}

int HandleFileRewrite(int file, int handle, const void* record) {
    fx_definition* c = FileExtensionsDefined(file) ? Fxi(file) : nullptr;
    if (c && (c->row_key_mode || !c->full_base_row.empty())) {
        // The extension rows are found by the key of the row as it was read.
        std::string old_key;
        // The row is looked up only when the file has extension tables. A handle without an
        // association has no such row, and the engine then gets a null old key.
        const char* current = FXTableCount(file) > 0 ? HandleCurrentRow(handle, nullptr) : nullptr;
        // Copied into a string of this function, because the pointer passed on must last through
        // the whole rewrite.
        if (current) old_key = FXExtKey(c, current);
        const char* old = current ? old_key.c_str() : nullptr;
        return c->row_key_mode ? rewritex(file, handle, nullptr, record, old, 0, 0)
                               : rewritex(file, handle, record, nullptr, old, 0, 0);
    }
    const int ok = FileRewriteDisk(file, handle, record, FileRecLen(file));
    if (c) FXClearMarks(c);
    return ok;
}

int FileRewriteDisk(int file, int handle, const void* record, int length) {
    const int fault = FileChangeFault(file);
    // As with a write, a fault keeps the runtime from being called and becomes the status that is
    // traced, audited and returned.
    const int status = fault ? fault : dbi_rewrt(handle, record, length, 1);
    FileTrace('C', file, handle, 0, 0, nullptr, 0, record, status);
    FileAudit("", 'C', 0, file, handle, record, status);
    AuditChangeAsAddOff();
    errcode = status;
    return truth(status);
}

int FileErase(int file, int slot) { return HandleFileErase(file, FileOpen(file, slot)); }

int HandleFileErase(int file, int handle) {
    if (FXTableCount(file) > 0) {
        // The extension rows go with the base row, under its key as read.
        std::string key;
        const char* current = HandleCurrentRow(handle, nullptr);
        if (current) key = FXExtKey(Fxi(file), current);
        // The key is null when the handle has no association to take a current row from.
        return FileErasex(file, 0, handle, current ? key.c_str() : nullptr, 1);
    }
    const int ok = FileEraseDisk(file, handle);
    FileClearExtensionMarks(file);
    return ok;
}

int FileEraseDisk(int file, int handle) {
    const int fault = FileChangeFault(file);
    const int status = fault ? fault : dbi_erase(handle, 1);
    // There is no row to pass for an erase, so the trace offers no row history.
    FileTrace('D', file, handle, 0, 0, nullptr, 0, nullptr, status);
    FileAudit("", 'D', 0, file, handle, nullptr, status);
    AuditChangeAsAddOff();
    errcode = status;
    return truth(status);
}

void FileUnlock(int file, int slot) {
    const int handle = FileOpen(file, slot);
    const int status = dbi_unlock(handle, 0);
    FileTrace('U', file, handle, 0, 0, nullptr, 0, nullptr, status);
    // Nothing is returned: a caller that wants to know whether the unlock worked must look at
    // errcode.
    errcode = status;
}

// ---------------------------------------------------------------- services

namespace {
void reset_variable(int* variable) { *variable = -1; }
}  // namespace

// The hook registered here writes -1 through the pointer when the handle closes, so the variable
// must outlive the handle. If it cannot be registered, a caller that gave its name gets an abort,
// and one that passed null gets false.
bool HandleResetOnClose(int* variable, const char* caller) {
    if (onclose(*variable, reset_variable, variable, 1) >= 0) return true;
    if (caller) aborterr(fmsg("setonclose_failed", caller));
    return false;
}

int DbtHandle() {
    int* h = dictionary_handles;
    if (h[0] == -1) {
        OpenDictionary(&h[0], &h[1], &h[2], &h[3], &h[4]);
        if (h[0] < 0) {
            // Any other negative status left here would pass the test for -1 on the next call and
            // be given out as a handle.
            h[0] = -1;
            aborterr(fmsg("dbthandle_failed"));
        }
    }
    return h[0];
}

// The work file's handle lives in the caller's variable across calls: it is
// closed here, before the table is emptied or dropped.
int WorkFileHandle(const char* path, int* variable, char operation) {
    // The variable tells the state: 0 or more is an open handle, -1 is not open, -2 is dropped. C
    // starts the table afresh, D drops it, and any other letter opens it if need be.
    if (operation == 'C') {
        // After a drop there is nothing to close or empty, so only the open below is left to do.
        if (*variable != -2) {
            if (*variable >= 0) dbi_close(*variable, 0);
            dbi_drop(path, -1, 1);
        }
        if (*variable < 0) copen(path, 1, variable);
    } else if (operation == 'D') {
        // A second drop does nothing.
        if (*variable == -2) return -2;
        if (*variable >= 0) dbi_close(*variable, 0);
        dbi_drop(path, 0, 1);
        *variable = -2;
    } else if (*variable < 0) {
        // Reached with -2 as well, so a dropped work file is opened again by the next plain call.
        copen(path, 1, variable);
    }
    return *variable;
}

void ABegin() {
    // Closed before the transaction begins, and again in ACommit before it ends, so that no audit
    // file stays open across either boundary.
    if (AuditOn()) CloseAuditFiles();
    dbi_discrete_beginx();
}
void ACommit() {
    if (AuditOn()) CloseAuditFiles();
    dbi_discrete_commitx();
}

void OtherCompanyBegin() { other_company = 1; }
void OtherCompanyEnd() { other_company = 0; }
int OtherCompanyActive() { return other_company; }

// ---------------------------------------------------------------- handle API

int ARead(int handle, int mode, char* key, int keyno, int lock, void* record, int length) {
    const int file = HandleFileNumber(handle);
    // A handle without an association is unknown to the file layer, so the runtime is called
    // directly with the caller's own length, without trace or audit.
    if (file < 0) return errcode = dbi_read(handle, mode, key, keyno, lock, record, length);
    work_key k(key);
    const char letter = mode_letter(mode);
    if (!record) {
        // Without a record only the key is looked for.
        HandleFileFindKey(file, handle, letter, keyno, k.text);
    } else if (FileRowKeyMode(file)) {
        // The caller's record is the memory record, wider than the row.
        HandleFileRead(file, handle, letter, keyno, k.text, lock, record, 0);
    } else {
        const int reclen = FileRecLen(file);
        // The file layer reads the file's full row length whatever length the caller gave, so it
        // reads into a buffer of that size. With a row of 63 bytes and a length of 100, 63 are
        // copied and the rest of the caller's record is left alone; with a length of 20, 20 are
        // copied.
        std::vector<char> scratch(static_cast<size_t>(reclen));
        if (HandleFileRead(file, handle, letter, keyno, k.text, lock, scratch.data(), 0))
            std::memcpy(record, scratch.data(), static_cast<size_t>(length < reclen ? length : reclen));
    }
    // An equal read gets its own key back here, since the lower call does not change the work key
    // in that mode.
    if (key && errcode >= 0) std::strcpy(key, k.text);
    return errcode;
}

int AWrite(int handle, const void* record, int length, int flag) {
    const int file = HandleFileNumber(handle);
    if (file < 0) {
        // Asked by handle because there is no file number. On the other route the check by file is
        // made further down.
        const int fault = HandleChangeFault(handle);
        return errcode = fault ? fault : dbi_write(handle, record, length, flag);
    }
    // The length given is not used on this route: the file layer goes by the file's own row
    // length, so the record must hold at least that much.
    HandleFileWrite(file, handle, record, flag);
    return errcode;
}

int ARewrite(int handle, const void* record, int length, int flag) {
    const int file = HandleFileNumber(handle);
    if (file < 0) {
        const int fault = HandleChangeFault(handle);
        return errcode = fault ? fault : dbi_rewrt(handle, record, length, flag);
    }
    // Neither length nor flag is passed on; both count only for a handle without a file.
    HandleFileRewrite(file, handle, record);
    return errcode;
}

int AErase(int handle) {
    const int file = HandleFileNumber(handle);
    if (file < 0) {
        const int fault = HandleChangeFault(handle);
        return errcode = fault ? fault : dbi_erase(handle, 1);
    }
    HandleFileErase(file, handle);
    return errcode;
}

int AConfirmErase(int handle, int erase, int argument) {
    const int answer = confdel(handle, 0, std::to_string(argument));
    // The answer is returned whether or not the erase worked; the status of the erase is in
    // errcode.
    if (erase && answer) AErase(handle);
    return answer;
}

void FileAssociate(int file, int slot, int handle, int forced) {
    // Finding out about the audit and building the list may change errcode, so the caller's value
    // is put back.
    const int saved = errcode;
    if (FileNeedsAssociate(file, FileSlotMode(slot), forced)) AssociateHandle(handle, file);
    errcode = saved;
}

bool FileNeedsAssociate(int file, int open_mode, int forced) {
    static const bool all = env_on("ADI_ALL");
    // The audit control is loaded only when the cheaper tests before it pass. A table of another
    // company, or one opened in mode 0, needs no association for the audit but may still need one
    // for the reasons below.
    if (!other_company && open_mode != 0 && AuditOn() && LoadAuditControl(file) > 0) return true;
    return FXTableCount(file) > 0 || FileHasRolledColumns(file) || FileRowKeyNoCopy(file) || forced || all;
}

void AssociateHandle(int handle, int file) {
    ll_list** bucket = HandleListAddress(handle);
    if (association* a = find_association(handle)) {
        // The same file again keeps the entry and the contents of its row. Another file gets a new
        // row of zeros, since its length may differ.
        if (a->file != file) {
            std::free(a->row);
            a->file = file;
            a->other_company = other_company;
            a->row = static_cast<char*>(std::calloc(1, static_cast<size_t>(FileRecLen(file))));
        }
    } else {
        if (!*bucket) {
            *bucket = new ll_list{};
            (*bucket)->data_size = sizeof(association);
            (*bucket)->dup_mode = 'D';
            (*bucket)->key_count = 0;
            ll_create(*bucket);
        }
        // The entry takes over the new row buffer, which is freed through the entry and not here.
        association fresh{handle, file,
                          static_cast<char*>(std::calloc(1, static_cast<size_t>(FileRecLen(file)))),
                          other_company};
        ll_write(*bucket, &fresh);
    }
    // Asked for on each call, also for a handle already listed. Should the hook run twice, the
    // second run finds no entry and frees nothing.
    onclose_file(association_closed, handle, 1);
}

int HandleFileNumber(int handle) {
    const association* a = handle >= 0 ? find_association(handle) : nullptr;
    // The -1 is what the A calls test to choose the direct route to the runtime.
    return a ? a->file : -1;
}

// The row belongs to the association: the pointer is good until the handle closes or is given
// another file, and the caller must not free it. A null caller only asks and may get null; with a
// name, a missing association aborts.
char* HandleCurrentRow(int handle, const char* caller) {
    const association* a = handle >= 0 ? find_association(handle) : nullptr;
    if (!a && caller) {
        char text[160];
        std::snprintf(text, sizeof text, "%.20s error : no current row for file %d handle %d", caller,
                      HandleFileNumber(handle), handle);
        aborterr(text);
    }
    return a ? a->row : nullptr;
}

int HandleOtherCompany(int handle) {
    const association* a = handle >= 0 ? find_association(handle) : nullptr;
    return a ? a->other_company : 0;
}

bool HandleNotAudited(int handle) {
    const int file = HandleFileNumber(handle);
    // A handle without a file counts as not audited, and so does a file whose loaded control is 0
    // or less.
    return file < 0 || LoadedAuditControl(file) <= 0;
}

// Needs both: a handle of a table, and no audit on it, since a direct SQL change would not pass
// through the calls that tell the audit.
int HandleSqlUpdateOk(int handle) { return DBIsTablefd(handle) && HandleNotAudited(handle) ? 1 : 0; }
int HandleSqlDeleteOk(int handle) { return HandleSqlUpdateOk(handle); }
int HandleSqlOk(int handle) { return HandleSqlUpdateOk(handle); }
