// The line details step, the credit-note step of a returned product and
// the old/new comparison of a corrected invoice line.
//
// Every step takes the order context, the line-entry work area and the
// product work area of the pass and answers a move of its step table
// (STEP_* of sales/line_entry/line_step.h). The steps write nothing to the
// tables themselves, except the comparison, which writes the reversed old
// line and its corrected copy.
#pragma once

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct opdet_row;

// ---------------------------------------------------------------- line details

// Runs the details form of the line ("details", or "details_2" for a new
// line in pick confirmation): the quantity fields and the other fields of
// the line by mode and installed features, the browse and sub-screen keys,
// and on F9 the checks of the line. 1 (STEP_NEXT) when the line was
// accepted with F9, -2 (STEP_BACK_2) when it was abandoned with F1, 0
// (STEP_SAME) when F9 was accepted but the asset templates of the line
// were not settled. Leaves the product work area's field on the field last
// read; errcode as the last table call left it.
int opdet_line_details(order_entry_context& context, line_entry_work& work, product_work& product);

// What line details asks of the order sections and original orders of a
// derived order. With nothing registered sections are not offered on the
// details form (no section field, no section checks).
struct opdet_section_services {
    // -1 when the order is derived from an original order, else 0.
    int (*derived_order)(const char* order_number);
    // The section of the line into out (11 bytes, "" for none).
    void (*line_section)(const order_entry_context& context, const line_entry_work& work, char* out);
    // -1 when section differs from the one recorded for the line.
    int (*section_differs)(const order_entry_context& context, const line_entry_work& work, const char* section);
    // -1 when the section may no longer change because its first original
    // row belongs to a derived order or the line is spread over several
    // orders; that order into order_out (11 bytes).
    int (*section_despatched)(const order_entry_context& context, const line_entry_work& work, const char* section,
                              char* order_out);
    // -1 when the section exists on the order.
    int (*section_exists)(const order_entry_context& context, const char* section);
    // -1 when section fits the section format of the order context.
    int (*section_fits)(const order_entry_context& context, const char* section);
    // The next free section code of the order into out (11 bytes).
    void (*next_section)(const order_entry_context& context, char* out);
    // The sections screen of the order (the clerk may add section).
    void (*sections_screen)(order_entry_context& context, const char* section);
    // Lets the clerk pick a section into section (11 bytes); -1 when one was
    // picked.
    int (*section_browse)(order_entry_context& context, char* section);
};
// Registers the section services (null: none).
void opdet_set_section_services(const opdet_section_services* services);

// The sections screen of section through the section services registered
// (nothing when none). A pass of line entry that has written nothing of
// its line yet runs it apart (opdet_apart_from_pass): the section saved
// there is stored by itself, and the clerk answers with no write open,
// another clerk of the company writing meanwhile. A pass that had written
// keeps the section with its own writes.
void opdet_sections_screen(order_entry_context& context, const char* section);
// The section services registered, null when none.
const opdet_section_services* opdet_section_services_in_use();

// What line details asks of the asset templates of a line. With nothing
// registered a line whose product asks for templates (the product's asset
// code 'Y' or 'V') is refused at F9 (answer 0 after
// "fa_templates_unavailable"); lines that need none go on.
struct opdet_template_services {
    // Settles the templates of the line after F9 for the product's asset
    // code: 1 settled, 0 the clerk left without settling them.
    int (*settle)(order_entry_context& context, line_entry_work& work, product_work& product, char asset_code);
    // Deletes the templates of an existing line whose order type changed.
    void (*delete_line)(order_entry_context& context, line_entry_work& work);
};
// Registers the template services (null: none).
void opdet_set_template_services(const opdet_template_services* services);
// The template services registered, null when none.
const opdet_template_services* opdet_template_services_in_use();

// What line details asks of transport planning, EC trade details and
// contract billing. With nothing registered for a feature the form offers
// none of its fields and keys, whatever the switches say.
struct opdet_details_services {
    // Transport planning: the requirements screen of the line (1 accepted,
    // 0 the form stays), the transport menu of the line (F13), and the
    // planning row of a new line abandoned with F1 dropped.
    int (*transport_line_entry)(order_entry_context& context, line_entry_work& work);
    void (*transport_menu)(order_entry_context& context, line_entry_work& work);
    void (*transport_drop_new_line)(order_entry_context& context, line_entry_work& work);
    // EC trade details: the line's row kept aside when its stock key
    // changed (as the step opens), put back or dropped on F1 (new_line set
    // for a new line or a comment), and the details screen of F14.
    void (*ec_take_row)(order_entry_context& context, line_entry_work& work);
    void (*ec_abandon)(order_entry_context& context, line_entry_work& work, int new_line);
    void (*ec_details)(order_entry_context& context, line_entry_work& work, product_work& product);
    // Contract billing: declares the contract fields after the package
    // (advancing field_counter), browses the contract field read on F2,
    // takes the next contract number (F6) and settles the contract labels
    // of an accepted line.
    void (*contract_fields)(order_entry_context& context, line_entry_work& work, int& field_counter);
    void (*contract_browse)(order_entry_context& context, line_entry_work& work, int field);
    void (*contract_next_number)(order_entry_context& context, line_entry_work& work);
    void (*contract_accepted)(order_entry_context& context, line_entry_work& work);
};
// Registers the services (null: none).
void opdet_set_details_services(const opdet_details_services* services);

// The enquiries of a stock line in order entry (F4 and F8 of the details
// form). The trial kit takes the line's product as an assembly for the
// typed quantity text; the stock roll shows the planned stock of the
// product. Both are given module "op", the application ("order_entry" or
// "pick_confirmation") and the stock key (warehouse and product, 22
// characters). With nothing registered the key line does not offer the
// key and the key is not taken.
using trial_kit_enquiry_fn = void (*)(const char* module, const char* application, const char* stock_key,
                                      const char* quantity);
using mr_stock_roll_select_fn = void (*)(const char* module, const char* application, const char* stock_key);
// Registers the enquiries (null: not available).
void opdet_set_stock_enquiries(trial_kit_enquiry_fn trial_kit, mr_stock_roll_select_fn stock_roll);

// ---------------------------------------------------------------- credit-note lines

// The credit-note step of a product line of a credit note when the stock
// queue is in use: asks for the invoiced order that the line credits and
// the unit cost on form "credit_notes". Nothing is asked otherwise. 1
// (STEP_NEXT) to go on, -2 (STEP_BACK_2) after F1 (also when the step was
// reached with F1). The header handle stands on the order being entered
// afterwards.
int opdet_credit_note_line(order_entry_context& context, line_entry_work& work, product_work& product);

// Checks the invoiced order whose number the line holds (credited_order):
// it must be an invoiced order ('8', not a credit note "CN...") that
// holds the line's product at least in the quantity credited (an
// amendment against the same order only needs the increase); the clerk
// may go on with F9 past no matching line or too much credited. A line
// without cost takes the average cost of the invoiced lines. 1 accepted,
// 0 refused (the product work area's field becomes 2, the order number).
int opdet_check_credited_order(order_entry_context& context, line_entry_work& work, product_work& product);

// ---------------------------------------------------------------- comparison

// Result of opcomp_compare_line after F1: the line steps go on at this step.
constexpr int OPCOMP_BACK_TO_STEP = 7;

// Compares the current line of a credit reclaim with its correction: the
// old line is rewritten as its own reversal (marked "X"), the clerk
// changes the analysis codes, list price and discount of the corrected
// copy on form "comparison", and F9 writes the copy behind the old line.
// 1 when the line cannot be read again (nothing changes), 7 after F1 (the
// old line is back as it was before), -99 (STEP_FINISHED) after F9.
int opcomp_compare_line(order_entry_context& context, line_entry_work& work, product_work& product);

// Negates the invoiced, invoiced selling, ordered and ordered selling
// quantities of the line.
void opcomp_negate_quantities(opdet_row& line);

// F2 on analysis code field 1, 2 or 3: lets the clerk pick that code of
// the line. -1 when one was picked, else 0.
int opcomp_code_browse(order_entry_context& context, line_entry_work& work, int field);

// 0 when the three analysis codes of the line are valid, else 1 (after
// the pop-up of the first invalid one).
int opcomp_check_codes(order_entry_context& context, line_entry_work& work, int field);

// -1 when the discount text of the work area is valid (the line's discount
// then holds its number: 0 for the special-price and free-of-charge
// words), else 0 after "discount_invalid".
int opcomp_check_discount(order_entry_context& context, line_entry_work& work);

// Rebuilds the discount text of the work area from the line's prices.
void opcomp_discount_text(order_entry_context& context, line_entry_work& work);
