// The warehouse copy (vstr_stkwhcpy): sets up warehouses from an existing
// one. The stock records of the "from" warehouse, chosen by ranges of
// product code, alpha key and product groups, are copied into one
// warehouse ('I'), a range of warehouses ('R') or up to 99 warehouses
// marked in a browse ('B'), each copy with its quantities, history and
// (by STCOPYSTDC) costs cleared, and with the product's EC row, EAN codes,
// technical pages, foreign descriptions and site extension row. A record
// that exists in the target is overwritten only on the clerk's word and
// only while it holds nothing; each target warehouse is one transaction.
#pragma once
#include <string>
#include <vector>

#include "common/screens/context_stack/context_stack.h"

struct stock_row;
struct stock_x;

// The selection of a run (fixed-width texts as the screens fill them).
struct whcpy_selection {
    char copy_type = 'I';  // 'I' one warehouse, 'R' a range, 'B' marked ones
    char from_wh[3] = {};
    char to_wh[3] = {};        // 'I'
    char start_to_wh[3] = {};  // 'R'
    char end_to_wh[3] = {};
    char start_prod[21] = {};
    char end_prod[21] = {};
    char start_alpha[11] = {};
    char end_alpha[11] = {};
    char start_group[6][11] = {};  // product groups a to f (d to f with DA0512)
    char end_group[6][11] = {};
};

// A message of a warehouse's copy told after its transaction: the
// message, the target key and the status (0: none).
struct whcpy_told {
    const char* message = "";
    std::string key;
    int status = 0;
};

// The settings and tables of a run, and its run state.
struct whcpy_run {
    char directory[64] = {};    // STFILESDD
    bool copy_costs = false;    // STCOPYSTDC YES
    bool copy_alts = false;     // STCOPYALTS YES
    bool site_ext = false;      // VX18546: bsstockext.m
    bool copy_masters = false;  // VXCOPYMAST
    bool copy_obsolete = false; // VXCOPYOBS
    bool eans = false;          // DA0658 and STPRODEAN YES
    bool groups_def = false;    // DA0512: groups d, e and f
    bool branches = false;      // DA0744
    int source = -1;            // stock.m, the scan of the from warehouse
    int target = -1;            // stock.m, target reads with lock and writes
    int ec = -1;                // stocke.m
    int warehouses = -1;        // stkwh.m
    int pages = -1;             // sttech.m
    int site = -1;              // bsstockext.m
    gosub_stack stack;          // the program's subroutines
    // Run state.
    char target_wh[3] = {};     // the warehouse being copied into
    bool ask = true;        // an existing target is asked about
    bool overwrite = false; // an existing empty target is overwritten
    bool stop = false;      // F1 at the question: the run ends after this warehouse
    bool failed = false;    // a write or the commit failed: nothing of the warehouse is kept
    int count = 0;          // records written in the current warehouse
    int last_key = 0;       // the key that answered the last question
    std::vector<whcpy_told> told;  // told once the warehouse's transaction ends
};

// Reads the settings and opens the tables; false (errcode: the status)
// when a table cannot be opened.
bool st_whcpy_open(whcpy_run& run);
// Closes the tables of the run.
void st_whcpy_close(whcpy_run& run);

// Copies the selected records of the from warehouse into the target
// warehouse: the records to copy are chosen first (the clerk asked about
// each target that exists, F1 ending the choice), then copied in one
// transaction that asks nothing, the messages of its records told after
// it: the "tickover" form shows the progress and the count. A row of a
// copied record that cannot be written, or a commit that fails, undoes
// the whole warehouse (count 0, run.failed set).
// Returns the key that answered the last question of the warehouse (0
// when none was asked), so that F1 ends the run.
int st_whcpy_copy_warehouse(whcpy_run& run, const whcpy_selection& selection, const char* target_wh);

// True when the existing target record holds nothing that a copy would
// lose: no physical, allocated (both kinds), back, forward or on-order
// quantity, average sales, in inspection, current or expected cost (nor,
// without copied costs, standard cost), period figures of the first
// twelve periods, movement totals or month sales.
bool st_whcpy_target_empty(const stock_row& target, bool copy_costs);

// Applies the reset of a copy (the thirteenth period travels with it).
void st_whcpy_clear_copy(const whcpy_run& run, stock_row& copy, stock_x& x);
