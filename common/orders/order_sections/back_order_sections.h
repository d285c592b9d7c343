// Back-order sections: the cut of an order line into its allocated part
// and the back-order remainder that goes back to the base order (into the
// back-order section OPSECTBACK when the line stays partly on its derived
// order), the three callers of the cut (one line taken out of a derived
// order, despatch confirmation, a whole section taken out), and the line
// services they share. Every step joins the caller's transaction, or runs
// in one of its own, so that a failed write leaves every row as it was.
#pragma once

struct opdet_row;
struct order_entry_context;
struct line_entry_work;

// The bundle reference "B%4d" of the line number of line_key (6 bytes).
void bundle_ref_format(char* reference, const char* line_key);

// Cuts line (on file under its key) down to its allocated quantity and
// puts the remainder on the base order: mode -1 as a new line with the
// next original line number, mode 0 on the base order's line of the same
// number (added to it when there is one), in the section of section_key
// (20 characters; a blank code for none). A new back-order line is state
// 'B' and its order's header becomes '4'. When the line allocates
// nothing, line receives the back-order line. bundle_ref carries the new
// key of a bundle header to its components. -1 when done, 0 when a write
// failed or no original line number was free (the transaction then
// aborted).
int sect_split_back_order(int line_handle, int oo_handle, int sect_handle, const char* section_key,
                          opdet_row& line, int decimals, int mode, char* bundle_ref);
// With erase_flag -1 the line's allocation is first dropped; a line that
// allocates nothing leaves its order (sect_erase_line); then the cut.
int sect_move_to_back_order(int oo_handle, int line_handle, int sect_handle, opdet_row& line, int decimals,
                            const char* section_key, int erase_flag, int mode, char* bundle_ref);
// Erases the line with its legal-paper row and original-order record. -1
// when the line was there and erased.
int sect_erase_line(int line_handle, int oo_handle, const char* line_key);
// When line_key (15 bytes) is no longer on file, the key of the base
// order's line of the same number; neither there ends the program after
// "oo_dealloc_err".
void sect_line_key_fix(int line_handle, int oo_handle, char* line_key);

// Takes the line of the line-entry work area out of its derived order:
// a line in a section that keeps an allocation sends its remainder into
// the back-order section; otherwise the line leaves and its quantity goes
// to the base order's line of the same number, in no section.
int sect_back_order_line(order_entry_context& context, line_entry_work& work, char* bundle_ref);
// Despatch confirmation of a derived-order line despatched short: the
// undespatched allocation goes from the stock's allocated to its
// back-order quantity, the line keeps what was despatched and the rest
// goes back to the base order as above; line is read again.
int sect_back_order_despatch(const char* order, opdet_row& line, int decimals, char* bundle_ref);
// Takes the section of the work area's line out of the derived orders:
// every product line of it gives back its stock allocation, and every
// line of a derived order returns whole to the base order's line of the
// same number, in the same section. The line of the work area is then
// the base order's line. A line without a record ends the program after
// "oo_gone".
int sect_deallocate(order_entry_context& context, line_entry_work& work, char* bundle_ref);
