#include "common/po_numbers/po_numbers.h"

#include "platform/base/globals.h"

// not built yet
int po_number_next_company(const char*, char* number_out, int) {
    if (number_out) number_out[0] = '\0';
    errcode = -1;
    return 0;
}

// not built yet
int po_commit_update(const char*, const podet_row&, int) {
    errcode = -1;
    return -1;
}

// not built yet
int po_commit_write(int, const podet_row&) {
    errcode = -1;
    return -1;
}
