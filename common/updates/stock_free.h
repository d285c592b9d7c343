// The free stock of a stock row: on hand less allocated, less what projects
// have reserved (with the reservation project installed), less what is
// held under held reasons (with held stock, project DA0545) and less what
// awaits inspection (when STINSPECT starts with 'F').
#pragma once

struct stock_row;

// extension: the row's extension struct as read with its reservation
// column (343 bytes), or null when it was not read (nothing reserved).
double stock_free_qty(const stock_row& row, const char* extension);
// The row's quantity decimals: its own digit, else system key STQTYDEC.
int stock_qty_decimals(const stock_row& row);
