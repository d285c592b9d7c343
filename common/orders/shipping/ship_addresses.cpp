// Shippers and delivery addresses: lookups and the choice among
// customers, suppliers and general addresses.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/orders/shipping/ship_details.h"
#include "common/orders/browses/common_browses.h"
#include "common/ledgers/code_browses/code_browses.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int FILE_SLCUST = 18;
constexpr int FILE_PLSUPP = 19;
constexpr int FILE_CEADDR = 59;
// Lookups use a slot of their own, so that a browse or the caller keeps
// its position.
constexpr int LOOKUP_SLOT = 3;
// Full row lengths, used as buffer sizes for the reads and browses. The last address line has to
// end inside them: at 802 of 1302 for a customer, 539 of 919 for a supplier and 270 of 429 for a
// general address.
constexpr int CUST_ROW = 1302;
constexpr int SUPP_ROW = 919;
constexpr int ADDR_ROW = 429;
constexpr int SUPPLIER_CODE_MAX = 8;
// Where the six address lines of each source row lie.
constexpr int SUPPLIER_LINES[SHIP_ADDR_LINES] = {20, 54, 88, 122, 156, 505};
// The first five lines lie 34 bytes apart but the sixth stands well behind them, so the offsets
// are listed and cannot be computed from the first.
constexpr int CUSTOMER_LINES[SHIP_ADDR_LINES] = {20, 54, 88, 122, 156, 769};
constexpr int ADDRESS_FIRST_LINE = 72;

bool pl_installed() { return syskey_yes("PL_INSTAL", "00") != 0; }
bool sl_installed() { return syskey_yes("SL_INSTAL", "00") != 0; }
bool legal_papers() { return using_legal_paper_doc() != 0; }

// Null lines are allowed and nothing is done, so a lookup can ask just whether a code exists. The
// offsets must have SHIP_ADDR_LINES entries.
void lines_from(const char* row, const int* offsets, int width, ship_address* lines) {
    if (!lines) return;
    for (int i = 0; i < SHIP_ADDR_LINES; ++i)
        field_set((*lines)[i], SHIP_ADDR_WIDTH, field_text(row + offsets[i], static_cast<size_t>(width)));
}

// A general address holds its lines back to back in 33 bytes each: the first at 72, the second at
// 105.
void address_lines(const char* row, ship_address* lines) {
    if (!lines) return;
    for (int i = 0; i < SHIP_ADDR_LINES; ++i)
        field_set((*lines)[i], SHIP_ADDR_WIDTH, field_text(row + ADDRESS_FIRST_LINE + 33 * i, 33));
}

// What the clerk picked in a choice list.
enum class source { none, customer_code, customer_alpha, supplier_code, supplier_alpha, general };

// The key serves twice: as the entry in the list and as the message whose text becomes the title
// of the browse.
struct choice {
    const char* key;
    source what;
};

// Offers the entries; the source chosen, none when the clerk left.
source choose(const std::vector<choice>& entries, std::string* title) {
    std::vector<std::string_view> keys;
    for (const choice& c : entries) keys.push_back(c.key);
    const int picked = pcselbrw_list(keys);
    // The list numbers its entries from 2. With three entries, 2 to 4 are choices, and another
    // value gives none with the title left as it was.
    if (picked < 2 || picked - 2 >= static_cast<int>(entries.size())) return source::none;
    const choice& c = entries[static_cast<size_t>(picked - 2)];
    if (title) *title = fmsg(c.key);
    return c.what;
}

// Browses the source; -1 with the code and lines when a row was chosen.
int browse_source(source what, const std::string& title, const char* general_title, char* code, ship_address* lines) {
    // A working copy of at most 10 characters, so the caller's code changes only after a row has
    // been chosen. A null code starts as empty text.
    char typed[12] = {};
    std::snprintf(typed, sizeof typed, "%.10s", code ? code : "");
    switch (what) {
        case source::customer_code:
        case source::customer_alpha: {
            std::vector<char> row(CUST_ROW);
            const int sequence = what == source::customer_alpha ? 1 : 2;
            if (!cust_browse(FileOpen(FILE_SLCUST, 1), typed, title.c_str(), sequence, 0, "", 0, 0, 0, row.data()))
                return 0;
            lines_from(row.data(), CUSTOMER_LINES, 33, lines);
            break;
        }
        case source::supplier_code:
        case source::supplier_alpha: {
            std::vector<char> row(SUPP_ROW);
            const int sequence = what == source::supplier_alpha ? 1 : 2;
            if (!browse_generic(FileOpen(FILE_PLSUPP, 1), typed, title.c_str(), sequence, 0, "", 0, 0, row.data()))
                return 0;
            lines_from(row.data(), SUPPLIER_LINES, 34, lines);
            break;
        }
        case source::general: {
            char row[ADDR_ROW] = {};
            std::snprintf(row, 11, "%.10s", typed);
            if (!code_name_browse(typed, row, general_title)) return 0;
            address_lines(row, lines);
            break;
        }
        case source::none: return 0;
    }
    // The caller's buffer needs room for 11 bytes, the NUL included.
    if (code) std::snprintf(code, 11, "%.10s", typed);
    return -1;
}

}  // namespace

// The supplier comes first, so a code found in both files gives the supplier. A code of 9 or 10
// characters skips that read and can only be a general address. When the result is 0, the lines
// are left untouched.
int pl_supplier_addr(const char* code, ship_address* lines) {
    const int saved = errcode;
    const std::string wanted(rtrim(code ? code : ""));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", wanted.c_str());
    int result = 0;
    if (pl_installed() && wanted.size() <= SUPPLIER_CODE_MAX) {
        std::vector<char> row(SUPP_ROW);
        if (FileRead(FILE_PLSUPP, LOOKUP_SLOT, 'D', 1, key, 0, row.data(), 0)) {
            lines_from(row.data(), SUPPLIER_LINES, 34, lines);
            result = 1;
        }
    }
    if (result == 0 && !legal_papers()) {
        // The first read was handed this buffer, so the key is built afresh for the second.
        std::snprintf(key, sizeof key, "%s", wanted.c_str());
        char row[ADDR_ROW] = {};
        if (FileRead(FILE_CEADDR, LOOKUP_SLOT, 'D', 1, key, 0, row, 0)) {
            address_lines(row, lines);
            result = 2;
        }
    }
    // A code that is not found is an ordinary answer here, so the status of these reads must not
    // replace the one the caller had.
    errcode = saved;
    return result;
}

// With legal papers in use the supplier list comes back until an entry is picked, though the
// browse after it can still be left. Without them, an installed purchase ledger adds general
// addresses to the list, and without that ledger the general addresses open directly.
int ship_addr_browse(char* code, ship_address* lines) {
    const app_context_scope app("sy", "shipping", 0);
    std::string title;
    source what = source::general;
    if (legal_papers()) {
        do what = choose({{"suppliers_by_code", source::supplier_code}, {"suppliers_by_alpha", source::supplier_alpha}},
                         &title);
        while (what == source::none);
    } else if (pl_installed()) {
        what = choose({{"suppliers_by_code", source::supplier_code},
                       {"suppliers_by_alpha", source::supplier_alpha},
                       {"general_addresses", source::general}},
                      &title);
    }
    // The browse fills this copy, so the caller's lines change only when a row was chosen.
    ship_address chosen = {};
    if (!browse_source(what, title, "shippers", code, &chosen)) return 0;
    if (lines) std::memcpy(lines, chosen, sizeof chosen);
    return -1;
}

// Legal papers play no part in this choice. General addresses are offered last when a ledger is
// installed, and open without a list when neither is. Leaving the list gives source::none, which
// browse_source turns into 0.
int ship_addr_choose_lines(char* code, ship_address* lines) {
    const app_context_scope app("sy", "shipping", 0);
    const bool sl = sl_installed();
    const bool pl = pl_installed();
    std::vector<choice> entries;
    if (sl) {
        entries.push_back({"customers_by_code", source::customer_code});
        entries.push_back({"customers_by_alpha", source::customer_alpha});
    }
    if (pl) {
        entries.push_back({"suppliers_by_code", source::supplier_code});
        entries.push_back({"suppliers_by_alpha", source::supplier_alpha});
    }
    std::string title;
    source what = source::general;
    if (sl || pl) {
        entries.push_back({"general_addresses", source::general});
        what = choose(entries, &title);
    }
    ship_address chosen = {};
    if (!browse_source(what, title, "clients", code, &chosen)) return 0;
    if (lines) std::memcpy(lines, chosen, sizeof chosen);
    return -1;
}

// The lines go into a scratch block and are dropped; the caller gets the code and the result.
int ship_addr_choose(char* code) {
    ship_address scratch = {};
    return ship_addr_choose_lines(code, &scratch);
}
