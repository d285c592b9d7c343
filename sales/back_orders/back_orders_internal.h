// What the back-order run and its line services share inside the unit.
#pragma once

struct opdet_row;
struct opdet_x;

// Two quantities differ when either exceeds the other by more than 1e-8
// (after adding 5e-11 to both).
bool opback_differ(double a, double b);
// True for a comment line (type 'C').
bool opback_comment(const opdet_row& line);
// True for a comment line attached to the line before ('p') or after
// ('n') it, where attached comments are in use (project DA0431).
bool opback_attached_comment(const opdet_row& line, const opdet_x& x);
// True when the line is linked back-to-back to a purchase order line whose
// status is set (the purchase is under way). errcode kept.
bool opback_b2b_po_set(const opdet_row& line);
