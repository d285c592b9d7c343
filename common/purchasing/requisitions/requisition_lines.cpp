/*
 * Saves, inserts, deletes, pages and compares the lines of a requisition, renumbering those behind
 * an insertion or deletion so that row, coding and split mark move together. A line's key is the
 * requisition number in 10 characters and the line number in 4 digits. Each renumbering runs in a
 * transaction; the split marks live in process memory and follow once it has committed. A save
 * ends by writing the header and locking it again. Most failures are told to the clerk and
 * answered with 0 or a status, but a header that cannot be locked again is fatal.
 */
#include "common/purchasing/requisitions/requisition_lines.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/ledgers/vat/vat.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_links.h"
#include "records/services/using.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/vat.h"

namespace {

constexpr int POREQDX1_FILE = 472;
constexpr int CEVAT_FILE = 3;
constexpr int POLOCS_FILE = 450;
// The row is read as raw bytes, so these numbers must follow the file's layout: the prefix is its
// last 17 bytes, 288 + 17 = 305.
constexpr int POLOCS_ROW = 305;
constexpr int POLOCS_PREFIX_AT = 288;
constexpr int POLOCS_PREFIX_LEN = 17;
constexpr int COMPARED_PREFIX = 165;

using line_key_text = std::array<char, 15>;
// The split marks of the run, one line key to a slot. A slot whose first character is zero is
// free: removal empties it and leaves the others in place, and a later addition takes the first
// free one.
std::vector<line_key_text> split_slots;
int split_slot_count = 0;

std::string requisition_key(const char* number) {
    char key[11];
    std::snprintf(key, sizeof key, "%-10.10s", number ? number : "");
    return key;
}

// Zero padding makes the keys sort by number: "12" and 7 give "12        0007". The remainder
// keeps the number at four digits; 10000 would come out as 0000.
std::string line_key(const std::string& requisition, int n) {
    char key[POREQD_KEY_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s%04u", requisition.c_str(), static_cast<unsigned>(n) % 10000u);
    return key;
}

// Takes a whole key or the start of a line row and reads the four characters at offset 10. Blanks
// give 0, which poreq_line_save refuses.
int line_of(const char* key) { return std::atoi(std::string(field_text(key + 10, 4)).c_str()); }

void set_line(poreqd_row& row, int n) { std::snprintf(row.line_number, sizeof row.line_number, "%04u", static_cast<unsigned>(n) % 10000u); }

std::string key_of_row(const poreqd_row& row) {
    return std::string(field_text(row.requisition_number, 10)) + std::string(field_text(row.line_number, 4));
}

bool blank_key(const char* key) { return !key || trim(field_text(key, POREQD_KEY_LEN)).empty(); }

// Reads a line with every extension column; the read's status.
int read_full(int handle, const std::string& key, int lock, poreqd_row& row, poreqd_x& x) {
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    FXMarkColumns(POREQD_FILE, -1);
    FileReadx(POREQD_FILE, 1, handle, 'D', 1, k, lock, &row, &x, 0, sizeof row, sizeof x);
    return errcode;
}

// Puts row (and x) at its own key: over the row there, or as a new row.
// The status of the write.
int put_line(int handle, const poreqd_row& row, const poreqd_x& x) {
    const std::string key = key_of_row(row);
    poreqd_row there{};
    poreqd_x there_x{};
    // The locked read decides between a new row and a rewrite. A failure other than MISSING stops
    // here, so that a locked or unreadable row is not taken for a free number.
    const int found = read_full(handle, key, 1, there, there_x);
    if (found < 0 && found != MISSING) return found;
    FXMarkColumns(POREQD_FILE, -1);
    if (found == MISSING)
        FileWritex(POREQD_FILE, 1, handle, &row, &x, 0, sizeof row, sizeof x);
    else
        FileRewritex(POREQD_FILE, 1, handle, &row, &x, key.c_str(), sizeof row, sizeof x);
    const int status = errcode;
    dbi_unlock(handle, 0);
    return status;
}

// Erases the line of key with its extension rows.
int erase_line(int handle, const std::string& key) {
    poreqd_row row{};
    poreqd_x x{};
    const int found = read_full(handle, key, 1, row, x);
    // A missing line is a failure here: the caller gets MISSING and leaves its transaction
    // uncommitted.
    if (found < 0) return found;
    FileErasex(POREQD_FILE, 1, handle, key.c_str(), 1);
    const int status = errcode;
    dbi_unlock(handle, 0);
    return status;
}

// The moves of split marks a committed renumbering makes, in order.
void move_marks(const std::vector<std::pair<std::string, std::string>>& moves) {
    // The pairs must come in the order of the renumbering. After an insertion that is last line
    // first: with 2 and 3 marked, 3 goes to 4 and then 2 to 3. The other way round, 2 would run
    // into the mark of 3 and one mark would be lost.
    for (const auto& [from, to] : moves) {
        if (!poreq_split_find(from.c_str())) continue;
        poreq_split_remove(from.c_str());
        poreq_split_add(to.c_str());
    }
}

void tell(const char* message, const std::string& what, int status) {
    app_context_scope app("po", "requisitions", 0);
    fpopmsg(message, trim(what), status);
}

// The difference is rounded, not the two values. At two decimals 10.004 and 10.006 are equal,
// since 0.002 rounds to 0, though rounded singly they would be 10.00 and 10.01.
bool differs(double a, double b, int decimals) { return pellround(a - b, decimals) != 0; }

int digit(const char* field) { return field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : 0; }

}  // namespace

// Comes at the last line from behind: '~' sorts after the digits, so the key "12        ~~~~" lies
// past the requisition's lines and one step back lands on the last. After 0007 the answer is 8;
// with no line, or when the step reaches another requisition, it is 1. Gaps in the numbers are not
// filled.
int poreq_line_next_number(int handle, const char* requisition) {
    const std::string req = requisition_key(requisition);
    char key[POREQD_KEY_LEN + 1];
    std::snprintf(key, sizeof key, "%s~~~~", req.c_str());
    poreqd_row row{};
    dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (dbi_read(handle, DBI_PREVIOUS, key, 1, 0, &row, sizeof row) < 0) return 1;
    if (std::memcmp(row.requisition_number, req.c_str(), 10) != 0) return 1;
    return line_of(row.requisition_number) + 1;
}

// Without ext the row is left as it is: the read then only tests that the line exists and
// positions the handle.
int poreq_line_read(int handle, const char* key, poreqd_row& row, poreqd_x* ext) {
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%-14.14s", key ? key : "");
    int status;
    if (ext) {
        status = read_full(handle, k, 0, row, *ext);
    } else {
        status = dbi_read(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    }
    if (status >= 0) return 1;
    tell(status == MISSING ? "record_gone" : "record_error", k, status);
    return 0;
}

int poreq_line_is_new(const poreqd_row& row) {
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%s", key_of_row(row).c_str());
    poreqd_row scratch{};
    return FileRead(POREQD_FILE, 1, 'D', 1, k, 0, &scratch, 0) && errcode >= 0 ? 0 : 1;
}

// Stores the run's header, lets it go and takes it again with lock, so header and header_ext come
// back as they are on file. Failures are fatal, so that no caller goes on without the lock.
void poreq_header_relock(int head_handle, poreq_row& header, poreq_x& header_ext) {
    app_context_scope app("po", "requisitions", 0);
    const std::string number = requisition_key(header.requisition_number);
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = "";
    policy.give_up = [&] { runlog_write(fmsg("record_locked", trim(number))); };
    // Reads the header with lock into row and x, the clerk waiting while
    // another holds it.
    auto read_held = [&](poreq_row& row, poreq_x& x) {
        return wait_for_row_lock(
            [&] {
                char k[POREQ_NUMBER_LEN + 1];
                std::snprintf(k, sizeof k, "%s", number.c_str());
                FXMarkColumns(POREQ_FILE, -1);
                FileReadx(POREQ_FILE, 1, head_handle, 'D', 1, k, 1, &row, &x, 0, sizeof row, sizeof x);
                return errcode;
            },
            policy);
    };
    auto rewrite = [&] {
        FXMarkColumns(POREQ_FILE, -1);
        FileRewritex(POREQ_FILE, 1, head_handle, &header, &header_ext, nullptr, sizeof header, sizeof header_ext);
        return errcode;
    };
    int written = rewrite();
    if (written == LOCKED) {
        // Held by another clerk after all: once it is free it is this
        // run's again and takes what this run holds.
        poreq_row stored{};
        poreq_x stored_x{};
        const int status = read_held(stored, stored_x);
        if (status == LOCKED) er_fatal(fmsg("record_locked", trim(number)));
        if (status < 0) er_fatal(fmsg("record_gone", trim(number)));
        written = rewrite();
    }
    dbi_unlock(head_handle, 0);
    if (written < 0) {
        char k[POREQ_NUMBER_LEN + 1];
        std::snprintf(k, sizeof k, "%s", number.c_str());
        // The write's own status need not say that the row is gone, so a plain read looks for it;
        // the clerk then gets "record_gone" instead of "write_failed".
        if (written == MISSING || dbi_read(head_handle, DBI_EQUAL, k, 1, 0, nullptr, 0) == MISSING)
            er_fatal(fmsg("record_gone", trim(number)));
    }
    if (written < 0) er_fatal(fmsg("write_failed", trim(number), written));
    const int status = read_held(header, header_ext);
    if (status == LOCKED) er_fatal(fmsg("record_locked", trim(number)));
    if (status < 0) er_fatal(fmsg("record_gone", trim(number)));
}

int poreq_lines_open_gap(int handle, const char* key) {
    const std::string req = requisition_key(key);
    const int from = line_of(key);
    const int last = poreq_line_next_number(handle, req.c_str()) - 1;
    if (last >= POREQ_MAX_LINES) {
        tell("line_limit", req, 0);
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> marks;
    int failed = 0;
    {
        dbi_transaction tx;
        for (int n = last; n >= from && !failed; --n) {
            poreqd_row row{};
            poreqd_x x{};
            const std::string old_key = line_key(req, n);
            const std::string new_key = line_key(req, n + 1);
            int status = read_full(handle, old_key, 0, row, x);
            if (status >= 0) {
                set_line(row, n + 1);
                status = put_line(handle, row, x);
            }
            // A failed call may leave errcode at 0 or above; DBI_ERROR then keeps the failure
            // visible, since 0 in failed means success.
            if (status >= 0 && !ponl_codes_move(old_key.c_str(), new_key.c_str(), 'R')) status = errcode < 0 ? errcode : DBI_ERROR;
            if (status < 0) failed = status;
            marks.emplace_back(old_key, new_key);
        }
        if (!failed && tx.commit() < 0) failed = DBI_ERROR;
    }
    if (failed) {
        tell("line_move_failed", req, failed);
        return 0;
    }
    // Only now, because the marks are not part of the transaction and would not be undone with it.
    move_marks(marks);
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%s", line_key(req, from).c_str());
    dbi_read(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    return 1;
}

int poreq_line_delete(int handle, const char* key) {
    const std::string req = requisition_key(key);
    const int from = line_of(key);
    const std::string gone_key = line_key(req, from);
    poreqd_row gone{};
    poreqd_x gone_x{};
    if (read_full(handle, gone_key, 0, gone, gone_x) < 0) return 1;
    const int last = poreq_line_next_number(handle, req.c_str()) - 1;
    std::vector<std::pair<std::string, std::string>> marks;
    int failed = 0;
    {
        dbi_transaction tx;
        // The project link goes first, while the key still names the line being deleted; after the
        // moves below it would name the next one.
        if (using_da0552()) {
            char bom_key[POREQD_KEY_LEN + 1];
            std::snprintf(bom_key, sizeof bom_key, "%s", gone_key.c_str());
            double amount = 0;
            pbom_order_apply('R', bom_key, &amount, PBOM_UNLINK);
        }
        if (!ponl_codes_delete(gone_key.c_str(), 'R', nullptr)) failed = errcode < 0 ? errcode : DBI_ERROR;
        for (int n = from + 1; n <= last && !failed; ++n) {
            poreqd_row row{};
            poreqd_x x{};
            const std::string old_key = line_key(req, n);
            const std::string new_key = line_key(req, n - 1);
            int status = read_full(handle, old_key, 0, row, x);
            if (status >= 0) {
                set_line(row, n - 1);
                status = put_line(handle, row, x);
            }
            if (status >= 0 && !ponl_codes_move(old_key.c_str(), new_key.c_str(), 'R')) status = errcode < 0 ? errcode : DBI_ERROR;
            if (status < 0) failed = status;
            marks.emplace_back(old_key, new_key);
        }
        const std::string last_key = line_key(req, last);
        if (!failed && last > from && !ponl_codes_delete(last_key.c_str(), 'R', nullptr))
            failed = errcode < 0 ? errcode : DBI_ERROR;
        if (!failed) {
            const int status = erase_line(handle, last_key);
            if (status < 0) failed = status;
        }
        if (!failed && tx.commit() < 0) failed = DBI_ERROR;
    }
    if (failed) {
        tell("line_move_failed", req, failed);
        return 0;
    }
    poreq_split_remove(gone_key.c_str());
    move_marks(marks);
    poreq_split_remove(line_key(req, last).c_str());
    return 1;
}

namespace {

// Sets the requisition flag of a purchase order; registered by the bundle
// that carries purchase orders.
poreq_po_flag_fn order_flag = nullptr;

// Takes back what the requisition has committed before its lines go:
// with the history tables the requisition rows of a requisition committed
// at status 4 ("NLCODE"); without them the nlpocom.m rows of one past its
// commitment point, negated, and its order is no longer marked as
// committed by it. The failure's status, 0 when done.
int commitments_take_back(poreq_row& header) {
    if (using_da0269()) {
        if (ponlcom_mode() == PONLCOM_NLCODE && header.current_status == '4' && !ponlcom_req_reverse(header))
            return errcode < 0 ? errcode : DBI_ERROR;
        return 0;
    }
    if (!ponlcom_status_crosses(header.current_status, 0)) return 0;
    if (!ponlcom_req_post(header, 0, poreq_acting_user(nullptr))) return errcode < 0 ? errcode : DBI_ERROR;
    const std::string order(trim(field_text(header.purchase_order, 10)));
    if (order.empty()) return 0;
    return poreq_order_flag(order.c_str(), 'N') ? 0 : (errcode < 0 ? errcode : DBI_ERROR);
}

// Whether commitments_take_back would have to unmark the requisition's
// order while nothing can: known before anything is written, so that the
// clerk is told with no write of the deletion waiting on his answer.
bool order_flag_missing(const poreq_row& header) {
    // Asks the same questions as commitments_take_back: a condition changed there has to change
    // here too, or the missing function shows up in the middle of the transaction.
    if (order_flag || using_da0269() || !ponlcom_status_crosses(header.current_status, 0)) return false;
    return !trim(field_text(header.purchase_order, 10)).empty();
}

}  // namespace

void poreq_set_po_flag(poreq_po_flag_fn fn) {
    hook_note("poreq_set_po_flag", fn != nullptr);
    order_flag = fn;
}

int poreq_order_flag(const char* order, char flag) {
    if (!order_flag) {
        app_context_scope app("po", "requisitions", 0);
        fpopmsg("order_flag_not_in_use", std::string(trim(order ? order : "")));
        // Set after the message, so that the message cannot replace it; callers read errcode for
        // the reason of the 0.
        errcode = DBI_ERROR;
        return 0;
    }
    return order_flag(order, flag);
}

// Works on its own handle and answers a status, not 1 or 0: negative when the deletion failed,
// otherwise what the close left in errcode. Commitments, coding, project links and lines go in one
// transaction.
int poreq_lines_delete_all(poreq_row& header) {
    const std::string req = requisition_key(header.requisition_number);
    std::string path(rtrim(field_text(po_settings_load()->po_files_dir)));
    if (!path.empty() && path.back() != '/') path += '/';
    path += "poreqd.m";
    dbi_handle lines(dbi_open(path.c_str(), 1, 0, 1));
    const int handle = lines.get();
    if (handle < 0) {
        tell("lines_delete_failed", req, handle);
        return errcode = handle;
    }
    if (order_flag_missing(header)) {
        // Called for its message and errcode only: with no function registered it cannot set a
        // flag.
        poreq_order_flag(std::string(trim(field_text(header.purchase_order, 10))).c_str(), 'N');
        const int failed = errcode < 0 ? errcode : DBI_ERROR;
        tell("lines_delete_failed", req, failed);
        return errcode = failed;
    }
    int failed = 0;
    std::vector<std::string> keys;
    {
        dbi_transaction tx;
        failed = commitments_take_back(header);
        if (!failed && !ponl_codes_delete_doc(req.c_str(), 'R')) failed = errcode < 0 ? errcode : DBI_ERROR;
        if (!failed) {
            char k[POREQD_KEY_LEN + 1];
            std::snprintf(k, sizeof k, "%s", req.c_str());
            poreqd_row row{};
            // The bare number sorts before the requisition's lines, so this read only sets the
            // position and DBI_NEXT starts at the first line.
            dbi_read(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
            // The keys are collected before any line is erased, because erase_line reads through
            // the same handle and would move the browse.
            while (dbi_read(handle, DBI_NEXT, k, 1, 0, &row, sizeof row) >= 0 &&
                   std::strncmp(row.requisition_number, req.c_str(), 10) == 0)
                keys.push_back(key_of_row(row));
        }
        for (const std::string& key : keys) {
            if (using_da0552()) {
                char bom_key[POREQD_KEY_LEN + 1];
                std::snprintf(bom_key, sizeof bom_key, "%s", key.c_str());
                double amount = 0;
                pbom_order_apply('R', bom_key, &amount, PBOM_UNLINK);
            }
            const int status = erase_line(handle, key);
            if (status < 0) {
                failed = status;
                break;
            }
        }
        if (!failed && tx.commit() < 0) failed = DBI_ERROR;
    }
    // Closed before the status is answered; the close leaves its own in
    // errcode.
    lines.reset();
    const int closed = errcode;
    if (failed) {
        // Nothing of the deletion stands: commitments, coding and lines
        // are as they were.
        tell("lines_delete_failed", req, failed);
        return errcode = failed;
    }
    for (const std::string& key : keys) poreq_split_remove(key.c_str());
    return errcode = closed;
}

int poreq_line_save(int handle, char* current_key, poreqd_row& row, poreqd_x& ext, int head_handle,
                    poreq_row& header, poreq_x& header_ext) {
    const std::string req = requisition_key(row.requisition_number);
    const int n = line_of(row.requisition_number);
    if (n < 1 || n > POREQ_MAX_LINES) {
        tell("line_limit", req, 0);
        return 0;
    }
    const bool comment = row.line_type[0] == 'C';
    const std::string key = key_of_row(row);
    int failed = 0;
    {
        dbi_transaction tx;
        if (blank_key(current_key)) {
            std::snprintf(current_key, POREQD_KEY_LEN + 1, "%s", key.c_str());
            poreqd_row there{};
            poreqd_x there_x{};
            const int found = read_full(handle, key, 0, there, there_x);
            if (found >= 0) {
                // A line typed over a taken number goes in before it.
                if (!poreq_lines_open_gap(handle, key.c_str())) return 0;
                const std::string temporary = line_key(req, 0);
                if (comment) {
                    if (!ponl_codes_delete(key.c_str(), 'R', nullptr)) failed = errcode < 0 ? errcode : DBI_ERROR;
                } else if (!ponl_codes_copy('R', temporary.c_str(), 'R', key.c_str()) ||
                           !ponl_codes_delete(temporary.c_str(), 'R', nullptr)) {
                    failed = errcode < 0 ? errcode : DBI_ERROR;
                }
            } else if (found != MISSING) {
                failed = found;
            }
        } else if (comment && !ponl_codes_delete(key.c_str(), 'R', nullptr)) {
            failed = errcode < 0 ? errcode : DBI_ERROR;
        }
        if (!failed) {
            const int status = put_line(handle, row, ext);
            if (status < 0) failed = status;
        }
        if (!failed && tx.commit() < 0) failed = DBI_ERROR;
    }
    if (failed) {
        tell("write_failed", req, failed);
        return 0;
    }
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    dbi_read(handle, DBI_EQUAL, k, 1, 0, nullptr, 0);
    // Comes after the commit: a fatal failure in here does not take the stored line with it.
    poreq_header_relock(head_handle, header, header_ext);
    return 1;
}

// Direction 1 is the next page, 2 the one before, 3 the same page again, and other values the
// first page. The page's first and last keys are remembered between calls, one pair for the
// process, and dropped when the requisition changes. The answer is the number of keys filled; the
// rest are empty strings.
int poreq_line_page(int handle, const char* requisition, int direction, int n, char (*keys)[15], int* page) {
    static std::string first_key;
    static std::string last_key;
    const std::string req = requisition_key(requisition);
    for (int i = 0; i < n; ++i) std::memset(keys[i], 0, 15);
    if (first_key.compare(0, 10, req) != 0) first_key.clear();
    if (last_key.compare(0, 10, req) != 0) last_key.clear();
    // The fallbacks run in this order: without a last key 1 becomes 2, without a first key 2
    // becomes 3 and 3 becomes 0. So on the first call each direction ends at the first page.
    if (direction == 1 && last_key.empty()) direction = 2;
    if (direction == 2 && first_key.empty()) direction = 3;
    if (direction == 3 && first_key.empty()) direction = 0;
    if (direction < 0 || direction > 3) direction = 0;
    const int kept_page = *page;
    std::string start;
    switch (direction) {
        case 1: start = last_key; *page += 1; break;
        case 2: start = first_key; *page = *page > 1 ? *page - 1 : 1; break;
        case 3: start = first_key; break;
        default:
            start = req;
            first_key.clear();
            last_key.clear();
            *page = 1;
            break;
    }
    const int step = direction == 2 ? DBI_PREVIOUS : DBI_NEXT;
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%s", start.c_str());
    poreqd_row row{};
    int status = dbi_read(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    // The page starts beside the remembered key, except when the same page is read again, where
    // that key is its own first line.
    if (direction != 3) status = dbi_read(handle, step, k, 1, 0, &row, sizeof row);
    std::vector<std::string> found;
    while (status >= 0 && static_cast<int>(found.size()) < n &&
           std::memcmp(row.requisition_number, req.c_str(), 10) == 0) {
        found.push_back(key_of_row(row));
        status = dbi_read(handle, step, k, 1, 0, &row, sizeof row);
    }
    if (direction == 2) std::reverse(found.begin(), found.end());
    for (size_t i = 0; i < found.size(); ++i) std::snprintf(keys[i], 15, "%s", found[i].c_str());
    if (!found.empty()) {
        first_key = found.front();
        last_key = found.back();
    } else if (direction == 1 || direction == 2) {
        // Nothing beyond the page on show: it stays the page on show.
        *page = kept_page;
    }
    return static_cast<int>(found.size());
}

// Answers 1 when the lines differ. Amounts are compared at the decimals of the settings, so that
// rounding noise is no change; a quantity's decimals come from the given line. A field outside the
// leading bytes and the lists below is not compared, so a new column counts only once it is added
// here.
int poreq_line_compare(const poreqd_row& stored, const poreqd_row& given) {
    const po_settings& s = *po_settings_load();
    if (std::memcmp(&stored, &given, COMPARED_PREFIX) != 0) return 1;
    const int cost = s.value_decimals;
    if (differs(stored.discount, given.discount, 9) ||
        differs(stored.stock_quantity, given.stock_quantity, digit(given.stqtydp)) ||
        differs(stored.weight, given.weight, s.weight_decimals) ||
        differs(stored.net_st_unit_cost, given.net_st_unit_cost, cost) ||
        differs(stored.net_st_foreign_cost, given.net_st_foreign_cost, cost) ||
        differs(stored.net_unit_cost, given.net_unit_cost, cost) ||
        differs(stored.net_foreign_cost, given.net_foreign_cost, cost) ||
        differs(stored.stock_unit_cost, given.stock_unit_cost, cost) ||
        differs(stored.stock_unit_fcost, given.stock_unit_fcost, cost) ||
        differs(stored.total_fcost, given.total_fcost, cost) || differs(stored.unit_cost, given.unit_cost, cost) ||
        differs(stored.foreign_cost, given.foreign_cost, cost) ||
        differs(stored.total_cost, given.total_cost, s.local_decimals) ||
        differs(stored.unit_factor, given.unit_factor, 9) ||
        differs(stored.quantity, given.quantity, digit(given.qtydp)))
        return 1;
    if (stored.date_required != given.date_required) return 1;
    if (field_text(stored.line_vat_code) != field_text(given.line_vat_code)) return 1;
    if (field_text(stored.goods_vat_ind) != field_text(given.goods_vat_ind)) return 1;
    if (field_text(stored.discount_type) != field_text(given.discount_type)) return 1;
    if (field_text(stored.discount_code) != field_text(given.discount_code)) return 1;
    return 0;
}

// A line that cannot be read counts as different, and so does one not yet stored.
int poreq_line_differs(int handle, const poreqd_row& row) {
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%s", key_of_row(row).c_str());
    poreqd_row stored{};
    if (dbi_read(handle, DBI_EQUAL, k, 1, 0, &stored, sizeof stored) < 0) return 1;
    return poreq_line_compare(stored, row);
}

// Takes only the key from row: VAT code and total cost come from the stored line, so the line must
// be saved first. A line that cannot be read is left alone without a message.
void poreq_line_vat_accounts(const poreqd_row& row, double non_recoverable) {
    char k[POREQD_KEY_LEN + 1];
    std::snprintf(k, sizeof k, "%s", key_of_row(row).c_str());
    poreqd_row stored{};
    poreqd_x x{};
    FXMarkColumns(POREQD_FILE, POREQDX1_FILE);
    if (!FileReadx(POREQD_FILE, 1, -1, 'D', 1, k, 1, &stored, &x, 0, sizeof stored, sizeof x)) return;
    std::string code(trim(field_text(stored.line_vat_code)));
    // A line without a VAT code takes the one in the system key POVATCODE.
    if (code.empty()) code = std::string(field_text(syskey_value("POVATCODE"), 3));
    char vat_key[8];
    std::snprintf(vat_key, sizeof vat_key, "%-3.3s", code.c_str());
    cevat_row vat{};
    cevat_ext vat_x{};
    FXMarkColumns(CEVAT_FILE, -1);
    FileReadx(CEVAT_FILE, 1, -1, 'D', 1, vat_key, 0, &vat, &vat_x, 0, sizeof vat, sizeof vat_x);
    x.vat_percent = vat.rate;
    x.non_rec_percent = vat_x.non_recov_rate;
    // Rate 20 on a total of 250 gives 50; the value is not rounded here.
    x.vat_value = vat.rate / 100 * stored.total_cost;
    x.non_recov_value = non_recoverable;
    field_set(x.vat_account, field_text(vat.nominal_account));
    field_set(x.debit_account, field_text(vat_x.podebit));
    field_set(x.credit_account, field_text(vat_x.pocredit));
    FXMarkColumns(POREQD_FILE, POREQDX1_FILE);
    FileRewritex(POREQD_FILE, 1, -1, &stored, &x, k, sizeof stored, sizeof x);
    FileRead(POREQD_FILE, 1, 'D', 1, k, 0, &stored, 0);
}

// Lays the location's prefix over the front of the nominal code without lengthening it: "1000400"
// with prefix "AB" gives "AB00400", padded to 16 characters. Without a location, or when its row
// is not found, the nominal comes back only cut or padded. The buffer is static, so copy the
// result before the next call.
const char* po_location_nl_prefix(const char* nominal, const char* location) {
    static char code[17];
    std::snprintf(code, sizeof code, "%-16.16s", nominal ? nominal : "");
    if (!location || trim(location).empty()) return code;
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s", location);
    char row[POLOCS_ROW] = {};
    if (!FileRead(POLOCS_FILE, 1, 'D', 1, key, 0, row, 0) || errcode < 0) return code;
    const std::string prefix(rtrim(field_text(row + POLOCS_PREFIX_AT, POLOCS_PREFIX_LEN)));
    // At most 16 bytes, so that the zero byte ending code stays.
    std::memcpy(code, prefix.data(), std::min<size_t>(prefix.size(), 16));
    return code;
}

// The answer is the slot's position plus one, so that 0 can mean not marked.
int poreq_split_find(const char* key) {
    if (!key) return 0;
    for (size_t i = 0; i < split_slots.size(); ++i)
        if (split_slots[i][0] != '\0' && std::strncmp(split_slots[i].data(), key, 15) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

// A key already marked answers 1 without a change, so it has one slot at most; 0 means that no
// memory was left.
int poreq_split_add(const char* key) {
    if (!key || poreq_split_find(key)) return 1;
    try {
        size_t at = 0;
        while (at < split_slots.size() && split_slots[at][0] != '\0') ++at;
        if (at == split_slots.size()) {
            // Ten slots at a time: the eleventh mark makes 20. The growth can move the slots, so a
            // pointer from poreq_split_list holds only until the next addition.
            split_slots.resize(split_slots.size() + 10, line_key_text{});
            split_slot_count = static_cast<int>(split_slots.size());
        }
        std::snprintf(split_slots[at].data(), 15, "%s", key);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void poreq_split_remove(const char* key) {
    const int at = poreq_split_find(key);
    if (at) split_slots[static_cast<size_t>(at - 1)].fill('\0');
}

// Free slots are in the list too, and poreq_split_count counts them: a single mark gives a count
// of 10. A caller goes through that many and skips the empty ones. Null when there are no slots at
// all.
const char (*poreq_split_list())[15] {
    return split_slots.empty() ? nullptr : reinterpret_cast<const char (*)[15]>(split_slots.data());
}

int poreq_split_count() { return split_slot_count; }

void poreq_split_clear() {
    // Swapping with an empty vector gives the memory back, which clear() alone would not do;
    // pointers from poreq_split_list end here.
    std::vector<line_key_text>().swap(split_slots);
    split_slot_count = 0;
}
