// What a supplier says about a product it supplies (posinf.m, with the
// sampling and inspection columns of posivax.m when DA0199 is installed),
// and the drawing revision list: after a print of purchase orders the
// supplier products whose drawing revision changed since the supplier last
// had one are listed, and their posinf.m rows take the new revision.
#pragma once

struct pohead_row;
struct posinf_row;

// Reads the posinf.m row of the header's supplier and the stock key (22
// characters: warehouse and product) into row, through a table opened by
// path in POFILESDD for this call only. -1 when the row was found, else 0
// (row cleared); errcode holds the status of the read.
int potech_supplier_info_read(const char* stock_key, const pohead_row& header, posinf_row& row);

// The work table of a print's revision list: made by po_revision_begin,
// noted into line by line, printed and dropped by po_revision_print.
struct po_revision_list {
    int handle = -1;       // the work table, -1 when none is open
    char path[512] = {};   // its path in WORKDD
    bool due = false;      // a row was noted
};

// Makes the work table in WORKDD when DA0199 is installed (nothing
// otherwise: the list then stays empty). 0 when ready or not needed; a
// negative status when the table could not be made (errcode the same).
int po_revision_begin(po_revision_list& list);

// Notes the supplier's product of a printed line: when its posinf.m row
// exists and its sirevision differs from the product's current drawing
// revision (stock.m's extension, blank without a stock row), a work row is
// written; a row already noted for the pair is kept as it is. 1 when a row
// was written, 0 when none was needed or it was there already, a negative
// status when the write failed. errcode is left as it was.
int po_revision_note(po_revision_list& list, const char* supplier, const char* stock_key);

// Prints the list when a row was noted (spool "draw_pick_list": title,
// a detail per pair, the total) and sets each pair's sirevision to the
// current revision, reading the row with lock; a row that cannot be read
// gets the pop-up "supp_update_failure" and keeps its revision. The work
// table is dropped in every case. Answers the number of pairs listed, or a
// negative status when the spool could not be opened.
int po_revision_print(po_revision_list& list);
