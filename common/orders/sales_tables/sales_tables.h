// Creation of the sales order tables: all thirteen with a console listing,
// or one named table, possibly under a path of the caller's choosing
// (despatch confirmation and the invoice run make a missing opcos.m so).
#pragma once

// Creates the table named table (a file name of the sales order tables;
// null or empty: all of them). path is where a single table is made (null
// or empty: its file name in the directory of OPFILESDD), ignored for all
// tables, which are made in that directory. replace -1 drops and
// makes a table that exists; 0 leaves it alone. print non-zero lists each
// table on standard output. A table that another process holds is never
// replaced: the run stops there, or with force (all tables) goes on with
// the next one. An existing table is found without being made; one that
// cannot be opened for another reason is never replaced either. Result -1
// on success (also for a name that is none of the tables: then nothing is
// done), 0 on failure: errcode -3 after a failed creation, else the status
// of the open that stopped it (FLOCKED for a table in use).
int op_files_create(const char* table, const char* path, int replace, int print, int force);
