// The allocation enquiry: page by page, the stock queue layers allocated
// to one sales order line or to every line of an order (or despatched
// from them to it), with batch, lot,
// bin, dates, pallet and serial number on one bank and certificate and
// unit cost on the other. It writes nothing. The batch allocation pop-up
// of order line entry shows it for one line and lets the clerk release the
// line's allocations (F8) or allocate the rest (F9); sum_allocations adds
// up the allocations of one line.
#pragma once

struct stock_row;

// Shows the allocations of the order (10 characters) in application
// "st"/"allocation_enquiry" until F1, or in the one-line view (line
// number given and not blank) also F8 or F9; the key is left in gotkey.
// Keys: F3 first page, F6 next page ("no_pages" past the end), F7 the page
// before ("first_page" from the first), Left and Right the other bank with
// the same rows. mode 'A' shows allocations; any other mode what was
// despatched from the layers (the sales issue memos of the order or line,
// headed "Despatched" for 'D'), where F8 and F9 are not offered. stock is the
// line's product in the one-line view (its unit, decimals and serial
// indicator); the whole-order view reads each row's own stock record. The
// forms are closed when it ends with F1, the second bank also on F8 or F9,
// so that it opens again on the first. The application context is as it
// was on return. Always 0.
int alloc_enquiry(const char* order, char mode, const char* line, const stock_row& stock);

// -1 when the first n characters of a and b differ, a NUL in one matching
// a blank in the other; 0 when they are equal.
int fixed_text_differs(const char* a, const char* b, int n);

// The quantity allocated to the reference ("%c%-10.10s%-4.4s": kind,
// order number, line number): the sum over the stalloc.m rows whose whole
// 15-character reference equals it; 0 when there is none or the table
// cannot be opened. errcode is left as it was.
double sum_allocations(const char* reference);

// What stores the clerk's choices of the batch allocation pop-up: store
// is called with data after each release or allocation, before the screen
// waits for the clerk again, so that no write stays open while he looks
// at it; false when it could not be stored (store has told the clerk, and
// the screen shows what stands).
struct batch_choice_store {
    bool (*store)(void* data) = nullptr;
    void* data = nullptr;
};

// The allocation enquiry of one sales order line in application
// "op"/"batch_allocations", again after each action until F1: F8 releases
// everything allocated to the line ("non_allocated" when nothing is), F9
// allocates what the line still lacks ("fully_allocated" when nothing),
// both through fifo_allocate_select with ref_date and project, each
// followed by choices.store where it is given. The application context is
// as it was on return. Always 0.
int batch_allocations_popup(const stock_row& stock, double line_qty, const char* order, const char* line,
                            const char* ref_date, char* project, const batch_choice_store& choices = {});
