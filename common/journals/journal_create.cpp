#include "common/journals/journal_create.h"

#include <cstring>

// not built yet
int nl_create_journal(const char*, char* journal_number) { journal_number[0] = '\0'; return -1; }
// not built yet
void nljrn_header_init(nljrn_record*, const char*, char, const char*) {}
// not built yet
int nljrn_line_from_posting(nljrn_record*, const char*, int, double*, double*, int, int, const char*, const char*,
                            const char*, const char*, const char*, const char*, nljrn_x*) { return -1; }
// not built yet
const char* nl_account_currency(const char*, int) { return ""; }
// not built yet
void nljrn_line_convert(nljrn_record*, const char*, const char*, const char*, const char*, int, nljrn_x*) {}
