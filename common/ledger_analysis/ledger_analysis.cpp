#include "common/ledger_analysis/ledger_analysis.h"

#include <cstdio>

// not built yet
int analysis_file(char, int, int) { return -1; }
char* analysis_key(char* key, const char* first, const char* second, int line) {
    std::snprintf(key, ANALYSIS_KEY + 1, "%-10.10s%-10.10s%4d", first, second, line);
    return key;
}
// not built yet
bool analysis_read_codes(const char*, char* c1, char* c2, char* c3) { c1[0] = c2[0] = c3[0] = '\0'; return false; }
// not built yet
bool analysis_row_read(const char*, int, analysis_row*) { return false; }
// not built yet
bool analysis_row_put(const analysis_row*, char) { return false; }
// not built yet
bool analysis_record_update(const char*, const char*, const char*, const char*, char) { return false; }
// not built yet
bool analysis_doc_delete(const char*, const char*) { return false; }
// not built yet
bool analysis_orphans_delete(int) { return false; }
// not built yet
int analysis_lines_per_page() { return 10; }
// not built yet
analysis_entry* analysis_lines_load(ll_list*, const char*, const char*, int, int) { return nullptr; }
// not built yet
int analysis_lines_edit(ll_list*, const char*, const char*, int, int) { return 0; }
// not built yet
bool analysis_lines_save(ll_list*) { return false; }
// not built yet
void analysis_lines_free(ll_list*) {}
// not built yet
int analysis_field_lookup(const int*, char (*)[ANALYSIS_CODE], int, int*) { return 0; }
// not built yet
int analysis_codes_valid(const int*, char (*)[ANALYSIS_CODE], int*) { return 0; }
// not built yet
bool analysis_po_defaults(ll_list*, const char*, const char*, int, int, const char* const*, const char* const*,
                          const char (*)[ANALYSIS_CODE]) { return false; }
// not built yet
bool analysis_po_load(ll_list*, const char*, const char*, int, int, const char* const*) { return false; }
// not built yet
bool analysis_po_store(ll_list*, const char*, const char*, int, int, const char* const*) { return false; }
