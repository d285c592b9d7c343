// Bins: the stock locations of a warehouse (stkbin.m), their zone rows
// while the bin regime of project DA0771 is installed (stkbinx1.m), the
// shape a site prescribes for bin numbers (a format mask with an optional
// check letter), the check of an entered bin with its creation on request,
// the maintenance screen, the browses and the status change after stock
// went in or out. The screens run in application st/st_bin_maintenance and
// give the caller's application back on every way out.
//
// Bin numbers are texts of up to 10 characters in buffers of at least
// BIN_NUMBER_SIZE bytes. The stock settings (common/stock/stock_settings) must
// be loaded: bin control, its CREATE word, the mask and its placeholder
// characters come from there.
#pragma once

struct stkbin_row;

constexpr int STKBIN_FILE = 808;      // stkbin.m
constexpr int STKBIN_ZONE_FILE = 1075;  // stkbinx1.m
constexpr int BIN_NUMBER_SIZE = 11;   // 10 characters and the NUL

// Results of bin_mask_check.
constexpr int BIN_MASK_FITS = 0;
constexpr int BIN_MASK_CHECK_LETTER = 1;
constexpr int BIN_MASK_FORMAT = 2;

// ---------------------------------------------------------------- format

// The check letter of the characters from start up to (not including)
// end: 'A' plus the sum of position (from 1) times character code, modulo
// 26.
char bin_check_letter(const char* start, const char* end);

// Checks bin (trailing blanks ignored) against mask. chars holds the four
// placeholder characters: letter, digit, letter or digit, check letter;
// any other mask character is a literal. A bin one character shorter than
// the mask gets the check placeholder appended. In entry mode (verify 0)
// the check position may hold the placeholder or the right letter and is
// completed with the letter; with verify set it must hold the letter. The
// walk ends after a check position. BIN_MASK_FITS (bin then completed, when
// the mask is not blank; a blank mask leaves it as it was),
// BIN_MASK_CHECK_LETTER, or BIN_MASK_FORMAT (a wrong character, or
// characters of mask or bin left over). Letters are A-Z and a-z, digits
// 0-9, byte by byte.
int bin_mask_check(const char* mask, const char* chars, char* bin, int verify);

// bin_mask_check with the settings' STBINFMT and STBINCHAR: -1 when the bin
// fits (completed), else 0 after the pop-up "bin_digit_bad" or
// "bin_format_bad" (with the mask). errcode is left alone.
int bin_format_check(char* bin, int verify);

// ---------------------------------------------------------------- checks

// The check of an entered bin of the warehouse on the open stkbin.m
// handle: -1 when the bin is on file (or was created now), else 0. gotkey
// is left 9 when the caller may go on (the bin exists, was created, or a
// bin not on file was accepted with F9) and 1 when it is refused. A bin
// that fails its format is refused at once. A missing bin is offered as the
// bin control and its CREATE word say: "bin_blank" for a blank bin (F1,
// F9), "bin_warning" under WARNING (F1, F9, and F8 to create it with
// CREATE), "bin_invalid" otherwise (refused, or F1 and F8 with CREATE).
int bin_check(int handle, const char* warehouse, char* bin);

// -1 for a blank zone, or a zone that is a narrative code of type "074";
// else 0.
int bin_zone_check(const char* zone);

// The status change of a bin after stock went in (direction above 0) or
// came out (0 or below): the clerk is asked whether the bin is now full
// (or empty) unless it already is; F4 sets that status; stock into an
// empty bin not marked full makes it active. The row is read again with
// lock ("bin_locked" lets the clerk retry with F9 or give up with F1) and
// rewritten with its priority kept; row receives it. -1 when a status was
// rewritten, else 0 (errcode: the last table status).
int bin_set_status(int handle, stkbin_row* row, int direction);

// ---------------------------------------------------------------- screens

// Browses the warehouse's bins: the clerk picks the order (F2 by number,
// F3 by status and priority, F4 by alpha code; F1 leaves). In the browse
// by number F2 searches a typed number. -1 when a bin was chosen with F9:
// bin (BIN_NUMBER_SIZE bytes) and row (when given) receive it; else 0.
int bin_browse(int handle, const char* warehouse, char* bin, stkbin_row* row);

// The bin maintenance screen. With create set it creates the given bin (a
// row with the key at once, read back with lock) and edits it as new;
// otherwise it asks bin numbers on form "main" (F2 browses, F9 on a blank
// number steps to the next bin) and edits each. A handle below 0 opens
// stkbin.m here and closes it at the end. In the edit: F4 cycles the
// status active, empty, full; F9 saves; F5 deletes an empty bin after
// "confirm"; F10 prints the bin; F1 leaves, and a bin created by this
// screen and never saved is erased again. -1 when a bin was saved, else 0.
int bin_maintain(const char* warehouse, int handle, int create, char* bin);
