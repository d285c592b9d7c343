// Small helpers shared by the record layer and the business programs:
// column captions and caption labels of form fields, the standard field
// checks with their pop-ups and refocus, an allocation that ends the
// program when memory runs out, packing of fixed-width fields in a running
// buffer, sequence-number texts, program names, and debug pop-ups.
//
// Nothing here touches errcode unless it says so.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Flags of the field checks.
constexpr int CHK_SILENT = 0x01;       // no pop-up; the refocus field is still given
constexpr int CHK_BLANK_OK = 0x02;     // an empty answer (or date 0) passes
constexpr int CHK_CAPTION_TITLE = 0x40;  // the caption argument is the pop-up's title

// ---------------------------------------------------------------- captions

// The caption of a column: the text of message "c_" followed by the
// column name cut to 18 characters.
std::string col_caption(const char* column);
// 1 when name does not start with "%%", else 0.
int is_plain_name(const char* name);
// The name of a column's caption field on a form: the column name cut to
// 18 characters followed by "_:". One of 20 buffers used in turn.
const char* field_label_name(const char* column);
// The caption label for the caption field of the column on form: the
// caption padded with blanks and ended by ':' to exactly the field's width
// when it fits (at most 78), the caption alone when it does not, "" when
// the form has no such field. One of 20 buffers used in turn: a label
// stays valid until 20 more have been made. errcode unchanged.
const char* field_label_text(const char* form, const char* column);
// The label rule of field_label_text: the caption (cut to 78) padded with
// blanks and ended by ':' to exactly width characters (at most 78) when
// the caption and ": " fit; otherwise the caption alone.
std::string caption_label(std::string_view caption, int width);
// Puts field_label_text into element 0 of the form's caption field.
void field_label_put(const char* form, const char* column);
// Shows field_label_text of the current form in the caption field, bound
// as field number field_number.
void field_label_show(int field_number, const char* column);

// ---------------------------------------------------------------- field checks

// Each returns 1 when the value passes and 0 when not. On failure a
// pop-up is shown (unless CHK_SILENT): the check's message key followed by
// "_p" with the caption of caption_column as parameter, or by "_n" when
// caption_column is empty; with CHK_CAPTION_TITLE the caption_column text
// itself is the title of a list pop-up. *refocus (when given) receives the
// form field number of field, or of caption_column when field is empty.

// An answer containing one of Y, y, N, n (it is then upper-cased in
// place); an empty answer only with CHK_BLANK_OK. Key "invalid_yes".
int chk_yes_no(char* answer, const char* caption_column, const char* field, int* refocus, int flags);
// A day number above 0; 0 only with CHK_BLANK_OK. Key "invalid_date".
int chk_date(long date, const char* caption_column, const char* field, int* refocus, int flags);
// An empty to, or from not above to (text order). Key "invalid_range".
int chk_range(const char* from, const char* to, const char* caption_column, const char* field, int* refocus,
              int flags);
// A to date of 0, or one not before from. Key "invalid_date_range".
int chk_date_range(long from, long to, const char* caption_column, const char* field, int* refocus, int flags);
// value not below from and (to empty or value not above to); no pop-up.
int chk_str_range(const char* from, const char* to, const char* value);
// low <= value and (high == 0 or value <= high); no pop-up.
int chk_int_range(long low, long high, long value);
// The failure of a check: the pop-up and refocus described above.
void field_error(const char* key, const char* caption_column, const char* field, int* refocus, int flags);

// ---------------------------------------------------------------- memory and packing

// count <= 0: an uninitialised block of size bytes; else a zeroed block of
// count x size bytes. Out of memory (or a size that overflows) ends the
// program with "out_of_memory" naming the caller. The caller frees it.
void* xalloc(long count, size_t size, const char* caller);

// Copies width characters of buffer from *offset into dest (width + 1
// bytes) as a text, and advances *offset by width.
void rec_take(char* dest, const char* buffer, int* offset, int width);
// Writes text at *offset of buffer, cut and blank-filled to exactly width
// characters, and advances *offset by width.
void rec_put(char* buffer, const char* text, int* offset, int width);

// new = a x b rounded to decimals; stores new in *stored and returns new
// minus the value *stored held before.
double round_product_delta(double a, double b, double* stored, int decimals);

// ---------------------------------------------------------------- sequence numbers

// The number without decimals right-aligned in exactly width characters,
// in one buffer that the next call overwrites. A width above 20 (or below
// 0) ends the program ("EncodeSequenceNumber length too long"); a number
// wider than width keeps all its digits.
const char* EncodeSequenceNumber(double number, int width);
// The largest number of width digits as text (EncodeSequenceNumber).
const char* seq_max(int width);
// 999999.
long seq_max6();

// ---------------------------------------------------------------- programs

// The name of the running program, "" when none is set.
std::string prog_name_or_blank();
// The description of the named program (message "prog_<name>"), "" when
// it has none.
std::string prog_desc_or_blank(const char* name);

// ---------------------------------------------------------------- debug pop-ups

// Each shows its first line (and the second line when given) with a key
// line and returns the key that closed it; F1 ends the program (finish(0)).
// With keys set, F1 to F9 are allowed and the key line is message
// "pop_debug_keys" under the title "Debug". gotkey is kept.
int debug_pop_text(const char* text, int keys);
int debug_pop_char(const char* name, char value, const char* line2, int keys);
int debug_pop_double(const char* name, double value, const char* line2, int keys);
int debug_pop_errcode(const char* line2, int keys);
int debug_pop_bool(const char* name, int value, const char* line2, int keys);
int debug_pop_long(const char* name, long value, const char* line2, int keys);
int debug_pop_string(const char* name, const char* value, const char* line2, int keys);
int debug_pop_date(const char* name, long day, const char* line2, int keys);

// The text of a double as debug_pop_double shows it: 18 decimals with the
// trailing zeros cut, keeping one after the point (2.5, 3.0).
std::string debug_double_text(double value);
// The name of an errcode value: NOERROR, MISSING, DUPLICATE, ENDFILE,
// FLOCKED, LOCKED or ERROR.
const char* debug_errcode_name(int status);
