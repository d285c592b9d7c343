// The valuation of stock movements and their posting lines.
#include "common/stock_posting/stock_posting.h"

#include "common/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"

movement_block movement_block_of(const stock_settings& s) {
    movement_block b;
    b.value_dp = s.value_dp;
    b.value = s.move_value;
    b.labour = s.move_labour;
    b.overhead = s.move_overhead;
    b.outwork = s.move_outwork;
    b.cost_update_mode = s.cost_update_mode;
    b.legal_deduction = s.fiscal_value;
    field_set(b.order_number, s.po_number);
    field_set(b.order_line, s.po_line);
    return b;
}

// not built yet
void stock_movement_post(char, const char*, const stock_row&, const char*, const char*, const char*, int,
                         movement_block&, const char*, double) {
    errcode = -1;
}
// not built yet
int ProcessThisType(char, const char*, int) {
    errcode = -1;
    return 0;
}
// not built yet
int stgltr_row_build(stgltr_row&, const stnlmov_row&, char, const char*) {
    errcode = -1;
    return 0;
}
// not built yet
void stgltr_row_write(stgltr_row&) { errcode = -1; }
// not built yet
void movement_split_post(const char*, const char*, const char*, const char*, int, char, stnlmov_row&,
                         const movement_block&) {
    errcode = -1;
}
// not built yet
int povhst_receipt_find(const movement_block&, const char*, char*) {
    errcode = -1;
    return 0;
}
// not built yet
void movement_variance_post(stnlmov_row&, const movement_block&, const char*, const stnlref_x&, char*, char, char) {
    errcode = -1;
}
// not built yet
void return_variance_apportion(double, double& price, double& expense, double& remaining, char*) {
    price = expense = remaining = 0;
    errcode = -1;
}
// not built yet
void movement_return_batch_set(const char*) {}
// not built yet
double movement_value_round(double) { return 0; }
// not built yet
void stmovpost_flag_set() { errcode = -1; }
// not built yet
void bm_split_accounts_load(char accounts[4][18]) {
    for (int i = 0; i < 4; ++i) accounts[i][0] = '\0';
}
// not built yet
void movement_line_write(char, stnlmov_row&, const movement_block&) { errcode = -1; }
// not built yet
void movement_project_breakdown(char, const char*, const stnlref_x&, char, stnlmov_row&, movement_block&) {
    errcode = -1;
}
