// The state of the print side that lives for one call of the engine: the
// document's flags and spool, the page counters, the EDI tables of the
// day with the document's VAT code list, and the shipping details of the
// last source order. It hangs on the run context (ctx.print) and goes with
// it; its tables are closed when it goes.
#pragma once
#include <string>

#include "tables/sales_despatch_print.h"
#include "tables/sales_orders.h"

struct invoice_run_context;

// The shipping details of a source order.
struct invp_ship_details {
    char source_order[11] = {};
    char ship_number[11] = {};
    char from_form[11] = {};
    char to_form[11] = {};
    char print_date[9] = {};
    char despatch_date[9] = {};
};

struct invp_print_state {
    // Document flags of the routing.
    int edi_doc = 0;          // an EDI document
    int edi_done_doc = 0;     // an EDI document invoiced already (instant)
    int edi_inv_allowed = 0;  // the partner row allows EDI invoices
    int edi_crn_allowed = 0;  // ... EDI credit notes
    int dd_doc = 0;           // paid by direct debit
    int pi_doc = 0;           // no printed document
    char edi_account[10] = {};
    eostatic_row edi_partner = {};  // the partner row
    char crn_reference[11] = {};
    char crn_date[7] = {};
    int doc_spool = 0;        // the spool the document's forms are bound to
    int size_columns = 10;    // size columns of print_form3
    int supp_vat = 0;         // OPSUPPVAT: print_form4b is bound
    int forms_bound = 0;

    // Pages: of the kinds since the run started, and of the document.
    int invoice_page = 0;
    int credit_page = 0;
    int doc_page = 0;
    int continued = 0;
    int tech_full = 0;        // the technical description ended on a full page

    // The document's texts.
    char copy_type[79] = {};
    char settmsg[8][79] = {};     // settmsg1 to settmsg8
    char cnsettmsg[8][79] = {};   // cnsettmsg1 to cnsettmsg8
    char settamt[4][31] = {};     // levels 1 to 4
    char settpc[4][31] = {};
    char setdate[4][13] = {};
    char exes[31] = {};
    char creditnote_message[31] = {};
    char continue_text[31] = {};
    char pageno[11] = {};
    char invpage[5] = {};

    // EDI tables of the day.
    int edi_static = -1;      // eostatic.m
    int edi_header = -1;      // "eoH" + date
    int edi_detail = -1;      // "eoD" + date
    char edi_codes[10][4] = {};
    int edi_counts[10] = {};
    int edi_written = 0;      // the document's header row is written
    int edi_failed = 0;       // the failed status of a row of the document (0: none)

    // Shipping details.
    invp_ship_details ship;
    char last_ship_source[11] = {};
    int ship_loaded = 0;

    // The last order whose texts were printed.
    char last_text_order[13] = {};

    // The header of the order the lines of a consolidated order came from,
    // as last read (orig_found: it was found).
    char orig_source[11] = {};
    int orig_read = 0;
    int orig_found = 0;
    ophead_row orig_header = {};

    // The settlement amount of the document (the EDI spread and the texts).
    double settle_amount = 0;
    // The weight of the document's lines printed so far.
    double doc_weight = 0;

    ~invp_print_state();
};

// The print state of the context, made on first use.
invp_print_state& invp_print(invoice_run_context& ctx);
