// The bin-issue state that the allocation shares with the stock issue for
// the program run: whether the bin regime is on (DA0771, as noted by the
// last allocation entry or issue), whether stock is taken bin by bin now
// (the bin-issue mode: on at program start, set by the entry from
// STBINISS, off once the chosen bins are used up), whether the clerk
// chooses the bins of every line, and the chosen bins with the current one.
#pragma once
#include <string>

#include "records/lists/linked_list.h"

struct stock_row;

struct bin_issue_state {
    bool switch_on = false;       // DA0771 as last noted
    bool mode_on = true;          // stock taken bin by bin
    bool every_line = false;      // the clerk chooses the bins (else automatic)
    bool active = false;          // this call walks the chosen bins
    std::string current_bin;      // the bin the walk takes from
    double current_qty = 0;       // what is still to take from it
    ll_list list{};               // the chosen bins, while a call uses them
};
bin_issue_state& bin_issue();

// Destroys the call's bin list on every way out of the call.
class bin_issue_scope {
public:
    explicit bin_issue_scope(bin_issue_state& s) : s_(s) {}
    ~bin_issue_scope() { ll_destroy(&s_.list); }
    bin_issue_scope(const bin_issue_scope&) = delete;
    bin_issue_scope& operator=(const bin_issue_scope&) = delete;

private:
    bin_issue_state& s_;
};

// Before a walk: with the switch and the mode on and STBINISS YES, the
// bins and their quantities are chosen (bin_select) and the first chosen
// bin becomes the current one; otherwise the mode is left off for the
// call (not active). False when the clerk abandons the choice (nothing is to be taken).
bool bin_issue_choose(bin_issue_state& s, const char* order_ref, const stock_row& stock, double qty, int decimals,
                      int alloc_handle, int queue_handle);
// At the end of the layers: the next chosen bin becomes current (true, the
// walk starts again); with none left the mode goes off and the list is
// destroyed (false). False at once when the call walks no bins.
bool bin_issue_next(bin_issue_state& s);
// What a layer gives under the bin regime, rounded to the decimals: the
// smaller of what is missing and its free quantity, and in bin-issue mode
// not more than the current bin still has to give.
double bin_issue_take(const bin_issue_state& s, double missing, double free, int decimals);
// Notes what was taken from the current bin.
void bin_issue_taken(bin_issue_state& s, double taken);
