// Two services of the stock side that the record layer needs before the
// stock area is built on it: advancing a code along a mask (serial and
// reference numbers) and the form of the stock audit trail (which chooses
// the base row length of the stock audit tables' extension definitions).
#pragma once

// Advances code by one along mask. markers holds two characters: the first
// marks letter positions of the mask, the second digit positions. Mask and
// code are laid over each other from their last characters and walked
// towards their first, until either ends. At a letter position a blank
// becomes 'A', an upper-case letter advances with 'Z' wrapping to 'A' and a
// carry, and any other character advances with 'z' wrapping to 'a' and a
// carry. At a digit position a blank becomes '0' and a digit advances with
// '9' wrapping to '0' and a carry; another character is passed over. Other
// mask characters are passed over. The walk stops at the first position
// that advances without a carry; a carry out of the first position is
// lost. Returns -1. Leaves errcode alone.
int mask_increment(const char* mask, const char* markers, char* code);

// -1 when the system key STAUDITNT is "CONVERTED" (the audit trail is split
// into header and detail tables), else 0; asked once and kept for the run.
// errcode: the status of the key's read on the first call.
int st_audit_converted();
