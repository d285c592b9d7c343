#include "common/shipping/ship_details.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int ship_fields(ship_details*, int last_field) { return last_field; }
// not built yet
void ship_defaults(ship_details*) {}
// not built yet
void ship_show_fields(const ship_details*) {}
// not built yet
void ship_show_descs(const ship_details*) {}
// not built yet
int ship_field_desc(ship_details*, int, int) { return 0; }
// not built yet
bool ship_validate(ship_details* block) { block->failed_field = 1; return false; }
// not built yet
bool ship_shippers_check(ship_details*) { return false; }
// not built yet
bool ship_dept_change_ok(ship_details*) { return false; }
// not built yet
bool ship_tail(long*, double*, int) { return false; }
// not built yet
bool ship_tail_keys() { return false; }
// not built yet
bool shipform_read(const char*, double*) { errcode = MISSING; return false; }
// not built yet
int shipform_write(const char*, const char*) { errcode = MISSING; return 0; }
// not built yet
int pl_supplier_addr(const char*, ship_address*) { return 0; }
// not built yet
int ship_addr_browse(char*, ship_address*) { return 0; }
// not built yet
int ship_addr_choose(char*) { return 0; }
// not built yet
int ship_addr_choose_lines(char*, ship_address*) { return 0; }
