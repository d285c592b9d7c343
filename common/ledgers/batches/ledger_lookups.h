// Look-ups that ledger postings and purchase invoice registration share:
// the vote-ledger mapping of a code when postings to suspense are
// controlled, the cached opener of the customer table, the purchase
// invoice header archive, the next free suffix of a register history key
// and the short-code read.
#pragma once

struct ll_list;

constexpr int VL_MAP_ROW = 87;
constexpr int PLREGHST_ROW = 1393;
constexpr int PLREGHST_EXT = 757;

// Answers of vl_suspense_check.
constexpr int VL_SUSPENSE_OK = 3;
constexpr int VL_SUSPENSE_FAIL = 2;

// 3 when the system key NLSUSPACT is neither "STOP" nor "WARN", or when
// the code maps (gclist.m of GCFILESDD, under VLMAPPLAN, VLMAPCODE and
// VLMAPCOMP) to a nominal code that exists in the nominal master of the
// company VLCOMPANY (the current company when blank). Otherwise 2 with the
// message key (at least 13 bytes) "no_map_susp" (no mapping row, or the
// mapping table cannot be opened) or "no_code_susp" (mapped code missing);
// the caller shows it. message is left empty with 3. errcode: the status of
// the last read.
int vl_suspense_check(const char* code, char* message);

// True when the mapping row of plan, mapping code, company and code
// ("%-4.4s%-4.4s%-8.8s%-16.16s") is on the open gclist.m handle; the row
// (87 bytes) in row. errcode: the read's status.
bool vl_map_read(const char* plan, const char* map_code, const char* company, const char* code, int handle,
                 char* row);

// True when the mapped nominal code of the mapping row (16 characters from
// offset 33) exists in nlmast.m of company, opened for the look-up and
// closed again; a blank company looks in the current company's nlmast.m
// (file 244, slot 1). A company whose table cannot be opened answers
// false. errcode: the read's status.
bool vl_nominal_exists(const char* row, const char* company);

// The cached handle of slcust.m in the directory of SLFILESDD (the path is
// built on first use): operation 1 opens it when it is closed, 2 closes
// it, 4 takes value as the handle; any other operation only answers. -1
// while closed or when the open failed (errcode: the open's status). A
// close of the handle by the runtime marks it closed.
int slcust_file_gen(int operation, int value);

// Erases the purchase invoice archive row (poinvha.m, file 397, slot 4)
// of key (supplier 8, invoice number 10) when it can be read with lock:
// -1 when erased, else 0 (missing, or held by another user). errcode: the
// last status.
int poinvha_remove(const char* key);

// The suffix state of a register history key (plreghst.m, file 212, with
// its extension tables, on handle): with '0' at character 25 of the key
// missing, 1 when the unchanged key exists and 0 when not; otherwise the
// character is raised ('1', '2', ...) while such rows exist, and the
// answer is 2 when the last row found carries the all-high character
// there, else 1. The unchanged key's row (when any) is left in row and x.
// errcode: the status of the last read.
int plreghst_next_suffix(const char* key, char* row, void* x, int handle);

// Reads the rows of the open table whose key starts with the first 10
// characters of key; the list and the show flag are not used. Always 0;
// no other effect.
int short_code_check(int handle, ll_list* list, const char* key, int show);
