// Companies, system keys and paths of the database runtime.
//
// A company is the directory $VESTRA_ROOT/<company>/ with its store, its
// sysdir.m, its module table directories, spool/ and work/. The master
// directory $VESTRA_ROOT/master/ holds workdir.m (one row per company) and
// the other master tables. The current company comes from VESTRA_COMPANY.
#pragma once
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

// Sets the runtime up for the company named by VESTRA_COMPANY (see
// db_company_open). Programs and tests call it once at start; calling it
// again does nothing while the same company is open. 0 or DBI_ERROR (no
// company set, or it does not exist).
int db_init();
// Makes name the current company: sets _wdname to it and _mdpath to the
// master directory (with a trailing "/"), closes every handle when the
// company changes, and brings the company's dictionary up to date with the table
// definitions. 0, MISSING when the company does not exist, DBI_ERROR for a
// name that is not a plain name (letters, digits, '-', '_').
int db_company_open(const char* name);
// Creates the company name with the given title: its directory, store,
// work store, sysdir.m with the system keys the programs need (their values
// are listed in data/tables/sysdir.keys), the directories of the directory
// keys, the dictionary, every table defined in data/tables/, and its row in
// the master workdir.m, on the back end of db_backend_default. DUPLICATE
// when the company exists, DBI_ERROR for a bad name or back end. Does not
// change the current company.
int db_company_create(const char* name, const char* title);
// The back ends a company's tables can lie on: the runtime's own store
// (SQLite files in the company's directories) or PostgreSQL (see
// platform/db/pg_store.h).
enum class db_backend { native, postgres };
// The back end that VESTRA_BACKEND names for new companies: unset, "" or
// "sqlite" the runtime's own store; "pg", "postgres" or "postgresql"
// PostgreSQL. false for any other value (out is then native).
bool db_backend_default(db_backend& out);
// As db_company_create, on the back end given. connect is the PostgreSQL
// connection string of the company's stores ("" for VESTRA_PG, else
// libpq's defaults); it must not hold a password (libpq's password file
// holds that). The master directory keeps the back end it has.
int db_company_create_on(const char* name, const char* title, db_backend backend, const char* connect);
// The company's directory with a trailing "/" ("" for a bad name).
std::string db_company_dir(std::string_view name);

// ---------------------------------------------------------------- system keys

// Flag bits of syskey. SYSKEY_TRIM removes trailing blanks from the value;
// the other bits are accepted and not interpreted.
constexpr int SYSKEY_TRIM = 4;
// The value text of the current company's system key name, in a buffer of
// the runtime (eight in rotation, so a call overwrites the 8th before it).
// A missing key gives "" and sets *missing to 1; found sets it to 0.
// def is not interpreted (pass null). errcode keeps the read's status.
const char* syskey(const char* name, int flags, const char* def, int* missing);
// Reads the system key name through the open sysdir.m handle (or the
// current company's sysdir.m when handle is -1) into value (32 bytes: the
// value field, NUL-terminated). trim non-zero removes trailing blanks. lock
// is not interpreted. The read's status (0, MISSING, ...); value is ""
// when the key is missing.
int t_rdsys(int handle, const char* name, char* value, int lock, int trim);

// Non-zero when the bespoke project of that number is installed for the
// current company: listed as DA and four digits, one a line, in the
// company's file "projects" (lines starting with '#' are comments). The
// file is looked at again after a hundredth of a second, and afresh in a
// forked process: a change by any process is seen. Asked before a company is
// open, the company of VESTRA_COMPANY is opened first (none: 0). errcode
// is not changed.
int IsProjectInstalled(int project);
// Forgets the list read last: the next question reads the file again,
// however soon (for tests that change the list between the runs of one
// process). errcode is not changed.
void projects_forget();
// 0: every company has its own store here; there is no shared master
// database.
int ismasterdb();

// ---------------------------------------------------------------- companies

// A row of the master workdir.m: 320 bytes. code at 0 (8 characters and
// NUL), directory path at 10 (43 and NUL), title at 54 (30 and NUL),
// multi-company flag at 140 ('Y' or 'N'), installed modules at 142 (two
// lower-case letters each, 147 characters and NUL), node name at 290 (29
// and NUL, blank for a local company).
constexpr int WORKDIR_ROW = 320;

// Reads the row of company code into record (320 bytes). 0 or MISSING.
int ReadComp(const char* code, char* record);
// As ReadComp, also writing the company's directory path into path
// (pathsize bytes) and its code into found (9 bytes); flag is not
// interpreted. A blank code means the current company.
int CompanyDetails(const char* code, char* path, size_t pathsize, int flag, char* found, char* record);
template <size_t N>
int CompanyDetails(const char* code, char (&path)[N], int flag, char* found, char* record) {
    return CompanyDetails(code, path, N, flag, found, record);
}
// Fills list (list size bytes, at most 160 used, zeroed first) with the
// two-letter module codes of the company record. The number of modules.
int GetModules(const char* record, char* list, size_t listsize);
// Selects the company for the application app: opens the current company
// when it is not open yet. 0 or the status of db_init.
int getco(const char* app, int flag1, int flag2);

// ---------------------------------------------------------------- paths

// Evaluates path against the directory base: an absolute path stays as it
// is, a relative one is joined to base with one "/"; an empty path gives
// base. The result goes into out (size bytes, cut to fit). Returns out.
char* evalpath(char* out, size_t size, const char* base, const char* path);
template <size_t N>
char* evalpath(char (&out)[N], const char* base, const char* path) {
    return evalpath(out, N, base, path);
}
// The path of name in the directory of the current company's system key
// dirkey (the key's value evaluated against the company directory, "/"
// added), into out. Returns out; "" when the key is missing.
char* buildpath(char* out, size_t size, const char* dirkey, const char* name);
template <size_t N>
char* buildpath(char (&out)[N], const char* dirkey, const char* name) {
    return buildpath(out, N, dirkey, name);
}
// The same path as a string; "" when the key is missing.
std::string buildpath(const char* dirkey, std::string_view name);
// The absolute path of a table or file path as the runtime resolves it:
// relative paths are taken from the current company's directory.
std::string db_resolve_path(std::string_view path);

// A path typed by a clerk (a folder or a file), as the program may use it:
// one that lies inside the current company's folder (a relative path is
// taken from there), or inside the folder that one of the system keys
// dirkeys names (an administrator's setting, evaluated against the
// company's folder as buildpath does). A path with a ".." step is refused
// however it ends unless it leads inside such a key's folder (whose own
// text may hold one), and so is any other, and every path when no company
// is open: false (the caller tells the clerk, with the message "path_outside"
// and the path as typed). True with the absolute path in out ("" typed
// gives the company's folder).
bool clerk_path(std::string_view typed, std::initializer_list<const char*> dirkeys, std::string& out);

// ---------------------------------------------------------------- periods

// The current period of module mod (two letters): period from the system
// key <MOD>PERIOD ("01" to "12", two characters and NUL into period), year
// from <MOD>YEAR; without a financial calendar a period is the calendar
// month of that year. Writes the start and end dates (DD/MM/YY, 9 bytes
// each) and their day numbers. handle is a sysdir.m handle or -1. 0, or
// MISSING when a key is missing or invalid (outputs then blank and 0).
int getper(int handle, const char* mod, char* period, char* start, char* end, long* startday,
           long* endday);

// ---------------------------------------------------------------- text files

// Opens a text file (fopen modes); a relative name is taken from the
// current company's directory. Null when it cannot be opened.
FILE* topen(const char* name, const char* mode);
// Closes a file of topen. 0, or -1 when the close failed.
int tclose(FILE* file);
