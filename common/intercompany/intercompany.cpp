#include "common/intercompany/intercompany.h"

#include <cstring>

// not built yet
int intco_cache_create(ll_list*) { return 0; }
// not built yet
int intco_lines_create(ll_list*) { return 0; }
// not built yet
int intco_post_lines(ll_list*, ll_list*, int, FILE*, const char*, int, int, int) { return -1; }
// not built yet
void intco_line_company(char* out, const char*, const void*) { out[0] = '\0'; }
// not built yet
int intco_expand_file(nl_posting_reader*, FILE*, std::string* message, int, int, int, char* own) {
    own[0] = '\0';
    *message = "interco_post_err";
    return 0;
}
// not built yet
const std::string& intco_message_arg(int) { static const std::string none; return none; }
// not built yet
int intco_rounding_pair(const nl_valid_context*, intco_pair_entry* pair, const char*, int, const char*, const char*) {
    std::memset(pair, 0, sizeof *pair);
    return 0;
}
// not built yet
const char* intco_company_rounding_acc(const char*, int, const char* default_acc) { return default_acc; }
