// Cheque numbers of the cash book: their printed form (with a check digit
// for kind 'P'), the duplicate-cheque rule of the system key CBDUPCHEQ
// ("YES", "WARN" or "NO"), the search for the next cheque number not yet
// used on a bank, the check of a typed number and the check in advance
// that every document of a cash-book batch can take a cheque.
#pragma once

// The printed cheque number: the number (cut to an integer) in CECHEQNUM
// digits (6 when the key is not 1 to 10), zero-padded, and for kind 'P'
// a check digit after it, weighted 7, 3, 1, 7, 3, 1 over the number printed
// in six digits (its first six when it has more). One buffer, valid until
// the next call.
const char* cb_cheque_number_text(double number, char kind);

// The duplicate-cheque rule for a cheque number already on the bank: 2
// duplicates allowed (CBDUPCHEQ "YES"), 1 the clerk takes the cheque (F9 on
// the "WARN" question), 5 refused (F1 there, "NO", or a CBDUPCHEQ of any
// other value after "invalid_cbdupcheq"), 0 no answer (another key).
int cb_dup_cheque_rule(const char* cheque);

// -1 when the cheque may be used on the bank (not written yet, or the rule
// lets it pass), 0 when refused.
int cb_cheque_dup_ok(const char* cheque, const char* bank);

// From *number, the first cheque number of kind that is free on the bank or
// accepted by the rule: -1 with it in *number, 0 when refused. accept_all
// and skip_all are the run's flags: an accepted "YES" duplicate sets
// accept_all, and every later duplicate of the run is taken without a
// question; with skip_all a used number is passed over. The search stops
// after one cycle of the numbers the cheque width can print, with the
// pop-up "numbers_exhausted".
int cb_cheque_next_free(long* number, const char* bank, char kind, int* accept_all, int* skip_all);

// A typed cheque number: -1 and the number in *number, or 0 after the
// pop-up "invalid_cheque_no" (empty, not a number, or negative).
int cb_cheque_number_valid(const char* text, long* number);

// Can the documents of the cash-book batch (the first 8 characters of
// batch_key) take the cheques from first_number on the bank? One cheque per
// document (its line 1), numbered one after the other. -1 yes (at once when
// CBDUPCHEQ is "YES"), 0 when one is refused.
int cb_batch_cheques_check(const char* batch_key, const char* bank, long first_number, char kind);
