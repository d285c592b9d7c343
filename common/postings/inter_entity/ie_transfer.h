// The transfer interface of the inter-entity transactions: the transfer
// files ("IUF") of the inbound directory, the journal numbers of imported
// journals and the start of the interface's error report in the report
// runtime.
#pragma once

struct ll_list;

constexpr int IE_FILE_NAME_MAX = 17;  // longest transfer file name

// The inbound path of a transfer file: IEINDD, the sub-directory, "/" and
// the name, surrounding blanks stripped (a buffer of this unit). The
// sub-directory (blank for none) and the name must be plain names; any
// other gives "" so that nothing outside the inbound directory is opened.
const char* ie_in_path(const char* subdir, const char* name);
// Clears and creates list (18-byte unique entries, key 17) and adds the
// name of each file "*.IUF" of the inbound directory (sub-directory
// subdir) of at most 17 characters. The number of names; 0 and the pop-up
// "ie_ascii_format_err" for a sub-directory that is not a plain name.
int ie_ascii_file_list(ll_list* list, const char* subdir);
// Lets the clerk choose a transfer file of the inbound directory: a
// browse of the names starting at name, F9 copying the chosen one into
// name (18 bytes); "no_files_found" when there is none. The number of
// files.
int ie_ascii_file_pick(char* name, const char* subdir);
// -1 when name has a dot that is not its first character and the text
// after the first dot is "IUF" or "iuf"; else 0 with, when show is set,
// the pop-up "ie_ascii_suffix_err" (wrong suffix) or "ie_ascii_format_err"
// (no dot, a dot at the start, or a name that is not a plain file name).
int ie_ascii_name_valid(const char* name, int show);

// The next free journal number of an imported journal into number (11
// bytes, "%-10.10s"): from NLLASTJNIE formatted by NLFORMJNIE when
// use_ie_series is set, else (or when that fails) from the period's series
// NLLASTJNnn/NLFORMJNnn, else from NLLASTJRN; numbers that nljrn.m (slot
// slot_journals) or the register nljreg.m (slot slot_register) hold are
// passed over. The number is registered 'G' (generated set) or 'U'. -1
// when a number was taken, 0 when none.
int ie_journal_number(char* number, int period, int use_ie_series, int generated, int slot_journals,
                      int slot_register);

// Starts the error report of the interface in the report runtime qmx with
// the words report_type=, start_tran_range=, end_tran_range=,
// start_date_range=, end_date_range= and background= as arguments of
// their own (a blank start date is 31/12/1899, a blank end date
// 31/12/2199). Each value is checked first: dates dd/mm/yyyy, transaction
// numbers of at most ten letters or digits, background Y or N, the report
// type a plain word; a refused value starts nothing. 1 when the runtime
// was started, else 0.
int ie_error_report(const char* report_type, const char* start_tran, const char* end_tran,
                    const char* start_date, const char* end_date, const char* background);
