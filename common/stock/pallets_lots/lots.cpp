// Lots: the mask check, the product group of a lot, the lot choice at
// receipt, the browses, the copy to another stock item, the columns of a
// lot record by name, and the purge of unused lot records.
#include "common/stock/pallets_lots/lots.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/screens/maintenance/mask_numbers.h"
#include "common/stock/pallets_lots/lots_internal.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/tables/dbfuncs.h"
#include "tables/stock.h"

namespace {

constexpr int STOCK_FILE_NUMBER = 8;
constexpr int LOT_KEY_LENGTH = 32;  // warehouse (2), product (20), lot (10)

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The browse's date column: where it lies in the row.
int& date_position() {
    // -1 means that the browse has no date column; date_column then formats day 0.
    static int p = -1;
    return p;
}

int date_column(char* out, size_t size, const char* row) {
    int32_t day = 0;
    // Copied byte by byte, because the column may lie at an unaligned address in the row.
    if (date_position() >= 0) std::memcpy(&day, row + date_position(), sizeof day);
    std::snprintf(out, size, "%s", datconv(day).c_str());
    return 0;
}

// The work table of the purge: made and opened by lot_work_table, kept open
// across the purge's calls and closed before it is made again or dropped.
struct purge_state {
    // An empty path means there is no table, and a negative handle that it is not open.
    char path[320] = {};
    int handle = -1;
};
purge_state& purge() {
    static purge_state p;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- context

lot_context& lot_ctx() {
    // One context for the whole program, because the browse and maintenance callbacks get little
    // more than a row. A function that changes it keeps a copy and puts that back before it
    // returns.
    static lot_context c;
    return c;
}

void lot_ctx_set_stock(const stock_row* stock) {
    lot_context& c = lot_ctx();
    c.has_stock = stock != nullptr;
    if (stock) {
        c.stock = *stock;
        lot_group_code(stock, c.group);
    } else {
        // The old stock record stays in the context, so c.stock may be read only while has_stock
        // is set.
        c.group[0] = '\0';
    }
}

lot_description::lot_description() : d_(db_describe("st_lot_detail", 0)) {
    // Ends the program without a description, so code holding a lot_description can use get()
    // unchecked.
    if (!d_) aborterr(fmsg("bad_dbtable_name", "st_lot_detail"));
}
// Frees the description, so pointers taken from get() must not be used beyond the object's life.
lot_description::~lot_description() { db_undescribe(d_); }

std::string lot_col(const db_description* d, const char* column, const char* row) {
    // Longer values are cut to 255 characters. A column that is missing or cannot be read gives
    // the same empty text as a blank one.
    char value[256] = {};
    if (!lot_column_read(d, column, value, sizeof value, row)) return "";
    return std::string(rtrim(value));
}

int lot_row_select(const char* row) {
    lot_context& c = lot_ctx();
    // With no stock item to compare against, every row is accepted.
    if (!c.has_stock || !c.description) return 1;
    const std::string group = lot_col(c.description, "product_group", row);
    // An empty group or warehouse on the row matches any stock item, but the product must be
    // filled and equal. For item W1/P1 a row holding only product P1 passes, and one with P1 in
    // warehouse W2 does not.
    if (!group.empty() && group != c.group) return 0;
    const std::string warehouse = lot_col(c.description, "warehouse", row);
    if (!warehouse.empty() && warehouse != std::string(rtrim(field_text(c.stock.warehouse, 2)))) return 0;
    const std::string product = lot_col(c.description, "product", row);
    return !product.empty() && product == std::string(rtrim(field_text(c.stock.product))) ? 1 : 0;
}

std::string lot_key_of(const db_description* d, const char* row) {
    char key[LOT_KEY_LENGTH + 1];
    // The parts have fixed widths, so "W1", "P1" and "L5" give W1, P1 with 18 blanks and L5 with 8
    // blanks, 32 characters in all. Searches in the lot file and the work table depend on exactly
    // this layout.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%-10.10s", lot_col(d, "warehouse", row).c_str(),
                  lot_col(d, "product", row).c_str(), lot_col(d, "lot_number", row).c_str());
    return key;
}

// ---------------------------------------------------------------- services

int lot_number_check(const char* mask, const char* chars, const char* code) {
    const std::string m(rtrim(mask ? mask : ""));
    // No mask means no rule, so every code passes. Otherwise 0 stands for a match and 2 for a
    // mismatch.
    if (m.empty()) return 0;
    const std::string c(rtrim(code ? code : ""));
    // The first of the chars marks a letter position in the mask and the second a digit position;
    // a missing one becomes '\0'.
    const char letter = chars && chars[0] ? chars[0] : '\0';
    const char digit = chars && chars[0] && chars[1] ? chars[1] : '\0';
    // Trailing blanks are trimmed from both, then the lengths must agree.
    if (c.size() != m.size()) return 2;
    for (size_t i = 0; i < m.size(); ++i) {
        const char x = c[i];
        // With chars "A9" the mask "AA99" accepts "XY12" but refuses "X112", whose second
        // character is no letter. Blanks inside the code pass in letter and digit positions; other
        // mask characters must match exactly.
        if (m[i] == letter) {
            if (!is_letter(x) && x != ' ') return 2;
        } else if (m[i] == digit) {
            if (!is_digit(x) && x != ' ') return 2;
        } else if (m[i] != x) {
            return 2;
        }
    }
    return 0;
}

int lot_group_code(const stock_row* stock, char* group) {
    // Emptied at once, so the caller never sees an old group, whichever way the function returns.
    if (group) group[0] = '\0';
    const char letter = syskey_get("STLOTGROUP", "00")[0];
    const char* code = nullptr;
    // The setting picks which of the three analysis codes is the lot group. A null stock leaves
    // the code null yet still returns -1, which lets callers test the setting alone.
    if (letter == 'A') code = stock ? stock->pgroup_a : nullptr;
    else if (letter == 'B') code = stock ? stock->pgroup_b : nullptr;
    else if (letter == 'C') code = stock ? stock->pgroup_c : nullptr;
    else return 0;
    if (group && code) std::snprintf(group, LOT_GROUP_SIZE, "%s", std::string(rtrim(field_text(code, 11))).c_str());
    return -1;
}

int lot_choose(const char* stock_key, const char* default_lot, char* lot) {
    app_context_scope app("st", "st_lot_detail", 10);
    // 0 means no lot was chosen, and the caller's lot is then left untouched.
    if (openform("choose_lot") < 0) return 0;
    const std::string key(field_text(stock_key ? stock_key : "", 22));
    // The trimmed key can be shorter than the warehouse part, and substr throws when it starts
    // beyond the end, hence the size checks.
    putfield("choose_lot", "warehouse", std::string(rtrim(key.substr(0, std::min<size_t>(2, key.size())))),
             "product", std::string(rtrim(key.size() > 2 ? std::string_view(key).substr(2) : "")));
    char typed[LOT_NUMBER_SIZE] = {};
    std::snprintf(typed, sizeof typed, "%s", std::string(rtrim(default_lot ? default_lot : "")).c_str());
    int result = 0;
    for (;;) {
        usefield(1, "lot_number", 0, typed, "S10");
        fkeys(fmsg("list_169"));
        allowkey({1, 6, 9, 0});
        newput();
        const int k = newget(1, 0);
        // Takes back the extra keys allowed for this entry before the result is looked at.
        allowkey({0});
        if (k == 1) break;
        if (k == 6) {
            char number[40] = {};
            // If no number can be made, the entry is offered again with the text already typed.
            if (!mask_next_number("STLASTLOT", "STFORMLOT", "STCHARLOT", number, MASK_NO_TABLE)) continue;
            std::snprintf(typed, sizeof typed, "%s", std::string(rtrim(number)).c_str());
        } else if (k != 9 && k != 0) {
            continue;
        }
        if (rtrim(typed).empty()) {
            fpopmsg("lot_number_invalid");
            continue;
        }
        // Padded to the 10 characters the lot has in a key: "L5" is returned with 8 blanks.
        std::snprintf(lot, LOT_NUMBER_SIZE, "%-10.10s", typed);
        result = -1;
        break;
    }
    // Each way out of the loop passes here, so the form is always closed.
    closform("choose_lot");
    return result;
}

int lot_browse(const stock_row* stock, int mode, char* start) {
    app_context_scope app("st", "st_lot_detail", 10);
    lot_description description;
    const db_description* d = description.get();
    if (mode == 0) {
        const int chosen = pcselbrw({"browse_lots_by_prod", "browse_lots_by_lot"});
        if (chosen == 0) return 0;
        mode = chosen == 2 ? 1 : 2;
    }
    lot_context& c = lot_ctx();
    // Kept because the filter needs this browse's stock and description in the shared context.
    const lot_context kept = c;
    lot_ctx_set_stock(stock);
    c.description = d;
    std::vector<char> row(static_cast<size_t>(d->reclen), '\0');
    // Places in the table description, not names: by lot the third column moves to the front.
    // Reordering the columns of the table would change what is shown here.
    static const int by_product[] = {0, 1, 2, 3, 4, 5};
    static const int by_lot[] = {2, 0, 1, 3, 4, 5};
    const int* order = mode == 2 ? by_lot : by_product;
    int shown = 0;
    // The position is static and would otherwise still be that of an earlier browse.
    date_position() = -1;
    for (int i = 0; i < 6; ++i) {
        // A description with fewer than six columns simply shows fewer.
        if (order[i] >= static_cast<int>(d->columns.size())) continue;
        const db_column& col = d->columns[static_cast<size_t>(order[i])];
        const std::string title = msg_exists(col.name) ? fmsg(col.name) : col.name;
        ++shown;
        if (col.type == DB_DATE) {
            date_position() = col.position;
            BrFormat(shown, title, BR_TEXT, 8, 0, nullptr);
            brfmtfld(shown, date_column);
        } else if (db_type_is_text(col.type)) {
            // A terminated column stores its end byte within its width, and that byte is not
            // shown.
            const int width = col.terminated && col.width > 1 ? col.width - 1 : col.width;
            // The columns point into the row buffer that browse fills, so the vector must not be
            // resized from here on.
            BrFormat(shown, title, BR_TEXT, width, 0, row.data() + col.position);
        } else if (col.width == 8) {
            BrFormat(shown, title, BR_NUMBER, 14, col.decimals, row.data() + col.position, 8);
        } else {
            BrFormat(shown, title, BR_NUMBER, 11, 0, row.data() + col.position, col.width);
        }
    }
    if (stock) BrSelrec(lot_row_select);
    BrTitle(fmsg("lot_browse_title"));
    char key[RECORD_KEY_MAX + 1] = {};
    // By lot the search starts from the lot part, at position 22 of start, so a start given in
    // this mode must be at least 22 characters long.
    if (mode == 2) std::snprintf(key, sizeof key, "%-10.10s", start ? start + 22 : "");
    else std::snprintf(key, sizeof key, "%-32.32s", start ? start : "");
    // A key of blanks only is replaced by zeros, so it reads as no key at all.
    if (rtrim(key).empty()) std::memset(key, 0, sizeof key);
    const int handle = FileOpen(STLOT_FILE, 1);
    // A file that does not open is treated like key 1: nothing chosen.
    const int k = handle < 0 ? 1
                             : browse(shown, handle, key, mode == 2 ? 10 : LOT_KEY_LENGTH, mode == 2 ? 2 : 1,
                                      row.data(), d->reclen);
    // The description ends with this function, so the context must not go on pointing to it.
    c = kept;
    if (k != 9) return 0;
    // Writes 32 characters and the terminator, so the caller's buffer must have room for 33 bytes.
    if (start) std::snprintf(start, LOT_KEY_LENGTH + 1, "%s", lot_key_of(d, row.data()).c_str());
    return -1;
}

int lot_transfer(const char* from_key, const stock_row& to_stock, const char* lot) {
    lot_description description;
    const db_description* d = description.get();
    std::vector<char> row(static_cast<size_t>(d->reclen), '\0');
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-22.22s%-10.10s", from_key ? from_key : "", lot ? lot : "");
    if (!FileRead(STLOT_FILE, 2, 'D', 1, key, 0, row.data(), 0)) return 0;
    char group[LOT_GROUP_SIZE] = {};
    lot_group_code(&to_stock, group);
    // Stricter than lot_row_select: the groups must be equal, so a lot without a group is not
    // copied to an item that has one.
    if (lot_col(d, "product_group", row.data()) != group) {
        fpopmsg("lot_transfer_warning", std::string(rtrim(lot ? lot : "")), lot_col(d, "product_group", row.data()),
                std::string(group));
        return 0;
    }
    // Only the warehouse and product change; the lot number and the other columns go to the new
    // record as they were read, and the source record is not erased here.
    lot_column_write(d, "warehouse", std::string(field_text(to_stock.warehouse, 2)).c_str(), row.data());
    lot_column_write(d, "product", std::string(rtrim(field_text(to_stock.product))).c_str(), row.data());
    return FileWrite(STLOT_FILE, 2, row.data(), 0) ? -1 : 0;
}

int lot_column_read(const db_description* description, const char* column, char* value, size_t size,
                    const char* row) {
    const db_column* c = description ? db_findcol(description, column) : nullptr;
    if (!c || !value || size == 0) return 0;
    // Emptied before the value is read, so text left by an earlier use of the buffer cannot show
    // through.
    value[0] = '\0';
    if (db_type_is_text(c->type)) {
        std::snprintf(value, size, "%s", std::string(field_text(row + c->position, static_cast<size_t>(c->width))).c_str());
        return -1;
    }
    return dd_value_text(c, value, size, row + c->position, c->decimals) ? -1 : 0;
}

int lot_column_write(const db_description* description, const char* column, const char* value, char* row) {
    // Success is -1 and failure 0; on failure the row is left unchanged.
    const db_column* c = description ? db_findcol(description, column) : nullptr;
    if (!c) return 0;
    char* at = row + c->position;
    const std::string text(value ? value : "");
    const size_t width = static_cast<size_t>(c->width);
    if (db_type_is_text(c->type)) {
        // A terminated column gets an end byte, others are padded over their full width.
        if (c->terminated) field_set(at, width, text);
        else field_pad(at, width, text);
        return -1;
    }
    switch (c->type) {
    case DB_DOUBLE:
    case DB_MONEY:
    case DB_NUMBER:
    case DB_NUMBER2: {
        double v = 0;
        // Empty text stores zero, while text that is no number is refused.
        if (!text.empty() && numchk(text, -1, &v) < 0) return 0;
        std::memcpy(at, &v, sizeof v);
        return -1;
    }
    case DB_LONG:
    case DB_INT: {
        // No check here: text that does not begin with a number stores 0.
        const int32_t v = static_cast<int32_t>(std::atol(text.c_str()));
        std::memcpy(at, &v, sizeof v);
        return -1;
    }
    case DB_DATE: {
        const long day = datchk(text);
        // A negative day marks a date that cannot be read.
        if (day < 0) return 0;
        const int32_t v = static_cast<int32_t>(day);
        std::memcpy(at, &v, sizeof v);
        return -1;
    }
    case DB_TIME: {
        int h = 0, m = 0, s = 0;
        // Hours and minutes are required and seconds may be missing: "8:30" gives 8 * 3600 + 30 *
        // 60 = 30600. Empty text stores 0.
        if (!text.empty() && std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) < 2) return 0;
        const int32_t v = h * 3600 + m * 60 + s;
        std::memcpy(at, &v, sizeof v);
        return -1;
    }
    default: return 0;
    }
}

// ---------------------------------------------------------------- purge

int lot_work_table(int create) {
    purge_state& p = purge();
    if (create) {
        lot_description description;
        const db_description* d = description.get();
        // The purge's work table stays open across calls until made
        // afresh or dropped.
        if (p.handle >= 0) dbi_close(p.handle, 0);
        if (p.path[0]) dbi_drop(p.path, 0, 0);
        char name[32];
        std::snprintf(name, sizeof name, "lot%05ld.t", uniqueno());
        buildpath(p.path, "WORKDD", name);
        // The key starts at byte 0 of the lot record and takes its length from the first key
        // described, or 32 when there is none.
        const int key_length = d->keys.empty() ? LOT_KEY_LENGTH : d->keys.front().length;
        if (!p.path[0] || dbi_create(p.path, 0, d->reclen, -1, 1, {{0, key_length}}) != 0) return errcode = DBI_ERROR;
    }
    // Opened only when there is a path and no open handle, so repeated calls within a purge share
    // one handle.
    if (p.handle < 0 && p.path[0]) copen(p.path, 1, &p.handle);
    return p.handle >= 0 ? p.handle : errcode;
}

int lot_rows_extract(int queue_handle) {
    lot_description description;
    const db_description* d = description.get();
    // Starts from a fresh table, so nothing of an earlier purge counts as used.
    const int work = lot_work_table(1);
    if (work < 0) return work;
    std::vector<char> queue_row(388, '\0');
    std::vector<char> row(static_cast<size_t>(d->reclen), '\0');
    char qkey[RECORD_KEY_MAX + 1] = {};
    for (int mode = DBI_FIRST; dbi_read(queue_handle, mode, qkey, 1, 0, queue_row.data(), 388) >= 0; mode = DBI_NEXT) {
        const std::string lot(rtrim(field_text(queue_row.data() + 106, 11)));
        if (lot.empty()) continue;
        char key[RECORD_KEY_MAX + 1] = {};
        // The first 22 bytes of a batch row are the warehouse and product, so with the lot added
        // they form the lot key.
        std::snprintf(key, sizeof key, "%-22.22s%-10.10s", std::string(queue_row.data(), 22).c_str(), lot.c_str());
        // A batch can name a lot that has no lot record; there is nothing to keep for it.
        if (!FileRead(STLOT_FILE, 1, 'D', 1, key, 0, row.data(), 0)) continue;
        // Several batches of one lot lead to the same key. The first writes the row and the later
        // ones get DUPLICATE, which is expected and passed over.
        if (dbi_write(work, row.data(), d->reclen, 0) < 0 && errcode != DUPLICATE) return errcode;
    }
    return errcode = 0;
}

int lot_rows_restore() {
    lot_description description;
    const db_description* d = description.get();
    // Uses the table the extract made. Every lot not found in it is erased, so this may run only
    // after lot_rows_extract has returned 0; with an empty table all lots would go.
    const int work = lot_work_table(0);
    if (work < 0) return work;
    const int lots = FileOpen(STLOT_FILE, 2);
    if (lots < 0) return lots;
    std::vector<char> row(static_cast<size_t>(d->reclen), '\0');
    // Covers all erasures, so either every unused lot goes or none does.
    dbi_transaction tx;
    char key[RECORD_KEY_MAX + 1] = {};
    int status = 0;
    for (int mode = DBI_FIRST; dbi_read(lots, mode, key, 1, 0, row.data(), d->reclen) >= 0; mode = DBI_NEXT) {
        char used[RECORD_KEY_MAX + 1] = {};
        std::snprintf(used, sizeof used, "%s", lot_key_of(d, row.data()).c_str());
        // Only the presence of the key matters, so no row is fetched; a lot found here is still
        // used by a batch.
        if (dbi_read(work, DBI_EQUAL, used, 1, 0, nullptr, 0) >= 0) continue;
        char own[RECORD_KEY_MAX + 1] = {};
        std::snprintf(own, sizeof own, "%s", used);
        // AErase is given no key, so the record has to be read by ARead directly before it. The
        // separate key buffer leaves the one that drives the scan untouched.
        if (ARead(lots, DBI_EQUAL, own, 1, 1, row.data(), d->reclen) < 0 || AErase(lots) < 0) {
            status = errcode;
            break;
        }
    }
    if (status < 0) {
        tx.abort();
        return errcode = status;
    }
    // The work table is dropped only after the commit, so it is still there if the commit fails.
    if (tx.commit() < 0) return errcode = DBI_ERROR;
    // The work table is the purge's, kept in its state since the extract.
    purge_state& p = purge();
    if (p.handle >= 0) dbi_close(p.handle, 0);
    dbi_drop(p.path, 0, 0);
    // The empty path tells the next lot_work_table that there is no old table to drop.
    p.path[0] = '\0';
    return errcode = 0;
}
