// The stock and queue check that the stock engine runs after a movement:
// with the environment variable STTRANVAL naming a trace file, the
// quantities of a product's queue layers (stque.m) are added up and
// compared with the quantity in stock of its stock record; a difference is
// shown to the clerk and appended to the trace file as one block. The
// check never changes a table.
#pragma once

// Checks the product of stock_key (22 characters) after a movement of the
// type letter ('A' adjustment, 'C' customer return, 'G' goods received,
// 'I' and 'J' goods issued, 'P' production receipt, 'W' warehouse
// transfer; others are unknown transactions). Nothing is done without
// STTRANVAL, with "OFF", without a stock queue (STLIFOFIFO blank) or for
// a blank stock key. Tables that do not open show "open_failed", a stock
// record that is missing "stock_error", a trace file that cannot be
// written "audit_error"; a difference shows "found_discrepancy" (in a run
// without pop-ups, the stock settings' run mode 2 or more, these go to
// the run log). errcode and the application context are as they were.
void st_queue_validate(const char* stock_key, char movement);

// Sets the project coding of the stock check's caller to expense codes of
// the second level: type letter 'E' and level setting 2, through the
// project codes' own setters (project_type_letter, project_level_setting),
// which the caller passes because the project codes stand above stock.
using stintval_type_letter_fn = char (*)(int set, char letter);
using stintval_level_setting_fn = int (*)(int set, int level);
void stintval_project_setup(stintval_type_letter_fn type_letter, stintval_level_setting_fn level_setting);
