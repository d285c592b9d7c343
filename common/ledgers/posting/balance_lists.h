// Nominal balance lists: a posting run sums the balance movements of each
// nominal code ('N') and account code in a keyed list and applies the list
// once at the end to nlmast.m and nlacc.m, by one set-wise update per code
// on the SQL back end or by a locked read and rewrite.
#pragma once
#include <cstddef>

struct ll_list;

constexpr int NL_PERIODS = 18;

#pragma pack(push, 1)
struct nl_balance_entry {
    char type;       // 'N' nominal code (nlmast.m), any other an account code (nlacc.m)
    char code[19];   // type and code form the list key
    double opening_year_bal;
    double current_balance;
    double prev_year_adj;
    double open_year_bal_rep;
    double current_bal_rep;
    double futr_year_rep[NL_PERIODS];     // nominal codes
    double futr_year_moveme[NL_PERIODS];  // nominal codes
    double period_actual[NL_PERIODS];
    double period_actual_re[NL_PERIODS];
    double open_per_bal;      // nominal codes
    double open_per_bal_rep;  // nominal codes
    double prev_adj_rep;
    double acc_futr_year_moveme[NL_PERIODS];  // account codes
    double acc_futr_year_rep[NL_PERIODS];     // account codes
};
#pragma pack(pop)
static_assert(sizeof(nl_balance_entry) == 948, "nominal balance list record");
static_assert(offsetof(nl_balance_entry, opening_year_bal) == 20);

constexpr int NL_BALANCE_KEY = 19;  // type and the 18-character code

// The open balance tables a list is applied to.
struct nl_apply_handles {
    int nlmast;  // nlmast.m
    int nlacc;   // nlacc.m
};

// Creates an empty balance list (unique key of type and code).
void nl_balance_list_create(ll_list* list);

// Looks the entry of type and code up: 1 when it is new (out cleared),
// 0 when found (out filled); out's type and code are set in both cases.
// The caller adds its amounts and writes (new) or rewrites (found) out.
int list_find_or_new(char type, const char* code, nl_balance_entry* out, ll_list* list);

// Adds the list's entries, in key order, to the balance rows of their
// codes (the first 16 characters of the code): the single balances and,
// for each period whose flag is non-zero, the four period columns. On the
// SQL back end (HandleSqlUpdateOk of nlmast.m) one update per code and
// flagged period with bound values; otherwise the row is read with lock,
// added to and rewritten. The number of entries whose row could not be
// found or updated (0 when every entry was applied); errcode: the last
// failing status.
int nl_list_apply(ll_list* list, const int period_flags[NL_PERIODS], const nl_apply_handles& handles);

// A supplier's amount to add to his row (keyed list of the caller, key the
// supplier code).
#pragma pack(push, 1)
struct supp_amount_entry {
    char supplier[12];
    double amount;
    char text[10];
    char our_reference[12];
    char invoice_number[14];
};
#pragma pack(pop)
static_assert(sizeof(supp_amount_entry) == 56);

// Creates an empty supplier amount list.
void supp_amount_list_create(ll_list* list);

// Adds amount to the supplier's entry, or makes the entry with the amount
// and the three texts.
void supp_amount_add(const char* code, double amount, const char* text, const char* our_ref,
                     const char* invoice_no, ll_list* list);

// Adds each entry's amount to the two amounts of its supplier row (919
// bytes, offsets 418 and 426) and puts the entry's text at 356, row by row
// under the row lock. A supplier that could not be updated is printed in
// the section "supplier_error" of the current print and counted. The count
// (0 when every supplier was updated).
int supp_amount_apply(ll_list* list, int supplier_handle);

// The prepared transaction rows of a posting run (the engine's work table,
// 545 bytes, read in the order of its key 2): the nltran.m row at offset
// 72 and its extension struct at 475.
constexpr int NL_WORK_ROW = 545;

// Writes the work table's rows, in key 2 order, to nltran.m (handle opened
// by path), each with its extension columns. Row i takes the next group
// number after grp when kinds[i] is 0, else the next sequence number after
// seq (10 characters each, advanced as sequence keys are; both are left at
// the last number given), in its sequence column. kinds holds count bytes;
// rows beyond it are sequence rows. With project DA0583, each written
// transaction whose type begins with 'N' has the text row of its journal
// line (work row fields at 535 and 539) linked to its number, and the
// first such of the call also its journal's text row (cegtext_nl001_set). The number of rows whose write failed
// (0 when all were written); errcode: the last failing status.
int nl_trans_write_list(int nltran_handle, int work_handle, const char* kinds, int count, char* seq, char* grp);
