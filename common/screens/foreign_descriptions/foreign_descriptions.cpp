/*
 * Looks up, edits, erases and copies the descriptions of a product per language, all through a
 * 32-character key of warehouse, product and language. The screen runs as a loop: the language
 * prompt settles on a language and has its row read, then the description screen shows or edits
 * that row, and both share one fdesc_screen. In maintenance a missing row is written blank and
 * locked before the texts are typed, so leaving without saving has to erase it again. Removal and
 * copying walk the rows that share the first 22 characters of the key.
 */
#include "common/screens/foreign_descriptions/foreign_descriptions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "tables/stock_foreign_desc.h"

namespace {

constexpr int FILE_STFDESC = 4;
constexpr int FILE_AFDESC = 658;
constexpr int SLOT = 2;
constexpr int ROW = static_cast<int>(sizeof(stfdesc_row));
// Both tables must have rows of one size, because the code reads and writes either of them through
// an stfdesc_row of ROW bytes.
static_assert(sizeof(stfdesc_row) == 96 && sizeof(afdesc_row) == 96);

int handle_of(int archive) { return FileOpen(archive ? FILE_AFDESC : FILE_STFDESC, SLOT); }

// The key of warehouse, product and language, 32 characters.
void desc_key(char (&key)[40], const char* warehouse, const char* product, const char* language) {
    // Each part is cut and blank-padded to its width, 2 + 20 + 10 = 32, so CHAIR is followed by 15
    // blanks. A null language gives ten blanks, which is the key of the blank language.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%-10.10s", warehouse ? warehouse : "", product ? product : "",
                  language ? language : "");
}

// The 22-character prefix of a product's rows.
void product_prefix(char (&prefix)[24], const char* warehouse, const char* product) {
    std::snprintf(prefix, sizeof prefix, "%-2.2s%-20.20s", warehouse ? warehouse : "", product ? product : "");
}

// Erases the row of key, asking about a row held elsewhere when wait is
// set (and trying again); false when it stays.
bool erase_row(int h, const char* key_text, bool wait) {
    // Told once, the clerk who does not wait leaves it; a run without one
    // gives up after about a minute.
    const std::string shown(rtrim(std::string_view(key_text + 22, 10)));
    row_lock_policy policy;
    policy.pace = [&] {
        fpopmsg("record_locked", shown);
        return wait;
    };
    policy.give_up = [&] { runlog_write(fmsg("record_locked", shown)); };
    const int st = wait_for_row_lock(
        [&] {
            // Each try uses a new copy of the key, so nothing a read leaves in the buffer carries
            // over into the next try.
            char key[40];
            std::snprintf(key, sizeof key, "%s", key_text);
            return ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0);
        },
        policy);
    if (st == LOCKED) return false;
    // A row that is already gone counts as erased; other read errors do not.
    if (st < 0) return st == MISSING;
    const bool ok = AErase(h) >= 0;
    if (!ok) fpopmsg("desc_erase_failed", shown, errcode);
    dbi_unlock(h, 0);
    return ok;
}

// What the prompt and the description screen hand to each other. The warehouse and product are
// borrowed pointers and must outlive the screen; row holds the texts of the language last read.
struct fdesc_screen {
    const char* warehouse;
    const char* product;
    int mode;
    int archive;
    int h;
    char language[12] = {};
    stfdesc_row row{};
    // Whether the row was there before this visit: it decides if F5 is shown in the key help and
    // if leaving without saving erases the row.
    bool existed = false;
};

// Reads (and in maintenance makes) the row of the language; false after
// its pop-up when it cannot be had.
bool read_language(fdesc_screen& s) {
    char key[40];
    desc_key(key, s.warehouse, s.product, s.language);
    // Only maintenance takes the lock; an enquiry reads without it and so does not hold the row
    // while the clerk looks.
    const int lock = s.mode == FDESC_MAINTAIN ? 1 : 0;
    int st = ARead(s.h, DBI_EQUAL, key, 1, lock, &s.row, ROW);
    if (st == LOCKED) {
        fpopmsg("record_locked", s.language);
        return false;
    }
    s.existed = st >= 0;
    if (s.existed) return true;
    if (s.mode != FDESC_MAINTAIN) {
        fpopmsg("no_desc", s.language);
        return false;
    }
    // A new language gets a row holding just its key at once, and the read further down locks it.
    // From there new and old rows are edited alike, and F9 can rewrite in both cases.
    s.row = stfdesc_row{};
    std::memcpy(&s.row, key, 32);
    // The 32 key bytes are copied without their NUL, so the language is ended by hand.
    s.row.language[10] = '\0';
    if (AWrite(s.h, &s.row, ROW, 0) < 0) {
        fpopmsg("desc_write_failed", s.language, errcode);
        return false;
    }
    desc_key(key, s.warehouse, s.product, s.language);
    if (ARead(s.h, DBI_EQUAL, key, 1, 1, &s.row, ROW) < 0) {
        fpopmsg("record_locked", s.language);
        return false;
    }
    return true;
}

// The browse of the product's descriptions; true with the chosen language.
bool browse_existing(fdesc_screen& s) {
    char from[40], to[48];
    std::snprintf(from, sizeof from, "%-2.2s%-20.20s", s.warehouse, s.product);
    // The tilde sorts after letters, digits and blanks in ASCII, so the range runs over the
    // languages of this product and stops before the next one.
    std::snprintf(to, sizeof to, "%s~~~", from);
    brrange(from, to);
    BrTitle(fmsg("browse_existing"));
    // The columns are declared on the fields of this row, which browse also gets as its read
    // buffer; being static, it keeps those addresses valid after the return.
    static stfdesc_row row;
    row = stfdesc_row{};
    BrFormat(1, fmsg("browse_key"), BR_TEXT, 10, 0, row.language);
    BrFormat(2, fmsg("browse_short"), BR_TEXT, 20, 0, row.short_desc);
    BrFormat(3, fmsg("browse_long"), BR_TEXT, 40, 0, row.long_desc);
    char key[40];
    desc_key(key, s.warehouse, s.product, s.language);
    if (browse(3, s.h, key, 32, 1, &row, ROW) != 9) return false;
    field_set(s.language, rtrim(field_text(row.language)));
    return true;
}

// The language prompt: false when the clerk leaves with F1.
bool language_prompt(fdesc_screen& s) {
    for (;;) {
        putfield("language_maint", "description", "");
        keys_allow_only({1, 2, 9});
        keys_apply();
        fkeys(fmsg("f1_f2_f9"));
        usefield(1, "language", 0, s.language, narr_code_fmt("001"));
        WRecordSourceLocation("GETFIELD", "stfordesc", __LINE__);
        int key = newget(1, 0);
        if (key == 1) return false;
        if (key == 2) {
            // An enquiry goes straight to the existing descriptions, choice 3; maintenance lets
            // the clerk choose between them and the language codes, choice 2.
            const int choice = s.mode == FDESC_ENQUIRE ? 3 : pcselbrw({"browse_lang_codes", "browse_existing"});
            if (choice == 2) {
                char code[16], description[64] = {};
                field_set(code, s.language);
                if (!narr_code_browse("001", code, description)) continue;
                field_set(s.language, rtrim(code));
            } else if (choice == 3) {
                if (!browse_existing(s)) continue;
            } else {
                continue;
            }
            // A language picked from a browse goes on as if it had been typed and F9 pressed,
            // through the same check and read.
            key = 9;
        }
        if (key != 9 && key != 0) continue;
        if (!narr_code_check("001", s.language, 1, 0)) continue;
        putfield("language_maint", "description", narr_code_desc("001", s.language));
        if (read_language(s)) return true;
    }
}

void description_screen(fdesc_screen& s) {
    char key[40];
    desc_key(key, s.warehouse, s.product, s.language);
    if (s.mode == FDESC_ENQUIRE) {
        putfield("language_maint", "language", s.language, "short_desc", rtrim(field_text(s.row.short_desc)),
                 "long_desc", rtrim(field_text(s.row.long_desc)));
        keys_allow_only({1});
        keys_apply();
        fkeys(fmsg("f1"));
        WRecordSourceLocation("GETKEY", "stfordesc", __LINE__);
        getkey();
        putfield("language_maint", "short_desc", "");
        return;
    }
    bool is_new = !s.existed;
    if (rtrim(field_text(s.row.short_desc)).empty()) {
        std::snprintf(s.row.short_desc, sizeof s.row.short_desc, "%-20s", "");
        // A row without a short text is treated as new even when it was on file, so F1 erases it,
        // along with any long text it has.
        is_new = true;
    }
    if (rtrim(field_text(s.row.long_desc)).empty())
        std::snprintf(s.row.long_desc, sizeof s.row.long_desc, "%-40s", "");
    // Copied after the blanks are filled in, so the padding alone does not count as a change and
    // raise the question on F1.
    const stfdesc_row shown = s.row;
    for (;;) {
        keys_allow_only({1, 5, 9});
        keys_apply();
        fkeys(fmsg(s.existed ? "f1_f5_f9" : "f1_f9"));
        usefield(1, "short_desc", 0, s.row.short_desc, "S20");
        usefield(2, "long_desc", 0, s.row.long_desc, "S40");
        WRecordSourceLocation("GETFIELD", "stfordesc", __LINE__);
        const int k = newget(1, 0);
        if (k == 1) {
            const bool changed = _scomp(s.row.short_desc, shown.short_desc) != 0 ||
                                 _scomp(s.row.long_desc, shown.long_desc) != 0;
            if (changed) {
                keys_allow_only({1, 9});
                keys_apply();
                poplist({fmsg("confirm_quit")});
                // Anything but F9 goes back to the texts, which still hold what was typed.
                if (gotkey != 9) continue;
            }
            if (is_new) erase_row(s.h, key, false);
            break;
        }
        if (k == 9) {
            if (ARewrite(s.h, &s.row, ROW, 0) < 0) fpopmsg("desc_write_failed", s.language, errcode);
            break;
        }
        if (k == 5) {
            if (!AConfirmErase(s.h, 0, 0)) continue;
            erase_row(s.h, key, false);
            break;
        }
    }
    // Every way out of the loop comes through here and gives up the lock taken by read_language.
    dbi_unlock(s.h, 0);
    putfield("language_maint", "short_desc", "");
}

}  // namespace

int st_foreign_desc(const char* warehouse, const char* product, char* language, char* short_out, char* long_out,
                    int mode, int archive) {
    const int h = handle_of(archive);
    if (mode == FDESC_LOOKUP) {
        // The outputs are emptied before the handle is tested, so a table that does not open also
        // leaves empty texts.
        if (short_out) short_out[0] = '\0';
        if (long_out) long_out[0] = '\0';
        if (h < 0) return 0;
        char key[40];
        desc_key(key, warehouse, product, language);
        stfdesc_row row{};
        if (ARead(h, DBI_EQUAL, key, 1, 0, &row, ROW) < 0) return 0;
        if (short_out) std::snprintf(short_out, 21, "%s", std::string(field_text(row.short_desc)).c_str());
        if (long_out) std::snprintf(long_out, 41, "%s", std::string(field_text(row.long_desc)).c_str());
        return -1;
    }
    app_context_scope app("st", "foreign_descriptions", 3);
    openform("language_maint");
    fdesc_screen s{warehouse, product, mode, archive, h};
    if (language) field_set(s.language, rtrim(language));
    while (h >= 0 && language_prompt(s)) description_screen(s);
    closform("language_maint");
    if (language) std::snprintf(language, 11, "%s", s.language);
    return -1;
}

int st_foreign_desc_delete(const char* warehouse, const char* product, int archive) {
    const int h = handle_of(archive);
    if (h < 0) return -1;
    char prefix[24];
    product_prefix(prefix, warehouse, product);
    for (;;) {
        char key[40];
        std::snprintf(key, sizeof key, "%s", prefix);
        // This read only places the handle at the prefix, so its result is not looked at; the next
        // read brings the first row from there. Each pass starts again from the prefix, as the row
        // found before has been erased.
        ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
        stfdesc_row row{};
        // Comparing all 22 characters ends the walk at CHAIRS when CHAIR is removed: the padded
        // blank differs from the S.
        if (ARead(h, DBI_NEXT, key, 1, 0, &row, ROW) < 0 || std::memcmp(&row, prefix, 22) != 0) break;
        char row_key[40];
        std::memcpy(row_key, &row, 32);
        row_key[32] = '\0';
        // A row that stays must end the loop, since the next pass would find the same row again.
        if (!erase_row(h, row_key, true)) break;
    }
    FileClose(archive ? FILE_AFDESC : FILE_STFDESC, SLOT);
    return -1;
}

int st_foreign_desc_copy(const char* source_key, const char* new_key) {
    const int reader = FileOpen(FILE_STFDESC, 1);
    // Writing goes through a second slot, so the handle whose place drives the loop is used for
    // reading only.
    const int writer = FileOpen(FILE_STFDESC, 2);
    if (reader < 0 || writer < 0) return 0;
    char prefix[24], target[24];
    std::snprintf(prefix, sizeof prefix, "%-22.22s", source_key ? source_key : "");
    std::snprintf(target, sizeof target, "%-22.22s", new_key ? new_key : "");
    char key[40];
    std::snprintf(key, sizeof key, "%s", prefix);
    ARead(reader, DBI_EQUAL, key, 1, 0, nullptr, 0);
    stfdesc_row row{};
    while (ARead(reader, DBI_NEXT, key, 1, 0, &row, ROW) >= 0 && std::memcmp(&row, prefix, 22) == 0) {
        char front[40];
        // Only the 32 key characters are replaced: the new stock key in front, then the row's own
        // language. The texts are written as they were read.
        std::snprintf(front, sizeof front, "%-22.22s%-10.10s", target, std::string(rtrim(field_text(row.language))).c_str());
        std::memcpy(&row, front, 32);
        row.language[10] = '\0';
        if (AWrite(writer, &row, ROW, 0) < 0) return 0;
    }
    return -1;
}
