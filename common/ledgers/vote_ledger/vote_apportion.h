// The manual vote apportionment: the clerk accepts the system's spread of
// a posting line over vote accounts, or changes the amounts on the form
// "apportion" so that they still make the same control total and none
// exceeds its maximum. Leaving without accepting puts every amount back.
#pragma once

// Runs the dialogue over the open apportionment work table (rows of
// vote_apportion, tables/vote_ledger.h). The key that ended it: 9 when the
// system apportionment or the changes were accepted, else the key of the
// last question (the rows then hold their original amounts).
int vl_apportion(int handle);
// The sum of the line amounts of every row (unrounded).
double vl_apportion_total(int handle);
