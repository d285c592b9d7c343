// The invoice run program: the clerk chooses a batch, the despatch and
// invoice dates and the ranges of the orders; the program holds the
// invoicing lock exclusively from before the form until the end, writes
// the selection to a work file, optionally counts the distinct line codes
// first, and hands the run to the print-and-post engine.
#pragma once
#include <cstdint>

struct invoice_selection;
struct ophead_row;

// The program: opinv_run(parameter), then finish with 0, or 1 when the run
// could not start. The parameter is the first program parameter:
// "NO_VPN", or the run option of the engine.
[[noreturn]] void opinv_main(const char* parameter);
// The run; 0 at its end (also when the clerk left with F1 or the prescan
// was declined); 1 when it could not start (a table missing, the selection
// work file, the invoicing lock refused), after its pop-up.
int opinv_run(const char* parameter);

// The next free batch number after SLLASTINV, whose batch "SI" + four
// digits has no row in slinv.m (handle); after 9999 comes 1. The four
// digits go into batch (5 bytes) and SLLASTINV. 0, or -1 after the pop-up
// "system_key_locked" / "system_key_invalid" (with "SLLASTINV"), or
// "numbers_exhausted" when every number is taken (nothing written).
int opinv_next_batch(int slinv_handle, char* batch);
// The two halves of opinv_next_batch. The run shows the free number first
// and takes it only once it has invoiced under it, so that a run left or
// finding nothing uses up no number. opinv_free_batch: the next free number
// after SLLASTINV into batch (5 bytes), nothing written; 0, or -1 after
// "system_key_locked" / "system_key_invalid" / "numbers_exhausted".
// opinv_take_batch: the four digits of batch stored as SLLASTINV, read
// with lock and rewritten; 0, or -1 after "system_key_locked" /
// "system_key_invalid".
int opinv_free_batch(int slinv_handle, char* batch);
int opinv_take_batch(const char* batch);

// A batch typed into the run's field (batch, 5 bytes) made into its four
// characters: a leading "SI" is taken off and digits alone are filled
// with leading zeros ("15" gives 0015). With several companies in the
// ledger the first of the four may be the company's letter. true when it
// is a batch number, false (batch unchanged) when it is not: "C002" is
// refused where there is one company, not taken as batch SIC002.
bool opinv_typed_batch(char* batch, bool multi_company);

// -1 when batch (six characters, "SI" and four) already has rows in slinv.m.
int opinv_batch_used(int slinv_handle, const char* batch);

// The sort keys of the analysis sequence from the places (0 blank, 1 to 3)
// given to the three transaction codes: keys[k] the code (0 to 2) in place
// k + 1, or -1. -1 for a place above 3, given twice or after a gap.
int opinv_sort_keys(const int places[3], int32_t keys[3]);
// The analysis-sequence screen: -1 when accepted with F9 (sort keys
// stored in the selection), 0 when left with F1.
int opinv_analysis_sequence(invoice_selection& selection);

// 1 for 'B', 'N' or 'Y'; otherwise the pop-up "invalid_back_s" and 0.
int opinv_back_to_back_valid(char flag);

// Counts the distinct line codes of the selected orders: -1 when they are
// at most 9999 and the clerk confirms with F9, else 0 ("too_many_dist"
// when too many).
int opinv_prescan(const invoice_selection& selection, const char* despatch_date, const char* batch);
// Adds the codes of the order's lines to the prescan work table (handle);
// the number of codes new to it.
int opinv_prescan_order(const ophead_row& header, int prescan_table);
// Fixed-asset integration: the number of template links (opdettp.m) of the
// order line with the key (14 characters), that is of its own rows within
// the order. Registered by the fixed-asset tables once they exist; while
// none is registered the integration is not in use for the prescan and
// every line's codes go in once.
using opinv_line_templates_fn = int (*)(const char* line_key);
void opinv_set_line_templates(opinv_line_templates_fn count);

// Gives the engine its document steps and the later services it calls:
// every program that invoices through it calls this first, so that an
// invoice comes out the same whichever program asked for it.
void opinv_engine_ready();

// The engine entry the program calls: opinv_print_post unless a test put
// another in its place.
using opinv_engine_fn = int (*)(const char* batch, const char* document_date, const char* mode, const char* selection,
                                double credit_note_rate, int ophead_handle, const char* run_option,
                                const char* vat_protocol_option);
void opinv_set_engine(opinv_engine_fn engine);
// Forwards its eight arguments unchanged to the engine and answers its
// result; direct invoice entry invoices one order through it as well.
int opinv_call_engine(const char* batch, const char* document_date, const char* mode, const char* selection,
                      double credit_note_rate, int ophead_handle, const char* run_option,
                      const char* vat_protocol_option);
