// What units keep of the company open, forgotten when a company is opened.
#pragma once

// Registers forget under kind (one per kind of cache: a second
// registration of a kind replaces the first). Each forget runs whenever a
// company is opened (db_company_open, and so db_init), before anything is
// read of it: what a unit kept of the company open before (system keys read
// once, say) is read anew from the company just opened, as at the start of
// a program.
void db_on_company_open(const char* kind, void (*forget)());
