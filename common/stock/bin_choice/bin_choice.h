// Bin choice for issues and allocations: under the bin regime (DA0771,
// STBINISS YES) stock is taken bin by bin. bin_select spreads a quantity
// over the bins that hold the product, by the clerk in a browse of the
// bins (form "browse_wh_stock_bins") or automatically in the bins' zone
// and priority order; bin_select_total hands the chosen bins out one by
// one; bin_enquiry shows a stock item's bins (form "browse_wh_stock_benq");
// the inspection-bin memory keeps the bin last used for received stock
// awaiting inspection (STBININSPA).
#pragma once

#include <cstddef>

struct ll_list;
struct stock_row;

// One bin of the list: a keyed list node of 87 bytes, unique on the sort
// key (key 0, bytes 0-19: zone, priority and bin with STBINZONE YES, else
// priority and bin), key 1 the bin (bytes 21-30).
#pragma pack(push, 1)
struct bin_node {
    char sort_key[21];
    char bin[11];
    char description[21];
    char zone[7];
    char priority[5];
    char gap_65[6];
    double qty;     // free in the usable layers; in the choice what is still unchosen
    double chosen;  // in the choice: chosen from the bin; in the enquiry: physical
};
#pragma pack(pop)
static_assert(sizeof(bin_node) == 87);
static_assert(offsetof(bin_node, bin) == 21);
static_assert(offsetof(bin_node, zone) == 53);
static_assert(offsetof(bin_node, priority) == 60);
static_assert(offsetof(bin_node, qty) == 71);
static_assert(offsetof(bin_node, chosen) == 79);

// Builds the list of the product's bins with the free quantities of the
// layers that count for kind ('B' with a batch filter, 'K', 'N', 'T', 'X'
// any free stock, 'R' a return to the order reference, any other letter
// the allocation) and spreads required over them: interactively with
// interactive set, else automatically. list is the caller's (cleared,
// created here; the caller destroys it). 1 when bins are chosen, with the
// first chosen bin and its quantity in bin_out (11 bytes) and qty_out
// (bin_out blank and qty_out 0 when no bin has anything); 0 when the clerk
// abandons (the form closed). binx_handle is not used. The application
// context is as it was on return.
int bin_select(char kind, int lot_and_pallet, const char* pallet, const char* lot, const char* batch_filter,
               const char* order_ref, int alloc_handle, int queue_handle, int attr_handle, int binx_handle,
               const stock_row& stock, double required, int decimals, ll_list* list, int interactive,
               char* bin_out, double* qty_out);
// The next bin, in key-0 order from the list's current position, with a
// chosen quantity above 0: 1 with it in bin_out and qty_out, else 0.
int bin_select_total(ll_list* list, char* bin_out, double* qty_out);

constexpr int BIN_EXTENSION_FILE = 1075;  // stkbinx1.m, the bins' zones

// What bin_enquiry is given: the stock record, whether the form is closed
// at the end, and the quantity decimals.
struct bin_enquiry_block {
    const stock_row& stock;
    int close_form = 1;
    int decimals = 0;
};
// Shows the item's bins with their free and physical quantities until F1.
void bin_enquiry(int queue_handle, int unused, const bin_enquiry_block& block);

// The inspection-bin memory, while STBININSPA is YES (otherwise recall
// answers 0 and changed 1). Recall with store 0 keeps the keys and the bin
// and answers 0; with store set answers 1 and copies the kept bin into bin
// (11 bytes) when both keys are the kept ones, else 0.
int bin_insp_recall(int store, const char* key_a, const char* key_b, char* bin);
// 0 when both keys are the kept ones, else keeps them and answers 1.
int bin_insp_changed(const char* key_a, const char* key_b);
