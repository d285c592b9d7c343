// The state of one call of the invoice print-and-post engine: the call's
// arguments, the options read once from the system keys, the open tables
// and work tables, the rows of the order, line, customer and invoice being
// worked on, the document in progress and the run's counters and totals.
// One context a process; the engine's start-up clears it at every call and
// fills it, so it lives for one run or one instant invoice. Nothing outside
// the engine and the units it calls uses it, except the effective date the
// run's form sets.
//
// Texts are NUL-terminated in arrays one byte wider than their text; flags
// hold -1 (true) or 0; amounts are doubles; handles are -1 when closed.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/postings/letter_generation/letter_generation.h"
#include "common/tax/excise/excise.h"
#include "extensions/sales.h"
#include "sales/invoice_run/invoice_batches.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

struct invoice_run_context;
struct invp_details_state;
struct invp_print_state;

constexpr int INVP_VAT_SLOTS = 10;
constexpr int INVP_SELECTION_BYTES = 176;
constexpr int INVP_BATCH_ROW_BYTES = 1738;
constexpr int INVP_DIST_ROW_BYTES = 1376;
constexpr int INVP_PROJECT_ROW_BYTES = 449;
constexpr int INVP_ASSET_ROW_BYTES = 150;
constexpr int INVP_ANALYSIS_ROW_BYTES = 360;

// One VAT analysis slot of the document: a code beginning '}' marks a free
// slot.
struct invp_vat_slot {
    char vat_code[4];
    double rate;
    double goods;       // net goods value at this rate
    double vat;         // VAT at this rate
    double share;       // share of the order discount or settlement
    double base;        // base-currency VAT
    double extra;       // reserve of the 52-byte slot
};

// Document streams of the spool choice.
enum invp_stream : int {
    INVP_STREAM_NORMAL = 0,
    INVP_STREAM_EDI = 1,
    INVP_STREAM_DIRECT_DEBIT = 2,
    INVP_STREAM_SEPARATE = 3,
    INVP_STREAMS = 4,
};

// The units the order loop and the document units call across their
// folders. Each takes the context, whose fields carry what the step works
// on, and answers 0 when the step went through (other results as the unit
// says). An entry left empty is a step not in use: the loop passes it by.
// invoice_units_install fills the table with the real units; tests put
// doubles in their place.
using invp_unit_fn = int (*)(invoice_run_context& ctx);

// One posting of a document's nominal distribution: the account, VAT code
// and kind ('G' goods, 'Z' zero-rated goods, 'V' VAT, 'T' sales tax) of an
// amount. The line's other posting attributes (job or project, analysis
// codes, EC flags, asset template) stay in the context's post_* fields.
struct invp_posting {
    char nominal[33] = {};
    char vat_code[5] = {};
    char type[3] = {};
    double amount = 0;
};
// A unit that posts line; it may leave the VAT code of the last share it
// posted in line (the VAT split does).
using invp_post_fn = int (*)(invoice_run_context& ctx, invp_posting& line);
struct invoice_units {
    // Order loop.
    invp_unit_fn choose_spool = nullptr;      // 1: no further spool may be opened
    invp_unit_fn document_header = nullptr;   // after the number is taken
    invp_unit_fn bind_forms = nullptr;
    invp_unit_fn letter_total = nullptr;
    invp_unit_fn document_body = nullptr;     // lines, discount, charges, VAT, totals
    invp_unit_fn charge_lines = nullptr;      // in place of the discount line (DA0514, DA0263)
    invp_unit_fn edi_record = nullptr;
    invp_unit_fn close_forms = nullptr;
    invp_unit_fn cost_analysis = nullptr;     // costs and nominal distribution
    invp_unit_fn ledger_write = nullptr;      // slinv.m rows, customer, batch; 0 or a failure
    // Before the order's first write: the customer rows its ledger write
    // rewrites, read with lock (waiting for the clerk while nothing is
    // written); 0, or -1 when one could not be held (logged, counted).
    invp_unit_fn hold_customers = nullptr;
    // Once the order's transaction has ended: the rows held let go.
    invp_unit_fn let_go_customers = nullptr;
    invp_unit_fn sales_analysis = nullptr;
    // Print of the document, called by the document units.
    invp_unit_fn print_header = nullptr;
    invp_unit_fn print_line = nullptr;        // the current line (order_line, line values)
    invp_unit_fn print_line_details = nullptr;// batch and serial details of the current line
    invp_unit_fn print_grid = nullptr;        // size and colour grid of the document
    invp_unit_fn print_tail = nullptr;        // tail and VAT table
    invp_unit_fn tax_report_rows = nullptr;
    // End of run.
    invp_unit_fn close_spools = nullptr;      // print tails and close every open spool
    // -- invoice_document
    invp_post_fn post_amount = nullptr;       // adds a posting line to the distribution
    invp_post_fn vat_split = nullptr;         // spreads a posting line over the VAT slots and posts it
    invp_unit_fn line_postings = nullptr;     // costing and nominal postings of the current line
    invp_unit_fn line_accounts_check = nullptr;  // 1 when an account of the current line was replaced
    // -- invoice_details
    invp_unit_fn page_tail = nullptr;         // continuation tail, new page, both headers
    invp_unit_fn grid_build = nullptr;        // -1: the document has size and colour grid lines (invp_line_source 1)
    invp_unit_fn grid_next_line = nullptr;    // -1: the next grid line is in order_line; 0 at the end
    invp_unit_fn grid_member = nullptr;       // -1: order_line went into a grid line
    invp_unit_fn grid_release = nullptr;      // after the document's last line
    invp_unit_fn tax_report_header = nullptr; // after the document's lines
    // -- invoice_run
    // The tax of ctx.order_line worked out again before the order loop's
    // line pass rewrites the line.
    invp_unit_fn line_tax = nullptr;
    // The EDI outputs of a run with EDI invoices: set up at the start-up,
    // closed at the end or when the start-up refuses.
    invp_unit_fn edi_open = nullptr;
    invp_unit_fn edi_close = nullptr;
    // -- invoice_document
    // The order-discount line after the document's last line (or only the
    // advance of the line area where the order has no discount).
    invp_unit_fn discount_lines = nullptr;
    // -- invoice_ledger
    // Prints ctx.message on the run log as an account error of ctx.order_line.
    invp_unit_fn acc_error_log = nullptr;
    // -- invoice_document
    // The document's ICMS, discount and IPI contra accounts from the run's
    // and its tax operation's (legal papers on documents).
    invp_unit_fn contra_accounts = nullptr;
};

struct invoice_run_context {
    // ------------------------------------------------------------ call and mode
    char batch_ref[11] = {};
    char despatch_cutoff[13] = {};
    char invoice_date[13] = {};
    // The work file lies wherever the temporary folder is: its path has no
    // fixed width.
    std::string selection_file;
    char order_no[13] = {};
    int instant_mode = 0;
    double credit_note_rate = 0;
    char run_option[3] = {};
    int vat_protocol_on = 0;
    int using_da0611 = 0;
    int vat_register_on = 0;
    int using_da0467_on = 0;
    unsigned char invoice_selection[INVP_SELECTION_BYTES] = {};
    char effective_date[13] = {};
    char refno_date[13] = {};         // date of the reference-range numbers
    char inv_range_code[12] = {};     // reference range of the invoices ("" none)
    char crn_range_code[12] = {};     // reference range of the credit notes
    int invoice_count = 0;            // documents the selection found, by kind
    int credit_count = 0;

    // ------------------------------------------------------------ options
    std::string order_dir, sl_dir, stock_dir, spool_dir, work_dir, common_dir, schedule_dir;
    char sl_period[4] = {};
    char sl_year[4] = {};
    char default_vat_code[5] = {};
    double default_vat_rate = 0;
    char company_language[7] = {};
    int cust_language = 0;
    char cheque_language[7] = {};
    char sl_curr_type[3] = {};
    int curr_ec_decimals = 0;
    int exch_round_off = 0;
    int zero_vat = 0;
    char cos_posting[4] = {};      // "YES" or "NO"
    int status_order = 0;
    char service_cost[4] = {};     // "YES" or "NO"
    int jc_vat = 0;
    int so_invoice_by_order = 0;
    int nl_installed = 0;
    int consolidation_on = 0;
    int intrastat_on = 0;
    int project_installed = 0;
    int sl_post_on = 0;
    int settle_disc_total = 0;
    int nl_analysis = 0;
    int split_vat = 0;
    int split_disc = 0;
    int stock_installed = 0;
    int multi_unit = 0;
    int so_installed = 0;
    int edi_invoices = 0;
    int settle_disc_vat = 0;
    int settle_calc_gross = 0;
    int crn_own_series = 0;
    int no_unit_conv = 0;
    char company_letter[3] = {};
    char nl_goods_acc[18] = {}, nl_sales_acc[18] = {}, nl_disc_acc[18] = {}, nl_stock_acc[18] = {};
    char nl_cost_acc[18] = {}, nl_vat_acc[18] = {}, pending_vat_acc[18] = {}, contra_vat_acc[18] = {};
    char lp_icms_contra[18] = {}, lp_disc_contra[18] = {}, lp_ipi_contra[18] = {};
    char credit_category[3] = {};
    char vat_round_mode[12] = {};  // "BASE", "TRANSACTION" or "NONE"
    char disc_vat_code[12] = {};
    char disc_excise[12] = {};
    char edi_reference_kind[10] = {};  // "STATEMENT", "INVOICE" or "GROUP"
    char company_address[6][33] = {};
    char tax_address[6][33] = {};
    int stock_qty_decimals = 2;
    int stock_value_decimals = 2;
    int local_decimals = 2;
    char qty_format[16] = {};
    char value_format[16] = {};
    char local_format[16] = {};
    char tech_page[33] = {};
    char batch_info_inv = 'N';
    char batch_info_crn = 'N';
    std::vector<std::string> commercial_units;
    std::vector<std::string> charge_classes;
    int tax_report_flag = 0;
    char sl_period_end[13] = {};

    // ------------------------------------------------------------ tables
    int sysdir_table = -1;
    int ophead_handle = -1;
    int opdet_handle = -1;
    int slcust_handle = -1;
    int stock_handle = -1;
    int opserv_handle = -1;
    int opcos_handle = -1;
    int opcustin_handle = -1;  // customer items, read for every printed line
    int schedule_handle = -1;
    int edi_header_handle = -1;
    int edi_detail_handle = -1;
    int intrastat_handle = -1;
    int lp_report_handle = -1;
    int original_order_handle = -1;
    int order_section_handle = -1;
    int batch_table = -1;
    int invoice_work_table = -1;
    int project_work_table = -1;
    int asset_work_table = -1;
    int analysis_work_table = -1;
    int consolidation_work_table = -1;
    std::string batch_table_path, invoice_work_path, project_work_path, asset_work_path, analysis_work_path,
        consolidation_work_path;
    int run_log_form = 0;          // "sys_form" print handle
    int sales_tax_connected = 0;   // ConnectTAXHandles was called for the run
    int stream_spools[INVP_STREAMS][2] = {};  // [stream][0 invoice, 1 credit note]
    int order_list = -1;           // the run's sorted list of order keys

    // ------------------------------------------------------------ current rows
    ophead_row order_header = {};
    ophead_x order_header_x = {};
    opdet_row order_line = {};
    opdet_x order_line_x = {};
    slcust_row customer = {};
    slinv_row invoice_row = {};
    slinv_x invoice_row_x = {};
    slitem_row item_row = {};
    stock_row stock = {};
    stque_row queue_row = {};

    // ------------------------------------------------------------ document in progress
    int is_credit_note = 0;
    int stream = INVP_STREAM_NORMAL;  // spool choice
    char doc_number[13] = {};
    double doc_number_value = 0;
    char doc_date[13] = {};
    char due_date[13] = {};
    int doc_decimals = 2;
    int letters_wanted = 0;
    double letter_total = 0;
    // The statement account's missing bank details were told for the
    // document (its payment terms are looked at before its body and again
    // in it).
    int bank_missing_told = 0;
    // The bank charges the document's letters bear, billed as its lines.
    double doc_letter_charges = 0;
    // The print work table of the run's letters (one for every document)
    // and the VAT analysis the document hands its letters.
    char letter_print_work[64] = {};
    std::vector<cm_letter_vat> letter_vat;
    int bank_fields_on_form = 0;
    std::string tail_message;
    char free_texts[4][31] = {};       // "special_1", "special_2", "end_1", "end_2" (or the _cred ones)
    char vat_register_kind = ' ';      // 'P', 'C' or 'N' (set by the numbering)
    double vat_register_amount = 0;

    // ------------------------------------------------------------ document values
    double doc_rate_factor = 1;
    double doc_goods_total = 0, doc_vat_total = 0, doc_gross_total = 0, doc_cost_total = 0,
           doc_list_value_total = 0;
    invp_vat_slot vat_slots[INVP_VAT_SLOTS] = {};
    double line_net = 0, line_vat = 0, line_vat_base = 0, line_gross = 0, line_cost = 0;
    int invp_line_source = 2;          // 1 size and colour list, 2 opdet.m
    int comments_only = 0;
    char batch_print_mode = 'N';

    // ------------------------------------------------------------ distribution of the current amount
    char post_job_no[13] = {}, post_job_cost[13] = {};
    char post_project_code[22] = {}, post_project_cost[22] = {};
    char post_asset_template[10] = {};
    char post_ec_flag[3] = {}, post_ec_nature[3] = {};
    char post_analysis[3][12] = {};
    int dist_row_count = 0;
    int dist_part = 1;

    // ------------------------------------------------------------ run state
    int doc_count[INVP_STREAMS][2] = {};   // [stream][0 invoices, 1 credit notes]
    int asset_report_count = 0;
    int open_spool_count = 0;
    double total_goods[2] = {}, total_vat[2] = {}, total_gross[2] = {}, total_cost[2] = {};  // [invoice, credit]
    double total_tax[2] = {}, total_taxf[2] = {};  // sales and withholding taxes: base currency, document currency
    int error_count = 0;
    int rerun_required = 0;
    int spool_refused = 0;              // orders left because no spool took their document
    int spool_refusal = 0;              // the status of the first spool that could not be opened
    int slinv_written = 0;
    int account_error = 0;
    int so_error = 0;
    double letter_charges = 0;          // bills of exchange
    int reprint = 0;                    // instant: the order was only printed again
    // The document of an order already invoiced is printed again: in
    // instant mode an order at '8' or 'C', in a run a document that a
    // killed run left in a spool job it never closed (reprint_batch).
    int reprinting = 0;
    std::string reprint_batch;
    int reprinted_docs[INVP_STREAMS][2] = {};  // the documents printed again, by stream and kind
    int batch_registered = 0;           // run: the batch has its row in slbataud.m
    invp_batches_left batches_left;     // run: what killed runs left behind
    std::vector<std::string> batches_reprinted;  // run: the batches left whose documents are printed again
    int had_lines = 0;                  // instant: the order had lines
    std::string message;                // message buffer of the fatal ends
    int held_customers = -1;            // slcust.m: the order's customer rows held (hold_customers)

    invoice_units units;

    // -- invoice_document
    char settle_date[13] = {};
    char settle_level_dates[3][13] = {};
    char doc_vat_register[4] = {};
    char doc_normal_register[4] = {};
    char billed_account[10] = {};
    char invoice_address[5][35] = {};
    char statement_account[10] = {};
    char statement_address[5][35] = {};
    char statement_postcode[21] = {};
    char invoice_postcode[21] = {};      // with the postcode line of its own
    char cust_vat_reg_no[17] = {};       // of the billed customer
    char cust_vat_exempt_no[17] = {};
    // The extension columns of the order's customer and of the invoice
    // account (the order's customer where none is set): under Indian sales
    // taxes their tax registrations, for the print.
    slcust_x customer_x = {};
    slcust_x invoice_customer_x = {};
    char rate_date[13] = {};
    char rate_year[3] = {};
    char rate_period[3] = {};
    double doc_rate = 1;
    char doc_rate_operator = '*';
    // Under conversion through rate records: the document's rate record,
    // from doc_currency into the base currency.
    rate_record doc_rate_record = {};
    char doc_terms_text[41] = {};
    int line_print_flag = 0;           // the current line is a "di" comment
    int doc_line_count = 0;
    int order_doc_count = 0;
    double order_lines_total = 0;      // value of the order's lines, the base of the discount spread
    char line_vat_code[4] = {}, line_supp_code[4] = {};
    double line_vat_rate = 0, line_supp_rate = 0, line_supp_vat = 0;
    char line_discount_text[11] = {};
    char doc_disc_vat_code[4] = {};    // kept from one document to the next
    double doc_contra_vat_total = 0;
    double print_goods = 0, print_vat = 0, print_cost = 0;  // document totals in the base currency
    double stream_totals[INVP_STREAMS][2] = {};             // [stream][0 invoices, 1 credit notes]
    double doc_withholding = 0;        // withholding tax of the document (DA0460), set by the order loop
    char line_project_ref[21] = {};    // project of the current line (projects installed)
    // -- invoice_details
    char doc_currency[5] = {};     // the document's currency, blank in base currency
    double tax_report_total = 0;   // tax-report value of the document's lines so far
    long tax_report_day = 0;       // day number of the last detail row (day-number dates)
    int memo_work_table = -1;      // a consolidated order's issue memos (the order loop's)
    int lines_to_print = 0;        // the document's lines outside the grid and its grid lines
    std::shared_ptr<invp_details_state> details;  // grid lists and returned stock of the document
    // -- invoice_ledger
    // The distribution beside the slots of invoice_row: per slot the
    // project codes (project_row), the asset flag and template (asset_row),
    // the analysis codes (analysis_row) and the EC flag and nature
    // (ec_slots; index 10 holds those of the document's first line).
    unsigned char project_row[INVP_PROJECT_ROW_BYTES] = {};
    unsigned char asset_row[INVP_ASSET_ROW_BYTES] = {};
    unsigned char analysis_row[INVP_ANALYSIS_ROW_BYTES] = {};
    struct {
        char flag[3];
        char nature[3];
    } ec_slots[INVP_VAT_SLOTS + 1] = {};
    char post_project_row[57] = {};    // the line's opdetpr.m row
    int post_project_pending = 0;
    double post_vat_base = 0;          // base-currency VAT of a 'V' posting rounded per document
    double asset_post_amount = 0;
    char dist_doc_key[25] = {};        // the document the distribution rows belong to
    int dist_refused = 0;              // -1: the document needed more rows than its key holds
    char doc_icms_contra[17] = {}, doc_disc_contra[17] = {}, doc_ipi_contra[17] = {};
    struct nl_valid_context* nl_check = nullptr;  // nominal tables held open for the line checks
    // -- invoice_run
    char tax_descriptions[3][31] = {};  // the document's three sales and withholding taxes (DA0460)
    double doc_withholding_local = 0;   // doc_withholding in the base currency
    int schedule_line_handle = -1;      // sodet.m, beside schedule_handle (sohead.m)
    int schedule_detail_handle = -1;    // sosdet.m

    // -- invoice_print
    std::shared_ptr<invp_print_state> print;  // spools' forms, pages, EDI tables of the run

    // -- invoice_document
    double doc_surcharge_total = 0;    // the lines' surcharges (DA0690), inside doc_gross_total
    double post_assess_pending = 0;    // assessable value (DA0483) the next posting's slot takes
    std::vector<double> dist_assess;   // per flushed row of the document its ten slots' assessable values
    char ec_first_doc[25] = {};        // the document whose first line gave ec_slots[10]
    double line_excise = 0, line_excise_base = 0, line_excise_rate = 0;  // Indian excise of the current line
    double doc_excise_total = 0, doc_excise_base_total = 0;
    taxcode_slot excise_slots[TAXFORM_SLOTS] = {};  // the document's excise by excise code (India)
    pack_slot package_slots[TAXFORM_SLOTS] = {};    // the document's packages by packaging code (India)
    char tax_address_blocks[3][97] = {};  // order, invoice and statement address for the sales-tax library
    int commercial_units_read = 0;     // -1 once unit_codes and unit_decimals hold OPCOMUNIT1 to 5
    char unit_codes[5][7] = {};        // the commercial units (blank: none)
    int unit_decimals[5] = {};
    double unit_totals[5] = {};        // the document's quantity in each commercial unit (DA0743)
    char unit_texts[5][21] = {};       // the current line's quantity in each commercial unit
    char unit_total_texts[5][21] = {}; // the document's totals so far in each commercial unit
    char cu_quantity_text[21] = {};    // the line's quantity in its product's consumer unit
    char cu_price_text[21] = {};       // the line's price per consumer unit
    char cu_list_price_text[21] = {};  // its list price per consumer unit
    char stock_qty_text[21] = {};      // the line's quantity in its stock unit
    char consumer_unit[12] = {};       // the consumer unit of the line's product
    char cu_per_stock_text[22] = {};   // consumer units in one stock unit
    char cu_per_du_texts[5][22] = {};  // consumer units in one of each commercial unit
    char stock_per_du_texts[5][22] = {};  // stock units in one of each commercial unit
    double print_excise = 0;           // the document's excise in the base currency (India)
    double total_excise[2] = {};       // the run's excise: [invoice, credit]
    double run_letters_total = 0;      // goods and VAT of the run's documents that draw letters (DA0417)
    opheadl_row legal_header = {};     // the order's legal-paper header (legal papers on documents)
    opdetl_row legal_line = {};        // the current line's legal-paper row
    char advance_text[21] = {};        // the order's advance (DA0688) in the value format
    char balance_text[21] = {};        // the document's gross less the advance
};

// The process's context.
invoice_run_context& invp_context();
// Clears every field (texts empty, numbers 0, decimals 2, handles -1) and
// keeps the unit table.
void invp_context_clear(invoice_run_context& ctx);
// Fills units with the real units of the engine.
void invoice_units_install(invoice_units& units);

// Whether the document is that of an order already invoiced, printed again:
// in instant mode an order at '8' or 'C', in a run a document a killed run
// left unprinted (reprinting).
inline bool invp_printed_again(const invoice_run_context& ctx) {
    const char status = ctx.order_header.status[0];
    return ctx.instant_mode ? status == '8' || status == 'C' : ctx.reprinting != 0;
}
