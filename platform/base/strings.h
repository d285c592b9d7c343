// String routines of the runtime, for fixed-width record fields.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Compares two texts as if the shorter were padded with blanks; a NUL ends a
// text. Bytes compare unsigned. Negative, 0 or positive.
int _scomp(std::string_view a, std::string_view b);

// Copies len characters of src from start into dest (dest_size bytes with
// room for the NUL); a start past the end copies nothing. Never writes past
// dest_size. Returns dest.
char* s_cpsubstr(char* dest, size_t dest_size, std::string_view src, size_t start, size_t len);

// Removes trailing blanks in place. Returns s.
char* s_rspace(char* s);
// The text without trailing blanks and NULs.
std::string_view rtrim(std::string_view s);
// The text without leading and trailing blanks.
std::string_view trim(std::string_view s);

// Upper-cases ASCII letters in place. Returns s.
char* s_upcase(char* s);
std::string upcase(std::string_view s);

// Joins the parts into dest (dest_size bytes with room for the NUL); what
// does not fit is cut. Returns dest.
char* s_joinstr(char* dest, size_t dest_size, std::initializer_list<std::string_view> parts);

// The highest character of key order, used to position after every key that
// starts with a given prefix.
char HighChar();
// True for a name that may stand for a file or table: 1 to max letters,
// digits, '-' or '_', with at most one '.' (so no '/' and no "..").
bool plain_file_name(std::string_view name, size_t max);

// The text of a fixed-width field: up to its first NUL or its width.
std::string_view field_text(const char* field, size_t width);
// Writes text into a fixed-width field, cut to width-1 and NUL-filled.
void field_set(char* field, size_t width, std::string_view text);
// Writes text into a fixed-width field padded with blanks to width (no NUL).
void field_pad(char* field, size_t width, std::string_view text);
// Writes text into a fixed-width field, cut to width and NUL-padded: a text
// that fills the field has no terminator.
void field_fill(char* field, size_t width, std::string_view text);
// The double stored at field, a packed row's column that may lie unaligned.
double field_double(const char* field);
// Stores value at field in the same way.
void field_put_double(char* field, double value);

template <size_t N>
std::string_view field_text(const char (&field)[N]) {
    return field_text(field, N);
}
template <size_t N>
void field_set(char (&field)[N], std::string_view text) {
    field_set(field, N, text);
}
// True when two code fields hold the same code as the record layer keys
// it: each up to its first NUL, trailing blanks not counting. A row
// written blank-padded and a field filled from the screen NUL-padded hold
// the same code.
inline bool field_same(std::string_view a, std::string_view b) { return _scomp(a, b) == 0; }
template <size_t N, size_t M>
bool field_same(const char (&a)[N], const char (&b)[M]) {
    return field_same(field_text(a, N), field_text(b, M));
}
