/*
 * Runs the screen on which the numbered text pages of one stock item are walked through and, when
 * maintaining, made, changed and erased. techdesc_pages fills one tech_screen that the other
 * functions share: a row is read into it, unpacked into lines, edited there and packed back when
 * the page is left. Control alternates between the page prompt (get_page) and the text (get_text)
 * until end is set. A page has to pass through check_blank before another is read, because reading
 * replaces the row and its lines and gives up the lock.
 */
#include "common/stock/tech_pages/tech_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/context_stack/context_stack.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr int ROW = 820;
constexpr int LINES = 12;
constexpr int LINE_AT = 26;      // text line r at 26 + 62 (r - 1)
// A slot holds 60 characters, a NUL and one more byte. The twelfth line starts at 26 + 62 * 11 =
// 708, so its slot ends at 770, where the trailer begins.
constexpr int LINE_SLOT = 62;
constexpr int TRAILER_AT = 770;  // 48 characters and a NUL

struct tech_screen {
    // Blank padded to 22 characters, since same_item compares it byte for byte with the start of a
    // row.
    char key[23] = {};
    bool maintain = false;
    int first = 1, last = 999;
    int h = -1;
    char row[ROW] = {};
    int page = 0;
    // The current page was made in this visit and is not on file yet: it
    // is written when it is left with text, so that a clerk on a new page
    // holds none of the company's writes.
    bool created = false;
    // The last finding of check_blank; deleting in get_text uses it to tell whether a page with
    // text is left to ask about.
    bool was_blank = false;
    bool end = false;
    // Counted from 1 and kept within 1 to 12 by techdesc_pages, as they index lines.
    int first_row = 1, last_row = LINES;
    char lines[LINES][61] = {};
    // Holds the number shown and also the one typed at the prompt, so it can differ from page,
    // which changes only in take_row.
    char page_text[4] = {};
    gosub_stack stack;
};

bool same_item(const tech_screen& s) { return std::memcmp(s.row, s.key, 22) == 0; }

void take_row(tech_screen& s) {
    s.page = std::atoi(std::string(s.row + 22, 3).c_str());
    // Trailing blanks are cut here and put back by check_blank, so a line of 60 blanks is empty
    // while it is edited.
    for (int r = 0; r < LINES; ++r) field_set(s.lines[r], rtrim(field_text(s.row + LINE_AT + r * LINE_SLOT, 61)));
    std::snprintf(s.page_text, sizeof s.page_text, "%03d", s.page);
}

// Blank pads the item and zero pads the page, so pages sort by number: page 3 of "01WIDGET" is the
// name, 14 blanks and "003".
void page_key(const tech_screen& s, int page, char (&key)[32]) {
    std::snprintf(key, sizeof key, "%-22.22s%03d", s.key, page);
}

// Makes the blank page of the number, not yet written (the page left
// before is no longer held).
bool create_page(tech_screen& s, int page) {
    dbi_unlock(s.h, 0);
    std::memset(s.row, 0, sizeof s.row);
    char key[32];
    page_key(s, page, key);
    // Copies the 25 key characters without their NUL; byte 25 is already zero.
    std::memcpy(s.row, key, 25);
    for (int r = 0; r < LINES; ++r) std::memset(s.row + LINE_AT + r * LINE_SLOT, ' ', 60);
    std::memset(s.row + TRAILER_AT, ' ', 48);
    take_row(s);
    s.created = true;
    return true;
}

// Reads the page of the number (when maintaining with lock, the page left
// before no longer held); the status.
int read_page(tech_screen& s, int page) {
    if (s.maintain) dbi_unlock(s.h, 0);
    char key[32];
    page_key(s, page, key);
    const int st = ARead(s.h, DBI_EQUAL, key, 1, s.maintain ? 1 : 0, s.row, ROW);
    // On a failed read page, lines and created stay as they were, so a reader who asks for a
    // missing page still steps from the page before it.
    if (st >= 0) {
        take_row(s);
        s.created = false;
    }
    return st;
}

void tech_locked(tech_screen& s, int page) { fpopmsg("tech_locked", rtrim(std::string(s.key + 2, 20)), page); }

// Tries the first number of the range itself. If that page is missing, maintaining makes it blank,
// while reading takes the item's next page on file; a held page or an item without pages sets end,
// which callers must test before showing anything.
void read_first(tech_screen& s) {
    gosub(s.stack, "read_first", [&] {
        const int st = read_page(s, s.first);
        if (st >= 0) return gosub_return(s.stack);
        if (st == LOCKED) {
            tech_locked(s, s.first);
            s.end = true;
            return gosub_return(s.stack);
        }
        if (s.maintain) {
            if (!create_page(s, s.first)) s.end = true;
            return gosub_return(s.stack);
        }
        char key[32];
        // The exact read that just failed has placed the table where the key would stand, so the
        // next row is the item's lowest later page, or another item's row.
        if (ARead(s.h, DBI_NEXT, key, 1, 0, s.row, ROW) >= 0 && same_item(s)) {
            take_row(s);
            return gosub_return(s.stack);
        }
        fpopmsg("no_tech_recs");
        s.end = true;
        return gosub_return(s.stack);
    });
}

// The next (step 1) or previous (step -1) page of the item, made when
// maintaining within the range, else the first again.
void read_step(tech_screen& s, int step) {
    gosub(s.stack, step > 0 ? "read_next" : "read_prev", [&] {
        char key[32];
        page_key(s, s.page, key);
        // Only positions the table, with no row wanted. It serves for a page not on file too,
        // whose neighbours are then found from its number.
        ARead(s.h, DBI_EQUAL, key, 1, 0, nullptr, 0);
        // Read without a lock first: the neighbouring row may be another
        // item's page, which this screen must not hold.
        const int st = ARead(s.h, step > 0 ? DBI_NEXT : DBI_PREVIOUS, key, 1, 0, s.row, ROW);
        if (st >= 0 && same_item(s)) {
            const int page = std::atoi(std::string(s.row + 22, 3).c_str());
            if (!s.maintain) {
                take_row(s);
                s.created = false;
                return gosub_return(s.stack);
            }
            // Reads the neighbour again by key, now with lock, once it is known to belong to the
            // item.
            const int locked = read_page(s, page);
            if (locked >= 0) return gosub_return(s.stack);
            if (locked == LOCKED) tech_locked(s, page);
            read_first(s);
            return gosub_return(s.stack);
        }
        // Reached when the item has no further page that way. With pages 1 and 3 on file and a
        // range of 1 to 3, a step on from 1 finds 3 and passes over 2; a step on from 3 gives 4,
        // outside the range, and goes back to the first.
        const int page = s.page + step;
        if (s.maintain && page >= s.first && page <= s.last && create_page(s, page)) return gosub_return(s.stack);
        read_first(s);
        return gosub_return(s.stack);
    });
}

void show_page(tech_screen& s) {
    gosub(s.stack, "show_page", [&] {
        putfield("tech_details", "page", s.page_text);
        for (int r = s.first_row; r <= s.last_row; ++r) putarray("tech_details", "text", r, s.lines[r - 1]);
        return gosub_return(s.stack);
    });
}

// Erases the current page (a page made in this visit is not on file) and
// positions the table on its key again.
void erase_page(tech_screen& s) {
    // A page made in this visit has no row, so an erase would have nothing of its own to act on.
    if (!s.created && AErase(s.h) < 0) fpopmsg("tech_erase_failed", s.page, errcode);
    char key[32];
    page_key(s, s.page, key);
    ARead(s.h, DBI_EQUAL, key, 1, 0, nullptr, 0);
}

// Leaves the current page: erased when all its shown lines are blank,
// else written.
void check_blank(tech_screen& s) {
    gosub(s.stack, "check_blank", [&] {
        // Reading returns before was_blank is touched or anything is written.
        if (!s.maintain) return gosub_return(s.stack);
        s.was_blank = true;
        for (int r = s.first_row; r <= s.last_row; ++r)
            if (!trim(s.lines[r - 1]).empty()) s.was_blank = false;
        if (s.was_blank) {
            erase_page(s);
            return gosub_return(s.stack);
        }
        // Packs all twelve lines, also those the form does not show, each padded to 60 characters
        // and closed by a NUL.
        for (int r = 0; r < LINES; ++r)
            std::snprintf(s.row + LINE_AT + r * LINE_SLOT, 61, "%-60.60s", s.lines[r]);
        if (!s.created) {
            if (ARewrite(s.h, s.row, ROW, 0) < 0) fpopmsg("tech_write_failed", s.page, errcode);
            return gosub_return(s.stack);
        }
        // A new page with text is written, and held as a page read.
        char key[32];
        page_key(s, s.page, key);
        // The read back with lock makes the new row the current one, so that later it can be
        // rewritten or erased like any page read. If the write fails, created stays set.
        if (AWrite(s.h, s.row, ROW, 0) < 0 || ARead(s.h, DBI_EQUAL, key, 1, 1, s.row, ROW) < 0) {
            fpopmsg("tech_write_failed", s.page, errcode);
            return gosub_return(s.stack);
        }
        s.created = false;
        return gosub_return(s.stack);
    });
}

void go_page(tech_screen& s, int page) {
    // Must come before read_page, which would overwrite the text not yet written.
    check_blank(s);
    const int st = read_page(s, page);
    // LOCKED is also below zero, so it is tested first; otherwise a page held by another user
    // would be taken for a missing one and made anew.
    if (st == LOCKED) {
        tech_locked(s, page);
        read_first(s);
    } else if (st < 0) {
        if (!s.maintain) fpopmsg("page_does_not_exist", page);
        else if (!create_page(s, page)) read_first(s);
    }
    show_page(s);
}

// The page prompt. True when (maintaining) the clerk goes on to the text;
// false when the screen ends.
bool get_page(tech_screen& s) {
    bool to_text = false;
    gosub(s.stack, "get_page", [&] {
        for (;;) {
            keys_allow_only({1, 2, 3, 4, 5, 6, 7, 8, 9});
            keys_apply();
            fkeys(fmsg("list_13679"));
            usefield(1, "page", 0, s.page_text, "S3");
            WRecordSourceLocation("GETFIELD", "tech_pages", __LINE__);
            const int key = newget(1, 0);
            if (key == 1) {
                // Leaves without check_blank, so text typed since the page was last written is
                // dropped.
                if (s.maintain && s.created) erase_page(s);
                s.end = true;
                return gosub_return(s.stack);
            }
            if (key == 3) {
                check_blank(s);
                read_first(s);
                if (s.end) return gosub_return(s.stack);
                show_page(s);
            } else if (key == 6 || key == 7) {
                check_blank(s);
                read_step(s, key == 6 ? 1 : -1);
                if (s.end) return gosub_return(s.stack);
                show_page(s);
            } else if (key == 9 || key == 0) {
                // Text that is no number gives 0, which the range check refuses because first is
                // at least 1.
                const int page = std::atoi(s.page_text);
                if (page < s.first || page > s.last) {
                    fpopmsg("page_range_err", s.first, s.last);
                    continue;
                }
                go_page(s, page);
                if (s.maintain) {
                    to_text = true;
                    return gosub_return(s.stack);
                }
            } else {
                bell();
            }
        }
    });
    return to_text;
}

void get_text(tech_screen& s) {
    gosub(s.stack, "get_text", [&] {
        int start = 1;
        for (;;) {
            keys_allow_only({1, 3, 4, 5, 6, 7, 9});
            keys_apply();
            fkeys(fmsg("list_1345679"));
            int n = 0;
            for (int r = s.first_row; r <= s.last_row; ++r)
                usefield(++n, "text", r, field_ref(s.lines[r - 1], sizeof s.lines[r - 1]), "S60");
            WRecordSourceLocation("GETFIELD", "tech_pages", __LINE__);
            const int key = newget(start, 0);
            switch (key) {
                case 1:
                    if (s.created) erase_page(s);
                    s.end = true;
                    return gosub_return(s.stack);
                case 3:
                    check_blank(s);
                    read_first(s);
                    if (s.end) return gosub_return(s.stack);
                    show_page(s);
                    start = 1;
                    break;
                case 4:
                    // Typed text stays in lines while the prompt is open and is written only when
                    // the clerk moves to a page from there.
                    if (!get_page(s)) return gosub_return(s.stack);
                    start = 1;
                    break;
                case 5: {
                    // A blank page is gone after this call and needs no question. One with text is
                    // written first, so refusing the question loses nothing.
                    check_blank(s);
                    if (!s.was_blank) {
                        keys_allow_only({1, 5});
                        keys_apply();
                        poplist({fmsg("confirm_quit")});
                        if (gotkey != 5) {
                            start = fieldnum;
                            break;
                        }
                        char key_text[32];
                        page_key(s, s.page, key_text);
                        // Makes the page the current, locked row again before it is erased.
                        if (ARead(s.h, DBI_EQUAL, key_text, 1, 1, nullptr, 0) >= 0) erase_page(s);
                    }
                    // Steps on from the number of the erased page, which is still in page.
                    read_step(s, 1);
                    if (s.end) return gosub_return(s.stack);
                    show_page(s);
                    if (!get_page(s)) return gosub_return(s.stack);
                    start = 1;
                    break;
                }
                case 6:
                case 7:
                    check_blank(s);
                    read_step(s, key == 6 ? 1 : -1);
                    if (s.end) return gosub_return(s.stack);
                    show_page(s);
                    start = 1;
                    break;
                case 9:
                    check_blank(s);
                    s.end = true;
                    return gosub_return(s.stack);
                default:
                    bell();
                    start = fieldnum;
                    break;
            }
        }
    });
}

}  // namespace

void techdesc_pages(const char* stock_key, int maintain, int first, int last, const char* module,
                    const char* application, int archive) {
    static tech_screen s;
    // The state is static, so each call clears what the last one left.
    s = tech_screen{};
    std::snprintf(s.key, sizeof s.key, "%-22.22s", stock_key ? stock_key : "");
    s.maintain = maintain != 0;
    // Numbers start at 1 and the range is never empty: 0 to 5 becomes 1 to 5, and 5 to 2 becomes 5
    // to 5.
    s.first = first < 1 ? 1 : first;
    s.last = last < s.first ? s.first : last;
    setapp("st", "st_stock_maint", 10);
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", std::string(rtrim(syskey_get("STFILESDD", "00"))).c_str(),
                  archive ? "atech.m" : "sttech.m");
    const bool opened = AOpen(path, nullptr, s.maintain ? 1 : 0, &s.h, s.maintain ? 1 : 0, 0) >= 0;
    dbi_handle tech(s.h);
    if (opened && openform("tech_details") == 0) {
        int first_row = 1, last_row = LINES;
        // The form may show fewer than twelve lines; the limits below keep the index into lines
        // within the array whatever it answers.
        arraylim("text", &first_row, &last_row);
        s.first_row = first_row < 1 ? 1 : first_row;
        s.last_row = last_row > LINES ? LINES : last_row;
        read_first(s);
        if (!s.end) {
            show_page(s);
            while (!s.end && get_page(s)) get_text(s);
        }
        closform("tech_details");
    } else {
        fpopmsg("techdesc_failed", rtrim(s.key), errcode);
    }
    tech.reset();
    // Reached after a failed opening too, so the caller's application is selected again either
    // way.
    setapp(module ? module : "", application ? application : "", 10);
}
