// The nominal accounts of stock movement lines: the nominal reference rows
// a stock record names (stnlref.m, and scnlref.m for subcontract work),
// the fallback to the account system keys, the internal account letter of
// each movement type, and the filling of wildcard positions ('?') of an
// account from the movement's analysis codes, warehouse, department and
// work-in-progress sources. Nothing here writes a row.
//
// An account buffer holds at least ACCOUNT_BUFFER bytes: 16 characters of
// account and its NUL, as a slot of the reference rows has them.
#pragma once

struct stnlref_row;
struct scnlref_row;

constexpr int ACCOUNT_BUFFER = 18;
// Size of the extension struct of stnlref.m (45 accounts of 18 bytes).
constexpr int STNLREF_EXT_SIZE = 810;

// Slots of a stnlref.m row, in the order the row holds them.
enum stnlref_slot_number {
    STNL_SLOT_STOCK = 0,       // STNLBSACC, the stock side of every movement
    STNL_SLOT_ISSUE = 1,       // STNLSTIACC
    STNL_SLOT_GRN = 2,         // STNLGRNACC, 'G' outside module "po"
    STNL_SLOT_TRANSFER = 3,    // STNLTRNACC
    STNL_SLOT_PRODUCTION = 4,  // STNLPRACC
    STNL_SLOT_WRITE_OFF = 5,   // STNLOFFACC
    STNL_SLOT_BAD_GOODS = 6,   // STNLBADACC
    STNL_SLOT_DESPATCH = 7,    // STNLDSPACC
    STNL_SLOT_FINISHED = 8,    // STNLFINACC
    STNL_SLOT_CUST_RETURN = 9, // STNLCRTACC, 'R' outside module "op"
    STNL_SLOT_WO_ISSUE = 10,   // STNLWOIACC
    STNL_SLOT_DEKIT = 11,      // STNLDEKACC or STNLREWACC
    STNL_SLOT_SALES_ISSUE = 12,  // STNLOPIACC
    STNL_SLOT_SALES_RETURN = 13, // STNLOPRACC
    STNL_SLOT_PO_RECEIPT = 14,   // STNLPORACC, 'G' in module "po"
    STNL_SLOT_ADJUST = 15,       // STNLADJACC
    STNL_SLOT_COUNT = 16
};

// Wildcard types of nl_account_from_key and nl_account_wildcards_apply.
enum nl_wildcard_type {
    NL_WILDCARD_PLAIN = 0,
    NL_WILDCARD_ISSUE = 1,      // the department may be cut by the cost-centre structure
    NL_WILDCARD_WIP = 2,        // work-in-progress sources 1 to 4
    NL_WILDCARD_DEPT_CC = 99    // the department into the cost-centre segment
};

// The internal account letter of a movement of type in module (two
// letters, "po", "op", "st", ...) with direction (1 issue, 0 receipt, other
// values as the caller gives them), or 0 when such a movement is not
// posted. The installed projects and PR_INSTAL decide some letters.
// errcode is as before the call.
char movement_account_letter(char type, const char* module, int direction);

// Resolves the account buffer in place: a non-blank account is the mask;
// a blank one takes the value of the system key key_name; when that is
// blank too the buffer gets the key name padded to 10, a blank and the
// text of message "blank", so that the posting run can name the missing
// key. A mask gets the wildcard context filled in (wildcard_type as
// nl_account_wildcards_apply). The buffer then holds "%-16.16s" of the
// result. Returns account. errcode is as before the call.
char* nl_account_from_key(char* account, const char* key_name, int wildcard_type);

// Fills the '?' positions of an account mask (at least ACCOUNT_BUFFER
// bytes) in place from the wildcard context: the department, analysis
// codes A to C and the warehouse into the segments that the system keys
// STNLWCDEP, STNLWCANA, STNLWCANB, STNLWCANC and STNLWCWH name; the
// cost-centre cut of the department for wildcard type 1 and 99; the
// work-in-progress sources for type 2. Never grows the account.
// errcode is as before the call.
void nl_account_wildcards_apply(char* account, int wildcard_type);

// Fills the '?' positions of segment (1 = first, segments separated by
// '-') of account with the characters of code in turn; stops at the end of
// the account, of the code or of the segment (with project DA0432 the
// segment end is no stop). Other characters stay.
void nl_wildcard_fill(int segment, char* account, const char* code);
// As nl_wildcard_fill, but '!' positions are filled too, a '-' of the code
// is skipped without using up a position, and segment ends are no stop.
void nl_wildcard_fill_dept(int segment, char* account, const char* code);

// Work-in-progress source number (0 to 4): with a text, sets the source
// to it (at most 20 characters); returns the source's text. Another
// number shows the pop-up "stype" with the number and the text
// "WiPSource: argument invalid" and returns null.
const char* WiPSource(int source, const char* text);

// Sets the wildcard context from a stock.m row (its analysis codes A, B
// and C and its warehouse) and a department code (null: none). The
// pointers are not kept: the context holds copies.
void movement_wildcard_context_set(const void* stock_record, const char* department);
// Remembers the module of the movement under way in the wildcard context.
void movement_wildcard_module_set(const char* module);
// Clears the whole wildcard context (not the work-in-progress sources).
void movement_wildcard_context_clear();
// The account and wildcard system keys are read once per run; this makes
// the next account resolution read them again (after a key was changed).
void movement_accounts_keys_reset();
// The run's cost-centre posting switch (off unless a program turns it
// on); returns the previous value.
int movement_cc_posting_set(int on);

// Reads the stnlref.m row of the nominal reference code (3 characters)
// with the extension columns of stnlrfx.m and stnlrefi.m into row and ext
// (STNLREF_EXT_SIZE bytes; may be null). A missing row (or a blank code)
// gives a blank row and extension and 0; 1 when found. errcode: the read's
// status.
int stnlref_read(const char* code, stnlref_row* row, void* ext);
// The account of slot n (STNL_SLOT_*) of a row into account
// (ACCOUNT_BUFFER bytes); a slot out of range gives a blank. Returns
// account.
char* stnlref_slot(const stnlref_row& row, int slot, char* account);
// The account of extension slot n (0 to 44, in the order of the extension
// struct: wo_fin_mat ... op_int_rets_acc) into account; out of range gives
// a blank. Returns account.
char* stnlref_ext_slot(const void* ext, int slot, char* account);
// The slot of a stnlref.m row that holds the account of the account key
// (as st_nl_account_key names it: "STNLGRNACC" slot 2, "STNLPORACC" slot
// 14, ...), or -1 for a key without a slot (the variance keys, a blank).
int stnlref_slot_of_key(const char* key_name);
// Reads the scnlref.m row of the code; missing gives a blank row and 0, 1
// when found. errcode: the read's status.
int scnlref_read(const char* code, scnlref_row* row);
