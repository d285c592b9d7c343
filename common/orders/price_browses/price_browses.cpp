/*
 * Runs the scrolling pick lists over sales and purchase price lists: it sets up columns, a row
 * filter and a start key, then hands control to the screen library's browse and reports whether F9
 * chose a row. The browse calls back with nothing but a row, so layouts, filters and the customer
 * table handle sit in file-level variables that must be set before it starts. The header entries
 * all end in plist_browse, with restricted_browse setting and clearing the filters around it.
 * plist_price_browse stands apart: it opens its own table and keeps its filters from one call to
 * the next.
 */
#include "common/orders/price_browses/price_browses.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"

namespace {

// Numbers given to FileOpen by the two entries that take no handle from their caller.
constexpr int FILE_POLIST = 11;
constexpr int FILE_OPLIST = 12;
// Both layouts fill the same width: sales 3+20+2+8 and purchase 8+3+20+2 are each 33 bytes.
constexpr int KEY_WIDTH = 33;
constexpr int KEY_BUFFER = 64;
constexpr int CODE_WIDTH = 3;
constexpr int ACCOUNT_WIDTH = 8;
constexpr int PRODUCT_WIDTH = 20;
// From here to END_DATE the values are byte offsets into a row, the same in both layouts because
// they lie behind the 33-byte key.
constexpr int CURRENCY = 34;
constexpr int DESCRIPTION = 40;
constexpr int PRICE = 62;
constexpr int NEW_PRICE = 70;
constexpr int UNIT = 78;
constexpr int VAT_INCLUDED = 88;
constexpr int START_DATE = 98;
constexpr int END_DATE = 108;
constexpr int CUSTIN_ROW = 128;
// The customer product key is 20 bytes of product and 8 of customer; the customer's own code
// starts one byte after it.
constexpr int CUSTIN_KEY = 28;
constexpr int CUSTIN_PRODUCT = 29;

// Where the key fields of a price-list row lie in each layout: 0 sales
// (code, product, sequence, customer), 1 purchase (supplier, code,
// product, sequence).
struct row_layout {
    int code;
    int product;
    int sequence;
    int account;
};
// In the sales layout the account is the last part of the key, in the purchase layout the first.
// That decides which filter can also serve as a start key.
constexpr row_layout LAYOUTS[2] = {{0, 3, 23, 25}, {8, 11, 31, 0}};

// The layout of the header browse under way, for its filters.
int held_layout = 0;
// The header browse's code and account filters (blank: any).
std::string header_code;
std::string header_account;

// A layout other than 1 is read as sales, so the index stays inside the table.
const row_layout& layout_of(int layout) { return LAYOUTS[layout == 1 ? 1 : 0]; }

// A zero byte counts as blank too, so a field that was never filled and one padded with spaces
// test alike.
bool blank_at(const char* row, int offset) { return row[offset] == ' ' || row[offset] == '\0'; }

// Trailing blanks go, so a stored "A1 " compares equal to a filter held as "A1".
std::string field(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}

// The product position depends on the layout: byte 3 for sales, byte 11 for purchase. A stale
// held_layout would test the wrong byte.
int plist_filter_header(const char* row) { return blank_at(row, layout_of(held_layout).product) ? 1 : 0; }

int plist_filter_account(const char* row) {
    if (!plist_filter_header(row)) return 0;
    return header_account.empty() || field(row, layout_of(held_layout).account, ACCOUNT_WIDTH) == header_account;
}

// Price rows are refused before the code is compared; otherwise each price of list A1 would show
// up beside its header.
int plist_filter_code(const char* row) {
    if (!plist_filter_header(row)) return 0;
    return header_code.empty() || field(row, layout_of(held_layout).code, CODE_WIDTH) == header_code;
}

// The filters of the price browse, kept between calls.
struct price_filters {
    std::string code;
    std::string account;
    char current_only = ' ';
    std::string current_date;
};
// Nothing in this file resets these as a whole; a filter lasts until a later call replaces it or
// clears it with '~'.
price_filters kept;
// The browse under way: its layout, directory and customer product table.
int price_layout = 0;
std::string price_directory;
// Opened by the first customer product cell that needs it; custin_tried limits this to one attempt
// per browse, even when the open fails.
int custin_handle = -1;
bool custin_tried = false;

// A filter setter: a blank text keeps the filter, '~' clears it.
void filter_set(std::string& filter, const char* text, size_t width) {
    // Null and blank both mean "no change", which is why clearing needs a mark of its own.
    if (!text || rtrim(text).empty()) return;
    if (text[0] == '~') {
        filter.clear();
        return;
    }
    filter = std::string(rtrim(field_text(text, width + 1)));
}

// A bound of a dated row; a blank date leaves that side open.
bool within(const char* row, long day) {
    // datchk gives 0 for a blank date and a negative value for one it cannot read. A row with an
    // unreadable date is hidden, while 01/01/24 with a blank end admits each day from 1 January
    // on.
    const long start = datchk(field(row, START_DATE, 10));
    const long end = datchk(field(row, END_DATE, 10));
    if (start < 0 || end < 0) return false;
    return (start == 0 || start <= day) && (end == 0 || day <= end);
}

int plist_price_filter(const char* row) {
    const row_layout& l = layout_of(price_layout);
    // Header rows carry no price and are left out, the reverse of the header filters.
    if (blank_at(row, l.product)) return 0;
    if (!kept.code.empty() && field(row, l.code, CODE_WIDTH) != kept.code) return 0;
    if (!kept.account.empty() && field(row, l.account, ACCOUNT_WIDTH) != kept.account) return 0;
    // Dates count just for rows with a sequence. A row whose two sequence bytes are blank stays
    // visible whatever its dates say.
    if (kept.current_only == 'Y' && !(blank_at(row, l.sequence) && blank_at(row, l.sequence + 1))) {
        const long day = kept.current_date.empty() ? today() : datchk(kept.current_date);
        if (!within(row, day)) return 0;
    }
    return 1;
}

std::string custin_path() {
    std::string path = price_directory;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "opcustin.m";
}

// The customer's own code of the row's product: blank when the customer
// product table is missing or holds no row for the product and customer,
// and for purchase prices, whose account is a supplier (their directory
// never holds the customer table, and is not given one).
int plist_cu_product_column(char* out, size_t size, const char* row) {
    // The cell starts empty, so each path that finds nothing leaves a blank column.
    out[0] = '\0';
    // The lookup may fail as a matter of course, and its status must not replace the one the
    // browse's caller sees.
    const int saved = errcode;
    if (!custin_tried) {
        // Set before the open, so a missing table costs one attempt and not one for each row
        // drawn.
        custin_tried = true;
        AOpen(custin_path().c_str(), nullptr, 0, &custin_handle, 0, 0);
        if (custin_handle < 0) custin_handle = -1;
    }
    if (custin_handle >= 0) {
        const row_layout& l = layout_of(price_layout);
        char key[KEY_BUFFER] = {};
        // Both parts are padded to full width: product BOLT and customer C1 give BOLT with 16
        // blanks, then C1 with 6.
        std::snprintf(key, sizeof key, "%-20.20s%-8.8s", field(row, l.product, PRODUCT_WIDTH).c_str(),
                      field(row, l.account, ACCOUNT_WIDTH).c_str());
        char found[CUSTIN_ROW] = {};
        int status = dbi_read(custin_handle, DBI_EQUAL, key, 1, 0, found, CUSTIN_ROW);
        // Without an exact match the next row in key order is read; it may belong to another
        // product or customer.
        if (status < 0) status = dbi_read(custin_handle, DBI_NEXT, nullptr, 1, 0, found, CUSTIN_ROW);
        char found_key[KEY_BUFFER] = {};
        std::snprintf(found_key, sizeof found_key, "%-20.20s%-8.8s",
                      std::string(field_text(found, PRODUCT_WIDTH)).c_str(),
                      std::string(field_text(found + PRODUCT_WIDTH, ACCOUNT_WIDTH)).c_str());
        // Comparing all 28 bytes rejects such a neighbour. The found key is rebuilt with blanks
        // first, so zero bytes in the stored row do not spoil the match.
        if (status >= 0 && std::memcmp(found_key, key, CUSTIN_KEY) == 0)
            std::snprintf(out, size, "%.20s", std::string(field_text(found + CUSTIN_PRODUCT, 21)).c_str());
    }
    errcode = saved;
    return 0;
}

int date_column(char* out, size_t size, const char* row, int offset) {
    std::snprintf(out, size, "%.9s", field(row, offset, 10).c_str());
    return 0;
}
int start_date_column(char* out, size_t size, const char* row) { return date_column(out, size, row, START_DATE); }
int end_date_column(char* out, size_t size, const char* row) { return date_column(out, size, row, END_DATE); }

// The layout has to be in place before plist_browse, whose filter reads it for each row. Kind 0
// applies neither the code nor the account filter.
bool header_entry(int handle, char* key_row, int layout) {
    held_layout = layout;
    return plist_browse(handle, key_row, 0) == KEY_F9;
}

// The header browse restricted by kind (1 code, 2 account) from the start
// key the layout asks for; copies the code and account out on F9.
bool restricted_browse(char* account, char* code, int handle, char* row, int layout, int kind) {
    held_layout = layout;
    const row_layout& l = layout_of(layout);
    header_account = account ? std::string(rtrim(field_text(account, ACCOUNT_WIDTH + 1))) : std::string();
    header_code = code ? std::string(rtrim(field_text(code, CODE_WIDTH + 1))) : std::string();
    // The start key is blank unless the filter is the leading key field. A purchase browse for
    // account SUP1 starts at SUP1, but one for code Q1 starts at the top and relies on the row
    // filter.
    std::memset(row, ' ', KEY_WIDTH);
    if (layout == 1 && kind == 2) std::memcpy(row, header_account.data(), header_account.size());
    if (layout == 0 && kind == 1) std::memcpy(row, header_code.data(), header_code.size());
    const int k = plist_browse(handle, row, kind);
    // Cleared once the browse ends, so a later direct call of plist_browse with kind 1 or 2 is not
    // narrowed by this one's filters.
    header_account.clear();
    header_code.clear();
    // Leaving by another key returns before the copies, so code and account keep what they held.
    if (k != KEY_F9) return false;
    if (code) std::snprintf(code, CODE_WIDTH + 1, "%s", field(row, l.code, CODE_WIDTH).c_str());
    if (account) std::snprintf(account, ACCOUNT_WIDTH + 1, "%s", field(row, l.account, ACCOUNT_WIDTH).c_str());
    return true;
}

}  // namespace

int plist_browse(int handle, char* row, int kind) {
    const app_context_scope app("op", "price_browses", 0);
    // Column 1 takes the whole key from offset 0. The product part is blank in a header, so list
    // code and account are what appears.
    brformat(1, fmsg("code"), BR_TEXT, KEY_WIDTH, 0);
    brformat(2, fmsg("description"), BR_TEXT, 21, DESCRIPTION);
    brformat(3, fmsg("currency"), BR_TEXT, 5, CURRENCY);
    if (kind == 1) {
        BrSelrec(plist_filter_code);
        BrTitle(fmsg("plist_browse_2", header_code));
    } else if (kind == 2) {
        BrSelrec(plist_filter_account);
        BrTitle(fmsg("plist_browse_1", header_account));
    } else {
        BrSelrec(plist_filter_header);
        BrTitle(fmsg("price_browse"));
    }
    // The start key is copied out because row also receives the chosen record.
    char key[KEY_BUFFER] = {};
    std::memcpy(key, row, KEY_WIDTH);
    return browse(3, handle, key, KEY_WIDTH, 1, row, PLIST_ROW);
}

bool price_browse(int handle, char* key_row, int layout) { return header_entry(handle, key_row, layout); }

bool price_browse_alt(int handle, char* key_row, int layout) { return header_entry(handle, key_row, layout); }

bool plist_browse_sales_code(char* code) {
    char row[PLIST_ROW] = {};
    // A blank key sorts ahead of the list codes, so the browse opens on the first header.
    std::memset(row, ' ', KEY_WIDTH);
    if (!header_entry(FileOpen(FILE_OPLIST, 1), row, 0)) return false;
    if (code) std::snprintf(code, CODE_WIDTH + 1, "%s", field(row, 0, CODE_WIDTH).c_str());
    return true;
}

bool plist_browse_po(const char* supplier, char* code) {
    // The account buffer is written back on success, so the const supplier is copied. A null
    // supplier becomes blank and shows all suppliers' lists.
    char account[ACCOUNT_WIDTH + 1] = {};
    std::snprintf(account, sizeof account, "%.8s", supplier ? supplier : "");
    char row[PLIST_ROW] = {};
    return plist_browse_by_account(account, code, FileOpen(FILE_POLIST, 1), row, 1);
}

bool plist_browse_by_account(char* account, char* code, int handle, char* row, int layout) {
    // Gives the result a place to go when the caller passes no code buffer.
    char none[CODE_WIDTH + 1] = "";
    char* result_code = code ? code : none;
    const std::string wanted = account ? std::string(rtrim(field_text(account, ACCOUNT_WIDTH + 1))) : "";
    // Left empty because the code is output only here: what the caller's buffer holds does not
    // narrow the list.
    char own_code[CODE_WIDTH + 1] = "";
    char own_account[ACCOUNT_WIDTH + 1] = {};
    std::snprintf(own_account, sizeof own_account, "%s", wanted.c_str());
    if (!restricted_browse(own_account, own_code, handle, row, layout, 2)) return false;
    std::snprintf(result_code, CODE_WIDTH + 1, "%s", own_code);
    if (account) std::snprintf(account, ACCOUNT_WIDTH + 1, "%s", own_account);
    return true;
}

bool plist_browse_by_code(char* account, char* code, int handle, char* row, int layout) {
    // The code is both filter and result, so it is worked on in a copy and the caller's buffer
    // changes only after F9.
    char own_code[CODE_WIDTH + 1] = {};
    std::snprintf(own_code, sizeof own_code, "%s", code ? std::string(field_text(code, CODE_WIDTH + 1)).c_str() : "");
    char own_account[ACCOUNT_WIDTH + 1] = "";
    if (!restricted_browse(own_account, own_code, handle, row, layout, 1)) return false;
    if (code) std::snprintf(code, CODE_WIDTH + 1, "%s", own_code);
    if (account) std::snprintf(account, ACCOUNT_WIDTH + 1, "%s", own_account);
    return true;
}

int plist_price_browse(const char* directory, char* row, const char* code, int price_decimals, const char* account,
                       const char* current_only, const char* current_date, const char* title, int table_flag) {
    const app_context_scope app("op", "price_browses", 0);
    price_layout = table_flag == 1 ? 1 : 0;
    price_directory = directory ? directory : "";
    std::string path = price_directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += price_layout == 1 ? "polist.m" : "oplist.m";
    int handle = -1;
    AOpen(path.c_str(), nullptr, 0, &handle, 0, 0);
    // This return comes before the filters are touched, so a call that cannot open its table
    // leaves the kept ones as they were.
    if (handle < 0) return 0;
    const dbi_handle close_list(handle);

    filter_set(kept.code, code, CODE_WIDTH);
    filter_set(kept.account, account, ACCOUNT_WIDTH);
    // The flag is a single character, so blank stands for "off" and '~' is turned into it. Only
    // 'Y' switches the date test on.
    if (current_only && current_only[0] == '~') kept.current_only = ' ';
    else if (current_only && current_only[0] != ' ' && current_only[0] != '\0') kept.current_only = current_only[0];
    filter_set(kept.current_date, current_date, 8);

    const row_layout& l = layout_of(price_layout);
    // Held between 0 and 9: -1 becomes 0 and 12 becomes 9.
    const int decimals = price_decimals < 0 ? 0 : price_decimals > 9 ? 9 : price_decimals;
    brformat(1, fmsg("product"), BR_TEXT, PRODUCT_WIDTH, l.product);
    brformat(2, fmsg("customer"), BR_TEXT, ACCOUNT_WIDTH, l.account);
    brformat(3, fmsg("price"), BR_NUMBER, 14, PRICE, decimals, 8);
    brformat(4, fmsg("new_price"), BR_NUMBER, 14, NEW_PRICE, decimals, 8);
    brformat(5, fmsg("vat_incl"), BR_TEXT, 1, VAT_INCLUDED);
    brformat(6, fmsg("unit"), BR_TEXT, 7, UNIT);
    brformat(7, fmsg("start_date"), BR_TEXT, 9, START_DATE);
    brfmtfld(7, start_date_column);
    brformat(8, fmsg("end_date"), BR_TEXT, 9, END_DATE);
    brfmtfld(8, end_date_column);
    // The offset is a placeholder; the text comes from the column function attached next.
    brformat(9, fmsg("cu_product"), BR_TEXT, 20, 0);
    brfmtfld(9, plist_cu_product_column);
    BrSelrec(plist_price_filter);
    BrTitle(title ? title : "");
    custin_handle = -1;
    // Marking a purchase browse as already tried keeps the column function from opening the table,
    // so its cells stay blank.
    custin_tried = price_layout == 1;
    char key[KEY_BUFFER] = {};
    // Only the leading key field can position the browse: code A1 starts a sales list at "A1 ".
    // The other filters work row by row.
    if (!kept.code.empty() && price_layout == 0) std::snprintf(key, sizeof key, "%-3.3s", kept.code.c_str());
    if (!kept.account.empty() && price_layout == 1) std::snprintf(key, sizeof key, "%-8.8s", kept.account.c_str());
    const int k = browse(9, handle, key, KEY_WIDTH, 1, row, PLIST_ROW);
    // Must follow the browse, since the handle gets its value while rows are drawn; taken earlier
    // it would still be -1 and the table would stay open.
    const dbi_handle close_custin(custin_handle);  // opened by the browse's columns
    custin_handle = -1;
    return k == KEY_F9 ? -1 : 0;
}
