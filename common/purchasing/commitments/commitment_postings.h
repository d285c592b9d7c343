// The commitment postings of purchase documents: the rows one coded line
// commits (current and gross terms, the vote-ledger copy, the project rows
// and the project summaries), the document-level entries that commit,
// reverse and move requisitions and purchase orders, the row locks the
// releases stand on and, without the history tables, the requisition rows
// of nlpocom.m.
//
// Document rows are handed over behind a one-letter prefix: 'R' before a
// requisition header (poreq.m) or line (poreqd.m), 'O' before a purchase
// order header (pohead.m) or line (podet.m). Every entry that writes
// answers 1 when all its writes succeeded and 0 otherwise; it writes in the
// caller's transaction (its own when none is open), so that a failure
// leaves nothing of the document's rows once the caller aborts.
#pragma once

#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "tables/commitments.h"
#include "tables/po_line_coding.h"
#include "tables/projects.h"
#include "tables/purchase_orders.h"

struct cevat_ext;
struct cevat_row;
struct podetc_row;
struct poreq_row;
struct poreqd_row;

// A project commitment row as the record layer reads and writes it: the
// row followed by its rate columns.
#pragma pack(push, 1)
struct prco_record {
    prco_row row;
    double exrate1;
    double exrate2;
    char exop1[2];
    char exop2[2];
};
#pragma pack(pop)
static_assert(sizeof(prco_record) == 328, "memory record of prco.m");

// A row read through the record layer, with room behind it for the
// extension columns a table's memory record carries.
template <class Row>
struct ponlcom_padded {
    Row row{};
    char spare[512] = {};
};

// The largest prefixed row: 'O' and a purchase order header.
constexpr int PONLCOM_DOC_MAX = 1 + 681;

// The commitment tables of one document, as ponlcom_open_tables opened
// them; close() closes those opened by path or in another company.
struct ponlcom_tables {
    int current = -1;
    int vote = -1;
    int gross = -1;
    bool current_kept = false;  // current terms recorded
    bool gross_kept = false;    // gross terms recorded
    bool owned = false;         // current and gross were opened by path
    // The handles stay plain numbers, read by every posting step; the
    // object is their scope: close, or its end, closes what it owns.
    ponlcom_tables() = default;
    ~ponlcom_tables() { close(); }
    ponlcom_tables(const ponlcom_tables&) = delete;
    ponlcom_tables& operator=(const ponlcom_tables&) = delete;
    void open(const char* prefixed_header);
    void close();
};

// True when current / gross terms are recorded (DA0585 off: current only).
bool ponlcom_current_kept();
bool ponlcom_gross_kept();

// ---------------------------------------------------------------- rates

// The rate columns a history row's extension (nlcohise.m, nlcohsgx.m) and
// a project row carry while rate records convert (DA0659): direct rate,
// cross rate and their operators.
#pragma pack(push, 1)
struct ponlcom_rates {
    double exrate1;
    double exrate2;
    char exop1[2];
    char exop2[2];
};
#pragma pack(pop)
static_assert(sizeof(ponlcom_rates) == 20, "rate columns of a commitment row");

// Sets up the rate record that takes amounts of currency (blank: the
// system key BASECURR) into the nominal base currency, for PLCURRTYPE,
// POYEAR, POPERIOD and today. 1 set up; 0 when the rates are missing (a
// run-log line says why; the record then converts nothing). The shared
// last rate record is left as it was.
int ponlcom_rate_of(const char* currency, rate_record& rate);
// The same from the rates a row keeps in its rate columns.
int ponlcom_rate_kept(const char* currency, const ponlcom_rates& kept, rate_record& rate);
// The rate columns of a rate record.
ponlcom_rates ponlcom_rate_columns(const rate_record& rate);
// The base value of value: through rate when it is given and DA0659 is
// on, else value / exrate rounded at decimals (0 rate: value rounded).
double ponlcom_base_value(double value, double exrate, int decimals, const rate_record* rate);

// The catalogue files of the history tables, whose extensions keep the
// rate columns.
constexpr int PONLCOM_CURRENT_FILE = 725;  // nlcohis.m
constexpr int PONLCOM_GROSS_FILE = 981;    // nlcohisg.m

// How the movements of one commitment convert into base: under DA0659 at
// the rates its commitment row keeps, which its movements keep as well;
// otherwise, and for a row that keeps none (committed before rates
// converted), by the row's exchange rate.
struct ponlcom_conversion {
    bool by_rates = false;
    rate_record rate{};
    ponlcom_rates columns{};
    // The base value of value, rounded at decimals; exrate the row's.
    double base(double value, double exrate, int decimals) const;
    // The rate columns a movement keeps; null without.
    const ponlcom_rates* kept() const { return by_rates ? &columns : nullptr; }
    // Puts the rate columns into a project row's memory record and marks
    // the project table's extension for its next write (file prco.m or
    // prcog.m).
    void keep(int file, prco_record& record) const;
};
// The conversion of the commitment named by the first 37 characters of key
// in table (file: PONLCOM_CURRENT_FILE or PONLCOM_GROSS_FILE), currency the
// document's (blank: BASECURR). 1; 0 when the rates it keeps make no rate
// record (errcode DBI_ERROR).
int ponlcom_conversion_of(int file, int table, const char* key, const char* currency,
                          ponlcom_conversion& conversion);
// Writes a history row into table (catalogue file file), its rate columns
// into the table's extension with it when rates is given. The status.
int ponlcom_history_write(int table, int file, const nlcohis_row& row, const ponlcom_rates* rates);

// ---------------------------------------------------------------- one line

// The next free key 1 (43 characters) of a coding row in table: nominal
// code, '1' for kind 'R' else '2', characters 2 to 15 of the coding key,
// the coding row number (characters 24 to 29), sequence one above the
// last one there.
std::string ponlcom_next_key(char kind, int table, const char* nominal, const char* coding_key);

// Fills the descriptive columns of a history row (movement kind 1 "C", 2
// "G", 3 "A", other "R") from the prefixed header and line; period "YYPP".
void ponlcom_row_init(int movement, const char* header, const char* line, nlcohis_row& row, const char* period);
// Fills the value columns from a coding row: committed value (with its
// non-recoverable VAT under DA0361_0370), base value at decimals (through
// rate when given, under DA0659), and the outstanding values (less
// consumed, never below 0, when outstanding).
void ponlcom_row_values(const ponlcode_row& coding, nlcohis_row& row, int decimals, double nonrec_vat,
                        double consumed, bool outstanding, const rate_record* rate = nullptr);
// Derives keys 2 to 4 of a history row from its key 1; link is the order
// line's podetc.m row (null for a requisition line).
void ponlcom_row_keys(char kind, const char* line, const podetc_row* link, nlcohis_row& row);
// 1 when the coding row has a project row with project and expense code
// (read into ext), else 0.
int ponlcom_line_project(const ponlcode_row& coding, ponlext_row& ext);

// Project commitment rows (prco.m and prcog.m share one layout).
void ponlcom_prco_fill(int movement, const char* header, const char* line, const ponlcode_row& coding,
                       prco_row& row, const char* period);
void ponlcom_prco_values(const ponlcode_row& coding, prco_row& row, int decimals, double consumed, bool outstanding,
                         const rate_record* rate = nullptr);
void ponlcom_prco_keys(prco_row& row, const ponlext_row& ext, const char* line, const podetc_row* link,
                       const char* period6, const char* header);
// Sets key 1 of the project row with its next free sequence in prco.m
// (gross false) or prcog.m (gross true).
void prcom_next_key(char kind, const ponlcode_row& coding, const ponlext_row& ext, prco_row& row,
                    const char* period6, bool gross);
// "YYPP" widened to "YYYYPP" (00-69 are 20xx).
std::string ponlcom_period6(const char* period);

// Commits one coded line: one row per coding row and terms kept, the
// vote-ledger copy and the project rows. kind 'R' or 'O'; order_line is
// the order line number when a requisition header posts order rows;
// link the order line's podetc.m row (null: none). 1, or 0 after a failed
// write (errcode its status).
int ponlcom_line_commit(char kind, const char* header, const char* line, int order_line, const podetc_row* link,
                        int coding, ponlcom_tables& tables, bool outstanding);

// Takes a fresh commitment of an order line (key 1 commit_key, project
// keys of its current and gross project rows, blank without) down by what
// has been received ("G", reference the receipt's, "CONV" when blank) or
// invoiced ("A", reference the one invoice, else "CONV") already. 1, or 0
// after a failed write.
int ponlcom_order_convert(double current_value, double gross_value, const pohead_row& header, const podet_row& line,
                          const std::string& commit_key, const std::string& current_project,
                          const std::string& gross_project, std::string& reference, ponlcom_tables& tables);
// Adds what is left of the line's value onto its commitment rows (and
// their project rows) after the conversions; a value of 0 or less, or a
// missing row, changes nothing. rate: the rate record the commitment was
// converted with (DA0659), null without.
int ponlcom_order_topup(double remaining_current, double remaining_gross, int decimals, const std::string& commit_key,
                        const std::string& current_project, const std::string& gross_project,
                        ponlcom_tables& tables, const rate_record* rate = nullptr);

// Writes the vote-ledger copy of a current-terms row into vote: the
// vote-ledger code of its nominal code in front, the sequence the current
// table gave it or, when the vote ledger holds that one, the next free
// there. The write's status.
int ponlcom_vote_copy(char kind, const char* line, const podetc_row* link, const nlcohis_row& row, int vote);

// ---------------------------------------------------------------- releases

// The new outstanding value of an order line's first commitment row
// (outstanding now) after a receipt took the line from before to after at
// the committed unit price; 1 with *result set (never below 0), 0 when the
// receipt changes nothing. grossup: the VAT gross-up of the line's VAT code
// (ponlcom_vat_code_grossup), applied to what is left to receive.
int ponlcom_receipt_outstanding(double outstanding, double* result, const podet_row& after, double unit_price,
                                const podet_row& before, int decimals, double grossup = 1.0);
// The factor that grosses a receipt's value up by the VAT it cannot
// recover under DA0361_0370: 1 + rate / 100 x non-recoverable rate / 100
// of the line's VAT code row (vat) and its extension columns (vat_x); 1
// without the switch or the row.
double ponlcom_vat_code_grossup(const cevat_row* vat, const cevat_ext* vat_x);
// Releases the current-terms commitment of an order line by what receipt
// (its number) took in: the outstanding values of the line's first
// commitment rows (and project rows) fall, one "G" row per coding row
// carries the movement, the vote ledger follows. Under DA0659 the
// movements convert at their commitment's kept rates and keep them. vat,
// vat_x: the line's VAT code row and its extension (null: none), whose
// non-recoverable share grosses the values up. 1; 0 when a first
// commitment row is missing ("commitment_missing") or a write failed.
int ponlcom_receipt_release(const char* receipt, const pohead_row& header, const podet_row& after,
                            const podetc_row* link, const podet_row& before, int decimals,
                            const cevat_row* vat = nullptr, const cevat_ext* vat_x = nullptr);
// 1 when the order line carries a commitment: the first commitment row of
// one of its coding rows stands in the current-terms table (the gross-terms
// table when only gross terms are kept). 0 for a line never committed, as
// one of an order entered before commitments were kept: its receipts and
// its closing have nothing to release. Nothing is locked or shown.
int ponlcom_line_committed(const pohead_row& header, const podet_row& line);
// Offsets in a purchase invoice line row of what an invoice release reads.
constexpr int PIL_INVOICE_NO = 8;
constexpr int PIL_COMPLETES = 104;   // 'y': the invoice closes the order line
constexpr int PIL_QUANTITY = 150;    // double
constexpr int PIL_PRICE = 166;       // double
constexpr int PIL_VALUE = 192;       // double
constexpr int PIL_BY_QUANTITY = 200; // 'Y': quantity x price, else the value
// Releases the commitment of an order line by one matched invoice line
// (raw purchase invoice line row), under reference. Gross terms first
// (ponlcom_invoice_post_gross), then current terms as the receipt release,
// with "A" rows, the outstanding value after the invoice and the line
// fulfilled when the invoice completes it or it is fully invoiced. While
// DA0585 is on and POPLPOST is not "DIRECT" the invoice is posted in
// stages: the movements wait in nlintcom.m (ponlcom_stage_post applies
// them) and the outstanding values stay. invoice_document: the invoice's
// source code at 150 and exchange rate at 106 (null: "PIINST", rate 1);
// vat_extension as for the gross posting. 1; -1 when the gross side was
// staged (the current side waits with it); 0 when a commitment row is
// missing or a write failed, nothing of the release kept.
int ponlcom_invoice_release(const char* reference, const char* invoice_line, const pohead_row& header,
                            const podet_row& line, const podetc_row* link, int decimals,
                            const char* invoice_document = nullptr, const char* vat_extension = nullptr);
// Marks every row of the commitment whose key 1 starts with the 37
// characters of prefix fulfilled ("y"). 1, or 0 after a failed rewrite.
int ponlcom_cohis_fulfil(int table, const std::string& prefix);
// Marks every project row (prco.m, or prcog.m for terms 'G') with the key
// fields of movement but its sequence fulfilled ("y"). 1, or 0 after a
// failed read or rewrite.
int ponlcom_prco_fulfil(const prco_row& movement, char terms);

// Works the outstanding values of an order line's history (table, line
// key of 14) out again from its movements, per nominal code: the
// commitment less the larger of its receipts and its invoices, never below
// 0; the vote ledger follows unless NLCOMMCURR is "YES"; base values at
// the rates of each commitment (file: the table's catalogue file). 1, or 0
// after a failed rewrite.
int ponlcom_line_recalc(int table, int vote, const char* line_key, int doc_decimals, int base_decimals,
                        bool vote_always = false, int file = PONLCOM_CURRENT_FILE);
// The same on the current-terms table, the vote ledger following whenever
// vote is open, whatever NLCOMMCURR says.
int ponlcom_os_recalc(int table, int vote, const char* line_key, int doc_decimals, int base_decimals);
// Writes off the open gross commitment of an order line closed short: each
// first gross row's outstanding values become 0 and an "X" row records it;
// the gross project rows and summaries follow. 1, or 0 after a failed
// write.
int ponlcom_order_close_gross(const char* reference, const pohead_row& header, const podet_row& line,
                              const podetc_row* link);
// Gives the values of every "R" release of the gross tables back to the
// commitments they released and erases the releases. 1, or 0 after a
// failed write.
int ponlcom_rrows_undo();
int ponlcom_rrow_undo(const nlcohis_row& movement, int table);
int ponlcom_rrow_undo_project(const prco_row& movement);

// Splits a line reference "document/line" into the document (up to 10
// characters) and its line key "%-10.10s%4.4s" (a requisition's line with
// zeros for blanks); a blank reference gives both empty.
void ponlcom_line_ref_parse(std::string& document, std::string& line_key, const char* reference);
// The coding row of prefix ("%c%-14.14s") whose account is nominal into
// code; 1 when there is one.
int ponlcom_coding_find(const char* prefix, const char* nominal, ponlcode_row& code);
// Releases value from the open gross commitment of the line named by
// line_reference ("document/line") coded to nominal, under reference: its
// outstanding values fall (never below 0) and an "R" row records it, with
// the project row and summaries where project and expense are given. 1
// (also for a line taxed as VAT only, released nothing); 0 when the
// commitment row is missing or a write failed.
int ponlcom_line_release(const char* reference, const char* line_reference, const char* nominal,
                         const char* project, const char* expense, double value);

// The coding rows of the document line of prefix ("%c%-14.14s"), in key
// order.
std::vector<ponlcode_row> ponlcom_line_codes(const char* prefix);
// Reads the project commitment row of key (prco.m or prcog.m by file) with
// lock; a row another process holds is waited for with
// "proj_commit_locked" (a run without a clerk gives up after about a
// minute with that line in the run log). The read's status: >= 0 found,
// MISSING, or the status it gave up with.
int ponlcom_project_row_lock(int file, const char* key, prco_record& row);

// ---------------------------------------------------------------- locations

struct polocros_row;

// The quantity the location row's location received for its document
// line on receipt (polocrec.m); 1 when it received some there.
int ponlcom_loc_received(const char* receipt, const polocros_row& location, double* quantity);
// The quantity (by_quantity) or value the invoice line (22-character key)
// put on the location row's location (polocinv.m); 1 when it has a row.
int ponlcom_loc_invoiced(const char* invoice_line_key, const polocros_row& location, bool by_quantity,
                         double* amount);
// Releases what each delivery location of the order line received on
// receipt: per location one "G" row per coding row of the line (the
// location's quantity at the committed unit price, shared by coding
// value), their project movements, then the line's outstanding values
// worked out again (ponlcom_os_recalc). 1; 0 when a commitment row is
// missing or a write failed, nothing of the release kept.
int ponlcom_loc_receipt_release(const char* receipt, const pohead_row& header, const podet_row& line,
                                const podetc_row* link, int decimals, const cevat_row* vat = nullptr,
                                const cevat_ext* vat_x = nullptr);
// The same for an invoice line by location ("A" rows), in current and
// gross terms, staged while POPLPOST is not "DIRECT".
int ponlcom_loc_invoice_release(const char* reference, const char* invoice_line, const pohead_row& header,
                                const podet_row& line, const podetc_row* link, int decimals,
                                const char* invoice_document = nullptr, const char* vat_extension = nullptr);

// ---------------------------------------------------------------- project movements

// Writes the close-out movement ("X", no value, fulfilled) of the coding
// row's gross commitment into table; its key 1 into key_out (44 bytes). 1,
// or 0 after a failed write.
int ponlcom_close_movement(int table, const char* reference, char* key_out, const char* period,
                           const ponlcode_row& coding, const char* line, const char* header, const podetc_row* link);
// Writes the project movement (kind letter) that mirrors the history
// movement of history_key in table, terms 'C' (prco.m) or 'G' (prcog.m),
// and adjusts the project commitment row: gross by the movement, current
// by the larger of what the line received and invoiced when the movement
// runs past the other. flag: the line's invoice-matching letter. 1 (also
// when the movement is missing), 0 after a failed write.
int ponlcom_project_movement(int table, const ponlcode_row& coding, const ponlext_row& ext, const char* period6,
                             const char* history_key, const char* line, const char* header, const podetc_row* link,
                             char terms, char kind, char flag);
// Outstanding values of the project commitment row (sequence 1) of the key
// fields: 'C' its value less value, 'G' less the absolute values given
// (never below 0); the change goes to the project summaries.
int ponlcom_project_adjust(const prco_row& fields, char terms, double value, double base_value, int base_decimals);
// The "A" and "G" totals of the project commitment of the key fields.
int ponlcom_project_sums(const prco_row& fields, double* actual, double* received);
// 1 when the order's first location row belongs to a requisition marked
// consolidated ('c'), else 0.
int ponlcom_req_marked(const char* order_no);

// ---------------------------------------------------------------- gross invoices

// Posts the gross-terms side of one matched invoice line (raw purchase
// invoice line row) of the invoice document (its source code at 150 and
// exchange rate at 106; null: "PIINST" and rate 1): each coding row's gross
// commitment falls by its share and an "A" movement records it, an earlier
// "R" release of the commitment consumed first (direct); or, while DA0585
// is on and POPLPOST is not "DIRECT", the movements are staged in
// nlintcom.m under the invoice line (staged). vat_extension: the invoice
// line's VAT extension (rate at 51, non-recoverable percentage at 59) or
// null. 1; 0 when a gross commitment row is missing
// ("commitment_missing_g") or a write failed, nothing of the line kept.
int ponlcom_invoice_post_gross(const char* invoice_document, const char* invoice_line, const pohead_row& header,
                               const podet_row& line, const podetc_row* link, int decimals,
                               const char* vat_extension);
// The invoiced value of a purchase invoice line (quantity x price for a
// line invoiced by quantity, else its value), rounded at decimals, grossed
// up by the non-recoverable share of its VAT under DA0361_0370 (rate at 51
// and non-recoverable percentage at 59 of vat_extension, null: none).
double ponlcom_invoice_value(const char* invoice_line, const char* vat_extension, int decimals);
// That gross-up as a factor (1 without DA0361_0370 or a VAT extension).
double ponlcom_vat_grossup(const char* vat_extension);
// The staging keys of an invoice line: the source code (7 bytes, the six
// characters at 150 of the invoice document, blank without one) and the
// line reference (23 bytes, the first 22 characters of the line row).
void ponlcom_invoice_keys(const char* invoice_document, const char* invoice_line, char* source, char* line_ref);
// The first "R" movement of the commitment (37 characters of prefix) in
// table: -1 when there is none or it is not larger than value (in absolute
// terms; with add its absolute value is added to *total), 0 when it is.
int ponlcom_rrow_covers(int table, const char* prefix, double* total, double value, bool add);
// Takes value and base_value (negative movements) off the first "R"
// movement of the commitment: a larger release is reduced, one covered
// whole is erased. 1 (also without one), 0 after a failed write.
int ponlcom_rrow_reduce(int table, const char* prefix, double value, double base_value);
// The same on the first "R" row of prcog.m with the key fields of fields
// (all but the sequence).
int ponlcom_rrow_reduce_project(const prco_row& fields, double value, double base_value);

// ---------------------------------------------------------------- staging

// Staged invoice movements (nlintcom.m), key "%-6.6s%-22.22s%-43.43s":
// source code ("PIINST" when blank), invoice line reference, key 1 of the
// movement row.
constexpr int NLINTCOM_FILE = 1176;
// What a staged row carries beside the movement row.
struct ponlcom_stage_extra {
    const char* project = nullptr;    // blank without a project
    const char* expense = nullptr;
    const char* period6 = nullptr;    // "YYYYPP"
    const char* reference = nullptr;  // blank when POCOMMST is "PORDER"
    int decimals = 2;
    double exrate1 = 0, exrate2 = 0;
    char exop1[2] = {}, exop2[2] = {};
};
// The staging table's handle (opened on first use).
int ponlcom_stage_table();
// Stages a movement; one already staged under its key stays as it was
// (status 0). The write's status.
int ponlcom_stage_write(const char* source, const char* line_ref, const nlcohis_row& movement,
                        const ponlcom_stage_extra& extra);
// Adds value (rounded at decimals) to the staged movement of commit_key,
// read with lock. 1, or 0 when it is missing or the rewrite failed.
int ponlcom_stage_add(const char* source, const char* line_ref, const char* commit_key, double value,
                      int decimals);
// True when the first staged row at or after prefix begins with its first
// length characters.
bool ponlcom_stage_exists(const char* prefix, int length);
// True when movements of the invoice line are staged already: staging it
// again writes nothing.
bool ponlcom_stage_line_staged(const char* source, const char* line_ref);
// Applies every staged row whose key begins with the 24 characters of
// prefix (source code and the first 18 characters of the invoice line
// reference: one invoice): the commitment rows' outstanding values fall,
// the "A" movements are written in the terms kept (with their project
// rows), and the staged row is erased, each row in one transaction of its
// own. A row whose commitment is missing in both terms stays for a later
// run ("commitment_missing_staged" in the run log); one another process
// holds is given up after about a minute. 1 when every row was applied,
// else 0.
int ponlcom_stage_post(const char* prefix);
// What a staged row did to its commitment rows: the terms asked for (a
// term whose row is missing is cleared) and their new outstanding values.
struct ponlcom_stage_terms {
    bool current = false;
    bool gross = false;
    double current_os = 0, current_os_base = 0;
    double gross_os = 0, gross_os_base = 0;
};
// Takes the staged value off the commitment rows (and their project rows)
// of the terms asked for. 1, or 0 after a failed write.
int ponlcom_stage_release(const nlintcom_row& staged, ponlcom_stage_terms& terms);
// Write the "A" movement of a staged row in current / gross terms with its
// project movement (gross: the release under a reference consumed first).
// 1, or 0 after a failed write.
int ponlcom_stage_actual_current(double os, double os_base, const nlintcom_row& staged);
int ponlcom_stage_actual_gross(double os, double os_base, const nlintcom_row& staged);
// Key 1 (44 bytes) of the next movement of the commitment (37 characters)
// in table: the highest sequence in use plus one, or 1.
void ponlcom_cohis_key_last(char* key_out, const char* commitment, int table);
// The project key (67 characters) of the next movement of the staged
// row's project commitment in prco.m ('C') or prcog.m ('G').
std::string ponlcom_prkey_last(char terms, const nlintcom_row& staged);

// ---------------------------------------------------------------- row locks

// Reads the history row of key 1 with lock (a row held by another process
// is waited for); 1 found and locked, 0 missing, with show the pop-up
// "commitment_missing" ("commitment_missing_g" for gross) naming the key.
int ponlcom_row_lock(const char* key, int table, nlcohis_row& row, bool show, bool gross = false);
// The same for the row after the current position, taken only when its
// first 31 characters equal prefix; its key into key_out (44 bytes).
int ponlcom_row_next_lock(char* key_out, int table, const char* prefix, nlcohis_row& row);
int ponlcom_grow_lock(const char* key, int table, nlcohis_row& row, bool show);
// Copies the outstanding values of row onto its vote-ledger copy. 1 done
// (or no copy needed), 0 when the copy is missing or its rewrite failed.
int ponlcom_vl_os_copy(const nlcohis_row& row, int vote);
// 1 when the order line counts as fully invoiced.
int ponlcom_line_invoiced(const podet_row& line, int decimals);
// The outstanding value left after an invoice of value x of the order
// line; 1 with *outstanding set, 0 when the invoice changes nothing.
// invoice_qty, invoice_price, invoice_value, by_quantity and completes
// are the invoice line's quantity, price, value, quantity flag 'Y' and
// completion flag 'y'; unit the committed unit price.
int ponlcom_invoice_outstanding(double x, double* outstanding, bool by_quantity, bool completes,
                                const podet_row& line, double unit, int decimals, bool gross);

// ---------------------------------------------------------------- projects

// Adds amount to the four project summaries (terms by gross) of project,
// at level 1 (its own, third amount) and of every ancestor (level 2,
// fourth amount). An expense code missing from prer.m is a fatal end
// ("exp_invalid"). 1, or 0 after a failed write.
int prcom_summary_update(const char* project, const char* expense, const char* period6, int update,
                         double amount, bool gross);
// The expense type of code (the part before the first "-") into type (21
// bytes); -1 when it is itself an expense code, else 0 ("exp_type_missing"
// in the log).
int prcom_expense_type(const char* code, char* type);
// Removes the project commitment rows of a document / of one order line
// (14-character key), taking the "C" rows' base values off the summaries.
int prcom_doc_reverse(const char* prefixed_header);
int prcom_line_reverse(const char* line_key);
// Writes every prco.m row to "prcom.out" in the current directory.
void prcom_audit_dump();
// Adds amount to the purchase total of the project bill-of-materials
// detail linked to an order line (order_key: number 10 and line 4), under
// DA0552. 1 also when no link or detail is there; 0 when the detail could
// not be rewritten (errcode its status).
int ponlcom_pbom_total(const char* order_key, double amount);

// ---------------------------------------------------------------- documents

int ponlcom_req_commit(char kind, char* requisition, int first_order_line, const char* user, bool outstanding);
int ponlcom_order_line_commit(const pohead_row& header, const podet_row& line, const podetc_row* link,
                              bool outstanding);
int ponlcom_order_line_reverse(const pohead_row& header, const podet_row& line);
int ponlcom_req_reverse(const poreq_row& requisition);
int ponlcom_order_reverse(const pohead_row& header);
// Removes the document's rows from one history table; file, the table's
// catalogue file (nlcohis.m 725, nlcohisg.m 981; 0 for the vote ledger's),
// takes the rows' rate extension with them under DA0659.
int ponlcom_doc_erase(const char* prefixed_header, int table, int file = 0);
// 1 when table holds a row of the document (the message
// "req_in_nlcom_file" / "ord_in_nlcom_file" shown), else 0.
int ponlcom_doc_has_rows(char kind, const char* number, int table);
int ponlcom_req_committed(const poreq_row& requisition);
int ponlcom_order_committed(const pohead_row& header);
// Moves the current-terms rows of a document from the old company to the
// company its header now holds; 0 when refused or failed.
int ponlcom_req_move(const poreq_row& requisition, const char* old_company);
int ponlcom_order_move(const pohead_row& header, const char* old_company);
int ponlcom_doc_move(const char* prefixed_header, int target, int source);

// ---------------------------------------------------------------- nlpocom.m

// Posts a requisition's lines to nlpocom.m (sign 1 commit, 0 negated).
int ponlcom_req_post(poreq_row& requisition, int sign, const char* user);
int ponlcom_req_line_post(const poreq_row& requisition, const poreqd_row& line, int coding, int table, int sign,
                          int vote);
int ponlcom_req_code_post(const poreq_row& requisition, const poreqd_row& line, int table, int sign,
                          const ponlcode_row& code, int vote);
