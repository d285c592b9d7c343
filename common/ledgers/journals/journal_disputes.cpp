/*
 * Answers whether a nominal journal or one of its lines is disputed, and runs the two screens that
 * edit a text and a dispute kept together in one cegtext.m row. The two queries build their key
 * from the journal number and put errcode back afterwards. Both screens go through read_held,
 * which locks the row or prepares a new one, bind the form fields straight to that row in memory,
 * and finish with save or erase, then release. Because text and dispute share the row, deleting
 * one looks for the other first and erases the row only when the other is absent.
 */
#include "common/ledgers/journals/journal_disputes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/services/narrative_codes.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "tables/ledger_controls.h"

namespace {

constexpr int TEXT_FILE = 599;  // cegtext.m
// Length of key 1: 6 + 10 + 10 + 4 + 16 characters, as nljrn_text_key lays them out.
constexpr int TEXT_KEY = 46;

bool texts_in_use() { return using_project("DA0583", 0) > 0; }

// The date decides, not the reason: a row with a reason but no date does not count as disputed
// here.
bool disputed(const cegtext_row& row) { return !rtrim(field_text(row.dispute_date)).empty(); }

}  // namespace

void nljrn_text_key(char* key, const char* journal, const char* page_part, int line) {
    std::snprintf(key, TEXT_KEY + 1, "%-6.6s%-10.10s%-10.10s%4d%-16.16s", "NL001 ", journal ? journal : "",
                  page_part ? page_part : "", line, "");
}

int nljrn_has_dispute(const char* journal) {
    if (!texts_in_use()) return 0;
    const std::string j(field_text(journal ? journal : "", 10));
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "NL001 %-10.10s", j.c_str());
    const int saved = errcode;
    cegtext_row row{};
    int answer = 0;
    // From the journal's first text row on while the rows are its own.
    bool more = FileRead(TEXT_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode >= 0;
    if (!more) {
        // The key is built afresh, so the positioning does not depend on what the first read left
        // in the buffer.
        std::snprintf(key, sizeof key, "NL001 %-10.10s", j.c_str());
        FileFindKey(TEXT_FILE, 1, 'D', 1, key);
        more = FileRead(TEXT_FILE, 1, 'N', 1, key, 0, &row, 0) && errcode >= 0;
    }
    // Rows of one journal lie together in key order, so the first row with another prefix or
    // journal number ends the scan. One disputed row settles the answer.
    while (more && std::strncmp(row.text_key, "NL001 ", 6) == 0 && std::strncmp(row.text_key + 6, j.c_str(), 10) == 0) {
        if (disputed(row)) {
            answer = -1;
            break;
        }
        more = FileRead(TEXT_FILE, 1, 'N', 1, key, 0, &row, 0) && errcode >= 0;
    }
    errcode = saved;
    return answer;
}

int nljrn_line_disputed(const char* record_key, int slot) {
    if (!texts_in_use()) return 0;
    char part[11] = {};
    // record_key must have 14 readable bytes: the journal number, then "/001" and so on, or a
    // filler for the first record.
    std::memcpy(part, record_key + 10, 4);
    // This blanks the last byte too, leaving part without a terminator. nljrn_text_key takes it
    // with "%-10.10s", which stops after ten characters; part must not be used as an ordinary
    // string.
    for (char& c : part)
        if (c == '\0') c = ' ';
    const int continuation = record_key[10] == '/' ? std::atoi(std::string(record_key + 11, 3).c_str()) : 0;
    const int line = slot + continuation * (nljrn_native_layout() ? 30 : 10);
    char key[RECORD_KEY_MAX] = {};
    nljrn_text_key(key, std::string(record_key, 10).c_str(), part, line);
    const int saved = errcode;
    cegtext_row row{};
    const bool found = FileRead(TEXT_FILE, 1, 'D', 1, key, 0, &row, 0) && errcode >= 0;
    errcode = saved;
    return found && disputed(row) ? -1 : 0;
}

namespace {

// Sizes both the text and the comment arrays below, so it has to agree with both sets of columns.
constexpr int TEXT_LINES = 5;
constexpr const char* REASONS = "065";

// A text row held for its screen: read with its lock (waiting at
// "cegtext_locked" while another user holds it), or a new one.
struct held_row {
    cegtext_row row{};
    // Chooses between rewrite and write in save, and lets erase skip a row that was never in the
    // table.
    bool stored = false;
    int handle = -1;
};

// False only when the table cannot be opened. A read that ends below zero still answers true, with
// a blank row that carries nothing but its key.
bool read_held(const std::string& key, int key_index, held_row* h) {
    h->handle = FileOpen(TEXT_FILE, 2);
    if (h->handle < 0) return false;
    // The clerk is told before each new try; a run without one gives up
    // after about a minute.
    const std::string shown = key.size() > 6 ? key.substr(6, 10) : key;
    const int status = wait_for_row_lock(
        [&] {
            // The key is copied anew for every try, so a retry starts from the caller's full key
            // whatever the previous read did to the buffer.
            char k[RECORD_KEY_MAX] = {};
            std::snprintf(k, sizeof k, "%s", key.c_str());
            return dbi_read(h->handle, DBI_EQUAL, k, key_index == 2 ? 2 : 1, 1, &h->row, sizeof h->row);
        },
        row_lock_told("cegtext_locked", shown));
    if (status >= 0) {
        h->stored = true;
        return true;
    }
    h->row = cegtext_row{};
    h->stored = false;
    // A new row gets just the key it was asked for by; under key 2 its text_key stays empty, which
    // keys_message then treats as creating.
    if (key_index == 2)
        std::snprintf(h->row.link_key, sizeof h->row.link_key, "%26.26s", key.c_str());
    else
        std::snprintf(h->row.text_key, sizeof h->row.text_key, "%s", key.substr(0, TEXT_KEY).c_str());
    return true;
}

bool lines_blank(const cegtext_row& row) {
    const char* lines[TEXT_LINES] = {row.text_line1, row.text_line2, row.text_line3, row.text_line4, row.text_line5};
    for (const char* l : lines)
        if (!rtrim(field_text(l, 61)).empty()) return false;
    return true;
}

// Points into the row itself, 61 bytes a line, so the row must outlive the form bound to it.
char* text_line(cegtext_row& row, int i) {
    char* lines[TEXT_LINES] = {row.text_line1, row.text_line2, row.text_line3, row.text_line4, row.text_line5};
    return lines[i];
}

char* comment_line(cegtext_row& row, int i) {
    char* lines[TEXT_LINES] = {row.dispute_comment1, row.dispute_comment2, row.dispute_comment3,
                               row.dispute_comment4, row.dispute_comment5};
    return lines[i];
}

// Stores the row: written when new, else rewritten.
bool save(held_row& h) {
    const int status = h.stored ? dbi_rewrt(h.handle, &h.row, sizeof h.row, 0) : dbi_write(h.handle, &h.row, sizeof h.row, 0);
    return status >= 0;
}

// A row that was never stored counts as erased.
bool erase(held_row& h) { return !h.stored || dbi_erase(h.handle, 0) >= 0; }

void release(held_row& h) {
    if (h.handle >= 0) dbi_unlock(h.handle, 0);
}

const char* keys_message(int mode, const held_row& h, const char* create, const char* amend, const char* view) {
    if (mode != 1) return view;
    const bool creating = !h.stored || rtrim(field_text(h.row.text_key + 16, 14)).empty();
    return creating ? create : amend;
}

}  // namespace

int nl_text_entry(const char* key_text, int key_index, int mode) {
    app_context_scope app("nl", "journal_entry", 0);
    const std::string key(key_text ? key_text : "");
    cegtext_row parent{};
    {
        char k[RECORD_KEY_MAX] = {};
        // The first 16 characters are "NL001 " and the journal number; the row found under them
        // lends its text to an entry that has none. It is read before read_held takes the lock,
        // and a failed read simply leaves the parent empty.
        std::snprintf(k, sizeof k, "%-16.16s", key.c_str());
        const int saved = errcode;
        const int handle = FileOpen(TEXT_FILE, 1);
        if (handle < 0 || dbi_read(handle, DBI_EQUAL, k, 1, 0, &parent, sizeof parent) < 0) parent = cegtext_row{};
        errcode = saved;
    }
    held_row h;
    if (!read_held(key, key_index, &h)) return 0;
    // One filled line is enough to keep the row's own text. The copied lines reach the table only
    // if the clerk saves.
    if (lines_blank(h.row))
        for (int i = 0; i < TEXT_LINES; ++i) std::memcpy(text_line(h.row, i), text_line(parent, i), 61);
    openform("text_entry");
    for (int i = 0; i < TEXT_LINES; ++i) usefield(i + 1, "text", i + 1, field_ref(text_line(h.row, i), 61));
    const bool may_change = mode == 1;
    fkeys(fmsg(keys_message(mode, h, "fkeys_text_create", "fkeys_text_amend", "fkeys_text_view")));
    int result = 0;
    for (;;) {
        if (may_change) allowkey({1, 5, 9, 0});
        else allowkey({1, 0});
        const int k = newget(1, 0);
        if (k == 1) break;
        if (!may_change) continue;
        if (k == 5) {
            if (!AConfirmErase(h.handle, 0, 0)) continue;
            // A dispute outlives its text.
            if (!rtrim(field_text(h.row.dispute_reason)).empty()) {
                for (int i = 0; i < TEXT_LINES; ++i) std::memset(text_line(h.row, i), 0, 61);
                // Counts as a save because the row was rewritten; erasing the whole row below
                // leaves the result 0.
                if (save(h)) result = -1;
            } else {
                erase(h);
            }
            break;
        }
        if (k == 9) {
            if (save(h)) result = -1;
            break;
        }
    }
    release(h);
    allowkey({0});
    closform("text_entry");
    return result;
}

int nl_dispute_entry(const char* key_text, int key_index, const char* module, const char* application, int mode) {
    app_context_scope app(module ? module : "nl", application ? application : "journal_entry", 0);
    const std::string key(key_text ? key_text : "");
    held_row h;
    if (!read_held(key, key_index, &h)) return 0;
    // No reason yet means a new dispute, stamped with the current date and time. gettime must come
    // first, as it refreshes sysdate and systime.
    if (rtrim(field_text(h.row.dispute_reason)).empty()) {
        gettime();
        field_set(h.row.dispute_date, sysdate);
        field_set(h.row.dispute_time, systime);
    }
    openform("dispute_entry");
    usefield(1, "reason_code", 0, field_ref(h.row.dispute_reason));
    usefield(2, "date", 0, field_ref(h.row.dispute_date));
    usefield(3, "time", 0, field_ref(h.row.dispute_time));
    for (int i = 0; i < TEXT_LINES; ++i) usefield(4 + i, "comment", i + 1, field_ref(comment_line(h.row, i), 31));
    const bool may_change = mode == 1;
    fkeys(fmsg(keys_message(mode, h, "fkeys_disp_create", "fkeys_disp_amend", "fkeys_disp_view")));
    int result = 0;
    int start = 1;
    for (;;) {
        // Repeated on every pass so that the description follows a reason just typed or picked.
        putfield("dispute_entry", "reason_desc",
                 std::string(narr_code_desc(REASONS, std::string(rtrim(field_text(h.row.dispute_reason))).c_str()))
                     .substr(0, 30));
        if (may_change) allowkey({1, 2, 5, 9, 0});
        else allowkey({1, 0});
        const int k = newget(start, 0);
        // The next pass resumes in the field the clerk was in, or in the first when none is
        // reported.
        start = fieldnum > 0 ? fieldnum : 1;
        if (k == 1) break;
        if (!may_change) continue;
        if (k == 2) {
            char code[11] = {};
            std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(h.row.dispute_reason))).c_str());
            // The row's reason changes only when the browse reports a choice; leaving the list
            // keeps the old one.
            if (narr_code_browse(REASONS, code, nullptr)) field_set(h.row.dispute_reason, code);
            continue;
        }
        if (k == 5) {
            if (!AConfirmErase(h.handle, 0, 0)) continue;
            // A text outlives its dispute.
            if (!lines_blank(h.row)) {
                std::memset(h.row.dispute_reason, 0, sizeof h.row.dispute_reason);
                // Clearing the date is what ends the dispute for nljrn_has_dispute and
                // nljrn_line_disputed, which do not look at the reason.
                std::memset(h.row.dispute_date, 0, sizeof h.row.dispute_date);
                std::memset(h.row.dispute_time, 0, sizeof h.row.dispute_time);
                for (int i = 0; i < TEXT_LINES; ++i) std::memset(comment_line(h.row, i), 0, 31);
                if (save(h)) result = -1;
            } else {
                erase(h);
            }
            break;
        }
        if (k == 9) {
            const std::string reason(rtrim(field_text(h.row.dispute_reason)));
            // An empty reason is refused before the code check, and either refusal puts the clerk
            // back on the reason field with nothing saved.
            if (reason.empty() || !narr_code_check(REASONS, reason.c_str(), 1, 0)) {
                start = 1;
                continue;
            }
            if (save(h)) result = -1;
            break;
        }
    }
    // Every way out of the loop passes here, so the row lock does not outlast the screen.
    release(h);
    allowkey({0});
    closform("dispute_entry");
    return result;
}
