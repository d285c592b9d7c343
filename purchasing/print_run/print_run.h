// vstr_poprint: the purchase order print. A run prints every order that
// waits to be printed and is not held, within the ranges of its screens,
// after its buyer's authority is checked; an order whose supplier is an
// EDI partner also goes to the day's EDI files. Purchase order entry
// prints one order at once through poprint_instant. A printed order is
// marked 'P' and the lines printed lose their amended flag, in one
// transaction with the order: an order that could not be printed stays
// waiting as it was. Every run writes its run log on the system log.
#pragma once

// The instant print of one order from entry: its screens (the amended-only
// flag for an order printed before), the print, the 'P' mark and the run
// log's "instant" entry. 1 when the order was printed; 0 when it is held
// by another process ("po_locked"), missing, or the clerk left with F1.
// Every table is closed before it returns.
int poprint_instant(const char* order_no);

// The selection ranges of a run, as texts (dates as day numbers, 0 none).
struct poprint_ranges {
    char from_supp[9] = "";
    char to_supp[9] = "";
    char from_order[11] = "";
    char to_order[11] = "";
    char from_buyer[9] = "";
    char to_buyer[9] = "";
    long from_date = 0;
    long to_date = 0;
};

// The first reversed range, in the order supplier, date, buyer, order:
// its message key ("supp_range_invalid", "date_range_invalid",
// "buyer_range_invalid", "order_range_invalid") and the name of the field
// to read again in *field; null when every range holds. A blank to-value
// is open.
const char* poprint_ranges_check(const poprint_ranges& ranges, const char** field);

// Whether an order header of supplier, order date (a date text), buyer and
// ledger company lies within the ranges; a blank ledger company takes
// every one.
bool poprint_order_in_range(const poprint_ranges& ranges, const char* supplier, const char* order_date,
                            const char* buyer, const char* pl_company, const char* ledger_company);

// The EC fields of the page header, from the EC trade work: the own member
// state of the order (3 characters; blank when none) and the VAT
// registration number for a state. While nothing is registered both stay
// blank (EC trade not in use).
struct poprint_ec_hooks {
    void (*our_state)(const char* order_no, char* state_out) = nullptr;  // 4 bytes
    void (*vat_regno)(const char* state, char* regno_out) = nullptr;     // 21 bytes
};
void poprint_set_ec_hooks(const poprint_ec_hooks& hooks);
