// The text search of the product and serial-number searches: where a
// pattern stands inside a text.
#pragma once

// The 1-based position of the first place where pattern stands in text, or
// 0 when it stands nowhere, the pattern is empty, or the pattern is longer
// than the text. Both texts lose their trailing blanks in place first (a
// text of blanks only keeps its first blank). With ignore_case set, two
// characters match when they agree with the bit 0x20 set, so that upper-
// and lower-case letters match. errcode is not touched.
int str_find_text(char* text, char* pattern, int ignore_case);

// 1 when pattern stands anywhere in text, case ignored as above, with '%'
// in the pattern matching any run of characters and '_' any one character
// (as the pattern of an SQL LIKE between two '%'); else 0. Trailing blanks
// of both are not counted; an empty pattern matches every text. The texts
// are not changed.
int str_like_text(const char* text, const char* pattern);
