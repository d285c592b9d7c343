#include "common/issue_selection/batch_select.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

double fifo_batch_select(char, char*, int, stock_row&, double, const char*, const char*, const char*, const char*,
                         const char*, const char*, char*, const char*, const char*, int*, const char*) {
    errcode = DBI_ERROR;  // not built yet
    return 0;
}
int fifo_row_ok_transfer(const char*) { return 0; }  // not built yet
int fifo_row_ok_batch(const char*) { return 0; }  // not built yet
int fifo_row_ok(const char*) { return 0; }  // not built yet
char fifo_next_order(char letter) { return letter; }  // not built yet
std::string fifo_date_key_text(const char*) { return std::string(); }  // not built yet
