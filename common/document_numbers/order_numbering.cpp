#include "common/document_numbers/order_numbering.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int op_next_number(int, const char*, char*) { errcode = DBI_ERROR; return -1; }
// not built yet
const char* op_last_number_keys(const char*, const char*) { return ""; }
// not built yet
int opback_new_number(int, char*, int, const char*) { errcode = DBI_ERROR; return 0; }
// not built yet
int op_backorder_limit() { return 0; }
// not built yet
int opback_number_first(opback_numbering*, int, const char*, char*) { errcode = DBI_ERROR; return -1; }
// not built yet
int opback_number_next(opback_numbering*, char*) { errcode = DBI_ERROR; return -1; }
