// The split of a receipt line ('R') or an invoice line ('I') of a purchase
// order line over the line's delivery locations (project DA0361): the
// paged screen "location_quantities" over the line's location rows, the
// allocation rows it writes (polocrec.m for receipts, polocinv.m for
// invoices) with the received or invoiced amounts of the location rows,
// their reversal when the receipt or invoice changes, and the printed
// split.
#pragma once

#include <string>
#include <vector>

struct podet_row;
struct porecp2_row;

constexpr int POLOCREC_FILE = 455;
constexpr int POLOCINV_FILE = 456;

// One location of the line, in list order (sequence 1, 2, ...).
struct poxloc_entry {
    int sequence = 0;
    char location[11] = {};
    char doc_number[11] = {};
    char doc_type = 'P';
    char doc_line[5] = {};
    double ordered = 0;   // quantity, or value in value mode
    double received = 0;
    double invoiced = 0;  // less this invoice line's own earlier allocation
    double entered = 0;
};

// One split: what is split, of which order line, and its list.
struct poxloc_context {
    char type = 'R';
    char order_no[11] = {};
    char order_line[5] = {};
    char receipt[7] = {};
    char receipt_line[7] = {};
    char invoice_key[23] = {};  // the 22-character invoice line key
    char warehouse[3] = {};
    char product[21] = {};
    char description[21] = {};
    int decimals = 0;
    bool value_mode = false;
    double total = 0;
    double unit_cost = 0;
    std::vector<poxloc_entry> entries;
};

// Fills ctx for the order line and document key (receipt line key of 12,
// or invoice line key of 22) and builds its list from the location rows
// of the line. preset_auto presets each receipt entry to what the
// location still has to receive.
void poxloc_build(poxloc_context& ctx, char type, const podet_row& line, const char* doc_key, int decimals,
                  bool preset_auto);

// The split of total (a quantity, or for an invoice logged by value a
// value) of the order line over its locations: none, nothing to do; one,
// or automatic set, applied at once; else the screen. An invoice's
// earlier split of the same line is replaced. True when applied or
// nothing had to be split; false when the clerk left with F1.
bool poxloc_split(char type, const podet_row& line, const char* doc_key, double total, const char* unit_cost,
                  int decimals, bool automatic);

// Keeps the split of a receipt between its screen and its write, so that
// what a line asks after the split (its serial numbers, its lot) is asked
// before anything of the line is written. While a hold is in scope,
// poxloc_split of a receipt asks as it always does, but what it would
// write is kept; write() writes it in the caller's transaction. A hold
// that ends unwritten forgets it. One hold at a time.
class poxloc_receipt_hold {
public:
    poxloc_receipt_hold();
    ~poxloc_receipt_hold();
    poxloc_receipt_hold(const poxloc_receipt_hold&) = delete;
    poxloc_receipt_hold& operator=(const poxloc_receipt_hold&) = delete;
    // Writes the split kept (none: nothing). False when a write failed
    // (the clerk told, the caller's transaction aborted); the split is
    // no longer kept either way.
    bool write();
    // Forgets the split kept, as if the clerk had not accepted it.
    void forget();
    // Whether a split is kept.
    bool kept() const { return kept_; }

private:
    friend bool poxloc_split(char, const podet_row&, const char*, double, const char*, int, bool);
    poxloc_context ctx_;
    bool kept_ = false;
};

// Takes the whole allocation of the receipt line (grn_key of receipt) back
// from the location rows.
void poxloc_receipt_reverse(const podet_row& line, const porecp2_row& receipt);
// Erases the allocation rows of the receipt line.
void poxloc_receipt_delete(const podet_row& line, const porecp2_row& receipt);
// Takes qty off the allocation of the receipt line, location by location
// in list order.
void poxloc_receipt_reduce(const podet_row& line, const porecp2_row& receipt, double qty);

// Removes the invoice allocations whose key begins with the first
// key_length characters of ctx's invoice line key (22 one invoice line,
// 18 every line of the invoice), giving back what they invoiced at the
// location rows.
void poxloc_invoice_remove(const poxloc_context& ctx, int key_length);
void poxloc_invoice_line_remove(const char* invoice_line_key);
void poxloc_invoice_remove_all(const char* invoice_line_key);

// Prints the split (layout "quantities_print") on a spool of the running
// program.
void poxloc_print(const poxloc_context& ctx, const std::vector<poxloc_entry>& list);
