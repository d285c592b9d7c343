// The project extension of nominal journals and the project postings of a
// journal's lines.
#include "common/projects/journal_projects/journal_projects.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/projects/project_ledger/project_ledger.h"
#include "common/projects/project_ledger/project_ledger_rows.h"
#include "extensions/ledgers.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_links.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "records/tables/project_xref_io.h"
#include "table_modules/project.h"
#include "table_modules/project_keys.h"
#include "table_modules/resource.h"
#include "tables/common_journals.h"
#include "tables/project_bom.h"
#include "tables/resource_ledger.h"

namespace {

constexpr int kSlot = 2;
constexpr int kCodeWidth = 21;  // a project or expense code of a slot with its NUL
constexpr int kBomSlot = 2;     // the project BOM posting links, as their other readers take them

std::string text_of(const char* s, size_t width) { return std::string(rtrim(field_text(s, width))); }

// The second copy of a page's extension (prsx.m) in its native layout:
// per line slot the descriptive fields and numbers of its posting line.
#pragma pack(push, 1)
struct journal_xref {
    char page_key[15];
    char reference2[NLJRN_SLOTS][11];
    char ref_name[NLJRN_SLOTS][41];
    char reference3[NLJRN_SLOTS][11];
    char ledger[NLJRN_SLOTS][3];
    char trans_date[NLJRN_SLOTS][9];
    char resource_type[NLJRN_SLOTS][11];
    char unit[NLJRN_SLOTS][11];
    double num_units[NLJRN_SLOTS];
    double rate[NLJRN_SLOTS];
};
#pragma pack(pop)
static_assert(sizeof(journal_xref) == PRSX_NATIVE_LENGTH);
static_assert(offsetof(journal_xref, ref_name) == 356 && offsetof(journal_xref, trans_date) == 2061 &&
              offsetof(journal_xref, rate) == 3270);

// Shows text in field of the journal line forms asked for.
void show(const char* field, const std::string& text, int on_line, int on_exploded) {
    if (on_line) putfield("lindet", field, text);
    if (on_exploded) putfield("prexploded", field, text);
}

}  // namespace

void nl_jrn_ext_key(const char* journal, int page, prjx_row* record) {
    char fields[11 + 2 + 4] = {};
    std::snprintf(fields, 11, "%-10.10s", journal ? journal : "");
    if (page > 0) {
        std::snprintf(fields + 11, 2, "/");
        std::snprintf(fields + 13, 4, "%03d", page % 1000);
    }
    prjx_key_pack(record->journal_key, fields);
}

int nl_jrn_ext_create(const char* journal, int page, prjx_row* record) {
    *record = prjx_row{};
    nl_jrn_ext_key(journal, page, record);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", record->journal_key);
    int read = prjx_read(record, 0, kSlot, 'D', 1, key);
    if (!read && errcode == MISSING) {
        const prjx_row empty = *record;
        if (prjx_write(&empty, kSlot, 0)) {
            std::snprintf(key, sizeof key, "%s", empty.journal_key);
            read = prjx_read(record, 0, kSlot, 'D', 1, key);
        }
    }
    if (!read) {
        // The journal's project codes would be lost: the program ends.
        if (user_present()) fpopmsg("error_jrn_ext");
        aborterr(fmsg("error_jrn_ext"));
    }
    return read;
}

int nl_jrn_ext_get(prjx_row* record) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", record->journal_key);
    prjx_row stored{};
    const bool stored_ok = prjx_read(&stored, 1, kSlot, 'D', 1, key)
                               ? prjx_rewrite(record, kSlot) != 0
                               : errcode == MISSING && prjx_write(record, kSlot, 0) != 0;
    if (!stored_ok) {
        prjx_unlock(kSlot);
        return 0;
    }
    std::snprintf(key, sizeof key, "%s", record->journal_key);
    return prjx_findkey(key, kSlot, 'D', 1);
}

int nl_proj_desc(pr_project_record* record, const char* project, int on_line, int on_exploded) {
    char key[RECORD_KEY_MAX] = {};
    prpj_key_pack(key, project ? project : "");
    *record = pr_project_record{};
    if (!prpj_read(record, 0, 1, 'D', 1, key)) {
        std::memset(record->row.description, 0, sizeof record->row.description);
        show("proj_desc", "", on_line, on_exploded);
        return 0;
    }
    // The access check of the row read (a table that is not secured lets
    // every row through).
    if (!SecAccessRow("prpj.m", &record->row, 0)) return -1;
    show("proj_desc", text_of(record->row.description, sizeof record->row.description), on_line, on_exploded);
    return 1;
}

int nl_exp_desc(pr_expense_record* record, const char* expense, int on_line, int on_exploded) {
    char key[RECORD_KEY_MAX] = {};
    prer_key_pack(key, expense ? expense : "");
    *record = pr_expense_record{};
    if (!prer_read(record, 0, 1, 'D', 1, key)) {
        std::memset(record->row.description, 0, sizeof record->row.description);
        show("exp_desc", "", on_line, on_exploded);
        return 0;
    }
    if (!SecAccessRow("prer.m", &record->row, 0)) return -1;
    show("exp_desc", text_of(record->row.description, sizeof record->row.description), on_line, on_exploded);
    return 1;
}

void ref_with_seq_format(const char* reference, int page, int line, char* key) {
    char fields[11 + 2 + 4 + 5] = {};
    std::snprintf(fields, 11, "%-10.10s", reference ? reference : "");
    if (page > 0) {
        std::snprintf(fields + 11, 2, "/");
        std::snprintf(fields + 13, 4, "%03d", page % 1000);
    }
    std::snprintf(fields + 17, 5, "%04u", static_cast<unsigned>(line) % 10000u);
    rl_ref_key_pack(key, fields);
}

namespace {

// Makes line a resource line when the journal line has resource details
// (rljx.m): the resource's description and codes, its type, unit, units
// and the rate they give. False when the line has none.
bool resource_line(const std::string& journal, int page_no, int line_no, pr_posting_line* line) {
    char key[RECORD_KEY_MAX] = {};
    ref_with_seq_format(journal.c_str(), page_no, line_no, key);
    rljx_row r{};
    if (!rljx_read(&r, 0, 1, 'D', 1, key)) return false;
    field_set(line->ledger, "RL");
    if (!rtrim(field_text(r.expense)).empty()) field_set(line->expense, rtrim(field_text(r.expense)));
    rlrs_row resource{};
    char rkey[RECORD_KEY_MAX] = {};
    std::snprintf(rkey, sizeof rkey, "%-10.10s", r.resource);
    if (rlrs_read(&resource, 0, 1, 'D', 1, rkey)) {
        field_set(line->ref_name, rtrim(field_text(resource.description)));
        field_set(line->analysis[0], rtrim(field_text(resource.code_a)));
        field_set(line->analysis[1], rtrim(field_text(resource.code_b)));
        field_set(line->analysis[2], rtrim(field_text(resource.code_c)));
    }
    field_set(line->resource_type, rtrim(field_text(r.resource_type)));
    field_set(line->unit, rtrim(field_text(r.unit)));
    line->num_units = r.quantity;
    // A line without units has no rate (never a division by nothing).
    line->rate = r.quantity != 0 ? r.amount / r.quantity : 0.0;
    return true;
}

// What the posting of one journal carries from page to page.
struct journal_run {
    std::string journal;
    std::string period;
    std::string default_year;
    bool vat_lines_out = false;
    bool second_copy = false;
    bool native = true;
    bool remap_next = true;  // the second copy's remap flag, alternating
    int written = 0;
    std::FILE* file = nullptr;
    // The project BOM posting links the lines took (their document
    // references): erased once the journal's lines are posted, so that a
    // posting that fails leaves them for the next try.
    std::vector<std::string> bom_postings;
};

// The year code of a page: its own, else the default; an adjustment page
// ('A') belongs to the year before the series, an opening one ('O') to 00.
std::string page_year(const journal_run& run, const nljrn_record& page) {
    const std::string own = text_of(page.year_indicator, sizeof page.year_indicator);
    if (own == "A") return "19";
    if (own == "O") return "00";
    if (own.empty() || own == "N") return run.default_year;
    return own;
}

// The project BOM links of a journal line: its posting link in pbpost.m
// (by the document reference the line's invoice gave it) names the detail
// of the order line and of the order the line's actuals go to.
void bom_links(journal_run& run, int page_no, int line_no, pr_posting_line* line) {
    char key[RECORD_KEY_MAX] = {};
    ref_with_seq_format(run.journal.c_str(), page_no, line_no, key);
    pbpost_row posting{};
    if (!FileRead(PB_POSTING_FILE, kBomSlot, 'D', 2, key, 0, &posting, 0)) return;
    field_set(line->link, text_of(posting.detail_ref, sizeof posting.detail_ref));
    field_set(line->link2, text_of(posting.order_detail, sizeof posting.order_detail));
    run.bom_postings.emplace_back(key);
}

// Erases the posting links of a journal whose lines were posted. A link
// that cannot be erased is named in the run log: its line is posted.
void bom_postings_erase(const journal_run& run) {
    for (const std::string& reference : run.bom_postings) {
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", reference.c_str());
        pbpost_row posting{};
        if (!FileRead(PB_POSTING_FILE, kBomSlot, 'D', 2, key, 1, &posting, 0) || !FileErase(PB_POSTING_FILE, kBomSlot))
            printlog(fmsg("pb_posting_not_erased", reference, errcode));
    }
}

// The project line of slot s of the page. False when the slot has none.
bool slot_line(journal_run& run, const nljrn_record& page, const nljrn_x& x, const prjx_row& ext,
               const journal_xref* xref, int page_no, int s, pr_posting_line* line) {
    const std::string code = text_of(page.code[s], 18);
    const std::string project = text_of(ext.projects + s * kCodeWidth, kCodeWidth - 1);
    const std::string expense = text_of(ext.projects2 + s * kCodeWidth, kCodeWidth - 1);
    if (code == "DELETE" || (project.empty() && expense.empty())) return false;
    if (run.vat_lines_out && page.line_field[s][0] == 'V') return false;
    *line = pr_posting_line{};
    field_set(line->project, project);
    field_set(line->expense, expense);
    const std::string year = page_year(run, page);
    char period[8];
    std::snprintf(period, sizeof period, "%-2.2s%-2.2s", year.c_str(), run.period.c_str());
    field_set(line->period, period);
    field_set(line->source_type, text_of(page.header_fields[0], 12));
    field_set(line->nominal, code);
    field_set(line->reference, run.journal);
    field_set(line->description, text_of(page.narrative[s], 22));
    // The line's analysis codes (the page keeps none of its own beside its
    // source ledger code).
    char first[11] = {}, second[11] = {};
    std::memcpy(first, page.key, 10);
    std::memcpy(second, page.key + 10, 4);
    for (char& c : second)
        if (c == '\0') c = ' ';
    char akey[32] = {};
    char codes[3][11] = {};
    analysis_key(akey, first, second, run.native ? page_no * 30 + s : page_no * 10 + s + 1);
    analysis_file('n', 1, 0);
    if (analysis_read_codes(akey, codes[0], codes[1], codes[2]))
        for (int i = 0; i < 3; ++i) field_set(line->analysis[i], rtrim(codes[i]));
    line->amount = page.base_amount[s];
    if (xref) {
        field_set(line->reference2, text_of(xref->reference2[s], 11));
        field_set(line->ref_name, text_of(xref->ref_name[s], 41));
        field_set(line->reference3, text_of(xref->reference3[s], 11));
        field_set(line->ledger, text_of(xref->ledger[s], 3));
        field_set(line->trans_date, text_of(xref->trans_date[s], 9));
        field_set(line->resource_type, text_of(xref->resource_type[s], 11));
        field_set(line->unit, text_of(xref->unit[s], 11));
        line->num_units = xref->num_units[s];
        line->rate = xref->rate[s];
        line->status = 'y';
        line->remap = run.remap_next ? 'C' : '\0';
        run.remap_next = !run.remap_next;
    } else {
        field_set(line->ledger, "NL");
        field_set(line->trans_date, text_of(page.line_date, sizeof page.line_date));
        line->rate = 1.0;
        if (using_project("DA0589", 0)) {
            field_set(line->tran_type, "JRN");
            field_set(line->authoriser, text_of(x.authoriser, sizeof x.authoriser));
        }
        if (using_project("DA0583", 0)) {
            char text[40];
            std::snprintf(text, sizeof text, "%-10.10s%-10.10s%4d", first, second,
                          run.native ? page_no * 30 + s : page_no * 10 + s);
            field_set(line->text, text);
        }
    }
    const int line_no = run.native ? page_no * 30 + s : page_no * 10 + s + 1;
    if (using_bm_prpost()) resource_line(run.journal, page_no, line_no, line);
    if (using_da0552()) bom_links(run, page_no, line_no, line);
    return true;
}

// Reads the journal page of key with lock: a clerk paces the tries with
// "journal_locked", a run without one gives up after about a minute.
int page_read_locked(int handle, const std::string& journal, char* key, nljrn_record* page, nljrn_x* x) {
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

// Writes the lines of every page of the journal. False when a write failed.
bool pages_write(journal_run& run, int handle) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-14.14s", run.journal.c_str());
    nljrn_record page{};
    nljrn_x x{};
    if (page_read_locked(handle, run.journal, key, &page, &x) < 0) return true;
    const int slots = nljrn_line_slots();
    // The pages of the journal: the rows whose first ten characters are its number.
    const std::string number(page.key, 10);
    while (true) {
        const int page_no = std::atoi(std::string(page.key + 11, 3).c_str());
        prjx_row ext{};
        nl_jrn_ext_key(run.journal.c_str(), page_no, &ext);
        char ekey[RECORD_KEY_MAX] = {};
        std::snprintf(ekey, sizeof ekey, "%s", ext.journal_key);
        if (!prjx_read(&ext, 0, kSlot, 'D', 1, ekey)) ext = prjx_row{};
        journal_xref xref{};
        bool xref_found = false;
        if (run.second_copy) {
            std::snprintf(ekey, sizeof ekey, "%s", ext.journal_key);
            xref_found = prsx_read(&xref, 1, kSlot, 'D', 1, ekey) != 0;
        }
        for (int s = 0; s < slots; ++s) {
            pr_posting_line line{};
            if (!slot_line(run, page, x, ext, run.second_copy ? &xref : nullptr, page_no, s, &line)) continue;
            if (pr_write_line(run.file, line) < 0) return false;
            ++run.written;
        }
        if (xref_found && !FileErase(PRSX_FILE, kSlot)) return false;
        dbi_unlock(handle, 0);
        nljrn_readx_next(handle, key, 1, &page, &x);
        if (errcode < 0 || std::memcmp(page.key, number.data(), number.size()) != 0) break;
    }
    dbi_unlock(handle, 0);
    return true;
}

}  // namespace

int nl_jrn_project_post(const char* journal, const char* directory, const char* default_year,
                        const char* default_period, int handle, int second_copy) {
    journal_run run;
    run.journal = std::string(rtrim(journal ? journal : ""));
    run.period = default_period ? default_period : "";
    run.default_year = default_year ? default_year : "";
    run.vat_lines_out = syskey_yes("NLVATLINES", "11") != 0;
    run.second_copy = second_copy != 0;
    run.native = nljrn_native_layout() != 0;
    const app_context_scope context("pr", "project_postings", 10);

    char name[48];
    std::snprintf(name, sizeof name, "prp%-5ld", uniqueno() % 100000);
    std::string path = std::string(rtrim(name)) + ".t";
    if (directory && directory[0]) path = std::string(directory) + (path.empty() ? "" : "/") + path;
    if (path.size() > 45 + (directory ? std::strlen(directory) + 1 : 0)) return 0;
    run.file = file_open(path, "w");
    if (!run.file) return 0;
    const bool written = pages_write(run, handle);
    const bool closed = std::fclose(run.file) == 0;
    if (!written || !closed) {
        // A file that was not written whole is not posted.
        file_remove(path);
        return 0;
    }
    if (run.written == 0) {
        file_remove(path);
        return -1;
    }
    const int posted = pr_post_project(path.c_str());
    if (posted == -1) bom_postings_erase(run);
    return posted;
}
