/*
 * Looks up, browses and writes location codes, and keeps the location rows of requisition and
 * order lines in step with their documents. The rebuilds erase a document's old rows and write new
 * ones from its lines inside one transaction, so a failure leaves the old rows in place. The walks
 * share one pattern: a direct read at the document's number, then next reads until the number
 * changes. Failures are answered by the return value with the status in errcode, which is
 * therefore saved around aborts and unlocks.
 */
#include "purchasing/order_locations/order_locations.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "purchasing/order_locations/location_rows.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

constexpr int POREQ_FILE = 70;
constexpr int POREQD_FILE = 256;
constexpr int POREQX1_FILE = 451;  // the requisition header's location extension
constexpr int PODET_FILE = 47;
constexpr int ROW_SLOT = 2;   // the slot of the location rows written here
constexpr int READ_SLOT = 3;  // the slot of the walks over other tables

// The code left out of the running location browse.
char left_out[POLOC_CODE_LEN + 1];

// Answers 1 to show a row and 0 to leave it out. The code is taken from the first bytes of the
// record, and both sides are trimmed, so "BETA" matches the stored "BETA" with six blanks behind
// it.
int location_filter(const char* row) {
    if (left_out[0] == '\0') return 1;
    return rtrim(field_text(row, POLOC_CODE_LEN + 1)) != rtrim(left_out) ? 1 : 0;
}

// "%-10.10s" of code into key (at least 11 bytes).
void code_key(char* key, size_t size, const char* code) { std::snprintf(key, size, "%-10.10s", code ? code : ""); }

bool is_blank(const char* s) { return s == nullptr || trim(s).empty(); }

// Ends tx unwritten and answers failed, keeping the status of the failure
// in errcode (the abort would otherwise leave its own there).
int abort_keeping_status(dbi_transaction& tx, int failed) {
    const int status = errcode;
    tx.abort();
    errcode = status;
    return failed;
}

// Commits tx: count with errcode 0, or -1 with the commit's status.
int commit_count(dbi_transaction& tx, int count) {
    const int status = tx.commit();
    errcode = status < 0 ? status : 0;
    return status < 0 ? -1 : count;
}

}  // namespace

int po_browse_locations(char* code, const char* leave_out) {
    const app_context_scope app("po", "location_codes", 1);
    // The filter is handed nothing but the row, so the code to leave out must be in left_out
    // before the browse starts.
    if (is_blank(leave_out)) left_out[0] = '\0';
    else code_key(left_out, sizeof left_out, leave_out);
    polocs_row row{};
    // The columns point into row, the same buffer browse is given for its records, so row has to
    // outlive the browse.
    BrFormat(1, fmsg("location_code"), BR_TEXT, 10, 0, row.location_code);
    BrFormat(2, fmsg("location_desc"), BR_TEXT, 60, 0, row.location_desc);
    BrFormat(3, fmsg("cost_centre"), BR_TEXT, 16, 0, row.cost_centre);
    BrFormat(4, fmsg("first_address_line"), BR_TEXT, 40, 0, row.address_1);
    BrSelrec(location_filter);
    BrTitle(fmsg("browse_loc_codes"));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.10s", code ? code : "");
    const int handle = FileOpen(POLOCS_FILE, 1);
    if (handle < 0) return 0;
    const int ended = browse(4, handle, key, POLOC_CODE_LEN, 1, &row, sizeof row);
    left_out[0] = '\0';
    // Only the ending 9, the choice by F9, copies a code out; any other ending leaves the caller's
    // code untouched.
    if (ended != 9) return 0;
    if (code) code_key(code, POLOC_CODE_LEN + 1, field_text(row.location_code).data());
    return 1;
}

int po_location_read(int slot, const char* code) {
    if (is_blank(code)) {
        // A blank code never reaches the table, so errcode is set here to look like a missing row.
        errcode = MISSING;
        return 0;
    }
    polocs_row row{};
    char key[RECORD_KEY_MAX + 1];
    code_key(key, sizeof key, code);
    return FileRead(POLOCS_FILE, slot, 'D', 1, key, 0, &row, 0) != 0 && errcode >= 0 ? 1 : 0;
}

int po_location_fetch(int slot, const char* code, polocs_row& row) {
    // Clearing first means a caller that reuses row does not see the previous location after a
    // failed read.
    row = polocs_row{};
    char key[RECORD_KEY_MAX + 1];
    code_key(key, sizeof key, code);
    return FileRead(POLOCS_FILE, slot, 'D', 1, key, 0, &row, 0) != 0 && errcode >= 0 ? 1 : 0;
}

int po_location_locked(int slot, const char* code) {
    polocs_row row{};
    char key[RECORD_KEY_MAX + 1];
    code_key(key, sizeof key, code);
    // Asks by trying to take the lock itself. When that succeeds the lock is given back at once,
    // so the answer holds only for the moment of the call.
    FileRead(POLOCS_FILE, slot, 'D', 1, key, 1, &row, 0);
    const int status = errcode;
    if (status == LOCKED) return 1;
    if (status >= 0) FileUnlock(POLOCS_FILE, slot);
    // The unlock may set errcode itself, so the read's own status is put back for the caller.
    errcode = status;
    return 0;
}

int po_location_write(po_location_context& ctx, const polocs_row& row) {
    // Emptied before the write, so after a failure ctx.code cannot still name a row from an
    // earlier call.
    ctx.code[0] = '\0';
    if (!FileWrite(POLOCS_FILE, ctx.slot, &row, 0)) return 0;
    char key[RECORD_KEY_MAX + 1];
    code_key(key, sizeof key, field_text(row.location_code).data());
    polocs_row back{};
    // This read takes the lock, and the row stays held through ctx.slot after the return; the
    // caller has to unlock that slot when done.
    FileRead(POLOCS_FILE, ctx.slot, 'D', 1, key, 1, &back, 0);
    code_key(ctx.code, sizeof ctx.code, field_text(row.location_code).data());
    errcode = 0;
    return 1;
}

void po_location_missing(const char* code) {
    const app_context_scope app("po", "location_codes", 1);
    fpopmsg("loc_code_not_found", code ? code : "");
}

int poloc_req_consolidated(const char* order_no) { return ponlcom_req_marked(order_no); }

int poreq_loc_delete(const char* requisition_no) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "R%-10.10s", requisition_no ? requisition_no : "");
    // Kind and document number are the first 11 characters of key 1, for example "R", "R1" and
    // eight blanks. The line number follows, so one prefix covers every line of the requisition.
    const std::string prefix(key, 11);
    dbi_transaction tx;
    int erased = 0;
    polocros_row row{};
    FileRead(POLOCROS_FILE, ROW_SLOT, 'D', 1, key, 0, &row, 0);
    // When true, the direct read already landed on a row, which must be handled before the walk
    // steps on; otherwise the loop starts with a next read.
    bool current = errcode >= 0;
    for (;;) {
        if (!current && (!FileRead(POLOCROS_FILE, ROW_SLOT, 'N', 1, key, 0, &row, 0) || errcode < 0)) break;
        current = false;
        // Key 1 lies at the very start of the record, so the record itself is compared with the
        // prefix and its first 15 bytes serve as the erase key below.
        if (std::memcmp(&row, prefix.data(), prefix.size()) != 0) break;
        if (poloc_erase_row(reinterpret_cast<const char*>(&row)) < 0) {
            return abort_keeping_status(tx, -1);
        }
        ++erased;
    }
    return commit_count(tx, erased);
}

int poreq_loc_rebuild(const char* requisition_no) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", requisition_no ? requisition_no : "");
    const std::string number(key, POLOC_CODE_LEN);
    poreq_row head{};
    poreq_x ext{};
    FXMarkColumns(POREQ_FILE, POREQX1_FILE);
    if (!FileReadx(POREQ_FILE, READ_SLOT, -1, 'D', 1, key, 0, &head, &ext, 0, sizeof head, sizeof ext) || errcode < 0)
        return 0;
    dbi_transaction tx;
    // The delete uses its own transaction object while tx is open. A failure there ends the whole
    // rebuild before a new row is written.
    if (poreq_loc_delete(number.c_str()) < 0) {
        return abort_keeping_status(tx, 0);
    }
    poreqd_row line{};
    // The buffer served the header read, so it is set to the bare number again before the walk
    // over the lines.
    std::snprintf(key, sizeof key, "%s", number.c_str());
    FileRead(POREQD_FILE, READ_SLOT, 'D', 1, key, 0, &line, 0);
    bool current = errcode >= 0;
    for (;;) {
        if (!current && (!FileRead(POREQD_FILE, READ_SLOT, 'N', 1, key, 0, &line, 0) || errcode < 0)) break;
        current = false;
        if (std::memcmp(line.requisition_number, number.data(), POLOC_CODE_LEN) != 0) break;
        // Description lines get no row. The continue is sound because current is already false, so
        // the next round reads on.
        if (is_desc_line_type(std::string(field_text(line.line_type)).c_str())) continue;
        polocros_row row{};
        row.kind = 'R';
        std::memcpy(row.doc_number, line.requisition_number, sizeof row.doc_number);
        field_pad(row.doc_line, sizeof row.doc_line, field_text(line.line_number, 4));
        // The order part stays blank until poreq_loc_update fills it, so until then key 2 is 14
        // blanks followed by the location.
        std::memset(row.order_no, ' ', sizeof row.order_no);
        std::memset(row.order_line, ' ', sizeof row.order_line);
        field_pad(row.location, POLOC_CODE_LEN, field_text(ext.location));
        row.ordered_qty = line.quantity;
        // For example, a quantity of 3 at a unit cost of 2.5 gives an ordered value of 7.5.
        row.ordered_value = line.quantity * line.unit_cost;
        if (!FileWrite(POLOCROS_FILE, ROW_SLOT, &row, 0)) {
            return abort_keeping_status(tx, 0);
        }
    }
    const int status = tx.commit();
    errcode = status < 0 ? status : 0;
    return status < 0 ? 0 : 1;
}

int poreq_loc_update(const char* req_line_key, const char* order_line_key) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "R%-14.14s", req_line_key ? req_line_key : "");
    polocros_row row{};
    // The row is found by its full key 1, "R" and 14 characters, and held from this read until the
    // rewrite is done.
    const int status = poloc_wait_popup(key, [&] { return FileRead(POLOCROS_FILE, ROW_SLOT, 'D', 1, key, 1, &row, 0), errcode; });
    if (status < 0) {
        FileUnlock(POLOCROS_FILE, ROW_SLOT);
        errcode = status;
        return 0;
    }
    char order[16];
    std::snprintf(order, sizeof order, "%-14.14s", order_line_key ? order_line_key : "");
    std::memcpy(row.order_no, order, sizeof row.order_no);
    // The order line key is ten characters of order number and then four of line number, hence the
    // offset of 10. The location is not touched, so key 2 becomes the order line key with the
    // requisition's location.
    std::memcpy(row.order_line, order + 10, sizeof row.order_line);
    const int written = FileRewrite(POLOCROS_FILE, ROW_SLOT, &row);
    const int after = errcode;
    FileUnlock(POLOCROS_FILE, ROW_SLOT);
    errcode = after;
    return written ? 1 : 0;
}

int poloc_order_delete(const char* order_no) {
    char key[RECORD_KEY_MAX + 1];
    code_key(key, sizeof key, order_no);
    const std::string order(key, POLOC_CODE_LEN);
    dbi_transaction tx;
    int erased = 0;
    polocros_row row{};
    FileRead(POLOCROS_FILE, ROW_SLOT, 'D', 2, key, 0, &row, 0);
    bool current = errcode >= 0;
    for (;;) {
        if (!current && (!FileRead(POLOCROS_FILE, ROW_SLOT, 'N', 2, key, 0, &row, 0) || errcode < 0)) break;
        current = false;
        // Key 2 begins with the order number, so the order's rows stand together and the first
        // other number ends the walk.
        if (std::memcmp(row.order_no, order.data(), POLOC_CODE_LEN) != 0) break;
        if (row.kind != 'P') continue;
        const int gone = poloc_erase_row(reinterpret_cast<const char*>(&row));
        if (gone < 0) {
            return abort_keeping_status(tx, -1);
        }
        // Adds 0 when the row had already gone by the time the erase read it, so the count covers
        // only rows erased here.
        erased += gone;
        // The erase read the row by key 1: the walk goes on by key 2 from
        // the place of the row just erased (a row of another kind under the
        // same key 2 is passed over as the walk would).
        std::memcpy(key, row.order_no, 24);
        key[24] = '\0';
        FileRead(POLOCROS_FILE, ROW_SLOT, 'D', 2, key, 0, &row, 0);
    }
    return commit_count(tx, erased);
}

int poloc_order_rebuild(const char* order_no, const char* location) {
    char key[RECORD_KEY_MAX + 1];
    code_key(key, sizeof key, order_no);
    const std::string order(key, POLOC_CODE_LEN);
    dbi_transaction tx;
    // Old rows go first, since a new row has the same key 1 as the one it replaces. Requisition
    // rows naming the order survive, as the delete takes only kind 'P'.
    if (poloc_order_delete(order.c_str()) < 0) {
        return abort_keeping_status(tx, -1);
    }
    int written = 0;
    podet_row line{};
    FileRead(PODET_FILE, READ_SLOT, 'D', 1, key, 0, &line, 0);
    bool current = errcode >= 0;
    for (;;) {
        if (!current && (!FileRead(PODET_FILE, READ_SLOT, 'N', 1, key, 0, &line, 0) || errcode < 0)) break;
        current = false;
        if (std::memcmp(line.order_no, order.data(), POLOC_CODE_LEN) != 0) break;
        polocros_row row{};
        // Unlike the requisition's rebuild, no line type is passed over: each line of the order
        // gets a row.
        poloc_row_of_line(row, line, location);
        if (!FileWrite(POLOCROS_FILE, ROW_SLOT, &row, 0)) {
            return abort_keeping_status(tx, -1);
        }
        ++written;
    }
    return commit_count(tx, written);
}
