/*
 * Keeps the EAN rows of products and services in step with the work entries of a screen or print
 * form. An entry is set up by ean_init, which fixes its key, filled by ean_read and bound to form
 * fields; what was typed then goes through ean_validate, which also sets the check digit, before
 * ean_save writes it. found and saved_code, as left by the last read, decide whether saving
 * inserts, rewrites, erases or does nothing. Write failures are gathered in one shared flag. Apart
 * from this, ean_item_lookup fetches the description and unit behind a row and holds them for two
 * getters.
 */
#include "common/stock/ean_codes/ean_codes.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "extensions/stock.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/stock.h"
#include "tables/stock_ean.h"

namespace {

constexpr int FILE_CEEAN = 598;
constexpr int FILE_STOCK = 8;
constexpr int FILE_STOCKXPG = 480;
constexpr int FILE_OPSERV = 7;
constexpr int FILE_POSERV = 22;
constexpr int ROW = static_cast<int>(sizeof(ceean_row));

bool ean_on() { return using_da0658() != 0; }

// Shared by all entries: ean_save and ean_delete set it for one row, and the versions for a whole
// set replace it with the result of all four.
bool last_failed = false;

// Builds key 1 as 23 characters: one digit of type, two of warehouse, twenty of product. Type 2,
// warehouse 01 and product ABC give \"201ABC\" and 17 blanks. ean_save copies these bytes straight
// into the row, so the widths must match the start of ceean_row.
void key_build(const ean_entry& e, char (&key)[32]) {
    std::snprintf(key, sizeof key, "%1.1d%-2.2s%-20.20s", e.type, e.warehouse, e.product);
}

// Trims the text in place: trailing blanks, then leading ones.
void trim_in_place(char* text, size_t size) {
    // A copy is taken first, as the text is written back into the buffer it came from.
    const std::string t(trim(field_text(text, size)));
    field_set(text, size, t);
}

// The digits right-aligned in 13 places with leading zeros.
std::string zero_padded(const char* digits) {
    std::string d(rtrim(digits));
    if (d.size() > 13) d = d.substr(d.size() - 13);
    return std::string(13 - d.size(), '0') + d;
}

}  // namespace

const char* ean_type_name(int type) {
    switch (type) {
        case EAN_RECEIPT: return "receipt";
        case EAN_STOCK: return "stock";
        case EAN_DESPATCH: return "despatch";
        case EAN_CONSUMER: return "consumer";
        case EAN_PO_SERVICE: return "po_service";
        case EAN_OP_SERVICE: return "op_service";
        default: return "undefined";
    }
}

const char* ean_field_name(int type) {
    switch (type) {
        case EAN_RECEIPT: return "receipt_ean";
        case EAN_STOCK: return "stock_ean";
        case EAN_DESPATCH: return "despatch_ean";
        case EAN_CONSUMER: return "consumer_ean";
        // Both service types share the field name \"ean\", and so \"ean_chk\" for the check digit.
        case EAN_PO_SERVICE:
        case EAN_OP_SERVICE: return "ean";
        default: return "undefined";
    }
}

// Warehouse and product are padded to full width, null giving blanks; ean_validate compares them
// byte by byte and relies on this.
void ean_init(int type, const char* warehouse, const char* product, ean_entry* entry) {
    if (!ean_on()) return;
    entry->code[0] = entry->check_digit[0] = entry->saved_code[0] = '\0';
    std::snprintf(entry->warehouse, sizeof entry->warehouse, "%-2.2s", warehouse ? warehouse : "");
    std::snprintf(entry->product, sizeof entry->product, "%-20.20s", product ? product : "");
    // Until ean_read finds the row, ean_delete does nothing and ean_save inserts.
    entry->found = 0;
    entry->type = type;
}

// The entry must have its type, warehouse and product from ean_init, as they form the key.
int ean_read(int lock, ean_entry* entry) {
    if (!ean_on()) return 0;
    // Cleared before the table is opened, so a failed read leaves no code of an earlier row.
    entry->code[0] = entry->check_digit[0] = entry->saved_code[0] = '\0';
    entry->found = 0;
    const int h = FileOpen(FILE_CEEAN, 2);
    if (h < 0) return 0;
    char key[32];
    key_build(*entry, key);
    ceean_row row{};
    if (ARead(h, DBI_EQUAL, key, 1, lock ? 1 : 0, &row, ROW) < 0) return 0;
    const std::string full(rtrim(field_text(row.ean)));
    // The last character is the check digit: \"12345670\" becomes code \"1234567\" and digit
    // \"0\". An empty column is kept out, as size() - 1 would wrap round.
    if (!full.empty()) {
        field_set(entry->code, full.substr(0, full.size() - 1));
        field_set(entry->check_digit, full.substr(full.size() - 1));
    }
    field_set(entry->saved_code, field_text(entry->code));
    // Set for a row with a blank code too: found tells that the row exists, not that it has a
    // code.
    entry->found = -1;
    return -1;
}

// Expects digits only, padded by zero_padded when they come from an entry. For 0123456789012 the
// even indexes add up to 22 and the odd ones to 26: 3 x 22 + 26 = 92, so the digit is 8.
int ean_check_digit(const char* digits) {
    int even = 0, odd = 0;
    for (size_t i = 0; digits && digits[i]; ++i) {
        const int d = digits[i] - '0';
        if (i % 2 == 0) even += d; else odd += d;
    }
    const int r = (3 * even + odd) % 10;
    // A sum that is already a multiple of 10 gives 0, as 10 - 0 would be two digits: 1234567 gives
    // 3 x 16 + 12 = 60 and so 0.
    return r == 0 ? 0 : 10 - r;
}

void ean_set_check_digit(ean_entry* entry) {
    if (!ean_on()) return;
    if (!entry->code[0]) {
        entry->check_digit[0] = '\0';
        return;
    }
    std::snprintf(entry->check_digit, sizeof entry->check_digit, "%1.1d",
                  ean_check_digit(zero_padded(entry->code).c_str()));
}

const char* ean_full_code(ean_entry* entry) {
    // The next call overwrites this buffer, so ean_validate and ean_save copy the result. 13
    // digits, the check digit and the terminator take 15 of its 16 bytes.
    static char full[16];
    field_set(entry->code, rtrim(field_text(entry->code)));
    std::snprintf(full, sizeof full, "%s%1.1s", std::string(trim(entry->code)).c_str(), entry->check_digit);
    return full;
}

// Also takes the raw bytes of a row, which begin with the same 23 characters. A null target is
// skipped; the others need room for 3 and 21 bytes.
void ean_key_unpack(const char* key, int* type, char* warehouse, char* product) {
    if (type) *type = key[0] - '0';
    if (warehouse) std::snprintf(warehouse, 3, "%.2s", key + 1);
    if (product) std::snprintf(product, 21, "%.20s", key + 3);
}

int ean_validate(ean_entry* entry) {
    // A code that stands as it was read is accepted without a new check, so old rows do not block
    // a screen.
    if (!ean_on() || !entry->code[0] || std::strcmp(entry->code, entry->saved_code) == 0) return -1;
    trim_in_place(entry->code, sizeof entry->code);
    if (!entry->code[0]) return -1;
    for (const char* c = entry->code; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c))) {
            fpopmsg("invalid_ean", entry->code);
            return 0;
        }
    const size_t length = std::strlen(entry->code);
    // Lengths without the check digit: the full codes have 8, 13 or 14 digits.
    if (length != 7 && length != 12 && length != 13) {
        fpopmsg("ean_bad_length", entry->code);
        return 0;
    }
    // Comes after the digit test, as the sum takes each character for a digit, and before
    // ean_full_code, which appends the result.
    ean_set_check_digit(entry);
    const std::string rule(rtrim(syskey_get("CEDUPEAN", "00")));
    if (rule == "ALLOW") return -1;
    const bool per_product = syskey_yes("STPRODEAN", "00") != 0;

    const int h = FileOpen(FILE_CEEAN, 3);
    if (h < 0) return -1;
    const std::string full = ean_full_code(entry);
    char key[32];
    std::snprintf(key, sizeof key, "%s", full.c_str());
    ceean_row row{};
    // Key 2 finds the first row with this code and DBI_NEXT walks on through the rows that share
    // it; the first row with another code ends the search.
    for (int mode = DBI_EQUAL; ARead(h, mode, key, 2, 0, &row, ROW) >= 0; mode = DBI_NEXT) {
        if (rtrim(field_text(row.ean)) != full) break;
        int type = 0;
        char wh[3], prod[21];
        ean_key_unpack(reinterpret_cast<const char*>(&row), &type, wh, prod);
        const bool same_product = std::memcmp(prod, entry->product, 20) == 0;
        // The entry's own row is no duplicate. With a warehouse, the product's other types there
        // may carry the code as well; with a blank warehouse only the row of the same type is
        // passed over.
        if (same_product && std::memcmp(wh, entry->warehouse, 2) == 0 &&
            (type == entry->type || rtrim(entry->warehouse).size() > 0))
            continue;
        // With STPRODEAN on, the same product may also use the code in other warehouses.
        if (per_product && same_product) continue;
        if (rule == "WARN") {
            allowkey({9, 1});
            poplist({fmsg("duplicate_ean", wh, rtrim(prod)), fmsg("F9_F1_ean")});
            allowkey({});
            // The first foreign row settles the matter: F1 refuses the code and F9 accepts it
            // without looking at further rows.
            return gotkey == 1 ? 0 : -1;
        }
        fpopmsg("duplicate_ean", wh, rtrim(prod));
        return 0;
    }
    return -1;
}

void ean_delete(ean_entry* entry) {
    if (!ean_on() || !entry->found) return;
    last_failed = false;
    const int h = FileOpen(FILE_CEEAN, 2);
    if (h < 0) {
        last_failed = true;
        return;
    }
    char key[32];
    key_build(*entry, key);
    // The read places the handle on the row that AErase removes. A row that is already missing is
    // no failure, since the aim is reached.
    if (ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0 || AErase(h) < 0) last_failed = errcode != MISSING;
}

// Takes the check digit as it stands in the entry, so ean_validate or ean_set_check_digit must
// have run for a changed code. found and saved_code are not updated here: read the entry again
// before saving it a second time.
int ean_save(ean_entry* entry) {
    if (!ean_on()) return 0;
    last_failed = false;
    ceean_row row{};
    char key[32];
    key_build(*entry, key);
    std::memcpy(&row, key, 23);
    row.product[20] = '\0';
    const std::string code = entry->code[0] ? std::string(ean_full_code(entry)).substr(0, 14) : "";
    field_set(row.ean, code);
    // A cleared code on an existing row means erase; ean_delete then sets the failure flag itself.
    if (entry->found && code.empty()) {
        ean_delete(entry);
        return 0;
    }
    const int h = FileOpen(FILE_CEEAN, 2);
    if (h < 0) {
        last_failed = true;
        return 0;
    }
    if (entry->found) {
        if (std::strcmp(entry->code, entry->saved_code) == 0) return 0;
        // The rewrite works on the row last read, so the row is read again by its key first.
        if (ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0 || ARewrite(h, &row, ROW, 0) < 0) last_failed = true;
    } else if (!code.empty()) {
        if (AWrite(h, &row, ROW, 0) < 0) last_failed = true;
    }
    return 0;
}

bool ean_save_failed() { return last_failed; }

void ean_bind_fields(int* count, ean_entry* entry) {
    if (!ean_on()) return;
    const char* name = ean_field_name(entry->type);
    char check[48];
    std::snprintf(check, sizeof check, "%s_chk", name);
    for (int part = 0; part < 2; ++part) {
        // Code and check digit take two numbers in a row: with *count at 4 a receipt entry gets 5
        // for receipt_ean and 6 for receipt_ean_chk, and last_field becomes 6.
        const int n = ++*count;
        const char* field = part == 0 ? name : check;
        const field_ref ref = part == 0 ? field_ref(entry->code) : field_ref(entry->check_digit);
        const char* format = part == 0 ? "S13" : "S1";
        if (entry->screen_access)
            AccessScreen(0, n, field, entry->field_attr, ref, format);
        else
            usefield(n, field, entry->field_attr, ref, format);
    }
    entry->last_field = *count;
}

void ean_init_all(const char* warehouse, const char* product, ean_set* set) {
    ean_init(EAN_RECEIPT, warehouse, product, &set->receipt);
    ean_init(EAN_DESPATCH, warehouse, product, &set->despatch);
    ean_init(EAN_STOCK, warehouse, product, &set->stock);
    ean_init(EAN_CONSUMER, warehouse, product, &set->consumer);
    // Sets both binding options back to 0, so a screen that wants others must set them after this
    // call.
    ean_set_field_attr_all(set, 0);
    ean_set_screen_access_all(set, 0);
}

void ean_read_all(int lock, ean_set* set) {
    ean_read(lock, &set->receipt);
    ean_read(lock, &set->stock);
    ean_read(lock, &set->despatch);
    ean_read(lock, &set->consumer);
}

// Each ean_save starts the flag anew, so the results are gathered here; a failure does not keep
// the remaining entries from being saved.
void ean_save_all(ean_set* set) {
    bool failed = false;
    for (ean_entry* e : {&set->receipt, &set->despatch, &set->stock, &set->consumer}) {
        ean_save(e);
        failed = failed || last_failed;
    }
    last_failed = failed;
}

void ean_delete_all(ean_set* set) {
    bool failed = false;
    for (ean_entry* e : {&set->receipt, &set->despatch, &set->stock, &set->consumer}) {
        ean_delete(e);
        failed = failed || last_failed;
    }
    last_failed = failed;
}

// This order fixes the field numbers: from *count 10, receipt gets 11 and 12, despatch 13 and 14,
// stock 15 and 16, consumer 17 and 18.
void ean_bind_all_fields(int* count, ean_set* set) {
    for (ean_entry* e : {&set->receipt, &set->despatch, &set->stock, &set->consumer}) ean_bind_fields(count, e);
}

void ean_set_field_attr(ean_entry* entry, int value) { entry->field_attr = value; }
void ean_set_screen_access(ean_entry* entry, int value) { entry->screen_access = value; }

void ean_load_fields(int* count, int type, const char* warehouse, const char* product) {
    if (!ean_on()) return;
    // Static because the bound fields refer to the entry after the return; the next call puts
    // another code in its place.
    static ean_entry entry;
    ean_init(type, warehouse, product, &entry);
    entry.field_attr = entry.screen_access = 0;
    // Without a row *count stays as it is, so the fields bound next move up by two numbers.
    if (ean_read(0, &entry)) ean_bind_fields(count, &entry);
}

void ean_load_all_fields(int* count, const char* warehouse, const char* product) {
    if (!ean_on()) return;
    static ean_set set;
    ean_init_all(warehouse, product, &set);
    ean_read_all(0, &set);
    ean_bind_all_fields(count, &set);
}

namespace {
char item_description[41];
char item_unit[13];
}  // namespace

// Unlike most functions here it does not ask for the EAN project. Both results are blanked first,
// so a null row, an unknown type or a failed read leaves nothing of the row before.
void ean_item_lookup(const void* row_bytes) {
    item_description[0] = item_unit[0] = '\0';
    if (!row_bytes) return;
    int type = 0;
    char warehouse[3], product[21];
    ean_key_unpack(static_cast<const char*>(row_bytes), &type, warehouse, product);
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    if (type >= EAN_RECEIPT && type <= EAN_CONSUMER) {
        stock_row stock{};
        stock_x x{};
        bool found = false;
        // The consumer unit is kept in the extension record, so this type reads stock and
        // extension together; the others need the stock record alone.
        if (type == EAN_CONSUMER) {
            FXMarkColumns(FILE_STOCK, FILE_STOCKXPG);
            FileReadx(FILE_STOCK, 2, -1, 'D', 1, key, 0, &stock, &x, 0, sizeof stock, sizeof x);
            found = errcode >= 0;
        } else {
            const int h = FileOpen(FILE_STOCK, 2);
            found = h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0;
        }
        if (!found) return;
        field_set(item_description, rtrim(field_text(stock.description)));
        const char* unit = type == EAN_RECEIPT ? stock.purchase_units
                           : type == EAN_STOCK ? stock.unit_code
                           : type == EAN_DESPATCH ? stock.selling_units
                                                  : x.consumer_unit;
        // unit is a bare pointer by now, so the width to read has to be given.
        field_set(item_unit, rtrim(field_text(unit, 11)));
        return;
    }
    if (type == EAN_PO_SERVICE || type == EAN_OP_SERVICE) {
        // Services are keyed by the 20 characters of the product code alone, without a warehouse.
        std::snprintf(key, sizeof key, "%-20.20s", product);
        // Room for the longer of the two rows, 293 bytes against 204.
        char row[293] = {};
        const int file = type == EAN_PO_SERVICE ? FILE_POSERV : FILE_OPSERV;
        const int length = type == EAN_PO_SERVICE ? 293 : 204;
        const int h = FileOpen(file, 2);
        if (h < 0 || ARead(h, DBI_EQUAL, key, 1, 0, row, length) < 0) return;
        // Both service rows hold the description at 22 and the unit at 86.
        field_set(item_description, rtrim(field_text(row + 22, 22)));
        field_set(item_unit, rtrim(field_text(row + 86, 12)));
    }
}

const char* ean_item_description() { return item_description; }
const char* ean_item_unit() { return item_unit; }

void ean_set_field_attr_all(ean_set* set, int value) {
    for (ean_entry* e : {&set->receipt, &set->despatch, &set->stock, &set->consumer}) e->field_attr = value;
}

void ean_set_screen_access_all(ean_set* set, int value) {
    for (ean_entry* e : {&set->receipt, &set->despatch, &set->stock, &set->consumer}) e->screen_access = value;
}

// Gives the number of the check digit field; the code itself is one lower.
int ean_field_number(const ean_set* set, int type) {
    switch (type) {
        case EAN_RECEIPT: return set->receipt.last_field;
        case EAN_STOCK: return set->stock.last_field;
        case EAN_DESPATCH: return set->despatch.last_field;
        case EAN_CONSUMER: return set->consumer.last_field;
        default: return 0;
    }
}
