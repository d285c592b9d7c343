// What the purchase order programs offer the stock browses: the free
// quantity of a stock record as a text, and whether the user may see a
// stock record under branch restrictions.
#pragma once

// Writes the record's free quantity (physical less allocated) left-aligned
// in 20 characters with the decimals of STQTYDEC into out (21 bytes).
void stock_free_qty_text(char* out, const char* stock_row);

// 0 when branch restrictions are in use (DA0744) and the row's warehouse
// is not allowed for the user; otherwise 1.
int stock_user_access(const char* stock_row);
// As stock_user_access; under branch restrictions a row is also refused
// when a preset branch is given (not blank) and the row's warehouse
// belongs to another branch.
int stock_user_access_branch(const char* stock_row, const char* preset_branch);
