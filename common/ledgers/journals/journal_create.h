// Journals from posting data: a posting work file that could not be posted
// is stored as one held nominal journal in nljrn.m, a header record with
// the journal number as key and continuation records "/001", "/002", ...
// for the lines that do not fit. The record is handled in its native
// layout (31 line slots); under the SQL back end 10 slots (0 to 9) are
// used, natively slots 1 to 30.
#pragma once

#include "common/ledgers/journals/journal_record.h"

struct nljrn_x;

// Stores the posting file at posting_file (its first 79 characters; the
// in-memory list registered under its name when there is one) as a new
// held journal: takes a journal number (registered unposted) into
// journal_number (11 bytes) and writes the records with their extension
// rows, project rows and analysis rows in one transaction (joining the
// caller's). 0 when the journal was written; -1 when it was not (tables
// missing, no number, a failed write: nothing of the journal stays).
int nl_create_journal(const char* posting_file, char* journal_number);

// Fills the header fields of a fresh journal record: today as journal and
// line date, hold "H", the creation period from period (NLPERIOD), the
// year indicator from year_kind ('O' or 'N', else blank), the description
// (message "create_description") and the batch reference.
void nljrn_header_init(nljrn_record* record, const char* period, char year_kind, const char* batch);

// Stores the posting line (text without its newline) in slot of record and
// adds its base amount to debit_total (positive) or, sign reversed, to
// credit_total. account_handle is the open nlmast.m, continuation the
// record's continuation number (for the analysis row key), euro_line the
// line's " EMU" line or null, extension the journal's extension record.
// The line's analysis codes go to the nominal analysis table. 0, or -1
// when its analysis row could not be written.
int nljrn_line_from_posting(nljrn_record* record, const char* line, int slot, double* debit_total,
                            double* credit_total, int account_handle, int continuation, const char* base_currency,
                            const char* nl_base_currency, const char* nl_year, const char* nl_period,
                            const char* nl_currency_type, const char* euro_line, nljrn_x* extension);

// The account currency of a posting code (3 characters of its nlmast.m row
// read on account_handle), "" when the code is missing. The text lives in a
// static buffer overwritten by the next call; errcode is kept.
const char* nl_account_currency(const char* code, int account_handle);

// Converts the base amount of a ledger line in slot to the nominal base
// currency by the line's currency, its rate and operator (rate 1 '*' when
// the line is in NLBASECURR or no rate is found); with the euro project the
// extension's transaction rates of the slot are set too.
void nljrn_line_convert(nljrn_record* record, const char* nl_base_currency, const char* base_currency,
                        const char* nl_period, const char* nl_year, int slot, nljrn_x* extension);

// The authoriser fields of a journal's extension record (project DA0594),
// filled on the first slot of every record from the source ledger code of
// its first line (columns 94-95). Later work registers the filler; with
// none registered the fields stay blank (the journal then waits for an
// authoriser to be chosen).
using nljrn_authoriser_fn = void (*)(nljrn_x* extension, const char* source_ledger);
void nljrn_set_authoriser_fill(nljrn_authoriser_fn fn);
