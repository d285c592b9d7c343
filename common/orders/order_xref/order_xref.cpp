// Order line to purchase order cross references (opxref.m).
#include "common/orders/order_xref/order_xref.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/order_xref.h"
#include "tables/sales_orders.h"

namespace {

constexpr int KEY1_LEN = 14;  // order number (10) and line number (4)
constexpr int KEY2_LEN = 10;  // purchase order number

// Trailing blanks are cut and one slash is added where there is none: "data  " and "data/" both
// give "data/opxref.m". A null or blank directory gives the bare table name.
std::string xref_path(const char* directory) {
    std::string path = directory ? directory : "";
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "opxref.m";
}

// The table opened by path in the caller's directory, closed with the
// scope; close() hands back the status of the close.
struct xref_table {
    dbi_handle table;
    // Stays negative when the open fails, which is what every user of the struct tests before
    // going on.
    int handle = -1;
    xref_table(const char* directory, bool update) {
        AOpen(xref_path(directory).c_str(), nullptr, update ? 1 : 0, table.out(), update ? 1 : 0, 0);
        handle = table.get();
    }
    // Returns 0 when nothing is open, so a second call does no harm. Setting handle to -1
    // afterwards is what makes that hold.
    int close() {
        if (handle < 0) return 0;
        table.reset();
        handle = -1;
        return errcode;
    }
};

// The key of key number k of the record: its bytes as the record holds
// them, blanks after a NUL.
std::string record_key(const opxref_row& row, int key_number) {
    // Every number but 2 is taken as key 1 here, so the public functions turn other numbers away
    // first.
    const char* field = key_number == 2 ? row.po_number : row.line_key;
    const int length = key_number == 2 ? KEY2_LEN : KEY1_LEN;
    std::string key(field_text(field, static_cast<size_t>(length)));
    key.resize(static_cast<size_t>(length), ' ');
    return key;
}

// A prefix longer than the key matches nothing: key 2 has 10 characters, so one of 11 gives false.
bool key_begins(const opxref_row& row, int key_number, const std::string& prefix) {
    const std::string key = record_key(row, key_number);
    return prefix.size() <= key.size() ? key.compare(0, prefix.size(), prefix) == 0 : false;
}

// The prefix a caller gives: an order number (key 1) or a purchase order
// number (key 2) of up to 10 characters stands for the whole number, so
// that order 1234 does not take in the lines of order 12345.
std::string whole_prefix(const char* prefix) {
    std::string text = prefix ? prefix : "";
    // "PO1" becomes "PO1" and seven blanks, which does not match the key of PO10. Longer text,
    // such as a 14-character line key, is kept as it is and then picks out a single line.
    if (text.size() < 10) text.resize(10, ' ');
    return text;
}

bool other_side_blank(const opxref_row& row, int key_number) {
    return rtrim(key_number == 2 ? field_text(row.line_key) : field_text(row.po_number)).empty();
}

// Reads equal on key by key number k, else the next record. The status.
int read_from(int handle, int key_number, const std::string& key, opxref_row* row, bool lock) {
    // dbi_read takes a writable key buffer, so the key is copied; both reads start from the same
    // text.
    char buffer[32] = {};
    std::snprintf(buffer, sizeof buffer, "%s", key.c_str());
    if (dbi_read(handle, DBI_EQUAL, buffer, key_number, lock ? 1 : 0, row, sizeof *row) >= 0) return 0;
    return dbi_read(handle, DBI_NEXT, buffer, key_number, lock ? 1 : 0, row, sizeof *row);
}

// Reads the key once and keeps it for the life of the process, since the browse asks for it on
// every row. A later change of OPFILESDD is not seen here.
const char* opfilesdd() {
    static std::string directory;
    static bool read = false;
    if (!read) {
        read = true;
        directory = syskey_value("OPFILESDD");
    }
    return directory.c_str();
}

// The purchase order column of the browse: the line's purchase order, or
// why there is none.
int po_column(char* out, size_t size, const char* row) {
    const auto* line = reinterpret_cast<const opdet_row*>(row);
    char key[KEY1_LEN + 1] = {};
    // The key must be the full 14 characters, blank filled, to equal the one xref_write stored.
    std::snprintf(key, sizeof key, "%-14.14s", std::string(field_text(line->line_key)).c_str());
    const char* po = xref_read_other(opfilesdd(), 1, key);
    std::string text;
    if (!po) text = fmsg("satisfied");
    else if (rtrim(po).empty()) text = fmsg("not_raised");
    else text = std::string(rtrim(po));
    std::snprintf(out, size, "%-15.15s", text.c_str());
    return 0;
}

// Two characters of warehouse and twenty of product fill the 22 columns that xref_browse gives
// this field: "W1" and "BOLT" show as "W1BOLT".
int wh_product_column(char* out, size_t size, const char* row) {
    const auto* line = reinterpret_cast<const opdet_row*>(row);
    std::snprintf(out, size, "%-2.2s%-20.20s", std::string(field_text(line->warehouse)).c_str(),
                  std::string(field_text(line->product)).c_str());
    return 0;
}

int product_lines_only(const char* row) { return reinterpret_cast<const opdet_row*>(row)->line_type[0] == 'P'; }

int bell_only() {
    bell();
    BrEnsue(0);
    return 0;
}

}  // namespace

const char* xref_read_other(const char* directory, int key_number, const char* key) {
    // Holds the longer of the two answers, a 14-character line key, and its NUL.
    static char other[15];
    if (key_number != 1 && key_number != 2) return nullptr;
    xref_table table(directory, false);
    if (table.handle < 0) return nullptr;
    opxref_row row{};
    char buffer[32] = {};
    std::snprintf(buffer, sizeof buffer, "%s", key ? key : "");
    if (dbi_read(table.handle, DBI_EQUAL, buffer, key_number, 0, &row, sizeof row) < 0) return nullptr;
    // Cleared only once the record is found, so a failed lookup leaves the previous answer
    // standing.
    std::memset(other, 0, sizeof other);
    if (key_number == 1) std::snprintf(other, sizeof other, "%s", std::string(field_text(row.po_number)).c_str());
    else std::snprintf(other, sizeof other, "%-14.14s", std::string(field_text(row.line_key)).c_str());
    return other;
}

int xref_write(const char* directory, const char* order_line, const char* po_number) {
    xref_table table(directory, true);
    if (table.handle < 0) return errcode;
    const std::string line = order_line ? order_line : "";
    opxref_row row{};
    char text[64];
    // Both parts are padded to fixed width, 10 and 4, so that equal lines give equal keys. Text of
    // 10 characters or fewer gets a blank line number.
    std::snprintf(text, sizeof text, "%-10.10s%-4.4s", line.substr(0, 10).c_str(),
                  line.size() > 10 ? line.substr(10, 4).c_str() : "");
    field_set(row.line_key, text);
    std::snprintf(text, sizeof text, "%-10.10s", po_number ? po_number : "");
    field_set(row.po_number, text);
    field_set(row.filler, std::string(39, ' '));
    char key[KEY1_LEN + 1] = {};
    std::memcpy(key, row.line_key, KEY1_LEN);
    opxref_row old{};
    // Read with a lock so that the record is held until the rewrite. Only the status matters; the
    // contents of old are not used.
    int status = dbi_read(table.handle, DBI_EQUAL, key, 1, 1, &old, sizeof old);
    if (status == MISSING) status = dbi_write(table.handle, &row, sizeof row, 0);
    else if (status >= 0) status = dbi_rewrt(table.handle, &row, sizeof row, 0);
    // Takes in a failed read other than MISSING as well as a failed write or rewrite. The table is
    // then closed by its destructor and this status is kept.
    if (status < 0) return status;
    return table.close();
}

int xref_delete(const char* directory, int key_number, const char* prefix) {
    if (key_number != 1 && key_number != 2) return errcode = DBI_ERROR;
    const std::string start = whole_prefix(prefix);
    xref_table table(directory, true);
    if (table.handle < 0) return errcode;
    // Every record of the prefix goes, or none.
    dbi_transaction transaction;
    opxref_row row{};
    int status = read_from(table.handle, key_number, start, &row, true);
    while (status >= 0 && key_begins(row, key_number, start)) {
        if ((status = dbi_erase(table.handle, 0)) < 0) return status;
        status = read_from(table.handle, key_number, start, &row, true);
    }
    // Running out of records is the normal end, so a prefix that matches nothing still counts as
    // success.
    if (status < 0 && status != ENDFILE && status != MISSING) return status;
    // The commit comes while the table is still open; the close comes last and gives the result.
    if ((status = transaction.commit()) < 0) return status;
    return table.close();
}

int xref_exists(const char* directory, int key_number, const char* prefix) {
    if (key_number != 1 && key_number != 2) return 0;
    const std::string whole = whole_prefix(prefix);
    xref_table table(directory, false);
    if (table.handle < 0) return 0;
    opxref_row row{};
    // The search text is cut to the longest key, but key_begins tests the whole of it, so a prefix
    // of over 14 characters finds nothing.
    int status = read_from(table.handle, key_number, whole.substr(0, KEY1_LEN), &row, false);
    char key[32] = {};
    while (status >= 0 && key_begins(row, key_number, whole)) {
        // One filled record settles it; records with a blank other side are passed over until the
        // prefix ends.
        if (!other_side_blank(row, key_number)) return 1;
        status = dbi_read(table.handle, DBI_NEXT, key, key_number, 0, &row, sizeof row);
    }
    return 0;
}

int xref_browse(int line_handle, const char* order_number) {
    opdet_row line{};
    char from[KEY1_LEN + 1], to[KEY1_LEN + 1];
    std::snprintf(from, sizeof from, "%-10.10s", order_number ? order_number : "");
    // "~" sorts after digits and blanks, so the range for order 5000 takes in all its line numbers
    // and stops before order 5001.
    std::snprintf(to, sizeof to, "%-10.10s~~~~", order_number ? order_number : "");
    char key[KEY1_LEN + 1];
    std::memcpy(key, from, sizeof key);
    for (;;) {
        // The set-up is repeated for each browse call, while key lies outside the loop and so
        // carries the position from one call to the next.
        BrFormat(1, fmsg("wh_product"), BR_TEXT, 22, 0, nullptr);
        BrFormat(2, fmsg("pop_number"), BR_TEXT, 15, 0, nullptr);
        brfmtfld(1, wh_product_column);
        brfmtfld(2, po_column);
        BrSelrec(product_lines_only);
        brrange(from, to);
        brfunc(2, bell_only);
        brmsg(1, fmsg("xref_browse_keys"));
        const int key_out = browse(2, line_handle, key, KEY1_LEN, 1, &line, sizeof line);
        // Nothing is chosen here: F9 only rings the bell, and the browse
        // goes on at the row it stood on.
        if (key_out != 9) return key_out;
        bell();
    }
}
