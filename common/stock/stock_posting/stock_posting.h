// The valuation of stock movements: every movement that changes the value
// of stock is turned into posting lines (stock, contra, duty, variance,
// split and project lines) written to stnlmov.m, stgltr.m or, under the
// project-BOM posting switch, stprtr.m, for the stock nominal posting run.
// The lines are written inside the caller's transaction (their own when
// none is open); a line that cannot be written ends the program through
// the fatal end, which aborts the transaction, so that a movement never
// leaves part of its lines.
#pragma once

struct stock_row;
struct stock_settings;
struct stock_movement;
struct stnlmov_row;
struct stgltr_row;
struct stnlref_x;
struct povhst_row;

// The values of the movement under way: those of a stock movement with the
// settings' decimals and cost-update mode, or a copy that the caller builds.
struct movement_block {
    int value_dp = 0;             // decimals of stock values
    double value = 0;             // the movement's value
    double labour = 0;            // its labour, overhead and out-work parts
    double overhead = 0;          // (material is the rest)
    double outwork = 0;
    int cost_update_mode = 0;     // 2: the value is not reduced by landed costs
    double legal_deduction = 0;   // legal-paper share of a purchase receipt
    char order_number[11] = {};   // order or purchase order number
    char order_line[5] = {};      // and its line
};

// The movement move under the settings as a movement block.
movement_block movement_block_of(const stock_settings& settings, const stock_movement& move);

// Values one movement and writes all its lines. type is the external
// movement type letter, module the calling module ("po", "op", "st", ...),
// reference up to 14 characters (null: none), description up to 60 (null:
// empty), date the 8-character date text; direction 0 receipt, 1 issue,
// anything else an adjustment; department may be blank or null; duty is
// the customs-duty part of a receipt's value. The block's value is the
// same on return as on entry. A type that is not posted writes nothing
// (see ProcessThisType). errcode holds the status of the last write.
void stock_movement_post(char type, const char* module, const stock_row& stock, const char* reference,
                         const char* description, const char* date, int direction, movement_block& block,
                         const char* department, double duty);

// -1 when a movement of the type is to be posted by the module, 0 when not:
// a type without an account letter shows the pop-up "ProcessThisType:
// transaction type invalid" (label "movement"); a letter that STNLMOVTYP
// (SCNLMOVTYP for module "sc" under DA0553) does not list answers 0
// silently.
int ProcessThisType(char type, const char* module, int direction);

// Builds a stgltr.m row from the posting record with the next sequence of
// its account, letter and reference (000000 for the first). -1 when a
// sequence was found, 0 when the range is used up (errcode set).
int stgltr_row_build(stgltr_row& row, const stnlmov_row& rec, char letter, const char* order_number);

// Writes a stgltr.m row; a DUPLICATE sequence takes the next number and
// writes again, within the sequence range. A write that still fails ends
// the program through the fatal end. errcode holds the last status.
void stgltr_row_write(stgltr_row& row);

// Splits the block's value into material, labour, overhead and out-work and
// writes one stgltr.m line for each part that is not 0 on the group's
// account (material ... out-work, 17 characters each). The amounts are the
// parts for direction 1, minus the parts otherwise. A negative material
// part is absorbed by labour, overhead or out-work (for letters outside
// 'T'-'Y'). rec's description is left as the movement's trimmed
// description and a blank.
void movement_split_post(const char* material, const char* labour, const char* overhead, const char* outwork,
                         int direction, char letter, stnlmov_row& rec, const movement_block& block);

// -1 when the purchase cost variance history row of the receipt (the
// block's order and line, type "REC", the movement's reference) was found
// among the rows of that order line and is now held locked in slot 2 (in
// history); 0 when not. A row that another process holds is waited for,
// a second between tries.
int povhst_receipt_find(const movement_block& block, const char* reference, povhst_row& history);

// Writes the price and expense variance lines (on the two variance
// accounts) and the line of the remaining value (on remaining_account) of a
// purchase receipt ('G') or return ('B') in place of its contra line,
// whose amount rec holds; the variances and remaining value are stored in
// history, which the caller rewrites.
void movement_variance_post(stnlmov_row& rec, const movement_block& block, const char* remaining_account,
                            const char* ppv_account, const char* pev_account, povhst_row& history, char type,
                            char letter);

// The variances of a return of value: with a batch reference set
// (movement_return_batch_set) the price and exchange variances and the
// remaining value of the order line's receipt rows before history (of that
// batch; with a blank batch the receipts just before it), scaled by
// history's quantity over theirs and rounded to LOCALDEC, with history's
// flag set to "N"; without such rows the variances of history itself as
// for a receipt. The three are stored in history.
void return_variance_apportion(double value, double& price, double& expense, double& remaining,
                               povhst_row& history);

// The batch reference a return is made against (the bin choice of the
// return sets it); null: none.
void movement_return_batch_set(const char* batch);

// The value rounded to the decimals of the base currency.
double movement_value_round(double value);

// Fills the account of rec ("%-16.16s" of account).
void posting_account_set(stnlmov_row& rec, const char* account);

// Sets STMOVPOST to "YES" when the key exists and says otherwise; a missing
// key stays missing. Waits one second between tries while the key is
// locked. errcode as the last call left it.
void stmovpost_flag_set();

// Loads the four split accounts BMNLSPMAT, BMNLSPLAB, BMNLSPOVH and
// BMNLSPSUB (first 16 characters of each) into accounts.
void bm_split_accounts_load(char accounts[4][18]);

// Writes one line of a subcontract works-order movement: a stgltr.m row
// under projects DA0403 or DA0501, else a stnlmov.m row.
void movement_line_write(char letter, stnlmov_row& rec, const movement_block& block);

// The lines of a subcontract works-order movement (types 'Y' and 'Z'):
// broken down by cost element onto the works order's project when it has
// one, else one line on the source account. The block is unchanged on
// return.
void movement_project_breakdown(char type, const char* source_account, const stnlref_x& ext, char letter,
                                stnlmov_row& rec, movement_block& block);
