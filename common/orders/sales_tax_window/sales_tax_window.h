// The sales-tax details of an order: per tax code of the customer the
// taxable amount of the order's lines (exempt products left out, the order
// discount spread over it), less the code's tax-free threshold, taxed at
// the code's rate, a tax below the code's minimum dropped. The codes and
// amounts are stored in the order header extension's sales-tax fields
// (stax_code, stax_amount and, with foreign amounts, stax_amountf) and
// shown on request, in two currencies for a customer trading in a foreign
// currency when the sales and withholding tax codes with the foreign
// option are in use (using_da0460_da0525).
#pragma once
#include <cstddef>
#include <cstdint>

struct ophead_row;
struct ophead_x;

constexpr int CESTAX_FILE = 523;
constexpr int CESTAXE_FILE = 524;

// What the two-currency window shows (209 bytes).
#pragma pack(push, 1)
struct tax_display_block {
    char codes[3][4];
    char descriptions[3][31];
    double taxable_local[3];
    double taxable_order[3];
    double tax_local[3];
    double tax_order[3];
    int32_t decimals;     // of the local amounts
    int32_t stored_only;  // -1: taxable amounts not shown, 0: shown
};
#pragma pack(pop)
static_assert(sizeof(tax_display_block) == 209);
static_assert(offsetof(tax_display_block, taxable_local) == 105);
static_assert(offsetof(tax_display_block, tax_order) == 177);
static_assert(offsetof(tax_display_block, stored_only) == 205);

// The three codes and amounts of the sales-tax fields of a header
// extension (the amounts are unaligned doubles inside the row).
double stax_amount_get(const ophead_x* block, int k);
void stax_amount_put(ophead_x* block, int k, double amount);
double stax_amountf_get(const ophead_x* block, int k);
void stax_amountf_put(ophead_x* block, int k, double amount);

// Computes the order's sales taxes and stores them in block: mode 0
// computes and stores; any other mode also shows them (the two-currency
// window for a foreign order, else the one-currency window); mode 2 with
// the foreign option shows the stored figures only (tax_details_stored)
// and computes nothing. A customer that cannot be read or has no tax
// codes leaves the block's codes blank and amounts 0 and shows nothing. A
// code missing from cestax.m gives the pop-up "missing_stax_details" (once
// no write of the process is open) and keeps tax 0. The caller's application context is restored on return;
// errcode is left as found.
void tax_details_window(const ophead_row* header, ophead_x* block, int mode);

// Shows the two-currency window "tax_details" of display and waits for
// Enter. Taxable columns stay empty when display->stored_only is set.
void tax_details_form(const tax_display_block* display);

// The factor from the local (base) to the order's currency for the sales
// ledger's currency type, year and period (SLPERIOD) at today's date: the
// rate under '/', else 1 / rate, rounded to 6 decimals unless EXCHROUND is
// YES. No rate: pop-up "rate_missing" and 1. A rate of 0 counts as 1.
double tax_exchange_rate(const char* currency);

// Shows the stored sales-tax figures of block in the two-currency window
// (taxable amounts not shown); a code missing from cestax.m gives the
// pop-up "missing_stax_details". The caller's application is restored.
void tax_details_stored(const ophead_row* header, const ophead_x* block);
