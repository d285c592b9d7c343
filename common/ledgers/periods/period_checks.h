// The checks of periods typed on a screen: a period range on a selection
// form, and the dates dialog of a batch run with the check of its new
// period against the ledger.
#pragma once

#include "records/periods/ledger_periods.h"

// Checks a period range typed as from period and year, to period and year
// (each two characters; the periods and years are rewritten as two
// digits). The YYYYPP texts go to from_out and to_out (7 bytes each). 0
// when valid; otherwise after a pop-up: 1 from pair incomplete, negative
// from year or from after to; 2 bad from period; 3 to pair incomplete or
// negative to year; 4 bad to period.
int period_range_check(char* from_period, char* from_year, char* from_out, char* to_period, char* to_year,
                       char* to_out);

// The "dates" form of the current application: lets the user move a
// batch's period, year and effective date. -1 when accepted with F9 (the
// record filled), else 0.
int dates_dialog(batch_dates* record, const char* old_period, const char* old_year, const char* period_start,
                 const char* period_end, const char* ledger);
// -1 when the record's effective period may be posted after the old
// period of the ledger, else 0 (after the pop-up that says why).
int batch_period_check(const batch_dates* record, const char* ledger, const char* old_year, const char* old_period);
