// Numbers of sales orders, quotations and standard orders: the next free
// number of a series (OPLASTORD, OPLASTQUOT, OPLASTSORD, or per company
// prefix "OPLAST" + prefix + "OR"/"QU"/"SO"), the prefix of an existing
// number, and the numbers of back orders (the original number with "/k",
// or a fresh order number).
#pragma once
#include <string>
#include <vector>

// Bytes of an order number buffer: 10 characters and NUL.
constexpr int OP_NUMBER_SIZE = 11;

// The next free number of the series of kind ('Q' quotations, 'S'
// standard orders, anything else sales orders) that is not a key of the
// table of header_handle: on entry number holds the prefix source (what
// was typed, or a prefix), on return the 10-character number. A sales
// order never takes the last invoice number (OPLASTINO). The series runs
// 1 to 999999 and wraps to 1; the key keeps the number given out. 0 when
// given out; -1 after "system_key_missing" (number unchanged),
// "numbers_exhausted" (one full cycle without a free number; nothing
// written) or a failed write-back. A clerk is asked "system_key_locked"
// while another user holds the series. errcode: the last table status.
int op_next_number(int header_handle, const char* kind, char* number);

// The company prefix of an existing number (two characters, then one,
// whose series key "OPLAST" + prefix + "OR" ("IN" for mode 'I') exists;
// mode 'C' looks at the characters after a two-character lead, only when
// OPPSTPREFX is YES), or "" when prefixes are not in use or none is known.
// A static text overwritten by the next call.
const char* op_last_number_keys(const char* number, const char* mode);

// A fresh sales order number with the prefix of order into number
// (OP_NUMBER_SIZE bytes). -1 when drawn; 0 when not, after
// "no_more_numbers" when report is set.
int opback_new_number(int header_handle, char* number, int report, const char* order);

// The highest back-order suffix: OPBKORDLIM, 9 when negative, at most 99;
// 0 when every back order takes a fresh number.
int op_backorder_limit();

// A message for the clerk kept while a transaction holds writes, so that
// he reads it once they have ended and nobody waits for him meanwhile.
struct op_kept_message {
    std::string key;
    std::vector<std::string> args;
};

// The numbering of one back order: the first number to try and, after a
// write of it met DUPLICATE, the next ones.
struct opback_numbering {
    int header_handle;
    char original[OP_NUMBER_SIZE];
    int limit;     // op_backorder_limit()
    int override;  // OPBCKOVRDE is YES: numbers too long are cut to 10
    int attempts;
    std::vector<op_kept_message>* kept;  // where refusals go; null: pop-ups
};
// The first candidate for a back order of original into number
// (OP_NUMBER_SIZE bytes, "%-10.10s"): original + "/1" (its first 8
// characters), its suffix raised by one while below the limit, or a fresh
// number. 0; -1 after "ord_no_too_big" (a number too long for a suffix
// without OPBCKOVRDE) or "no_more_numbers": the run ends. With kept given
// these refusals (and those of opback_number_next) are added to it, for
// a caller whose writes are open to tell once they have ended, instead of
// a pop-up.
int opback_number_first(opback_numbering* state, int header_handle, const char* original, char* number,
                        std::vector<op_kept_message>* kept = nullptr);
// The next candidate after number met DUPLICATE: its suffix raised while
// below the limit, else (and always after 100 tries, or with limit 0) a
// fresh number. 0; -1 as opback_number_first, or after "numbers_exhausted"
// when the tries exceed what the series can give.
int opback_number_next(opback_numbering* state, char* number);
