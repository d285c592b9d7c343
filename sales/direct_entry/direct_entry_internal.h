// The state of one run of direct invoice entry, shared by its screens.
#pragma once
#include <cstdint>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/sales.h"
#include "sales/direct_entry/direct_entry.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"

// The settings read at each cycle start.
struct dord_settings {
    int mode = 0;                 // the mode word
    char kind[2] = "";            // the first parameter
    bool vpn_checks = true;       // the option was not "NO_VPN"
    bool instant = false;         // OPINSTINV YES: print and post from the end menu
    char batch[16] = "";          // OPIBATCH as the engine gets it
    bool use_next = false;        // OPUSENEXT: typed numbers must exist
    char demand[32] = "OFF";      // OPCNDEMAND, "OFF" when missing or blank
    bool post_prefix = false;     // OPPSTPREFX: credit notes take OPPREFIX too
    char prefix[3] = "";          // OPPREFIX, its first two characters
    char slcrcheck[4] = "";       // SLCRCHECK: 'I' ages items by item date
    long overdue_day = 0;         // today less SLCREDDAYS
    bool outstanding = false;     // OPOUTORD: outstanding orders count
    bool stat_order = false;      // OPSTATORD: checked on the statement account
    bool folio = false;           // OPFOLIO: a price list is mandatory
    bool consolidate = false;     // OPCONINV: the consolidation flag is entered
    // What line entry is handed, and the steps after the lines.
    bool stock_installed = false;  // ST_INSTAL not "NO"
    bool credit_stock = false;     // OPCNSTOCK YES: credit documents move stock
    int multi_unit = 0;            // OPMULTUNIT: -1, 0, 1
    bool margins = false;          // OPORDMARG
    bool price_list_pricing = false;  // OPPLPRICE, with selling units
    bool vat_amend = false;        // OPVATAMEND
    bool show_vat = false;         // OPSHOWVAT
    bool order_discount = false;   // OPORDDISC
    bool product_discount = false;  // OPPRODDISC, without DA0514
    bool back_orders = false;      // OPBACKORD
    int tran_code_check = 0;       // OPTRANCO1 not "NO": -1
    bool alloc_confirm = false;    // OPALLCONF
    bool weighted_cost = false;    // OPWTCOST
    bool same_site = false;        // OPSAMESITE
    int same_warehouse = 0;        // OPSAMEWH: 0, 1 COPY, 2 SAME
    char decimal_point = ' ';      // OPPLPOINT
    char demand_update[9] = "ASK";  // OPINDEMAND
    char cost_break[32] = "";      // OPCOSBRK
    char order_dir[128] = "";      // OPFILESDD
    bool labels = false;           // OPLABELS
    bool ship_totals = false;      // OPSHIPTOT
    int stock_period = 0;          // STPERIOD
};

// The document on the screens.
struct dord_document {
    char number[11] = "";     // the number field
    bool new_number = false;  // the number came from F6 or F7
    int demand = -1;          // the demand flag: -1 invoices, 0 or 1 credit documents
    bool existed = false;
    bool defaults_set = false;  // a new document's defaults are made once
    ophead_row header{};
    ophead_x x{};
    opheadl_row legal{};
    lp_change_memo legal_memo{};  // the legal-paper tax inputs the lines' taxes stand on
    bool legal_memo_taken = false;
    slcust_row customer{};
    double value_before = 0;  // what the customer's balance holds of the document
    double rate = 1;          // the exchange rate typed for a foreign credit note
    slcust_x customer_x{};    // the customer's extension columns, for line entry
    bool customer_changed = false;  // the customer of an existing document was changed
    bool type_kept = false;         // the order type and channel the details started from are kept
    char type_at_arrival[11] = "";
    char channel_at_arrival[11] = "";
    bool order_type_changed = false;  // a changed order type or channel the clerk accepted
    bool arrived_new = false;       // the number screen found no such document
    char customer_at_arrival[9] = "";  // the customer the header screens started from
    order_totals totals{};
    order_line_counts counts{};
    order_currency currency{};
};

struct dord_run {
    dord_settings s;
    int32_t sysdir = -1;
    int32_t header = -1;  // ophead.m
    int32_t line = -1;    // opdet.m
    int32_t customer = -1;  // slcust.m
    int32_t item = -1;      // slitem.m
    slcust_master customers{-1, 0, 0, 0};  // the customer master of the despatch-held check
    bool main_open = false;
    dord_document d;
    // The tables, decimals and counters line entry works with.
    order_handles handles{};
    int32_t stock_flag = 0;  // -1 with stock installed
    decimals_block decimals{};
    order_decimal_formats formats{};
    order_entry_context context{};
    int32_t back_order_count = 0;
    int32_t line_count = 0;
};

// A controlled end: the open transaction rolled back, then the pop-up of
// key (when given) with its argument, the exit line in the run log (when
// given) and the end of the program with a non-zero status, the locks
// given back.
[[noreturn]] void dord_end(const char* key, const char* argument, const char* exit_point);

// Writes the two texts to the edition's run log.
void dord_log(const char* text1, const char* text2 = "");

// The number screen; where the document goes next, or quit for F1.
enum class dord_next { number, header, details, lines, end_menu, restart, quit };
dord_next dord_number_screen(dord_run& r);
// The customer screen "main": the customer, its accounts and, for
// invoices, the credit check. details on F9, number on F1 or after the
// deletion of an existing document (F5).
dord_next dord_header_form(dord_run& r);
// The header details "header_details" and the header write: lines once
// written, header on F1, number when the write failed.
dord_next dord_details_form(dord_run& r);
// Writes (new) or rewrites the header with its extension, its legal-paper
// header and its audit row in one transaction; false after the pop-up of
// a failure ("order_just_used" for a number taken meanwhile, else
// "order_error" with the status), nothing written.
bool dord_header_write(dord_run& r);
// The lines of the document through line entry, then the steps after
// them: the header read back with lock (held into the end menu), the
// discounts, totals, taxes, labels and ship tail, the legal-paper details
// and, for invoices, the credit check. end_menu, or number when the header
// rewrite of the steps failed (after the pop-up of its status; the
// transaction aborted, nothing of the steps stored).
dord_next dord_lines(dord_run& r);
// The order formats of the document: the decimals keys and the currency
// of its customer.
void dord_formats_load(dord_run& r);
// Fills r.context, the order context line entry is handed, for the
// document of r.
void dord_context_fill(dord_run& r);
// The settings of the cycle start and the tables of the run (the screen
// and the invoicing lock left to the caller); the bad combinations end
// the program.
void dord_settings_and_tables(dord_run& r);
// Opens the run's tables again after something closed them under it (the
// invoice engine's ledger posting closes every table of the process);
// nothing while they are open.
void dord_tables_reopen(dord_run& r);
// The end menu: confirm (F9), suspend (F1), print and post through the
// invoice engine (F10, "INSTANT"); each pass one transaction. restart
// after a document finished here, number after a reprint.
dord_next dord_end_menu(dord_run& r);
// F5 on the customer screen of an existing document: the deletion, in one
// transaction, after the confirmation and the questions of the reversal
// (demand, return to a reservation). The stock the lines moved is given
// back ('V' receipts of invoice lines, 'R' issues of credit-note lines),
// lines and header erased (or marked '9' with OPMARKDEL YES), the credit
// links undone, the value taken off the customer and the deletion logged.
// True when the document was deleted or marked; false when the clerk
// declined, or when a reversal or write failed, a receipt took nothing
// ("must_ent_bin") or a stock row stayed held ("stock_locked"): after the
// pop-up, nothing changed. A stock row that cannot be read ends the
// program ("stock_error"), the transaction given up.
bool dord_delete(dord_run& r);
// A document left without lines by line entry is not kept: its header is
// erased with what hangs on it, whatever OPMARKDEL says, its links undone
// and what the customer's balance holds of it taken off, in one
// transaction, and the clerk told "doc_no_lines". False after the pop-up
// of a failure: the document stays as it was (held, out of the run).
bool dord_delete_empty(dord_run& r);
// The credit check of the document's customer shown on "main"; stop_active
// lets the limit and overdue items stop it. -1 when stopped, else 0.
int dord_credit_check(dord_run& r, bool stop_active);

// Credit notes linked to the invoice they credit (automatic credit notes),
// with project DA0611 or DA0263. The mode word of the run carries, per
// document, OPMODE_CREDIT_STOCK for a linked credit note and
// OPMODE_INVOICE_STOCK for an invoice made from one.
bool dord_links_in_use();
// After a number stands: the two link bits of the mode word set from the
// header's link fields; a linked credit note shows the invoice it credits
// in "acn_inv_prompt" of "main".
void dord_link_arrival(dord_run& r);
// True for a new credit note or reclaim that may still be linked (F4 on
// "main").
bool dord_link_offered(const dord_run& r);
// F4 on the customer screen of a new credit note: the clerk names the
// invoiced order, the header becomes its copy and the order points at the
// credit note. True when linked (the screen then counts as accepted).
bool dord_link_to_invoice(dord_run& r);
// The clerk leaves a new linked credit note before its header was
// written: the invoiced order points at no credit note again. False after
// the pop-up of a failed rewrite.
bool dord_link_release(dord_run& r);
// Inside the transaction of a new linked credit note's header write: the
// lines of the invoiced order copied to it and their value taken into the
// customer's balance of orders. 0, or the failing status (the caller
// aborts).
int dord_link_copy_lines(dord_run& r);
// True when the end menu offers F4, the automatic invoice: project DA0611
// and a linked credit note from which no invoice was made yet.
bool dord_auto_invoice_offered(const dord_run& r);
// F4 on the end menu: the credit check of the customer with the stop
// active, then the automatic invoice with its value in the customer's
// balance of orders; the outcome in the printer log and a pop-up.
void dord_auto_invoice(dord_run& r);
// What line entry is handed for the document: the stock-update switch (-1
// invoices where stock is installed, credit notes and reclaims only with
// OPCNSTOCK YES as well; else 0) and the demand flag (-1 invoices, the
// number's demand flag for credit notes, 0 for reclaims).
int dord_lines_stock_update(const dord_run& r);
int dord_lines_demand(const dord_run& r);

// With project DA0514, after the header details are accepted: the charge
// schemes narrowed to the document's customer through the registered
// calls. Non-zero when narrowed; 0 when the project is not installed or no
// calls are registered (then after the pop-up "charge_filter_not_available").
int dord_charge_filter(const dord_run& r);
// With project DA0514, after the lines: the recalculation of the
// document's discounts through the registered calls, then its lines shown
// again. 0 when done or not installed (or after the pop-up
// "charge_recalc_not_available" when no calls are registered); else the
// failed status.
int dord_charge_recalc(dord_run& r);
