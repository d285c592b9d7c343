// The document-level commitment entries: committing a requisition or an
// order line, removing the commitments of a line or a whole document,
// telling whether a document has commitments, moving them to another
// company, and the requisition rows of nlpocom.m used without the history
// tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "platform/screen/appctx.h"
#include "tables/po_numbers.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

constexpr int NLCOHIS_FILE = 725;
constexpr int NLCOHISG_FILE = 981;
constexpr int POREQD_FILE = 256;
constexpr int REQ_LINE_SLOT = 3;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

// A document number as keys hold it: blank-padded to its width.
std::string padded(const char* field, size_t width) {
    // Holds widths up to 31; a longer one would be cut by snprintf.
    char out[32];
    // The width is given twice, as minimum and as maximum, so a short number is filled with blanks
    // and a long one cut: "123" at width 10 becomes "123" and seven blanks.
    std::snprintf(out, sizeof out, "%-*.*s", static_cast<int>(width), static_cast<int>(width), text(field, width).c_str());
    return out;
}

std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}

// A document's row behind its one-letter prefix.
template <class Row>
std::vector<char> prefixed(char letter, const Row& row) {
    // The row is copied byte for byte into storage of its own, so later changes to the copy do not
    // reach the caller's row. This needs a row type that can be copied with memcpy.
    std::vector<char> out(1 + sizeof row);
    out[0] = letter;
    std::memcpy(out.data() + 1, &row, sizeof row);
    return out;
}

// The transaction of one entry: joins the caller's, aborts the whole on a
// failure.
struct entry_transaction {
    bool done = false;
    entry_transaction() { dbi_beginx(); }
    int end(int ok) {
        // Set before the outcome is handled, so that the destructor does not abort a second time.
        done = true;
        if (!ok) {
            dbi_abortx();
            return 0;
        }
        // A failed commit is reported as 0, just like a failed posting.
        return dbi_commitx() >= 0 ? 1 : 0;
    }
    // Covers leaving a function without calling end, for example through an exception: the
    // transaction is then aborted rather than left open.
    ~entry_transaction() {
        if (!done) dbi_abortx();
    }
};

// The keys of the rows whose key keyno starts with number (10), read
// without lock; for a requisition only its own rows (kind '1').
std::vector<std::string> document_keys(int table, int keyno, const std::string& number, bool requisition) {
    std::vector<std::string> keys;
    // A table that is not open has no rows, so callers may pass a handle of -1.
    if (table < 0) return keys;
    char key[64];
    // The padding is part of the match: "123" followed by seven blanks does not take in the rows
    // of "1234".
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    const std::string prefix(key);
    nlcohis_row row{};
    // Its status is ignored because it just positions the table; the rows come from the DBI_NEXT
    // reads that follow.
    dbi_read(table, DBI_EQUAL, key, keyno, 0, nullptr, 0);
    while (dbi_read(table, DBI_NEXT, key, keyno, 0, &row, sizeof row) >= 0) {
        // Must name the key the table is being walked by, 4 for requisitions and 2 for orders, or
        // the prefix test would stop the walk at the wrong row.
        const char* k = keyno == 4 ? row.prcokey4_string : row.prcokey2_string;
        if (std::strncmp(k, prefix.c_str(), prefix.size()) != 0) break;
        if (requisition && row.prcokey_string[16] != '1') continue;
        // What is collected is key 1 of the row, 43 characters, and not the key walked by.
        // Gathering the keys first lets callers erase or write rows after the walk has ended.
        keys.push_back(text(row.prcokey_string, 43));
    }
    return keys;
}

// Erases the history rows of the keys, each read with lock first. file:
// the catalogue file of the table (nlcohis.m, nlcohisg.m) whose rows keep
// their rates in an extension under DA0659, which goes with the row; 0 for
// a table without (the vote ledger's).
int erase_rows(int table, const std::vector<std::string>& keys, int file = 0) {
    const bool with_rates = file != 0 && using_da0659() != 0;
    for (const std::string& k : keys) {
        nlcohis_row row{};
        if (!ponlcom_row_lock(k.c_str(), table, row, false)) {
            // A row that has gone since its key was collected counts as erased; any other failure
            // to lock it ends the whole run with 0.
            if (errcode == MISSING) continue;
            return 0;
        }
        if (with_rates)
            FileErasex(file, 0, table, k.c_str(), 1);
        else
            errcode = dbi_erase(table, 0);
        // Unlocked before errcode is tested, so a failed erase does not leave its row locked.
        dbi_unlock(table, 0);
        if (errcode < 0) return 0;
    }
    return 1;
}

std::string document_number(const char* prefixed_header) {
    if (prefixed_header[0] == 'R')
        return text(reinterpret_cast<const poreq_row*>(prefixed_header + 1)->requisition_number, 10);
    return text(prefixed_header + 1, 10);
}

bool projects_installed() { return key_text("PR_INSTAL") == "YES"; }

}  // namespace

// ---------------------------------------------------------------- commit

int ponlcom_req_commit(char kind, char* requisition, int first_order_line, const char* user, bool outstanding) {
    // Everything below happens in one transaction: a line that fails takes back the lines posted
    // before it. The requisition is stamped in the caller's buffer first and copied behind its
    // prefix afterwards, so the copy used for posting carries the stamp too.
    entry_transaction tx;
    po_settings_load();
    ponlcom_stamp_header(requisition, user);
    std::vector<char> header(1 + sizeof(poreq_row));
    header[0] = 'R';
    std::memcpy(header.data() + 1, requisition, sizeof(poreq_row));
    ponlcom_tables tables;
    tables.open(header.data());
    const std::string number = padded(reinterpret_cast<const poreq_row*>(requisition)->requisition_number, 10);
    std::vector<poreqd_row> lines;
    {
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
        ponlcom_padded<poreqd_row> read;
        // Positions on the first line of the requisition; the result is not needed, since the loop
        // checks the number on each row it reads. The lines are collected before posting starts.
        FileRead(POREQD_FILE, REQ_LINE_SLOT, 'D', 1, key, 0, &read, 0);
        while (FileRead(POREQD_FILE, REQ_LINE_SLOT, 'N', 1, key, 0, &read, 0) &&
               std::strncmp(read.row.requisition_number, number.c_str(), 10) == 0)
            lines.push_back(read.row);
    }
    int counter = 0;
    int ok = 1;
    for (const poreqd_row& line : lines) {
        const char type = line.line_type[0];
        // A comment line became an order line unless its comment type
        // (offset 17 of the line) is "dr".
        const char* comment_type = reinterpret_cast<const char*>(&line) + 17;
        // Repeats the numbering the order lines received, so that each commitment is posted under
        // the right order line. Comment lines of type "dr" got no order line and are left out of
        // the count.
        const bool counted = type == 'P' || type == 'S' || (type == 'C' && std::strncmp(comment_type, "dr", 2) != 0);
        // 0 stands for no line counted yet, so first_order_line has to be above 0 for the numbers
        // to advance. Starting at 1, the lines P, C with "dr", C without and S give 1, 1, 2 and 3.
        if (kind == 'O' && counted) counter = counter == 0 ? first_order_line : counter + 1;
        // Comment lines may move the counter on, but carry no commitment themselves.
        if (type != 'P' && type != 'S') continue;
        const std::vector<char> l = prefixed('R', line);
        if (!ponlcom_line_commit(kind, header.data(), l.data(), counter, nullptr, PONL_FILE, tables, outstanding)) {
            ok = 0;
            break;
        }
    }
    // Reached after a failure as well, because the loop breaks instead of returning; the tables
    // are closed before the transaction ends.
    tables.close();
    return tx.end(ok);
}

// Posts a single order line in a transaction of its own. The counter passed on is 0, as the line
// is already an order line and needs no number worked out from a requisition; link goes to the
// posting as given.
int ponlcom_order_line_commit(const pohead_row& header, const podet_row& line, const podetc_row* link,
                              bool outstanding) {
    entry_transaction tx;
    po_settings_load();
    const std::vector<char> h = prefixed('O', header);
    const std::vector<char> l = prefixed('O', line);
    ponlcom_tables tables;
    tables.open(h.data());
    const int ok = ponlcom_line_commit('O', h.data(), l.data(), 0, link, PONL_FILE, tables, outstanding);
    tables.close();
    return tx.end(ok);
}

// ---------------------------------------------------------------- reverse

int ponlcom_doc_erase(const char* prefixed_header, int table, int file) {
    // The prefix letter chooses the index: requisitions are found by key 4, orders by key 2. No
    // transaction is opened here, so undoing a partial erase is up to the caller.
    const bool requisition = prefixed_header[0] == 'R';
    return erase_rows(table, document_keys(table, requisition ? 4 : 2, document_number(prefixed_header), requisition),
                      file);
}

int ponlcom_order_line_reverse(const pohead_row& header, const podet_row& line) {
    entry_transaction tx;
    const std::vector<char> h = prefixed('O', header);
    ponlcom_tables tables;
    tables.open(h.data());
    char prefix[16];
    // Fourteen characters instead of the ten used for a whole order, so just the rows that also
    // agree in the four characters after the order number are taken.
    std::snprintf(prefix, sizeof prefix, "%-14.14s", line.order_no);
    // The same walk as document_keys, but matched on the longer prefix and on key 2 alone. A
    // handle of -1 yields an empty list.
    const auto line_keys = [&](int table) {
        std::vector<std::string> keys;
        if (table < 0) return keys;
        char key[64];
        std::snprintf(key, sizeof key, "%s", prefix);
        nlcohis_row row{};
        dbi_read(table, DBI_EQUAL, key, 2, 0, nullptr, 0);
        while (dbi_read(table, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0 &&
               std::strncmp(row.prcokey2_string, prefix, 14) == 0)
            keys.push_back(text(row.prcokey_string, 43));
        return keys;
    };
    int ok = 1;
    // Each step runs only while the earlier ones succeeded, so the first failure decides the
    // result and the transaction takes back what was already erased. The file number lets the
    // stored rates go with the row; the vote ledger's rows are erased without one.
    if (tables.current_kept && !erase_rows(tables.current, line_keys(tables.current), NLCOHIS_FILE)) ok = 0;
    if (ok && tables.gross_kept && !erase_rows(tables.gross, line_keys(tables.gross), NLCOHISG_FILE)) ok = 0;
    if (ok && tables.vote >= 0 && !erase_rows(tables.vote, line_keys(tables.vote))) ok = 0;
    tables.close();
    // The project commitments are handled after the history tables are closed, but still before
    // the transaction ends, so both go or stay together.
    if (ok && projects_installed() && !prcom_line_reverse(prefix)) ok = 0;
    return tx.end(ok);
}

namespace {

// Serves requisitions and orders alike, as the prefix letter steers the table opening and the
// choice of index. A document without any rows is no failure: its key lists are empty and the
// result is 1.
int document_reverse(const char* prefixed_header) {
    entry_transaction tx;
    ponlcom_tables tables;
    tables.open(prefixed_header);
    int ok = 1;
    if (tables.gross_kept && !ponlcom_doc_erase(prefixed_header, tables.gross, NLCOHISG_FILE)) ok = 0;
    if (ok && tables.current_kept && !ponlcom_doc_erase(prefixed_header, tables.current, NLCOHIS_FILE)) ok = 0;
    if (ok && tables.vote >= 0 && !ponlcom_doc_erase(prefixed_header, tables.vote)) ok = 0;
    tables.close();
    if (ok && projects_installed() && !prcom_doc_reverse(prefixed_header)) ok = 0;
    return tx.end(ok);
}

}  // namespace

// The temporary vector lives until the end of the full expression, so the pointer stays valid for
// the whole call.
int ponlcom_req_reverse(const poreq_row& requisition) { return document_reverse(prefixed('R', requisition).data()); }

int ponlcom_order_reverse(const pohead_row& header) { return document_reverse(prefixed('O', header).data()); }

// ---------------------------------------------------------------- rows held

int ponlcom_doc_has_rows(char kind, const char* number, int table) {
    // Without an open table the answer is no, and no message appears.
    if (table < 0) return 0;
    app_context_scope context("po", "commitment_posting", 0);
    const bool requisition = kind == 'R';
    if (document_keys(table, requisition ? 4 : 2, text(number, 10), requisition).empty()) return 0;
    // Finding rows also tells the user, with the document number in the message. Callers that just
    // want the answer get this popup as well.
    fpopmsg(requisition ? "req_in_nlcom_file" : "ord_in_nlcom_file", std::string(rtrim(text(number, 10))));
    return 1;
}

int ponlcom_req_committed(const poreq_row& requisition) {
    const std::vector<char> h = prefixed('R', requisition);
    ponlcom_tables tables;
    tables.open(h.data());
    const std::string number = text(requisition.requisition_number, 10);
    int answer = 0;
    // One table is enough for the answer, and current terms come first. Gross terms are asked just
    // when current ones are not kept, which also avoids a second message.
    if (tables.current_kept)
        answer = ponlcom_doc_has_rows('R', number.c_str(), tables.current);
    else if (tables.gross_kept)
        answer = ponlcom_doc_has_rows('R', number.c_str(), tables.gross);
    tables.close();
    return answer;
}

int ponlcom_order_committed(const pohead_row& header) {
    const std::vector<char> h = prefixed('O', header);
    ponlcom_tables tables;
    tables.open(h.data());
    // For an order the current-terms table alone decides; when that is not kept, the answer is 0.
    const int answer =
        tables.current_kept ? ponlcom_doc_has_rows('O', text(header.order_no, 10).c_str(), tables.current) : 0;
    tables.close();
    return answer;
}

// ---------------------------------------------------------------- move

// The rates a moved row keeps (DA0659) lie in the extension under its key
// 1, which the move does not change: they stay where they are.
int ponlcom_doc_move(const char* prefixed_header, int target, int source) {
    // Copies the document's rows into target first and erases them from source afterwards. It
    // opens no transaction, so a return of 0 halfway can leave copies in target until the caller
    // aborts.
    const bool requisition = prefixed_header[0] == 'R';
    const std::vector<std::string> keys =
        document_keys(source, requisition ? 4 : 2, document_number(prefixed_header), requisition);
    for (const std::string& k : keys) {
        nlcohis_row row{};
        char key[64];
        std::snprintf(key, sizeof key, "%s", k.c_str());
        if (dbi_read(source, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return 0;
        errcode = dbi_write(target, &row, sizeof row, 0);
        if (errcode < 0) return 0;
    }
    // Called without a file number, so the plain erase is used and the rate extensions are not
    // erased along with the rows.
    return erase_rows(source, keys);
}

namespace {

// Moves the current-terms rows from old_company's table to that of the
// company the header now names (company at offset at of the row).
int document_move(std::vector<char> header, size_t at, const char* old_company) {
    // When current terms are not kept there is nothing to move, and that counts as success.
    if (!ponlcom_current_kept()) return 1;
    // Without POPLMULTI every company's commitments lie in the current
    // company's tables: there is nothing to move.
    if (key_text("POPLMULTI") != "YES") return 1;
    entry_transaction tx;
    ponlcom_tables target;
    // Opened while the header copy still names the new company. The same copy is later changed to
    // open the old company's table, so this order matters.
    target.open(header.data());
    if (ponlcom_doc_has_rows(header[0], document_number(header.data()).c_str(), target.current)) {
        // Refused before anything was written: the caller's work stands.
        target.close();
        // Ending with 1 commits an empty step; ending with 0 would abort the caller's transaction
        // along with this one. The function still returns 0 to report the refusal.
        tx.end(1);
        return 0;
    }
    // Only the local copy of the header changes. The 1 skips the prefix letter, and a null old
    // company becomes eight blanks.
    std::snprintf(header.data() + 1 + at, 9, "%-8.8s", old_company ? old_company : "");
    ponlcom_tables source;
    source.open(header.data());
    // Both tables have to be open before the first row is copied; otherwise the move fails and the
    // transaction is aborted.
    int ok = target.current >= 0 && source.current >= 0 && ponlcom_doc_move(header.data(), target.current, source.current);
    source.close();
    target.close();
    return tx.end(ok);
}

}  // namespace

int ponlcom_req_move(const poreq_row& requisition, const char* old_company) {
    return document_move(prefixed('R', requisition), offsetof(poreq_row, pl_company), old_company);
}

int ponlcom_order_move(const pohead_row& header, const char* old_company) {
    return document_move(prefixed('O', header), offsetof(pohead_row, pl_company), old_company);
}

// ---------------------------------------------------------------- nlpocom.m

int ponlcom_req_code_post(const poreq_row& requisition, const poreqd_row& line, int table, int sign,
                          const ponlcode_row& code, int vote) {
    const std::string number = text(requisition.requisition_number, 10);
    const std::string line_no = text(line.line_number, 4);
    const std::string nominal = text(code.account, 16);
    nlpocom_row row{};
    // Shared by both key searches below, because the lambda captures it by reference.
    int sequence = 1;
    const auto free_key = [&](int handle, const std::string& account) {
        // Counts upwards until a read finds no row under the key: with sequences 1 and 2 taken,
        // the key with 3 is returned. The search ends at 999999, the largest number that fits the
        // six-character field, and an empty string then means that no key is free.
        for (;; ++sequence) {
            char key[48];
            std::snprintf(key, sizeof key, "%-16.16s%-10.10s%-4.4s%6d", account.c_str(), number.c_str(),
                          line_no.c_str(), sequence);
            nlpocom_row there{};
            if (dbi_read(handle, DBI_EQUAL, key, 1, 0, &there, sizeof there) < 0) return std::string(key);
            if (sequence >= 999999) return std::string();
        }
    };
    const std::string key = free_key(table, nominal);
    if (key.empty()) {
        errcode = DUPLICATE;
        return 0;
    }
    char key2[32];
    std::snprintf(key2, sizeof key2, "%-10.10s%-16.16s", text(requisition.purchase_order, 10).c_str(), nominal.c_str());
    field_set(row.pocomkey, key);
    field_set(row.pocomkey2, key2);
    row.transdate = requisition.commit_date;
    field_set(row.transtype, "C");
    field_set(row.pocom_code2, "  ");
    field_set(row.pocom_ref1, "          ");
    char year[4];
    std::snprintf(year, sizeof year, "%1.1s", requisition.commit_year);
    field_set(row.yearind, year);
    field_set(row.pocom_ref2, "          ");
    char description[48];
    std::snprintf(description, sizeof description, "%-40.40s", text(line.long_description, 40).c_str());
    field_set(row.description, description);
    field_set(row.currency, text(requisition.currency_code, 3));
    // A non-zero sign posts the amounts as coded, zero posts them negated: a value of 100 becomes
    // -100, which cancels an earlier posting without erasing it.
    row.basevalue = sign ? code.base_value : -code.base_value;
    row.transvalue = sign ? code.value : -code.value;
    errcode = dbi_write(table, &row, sizeof row, 0);
    if (errcode < 0) return 0;
    if (vote < 0) return 1;
    // The vote ledger's search starts one above the number just used: a row posted with sequence 3
    // is followed by a vote row with 4 or higher.
    ++sequence;
    const std::string mapped = text(vl_gcmap_code(nominal.c_str()), 16);
    const std::string vote_key = free_key(vote, mapped);
    if (vote_key.empty()) {
        errcode = DUPLICATE;
        return 0;
    }
    std::snprintf(key2, sizeof key2, "%-10.10s%-16.16s", text(requisition.purchase_order, 10).c_str(), mapped.c_str());
    // The same row is written again with only its two keys replaced, so amounts, date and
    // description agree in both ledgers.
    field_set(row.pocomkey, vote_key);
    field_set(row.pocomkey2, key2);
    errcode = dbi_write(vote, &row, sizeof row, 0);
    return errcode >= 0 ? 1 : 0;
}

// Collects the coding rows of one requisition line, then posts each of them. The 15-character
// prefix is the letter R, the number (10) and the line (4). A line without coding posts nothing
// and succeeds; the first failing code ends the run with 0, and undoing the earlier ones is left
// to the caller's transaction.
int ponlcom_req_line_post(const poreq_row& requisition, const poreqd_row& line, int coding, int table, int sign,
                          int vote) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "R%-10.10s%-4.4s", requisition.requisition_number, line.line_number);
    std::vector<ponlcode_row> codes;
    {
        char key[48];
        std::snprintf(key, sizeof key, "%s", prefix);
        ponlcode_row code{};
        dbi_read(coding, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(coding, DBI_NEXT, key, 1, 0, &code, sizeof code) >= 0 &&
               std::strncmp(code.coding_key, prefix, 15) == 0)
            codes.push_back(code);
    }
    for (const ponlcode_row& code : codes)
        if (!ponlcom_req_code_post(requisition, line, table, sign, code, vote)) return 0;
    return 1;
}

int ponlcom_req_post(poreq_row& requisition, int sign, const char* user) {
    entry_transaction tx;
    const po_settings* settings = po_settings_load();
    const bool vote_installed = key_text("VL_INSTAL") == "YES";
    const std::string vote_dir = vote_installed ? key_text("VLFILESDD") : std::string();
    // Gives -1 for a table that cannot be opened. writable goes into two arguments of AOpen: the
    // line and coding tables are opened with 0, the commitment tables with 1.
    const auto by_path = [](const std::string& directory, const char* name, int writable) {
        int handle = -1;
        const std::string path = directory.empty() ? std::string(name) : directory + "/" + name;
        if (AOpen(path.c_str(), nullptr, writable, &handle, writable, 0) < 0) handle = -1;
        return handle;
    };
    int ok = 0;
    {
        // The tables are closed before the transaction ends.
        const dbi_handle line_table(by_path(settings->po_files_dir, "poreqd.m", 0));
        const dbi_handle coding_table(by_path(settings->po_files_dir, "ponlcode.m", 0));
        dbi_handle commitments;
        // With POPLMULTI the commitments belong to the purchase-ledger company named in the
        // requisition; otherwise they lie in the directory from the settings.
        if (key_text("POPLMULTI") == "YES") {
            char company[12];
            std::snprintf(company, sizeof company, "%s", text(requisition.pl_company, 8).c_str());
            co_open_table(company, nullptr, "nlpocom.m", 1, commitments.out(), 1, 0);
        } else {
            commitments.reset(by_path(settings->nl_files_dir, "nlpocom.m", 1));
        }
        // -1 when the vote ledger is not installed, which makes the code posting stop after the
        // first ledger.
        const dbi_handle vote_table(vote_installed ? by_path(vote_dir, "nlpocom.m", 1) : -1);
        const int lines = line_table.get();
        const int coding = coding_table.get();
        const int table = commitments.get();
        const int vote = vote_table.get();
        // Stamps the caller's own row, since the requisition comes in by reference, and this
        // happens even if the commitments table turns out not to be open.
        ponlcom_stamp_header(reinterpret_cast<char*>(&requisition), user);
        // Without the commitments table nothing can be posted, so the whole entry fails.
        ok = table >= 0 ? 1 : 0;
        if (ok) {
            const std::string number = padded(requisition.requisition_number, 10);
            std::vector<poreqd_row> found;
            char key[32];
            std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
            poreqd_row line{};
            // Positions on the requisition number without taking a row; the loop then reads
            // forward until the number changes, and posting waits until all lines are collected.
            dbi_read(lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
            while (dbi_read(lines, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
                   std::strncmp(line.requisition_number, number.c_str(), 10) == 0)
                found.push_back(line);
            for (const poreqd_row& l : found) {
                // Other line types carry no commitment and are passed over without failing the
                // document.
                if (l.line_type[0] != 'P' && l.line_type[0] != 'S') continue;
                if (!ponlcom_req_line_post(requisition, l, coding, table, sign, vote)) {
                    ok = 0;
                    break;
                }
            }
        }
    }
    // The handles have been closed by the end of the block above, and one failed line aborts the
    // postings of all the others.
    return tx.end(ok);
}
