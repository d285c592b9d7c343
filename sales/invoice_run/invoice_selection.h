// The selection record of the invoice run: the ranges, flags and sort keys
// that the run program writes as one 176-byte record into its selection
// work file and the engine reads back. Texts end at a NUL within their
// width; the sort keys are 32-bit integers as the machine holds them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct invoice_selection {
    char customer_from[10];
    char customer_to[10];
    char order_from[12];
    char order_to[12];
    char territory_from[8];
    char territory_to[8];
    char class_from[8];
    char class_to[8];
    char region_from[8];
    char region_to[8];
    char tranco_from[3][11];
    char tranco_to[3][11];
    char consolidate[2];
    char sequence[2];
    unsigned char sort_keys[3][4];
    char back_to_back[2];
};
static_assert(sizeof(invoice_selection) == 176, "the selection record is 176 bytes");
static_assert(offsetof(invoice_selection, order_from) == 20);
static_assert(offsetof(invoice_selection, tranco_from) == 92);
static_assert(offsetof(invoice_selection, tranco_to) == 125);
static_assert(offsetof(invoice_selection, consolidate) == 158);
static_assert(offsetof(invoice_selection, sequence) == 160);
static_assert(offsetof(invoice_selection, sort_keys) == 162);
static_assert(offsetof(invoice_selection, back_to_back) == 174);

// Sort key n (0 to 2): which transaction code sorts in that place, -1 none.
inline int32_t invsel_sort_key(const invoice_selection& s, int n) {
    int32_t v;
    std::memcpy(&v, s.sort_keys[n], sizeof v);
    return v;
}
inline void invsel_set_sort_key(invoice_selection& s, int n, int32_t v) { std::memcpy(s.sort_keys[n], &v, sizeof v); }

// Fills every blank upper bound with the runtime's highest character to
// the width of its form field, so that an empty bound admits everything.
void invsel_fill_high(invoice_selection& s);

// -1 when the order header is to be invoiced by a run with the selection,
// the company letter (blank or NUL for none) and the latest despatch day
// (0 for none); 0 otherwise.
struct ophead_row;
int opinv_order_selected(const ophead_row& header, const invoice_selection& s, char company_letter,
                         long despatch_day);

// Scans the order headers of the handle from the selection's order from to
// its order to and adds each selected order to the run's print list
// (dsplst_add) with the selection's sequence in lower case and its sort
// keys. Orders whose number begins "CR" are taken only when run_option
// begins 'R', and only they. invoices and credits count the orders added
// by kind (a credit note's number begins "CN"). despatch_cutoff: a
// DD/MM/YY text, blank for none. Answers the number of orders added.
int invp_select_orders(int header_handle, const char* despatch_cutoff, char company_letter,
                       const invoice_selection& s, const char* run_option, int* invoices, int* credits);
