// Placeholder bodies while the runtime is written: every call fails.
#include <cstring>

#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"

namespace {
// Answers the calls of the database runtime with no store behind them and keeps no state but
// errcode. Most calls go through fail(), which sets errcode to DBI_ERROR and returns that same
// value. The rest give a neutral answer: 0 for a yes-or-no question, null or an empty text for a
// lookup, the path itself where one is to be resolved. Some calls also clear their output
// argument, so that the caller finds an empty text there.
int fail() { return errcode = DBI_ERROR; }
}  // namespace

const char* dbi_errmsg() { return "the database runtime is not built yet"; }
int dbi_open(const char*, int, int, int) { return fail(); }
int dbi_genopen(const char*, const char*, int, int, int) { return fail(); }
// The handle gets the same DBI_ERROR as the result, so a caller may test either one. h must not be
// null, here and in the five calls that follow.
int copen(const char*, int, int* h) { return *h = fail(); }
int copenr(const char*, int, int* h) { return *h = fail(); }
int cdopen(const char*, int, int* h) { return *h = fail(); }
int cdopenr(const char*, int, int* h) { return *h = fail(); }
int cgopen(const char*, const char*, int, int* h) { return *h = fail(); }
int cgopenr(const char*, const char*, int, int* h) { return *h = fail(); }
int dbi_close(int, int) { return fail(); }
int onclose(int, dbi_onclose_fn, int*, int) { return fail(); }
int onclose_file(dbi_onclose_file_fn, int, int) { return fail(); }
const char* rmc(const char* p) { return p; }
int dbi_read(int, int, char*, int, int, void*, int) { return fail(); }
int dbi_write(int, const void*, int, int) { return fail(); }
int dbi_rewrt(int, const void*, int, int) { return fail(); }
int dbi_erase(int, int) { return fail(); }
int dbi_unlock(int, int) { return fail(); }
int dbi_beginx() { return fail(); }
int dbi_commitx() { return fail(); }
int dbi_abortx() { return fail(); }
int dbi_discrete_beginx() { return fail(); }
int dbi_discrete_commitx() { return fail(); }
// Agrees with dbi_beginx, which never opens a transaction; errcode is left alone.
int dbi_intrans() { return 0; }
int dbi_checkx(const char*) { return fail(); }
int dbi_create(const char*, int, int, int, int, std::initializer_list<dbi_keyspec>) { return fail(); }
int dbi_create(const char*, int, int, int, int, const dbi_keyspec*, int) { return fail(); }
int dbi_gencreate(const char*, const char*, int, int, int, int, std::initializer_list<dbi_keyspec>) { return fail(); }
int dbi_gencreate(const char*, const char*, int, int, int, int, const dbi_keyspec*, int) { return fail(); }
int dbi_drop(const char*, int, int) { return fail(); }
int wk_create(char*, size_t, int, int) { return fail(); }
int wk_remove(const char*) { return fail(); }
int dbi_genbeginclrdwn(const char*, const char*, const char*, int, int) { return fail(); }
int dbi_keepclrdwn(int, int) { return fail(); }
int dbi_endclrdwn(int, int) { return fail(); }
int dbi_deffltr(int, const char*, int, const char*) { return fail(); }
int dbi_clrfltr(int) { return fail(); }
int db_filter_range(int, const char*, const char*, const char*) { return fail(); }
int dbi_scroll(int, int) { return fail(); }
int Ansisql() { return 0; }
int DBIsTablefd(int) { return 0; }
int DBFilter(int, const char*) { return fail(); }
int DBUpdate(int, int, const char*, const char*) { return fail(); }
int DBDelete(int, const char*) { return fail(); }
int DBSumCol(int, const char*, const char*, double*) { return fail(); }
// With n of 0 nothing is written, so o may then be null.
int DBStringToSQL(char* o, size_t n, const char*, int) { if (n) *o = 0; return fail(); }
void dbi_shutdown() {}

bool db_type_is_text(int t) { return t == 1; }
// fail() is called only for errcode, since the result here is a pointer.
db_description* db_describe(const char*, int) { fail(); return nullptr; }
// Takes ownership of d, which must come from new; the null that db_describe returns is allowed, as
// delete ignores it.
void db_undescribe(db_description* d) { delete d; }
const db_column* db_findcol(const db_description*, const char*) { return nullptr; }
const char dbtablename[] = "dbtable.m";
const char dbcolumnname[] = "dbcolumn.m";
const char dbkeyname[] = "dbkey.m";
const char dbjoinname[] = "dbjoin.m";
int OpenDictionary(int*, int*, int*, int*, int*) { return fail(); }
void CloseDictionary(int*, int*, int*, int*, int*) {}

int db_init() { return fail(); }
int db_company_open(const char*) { return fail(); }
int db_company_create(const char*, const char*) { return fail(); }
std::string db_company_dir(std::string_view) { return ""; }
// m is optional, and the result is an empty text rather than null, so the failure shows in
// errcode.
const char* syskey(const char*, int, const char*, int* m) { if (m) *m = 1; fail(); return ""; }
// v is written without a test, so it must point to at least one character.
int t_rdsys(int, const char*, char* v, int, int) { *v = 0; return fail(); }
int IsProjectInstalled(int) { return 0; }
int ismasterdb() { return 0; }
int ReadComp(const char*, char*) { return fail(); }
int CompanyDetails(const char*, char*, size_t, int, char*, char*) { return fail(); }
// Clears all n bytes, not just the first, and returns 0 instead of failing.
int GetModules(const char*, char* l, size_t n) { if (n) std::memset(l, 0, n); return 0; }
int getco(const char*, int, int) { return fail(); }
// Returns o itself, emptied if it has any room; errcode does not change.
char* evalpath(char* o, size_t n, const char*, const char*) { if (n) *o = 0; return o; }
char* buildpath(char* o, size_t n, const char*, const char*) { if (n) *o = 0; return o; }
std::string db_resolve_path(std::string_view p) { return std::string(p); }
int getper(int, const char*, char*, char*, char*, long*, long*) { return fail(); }
FILE* topen(const char*, const char*) { return nullptr; }
// Closes a file that was really opened; null is answered with -1, because fclose must not be given
// null.
int tclose(FILE* f) { return f ? std::fclose(f) : -1; }
