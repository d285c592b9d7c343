// Two services of the stock side that the record layer needs before the
// stock area is built on it: advancing a code along a mask (serial and
// reference numbers) and the form of the stock audit trail (which chooses
// the base row length of the stock audit tables' extension definitions).
#pragma once

// Advances code by one along mask. markers holds two characters: the first
// marks letter positions of the mask, the second digit positions. Mask and
// code are walked from the mask's last position towards its first (the code
// holds at least as many characters as the mask; positions past its end are
// left alone): at a letter position a blank becomes 'A' and a letter
// advances, 'Z' and 'z' wrapping to 'A' and 'a' with a carry; at a digit
// position a blank becomes '0' and a digit advances, '9' wrapping to '0'
// with a carry; other positions, and characters of another kind, are
// passed over. The walk stops at the first position that advances without
// a carry. Returns -1. Leaves errcode alone.
int mask_increment(const char* mask, const char* markers, char* code);

// 1 when the system key STAUDITNT is "CONVERTED" (the audit trail is split
// into header and detail tables), else 0; asked once and kept for the run.
// errcode: the status of the key's read on the first call.
int st_audit_converted();
