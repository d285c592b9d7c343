// Helpers shared by the units of the invoice document.
#pragma once

struct invoice_run_context;

// The decimals rule of the currency service that leaves a converted amount
// unrounded (any negative rule it does not name).
constexpr int CURR_UNROUNDED = -9;

// Hands one posting line to the distribution (ctx.units.post_amount): kind,
// account, VAT code and amount, with the EC flags " " and "N".
// Not in use without the entry.
void invp_post(invoice_run_context& ctx, const char* type, const char* nominal, const char* vat_code, double amount);
// The VAT code (5 bytes), VAT account (33) and contra account (18) that a
// VAT amount of code posts to: the code's own accounts when it is not the
// default code and is valid (its pending account, else the run's, under a
// register of type 'P'), else the default code and nl_vat_acc; the contra
// account is the run's when the code has none.
void invp_vat_account(const invoice_run_context& ctx, const char* code, char* vat_code, char* account, char* contra);
// Posts a VAT amount of code as kind 'V'; under a register of type 'C' the
// negated amount also goes to the contra account and into the document's
// contra VAT total.
void invp_post_vat(invoice_run_context& ctx, const char* code, double vat);
// Blanks the line's consumer-unit and commercial-unit texts, so that a
// line that has none prints none of the line before.
void invp_unit_texts_clear(invoice_run_context& ctx);
// The consumer unit of the line's product and how its units relate, as
// texts at the stock quantity decimals: consumer units per stock unit and
// per commercial unit, stock units per commercial unit (ctx.unit_codes
// read before). Blank for a service line, a product without stock record
// or a blank unit.
void invp_distribution_unit_texts(invoice_run_context& ctx);
