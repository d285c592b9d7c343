// The stock transaction report: the pages of the stock audit trail in key
// order, one print section per transaction type, each transaction with its
// header, its lines (quantities, units, values split into material,
// labour, overhead and subcontract) and its total. Its subcontract form
// reads the subcontract copy of the pages and scstock.m. A run over
// everything records in the report-state key (STAUDREP, SCAUDREP) that all
// stock transactions have been reported; goods in and transfers set it
// back when they post.
#pragma once
#include "common/screens/startup/programs.h"

// The process-wide subcontract switch of the report and of the state key
// (set is 0 or 1; any other value only reads). Returns the switch.
int st_audrep_subcontract(int set);

// Sets the report-state key of the current mode to value when the key
// exists and differs (under its row lock, waiting while another user
// holds it). A missing key stays missing. 0 whatever happened.
int st_audrep_set(const char* value);
// st_audrep_set("YES") and st_audrep_set("NO").
int st_audrep_mark_reported();
int st_audrep_mark_due();
// True when the key "<module>AUDREP" is missing or holds anything but "NO".
bool st_audrep_is_reported(const char* module);

// Prints the free texts of line (0-9) of the page whose key is page_key
// (10 characters): field "text" of block "text" for each sttext.m row of
// the page and line.
void st_audit_print_texts(const char* page_key, int line);

// The report routine of both entries (the mode by st_audrep_subcontract);
// params[0] 'U' prints the cost uplift of transfers. Ends the program.
[[noreturn]] void st_transaction_report(program_params params);

// Where a run ends: the numbers of the run, for its callers and tests.
struct st_audrep_totals {
    int transactions = 0;
    double value = 0;
    int read_status = 0;  // the status that ended the walk (ENDFILE at the end)
};
// The selection and run of one report without the screen: the ranges (null
// or blank: open) and the uplift parameter; prints on the current spool.
// True when the whole trail was read.
bool st_audrep_run(const char* from_wh, const char* to_wh, const char* from_product, const char* to_product,
                   bool uplift, bool foreground, st_audrep_totals& totals);
