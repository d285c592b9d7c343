// Supplier debit notes: a debit batch raised from the returned and negative
// lines of one goods receipt (podbhd.m, podbdet.m), reviewed in a browse,
// given VAT lines, posted to the purchase ledger (plinv.m) and printed.
//
// A batch lives from its generation to the end of the same run: it is
// posted (header status 'P') or erased with every line and its 'T'
// nominal coding. Every routine here runs in the application context
// po/po_debit_generation that podeb_generate selects.
#pragma once

#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "extensions/purchasing_stock.h"
#include "tables/purchasing_debit_notes.h"

// Table numbers of the two tables.
constexpr int PODBHD_FILE = 736;
constexpr int PODBDET_FILE = 735;
// Key 1 of a debit line: batch, supplier and receipt line key.
constexpr int PODEB_KEY_LENGTH = 24;

// The settings every debit note routine reads, taken once per run.
struct podeb_settings {
    int value_dp = 2;     // STVALDEC
    int qty_dp = 0;       // STQTYDEC
    int local_dp = 2;     // LOCALDEC
    std::string debit_qty_rule;  // PODEBQTY: INVOICED or RETURNED
    std::string default_vat;     // POVATCODE
    std::string vat_round;       // CEVATROUND: BASE, TRANSACTION or NONE
    bool da0370 = false;
    bool da0659 = false;         // lines keep their rate records (podbdete.m)
    std::string company;         // company of the order being debited
    std::string category;        // nominal category of its order line
    char due_date[11] = {};
    char effective_date[11] = {};
    char year[8] = {};
    char period[8] = {};
};
podeb_settings& podeb_config();
// Reads the settings block. False (after "PONLACC_blank") when the default
// nominal account is blank.
bool podeb_read_settings();

// A debit line set as every new row starts: blanks, LOCALDEC decimals,
// rate 1, amounts 0.
podbdet_row podeb_initial_line();
// Key 1 of a line (25 bytes out).
void podeb_line_key(const podbdet_row& line, char* out);
// The 16-character document key of a line's 'T' coding ("%-4.4s%-12.12s"
// of batch and receipt line key, blank-padded to 22 for the coding key).
std::string podeb_coding_key(const podbdet_row& line);
// The VAT of the line at its code: rate, non-recoverable share and the
// three accounts copied from the code, vat_value and non_recov_value
// computed from foreign_value.
void podeb_line_vat(podbdet_row& line);
// The sum of the values of the line's coding rows.
double podeb_coding_total(const podbdet_row& line);
// Recomputes the base values of the line's coding rows (value / rate at
// LOCALDEC). -1 done, 0 failed.
int podeb_coding_base(const podbdet_row& line);

// ---------------------------------------------------------------- rate records

// With rate records (DA0659) a line keeps the rates of the order's rate
// record in its extension columns (podbdete.m): the direct and the cross
// rate with their operators. Every line is written, rewritten and read
// through the extended calls, which leave the extension alone where the
// feature is off.
podbdet_x podeb_rates_of(const rate_record& record);
// The extension columns of the stored line (zeros when it has none).
bool podeb_line_read_x(const podbdet_row& line, podbdet_x& x);
// Writes or rewrites the line with its extension columns through the
// slot's handle: 0 done, else the status.
int podeb_line_write(int slot, const podbdet_row& line, const podbdet_x& x);
int podeb_line_rewrite(int slot, const podbdet_row& line, const podbdet_x& x);
// Erases the extension row of an erased line.
void podeb_line_erase_x(const podbdet_row& line);

// How a line converts into the base currency: through the order's rate
// record set up with the line's rates (DA0659, a foreign line whose rates
// are set), else divided by the line's rate (0 counting as 1).
struct podeb_rates {
    podeb_rates(const podbdet_row& line, const podbdet_x& x);
    // The base amount, rounded to decimals (unrounded when negative).
    double to_base(double amount, int decimals) const;
    // The rate as the screens and the print show it.
    std::string text(int decimals) const;
    rate_record record{};
    bool recorded = false;
    double rate = 1;
};

// ---------------------------------------------------------------- generation

// Raises debit batches. With a receipt key (transaction number "Q00042",
// or 'G' when receipts are numbered from the stock series) the selection
// screen comes up with a new batch, handles that one receipt and returns
// 1; 0 when the due date is blank ("deb_ddate_required"). With a blank
// key the clerk may raise batches for any receipts and leaving the screen
// ends the program.
int podeb_generate(const char* receipt_key, const char* due_date);
// Writes the debit lines of the receipt (transaction number, 6
// characters) under batch in one transaction, and the header when any
// line was written. The number of lines written; supplier_out (9 bytes)
// gets the supplier of the last one.
int podeb_generate_lines(const char* receipt, const char* batch, const char* due_date, int receipt_handle,
                         char* supplier_out);
// The next batch number (5 bytes out) from PODEBBATCH, which is counted
// on. False after "syskey_not_found" (nothing counted).
bool podeb_next_batch(char* batch);
// What the stored debit lines of the order line (14 characters) debit,
// read through key 3 of the open podbdet.m handle.
double podeb_debited_on(int details, const char* po_line);
// The letter of receipt numbers: 'G' when POLASTREC is "STOCK", else 'Q'.
char podeb_receipt_letter();

// ---------------------------------------------------------------- editor

// The browse over the lines of batch; returns when the clerk leaves it.
void podeb_edit_batch(const char* receipt, const char* batch, const char* supplier);
// The amendment screen of a product or service line (read with its key).
void podeb_amend_line(podbdet_row& line);
// True when the amended line may be kept; otherwise the refusal was shown.
bool podeb_check_line(podbdet_row& line);
// The nominal coding screen of the line: true when accepted.
bool podeb_line_coding_screen(const podbdet_row& line);
// The comment entry of a new (is_new) or stored comment line.
void podeb_comment_line(podbdet_row& line, bool is_new);
// The entry of a service line added from the current line: true when one
// was added.
bool podeb_add_service_line(const podbdet_row& current);
// Writes an added line of the given type under the next free receipt line
// number of its batch, supplier and receipt (the line's key is set). The
// write's status.
// With rates given (and a line that is no comment) the extension columns
// are written too.
int podeb_add_line(podbdet_row& line, char line_type, const podbdet_x* rates = nullptr);
// True when the clerk typed "CONFIRM" and pressed F9.
bool podeb_post_confirm();
// Erases every line of batch with its nominal coding. -1 done, 0 when a
// row could not be erased.
int podeb_delete_batch(const char* batch);
// The exchange rate of the line (F12).
void podeb_line_rate(podbdet_row& line);

// ---------------------------------------------------------------- VAT

// Replaces the VAT lines of the batch by one per group of goods lines of
// the same VAT class 'G', code and rate. "no_lines" when the batch has no
// line other than VAT lines.
void podeb_batch_vat(const char* batch, const char* supplier, const char* receipt);
// The VAT of one line at vat_code; the non-recoverable share (taken off
// the VAT) into non_recov when non_rec_percent is not 0 and DA0370 is on.
double podeb_group_vat(const podbdet_row& line, const char* vat_code, double* non_recov, double non_rec_percent);

// ---------------------------------------------------------------- posting

// Posts the batch of header into plinv.m and marks the header posted,
// inside the caller's transaction (its own when none is open). -1 posted;
// 0 when it failed (a missing counter: "syskey_not_found"; a failed
// write): nothing is then kept of it when the caller aborts. With
// after_commit the clerk is told the posting is complete once the caller's
// transaction has committed (never when it is aborted), else at once.
int podeb_post_batch(podbhd_row& header, const char* due_date, const char* effective_date,
                     bool after_commit = false);
// The next purchase ledger batch (5 bytes out) from PLLASTINV: after 9999
// comes 1, and a number plinv.m already holds is passed over. False after
// "syskey_not_found" or "numbers_exhausted".
bool podeb_next_pl_batch(char* batch);
// The next debit note number "DBnnnn" (7 bytes out) from POLASTDBN: after
// 9999 comes 1, and a number a debit note already carries is passed over.
bool podeb_next_debit_no(char* number);

// ---------------------------------------------------------------- print

// Prints the batch as a debit note ("unposted" until posted).
void podeb_print_batch(const char* batch);
