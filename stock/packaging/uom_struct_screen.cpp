// The structure screen: the packaging structure of each unit of measure
// of a product, kept in a list while the clerk works and written back as
// a whole when he leaves.
#include "stock/packaging/uom_struct_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "stock/code_lookups/code_lookups.h"
#include "stock/packaging/packaging.h"

namespace {

constexpr const char* FORM = "uom_struct";
constexpr const char* VERSION = "Z9/6.211.1.14";

// Cuts trailing padding, so a blank-filled field from the table and a typed text compare equal.
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The table of the product's rows, open for the screen and closed with the
// scope.
struct uom_table {
    dbi_handle handle;
    // The result of the open is not returned from here; wp_uom_struct_maint tests handle.ok()
    // straight after. PathEndSlash lets stock_dir come with or without its slash.
    uom_table(const std::string& stock_dir, int mode) {
        char path[256];
        std::snprintf(path, sizeof path, "%s", stock_dir.c_str());
        PathEndSlash(path);
        const std::string table = std::string(path) + "wppkuom.m";
        AOpen(table.c_str(), nullptr, mode, handle.out(), mode, 0);
    }
};

// The list, freed with the scope.
struct uom_list {
    // A reference into the screen state, which must therefore outlive this object. Copying is
    // deleted because two owners would destroy the same list twice.
    ll_list& list;
    explicit uom_list(ll_list& l) : list(l) {
        list = ll_list{};
        list.data_size = sizeof(wppkuom_row);
        list.dup_mode = 'U';
        list.key_count = 1;
        list.key_offset[0] = 0;
        list.key_length[0] = WP_ROW_KEY;
        ll_create(&list);
    }
    ~uom_list() { ll_destroy(&list); }
    uom_list(const uom_list&) = delete;
    uom_list& operator=(const uom_list&) = delete;
};

// A row of the product with the unit and structure as NUL-ended texts, so
// that the list's keys compare alike whatever padding the table holds.
wppkuom_row make_row(const std::string& stock_key, const std::string& unit, const std::string& structure) {
    // Zeroed first because the list compares raw key bytes: what follows a short unit such as EA
    // must be the same in rows from the table and rows just typed.
    wppkuom_row row;
    std::memset(&row, 0, sizeof row);
    std::snprintf(row.stock_key, sizeof row.stock_key + 1, "%-22.22s", stock_key.c_str());
    field_set(row.unit, unit);
    field_set(row.structure, structure);
    return row;
}

void load(wp_uom_screen& s, int handle) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", s.stock_key.c_str());
    wppkuom_row row;
    // The key holds the stock key without a unit, so an exact match may fail; the read with
    // DBI_NEXT then goes on to the product's first row. The 22-byte comparison ends the loop at
    // the next product.
    int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    while (status >= 0 && std::memcmp(row.stock_key, s.stock_key.data(), 22) == 0) {
        const wppkuom_row kept = make_row(s.stock_key, text_of(row.unit, 6), text_of(row.structure, 10));
        // A row that the list refuses is not counted, so count stays equal to the rows that can be
        // read by number.
        if (ll_write_quiet(&s.list, &kept)) ++s.count;
        status = ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row);
    }
}

// The row number of the unit in the list, 0 when it is not there.
int row_of(wp_uom_screen& s, const std::string& unit) {
    wppkuom_row row;
    // Rows are numbered from 1, which leaves 0 free to mean "not listed".
    for (int n = 1; n <= s.count; ++n)
        if (ll_read0_nth(&s.list, n, &row) && text_of(row.unit, 6) == unit) return n;
    return 0;
}

// The description of a structure of the open wpshead.m, "" when missing.
std::string structure_description(int handle, const std::string& code) {
    // Without an open structure table the page is still shown, with the descriptions left blank.
    if (handle < 0 || code.empty()) return "";
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", code.c_str());
    wpshead_row row;
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return "";
    return text_of(row.description, sizeof row.description);
}

// Writes the list back in place of the product's rows, in one transaction.
// 0, or the failing status after the pop-up.
int replace_rows(wp_uom_screen& s, int handle) {
    dbi_transaction tx;
    int status = tx.status();
    // The old rows go first, so that a kept unit does not meet its own old row when written. The
    // erasure returns 0 on failure and leaves the reason in errcode; -1 replaces a value that is
    // not negative, because the steps below recognise a failure by its sign.
    if (status >= 0 && !wp_uom_struct_erase_all(s.stock_key.c_str(), s.stock_dir.c_str())) status = errcode < 0 ? errcode : -1;
    wppkuom_row row;
    for (int n = 1; status >= 0 && n <= s.count; ++n) {
        if (!ll_read0_nth(&s.list, n, &row)) continue;
        status = AWrite(handle, &row, sizeof row, 0);
    }
    // A failed commit takes the same way out as a failed write. The abort precedes the pop-up, so
    // the transaction is not open while the clerk reads the message.
    if (status >= 0) status = tx.commit();
    if (status >= 0) return 0;
    tx.abort();
    fpopmsg("uom_struct_failed", s.stock_key, status);
    return status;
}

}  // namespace

// Rows and pages count from 1. With 12 rows to a page and 15 in the list, row 15 gives (15 - 1) /
// 12 * 12 + 1 = 13. The limit of count + 1 keeps the free row for a new unit reachable, even when
// it opens a page of its own.
int wp_page_start(const wp_uom_screen& s, int row) {
    const int page = std::max(1, s.page_rows);
    row = std::clamp(row, 1, s.count + 1);
    return (row - 1) / page * page + 1;
}

void wp_uom_struct_show(wp_uom_screen& s, int row) {
    const int start = wp_page_start(s, row);
    char directory[256];
    // Opened once for the page and closed with the scope; every row's description is read through
    // this handle.
    dbi_handle structures;
    if (wp_pack_directory(s.stock_key.c_str(), directory, sizeof directory)) {
        const std::string path = std::string(directory) + "wpshead.m";
        AOpen(path.c_str(), nullptr, 0, structures.out(), 0, 0);
    }
    for (int i = 0; i < s.page_rows; ++i) {
        const int n = start + i;
        wppkuom_row r;
        std::string unit, structure, unit_desc, structure_desc;
        if (n <= s.count && ll_read0_nth(&s.list, n, &r)) {
            unit = text_of(r.unit, 6);
            structure = text_of(r.structure, 10);
            unit_desc = text_of(unit_description(1, unit.c_str()), 11);
            structure_desc = structure_description(structures.get(), structure);
            std::snprintf(s.shown_keys[i], sizeof s.shown_keys[i], "%-30.28s", reinterpret_cast<const char*>(&r));
        } else {
            s.shown_keys[i][0] = '\0';
        }
        // The main loop hands these texts to the menu as field buffers and takes the unit for the
        // delete question from them, so they must match the page on the screen.
        field_set(s.shown_units[i], unit);
        putarray(FORM, "unit_of_measure", i + 1, unit);
        putarray(FORM, "unit_desc", i + 1, unit_desc);
        putarray(FORM, "default_structure", i + 1, structure);
        putarray(FORM, "structure_desc", i + 1, structure_desc);
    }
}

void wp_uom_struct_edit(wp_uom_screen& s) {
    if (s.enquiry) return;
    // The row after the last stands for a new unit. It starts from a blank row and is added to the
    // list by the check, not here.
    const bool existing = s.current <= s.count;
    wppkuom_row row = make_row(s.stock_key, "", "");
    if (existing) ll_read0_nth(&s.list, s.current, &row);
    // The fields are bound to these copies, so leaving with F1 drops the typed text and the list
    // keeps its row.
    char unit[7], structure[11];
    field_set(unit, text_of(row.unit, 6));
    field_set(structure, text_of(row.structure, 10));
    // The row's place on the screen: with 12 to a page, row 14 lies on the page from 13 and gives
    // 14 - 13 + 1 = 2.
    const int r = s.current - wp_page_start(s, s.current) + 1;
    int start = 1;
    for (;;) {
        allowkey({KEY_F1, 2, KEY_F9, 0});
        fkeys(fnkey_prompt({"1", "2", "9"}));
        usefield(1, "unit_of_measure", r, unit, "S6");
        usefield(2, "default_structure", r, structure, "S10");
        newget(start);
        // Remembers the field the clerk was in, so that after a browse or a refused key the next
        // pass resumes there.
        start = fieldnum == 2 ? 2 : 1;
        if (fnkey == KEY_F1) break;
        if (fnkey == 2) {
            char description[32] = "";
            if (fieldnum == 1) {
                if (pm_unit_browse(s.stock_dir.c_str(), unit, description) == -1)
                    putarray(FORM, "unit_desc", r, description);
            } else if (fieldnum == 2) {
                if (wp_structure_browse(s.stock_key.c_str(), s.x, structure, description) == -1)
                    putarray(FORM, "structure_desc", r, description);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (fnkey == KEY_F9) {
            // A refused row returns the field at fault, 1 for the unit or 2 for the structure, and
            // that becomes the start of the next pass; -1 means the list has the row.
            const int at = wp_uom_struct_check(s, unit, structure, existing);
            if (at == -1) break;
            start = at;
            continue;
        }
        bell();
    }
    // Both ways out of the loop come through here, so the editing keys do not stay allowed.
    allowkey({0});
}

int wp_uom_struct_check(wp_uom_screen& s, const char* unit_text, const char* structure_text, bool existing) {
    const std::string unit = text_of(unit_text, 6);
    const std::string structure = text_of(structure_text, 10);
    // A wholly blank row gets no message; the clerk is put back on the unit.
    if (unit.empty() && structure.empty()) return 1;
    if (pm_unit_check(s.stock_dir.c_str(), unit.c_str()) != -1) {
        fpopmsg("invalid_uom", unit);
        return 1;
    }
    if (wp_structure_valid(s.stock_key.c_str(), s.x, structure.c_str()) != -1) {
        fpopmsg("invalid_structure", structure);
        return 2;
    }
    const wppkuom_row row = make_row(s.stock_key, unit, structure);
    // The unit may be listed already if it is the row being edited. With BOX in row 1 and EA in
    // row 2, keeping BOX in row 1 finds 1 and passes, while changing it to EA finds 2 and is
    // refused. A new row is refused on any match.
    const int listed = row_of(s, unit);
    if (listed != 0 && !(existing && listed == s.current)) {
        fpopmsg("invalid_record", unit);
        return 1;
    }
    if (existing && listed == s.current) {
        // The read without a buffer is made to place the list on the current row, which the
        // rewrite then replaces. The key is unchanged, so the row keeps its place.
        ll_read0_nth(&s.list, s.current, nullptr);
        ll_rewrite(&s.list, &row);
        return -1;
    }
    if (existing) {
        // The unit changed: the row takes its place in unit order.
        ll_read0_nth(&s.list, s.current, nullptr);
        // Erased before the new row is written, since the key itself changes; one row goes and one
        // comes, so count stays.
        ll_erase(&s.list);
        ll_write(&s.list, &row);
        return -1;
    }
    ll_write(&s.list, &row);
    // Storing a new row is the one case here that lengthens the list, and count must follow
    // because loops and paging run up to it.
    ++s.count;
    return -1;
}

int wp_uom_struct_maint(stock_x* x, const char* stock_key, const char* stock_dir, const char* mode) {
    wp_uom_screen s;
    char key[23];
    // Padded to the full 22 characters because load compares that many bytes of s.stock_key with
    // each table row.
    std::snprintf(key, sizeof key, "%-22.22s", stock_key ? stock_key : "");
    s.stock_key = key;
    s.stock_dir = stock_dir ? stock_dir : "";
    s.x = x;
    // Any mode that begins with ENQ counts, whatever its case or surrounding blanks, so "enquiry"
    // is enquiry too.
    s.enquiry = upcase(trim(mode ? mode : "")).rfind("ENQ", 0) == 0;

    // Opened before the form, so a failed open returns with no form to close. Enquiry uses mode 0,
    // maintenance mode 1.
    uom_table table(s.stock_dir, s.enquiry ? 0 : 1);
    if (!table.handle.ok()) {
        const int status = errcode < 0 ? errcode : -1;
        fpopmsg("uom_struct_failed", s.stock_key, status);
        return status;
    }
    if (openform(FORM) != 0) return -1;
    header(fmsg("uom_struct_title"), VERSION);
    putfield(FORM, "stock_key", rtrim(s.stock_key));
    // Asked for after the form is open, as the array belongs to it. The upper limit protects
    // shown_keys and shown_units, which have WP_PAGE_MAX entries.
    s.page_rows = std::clamp(arraylim("unit_of_measure"), 1, WP_PAGE_MAX);
    // Declared after s and so destroyed before it, while the list it refers to still exists.
    uom_list list(s.list);
    load(s, table.handle.get());

    // The page is redrawn after a key that may change the list or the page, not when the bar
    // merely moves within it.
    bool show = true;
    for (;;) {
        if (show) wp_uom_struct_show(s, s.current);
        show = false;
        if (s.enquiry) {
            allowkey({KEY_F1, 3, 6, 7, 0});
            fkeys(fnkey_prompt({"1", "3", "6", "7"}));
        } else {
            allowkey({KEY_F1, 3, 5, 6, 7, 8, KEY_F9, 0});
            fkeys(fnkey_prompt({"1", "3", "5", "6", "7", "blank", "9"}));
        }
        // The bar moves over the page's rows and, outside enquiry, the
        // free row after the last.
        const int start = wp_page_start(s, s.current);
        const int last = s.enquiry ? s.count : s.count + 1;
        // With 15 rows, pages of 12 and the bar on the second page, last is 16 and 16 - 13 + 1 = 4
        // rows can be reached. An empty list in enquiry still gives 1, so the menu has a field.
        const int bars = std::clamp(last - start + 1, 1, s.page_rows);
        for (int i = 0; i < bars; ++i) usefield(i + 1, "unit_of_measure", i + 1, s.shown_units[i]);
        const int key_pressed = menu(bars, std::clamp(s.current - start + 1, 1, bars), 0);
        // Turns the menu's field back into a row number before the key is handled, since delete
        // and edit act on s.current.
        if (fieldnum >= 1 && fieldnum <= bars) s.current = std::min(start + fieldnum - 1, s.count + 1);
        if (key_pressed == KEY_F1) break;
        switch (key_pressed) {
            case 3:
                s.current = 1;
                show = true;
                break;
            case 5:
                // The test on count comes first, so the free row is never asked about. The index
                // is good because s.current lies on the page that begins at start. The table keeps
                // its row until the list is written back on F1.
                if (s.current <= s.count && confdel(table.handle.get(), 0, s.shown_units[s.current - start])) {
                    ll_read0_nth(&s.list, s.current, nullptr);
                    ll_erase(&s.list);
                    --s.count;
                    s.current = std::min(s.current, s.count + 1);
                    show = true;
                }
                break;
            case 6:
                // Pages from the start of the present page, not from the bar: with 15 rows in
                // pages of 12 this goes from 1 to 13, and from 13 to 25, cut to 16 on the same
                // page.
                s.current = std::clamp(start + s.page_rows, 1, s.count + 1);
                show = true;
                break;
            case 7:
                s.current = std::clamp(start - s.page_rows, 1, s.count + 1);
                show = true;
                break;
            case 8:
                s.current = s.count + 1;
                show = true;
                break;
            case KEY_F9:
                wp_uom_struct_edit(s);
                show = true;
                break;
            default: bell(); break;
        }
    }
    allowkey({0});
    fkeys("");
    closform(FORM);
    // The list is written back after the form is closed; a failure is told by the pop-up in
    // replace_rows and its status becomes the result.
    return s.enquiry ? 0 : replace_rows(s, table.handle.get());
}
