// The despatch and ship-note print engine: one routine prints the
// despatch notes and ship notes of one order, of a picking list or of an
// order range, writes back what printing changes on the orders (ship
// number and printed indicator, status '5' to '6'), prints technical
// pages and writes the EDI export rows, all in one transaction per call.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ophead_row;
struct opdet_row;
struct dl_note;

// Document types of a call.
constexpr int OPDPRINT_SHIP_NOTE = 3;
constexpr int OPDPRINT_DESPATCH_NOTE = 4;

// Run modes: one order, the orders of a list or range, their reprint; 10
// added marks an individual-order run.
constexpr int OPDPRINT_ONE_ORDER = 1;
constexpr int OPDPRINT_LIST = 2;
constexpr int OPDPRINT_REPRINT = 5;
constexpr int OPDPRINT_INDIVIDUAL = 10;

// One spool the caller hands over: its title and its handle (0 none).
struct ship_print_spool {
    char name[81];
    int number;
};

// What a caller hands to the engine. The caller zeroes it and fills it;
// with settings mode 2 the caller fills all of it and owns the spools.
struct ship_print_settings {
    char page_definition[32];
    char ship_department[3];
    char company[2];
    char product_labels[2];
    char consignment_labels[2];
    double next_ship_form;  // -1 when ship forms are not numbered
    int documents_printed;  // set by the engine
    int address_labels;     // non-zero prints address labels
    int reprint;            // non-zero marks every note a copy printed again
    // Main note, address labels, consignment labels, product labels.
    ship_print_spool spools[4];
};
enum : int { SHIP_SPOOL_MAIN = 0, SHIP_SPOOL_ADDRESS = 1, SHIP_SPOOL_CONSIGNMENT = 2, SHIP_SPOOL_PRODUCT = 3 };

// Prints the despatch notes (doc_type 4) or ship notes (3) of the call:
// run mode 1 the order order_from, run modes 2 and 5 (plus 10 for an
// individual-order run) the orders of the picking list pick_list_no (its
// oppick.m rows through *pick_handle) from order_from to order_to (blank:
// no upper bound), in the order of dsplst_add with sort_mode and
// sort_fields. settings_mode 2 takes the settings and spools from
// settings; 0 asks for them and prints on a spool of its own of type 10,
// any other value of type 9. A ship note with a blank number is given one
// and marked printed ('P') with a history row; a despatch note moves an
// order at '5' to '6'. Every write of the call commits together at its
// end, after the call's own spools are closed (on a caller's spools the
// caller closes them before it commits the transaction this call joins),
// so that no order is marked whose note is not in a closed job; a failed
// write aborts them all after a pop-up with its status. In
// run mode 1 the engine reads the order's pick and memo rows through
// handles of its own, closed at the end of the call (*pick_handle and
// *queue_handle are not used then). A stock line prints as the quantity
// of this note the sum of its pick rows (run modes 2 and 5, bundle lines)
// or of its memo rows numbered memo_no (all of them when memo_no is
// negative). With OPDNBATINF 'A' (the default), and 'T' or 'S' for
// products tracked by batch or serial number, a stock line prints one
// detail line per pick or memo row with the batch details of its
// stock-queue row (*queue_handle in run modes 2 and 5, none when
// negative; an own handle in run mode 1); 'N' prints one consolidated
// line. Address, consignment and product labels print on spools of type
// 21 opened when first needed (their numbers kept in settings->spools);
// values print in the customer's currency with base-currency values at
// its rate. Under transport planning (projects DA0746 and DA0820 with
// sort_mode 'l') the orders of a list or range are those whose transport
// rows are ready and inside the order bounds and the batch and load
// ranges of transport_ranges (four 8-character bounds; null or blank for
// none), in order of batch, load and drop.
// settings->documents_printed ends as the number of notes printed, and
// settings->next_ship_form as the next free ship form, never lower than
// before. The result is 0, or -1 when a write or the commit failed (the
// transaction is aborted, a surrounding one with it); errcode is left as
// the last table call left it.
int opdprint_note(const char* pick_list_no, int* pick_handle, int head_handle, int line_handle, int* queue_handle,
                  int settings_mode, const char* order_from, const char* order_to, char sort_mode,
                  const char* sort_fields, int memo_no, int run_mode, int doc_type, ship_print_settings* settings,
                  const char* transport_ranges = nullptr);

// Whether the notes carry size by colour grids (and read VXDESPVAL for
// their values): on unless the bundle that starts the engine turns it off
// at start-up, as vestrap does.
void opdprint_set_grids(bool on);
bool opdprint_grids();

// ---------------------------------------------------------------- later work

// Serial ranges (project DA0431 with OPSERANGES for memo rows or
// OPSERANGED for pick rows): whether serial number next directly follows
// serial number first, so that both print as one from/to pair. Registered
// by the serial-number service; with none registered, serial numbers
// print one a detail line.
using opdprint_serial_follows_fn = bool (*)(const char* first, const char* next);
void opdprint_set_serial_follows(opdprint_serial_follows_fn fn);

// Transport details of an order (line null) or of one of its lines,
// printed on the note (sections "del_info", "prod_info") while transport
// planning is in force. 0, or -3 without a spool. With none registered no
// transport details print.
using opdprint_transport_fn = int (*)(dl_note* note, const ophead_row* header, const opdet_row* line);
void opdprint_set_transport_details(opdprint_transport_fn fn);

// The order-section fields of a line ("section", "sect_desc1" to
// "sect_desc4", "sect_status", "sect_prom", "sect_due", "sect_ship") under
// order sections (project DA0277), appended to fields. With none
// registered they print blank.
using opdprint_section_fields_fn = void (*)(const ophead_row* header, const opdet_row* line,
                                            std::vector<std::pair<std::string, std::string>>* fields);
void opdprint_set_section_fields(opdprint_section_fields_fn fn);

// ---------------------------------------------------------------- EDI export

constexpr int EDI_HEADER_BYTES = 459;
constexpr int EDI_DETAIL_BYTES = 144;

// The export header row of the order (459 bytes into row): the partner
// row with partner code and reference, or (partner null) the customer row
// with the customer chosen by EOOPINVREF.
void opdprint_edi_header_row(const ophead_row* header, const char* partner, const char* partner_ref,
                             const char* customer, double weight, double quantity, unsigned char* row);
// The export detail row of the line (144 bytes into row).
void opdprint_edi_detail_row(const ophead_row* header, const opdet_row* line, double quantity, unsigned char* row);
