// What the files of the stock posting share: the movement under way and
// the line writer.
#pragma once
#include "common/stock/stock_posting/stock_posting.h"

struct stnlmov_row;
struct povhst_row;
struct stock_row;

// The table that receives the lines of this site.
enum posting_target { POST_TO_STNLMOV, POST_TO_STGLTR, POST_TO_STPRTR };

// The movement being posted, kept while stock_movement_post runs so that
// the landed-cost and variance lines take its letter and block.
struct posting_movement {
    char type = 0;
    char letter = 0;
    char module[3] = {};
    movement_block* block = nullptr;
};
posting_movement& posting_current();

// The target of this site: stprtr.m under the project-BOM posting switch,
// stgltr.m under projects DA0403 or DA0501, else stnlmov.m.
posting_target posting_target_of_site();

// Opens the site's posting table in slot 2 (with its extension tables),
// waiting while the stock posting run holds it: a clerk is told and the
// open tried again; a run without a user gives up after about a minute and
// ends through the fatal end. Any other failure of stgltr.m or stprtr.m
// ends the program after the table-not-available message.
void posting_table_open();

// The line writer: writes rec as this site's line (stock-to-project
// transaction, stgltr.m row or stnlmov.m row) for the current movement.
// A failed write ends the program through the fatal end.
void posting_line_write(stnlmov_row& rec);

// Ends the program through the fatal end after a failed write to file.
[[noreturn]] void posting_write_failed(int file, int status);

// Sets the history row's stock cost in purchase units from the stock
// record's unit cost and the order line's unit conversion.
void movement_receipt_cost_set(povhst_row& history, const stock_row& stock, const movement_block& block);
// Rewrites and unlocks the history row found by povhst_receipt_find; a
// failed rewrite ends the program through the fatal end.
void movement_history_rewrite(povhst_row& history);
