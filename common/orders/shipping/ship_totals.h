// Shipping totals of an order, the prompt that starts a despatch-note or
// ship-note print run, the rule that keeps an order from being invoiced
// before its ship note, and the pseudo warehouse "ds".
#pragma once

struct opdet_row;

// True for the code "ds" when no real warehouse "ds" exists: always with
// stock control (ST_INSTAL) off, else when stkwh.m has no "ds". Worked out
// on the first call of the process and kept. errcode is kept.
bool ship_ds_pseudo_wh(const char* warehouse);

// Whether the order's line is among the lines a run selected. With
// nothing registered, a line is selected when an order memo (opmem.m) of
// the order carries its number.
using ship_line_selected_fn = bool (*)(const opdet_row* line, long selection);
void ship_set_line_selected(ship_line_selected_fn fn);

// Packages and shipping weight of what is despatched on the order's lines:
// bundle lines ('B', 'b') always count (with nothing), product lines when
// stock is not kept in queues, selection is -1, or the line is selected.
// *packages (rounded to a whole number) and *weight are set; the result is
// the packages. errcode: the status of the last read.
long ship_totals_calc(const char* order, long selection, long* packages, double* weight);
// The same over what is allocated, every bundle and product line counted.
long ship_totals_order(const char* order, long* packages, double* weight);

// Checks a page definition (a comma list of technical page numbers and
// ranges). A hook the bundles register at their start (the check of the
// technical pages' print); with nothing registered a page definition that
// is not blank is refused.
using ship_pages_valid_fn = bool (*)(const char* page_definition);
void ship_set_pages_valid(ship_pages_valid_fn fn);

// The prompt of form "pagedef" before a despatch-note (kind 4) or
// ship-note (kind 3) print run: company (with company_choice YES), page
// definition (30) and, for a ship note, the ship-form number (with stock
// control), product labels, and with *address_labels set the consignment
// and address labels. Texts are one-character answers ("Y"/"N") with room
// for 2 bytes; company 9 bytes, page_definition 31. A refused entry pops
// its message and is asked again. When they were offered, *address_labels
// ends true when the address-labels answer begins with 'y' or 'Y'.
// *shipform is -1 for a blank number. The form "pagedef" is the prompt's
// own (application op/ship_print). Result: the key that ended it (1 for
// F1; 9, or 0 for Enter on the last field, accepted).
int ship_pagedef_prompt(int close_form, const char* company_choice, char* company, char* page_definition,
                        char* product_labels, char* consignment_labels, bool* address_labels, double* shipform,
                        int document_kind);

// False only when OPSHIPINV is YES and the indicator is neither 'P' nor
// 'N': such an order waits for its ship note before it is invoiced.
bool ship_note_allows_invoice(const char* ship_note);
