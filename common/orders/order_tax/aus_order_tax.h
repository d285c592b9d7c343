// The Australian sales tax of orders: the header's registration and the
// lines' taxable values in their side rows, the header's checks, a line's
// taxable value and tax, and the analysis row of an invoiced line; the
// modes of the side rows are those of the products' tax basis.
#pragma once

#include "common/tax/australian_tax/australian_tax.h"

struct ophead_row;
struct opdet_row;

// ---------------------------------------------------------------- order side rows
//
// An Australian order carries on its header a sale type (blank or 'I',
// the header's byte at 334, cust_code2) and a sales tax type (a narrative
// code of type "006" in the 10 characters at 547, customer_code; 'E'
// exempt and 'Q' quoted as its first letter), and a tax registration in
// its side row ophdaus.m; each line a taxable value in opdtaus.m. The two
// accessors keep their last key's row as aus_stock_tax does (same modes),
// a row held by another process being waited for (a second a try) rather
// than taken for missing.

// The tax registration of the order (header row, or null with the order
// number in key): the cached text (17 bytes, blank for a missing row)
// after the mode's action. AUS_SET takes value; AUS_BIND binds the field
// field_name ("S16") as field number. errcode: the status of the last
// table call; failure of a write: aus_head_tax_failed().
const char* aus_head_tax(const ophead_row* header, const char* key, int mode, const char* value, int field_number,
                         const char* field_name);
bool aus_head_tax_failed();
// The taxable value of the line (line key, 14 characters "%-10s%4d")
// after the mode's action; AUS_SET takes value. Failure of a write:
// aus_line_tax_failed().
double aus_line_tax(const char* line_key, int mode, double value);
bool aus_line_tax_failed();
// Keeps a copy of the header given (when not null) and answers the copy
// (1059 bytes, zero until a header was given).
const ophead_row* aus_tax_buffer(const ophead_row* header);

// Field numbers of the header's tax fields on its form.
struct aus_tax_field_numbers {
    int tax_type = 0;
    int sale_type = 0;
    int registration = 0;
};
// Puts the prompts "tax_type_prompt", "tax_reg_prompt" and
// "sale_type_prompt" on the form and registers the fields "tax_type"
// (narrative format of type "006"), "sale_type" ("S1") and
// "tax_registration" ("S16") of the header, numbered from *counter on
// (advanced). Answers the numbers.
aus_tax_field_numbers aus_tax_fields(const char* form, ophead_row* header, int* counter);
// -1 when the header's tax fields are valid; else 0 with *back_to the
// field number to return to. The sale type is upper-cased. An exempt or
// quoted tax type asks the clerk on the form "hard_copy" whether a hard
// copy of the exemption is held (F1 back to the tax type; F9 with an
// answer other than "Y" clears the tax type and registration).
int aus_tax_validate(ophead_row* header, int* back_to, int tax_type_field, int sale_type_field,
                     int registration_field);

// -1 when the header (may be null) is that of an Australian sale of type
// 'I', whose prices include the sales tax; else 0.
int aus_is_sale_i(const ophead_row* header);

// The taxable value of the line for quantity (stock units) by the tax
// basis of its product (or OPTAXBASIS; for sale type 'I' OPTXINCBAS and
// OPTXINCUPL): selling value, cost or wholesale price marked up by the
// basis percentage; the net value without a basis.
double aus_taxable_value(const ophead_row* header, const opdet_row* line, double quantity);
// The tax of one unit of the line (quantity 1), at its tax code's rate.
double aus_line_tax_value(const opdet_row* line, int decimals, const ophead_row* header);
// Sets the line's tax rate, its taxable value (opdtaus.m, cached), its tax
// amount (taxable x rate / 100 rounded) and net value (value less the tax
// for a tax-inclusive line, else value) for value and quantity (line
// units, converted to stock units by the line's factor and operator).
void aus_line_tax_set(double value, opdet_row* line, int decimals, const ophead_row* header, double quantity);
// Shows the line's tax fields on the form ("vatind", "vat", "gross",
// "vatpc", "svat", "svatpc", "taxable") when show is set.
void aus_line_tax_show(const opdet_row* line, int show, int decimals, const char* form);
// Appends the sales tax analysis row (opsatax.m) of an invoiced line:
// invoice_line is the line's 283-byte sales-analysis image. Bundle lines
// are skipped. After the first row of a run OPSTAXPRT is set to "NO". 1
// when written (or skipped), 0 with errcode when the write failed.
int aus_tax_write(const char* invoice_line, const ophead_row* header, const opdet_row* line);
