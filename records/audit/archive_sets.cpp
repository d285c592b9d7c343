/*
 * Settles which directory and set of archive files a program reads, and lets a clerk browse the
 * recorded archives or look into the file of one. arc_set_choose reads the module's system keys
 * and either checks a fixed set or hands over to arc_set_entry, whose form can be filled from
 * arc_browse. Both ways pass through arc_path_set_check before the caller's buffers are written.
 * ShowArchiveHistory starts from one control row, opens its file with arc_file_open, then browses
 * or prints the rows. Scans of the control file place an index with a 'D' read and step with 'N'
 * reads until the name changes.
 */
#include "records/audit/archive_sets.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/audit/audit_browse.h"
#include "records/audit/audit_report.h"
#include "records/audit/audit_rows.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/tables/dbfuncs.h"
#include "records/tables/generic.h"

namespace {

constexpr char kEntryForm[] = "Aarchive_set_entry";
constexpr char kPickForm[] = "Aarchive_browse_pick";
constexpr char kEnquiryForm[] = "Aarchive_enquiry";

// Gives back a string of its own, so the result stays valid when the record or buffer it was cut
// from is overwritten.
std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// The archive's fields, for a form.
au_fields details(const archive_control_record* r, const db_description* d) {
    const long date = audit_get_i32(r->date);
    // The description may be null, which leaves table_description blank. A date of zero or less
    // also shows as blank instead of being converted.
    return {{"archive_set", 0, trimmed(field_text(r->name, 4)), "-S3"},
            {"set_instance", 0, trimmed(r->reserved), "-N6.0"},
            {"archive_number", 0, std::string(trim(r->sequence)), "-N6.0"},
            {"table_name", 0, trimmed(r->table), "-S20"},
            {"table_description", 0, d ? d->title : std::string(), "-S60"},
            {"archive_date", 0, date > 0 ? datconv(date) : std::string(), "-D8"},
            {"audit_reference", 0, std::string(trim(r->parent)), "-N12.0"},
            {"archive_file", 0, trimmed(r->file), "-S8"},
            {"archive_path", 0, trimmed(r->archive_path), "-S30"},
            {"archive_user", 0, trimmed(r->archive_user), "-S8"},
            {"archive_time", 0, au_time_text(audit_get_i32(r->archive_time)), "-S8"},
            {"completed", 0, trimmed(r->completed), "-Y1"},
            {"rows_written", 0, std::to_string(audit_get_i32(r->rows_written)), "-N10"},
            {"rows_missed", 0, std::to_string(audit_get_i32(r->rows_missed)), "-N10"}};
}

// The precision carries the length because a string_view need not end in a zero byte. Text that is
// too long is cut to size - 1 characters, and the result is always terminated.
void text_into(char* out, size_t size, std::string_view text) {
    std::snprintf(out, size, "%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace

bool arc_set_check(const char* set, int pop) {
    // Null counts as an empty set. The cut comes before the test, so "AB1*" is checked as "AB1"
    // and passes, while "A 1" fails on its inner blank.
    const std::string s = std::string(set ? set : "").substr(0, 3);
    for (const char c : trimmed(s)) {
        // The cast is needed because isalnum is undefined for a negative char, which characters
        // above 127 can be.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            if (pop == -1) fpopmsg("archive_invalid_set", trimmed(s));
            return false;
        }
    }
    return true;
}

// The path is tested before the set, so when both are bad the clerk is told of the path and *field
// is 2. On success *field keeps its value.
bool arc_path_set_check(const char* path, const char* set, int* field, int pop) {
    const std::string p = trimmed(path ? path : "");
    const std::string s = trimmed(set ? set : "");
    if (p.empty() && s.empty()) return true;
    if (!valpath(p.c_str())) {
        if (pop == -1) fpopmsg("bad_path", p);
        if (field) *field = 2;
        return false;
    }
    if (!arc_set_check(s.c_str(), pop)) {
        if (field) *field = 1;
        return false;
    }
    return true;
}

// Walks the table's control rows in order 3 and keeps the best one seen. row is written only when
// the table has an archive.
bool arc_latest(const char* table, archive_control_record* row) {
    archive_control_record probe{};
    text_into(probe.table, sizeof probe.table, trimmed(table));
    // The result is ignored because this read only places the index at the table; the rows
    // themselves come from the 'N' reads below.
    FileRead(ARCHIVE_CONTROL_FILE, 1, 'D', 3, nullptr, 0, &probe, 0);
    bool found = false;
    long best_date = 0;
    long best_number = 0;
    archive_control_record best{};
    archive_control_record r{};
    while (FileRead(ARCHIVE_CONTROL_FILE, 1, 'N', 3, nullptr, 0, &r, 0)) {
        if (trimmed(r.table) != trimmed(table)) break;
        const long date = audit_get_i32(r.date);
        const long number = std::atol(r.sequence);
        // The date decides first and the number breaks a tie: with the same date, number 12
        // replaces number 9, but number 12 of an earlier date does not. The numbers are compared
        // as longs, not as text.
        if (!found || date > best_date || (date == best_date && number > best_number)) {
            best = r;
            best_date = date;
            best_number = number;
            found = true;
        }
    }
    if (!found) return false;
    // Read again by its number, as the archive table holds it now.
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", best.sequence);
    // If the second read fails, the copy kept from the scan is handed back, so a true result
    // always comes with a filled row.
    if (!FileRead(ARCHIVE_CONTROL_FILE, 1, 'D', 1, key, 0, row, 0)) *row = best;
    return true;
}

bool arc_browse(archive_control_record* row, int order, const char* table) {
    const app_context_scope context("au", "tables", 0);
    for (;;) {
        int chosen = order;
        if (order == 0) {
            const int pick = pcselbrw({"c_table_name", "c_archive_set", "c_archive_number", "c_archive_file"});
            // The answers 2 to 5 stand for the four captions in turn and map to index orders: 2
            // (table name) gives order 3, and 5 (file) gives order 5. Any other answer leaves the
            // browse.
            static constexpr int kOrders[] = {3, 2, 1, 5};
            if (pick < 2 || pick > 5) return false;
            chosen = kOrders[pick - 2];
        }
        const int handle = FileOpen(ARCHIVE_CONTROL_FILE, 1);
        if (handle < 0) {
            fpopmsg("file_not_available", FileName(ARCHIVE_CONTROL_FILE));
            return false;
        }
        // Stored rows: set 0/8, instance 8/6, number 14/6, table 21/20,
        // date 41/6 as digits, reference 48/13, file 61/9, time 110/4.
        int n = 0;
        // Each call takes the next column number, so the order of the calls below is the order on
        // the screen, and n ends as the count that browse needs.
        const auto text = [&n](const char* name, int width, int offset) {
            brformat(++n, fmsg(std::string("c_") + name), BR_TEXT, width, offset);
        };
        // The field that leads the chosen order is shown first and the rest follow, each once.
        // Order 5 gives file, table, date, set, number; order 3 gives table, date, set, number,
        // file.
        if (chosen == 1) text("archive_number", 6, 14);
        if (chosen == 2) {
            text("archive_set", 8, 0);
            text("archive_number", 6, 14);
        }
        if (chosen == 5) text("archive_file", 8, 61);
        text("table_name", 20, 21);
        text("date", 6, 41);
        if (chosen != 2) text("archive_set", 8, 0);
        if (chosen != 1 && chosen != 2) text("archive_number", 6, 14);
        if (chosen != 5) text("archive_file", 8, 61);
        std::string from;
        std::string to;
        // The table narrows the browse in order 3 alone; in the other orders archives of all
        // tables are listed. The name is padded to its stored 20 characters, and the upper end
        // adds six highest characters to take in every key that begins with it.
        if (table && *table && chosen == 3) {
            char padded[21];
            std::snprintf(padded, sizeof padded, "%-20.20s", table);
            from = padded;
            to = from + std::string(6, HighChar());
            brrange(from.c_str(), to.c_str());
        }
        BrTitle(fmsg("browse_archive_title"));
        std::vector<char> stored(static_cast<size_t>(FileRecLen(ARCHIVE_CONTROL_FILE)) + 1);
        char key[RECORD_KEY_MAX + 1] = "";
        std::snprintf(key, sizeof key, "%s", from.c_str());
        const int answer = browse(n, handle, key, RECORD_KEY_MAX, chosen, stored.data(), FileRecLen(ARCHIVE_CONTROL_FILE));
        if (answer == 9) {
            char number[RECORD_KEY_MAX + 1];
            // The archive number is six characters at offset 14 of the stored row, with no
            // terminator of its own, so the precision ends it. It is the key of order 1.
            std::snprintf(number, sizeof number, "%.6s", stored.data() + 14);
            return FileRead(ARCHIVE_CONTROL_FILE, 1, 'D', 1, number, 0, row, 0) != 0;
        }
        // A caller's fixed order ends here, while a clerk who picked the order goes back to that
        // choice.
        if (order != 0) return false;
    }
}

int arc_details_fields(const archive_control_record* row, int counter, const db_description* description) {
    return au_fields_bind(details(row, description), counter);
}

bool arc_set_entry(const char* table, char* path, char* set) {
    const app_context_scope context("au", "tables", 0);
    db_description* d = db_describe(table, 0);
    openform(kEntryForm);
    putfield(kEntryForm, "main_table", trimmed(table));
    archive_control_record latest{};
    // The latest archive is shown for information; without a description or an archive the form
    // still takes a set and path.
    if (d && arc_latest(table, &latest)) au_fields_put(kEntryForm, details(&latest, d));
    char set_typed[4] = "";
    char path_typed[31] = "";
    // Work is done on copies, so abandoning the form leaves the caller's path and set as they
    // were.
    std::snprintf(set_typed, sizeof set_typed, "%s", set);
    std::snprintf(path_typed, sizeof path_typed, "%s", path);
    bool accepted = false;
    int field = 1;
    for (;;) {
        fkeys(fnkey_prompt({"1", "2", "f9_accept"}));
        allowkey({1, 2, 9, 0});
        usefield(1, "archive_set_enter", 0, set_typed, "S3");
        usefield(2, "archive_path_enter", 0, path_typed, "S30");
        const int answer = newget(field, 0);
        if (answer == 1) break;
        if (answer == 2) {
            archive_control_record chosen{};
            if (arc_browse(&chosen, 0, nullptr)) {
                std::snprintf(set_typed, sizeof set_typed, "%.3s", chosen.name);
                std::snprintf(path_typed, sizeof path_typed, "%s", chosen.archive_path);
            }
            continue;
        }
        if (answer == 9) {
            // A failed check puts the number of the bad field into field, and the next newget
            // starts there with the typed text kept.
            if (arc_path_set_check(path_typed, set_typed, &field, -1)) {
                std::snprintf(set, 4, "%s", trimmed(set_typed).c_str());
                std::snprintf(path, 31, "%s", trimmed(path_typed).c_str());
                accepted = true;
                break;
            }
        }
    }
    allowkey({0});
    fkeys("");
    closform(kEntryForm);
    flushscr();
    if (d) db_undescribe(d);
    return accepted;
}

// The module is upper-cased to build the key names: "ce" asks for CEARCHGEN, CEARCHDD and
// CEARCHSET.
bool arc_set_choose(const char* module, const char* table, char* path, char* set) {
    std::string m = module ? module : "";
    for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!syskey_yes((m + "ARCHGEN").c_str(), "00")) return true;
    char chosen_path[31] = "";
    char chosen_set[4] = "";
    const char* dir = syskey_get((m + "ARCHDD").c_str(), "00");
    std::snprintf(chosen_path, sizeof chosen_path, "%s", trimmed(dir ? dir : "").c_str());
    const char* fixed = syskey_get((m + "ARCHSET").c_str(), "00");
    std::snprintf(chosen_set, sizeof chosen_set, "%.3s", trimmed(fixed ? fixed : "").c_str());
    // A fixed set skips the form, so a bad one ends the choice with false. Without one the form
    // opens with the directory already filled in. It may be accepted with both fields empty, and
    // then true comes with two empty strings.
    if (chosen_set[0]) {
        if (!arc_path_set_check(chosen_path, chosen_set, nullptr, -1)) return false;
    } else if (!arc_set_entry(table, chosen_path, chosen_set)) {
        return false;
    }
    std::snprintf(path, 31, "%s", chosen_path);
    std::snprintf(set, 4, "%s", chosen_set);
    return true;
}

bool arc_file_open(const db_description* description, const char* path, const char* file, int mode, int* handle,
                   int pop) {
    *handle = -1;
    char full[256];
    std::snprintf(full, sizeof full, "%s", trimmed(path ? path : "").c_str());
    PathEndSlash(full);
    const std::string name = trimmed(file ? file : "");
    const std::string where = std::string(full) + name;
    // The file's name comes from a stored row: it is a name, never a path.
    if (plain_file_name(name, 20)) {
        if (description->generic)
            *handle = dbi_genopen(where.c_str(), description->name.c_str(), mode, 1, 0);
        else
            AOpen(where.c_str(), nullptr, mode, handle, 0, 0);
    }
    // A refused name, which leaves the handle at -1, and a failed open both end here, and any
    // negative value is made -1 for the caller.
    if (*handle < 0) {
        *handle = -1;
        if (pop == -1) fpopmsg("archive_fail_open", where);
        return false;
    }
    return true;
}

long arc_file_count(const char* file) {
    archive_control_record probe{};
    text_into(probe.file, sizeof probe.file, trimmed(file ? file : ""));
    FileRead(ARCHIVE_CONTROL_FILE, 1, 'D', 5, nullptr, 0, &probe, 0);
    long count = 0;
    long written = 0;
    archive_control_record r{};
    while (FileRead(ARCHIVE_CONTROL_FILE, 1, 'N', 5, nullptr, 0, &r, 0)) {
        // Rows of one file lie together in order 5, so the first other name ends the count. Three
        // rows that wrote 100, 250 and 50 give a count of 3 and a total of 400.
        if (trimmed(r.file) != trimmed(file ? file : "")) break;
        ++count;
        written += audit_get_i32(r.rows_written);
    }
    if (count >= 2) fpopmsg("archive_multiple", trimmed(file), count, written);
    return count;
}

void ShowArchiveHistory(const archive_control_record* row) {
    const app_context_scope context("au", "tables", 0);
    db_description* d = dd_describe(trimmed(row->table).c_str(), "ShowArchiveHistory");
    openform(kEnquiryForm);
    au_fields_put(kEnquiryForm, details(row, d));
    char path[31];
    std::snprintf(path, sizeof path, "%s", trimmed(row->archive_path).c_str());
    const std::string file = trimmed(row->file);
    for (;;) {
        fkeys(fnkey_prompt({"1", "f9_accept", "10"}));
        allowkey({1, 9, 10, 0});
        usefield(1, "archive_path_now", 0, path, "S30");
        const int answer = newget(1, 0);
        if (answer == 1) break;
        if (answer != 9 && answer != 10) continue;
        const std::string p = trimmed(path);
        if (!valpath(p.c_str())) {
            fpopmsg("bad_path", p);
            continue;
        }
        // Declared inside the loop so that each pass has its own handle, as the clerk may have
        // typed another directory.
        dbi_handle archive;
        if (!arc_file_open(d, p.c_str(), file.c_str(), 0, archive.out(), -1)) continue;
        const int handle = archive.get();
        // Called for its message, which warns that the file holds the rows of more than one
        // archive; the count itself is not used.
        arc_file_count(file.c_str());
        const std::string comment = fmsg("comment_archive_file", file, p);
        if (answer == 9) {
            au_browse_options options{};
            std::snprintf(options.title, sizeof options.title, "%s",
                          fmsg("browse_archive_file", d->name, file, p).c_str());
            std::snprintf(options.comment, sizeof options.comment, "%s", comment.c_str());
            au_browse_rows(d, handle, 0, nullptr, nullptr, 0, &options);
        } else {
            au_report_range(d, handle, "", "", 4, comment.c_str(), "");
        }
    }
    allowkey({0});
    fkeys("");
    closform(kEnquiryForm);
    db_undescribe(d);
}
