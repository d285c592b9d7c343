// The set of posting work files of one posting run: one file per year
// (the current nominal year or another) and period 1 to 18, each starting
// with its own header line, posted together at the end of the run. Beside
// it, the check that a nominal code exists for the company of a
// multi-company posting.
#pragma once
#include <cstdio>

constexpr int POSTFILE_YEARS = 2;     // 0 the current nominal year, 1 any other
constexpr int POSTFILE_PERIODS = 18;
constexpr int POSTFILE_NAME = 256;    // room for a file name with its directory

// The files of a run, owned by the caller: cleared before use.
struct postfile_set {
    std::FILE* files[POSTFILE_YEARS][POSTFILE_PERIODS];
};
struct postfile_names {
    char names[POSTFILE_YEARS][POSTFILE_PERIODS][POSTFILE_NAME];
};

// Marks every file of the set not open.
void postfile_clear(postfile_set* set);

// Makes sure the file of this year and period is open, and answers its
// place: period_index (period - 1) and year_index (0 when the year, its
// last two digits for a four-digit year, equals nl_year, else 1). A new
// file is named base + ".T" or ".N" + the period as two digits, opened for
// writing, and given header_current (row 0) or header_other (row 1) as its
// first line. -1 when the file is open; 0 when the period lies outside 1
// to 18 (nothing opened, errcode -1) or the file cannot be opened (the
// pop-up "cannot_open" with its path; errcode -1).
int postfile_open(const char* nl_year, const char* year, const char* period, const char* header_current,
                  const char* header_other, postfile_set* set, postfile_names* names, int* period_index,
                  int* year_index, const char* base);

// Closes every open file of the set.
void postfile_close_all(postfile_set* set);

// Closes every open file and posts it with nl_post_file (option: the
// journal argument), in year-then-period order. -1 when every file was
// posted; 0 when any was refused (the others are still posted). The set
// keeps the closed files' places: clear it before the next run.
int postfile_post_all(postfile_set* set, postfile_names* names, const char* option);

// -1 when code may be posted for company: always when nominal_posting is
// not "YES" or multi_company does not begin with 'Y' (nothing read, code
// unchanged); otherwise the
// first character of code becomes that of company and the code must be on
// the nominal master (nlmast_handle: an open nlmast.m, or -1 to open it).
// 0 when it is not.
int mc_code_check(int nlmast_handle, const char* nominal_posting, char* code, const char* company,
                  const char* multi_company);
// As mc_code_check, writing "multi_comp_err" to the run log on failure.
int mc_code_check_log(int nlmast_handle, const char* nominal_posting, char* code, const char* company,
                      const char* multi_company);
// -1 when each a string equals its b string, else 0.
int mc_code_ok(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5, const char* a6,
               const char* b1, const char* b2, const char* b3, const char* b4, const char* b5, const char* b6);
