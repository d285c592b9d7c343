// The invoice's print fields that come from other services than the
// document's own values: the alternative print currency of the document,
// the company's and the customers' tax registrations, the reference
// number, the invoice an automatic credit note credits, the shipping,
// payer and tax-address fields with the fiscal tax form, the account and
// name of the order a consolidated line came from, the product's EAN
// codes and the sales and withholding taxes of the document. Each binds
// into the block being made (invp_binder) where its switch is on.
#pragma once
#include <string>

#include "sales/invoice_print/print_binder.h"

struct invoice_run_context;

// The amount text converted into the alternative print currency (code 'D'
// a detail, 'T' a total) at the decimals rule given, trimmed; "" when the
// document prints no alternative currency or the amount is blank.
std::string invp_alt(const std::string& amount, char code, int decimals);

// An Australian sale of type 'I': its amounts print gross.
bool invp_gross_sale(const invoice_run_context& ctx);

// "currcode" (the document's currency) or, with conversion through rate
// records, "currcode" and "alt_currcode" of the print list.
void invp_currency_fields(const invoice_run_context& ctx, invp_binder& b);
// The company's registrations of its comptax.m row (keyed by its first
// address line), when the company keeps them and the row exists.
void invp_company_registrations(const invoice_run_context& ctx, invp_binder& b);
// The invoice customer's registrations and, where the delivery customer
// has a CST number, the delivery customer's ("d_" names).
void invp_customer_registrations(const invoice_run_context& ctx, invp_binder& b);
// The document's reference number ("check_no_prompt", "check_no" or
// "check_not") where documents are numbered from reference ranges.
void invp_reference_fields(const invoice_run_context& ctx, invp_binder& b);
// "acn_inv_no" of an automatic credit note: the invoice number of the
// order it credits, else that order's number.
void invp_credited_invoice_field(const invoice_run_context& ctx, invp_binder& b);
// The shipping, payer and tax-address fields of the order; under Indian
// legal papers the fiscal tax form (excise per code, packages, the excise
// total in words) first.
void invp_ship_and_tax_form_fields(const invoice_run_context& ctx, invp_binder& b);

// "orig_cust_code" and "orig_cust_name" of a line of a consolidated order:
// the account and first delivery line of the order it came from
// (source_order).
void invp_original_customer_fields(invoice_run_context& ctx, const std::string& source_order, invp_binder& b);
// The EAN codes of the line's product: of a service line its service EAN,
// of another line all four.
void invp_ean_fields(const invoice_run_context& ctx, invp_binder& b);

// The document's three sales and withholding taxes: "tax_code",
// "tax_description", "tax_amount" (blank when it rounds to zero),
// "tax_amountf" (the foreign amount, where kept) and "tax_amount_alt",
// elements 1 to 3.
void invp_sales_tax_fields(const invoice_run_context& ctx, invp_binder& b);
