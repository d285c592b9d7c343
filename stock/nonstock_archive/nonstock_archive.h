// The non-stock archive (DA0551): non-stock products are copies of stock
// products under codes derived from them by a numbered suffix
// (STNSTKFMT), grouped under archive codes (stnsarch.m, optionally per
// project) by references (stnsref.m), so that the archive run can move
// them out of the live stock tables into the archive tables.
//
// Here: the services of the archive codes (entry, read, browse, display),
// the derivation of a non-stock code, the creation program of archive
// codes and the archive link of stock record maintenance.
#pragma once
#include <string>

struct stnsarch_row;

constexpr int NS_ARCHIVE_FILE = 650;  // stnsarch.m
constexpr int NS_REF_FILE = 651;      // stnsref.m
constexpr const char* NS_UNCONFIRMED = "01/01/70";

// Whether the projects are installed (PR_INSTAL), read by each program
// and the archive link before the services below show a project.
void ns_projects_read();
bool ns_projects();

// Reads an archive code into record on field "archive" of form (the long
// description cleared first); with offer_f1 the prompt offers F1. On F9 or
// F2 the code typed goes into the record. The key that ended the read.
int ns_get_archive(stnsarch_row& record, const char* form, bool offer_f1);

// Reads the archive of the record's code with lock (a blank code steps to
// the next code in code order; past the last "end_of_file" and the next
// step starts again at the first). -1 with is_new 0 when found; -1 with
// is_new left -1 when the code is not on file (the record keeps it) or the
// row is held by another user ("record_locked", record cleared); 0 on a
// read error (record cleared).
int ns_read_archive(stnsarch_row& record, int* is_new);

// The archive browses: by product reference (not from "stkns" with
// projects), by code and by project; project, when given, limits them to
// that project. On F9 the chosen row replaces record. The key that ended.
int ns_archive_browse(stnsarch_row& record, const char* caller, const char* project);

// The code and long description on the form; -1.
int ns_put_archive_fields(const stnsarch_row& record, const char* form);
// The code, descriptions and, with projects, the project on the form; -1.
int ns_show_archive(const stnsarch_row& record, const char* form);

// 0 when a reference names the archive code, else -1.
int ns_archive_in_use(const char* archive);

// Splits a stock key (22 characters) by the suffix format: 2 when it ends
// in the suffix (base without it, number its value), 1 when it does not and
// no reference names it, 3 when it does not and a reference names it (the
// base is then the whole key, the number 0).
int ns_code_parse(const char* code, std::string* base, int* number);
// Turns the stock key in code (22 characters and a NUL) into the key of a
// new non-stock copy: the highest referenced number of its base plus one.
// 1 when the key is left as it is; 2 when it carried a suffix and was
// renumbered, 4 when it carried none but an archive names it and it got
// one (every number taken: the key is left, the result still 2 or 4).
int ns_next_code(char* code, std::string* base, int* number);

// The start of the archive programs: the application, the company and the
// screen; without DA0551 "not_installed" ends the program; then form
// "main" and the projects flag.
void ns_program_start(const char* application);
// The code prompt of the contents program and the archive run on form
// "main", until F1: each code on file accepted with F9 goes to open; a code
// not on file is refused ("no_new_records"), for codes are made only by
// their own program. browse_caller names the caller to the browse.
void ns_code_loop(const char* browse_caller, void (*open)(const stnsarch_row& archive));

// The archive link of stock record maintenance: -1 when a reference names
// the stock key, else 0; and linking a new non-stock product to an archive
// code chosen by the clerk (0 when there is no archive code at all).
int st_ns_archived_key(const char* stock_key);
int st_ns_link_key(const char* stock_key, const char* project);
