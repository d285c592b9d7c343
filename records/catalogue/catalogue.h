// The table catalogue: every table the business code addresses by file
// number (0 to 1219), where it lives, how it is opened and audited, and the
// record layer's run-time state per file (five handle slots, the cached
// description, the extension context, audit control, clear-down and
// archive state). Also opening a table by path with registration against
// the catalogue (AOpen) and the buckets of the handle-association list.
#pragma once
#include <cstdint>

struct db_description;
struct fx_definition;
struct ll_list;

constexpr int FILEDEF_COUNT = 1220;
constexpr int FILE_SLOTS = 5;

// One catalogue entry. The first fields are the catalogue's data (only the
// audit indicator changes at run time); the rest is run-time state.
struct filedef {
    const char* name = nullptr;        // "stock.m"
    int32_t number = -1;
    const char* directory = nullptr;   // directory key name, or the master directory; null: none
    uint8_t dir_is_key = 0;            // 1: directory names a system key
    uint8_t direct_open = 0;           // 1: opened with cdopen/cdopenr
    char audit = 0;                    // 0 never audited; '0' auditable; '1'-'8' key table chosen
    const char* archive_prefix = nullptr;

    db_description* description = nullptr;
    fx_definition* extension = nullptr;
    char extensions_defined = 0;       // 0 until asked, then 'Y' or 'N'
    uint8_t pending_clrdwn = 0;
    uint8_t audit_loaded = 0;
    char* audit_rows = nullptr;        // audit-control rows, 73 bytes each
    int32_t audit_row_count = 0;
    int32_t audit_key_file = 0;
    int32_t audit_row_handle = -1;
    void* parent_audit = nullptr;
    char* archive_record = nullptr;    // 124 bytes while an archive is open
    int32_t archive_handle = -1;
    int32_t handles[FILE_SLOTS] = {-1, -1, -1, -1, -1};
};

// Sets the catalogue up once: loads it, sorts it by file number and checks
// it (a fault ends the program: "filedef array is wrongly set up").
void FileDefInit();
// The entry of file (checked with FileCheckCall under the caller's name).
filedef& FileEntry(int file, const char* caller);

// The table name ("stock.m").
const char* FileName(int file);
// True when file is 0 to 1219.
bool FileNumberValid(int file);

// Handle of file in slot, opened on first use (read-write); -1 or the
// negative status when it cannot be opened. The currency table (66) answers
// -1 without opening while the currency pair tables are in use.
int FileOpen(int file, int slot);
// As FileOpen, read-write for mode 1, read-only for 0 and 2; on failure
// with mode 1 or 2 a pop-up names the table.
int FileOpenCheck(int file, int slot, int mode);
// Closes that slot; the close status (0 for a closed slot).
int FileClose(int file, int slot);
// Closes every slot of every file; the bitwise OR of the close statuses.
int FileCloseAll();
// Worker of the four above: operation 1 open, 2 close; file -1 with
// operation 2 closes everything. A file number or slot out of range ends
// the program ("invalid_call_file"). Result also in errcode.
int FileOpenClose(int file, int slot, int operation, int read_write);

// Directory of the table with a trailing "/", or "" (sysdir.m). One static
// result, overwritten by the next call.
const char* FilePrefix(int file);
// Name of the directory system key, or null when the directory is not a key.
const char* FileKeyDir(int file);
// Sets the other company whose directories FilePrefix answers (first 8
// characters); blank clears it.
void FileSetCompany(const char* company);

// The table's description from the data dictionary, made once; none ends
// the program ("FileDbt can't find table for <name>").
const db_description* FileDbt(int file);
// File number of a data-dictionary table name; -1 when unknown (mode 1:
// the program ends). The last answer is cached.
int TableFile(const char* name, int mode);

// True when the extension registry has a definition for the file.
bool FileExtensionsDefined(int file);
// The file's extension context, made once; errcode unchanged.
fx_definition* Fxi(int file);
// Gives back every file's extension context, so that the next extended
// call makes it again from the site's answers of then: for tests that
// change the installed projects between the runs of one process. errcode
// unchanged.
void FileExtensionsForget();

// Opens a table by path (view: dictionary name or null), registers the
// handle with the catalogue entry of the same table name (so that it gets
// the record layer's extension tables, trace and audit) and answers the
// handle, also left in errcode. With reuse and *handle already open, the
// handle is only positioned at its start and answered.
int AOpen(const char* path, const char* view, int mode, int* handle, int writable, int reuse);

// The bucket of the handle-association list of a handle (handle mod 40);
// a negative handle ends the program.
ll_list** HandleListAddress(int handle);
// The bucket's list, or null.
ll_list* HandleList(int handle);

// Releases the catalogue's run-time state (descriptions, extension
// contexts, audit control, archive records); runs once, from the finish
// handler.
void FileFinish();
// Registers FileFinish with the runtime's finish handlers (once).
void FileFinishRegister();

