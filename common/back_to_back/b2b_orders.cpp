#include "common/back_to_back/b2b_orders.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

// not built yet
int b2b_lines_prepare(const ophead_row& header, const char* ship_date) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_create_pos(const ophead_row& header, const char* mrp) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_po_number_next(char* number_out) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_po_header_create(const char* supplier, const char* date_required, pohead_row& header_out,
                         plsupp_row& supplier_out, const ophead_row& sales_header, bool deliver_to_customer,
                         const char* mrp) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_po_line_add(const char* po_number, const char* ship_date, const opdet_row& sales_line,
                    const pohead_row& po_header, const plsupp_row& supplier, podet_row& line_out, char* buyer_out) { errcode = DBI_ERROR; return 0; }

// not built yet
int b2b_po_comment_add(const char* po_number, const char* text, const char* code) { errcode = DBI_ERROR; return 0; }

// not built yet
bool b2b_code_in_list(const char* list, const char* code) { errcode = DBI_ERROR; return false; }

