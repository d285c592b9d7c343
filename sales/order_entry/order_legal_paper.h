// The legal-paper steps of a sales document's header, shared by order
// entry and direct invoice entry: the tax operations of the customer, the
// delivery state and flags of the header details, and the tax totals of
// the lines. Each works on the document's rows as the caller holds them.
#pragma once

struct opheadl_row;
struct lp_change_memo;

// The fields of the header details that carry the legal-paper flags and
// the delivery state, numbered as the caller read them (0: not offered).
struct opord_legal_fields {
    int icms_on_ipi = 0, state = 0, full_posting = 0, fixed_asset = 0;
};

// The IPI and ICMS tax operations of customer (its legal-paper row) into
// the document's legal-paper header; both must be on file, or the
// document could not be taxed. False after the pop-up "cant_get_tax_op".
bool opord_legal_customer_taxes(const char* customer, opheadl_row& legal);

// The prompts of the legal-paper fields on form; a new document's flags
// (when blank) take the initial values the form gives them.
void opord_legal_prompts(const char* form, opheadl_row& legal, bool new_document);

// F9 on the legal-paper fields: the delivery state must be on file and the
// three flags given; the legal-paper header then takes the tax operations
// of customer and the codes, rates and accounts of the state. The field to
// go back to (after the pop-up), or 0.
int opord_legal_first_check(const char* customer, opheadl_row& legal, const opord_legal_fields& fields);

// F2 on the delivery state: the state browse, the chosen state into legal.
void opord_legal_state_browse(opheadl_row& legal);

// The tax inputs of the legal-paper header that its lines' taxes stand on;
// memo takes them. True when they differ from what memo held.
bool opord_legal_tax_keys_changed(const opheadl_row& legal, lp_change_memo& memo);

// Sums the legal-paper taxes of the lines of document number as they
// stand on file (line_handle: opdet.m) into legal. errcode: the last
// read's.
void opord_legal_totals_of(const char* number, int line_handle, int currency_dp, opheadl_row& legal);
