// Landed costs of purchase receipts: the block shared by the purchase
// receipt, the receipt into the stock queue and the movement posting; the
// computation of up to four costs from a landed-cost code, the entry of
// actual costs, the landed-cost row of a receipt and its posting lines.
#pragma once
#include "tables/stock_posting.h"

struct stnlmov_row;
struct stock_row;

// The landed costs of the receipt line under way. The purchase receipt
// clears it (landed_block_clear) before each receipt line.
struct landed_cost_block {
    int value_dp = 0;             // decimals of stock values (STVALDEC)
    int found = 0;                // -1 when the landed-cost code was found
    poadmat_row code{};           // the landed-cost code; its key set by the receipt
    double cost[4] = {};          // the four computed costs
    double actual[10] = {};       // the ten actual costs of the ten-charge mode
    double further[10] = {};      // ten further amounts of the ten-charge mode
    char debit_acc[6][17] = {};   // first accounts of costs 5 to 10
    char credit_acc[6][17] = {};  // second accounts of costs 5 to 10
    int ten_mode = 0;             // non-zero when the costs come from the landed-cost entry
    char reference[11] = {};      // the two references of the ten-charge mode
    char reference_2[11] = {};
};

// The block of the receipt under way; a company opened starts with no
// code found.
landed_cost_block& landed_block();
// Clears the block and sets its decimals from STVALDEC.
void landed_block_clear();

// 2 for "ACTUAL", 1 for "ESTIMATED", 0 for anything else.
int landed_cost_mode(const char* text);

// Reads the code row of block.code's key through handle (poadmat.m) and,
// for mode "CALC", computes the four costs from receipt_value; for "READ"
// asks for the actual costs (landed_actual_entry). -1 when the code row
// was found, 0 when not (errcode from the read); sets block.found.
int landed_cost_calc(int handle, landed_cost_block& block, double receipt_value, const char* mode);

// The form "actual_costs": asks the actual amount of each cost that has a
// first account, until F1 (nothing changes) or F9 (the costs take the
// amounts typed, rounded to the block's decimals). Asks nothing when no
// cost has an account. The application context is as it was on return.
void landed_actual_entry(landed_cost_block& block);

// The order header fields the landed-cost rows copy (a purchase order
// header: number, supplier and the three fields at 372, 383 and 394).
struct landed_order_fields {
    const char* po_number = nullptr;
    const char* field_1 = nullptr;
    const char* field_2 = nullptr;
    const char* field_3 = nullptr;
};

// Writes the polandc.m row of a receipt line through handle when the
// block's found flag is set; nothing otherwise. 1 when a row was written,
// 0 when none was due, -1 when the write failed (errcode holds its status).
int landed_estimate_write(int handle, const char* reference, const char* receipt_number, const char* supplier,
                          const landed_order_fields& order, const stock_row& stock, const char* receipt_date,
                          const char* further_ref, double receipt_value, const char* quantity,
                          const landed_cost_block& block);
// Writes the polndn.m row of a receipt line (ten-charge mode) through
// handle when the block's found flag is set; results as above.
int landed_actual_write(int handle, const char* reference, const char* receipt_number, const char* supplier,
                        const landed_order_fields& order, const stock_row& stock, const char* receipt_date,
                        const char* further_ref, double receipt_value, double second_amount,
                        const landed_cost_block& block);

// The posting lines of the four computed costs (when the found flag is set):
// for each cost that is not 0, the cost on its first account and minus the
// cost on its second, written by the movement line writer from a copy of
// rec.
void landed_post_four(const stnlmov_row& rec);
// The same for the ten actual costs of the ten-charge mode.
void landed_post_ten(const stnlmov_row& rec);
