/*
 * Turns a journal into a work file of resource posting lines and hands that file to the posting
 * run. The pages are walked in key order under lock; each slot of a page is matched to its rljx.m
 * row through the line number worked out from page and slot, and both together make one posting
 * line. Posting starts only after the pages are unlocked and the file is closed without an error,
 * so a partly written file is never posted.
 */
#include "common/projects/resource_journal/resource_postings_journal.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/journals/journal_record.h"
#include "extensions/ledgers.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "common/projects/resource_journal/resource_posting_period.h"
#include "common/projects/resource_postings/resource_postings.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/tables/journal_io.h"
#include "table_modules/resource.h"
#include "tables/resource_ledger.h"

namespace {

// Slot of the rljx.m and rlcl.m reads; the journal pages are read on the caller's handle instead.
constexpr int SLOT = 1;
// Longest path of a work file.
constexpr size_t PATH_MAX_LENGTH = 45;

std::string text_of(const char* s, size_t width) { return std::string(rtrim(field_text(s, width))); }
template <size_t N>
std::string text_of(const char (&f)[N]) {
    return text_of(f, N);
}

int page_read_locked(int handle, const std::string& journal, char* key, nljrn_record* page, nljrn_x* x) {
    // A lock status from errcode makes the wait try the same read again; a status below 0 at the
    // end tells pages_write that it has no page.
    row_lock_policy policy;
    policy.popup = "journal_locked";
    policy.popup_text = journal.c_str();
    return wait_for_row_lock(
        [&] {
            nljrn_readx(handle, key, 1, page, x);
            return errcode;
        },
        policy);
}

// The period of the line's resource class, blank when the class is not on
// file.
std::string class_period(const rljx_row& r) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The class is looked up by code and the period of the details together: ten characters of
    // class, then five of period.
    std::snprintf(key, sizeof key, "%-10.10s%-5.5s", text_of(r.class_code).c_str(), text_of(r.period).c_str());
    rlcl_row c{};
    if (!rlcl_read(&c, 0, SLOT, 'D', 1, key)) return "";
    return text_of(c.period, sizeof c.period);
}

// The posting line of slot s of the page; false when the slot has no
// resource line to post.
bool slot_line(const std::string& journal, const nljrn_record& page, int page_no, int line_no, int s,
               rl_posting_line* line) {
    char key[RECORD_KEY_MAX + 1] = {};
    ref_with_seq_format(journal.c_str(), page_no, line_no, key);
    rljx_row r{};
    // The row is read without lock; the page it belongs to is locked by pages_write meanwhile.
    if (!rljx_read(&r, 0, SLOT, 'D', 1, key)) return false;
    const std::string code = text_of(page.code[s], 18);
    if (code == "DELETE") return false;
    if (text_of(r.project).empty() && text_of(r.expense).empty()) return false;
    std::memset(line, 0, sizeof *line);
    field_set(line->project, text_of(r.project));
    field_set(line->expense, text_of(r.expense));
    field_set(line->period_code, text_of(r.period));
    // Two periods go into the line: period_code is the one on the details, period the one to post
    // in. A class not on file gives a blank period here, which rl_posting_period answers with
    // PRPERIOD.
    field_set(line->period, rl_posting_period(class_period(r).c_str()));
    field_set(line->code1, text_of(r.code1));
    field_set(line->resource_type, text_of(r.resource_type));
    field_set(line->resource, text_of(r.resource));
    field_set(line->unit, text_of(r.unit));
    field_set(line->code2, text_of(r.code2));
    field_set(line->line_flag, text_of(r.line_flag));
    field_set(line->nominal1, text_of(r.nominal));
    // nominal1 comes from the details and nominal2 from the journal line itself.
    field_set(line->nominal2, code);
    // The ten texts lie end to end in one field, 41 bytes each, so the third starts at byte 82.
    for (int i = 0; i < 10; ++i) field_set(line->texts[i], text_of(r.texts + 41 * i, 41));
    field_set(line->reference1, text_of(r.references, 11));
    field_set(line->reference2, text_of(r.references + 11, 11));
    field_set(line->reference3, text_of(r.references + 22, 11));
    field_set(line->narrative, text_of(page.narrative[s], 22).substr(0, 10));
    line->date = r.line_date;
    line->quantity = r.quantity;
    // amount2 reverses the amount of the details and value that of the journal line; the quantity
    // keeps its sign.
    line->amount2 = -r.amount;
    line->value = -page.base_amount[s];
    return true;
}

// Writes the lines of every page of the journal; the number written, -1
// when a write failed.
int pages_write(const std::string& journal, int handle, std::FILE* file) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Padding the number to 14 characters leaves the page part blank, which is the key of page 0.
    std::snprintf(key, sizeof key, "%-14.14s", journal.c_str());
    nljrn_record page{};
    nljrn_x x{};
    if (page_read_locked(handle, journal, key, &page, &x) < 0) return 0;
    const bool native = nljrn_native_layout() != 0;
    const int slots = nljrn_line_slots();
    const std::string number(page.key, 10);
    int written = 0;
    while (true) {
        const int page_no = std::atoi(std::string(page.key + 11, 3).c_str());
        for (int s = 0; s < slots; ++s) {
            const int line_no = native ? page_no * 30 + s : page_no * 10 + 1 + s;
            rl_posting_line line;
            if (!slot_line(journal, page, page_no, line_no, s, &line)) continue;
            if (rl_write_line(file, line) < 0) {
                dbi_unlock(handle, 0);
                return -1;
            }
            ++written;
        }
        dbi_unlock(handle, 0);
        nljrn_readx_next(handle, key, 1, &page, &x);
        // Pages follow each other by key, so gaps in the page numbers do no harm; the walk ends at
        // the first key with another journal number.
        if (errcode < 0 || std::memcmp(page.key, number.data(), number.size()) != 0) break;
    }
    // The read that ended the loop asks for a lock too, and may have taken it on a page of the
    // next journal.
    dbi_unlock(handle, 0);
    return written;
}

}  // namespace

int rl_postings_journal(const char* journal, const char* directory, int handle) {
    const app_context_scope context("rl", "resource_postings", 10);
    const std::string number(rtrim(journal ? journal : ""));
    char name[48];
    // The remainder keeps the number within five digits. A shorter one is padded by the format and
    // trimmed again: 42 gives "rlp42.t".
    std::snprintf(name, sizeof name, "rlp%-5ld", uniqueno() % 100000);
    std::string path = std::string(rtrim(name)) + ".t";
    if (directory && directory[0]) path = std::string(directory) + "/" + path;
    if (path.size() > PATH_MAX_LENGTH + (directory ? std::strlen(directory) + 1 : 0)) return 0;
    std::FILE* file = file_open(path, "w");
    if (!file) return 0;
    const int written = pages_write(number, handle, file);
    // Buffered lines may reach the disk only at the close, so its result counts as much as that of
    // each write.
    const bool closed = std::fclose(file) == 0;
    if (written < 0 || !closed) {
        // A file that was not written whole is not posted.
        file_remove(path);
        return 0;
    }
    if (written == 0) {
        file_remove(path);
        return -1;
    }
    // From here the file belongs to the posting run, which removes it once posted and keeps it
    // when the run fails.
    return rl_post_resource(path.c_str());
}
