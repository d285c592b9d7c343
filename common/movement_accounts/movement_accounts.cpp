#include "common/movement_accounts/movement_accounts.h"

#include <cstring>

#include "platform/base/globals.h"
#include "tables/movement_accounts.h"
#include "tables/stock_nominal.h"

char movement_account_letter(char, const char*, int) { return 0; }  // not built yet
char* nl_account_from_key(char* account, const char*, int) {  // not built yet
    errcode = -1;
    return account;
}
void nl_account_wildcards_apply(char*, int) {}        // not built yet
void nl_wildcard_fill(int, char*, const char*) {}      // not built yet
void nl_wildcard_fill_dept(int, char*, const char*) {} // not built yet
const char* WiPSource(int, const char*) { return nullptr; }  // not built yet
void movement_wildcard_context_set(const void*, const char*) {}  // not built yet
void movement_wildcard_module_set(const char*) {}  // not built yet
void movement_wildcard_context_clear() {}  // not built yet
int movement_cc_posting_set(int) { return 0; }  // not built yet
int stnlref_read(const char*, stnlref_row*, void*) {  // not built yet
    errcode = -1;
    return 0;
}
char* stnlref_slot(const stnlref_row&, int, char* account) {  // not built yet
    account[0] = 0;
    return account;
}
char* stnlref_ext_slot(const void*, int, char* account) {  // not built yet
    account[0] = 0;
    return account;
}
int scnlref_read(const char*, scnlref_row*) {  // not built yet
    errcode = -1;
    return 0;
}
