/*
 * Shows a menu of item browses for an order line, runs the one picked and returns its warehouse
 * and code, with the outcome also kept in a file-wide state. Switches in that state decide which
 * entries the menu offers. Contract setup fills a work table from the contract's items and turns
 * the stock and service entries off, so the contract browses take their place. The table stays
 * open between calls and goes when setup is called again, with on or off. The supplier and user
 * comment browse serves the menu and can also be called directly.
 */
#include "purchasing/order_browses/line_item_browse.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/browses/common_browses.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "tables/purchasing_order_browses.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_STKWH = 15;
constexpr int FILE_POSERV = 22;
constexpr int FILE_POCOMM = 24;
constexpr int FILE_POSCHDDM = 555;
constexpr int FILE_POUSC = 559;
// Row lengths in bytes for files read into plain character buffers. The field offsets used further
// down, such as stock + 332, count from the start of these rows.
constexpr int STOCK_ROW = 1734;
constexpr int POSERV_ROW = 293;
constexpr int COMMENT_ROW = 292;

// A row of the contract work table.
#pragma pack(push, 1)
struct contract_item {
    // Has no NUL of its own: warehouse and the first 20 characters of code lie side by side and
    // form the 22-character first index.
    char warehouse[2];
    char code[21];
    // 'P' or 'S' in the first byte; the second stays NUL.
    char type[2];
    char alpha[11];
    char unit[11];
    char description[22];
};
#pragma pack(pop)
// These offsets are repeated as plain numbers elsewhere: 23 in contract_product_row and 25 in the
// index list given to dbi_create. A changed field width stops the build here instead of shifting
// the index unnoticed.
static_assert(sizeof(contract_item) == 69);
static_assert(offsetof(contract_item, type) == 23);
static_assert(offsetof(contract_item, alpha) == 25);
static_assert(offsetof(contract_item, description) == 47);

// The defaults are what powh_browse_reset brings back. Contract setup changes products, services
// and ask_warehouse and leaves the two comment switches alone.
struct browse_switches {
    bool products = true;
    bool services = true;
    bool comments = true;
    bool user_comments = true;
    bool ask_warehouse = true;
};

struct line_item_state {
    browse_switches on;
    // The last powh_outcome, or 0 until a browse has ended or powh_browse_state has set a number.
    int outcome = 0;
    int work = -1;          // the contract work table
    // Kept apart from the handle because a table may have been created and then failed to open;
    // drop_contract can still remove it by its path.
    char work_path[512] = {};
};
line_item_state state;

// Writes text blank-padded into a field of width bytes (its last a NUL).
void text_into(char* out, size_t width, std::string_view text) {
    // Text longer than width - 1 is cut, and shorter text is followed by blanks, as the
    // fixed-width index keys need.
    std::memset(out, ' ', width - 1);
    std::memcpy(out, text.data(), text.size() < width - 1 ? text.size() : width - 1);
    out[width - 1] = '\0';
}

// Writes the work rows of the contract's items; rows whose service or
// product is missing are left out. A failed write ends the build.
int fill_contract(const char* contract) {
    const int items = FileOpen(FILE_POSCHDDM, 1);
    if (items < 0) return items;
    poschddm_row item{};
    char ref[11] = {};
    std::snprintf(ref, sizeof ref, "%-10.10s", contract);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", ref);
    // Positions on the contract's first item: an exact hit if there is one, otherwise the next row
    // in index 2. The loop then runs until the contract reference changes.
    int status = ARead(items, DBI_EQUAL, key, 2, 0, &item, sizeof item);
    if (status == MISSING) status = ARead(items, DBI_NEXT, key, 2, 0, &item, sizeof item);
    for (; status >= 0; status = ARead(items, DBI_NEXT, key, 2, 0, &item, sizeof item)) {
        if (std::strncmp(item.contract_ref, ref, 10) != 0) break;
        contract_item row{};
        const char type = item.item_type;
        if (type == 'S') {
            char service[POSERV_ROW] = {};
            char skey[RECORD_KEY_MAX + 1] = {};
            // The first two bytes of the item key are the warehouse, which a service does not use,
            // so its code starts at byte 2. A product's key below takes all 22 bytes, warehouse
            // included.
            std::snprintf(skey, sizeof skey, "%.20s", std::string(rtrim(field_text(item.item_key + 2, 20))).c_str());
            if (ARead(FileOpen(FILE_POSERV, 3), DBI_EQUAL, skey, 1, 0, service, POSERV_ROW) < 0) continue;
            // The closing NUL of this width lands on the first byte of code, which the next line
            // fills, so warehouse has to be written before code.
            text_into(row.warehouse, 3, "");
            text_into(row.code, sizeof row.code, rtrim(field_text(service, 21)));
            text_into(row.alpha, sizeof row.alpha, "");
            text_into(row.unit, sizeof row.unit, rtrim(field_text(service + 86, 11)));
            text_into(row.description, sizeof row.description, rtrim(field_text(service + 22, 21)));
        } else if (type == 'P') {
            char stock[STOCK_ROW] = {};
            char skey[RECORD_KEY_MAX + 1] = {};
            std::memcpy(skey, item.item_key, 22);
            if (ARead(FileOpen(FILE_STOCK, 3), DBI_EQUAL, skey, 1, 0, stock, STOCK_ROW) < 0) continue;
            std::memcpy(row.warehouse, stock, 2);
            text_into(row.code, sizeof row.code, rtrim(field_text(stock + 2, 20)));
            text_into(row.alpha, sizeof row.alpha, rtrim(field_text(stock + 24, 10)));
            text_into(row.unit, sizeof row.unit, rtrim(field_text(stock + 332, 10)));
            text_into(row.description, sizeof row.description, rtrim(field_text(stock + 36, 21)));
        } else {
            continue;
        }
        row.type[0] = type;
        const int w = dbi_write(state.work, &row, sizeof row, 0);
        // A row refused as a duplicate does not end the build: an item the contract names twice is
        // already in the table.
        if (w < 0 && w != DUPLICATE) return w;
    }
    // Leaving the loop at another contract's row keeps a status of 0 or more, and running off the
    // end gives ENDFILE. Both mean the build is complete, so a contract without items yields an
    // empty table and 0.
    return status == ENDFILE || status == MISSING || status >= 0 ? 0 : status;
}

// Closes and drops the contract work table, if there is one (it outlives
// the browse's calls).
void drop_contract() {
    // The table is closed before it is dropped. Each step is skipped when there is nothing to do,
    // so this may be called at any time, also twice in a row.
    if (state.work >= 0) dbi_close(state.work, 0);
    state.work = -1;
    if (state.work_path[0]) dbi_drop(state.work_path, 0, 0);
    state.work_path[0] = '\0';
}

// Work rows of services (blank warehouse) and of products.
int contract_service_row(const char* row) { return row[0] == ' ' && row[1] == ' ' ? 1 : 0; }
// Byte 23 is contract_item::type; browse filters get the bare row, not the struct.
int contract_product_row(const char* row) { return row[23] == 'P' ? 1 : 0; }

// The browses of the contract work table; each sets warehouse and code on
// a choice.
int contract_browse(int outcome, char* warehouse, char* code) {
    // The columns below point into this row and browse is handed the same one, so it has to live
    // until browse returns.
    contract_item row{};
    char* r = reinterpret_cast<char*>(&row);
    char key[RECORD_KEY_MAX + 1] = {};
    int index = 1, key_length = 22, columns = 3;
    if (outcome == 6) {
        const app_context_scope app("st", "stock_browse", 0);
        BrFormat(1, fmsg("wh_product"), BR_TEXT, 22, 0, r);
        BrFormat(2, fmsg("alpha"), BR_TEXT, 10, 0, row.alpha);
        BrFormat(3, fmsg("description"), BR_TEXT, 21, 0, row.description);
        BrTitle(fmsg("product_browse"));
        BrSelrec(contract_product_row);
        // Starts at the warehouse and code already typed, padded to the 22 characters of index 1.
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, code);
        const int k = browse(columns, state.work, key, key_length, index, &row, sizeof row);
        if (k != 9) return 0;
    } else if (outcome == 7) {
        const app_context_scope app("st", "stock_browse", 0);
        BrFormat(1, fmsg("alpha"), BR_TEXT, 10, 0, row.alpha);
        BrFormat(2, fmsg("wh_product"), BR_TEXT, 22, 0, r);
        BrFormat(3, fmsg("description"), BR_TEXT, 21, 0, row.description);
        BrTitle(fmsg("alpha_browse"));
        BrSelrec(contract_product_row);
        // The text typed in the code field serves as the alpha to start from, and the browse runs
        // over index 2, whose key is 10 characters.
        std::snprintf(key, sizeof key, "%.10s", code);
        index = 2, key_length = 10;
        const int k = browse(columns, state.work, key, key_length, index, &row, sizeof row);
        if (k != 9) return 0;
    } else {
        const app_context_scope app("op", "service_file_entry", 0);
        BrFormat(1, fmsg("service"), BR_TEXT, 20, 0, row.code);
        BrFormat(2, fmsg("description"), BR_TEXT, 21, 0, row.description);
        BrFormat(3, fmsg("unit"), BR_TEXT, 10, 0, row.unit);
        BrTitle(fmsg("service_browse"));
        BrSelrec(contract_service_row);
        // Service rows carry a blank warehouse, so their keys begin with two blanks: code ABC
        // starts the browse at two blanks followed by ABC.
        std::snprintf(key, sizeof key, "  %.20s", code);
        const int k = browse(columns, state.work, key, key_length, index, &row, sizeof row);
        if (k != 9) return 0;
    }
    // Reached for key 9, a choice, so a browse that was left does not change the caller's fields.
    // A service hands back two blanks as its warehouse.
    std::snprintf(warehouse, 3, "%.2s", row.warehouse);
    std::snprintf(code, 21, "%s", std::string(rtrim(field_text(row.code, sizeof row.code))).c_str());
    return 1;
}

// The contract and stock entries use the same menu texts, so the text alone cannot tell which
// browse to run; this value goes with it.
enum class item_browse { contract_product, contract_alpha, contract_service, product, alpha, service, comment,
                         user_comment };

}  // namespace

int powh_contract_setup(int on, const char* contract) {
    // Runs for both directions, so switching on while a table exists replaces it instead of
    // leaving the old one behind.
    drop_contract();
    if (!on) {
        // Sets the three switches to true whatever the powh_allow calls had chosen before.
        state.on.products = state.on.services = state.on.ask_warehouse = true;
        return 0;
    }
    fkeys(fmsg("wait_message"));
    flushscr();
    char name[32] = {};
    // The last five digits of the unique number go into the name: 1234567 gives pqpo34567.t.
    std::snprintf(name, sizeof name, "pqpo%05ld.t", uniqueno() % 100000);
    buildpath(state.work_path, "WORKDD", name);
    // The two indexes are the ones contract_browse asks for by number: 1 is warehouse and code
    // (offset 0, 22 bytes), 2 is alpha (offset 25, 10 bytes). An empty path counts as a failure.
    int status = state.work_path[0] ? dbi_create(state.work_path, 0, sizeof(contract_item), -1, 1, {{0, 22}, {25, 10}})
                                    : DBI_ERROR;
    if (status == 0) status = copen(state.work_path, 1, &state.work);
    if (status >= 0) status = fill_contract(contract ? contract : "");
    if (status < 0) {
        const errcode_kept kept;
        drop_contract();
        errcode = status;
        return status;
    }
    // Done last, once the table is filled. The comment switches stay as they are, so comments can
    // still be offered beside the contract's items.
    state.on.products = state.on.services = state.on.ask_warehouse = false;
    return 0;
}

bool powh_contract_mode() { return state.work >= 0; }

int powh_browse_state(int number) {
    // Passing 0 just asks for the state, so it cannot be used to clear it.
    if (number != 0) state.outcome = number;
    return state.outcome;
}

void powh_allow_products(int flag) { state.on.products = flag != 0; }
void powh_allow_services(int flag) { state.on.services = flag != 0; }
void powh_allow_comments(int flag) { state.on.comments = flag != 0; }
void powh_allow_user_comments(int flag) { state.on.user_comments = flag != 0; }
void powh_ask_warehouse(int flag) { state.on.ask_warehouse = flag != 0; }
// Restores the switches but leaves the work table, so in contract mode the menu would then offer
// the contract entries and the stock entries together.
void powh_browse_reset() { state.on = browse_switches{}; }

int powh_product_browse(char* warehouse, char* code, const char* supplier, const char* user) {
    const bool branches = using_da0744() != 0;
    const bool stock_control = syskey_yes("ST_INSTAL", "00") != 0;
    // Each return of the function goes through here, which keeps the state, fnkey and gotkey in
    // agreement with the answer.
    auto finish = [](int outcome, int key) {
        state.outcome = outcome;
        fnkey = gotkey = key;
        return outcome;
    };
    // The warehouse is asked first when the cursor is in field 1, the switch is on and stock
    // control is installed. The one chosen is kept even if the menu after it is left.
    if (state.on.ask_warehouse && fieldnum == 1 && stock_control) {
        // Lasts for this block; the stock browses further down set up a restriction of their own.
        const branch_restriction_scope restriction(branches);
        if (branches && !branch_check_user()) return finish(POWH_NONE, 1);
        char row[669] = {};
        std::snprintf(row, 3, "%-2.2s", warehouse);
        if (!wh_browse(FileOpen(FILE_STKWH, 1), row)) return finish(POWH_NONE, 1);
        std::snprintf(warehouse, 3, "%.2s", row);
    }
    // The order of the pushes is the order of the menu, and the position picked leads back to the
    // browse through the second member.
    std::vector<std::pair<std::string_view, item_browse>> entries;
    if (powh_contract_mode()) {
        entries.push_back({"product_browse", item_browse::contract_product});
        entries.push_back({"alpha_browse", item_browse::contract_alpha});
        entries.push_back({"service_browse", item_browse::contract_service});
    }
    // Stock entries need stock control installed as well as their switch. The contract entries
    // above need just the work table.
    if (state.on.products && stock_control) {
        entries.push_back({"product_browse", item_browse::product});
        entries.push_back({"alpha_browse", item_browse::alpha});
    }
    if (state.on.services) entries.push_back({"service_browse", item_browse::service});
    if (state.on.comments) entries.push_back({"comment_browse", item_browse::comment});
    if (state.on.user_comments && using_da0534_alias()) entries.push_back({"user_supp_comms", item_browse::user_comment});
    int chosen = 0;
    {
        const app_context_scope app("po", "ord_ent_brow", 10);
        std::vector<std::string_view> keys;
        for (const auto& e : entries) keys.push_back(e.first);
        // With everything switched off no menu is shown, and 0 falls into the test below as a
        // browse that was left.
        chosen = keys.empty() ? 0 : pcselbrw_list(keys);
    }
    // The menu answers 2 for its first entry, so choice 3 is entries[1]. Anything below 2, or past
    // the end, counts as leaving.
    if (chosen < 2 || static_cast<size_t>(chosen - 2) >= entries.size()) return finish(POWH_LEFT, 1);
    switch (entries[static_cast<size_t>(chosen - 2)].second) {
        case item_browse::contract_product:
            // The numbers 6, 7 and 8 passed here and below equal the matching POWH_CONTRACT
            // values; contract_browse picks its layout by them.
            return contract_browse(6, warehouse, code) ? finish(POWH_CONTRACT_PRODUCT, 9) : finish(POWH_LEFT, 1);
        case item_browse::contract_alpha:
            return contract_browse(7, warehouse, code) ? finish(POWH_CONTRACT_ALPHA, 9) : finish(POWH_LEFT, 1);
        case item_browse::contract_service:
            return contract_browse(8, warehouse, code) ? finish(POWH_CONTRACT_SERVICE, 9) : finish(POWH_LEFT, 1);
        case item_browse::product:
        case item_browse::alpha: {
            // The restriction is switched off again on every way out.
            const branch_restriction_scope restriction(branches);
            char row[STOCK_ROW] = {};
            bool got;
            if (entries[static_cast<size_t>(chosen - 2)].second == item_browse::product) {
                // row goes in as the start key and comes back as the chosen stock row; 23 is the
                // 22 key characters and the NUL.
                std::snprintf(row, 23, "%-2.2s%-20.20s", warehouse, code);
                got = stock_browse(nullptr, row) != 0;
            } else {
                std::snprintf(row, 11, "%.10s", code);
                got = stock_alpha_browse(nullptr, row, nullptr) != 0;
            }
            if (!got) return finish(POWH_LEFT, 1);
            // Both stock browses leave a stock row, with the warehouse in bytes 0 and 1 and the
            // product in the 20 after them, so one piece of code serves both.
            std::snprintf(warehouse, 3, "%.2s", row);
            std::snprintf(code, 21, "%s", std::string(rtrim(field_text(row + 2, 20))).c_str());
            return finish(POWH_STOCK_PRODUCT, 9);
        }
        case item_browse::service: {
            char service[22] = {};
            std::snprintf(service, sizeof service, "%.20s", code);
            if (!service_browse_select(service, 0)) return finish(POWH_LEFT, 1);
            char row[POSERV_ROW] = {};
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%.21s", service);
            // The browse hands back just a code, so the service is read once more and its code
            // taken from the file's row. If that read fails, the result is the same as leaving.
            if (ARead(FileOpen(FILE_POSERV, 1), DBI_EQUAL, key, 1, 0, row, POSERV_ROW) < 0) return finish(POWH_LEFT, 1);
            std::snprintf(warehouse, 3, "  ");
            std::snprintf(code, 21, "%s", std::string(rtrim(field_text(row, 21))).c_str());
            return finish(POWH_SERVICE, 9);
        }
        case item_browse::comment: {
            char row[COMMENT_ROW] = {};
            std::snprintf(row, 7, "%.6s", code);
            if (!comment_browse(FileOpen(FILE_POCOMM, 1), row)) return finish(POWH_LEFT, 1);
            std::snprintf(warehouse, 3, "  ");
            std::snprintf(code, 21, "%s", std::string(rtrim(field_text(row, 7))).c_str());
            return finish(POWH_STD_COMMENT, 9);
        }
        case item_browse::user_comment: {
            pousc_row row{};
            // Supplier and user go in as the key with the code left blank. A blank supplier or
            // user widens what pousc_browse shows.
            supp_comm_key(row.comm_key, supplier, user, "");
            if (!pousc_browse(reinterpret_cast<char*>(&row))) return finish(POWH_LEFT, 1);
            std::snprintf(warehouse, 3, "  ");
            // The comment code follows 8 characters of supplier and 8 of user, hence offset 16.
            std::snprintf(code, 21, "%s", std::string(rtrim(field_text(row.comm_key + 16, 6))).c_str());
            return finish(POWH_SUPP_COMMENT, 9);
        }
    }
    return finish(POWH_LEFT, 1);
}

namespace {

// The user the pousc.m browse is restricted to, set while it runs.
char usc_user[9] = "";

// A pousc.m row of the user the browse is restricted to.
int usc_user_row(const char* row) { return std::strncmp(row + 8, usc_user, 8) == 0 ? 1 : 0; }

}  // namespace

bool pousc_browse(char* row) {
    const app_context_scope app("po", "pop_user_supp_comms", 10);
    const std::string supplier(rtrim(field_text(row, 8)));
    const std::string user(rtrim(field_text(row + 8, 8)));
    pousc_row r{};
    char* b = reinterpret_cast<char*>(&r);
    // c is the number of the next column. Supplier and user get a column when they are not fixed
    // by the caller, so there are two to four columns and c - 1 is the count.
    int c = 1;
    if (supplier.empty()) BrFormat(c++, fmsg("supplier"), BR_TEXT, 8, 0, b);
    if (user.empty()) BrFormat(c++, fmsg("user"), BR_TEXT, 8, 0, b + 8);
    BrFormat(c++, fmsg("code"), BR_TEXT, 6, 0, b + 16);
    BrFormat(c++, fmsg("description"), BR_TEXT, 30, 0, r.description);
    char key[RECORD_KEY_MAX + 1] = {};
    if (!supplier.empty()) {
        // From the supplier's first comment to its last, of every user.
        std::snprintf(key, sizeof key, "%-8.8s", supplier.c_str());
        brrange(key, key);
    }
    // The user comes second in the key, so a key range cannot select it when the supplier is open;
    // a row filter does it instead. The filter receives nothing but the row, which is why the user
    // is put in usc_user, padded to the 8 characters it compares.
    if (!user.empty()) {
        std::snprintf(usc_user, sizeof usc_user, "%-8.8s", user.c_str());
        BrSelrec(usc_user_row);
    }
    if (!supplier.empty() && !user.empty()) BrTitle(fmsg("pousc_for_user_supp", user, supplier));
    else if (!supplier.empty()) BrTitle(fmsg("pousc_for_supplier", supplier));
    else if (!user.empty()) BrTitle(fmsg("pousc_for_user", user));
    const int k = browse(c - 1, FileOpen(FILE_POUSC, 2), key, 22, 1, &r, sizeof r);
    if (k != 9) return false;
    // Copies a whole pousc_row, so the caller's buffer must be that large. A browse that is left
    // does not touch it.
    std::memcpy(row, &r, sizeof r);
    return true;
}

// Null counts as blank and longer values are cut, so the parts stay at offsets 0, 8 and 16, where
// pousc_browse reads them.
char* supp_comm_key(char* out, const char* supplier, const char* user, const char* code) {
    std::snprintf(out, 23, "%-8.8s%-8.8s%-6.6s", supplier ? supplier : "", user ? user : "", code ? code : "");
    return out;
}
