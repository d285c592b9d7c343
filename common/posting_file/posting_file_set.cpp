#include "common/posting_file/posting_file_set.h"

void postfile_clear(postfile_set* set) {
    // not built yet
    
}

int postfile_open(const char* nl_year, const char* year, const char* period, const char* header_current, const char* header_other, postfile_set* set, postfile_names* names, int* period_index, int* year_index, const char* base) {
    // not built yet
    return 0;
}

void postfile_close_all(postfile_set* set) {
    // not built yet
    
}

int postfile_post_all(postfile_set* set, postfile_names* names, const char* option) {
    // not built yet
    return 0;
}

int mc_code_check(int nlmast_handle, const char* nominal_posting, char* code, const char* company, const char* multi_company) {
    // not built yet
    return 0;
}

int mc_code_check_log(int nlmast_handle, const char* nominal_posting, char* code, const char* company, const char* multi_company) {
    // not built yet
    return 0;
}

int mc_code_ok(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5, const char* a6, const char* b1, const char* b2, const char* b3, const char* b4, const char* b5, const char* b6) {
    // not built yet
    return 0;
}
