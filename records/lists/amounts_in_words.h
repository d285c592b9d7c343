// Amounts written out in words for cheques, refunds and remittances, in the
// payee's language.
//
// The words and the grammar of a language are data: the language word
// table "<code>lang.m" (code cut to 4 characters) of the master directory
// holds numbered word rows with their small rules, and five fixed words
// (unit and sub-unit names, singular and plural, and the decimal
// separator). The amount is decomposed recursively with those rows and the
// words flow into up to ten print lines whose widths are those of the
// fields "line1" to "line10" of the caller's print form.
//
// The word list of the last language loaded stays in memory until another
// language is asked for.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

constexpr int LANG_LINES = 10;
constexpr int LANG_LINE_SIZE = 101;  // 100 characters and a NUL
using lang_line = std::array<char, LANG_LINE_SIZE>;
using lang_lines = std::array<lang_line, LANG_LINES>;

// One row of a language word table (168 bytes, each field a text and NUL).
struct lang_word_row {
    char number[8];     // the value of the word, or a letter for a fixed word
    char type[2];       // "Y" for a multiplier word
    char first_op1[2];
    char first_op2[2];
    char first_operand1[8];
    char first_operand2[8];
    char divisor_offset[8];
    char word[51];
    char second_op1[2];
    char second_op2[2];
    char second_operand1[8];
    char second_operand2[8];
    char remainder_offset[8];
    char joining[51];
};
static_assert(sizeof(lang_word_row) == 168);

// Writes amount (digits with an optional leading '-' and decimal part; its
// decimal mark is replaced in place by the language's separator) in words
// into lines, in the language code (right-trimmed; "" is "LOC"), flowing
// them over the widths of the fields "line1".."line10" of print form
// `form`. first_line counts only where LEGALPAPER is INDIA. A missing or
// empty word table, or a word that fits no line, leaves the lines filled
// with asterisks and a note in the run log. errcode: that of the table
// calls.
void lang_load(lang_lines& lines, std::string_view language, char* amount, std::string_view form, int first_line);

// Loads the word list and fixed words of a language (the list of the
// previous language is dropped first). A table that cannot be opened ends
// the program ("no_file"). errcode: that of the last read.
void lang_read_words(std::string_view language);

// Flows one word into the lines: into the current line when it fits, else
// into the first following line up to last_line (1-based) wide enough for
// it, which becomes the current line (0-based, in/out). A word that fits
// no line fills the lines with asterisks and writes a dump to the system
// log. Returns false in that case.
bool lang_emit_word(std::string_view word, int last_line, const std::array<int, LANG_LINES>& widths,
                    lang_lines& lines, int& current);

// The operator test of the word rules: '<', '=', '>', 'X'/'x' (differs) of
// value against operand; any other operator is false.
bool lang_compare(char op, long long value, long long operand);

// Drops the word list kept in memory (the next call loads again).
void lang_forget();
