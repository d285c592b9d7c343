// The period a resource posting goes into.
#pragma once

// The period (YYPP) to post a line of period in: PRPERIOD for a blank
// period or one that starts before PRPERIOD in the FINPERCAL calendar, the
// period itself otherwise, blank when either start is not in the calendar.
// The last answer is kept for the next question of the same period. The
// text is the process's, overwritten by the next call.
const char* rl_posting_period(const char* period);
