// Decimals of the resource units (rlun.m).
#pragma once

// The number of decimals of a resource unit: the 32-bit integer at 63 of
// its rlun.m row, 2 when the unit is not on file. The last unit asked and
// its decimals are remembered for the run: the unit is read (slot 1, key 1)
// only when request is 1 or the code differs from the last one; before the
// first read the remembered unit is empty with 2 decimals. Never fails;
// errcode is the read's when a read was made.
int rl_unit_decimals(int request, const char* unit);
