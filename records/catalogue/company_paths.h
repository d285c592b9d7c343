// Company directories: the directory of a module or a table in another
// company of the installation, opening tables there (marked as another
// company's, so that they are not audited), the modules a company runs, its
// system keys, the purchase companies, and the browse of the companies.
//
// The directory keys of the last company resolved are cached for the
// process (the eight module keys NLFILESDD, PLFILESDD, SLFILESDD,
// CEFILESDD, POFILESDD, OPFILESDD, STFILESDD, BMFILESDD at once, any other
// directory key when first asked). A company record is the 320-byte row of
// workdir.m (platform/db/company.h).
//
// Message flags: -1 asks for the pop-ups named below, any other value keeps
// the routine silent. Abort flags: 1 ends the program instead of answering
// a failure.
#pragma once
#include <cstddef>

// A selection routine: non-zero accepts the company code.
using co_select_fn = int (*)(const char* company);

// Resolves a path in company (at least 9 bytes; a blank code means the
// current company, whose code is then written back into it). A company
// other than the current one must be accepted by select (when given) and
// exist. Without directory: the path of table in its module's directory;
// mode -1: directory (a path) evaluated against the company's directory;
// otherwise the directory of the directory key named by directory (the
// company's directory itself for a key the company lacks). True when the
// company was accepted and found; otherwise out is "" and the cache stays.
bool co_path_full(char* company, const char* directory, int mode, char* out, size_t size, co_select_fn select,
                  const char* table);
// The directory of the directory key dirkey in company, with a trailing
// "/"; false (out "") when the company does not exist.
bool co_path(const char* company, const char* dirkey, char* out, size_t size);
// path evaluated against the company's directory.
bool co_path_abs(const char* company, const char* path, char* out, size_t size);
// The table name prefixed with the cached directory of its module (by its
// first two letters: pl nl sl ce po op st bm); any other name unchanged.
// A static text.
const char* co_table_path(const char* table);
// The cached value of a directory key of the last company resolved ("" for
// a key it lacks). A static text.
const char* co_dirkey_value(const char* dirkey);

// Opens the sysdir.m of the company directory path (open mode 1 when flag
// is 1, else 0; read-only) into *handle. True when it opened.
bool co_sysdir_open(const char* path, int* handle, int flag);
// Opens table in company read-only (directly through the runtime with
// direct set, else registered with the catalogue) under the other-company
// mark. The handle, or a negative status (handle -1); errcode the same. An
// unknown or rejected company: -1, or with abort 1 the end of the program
// ("missing_company"); a table that does not open there: with abort 1 the
// end of the program ("file_missing_from_co").
int co_open_table(const char* company, co_select_fn select, const char* table, int mode, int* handle, int abort,
                  int direct);
// Handle of table in a company that runs sales order processing, or -1.
// Pop-ups "invalid_company_sop", "file_missing_from_co".
int co_open_sop_table(const char* company, const char* table, int messages);
// The same for the sales ledger ("invalid_company_sl").
int co_open_sl_table(const char* company, const char* table, int messages);

// 1 when the company takes part in multi-company work, lists the module
// (two letters) and its sysdir.m holds <MODULE>_INSTAL = YES; else 0.
int co_module_installed(const char* record, const char* module);
int co_op_installed(const char* record);
int co_sl_installed(const char* record);
int co_st_installed(const char* record);
// -1 and the value (trailing blanks removed, 32 bytes) of key in company's
// sysdir.m; 0 when it cannot be read. Pop-ups "file_missing_from_co",
// "company_key_missing".
int co_syskey(const char* company, const char* key, char* value, int messages);
// 1 when the company is a multi-company purchase company of this one.
int co_is_po_company(const char* record);
// 1 when code is the current company or one of the values of the current
// company's system keys POPLCOMP... (read once per process).
int co_in_poplcomp(const char* code);
// True when STMULTCOMP and OPTRCOST are YES and OPAMENDCST is not; else
// the pop-up "invalid_combination" (when asked) and false.
bool op_multco_costing_valid(int messages);
// The browse of the companies (those select accepts, from code on). -1
// when one was chosen with F9 (its code copied into code when given), 0
// otherwise.
int dir_browse(char* code, co_select_fn select);
