/*
 * Writes a nominal journal out as an inter-entity transaction: an audit header that draws the
 * number, then a header and its details under that number, and last the number goes back into the
 * journal under a lock. The status steers this, since a 'C' journal copies the rows it was
 * received as, while the others are built from the journal's pages. The rest confirms control
 * account lines, changes a journal's period and checks the project defaults for their screen.
 * Record calls report through the global errcode, which several of the lookups save and restore,
 * and the key of the last refused check is kept for the screen to ask for.
 */
#include "common/postings/inter_entity/ie_journal_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/inter_entity/ie_companies.h"
#include "common/ledgers/journals/user_activity.h"
#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/projects/journal_projects/journal_projects.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "records/tables/journal_io.h"
#include "tables/common_journals.h"
#include "tables/inter_entity.h"

namespace {

// The journal reads, rewrites and unlocks here all name this slot, so a lock taken by a read is
// released under the same number.
constexpr int JOURNAL_SLOT = 3;
// One pair of files serves transfers without projects and the next pair those with projects; a
// header and its details must go to the same pair.
constexpr int GLJ_HEAD_FILE = 425, GLJ_DETAIL_FILE = 426;
constexpr int GLP_HEAD_FILE = 590, GLP_DETAIL_FILE = 591;
constexpr int AUDIT_X_SIZE = 259;

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Clears the field and copies at most N - 1 bytes, so the last byte stays a terminator and a long
// value is cut: "ABCDE" in a field of 4 becomes "ABC".
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), value.size() < N - 1 ? value.size() : N - 1);
}

// Decides the transaction type, the pair of files and whether lines carry project codes, so those
// places must all ask this function.
bool projects_in_use() { return using_ie_da0582() && rtrim(syskey_value("PR_INSTAL")) == "YES"; }

std::string page_key(const char* journal, int page) {
    char key[RECORD_KEY_MAX] = {};
    // Page 0 is the journal's header record, whose key is the number padded with blanks to 14
    // characters.
    if (page == 0)
        std::snprintf(key, sizeof key, "%-14.14s", journal);
    else
        std::snprintf(key, sizeof key, "%-10.10s%03d ", journal, page);
    return key;
}

// The word that marks a deleted line in its code field. It comes from the messages of the nominal
// ledger, hence the change of context for this one read.
std::string deleted_text() {
    app_context_scope app("nl", "system", 0);
    return std::string(rtrim(fmsg("delete")));
}

// The pages of the journal in key order.
std::vector<nljrn_record> journal_pages(const char* journal, std::vector<nljrn_x>* xs) {
    std::vector<nljrn_record> pages;
    nljrn_record r{};
    nljrn_x x{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", page_key(journal, 0).c_str());
    // Without a header record the list is empty; both callers then simply have nothing to loop
    // over.
    if (!nljrn_slot_readx(&r, &x, 0, JOURNAL_SLOT, 'D', 1, key) || errcode < 0) return pages;
    // The first record is already read, so the loop stores before it reads on. It stops at a
    // failed read or at the first key whose ten leading characters are not the journal's. The
    // extension at an index of xs belongs to the page at the same index, so xs must be passed in
    // empty.
    do {
        pages.push_back(r);
        xs->push_back(x);
    } while (nljrn_slot_readx(&r, &x, 0, JOURNAL_SLOT, 'N', 1, key) && errcode >= 0 &&
             std::strncmp(r.key, journal, 10) == 0);
    return pages;
}

struct transfer {
    nljrn_record page{};
    nljrn_x x{};
    char status = 'S';
    std::string journal, source, target, iec, phantom, number, orig_number, type;
    int details = 0;  // the details written under number so far
};

// The audit header of the transaction, under the next free number.
bool audit_header_write(transfer& t) {
    char installation[4] = {};
    const char* mapping = projects_in_use() ? "ie_glp_header" : "ie_glj_header";
    // The transaction type is looked up under the mapping's name; without one, nothing is written
    // and no number is drawn.
    if (!iecmtab_trans_type(mapping, installation)) {
        fpopmsg("cant_find_tran_type", mapping);
        return false;
    }
    t.type = rtrim(installation);
    std::string second, third;
    std::string first = t.source;
    // Sets the current source, current target and final destination. With source A01, target B01
    // and control company C01, 'S' gives A01, C01, B01, then 'C' gives C01, B01, B01, and 'T' runs
    // back with B01, C01, A01. Without a control company 'S' gives A01, B01 and no final
    // destination, and 'T' has the phantom company in the middle.
    if (t.status == 'C') {
        first = t.iec;
        second = t.target;
        third = t.target;
    } else if (t.status == 'T') {
        first = t.target;
        second = !t.iec.empty() ? t.iec : t.phantom.substr(0, 3);
        third = t.source;
    } else {
        second = !t.iec.empty() ? t.iec : t.target;
        third = !t.iec.empty() ? t.target : "";
    }
    const std::string date(rtrim(datconv(today())));
    // Each try draws a new number and builds the row again; after 100 taken numbers the transfer
    // gives up.
    for (int tries = 0; tries < 100; ++tries) {
        char seq[IE_SEQ_WIDTH + 1] = {};
        if (!ie_next_seq(seq)) return false;
        t.number = seq;
        // Set inside the loop because an 'S' journal without an earlier number is its own origin,
        // and that number changes with each try.
        t.orig_number = text(t.x.orig_trans_seqno, sizeof t.x.orig_trans_seqno);
        if (t.status == 'S' && t.orig_number.empty()) t.orig_number = t.number;
        ieauhdr_row row{};
        put(row.trans_seqno, t.number);
        put(row.trans_type, t.type);
        put(row.trans_key, t.journal);
        put(row.orig_create_date, date);
        put(row.orig_source_co, t.source);
        put(row.curr_source_co, first);
        put(row.curr_target_co, second);
        put(row.final_dest_co, third);
        put(row.mapping_co, text(t.x.mapping_co, sizeof t.x.mapping_co));
        put(row.mapped_indicator, "N");
        put(row.short_name, text(t.x.short_name, sizeof t.x.short_name));
        put(row.period_map, text(t.x.period_map, sizeof t.x.period_map));
        put(row.account_map, text(t.x.account_map, sizeof t.x.account_map));
        row.trans_status = 'M';
        row.route_status = 'S';
        put(row.trans_type_2, t.type);
        put(row.create_date, date);
        put(row.orig_trans_seqno, t.orig_number);
        // The longer stored record is put together by hand: the finished row at the front and the
        // expense mapping at byte 218, in four characters and a terminator. The copy must follow
        // the last change to row, or that change would be missing from it.
        char memory[AUDIT_X_SIZE] = {};
        std::memcpy(memory, &row, sizeof row);
        std::snprintf(memory + 218, 5, "%s", text(t.x.expense_map, sizeof t.x.expense_map).c_str());
        FileWritex(IE_FILE_AUDIT_HEADER, 1, -1, &row, memory, 0, sizeof row, AUDIT_X_SIZE);
        if (errcode == DUPLICATE) continue;  // a number another run took: the next one
        return errcode >= 0;
    }
    return false;
}

bool gl_header_write(transfer& t, int file) {
    iegljhd_row h{};
    put(h.header_key, t.number);
    put(h.journal_no, t.journal);
    put(h.phantom_ind, text(t.x.phantom_ind, sizeof t.x.phantom_ind));
    // With a control company the type is 'C' for status 'S' and 'R' for any other. Without one it
    // is 'P' when a phantom company is named and the status is not 'S', else 'T'; so an 'S'
    // journal with just a phantom company gets 'T'.
    const char type = !t.iec.empty() ? (t.status == 'S' ? 'C' : 'R') : (!t.phantom.empty() && t.status != 'S' ? 'P' : 'T');
    h.journal_type[0] = type;
    const std::string short_name = text(t.x.short_name, sizeof t.x.short_name);
    const std::string target_tsn = text(t.x.target_tsn, sizeof t.x.target_tsn);
    put(h.short_name, short_name);
    // The separate target short name counts only when there is an expense mapping; otherwise the
    // target gets the journal's own short name.
    put(h.target_tsn, text(t.x.expense_map, sizeof t.x.expense_map).empty() ? short_name : target_tsn);
    put(h.target_co, t.target);
    put(h.iec_co, t.iec);
    put(h.source_co, t.source);
    std::string original = text(t.x.original_journal, sizeof t.x.original_journal);
    // An 'S' journal that names no original is the original itself; with another status the field
    // stays empty.
    if (original.empty() && t.status == 'S') original = t.journal;
    put(h.original_journal, original);
    put(h.description, text(t.page.description, sizeof t.page.description));
    put(h.origin, text(t.page.header_fields[0], 12) == "COM" ? "COM" : "");
    h.journal_kind[0] = t.page.year_indicator[0];
    put(h.nl_year, std::string(field_text(syskey_nlyear(), 4)));
    put(h.base_currency, std::string(rtrim(syskey_nlbasecurr())));
    std::string period = text(t.page.posting_period, sizeof t.page.posting_period);
    // A blank period means the current one. The result is stored as period and as source_period,
    // while nl_period holds the current period in any case.
    if (period.empty()) period = rtrim(syskey_value("NLPERIOD"));
    put(h.period, period);
    put(h.header_code1, text(t.page.header_fields[0], 12));
    put(h.header_code2, text(t.page.header_fields[1], 12));
    put(h.header_code3, text(t.page.header_fields[2], 12));
    put(h.journal_date, text(t.page.journal_date, sizeof t.page.journal_date));
    put(h.header_text1, text(t.page.header_text[0], 26));
    put(h.header_text2, text(t.page.header_text[1], 26));
    h.header_number = t.page.header_number;
    put(h.leading_code, text(t.x.vat_register, sizeof t.x.vat_register));
    put(h.iec_short_name, text(t.x.iec_short_name, sizeof t.x.iec_short_name));
    put(h.nl_period, std::string(rtrim(syskey_value("NLPERIOD"))));
    put(h.source_period, period);
    put(h.phantom_co, t.phantom);
    put(h.orig_trans_seqno, t.orig_number);
    FileWrite(file, 1, &h, 0);
    // No other number is tried here, since the audit header already bears this one. The caller
    // then writes no details.
    if (errcode == DUPLICATE) {
        fpopmsg("ie_gljhead_exists", t.number);
        return false;
    }
    return errcode >= 0;
}

// The key of the next detail: the header key and a number from 1 for
// each header. The count is the transfer's own: a header number met again
// in the same program (another company's series, say) starts from 1.
std::string detail_key(transfer& t) {
    char key[24];
    // Counts up before use, so the first detail is 1, and a number is used up even if its write
    // finds it taken. The third key is the transaction number padded to ten characters and then
    // 0000000003.
    std::snprintf(key, sizeof key, "%-10.10s%010d", t.number.c_str(), ++t.details);
    return key;
}

constexpr int TEXT_FILE = 599;  // cegtext.m
// Five texts of 61 bytes, so 305 bytes are copied in one go.
constexpr int PRJX_TEXTS = 5, TEXT_WIDTH = 61;

// The page number of a journal record: 0 for the header record, else the
// count behind its "/".
int page_of(const nljrn_record& r) { return r.key[10] == '/' ? std::atoi(std::string(r.key + 11, 3).c_str()) : 0; }

// The five texts a clerk gave a journal line (cegtext.m, "NL001 " and the
// line's key) into texts (5 x 61 characters); false when it has none.
bool line_texts(const std::string& journal, const nljrn_record& r, int line_no, char* texts) {
    // The loop below turns every zero byte into a blank, the last one included, so part has no
    // terminator; the precision of 10 in the format is what stops the read.
    char part[11] = {};
    std::memcpy(part, r.key + 10, 4);
    for (char& c : part)
        if (c == '\0') c = ' ';
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-6.6s%-10.10s%-10.10s%4d%-16.16s", "NL001 ", journal.c_str(), part, line_no, "");
    std::vector<char> row(static_cast<size_t>(FileRecLen(TEXT_FILE) > 0 ? FileRecLen(TEXT_FILE) : 0) + 16);
    const int saved = errcode;
    const int handle = FileOpen(TEXT_FILE, 1);
    const bool found = handle >= 0 && dbi_read(handle, DBI_EQUAL, key, 1, 0, row.data(), FileRecLen(TEXT_FILE)) >= 0;
    // A line without texts is normal and must not leave an error behind for the caller.
    errcode = saved;
    // The texts start at byte 94 of the row. When none are found the caller's field is left as it
    // was, which in a new detail is all zeros.
    if (found) std::memcpy(texts, row.data() + 94, PRJX_TEXTS * TEXT_WIDTH);
    return found;
}

bool gl_details_write(transfer& t, int file) {
    const bool projects = projects_in_use();
    // The analysis file is opened once for the whole journal under this option, and both ways out
    // of the function close it.
    const bool texts = using_project("DA0583", 0) > 0;
    std::vector<nljrn_x> xs;
    const std::vector<nljrn_record> pages = journal_pages(t.journal.c_str(), &xs);
    const int per_page = nljrn_max_lines();
    // Slots run from 1 in the native layout and from 0 otherwise, for per_page slots either way:
    // with 10 lines, 1 to 10 or 0 to 9.
    const int first = nljrn_native_layout() ? 1 : 0;
    const std::string deleted = deleted_text();
    const std::string base(rtrim(syskey_nlbasecurr()));
    if (texts) analysis_file('n', ANAL_OPEN, 0);
    for (size_t p = 0; p < pages.size(); ++p) {
        const nljrn_record& r = pages[p];
        const int page = page_of(r);
        prjx_row codes{};
        // Read once per page; the codes of the page's lines lie 21 bytes apart in it.
        if (projects) nl_jrn_ext_create(t.journal.c_str(), page, &codes);
        for (int slot = first; slot < first + per_page; ++slot) {
            // Each line's indicator takes two bytes, so that of slot 3 is at byte 6.
            const char type = xs[p].ie_indicator[2 * slot];
            const std::string code = text(r.code[slot], sizeof r.code[slot]);
            // Lines that carry an indicator, have no code or are marked deleted are left out, and
            // use up no detail number.
            if ((type != ' ' && type != '\0') || code.empty() || code == deleted) continue;
            // A new row for each line, so project codes, texts and analysis of the line before
            // cannot carry over.
            iegljdt_row d{};
            put(d.journal_no, t.journal);
            put(d.nominal_code, code);
            d.base_amount = r.base_amount[slot];
            put(d.line_code, text(r.line_field[slot], 4));
            put(d.narrative, text(r.narrative[slot], 22));
            const std::string currency = text(r.currency[slot], 4);
            // A line without a currency is in the base currency, and the detail says so
            // explicitly; the account currency is treated alike.
            put(d.currency, currency.empty() ? base : currency);
            put(d.rate_type, text(r.currency_type[slot], 4));
            put(d.line_kind, text(r.line_kind[slot], 2));
            put(d.flag_b, text(r.rate_flag[slot], 2));
            d.currency_amount = r.currency_amount[slot];
            d.rate = r.rate[slot];
            d.account_amount = r.line_amount[slot];
            const std::string account = text(r.account_currency[slot], 4);
            put(d.account_currency, account.empty() ? base : account);
            put(d.target_project, text(xs[p].target_project + 21 * slot, 21));
            if (projects) {
                put(d.project, text(codes.projects + 21 * slot, 20));
                put(d.expense, text(codes.projects2 + 21 * slot, 20));
            }
            if (texts) {
                // The line's number as the journal's analysis rows and texts
                // are keyed: ten a record, from 1 under the SQL layout.
                const int line_no = page * 10 + slot + (nljrn_native_layout() ? 0 : 1);
                // For slot 3 of page 2, line_no is 23 where slots start at 1 and 24 where they
                // start at 0. The result is not needed, as missing texts just stay empty.
                line_texts(t.journal, r, line_no, d.line_texts);
                char analysis[ANALYSIS_KEY + 1] = {};
                char part[11] = {};
                std::memcpy(part, r.key + 10, 4);
                for (char& c : part)
                    if (c == '\0') c = ' ';
                analysis_key(analysis, t.journal.c_str(), part, line_no);
                char a1[ANALYSIS_CODE] = {}, a2[ANALYSIS_CODE] = {}, a3[ANALYSIS_CODE] = {};
                // The codes are optional, so the outcome of looking for them must not change
                // errcode.
                const int saved = errcode;
                // The three codes side by side, each in its 11 bytes.
                if (analysis_read_codes(analysis, a1, a2, a3)) {
                    std::memcpy(d.analysis, a1, std::strlen(a1));
                    std::memcpy(d.analysis + ANALYSIS_CODE, a2, std::strlen(a2));
                    std::memcpy(d.analysis + 2 * ANALYSIS_CODE, a3, std::strlen(a3));
                }
                errcode = saved;
            }
            // A detail number that is already taken is passed over for the next one, up to 1000
            // times for a line.
            for (int tries = 0; tries < 1000; ++tries) {
                const std::string key = detail_key(t);
                // Splits the 20-character key into its two fields without terminators; both halves
                // are exactly ten bytes.
                std::memcpy(d.header_key, key.data(), 10);
                std::memcpy(d.detail_no, key.data() + 10, 10);
                FileWrite(file, 1, &d, 0);
                if (errcode != DUPLICATE) break;
            }
            // Ends at the first line that cannot be written; the details written before it are not
            // removed here.
            if (errcode < 0) {
                if (texts) analysis_file('n', ANAL_CLOSE, 0);
                return false;
            }
        }
    }
    if (texts) analysis_file('n', ANAL_CLOSE, 0);
    return true;
}

}  // namespace

// Gives 0 when the journal cannot be read or no audit header was written. From then on it gives 1,
// even if the header or details failed, because the transaction has a number by then.
int ie_journal_transfer(const char* journal) {
    app_context_scope app("ie", "system", 0);
    transfer t;
    t.journal = std::string(field_text(journal ? journal : "", 10));
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", page_key(t.journal.c_str(), 0).c_str());
    // Reads the header record without a lock. The companies, mappings and header texts of the
    // transaction come from this record and its extension.
    if (!nljrn_slot_readx(&t.page, &t.x, 0, JOURNAL_SLOT, 'D', 1, key) || errcode < 0) {
        fpopmsg("journal_access_err", t.journal);
        return 0;
    }
    t.status = t.x.ie_status[0] ? t.x.ie_status[0] : 'S';
    t.source = text(t.x.orig_source_co, sizeof t.x.orig_source_co);
    t.target = text(t.x.orig_target_co, sizeof t.x.orig_target_co);
    t.iec = text(t.x.iec_co, sizeof t.x.iec_co);
    t.phantom = text(t.x.phantom_co, sizeof t.x.phantom_co);
    // Must come first: it sets the number and the original number that the header, the details and
    // the journal's own record use below.
    if (!audit_header_write(t)) {
        fpopmsg("ie_update_error", t.journal);
        return 0;
    }
    const bool projects = projects_in_use();
    const int head_file = projects ? GLP_HEAD_FILE : GLJ_HEAD_FILE;
    const int detail_file = projects ? GLP_DETAIL_FILE : GLJ_DETAIL_FILE;
    // A failed header or detail leaves the audit header; the number is
    // still recorded in the journal.
    if (t.status == 'C') {
        char from[RECORD_KEY_MAX] = {};
        // A 'C' journal passes on what it received, so its source is the stored header with the
        // number in from_trans_seqno, not the journal's pages.
        std::snprintf(from, sizeof from, "%-10.10s", text(t.x.from_trans_seqno, sizeof t.x.from_trans_seqno).c_str());
        iegljhd_row h{};
        if (!FileRead(head_file, 1, 'D', 1, from, 0, &h, 0) || errcode < 0) {
            fpopmsg("ie_gljhead_missing", std::string(rtrim(from)));
        } else {
            // Taken before the key is overwritten, since the old details can only be found under
            // it.
            const std::string old_key(field_text(h.header_key));
            put(h.header_key, t.number);
            put(h.journal_no, t.journal);
            // The copy goes on as type 'T' with an empty period; apart from these, its new key and
            // the journal number, the header is passed on unchanged.
            h.journal_type[0] = 'T';
            std::memset(h.period, 0, sizeof h.period);
            FileWrite(head_file, 1, &h, 0);
            if (errcode == DUPLICATE) {
                fpopmsg("ie_gljhead_exists", t.number);
            } else if (errcode >= 0) {
                char dkey[RECORD_KEY_MAX] = {};
                std::snprintf(dkey, sizeof dkey, "%-10.10s", old_key.c_str());
                iegljdt_row d{};
                // The old details are gathered before the first copy is written, so that reading
                // and writing the same file do not mix.
                std::vector<iegljdt_row> copies;
                bool have = FileRead(detail_file, 1, 'D', 1, dkey, 0, &d, 0) && errcode >= 0;
                // The key holds just the transaction number, while detail keys go on with a
                // counter; when no row has exactly this key, the next one in order is the first
                // detail.
                if (!have && errcode == MISSING) have = FileRead(detail_file, 1, 'N', 1, dkey, 0, &d, 0) && errcode >= 0;
                while (have && std::strncmp(d.header_key, old_key.c_str(), old_key.size() < 10 ? old_key.size() : 10) == 0) {
                    copies.push_back(d);
                    have = FileRead(detail_file, 1, 'N', 1, dkey, 0, &d, 0) && errcode >= 0;
                }
                for (iegljdt_row& c : copies) {
                    put(c.journal_no, t.journal);
                    std::memset(c.spare, 0, sizeof c.spare);
                    // The copies are numbered from 1 under the new transaction, in the order in
                    // which they were read.
                    const std::string k = detail_key(t);
                    std::memcpy(c.header_key, k.data(), 10);
                    std::memcpy(c.detail_no, k.data() + 10, 10);
                    FileWrite(detail_file, 1, &c, 0);
                }
            }
        }
    } else if (gl_header_write(t, head_file)) {
        gl_details_write(t, detail_file);
    }

    // The first read took no lock and the journal may have changed since, so it is read again into
    // new records, and only the transaction numbers are altered in them.
    row_lock_policy policy;
    policy.popup = "file_row_locked";
    policy.popup_text = "nljrn.m";
    nljrn_record page{};
    nljrn_x x{};
    const int status = wait_for_row_lock(
        [&] {
            nljrn_slot_readx(&page, &x, 1, JOURNAL_SLOT, 'D', 1, key);
            return errcode;
        },
        policy);
    // The transaction is already written, so the result is still 1, but the journal is left
    // without its number.
    if (status < 0) return 1;
    put(x.to_trans_seqno, t.number);
    // With another status the original number came from the journal itself, so there is nothing
    // new to store.
    if (t.status == 'S') put(x.orig_trans_seqno, t.orig_number);
    nljrn_slot_rewritex(&page, &x, JOURNAL_SLOT);
    // Released only after the rewrite, so that no other user can change the record in between.
    nljrn_unlock(JOURNAL_SLOT);
    return 1;
}

// Gives -1 when the line may stand and 0 when the user refuses it. An empty line or an
// installation without inter-entity postings passes without a question, and any key but F9
// refuses.
int ie_control_line_confirm(const char* line) {
    if (rtrim(line ? line : "").empty() || rtrim(syskey_value("IE_INSTAL")) != "YES") return -1;
    app_context_scope app("ie", "system", 0);
    allowkey({1, KEY_F9, 0});
    const int key = poplist({fmsg("ie_control_acc_line"), fmsg("ie_f1_cont_ac"), fmsg("ie_f9_cont_ac")});
    allowkey({0});
    return key == KEY_F9 ? -1 : 0;
}

// Gives 0 when at least one record was changed and -1 when none was, which includes a journal that
// has no records.
int ie_journal_set_period(const char* journal, const char* kind, const char* period) {
    const std::string j(field_text(journal ? journal : "", 10));
    std::vector<nljrn_x> xs;
    const std::vector<nljrn_record> pages = journal_pages(j.c_str(), &xs);
    const char k = kind && kind[0] ? kind[0] : ' ';
    const std::string p(rtrim(period ? period : ""));
    bool unchanged = true;
    for (size_t i = 0; i < pages.size(); ++i) {
        nljrn_record r{};
        nljrn_x x{};
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", page_key(j.c_str(), static_cast<int>(i == 0 ? 0 : std::atoi(std::string(pages[i].key + 11, 3).c_str()))).c_str());
        // A record that cannot be read under lock is skipped and does not count as a change.
        if (!nljrn_slot_readx(&r, &x, 1, JOURNAL_SLOT, 'D', 1, key) || errcode < 0) continue;
        // A zero byte and a blank both mean no kind, so a difference between those two alone
        // causes no rewrite.
        const char old_kind = r.year_indicator[0] ? r.year_indicator[0] : ' ';
        if (old_kind == k && text(r.posting_period, sizeof r.posting_period) == p) {
            // The read above took the lock, so it must be given back here as well, although
            // nothing is written.
            nljrn_unlock(JOURNAL_SLOT);
            continue;
        }
        unchanged = false;
        std::memset(r.year_indicator, 0, sizeof r.year_indicator);
        // A blank kind is stored as zero bytes, which the line above has already set.
        if (k != ' ') r.year_indicator[0] = k;
        put(r.posting_period, p);
        nljrn_slot_rewritex(&r, &x, JOURNAL_SLOT);
        nljrn_unlock(JOURNAL_SLOT);
    }
    return unchanged ? -1 : 0;
}

namespace {

constexpr int PROJECT_FILE = 339;         // prpj.m of the company
constexpr int GLOBAL_PROJECT_FILE = 596;  // prpj.m of the group
constexpr int NLMAST_FILE = 244;
constexpr int EXPENSE_FILE = 335;             // prer.m
constexpr int GLOBAL_PROJECT_OWNER_FILE = 597;  // prpjx1.m of the group

// The company that owns a project of the global table ("" when none is
// recorded).
std::string global_project_owner(const std::string& project) {
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project.c_str());
    const int handle = FileOpen(GLOBAL_PROJECT_OWNER_FILE, 1);
    // A file that does not open looks the same as a project without an owner, and the check then
    // accepts any target company.
    if (handle < 0) return "";
    std::vector<char> row(static_cast<size_t>(FileRecLen(GLOBAL_PROJECT_OWNER_FILE)) + 16);
    const int saved = errcode;
    const bool found = dbi_read(handle, DBI_EQUAL, key, 1, 0, row.data(), FileRecLen(GLOBAL_PROJECT_OWNER_FILE)) >= 0;
    errcode = saved;
    // The owner is read from the four bytes at offset 21, behind the 20-character key.
    return found ? std::string(rtrim(field_text(row.data() + 21, 4))) : "";
}

// Only whether the row is there: the stored row is read, at its own
// length (the record layer's wider record would need the extensions' room).
bool row_exists(int file, const std::string& code, int width) {
    char key[RECORD_KEY_MAX] = {};
    // The width is the file's key width, 20 for projects and expense codes and 16 for nominal
    // codes; with another width the equal read would miss.
    std::snprintf(key, sizeof key, "%-*.*s", width, width, code.c_str());
    const int handle = FileOpen(file, 1);
    // A file that cannot be opened counts as a missing row, so the check refuses the code.
    if (handle < 0) return false;
    std::vector<char> row(static_cast<size_t>(FileRecLen(file)) + 16);
    const int saved = errcode;
    const bool found = dbi_read(handle, DBI_EQUAL, key, 1, 0, row.data(), FileRecLen(file)) >= 0;
    errcode = saved;
    return found;
}

// The message key of the last refusal. The screen asks for it to tell a code that is wrong from
// one that only clashes with a project.
std::string g_refused;

// Records, reports and returns the 0 of a failed check in one step, so a test can end with return
// refuse. The names passed are literals, so the pointer left in field stays valid.
int refuse(int batch, const char* name, const char** field, const std::string& key, const std::string& arg) {
    if (field) *field = name;
    g_refused = key;
    if (batch)
        printlog(fmsg(key, arg));
    else
        fpopmsg(key, arg);
    return 0;
}

}  // namespace

// Gives -1 when everything passes and 0 at the first refusal, with field naming the form field at
// fault; field may be null. Empty codes pass, except for the authoriser.
int ie_project_defaults_check(const nljrn_x* x, double value, int require_target, int batch, const char** field) {
    app_context_scope app("pr", "pr_defaults", 0);
    if (field) *field = "";
    // Cleared at the start so that a refusal from an earlier check is not read as one from this
    // run.
    g_refused.clear();
    const std::string project = text(x->def_project, sizeof x->def_project);
    const std::string expense = text(x->def_expense, sizeof x->def_expense);
    const std::string code = text(x->def_post_code, sizeof x->def_post_code);
    const std::string target = text(x->def_target_project, sizeof x->def_target_project);
    if (!project.empty() && !row_exists(PROJECT_FILE, project, 20))
        return refuse(batch, "def_project", field, "project_not_on_file", project);
    if (!expense.empty() && !row_exists(EXPENSE_FILE, expense, 20))
        return refuse(batch, "def_expense", field, "exp_not_on_file", expense);
    if (!code.empty() && !row_exists(NLMAST_FILE, code, 16))
        return refuse(batch, "def_post_code", field, "account_not_found", code);
    // A posting code excludes a project or expense code even when each exists: code 4000 with
    // project P1 is refused, and the field reported is the posting code.
    if (!code.empty() && (!project.empty() || !expense.empty()))
        return refuse(batch, "def_post_code", field, "error_proj_exp", code);
    // Tested only at the caller's request, and even then an empty target project passes.
    if (require_target && !target.empty()) {
        if (!row_exists(GLOBAL_PROJECT_FILE, target, 20))
            return refuse(batch, "def_target_project", field, "project_not_on_file", target);
        const std::string owner = global_project_owner(target);
        const std::string target_co = text(x->orig_target_co, sizeof x->orig_target_co);
        // A project with no recorded owner is accepted. One owned by B01 passes for target company
        // B01 and is refused for C01.
        if (!owner.empty() && owner != target_co)
            return refuse(batch, "def_target_project", field, "not_owning_company", target);
    }
    if (using_da0594()) {
        const std::string authoriser = text(x->authoriser, sizeof x->authoriser);
        // An empty authoriser is tested too, unlike the empty codes above, so whether a journal
        // may go without one is up to nluact_check.
        if (!nluact_check(authoriser.c_str(), value))
            return refuse(batch, "authoriser", field, "invalid_auth", authoriser);
    }
    return -1;
}

// Points into the stored key, so it is good only until the next check; it is empty when the last
// one passed.
const char* ie_project_defaults_refusal() { return g_refused.c_str(); }

// Gives 1 with the description, 0 when the project is not found and -1 when the user may not view
// it. The caller's buffer must hold 41 bytes and is cleared first, so it is empty in the last two
// cases.
int ie_target_project_desc(const char* project, char* description) {
    std::memset(description, 0, 41);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project ? project : "");
    const int handle = FileOpen(GLOBAL_PROJECT_FILE, 1);
    std::vector<char> row(static_cast<size_t>(FileRecLen(GLOBAL_PROJECT_FILE)) + 16);
    if (handle < 0 || dbi_read(handle, DBI_EQUAL, key, 1, 0, row.data(), FileRecLen(GLOBAL_PROJECT_FILE)) < 0) return 0;
    // A project the user's group may not view keeps its description back.
    if (!SecAccessRow("prpj.m", row.data(), 0)) return -1;
    // At most 40 characters and a terminator, read from offset 94 of the row.
    std::snprintf(description, 41, "%s", std::string(rtrim(field_text(row.data() + 94, 41))).c_str());
    return 1;
}
