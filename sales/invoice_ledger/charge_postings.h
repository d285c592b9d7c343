// The discount, free-of-charge and sales-tax entries of the charge
// repository posted to the document's distribution: "DISC" entries of an
// order or a line (class "DISC", entity "OPORD"), "SAUT" entries of a line.
#pragma once

struct invoice_run_context;
struct invp_posting;

// Posts every "DISC" entry of key (an order number, or order number and
// line number "%-10.10s%4d"). A free-of-charge entry posts minus the free
// line's list value; one whose line is missing or of another order is
// logged ("FOC_line_missing"), counted and passed by. Order-level entries
// are split over the VAT codes under OPSPLITVAT when the goods total is not
// 0. After line-level entries, the line's list value less its value not
// covered by them goes to the account of its largest discount. line holds
// the kind and VAT code the entries post under (a blank code becomes the
// default code); it comes back with the account, amount and VAT code of
// the last posting. 0, or the first failure of the distribution.
int invp_disc_charge_postings(invoice_run_context& ctx, const char* key, invp_posting& line);

// Posts every "SAUT" entry of the current line as VAT ('V') to its
// nominal code, or the sales account of the default VAT code. 0, or the
// first failure of the distribution.
int invp_saut_charge_postings(invoice_run_context& ctx);

// The order's charge lines (the order-level "DISC" entries of the order),
// for the order loop: 0 or a failure.
int invp_order_charge_postings(invoice_run_context& ctx);
