// What the purchase order programs offer the stock browses: the free
// quantity of a stock record as a text, and whether the user may see a
// stock record under branch restrictions and the product-group rights of
// restricted purchase users.
#pragma once

// The stock held back from free stock: project_reserved when project stock
// reservations are in use (DA0558), else reserved when DA0481 is
// installed, else 0. Both switches are asked once and kept.
double stock_reserved_qty(double project_reserved, double reserved);

// The free quantity of a stock record (1734 bytes): on hand less allocated
// less the reserved quantity of its extension rows (read again by the
// row's key when either reservation switch is on), less the quantity held
// under held reasons (project DA0545), less the quantity in inspection
// when STINSPECT begins with 'F', rounded to decimals.
double stock_free_qty_of(const char* stock_row, int decimals);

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

// 0 when branch restrictions are in use (DA0744) and the row's warehouse
// is not allowed for the user, or when DA0432 is installed and the user may
// not use any of the row's three product groups; otherwise 1.
int stock_user_access(const char* stock_row);
// As stock_user_access; under branch restrictions a row is also refused
// when a preset branch is given (not blank) and the row's warehouse
// belongs to another branch.
int stock_user_access_branch(const char* stock_row, const char* preset_branch);
