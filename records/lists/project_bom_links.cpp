// Project bill-of-materials links: link lookup, detail totals, committed
// quantities and posting links.
#include "records/lists/project_bom_links.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/message_routing.h"
#include "records/lists/project_bom_tree.h"

namespace {

// pborder.m
constexpr int LINK_LENGTH = 40;
// The row has a gap at byte 23 between type and line number, whereas key 1 has none;
// pbom_order_relink rebuilds the key accordingly.
constexpr int LINK_DETAIL = 0, LINK_REF = 12, LINK_TYPE = 22, LINK_LINE = 24;
// pbldet.m
constexpr int DET_TYPE = 17, DET_ITEM = 19, DET_CLASS = 40, DET_ORDER = 42, DET_FLAG = 327, DET_TEXT = 329;
constexpr int DET_PLANNED = 454, DET_VALUE = 582, DET_QUANTITY = 590, DET_PURCHASE = 598, DET_LINKED = 614,
              DET_COMMITTED = 622;
// 329 + 125 = 454: clearing the text stops exactly where the planned amount begins.
constexpr int DET_ITEM_WIDTH = 20, DET_TEXT_WIDTH = 125;
// pbpost.m
constexpr int POST_DETAIL = 34, POST_ORDER_DETAIL = 44, POST_DOCREF = 54, POST_AMOUNT = 76;
constexpr int PB_REFERENCE = 9;
// pbvers.m and prer.m
constexpr int VERSION_LENGTH = 120;
constexpr int PR_NO_VERSION = 13;  // the project error "the project has no version"
// The code table has rolled extension columns, read into the record
// behind its base row: the buffer has room for them.
constexpr int PR_CODE_BUFFER = 512, PR_CODE_TYPE = 32;

// Copied with memcpy because offsets such as 454 and 582 are not multiples of 8, so the address
// may be misaligned for a double.
double get_double(const char* row, int at) {
    double d;
    std::memcpy(&d, row + at, sizeof d);
    return d;
}

void put_double(char* row, int at, double d) { std::memcpy(row + at, &d, sizeof d); }

void add_double(char* row, int at, double d) { put_double(row, at, get_double(row, at) + d); }

// The field may fill its four characters without a NUL, hence the copy. Blank or non-numeric text
// gives 0, which is how a whole order is matched: "   3" is 3, "    " is 0.
int line_number(const char* text) {
    char line[5] = {};
    std::memcpy(line, text, strnlen(text, 4));
    return std::atoi(line);
}

bool same_text(const char* a, const char* b, size_t width) {
    // Texts of fixed width compare with the rest after a NUL as blanks.
    bool a_ended = false, b_ended = false;
    // An ended text is not read any further, so a shorter C string may be passed. "AB" and "AB  "
    // match; once both have ended, whatever follows the NULs is ignored.
    for (size_t i = 0; i < width; ++i) {
        a_ended = a_ended || !a[i];
        b_ended = b_ended || !b[i];
        if (a_ended && b_ended) return true;
        const char x = a_ended ? ' ' : a[i];
        const char y = b_ended ? ' ' : b[i];
        if (x != y) return false;
    }
    return true;
}

// Rewrites the detail read in slot 2; false when the rewrite failed
// (noted in the run log).
bool rewrite_detail(const char* detail) {
    if (FileRewrite(PB_DETAIL_FILE, 2, detail)) return true;
    // Saved and put back because writing the log may change errcode, and callers are promised the
    // rewrite's status.
    const int status = errcode;
    printlog(fmsg("pb_detail_not_written", std::string(detail, strnlen(detail, 12)), status));
    errcode = status;
    return false;
}

// Applies the operation to the detail; false when a write failed.
bool apply(char type, char* link, char* detail, char* order_key, double* amount, int operation) {
    switch (operation) {
    case PBOM_LINK: add_double(detail, DET_LINKED, *amount); return rewrite_detail(detail);
    case PBOM_UNLINK: {
        // The scan in pbom_order_apply has just read this link in slot 2, so the erase hits it. If
        // it fails, the detail is left as it was.
        if (!FileErase(PB_ORDER_FILE, 2)) return false;
        // A works order link with a line number loses just the link; the detail's linked amount,
        // flag and text stay. One with a blank line goes on to the lines below.
        if (type == 'W' && line_number(link + LINK_LINE) != 0) return true;
        add_double(detail, DET_LINKED, -*amount);
        detail[DET_FLAG] = 'n';
        std::memset(detail + DET_TEXT, 0, DET_TEXT_WIDTH);
        return rewrite_detail(detail);
    }
    case PBOM_OUTSTANDING: *amount = get_double(detail, DET_PLANNED) - get_double(detail, DET_LINKED); return true;
    case PBOM_VALUE: add_double(detail, DET_VALUE, *amount); return rewrite_detail(detail);
    case PBOM_QUANTITY: add_double(detail, DET_QUANTITY, *amount); return rewrite_detail(detail);
    case PBOM_DETAIL_KEY: std::snprintf(order_key, 13, "%.12s", detail); return true;
    case PBOM_PURCHASE: add_double(detail, DET_PURCHASE, *amount); return rewrite_detail(detail);
    // An unknown operation changes nothing but counts as applied, so the caller gets -1.
    default: return true;
    }
}

// Scans the rows of file on keyno from key while same(row) holds, calling
// visit on each; stops when visit answers true. True when stopped.
template <class Same, class Visit>
bool scan(int file, int slot, int keyno, const char* from, char* row, Same same, Visit visit) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    // The start key may be just the leading part of a full key, so without an exact match the next
    // row in key order is taken. A failed read of any kind ends the scan. When visit stops it, row
    // still holds the row it stopped on.
    bool ok = FileRead(file, slot, 'D', keyno, key, 0, row, 0) || FileRead(file, slot, 'N', keyno, key, 0, row, 0);
    while (ok && same(row)) {
        if (visit(row)) return true;
        ok = FileRead(file, slot, 'N', keyno, key, 0, row, 0);
    }
    return false;
}

std::string order_key_text(const char* order_key) {
    char key[PB_ORDER_KEY + 1] = {};
    std::memcpy(key, order_key, strnlen(order_key, PB_ORDER_KEY));
    return key;
}

// Scans the committed-quantity rows of the item for the order key.
template <class Visit>
bool scan_committed(const char* order_key, const char* item, int slot, Visit visit) {
    char detail[PB_DETAIL_LENGTH];
    char from[DET_ITEM_WIDTH + 1] = {};
    std::snprintf(from, sizeof from, "%.20s", item);
    const std::string order = order_key_text(order_key);
    // Rows of one item lie together on key 2, so the scan ends at the first other item, while rows
    // of another type or order are passed over. Callers that rewrite must pass slot 2, the slot
    // rewrite_detail uses.
    return scan(
        PB_DETAIL_FILE, slot, 2, from, detail,
        [&](const char* row) { return same_text(row + DET_ITEM, from, DET_ITEM_WIDTH); },
        [&](char* row) {
            if (row[DET_TYPE] != 'C' || !same_text(row + DET_ORDER, order.c_str(), PB_ORDER_KEY)) return false;
            return visit(row);
        });
}

// The detail reference of the link of type for the order key into out
// (PB_REFERENCE characters, zeros when none).
void link_reference(char type, const char* order_key, char* out) {
    // A local copy, as PBOM_DETAIL_KEY writes the detail key back over it. That operation does not
    // use the amount.
    char key[32] = {};
    std::snprintf(key, sizeof key, "%.14s", order_key);
    double none = 0;
    std::memset(out, 0, PB_REFERENCE);
    if (pbom_order_apply(type, key, &none, PBOM_DETAIL_KEY)) std::memcpy(out, key, PB_REFERENCE);
}

// The checks of a posting link: a project with a version and an expense or
// revenue code that exists and is not of type 'R'.
bool posting_allowed(const char* project, const char* code) {
    if (!*project || *project == ' ' || !*code || *code == ' ') return false;
    char version[4];
    char project_key[21];
    std::snprintf(project_key, sizeof project_key, "%.20s", project);
    // With no version this also raises the project error and sets pb_error, although the posting
    // functions just return 0.
    if (!pbvers_latest(version, project_key, nullptr)) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.20s", code);
    char row[PR_CODE_BUFFER] = {};
    if (!FileRead(PR_CODE_FILE, 1, 'D', 1, key, 0, row, 0)) return false;
    return row[PR_CODE_TYPE] != 'R';
}

}  // namespace

int pbom_order_apply(char type, char* order_key, double* amount, int operation) {
    const std::string reference(order_key, strnlen(order_key, 10));
    const int line = strnlen(order_key, PB_ORDER_KEY) > 10 ? line_number(order_key + 10) : 0;
    char link[LINK_LENGTH];
    char from[16];
    std::snprintf(from, sizeof from, "%-10.10s", reference.c_str());
    int result = 0;
    scan(
        PB_ORDER_FILE, 2, 2, from, link, [&](const char* row) { return same_text(row + LINK_REF, from, 10); },
        [&](char* row) {
            // Several links can share a reference, so a different type or line is skipped and the
            // scan goes on.
            if (row[LINK_TYPE] != type || line_number(row + LINK_LINE) != line) return false;
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, row + LINK_DETAIL, 12);
            char detail[PB_DETAIL_LENGTH];
            if (!FileRead(PB_DETAIL_FILE, 2, 'D', 1, key, 0, detail, 0)) return true;
            result = apply(type, row, detail, order_key, amount, operation) ? -1 : 0;
            return true;
        });
    return result;
}

int pbom_order_outstanding(char type, const char* order_key, double* amount) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "%.14s", order_key);
    return pbom_order_apply(type, key, amount, PBOM_OUTSTANDING);
}

int pbom_po_total_add(const char* order_key, double amount) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "%.14s", order_key);
    return pbom_order_apply('P', key, &amount, PBOM_PURCHASE);
}

int pbom_po_line_totals(const char* line) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "%.14s", line + 24);
    double quantity = get_double(line, 106);
    double value = quantity * get_double(line, 166);
    // Two separate calls, the second reading the detail again with the new quantity in it. If the
    // first fails, the value is not added. Quantity 4 at price 2.5 adds 4 and 10.
    if (!pbom_order_apply('P', key, &quantity, PBOM_QUANTITY)) return 0;
    return pbom_order_apply('P', key, &value, PBOM_VALUE);
}

int pbom_works_totals(const char* works) {
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s    ", works);
    double value = get_double(works, 712);
    double costs = get_double(works, 632) + get_double(works, 640) + get_double(works, 648) + get_double(works, 656);
    if (!pbom_order_apply('W', key, &value, PBOM_QUANTITY)) return 0;
    return pbom_order_apply('W', key, &costs, PBOM_VALUE);
}

int pbom_detail_add_costs(const char* key_record, const char* source) {
    const std::string order = order_key_text(key_record + 11);
    char detail[PB_DETAIL_LENGTH];
    int result = 0;
    scan(
        PB_DETAIL_FILE, 2, 3, order.c_str(), detail,
        [&](const char* row) { return same_text(row + DET_ORDER, order.c_str(), PB_ORDER_KEY); },
        [&](char* row) {
            if (row[DET_CLASS] != '4' || !same_text(row + DET_ITEM, source + 16, DET_ITEM_WIDTH)) return false;
            add_double(row, DET_VALUE, get_double(source, 625));
            add_double(row, DET_QUANTITY, get_double(source, 609));
            result = rewrite_detail(row) ? -1 : 0;
            return true;
        });
    return result;
}

int pbom_order_relink(const char* old_reference, const char* new_reference) {
    char from[16];
    std::snprintf(from, sizeof from, "%-10.10s", old_reference);
    char link[LINK_LENGTH];
    // Slot 1 finds the link without a lock; it is read again under a lock in slot 2 before the
    // change. On success link holds the row found.
    const bool found = scan(
        PB_ORDER_FILE, 1, 2, from, link, [&](const char* row) { return same_text(row + LINK_REF, from, 10); },
        [&](char* row) { return row[LINK_TYPE] == 'R'; });
    if (!found) return 0;
    // Key 1: detail key, order reference, type, line number.
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, link + LINK_DETAIL, 12);
    std::memcpy(key + 12, link + LINK_REF, 10);
    key[22] = link[LINK_TYPE];
    std::memcpy(key + 23, link + LINK_LINE, 4);
    // A NUL inside the 27 characters would end the key early, so it becomes a blank.
    for (int i = 0; i < 27; ++i)
        if (!key[i]) key[i] = ' ';
    row_lock_policy policy;
    policy.popup = "pb_order_locked";
    policy.popup_text = old_reference;
    policy.give_up = [&] { runlog_write(fmsg("pb_order_locked", old_reference)); };
    const int got = wait_for_row_lock(
        [&] {
            // 0 means the row is read and locked. A failure whose errcode is not negative is
            // turned into DBI_ERROR rather than passed on as it stands.
            if (FileRead(PB_ORDER_FILE, 2, 'D', 1, key, 1, link, 0)) return 0;
            return errcode < 0 ? errcode : static_cast<int>(DBI_ERROR);
        },
        policy);
    if (got < 0) return 0;
    const int line = line_number(link + LINK_LINE);
    char ref[11];
    std::snprintf(ref, sizeof ref, "%-10.10s", new_reference);
    std::memcpy(link + LINK_REF, ref, 10);
    link[LINK_TYPE] = 'P';
    char text[5];
    // Right-aligned in four characters: 3 becomes "   3" and a blank line "   0", which
    // line_number also reads as 0. The NUL stays out of the row.
    std::snprintf(text, sizeof text, "%4d", line);
    std::memcpy(link + LINK_LINE, text, 4);
    const bool written = FileRewrite(PB_ORDER_FILE, 2, link);
    // Kept across the unlock, which may set errcode itself; the lock is released whether or not
    // the rewrite worked.
    const int status = errcode;
    FileUnlock(PB_ORDER_FILE, 2);
    errcode = status;
    return written ? -1 : 0;
}

double pbom_committed_qty(const char* order_key, const char* item) {
    double total = 0;
    scan_committed(order_key, item, 1, [&](char* row) {
        total += get_double(row, DET_COMMITTED);
        return false;
    });
    return total;
}

double pbom_takedown(const char* order_key, const char* item, double excess) {
    double before = 0;
    scan_committed(order_key, item, 2, [&](char* row) {
        const double quantity = get_double(row, DET_COMMITTED);
        if (quantity <= 0) return false;
        before = quantity;
        // Quantity 5 and excess 2 leave 3; excess 8 leaves 0. Either way 5 is returned, not the
        // amount taken.
        put_double(row, DET_COMMITTED, std::max(0.0, quantity - excess));
        if (!rewrite_detail(row)) before = 0;
        return true;
    });
    return before;
}

void pbom_detail_reduce(const char* order_key, const char* item, double target) {
    double excess = pbom_committed_qty(order_key, item) - target;
    // Rows of 5 and 4 with target 2 start with excess 7: the first goes to 0 and leaves 2, the
    // second goes to 2 and leaves -2, which ends the loop. Emptied rows are passed over on the
    // next round. Without the break, a failed write or the lack of a positive row would repeat for
    // ever.
    while (excess > 0) {
        const double taken = pbom_takedown(order_key, item, excess);
        if (taken <= 0) break;
        excess -= taken;
    }
}

int pbom_detail_ref(const char* item, const char* order_key, char* reference) {
    reference[0] = '\0';
    const std::string order = order_key_text(order_key);
    char detail[PB_DETAIL_LENGTH];
    return scan(
               PB_DETAIL_FILE, 1, 3, order.c_str(), detail,
               [&](const char* row) { return same_text(row + DET_ORDER, order.c_str(), PB_ORDER_KEY); },
               [&](char* row) {
                   if (row[DET_CLASS] != '4' || row[DET_TYPE] != 'C' ||
                       !same_text(row + DET_ITEM, item, DET_ITEM_WIDTH))
                       return false;
                   std::snprintf(reference, PB_REFERENCE + 1, "%.9s", row);
                   return true;
               })
               ? -1
               : 0;
}

int pbom_invoice_ref(const char* prefix, const char* reference, int number1, int number2, const char* line) {
    if (!posting_allowed(line + 152, line + 174)) return 0;
    char row[PB_POSTING_LENGTH] = {};
    // 2 + 4 + 18 + 1 + 3 + 4 = 32 characters, within the 33 that fit before the detail reference
    // at 34. Wider numbers lengthen the text, and the size of 34 cuts it there.
    std::snprintf(row, 34, "PI%-4.4s%-18.18s/%03d%04d", prefix, reference, number1, number2);
    link_reference('P', line + 204, row + POST_DETAIL);
    put_double(row, POST_AMOUNT, get_double(line, 220));
    FileWrite(PB_POSTING_FILE, 2, row, 0);
    return errcode;
}

int pbom_invoice_post(const char* line, const char* order_reference) {
    if (!posting_allowed(line + 104, line + 126)) return 0;
    char row[PB_POSTING_LENGTH] = {};
    std::snprintf(row, 34, "%s", std::string(line, strnlen(line, 33)).c_str());
    char whole[16];
    std::snprintf(whole, sizeof whole, "%-10.10s    ", order_reference);
    // Type 'F' gets the reference for the given order key and that for the whole order, 'Z' just
    // the latter. Other types keep the zeros of the empty row.
    if (line[34] == 'F') link_reference('W', order_reference, row + POST_DETAIL);
    if (line[34] == 'F' || line[34] == 'Z') link_reference('W', whole, row + POST_ORDER_DETAIL);
    if (!FileWrite(PB_POSTING_FILE, 2, row, 0)) printlog(fmsg("pb_posting_not_written", row, errcode));
    return 0;
}

int pbom_post_docref(const char* posting_reference, const char* document_reference, int number) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.33s", posting_reference);
    char row[PB_POSTING_LENGTH];
    if (!FileRead(PB_POSTING_FILE, 2, 'D', 1, key, 0, row, 0)) return 0;
    const int group = Ansisql() ? 10 : 30;
    char text[64];
    // With a group of 10, number 25 gives (25 - 1) / 10 = 2 and "/0020025"; number 10 is not above
    // the group and gives four blanks and "0010". Both forms have 18 characters.
    if (number > group)
        std::snprintf(text, sizeof text, "%-10.10s/%03d%04d", document_reference, (number - 1) / group, number);
    else
        std::snprintf(text, sizeof text, "%-10.10s%4.4s%04d", document_reference, "", number);
    // 19 bytes are cleared and at most 18 filled, so a NUL follows and nothing is left of an older
    // reference.
    std::memset(row + POST_DOCREF, 0, 19);
    std::memcpy(row + POST_DOCREF, text, std::min<size_t>(std::strlen(text), 18));
    if (!FileRewrite(PB_POSTING_FILE, 2, row)) printlog(fmsg("pb_posting_not_written", key, errcode));
    return 0;
}

int pbvers_latest(char* version, const char* project_key, char* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    // '~' sorts after digits and letters in ASCII, so this key lies behind the project's versions
    // and the previous row is the highest: with 001 and 002 it is 002. The result of the
    // positioning is ignored, since the key itself need not exist.
    std::snprintf(key, sizeof key, "%-20.20s%-3.3s", project_key, "~~~");
    char found[VERSION_LENGTH] = {};
    FileFindKey(PB_VERSION_FILE, 2, 'D', 1, key);
    // For a project with no versions the previous row can belong to another project, hence the
    // comparison.
    if (FileRead(PB_VERSION_FILE, 2, 'P', 1, key, 0, found, 0) && same_text(found, project_key, 20)) {
        std::snprintf(version, 4, "%.3s", found + 20);
        if (row) std::memcpy(row, found, VERSION_LENGTH);
        return -1;
    }
    std::snprintf(version, 4, "001");
    pr_gen_flag(1, PR_NO_VERSION);
    pb_error = PB_ERR_NO_VERSION;
    return 0;
}
