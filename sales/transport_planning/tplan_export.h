// The transport-plan batch program (application "op"/"dps_export"): its
// entry tplan_export_main is declared with the programs started by name
// (common/screens/startup/programs.h).
#pragma once

// -1 when the system key OPTPLLASTB holds a number of exactly 8 digits
// that is not negative, else 0.
int tplan_lastb_check();
