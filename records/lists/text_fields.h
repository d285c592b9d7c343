// Small text routines that list-building code uses on the C texts of
// record fields.
#pragma once

// -1 when the text is empty, null or all blanks; else 0.
int text_is_blank(const char* text);

// Ends the text after its last character that is not a blank. A text of
// blanks only is left as it is, not emptied. Returns text.
char* text_rtrim(char* text);

// Pads the text with blanks to size - 1 characters and puts the NUL at
// size - 1 (a longer text is cut there). Nothing is done when size < 1.
// Returns text.
char* text_pad(char* text, int size);

// -1 when the number in the text is zero or has no more than `decimals`
// decimal places; else 0. A text that is not a number counts as zero.
int text_decimals_ok(const char* text, int decimals);
