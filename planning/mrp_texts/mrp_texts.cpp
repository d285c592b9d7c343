// The planning notes: read with lock while a clerk maintains one, so that
// a second clerk sees it is in use; made blank on the first maintenance
// and erased again when that entry is left without keeping it.
#include "planning/mrp_texts/mrp_texts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/base/process.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/planning.h"

namespace {

enum class outcome { found, created, missing, abandoned };

// Either member stays empty when its key cannot be read. An empty version is not "1", so both
// entry points then refuse to work.
struct settings {
    std::string directory;
    std::string version;
};

settings read_settings() {
    settings s;
    dbi_handle handle;
    AOpen("sysdir.m", nullptr, 0, handle.out(), 0, 0);
    char value[64] = {};
    if (t_rdsys(handle.get(), "MRFILESDD", value, 0, 1) >= 0) s.directory = value;
    // Both reads share the buffer. Emptied in between, it cannot leave the tail of a long
    // directory behind a short version.
    std::memset(value, 0, sizeof value);
    if (t_rdsys(handle.get(), "MRVERSION", value, 0, 1) >= 0) s.version = value;
    return s;
}

// The slash is added only where it is missing: "/data/mr" and "/data/mr/" both give
// "/data/mr/mrpotext.m". An empty directory gives the bare table name.
std::string path_in(const std::string& directory, const char* table) {
    std::string p = directory;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + table;
}

// A null answer marks an unknown kind, which mr_text_entry refuses before it opens a table.
const char* table_of(int kind) {
    switch (kind) {
        case MR_TEXT_PO_LINE: return "mrpotext.m";
        case MR_TEXT_WORKS_ORDER: return "mrwotext.m";
        case MR_TEXT_RECOMMENDATION: return "mrmrtext.m";
        default: return nullptr;
    }
}

// Keys are exactly 35 characters, cut or filled with blanks, and a null key becomes all blanks.
// "000125       1" has 14 characters and gets 21 blanks behind it.
std::string key_text(const char* key) {
    char k[40];
    std::snprintf(k, sizeof k, "%-35.35s", key ? key : "");
    return k;
}

// Answers the status of the read: zero or more when the note was found, otherwise a negative code
// such as MISSING or LOCKED. On success the handle stands on the row, which the later rewrite or
// erase needs.
int read_note(int handle, const std::string& key, bool lock, mrpotext_row& note) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return ARead(handle, DBI_EQUAL, k, 1, lock ? 1 : 0, &note, sizeof note);
}

// Reads the note of the key; in maintain mode with lock, making it when
// it is missing. A note held by another clerk is offered again on F9.
outcome read(int handle, const std::string& key, bool maintain, mrpotext_row& note) {
    // A clerk answers F9 to try again or F1 to leave; a run without one
    // gives up after about a minute.
    row_lock_policy policy;
    // Answers true to read again and false to stop. Only F1 stops, so F9 goes round once more with
    // the same question if the note is still held.
    policy.pace = [&] {
        fkeys(fmsg("confirm_question"));
        allowkey({1, 9, 0});
        return poplist({fmsg("record_locked", std::string(rtrim(key)))}) != 1;
    };
    policy.give_up = [&] { runlog_write(fmsg("record_locked", std::string(rtrim(key)))); };
    const int status = wait_for_row_lock([&] { return read_note(handle, key, maintain, note); }, policy);
    if (status >= 0) return outcome::found;
    if (status == MISSING) {
        if (!maintain) {
            fpopmsg("missing_record", std::string(rtrim(key)));
            return outcome::missing;
        }
        // Character fields are filled with blanks to their full width, the same form in which
        // maintain stores them, so a note left untouched looks like one with empty lines.
        mrpotext_row blank{};
        field_set(blank.text_key, key);
        // The loop variable is a plain pointer that no longer knows its array's size, so the width
        // is passed along. This holds only while the five comment fields are equally wide.
        for (char* line : {blank.comment_1, blank.comment_2, blank.comment_3, blank.comment_4, blank.comment_5})
            field_set(line, sizeof blank.comment_1, std::string(60, ' '));
        field_set(blank.author, std::string(6, ' '));
        // gettime comes first because sysdate is used straight after it. The new note is thus
        // dated today before the clerk types anything.
        gettime();
        blank.note_date = static_cast<int>(datchk(sysdate));
        field_set(blank.spare, std::string(99, ' '));
        if (AWrite(handle, &blank, sizeof blank, 0) < 0) {
            fpopmsg("text_write_failed", std::string(rtrim(key)), errcode);
            return outcome::abandoned;
        }
        // The row just written is read back with lock. ARewrite and AErase in maintain name no key
        // and work on the row the handle stands on, so without this read they would have no held
        // row.
        if (read_note(handle, key, true, note) < 0) {
            fpopmsg("misc_error", errcode);
            return outcome::abandoned;
        }
        return outcome::created;
    }
    // No message here: the clerk has just answered the question about the held note, and a run
    // without one has its line in the run log.
    if (status == LOCKED) return outcome::abandoned;
    fpopmsg("misc_error", status);
    return outcome::abandoned;
}

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void show(const mrpotext_row& note, const std::string& key) {
    putfield("main", "text_key", std::string(rtrim(key)));
    putfield("main", "comment_1", text(note.comment_1, sizeof note.comment_1), "comment_2",
             text(note.comment_2, sizeof note.comment_2), "comment_3", text(note.comment_3, sizeof note.comment_3),
             "comment_4", text(note.comment_4, sizeof note.comment_4), "comment_5",
             text(note.comment_5, sizeof note.comment_5));
    // A date of zero or less counts as no date and shows as an empty field.
    putfield("main", "author", text(note.author, sizeof note.author), "date_comment",
             note.note_date > 0 ? datconv(note.note_date) : std::string());
}

void view(const mrpotext_row& note, const std::string& key) {
    openform("main");
    show(note, key);
    fkeys(fmsg("list_1"));
    allowkey({1, 0});
    while (getkey() != 1) {
    }
    closform("main");
}

// Edits copies of the fields until the clerk keeps, deletes or leaves, while the note stays
// locked. The caller must have read the row with lock on this same handle. The created flag tells
// whether this entry made the row, which decides what F1 does.
void maintain(int handle, mrpotext_row& note, const std::string& key, bool created) {
    openform("main");
    show(note, key);
    // Sixty characters and the terminating null. The screen writes into these copies, so note is
    // untouched until F9 has passed the date check.
    char c[5][61];
    std::snprintf(c[0], sizeof c[0], "%s", text(note.comment_1, sizeof note.comment_1).c_str());
    std::snprintf(c[1], sizeof c[1], "%s", text(note.comment_2, sizeof note.comment_2).c_str());
    std::snprintf(c[2], sizeof c[2], "%s", text(note.comment_3, sizeof note.comment_3).c_str());
    std::snprintf(c[3], sizeof c[3], "%s", text(note.comment_4, sizeof note.comment_4).c_str());
    std::snprintf(c[4], sizeof c[4], "%s", text(note.comment_5, sizeof note.comment_5).c_str());
    char author[7];
    std::snprintf(author, sizeof author, "%s", text(note.author, sizeof note.author).c_str());
    char date[11];
    std::snprintf(date, sizeof date, "%s", note.note_date > 0 ? datconv(note.note_date).c_str() : "");
    for (;;) {
        // Set again on every pass, because the delete question below narrows the keys to F1 and
        // F5.
        fkeys(fmsg("list_951"));
        allowkey({1, 5, 9, 0});
        const int k = getfield("main", 0,
                               {{"comment_1", "", field_ref(c[0])},
                                {"comment_2", "", field_ref(c[1])},
                                {"comment_3", "", field_ref(c[2])},
                                {"comment_4", "", field_ref(c[3])},
                                {"comment_5", "", field_ref(c[4])},
                                {"author", "", field_ref(author)},
                                {"date_comment", "", field_ref(date)}});
        if (k == 9) {
            // The date is checked before anything is copied into note. A refused date goes back to
            // the form with all typed text still in the copies.
            const long day = datchk(date);
            if (day < 0) {
                fpopmsg("invalid_date_comment", std::string(date));
                continue;
            }
            field_set(note.text_key, key);
            char* lines[5] = {note.comment_1, note.comment_2, note.comment_3, note.comment_4, note.comment_5};
            for (int i = 0; i < 5; ++i) {
                char padded[61];
                // Cut or filled to exactly 60 characters: "Ring twice" has 10 and gets 50 blanks,
                // which also wipe out a longer line stored before.
                std::snprintf(padded, sizeof padded, "%-60.60s", c[i]);
                field_set(lines[i], sizeof note.comment_1, padded);
            }
            char a[7];
            std::snprintf(a, sizeof a, "%-6.6s", author);
            field_set(note.author, a);
            note.note_date = static_cast<int>(day);
            if (ARewrite(handle, &note, sizeof note, 0) < 0) {
                // Nothing is lost: the clerk's text stays on the form.
                fpopmsg("text_write_failed", std::string(rtrim(key)), errcode);
                continue;
            }
            break;
        }
        if (k == 5) {
            if (created) {
                fpopmsg("no_record");
                break;
            }
            fkeys(fmsg("list_15"));
            allowkey({1, 5, 0});
            // Deleting takes a second F5. F1 goes back to the form, where the typed text is still
            // in place.
            if (poplist({fmsg("confirm_delete", std::string(rtrim(key)))}) != 5) continue;
            if (AErase(handle) < 0) {
                fpopmsg("text_write_failed", std::string(rtrim(key)), errcode);
                continue;
            }
            break;
        }
        if (k == 1) {
            // A note that was there before stays as stored, since typed text lives only in the
            // copies. One made by this entry is already in the table and has to be erased. A
            // failed erase is told, and the form closes all the same.
            if (created && AErase(handle) < 0) fpopmsg("text_write_failed", std::string(rtrim(key)), errcode);
            break;
        }
    }
    closform("main");
}

}  // namespace

// Version, kind and key are checked in that order before a table is opened, and each refusal tells
// the clerk why. Any mode other than MR_TEXT_VIEW maintains, 0 included.
void mr_text_entry(int mode, int kind, const char* key) {
    const app_context_scope kept("mr", "mr_mrp_text", 10);
    const settings s = read_settings();
    if (s.version != "1") {
        fpopmsg("not_used");
        return;
    }
    const char* table = table_of(kind);
    if (!table) {
        fpopmsg("invalid_param", kind);
        return;
    }
    // A blank key would read the table's first note of whoever it is.
    if (rtrim(key ? key : "").empty()) {
        fpopmsg("no_text_key");
        return;
    }
    const bool maintaining = mode != MR_TEXT_VIEW;
    int handle = -1;
    AOpen(path_in(s.directory, table).c_str(), nullptr, maintaining ? 1 : 0, &handle, maintaining ? 1 : 0, 0);
    if (handle < 0) {
        fpopmsg("misc_error", errcode);
        return;
    }
    // Owns the handle from here on, so every return below closes the table and lets go of the
    // note's lock.
    const dbi_handle held(handle);
    const std::string k = key_text(key);
    mrpotext_row note{};
    const outcome o = read(handle, k, maintaining, note);
    // A view that found nothing ends quietly here, because read has already shown the reason.
    if (!maintaining) {
        if (o == outcome::found) view(note, k);
        return;
    }
    if (o == outcome::abandoned || o == outcome::missing) return;
    maintain(handle, note, k, o == outcome::created);
}

int mr_text_delete(const char* directory, const char* key, const char* kind) {
    const settings s = read_settings();
    if (s.version != "1") return 1;
    if (rtrim(key ? key : "").empty()) return 0;
    // Only a capital P in first place picks the purchase order lines. A null kind and every other
    // text go to the works orders, and the notes of recommendations are not reached from here.
    const char* table = kind && kind[0] == 'P' ? "mrpotext.m" : "mrwotext.m";
    dbi_handle handle;
    AOpen(path_in(directory ? directory : s.directory, table).c_str(), nullptr, 1, handle.out(), 1, 0);
    // The caller has to see a failure, so -1 stands in when errcode holds no negative value.
    if (!handle.ok()) return errcode < 0 ? errcode : -1;
    const std::string k = key_text(key);
    mrpotext_row note{};
    // A clerk waits for the note as long as it is held; a run without one
    // gives up after about a minute.
    row_lock_policy policy;
    policy.clerk_waits = true;
    policy.give_up = [&] { runlog_write(fmsg("record_locked", std::string(rtrim(k)))); };
    const int status = wait_for_row_lock([&] { return read_note(handle.get(), k, true, note); }, policy);
    int result = 0;
    if (status >= 0 && AErase(handle.get()) < 0) result = errcode < 0 ? errcode : -1;
    // A missing note leaves result at 0: the caller wanted it gone, and it is. Any other failed
    // read, a note still held included, is answered with its own code.
    if (status < 0 && status != MISSING) result = status;
    // The table goes (with the note's lock) before the status is answered.
    handle.reset();
    return errcode = result;
}
