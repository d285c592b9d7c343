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
