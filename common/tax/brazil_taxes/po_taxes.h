// The Brazilian purchase taxes of purchase order lines: the IPI and ICMS
// of a line, worked out from its tax operations, state and item and kept
// in its legal-paper row (podetl.m), the line's prices re-derived from the
// taxed value, and the tax fields on the screen. The tax lines of a whole
// order are rebuilt in po_tax_lines.h.
#pragma once
#include "tables/brazil_taxes.h"
#include "tables/purchase_orders.h"

// The discount amount of a discount text on a price: a text with "%" is a
// percentage p, giving price x 100 / (100 - p) - price (what p % takes back
// to the price; 0 for p of 100 or more); otherwise the text's number.
double lp_discount_amount(const char* text, double price);

// The prices per stock unit of a line from its price and base price, by
// its unit conversion: factor 0 or 1 the prices themselves; '*' divides by
// the factor, '/' multiplies, 'R' takes the reciprocal of the price; a
// zero divisor leaves the price as it is.
void lp_stock_unit_prices(double price, double base_price, char op, double factor, double* stock_price,
                          double* stock_base_price);

// The taxes of one order line under the order's legal-paper header
// (context: tax operations, delivery state, IPI-in-ICMS-base flag): the
// discount amount of discount_text goes into lp_line; a generated tax line
// (service line of kind "1" or "2") is left alone; otherwise the kind
// becomes "0", the IPI and ICMS with their rates and the ICMS reduction go
// into lp_line, and the line's price, base price and prices per stock unit
// are set from the taxed value. With convert the base price is converted
// from the order currency with the supplier's rates (supplier: its row,
// 919 bytes) when rate records are in use, else divided by the header's
// exchange rate (a rate that rounds to 0 counts as 1). The prices are not
// rounded: unit_decimals is taken for the callers' sake and not used. -1
// done or nothing to do; 0 when the line's tax rules could not be found
// (after the rules' own pop-up).
int lp_po_line_taxes(const poheadl_row* context, podetl_row* lp_line, podet_row* line, int decimals, int convert,
                     const pohead_row* header, const char* supplier, int unit_decimals, const char* discount_text);

// The values of a purchase invoice line that its taxes work on, and the
// prices they give back.
struct lp_invoice_line {
    char type = ' ';           // 'S' service, 'C' comment, others goods
    char warehouse[4] = {};
    char product[22] = {};
    char ipi_code[4] = {};     // a VAT code of cevat.m
    double quantity = 0;
    double price = 0;          // in: as entered; out: from the taxed value
    char unit_op = '*';
    double unit_factor = 1;
    double base_price = 0;     // out
    double stock_price = 0;    // out: per stock unit
    double stock_base_price = 0;
    double gross_stock_price = 0;
    double net_stock_price = 0;
};

// The taxes of one invoice line, as lp_po_line_taxes does for an order
// line: the discount is the one entered on the order line (its podetl.m
// row, order_line_key; 0 when it has none), a quantity that rounds to 0 at
// 6 decimals gives the price 0, and a conversion takes today's rates.
// -1 done or nothing to do; 0 when the tax rules could not be found.
int lp_inv_line_taxes(const poinvhl_row* context, poinvdl_row* lp_line, lp_invoice_line* line,
                      const char* order_line_key, int decimals, int convert, const pohead_row* header,
                      const char* supplier);

// Puts the tax fields of a line on the open form "legal_paper": "ipi",
// "icms", "ipi_rate", "icms_rate", "icms_disc", "icms_disc_rate" and
// "value" (quantity x price rounded), each "%-20.*f" with the decimals.
void lp_po_line_tax_show(const podetl_row* lp_line, int decimals, const podet_row* line);

// The header's base price of an amount in the order currency: converted
// with the rate record when one is given, else divided by the header's
// exchange rate (a rate rounding to 0 at 6 decimals counts as 1) and
// rounded to the decimals.
double lp_po_base_amount(double amount, const pohead_row* header, int decimals, struct rate_record* rates);

// Sets up the conversion from the order currency (BASECURR when the header
// has none) into BASECURR with the supplier's rates and operators and the
// header's dates. True with the record filled; false when the set-up
// failed or rate records are not in use.
bool lp_po_rates_setup(const pohead_row* header, const char* supplier, struct rate_record* rates);
