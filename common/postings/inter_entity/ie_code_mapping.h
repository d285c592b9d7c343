// The code mapping of the inter-entity interface: mapping plans (headers
// in gcmaph.m, patterns in gcmapd.m) that turn a code of one company into
// the code of another, the column-mapping names of the transfer and the
// kinds of mapping.
#pragma once

constexpr int IE_MAP_RESULT = 54;    // result fields of a pattern row
constexpr int IE_MAP_ENTRY = 93;     // a pattern row
constexpr int IE_MAPPED_CODE = 18;   // mapped code and its NUL

// Maps the code at the start of code_rec through the plan named by the 4
// characters at byte 52 of record. Byte 120 of code_rec holds the code's
// kind ('B' or 'b' takes the plan's second default). The pattern with the
// fewest wildcards that matches wins ('!' any character, '?' any
// character kept for the template; the first in key order of equal
// counts): the mapped code is its template with each '?' filled in order
// with the kept characters, result (54 bytes) its result fields (bytes 39
// to 92 of the row), blanks filled from the plan's defaults. Without a
// match the mapped code is the plan's default; without the plan it is
// blank and result is zeroed. The mapped code is written over the start
// of code_rec (18 bytes, terminated), which is returned.
char* ie_map_code(const char* record, char* code_rec, char result[IE_MAP_RESULT]);

// The in-memory copy of the pattern rows (used when GCMAPLIST is "YES"):
// op 1 creates it, op 2 answers the first row whose 20-character key (plan
// and pattern) follows key, or with a blank key the row after the last
// answered, loading every row on first use (a zeroed row when there is no
// further one); op 3 frees it. The row lives in a buffer of this unit.
const char* ie_gcmap_cache(int op, const char* key);

// The column-mapping list: the names "ie_glj_header" and (with DA0582)
// "ie_glp_header" with their transaction types from iecmtab.m. A name
// missing there ends the program with "ie_col_map_err".
void ie_colmap_init();
void ie_colmap_add(const char* name);
void ie_colmap_free();
// -1 and the type of the name into type (4 bytes), or 0 and a blank type.
int ie_colmap_code(const char* name, char* type);
// -1 and the name of the type into name (21 bytes), or 0 and a blank name.
int ie_colmap_name(const char* type, char* name);

// The kinds of mapping (code at 0, name at 2 of a 33-byte entry): "C"
// IEPostingCodeMapping, "P" IEPeriodMapping, "E" IEExpenseMapping.
// ie_mapping_kind finds the first whose code equals the code at the start
// of entry or whose name equals the name at byte 2, copies it into entry
// and answers true; ie_mapping_kind_find answers whether code is a kind.
int ie_mapping_kind(char entry[33]);
int ie_mapping_kind_find(const char* code);
