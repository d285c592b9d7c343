// Nominal code structures: a structure string of digits and hyphens (the
// system keys NLCODESTR, NLCCSTR, NLACSTR) gives the lengths of up to five
// segments of a nominal code ("4-3-2": codes such as ABCD-123-XY). These
// helpers parse structures, take codes apart into their segments and
// elements, and write them with their hyphens.
#pragma once
#include <cstddef>

#include "common/ledgers/nominal_validation/nl_context.h"  // NL_SEGMENTS

// The longest nominal code, without its NUL.
constexpr int NL_CODE_MAX = 16;

// Clears lengths (5 entries) and stores the numbers of the structure's
// hyphen-separated runs from the first entry on (at most 31 characters of
// the structure are looked at; at most five runs). The last length
// stored, 0 when none.
int codestr_parse(const char* structure, int* lengths);
// Length of a hyphenated code over the first count entries: the non-zero
// lengths plus one hyphen between each two; 0 when there is none.
int codeseg_length(const int* lengths, int count);
// The code length of a structure string: its numbers added up, each '-'
// counting 1, up to the end or the first blank ("4-3-2" gives 11, "10-4"
// gives 15).
int codestr_length(const char* structure);

// Removes every hyphen and every blank from code, in place.
void code_strip_hyphens(char* code);

// The segment lengths of a structure string one at a time: with start set
// the walk begins at the start of structure, otherwise it goes on where
// the previous call stopped. The number before the next hyphen; the last
// number once, then 0; a blank or empty rest gives 0. The walk is one per
// process (not reentrant).
int codestr_next_segment(const char* structure, int start);

// Writes code (no hyphens) into out (out_size bytes) with a hyphen before
// each character that starts a new segment of lengths (up to five entries,
// ended by one of 0 or less); characters past the last segment follow
// without a hyphen. What does not fit out is cut. Leaves errcode alone.
void code_insert_hyphens(const int* lengths, char* out, size_t out_size, const char* code);

// Hyphenates a code: code is stripped of hyphens and blanks in place, then
// its segments are taken in turn by the structure string (the "S" form) or
// by lengths (an array ended by 0, at most five), each followed by a
// hyphen, until the lengths or the code run out; the last hyphen and
// trailing blanks are dropped. The result goes to out (out_size bytes, at
// most 49 characters). 1 when characters of the code were left over (the
// code is longer than the structure), else 0. Leaves errcode alone.
int code_split_struct(char* out, size_t out_size, char* code, const char* structure);
int code_split_struct(char* out, size_t out_size, char* code, const int* lengths);

// 1 when code (size bytes) fills the whole cost-centre structure (NLCCSTR)
// and nlcost.m has a row for it, else 0. A code that fits is left written
// with its hyphens. The structure read becomes the segments of the cost-
// centre browse. errcode: the status of the read (untouched when the code
// does not fit).
int cc_code_valid(char* code, size_t size);
// The cost-centre segment lengths (five) of the last cc_code_valid.
const int* cc_browse_segments();

// The elements of a hyphenated code: out_code gets the code as "%-16.16s";
// e2 to e5 each the part after the first hyphen of the one before (e2: all
// after the code's first hyphen, e3: all after the next ...). An empty
// element is a single blank. Each output holds 17 bytes.
void nl_code_elements(const char* code, char* out_code, char* e2, char* e3, char* e4, char* e5);
// The n-th element of a hyphenated code (1: before the first hyphen), up to
// the next hyphen or the end; empty when the code has fewer elements. The
// answer lies in one of 8 buffers used in turn: at most 8 answers are
// valid at the same time.
const char* nl_code_element(const char* code, int n);
// The code cut into the segments of the posting-code browse (its segment
// lengths, nl_browse_segments): f16 the first segment as "%-16.16s"; f14,
// f12, f10 and f8 the next ones, one hyphen skipped between each two, as
// "%-14.14s" ... "%-8.8s", or that many blanks for a segment of length 0.
// The outputs hold 17, 15, 13, 11 and 9 bytes.
void nl_code_fields(const char* code, char* f16, char* f14, char* f12, char* f10, char* f8);

// The code text of a row's nine one-character code fields (each a
// character and its NUL, two bytes, from record on): the fields in the
// order 1, 2, 3, 4, 9, 5, 6, 7, 8 into text (10 bytes), an empty field as
// a blank.
void nlmst_code_text(const char* record, char* text);
