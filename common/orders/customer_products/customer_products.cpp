#include "common/orders/customer_products/customer_products.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/last_prices/last_prices.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/browses/common_browses.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_SLCUST = 18;
constexpr int FILE_OPLASTPR = 67;
constexpr int FILE_OPCUSTIN = 68;
constexpr int SLOT = 2;
constexpr int STOCK_ROW = 1734;
constexpr int CUSTOMER_ROW = 1302;
constexpr int PAIR = 28;  // product 20 and customer 8

// Row offsets.
constexpr int C_CUSTOMER = 20;
constexpr int C_SEPARATOR = 28;
constexpr int C_CODE = 29;
constexpr int C_SHORT = 50;
constexpr int C_LONG = 71;
constexpr int C_TO_HOLD = 112;
constexpr int C_HELD = 120;
constexpr int LP_PAIR = 15;  // where product and customer start in a last-price row
constexpr int STOCK_PRODUCT = 2;
constexpr int STOCK_DESCRIPTION = 36;
constexpr int CUSTOMER_CURRENCY = 234;

double get_double(const char* row, int offset) { return field_double(row + offset); }
void put_double(char* row, int offset, double d) { field_put_double(row + offset, d); }

std::string text_at(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}

// The key "%-20.20s%-8.8s" of a pair into key.
void pair_key(char* key, size_t size, const char* product, const char* customer) {
    std::snprintf(key, size, "%-20.20s%-8.8s", product ? product : "", customer ? customer : "");
}

// Reads the stock record of a product (any warehouse) into row; true when
// one exists.
bool stock_of(const char* product, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", product);
    const errcode_kept kept;
    if (FileRead(FILE_STOCK, 1, 'D', 2, key, 0, row, 0)) return true;
    if (!FileRead(FILE_STOCK, 1, 'N', 2, key, 0, row, 0)) return false;
    return text_at(row, STOCK_PRODUCT, 20) == std::string(rtrim(field_text(product, 20)));
}

bool customer_exists(const char* customer, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", std::string(rtrim(field_text(customer, 8))).c_str());
    const errcode_kept kept;
    return key[0] != '\0' && FileRead(FILE_SLCUST, 1, 'D', 1, key, 0, row, 0);
}

// ---------------------------------------------------------------- browses

// The customer the browse of one customer's rows keeps.
std::string browse_customer;

int custinf_other_customer(const char* row) {
    return browse_customer.empty() || text_at(row, C_CUSTOMER, 8) == browse_customer;
}

struct custinf_column {
    const char* title;
    int width;
    int offset;
};

// Runs a browse of opcustin.m on index with the columns given, from key;
// 1 with the chosen row in row.
int custinf_browse(int index, std::initializer_list<custinf_column> columns, char* key, int key_length, char* row,
                   bool one_customer) {
    const app_context_scope app("op", "cust_info_browse", 9);
    int n = 0;
    for (const custinf_column& c : columns) brformat(++n, fmsg(c.title), BR_TEXT, c.width, c.offset);
    if (one_customer) BrSelrec(custinf_other_customer);
    BrTitle(fmsg("cust_info_title"));
    const int handle = FileOpen(FILE_OPCUSTIN, SLOT);
    if (handle < 0) return 0;
    return browse(n, handle, key, key_length, index, row, CUSTINF_ROW) == KEY_F9 ? 1 : 0;
}

constexpr custinf_column COL_PRODUCT{"product_code", 20, 0};
constexpr custinf_column COL_CUSTOMER{"customer_code", 8, C_CUSTOMER};
constexpr custinf_column COL_CODE{"cu_prod_code", 20, C_CODE};
constexpr custinf_column COL_SHORT{"cu_short_des", 20, C_SHORT};
constexpr custinf_column COL_LONG{"cu_long_desc", 40, C_LONG};

// "%-20.20s%-8.8s %-20.20s" of a row.
void chosen_key(char* key, const char* row) {
    std::snprintf(key, 50, "%-20.20s%-8.8s %-20.20s", text_at(row, 0, 20).c_str(), text_at(row, C_CUSTOMER, 8).c_str(),
                  text_at(row, C_CODE, 20).c_str());
}

}  // namespace

int custinf_browse_product_order(char* key) {
    char row[CUSTINF_ROW] = {};
    char k[RECORD_KEY_MAX + 1] = {};
    browse_customer.clear();
    if (!custinf_browse(1, {COL_PRODUCT, COL_CUSTOMER, COL_CODE, COL_SHORT, COL_LONG}, k, PAIR, row, false)) return 0;
    std::memcpy(key, row, PAIR);
    key[PAIR] = '\0';
    return 1;
}

int custinf_browse_customer_order(const char* customer, char* key) {
    char row[CUSTINF_ROW] = {};
    char k[RECORD_KEY_MAX + 1] = {};
    browse_customer = customer ? std::string(rtrim(field_text(customer, 8))) : std::string();
    if (!browse_customer.empty()) std::snprintf(k, sizeof k, "%-8.8s", browse_customer.c_str());
    const int chosen =
        custinf_browse(3, {COL_CUSTOMER, COL_PRODUCT, COL_CODE, COL_SHORT, COL_LONG}, k, PAIR, row, true);
    browse_customer.clear();
    if (!chosen) return 0;
    chosen_key(key, row);
    return 1;
}

int custinf_browse_by_product(char* key) {
    char row[CUSTINF_ROW] = {};
    char k[RECORD_KEY_MAX + 1] = {};
    browse_customer.clear();
    if (!custinf_browse(4, {COL_CODE, COL_CUSTOMER, COL_PRODUCT, COL_SHORT, COL_LONG}, k, PAIR, row, false)) return 0;
    chosen_key(key, row);
    return 1;
}

int custinf_browse_by_customer(const char* customer, char* code) {
    char row[CUSTINF_ROW] = {};
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-20.20s", code ? code : "");
    browse_customer = customer ? std::string(rtrim(field_text(customer, 8))) : std::string();
    const int chosen = custinf_browse(4, {COL_CODE, {"product_code", 19, 0}, COL_SHORT, COL_LONG}, k, 20, row, true);
    browse_customer.clear();
    if (!chosen) return 0;
    std::snprintf(code, 21, "%-20.20s", text_at(row, 0, 20).c_str());
    return 1;
}

bool custinf_count_held_price(char* row) {
    const double held = get_double(row, C_HELD);
    bool full = true;
    if (held < get_double(row, C_TO_HOLD)) {
        put_double(row, C_HELD, held + 1);
        FileRewrite(FILE_OPCUSTIN, SLOT, row);
        full = false;
    }
    const errcode_kept kept;
    FileUnlock(FILE_OPCUSTIN, SLOT);
    return full;
}

void custinf_lastprices_delete(const char* row) {
    char pair[PAIR + 1] = {};
    std::memcpy(pair, row, PAIR);
    char last[LAST_PRICE_ROW];
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, pair, PAIR);
        FileRead(FILE_OPLASTPR, SLOT, 'D', 2, key, 0, last, 0);
        if (!FileRead(FILE_OPLASTPR, SLOT, 'N', 2, key, 0, last, 0)) break;
        if (std::memcmp(last + LP_PAIR, pair, PAIR) != 0) break;
        const std::string line_key = text_at(last, 0, 14);
        char k[RECORD_KEY_MAX + 1] = {};
        row_lock_policy policy;
        policy.popup = "record_locked";
        policy.popup_text = line_key.c_str();
        policy.give_up = [line_key] { runlog_write(fmsg("record_locked", line_key)); };
        const int status = wait_for_row_lock(
            [&] {
                std::snprintf(k, sizeof k, "%s", line_key.c_str());
                FileRead(FILE_OPLASTPR, SLOT, 'D', 1, k, 1, last, 0);
                return errcode;
            },
            policy);
        if (status == MISSING) continue;
        if (status < 0 || !FileErase(FILE_OPLASTPR, SLOT)) break;
    }
    const errcode_kept kept;
    FileUnlock(FILE_OPLASTPR, SLOT);
}

double custinf_stock_cost(const char* stock_row, const char* letters) {
    const char type = st_settings().cost_type;
    if (type == 'E') return get_double(stock_row, 690);
    if (!letters || !*letters) return get_double(stock_row, type == 'C' ? 682 : 674);
    double sum = 0;
    for (const char* l = letters; *l; ++l) {
        int offset = 0;
        switch (*l) {
        case 'L': offset = type == 'C' ? 1258 : 1122; break;
        case 'M': offset = type == 'C' ? 1250 : 1138; break;
        case 'O': offset = type == 'C' ? 1266 : 1130; break;
        case 'S': offset = type == 'C' ? 1274 : 1146; break;
        default: continue;
        }
        sum += get_double(stock_row, offset);
    }
    return sum;
}

namespace {

// The automatic add of a pair's record. 1 when written.
int custinf_auto_add(const char* customer, const char* product) {
    if (!syskey_yes("OPLASTPR", "00")) return 0;
    double to_hold = 0;
    if (numchk(syskey_value("OPDEFPRICE"), -1, &to_hold) != 0 || to_hold == 0) return 0;
    if (!customer || !product || rtrim(field_text(customer, 8)).empty() || rtrim(field_text(product, 20)).empty())
        return 0;
    char stock[STOCK_ROW];
    char account[CUSTOMER_ROW];
    if (!stock_of(product, stock) || !customer_exists(customer, account)) return 0;
    char row[CUSTINF_ROW] = {};
    char key[PAIR + 1];
    pair_key(key, sizeof key, product, customer);
    std::memcpy(row, key, PAIR);
    row[C_SEPARATOR] = ' ';
    put_double(row, C_TO_HOLD, to_hold);
    put_double(row, C_HELD, 0);
    const bool written = FileWrite(FILE_OPCUSTIN, SLOT, row, 0);
    const errcode_kept kept;
    FileUnlock(FILE_OPCUSTIN, SLOT);
    return written ? 1 : 0;
}

// ---------------------------------------------------------------- screens

struct custinf_screen {
    char customer[9] = {};
    char product[21] = {};
    char description[41] = {};
    char code[21] = {};
    char short_description[21] = {};
    char long_description[41] = {};
    double to_hold = 0;
    double held = 0;
    int decimals = 2;
    bool last_prices = false;
};

// Shows the stock description of the product; a product that has gone
// ends the program.
void show_description(custinf_screen& s) {
    char stock[STOCK_ROW];
    if (!stock_of(s.product, stock)) aborterr(fmsg("stock_gone"));
    std::snprintf(s.description, sizeof s.description, "%s", text_at(stock, STOCK_DESCRIPTION, 40).c_str());
    putfield("main", "product_description", s.description);
}

// The selection browse of key 2; true when a row was chosen.
bool choose_by_browse(custinf_screen& s) {
    const int choice = pcselbrw({"customer_code", "product_code", "cu_prod_code"});
    char key[64] = {};
    int chosen = 0;
    if (choice == 2) chosen = custinf_browse_customer_order(s.customer, key);
    else if (choice == 3) {
        chosen = custinf_browse_product_order(key);
        if (chosen) std::snprintf(key + PAIR, sizeof key - PAIR, " %-20.20s", "");
    } else if (choice == 4) chosen = custinf_browse_by_product(key);
    if (!chosen) return false;
    std::snprintf(s.product, sizeof s.product, "%s", std::string(rtrim(std::string_view(key, 20))).c_str());
    std::snprintf(s.customer, sizeof s.customer, "%s", std::string(rtrim(std::string_view(key + 20, 8))).c_str());
    std::snprintf(s.code, sizeof s.code, "%s", std::string(rtrim(field_text(key + 29, 20))).c_str());
    putfield("main", "customer_code", s.customer, "product_code", s.product);
    show_description(s);
    return true;
}

// Enters the product of the customer; true with key 9 and a product that
// exists, false with key 1.
bool enter_product(custinf_screen& s) {
    for (;;) {
        allowkey({1, 2, 9, 0});
        fkeys(fmsg("list_129"));
        const int key = getfield("main", 0, {{"product_code", "", field_ref(s.product)}});
        if (key == 1) return false;
        if (key == 2) {
            char product[21] = {};
            std::snprintf(product, sizeof product, "%s", s.product);
            if (product_browse_free_stock(-1, product, nullptr) == KEY_F9) {
                std::snprintf(s.product, sizeof s.product, "%s", std::string(rtrim(product)).c_str());
                putfield("main", "product_code", s.product);
            }
            continue;
        }
        if (key != 9) continue;
        char stock[STOCK_ROW];
        if (rtrim(s.product).empty() || !stock_of(s.product, stock)) {
            fpopmsg("invalid_product", std::string(rtrim(s.product)));
            continue;
        }
        show_description(s);
        return true;
    }
}

// The selection of customer and product; false when the clerk leaves.
bool select_pair(custinf_screen& s) {
    for (;;) {
        putfield("main", "product_code", "", "product_description", "");
        WRecordSourceLocation("VALIDGET", "customer_info");
        allowkey({1, 2, 3, 9, 0});
        fkeys(fmsg("list_1239"));
        const int key = getfield("main", 0, {{"customer_code", "", field_ref(s.customer)}});
        if (key == 1) return false;
        if (key == 2) {
            if (choose_by_browse(s)) return true;
            continue;
        }
        if (key == 3) {
            char code[16] = {};
            std::snprintf(code, sizeof code, "%s", s.customer);
            if (cust_browse(FileOpen(FILE_SLCUST, 1), code, fmsg("customers").c_str(), 0, 0, nullptr, 0, 0, 0,
                            nullptr)) {
                std::snprintf(s.customer, sizeof s.customer, "%s", std::string(rtrim(code)).c_str());
                putfield("main", "customer_code", s.customer);
            }
            continue;
        }
        if (key != 9) continue;
        char account[CUSTOMER_ROW];
        if (!customer_exists(s.customer, account)) {
            fpopmsg("invalid_customer", std::string(rtrim(s.customer)));
            continue;
        }
        if (enter_product(s)) return true;
    }
}

// The decimals of the customer's currency (LOCALDEC without one).
int customer_decimals(const char* customer) {
    char account[CUSTOMER_ROW] = {};
    std::string currency;
    if (customer_exists(customer, account)) currency = text_at(account, CUSTOMER_CURRENCY, 5);
    const errcode_kept kept;
    return currency_dec_places(currency.c_str());
}

// The detail of the pair: its fields asked and kept, deleted or left.
void detail(custinf_screen& s) {
    char key[RECORD_KEY_MAX + 1] = {};
    pair_key(key, sizeof key, s.product, s.customer);
    const std::string pair(key, PAIR);
    char row[CUSTINF_ROW] = {};
    bool exists = FileRead(FILE_OPCUSTIN, SLOT, 'D', 1, key, 0, row, 0);
    if (!exists && FileRead(FILE_OPCUSTIN, SLOT, 'N', 1, key, 0, row, 0))
        exists = std::memcmp(row, pair.data(), PAIR) == 0;
    if (exists) {
        // One try: a record in use sends the clerk back to the selection.
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, row, PAIR);
        if (!FileRead(FILE_OPCUSTIN, SLOT, 'D', 1, k, 1, row, 0)) {
            if (errcode == LOCKED) fpopmsg("record_locked", pair);
            return;
        }
    } else {
        std::memset(row, 0, sizeof row);
        std::memcpy(row, pair.data(), PAIR);
        row[C_SEPARATOR] = ' ';
    }
    const std::string old_code = text_at(row, C_CODE, 20);
    std::snprintf(s.code, sizeof s.code, "%s", old_code.c_str());
    std::snprintf(s.short_description, sizeof s.short_description, "%s", text_at(row, C_SHORT, 20).c_str());
    std::snprintf(s.long_description, sizeof s.long_description, "%s", text_at(row, C_LONG, 40).c_str());
    s.to_hold = get_double(row, C_TO_HOLD);
    s.held = get_double(row, C_HELD);
    // The price fields stand on a form of their own, shown only while last
    // prices are kept.
    const char* form = s.last_prices ? "detail_lp" : "detail";
    openform(form);
    for (;;) {
        if (s.last_prices) {
            allowkey({1, 2, 5, 9, 0});
            fkeys(fmsg("list_129lp"));
        } else {
            allowkey({1, 5, 9, 0});
            fkeys(fmsg("list_19"));
        }
        int key_pressed;
        if (s.last_prices) {
            putfield(form, "prices_held", encnum(s.held, 0));
            key_pressed = getfield(form, 0,
                                   {{"customer_product", "", field_ref(s.code)},
                                    {"customer_sh_desc", "", field_ref(s.short_description)},
                                    {"customer_lo_desc", "", field_ref(s.long_description)},
                                    {"prices_to_hold", "", field_ref(&s.to_hold)}});
        } else {
            key_pressed = getfield(form, 0,
                                   {{"customer_product", "", field_ref(s.code)},
                                    {"customer_sh_desc", "", field_ref(s.short_description)},
                                    {"customer_lo_desc", "", field_ref(s.long_description)}});
        }
        if (key_pressed == 1) break;
        if (key_pressed == 2 && s.last_prices) {
            last_price_browse(s.customer, s.product, s.decimals);
            continue;
        }
        if (key_pressed == 5) {
            if (!exists) {
                bell();
                continue;
            }
            if (confdel(FileOpen(FILE_OPCUSTIN, SLOT), 0, pair) == -1) {
                if (FileErase(FILE_OPCUSTIN, SLOT) && s.last_prices) custinf_lastprices_delete(row);
            }
            break;
        }
        if (key_pressed != 9) continue;
        field_set(row + C_CODE, 21, rtrim(s.code));
        field_set(row + C_SHORT, 21, rtrim(s.short_description));
        field_set(row + C_LONG, 41, rtrim(s.long_description));
        if (s.last_prices) put_double(row, C_TO_HOLD, s.to_hold);
        bool saved;
        if (!exists) {
            put_double(row, C_HELD, 0);
            saved = FileWrite(FILE_OPCUSTIN, SLOT, row, 0);
        } else if (old_code != std::string(rtrim(s.code))) {
            // The customer's code leads key 4: the row is written anew.
            saved = FileErase(FILE_OPCUSTIN, SLOT) && FileWrite(FILE_OPCUSTIN, SLOT, row, 0);
        } else {
            saved = FileRewrite(FILE_OPCUSTIN, SLOT, row);
        }
        if (!saved) fpopmsg("custinf_not_saved", pair, std::to_string(errcode));
        break;
    }
    FileUnlock(FILE_OPCUSTIN, SLOT);
    s.code[0] = s.short_description[0] = s.long_description[0] = '\0';
    closform(form);
}

[[noreturn]] void custinf_screens() {
    setapp("op", "customer_info", 9);
    blkscn();
    header(fmsg("title"), "1.18");
    openform("main");
    custinf_screen s;
    s.last_prices = syskey_yes("OPLASTPR", "00") != 0;
    while (select_pair(s)) {
        s.decimals = customer_decimals(s.customer);
        detail(s);
    }
    finish(0);
}

}  // namespace

int custinf_main(char mode, const char* customer, const char* product) {
    if (mode == 'A') return custinf_auto_add(customer, product);
    custinf_screens();
}
