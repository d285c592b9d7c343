// The clerk's choice of the layers an issue takes: a browse of the
// product's stock queue layers in queue-key, expiry, sell-by or
// best-before order (form "batch_select"), with searches by batch or
// serial number, lot and pallet; the chosen rows are shown with their
// quantities, confirmed or amended, and issued one by one as the
// automatic issue issues a layer. Key 4 hands the rest of the quantity to
// the automatic issue.
#pragma once
#include <string>
#include <vector>

struct stock_row;
struct stque_row;
struct stock_movement;

constexpr int FIFO_BATCH_ROWS = 20;  // at most this many rows per cycle

// One chosen row of a cycle: the layer key (28 characters), the quantity
// to issue, the part of it taken from the project's reservation, and the
// layer's unit cost.
struct fifo_batch_row {
    std::string layer_key;
    double qty = 0;
    double reserved = 0;
    double cost = 0;
};

// The manual selection. Takes the arguments of the automatic issue
// (fifo_issue_queue): letter, mode, stock handle, the locked stock record,
// the quantity asked, movement date, account, document number, movement
// code, description (the destination stock key for T and N), second
// reference, batch or narrative, full reference, movement time, failure
// flag, project and the movement under way (its values come back as those
// of everything issued). The quantity issued, plus what the automatic issue
// issued of the rest when the clerk handed it over; 0 when
// stresrv.m cannot be opened for a project under DA0558. For R abandoned
// after "abandon_reverse", fnkey and gotkey are 1.
double fifo_batch_select(char letter, char* mode, int stock_handle, stock_row& stock, double qty,
                         const char* movement_date, const char* account, const char* document,
                         const char* movement_code, const char* description, const char* second_ref,
                         char* batch, const char* full_reference, const char* movement_time, int* failure,
                         const char* project, stock_movement& move);

// Browse row filters of the selection (the row is a stque.m row); 1 to
// list the row. A listed row's key becomes the saved selection key. They
// judge by the choice under way (its letter, line, project and pallet
// filter) and answer 0 when none is.
// Letters K, N, T and X: free stock or the project's reservation above 0.
int fifo_row_ok_transfer(const char* row);
// Letter B: as fifo_row_ok_transfer, and of the named batch when one is.
int fifo_row_ok_batch(const char* row);
// Other letters: quantity above 0; not uninspected under STINSPECT
// FORBIDDEN; some free, allocated-to-line or reserved quantity; the J bin
// filter; not held under DA0545; the pallet filter when it is set.
int fifo_row_ok(const char* row);

// The order letter after letter in "LESB" (after B comes L).
char fifo_next_order(char letter);
// The date of a date-index key (its last six characters are the day
// number) as a display date; blank for "000000".
std::string fifo_date_key_text(const char* index_key);
