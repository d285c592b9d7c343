// Intercompany posting lines. In a multi-company nominal ledger (NLMULTI
// "YES") the first segment of the cost-centre structure (NLCCSTR) of a code
// names its company, and each company of a batch must balance by itself.
// Before a batch is validated, its posting file is copied with, after each
// posting of another company than the batch's own, a pair of balancing
// lines on the intercompany accounts that nlintco.m defines for the two
// companies. Short codes are expanded on the way so that each target's
// company is seen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "tables/common_journals.h"  // nlintco_row

struct ll_list;
struct nl_posting_reader;
struct nl_valid_context;

constexpr int INTCO_LINE = 270;          // a posting line and its NUL
constexpr int INTCO_CACHE_ADDS = 100;    // pair entries cached per expansion

// An entry of the pair cache: the pair row for (own company, other company)
// as it applies in that direction (an empty row when none), and the result
// of the lookup (-1 found, 0 missing). Key: the first 32 bytes.
#pragma pack(push, 1)
struct intco_pair_entry {
    nlintco_row row;
    int32_t result;
};
#pragma pack(pop)
static_assert(sizeof(intco_pair_entry) == 202);

// An entry of the line list: a detail line, its " EMU" line and its "0838"
// line (blank when none), and the posting's ordinal number in the file.
#pragma pack(push, 1)
struct intco_line_entry {
    char detail[INTCO_LINE];
    char emu[INTCO_LINE];
    char x0838[INTCO_LINE];
    int32_t ordinal;
};
#pragma pack(pop)
static_assert(sizeof(intco_line_entry) == 814);

// Creates an empty pair cache (unique on its 32-byte key) and an empty line
// list (order of writing) in list. -1, or 0 when the list could not be made.
int intco_cache_create(ll_list* list);
int intco_lines_create(ll_list* list);

// Expands the short codes of lines (ll_list of intco_line_entry), then for
// each line in order looks up the pair of (own_company, the line's
// company), through cache (ll_list of intco_pair_entry). With write set
// each line with its extension lines, and after a line of another company
// its "from" and "to" lines, go to out. The handles of nlintco.m, nlmast.m
// and nlcode.m: each that is -1 is opened in NLFILESDD for the call. 0 when
// every line of another company has a pair, else the ordinal of the first
// line without one (nothing after it is looked at or written); -1 when a
// table cannot be opened or a line cannot be written.
int intco_post_lines(ll_list* lines, ll_list* cache, int write, FILE* out, const char* own_company,
                     int intco_handle, int mast_handle, int code_handle);

// The company of a posting line into out (17 bytes): the first l characters
// of its code, l the first segment of NLCCSTR; a short code gives the
// company of its first target. unused is not looked at.
void intco_line_company(char* out, const char* line, const void* unused);

// Copies the posting file read by in to out with the intercompany lines:
// the HEADER line when it had one, then every posting with its pairs.
// own_company (17 bytes) receives the batch's own company. -1 when done;
// 0 when it failed, message the message key and its arguments (first
// element the key): "emu_line_missing", "0838_line_missing",
// "interco_err_cos" (own company, other company) or "interco_post_err".
int intco_expand_file(nl_posting_reader* in, FILE* out, std::string* message, int intco_handle, int mast_handle,
                      int code_handle, char* own_company);

// The path of a new expanded copy: "%sepst%d.t" in the directory of WORKDD,
// the number unique to the run, so that two users' runs never share one.
// "" when WORKDD gives no directory.
std::string intco_expanded_path();

// The message arguments left by the last failed intco_expand_file (the two
// companies of "interco_err_cos"), "" when none.
const std::string& intco_message_arg(int n);

// The intercompany pair of a rounding account: -1 when no pair is needed
// (NLMULTI not "YES", or the account begins with own_company) or the pair
// was found and copied into pair; 0 when it is missing. context is the
// caller's validation context (its nominal directory opens nlintco.m when
// intco_handle is -1).
int intco_rounding_pair(const nl_valid_context* context, intco_pair_entry* pair, const char* rounding_acc,
                        int intco_handle, const char* own_company, const char* nlmulti);

// The rounding account of a posting line's company: the nlcost.m row (read
// on cost_handle) of the line's code up to its first hyphen gives it when
// not blank, else default_acc. The text lives in a static buffer (17
// bytes) overwritten by the next call; errcode is kept.
const char* intco_company_rounding_acc(const char* line, int cost_handle, const char* default_acc);
