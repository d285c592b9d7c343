// The tax lines of a purchase order: one IPI service line per IPI code and
// one ICMS line, each with its legal-paper row (podetl.m), its nominal
// coding (ponlcode.m) and the legal-paper row of that coding (ponlcol.m),
// rebuilt from the order's lines.
#pragma once
#include "tables/brazil_taxes.h"
#include "tables/purchase_orders.h"

struct rate_record;

// Kinds of tax line.
constexpr int LP_TAX_ICMS = 1;
constexpr int LP_TAX_IPI = 2;

// Removes the order's earlier tax lines (with their legal-paper and coding
// rows), then builds one IPI line for each IPI code of the goods lines
// (lines without a code count under default_code) whose IPI total is not 0,
// and one ICMS line with the ICMS total of the lines, coded from the
// state of the order's legal-paper header. The IPI lines count in the order
// totals (order_total in the order currency, base_total in base currency):
// removed ones are taken off, built ones added; the ICMS line does not. A
// header exchange rate that rounds to 0 at 6 decimals is set to 1.
// line_handle: an open podet.m; service_handle: an open poserv.m;
// supplier: the supplier row (919 bytes) whose rates convert. -1, or 0
// when a line could not be written or erased (errcode holds its status).
int lp_po_tax_lines_rebuild(pohead_row* header, const char* supplier, int line_handle, int decimals,
                            int service_handle, const char* default_code, double* base_total, double* order_total);

// Builds one tax line of kind LP_TAX_IPI (service and account from the VAT
// row of the IPI code in key, the tax list's key: marker and code; empty
// when the code has none) or LP_TAX_ICMS (service_code and account as
// given) into line_out, keyed from the order and line_number, priced at
// amount, and writes its nominal coding. An amount that rounds to 0 at 9 decimals builds nothing;
// a service that is not on file shows "missing_service" and builds
// nothing. rates: the conversion into base currency, or null. -1 built,
// else 0.
int lp_po_tax_line_build(int kind, int service_handle, const pohead_row* header, podet_row* line_out, const char* key,
                         double amount, int decimals, int line_number, char* account, char* service_code,
                         rate_record* rates);

// The service and account of a tax line of kind LP_TAX_IPI: those of the
// VAT row of ipi_code (both empty when the code is blank or not on file);
// a line of another kind keeps what it was given. service_code 22 bytes,
// account 17.
void lp_tax_line_service(int kind, const char* ipi_code, char* account, char* service_code);
// Reads the purchase service of a tax line (poserv.m, 293 bytes) through
// the open handle into row: false, with "missing_service", when it is not
// on file.
bool lp_tax_line_service_read(int service_handle, const char* service_code, char* row);

// Writes the single nominal coding row of a tax line: the header account
// laid over the start of the line's account (up to 16 characters, up to a
// blank of the header account or a '-' of the line account) unless NECONLY
// is set. base_amount: the amount in base currency. -1 written, else 0.
int lp_po_tax_line_coding(const podet_row* line, const char* header_account, const char* account, double amount,
                          double base_amount, int decimals);

// The account a tax line is coded to: the header account over the start
// of the line account (as above); 17 bytes out.
void lp_po_coding_account(const char* header_account, const char* account, char* out);

// Adds the ponlcol.m row of a line's coding ('O' order line from its
// podetl.m row, 'I' invoice line from its poinvdl.m row): taxed "y" and 0
// for an ICMS line, else "n" and the line's ICMS. -1 written, else 0.
int lp_nl_coding_lp_write(const char* line_key, int from_order);

// Erases every nominal coding row of the line (ledger letter and the
// 22-character line key) and their legal-paper rows. -1, or 0 when one
// could not be erased.
int lp_coding_delete(char letter, const char* line_key);
