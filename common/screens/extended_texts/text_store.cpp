// The stored texts of documents: load, save, delete, the copies between
// documents and the page lists of the customer text copies.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/extended_texts/extended_texts.h"
#include "common/screens/extended_texts/text_tables.h"
#include "extensions/ledgers_cash.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "tables/extended_texts.h"

// Stores the text lines of customers, sales and order documents as one table row per line, and
// moves them between those rows and linked lists. A type picks an entry of the table of layouts,
// which drives the building of keys and the reading and writing of fields, so the six text types
// share one path. Loading reads the rows under a document's key prefix in key order; saving erases
// that prefix and writes the lines again, numbered from 1. Changes run inside a transaction which
// finish commits or aborts, and the helpers that erase and write rely on the caller having opened
// it. Failures come back as a negative status, also left in errcode.
static_assert(sizeof(slctxt_row) == 84 && offsetof(slctxt_row, text) == 12 && offsetof(slctxt_row, statement) == 83);
// Rows are handled as raw bytes at the offsets held in tables, so a changed struct needs its entry
// there changed too. Here a 28-character document key, a 3-digit number and the terminator fill
// bytes 0 to 31, the print code takes 4 from 32, and the text takes 71 from 36, which makes 107.
static_assert(sizeof(sohtxt_row) == 107 && offsetof(sohtxt_row, prin) == 32 && offsetof(sohtxt_row, text) == 36);
static_assert(sizeof(soxtxt_row) == 97 && offsetof(soxtxt_row, prin) == 22 && offsetof(soxtxt_row, text) == 26);
static_assert(sizeof(ophtxt_row) == 89 && offsetof(ophtxt_row, prin) == 14 && offsetof(ophtxt_row, text) == 18);
static_assert(sizeof(opihtxt_row) == 89 && offsetof(opihtxt_row, prin) == 14 && offsetof(opihtxt_row, text) == 18);
static_assert(sizeof(opxtxt_row) == 93 && offsetof(opxtxt_row, prin) == 18 && offsetof(opxtxt_row, text) == 22);
// The print code of a customer text sits in this struct and not in the row, which the -1 in tables
// marks; its 4 bytes are the width row_prin and row_fill use.
static_assert(sizeof(slctxt_x) == 4);

namespace xtext_detail {

namespace {

// type, file, row, document key length, its format, print code, text
const text_table tables[] = {
    {XTEXT_CUSTOMER, 789, 84, 8, "%-8.8s", -1, 12},
    {XTEXT_SO_HEADER, 972, 107, 28, "%28.28s", 32, 36},
    {XTEXT_SO_LINE, 973, 97, 18, "%18.18s", 22, 26},
    {XTEXT_ORDER_HEADER, 974, 89, 10, "%10.10s", 14, 18},
    {XTEXT_INVOICE_HEADER, 976, 89, 10, "%10.10s", 14, 18},
    {XTEXT_ORDER_LINE, 975, 93, 14, "%14.14s", 18, 22},
};

constexpr int READ_SLOT = 1;
// Erasing without a key acts on the row held in its slot, so erase_prefix does its locking read in
// this same slot.
constexpr int UPDATE_SLOT = 2;
constexpr int PAGE_LINES = 10;
// Text number 999, the highest of three digits, falls on page 998 / 10 + 1 = 100.
constexpr int MAX_PAGE = 100;

}  // namespace

// Null for an unknown type. Callers that dereference the result directly pass a constant found in
// the table or have checked the type first.
const text_table* table_of(int type) {
    for (const auto& t : tables)
        if (t.type == type) return &t;
    return nullptr;
}

// The formats both pad and cut, so the prefix has the exact key width and cannot match a longer
// document key. An order "12345" becomes five blanks and "12345" for header texts, while a
// customer key is padded on the right.
std::string doc_prefix(const text_table& t, const char* document_key) {
    char out[40];
    std::snprintf(out, sizeof out, t.doc_format, document_key ? document_key : "");
    return out;
}

// The number is padded with blanks, which sort before digits, so key order is number order: "  9",
// " 10", "100". This and the key width hold up to 999.
std::string text_key(const std::string& prefix, int n) {
    char out[48];
    std::snprintf(out, sizeof out, "%s%3d", prefix.c_str(), n);
    return out;
}

// Zeroes the row and its extension struct.
void row_clear(text_row& r) {
    std::memset(r.bytes, 0, sizeof r.bytes);
    std::memset(r.x, 0, sizeof r.x);
}

// A blank stored code is read as "di", the same default row_fill writes, so callers never see an
// empty code.
std::string row_prin(const text_table& t, const text_row& r) {
    const char* at = t.prin_at < 0 ? r.x : r.bytes + t.prin_at;
    const std::string code(rtrim(field_text(at, 4)));
    return code.empty() ? "di" : code;
}

std::string row_text(const text_table& t, const text_row& r) {
    return std::string(field_text(r.bytes + t.text_at, 71));
}

// Makes the row of a text: key, print code (blank becomes "di"; type 1
// through the extension struct), text and (type 1) statement flag.
void row_fill(const text_table& t, text_row& r, const std::string& key, std::string_view prin, std::string_view text,
              char statement) {
    // The caller's row is not initialised; without this, leftover bytes between and after the
    // fields would be written to the table.
    row_clear(r);
    field_set(r.bytes, static_cast<size_t>(t.key_len() + 1), key);
    const std::string code(rtrim(prin).empty() ? std::string_view("di") : rtrim(prin));
    field_set(t.prin_at < 0 ? r.x : r.bytes + t.prin_at, 4, code);
    field_set(r.bytes + t.text_at, 71, text);
    if (t.type == XTEXT_CUSTOMER) r.bytes[83] = statement;
}

// Reads a row of the type's table in the slot (type 1 with its print
// code); the status, also in errcode.
int row_read(const text_table& t, int slot, char mode, char* key, int lock, text_row& r) {
    // Customer texts need the extended call, since their print code is in r.x; the plain call
    // fills r.bytes alone.
    if (t.type == XTEXT_CUSTOMER) {
        FXMarkColumns(t.file, -1);
        FileReadx(t.file, slot, -1, mode, 1, key, lock, r.bytes, r.x, 0, t.row_len, sizeof r.x);
    } else {
        FileRead(t.file, slot, mode, 1, key, lock, r.bytes, 0);
    }
    return errcode;
}

// Adds the row (type 1 with its print code); the status.
int row_write(const text_table& t, const text_row& r) {
    if (t.type == XTEXT_CUSTOMER) {
        FXMarkColumns(t.file, -1);
        FileWritex(t.file, UPDATE_SLOT, -1, r.bytes, r.x, 0, t.row_len, sizeof r.x);
    } else {
        FileWrite(t.file, UPDATE_SLOT, r.bytes, 0);
    }
    return errcode;
}

// Reads the rows of the document in key order.
std::vector<text_row> rows_of(const text_table& t, const std::string& prefix, int slot) {
    std::vector<text_row> out;
    char key[RECORD_KEY_MAX + 1] = {};
    field_set(key, sizeof key, prefix);
    text_row r;
    // The prefix lacks the text number, so this read serves to set the position and its status is
    // ignored; the 'N' reads then walk on from there.
    row_read(t, slot, 'D', key, 0, r);
    while (row_read(t, slot, 'N', key, 0, r) >= 0) {
        // The table goes on with other documents' rows, so the first foreign prefix ends the
        // document.
        if (std::memcmp(r.bytes, prefix.data(), prefix.size()) != 0) break;
        out.push_back(r);
    }
    return out;
}

// Erases every row whose key starts with prefix (the whole document, or
// for the lines of an order every line). A held row is waited for.
int erase_prefix(const text_table& t, const std::string& prefix) {
    // Each round starts again from the prefix and takes the first row left, so the loop needs no
    // position kept across an erase or a wait, and ends when no row with the prefix follows.
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        field_set(key, sizeof key, prefix);
        text_row r;
        row_read(t, UPDATE_SLOT, 'D', key, 0, r);
        if (row_read(t, UPDATE_SLOT, 'N', key, 0, r) < 0 ||
            std::memcmp(r.bytes, prefix.data(), prefix.size()) != 0)
            return 0;
        // The row was found without a lock. Its full key is kept so that the row can be read again
        // with one, as it may change or vanish in between.
        const std::string row_key(field_text(r.bytes, static_cast<size_t>(t.key_len() + 1)));
        row_lock_policy policy;
        policy.clerk_waits = true;
        policy.give_up = [&] { runlog_write(fmsg("xtext_locked", row_key)); };
        const int status = wait_for_row_lock(
            [&] {
                // The key is built anew for each try because row_read takes a writable buffer.
                char k[RECORD_KEY_MAX + 1] = {};
                field_set(k, sizeof k, row_key);
                return row_read(t, UPDATE_SLOT, 'D', k, 1, r);
            },
            policy);
        if (status == MISSING) continue;  // erased by another user meanwhile
        // Rows erased before the failure stay erased until the caller aborts the transaction.
        if (status < 0) return status;
        if (t.type == XTEXT_CUSTOMER) {
            FileErasex(t.file, UPDATE_SLOT, -1, row_key.c_str(), 1);
        } else {
            FileErase(t.file, UPDATE_SLOT);
        }
        if (errcode < 0) return errcode;
    }
}

}  // namespace xtext_detail

using namespace xtext_detail;

namespace {

bool blank(std::string_view text) { return trim(text).empty(); }

// Writes the lines as the texts of the document, numbered from 1.
int write_lines(const text_table& t, const std::string& prefix, const std::vector<xtext_line>& lines, int statement) {
    // Numbers come from the position in the vector and not from the source rows, so lines left out
    // by a caller leave no gaps. The statement flag goes into each customer row, though xtext_load
    // looks at the first one.
    int n = 0;
    for (const auto& line : lines) {
        text_row r;
        row_fill(t, r, text_key(prefix, ++n), field_text(line.prin), field_text(line.text), statement ? 'y' : 'n');
        if (row_write(t, r) < 0) return errcode;
    }
    return 0;
}

// Commits the transaction when status is 0, else aborts it; the status.
int finish(dbi_transaction& tx, int status) {
    if (status < 0) {
        tx.abort();
        // errcode is set after the abort, so the first failure is what the caller sees, whatever
        // the abort does to errcode.
        return errcode = status;
    }
    const int committed = tx.commit();
    return committed < 0 ? (errcode = committed) : 0;
}

// Brings a row of any layout to the common line form, which is what lets a text be copied between
// tables with different offsets.
xtext_line line_of(const text_table& t, const text_row& r) {
    xtext_line line{};
    field_set(line.text, row_text(t, r));
    field_set(line.prin, row_prin(t, r));
    return line;
}

}  // namespace

void xtext_list_init(ll_list* list) {
    if (!list) return;
    // The list is destroyed first, so it must be either zeroed or already created; an
    // uninitialised struct must not be passed.
    ll_destroy(list);
    *list = ll_list{};
    list->data_size = sizeof(xtext_line);
    list->dup_mode = 'D';
    // Lines have no key: the same text may occur twice, and the position in the list becomes the
    // text number on saving.
    list->key_count = 0;
    ll_create(list);
}

// Appends to the list, which must have been set up by xtext_list_init. An unknown type returns an
// error and leaves list and statement untouched.
int xtext_load(int type, ll_list* list, const char* document_key, int* statement) {
    const text_table* t = table_of(type);
    if (!t || !list) return errcode = DBI_ERROR;
    const auto rows = rows_of(*t, doc_prefix(*t, document_key), READ_SLOT);
    // The flag lives in the text rows, so a customer without any texts loads as 0.
    if (statement && type == XTEXT_CUSTOMER) *statement = !rows.empty() && rows.front().bytes[83] == 'y' ? 1 : 0;
    for (const auto& r : rows) {
        const xtext_line line = line_of(*t, r);
        ll_write(list, &line);
    }
    // The read loop normally ends on a failed read at the end of the table, so errcode is reset
    // here.
    return errcode = 0;
}

int xtext_load_customer(ll_list* list, const char* text_key, int* statement) {
    return xtext_load(XTEXT_CUSTOMER, list, text_key, statement);
}
int xtext_load_so_header(ll_list* list, const char* key) { return xtext_load(XTEXT_SO_HEADER, list, key, nullptr); }
int xtext_load_so_line(ll_list* list, const char* key) { return xtext_load(XTEXT_SO_LINE, list, key, nullptr); }
int xtext_load_header(ll_list* list, const char* order) { return xtext_load(XTEXT_ORDER_HEADER, list, order, nullptr); }
int xtext_load_invoice_header(ll_list* list, const char* order) {
    return xtext_load(XTEXT_INVOICE_HEADER, list, order, nullptr);
}
int xtext_load_line(ll_list* list, const char* line_key) {
    return xtext_load(XTEXT_ORDER_LINE, list, line_key, nullptr);
}

// Replaces all texts of the document, so a list that is empty or wholly blank erases them. Blank
// lines between others are kept: "A", "", "B", "" is saved as three rows, and the caller's list
// shrinks to three as well.
int xtext_save(int type, ll_list* list, const char* document_key, int statement) {
    const text_table* t = table_of(type);
    if (!t || !list) return errcode = DBI_ERROR;
    // Blank lines at the end are dropped from the list as well.
    while (list->count > 0) {
        xtext_line last{};
        ll_read0(list, 'L', &last);
        if (!blank(field_text(last.text))) break;
        // Erases the current line, which the 'L' read above has just made the last one.
        ll_erase(list);
    }
    std::vector<xtext_line> lines;
    xtext_line line{};
    for (int n = 1; ll_read0_nth(list, n, &line); ++n) lines.push_back(line);
    const std::string prefix = doc_prefix(*t, document_key);
    // Erase and write share one transaction, so a failed write brings the old texts back.
    dbi_transaction tx;
    if (tx.status() < 0) return errcode = tx.status();
    int status = erase_prefix(*t, prefix);
    if (status == 0) status = write_lines(*t, prefix, lines, statement);
    return finish(tx, status);
}

int xtext_save_customer(ll_list* list, const char* text_key, int statement) {
    return xtext_save(XTEXT_CUSTOMER, list, text_key, statement);
}
// The statement argument is 0 here and in the wrappers below because row_fill stores it for
// customer texts alone.
int xtext_save_so_header(ll_list* list, const char* key) { return xtext_save(XTEXT_SO_HEADER, list, key, 0); }
int xtext_save_so_line(ll_list* list, const char* key) { return xtext_save(XTEXT_SO_LINE, list, key, 0); }
int xtext_save_order_header(ll_list* list, const char* order) {
    return xtext_save(XTEXT_ORDER_HEADER, list, order, 0);
}
int xtext_save_invoice_header(ll_list* list, const char* order) {
    return xtext_save(XTEXT_INVOICE_HEADER, list, order, 0);
}
int xtext_save_line(ll_list* list, const char* line_key) { return xtext_save(XTEXT_ORDER_LINE, list, line_key, 0); }

// A document without texts is no error: erase_prefix finds nothing and the result is 0.
int xtext_delete(int type, const char* document_key) {
    const text_table* t = table_of(type);
    if (!t) return errcode = DBI_ERROR;
    dbi_transaction tx;
    if (tx.status() < 0) return errcode = tx.status();
    return finish(tx, erase_prefix(*t, doc_prefix(*t, document_key)));
}

int xtext_delete_customer(const char* text_key) { return xtext_delete(XTEXT_CUSTOMER, text_key); }
int xtext_delete_so_header(const char* key) { return xtext_delete(XTEXT_SO_HEADER, key); }
int xtext_delete_so_line(const char* key) { return xtext_delete(XTEXT_SO_LINE, key); }
int xtext_delete_header(const char* order) { return xtext_delete(XTEXT_ORDER_HEADER, order); }
int xtext_delete_invoice_header(const char* order) { return xtext_delete(XTEXT_INVOICE_HEADER, order); }
int xtext_delete_line(const char* line_key) { return xtext_delete(XTEXT_ORDER_LINE, line_key); }

// Removes the header texts and those of all lines of the order together; any other type does
// nothing and returns 0.
int xtext_delete_by_type(int type, const char* order_number) {
    if (type != XTEXT_ORDER_HEADER) return 0;
    const text_table& header = *table_of(XTEXT_ORDER_HEADER);
    const text_table& lines = *table_of(XTEXT_ORDER_LINE);
    // Line texts are keyed by the order line's key, whose order number is
    // left-aligned.
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", order_number ? order_number : "");
    dbi_transaction tx;
    if (tx.status() < 0) return errcode = tx.status();
    int status = erase_prefix(header, doc_prefix(header, order_number));
    // These 10 characters are shorter than the 14 of a line's document key, so the prefix matches
    // the texts of every line of the order.
    if (status == 0) status = erase_prefix(lines, order);
    return finish(tx, status);
}

// Adds the source's texts to an order header without erasing first. Numbering starts at 1, so the
// target must not hold texts yet. Other source types return 0 with nothing copied.
int xtext_copy_header(int source_type, const char* order_number, const char* source_key) {
    const text_table* from = source_type == XTEXT_SO_SOURCE     ? table_of(XTEXT_SO_HEADER)
                             : source_type == XTEXT_ORDER_HEADER ? table_of(XTEXT_ORDER_HEADER)
                                                                 : nullptr;
    if (!from) return 0;
    const text_table& to = *table_of(XTEXT_ORDER_HEADER);
    std::vector<xtext_line> lines;
    for (const auto& r : rows_of(*from, doc_prefix(*from, source_key), READ_SLOT)) lines.push_back(line_of(*from, r));
    dbi_transaction tx;
    if (tx.status() < 0) return errcode = tx.status();
    return finish(tx, write_lines(to, doc_prefix(to, order_number), lines, 0));
}

// The keys differ by source: from XTEXT_SO_SOURCE one line's texts go to one order line, and
// target is a full line key; from XTEXT_ORDER_HEADER both are order numbers and the texts of all
// lines are copied.
int xtext_copy_lines(int source_type, const char* target, const char* source_key) {
    const text_table& to = *table_of(XTEXT_ORDER_LINE);
    if (source_type == XTEXT_SO_SOURCE) {
        const text_table& from = *table_of(XTEXT_SO_LINE);
        std::vector<xtext_line> lines;
        for (const auto& r : rows_of(from, doc_prefix(from, source_key), READ_SLOT)) lines.push_back(line_of(from, r));
        dbi_transaction tx;
        if (tx.status() < 0) return errcode = tx.status();
        return finish(tx, write_lines(to, doc_prefix(to, target), lines, 0));
    }
    if (source_type != XTEXT_ORDER_HEADER) return 0;
    char source[16];
    std::snprintf(source, sizeof source, "%-10.10s", source_key ? source_key : "");
    const auto rows = rows_of(to, source, READ_SLOT);
    dbi_transaction tx;
    if (tx.status() < 0) return errcode = tx.status();
    int counter = 0;
    for (const auto& r : rows) {
        char key[32];
        // Bytes 10 to 13 of the source row identify the line and are carried over. The counter
        // runs on across lines: with three texts on the first line, the second line's start at 4.
        // Their order is kept, since reading follows key order and does not expect a 1.
        std::snprintf(key, sizeof key, "%-10.10s%4.4s%3d", target ? target : "", r.bytes + 10, ++counter);
        text_row out;
        const xtext_line line = line_of(to, r);
        row_fill(to, out, key, field_text(line.prin), field_text(line.text), 'n');
        if (row_write(to, out) < 0) return finish(tx, errcode);
    }
    return finish(tx, 0);
}

// Turns a list such as "1-3,7" into the entries 001, 002, 003 and 007. Returns -1 when valid and 0
// when not, with the list then empty. An empty value counts as invalid, so callers test for it
// beforehand. Like xtext_list_init it needs a zeroed or created list.
int xtext_page_list_parse(const char* value, ll_list* pages) {
    if (!pages) return 0;
    ll_destroy(pages);
    *pages = ll_list{};
    pages->data_size = 4;
    pages->dup_mode = 'U';
    pages->key_count = 1;
    pages->key_offset[0] = 0;
    // The key is the three digits without the terminator; zero padding makes text order equal to
    // page order, on which the search for the highest page relies.
    pages->key_length[0] = 3;
    ll_create(pages);
    // The added comma closes the last number like the others, so no separate step is needed after
    // the loop.
    const std::string text = std::string(rtrim(value ? value : "")) + ",";
    std::string digits;
    int range_start = 0;  // the first number of a range being read, else 0
    const auto invalid = [&] {
        ll_clear(pages);
        return 0;
    };
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // More than three digits is beyond any page.
            if (digits.size() >= 3) return invalid();
            digits += c;
            continue;
        }
        if (c != ',' && c != '-') return invalid();
        // Catches an empty item, as in "1,,2", and a range without an end, as in "5-".
        if (digits.empty()) return invalid();
        const int number = std::stoi(digits);
        digits.clear();
        if (number < 1 || number > MAX_PAGE) return invalid();
        if (c == '-') {
            // A second dash in one item, as in "1-2-3", is refused. Zero can mean "no range"
            // because numbers below 1 were refused above.
            if (range_start) return invalid();
            range_start = number;
            continue;
        }
        const int from = range_start ? range_start : number;
        range_start = 0;
        // A falling range such as "3-1" is invalid and not turned round.
        if (number < from) return invalid();
        for (int page = from; page <= number; ++page) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "%03d", page);
            // Ranges may overlap, as in "1-3,2", so a page can be offered twice.
            ll_write_quiet(pages, entry);
        }
    }
    return -1;
}

// Replaces the order's texts with the customer's, limited to the pages named in the system key for
// the type; an empty setting copies all. If no line is chosen, the order's old texts are still
// erased.
int xtext_copy_by_type(int type, const char* order_number, const char* text_key) {
    if (type != XTEXT_ORDER_HEADER && type != XTEXT_INVOICE_HEADER) return 0;
    const char* key_name = type == XTEXT_ORDER_HEADER ? "OPTEXTPG" : "OPINVTXT";
    const std::string setting(rtrim(syskey_get(key_name, "00")));
    ll_list pages{};
    int highest = 0;
    const bool filtered = !setting.empty();
    // The list is checked before anything is erased, so that a wrong
    // setting leaves the order's texts as they were.
    if (filtered) {
        if (!xtext_page_list_parse(setting.c_str(), &pages)) {
            ll_destroy(&pages);
            fpopmsg("syskey_invalid", key_name);
            return errcode = DBI_ERROR;
        }
        char last[4] = {};
        if (ll_read0(&pages, 'L', last)) highest = std::atoi(last);
    }
    const text_table& from = *table_of(XTEXT_CUSTOMER);
    const text_table& to = *table_of(type);
    std::vector<xtext_line> lines;
    int index = 0;
    for (const auto& r : rows_of(from, doc_prefix(from, text_key), READ_SLOT)) {
        const int page = index++ / PAGE_LINES + 1;
        if (filtered) {
            // Rows come in order, so nothing beyond the highest page can match any more.
            if (page > highest) break;
            char entry[16];
            std::snprintf(entry, sizeof entry, "%03d", page);
            if (!ll_read(&pages, 'D', 0, entry, nullptr)) continue;
        }
        lines.push_back(line_of(from, r));
    }
    ll_destroy(&pages);
    while (!lines.empty() && blank(field_text(lines.back().text))) lines.pop_back();
    const std::string prefix = doc_prefix(to, order_number);
    dbi_transaction tx;
    if (tx.status() < 0) return errcode = tx.status();
    int status = erase_prefix(to, prefix);
    if (status == 0) status = write_lines(to, prefix, lines, 0);
    return finish(tx, status);
}
