// Stock-take cards: the card header (sttakeh.m with its extension of
// product groups D to F) and lines (sttaked.m with its extension of layer
// status and pallet), their keys, and the routines that the maintenance
// program and the print run share: the initialisers, the card-type text,
// the product filter of the card's ranges and the card lock.
#pragma once
#include <string>
#include <string_view>

#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "tables/stock.h"
#include "tables/stock_take.h"

#include <cstddef>

constexpr int ST_TAKE_HEADER_FILE = 482;  // sttakeh.m
constexpr int ST_TAKE_HEADER_X_FILE = 483;
constexpr int ST_TAKE_LINE_FILE = 564;  // sttaked.m
constexpr int ST_TAKE_LINE_X_FILE = 565;
constexpr int ST_TAKE_HAND_MAX = 230;  // products of one hand selection

static_assert(sizeof(sttakeh_row) == 488 && sizeof(sttakeh_x) == 72);
static_assert(sizeof(sttaked_row) == 218 && sizeof(sttaked_x) == 45);
static_assert(offsetof(sttakeh_row, excl_date) == 396 && offsetof(sttaked_row, consol_weight) == 170);

// Line kinds, in key order: frozen lines, marker lines, selection lines.
constexpr char ST_TAKE_FROZEN = 'B';
constexpr char ST_TAKE_MARKER = 'C';
constexpr char ST_TAKE_SELECTION = 'S';
// The suffix of the frozen line of a product that is not traceable.
constexpr const char* ST_TAKE_UNTRACKED = "~~~~~~";

// "C%05.5d" of a card number (1 to 99999) into a field of 8.
void st_take_card_key(char (&out)[8], long number);
// "%-6.6s%c%-6.6d%-6.6s": the key of line number n of kind on the card.
std::string st_take_line_key(std::string_view card, char kind, long number, std::string_view suffix);

// Writes text into a text field of width bytes: blank-filled, NUL last.
void st_take_blank_set(char* field, size_t width, std::string_view text);
template <size_t N>
void st_take_blank_set(char (&field)[N], std::string_view text) {
    st_take_blank_set(field, N, text);
}
// Prepares a new card header and its extension; the key is not touched.
void st_take_header_init(sttakeh_row& header, sttakeh_x& x);
// Prepares a line; the key and consol_weight are not touched.
void st_take_line_init(sttaked_row& line);
// The text of the card's type (at most 20 characters).
std::string st_take_type_text(const sttakeh_row& header);

// The card whose ranges st_take_product_selected applies, and whether the
// stock is held in a queue and product groups D to F are in use; set by
// the caller before the browse or scan that calls the filter.
void st_take_filter_set(const sttakeh_row& header, const sttakeh_x& x, bool queue_mode, bool groups_d_f);
// 1 when the stock record passes the ranges of the card set, else 0. The
// warehouse and product range are the caller's scan.
int st_take_product_selected(const stock_row& stock, const stock_x& x);

// The card lock of card_key (its first 6 characters): mode 1 takes it (0
// taken; 1 busy: the header is held by another user's record lock, or
// the lock row is held by a live process), mode 2 tests it (1 when the
// lock row is held), mode 3 releases it (0). header_handle is a handle on sttakeh.m. A negative
// status when stlock.m cannot be opened or written.
int st_take_card_lock(const char* card_key, int mode, int header_handle);

// The stock directory's paths of the card programs' tables.
std::string st_take_path(const char* table);
// The path of a work table "st%05.5d<suffix>.t" in the work directory.
std::string st_take_work_path(long unique, const char* suffix);
