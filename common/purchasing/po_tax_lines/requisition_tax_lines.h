// The tax lines of a requisition under legal papers: one IPI service line
// per VAT code of its goods lines, rebuilt when line entry ends, and one
// ICMS line for the delivery state, added when the requisition reaches
// status 5. A tax line is a service line with goods_vat_ind "V" and
// icms_line "2" (IPI) or "1" (ICMS), with its nominal coding and the
// legal-paper row of that coding. The service and account of an IPI line,
// and the account laid under the header's nominal company, are those of
// the purchase order's tax lines.
#pragma once

struct poreq_row;
struct poreq_x;
struct poreqd_row;
struct poreqd_x;

// The IPI and ICMS of a requisition line from the header's tax operations
// and delivery state into the line's legal-paper columns: the discount of
// the discount text (a "%" takes that share of the foreign cost), the IPI
// of the gross value at the rate of the line's VAT code, the ICMS of the
// gross value (the IPI added to its base where ipi_on_icms says so) with
// its discount. -1 computed; 0 when the tax rules could not be found.
int poreq_line_lp_taxes(const poreq_x& header_ext, poreqd_x& line_ext, const poreqd_row& line, int decimals,
                        const char* discount_text);

// The line's taxes on the form "legal_paper".
void poreq_lp_taxes_show(const poreqd_x& line_ext, int decimals, const poreqd_row& line);

// Erases the requisition's earlier tax lines (their value taken off
// *total) and makes one IPI line for each VAT code of its goods lines
// whose IPI is not 0 (added to *total), in one transaction. -1 done; 0
// when a line could not be written or erased (nothing of the rebuild
// kept).
int poreq_ipi_lines(poreq_row& header, double* total, const poreq_x& ext);

// Adds the ICMS line of the delivery state with the ICMS of every line.
// -1 done or nothing to add; 0 when it could not be written.
int poreq_icms_line(poreq_row& header, const poreq_x& ext, int options);

// Makes the tax line of kind (1 ICMS, 2 IPI with vat_key the marker and
// VAT code) into line and writes its coding. -1 made; 0 for an amount of
// 0 or a service that is not on file ("missing_service").
int poreq_tax_line_new(int kind, const poreq_row& header, poreqd_row& line, const char* vat_key, double amount,
                       int line_number, char* account, char* service_code, const poreq_x& ext);

// The single coding row of a tax line: the account under the header's
// nominal company (unless NECONLY is set). -1 written, else 0.
int poreq_tax_line_coding(const char* line_key, const char* nl_company, const char* account, double amount,
                          int decimals);

// The legal-paper row of a tax line's coding: taxed "y" for an ICMS line.
// -1 written, else 0.
int poreq_tax_line_lp_write(const poreqd_x& ext, const char* line_key);
