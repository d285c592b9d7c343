/*
 * Copies contract lines, one line repeated over later periods or all lines of a contract into
 * another, and expands a comment code into comment lines. The dialog checks period and count, then
 * hands them to the repeating copy; the whole-contract copy walks the source on a second handle.
 * Both end in write_copy, which codes and writes one line per transaction and then adds its value
 * to the running total, so a failure part way leaves the earlier copies in place. Comment
 * expansion has its own write loop, because it may rewrite a line. The nominal coding must be set
 * up before a line is copied: the whole-contract copy does this itself, the repeating copy leaves
 * it to its caller.
 */
#include "purchasing/contracts/contract_line_copy.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/contracts/contract_line_detail.h"
#include "purchasing/order_browses/line_item_browse.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchasing_order_browses.h"
#include "tables/stock.h"

namespace {

// Handles of the copy's own reads and writes, apart from the caller's.
constexpr int COPY_READ_SLOT = 3;
constexpr int COPY_WRITE_SLOT = 1;
constexpr int COMMENT_SLOT = 2;
constexpr int POUSC_FILE = 559;

std::string trimmed(std::string_view v) { return std::string(trim(v)); }

// Pads a line key with spaces to 22 characters, the width under which the coding records are
// looked up, and cuts anything longer.
std::string line_key_22(const std::string& key20) {
    char k[PONL_LINE_KEY + 1];
    std::snprintf(k, sizeof k, "%-22.22s", key20.c_str());
    return k;
}

// Called directly before each FileReadx here, so that the marks are in place for that one read.
// Without the alias no columns of POSCHDDC_FILE are marked.
void mark_terms() {
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
}

// Reads exactly the line of key. The outcome comes back through the global errcode, so no other
// file call may come between the read and the test of it.
bool read_line(int handle, const std::string& key, contract_line& line, contract_line_terms& terms) {
    char k[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    // Initialised before the read, so that the terms hold defaults and nothing of an earlier line
    // if the read brings none.
    contract_line_x_init(terms);
    mark_terms();
    FileReadx(POSCHEDD_FILE, 0, handle, 'D', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
    return errcode >= 0;
}

// Records the nominal coding of a new line (to_key) like that of the line
// it is copied from: its single account (the category's default when it
// has none) for value, or all its records when it is apportioned. A blank
// account is refused where the nominal ledger is installed.
bool code_copy(const contract_line& source, const std::string& from_key, const std::string& to_key, double value) {
    const std::string from = line_key_22(from_key);
    const std::string to = line_key_22(to_key);
    char category[4] = {};
    // Three characters go into four zeroed bytes, which leaves the terminator the lookup needs.
    std::memcpy(category, source.nominal_category, 3);
    char analysis[33];
    std::memcpy(analysis, source.analysis_a, sizeof analysis);
    char account[17] = {};
    char project[21] = {};
    char exprev[21] = {};
    const std::string found = ponl_code_find(from.c_str(), category, analysis, "", account, 'S', project, exprev);
    // An apportioned line is recognised by the text of the message "many", which the lookup
    // returns in place of an account. Its records are copied as they stand, so value plays no part
    // on this path.
    if (trim(found) == trim(fmsg("many"))) return ponl_codes_copy('S', from.c_str(), 'S', to.c_str()) != 0;
    const int skip = ponl_nominal_installed() ? 0 : 1;
    return ponl_enter_code(to.c_str(), account, value, analysis, "", contract_value_decimals(), skip, 'S', 0,
                           project, exprev, "") != 0;
}

// Writes one new line with its coding in one transaction and adds its value
// to the running total. false (nothing written) on failure.
bool write_copy(int handle, const contract_line& source, const std::string& from_key, contract_line& copy,
                const contract_line_terms& terms, double coding_value) {
    // Coding and line share one transaction: the coding is written first, and without the
    // transaction a refused line would leave coding records under a number that has no line.
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    // Built from the copy, so the caller must have set its new contract or line number before the
    // call.
    const std::string to_key = contract_line_key_of(copy);
    // A comment line carries no coding, as when it is saved on its own:
    // asking an account of it would stop the copy at the first comment.
    if (source.line_type[0] != 'C' && !code_copy(source, from_key, to_key, coding_value)) {
        fpopmsg("copy_error_nl", trimmed(std::string_view(from_key).substr(0, 10)));
        return false;
    }
    // An empty slot key stands for a new line; contract_comment_expand passes the key of the line
    // instead when it rewrites one.
    char slot[CONTRACT_LINE_KEY + 1] = {};
    if (contract_line_write(handle, slot, copy, terms) < 0) {
        fpopmsg("write_failed", to_key);
        return false;
    }
    if (tx.commit() < 0) return false;
    // Added only after the commit, so that a copy that fails leaves the running total as it was.
    contract_total_add(contract_line_value(copy));
    return true;
}

// The number of the last line whose key starts with the 16 characters of
// prefix (contract and schedule date), reading on from the key given.
int last_number(int handle, const std::string& from_key) {
    // The walk starts on from_key itself, so for an existing line the result is at least its own
    // number. It is 0 when that first read fails.
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", from_key.c_str());
    contract_line row{};
    int last = 0;
    for (int s = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row); s >= 0;
         s = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row)) {
        // The contract and the schedule date are the first 16 bytes of a row. Rows come in key
        // order, so the first one that differs ends the group and the number kept is the highest.
        if (std::memcmp(&row, from_key.data(), 16) != 0) break;
        last = contract_line_number(row);
    }
    return last;
}

}  // namespace

// ---------------------------------------------------------------- periods

bool contract_repeat_period_parse(std::string_view text, contract_repeat_period& out) {
    const std::string t = trimmed(text);
    // Cleared first, so that a refused text leaves unit 0 and count 0 and never a half-read
    // period.
    out = {};
    if (t == "M") {
        out = {'M', 1};
        return true;
    }
    if (t.size() < 2 || t.size() > 3) return false;
    // A single digit gets a leading zero, so that one set of checks serves both lengths: "2W" is
    // read as "02W".
    const std::string p = t.size() == 2 ? "0" + t : t;
    if (!std::isdigit(static_cast<unsigned char>(p[0])) || !std::isdigit(static_cast<unsigned char>(p[1])))
        return false;
    // Only capital D and W pass. "1M" ends here too, since a month takes no number.
    if (p[2] != 'D' && p[2] != 'W') return false;
    // "14D" gives 1 * 10 + 4 = 14. With 0 refused below, the count lies between 1 and 99.
    const int n = (p[0] - '0') * 10 + (p[1] - '0');
    if (n == 0) return false;
    out = {p[2], n};
    return true;
}

long date_add_months(long day, int months) {
    int year = 0, month = 0, dom = 0;
    if (day <= 0 || !dayparts(day, year, month, dom)) return day;
    // Calendar arithmetic on the four-digit year, so that no century is
    // lost on the way through a two-digit date text.
    const int index = year * 12 + (month - 1) + months;
    // Months are counted from year 0, so a year end needs no special case. 30 November 2026 plus 3
    // gives 2026 * 12 + 10 + 3 = 24325, which is year 2027 and remainder 1, February.
    year = index / 12;
    month = index % 12 + 1;
    // Steps back from the wanted day until daynum accepts one: for 30 February 2027 it tries 30
    // and 29 and returns the 28th.
    for (int d = dom; d >= 1; --d) {
        const long result = daynum(year, month, d);
        if (result > 0) return result;
    }
    // Reached when daynum accepts no day of the target month; the date then stays where it was.
    return day;
}

// Shifts by all the copies at once from the original day. Moving 31 January month by month would
// stay on the 28th after February, while this gives 31 March for the second copy.
long contract_period_shift(long day, const contract_repeat_period& period, int copies) {
    switch (period.unit) {
    case 'M':
        return date_add_months(day, copies);
    case 'W':
        // Day 100 with "2W" and 2 copies gives 100 + 7 * 2 * 2 = 128.
        return day + 7L * period.count * copies;
    case 'D':
        return day + static_cast<long>(period.count) * copies;
    default:
        return day;
    }
}

bool contract_copy_overlaps(const contract_line_terms& terms, const contract_repeat_period& period) {
    // The end date belongs to the line, so equality counts: start 100, end 114 and "2W" put the
    // first copy on day 114, which overlaps.
    return terms.line_end_date >= contract_period_shift(terms.line_start_date, period, 1);
}

// ---------------------------------------------------------------- copies

bool contract_line_copy_write(const char* slot_key, const contract_header& header,
                              const contract_repeat_period& period, int count) {
    (void)header;
    // One handle serves for reading and writing. That works because the source and the last number
    // are both read before the first copy is written.
    const int handle = FileOpen(POSCHEDD_FILE, COPY_WRITE_SLOT);
    if (handle < 0) return false;
    // Takes a fixed number of characters, so slot_key must point to a full line key.
    const std::string from_key = std::string(slot_key, CONTRACT_LINE_KEY);
    contract_line source{};
    contract_line_terms source_terms{};
    if (!read_line(handle, from_key, source, source_terms)) {
        fpopmsg("copy_error_pq", from_key);
        return false;
    }
    // Dates a line without them cannot move; the copies keep them empty
    // rather than run a calendar walk from day 0.
    const int last = last_number(handle, from_key);
    for (int i = 1; i <= count; ++i) {
        // Tested for each copy and not for the whole count beforehand, so the copies that still
        // fit are written before the refusal.
        if (last + i > CONTRACT_LINE_MAX) {
            fpopmsg("too_many_lines", trimmed(std::string_view(from_key).substr(0, 10)));
            return false;
        }
        contract_line copy = source;
        contract_line_terms terms = source_terms;
        char number[12];
        std::snprintf(number, sizeof number, "%4.4d", last + i);
        // The field has a fixed width of four and holds no terminator, so exactly the four digits
        // are copied.
        std::memcpy(copy.line_number, number, 4);
        if (source_terms.line_start_date > 0)
            terms.line_start_date = static_cast<int32_t>(contract_period_shift(source_terms.line_start_date, period, i));
        if (source_terms.line_end_date > 0)
            terms.line_end_date = static_cast<int32_t>(contract_period_shift(source_terms.line_end_date, period, i));
        terms.complete[0] = 'N';
        copy.quantity = 0;
        // The source goes along with the copy because the coding is looked up under the source's
        // key. Each call commits on its own.
        if (!write_copy(handle, source, from_key, copy, terms, source.price * source.max_qty)) return false;
    }
    contract_lines_changed_set(true);
    return true;
}

bool contract_line_copy(const char* slot_key, const contract_header& header) {
    const int handle = FileOpen(POSCHEDD_FILE, COPY_READ_SLOT);
    contract_line line{};
    contract_line_terms terms{};
    // The handle is tested first, so that no read is tried on a file that did not open.
    if (handle < 0 || !read_line(handle, std::string(slot_key, CONTRACT_LINE_KEY), line, terms)) {
        fpopmsg("read_error", std::string(slot_key, CONTRACT_LINE_KEY));
        return false;
    }
    // The dialog stands alone: the list's columns would show through it.
    const std::string back = _useform;
    if (!back.empty()) hideform(back);
    openform("copy_contract_line");
    putfield("copy_contract_line", "warehouse", std::string(field_text(line.warehouse)));
    putfield("copy_contract_line", "product_code", std::string(rtrim(field_text(line.product))));
    putfield("copy_contract_line", "description", contract_line_item_description(line));
    char period_text[4] = {};
    long count = 0;
    // The field the input starts in, 1 for the period and 2 for the count. A refusal sets it to
    // the field at fault, and both entries keep their values for the next round.
    int start = 1;
    bool copied = false;
    for (;;) {
        usefield(1, "repeat_period_size", 0, field_ref(period_text), "S3");
        usefield(2, "number_of_periods", 0, field_ref(&count), "N3");
        fkeys(fmsg("copy_line_keys"));
        allowkey({1, 9, 0});
        const int k = newget(start, 0);
        if (k == 1) break;
        if (k != 9 && k != 0) continue;
        contract_repeat_period period;
        if (!contract_repeat_period_parse(period_text, period)) {
            fpopmsg("invalid_rep_period", trimmed(period_text));
            start = 1;
            continue;
        }
        // The upper limit also keeps the count well inside an int for the conversion further down.
        if (count < 1 || count > 999) {
            fpopmsg("invalid_periods");
            start = 2;
            continue;
        }
        // Asked only once both entries are valid, since the first copy's start can be worked out
        // only from a valid period.
        if (contract_copy_overlaps(terms, period)) {
            allowkey({1, 9, 0});
            const int answer = poplist({fmsg("overlapping_copy"), fmsg("confirm_copy")});
            // Anything but key 9 goes back to the period with nothing written.
            if (answer != 9) {
                start = 1;
                continue;
            }
        }
        fkeys(fmsg("please_wait"));
        flushscr();
        copied = contract_line_copy_write(slot_key, header, period, static_cast<int>(count));
        fkeys("");
        break;
    }
    closform("copy_contract_line");
    return copied;
}

bool contract_lines_copy_all(const char* source_contract, const contract_header& new_header) {
    const int handle = FileOpen(POSCHEDD_FILE, COPY_WRITE_SLOT);
    // The source is walked on a handle of its own, apart from the one the copies are written
    // through.
    const int read = FileOpen(POSCHEDD_FILE, COPY_READ_SLOT);
    if (handle < 0 || read < 0) return false;
    // Paired with ponl_close after the loop. A failed copy therefore leaves the loop by break and
    // not by return.
    ponl_setup(std::string(field_text(new_header.pl_company)).c_str(), 1.0);
    const std::string prefix = contract_number_key(source_contract);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    bool ok = true;
    contract_line line{};
    contract_line_terms terms{};
    contract_line_x_init(terms);
    // The bare contract number is no line key: the equal read only
    // positions, and the walk starts with the next row.
    ARead(read, DBI_EQUAL, k, 1, 0, nullptr, 0);
    mark_terms();
    FileReadx(POSCHEDD_FILE, 0, read, 'N', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
    // Compares all ten characters of the contract number, so that the lines of "K10" are not taken
    // for those of "K1".
    while (errcode >= 0 && std::memcmp(&line, prefix.data(), 10) == 0) {
        // Kept before line is overwritten by the next read; it serves both the coding lookup and
        // the way back into the walk.
        const std::string from_key = contract_line_key_of(line);
        contract_line copy = line;
        contract_line_terms copy_terms = terms;
        std::memcpy(copy.contract, new_header.schedule, 10);
        copy_terms.complete[0] = 'N';
        copy.quantity = 0;
        // Takes the quantity from the source line, as the copy's own is already 0. Price 2 with 4
        // ordered is coded at 8.
        if (!write_copy(handle, line, from_key, copy, copy_terms, line.price * line.quantity)) {
            ok = false;
            break;
        }
        std::snprintf(k, sizeof k, "%s", from_key.c_str());
        // Returns to the source line by its key before asking for the next, so the walk does not
        // depend on where the writes left things.
        ARead(read, DBI_EQUAL, k, 1, 0, nullptr, 0);
        contract_line_x_init(terms);
        mark_terms();
        FileReadx(POSCHEDD_FILE, 0, read, 'N', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
    }
    ponl_close();
    return ok;
}

int contract_lines_copy_hook(const char* source, const char* target) {
    contract_header header{};
    contract_header_terms terms{};
    // The target's header must already be stored. If it cannot be read, no line is copied.
    if (contract_header_read(COPY_READ_SLOT, target, 0, header, terms) < 0) return -1;
    return contract_lines_copy_all(source, header) ? 0 : -1;
}

// ---------------------------------------------------------------- comments

namespace {

// The non-blank texts of the comment of code: the supplier and user
// comment first (unless from_standard), else the standard comment.
// false with "standard_comm_missing" when neither exists.
bool comment_texts(const contract_header& header, std::string_view code, bool from_standard,
                   std::vector<std::string>& out) {
    if (!from_standard) {
        char key[24];
        const std::string code6 = std::string(code.substr(0, 6));
        supp_comm_key(key, std::string(field_text(header.supplier_code)).c_str(),
                      std::string(field_text(header.buyer)).c_str(), code6.c_str());
        pousc_row row{};
        const int h = FileOpen(POUSC_FILE, COMMENT_SLOT);
        if (h >= 0 && ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) {
            const char* base = reinterpret_cast<const char*>(&row);
            // Six texts of 40 characters start at byte 54, one every 41 bytes, so the second
            // begins at 95.
            for (int i = 0; i < 6; ++i) {
                const std::string t(rtrim(field_text(base + 54 + 41 * i, 40)));
                if (!t.empty()) out.push_back(t);
            }
            // A row that is found settles the matter: the standard comment is not consulted even
            // if all six texts are blank.
            return true;
        }
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-6.6s", std::string(code).c_str());
    pocomm_row row{};
    if (po_comment_read(key, &row) != 1) {
        fpopmsg("standard_comm_missing", trimmed(code));
        return false;
    }
    const char* base = reinterpret_cast<const char*>(&row);
    // The standard comment has five texts, starting at byte 40 and 42 bytes apart; the third
    // begins at 124.
    for (int i = 0; i < 5; ++i) {
        const std::string t(rtrim(field_text(base + 40 + 42 * i, 40)));
        if (!t.empty()) out.push_back(t);
    }
    return true;
}

}  // namespace

bool contract_comment_expand(bool existing, bool from_standard, const contract_header& header,
                             const contract_line& line, const contract_line_terms& terms) {
    std::vector<std::string> texts;
    // All texts are gathered before the first write, so a missing comment changes no line.
    if (!comment_texts(header, rtrim(field_text(line.product)), from_standard, texts)) return false;
    const int handle = FileOpen(POSCHEDD_FILE, COPY_WRITE_SLOT);
    if (handle < 0) return false;
    const int first = contract_line_number(line);
    for (size_t i = 0; i < texts.size(); ++i) {
        // Each comment line starts as a full copy of the given line and keeps its contract, date,
        // type and warehouse; only product, description and number differ.
        contract_line comment = line;
        contract_line_terms comment_terms = terms;
        field_set(comment.product, "");
        field_set(comment_terms.description, texts[i]);
        // Counts the non-blank texts, not their places in the comment, so blank ones leave no gap
        // in the numbers.
        const int number = first + static_cast<int>(i);
        if (number > CONTRACT_LINE_MAX) {
            fpopmsg("too_many_lines", trimmed(std::string_view(line.contract, 10)));
            return false;
        }
        char n[12];
        std::snprintf(n, sizeof n, "%4.4d", number);
        std::memcpy(comment.line_number, n, 4);
        const std::string key = contract_line_key_of(comment);
        char slot[CONTRACT_LINE_KEY + 1] = {};
        char k[CONTRACT_LINE_KEY + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        contract_line taken{};
        const bool occupied = ARead(handle, DBI_EQUAL, k, 1, 0, &taken, sizeof taken) >= 0;
        // The line being saved may be rewritten; any other line that holds
        // a number the comment would take stays as it is.
        if (occupied && !(i == 0 && existing)) {
            // Lines written in earlier rounds stay, as each write here stands alone.
            fpopmsg("comment_lines_taken", trimmed(std::string_view(n, 4)));
            return false;
        }
        if (occupied) std::snprintf(slot, sizeof slot, "%s", key.c_str());
        const double old_value = occupied ? contract_line_value(taken) : 0;
        if (contract_line_write(handle, slot, comment, comment_terms) < 0) {
            fpopmsg("write_failed", key);
            return false;
        }
        // Only the difference is added, since a rewritten line's old value is already in the
        // total.
        contract_total_add(contract_line_value(comment) - old_value);
    }
    contract_lines_changed_set(true);
    return true;
}
