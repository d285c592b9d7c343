/*
 * Decides who may work on a requisition and who acts on it next, and gathers the value, common
 * buyer and coding state of its lines. User ids are brought to eight blank-padded characters
 * before they are compared, so ids from callers, headers and user records match as plain strings.
 * The permission check goes by the activity level and, with the hierarchy key on, relies on the
 * walk from manager to manager. The line check and the tax total both read rows in key order and
 * stop at the first row of another document.
 */
#include "common/purchasing/requisition_approval/requisition_approval.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "extensions/purchasing.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

// Sizes of the raw record buffers and byte offsets of the fields picked out of them, which must
// follow the record layouts. The buyer is copied as eight bytes from 1667, so its last byte is
// 1674, inside the 1734 of the row.
constexpr int STOCK_ROW = 1734;
constexpr int STOCK_BUYER_AT = 1667;
constexpr int POSERV_ROW = 293;
constexpr int POSERV_BUYER_AT = 158;
constexpr int POSINF_ROW = 153;
constexpr int POSINF_EXT = 112;
constexpr int POSINF_APPROVED_AT = 22;  // siapproved in the extension struct (posivax.m)
constexpr int POSINF_FILE = 28;

// Pads or cuts to eight characters: "CLERK" gets three blanks, null becomes eight. The precision
// also ends the read after eight bytes, so a full record field needs no terminator.
std::string id8(const char* id) {
    char out[POREQ_USER_LEN + 1];
    std::snprintf(out, sizeof out, "%-8.8s", id ? id : "");
    return out;
}

bool blank_id(const char* id) { return rtrim(id8(id)).empty(); }

bool user_row(const std::string& id, pouser_row& row) { return pouser_read(id.c_str(), &row) == 1; }

std::string lines_path() { return std::string(FilePrefix(POREQD_FILE)) + "poreqd.m"; }

// The supplier's approval of the product (posinf.m with its extension).
bool supplier_approved(const char* supplier, const poreqd_row& line) {
    char row[POSINF_ROW] = {};
    char ext[POSINF_EXT] = {};
    char key[48];
    // Supplier in eight characters, warehouse in two, product in twenty; the padding puts each
    // part at its fixed place in the key.
    std::snprintf(key, sizeof key, "%-8s%-2s%-20s", supplier, std::string(field_text(line.warehouse)).c_str(),
                  std::string(field_text(line.product_code)).c_str());
    FXMarkColumns(POSINF_FILE, -1);
    // A pair that cannot be read counts as not approved.
    if (!FileReadx(POSINF_FILE, 1, -1, 'D', 1, key, 0, row, ext, 0, sizeof row, sizeof ext) || errcode < 0)
        return false;
    return ext[POSINF_APPROVED_AT] == 'Y';
}

// The first non-blank buyer is kept and a different one sets mixed for good. BUY1, BUY2, BUY1
// therefore stays mixed, while a blank buyer changes nothing.
void note_buyer(const char* found, std::string& buyer, bool& mixed) {
    const std::string b = id8(found);
    if (rtrim(b).empty() || mixed) return;
    if (rtrim(buyer).empty()) buyer = b;
    else if (b != buyer) mixed = true;
}

}  // namespace

int po_user_activity_check(const char* superior, const char* subordinate, int report) {
    const app_context_scope app("po", "user_activity", 0);
    const std::string top = id8(superior);
    std::string current = id8(subordinate);
    std::set<std::string> passed;
    // Reads at most 64 users; a longer chain without a match gives 0.
    for (int depth = 0; depth < PO_HIERARCHY_DEPTH; ++depth) {
        pouser_row row{};
        // Only users from the subordinate upwards are read. The superior is merely compared, so a
        // superior who is not on file can still be found as someone's manager.
        if (!user_row(current, row)) {
            if (report) fpopmsg("invalid_user", rtrim(current));
            return -1;
        }
        passed.insert(current);
        const std::string manager = id8(row.manager);
        // Tested before the comparison, so a blank superior never matches a blank manager.
        if (rtrim(manager).empty()) return 0;
        if (manager == top) {
            if (report) fpopmsg("below_in_hier", rtrim(id8(subordinate)), rtrim(top));
            return 1;
        }
        // A user who is his own manager, or a chain that comes round again,
        // has no one above it.
        if (passed.count(manager)) return 0;
        current = manager;
    }
    return 0;
}

int poreq_user_may_act(char level, const char* user, const poreq_row& header) {
    const std::string acting = id8(user);
    const std::string requisitioner = id8(header.requisitioner);
    const bool hierarchy = syskey_yes("PQUSERHIER", "00") != 0;
    switch (level) {
        case '0': {
            // A requisition without a requisitioner, or a call without a user, is open at this
            // level; so is one whose header names the user as its manager.
            if (blank_id(requisitioner.c_str()) || blank_id(acting.c_str()) || requisitioner == acting ||
                acting == id8(header.manager_id))
                return 1;
            // With the hierarchy on, any manager above the requisitioner will do, otherwise only
            // the direct one. A broken chain returns -1, which is not 1 and so refuses.
            if (hierarchy) return po_user_activity_check(acting.c_str(), requisitioner.c_str(), 0) == 1 ? 1 : 0;
            pouser_row row{};
            if (!user_row(requisitioner, row)) return 0;
            return id8(row.manager) == acting ? 1 : 0;
        }
        case '1':
        case '2':
        case '3':
        case '4': {
            // The level must be the status the requisition has now: level '2' at status '1' is
            // refused whoever asks.
            if (header.current_status != level) return 0;
            const std::string next = id8(header.next_id);
            // With the hierarchy on, the user must be the next user named in the header or stand
            // above him. A blank next user, or the hierarchy off, lets everyone through.
            if (hierarchy && !blank_id(next.c_str()) && next != acting &&
                po_user_activity_check(acting.c_str(), next.c_str(), 0) != 1)
                return 0;
            return 1;
        }
        case 'E':
        case 'P':
        case 'R':
            if (syskey_yes("PQENQUVAL", "00") && !blank_id(requisitioner.c_str()) && !blank_id(acting.c_str()) &&
                requisitioner != acting)
                return 0;
            return 1;
        default:
            return 1;
    }
}

int poreq_lines_check(const char* requisition, double* value, char* buyer, int* all_coded, const char* supplier,
                      char* uncoded_line) {
    int result = POREQ_LINES_VALID;
    if (uncoded_line) uncoded_line[0] = '\0';
    double total = 0;
    std::string common;
    bool mixed = false;
    int coded = 1;
    const int decimals = syskey_localdec();
    const bool negatives = syskey_yes("PONEGREQ", "00") != 0;
    const bool stock_installed = syskey_yes("ST_INSTAL", "00") != 0;
    const bool approvals = using_da0199() != 0;

    const dbi_handle lines(dbi_open(lines_path().c_str(), 0, 0, 0));
    const int handle = lines.get();
    // When the file cannot be opened, or the requisition has no lines, the results are those of an
    // empty one: valid, value 0, blank buyer and all coded.
    if (handle >= 0) {
        char key[POREQ_NUMBER_LEN + 1];
        std::snprintf(key, sizeof key, "%-10.10s", requisition);
        poreqd_row line{};
        char at[32];
        std::snprintf(at, sizeof at, "%s", key);
        // No line is keyed by the number alone: the read only positions.
        dbi_read(handle, DBI_EQUAL, at, 1, 0, nullptr, 0);
        for (;;) {
            if (dbi_read(handle, DBI_NEXT, at, 1, 0, &line, sizeof line) < 0) break;
            if (std::strncmp(line.requisition_number, key, POREQ_NUMBER_LEN) != 0) break;
            // Rounded after each line, not once at the end: with two decimals 10.125 becomes
            // 10.13, and a further 5 makes 15.13.
            total = pellround(total + line.total_cost, decimals);
            const char type = line.line_type[0];
            // Comes before the lookups, so a missing or unapproved product on the same line
            // replaces this result. A good line never resets an earlier fault.
            if (!negatives && (type == 'P' || type == 'S') && line.stock_quantity <= 0) result = POREQ_LINES_ZERO_QTY;
            // Without the stock system a product line is not looked up: it can neither be invalid
            // nor supply a buyer.
            if (type == 'P' && stock_installed) {
                char stock[STOCK_ROW] = {};
                stock_x stock_ext{};
                if (po_stock_record_read(std::string(field_text(line.warehouse)).c_str(),
                                         std::string(field_text(line.product_code)).c_str(), stock, &stock_ext) != 1) {
                    result = POREQ_LINES_INVALID;
                } else {
                    // Needs DA0199, a product flagged 'Y' and a supplier; a null supplier skips
                    // the test. The buyer is noted even when approval is lacking.
                    if (approvals && stock_ext.approved[0] == 'Y' && supplier && !supplier_approved(supplier, line))
                        result = POREQ_LINES_NOT_APPROVED;
                    // Nine zeroed bytes leave a terminator behind the eight copied.
                    char found[9] = {};
                    std::memcpy(found, stock + STOCK_BUYER_AT, 8);
                    note_buyer(found, common, mixed);
                }
            } else if (type == 'S') {
                char service[POSERV_ROW] = {};
                if (po_service_read(std::string(field_text(line.product_code)).c_str(), service) != 1) {
                    result = POREQ_LINES_INVALID;
                } else {
                    char found[9] = {};
                    std::memcpy(found, service + POSERV_BUYER_AT, 8);
                    note_buyer(found, common, mixed);
                }
            }
            if (type != 'C') {
                char line_key[16];
                // Ten characters of requisition number and four of line number, as in "R1
                // 0001".
                std::snprintf(line_key, sizeof line_key, "%-10.10s%-4.4s", key, line.line_number);
                if (rtrim(std::string(ponl_line_account(line_key, 'R'))).empty()) {
                    // coded is still 1 only at the first uncoded line, so it must be tested before
                    // it is cleared.
                    if (coded && uncoded_line) std::snprintf(uncoded_line, 5, "%-4.4s", line.line_number);
                    coded = 0;
                }
            }
        }
    }
    if (value) *value = total;
    if (all_coded) *all_coded = coded;
    // Differing buyers and no buyer at all both come out as eight blanks, so the caller cannot
    // tell them apart.
    if (buyer) std::snprintf(buyer, POREQ_USER_LEN + 1, "%-8.8s", mixed ? "" : common.c_str());
    return result;
}

// The next call overwrites the result, so copy it if two managers are needed together.
const char* poreq_user_manager(const char* user) {
    static char manager[POREQ_USER_LEN + 1];
    pouser_row row{};
    std::snprintf(manager, sizeof manager, "%-8.8s", user_row(id8(user), row) ? row.manager : "");
    return manager;
}

const char* poreq_next_user_default(const poreq_row& header, const char* common_buyer) {
    static char next[POREQ_USER_LEN + 1];
    std::string id;
    pouser_row row{};
    // Only statuses '2' to '4' depend on this read. '0' and '1' give their id even when the
    // requisitioner is not on file.
    const bool found = user_row(id8(header.requisitioner), row);
    switch (header.current_status) {
        case '0': id = id8(header.requisitioner); break;
        case '1': id = id8(common_buyer); break;
        case '2': id = found ? id8(row.manager) : ""; break;
        case '3': id = found ? id8(row.budget_manager) : ""; break;
        case '4': id = found ? id8(row.final_authoriser) : ""; break;
        default: break;
    }
    std::snprintf(next, sizeof next, "%-8.8s", id.c_str());
    return next;
}

double poreq_nonrec_vat_total(const char* document, char type) {
    if (type != 'I' && type != 'O' && type != 'R' && type != 'S') er_fatal(fmsg("unknown_trans_type"));
    char prefix[16];
    // The type letter and the number padded to its full length. The padding keeps R1 from also
    // taking in the rows of R10.
    std::snprintf(prefix, sizeof prefix, "%c%-*.*s", type, POREQ_NUMBER_LEN, POREQ_NUMBER_LEN, document);
    const size_t length = std::strlen(prefix);
    double total = 0;
    ponlcode_row row{};
    ponlcode_ext x{};
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", prefix);
    FXMarkColumns(PONL_FILE, -1);
    // The row found here counts only if the read ends with errcode 0; otherwise the loop goes
    // straight on to the next row.
    bool have = FileReadx(PONL_FILE, 2, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) && errcode == 0;
    for (;;) {
        if (have) {
            // Rows come in coding key order, so the first one with another prefix ends the sum.
            if (std::strncmp(row.coding_key, prefix, length) != 0) break;
            total += x.non_recov_vat;
        }
        char next[64] = {};
        FXMarkColumns(PONL_FILE, -1);
        if (!FileReadx(PONL_FILE, 2, -1, 'N', 1, next, 0, &row, &x, 0, sizeof row, sizeof x) || errcode < 0) break;
        have = true;
    }
    return total;
}
