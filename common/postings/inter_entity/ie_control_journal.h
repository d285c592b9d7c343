// The control lines of an inter-entity journal. When a nominal journal
// with an inter-entity target company is authorised, every live line is
// balanced by generated lines to the inter-entity control accounts of its
// contra row (ledger 'I': the journal's account type and short name and
// the line's currency), one line per control account, currency, rate and
// sign. Generated lines carry their control type ('B', 'C' or 'D') in the
// journal's extension, so that each authorisation first removes them and
// then makes them afresh after the last live line.
#pragma once

struct nl_valid_context;

// The control lines of journal (10 characters), remade under the
// authorisation: unless batch is set or NLFORCEIEC is YES the clerk is
// asked first (F4 makes them, F9 leaves the journal as it is). year is the
// rate year (ie_year_adjust of the journal's kind), period the journal's
// period; batch set sends the messages to the run log. Removal and
// rebuild are one transaction: when a line fails, nothing of either is
// kept. 1 when made or declined, 0 when they could not be made.
int ie_control_confirm(const char* journal, nl_valid_context* context, const char* year, const char* period,
                       int batch);
// Turns the generated lines into deleted slots, drops the pages after the
// last live line, and sets the line count and the totals of page 000 from
// the live lines. 1, or 0 when the journal cannot be read or written.
int ie_control_remove(const char* journal, int decimals);
// Summarises the live lines of the journal per control account and appends
// the control lines after the last line. 1, or 0 at the first failing
// line (nothing appended) or when the journal would need a page past 999
// ("ie_too_many_pages").
int ie_control_build(const char* journal, nl_valid_context* context, const char* year, const char* period,
                     int decimals, int batch);
// The '?' among the first 16 characters of control take the characters at
// the same places of code.
void ie_code_fill_wild(char* control, const char* code);
