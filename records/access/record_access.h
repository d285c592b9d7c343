// Record access by file number and slot, and by handle.
//
// The file-number forms (FileRead, FileWrite, ...) take a catalogue file
// number and a slot (0 to 4) and open the table on first use; the handle
// forms take a handle the caller holds; the disk forms do the runtime call
// with its trace and audit and nothing else. Every call leaves the
// runtime's status in errcode; unless said otherwise the file-number and
// handle forms return 1 when errcode is 0 or more, else 0.
//
// Read modes are letters: 'D' equal, 'F' first, 'L' last, 'N' next,
// 'P' previous. The handle API (ARead and its family) takes the runtime's
// numbers 1 equal, 2 next, 3 previous, 4 first, 5 last.
#pragma once

constexpr int RECORD_KEY_MAX = 120;  // longest key the record layer passes

// Slot open modes: slot 0 gives 2, slots 1 and 3 give 0 (never audited),
// slots 2 and 4 give 1.
int FileSlotMode(int slot);
// Runtime mode number of a read-mode letter; 0 for an invalid letter.
int FileModeNumber(char mode);
// Row length of the file's dictionary description; under the SQL back end
// the length of the narrower row that a table stores there, where it has
// one.
int FileRecLen(int file);
// True for a valid file number; otherwise the program ends with
// "Invalid call of <routine> : file = <file>".
bool FileCheckCall(int file, const char* routine);
// Appends "/" to a non-empty path that lacks it (path holds 256 bytes).
void PathEndSlash(char* path);

// Opens the base table and its installed extension tables (slot -1: all in
// slot 0; else the base in slot, extensions in slot 2). On any failure all
// are closed again and the failing status returned; else the base handle.
int FileOpenx(int file, int slot, int mode);
int FileOpenxSlot0(int file, int mode);
// Closes the base slot and every slot of the extension tables.
int FileClosex(int file, int slot);
// As FileOpenx in another company's directories (a blank or the current
// company's code opens the own table).
int FileOpenCompany(const char* company, int file, int slot, int mode);
int FileOpenCompanySlot0(const char* company, int file, int mode);

int FileRead(int file, int slot, char mode, int keyno, char* key, int lock, void* record, int clrdwn);
int HandleFileRead(int file, int handle, char mode, int keyno, char* key, int lock, void* record, int clrdwn);
int FileReadDisk(int file, int handle, char mode, int keyno, char* key, int lock, void* record, int length, int clrdwn);
// Key search without the row: the key found comes back in key (modes other
// than 'D').
int FileFindKey(int file, int slot, char mode, int keyno, char* key);
int HandleFileFindKey(int file, int handle, char mode, int keyno, char* key);

int FileWrite(int file, int slot, const void* record, int flag);
int HandleFileWrite(int file, int handle, const void* record, int flag);
int FileWriteDisk(int file, int handle, const void* record, int length, int flag);
int FileRewrite(int file, int slot, const void* record);
int HandleFileRewrite(int file, int handle, const void* record);
int FileRewriteDisk(int file, int handle, const void* record, int length);
int FileErase(int file, int slot);
int HandleFileErase(int file, int handle);
int FileEraseDisk(int file, int handle);
void FileUnlock(int file, int slot);

// Registers a close callback that sets *variable to -1 when the runtime
// closes its handle; a failed registration with a caller name ends the
// program ("setonclose_failed").
bool HandleResetOnClose(int* variable, const char* caller);
// Main handle of the data dictionary, opened once (and again after the
// runtime closed it); failure ends the program ("dbthandle_failed").
int DbtHandle();
// Work table by path: 'C' (re)creates and opens, 'D' drops, other letters
// open when closed. The variable's value.
int WorkFileHandle(const char* path, int* variable, char operation);
// Discrete transactions of the record layer (audit tables closed first).
void ABegin();
void ACommit();

void OtherCompanyBegin();
void OtherCompanyEnd();
int OtherCompanyActive();

// ---------------------------------------------------------------- handles

// The handle API: an associated handle goes through its file's record
// layer (extensions, trace, audit), any other straight to the runtime.
// Each returns errcode.
int ARead(int handle, int mode, char* key, int keyno, int lock, void* record, int length);
int AWrite(int handle, const void* record, int length, int flag);
int ARewrite(int handle, const void* record, int length, int flag);
int AErase(int handle);
// Asks the delete confirmation; with erase set and a yes, erases. The answer.
int AConfirmErase(int handle, int erase, int argument);

// Associates handle with file after an open of slot when the file needs it.
void FileAssociate(int file, int slot, int handle, int forced);
bool FileNeedsAssociate(int file, int open_mode, int forced);
void AssociateHandle(int handle, int file);
// File number of an associated handle, -1 otherwise.
int HandleFileNumber(int handle);
// The handle's current-row buffer, or null (with a caller name the program
// ends: "<caller> error : no current row for file <n> handle <h>").
char* HandleCurrentRow(int handle, const char* caller);
int HandleOtherCompany(int handle);
bool HandleNotAudited(int handle);
int HandleSqlUpdateOk(int handle);
int HandleSqlDeleteOk(int handle);
int HandleSqlOk(int handle);
bool FileHasRolledColumns(int file);
bool FileRowKeyNoCopy(int file);
