// Values of a sales order line (opdet.m): its VAT and second VAT, its net
// value, its margin, the rounding of amounts to the smallest currency unit,
// the product cost by the stock cost type, the number of packs, the order's
// total value, and a few currency and account helpers of the order
// programs. Amounts are rounded with pellround to the decimals the caller
// passes (the document's value decimals).
#pragma once

struct opdet_row;
struct opdetl_row;
struct opheadl_row;
struct stock_row;

struct opdet_x;

// The amount rounded to the smallest currency unit (system key CEMINUNIT)
// when the customer of the order (file 44, key: the order number) or the
// customer itself (file 18, key: the customer code) trades in the base
// currency; otherwise, and without a unit, the amount unchanged. A missing
// order or customer leaves the last decision.
double round_min_unit(double amount, int file, const char* key);
// The rate of the VAT code, or for a blank code or one not on file the
// rate of the default code (the first three characters of OPVATCODE); 0
// when neither exists. code_out (4 bytes, may be null) receives the code
// passed.
double vat_rate_or_default(char* code_out, const char* code);
// The line's total VAT (main and second) for the value; with a second VAT
// code the line's net value is set to the value less the VAT in it. Under
// Indian legal paper the excise of the line's extension (excise, may be
// null) is charged on top of the value first when its code is on file and
// not exempt and the line's excise is neither included nor exempt.
double line_vat_amount(double value, opdet_row* line, int decimals, const opdet_x* excise);
// The rates of a line's VAT codes, for callers that take the VAT of
// several amounts of one line: looked up at the first amount, kept for
// the others.
struct line_vat_rates {
    bool known = false;
    double first = 0;   // vat_rate_or_default of the line's code
    double second = 0;  // the second code's rate, where the line has one
};
// line_vat_amount with the line's rates from rates, which are looked up
// into it when not yet known.
double line_vat_amount_kept(double value, opdet_row* line, int decimals, const opdet_x* excise, line_vat_rates& rates);
// Sets the line's VAT rate, VAT amount, second VAT rate and amount and net
// value for the value x. With legal papers in use (using_legal_paper_doc)
// the order's legal-paper rows take part when given (either may be null):
// with LPGROSCALC "YES" x is the line's list price per selling unit times
// the selling quantity the header's quantity basis names; a line whose IPI
// tax type is neither blank nor "1" bears no VAT; and the line's ICMS
// value and discount are set in its legal-paper row (lp_tax_amount) from
// x, taken at the delivery state's fixed-asset base percentage for a fixed
// asset sale ("invalid_icms_value" and no base when the state is missing),
// the VAT amount and the net value.
void line_vat_calc(double x, opdet_row* line, int decimals, opdetl_row* legal_line, const opheadl_row* legal_header,
                   const opdet_x* excise);
// Sets the line's margin percent from its net price and unit cost, the
// price taken without its VAT (and, under Indian legal paper, without the
// excise it includes; with legal papers, without the ICMS of the line's
// legal-paper row, legal_line, less its ICMS discount): kept within -99 and
// 100; 0 for a line without a positive price.
void line_margin_percent(opdet_row* line, int decimals, const opdetl_row* legal_line, const opdet_x* excise);
// The product cost by the stock cost type (STCOSTTYPE): for 'E' the
// current or the average cost, with element letters (L, M, O, S) the sum
// of those elements, else the current or the standard cost; the current
// set is taken for cost type 'C' or when alternative is set (the
// alternative costing project and the line's flag 'Y'). Also kept as the
// last cost.
double cost_by_cost_type(const stock_row* stock, const char* elements, char line_flag);
// The last cost that cost_by_cost_type gave.
double last_cost();
// Fills the line's goods nominal code and its two further codes (the
// fourth code is cleared). With by_table, for product and bundle lines
// (and service lines when services_too), the codes come from the defaults
// row (opcos.m, open defaults_handle) of the prefix and the line's product
// group; otherwise the goods code is the value of the system key "OPNLGDS"
// followed by the product group (read on system_handle, an open sysdir.m,
// or the current company's when negative). '?' marks are filled from the
// line's analysis text; a blank code takes its default. errcode: the
// status of the last read.
void line_nominal_defaults(opdet_row* line, int by_table, int services_too, const char* default_goods,
                           const char* default_second, const char* default_third, int system_handle,
                           int defaults_handle, const char* prefix);
// 0 for a bundle line (type 'b' or bundle flag 'B'), else the value.
double value_unless_b_line(const opdet_row* line, double value);
double value_unless_b_line_alt(const opdet_row* line, double value);
// The number of packs of the quantity (rounded up); 0 for a bundle line or
// a pack size of 0. Under Indian legal paper the pack size of the line's
// legal-paper row (legal_line, may be null) holds when it is not 0,
// otherwise pack_size (the product's).
double line_pack_count(const opdet_row* line, double pack_size, double quantity, const opdetl_row* legal_line);
// The total of the net values of the order's lines (comments and bundle
// lines count 0); lines_handle: an open opdet.m.
double order_value_total(const char* order, int lines_handle);
// 1 when the code is blank or the base currency (BASECURR), else 0.
int is_base_currency(const char* code);
// The code as "%-3.3s", or the base currency for a blank code; one static
// buffer, overwritten by the next call.
const char* currency_or_base(const char* code);
// out = amount x rate for the operator '*', else amount / rate (0 for a
// zero rate), rounded to the decimals.
void convert_by_operator(double* out, double amount, const char* op, double rate, int decimals);
// Adds the rounded outstanding base amounts of the account's open invoices
// ("INV") and credit notes ("CRN") of slitem.m (open handle) to the two
// totals.
void batch_inv_crn_totals(const char* account, int items_handle, double* invoices, double* credits, int decimals);
