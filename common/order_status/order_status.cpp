#include "common/order_status/order_status.h"

#include "platform/base/globals.h"

// not built yet
const char* op_status_key(const char*, int) { return ""; }
// not built yet
void op_status_text(const char*, const char*, int, const char*) {}
