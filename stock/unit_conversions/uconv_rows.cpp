// The rows of the unit conversions: a conversion with its reverse, locked,
// made, saved and erased together; the deletions by stock key and by unit;
// the print of a unit's conversions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "stock/unit_conversions/uconv_session.h"
#include "tables/units.h"

namespace {

// Keeps a conversion and its reverse in step in the table. For the maintenance, uconv_lock_pair
// locks both rows through two handles and makes a missing conversion; uconv_save or
// uconv_erase_pair then works on the pair, and uconv_unlock_pair ends the hold. The deletions by
// stock key and by unit open handles of their own, while the print borrows its caller's. Scans
// position with a partial key, then read on until the leading key part changes.
constexpr int ROW = UCONV_ROW;
// The key part before it takes 22 + 6 + 6 + 2 bytes; the operator (2) and three doubles (24) fill
// the rest up to 62.
constexpr int VALUES_AT = 36;  // operator, factor and breaks

// Key 1 of a conversion: stock key, from-unit, to-unit, alternative group.
void conv_key(char* out, const char* stock_key, const char* from, const char* to, char group) {
    // out must hold 37 bytes. The text ends after 34 characters, and the group then replaces its
    // NUL at index 34; the clearing beforehand is what leaves zeros at 35 and 36.
    std::memset(out, 0, UCONV_KEY + 1);
    std::snprintf(out, UCONV_KEY + 1, "%-22.22s%-6.6s%-6.6s", stock_key, from, to);
    out[34] = group;
}

// The key of a row as read (its first 35 bytes).
void row_key(char* out, const stunitp_row& row) {
    // Copies raw bytes, so it depends on the row starting with the fields of key 1 in key order.
    std::memset(out, 0, UCONV_KEY + 1);
    std::memcpy(out, &row, 35);
}

// For messages: a NUL group ends the text after the to-unit, and the bound covers a key whose
// group is filled.
std::string trimmed_key(const char* key) { return std::string(rtrim(std::string_view(key, strnlen(key, UCONV_KEY)))); }

std::string text_of(const char* field, size_t width) { return std::string(field_text(field, width)); }

// Reads the row of key with lock on handle, a second between tries while
// another user holds it (see read_locked_waiting).
int read_waiting(int handle, char* key, stunitp_row& row) {
    return read_locked_waiting(handle, key, &row, ROW, trimmed_key(key).c_str(), false);
}

}  // namespace

void uconv_stock_key(const uconv_session& s, char* out) {
    // Pads both parts, so the result is 22 characters whatever was typed: warehouse "01" and
    // product "AB" give "01AB" and 18 blanks.
    std::snprintf(out, UCONV_STOCK_KEY + 1, "%-2.2s%-20.20s", s.warehouse, s.product);
}

// Starts from a copy, so stock key, group and factor carry over. BOX to EACH with factor 12, '*'
// and breaks 5 and 60 becomes EACH to BOX with factor 12, '/' and breaks 60 and 5.
stunitp_row uconv_reverse_of(const stunitp_row& row) {
    stunitp_row r = row;
    std::memcpy(r.from_unit, row.to_unit, UCONV_UNIT);
    std::memcpy(r.to_unit, row.from_unit, UCONV_UNIT);
    unit_op_invert(r.conv_operator);
    r.from_to_to_break = row.to_to_from_break;
    r.to_to_from_break = row.from_to_to_break;
    return r;
}

int uconv_product_exists(const uconv_tables& tables, const char* key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-22.22s", key ? key : "");
    // The check leaves errcode as the caller had it, also when the record is not found.
    const int saved = errcode;
    const int rc = ARead(tables.stock, DBI_EQUAL, k, 1, 0, nullptr, 0);
    errcode = saved;
    return rc >= 0 ? -1 : 0;
}

bool uconv_create(uconv_session& s) {
    char* raw = reinterpret_cast<char*>(&s.conv);
    // Clears operator, factor and breaks only; the key must already stand in s.conv.
    std::memset(raw + VALUES_AT, 0, ROW - VALUES_AT);
    char key[UCONV_KEY + 1];
    row_key(key, s.conv);
    // The read after the write takes the lock that editing relies on.
    if (AWrite(s.tables.conv, &s.conv, ROW, 1) < 0 || ARead(s.tables.conv, DBI_EQUAL, key, 1, 1, &s.conv, ROW) < 0) {
        fpopmsg("write_failed", trimmed_key(key), errcode);
        return false;
    }
    // Tells edit_conversion that the row exists only because of this entry, so that leaving with
    // F1 erases it again.
    s.is_new = true;
    return true;
}

bool uconv_lock_pair(uconv_session& s) {
    stunitd_row unit{};
    char unit_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(unit_key, sizeof unit_key, "%-6.6s", s.to_unit);
    char from_key[UCONV_UNIT + 1];
    std::snprintf(from_key, sizeof from_key, "%-6.6s", s.from_unit);
    // Both units are padded to six characters before they are compared, so trailing blanks cannot
    // make the from-unit pass as a different to-unit.
    if (rtrim(s.to_unit).empty() || std::strcmp(unit_key, from_key) == 0 ||
        ARead(s.tables.units, DBI_EQUAL, unit_key, 1, 0, &unit, sizeof unit) < 0) {
        fpopmsg("invalid_unit", s.to_unit);
        return false;
    }
    char stock_key[UCONV_STOCK_KEY + 1];
    uconv_stock_key(s, stock_key);
    char reverse_key[UCONV_KEY + 1], key[UCONV_KEY + 1];
    conv_key(reverse_key, stock_key, s.to_unit, s.from_unit, '\0');
    conv_key(key, stock_key, s.from_unit, s.to_unit, '\0');
    s.is_new = false;
    s.reverse = stunitp_row{};
    // The reverse is locked first, through its own handle. Each later failure must therefore
    // unlock it before returning, or it would stay held while the clerk enters another to-unit.
    const int rrc = ARead(s.tables.reverse, DBI_EQUAL, reverse_key, 1, 1, &s.reverse, ROW);
    if (rrc == LOCKED) {
        fpopmsg("record_locked", trimmed_key(reverse_key));
        return false;
    }
    // A missing reverse does not stop the entry; uconv_save uses this flag to choose between
    // rewriting and writing.
    s.reverse_exists = rrc >= 0;
    const int rc = ARead(s.tables.conv, DBI_EQUAL, key, 1, 1, &s.conv, ROW);
    if (rc == LOCKED) {
        dbi_unlock(s.tables.reverse, 0);
        fpopmsg("record_locked", trimmed_key(key));
        return false;
    }
    if (rc == MISSING) {
        // The failed read gives no usable row, so the new one is built from blank with just the
        // key filled in.
        s.conv = stunitp_row{};
        std::memcpy(&s.conv, key, 35);
        if (!uconv_create(s)) {
            dbi_unlock(s.tables.reverse, 0);
            return false;
        }
    } else if (rc < 0) {
        dbi_unlock(s.tables.reverse, 0);
        fpopmsg("record_locked", trimmed_key(key));
        return false;
    }
    return true;
}

int uconv_save(uconv_session& s) {
    char key[UCONV_KEY + 1];
    row_key(key, s.conv);
    // Comes before the reverse: when it fails, the reverse has not been touched and the clerk can
    // go on editing.
    if (ARewrite(s.tables.conv, &s.conv, ROW, 1) < 0) {
        fpopmsg("write_failed", trimmed_key(key), errcode);
        return -1;
    }
    const stunitp_row reverse = uconv_reverse_of(s.conv);
    char reverse_key[UCONV_KEY + 1];
    row_key(reverse_key, reverse);
    // A reverse that existed at the check is held locked since then; one
    // that did not is written new, so that a reverse another user made
    // meanwhile is reported rather than overwritten.
    int rc;
    if (s.reverse_exists) {
        // Makes the reverse the current row of its handle for the rewrite; its data is not needed,
        // as all values come from the conversion.
        rc = ARead(s.tables.reverse, DBI_EQUAL, reverse_key, 1, 1, nullptr, 0);
        if (rc >= 0) rc = ARewrite(s.tables.reverse, &reverse, ROW, 1);
    } else {
        rc = AWrite(s.tables.reverse, &reverse, ROW, 0);
    }
    if (rc < 0) {
        fpopmsg("write_failed", trimmed_key(reverse_key), rc);
        // edit_conversion repeats the edit only for negative results, so this one ends it with the
        // conversion saved.
        return 1;
    }
    s.reverse = reverse;
    // From here a further save in the same session would rewrite the reverse instead of writing
    // it.
    s.reverse_exists = true;
    return 0;
}

void uconv_erase_pair(uconv_session& s) {
    char key[UCONV_KEY + 1];
    row_key(key, s.conv);
    // The read finds the row that AErase then removes; a row that cannot be read is passed over
    // without a message.
    if (ARead(s.tables.conv, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0 && AErase(s.tables.conv) < 0)
        fpopmsg("erase_failed", trimmed_key(key), errcode);
    // The reverse is looked up by key whatever reverse_exists says, and also when erasing the
    // conversion failed.
    const stunitp_row reverse = uconv_reverse_of(s.conv);
    char reverse_key[UCONV_KEY + 1];
    row_key(reverse_key, reverse);
    if (ARead(s.tables.reverse, DBI_EQUAL, reverse_key, 1, 1, nullptr, 0) >= 0 && AErase(s.tables.reverse) < 0)
        fpopmsg("erase_failed", trimmed_key(reverse_key), errcode);
}

void uconv_unlock_pair(uconv_session& s) {
    dbi_unlock(s.tables.conv, 0);
    dbi_unlock(s.tables.reverse, 0);
}

int uconv_delete_product(const char* stock_key) {
    int failure = 0;
    {
        dbi_handle handle;
        if (uconv_open("stunitp.m", true, handle.out()) < 0) return errcode;
        char want[UCONV_STOCK_KEY + 1] = {};
        std::snprintf(want, sizeof want, "%-22.22s", stock_key ? stock_key : "");
        char key[RECORD_KEY_MAX + 1] = {};
        // The zeros behind the 22 characters place the start ahead of the product's first row.
        // Both directions of a conversion begin with the same stock key, so one scan meets them
        // all.
        std::memcpy(key, want, UCONV_STOCK_KEY);
        stunitp_row row{};
        // Only positions the scan, so its result is ignored.
        ARead(handle.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (ARead(handle.get(), DBI_NEXT, key, 1, 0, &row, ROW) >= 0 &&
               std::memcmp(&row, want, UCONV_STOCK_KEY) == 0) {
            row_key(key, row);
            // The scan reads without lock; this reads the row again by its full key and holds it
            // for the erase.
            const int rc = read_waiting(handle.get(), key, row);
            // A row erased by someone else meanwhile is gone already.
            if (rc != MISSING && (rc < 0 || AErase(handle.get()) < 0) && failure == 0)
                failure = errcode;  // this row stays; the others go
            dbi_unlock(handle.get(), 0);
            // Go on from the key of the row just handled.
            ARead(handle.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        }
    }
    // Set after the inner block, when the handle is already gone, so its clean-up cannot change
    // the result. If the second and fourth of five rows fail, the status of the second is returned
    // and three are erased.
    return errcode = failure < 0 ? failure : 0;
}

int uconv_delete_unit(const char* unit) {
    app_context_scope app("st", "unit_conversions", 10);
    // One handle for the rows from the unit, one for their reverses.
    dbi_handle from, back;
    if (uconv_open("stunitp.m", true, from.out()) < 0) return -1;
    if (uconv_open("stunitp.m", true, back.out()) < 0) return -1;
    char unit6[UCONV_UNIT + 1];
    std::snprintf(unit6, sizeof unit6, "%-6.6s", unit ? unit : "");
    // The keys (key 1) of the rows from the unit and of their reverses.
    std::vector<std::string> rows, reverses;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, unit6, UCONV_UNIT);
    stunitp_row row{};
    // Key 2 begins with the from-unit, so the unit's rows lie together and the first row of
    // another unit ends the scan.
    ARead(from.get(), DBI_EQUAL, key, 2, 0, nullptr, 0);
    while (ARead(from.get(), DBI_NEXT, key, 2, 0, &row, ROW) >= 0 &&
           std::memcmp(row.from_unit, unit6, UCONV_UNIT) == 0) {
        char k[UCONV_KEY + 1];
        row_key(k, row);
        // The length is given because the key holds NUL bytes, which would otherwise cut the
        // string short.
        rows.emplace_back(k, UCONV_KEY);
    }
    int result = 0;
    // Without rows no question is asked and the result stays 0.
    if (!rows.empty()) {
        keys_allow_only({1, 5});
        keys_apply();
        const int answer = poplist({fmsg("conf_kill_prod_convs", rtrim(unit6))});
        allowkey({});
        if (answer == 1) result = -1;
    }
    // Every row and its reverse are held before anything is erased.
    for (size_t i = 0; result == 0 && i < rows.size(); ++i) {
        char k[UCONV_KEY + 1];
        std::memcpy(k, rows[i].data(), UCONV_KEY);
        k[UCONV_KEY] = '\0';
        // A row that has vanished since the scan stops the deletion just as a locked one does.
        if (ARead(from.get(), DBI_EQUAL, k, 1, 1, &row, ROW) < 0) {
            fpopmsg("unit_conv_locked", rtrim(unit6));
            result = -1;
            break;
        }
        char r[UCONV_KEY + 1];
        // The units change places and the group is kept: a row from BOX to EACH looks for EACH to
        // BOX in the same group.
        conv_key(r, text_of(row.stock_key, UCONV_STOCK_KEY).c_str(), text_of(row.to_unit, UCONV_UNIT).c_str(),
                 text_of(row.from_unit, UCONV_UNIT).c_str(), row.alt_group[0]);
        stunitp_row reverse{};
        if (ARead(back.get(), DBI_EQUAL, r, 1, 1, &reverse, ROW) < 0) {
            fpopmsg("unit_conv_locked", rtrim(text_of(row.to_unit, UCONV_UNIT)));
            result = -1;
            break;
        }
        // Added only when both rows are held, so reverses[i] belongs to rows[i].
        reverses.emplace_back(r, UCONV_KEY);
    }
    if (result == 0 && !rows.empty()) {
        // Lives only in this block, so it has ended before the locks are let go below.
        dbi_transaction txn;
        for (size_t i = 0; result == 0 && i < rows.size(); ++i) {
            for (const auto& [handle, k] : {std::pair{from.get(), rows[i]}, std::pair{back.get(), reverses[i]}}) {
                char kk[UCONV_KEY + 1] = {};
                std::memcpy(kk, k.data(), UCONV_KEY);
                // Each row is read again by key, since the handle last stood on the final row of
                // the locking pass.
                if (ARead(handle, DBI_EQUAL, kk, 1, 1, nullptr, 0) < 0 || AErase(handle) < 0) {
                    fpopmsg("erase_failed", trimmed_key(kk), errcode);
                    result = -1;
                    // Leaves only the inner loop; the negative result stops the outer one and
                    // keeps the commit from being reached.
                    break;
                }
            }
        }
        if (result == 0 && txn.commit() < 0) {
            fpopmsg("erase_failed", rtrim(unit6), errcode);
            result = -1;
        }
    }
    // Reached also after a refusal or a failed lock, so rows locked before the stop are let go.
    dbi_unlock(from.get(), 0);
    dbi_unlock(back.get(), 0);
    return result;
}

int uconv_print_unit(int handle, const char* unit) {
    char unit6[UCONV_UNIT + 1];
    std::snprintf(unit6, sizeof unit6, "%-6.6s", unit ? unit : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, unit6, UCONV_UNIT);
    const int saved = errcode;
    stunitp_row row{};
    int printed = 0;
    // Moves the position of the caller's handle, which must be open on stunitp.m.
    ARead(handle, DBI_EQUAL, key, 2, 0, nullptr, 0);
    while (ARead(handle, DBI_NEXT, key, 2, 0, &row, ROW) >= 0 && std::memcmp(row.from_unit, unit6, UCONV_UNIT) == 0) {
        char to[UCONV_UNIT + 1];
        std::snprintf(to, sizeof to, "%-6.6s", text_of(row.to_unit, UCONV_UNIT).c_str());
        // The packed doubles are copied out before they are handed on.
        const double factor = row.factor, from_to_to = row.from_to_to_break, to_to_from = row.to_to_from_break;
        printfld("conv_details", "to_unit", to, "alt_grp", text_of(row.alt_group, 2), "factor", factor,
                 "from_to_to_break", from_to_to, "to_to_from_break", to_to_from, "operator",
                 text_of(row.conv_operator, 2), "stock_code", text_of(row.stock_key, UCONV_STOCK_KEY));
        printed = -1;
    }
    // The scan may end on a failed read at the end of the table; the caller does not see that
    // status.
    errcode = saved;
    return printed;
}
