// The ship-note run: prints, or prints again, the ship notes of the orders
// of one shipping department. A range screen chooses the department, the
// site, the order numbers and, where the projects are installed, customer
// alpha and status ranges and the transport-planning ranges; each chosen
// order is handed to the despatch and ship-note print engine, which prints
// the note, numbers it and marks it printed. The run itself writes nothing
// to the orders.
//
// The program vstr_opshippr (declared with the bundle's programs) takes
// one parameter: "P" prints the orders whose ship note is wanted ('Y'),
// "R" prints again those already printed ('P'). Any other first character
// ends the program at once with the text of "invalid_option" (a fatal end,
// status 1). Otherwise it ends with status 0 after one run, or when the
// clerk leaves the range screen with F1.
#pragma once

struct ophead_row;
struct ophead_x;
struct optrnsd_row;
struct ship_print_settings;
struct tplan_ranges;

// The answers of the range screen other than the department (which
// travels in the print settings) and the batch and load bounds (which
// travel in a tplan_ranges record). NUL-terminated texts; a blank answer is
// an empty text and sets no bound.
struct opshippr_ranges {
    char site[3] = "";
    char order_from[11] = "";
    char order_to[11] = "";
    char alpha_from[9] = "";
    char alpha_to[9] = "";
    char status_from[2] = "";
    char status_to[2] = "";
    char carrier_from[4] = "";
    char carrier_to[4] = "";
    char delivery_from[4] = "";
    char delivery_to[4] = "";
    char sort_by_load[2] = "";
    // The alpha and status ranges are asked and applied (project DA0614
    // with their four fields on the range form).
    bool alpha_status = false;
};

// Prepares a run for the department: copies OPTECHPAGE into
// page_definition (32 bytes), then checks that "LASTSHNO" + department
// exists. Missing: the pop-up "shipno_missing" with the department and
// false. With ST_INSTAL "YES" the answer of shipform_read for the
// department (it sets *next_form to the next ship form, or shows
// "shipform_missing"); otherwise *next_form becomes -1 (forms not
// numbered) and true. errcode: the status of the last read.
bool opshippr_shipno_check(char* page_definition, const char* department, double* next_form);

// The run over the order headers with the settings the screens filled
// (department, page definition, labels, next ship form): opens the spools
// (main note of print type 10, label spools of type 21 as the settings
// ask) into settings, hands each candidate order to opdprint_note and
// closes the spools at the end; what the engine wrote (ship numbers,
// marks, history rows) commits in one transaction after the spools are
// closed, and a failed write (or commit) keeps nothing of the run and
// answers 0. option is 'P' or 'R'. After an order that
// printed, settings->next_ship_form is what the engine left (the form
// after the last one the note used); a candidate that printed nothing
// leaves it as it was. The number of orders printed; errcode as the last
// table call left it.
int opshippr_print_run(const opshippr_ranges& ranges, ship_print_settings* settings, char option,
                       const tplan_ranges& tplan);

// The next transport-planning row (optrnsd.m) in the order of transport
// batch, load and drop whose order passes opshippr_load_order_ok. With
// first set the walk starts again at the lower batch and load bounds
// ("%-8.8s%-8.8s"). False at the end of the table (row then untouched).
// The rows are taken in one read of the table at the first call and
// walked from memory afterwards. errcode: the status of the last read.
bool opshippr_next_load_order(optrnsd_row* row, const opshippr_ranges& ranges, const tplan_ranges& tplan,
                              bool first);

// Whether the order of the transport row (its first 10 characters) lies
// within the non-blank order-number bounds, and the carrier and delivery
// method of its header (read with its planning extension) within their
// ranges. False when the header cannot be read. errcode: the status of the
// header read.
bool opshippr_load_order_ok(const optrnsd_row* row, const opshippr_ranges& ranges);

// False when the carrier lies below the lower carrier bound, or above the
// upper one while that is not blank, and the same for the delivery method;
// true otherwise. errcode untouched.
bool opshippr_carrier_delivery_ok(const char* carrier, const char* delivery_method, const opshippr_ranges& ranges);

// The transport-planning test of a header: true without projects DA0746
// and DA0820; false when its carrier or delivery method is outside its
// range; true when all four batch and load bounds are blank; false when
// its planning level (from header_x) is neither '0' nor '1' or when
// order_in_ranges refuses the header; true at level '0'; at level '1' true
// when at least one line of the order passes order_in_ranges as a line.
// errcode: the status of the last line read.
bool opshippr_order_in_ranges(const ophead_row& header, const ophead_x& header_x, const opshippr_ranges& ranges,
                              const tplan_ranges& tplan);

// Whether the header is a candidate of the run: the indicator the option
// wants ('Y' for 'P', 'P' for 'R'), the site (a blank answer: any), the
// department (equal, blank only to blank), status '6', '7' or '8' and not
// held ('H'). The transport test is opshippr_order_in_ranges. errcode
// untouched.
bool opshippr_candidate(const ophead_row& header, const opshippr_ranges& ranges, const char* department,
                        char option);

// With the alpha and status fields in use, whether the candidate prints: a
// non-blank alpha within the non-blank alpha bounds, then status '6' when
// both status answers are blank or either is '6', '7' likewise, '8' only
// when both are blank. Without them every candidate prints. errcode
// untouched.
bool opshippr_alpha_status_ok(const ophead_row& header, const opshippr_ranges& ranges);

// The next ship form after the engine printed (or not) one candidate:
// engine_next when the candidate printed a note, else before. A form of -1
// (forms not numbered) stays -1.
double opshippr_next_form(double before, double engine_next, int printed);
