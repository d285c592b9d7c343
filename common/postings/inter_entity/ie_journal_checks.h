// The inter-entity details of a nominal journal and their checks: the
// target, source, control and phantom companies, the transaction short
// names, the company link that supplies the mappings, and the posting
// window of inter-entity journals.
#pragma once

struct nljrn_record;
struct nljrn_x;

// Checks the inter-entity details of the journal page and its extension
// in order, filling the source company (of the current directory) and,
// from the company link, the mappings and the account type. The first
// failing check is shown as a pop-up, or in batch written to the run log;
// its field is then ie_check_field(). 1 when every check passed.
int ie_details_check(nljrn_record* page, nljrn_x* x, int batch);
// The form field of the last failing check ("" when none failed).
const char* ie_check_field();

// The last day (day number) of the journal's period for its kind (blank
// or 'O' the current year NLYEAR, 'A' the year before with period 19, any
// other the year after; 'O' period 00, else the journal's period or
// NLPERIOD), or 0 when the current period ends before it.
long ie_period_end_day(const char* kind, const char* period);
// -1 when a journal of status for the companies and short name may still
// be posted for a period ending on day: the window in days of the
// type's settings (target side for status 'T', source side otherwise;
// else NLTWINDOW or NLSWINDOW; none: always), at most 25 either way, and
// the cut-off time of the limit day. 0 outside it.
int ie_period_window_ok(const char* source, const char* target, const char* short_name, const char* status,
                        long day);
// The settings' flags of the journal's short name: 'n' on a status 'T'
// journal, and 'y' on any journal.
int ie_tsn_flag_n(const nljrn_x* x);
int ie_tsn_flag_y(const nljrn_x* x);
