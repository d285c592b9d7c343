// Automatic product numbers: the next product code from a picture, and the
// next free number of a product family. Both are kept as the last number
// given in the system key EPSTNEXT, which is held locked from its read to
// its rewrite (in a discrete transaction), so that two clerks never get
// the same number.
//
// The picture (EPSTFORMAT, up to 20 characters) marks letter positions
// with the first character of EPSTCHAR and digit positions with the
// second; any other picture character fixes the number's character there.
#pragma once

struct vestra_code_config;

// Steps the number's character at *number by one for the picture's
// character at *picture: a letter position goes from blank or 'A' to 'Z'
// (or 'a' to 'z') and past the last back to the first, a digit position
// from blank or '0' to '9' and back to '0'. -1 when no carry remains; 0
// when the step carried to the left or the position is fixed.
int st_number_step(const char* picture, const char* markers, char* number);

// Steps the number text by one under the picture: position by position
// from the last to the first (over the shorter of the two texts), stopping
// at the first step without carry. A number that carries out of its first
// position wraps to its lowest value. Always 1.
int st_number_increment(const char* picture, const char* markers, char* number);

// The next product code: EPSTNEXT stepped under the picture, stored back
// ("%-30.30s") and copied into code (21 bytes; trailing blanks removed).
// -1 when a number was given. 0, with code as it was, when EPSTFORMAT or
// EPSTNEXT is missing, when EPSTCHAR does not give two markers (pop-up
// "syskey_invalid"), when the key stayed locked (the read waits a second
// between tries, none with SLEEP) or when the rewrite failed (pop-up
// "syskey_write_failed"). errcode: the last table status.
int st_next_product_number(char* code);

// The next free family number after EPSTNEXT: EPSTNEXT must hold a number
// from 1 as long as the configuration's family code, digits only; the
// numbers after it are tried in turn, written with that many digits, and
// one is free when no product code of stock.m begins with it (a number
// after the last product is free). The free number is stored in EPSTNEXT
// and copied into family (21 bytes). While EPSTNEXT is locked the pop-up
// "syskey_locked" paces the retries. -1 when a number was given; 0, with
// family as it was, after "syskey_not_found" (no EPSTNEXT),
// "syskey_invalid" (a value of another length or not a number, or no free
// number up to the largest of that length, at most 999999) or
// "syskey_write_failed".
int st_next_family_number(const vestra_code_config* config, char* family);
