// The paged browse of a keyed linked list (ll_list): the records shown on
// an array form of the screen runtime a page of lines at a time, with
// scrolling, paging, a search by key, printing and the choice of a record.
//
// The caller builds the list, initialises the browse (lb_init) with its
// record buffer and form, declares which form fields show which texts
// (lb_column, lb_column_fmt), binds or unbinds key actions and runs it
// (lb_run). Every read of the browse copies the record into the caller's
// buffer, so a column whose value points into that buffer shows the field
// of whichever record is being shown; on return the buffer holds the chosen
// record.
//
// Two modes: scrolling (the default: a page is whatever run of lines
// follows the first line shown) and paging (fixed pages numbered from 1;
// the form shows "lines", "page" and "pages"). Paging and a selection
// routine exclude each other. None of these calls touches errcode.
#pragma once
#include <cstdint>

#include "records/lists/linked_list.h"

struct lb_browse;

// A key action: called with the browse and the action's data.
using lb_action_fn = int (*)(lb_browse* browse, void* data);
// A selection routine: 0 hides the record.
using lb_select_fn = int (*)(lb_browse* browse, void* record, void* data);
// A column's format routine: the text of the value (the record buffer when
// the column has no value link) in a buffer of the routine's own.
using lb_format_fn = const char* (*)(const void* value, int32_t argument);

constexpr int LB_ACTIONS = 45;    // slot 0 reads a key; 1 to 44 keys 1 to 44
constexpr int LB_KEY_MAX = 200;   // longest key text of a search
constexpr int LB_NAME = 20;       // form and field names

struct lb_action {
    lb_action_fn routine = nullptr;
    void* data = nullptr;
};

struct lb_browse {
    ll_list* list = nullptr;
    int32_t key = 0;               // chain of the list that orders the browse
    char order = 'A';              // 'D' descending, any other ascending
    void* record = nullptr;        // the caller's buffer of the list's data size
    char form[LB_NAME + 1] = {};   // base form
    char array_field[LB_NAME + 1] = {};
    int32_t highlight = 1;         // attribute of the cursor line's array field; 0 none
    int32_t paging = 0;            // -1 paging mode
    ll_list columns{};             // column records, unique on the field name
    lb_action actions[LB_ACTIONS];
    lb_select_fn select = nullptr;
    void* select_data = nullptr;
    int32_t last_key = 0;
    int32_t lines = 0;             // lines of the array field
    int32_t form_pages = 1;        // 1 + continuation forms
    char first_key[LB_KEY_MAX + 1] = {};
    int32_t page = 1;
    int32_t shown = 0;             // records on the page now
    int32_t cursor = 1;            // line of the cursor, from 1
    int32_t form_page = 1;         // 1 base form, n continuation form n
    char current_form[LB_NAME + 4] = {};
};

// Clears the browse, stores list and record buffer, sets the form (as
// lb_set_form with highlight 1), chain 0 ascending, binds the default key
// actions and creates the empty column list.
void lb_init(lb_browse* b, ll_list* list, void* record, const char* form, const char* array_field);
// Sets what is given (null / -1 keep): a given form is opened and measured
// (an array that does not start at element 1 ends the program with
// "browse_start_not_1"); a name of at most 17 characters also counts its
// continuation forms NAME_02, NAME_03 ...
void lb_set_form(lb_browse* b, const char* form, const char* array_field, int highlight);
// Sets the chain (-1 keeps it) and the order letter (NUL keeps it).
void lb_set_key(lb_browse* b, int key, char order);
// Paging mode on; refused with the pop-up "paging_and_select" while a
// selection routine is set.
void lb_set_paging(lb_browse* b);
// Sets the selection routine; in paging mode the pop-up
// "paging_and_select" is shown and paging goes off.
void lb_set_select(lb_browse* b, lb_select_fn routine, void* data);
// A column showing the text at value in the form field.
void lb_column(lb_browse* b, const void* value, const char* field);
// A column with a format routine; replaces a column of the same field.
void lb_column_fmt(lb_browse* b, const void* value, const char* field, lb_format_fn routine, int32_t argument);
// Binds slot 0 to 44 (slot 0 only to a routine); other slots are ignored.
void lb_set_action(lb_browse* b, int slot, lb_action_fn routine, void* data);
// Unbinds slot 1 to 44.
void lb_clear_action(lb_browse* b, int slot);
// Positions at the key (null: the key field of the record in the buffer;
// cut to 200 characters) with the found record on line `line` (0: the
// middle line) and shows the page. A key that matches no record positions
// at the first greater one.
void lb_search(lb_browse* b, const char* key, int line);
// Re-positions (the page starts at its first key, or the last page when
// nothing is left from there) and shows the page again.
void lb_redraw(lb_browse* b);
// Reads a key (slot 0) and calls the action bound to it; keys without an
// action ring the bell. Returns the key.
int lb_dispatch(lb_browse* b);
// lb_search at the buffer's key, then lb_dispatch until F1, or F9 while the
// page shows a record; then lb_close. Returns 1 or 9.
int lb_run(lb_browse* b);
// Closes the current form and destroys the column list.
void lb_close(lb_browse* b);

// The default key actions (bound by lb_init), for callers that bind them
// again or call them from their own actions.
int lb_get_key(lb_browse* b, void* data);
int lb_noop(lb_browse* b, void* data);
int lb_search_key(lb_browse* b, void* data);
int lb_page_first(lb_browse* b, void* data);
int lb_page_next(lb_browse* b, void* data);
int lb_page_prev(lb_browse* b, void* data);
int lb_accept(lb_browse* b, void* data);
int lb_print(lb_browse* b, void* data);
int lb_form_page_prev(lb_browse* b, void* data);
int lb_form_page_next(lb_browse* b, void* data);
int lb_cursor_up(lb_browse* b, void* data);
int lb_cursor_down(lb_browse* b, void* data);
