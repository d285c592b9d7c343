// Reading price list rows and discount rows.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/prices/price_rows.h"
#include "common/orders/prices/prices.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int SALES_LIST_FILE = 12;
// price_on_oplist opens the sales list on this slot for itself, apart from the handles that
// callers pass to the other functions.
constexpr int SALES_LIST_CHECK_SLOT = 3;

// Turns a null pointer into an empty string, so the "%s" formats below are not handed null.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The key of a list row: sales list, product, sequence, customer; purchase
// supplier, list, product, sequence.
void list_key(int is_purchase, const char* list, const char* product, const char* sequence, const char* account,
              char (&key)[RECORD_KEY_MAX + 1]) {
    // Both keys are 33 characters long. The order of the parts decides how rows lie side by side:
    // sales rows of one product run by sequence and then customer, so different customers' rows
    // are mixed.
    if (is_purchase)
        std::snprintf(key, sizeof key, "%-8.8s%-3.3s%-20.20s%-2.2s", text(account).c_str(), text(list).c_str(),
                      text(product).c_str(), sequence);
    else
        std::snprintf(key, sizeof key, "%-3.3s%-20.20s%-2.2s%-8.8s", text(list).c_str(), text(product).c_str(), sequence,
                      text(account).c_str());
}

// Reads a sales list row with its extension column where the Indian
// legal-paper columns are in use.
int read_row(int is_purchase, int handle, int mode, char* key, void* row, char* extension) {
    if (!is_purchase && extension && using_legal_paper_india()) {
        char x[2] = {};
        FXMarkColumns(SALES_LIST_FILE, -1);
        // Anything but an equal read is taken as a read of the next row.
        const char letter = mode == DBI_EQUAL ? 'D' : 'N';
        const int found = FileReadx(SALES_LIST_FILE, 1, handle, letter, 1, key, 0, row, x, 0, PRICE_ROW_LENGTH, sizeof x);
        if (found) std::memcpy(extension, x, sizeof x);
        // Brought to the convention of ARead, where 0 or more means found; callers rely on errcode
        // being negative after a failure.
        return found ? 0 : errcode;
    }
    return ARead(handle, mode, key, 1, 0, row, PRICE_ROW_LENGTH);
}

}  // namespace

int price_list_read(int is_purchase, const char* list, const char* product, const char* account, void* row,
                    int handle, char* extension) {
    char key[RECORD_KEY_MAX + 1];
    // The blank sequence picks the standing row; dated rows are left to price_list_dated.
    list_key(is_purchase, list, product, "  ", account, key);
    return read_row(is_purchase, handle, DBI_EQUAL, key, row, extension) >= 0 ? -1 : 0;
}

int price_list_currency(int is_purchase, const char* list, const char* account, int handle, std::string* currency) {
    char header[PRICE_ROW_LENGTH];
    // A row without a product is the list's header. The return value says whether it exists, while
    // the currency is filled in either way.
    const int found = price_list_read(is_purchase, list, "", account, header, handle, nullptr);
    *currency = found ? std::string(price_row_view(header, is_purchase).currency()) : std::string();
    if (currency->empty()) *currency = std::string(rtrim(syskey_get("BASECURR", "00")));
    return found;
}

int price_list_dated(int is_purchase, const char* list, const char* product, const char* account, void* row,
                     int handle, int date, char* extension) {
    // Sales rows of every customer follow the standing general row; a
    // purchase list belongs to its supplier. Rows are read while they keep
    // the list and product (and supplier).
    char key[RECORD_KEY_MAX + 1];
    list_key(is_purchase, list, product, "  ", is_purchase ? account : "", key);
    const size_t shared = is_purchase ? 31 : 23;
    // Copied now, because the reads below are given the key as a writable buffer.
    const std::string prefix(key, shared);
    char wanted_account[9];
    std::snprintf(wanted_account, sizeof wanted_account, "%-8.8s", text(account).c_str());
    // Only sets the position. The result is not looked at, since dated rows may exist without a
    // standing one.
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    char buffer[PRICE_ROW_LENGTH];
    while (read_row(is_purchase, handle, DBI_NEXT, key, buffer, extension) >= 0) {
        // Works on the raw bytes because the row begins with its key. Supplier, list and product
        // take 8 + 3 + 20 = 31 characters, sales list and product 23.
        if (std::memcmp(buffer, prefix.data(), shared) != 0) break;
        const price_row_view r(buffer, is_purchase);
        if (_scomp(r.sequence(), "") == 0) continue;
        if (!is_purchase && _scomp(r.customer(), wanted_account) != 0) continue;
        const long from = datchk(r.valid_from()), to = datchk(r.valid_to());
        // Both ends count, and the first row in key order that covers the date wins, so the lower
        // sequence beats an overlapping later one. The extension is rewritten by the rows passed
        // over as well, so it is valid only after -1.
        if (from <= date && date <= to) {
            std::memcpy(row, buffer, PRICE_ROW_LENGTH);
            return -1;
        }
    }
    return 0;
}

int price_disc_read(const char* group, const char* product_code, const char* list, int handle, void* row) {
    char key[RECORD_KEY_MAX + 1];
    // Blank parts keep their width and slashes, so a row for any list is found with three blanks
    // at the end.
    std::snprintf(key, sizeof key, "%-4.4s/%-8.8s/%-3.3s", text(group).c_str(), text(product_code).c_str(),
                  text(list).c_str());
    return ARead(handle, DBI_EQUAL, key, 1, 0, row, DISCOUNT_ROW_LENGTH) >= 0 ? -1 : 0;
}

int price_on_oplist(const char* list, const char* product) {
    const int h = FileOpen(SALES_LIST_FILE, SALES_LIST_CHECK_SLOT);
    // A file that cannot be opened counts as no price.
    if (h < 0) return 0;
    char row[PRICE_ROW_LENGTH];
    return price_list_read(0, list, product, "", row, h, nullptr);
}
