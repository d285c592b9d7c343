#include "purchasing/supplier_info/supplier_info.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int potech_supplier_info_read(const char*, const pohead_row&, posinf_row&) { return 0; }
// not built yet
int po_revision_begin(po_revision_list&) { return DBI_ERROR; }
// not built yet
int po_revision_note(po_revision_list&, const char*, const char*) { return DBI_ERROR; }
// not built yet
int po_revision_print(po_revision_list&) { return DBI_ERROR; }
