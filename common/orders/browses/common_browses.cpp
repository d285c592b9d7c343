/*
 * Runs the pick lists of the order entry screens: stock, products, warehouses, services, comments,
 * customers, suppliers, general addresses and VAT rates. An entry point declares columns over a
 * row buffer, adds a title, a start key and perhaps a row filter, then calls browse(), which
 * returns the key that ended it; 9 means a row was chosen. Column and filter functions get nothing
 * but the row, so what else they need is put in the namespace variables first, and one run
 * overwrites what the last one left there. Lookups made from those functions save and restore
 * errcode, so that drawing a row leaves no error state behind.
 */
#include "common/orders/browses/common_browses.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/prices/price_lines.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/units/units.h"
#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/dir_table.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_STKWH = 15;
constexpr int LINE_ROW = 899;
constexpr int FILE_OPSERV = 7;
constexpr int FILE_POSERV = 22;
constexpr int FILE_CEADDR = 59;
constexpr int FILE_CEVAT = 3;
constexpr int FILE_CEVATG = 202;
constexpr int FILE_CEADDRU = 1012;
constexpr int VAT_X = 113;
constexpr int ADDR_X = 14;
// Reads made for a column or filter while a browse walks its table use a
// slot of their own, so that the browse's position stays where it is.
constexpr int LOOKUP_SLOT = 3;
// Row lengths in bytes. They size the local row buffers and are passed to browse(), so they have
// to agree with the table layouts that the numeric offsets below rely on.
constexpr int STOCK_ROW = 1734;
constexpr int WH_ROW = 669;
constexpr int SERVICE_ROW = 204;
constexpr int POSERV_ROW = 293;
constexpr int COMMENT_ROW = 292;
constexpr int CUST_ROW = 1302;
constexpr int SUPP_ROW = 919;
constexpr int ADDR_ROW = 429;
constexpr int VAT_ROW = 258;
// The address columns are declared one wider, 61, to leave room for the terminator.
constexpr size_t ADDRESS_TEXT = 60;

// The preset branch of the last browse given one, for its row filter.
char preset[3] = "";
// The VAT browse's filters, taken when it starts.
char vat_type = 0, vat_zero = 0;
// Taken from using_da0370() at each start of the VAT browse. While it is on, a rate without an
// extension row is left out even if no retention types were asked for.
bool vat_retention = false;
char vat_retention_types[3] = "";
// The row buffer of the running party browse, for its F5 key.
const char* party_row = nullptr;

bool branches_on() { return using_da0744() != 0; }
bool branch_column() { return branches_on() && branch_restrict_flag(2) == 1; }

// A null branch counts as none. The browses whose filter reads preset call this before they start,
// so the branch of an earlier browse does not carry over.
void set_preset(const char* branch) { std::snprintf(preset, sizeof preset, "%-.2s", branch ? branch : ""); }

// A row whose warehouse (at offset 0) is allowed and lies in the preset
// branch when one was given.
int wh_allowed_in_preset(const char* row) {
    const std::string wh(field_text(row, 2));
    if (!branch_wh_allowed(wh.c_str())) return 0;
    // The warehouse check above applies with or without a preset; the preset can only narrow the
    // list further.
    if (rtrim(preset).empty()) return 1;
    return std::strncmp(branch_of_wh(wh.c_str()), preset, 2) == 0 ? 1 : 0;
}
int wh_row_filter(const char* row) { return wh_allowed_in_preset(row); }
int product_row_filter(const char* row) { return wh_allowed_in_preset(row); }
// Access by user alone. stock_filter_preset below also takes the preset branch into account.
int stock_filter(const char* row) { return stock_user_access(row); }
int stock_filter_preset(const char* row) { return stock_user_access_branch(row, preset); }

int free_stock_column(char* out, size_t size, const char* row) {
    char text[21];
    stock_free_qty_text(text, row);
    std::snprintf(out, size, "%s", text);
    return -1;
}

// Appends the address lines at the offsets, as the address columns show
// them.
void join_lines(char* out, size_t size, const char* row, const int* offsets, int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The text is cut to 60 characters below, so once it is that long no further line could
        // show.
        if (i >= 2 && text.size() >= ADDRESS_TEXT) break;
        const std::string line(rtrim(field_text(row + offsets[i], static_cast<size_t>(width))));
        if (line.empty()) continue;
        // Empty lines leave no separator behind: "1 High St", "" and "Leeds" give "1 High
        // St;Leeds".
        text += text.empty() ? line : ";" + line;
    }
    if (text.size() > ADDRESS_TEXT) text.resize(ADDRESS_TEXT);
    std::snprintf(out, size, "%s", text.c_str());
}

// The first 20 characters of the description at offset 11. The general address browse shows the
// same field at greater length in its last column.
int short_desc(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%.20s", row + 11);
    return -1;
}

// The geocode of a general address: the text of its extension row in
// ceaddru.m, blank when there is none.
int gen_addr_geocode(char* out, size_t size, const char* row) {
    // Blanked first, so that a failed open or read shows an empty column and not the text of the
    // row drawn before.
    if (size > 0) out[0] = '\0';
    const int saved = errcode;
    if (FileOpenx(FILE_CEADDR, LOOKUP_SLOT, FileSlotMode(LOOKUP_SLOT)) >= 0) {
        char base[ADDR_ROW] = {};
        // One byte longer than the extension row and zeroed, so the text in it stays terminated.
        char x[ADDR_X + 1] = {};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%.10s", row);
        FXMarkColumns(FILE_CEADDR, FILE_CEADDRU);
        if (FileReadx(FILE_CEADDR, LOOKUP_SLOT, -1, 'D', 1, key, 0, base, x, 0, 0, 0))
            std::snprintf(out, size, "%s", std::string(field_text(x, ADDR_X)).c_str());
    }
    errcode = saved;
    return -1;
}

// Columns shared by the stock browses; returns the next column number.
int branch_col_if(int column) {
    if (!branch_column()) return column;
    // A column with no field in the row is declared with nullptr and gets its text from the
    // function that brfmtfld ties to the same number. The number may therefore move on only after
    // the brfmtfld call; the other computed columns in the browses below follow the same pattern.
    BrFormat(column, fmsg("branch_mc"), BR_TEXT, 2, 0, nullptr);
    brfmtfld(column, branch_col);
    return column + 1;
}

// Callers test the result for non-zero only. The party, VAT and stock by warehouse browses return
// 1 for a choice instead of -1.
int ended_with_f9(int key) { return key == 9 ? -1 : 0; }

// Runs a stock.m browse on index with the columns already declared.
int run_stock(int columns, int index, void* row, br_filter_fn filter) {
    if (filter) BrSelrec(filter);
    char key[RECORD_KEY_MAX + 1] = {};
    // The start key is the raw first 24 bytes of the caller's row, with the warehouse at 0 and the
    // product from 2, so the caller must have filled or cleared them.
    std::memcpy(key, row, 24);
    const int handle = FileOpen(FILE_STOCK, 1);
    return ended_with_f9(browse(columns, handle, key, 24, index, row, STOCK_ROW));
}

// With branches off everyone may browse. A refusal makes the browse return 0, which the caller
// cannot tell from leaving without a choice.
bool user_may_browse() { return !branches_on() || branch_check_user() != 0; }

int stock_alpha(void* row, const char* branch, bool long_desc, int filter) {
    const app_context_scope app("st", "stock_browse", 0);
    if (!user_may_browse()) return 0;
    set_preset(branch);
    char* r = static_cast<char*>(row);
    // c is the number of the next free column, so optional columns can drop out without leaving a
    // gap, and c - 1 is the count passed on at the end.
    int c = 1;
    BrFormat(c++, fmsg("alpha"), BR_TEXT, 11, 0, r + 24);
    BrFormat(c++, fmsg("wh_product"), BR_TEXT, 23, 0, r);
    if (!long_desc) c = branch_col_if(c);
    if (long_desc) BrFormat(c++, fmsg("long_description"), BR_TEXT, 41, 0, r + 386);
    else BrFormat(c++, fmsg("description"), BR_TEXT, 21, 0, r + 36);
    BrTitle(fmsg("alpha_browse"));
    br_filter_fn f = nullptr;
    // The short form is filtered by user access and preset branch every time. The long form shows
    // all rows unless using_da0432() is on and the caller asked for the filter.
    if (!long_desc) f = stock_filter_preset;
    else if (using_da0432() && filter) f = stock_filter;
    return run_stock(c - 1, 3, row, f);
}

// Stock in the order of index 1. It filters by user access but does not read the preset branch,
// which is why it need not set one.
int stock_by_key(void* row, bool long_desc) {
    const app_context_scope app("st", "stock_browse", 0);
    if (!user_may_browse()) return 0;
    char* r = static_cast<char*>(row);
    int c = 1;
    BrFormat(c++, fmsg("wh_product"), BR_TEXT, 23, 0, r);
    c = branch_col_if(c);
    if (long_desc) {
        BrFormat(c++, fmsg("long_description"), BR_TEXT, 41, 0, r + 386);
    } else {
        BrFormat(c++, fmsg("alpha"), BR_TEXT, 11, 0, r + 24);
        BrFormat(c++, fmsg("description"), BR_TEXT, 21, 0, r + 36);
        BrFormat(c, fmsg("free_stock_br"), BR_TEXT, 21, 0, nullptr);
        brfmtfld(c++, free_stock_column);
    }
    BrTitle(fmsg("product_browse"));
    return run_stock(c - 1, 1, row, stock_filter);
}

// A service table browse; code (when given) is the start key and gets the
// chosen service back when no selection was given.
int services(int handle, void* row, int row_length, char* code, int selection) {
    const app_context_scope app("op", "service_file_entry", 0);
    char* r = static_cast<char*>(row);
    // The two service tables share these three offsets and differ here only in row length, so one
    // set of columns serves both.
    BrFormat(1, fmsg("service"), BR_TEXT, 21, 0, r);
    BrFormat(2, fmsg("description"), BR_TEXT, 21, 0, r + 22);
    BrFormat(3, fmsg("unit"), BR_TEXT, 11, 0, r + 86);
    BrTitle(fmsg("service_browse"));
    if (selection > 0) BrSelect(0, selection, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    if (code) std::snprintf(key, sizeof key, "%.21s", code);
    const int result = ended_with_f9(browse(3, handle, key, 22, 1, row, row_length));
    // code needs room for 22 bytes. With a selection it is left as it was.
    if (result && code && selection <= 0) std::snprintf(code, 22, "%.21s", r);
    return result;
}

int vat_rate_filter(const char* row) {
    // Only 'I' and 'O' restrict the type; with any other value, zero included, rates of both kinds
    // pass.
    if (vat_type == 'I' && row[58] != 'I') return 0;
    if (vat_type == 'O' && row[58] != 'O') return 0;
    if (vat_zero == 'Z') {
        // Copied out because offset 36 is not a multiple of 8, so the double may not be aligned
        // for a direct read.
        double rate = 0;
        std::memcpy(&rate, row + 36, sizeof rate);
        if (pellround(rate, 3) != 0) return 0;
    }
    if (vat_retention) {
        char base[VAT_ROW] = {};
        char x[VAT_X] = {};
        char key[RECORD_KEY_MAX + 1] = {};
        // The first three characters of the row are the rate's code, the key under which its
        // extension row is read.
        std::snprintf(key, sizeof key, "%.3s", row);
        const int saved = errcode;
        FXMarkColumns(FILE_CEVAT, FILE_CEVATG);
        const int found = FileReadx(FILE_CEVAT, LOOKUP_SLOT, -1, 'D', 1, key, 0, base, x, 0, 0, 0);
        errcode = saved;
        if (!found) return 0;
        // With no types given, any rate that has an extension row passes. With "AB", a rate of
        // type 'B' passes, while 'C' or an empty type is dropped.
        const size_t n = strnlen(vat_retention_types, 2);
        if (n > 0 && (x[8] == '\0' || std::memchr(vat_retention_types, x[8], n) == nullptr)) return 0;
    }
    return 1;
}

// The browse sequences of the party browses: the message of the choice
// list entry, the index and the field offset and width of its start key.
struct sequence_def {
    const char* choice;
    const char* column;
    // Where the sequence's field lies in the row. It is shown as the first column, and the start
    // key is taken from it.
    int offset;
    int width;
};

// What differs between the customer and the supplier browse.
struct party_def {
    // Decides which table is opened, which extra columns are shown and which address and F5
    // functions are used.
    bool supplier;
    int row_length;
    const char* browse_key;  // SLCUSTBROW / PLSUPPBROW
    const char* default_title;
    const sequence_def* sequences;
    int sequence_count;
    // Shown for customers only when the browse opens the table itself, and for suppliers only with
    // using_da1000() on.
    int currency_offset;
    int post_code_offset;
    int post_code_width;
};

// The place in this array plus one is the sequence number, which party_browse also passes to
// browse() as the index. Entries cannot be reordered on their own.
const sequence_def cust_sequences[] = {
    {"customer_code", "code", 0, 9},
    {"alpha", "alpha", 10, 9},
};
// The order must match the names in sequence_from_key and the long list in choose_sequence.
// "POSTCODE", for one, is at place 3 of the names there, gives sequence 6 and so picks the sixth
// entry here.
const sequence_def supp_sequences[] = {
    {"supplier_code", "code", 0, 9},     {"alpha", "alpha", 10, 9},
    {"bank_account", "bank_account", 248, 21}, {"supplier_addr4", "supplier_addr4", 156, 33},
    {"supplier_addr5", "supplier_addr5", 190, 33}, {"post_code", "post_code", 505, 32},
    {"name", "name", 20, 33},
};

// The starting sequence from the system key, 0 when its value is refused.
int sequence_from_key(const party_def& p) {
    const std::string value(rtrim(syskey_get(p.browse_key, "00")));
    // SELECT gives a valid start here; party_browse then replaces it with the user's choice,
    // except in mode 99, which does not read this key for its sequence.
    if (value == "SELECT" || value == "CODE") return 1;
    if (value == "ALPHA") return 2;
    // The five further sequences exist for suppliers with using_da1000() on. Elsewhere their names
    // are refused with the message below.
    if (p.supplier && using_da1000()) {
        static const char* more[] = {"BANKACCT", "ADDRESS4", "ADDRESS5", "POSTCODE", "NAME"};
        for (int i = 0; i < 5; ++i)
            if (value == more[i]) return i + 3;
    }
    fpopmsg("invalid_browse_key", p.browse_key);
    return 0;
}

int choose_sequence(const party_def& p, bool seven) {
    // seven offers all supplier sequences; otherwise the list is the code and alpha, the first two
    // entries for either party.
    const int choice = seven ? pcselbrw({"supplier_code", "alpha", "bank_account", "supplier_addr4", "supplier_addr5",
                                         "post_code", "name"})
                             : pcselbrw({p.sequences[0].choice, "alpha"});
    // An answer of 2 becomes sequence 1 and 3 becomes sequence 2. Anything lower becomes 0, on
    // which party_browse returns without a choice.
    return choice >= 2 ? choice - 1 : 0;
}

int party_addr_column(char* out, size_t size, const char* row);
// Set by party_browse before it starts, since the address column function is told nothing but the
// row.
bool party_is_supplier = false;
int party_addr_column(char* out, size_t size, const char* row) {
    return party_is_supplier ? supp_addr_text(out, size, row) : cust_addr_text(out, size, row);
}

// F5 of the party browses: the EC data of the row under the cursor, shown
// only.
int party_code_for_ec(char* code) {
    // party_row is null outside a party browse; the code is then empty and the key functions open
    // no screen. code must hold 10 bytes.
    std::snprintf(code, 10, "%.8s", party_row ? party_row : "");
    return party_row != nullptr;
}
// Function keys are bound to functions without arguments, so each party has its own, differing in
// the second argument of ec_party_screen.
int cust_ec_key() {
    char code[10];
    if (party_code_for_ec(code)) ec_party_screen(code, 0, 1, "");
    return 0;
}
int supp_ec_key() {
    char code[10];
    if (party_code_for_ec(code)) ec_party_screen(code, 1, 1, "");
    return 0;
}

int party_browse(const party_def& p, int handle, char* code, const char* title, int sequence_arg, int mode,
                 const char* company, int open, int ec, void* record, int selection) {
    // Works in four steps: open the table if asked, settle the sequence, place the start code in
    // the row, then browse until a key other than F8 ends it. The result is 1 when a row was
    // chosen and 0 for everything else, including a failed open or a refused sequence.
    const app_context_scope app("sy", "system", 10);
    const bool da0389 = using_da0389() != 0;
    int own_handle = -1;
    // With open set, the handle passed in is ignored and replaced by one opened here for the
    // company or, for suppliers without POPLMULTI, through the directory table.
    if (open) {
        if (!p.supplier) {
            own_handle = co_open_sl_table(company, "slcust.m", 1);
        } else if (syskey_yes("POPLMULTI", "00")) {
            co_open_table(company, co_in_poplcomp, "plsupp.m", 0, &own_handle, 0, 0);
            if (own_handle < 0) fpopmsg("file_missing_from_co", company ? company : "", "plsupp.m");
        } else {
            dir_table t("PLFILESDD", "plsupp.m", 0, 0);
            own_handle = t.handle;
            t.handle = -1;  // kept open for the browse, closed below
        }
        if (own_handle < 0) return 0;
        handle = own_handle;
    }
    // Holds only a handle opened here, so each return below closes it. When the caller supplied
    // the handle this is -1 and the caller's stays open.
    const dbi_handle close_own(own_handle);

    int seq;
    // With da0389 on, the system key decides and sequence_arg is not looked at, except in mode 99.
    // Otherwise a sequence_arg of 1 means alpha and any other value means code.
    if (da0389 && mode != 99) {
        seq = sequence_from_key(p);
        if (seq == 0) return 0;
    } else {
        seq = sequence_arg == 1 ? 2 : 1;
    }
    const std::string key_value(rtrim(syskey_get(p.browse_key, "00")));
    const bool seven = p.supplier && using_da1000() && da0389 && key_value == "SELECT" && mode != 99;
    // The user is asked in two cases: da0389 is off and the caller named no sequence, or it is on,
    // the key says SELECT and the mode is not 99.
    if ((!da0389 && sequence_arg == 0) || (da0389 && key_value == "SELECT" && mode != 99)) {
        seq = choose_sequence(p, seven);
        if (seq == 0) return 0;
    }
    // A caller that wants only the code passes no row: the browse reads
    // into a row of its own.
    std::vector<char> scratch;
    if (!record) {
        scratch.assign(static_cast<size_t>(p.row_length) + 1, '\0');
        record = scratch.data();
    }
    char* r = static_cast<char*>(record);
    // The caller's row is wiped, so only code decides where the browse starts. code is read after
    // this and therefore must not point into record.
    std::memset(r, 0, static_cast<size_t>(p.row_length));
    std::string start(code ? std::string(code).substr(0, 11) : std::string());
    // The code goes into both the code and the alpha field, so that the browse starts at it in
    // either sequence.
    std::snprintf(r, 9, "%.8s", start.c_str());
    std::snprintf(r + 10, 9, "%.8s", start.c_str());
    // A prefix typed before the code overrides the caller's sequence. "a/smith" puts "smith" in
    // the alpha field and switches to sequence 2; for customers "c/AB123" puts "AB123" in the code
    // field and switches to sequence 1. The alpha form keeps up to five characters after the
    // slash, the code form up to eight.
    if (!da0389 && sequence_arg != 0 && start.size() >= 2 && start[1] == '/') {
        const std::string rest = start.substr(2, 5);
        if (start[0] == 'a' || start[0] == 'A') {
            std::memset(r + 10, 0, 9);
            std::snprintf(r + 10, 9, "%s", rest.c_str());
            if (p.supplier) {
                std::memset(r, 0, 9);
                std::snprintf(r, 9, "%s", rest.c_str());
            }
            seq = 2;
        } else if (!p.supplier && (start[0] == 'c' || start[0] == 'C')) {
            std::memset(r, 0, 9);
            std::snprintf(r, 9, "%.8s", start.substr(2).c_str());
            seq = 1;
        }
    }
    // Both are read by functions that run inside browse(), the address column and the F5 key, so
    // they must be set before the loop.
    party_is_supplier = p.supplier;
    party_row = r;
    for (;;) {
        // The columns depend on the sequence, so each pass declares the whole browse anew.
        const sequence_def& s = p.sequences[seq - 1];
        int c = 1;
        BrFormat(c++, fmsg(s.column), BR_TEXT, s.width, 0, r + s.offset);
        // The typed text sits in the code field so far. For the supplier sequences from 3 up it is
        // moved to the sequence's own field, where the start key is read: "ABC" in sequence 7
        // becomes a name to start from.
        if (seq >= 3) {
            // The code is copied out first: the column may lie over it.
            char code_text[9];
            std::snprintf(code_text, sizeof code_text, "%.8s", r);
            std::snprintf(r + s.offset, static_cast<size_t>(s.width) + 1, "%s", code_text);
        }
        // The field of the current sequence is already the first column, so its usual place is
        // skipped here and in the tests that follow.
        if (seq != 1) BrFormat(c++, fmsg("code"), BR_TEXT, 9, 0, r);
        if (seq != 2) BrFormat(c++, fmsg("alpha"), BR_TEXT, 9, 0, r + 10);
        if (seq != 7) BrFormat(c++, fmsg("name"), BR_TEXT, 33, 0, r + 20);
        if (!p.supplier && open) BrFormat(c++, fmsg("currency"), BR_TEXT, 3, 0, r + p.currency_offset);
        if (p.supplier && using_da1000()) {
            if (seq != 3) BrFormat(c++, fmsg("bank_account"), BR_TEXT, 21, 0, r + 248);
            BrFormat(c++, fmsg("c_currency_code"), BR_TEXT, 3, 0, r + p.currency_offset);
            BrFormat(c++, fmsg("pay_type"), BR_TEXT, 1, 0, r + 246);
        }
        if (using_da0388() || da0389) {
            if (seq != 6) BrFormat(c++, fmsg("post_code"), BR_TEXT, p.post_code_width, 0, r + p.post_code_offset);
            BrFormat(c, fmsg("address"), BR_TEXT, 61, 0, nullptr);
            brfmtfld(c++, party_addr_column);
        }
        if (ec) {
            brmsg(1, fmsg("f5_ec"));
            brfunc(5, p.supplier ? supp_ec_key : cust_ec_key);
        }
        // F8 comes back from browse() as 8, the one result that sends the loop round again.
        if (da0389 || mode == -1) {
            brmsg(2, fmsg("f8_change_seq"));
            brfunc(8, brhold);
        }
        // A customer browse with no title and da0389 off sets none at all.
        if (title && *title) BrTitle(title);
        else if (da0389 || p.supplier) BrTitle(fmsg(p.default_title));
        if (selection > 0) BrSelect(0, selection, 0, 0);
        char key[RECORD_KEY_MAX + 1] = {};
        // Built from the row on each pass, so after F8 the new sequence starts from what the row
        // buffer holds at that moment.
        std::snprintf(key, sizeof key, "%.*s", s.width, r + s.offset);
        const int k = browse(c - 1, handle, key, 10, seq, r, p.row_length);
        if (k == 1 || k == 9) break;
        if (k != 8) break;
        // From any sequence but the first, F8 goes to the code, and from the code to alpha.
        // Starting at 7 the order is 7, 1, 2, 1; the longer supplier sequences are not reached
        // again this way.
        seq = seq == 1 ? 2 : 1;
    }
    // The row may lie in scratch, which is gone after the return, so the F5 functions must not
    // keep a pointer to it.
    party_row = nullptr;
    // code needs 9 bytes. Suppliers get it back even with a selection, customers only without one.
    if (fnkey == 9 && code && (p.supplier || selection <= 0)) std::snprintf(code, 9, "%.8s", r);
    return fnkey == 9 ? 1 : 0;
}

const party_def customer_def{false, CUST_ROW, "SLCUSTBROW", "customers", cust_sequences, 2, 234, 769, 33};
// 505 and 32 also describe the post code sequence in supp_sequences; both places have to change
// together.
const party_def supplier_def{true, SUPP_ROW, "PLSUPPBROW", "suppliers", supp_sequences, 7, 224, 505, 32};

// ---------------------------------------------------------------- stock by warehouse

// The caller's order and line, kept for the price column.
stock_wh_order wh_order;
// A copy, cleared when the caller gives no line, so that the price column never writes to the
// caller's own line.
std::array<char, LINE_ROW> wh_line{};
// The product padded with blanks to 20 characters. It is compared trimmed, so the padding does not
// matter to the filter.
char wh_product[21] = "";

int product_rows_only(const char* row) {
    // Compares the whole code: for product "AB" a row of "ABC" is refused.
    if (rtrim(field_text(row + 2, 20)) != rtrim(wh_product)) return 0;
    if (branches_on() && !branch_wh_ok(std::string(field_text(row, 2)).c_str())) return 0;
    return 1;
}

// Reads the warehouse's row by its two-character code and shows the text at offset 4, or nothing
// if there is no such row. Slot 1 serves here because the browse itself walks the stock table, not
// this one.
int wh_description_column(char* out, size_t size, const char* row) {
    if (size > 0) out[0] = '\0';
    char wh[WH_ROW] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.2s", row);
    const int saved = errcode;
    if (FileRead(FILE_STKWH, 1, 'D', 1, key, 0, wh, 0)) std::snprintf(out, size, "%.21s", wh + 4);
    errcode = saved;
    return -1;
}

int free_stock_short(char* out, size_t size, const char* row) {
    char text[21];
    stock_free_qty_text(text, row);
    std::snprintf(out, size, "%.11s", text);
    return -1;
}

// Offsets such as 467 and 475 are not aligned for a double, so the bytes are copied in.
void put_double(char* line, int offset, double v) { std::memcpy(line + offset, &v, sizeof v); }

// The selling price of the product in the row's warehouse for the kept
// order line: the line takes the product's unit, stock field and default
// price at unit factors of 1 before the price lookup.
int selling_price_column(char* out, size_t size, const char* row) {
    if (size > 0) out[0] = '\0';
    // Without an order header there is nothing to price against, and the column stays blank.
    if (!wh_order.header) return -1;
    opdet_row line_row;
    char* line = reinterpret_cast<char*>(&line_row);
    // Starts from the kept line for every row, so that values set for one warehouse do not carry
    // over to the next.
    std::memcpy(line, wh_line.data(), LINE_ROW);
    const stock_row* stock = reinterpret_cast<const stock_row*>(row);
    char unit[12] = {};
    // The unit comes from unit_code_of when the order works with units, and otherwise straight
    // from the stock row at offset 332.
    if (wh_order.units > 0) unit_code_of(unit, stock, 1);
    else std::snprintf(unit, sizeof unit, "%s", std::string(field_text(row + 332, 11)).c_str());
    // The line takes its warehouse and product from the row being drawn. Each field is cleared
    // before it is written, so no tail of a longer earlier value remains.
    std::memset(line + 18, 0, 3);
    std::memcpy(line + 18, row, 2);
    std::memset(line + 22, 0, 21);
    std::snprintf(line + 22, 21, "%s", std::string(field_text(row + 2, 20)).c_str());
    std::memset(line + 66, 0, 12);
    std::snprintf(line + 66, 12, "%s", unit);
    std::memset(line + 80, 0, 11);
    std::snprintf(line + 80, 11, "%s", std::string(field_text(row + 344, 10)).c_str());
    std::memset(line + 439, 0, 2);
    put_double(line, 467, 1.0);
    put_double(line, 475, 1.0);
    put_double(line, 668, 1.0);
    line[441] = '*';
    line[666] = '*';
    std::memset(line + 659, 0, 7);
    std::snprintf(line + 659, 7, "%.6s", row + 332);
    double cost = 0;
    // The default price at offset 658 goes into four price fields. The one at 234 is read back
    // after the lookup, so if the lookup leaves it alone, the default is what shows.
    std::memcpy(&cost, row + 658, sizeof cost);
    for (int off : {226, 234, 676, 684}) put_double(line, off, cost);
    // Runs once the unit and factors are in place and before the quantities are read from the line
    // for the price lookup.
    line_unit_qtys(line, wh_order.price_decimals);
    double ordered = 0, sell_ordered = 0;
    std::memcpy(&ordered, line + 202, sizeof ordered);
    std::memcpy(&sell_ordered, line + 507, sizeof sell_ordered);
    const std::string stock_unit(field_text(row + 332, 11));
    const int saved = errcode;
    sales_price_line p;
    price_state_sales_line(p, &line_row, *wh_order.header, ordered, sell_ordered, wh_order.price_decimals,
                           wh_order.qty_decimals, 0, wh_order.units > 0 ? 1 : 0, 0, wh_order.order_date,
                           stock_unit.c_str(), "", wh_order.price_key_type, 0, stock, 0, 0, nullptr);
    price_lookup_sales_line(p);
    errcode = saved;
    double price = 0;
    // The lookup was given the line's address, and the price is taken from the line, not from p.
    std::memcpy(&price, line + 234, sizeof price);
    std::snprintf(out, size, "%-15.*f", wh_order.price_decimals, price);
    return -1;
}

// The double at offset 674 of the stock row, shown with the order's price decimals; no lookup is
// involved.
int standard_cost_column(char* out, size_t size, const char* row) {
    double cost = 0;
    std::memcpy(&cost, row + 674, sizeof cost);
    std::snprintf(out, size, "%-15.*f", wh_order.price_decimals, cost);
    return -1;
}

// The free stock of the product in every warehouse the browse shows.
double stock_total_free(const char* product) {
    char row[STOCK_ROW] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the product alone. In index 2 the warehouse follows it, so the rows of one
    // product lie together.
    std::snprintf(key, sizeof key, "%-20.20s", product);
    const int saved = errcode;
    double total = 0;
    bool found = FileRead(FILE_STOCK, LOOKUP_SLOT, 'D', 2, key, 0, row, 0) != 0;
    // If the key itself finds no row, the next one in the index is tried; the loop checks that it
    // still belongs to the product.
    if (!found) found = FileRead(FILE_STOCK, LOOKUP_SLOT, 'N', 2, key, 0, row, 0) != 0;
    // Stops at the first row of another product, which relies on the order of index 2.
    while (found && rtrim(field_text(row + 2, 20)) == rtrim(product)) {
        // The same branch test as in product_rows_only, so the total in the title agrees with the
        // rows listed.
        if (!branches_on() || branch_wh_ok(std::string(field_text(row, 2)).c_str())) {
            char text[21];
            stock_free_qty_text(text, row);
            // Adds the quantities as their text gives them, so the total has the precision of that
            // text.
            total += std::atof(text);
        }
        found = FileRead(FILE_STOCK, LOOKUP_SLOT, 'N', 2, key, 0, row, 0) != 0;
    }
    errcode = saved;
    return total;
}

}  // namespace

int stock_wh_browse(void* stock_row_buffer, const stock_wh_order* order, const void* order_line) {
    // The caller's buffer must hold the product at offset 2, since that picks the rows. order and
    // order_line may be null; without an order the selling price column is blank.
    if (branches_on() && !branch_check_user()) return 0;
    const app_context_scope app("st", "stock_browse", 0);
    // The struct is copied but its header is still the caller's, so the header must stay valid
    // while the browse runs. order_line, if given, must be at least LINE_ROW bytes long.
    wh_order = order ? *order : stock_wh_order{};
    wh_line.fill('\0');
    if (order_line) std::memcpy(wh_line.data(), order_line, LINE_ROW);
    char* r = static_cast<char*>(stock_row_buffer);
    // Kept apart from the buffer because the browse reads its rows into r, while the filter needs
    // the product throughout.
    std::snprintf(wh_product, sizeof wh_product, "%-20.20s", std::string(field_text(r + 2, 20)).c_str());
    int c = 1;
    BrFormat(c++, fmsg("warehouse"), BR_TEXT, 2, 0, r);
    c = branch_col_if(c);
    BrFormat(c, fmsg("description"), BR_TEXT, 21, 0, nullptr);
    brfmtfld(c++, wh_description_column);
    BrFormat(c, fmsg("stock_free"), BR_TEXT, 11, 0, nullptr);
    brfmtfld(c++, free_stock_short);
    BrFormat(c++, fmsg("units"), BR_TEXT, 11, 0, r + 332);
    BrFormat(c, fmsg("selling_price"), BR_TEXT, 21, 0, nullptr);
    brfmtfld(c++, selling_price_column);
    BrFormat(c, fmsg("standard_cost"), BR_TEXT, 21, 0, nullptr);
    brfmtfld(c++, standard_cost_column);
    int decimals = syskey_int("STQTYDEC", "00");
    // A setting outside 0 to 9 counts as 0, so 12 shows the total without decimals.
    if (decimals < 0 || decimals > 9) decimals = 0;
    char total[32];
    std::snprintf(total, sizeof total, "%-15.*f", decimals, stock_total_free(wh_product));
    BrTitle(fmsg("browsed_product", std::string(rtrim(wh_product)), std::string(rtrim(total))));
    // The range takes the product as typed; longer codes that begin with
    // it are left to the row filter.
    const std::string product(rtrim(wh_product));
    brrange(product.c_str(), product.c_str());
    BrSelrec(product_rows_only);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", wh_product);
    const int k = browse(c - 1, FileOpen(FILE_STOCK, 1), key, 22, 2, r, STOCK_ROW);
    return k == 9 ? 1 : 0;
}

int cust_addr_text(char* out, size_t size, const char* row) {
    // Four lines, 34 bytes apart. The supplier version below has a fifth at 190, and its last two
    // are the supplier_addr4 and supplier_addr5 sequences.
    static const int lines[] = {54, 88, 122, 156};
    join_lines(out, size, row, lines, 4, 34);
    return -1;
}

int supp_addr_text(char* out, size_t size, const char* row) {
    static const int lines[] = {54, 88, 122, 156, 190};
    join_lines(out, size, row, lines, 5, 34);
    return -1;
}

int gen_addr_text(char* out, size_t size, const char* row) {
    // The lines of a general address are 33 bytes apart, not 34, hence the other width.
    static const int lines[] = {105, 138, 171, 204, 237};
    join_lines(out, size, row, lines, 5, 33);
    return -1;
}

int stock_browse(void*, void* row) { return stock_by_key(row, false); }
int stock_browse_longdesc(void* row, void*) { return stock_by_key(row, true); }
int stock_alpha_browse(void*, void* row, void*) { return stock_alpha(row, "", false, 0); }
int stock_alpha_browse_in(void*, void* row, void*, const char* preset_branch) {
    return stock_alpha(row, preset_branch, false, 0);
}
// filter has an effect only while using_da0432() is on.
int stock_alpha_browse_longdesc(void* row, int filter) { return stock_alpha(row, "", true, filter); }

int product_browse(char* code, int selection) { return product_browse_in(code, selection, ""); }

int product_browse_in(char* code, int selection, const char* preset_branch) {
    const app_context_scope app("st", "stock_browse", 0);
    if (!user_may_browse()) return 0;
    set_preset(preset_branch);
    char row[STOCK_ROW] = {};
    BrFormat(1, fmsg("product"), BR_TEXT, 20, 0, row + 2);
    BrFormat(2, fmsg("alpha"), BR_TEXT, 11, 0, row + 24);
    BrFormat(3, fmsg("description"), BR_TEXT, 21, 0, row + 36);
    BrFormat(4, fmsg("units"), BR_TEXT, 11, 0, row + 332);
    BrTitle(fmsg("products_only_browse"));
    // A product has a row for each warehouse that stocks it; 20 is the length of the product
    // field, so that a product is listed once.
    BrNodupl(20);
    if (selection > 0) BrSelect(0, selection, 0, 0);
    // The filter that applies the preset is set only with branches on; otherwise preset_branch
    // changes nothing.
    if (branches_on()) BrSelrec(product_row_filter);
    // Index 2 is the product and then the warehouse: start at the product.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", code ? code : "");
    const int result = ended_with_f9(browse(4, FileOpen(FILE_STOCK, 1), key, 22, 2, row, STOCK_ROW));
    // code needs 21 bytes and comes back padded with blanks to 20 characters, so callers that
    // compare it must allow for the padding.
    if (result && code && selection <= 0) std::snprintf(code, 21, "%-20.20s", row + 2);
    return result;
}

int wh_browse(int handle, void* row) { return wh_browse_in(handle, row, ""); }

int wh_browse_in(int handle, void* row, const char* preset_branch) {
    const app_context_scope app("st", "stock_browse", 0);
    if (!user_may_browse()) return 0;
    set_preset(preset_branch);
    char* r = static_cast<char*>(row);
    int c = 1;
    BrFormat(c++, fmsg("warehouse"), BR_TEXT, 3, 0, r);
    c = branch_col_if(c);
    BrFormat(c++, fmsg("description"), BR_TEXT, 21, 0, r + 4);
    if (branches_on()) BrSelrec(wh_row_filter);
    char key[RECORD_KEY_MAX + 1] = {};
    // The start key comes from the caller's row, which must hold a warehouse code or be cleared.
    std::snprintf(key, sizeof key, "%.3s", r);
    return ended_with_f9(browse(c - 1, handle, key, 4, 1, row, WH_ROW));
}

int service_browse(int handle, void* row) { return services(handle, row, SERVICE_ROW, nullptr, 0); }

int service_browse_select(char* code, int selection) {
    // The row is local, so the caller gets nothing but the code, and that only without a
    // selection.
    char row[POSERV_ROW] = {};
    return services(FileOpen(FILE_POSERV, 1), row, POSERV_ROW, code, selection);
}

int op_service_browse_select(char* code, int selection) {
    char row[SERVICE_ROW] = {};
    return services(FileOpen(FILE_OPSERV, 1), row, SERVICE_ROW, code, selection);
}

int comment_browse(int handle, void* row) {
    const app_context_scope app("op", "std_comment_entry", 0);
    char* r = static_cast<char*>(row);
    BrFormat(1, fmsg("code"), BR_TEXT, 7, 0, r);
    BrFormat(2, fmsg("description"), BR_TEXT, 31, 0, r + 8);
    BrTitle(fmsg("comment_browse"));
    char key[RECORD_KEY_MAX + 1] = {};
    // Starts at the code already in the caller's row, and the chosen comment is left in that same
    // row.
    std::snprintf(key, sizeof key, "%.7s", r);
    return ended_with_f9(browse(2, handle, key, 8, 1, row, COMMENT_ROW));
}

int cust_browse(int handle, char* code, const char* title, int sequence, int mode, const char* company, int open,
                int ec, int selection, void* record) {
    // selection and record come in the opposite order in this function's own parameter list and in
    // party_browse, so they are swapped here. supp_browse_in takes them in the order of
    // party_browse.
    return party_browse(customer_def, handle, code, title, sequence, mode, company, open, ec, record, selection);
}

int supp_browse_in(int handle, char* code, const char* title, int sequence, int mode, const char* company, int open,
                   int ec, void* record, int selection) {
    return party_browse(supplier_def, handle, code, title, sequence, mode, company, open, ec, record, selection);
}

int browse_generic(int handle, char* code, const char* title, int sequence, int mode, const char* company, int open,
                   int ec, void* record) {
    // The supplier browse without a selection.
    return supp_browse_in(handle, code, title, sequence, mode, company, open, ec, record, 0);
}

int gen_addr_browse(char* code) {
    const app_context_scope app("sy", "system", 0);
    char row[ADDR_ROW] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.10s", code ? code : "");
    FileFindKey(FILE_CEADDR, 1, 'D', 1, key);
    BrFormat(1, fmsg("gen_addr_code"), BR_TEXT, 10, 0, row);
    BrFormat(2, fmsg("gen_short_desc"), BR_TEXT, 21, 0, nullptr);
    brfmtfld(2, short_desc);
    BrFormat(3, fmsg("gen_addr_name"), BR_TEXT, 32, 0, row + 72);
    BrFormat(4, fmsg("gen_addr_address"), BR_TEXT, 61, 0, nullptr);
    brfmtfld(4, gen_addr_text);
    BrFormat(5, fmsg("gen_addr_geocode"), BR_TEXT, 11, 0, nullptr);
    brfmtfld(5, gen_addr_geocode);
    BrFormat(6, fmsg("gen_full_desc"), BR_TEXT, 60, 0, row + 11);
    BrTitle(fmsg("gen_addr_browse"));
    // Built again from code, so that the start does not depend on what FileFindKey left in the
    // buffer.
    std::snprintf(key, sizeof key, "%.10s", code ? code : "");
    const int result = ended_with_f9(browse(6, FileOpen(FILE_CEADDR, 1), key, 11, 1, row, ADDR_ROW));
    // code needs 11 bytes. It is left unchanged when no row was chosen.
    if (result && code) std::snprintf(code, 11, "%.10s", row);
    return result;
}

int vat_rate_browse(int handle, void* row, const char* type_filter, const char* zero_filter, const char* retention) {
    // Only the first character of each filter counts, and null means no filter. These are set on
    // every call, before browse() starts to use vat_rate_filter.
    vat_type = type_filter ? type_filter[0] : 0;
    vat_zero = zero_filter ? zero_filter[0] : 0;
    vat_retention = using_da0370() != 0;
    std::snprintf(vat_retention_types, sizeof vat_retention_types, "%.2s", retention ? retention : "");
    char* r = static_cast<char*>(row);
    BrFormat(1, fmsg("code"), BR_TEXT, 3, 0, r);
    BrFormat(2, fmsg("description"), BR_TEXT, 31, 0, r + 4);
    // The rate is a double of 8 bytes in the row, shown with three decimals, the same number that
    // the zero filter rounds to.
    BrFormat(3, fmsg("vat_rate_msg"), BR_NUMBER, 8, 3, r + 36, 8);
    BrSelrec(vat_rate_filter);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.3s", r);
    return browse(3, handle, key, 4, 1, row, VAT_ROW) == 9 ? 1 : 0;
}
