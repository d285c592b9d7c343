#include "common/order_extras/order_extras.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int opplus_label_qty(int, int, char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int order_suffix_len(const char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int opplus_next_order_number(int, const char*, char*) { errcode = DBI_ERROR; return -1; }
// not built yet
int opplus_qty_key_legend(char, int, int, int, int, int) { errcode = DBI_ERROR; return 0; }
// not built yet
int opplus_page_count(int, const char*) { errcode = DBI_ERROR; return 0; }
// not built yet
void opplus_insert_std_comment(char*, char*, const char*, opplus_key_slots&, int, int, int*, int, int, int* page_changed,
                               int*, int*, int*, int, int*) { *page_changed = -2; errcode = DBI_ERROR; }
// not built yet
void opplus_status_display(const char*, const char*, int* status_number) { *status_number = 0; errcode = DBI_ERROR; }
// not built yet
void opplus_back_order_suffix(char*, char*, const char*, const char*, int, int, int, int, int, int,
                              opplus_back_order_result& result) { result.failure = -1; errcode = DBI_ERROR; }
