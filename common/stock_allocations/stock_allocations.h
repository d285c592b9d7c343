// The allocated quantities of a stock record. A record holds the ordinary
// allocations (orders) and the special ones (works orders): apart, in
// worder_allocations, when the system key BMSPALLOCS is YES; otherwise
// everything is in allocated_qty and the special field is 0. Every
// program reads and sets them through these calls.
#pragma once

struct stock_row;

// 1 when special allocations are held apart (BMSPALLOCS YES), else 0;
// asked once and kept for the run.
int spall_enabled();
// The value, or 0 when all eight bytes of the double are blanks (a record
// made with a blank field).
double spall_blank_zero(const void* field);
// The allocated total: ordinary plus special when held apart, else the
// ordinary quantity.
double spall_allocated_total(const stock_row& record);
// The special (works-order) allocated quantity.
double spall_special_qty(const stock_row& record);
// Stores the ordinary and special allocated quantities, rounded to the
// decimals: apart when held apart, else their sum as ordinary and 0 as
// special.
void spall_set_allocated(double ordinary, double special, stock_row& record, int decimals);
