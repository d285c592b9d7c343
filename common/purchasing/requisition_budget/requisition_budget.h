// The budget check of a requisition before it passes its commitment point:
// what its coding rows would commit is compared with what is left on the
// budgets of their nominal accounts (nlforc.m less the postings of
// nlmast.m and what is already committed) and, with project budgets, of
// their projects. Exceeded budgets are shown page by page; the clerk
// abandons or commits; POBUDGEXCD "PREVENT" sends the requisition to the
// requisitioner's budget holder instead. Every check that finds an
// exceeded nominal budget prints a log.
//
// The tables are opened for the call and read without locks; the changes
// of the header (budget holder, status, budget flag) are the caller's to
// write.
#pragma once

#include <vector>

struct poreq_row;
struct poreq_x;

// 1 pass, 0 fail. Passes at once while purchase budgets are not in use
// (using_da0246_po_budget). user: the acting user (blank: a clerk who may
// not commit over budget).
int po_budget_check(const char* user, poreq_row& header, poreq_x& ext);

// One nominal account met on the requisition's coding rows.
struct po_budget_entry {
    char code[17] = {};
    double amount = 0;      // to commit
    double actual = 0;      // posted this year
    double committed = 0;   // current terms
    double gross = 0;       // gross terms
    double budget = 0;
    double available = 0;
    double available_gross = 0;
};

// One project and expense code met on the requisition's coding rows.
struct po_project_entry {
    char project[21] = {};
    char expense[21] = {};
    double amount = 0;
    double budget = 0;
    double spent = 0;
    double committed = 0;
    double gross = 0;
    double available = 0;
    double available_gross = 0;
};

// The screen, decision and log of the nominal entries: 1 pass, 0 fail.
int po_budget_nominal_check(const char* user, const char* requisition, poreq_row& header);
// The screen and decision of the project entries: 1 pass, 0 fail.
int po_budget_project_check(const char* user, const char* requisition, poreq_row& header);
// 1 when the user is his own budget holder; otherwise the requisition is
// referred to the holder (budget_id, status '2', budget_flag 'F'), with
// the pop-up "id_diff", and 0.
int po_budget_refer(const char* user, poreq_row& header, const char* requisition, const char* form);

// The entries of the last check, for the log and the tests.
const std::vector<po_budget_entry>& po_budget_entries();
const std::vector<po_project_entry>& po_budget_project_entries();
