// The despatch-note run vstr_opdesp: despatch notes of sales orders that
// await despatch, printed on the run's own forms, with address labels and,
// after a batch run, a summary of the quantities printed by warehouse and
// product. The run (despatch_note_run.cpp) chooses, locks and marks the
// orders; the print side (despatch_note_print.cpp) prints a note, the
// labels and the summary from the run state below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "extensions/sales.h"
#include "tables/sales_orders.h"

// Work files of a batch run, in the directory of WORKDD: the chosen orders
// and the summary table, which is also the mark of a batch run going on.
constexpr const char* OPDESP_ORDER_FILE = "opdesp.t";
constexpr const char* OPDESP_TOTALS_TABLE = "opdntot.t";

// The header's number of labels: three characters at this offset of the
// order header row (between the settlement days and the warehouse).
constexpr size_t OPHEAD_LABELS_AT = 426;
constexpr size_t OPHEAD_LABELS_WIDTH = 3;

// One summary row of "opdntot.t": the quantities of one warehouse and
// product printed in the run.
struct opdntot_row {
    char key[24];                // warehouse (2) followed by product, NUL-filled
    char description[42];
    char short_description[22];
    char bin[12];
    char serial_ind[2];
    char unit[12];
    char quantity[8];            // a double, the sum of the lines
    char decimals;               // the quantity-decimals character of the last line added
    char unused;
};
static_assert(sizeof(opdntot_row) == 124, "a summary row is 124 bytes");
constexpr int OPDNTOT_KEY = 24;

// The state of one run, handed to the print side.
struct opdesp_run {
    bool instant = false;        // one order from the command line
    char services = 'n';         // 'y': lines of every type but "C" enter the summary
    char company[6][32] = {};    // the company lines of notes and labels
    char qty_format[16] = "%20.2f";  // the default quantity format
    char weight_format[16] = "%.5f"; // weights, at STWEIGHTDP's decimals
    bool da0263 = false;         // address formatted for the customer's country
    bool da0349 = false;         // weights and volumes
    bool da0431 = false;         // analysis codes and their descriptions
    bool da0720 = false;         // header and line texts
    bool da0820 = false;         // postcode of the header extension
    bool line_history = false;   // DA0514 or DA0619: lines in the order of opdeth.m

    int head = -1;               // ophead.m, for update
    int lines = -1;              // opdet.m, read only
    int stock = -1;              // stock.m (DA0349), read only
    int totals = -1;             // "opdntot.t" (batch mode), held exclusively

    int country_ind = 0;         // of the order's customer (DA0263)

    // Counters of the run.
    int page = 0;                // pages of the note or summary being printed
    int spooled = 0;             // notes printed (batch mode)
    double summary_weight = 0;
    double summary_volume = 0;
    double note_weight = 0;
    double note_volume = 0;
    bool first_page = true;      // of the note or summary being printed

    // The header printed last and its extension (the summary's page
    // header shows its order fields).
    ophead_row header{};
    ophead_x header_x{};
};

// Prints the note of the order whose header (held locked by the run) is
// given: page headers, texts, lines and tail, turning pages as they fill.
// In batch mode the lines of type "P" (every type but "C" when services is
// 'y') with a positive quantity and a unit not starting with "*" are added
// to "opdntot.t". Counters of run move on; a summary row that cannot be
// written is named in the run log. errcode: the status of the last table
// call.
void opdesp_print_note(opdesp_run& run, const ophead_row& header, const ophead_x& x);

// Prints the order's address labels on form "label_print" of the current
// spool (the label spool, which the run opened): the header's label count
// of labels, sheet by sheet, each sheet as many labels as the form's array
// field "destination_1" has elements. A count of 0 or blank prints nothing.
void opdesp_print_labels(const opdesp_run& run, const ophead_row& header, const ophead_x& x);

// Prints the summary of a batch run on form "print_form_summ" of the
// current spool: a page header, one "detail_line" per row of "opdntot.t"
// in key order, and "summary_tail" with the weight, volume (DA0349), the
// count of notes and the page.
void opdesp_print_summary(opdesp_run& run);

// True when the order has at least one line in opdet.m (read through
// line_handle). Otherwise the section "excluded" with the order number is
// written to the run log and the answer is false. errcode: the read's.
bool opdesp_has_lines(const ophead_row& header, int line_handle);
