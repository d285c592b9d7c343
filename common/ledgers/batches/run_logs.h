// The header that the ledgers' batch runs write into the system log before
// their own lines, the effective-date line of a batch item, and cheque
// amounts in words in the currency's language.
#pragma once
#include <initializer_list>

#include "records/lists/amounts_in_words.h"

// Writes the header block (module, program, date, time, user and device)
// to the system log, then first (when not null) and each of more, each on
// a line of its own indented by a tab, then an empty line. The application
// context is the caller's again afterwards. 0.
int log_header(const char* first, std::initializer_list<const char*> more = {});

// For the first line of a batch item (the counter in characters 26-28 of
// reference is "001"), prints the item's effective date to the system log:
// the batch is characters 1-6, the item characters 15-24 of reference.
void effdate_log_line(const char* reference, const char* effective_date);


// Fills lines with amount (digits, optional '-' and decimals; its decimal
// mark is changed in place) in words, in the cheque language of currency
// (read from cencur.m in directory, or the current company's when
// directory is empty; a missing currency or language gives "LOC"), flowed
// over the fields "line1".."line10" of print form `form`. Without the
// system key CHEQLANG "YES" every line is left empty.
void cheque_amount_words(lang_lines& lines, const char* currency, const char* directory, char* amount,
                         const char* form);
