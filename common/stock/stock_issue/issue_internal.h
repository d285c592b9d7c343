// What the stock issue's files share inside the unit: the values kept
// between calls, the product's decimals, the tables of the issue and the
// messages of a run with or without a clerk.
#pragma once
#include <cstddef>
#include <string>

struct stock_row;
struct stque_row;
struct stock_movement;

// The values the issue keeps for the program run, set again at each entry.
struct issue_state {
    bool subcontract = false;       // the subcontract tables are used
    bool ou_mode = false;           // organisation-unit stock ("ou")
    bool warn_reduced = true;       // a shortfall is announced
    std::string alloc_ref;          // S and W: letter and document number
    std::string batch_filter;       // B: the batch to issue
    std::string narrative;          // T and N: the narrative of both sides
    std::string audit_project;      // DA0558: project, mode and reference
    std::string audit_mode;         // of the reservation audit
    std::string audit_reference;
    char bin_letter = ' ';          // the letter for the bin filter (PR_INSTAL)
    bool expiry = false;            // STEXPIRY YES
    bool bin_issue = false;         // bins (DA0771) and STBINISS YES
    bool choose_bins = false;       // the clerk chooses the bins
    // Tables, -1 until opened; the subcontract tables take the same places.
    int queue = -1;                 // stque.m (scque.m)
    int queue_order = -1;           // stque.m again, walking the expiry index
    int attributes = -1;            // stquea.m (scquea.m)
    int times = -1;                 // stquet.m
    int project_costs = -1;         // stquepr.m
    int allocations = -1;           // stalloc.m (scalloc.m)
    bool tables_subcontract = false;  // the handles above are the subcontract ones
    bool failed = false;            // the issue under way failed (its transaction aborted)
    double totals[4] = {0, 0, 0, 0};  // the four values of the issue under way
};
issue_state& stock_issue_state();

// The product's quantity decimals: its own (text at 496) when not blank,
// else the stock settings'.
int issue_qty_dp(const stock_row& stock);
// The stock key of the record, 22 characters.
std::string issue_stock_key(const stock_row& stock);

// Opens the issue's tables on first use (again when the subcontract flag
// changed): the queue, its second handle, the allocations, the attribute
// and time rows where they are installed. False when the queue or the
// allocations cannot be opened.
bool issue_tables_open(issue_state& s);

// Reads the stock record of stock key into row through handle, with lock
// when lock is set, waiting for another process's lock ("stock_locked").
// The read's status (LOCKED when given up in a run without a clerk).
int issue_stock_read(int handle, const std::string& stock_key, stock_row& row, bool lock);

// The issue's receipt into the destination of a transfer (T, N): what the
// queue receipt received, 0 when it received nothing or failed.
struct issue_transfer {
    const char* mode;
    int stock_handle;
    stock_row* destination;
    double qty;
    const char* date;
    const char* source;          // layer source reference, or null
    const char* document;
    const char* move_code;
    const char* description;     // the from-description
    const stque_row* layer;      // batch data to copy, or null
    const char* layer_time;      // the layer's receipt time, or null
    const char* time;
    int* failure;
    const char* project;
    stock_movement* move;        // the issue's movement, received as the transfer's
};
double issue_receive(char letter, const issue_transfer& t);

// The to-description and from-description of a transfer to dest_key from
// the warehouse of stock: the narrative when not blank, else the texts
// "to_warehouse" and "from_warehouse" with the warehouses, cut to 60.
void issue_transfer_texts(const stock_row& stock, const std::string& dest_key, std::string& to_text,
                          std::string& from_text);

// The shortfall: in a screen run one list of "issue_reduced" with the
// stock key, "issued_only" with the issued and requested quantities and
// "press_label" (keys 9, 1 and 31); in a run without a clerk a run-log
// line; told once the transaction the issue is part of has committed (at
// once outside one), never for an issue taken back. errcode and the
// application context are as they were.
void issue_reduced_tell(const std::string& stock_key, double issued, double requested, int dp);
// text cut to width and padded with blanks to it (a null text is blank).
std::string issue_pad(const char* text, size_t width);
// True when the deferred update list takes the stock record's changes: the
// list is in use and active and the mode is "op".
bool issue_list_in_use(const char* mode);
