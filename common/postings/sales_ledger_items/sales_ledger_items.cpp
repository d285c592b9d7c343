/*
 * Gives posting programs keyed access to sales ledger items, open payment lists and invoice cross
 * references, and two browses to pick from. The item and oplist tables are each reached through
 * one handle kept for the whole program, opened on first use and dropped when another company is
 * opened. Cross references go through FileOpen slots instead. Keyed reads leave their outcome in
 * the global errcode, and a boolean result of false covers both a failed read and a table that
 * could not be opened.
 */
#include "common/postings/sales_ledger_items/sales_ledger_items.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"

// Rows are read as raw bytes of this length, and slitem_next and slitem_clear work by byte offset,
// so the struct may not gain padding or change size.
static_assert(sizeof(slitem_row) == SLITEM_ROW);
static_assert(sizeof(slxrefr_row) == 112);

namespace {

constexpr int kCrossReferences = 313;  // slxrefr.m
constexpr int kItemKey = 18;           // customer 8, reference 10
// slxref_build writes this width as a literal %05d, so the two must change together.
constexpr int kSequence = 5;

// A negative number means not open, which makes open_shared open the table at the next use.
int oplist_handle = -1;
int slitem_handle = -1;

// The shared handles are of the company open when they were opened; its
// handles close when another is opened, and their numbers go to that
// company's tables.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("sales ledger shared handles",
                                                                    [] {
                                                                        oplist_handle = -1;
                                                                        slitem_handle = -1;
                                                                    }),
                                                 true);

// The path of a table in the directory its directory key names.
std::string table_path(const char* dirkey, const char* table) {
    // A missing or blank directory leaves the bare table name. A value of "/data/sl" gives
    // "/data/sl/slitem.m", and one already ending in a slash gets no second one.
    const char* value = syskey_get(dirkey, "00");
    std::string path(rtrim(value ? value : ""));
    if (!path.empty() && path.back() != '/') path += '/';
    return path + table;
}

// The directory key of the two shared tables.
const char* dirkey_of(const char* table) { return table[0] == 'o' ? "OPFILESDD" : "SLFILESDD"; }

// The shared-handle operations of one table.
int shared_handle(int* handle, const char* table, int operation, int value) {
    switch (operation) {
    case SL_HANDLE_OPEN:
        // A handle already held is kept with the mode it was opened in; a later open with another
        // value changes nothing.
        if (*handle < 0) AOpen(table_path(dirkey_of(table), table).c_str(), nullptr, value, handle, value != 0, 0);
        break;
    case SL_HANDLE_CLOSE:
        // The shared handle stays open across calls until asked to close.
        if (*handle >= 0) dbi_close(*handle, 0);
        *handle = -1;
        break;
    // The caller's number replaces the held one, which is not closed here.
    case SL_HANDLE_SET:
        *handle = value;
        break;
    // Any other operation just reports the current handle.
    default:
        break;
    }
    return *handle;
}

// The shared handle of a table, opened read-write on first use.
int open_shared(int* handle, const char* table) { return shared_handle(handle, table, SL_HANDLE_OPEN, 1); }

bool keyed_read(int* handle, const char* table, const char* key, int key_number, int lock, void* row, int length) {
    if (open_shared(handle, table) < 0) return false;
    char k[RECORD_KEY_MAX + 1] = {};
    // The buffer is zeroed first, so the bytes after a short key are zero; a key longer than
    // RECORD_KEY_MAX is cut.
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    errcode = dbi_read(*handle, DBI_EQUAL, k, key_number, lock, row, length);
    return errcode >= 0;
}

// Blank pads both parts to fixed width, so customer "C1" always fills 8 places and the reference
// starts at offset 8. A null part becomes all blanks.
std::string item_key(const char* customer, const char* reference) {
    char key[kItemKey + 1];
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", customer ? customer : "", reference ? reference : "");
    return key;
}

int open_item_row(const char* row) { return slitem_open_filter(*reinterpret_cast<const slitem_row*>(row)); }

// Two decimals apply when the key is absent or empty; a stored "0" is honoured as none.
int local_decimals() {
    const char* value = syskey_get("LOCALDEC", "00");
    return value && value[0] ? std::atoi(value) : 2;
}

}  // namespace

int oplist_file(int operation, int value) { return shared_handle(&oplist_handle, "oplist.m", operation, value); }

int slitem_file(int operation, int value) { return shared_handle(&slitem_handle, "slitem.m", operation, value); }

bool oplist_read(const char* key, int key_number, int lock, void* row) {
    return keyed_read(&oplist_handle, "oplist.m", key, key_number, lock, row, OPLIST_ROW);
}

bool slitem_read(const char* key, int key_number, int lock, slitem_row* row) {
    return keyed_read(&slitem_handle, "slitem.m", key, key_number, lock, row, SLITEM_ROW);
}

// Steps on from the key in the first 18 bytes of row, not from wherever the handle was left, so
// the caller must pass back the row it last received. Other reads on the shared handle in between,
// slitem_position included, do not disturb the walk.
bool slitem_next(int lock, slitem_row* row) {
    if (open_shared(&slitem_handle, "slitem.m") < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, row, kItemKey);
    // Position on the row's key, then take the row after it.
    const int found = dbi_read(slitem_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    (void)found;
    errcode = dbi_read(slitem_handle, DBI_NEXT, key, 1, lock, row, SLITEM_ROW);
    if (errcode == ENDFILE) {
        // The next call starts again from the first item.
        char empty[RECORD_KEY_MAX + 1] = {};
        dbi_read(slitem_handle, DBI_EQUAL, empty, 1, 0, nullptr, 0);
        // Clearing the key makes the next call seek from the empty key; errcode is then set again
        // because it must still tell the caller that the end was reached.
        std::memset(row, 0, kItemKey);
        errcode = ENDFILE;
    }
    return errcode >= 0;
}

bool slitem_position(const char* key, int key_number) {
    if (open_shared(&slitem_handle, "slitem.m") < 0) return false;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    errcode = dbi_read(slitem_handle, DBI_EQUAL, k, key_number, 0, nullptr, 0);
    return errcode >= 0;
}

void slitem_clear(slitem_row* row) {
    // The first 20 bytes stay as they are: the 18 of the key and the two after it.
    std::memset(reinterpret_cast<char*>(row) + kItemKey + 2, 0, SLITEM_ROW - kItemKey - 2);
}

bool slitem_open_filter(const slitem_row& row) { return row.status[0] == 'O'; }

bool slitem_choose(int handle, char* reference, char* customer) {
    if (handle < 0) handle = open_shared(&slitem_handle, "slitem.m");
    if (handle < 0) return false;
    // The columns below are bound to addresses inside this row, which browse fills, so it must
    // outlive the browse call.
    slitem_row row{};
    char key[kItemKey + 2] = {};
    std::snprintf(key, sizeof key, "%s", item_key(customer, reference).c_str());
    const int decimals = local_decimals();
    BrFormat(1, fmsg("item"), BR_TEXT, 19, 0, &row);
    BrFormat(2, fmsg("date"), BR_TEXT, 9, 0, row.item_date);
    BrFormat(3, fmsg("amount"), BR_NUMBER, 14, decimals, &row.base_amount, sizeof row.base_amount);
    BrTitle(fmsg("choose_item"));
    brmsg(1, fmsg("f1_f2") + "  " + fmsg("f3_f6_f7"));
    brmsg(2, fmsg("f9_f10"));
    std::string from, to;
    // With a customer given, the range runs from that customer with a blank reference to the same
    // customer with ten HighChar bytes, taking in all its references. A blank customer sets no
    // range.
    if (customer && customer[0] && std::string_view(customer).find_first_not_of(' ') != std::string_view::npos) {
        char c[9];
        std::snprintf(c, sizeof c, "%-8.8s", customer);
        from = std::string(c) + std::string(10, ' ');
        to = std::string(c) + std::string(10, HighChar());
        brrange(from.c_str(), to.c_str());
    }
    BrSelrec(open_item_row);
    const int ended = browse(3, handle, key, kItemKey, 1, &row, SLITEM_ROW);
    // Only an ending of 9 counts as a choice; otherwise the caller's fields are untouched. On a
    // choice, reference needs room for 11 bytes and customer for 9.
    if (ended != 9) return false;
    std::snprintf(reference, 11, "%.10s", key + 8);
    std::snprintf(customer, 9, "%.8s", key);
    return true;
}

// Seeks to the 18 byte prefix without a sequence, then walks forward while the prefix still
// matches. Keys ending 00001 and 00002 give 2. Zero means no cross reference, or that the table
// could not be opened.
int slxref_last_seq(const char* customer, const char* invoice) {
    const int handle = FileOpen(kCrossReferences, 1);
    if (handle < 0) return 0;
    char prefix[kItemKey + 1];
    std::snprintf(prefix, sizeof prefix, "%-*.*s%-*.*s", 8, 8, customer ? customer : "", 10, 10,
                  invoice ? invoice : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, prefix, kItemKey);
    dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    int last = 0;
    while (dbi_read(handle, DBI_NEXT, key, 1, 0, nullptr, 0) >= 0 && std::memcmp(key, prefix, kItemKey) == 0) {
        char sequence[kSequence + 1] = {};
        std::memcpy(sequence, key + kItemKey, kSequence);
        // Keys come in ascending order, so the last one seen holds the highest number.
        last = std::atoi(sequence);
    }
    return last;
}

void slxref_build(const slxref_source& source, slxrefr_row* row, int sequence) {
    *row = slxrefr_row{};
    char key[sizeof row->xref_key + 1];
    // Customer "C1", invoice "INV7" and sequence 3 give "C1      INV7      00003". The leading
    // zeros make text order equal number order, which slxref_last_seq relies on; the sequence must
    // stay within 0 to 99999.
    std::snprintf(key, sizeof key, "%-*.*s%-*.*s%05d", 8, 8, source.customer, 10, 10, source.invoice, sequence);
    std::memcpy(row->xref_key, key, sizeof row->xref_key);
    field_set(row->item_reference, source.item_reference);
    field_set(row->xref_date, source.date);
    row->amount = source.amount;
    field_set(row->further1, source.further1);
    field_set(row->further2, source.further2);
    field_set(row->further3, source.further3);
    field_set(row->further4, source.further4);
    char second[sizeof row->item_key + 1];
    // The second key files the same row under the item it refers to, with the datchk number right
    // aligned in 8 places.
    std::snprintf(second, sizeof second, "%-8.8s%-10.10s%8ld", source.customer, source.item_reference,
                  datchk(source.date));
    std::memcpy(row->item_key, second, sizeof row->item_key);
}

bool slxref_read_first(const char* key, slxrefr_row* row, int slot, int lock) {
    const int handle = FileOpen(kCrossReferences, slot);
    if (handle < 0) return false;
    char wanted[kItemKey + 1];
    std::snprintf(wanted, sizeof wanted, "%-18.18s", key ? key : "");
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, wanted, kItemKey);
    dbi_read(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    // The stored keys carry a sequence after the prefix, so the next row after it is the first for
    // this customer and invoice, if there is one.
    errcode = dbi_read(handle, DBI_NEXT, k, 1, lock, row, sizeof *row);
    if (errcode < 0) return false;
    // The row found may belong to another customer or invoice. Its lock is then released and
    // errcode becomes MISSING, but row still holds that other record.
    if (std::memcmp(row->xref_key, wanted, kItemKey) != 0) {
        if (lock) dbi_unlock(handle, 0);
        errcode = MISSING;
        return false;
    }
    return true;
}

bool slxref_write(const slxrefr_row& row) { return FileWrite(kCrossReferences, 2, &row, 0) != 0; }

// Returns the browse ending itself, so the caller can tell other endings apart. The code is
// replaced only on 9, blank padded to three characters, and needs 4 bytes.
int interest_cat_browse(char* code, int handle) {
    interest_category row{};
    char key[4] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code ? code : "");
    BrFormat(1, fmsg("category"), BR_TEXT, 3, 0, row.code);
    BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, row.description);
    BrFormat(3, fmsg("latitude_days"), BR_NUMBER, 8, 0, &row.latitude_days, sizeof row.latitude_days);
    BrTitle(fmsg("interest_cats"));
    BrNodupl(3);
    const int ended = browse(3, handle, key, 3, 1, &row, sizeof row);
    if (ended == 9) std::snprintf(code, 4, "%-3.3s", row.code);
    return ended;
}
