#include "common/issue_reservations/issue_reservations.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

void fifo_resv_issue_texts(const char*, const char*) {}  // not built yet
int fifo_resv_check(const char*) { return 0; }  // not built yet
double fifo_reserved_qty(const stque_row&, const char*) { return 0; }  // not built yet
int fifo_resv_layer_check(const stresrv_row&, int, stque_row&, int*, const char*, int, char, int, long) {
    errcode = DBI_ERROR;  // not built yet
    return 0;
}
int fifo_resv_reduce(stresrv_row&, const stque_row&, const char*, const char*, char*, int, double, char, int, int) {
    errcode = DBI_ERROR;  // not built yet
    return 0;
}
int fifo_project_resv_take(const char*, const stock_row&) { return 0; }  // not built yet
void fifo_resv_services_register() {}  // not built yet
