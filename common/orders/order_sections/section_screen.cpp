/*
 * Shows one section of a base order for editing and, on F9, saves it and carries its promise date
 * to the ship dates of the section's other lines, all in one transaction. The row is read without
 * a lock to fill the screen, the clerk edits a separate copy of the texts, and the row is read
 * again with a lock just before the write. The line the screen was called for is not rewritten
 * here: only its record in memory gets the date, after the commit. A comment line takes the same
 * path with a line key that has no number.
 */
#include "common/orders/order_sections/section_screen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/original_orders/original_orders.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

// True when sections are off; errcode as it was before the question.
bool sections_off() {
    const int before = errcode;
    const bool off = !using_da0277();
    errcode = before;
    return off;
}

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// Copies the key into a buffer of the size the record access needs. lock is 0 to show the row and
// 1 to hold it for the write; true only for status 0.
bool read_section(int handle, const std::string& key, opsect_row& row, int lock) {
    char k[OO_KEY_BUFFER] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return ARead(handle, DBI_EQUAL, k, 1, lock, &row, sizeof row) == 0;
}

// The editable texts of the screen, kept apart from the row so that F1
// leaves the row as it was read.
struct section_texts {
    // Each buffer is one byte longer than its screen field: S60 for the descriptions, D8 for the
    // dates.
    char description[4][61] = {};
    char promise[9] = {}, due[9] = {}, shipped[9] = {};
};

void texts_from_row(section_texts& t, const opsect_row& row) {
    const char* lines[4] = {row.description1, row.description2, row.description3, row.description4};
    for (int i = 0; i < 4; ++i)
        std::snprintf(t.description[i], sizeof t.description[i], "%s", std::string(field_text(lines[i], 60)).c_str());
    std::snprintf(t.promise, sizeof t.promise, "%s", std::string(field_text(row.promise_date, 8)).c_str());
    std::snprintf(t.due, sizeof t.due, "%s", std::string(field_text(row.due_date, 8)).c_str());
    std::snprintf(t.shipped, sizeof t.shipped, "%s", std::string(field_text(row.shipped_date, 8)).c_str());
}

// Each field is cleared before the copy, so that a shorter text leaves no tail of the longer one
// it replaces.
void texts_to_row(const section_texts& t, opsect_row& row) {
    char* lines[4] = {row.description1, row.description2, row.description3, row.description4};
    for (int i = 0; i < 4; ++i) {
        // The size is written out because lines[i] is a pointer, whose sizeof would not be that of
        // the column.
        std::memset(lines[i], 0, 61);
        std::memcpy(lines[i], t.description[i], std::strlen(t.description[i]));
    }
    std::memset(row.promise_date, 0, sizeof row.promise_date);
    std::memcpy(row.promise_date, t.promise, std::strlen(t.promise));
    std::memset(row.due_date, 0, sizeof row.due_date);
    std::memcpy(row.due_date, t.due, std::strlen(t.due));
    std::memset(row.shipped_date, 0, sizeof row.shipped_date);
    std::memcpy(row.shipped_date, t.shipped, std::strlen(t.shipped));
}

// Reads the texts until F1, or F9 with a promise date. Any other key
// (Enter on the last field among them) goes back to the fields, so that
// what was typed is neither lost nor saved without the clerk asking.
int read_texts(section_texts& t) {
    int start = 1;
    for (;;) {
        useform("sections");
        for (int i = 0; i < 4; ++i) usefield(i + 1, "description", i + 1, field_ref(t.description[i]), "S60");
        usefield(5, "promise_date", 0, field_ref(t.promise), "D8");
        usefield(6, "due_date", 0, field_ref(t.due), "D8");
        usefield(7, "shipped_date", 0, field_ref(t.shipped), "D8");
        const int key = newget(start, 0);
        start = 1;
        // Tested before the promise date, so that F1 can leave the screen while the date is still
        // blank.
        if (key == 1) return 1;
        if (trim(t.promise).empty()) {
            fpopmsg("no_promise_date");
            // Field 5 is the promise date; the next round starts there, and later rounds at field
            // 1 again.
            start = 5;
            continue;
        }
        if (key == 9) return 9;
    }
}

}  // namespace

// Sets the ship date of the section's lines, except the one given, to promise; -1 when all are
// rewritten. It stops at the first failure with that status in errcode. The lines rewritten before
// it are undone only by the caller's transaction, so it must be called inside one.
int sect_promise_to_lines(int oo_handle, const char* section_key, const char* promise, const opdet_row& line) {
    if (sections_off()) return 0;
    const std::string own(field_text(line.line_key, OO_LINE_KEY));
    const int line_handle = FileOpen(OPDET_FILE, 2);
    for (const oporigx_row& r : oo_rows_with_key(oo_handle, 3, std::string(field_text(section_key, OO_SECTION_KEY)))) {
        const std::string key(field_text(r.line_key, OO_LINE_KEY));
        // The caller holds this line in memory and sets its date itself.
        if (key == own) continue;
        opdet_row other{};
        opdet_x x{};
        if (key.size() < OO_LINE_KEY ||
            !opdet_read(line_handle, key.substr(0, 10).c_str(), std::atoi(key.substr(10).c_str()), 1, other, x)) {
            // Kept across the message calls, which may change errcode, and put back for the
            // caller.
            const int status = errcode;
            // Told once the rewrites before have gone back with the
            // caller's transaction.
            if (status == MISSING || key.size() < OO_LINE_KEY) fpopmsg_after_end("oo_gone", {trimmed(key)});
            else fpopmsg_after_end("os_line_write_failed", {trimmed(key), std::to_string(status)});
            errcode = status;
            return 0;
        }
        field_set(other.ship_date, field_text(promise, 8));
        if (!opdet_rewrite(line_handle, other, x)) {
            const int status = errcode;
            fpopmsg_after_end("os_line_write_failed", {trimmed(key), std::to_string(status)});
            errcode = status;
            return 0;
        }
    }
    return -1;
}

// Returns -1 only when the section and its lines are committed; F1, a failed write and the switch
// being off all give 0. A null line_key is taken as an empty one.
int sections_screen(int sect_handle, int oo_handle, const char* code, const char* line_key, opdet_row& line) {
    if (sections_off()) return 0;
    const std::string key_text(field_text(line_key ? line_key : "", OO_LINE_KEY));
    const std::string order = key_text.substr(0, std::min<size_t>(10, key_text.size()));
    // The key is on the base order: line "ORD1/1       2" with code S1 gives "ORD1      S1
    // ".
    const std::string key = sect_key(order.c_str(), code);
    opsect_row row{};
    const bool on_file = read_section(sect_handle, key, row, 0);
    if (!on_file) {
        row = opsect_row{};
        std::memcpy(row.base_order, key.data(), 10);
        field_set(row.section_code, key.substr(10));
        // A new section proposes the line's own ship date as its promise date.
        field_set(row.promise_date, field_text(line.ship_date, 8));
    }

    const app_context_scope app("op", "sections", 2);
    openform("sections");
    fkeys(fmsg("f1_f9"));
    putfield("sections", "section", trimmed(key.substr(10)));
    putfield("sections", "status", trimmed(field_text(row.status)));
    putfield("sections", "lineno", trim(key_text.size() > 10 ? key_text.substr(10) : std::string()));
    putfield("sections", "warehouse", trimmed(field_text(line.warehouse)));
    putfield("sections", "product", trimmed(field_text(line.product)));
    section_texts texts;
    texts_from_row(texts, row);
    allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
    const int key_pressed = read_texts(texts);
    allowkey({0});
    int result = 0;
    if (key_pressed == 9) {
        // Opened only after the clerk has finished typing, so no lock is held while the screen
        // waits. Leaving the block without a commit takes the writes back.
        dbi_transaction tx;
        opsect_row held{};
        // A section saved by another clerk since it was read is rewritten,
        // not written a second time.
        const bool exists = read_section(sect_handle, key, held, 1);
        // Starting from the row as it is now keeps what has changed since in columns the screen
        // does not edit, such as the status; the typed texts are then laid over it.
        if (exists) row = held;
        std::memcpy(row.base_order, key.data(), 10);
        field_set(row.section_code, key.substr(10));
        texts_to_row(texts, row);
        bool saved = sect_write(exists ? 5 : 4, sect_handle, &row) != 0;
        if (!saved) {
            const int status = errcode;
            fpopmsg_after_end("os_write_failed", {trimmed(key.substr(10)), std::to_string(status)});
            errcode = status;
        } else {
            // Part of the same transaction, so the section never shows a promise date that its
            // lines failed to take.
            saved = sect_promise_to_lines(oo_handle, key.c_str(), texts.promise, line) != 0;
        }
        if (saved && tx.commit() >= 0) {
            // Set only after the commit, so that a failed save leaves the caller's line as it was.
            field_set(line.ship_date, texts.promise);
            result = -1;
        } else if (saved) {
            // Reached when the commit itself failed; the earlier failures have already queued
            // their own message.
            const int status = errcode;
            fpopmsg("os_write_failed", trimmed(key.substr(10)), status);
            errcode = status;
        }
    }
    closform("sections");
    return result;
}

int sect_comment_line_screen(const char* order, const char* section) {
    if (sections_off()) return 0;
    opdet_row line{};
    char key[OO_LINE_KEY + 1];
    // Four blanks stand where the line number goes, so the key equals that of no numbered line and
    // the promise date reaches them all. As the line's ship date is empty, a new section starts
    // without a promise date and the clerk must type one.
    std::snprintf(key, sizeof key, "%-10.10s%4s", order ? order : "", "");
    std::memcpy(line.line_key, key, OO_LINE_KEY);
    return sections_screen(FileOpen(OPSECT_FILE, 1), FileOpen(OPORIGX_FILE, 1), section, key, line);
}
