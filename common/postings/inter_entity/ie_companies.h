// The companies of an inter-entity group (iecodet.m, with their pseudo or
// phantom companies and working directories), their machines, the
// transaction sequence numbers, the status texts and the year of an
// adjusting journal. The tables lie in IEFILESDD and are read by file
// number in the slot the caller names.
#pragma once

struct ll_list;

constexpr int IE_FILE_AUDIT_HEADER = 416;   // ieauhdr.m
constexpr int IE_FILE_CM_TYPES = 417;       // iecmtyp.m
constexpr int IE_FILE_COLUMN_MAP = 418;     // iecmtab.m
constexpr int IE_FILE_MACHINES = 420;       // iemcdet.m
constexpr int IE_FILE_COMPANIES = 421;      // iecodet.m
constexpr int IE_FILE_PAIR_LINKS = 422;     // iectcs.m
constexpr int IE_FILE_TRIPLE_LINKS = 423;   // iectcc.m
constexpr int IE_FILE_TYPE_LINKS = 593;     // iectctsn.m
constexpr int IE_SEQ_WIDTH = 10;

// 1 when the company exists (read in slot) and is a pseudo company
// (pseudo_co_ind "Y" or "y"), else 0.
int ie_company_is_pseudo(int slot, const char* code);
// 1 when the company exists, else 0.
int ie_company_exists(int slot, const char* code);
// -1 and the company's pseudo company in pseudo (4 bytes) when the company
// exists; else 0 and pseudo unchanged.
int ie_company_pseudo_of(const char* code, char* pseudo, int slot);
// -1 when the company exists and is real; else the pop-up "invalid_comp"
// or "co_cant_be_pseudo" with the code, and 0.
int ie_company_valid_real(const char* code);
// 1 when no company keeps its books in the working directory wd, or only
// the company code does; else 0 and the company that does in other (4
// bytes).
int ie_wdco_free(int slot, const char* wd, const char* code, char* other);
// 1 and the first company (in code order) whose working directory is the
// current company's into code (4 bytes); 0 when none.
int ie_company_of_dir(char* code);
// 0 when the machine is missing from iemcdet.m, else 1.
int ie_machine_exists(int slot, const char* code);
// True when the first len characters of text, trailing blanks cut, are
// three characters without a blank.
int ie_code3_valid(const char* text, int len);
// 1 when the first character is Y or N in either case.
int ie_yes_no(const char* text);

// The company list: a keyed list of unique 3-character company codes
// (4-byte entries). Fill with "ALL": every company of the current working
// directory; with another code: that company alone. Fill answers the
// number of entries added.
int ie_company_list_init(ll_list* list);
int ie_company_list_fill(ll_list* list, const char* company);
void ie_company_list_free(ll_list* list);

// Reads the column mapping named mapping_name (iecmtab.m, slot 3, key 2):
// 1 and its transaction type in type (4 bytes), or 0 when missing.
int iecmtab_trans_type(const char* mapping_name, char* type);
// The next transaction sequence number of IESEQNUM into seqno (11 bytes),
// left-padded with zeros to ten characters: -1; 0 when the series cannot
// be taken or its value is longer than ten characters.
int ie_next_seq(char* seqno);
// The text of the status (message "ie_status_" and the status letter),
// cut to 30 characters; a buffer of this unit until the next call.
const char* ie_status_text(const char* status);
// The year of a journal of kind for the current year text: 'A' the year
// before, 'O' or blank the year itself, any other the year after, at least
// two digits. A buffer of this unit, also copied to out when given (3
// bytes at least).
const char* ie_year_adjust(const char* kind, const char* year, char* out);
