// Free stock and the rights of restricted purchase users: the free
// quantity of a stock record (what line entry, the browses and the
// deferred stock updates check against), the conversion of an order line's
// stock-unit values into its own unit, and whether the current user may use
// a product group or location and see a stock record.
#pragma once

struct stock_row;

// The stock held back from free stock: project_reserved when project stock
// reservations are in use (DA0558), else reserved when DA0481 is
// installed, else 0. Both switches are asked once and kept.
double stock_reserved_qty(double project_reserved, double reserved);

// The extension table to mark (FXMarkColumns) when reading a stock row
// for stock_free_qty: the project reservations, else the reservations;
// 0 when neither is in use.
int stock_reservation_ext();

// The quantity of the stock row held back from free stock (DA0481,
// DA0558): stock_reserved_qty of its reservation extension, read again by
// the row's key; 0 when neither switch is on or it cannot be read.
double stock_held_back_qty(const stock_row& row);

// The order line being entered, as far as its own allocation counts as
// free while it is amended.
struct free_qty_line {
    bool amending = false;          // loaded for amendment
    char line_type = ' ';           // 'P' product line
    const char* stock_key = "";     // 22 characters
    const char* unit = "";          // the line's unit
    double quantity = 0;            // its current quantity in stock units
};

// Where the free quantity goes: the quantity decimals in, the free quantity
// out.
struct free_qty_context {
    int decimals = 0;
    double free_qty = 0;
};

// The free quantity of the stock row into context: on hand less allocated
// less stock_reserved_qty of the extension (343 bytes as read with
// stock_reservation_ext marked; null reads the row again by its key when a
// reservation switch is on), less the quantity held under held reasons
// (project DA0545), less the quantity in inspection when STINSPECT begins
// with 'F'; plus the line's own quantity when line is an amended product
// line of this product not kept by value. Rounded to the context's
// decimals. errcode is left as it was.
void stock_free_qty(free_qty_context& context, const free_qty_line* line, const stock_row& row,
                    const char* extension);
// The same without a line, as a number.
double stock_free_qty(const stock_row& row, const char* extension, int decimals);
// As stock_free_qty for a raw stock record of 1734 bytes.
double stock_free_qty_of(const char* stock_row, int decimals);

// The row's quantity decimals: its own digit, else system key STQTYDEC.
int stock_qty_decimals(const stock_row& row);

// Writes the record's free quantity left-aligned in 20 characters into out
// (21 bytes), with the decimals of its unit (the product's own, else the
// unit's under multiple units, else STQTYDEC).
void stock_free_qty_text(char* out, const char* stock_row);

// Converts the four stock-unit values of a sales order line (899 bytes:
// the doubles at 226, 234, 242 and 266) into its unit fields (531, 539,
// 555, 547) by the line's unit factor (467) and operator (441), rounded to
// decimals. With a factor of 0 or 1 the values are copied; the fourth is
// converted only when the second is not 0, differs from the first and the
// line's discount type (188) is not blank, else copied.
void line_unit_qtys(char* line, int decimals);

// 1 when the current user may use one of the three product group codes:
// all blank, no purchase user row, or a user not marked for the group
// check; otherwise when a row of pouserpg.m lists one of them for him.
int po_user_check(const char* group1, const char* group2, const char* group3);

// -1 when the current user may use the location: no purchase user row, a
// user not marked for the location check, or a row of pouserloc.m listing
// it; else 0. A blank location is allowed.
int po_user_row(const char* location);

// 0 when branch restrictions are in use (DA0744) and switched on for the
// browse under way (branch_restrict_flag) and the row's warehouse is not
// allowed for the user, or when DA0432 is installed and the user may not
// use any of the row's three product groups; otherwise 1.
int stock_user_access(const char* stock_row);
// As stock_user_access; while branch restrictions are switched on a row is
// also refused when a preset branch is given (not blank) and the row's
// warehouse belongs to another branch.
int stock_user_access_branch(const char* stock_row, const char* preset_branch);
