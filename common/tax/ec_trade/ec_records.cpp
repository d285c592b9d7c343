/*
 * Reads, writes and deletes the EC trade rows kept beside customers, suppliers, stock items,
 * warehouses, orders, invoices and transfers, and derives new rows from them. Work starts with
 * ec_trade_in_use, which loads the settings of the company open and remembers its answer until
 * another company is opened; the row functions return 0 without touching a table when it says no.
 * Reads go through read_row and most saves through store_row, with either a handle of the caller's
 * or a slot chosen here. Document lines are put together by ec_line_prepare from the party, the
 * item, the warehouse and the purchase order line, then saved or handed to the screen. Results are
 * -1 for found or done and 0 otherwise, and errcode keeps the status of the failed step.
 */
#include "common/tax/ec_trade/ec_records.h"

#include "common/tax/ec_trade/ec_screens.h"
#include "common/tax/ec_trade/ec_states.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"

namespace {

// The slot used by FileRead, FileWrite and FileRewrite on the EC tables when the caller brings no
// handle. Unlike CALL_SLOT, nothing here closes it after a call.
constexpr int OWN_SLOT = 2;
// The slot of a table opened for one call only (another company's
// supplier table, or a delete without a handle of the caller's).
constexpr int CALL_SLOT = 4;
// The before-image slot of the EC header row in the column audit.
constexpr int AUDIT_SLOT = 1;
constexpr char AUDIT_TABLE = '%';

// The file number for each kind from 0 to 14, looked up by ec_kind_file. The order must follow the
// values of the EC_ kinds; kind 10 has no file, and its -1 makes ec_record_delete and ec_row_store
// return 0.
constexpr int FILE_OF_KIND[15] = {29, 31, 33, 32, 30, 34, 35, 36, 37, 39, -1, 38, 40, 41, 43};

// Shared by all callers and valid only while settings_loaded is set. Read it through
// ec_settings_current, which loads it first when needed.
ec_settings settings{};
bool settings_loaded = false;

void load_once() {
    if (!settings_loaded) ec_settings_load(-1);
}

// The text of a system key without blanks at either end, or empty when the key does not exist.
std::string key_text(const char* name, size_t width) {
    std::string v = syskey_exists(name) ? std::string(syskey_get(name, "00")) : std::string();
    size_t b = 0;
    while (b < v.size() && v[b] == ' ') ++b;
    v.erase(0, b);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    // The cut comes after the trimming so that leading blanks use up none of the width: "  GBRX"
    // with width 3 gives "GBR", not "  G".
    if (v.size() > width) v.resize(width);
    return v;
}

// Whether a module is installed and its EC table can be opened. The probe restores errcode, so
// asking whether EC trade is in use does not disturb the status of a caller's earlier operation.
bool opens(const char* installed, int file) {
    if (!syskey_yes(installed, "00")) return false;
    const int saved = errcode;
    const int handle = FileOpenx(file, OWN_SLOT, FileSlotMode(OWN_SLOT));
    errcode = saved;
    return handle >= 0;
}

// One read by key 1 through the caller's handle or the kind's table in
// slot 2; the buffer is made blank when nothing is found.
int read_row(int file, int handle, int use_handle, const char* key, void* buffer, int length, int lock = 0) {
    char k[RECORD_KEY_MAX + 1] = {};
    // A null key is read as an empty one.
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    const int found = use_handle ? HandleFileRead(file, handle, 'D', 1, k, lock, buffer, 0)
                                 : FileRead(file, OWN_SLOT, 'D', 1, k, lock, buffer, 0);
    // Callers take fields from the buffer without testing the result, so a failed read must leave
    // zeroes and not the previous row. The length has to cover the whole row of that table.
    if (!found) std::memset(buffer, 0, static_cast<size_t>(length));
    return found ? -1 : 0;
}

// Writes row as new, or rewrites it over the stored row (read with lock
// first so that the rewrite replaces exactly that row).
int store_row(int file, int handle, int use_handle, const void* row, int length, bool rewrite, std::string* before) {
    // A rewrite whose row turns out to be missing falls through to the plain write below, so
    // callers may ask for a rewrite without knowing whether the row exists. With rewrite false the
    // row is written without any read.
    if (rewrite) {
        std::string stored(static_cast<size_t>(length), '\0');
        char key[RECORD_KEY_MAX + 1] = {};
        // The row begins with its key, so the text up to the first zero byte serves as the key of
        // the read.
        std::snprintf(key, sizeof key, "%.*s", length < RECORD_KEY_MAX ? length : RECORD_KEY_MAX,
                      static_cast<const char*>(row));
        const bool found = read_row(file, handle, use_handle, key, stored.data(), length, 1) != 0;
        // A row another user holds, or a read that failed, is no row to
        // write anew: the save fails with that status.
        if (!found && errcode != MISSING) return 0;
        if (found) {
            // The caller gets the stored row only when one was found. An empty before therefore
            // tells ec_head_save that the row was created, since a found row has the full length
            // even if it is all zeroes.
            if (before) *before = stored;
            const int ok = use_handle ? HandleFileRewrite(file, handle, row) : FileRewrite(file, OWN_SLOT, row);
            if (!ok) {
                // The lock taken by the read has to be released when the rewrite fails. The status
                // is put back afterwards because the unlock may set errcode itself, and the caller
                // needs the reason for the failed rewrite.
                const int status = errcode;
                if (use_handle) dbi_unlock(handle, 0);
                else FileUnlock(file, OWN_SLOT);
                errcode = status;
            }
            return ok ? -1 : 0;
        }
    }
    const int ok = use_handle ? HandleFileWrite(file, handle, row, 0) : FileWrite(file, OWN_SLOT, row, 0);
    return ok ? -1 : 0;
}

// Whether a fixed-width field holds nothing but blanks or is empty.
bool text_blank(const char* field, size_t width) { return rtrim(field_text(field, width)).empty(); }

// Writes at most 32 bytes, the terminator included, so a caller's text needs that much room; a
// null target is skipped.
void format_number(char* out, const char* format, int decimals, double value) {
    if (out) std::snprintf(out, 32, format, decimals, value);
}

}  // namespace

// Builds the whole set in a local and assigns it at the end. The handle argument is ignored, as
// the values come from the system keys.
void ec_settings_load(int /*sysdir_handle*/) {
    ec_settings s{};
    field_set(s.is_files_dir, key_text("ISFILESDD", 30));
    field_set(s.po_files_dir, key_text("POFILESDD", 30));
    field_set(s.sl_files_dir, key_text("SLFILESDD", 30));
    field_set(s.op_files_dir, key_text("OPFILESDD", 30));
    field_set(s.st_files_dir, key_text("STFILESDD", 30));
    field_set(s.pl_files_dir, key_text("PLFILESDD", 30));
    field_set(s.non_ec_state, key_text("NONECSTATE", 3));
    field_set(s.our_state, key_text("ECSTATE", 3));
    settings = s;
    settings_loaded = true;
}

const ec_settings& ec_settings_current() {
    load_once();
    return settings;
}

void ec_our_state(char* out) { std::snprintf(out, 4, "%.3s", ec_settings_current().our_state); }
void ec_non_ec_state(char* out) { std::snprintf(out, 4, "%.3s", ec_settings_current().non_ec_state); }

namespace {

// Whether EC trade is in use in the company open: -1 until it is asked.
int trade_in_use = -1;

// The settings and the answer belong to the company open: another one
// opened is asked anew.
void forget_company_settings() {
    settings_loaded = false;
    // Both must be reset together: a kept answer would let the next company use or lose EC trade
    // by the modules of the previous one, and kept settings would give it the wrong own state.
    trade_in_use = -1;
}

// Exists for its initialiser, which registers the callback at program start; the comma expression
// merely gives the constant a value.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("ec trade", forget_company_settings), true);

}  // namespace

bool ec_trade_in_use() {
    if (trade_in_use < 0) {
        ec_settings_load(-1);
        // One installed module with an EC table that opens is enough, and the tests stop at the
        // first. A no is remembered as well as a yes, so a module switched on later is noticed
        // only after a company is opened again.
        trade_in_use = opens("SL_INSTAL", 29) || opens("ST_INSTAL", 30) || opens("PL_INSTAL", 31) ? 1 : 0;
    }
    return trade_in_use == 1;
}

void ec_decimals_load(int* weight_decimals, int* supp_decimals, bool* weight_from_stock, char* weight_format,
                      char* supp_format) {
    const int w = ec_weight_decimals();
    const int s = ec_supp_decimals();
    if (weight_decimals) *weight_decimals = w;
    if (supp_decimals) *supp_decimals = s;
    if (weight_from_stock) *weight_from_stock = ec_weight_from_stock();
    // The decimals are a single digit from 0 to 9, so the format is five characters, such as
    // "N13.3" for 3 decimals, and fits the caller's 8 bytes.
    if (weight_format) std::snprintf(weight_format, 8, "N13.%1d", w);
    if (supp_format) std::snprintf(supp_format, 8, "N13.%1d", s);
}

bool ec_weight_from_stock() { return syskey_exists("STECWEIGHT") && syskey_yes("STECWEIGHT", "00"); }
// The decimals are kept within what a 13-position number can show.
int ec_weight_decimals() { return std::clamp(syskey_int("STECKGDEC", "00"), 0, 9); }
// A key of 12 gives 9 decimals, which with the point leaves three digits before it in 13
// positions; a negative key gives 0.
int ec_supp_decimals() { return std::clamp(syskey_int("STECSUDEC", "00"), 0, 9); }
bool ec_stock_installed() { return syskey_yes("ST_INSTAL", "00") != 0; }

int ec_extra_value_mode() {
    static const int mode = rtrim(std::string(syskey_get("ISEXTRAVAL", "00"))) == "STATISTICAL" ? 2 : 1;
    return mode;
}

int ec_kind_file(int kind) { return kind < 0 || kind > 14 ? -1 : FILE_OF_KIND[kind]; }

// The byte length of a kind's row, used to size buffers and to blank them. It has to agree with
// the row structures and the lengths written out in the read functions; a kind not listed gives 0.
int ec_kind_length(int kind) {
    switch (kind) {
        case EC_CUSTOMER:
        case EC_SUPPLIER: return 64;
        case EC_PO_SERVICE:
        case EC_SO_SERVICE:
        case EC_STOCK: return 70;
        case EC_WAREHOUSE: return 13;
        case EC_PO_HEADER: return 21;
        case EC_PO_LINE: return 37;
        case EC_SO_HEADER:
        case EC_INVOICE_HEADER: return 74;
        case EC_SO_LINE:
        case EC_INVOICE_LINE:
        case EC_PI_LINE:
        case EC_TRANSFER_LINE: return 130;
        default: return 0;
    }
}

int ec_party_ext_read(const char* account, void* buffer, int supplier, const char* company) {
    if (!ec_trade_in_use()) return 0;
    slcuste_row scratch{};
    void* into = buffer ? buffer : &scratch;
    // Customers are read from the company open whatever company is passed; the company matters for
    // suppliers alone.
    if (!supplier) return read_row(29, -1, 0, account, into, 64);
    if (!company || rtrim(company).empty()) return read_row(31, -1, 0, account, into, 64);
    // Another company's table is opened for this one read and closed again. The status of the read
    // is saved around the close so that the caller sees why a row was not found.
    const int handle = FileOpenCompany(company, 31, CALL_SLOT, FileSlotMode(CALL_SLOT));
    if (handle < 0) {
        std::memset(into, 0, 64);
        return 0;
    }
    const int found = read_row(31, handle, 1, account, into, 64);
    const int status = errcode;
    FileClosex(31, CALL_SLOT);
    errcode = status;
    return found;
}

void ec_stock_key(char* out, const char* warehouse, const char* product) {
    // Both parts are padded to full width because the key is positional: warehouse "1" and product
    // "ABC" give "1 ABC" followed by 17 blanks, 22 characters in all. The target needs 23 bytes.
    std::snprintf(out, 23, "%-2.2s%-20.20s", warehouse ? warehouse : "", product ? product : "");
}

int ec_item_read(const char* key, void* buffer, char* weight_text, char* supp_text, int kind) {
    // This return leaves the buffer and both texts as they were, whereas a missing row blanks
    // them. Callers that use the buffer regardless must clear it beforehand.
    if (!ec_trade_in_use() || (kind != EC_PO_SERVICE && kind != EC_SO_SERVICE && kind != EC_STOCK)) return 0;
    stocke_row row{};
    const int found = read_row(ec_kind_file(kind), -1, 0, key, &row, sizeof row);
    if (buffer) std::memcpy(buffer, &row, sizeof row);
    if (found) {
        const double weight = row.weight;
        const double scalar = row.supp_unit_scalar;
        format_number(weight_text, "%-.*f", ec_weight_decimals(), weight);
        format_number(supp_text, "%-.*f", ec_supp_decimals(), scalar);
    } else {
        if (weight_text) weight_text[0] = '\0';
        if (supp_text) supp_text[0] = '\0';
    }
    return found;
}

int ec_item_save(const void* row, int kind, const char* mode) {
    if (!ec_trade_in_use() || (kind != EC_PO_SERVICE && kind != EC_SO_SERVICE && kind != EC_STOCK)) return 0;
    const int file = ec_kind_file(kind);
    if (mode && std::strcmp(mode, "R") == 0) {
        stocke_row stored{};
        char key[24] = {};
        std::snprintf(key, sizeof key, "%.22s", static_cast<const char*>(row));
        // With mode "R" the row must already exist: a missing or unreadable one ends the save with
        // 0. This differs from store_row, which writes a missing row as new.
        if (!read_row(file, -1, 0, key, &stored, sizeof stored, 1)) return 0;
        if (FileRewrite(file, OWN_SLOT, row)) return -1;
        const int status = errcode;
        FileUnlock(file, OWN_SLOT);
        errcode = status;
        return 0;
    }
    return FileWrite(file, OWN_SLOT, row, 0) ? -1 : 0;
}

int ec_warehouse_read(const char* warehouse, void* buffer) {
    if (!ec_trade_in_use()) return 0;
    char key[4] = {};
    std::snprintf(key, sizeof key, "%.2s", warehouse ? warehouse : "");
    return read_row(34, -1, 0, key, buffer, 13);
}

// Makes an empty list of warehouse rows, 13 bytes each, found by their first two characters. The
// caller owns it and gives it back to ec_wh_cache_free; null is returned when memory runs out, and
// ec_wh_vat_state_cached then works without a cache.
ll_list* ec_wh_cache_create() {
    auto* list = static_cast<ll_list*>(std::calloc(1, sizeof(ll_list)));
    if (!list) return nullptr;
    list->data_size = 13;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_offset[0] = 0;
    list->key_length[0] = 2;
    ll_create(list);
    return list;
}

void ec_wh_cache_free(ll_list* cache) {
    if (!cache) return;
    ll_destroy(cache);
    std::free(cache);
}

void ec_wh_vat_state_cached(char* state, const char* warehouse, int handle, ll_list* cache) {
    stkwhe_row row{};
    char key[4] = {};
    std::snprintf(key, sizeof key, "%-2.2s", warehouse ? warehouse : "");
    if (!cache || !ll_read(cache, 'D', 0, key, &row)) {
        if (ec_trade_in_use()) read_row(34, handle, handle >= 0 ? 1 : 0, key, &row, sizeof row);
        // A warehouse without a row comes back blank, so its code is put in before the row is
        // cached. Otherwise it would be stored under an empty key and the table read again at each
        // call.
        std::memcpy(row.warehouse, key, 2);
        if (cache) ll_write_quiet(cache, &row);
    }
    // The warehouse's own VAT state counts only when it is marked as set; otherwise the state of
    // the goods movement is given. With mark '1', VAT state "FR" and movement state "GB" the
    // result is "FR", without the mark "GB". The target needs 4 bytes.
    const std::string_view chosen =
        row.vat_state_set == '1' ? field_text(row.our_vat_state) : field_text(row.our_ssd_state);
    std::snprintf(state, 4, "%.*s", static_cast<int>(chosen.size()), chosen.data());
}

int ec_po_head_read(const char* order_no, void* buffer) {
    if (!ec_trade_in_use()) return 0;
    poheade_row scratch{};
    return read_row(35, -1, 0, order_no, buffer ? buffer : &scratch, 21);
}

int ec_po_line_read(const char* line_key, char* weight_text, char* supp_text, void* buffer) {
    if (!ec_trade_in_use()) return 0;
    podete_row row{};
    const int found = read_row(36, -1, 0, line_key, &row, sizeof row);
    if (buffer) std::memcpy(buffer, &row, sizeof row);
    if (found) {
        const double weight = row.weight;
        const double scalar = row.supp_unit_scalar;
        // These texts are padded to 13 positions, unlike those of ec_item_read: 2.5 with 3
        // decimals becomes "2.500" and eight blanks.
        format_number(weight_text, "%-13.*f", ec_weight_decimals(), weight);
        format_number(supp_text, "%-13.*f", ec_supp_decimals(), scalar);
    } else {
        if (weight_text) weight_text[0] = '\0';
        if (supp_text) supp_text[0] = '\0';
    }
    return found;
}

int ec_po_line_save(const podete_row& row) {
    if (!ec_trade_in_use()) return 0;
    // Asks for a rewrite in all cases; store_row writes the row as new when none is stored.
    return store_row(36, -1, 0, &row, sizeof row, true, nullptr);
}

// Brings the EC row of a purchase order line into step with the line: a product takes its values
// from the stock item, a service from the purchase service. A line of another type carries no EC
// data, so a row left from an earlier type is deleted.
int ec_po_line_set(const char* line_key, const char* warehouse, const char* item, char line_type,
                   double line_weight) {
    if (!ec_trade_in_use()) return 0;
    stocke_row source{};
    int found = 0;
    if (line_type == 'P') {
        char key[24];
        ec_stock_key(key, warehouse, item);
        found = ec_item_read(key, &source, nullptr, nullptr, EC_STOCK);
    } else if (line_type == 'S') {
        found = ec_item_read(item, &source, nullptr, nullptr, EC_PO_SERVICE);
    } else {
        return ec_record_delete(line_key, EC_PO_LINE, -1, 0, "");
    }
    podete_row row{};
    field_set(row.line_key, line_key ? line_key : "");
    if (found) {
        row.weight = source.weight;
        row.supp_unit_scalar = source.supp_unit_scalar;
        // The line's own weight wins over the item's for products when the stock weight key is on.
        // With an item weight of 2.5 and a line weight of 3 the row gets 3, or 2.5 with the key
        // off; the supplementary units stay the item's.
        if (line_type == 'P' && ec_weight_from_stock()) row.weight = line_weight;
    } else {
        row.weight = line_weight;
        row.supp_unit_scalar = 0;
    }
    return ec_po_line_save(row);
}

int ec_head_read(const char* key, void* buffer, int kind, int handle, int use_handle) {
    if (!ec_trade_in_use() || (kind != EC_SO_HEADER && kind != EC_INVOICE_HEADER)) return 0;
    opheade_row scratch{};
    void* into = buffer ? buffer : &scratch;
    const int found = read_row(ec_kind_file(kind), handle, use_handle, key, into, 74);
    // Keeps the row as the before-image for the column audit, which covers sales order headers and
    // not invoice headers.
    if (found && kind == EC_SO_HEADER) audit_sop_keep(AUDIT_SLOT, AUDIT_TABLE, static_cast<const char*>(into));
    return found;
}

int ec_head_save(const void* row, const char* mode, int kind, int handle, int use_handle) {
    if (!ec_trade_in_use() || (kind != EC_SO_HEADER && kind != EC_INVOICE_HEADER)) return 0;
    // Works on a copy, so the own state filled in below reaches the table but not the caller's
    // row. The caller must pass a complete header row.
    opheade_row copy{};
    std::memcpy(&copy, row, sizeof copy);
    if (text_blank(copy.doc_key, sizeof copy.doc_key)) return 0;
    if (text_blank(copy.our_vat_state, sizeof copy.our_vat_state))
        field_set(copy.our_vat_state, ec_settings_current().our_state);
    // Only mode "W" writes as new; a null or any other mode asks for a rewrite.
    const bool rewrite = !(mode && std::strcmp(mode, "W") == 0);
    std::string before;
    const int done = store_row(ec_kind_file(kind), handle, use_handle, &copy, sizeof copy, rewrite, &before);
    if (done && kind == EC_SO_HEADER) {
        if (before.empty()) {
            audit_sop_create(AUDIT_TABLE, reinterpret_cast<const char*>(&copy));
        } else {
            // The row read under the lock replaces the before-image that an earlier ec_head_read
            // may have kept, so the audit compares against exactly what was overwritten.
            audit_sop_keep(AUDIT_SLOT, AUDIT_TABLE, before.data());
            audit_sop_amend(AUDIT_SLOT, AUDIT_TABLE, reinterpret_cast<const char*>(&copy));
        }
    }
    return done;
}

void ec_head_from_party(void* header, const void* party, int kind) {
    auto& h = *static_cast<opheade_row*>(header);
    const auto& p = *static_cast<const slcuste_row*>(party);
    field_set(h.our_vat_state, ec_settings_current().our_state);
    field_set(h.client_vat_state, field_text(p.vat_reg_state));
    field_set(h.client_reg_no, field_text(p.vat_reg_no));
    // An invoice header gets no movement state from the party; the other kinds take the party's
    // state.
    if (kind != EC_INVOICE_HEADER) field_set(h.client_ssd_state, field_text(p.state));
    else field_set(h.client_ssd_state, "");
}

// Sets the own state and clears the client fields first, so that a party without EC data leaves a
// usable header and nothing of a previous party. Kinds other than sales order and invoice headers
// look up a supplier.
void ec_head_defaults(const char* account, void* header, int kind, const char* company) {
    auto& h = *static_cast<opheade_row*>(header);
    field_set(h.our_vat_state, ec_settings_current().our_state);
    field_set(h.client_vat_state, "");
    field_set(h.client_reg_no, "");
    field_set(h.client_ssd_state, "");
    slcuste_row party{};
    const bool supplier = kind != EC_SO_HEADER && kind != EC_INVOICE_HEADER;
    if (ec_party_ext_read(account, &party, supplier ? 1 : 0, company)) ec_head_from_party(header, &party, kind);
}

int ec_line_read(const char* key, void* buffer, int kind, int handle, int use_handle) {
    if (!ec_trade_in_use() || (kind != EC_SO_LINE && kind != EC_INVOICE_LINE && kind != EC_PI_LINE)) return 0;
    opdete_row scratch{};
    return read_row(ec_kind_file(kind), handle, use_handle, key, buffer ? buffer : &scratch, 130);
}

int ec_line_save(const void* row, const char* mode, int kind, int handle, int use_handle) {
    if (!ec_trade_in_use() || (kind != EC_SO_LINE && kind != EC_INVOICE_LINE && kind != EC_PI_LINE)) return 0;
    // The first 30 characters are the line key; a row without one is not saved.
    if (text_blank(static_cast<const char*>(row), 30)) return 0;
    const bool rewrite = !(mode && std::strcmp(mode, "W") == 0);
    return store_row(ec_kind_file(kind), handle, use_handle, row, 130, rewrite, nullptr);
}

int ec_transfer_line_read(const char* key, void* buffer, int handle, int use_handle) {
    if (!ec_trade_in_use()) return 0;
    if (use_handle) return read_row(43, handle, 1, key, buffer, 130);
    // Without a handle the table is opened for this read alone. The buffer is written in each path
    // past the in-use test, so it must not be null.
    const int opened = FileOpenx(43, CALL_SLOT, FileSlotMode(CALL_SLOT));
    if (opened < 0) {
        std::memset(buffer, 0, 130);
        return 0;
    }
    const int found = read_row(43, opened, 1, key, buffer, 130);
    const int status = errcode;
    FileClosex(43, CALL_SLOT);
    errcode = status;
    return found;
}

int ec_transfer_line_save(const void* row, bool exists) {
    if (!ec_trade_in_use()) return 0;
    return store_row(43, -1, 0, row, 130, exists, nullptr);
}

int ec_record_delete(const char* key, int kind, int handle, int use_handle, const char* company) {
    const int file = ec_kind_file(kind);
    if (file < 0 || !ec_trade_in_use()) return 0;
    const int length = ec_kind_length(kind);
    int h = handle;
    bool opened = false;
    if (!use_handle) {
        // Only a supplier row can belong to another company; the company argument is ignored for
        // the other kinds.
        h = kind == EC_SUPPLIER ? FileOpenCompany(company, file, CALL_SLOT, FileSlotMode(CALL_SLOT))
                                : FileOpenx(file, CALL_SLOT, FileSlotMode(CALL_SLOT));
        if (h < 0) return 0;
        opened = true;
    }
    std::string row(static_cast<size_t>(length), '\0');
    // A row that does not exist counts as deleted, so callers such as ec_po_line_set need not
    // check for it first.
    int done = -1;
    // The erase takes no key, so this locked read selects the row to go. It also supplies the
    // before-image, which must be kept before the erase for the audit of a sales order header.
    if (read_row(file, h, 1, key, row.data(), length, 1)) {
        if (kind == EC_SO_HEADER) audit_sop_keep(AUDIT_SLOT, AUDIT_TABLE, row.data());
        if (HandleFileErase(file, h)) {
            if (kind == EC_SO_HEADER) audit_sop_delete(AUDIT_SLOT, AUDIT_TABLE);
        } else {
            done = 0;
            const int status = errcode;
            dbi_unlock(h, 0);
            errcode = status;
        }
    }
    if (opened) {
        const int status = errcode;
        FileClosex(file, CALL_SLOT);
        errcode = status;
    }
    return done;
}

namespace {

// The item data of a line: the item's row, the own state of the movement
// (a stock item's from its warehouse row) and the unit weights.
struct line_item {
    stocke_row item{};
    bool item_found = false;
    char our_ssd_state[4] = {};
    double weight = 0;
    double supp_units = 0;
};

void read_line_item(line_item& li, const char* item_code, int item_kind, int kind, double line_weight,
                    const char* po_line_key) {
    li.item_found = ec_item_read(item_code, &li.item, nullptr, nullptr, item_kind) != 0;
    if (item_kind == EC_STOCK) {
        stkwhe_row wh{};
        // For a stock item the code starts with the warehouse, and ec_warehouse_read uses just its
        // first two characters: "01" followed by the product reads warehouse "01".
        ec_warehouse_read(item_code, &wh);
        std::snprintf(li.our_ssd_state, sizeof li.our_ssd_state, "%s", std::string(field_text(wh.our_ssd_state)).c_str());
    } else {
        std::snprintf(li.our_ssd_state, sizeof li.our_ssd_state, "%s",
                      std::string(field_text(li.item.our_ssd_state)).c_str());
    }
    const int decimals = ec_weight_decimals();
    // Sales order lines take the item's unit weights, or the weight of the line with no
    // supplementary units when the item has no EC row.
    if (kind == EC_SO_LINE) {
        if (li.item_found) {
            li.weight = li.item.weight;
            li.supp_units = li.item.supp_unit_scalar;
        } else {
            li.weight = pellround(line_weight, decimals);
            li.supp_units = 0;
        }
        return;
    }
    // A purchase order line that is named decides the weights alone: its EC row first, then, if
    // the stock weight key is on, the order line itself. When neither gives any they stay 0 and
    // the item's values are not used.
    if (po_line_key && !rtrim(po_line_key).empty()) {
        podete_row po{};
        if (ec_po_line_read(po_line_key, nullptr, nullptr, &po)) {
            li.weight = po.weight;
            li.supp_units = po.supp_unit_scalar;
        } else if (ec_weight_from_stock()) {
            // The weight kept on the purchase order line itself.
            char row[640] = {};
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", po_line_key);
            // This extra read is a fallback, so its status must not replace the one the caller may
            // still look at.
            const int saved = errcode;
            li.weight = FileRead(47, 1, 'D', 1, key, 0, row, 0) ? pellround(field_double(row + 245), decimals) : 0;
            errcode = saved;
            li.supp_units = 0;
        }
        return;
    }
    if (li.item_found) {
        li.weight = li.item.weight;
        li.supp_units = li.item.supp_unit_scalar;
    }
}

void fill_item_data(opdete_row& row, const line_item& li, int kind) {
    field_set(row.commodity_code, field_text(li.item.commodity_code));
    field_set(row.country_of_origin, field_text(li.item.country_of_origin));
    field_set(row.our_ssd_state, li.our_ssd_state);
    // Only purchase invoice lines get their weights here. A stored sales order line may pass
    // through to have its item data completed, and its stored weights must survive that.
    if (kind == EC_PI_LINE) {
        row.weight = li.weight;
        row.supp_units = li.supp_units;
    }
    // Marks the item data as filled, so that ec_line_prepare does not overwrite them with the
    // item's current values once the row is saved.
    row.item_data_set = '1';
}

}  // namespace

// Fills row with the stored line, or with a proposal for a new one, and returns -1 or 0
// accordingly. Nothing is saved here; the caller needs the result to choose between rewriting and
// writing.
int ec_line_prepare(opdete_row& row, const char* line_key, const char* account, const char* item_code,
                    int item_kind, int kind, double line_weight, int handle, int use_handle, const char* company,
                    const char* po_line_key) {
    const int found = ec_line_read(line_key, &row, kind, handle, use_handle);
    if (!found) {
        std::memset(&row, 0, sizeof row);
        field_set(row.line_key, line_key ? line_key : "");
        // A new invoice line starts with its key and indicator alone; no party or item is read for
        // it.
        if (kind == EC_INVOICE_LINE) {
            field_set(row.statistic_ind, "Y");
            return 0;
        }
        slcuste_row party{};
        ec_party_ext_read(account, &party, kind == EC_PI_LINE ? 1 : 0, company);
        line_item li;
        read_line_item(li, item_code, item_kind, kind, line_weight, po_line_key);
        field_set(row.statistic_ind, field_text(li.item.statistic_ind));
        if (kind == EC_SO_LINE) field_set(row.process_ind, field_text(li.item.process_ind));
        field_set(row.delivery_terms, field_text(party.delivery_terms));
        field_set(row.nature_of_transact, field_text(party.nature_of_transact));
        field_set(row.mode_of_transport, field_text(party.mode_of_transport));
        if (kind == EC_PI_LINE) field_set(row.client_ssd_state, field_text(party.state));
        if (kind == EC_SO_LINE) {
            row.weight = li.weight;
            row.supp_units = li.supp_units;
        }
        fill_item_data(row, li, kind);
        // Comes after the item's weight was set so that it overrides it: with the stock weight key
        // on, an item weight of 2.5 and a line weight of 3 give 3.
        if (kind == EC_SO_LINE && ec_weight_from_stock()) row.weight = line_weight;
        return 0;
    }
    // Completes a stored line that was saved without its item data. The codes, origin and own
    // state are replaced from the item, while the delivery terms and other party data stay as
    // stored.
    if (kind != EC_INVOICE_LINE && row.item_data_set != '1') {
        line_item li;
        read_line_item(li, item_code, item_kind, kind, line_weight, po_line_key);
        fill_item_data(row, li, kind);
    }
    return -1;
}

int ec_row_store(int kind, const void* row, bool exists) {
    const int file = ec_kind_file(kind);
    if (file < 0 || !ec_trade_in_use()) return 0;
    return store_row(file, -1, 0, row, ec_kind_length(kind), exists, nullptr);
}

int ec_line_stats_build(const char* line_key, const char* account, const char* item_code, int item_kind,
                        const char* vat_code, int kind, int mode, int value_decimals, int base_decimals,
                        double exchange_rate, double line_weight, int handle, int use_handle, const char* company,
                        int arrival, const char* po_line_key) {
    if (!ec_trade_in_use() || (kind != EC_SO_LINE && kind != EC_INVOICE_LINE && kind != EC_PI_LINE)) return 0;
    opdete_row row{};
    const bool exists = ec_line_prepare(row, line_key, account, item_code, item_kind, kind, line_weight, handle,
                                        use_handle, company, po_line_key) != 0;
    // Mode 1 saves the prepared line without showing it. In the other modes the line goes to the
    // screen, which gets exists so that it knows whether a row is stored; the VAT code, decimals
    // and exchange rate serve the screen alone.
    if (mode == 1) return ec_line_save(&row, exists ? "R" : "W", kind, handle, use_handle) ? -1 : 0;
    return ec_line_screen(row, exists, kind, mode, vat_code, value_decimals, base_decimals, exchange_rate, handle,
                          use_handle, arrival, item_code, item_kind);
}

void ec_print_line_fields(const char* line_type, const char* warehouse, const char* product, char* state,
                          char* commodity) {
    // Both texts are emptied before the in-use test, so a print without EC trade shows blanks. The
    // state needs 4 bytes and the commodity code 21.
    state[0] = commodity[0] = '\0';
    if (!ec_trade_in_use()) return;
    const char type = line_type ? line_type[0] : ' ';
    stocke_row item{};
    if (type == 'P' || type == 'B' || type == 'b') {
        stkwhe_row wh{};
        ec_warehouse_read(warehouse, &wh);
        std::string own(rtrim(field_text(wh.our_ssd_state)));
        // A stock line falls back on the company's own state when the warehouse has none. A
        // service line does not: its state stays blank if the item's is blank.
        if (own.empty()) own = ec_settings_current().our_state;
        std::snprintf(state, 4, "%s", own.c_str());
        char key[24];
        ec_stock_key(key, warehouse, product);
        ec_item_read(key, &item, nullptr, nullptr, EC_STOCK);
    } else {
        ec_item_read(product, &item, nullptr, nullptr, EC_SO_SERVICE);
        std::snprintf(state, 4, "%s", std::string(rtrim(field_text(item.our_ssd_state))).c_str());
    }
    std::snprintf(commodity, 21, "%s", std::string(rtrim(field_text(item.commodity_code))).c_str());
}

bool ec_print_head_fields(const char* order, std::string* our_state, std::string* our_regno,
                          std::string* client_state, std::string* client_regno) {
    opheade_row row{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%.10s", order ? order : "");
    const bool found = ec_head_read(key, &row, EC_SO_HEADER, -1, 0) != 0;
    const std::string own(rtrim(field_text(row.our_vat_state)));
    if (our_state) *our_state = own;
    // The own registration number is looked up by the header's state only for an order that has an
    // EC row; otherwise the texts asked for come back empty. Each output may be null when it is
    // not wanted.
    if (our_regno) *our_regno = found ? ec_our_vat_regno(own.c_str()) : "";
    if (client_state) *client_state = std::string(rtrim(field_text(row.client_vat_state)));
    if (client_regno) *client_regno = std::string(rtrim(field_text(row.client_reg_no)));
    return found;
}
