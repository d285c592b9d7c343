// The keyed in-memory list: the container of every work list, deferred
// update list and browse list. Fixed-size records, copied in and out, kept
// in up to six orders at once; each order ("chain") is sorted on a
// fixed-width text field of the record, or keeps the order of writing when
// its key length is 0. Every chain has its own cursor.
//
// Use: clear an ll_list, fill its definition fields, call ll_create; then
// write, read, rewrite and erase; ll_destroy frees it all. Results follow
// the system's truth values: -1 for success or a record found, 0 for
// failure or nothing found.
//
// Misuse (an uncreated list, a bad definition, mode or key number, a
// duplicate key 0 on a unique list, no current record) is reported through
// ll_error: it ends the program, or, when TEST_LINKEDLIST is set, shows the
// text and the call returns 0 with the list unchanged.
#pragma once
#include <cstdint>
#include <string_view>

constexpr int LL_MAX_KEYS = 6;
constexpr int32_t LL_MAX_DATA_SIZE = 100000;
constexpr int32_t LL_MAX_KEY_LENGTH = 200;
constexpr int32_t LL_CREATED = 22157;  // state of a created list

struct ll_node;  // a record and its links; owned by the list

struct ll_list {
    // Definition, filled by the caller before ll_create.
    int32_t data_size;                  // bytes per record, 1 to 100000
    char dup_mode;                      // 'U' unique key 0, 'D' duplicates allowed
    int32_t key_count;                  // 0 to 6; 0 becomes one key of length 0
    int32_t key_offset[LL_MAX_KEYS];    // where key i starts in the record
    int32_t key_length[LL_MAX_KEYS];    // 0 to 200; 0 keeps the order of writing

    // State, kept by the list operations.
    int32_t count;                      // records in the list
    int32_t state;                      // LL_CREATED while created
    int32_t current_key;                // chain of the last positioning or write; -1 after create
    ll_node* first[LL_MAX_KEYS];        // head of each chain
    ll_node* cur_prev[LL_MAX_KEYS];     // per chain: the node before the cursor
    ll_node* cur[LL_MAX_KEYS];          // per chain: the node at the cursor, if any
    ll_node* cur_next[LL_MAX_KEYS];     // per chain: the node after the cursor
    ll_node* last[LL_MAX_KEYS];         // tail of each chain

    // Private to the list operations: the definition as created (so that a
    // later change of the fields above cannot break the stored records), the
    // search tree of each chain, and the bookkeeping that keeps searches
    // exact when a caller changes key fields in place.
    int32_t size_;
    int32_t keys_;
    int32_t koff_[LL_MAX_KEYS];
    int32_t klen_[LL_MAX_KEYS];
    char dup_;
    uint8_t unsorted_[LL_MAX_KEYS];
    uint32_t seed_;
    ll_node* root_[LL_MAX_KEYS];
    ll_node* exposed_;
};

// Checks the definition and makes the list empty and created: record count
// 0, current key -1. Key count 0 is stored as one key of length 0. Returns
// -1, or 0 after an error ("create : list exists", "create : invalid data
// size", "create : invalid keys", "create : invalid key length", "create :
// invalid key").
int ll_create(ll_list* list);

// Frees every record and creates the list again with the same definition.
// -1, or 0 after "clear : list not created".
int ll_clear(ll_list* list);

// Frees every record and makes the list not created, so that the header
// can be created again with another definition. -1; 0 (and no error) when
// the list was not created.
int ll_destroy(ll_list* list);

// Adds a copy of the record (data_size bytes) on every chain, after any
// records with equal keys, and puts each chain's cursor on it; the current
// key becomes the last key. -1; on a list not in mode 'D', a record whose
// key 0 equals one already there is the error "write : duplicate record"
// and nothing is added.
int ll_write(ll_list* list, const void* record);
// As ll_write, but a duplicate key 0 only returns 0.
int ll_write_quiet(ll_list* list, const void* record);
// As ll_write, without a result.
void ll_add(ll_list* list, const void* record);

// Moves the cursor of chain key by mode and copies the record there to
// record (when not null):
//   'D' the first record whose key equals the text in key_text (at most the
//       key's length; chains with a key only); on a miss the cursor stands
//       between the neighbours of the key and nothing is copied;
//   'F' first, 'L' last, 'N' next, 'P' previous ('N' on a fresh cursor
//       reads the first record, 'P' the last; after running off an end,
//       the opposite move reads the end record again).
// For modes other than 'D' the record's key text is also copied to
// key_text (when not null and the chain has a key), which must hold the
// key's length + 1 bytes. -1 when a record was copied (the current key
// becomes key), else 0. Errors: "read : invalid key no.", "read : invalid
// mode".
int ll_read(ll_list* list, char mode, int key, char* key_text, void* record);
// ll_read on key 0 without key text.
int ll_read0(ll_list* list, char mode, void* record);

// Puts the cursor of chain key on its n-th record (from 1) and copies it
// as an 'N' read does. 0, moving nothing, when n is outside 1 to count.
int ll_read_nth(ll_list* list, int n, int key, char* key_text, void* record);
// ll_read_nth on key 0 without key text.
int ll_read0_nth(ll_list* list, int n, void* record);

// Overwrites the record at the cursor of the current key in place. The
// record keeps its place on every chain even if its key fields change, so
// a caller that changes keys erases and writes instead. -1; "rewrite : no
// current link" when there is no such record.
int ll_rewrite(ll_list* list, const void* record);

// Removes the record at the cursor of the current key from every chain.
// Cursors that stood on it stand between its neighbours, so a following
// 'N' read gives the record after it. -1; "erase : no current link" when
// there is no such record.
int ll_erase(ll_list* list);

// Unkeyed lists only ("write : list is indexed"): inserts the record so
// that it becomes the n-th, n from 1 to count + 1, and puts the cursor on
// it. -1; another n is "write : invalid number" and adds nothing.
int ll_insert_at(ll_list* list, int n, const void* record);
// As ll_insert_at, but an n past the end puts the record last and an n
// below 1 puts it first; the result is then 0 and no error is reported.
int ll_insert_at_or_end(ll_list* list, int n, const void* record);

// Unkeyed lists only ("move : list is indexed"): moves the record at the
// cursor to the front ('F') or the end ('L'); the cursor stays on it. -1;
// "move : no current link", "move : invalid mode".
int ll_move(ll_list* list, char where);

// The list's own copy of the record at the cursor of the current key, for
// reading or changing fields in place until the next call on the list;
// nullptr when the list is not created, the current key is -1 or that
// cursor stands on no record. Reports nothing.
char* ll_current_data(ll_list* list);

// Reports a misuse of the list: "linked list error : <text, at most 30
// characters> (data size <n>)". With TEST_LINKEDLIST set it is shown as a
// pop-up; otherwise the program ends with it. Returns 0.
int ll_error(const ll_list* list, std::string_view text);

// Where a misuse is shown while TEST_LINKEDLIST is set: a pop-up, unless a
// test of the list itself looks at the lines instead (null: the pop-up).
using ll_show_fn = void (*)(std::string_view line);
void ll_set_show(ll_show_fn fn);
