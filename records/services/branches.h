// Branch restrictions per user: warehouses belong to branches, and a user
// may be allowed some branches only (or all of them, by a row whose branch
// is the highest character twice). The stock and order programs ask here
// whether the current user (ch_getuser) may use a warehouse, a line, a
// stock record's supplying warehouses or a whole document; browses show
// the branch of a warehouse in a column.
//
// Missing rows are answers, not errors: a warehouse without a branch row
// has no branch and is refused to a user without all branches; a missing
// stock record has no restriction. errcode is left as the last table read
// left it unless said otherwise.
#pragma once
#include <cstddef>

constexpr int FILE_STKUBR = 968;  // branches of a user
constexpr int FILE_STKWBR = 969;  // branch of a warehouse

// The process-wide restriction switch that browses test: 0 or 1 sets it,
// any other value only asks. Returns the switch.
int branch_restrict_flag(int value);

// Switches the browse restriction on while it lives when on is set (the
// caller's answer to whether branches are in use), and off again at its
// end, whichever way the caller leaves.
class branch_restriction_scope {
public:
    explicit branch_restriction_scope(bool on) : on_(on) {
        if (on_) branch_restrict_flag(1);
    }
    ~branch_restriction_scope() {
        if (on_) branch_restrict_flag(0);
    }
    branch_restriction_scope(const branch_restriction_scope&) = delete;
    branch_restriction_scope& operator=(const branch_restriction_scope&) = delete;

private:
    bool on_;
};

// The branch of a warehouse (2 characters), or two blanks when it has no
// branch row. One static text, overwritten by the next call.
const char* branch_of_wh(const char* warehouse);

// 1 when the current user has the branch or all branches, else 0.
int branch_user_has(const char* branch);

// 1 when the user has all branches, or the warehouse has a branch that the
// user has; 0 otherwise (a warehouse without a branch is refused).
int branch_wh_allowed(const char* warehouse);
// branch_wh_allowed, one entry per calling program family.
int branch_wh_ok(const char* warehouse);
int branch_whcopy_ok(const char* warehouse);
int branch_serial_ok(const char* warehouse);

// A transfer line: 1 when the warehouse at offset 68 is allowed and the one
// at offset 72 is blank or allowed.
int branch_line_allowed(const char* line);
// A stock card: branch_wh_allowed of the warehouse at offset 138.
int branch_card_ok(const char* card);

// -1 when every line of the order (sales "OP" or purchase "PO"), other
// than lines of type "C" or "S", has an allowed warehouse (also for an
// order without lines or another document letter); 0 as soon as one line is
// refused. errcode is as it was on entry.
int branch_doc_allowed(const char* order, const char* doc);

// -1 when the stock record of key (warehouse 2 + product 20) is missing or
// its supplying warehouse and all nine alternatives are blank or allowed;
// else 0, after the pop-up "restricted_sup" or "restricted_alt" with the
// refused warehouse's branch when show is set.
int branch_stock_supply_ok(const char* stock_key, int show);

// 0 when the user has no branch row, 2 when the user's first row is the
// all-branches row, else 1.
int branch_user_mode(const char* user);

// 1 when the current user has at least one branch row; otherwise the
// pop-up "no_branches" with the user name, fnkey and gotkey set to 1 so
// that the calling screen ends, and 0.
int branch_check_user();

// Browse column routines: the branch of a warehouse into out (size bytes);
// each returns -1. The record is a transfer line (from: offset 68, to: 72),
// a stock card (offset 138) or the warehouse code itself.
int branch_col_from(char* out, size_t size, const char* row);
int branch_col_to(char* out, size_t size, const char* row);
int branch_col_card(char* out, size_t size, const char* row);
int branch_col(char* out, size_t size, const char* row);
int branch_col_b(char* out, size_t size, const char* row);
int branch_col_c(char* out, size_t size, const char* row);
