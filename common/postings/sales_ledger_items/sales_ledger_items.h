// Shared services of the sales ledger: the process-wide handles of the
// item table (slitem.m) and the list table (oplist.m) with their keyed
// reads, the browse for choosing an open item, the sales cross references
// (slxrefr.m) that tie payments and letters to invoices, and the browse of
// interest categories.
#pragma once

struct slitem_row;
struct slxrefr_row;

constexpr int SLITEM_ROW = 443;
constexpr int OPLIST_ROW = 120;

// Operations of the shared handles.
constexpr int SL_HANDLE_OPEN = 1;
constexpr int SL_HANDLE_CLOSE = 2;
constexpr int SL_HANDLE_SET = 4;

// The shared handle of oplist.m / slitem.m: operation 1 opens the table
// (value: the open mode) unless open, 2 closes it, 4 sets it to value, any
// other only answers it. The handle (-1 while closed, and again once a
// company is opened); errcode: the open's status after operation 1.
int oplist_file(int operation, int value);
int slitem_file(int operation, int value);

// Equal read of oplist.m by key (key_number 1 or more) into row (120
// bytes), with lock when asked. True when found; errcode: the status.
bool oplist_read(const char* key, int key_number, int lock, void* row);
// Equal read of slitem.m into row. True when found; errcode: the status.
bool slitem_read(const char* key, int key_number, int lock, slitem_row* row);
// Reads the item after the key held in row. At the end of the table the
// table is positioned again at its start and errcode stays ENDFILE; true
// when an item was read.
bool slitem_next(int lock, slitem_row* row);
// Positions on a key (key 1) without reading. True when found.
bool slitem_position(const char* key, int key_number);
// Zeroes the row after its 18-character key.
void slitem_clear(slitem_row* row);
// True when the item is open (status 'O').
bool slitem_open_filter(const slitem_row& row);
// Browses the items from customer and reference (blank customer: all
// customers, else only that customer's), offering open items only. On F9
// reference (11 bytes) and customer (9 bytes) get the chosen item's; true.
// handle: an open slitem.m, or -1 for the shared one.
bool slitem_choose(int handle, char* reference, char* customer);

// The source of a cross reference: customer and invoice first, then the
// settling item, its date, amount and the further fields.
struct slxref_source {
    char customer[9];
    char invoice[11];
    char item_reference[11];
    char date[9];  // DD/MM/YY
    double amount;
    char further1[13];
    char further2[5];
    char further3[5];
    char further4[10];
};

// The highest sequence of the customer's invoice in slxrefr.m; 0 when it
// has none. A new row takes that plus one.
int slxref_last_seq(const char* customer, const char* invoice);
// Builds the cross-reference row of source with the sequence ("%05d").
void slxref_build(const slxref_source& source, slxrefr_row* row, int sequence);
// Reads the first cross reference of an 18-character customer and invoice
// key into row (slot: the record-access slot, lock when asked). False when
// that invoice has none, even when rows of a later key exist.
bool slxref_read_first(const char* key, slxrefr_row* row, int slot, int lock);
// Writes a built row into slxrefr.m (slot 2). True when written; errcode.
bool slxref_write(const slxrefr_row& row);

// An interest category row (47 bytes).
#pragma pack(push, 1)
struct interest_category {
    char code[4];
    char description[21];
    char unused[2];
    int latitude_days;
    char rest[16];
};
#pragma pack(pop)
static_assert(sizeof(interest_category) == 47);

// Browses the interest categories through handle from code (4 bytes);
// on F9 the chosen code is written "%-3.3s" into code. The key that ended
// the browse.
int interest_cat_browse(char* code, int handle);
