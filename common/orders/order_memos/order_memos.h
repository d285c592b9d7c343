// Order memo lines (opmem.m): which stock queue layers an order line's
// goods were taken from, with the quantity from each. Order input erases
// a line's memo rows when the line is reversed in full, lowers them when
// it is reversed in part, and finds the one layer a returned line came
// from.
#pragma once

struct stque_row;

constexpr int OPMEM_FILE = 46;

// Erases every memo row of the order line key ("%-10.10s%4d") with its
// extension. 1 done (also when there is none); 0 when an erase or a read
// other than the end of the rows failed (errcode: its status; rows erased
// before it stay erased for the caller's transaction to undo).
int oi_memo_delete(const char* line_key);

// Takes qty off the line's memo rows in key order: a row holding no more
// than what is left is erased, the next one lowered. What the rows do not
// hold stays unconsumed. 1 done; 0 when a rewrite or an erase failed
// (errcode).
int oi_memo_consume(const char* line_key, double qty);

// The one stock queue layer the goods of the line came from: -1 with the
// layer in out; 0 with out cleared when the line has no memo row with a
// layer, its rows name two different layers, or the layer is not on file.
// line_text holds the line number at its characters 11 to 14. errcode is
// kept.
int oi_line_queue_record(const char* order_number, const char* line_text, stque_row& out);
