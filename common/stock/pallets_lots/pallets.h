// Pallets of a receipt: the clerk lists the pallets of the quantity being
// received, each with its number and quantity, typing numbers, taking the
// next number of the site's pallet mask or letting the system spread the
// quantity over a number of pallets. The list lives in a work table for
// the receipt, which then makes one queue layer per pallet. A pallet
// number is unique per lot.
//
// Pallet masks: STFORMPAL (20 characters) and STCHARPAL, five placeholder
// characters: letter counter, digit counter, lot number, order number,
// order line. The screens run in application st/st_pallets and give the
// caller's application back.
#pragma once
#include <cstddef>

struct stock_row;

constexpr int PALLET_NUMBER_SIZE = 21;  // 20 characters and the NUL

#pragma pack(push, 1)
// A row of the pallet work table (key: the pallet number).
struct pallet_row {
    char number[PALLET_NUMBER_SIZE];
    double quantity;
};
#pragma pack(pop)
static_assert(sizeof(pallet_row) == 29);

// The pallet browse of a receipt of quantity (decimals dp) of the stock
// record under lot: F4 adds a pallet, F9 amends the one under the cursor,
// F5 deletes it, F1 leaves (asking "reduced_pallet_qty" when only part of
// the quantity is on pallets). With duplicates_allowed 0 a lot and pallet
// number already on a queue layer are refused. order and line (null:
// none) are the purchase order line received, for the numbers generated.
// The quantity on pallets.
double pallet_entry(double quantity, const char* lot, const stock_row& stock, int dp, int duplicates_allowed,
                    const char* order, const char* line);

// The screen of one pallet (form "pallet_quantity"): a new one (is_new set)
// with its number, typed or taken with F6 (or F8 spreading the rest over
// automatic pallets), or an amendment of row. received is the quantity
// already on pallets; last_number (PALLET_NUMBER_SIZE bytes) the number
// generated last in this browse; order_number and order_line the purchase
// order line received (null: none) for the numbers generated. The quantity
// added (the new pallet's, or the change of an amended one); 0 when left.
double pallet_quantity_entry(pallet_row& row, double to_receive, const char* lot, char* last_number,
                             const stock_row& stock, int dp, double received, int is_new, const char* order_number,
                             const char* order_line);

// Validates a pallet and writes it (new) or rewrites it: a blank number of
// a new pallet ("enter_pallet_number"), a quantity not above 0
// ("no_zero_negative_qty"), more than the quantity to receive
// ("qty_would_exceed_rqd"), a lot and number on a queue layer while
// duplicates are not allowed ("lot_pallet_exists"), a new number already
// listed ("pallet_exists") are refused, *field then naming the field to go
// back to (1 the number, 2 the quantity). Quantities are compared at the
// decimals of the pallet entry in progress (STQTYDEC before any). -1 when
// stored, else 0.
int pallet_row_store(const pallet_row& row, double to_receive, double received, double former, int* field,
                     const char* lot, int is_new);

// The next free pallet number of the mask for the lot and the order, from
// last_number (empty: the mask's first): counted by the mask's counter
// positions, filled with lot, order and line, and passed over while the
// lot and number are on a queue layer or in the work table. -1 with the
// number in last_number and number (PALLET_NUMBER_SIZE bytes each); 0
// after "next_pallet_no_err" (a placeholder in two places) or
// "numbers_exhausted".
int pallet_next_number(const char* lot, const char* order, const char* line, char* last_number, char* number);

// Fills the run of placeholder ch of mask in number with text (trimmed,
// right-aligned and cut to the run; leading positions '0' with zeros set,
// else blanks). The run's length; 0 when the mask has no such run; -1 when
// ch stands in two separate runs.
int pallet_mask_fill(const char* mask, char ch, int zeros, const char* text, char* number);

// Spreads quantity over pallets: their number is asked, each gets an
// equal share in steps of the decimals and the last the rest (never less
// than one step), each its next number. The total written, or -1 when the
// count was not given or a pallet could not be written (then the pallets
// of this generation are taken out again).
double pallet_auto(const stock_row& stock, const char* lot, const char* order, const char* line, char* last_number,
                   double quantity, int dp);

// Asks the number of pallets for quantity (form "number_of_pallets"): at
// least 1 and at most the quantity in steps of the decimals, else
// "invalid_no_of_palls" with that maximum. The number, or -1 when left.
int pallet_count_entry(const stock_row& stock, double quantity, int dp);

// Erases the pallet of row's number; its quantity, or 0 when another user
// holds the row ("record_in_use") or it is gone.
double pallet_row_delete(const pallet_row& row);

// The work table "pal<n>.t" of the run in the work directory: mode 0 opens
// it (created on first use, and again after a drop), 1 closes it, 2 closes
// and drops it, 3 also forgets its name so that the next use makes one of
// a new name. The handle, or -1 (after "pallet_file_failure" when mode 0
// fails).
int pallet_table(int mode, int open_mode);

// Browse column of a queue layer (the key begins the row): with DA0405
// the layer's pallet number; with DA0545 it also fills the status display
// of common/stock_status. 0.
int queue_pallet_column(char* text, size_t size, const char* queue_key);
