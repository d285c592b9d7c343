// Small pick lists of codes that several programs share: nominal posting
// codes in a given code structure, job-costing jobs and expense/revenue
// codes, and general addresses (shippers, clients). Each is one browse
// over a table handle the caller opened (general addresses are read
// through the catalogue). The short-code browse and the posting-code
// browse itself live with the nominal code checks
// (common/ledgers/nominal_validation/nominal_browses.h).
#pragma once

// The posting-code browse of the open nlmast.m handle with the five
// segment lengths given; the key that ended it (9 chosen). The filters are
// those of nl_code_browse.
int nl_code_browse_struct(int handle, void* row, const int* segments, int select_length, const char* type_filter,
                          const char* direct_filter, const char* status_filter, const char* prefix);
// Lets the clerk choose a complete posting code starting at code (16
// characters and a NUL), in the segments given. True with the chosen code
// in code when chosen with F9; code unchanged otherwise.
bool nl_post_code_browse(char* code, int nlmast_handle, const int* segments);

// Jobs of the open handle (rows of 358): by code, or by alpha once the
// clerk switched with F4 or typed "A/" and text; the order lasts for the
// run. True with the job code (11 bytes) in code when chosen with F9.
bool jc_job_browse(int handle, char* code);
// Expense and revenue codes of the open handle (rows of 56); with type 'E'
// or 'R' only codes of that type. True with the code (11 bytes) in code
// when chosen with F9.
bool jc_code_browse(int handle, char* code, char type);
// General addresses (ceaddr.m) from the code in row (429 bytes), titled
// with the text of title_key when given. True with the code (11 bytes) in
// code and the row in row when chosen with F9.
bool code_name_browse(char* code, void* row, const char* title_key);
// The job browse's order for the rest of the run: 1 by code, 2 by alpha.
int jc_job_browse_order();
