// The texts of a cheque's fixed-length print fields, padded to the field's
// length with the fill string of CHEQUEFILL so that a printed cheque is
// hard to alter: the payee name, the amount in words and in figures, and
// the security line. CHEQPAYSUF is put after the payee name and after the
// security line's amount, CHEQCURRS is the security line's currency. The
// keys are read at every call. A field of length 0 (not on the form) or
// above 240 is not filled. Each builder's result is valid until its next
// call.
#pragma once

// Keeps the name of the cheque print form whose field lengths are asked
// (when set is non-zero); answers the name kept.
const char* cheque_field_name(const char* form, int set);

// The payee name padded to the field: the name without trailing blanks,
// the payee suffix and the fill for the rest of the field (at least once).
const char* cheque_field_pad_prefix(const char* text, const char* field);

// Amount-in-words line number line (1 to 13; a higher one uses line 1's
// place): with filling on, the text without trailing blanks (trimmed in
// place) and the fill to the end of the field, kept per line number.
// Filling off: text itself.
const char* cheque_text_fill(char* text, const char* field, int line);

// The amount in figures: two fills, the amount and the fill to the end of
// the field. Filling off, or a field not filled: text itself.
const char* cheque_payee_text(char* text, const char* field);

// The security line: first (without blanks), the currency text, the amount,
// the payee suffix and the fill to the end of the field; "" when the field
// is not filled.
const char* cheque_words_line(const char* first, const char* amount, const char* field);
