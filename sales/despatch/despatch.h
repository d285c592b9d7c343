// Despatch confirmation: records what left the warehouse for a sales
// order (despatched quantities, stock issue and costing, back order or
// dropped remainder, status '7', ship note).
//
// Modes (the first parameter):
//   ""   the clerk chooses order after order; F1 on the order form ends
//        the program
//   "I"  the one order named by the second parameter, with screens
//   "N"  that order without screens: every allocated line in full
//   "P"  as "N", the back order made as a picking-list despatch makes it
//   "B"  bulk confirmation of a list of orders
//   "A"  a run over the ASCII despatch file named by the third parameter
#pragma once

// The direct call of the despatch runs (despatch by pick list, despatch
// groups): confirms order in mode ("N", "P" or "I") and returns to the
// caller with the application context as it was. Result: -1 when mode
// "I" confirmed the order; 0 when it was abandoned or refused (or its
// completion stopped after a failed move of a derived order's rest); in
// modes "N" and "P" 0, or 1 when that completion stopped; mode "A" (order then the file path) answers the
// run's result (0, -1, -2, -3, -4, -5). The empty mode and "B" end the
// process. Start-up failures end the process as the program does.
int opdent_run(const char* mode, const char* order, const char* path = "");
