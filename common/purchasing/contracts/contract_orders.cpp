/*
 * Checks purchase-order quantities against contracts, books them there and keeps the links between
 * order lines and contract lines. The limit and status checks share one convention: -1 lets the
 * order pass, 0 refuses it and leaves a message key. contract_actuals_update is the central step:
 * under locks it moves the quantity and value, decides what is complete, then recodes the
 * remaining commitment and writes or removes the link. Receipts, enquiries and deletions later
 * find the contract line through that link. The receipt check differs, with 0 meaning that goods
 * may come in.
 */
#include "common/purchasing/contracts/contract_orders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/tolerances/tolerances.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POHEAD_FILE = 48;
constexpr int POHDCT_FILE = 530;

void say(char* message, const char* key) {
    // A caller that wants no message passes null; otherwise its buffer must hold CONTRACT_MESSAGE
    // bytes.
    if (message) std::snprintf(message, CONTRACT_MESSAGE, "%s", key);
}

std::string trimmed(std::string_view text) { return std::string(rtrim(text)); }

// The user's contract call-off tolerance group, when DA0616 gives one.
void call_off_from_user(contract_line_terms& terms) {
    if (!using_project("DA0616", 0)) return;
    tol_record groups{};
    tol_user_groups(groups);
    // A blank group of the user leaves the line's own one in force. The change is made in the
    // caller's terms.
    if (!trimmed(field_text(groups.call_off)).empty()) field_set(terms.contract_call_off_to, field_text(groups.call_off));
}

// A digit gives that many decimals, '3' giving 3; a blank or other character gives none.
int qty_decimals(const contract_line& line) {
    const char c = line.unit_qty_decimals[0];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Reads a row with lock, pausing with the pop-up while another user holds
// it; a run without a user waits a second between tries and gives up after
// about a minute with the message in the run log (LOCKED).
template <class Read>
int read_waiting(Read read, const char* message_key, const std::string& what) {
    row_lock_policy policy;
    policy.popup = message_key;
    policy.popup_text = what.c_str();
    // The policy keeps references into message_key and what; that holds because the wait ends
    // before this function returns.
    policy.give_up = [message_key, &what] { runlog_write(fmsg(message_key, what)); };
    return wait_for_row_lock([&] { return read(); }, policy);
}

}  // namespace

// ---------------------------------------------------------------- checks

int contract_status_check(const contract_header& header, const contract_header_terms& terms, char* message) {
    // Here just a 'Y' blocks, so a blank flag passes. The 0 for a refusal lets callers test these
    // checks with a plain "not".
    if (header.suspended == 'Y' || terms.complete[0] == 'Y') {
        say(message, "contract_status");
        return 0;
    }
    return -1;
}

int contract_line_status_check(const contract_line&, const contract_line_terms& terms, char* message) {
    if (terms.suspended[0] == 'Y' || terms.complete[0] == 'Y') {
        say(message, "contract_line_status");
        return 0;
    }
    return -1;
}

// Limits a single call-off, whatever was ordered before. A limit of zero means none, and the limit
// itself is allowed: with 100, a quantity of 100 passes and 101 is refused.
int contract_qty_action_check(const contract_line& line, double quantity, char* message) {
    if (line.max_qty_action > 0 && quantity > line.max_qty_action) {
        say(message, "contract_qty_act");
        return 0;
    }
    return -1;
}

// The two callers read the result differently: contract_qty_tolerance_check refuses above 0, while
// contract_actuals_update counts the line as complete from 0 upwards. A null tolerance is treated
// as blank.
int contract_call_off_check(const char* tolerance, double max_qty, double quantity, int decimals) {
    // A blank text would otherwise have no lower term, i.e. a lower limit
    // of 0, and a line would be complete with its first order.
    const std::string tol = trimmed(tolerance ? tolerance : "");
    return tol_check_value(tol.empty() ? "-1" : tol.c_str(), max_qty, quantity, decimals);
}

// quantity is what comes on top of the quantity already booked on the line, so for a changed order
// line pass the difference. With 80 booked, a further 15 is tested as 95 against max_qty. terms is
// not const because the user's tolerance group may replace the one in it.
int contract_qty_tolerance_check(const contract_line& line, contract_line_terms& terms, double quantity,
                                 char* message) {
    call_off_from_user(terms);
    if (line.max_qty > 0) {
        const std::string tol = trimmed(field_text(terms.contract_call_off_to));
        if (contract_call_off_check(tol.c_str(), line.max_qty, quantity + line.quantity, qty_decimals(line)) > 0) {
            say(message, "contract_qty");
            return 0;
        }
    }
    return -1;
}

// Compares the value of this call-off alone: 200 at a price of 5 makes 1000 and still passes a
// limit of 1000. Zero means no limit.
int contract_value_action_check(const contract_header& header, const contract_line& line, double quantity,
                                char* message) {
    if (header.max_value_action > 0 && quantity * line.price > header.max_value_action) {
        say(message, "contract_val_act");
        return 0;
    }
    return -1;
}

// Adds the call-off to the value booked on the whole contract. With 900 booked and a maximum of
// 1000, 20 at 5 just fits and 21 at 5 is refused. Booking up to exactly the maximum then completes
// the contract in contract_actuals_update.
int contract_value_check(const contract_header& header, const contract_line& line, double quantity, char* message) {
    if (header.max_value > 0 && quantity * line.price + header.value > header.max_value) {
        say(message, "contract_val");
        return 0;
    }
    return -1;
}

// Adds up what the same order already calls off from this contract line for the same required
// date, leaving out the order line being checked. order_ref is the order number in ten characters
// followed by the line number in four.
double contract_order_date_quantity(const contract_line& line, const char* order_ref, const char* date_text) {
    double total = 0;
    const std::string ref = order_ref ? order_ref : "";
    // Padding before cutting makes a short or empty reference valid: "PO123" gives the number
    // filled with blanks and a blank line number, and then no line is left out of the sum.
    const std::string order = (ref + std::string(14, ' ')).substr(0, 10);
    const std::string order_line = (ref + std::string(14, ' ')).substr(10, 4);
    char prefix[15];
    std::snprintf(prefix, sizeof prefix, "%-10.10s%-4.4s", line.contract, line.line_number);
    const int h = FileOpen(POCONPO_FILE, 3);
    if (h >= 0) {
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", prefix);
        contract_po_link link{};
        int status = ARead(h, DBI_EQUAL, key, 1, 0, &link, sizeof link);
        if (status == MISSING) status = ARead(h, DBI_NEXT, key, 1, 0, &link, sizeof link);
        for (; status >= 0; status = ARead(h, DBI_NEXT, key, 1, 0, &link, sizeof link)) {
            // Links are read in order of contract and line, so the first one with another prefix
            // ends the search.
            if (std::memcmp(&link, prefix, 14) != 0) break;
            if (std::memcmp(link.order_number, order.data(), 10) != 0) continue;
            if (trimmed(order_line) != "" && std::memcmp(link.order_line, order_line.data(), 4) == 0) continue;
            char pkey[16];
            std::snprintf(pkey, sizeof pkey, "%-10.10s%-4.4s", std::string(link.order_number, 10).c_str(),
                          std::string(link.order_line, 4).c_str());
            podet_row po{};
            if (FileRead(PODET_FILE, 3, 'D', 1, pkey, 0, &po, 0) < 0 || errcode < 0) continue;
            // Dates are compared as text, so date_text must be written the way the order line
            // stores it.
            if (trimmed(field_text(po.date_required)) == trimmed(date_text ? date_text : "")) total += po.qty_ordered;
        }
    }
    return total;
}

// Applies the single call-off limits to the order's whole demand for one date, so that splitting
// it over several lines does not get round them. With a limit of 100 and 70 on another line for
// that date, 40 passes contract_qty_action_check but fails here at 110.
int contract_order_total_check(const contract_header& header, const contract_line& line, const char* order_ref,
                               const char* date_text, double quantity, char* message) {
    const double total = quantity + contract_order_date_quantity(line, order_ref, date_text);
    if (line.max_qty_action > 0 && total > line.max_qty_action) {
        say(message, "contract_po_qty");
        return 0;
    }
    if (header.max_value_action > 0 && total * line.price > header.max_value_action) {
        say(message, "contract_po_val");
        return 0;
    }
    return -1;
}

// Runs the date, quantity and value checks for one order line and stops at the first refusal, so
// message names that one. The line's own quantity is tested before the order's total, which gives
// the narrower message first.
int contract_date_check(const contract_header& header, const contract_header_terms&, const contract_line& line,
                        contract_line_terms& terms, double quantity, long order_date, char* message,
                        const char* order_ref) {
    const long start = terms.line_start_date;
    const long end = terms.line_end_date;
    // Both ends of the period are included.
    if (order_date < start || order_date > end) {
        say(message, "invalid_con_date");
        return 0;
    }
    const std::string date_text = order_date ? datconv(order_date) : "";
    if (!contract_qty_action_check(line, quantity, message)) return 0;
    if (!contract_qty_tolerance_check(line, terms, quantity, message)) return 0;
    if (!contract_value_action_check(header, line, quantity, message)) return 0;
    if (!contract_value_check(header, line, quantity, message)) return 0;
    return contract_order_total_check(header, line, order_ref, date_text.c_str(), quantity, message);
}

// ---------------------------------------------------------------- actuals

int contract_actuals_update(const char* contract, const char* contract_line_number, const char* order_line_key,
                            int remove, double rate, double quantity) {
    // Adds quantity, which may be negative, to the contract line and its header. Returns 1 when
    // the line is now complete, 2 when the contract is, 3 for both. The header is locked before
    // the line, so two bookings on one contract queue at the header rather than each holding a row
    // the other needs.
    const std::string number = contract_number_key(contract);
    contract_header header{};
    contract_header_terms terms{};
    const int hs = read_waiting([&] { return contract_header_read(2, number.c_str(), 1, header, terms); },
                                "contract_rec_locked", trimmed(number));
    if (hs < 0) aborterr(fmsg("contract_fault", trimmed(number)));

    // Going through a number accepts leading blanks or zeros in the four characters and gives
    // contract_line_key a plain integer.
    const int n = std::atoi(std::string(contract_line_number ? contract_line_number : "", 0, 4).c_str());
    const std::string line_key = contract_line_key(number.c_str(), "000000", n);
    contract_line line{};
    contract_line_terms line_terms{};
    const int ls = read_waiting(
        [&] {
            // Each try starts from a fresh copy of the key, because the read is handed a writable
            // buffer.
            char k[CONTRACT_LINE_KEY + 1];
            std::snprintf(k, sizeof k, "%s", line_key.c_str());
            if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
            FileReadx(POSCHEDD_FILE, 2, -1, 'D', 1, k, 1, &line, &line_terms, 0, sizeof line, sizeof line_terms);
            return errcode;
        },
        "contract_det_locked", line_key);
    if (ls < 0) aborterr(fmsg("contract_line_fault", n, trimmed(number)));

    int flags = 0;
    // The value moves net of discount: 10 at 4.00 with 5 percent adds 38.00, and a quantity of -10
    // takes the same 38.00 off.
    header.value += quantity * line.price * (1 - line.discount / 100);
    line.quantity += quantity;
    call_off_from_user(line_terms);
    const std::string tol = trimmed(field_text(line_terms.contract_call_off_to));
    // Completion is decided afresh on each booking, so a reduction that falls below the tolerance
    // opens the line again. A line without a maximum quantity does not complete this way.
    if (line.max_qty > 0 && contract_call_off_check(tol.c_str(), line.max_qty, line.quantity, qty_decimals(line)) >= 0) {
        line_terms.complete[0] = 'Y';
        flags |= 1;
    } else {
        line_terms.complete[0] = 'N';
    }
    {
        // The line must be stored before the search for open lines below: that search reads from
        // the file and would otherwise still find this line open.
        char k[CONTRACT_LINE_KEY + 1];
        std::snprintf(k, sizeof k, "%s", line_key.c_str());
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileRewritex(POSCHEDD_FILE, 2, -1, &line, &line_terms, k, sizeof line, sizeof line_terms);
        if (errcode < 0) aborterr(fmsg("contract_line_fault", n, trimmed(number)));
    }
    // Reaching the value limit completes the contract even when lines are still open, so no search
    // is needed.
    if (header.max_value > 0 && header.max_value <= header.value) {
        terms.complete[0] = 'Y';
        flags |= 2;
    } else if (flags & 1) {
        // Only a line that has just been found complete can have been the last open one, so the
        // others are read just in this case. Comment lines of type 'C' do not keep a contract
        // open.
        bool open_line = false;
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-10.10s000000", number.c_str());
        contract_line other{};
        contract_line_terms other_terms{};
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 3, -1, 'D', 1, k, 0, &other, &other_terms, 0, sizeof other, sizeof other_terms);
        if (errcode == MISSING) {
            if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
            FileReadx(POSCHEDD_FILE, 3, -1, 'N', 1, k, 0, &other, &other_terms, 0, sizeof other, sizeof other_terms);
        }
        // The loop runs on errcode as the last read left it; a call added between the read and
        // this test must not change it.
        while (errcode >= 0 && std::memcmp(&other, number.data(), 10) == 0) {
            if (other.line_type[0] != 'C' && other_terms.complete[0] != 'Y') {
                open_line = true;
                break;
            }
            if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
            FileReadx(POSCHEDD_FILE, 3, -1, 'N', 1, k, 0, &other, &other_terms, 0, sizeof other, sizeof other_terms);
        }
        if (!open_line) {
            terms.complete[0] = 'Y';
            flags |= 2;
        }
    } else {
        // This line is itself still open, so the contract cannot be complete; a contract closed
        // earlier opens again here.
        terms.complete[0] = 'N';
    }
    // The header is written last because its completion flag depends on the stored lines. The
    // locks are released once both rows are written, and the coding and link below work from the
    // copies in memory.
    if (contract_header_rewrite(2, header, terms) < 0) aborterr(fmsg("contract_fault", trimmed(number)));
    FileUnlock(POSCHEDD_FILE, 2);
    FileUnlock(POSCHED_FILE, 2);

    // The commitment still to come, net of discount: with a maximum of 100, 60 booked and a price
    // of 4.00 less 5 percent, it is 40 x 4.00 x 0.95 = 152.00. An overrun, or a completed line or
    // contract, leaves nothing to commit.
    double remaining = (line.max_qty - line.quantity) * line.price * (1 - line.discount / 100);
    if (remaining < 0 || line_terms.complete[0] == 'Y' || terms.complete[0] == 'Y') remaining = 0;
    double coding_rate = 1;
    // The contract's own rate goes before the order's; 1 stands when both round to zero.
    if (pellround(terms.contract_rate, 9) != 0)
        coding_rate = terms.contract_rate;
    else if (pellround(rate, 9) != 0)
        coding_rate = rate;
    // When the setup fails the coding is skipped and the booking carries on to the link. After a
    // successful setup, the account found by ponl_code_find is passed on to ponl_enter_code.
    if (ponl_setup(std::string(field_text(header.pl_company)).c_str(), coding_rate) >= 0) {
        char account[17] = {};
        char category[4] = {};
        // Three characters are copied into a zeroed buffer of four, so the category ends with a
        // terminator.
        std::memcpy(category, line.nominal_category, 3);
        ponl_code_find(line_key.c_str(), category, line.analysis_a, std::string(field_text(header.nl_company)).c_str(),
                       account, 'S', nullptr, nullptr);
        ponl_enter_code(line_key.c_str(), account, remaining, line.analysis_a,
                        std::string(field_text(header.nl_company)).c_str(), contract_value_decimals(), 1, 'S', 0,
                        nullptr, nullptr, nullptr);
        ponl_close();
    }

    contract_po_link link{};
    char text[30];
    // Ten characters of contract, four of line and fourteen of order line make 28, which serve
    // both as the link record and as its key. A short order line key is filled with blanks.
    std::snprintf(text, sizeof text, "%-10.10s%4.4d%-14.14s", number.c_str(), n, order_line_key ? order_line_key : "");
    std::memcpy(&link, text, 28);
    const int h = FileOpen(POCONPO_FILE, 2);
    if (h >= 0) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, text, 28);
        contract_po_link held{};
        // A clerk waits for the link as long as it is held; a run without one
        // gives up after about a minute.
        row_lock_policy policy;
        policy.clerk_waits = true;
        policy.give_up = [&] { runlog_write(fmsg("record_locked", std::string(text, 28))); };
        const int status =
            wait_for_row_lock([&] { return ARead(h, DBI_EQUAL, key, 1, 1, &held, sizeof held); }, policy);
        // The link is what the contract's enquiries and receipts find the
        // order line by: one that cannot be changed ends the booking as a
        // contract line that cannot be written does.
        int changed = 0;
        if (status >= 0 && remove)
            changed = AErase(h);
        else if (status == MISSING)
            changed = AWrite(h, &link, sizeof link, 0);
        // The lock taken by the read is given back before a failed change ends the booking.
        dbi_unlock(h, 0);
        if (changed < 0)
            aborterr(fmsg("contract_link_fault", trimmed(std::string(order_line_key ? order_line_key : "")),
                          trimmed(number)));
    }
    return flags;
}

// ---------------------------------------------------------------- comments

int contract_comments_to_po(const char* order_number, const char* contract) {
    // Copies the contract's comment lines to the order as its own lines. Returns how many were
    // added, 0 when there are none, or -1 when the order has no line number left or a line cannot
    // be written; comments added before that stay on the order.
    const std::string number = contract_number_key(contract);
    const int index = FileOpen(POSCHDDM_FILE, 3);
    if (index < 0) return 0;
    char key[RECORD_KEY_MAX + 1];
    // In this index the line type follows the contract number, so a key ending in 'C' starts at
    // the comments and the loop can stop at the first row of another type or contract.
    std::snprintf(key, sizeof key, "%sC", number.c_str());
    contract_line_index row{};
    int status = ARead(index, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    if (status == MISSING) status = ARead(index, DBI_NEXT, key, 2, 0, &row, sizeof row);
    std::vector<contract_line_index> comments;
    for (; status >= 0; status = ARead(index, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        if (std::memcmp(row.contract_ref, number.data(), 10) != 0 || row.item_type != 'C') break;
        comments.push_back(row);
    }
    if (comments.empty()) return 0;
    const std::string order = contract_number_key(order_number);
    int next = 1;
    for (; next <= CONTRACT_LINE_MAX; ++next) {
        char k[24];
        std::snprintf(k, sizeof k, "%-10s%4d", order.c_str(), next);
        podet_row probe{};
        if (FileRead(PODET_FILE, 4, 'D', 1, k, 0, &probe, 0) < 0 || errcode < 0) break;
    }
    int added = 0;
    for (const contract_line_index& c : comments) {
        char k[CONTRACT_LINE_KEY + 1];
        std::snprintf(k, sizeof k, "%s000000%-4.4s", number.c_str(), std::string(c.line_number, 4).c_str());
        contract_line line{};
        contract_line_terms terms{};
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 3, -1, 'D', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
        // An index entry whose line cannot be read is passed over and uses up no line number.
        if (errcode < 0) continue;
        if (next > CONTRACT_LINE_MAX) return -1;
        podet_row po{};
        char pkey[24];
        std::snprintf(pkey, sizeof pkey, "%-10s%4d", order.c_str(), next);
        // Fills order number and line number in one copy of 14 characters, which relies on the two
        // fields lying next to each other in the row.
        std::memcpy(po.order_no, pkey, 14);
        po.line_type[0] = 'C';
        std::memcpy(po.warehouse, line.warehouse, 2);
        field_set(po.long_description, field_text(terms.description));
        const int ph = FileOpen(PODET_FILE, 4);
        if (ph < 0 || AWrite(ph, &po, sizeof po, 0) < 0) return -1;
        ++next;
        ++added;
    }
    return added;
}

// ---------------------------------------------------------------- receipts, products, links

int contract_receipt_check(const char* contract, const char* contract_line_number) {
    // Returns 0 when goods may be received, 1 when the suspended line forbids it and 2 when the
    // suspended contract does. Under "YES" a suspension rejects, under "WARN" it shows a message
    // and lets the receipt through, and any other setting ignores it.
    const std::string number = contract_number_key(contract);
    const std::string policy = trimmed(syskey_get("POCONRECV", "00"));
    const std::string line_no = trimmed(contract_line_number ? contract_line_number : "");
    // With a line number just that line's suspension counts; the header is not read.
    if (!line_no.empty()) {
        char k[CONTRACT_LINE_KEY + 1];
        std::snprintf(k, sizeof k, "%s000000%4.4s", number.c_str(), line_no.c_str());
        contract_line line{};
        contract_line_terms terms{};
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 1, -1, 'D', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
        if (errcode >= 0 && terms.suspended[0] == 'Y') {
            if (policy == "YES") {
                fpopmsg("contractd_rec_rej", trimmed(number), line_no);
                return 1;
            }
            if (policy == "WARN") fpopmsg("contractd_rec_warn", trimmed(number), line_no);
        }
        return 0;
    }
    contract_header header{};
    contract_header_terms terms{};
    if (contract_header_read(1, number.c_str(), 0, header, terms) >= 0 && header.suspended == 'Y') {
        if (policy == "YES") {
            fpopmsg("contract_rec_rej", trimmed(number));
            return 2;
        }
        if (policy == "WARN") fpopmsg("contract_rec_warn", trimmed(number));
    }
    return 0;
}

// Tells whether the contract has a line of this type for the order line's warehouse and product:
// -1 if so, 0 if not. Comment lines have no product to look for.
int contract_line_for_product(char line_type, const char* contract, const podet_row& order_line) {
    if (line_type == 'C') return 0;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s%-10.10s%c    ", std::string(field_text(order_line.warehouse)).c_str(),
                  std::string(field_text(order_line.product)).c_str(), contract_number_key(contract).c_str(), line_type);
    const int h = FileOpen(POSCHDDM_FILE, 1);
    if (h < 0) return 0;
    contract_line_index row{};
    char k[RECORD_KEY_MAX + 1];
    // The reads work on a copy, which keeps the wanted key unchanged for the comparison.
    std::memcpy(k, key, sizeof key < sizeof k ? sizeof key : sizeof k);
    k[sizeof k - 1] = 0;
    int status = ARead(h, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    if (status == MISSING) status = ARead(h, DBI_NEXT, k, 1, 0, &row, sizeof row);
    // Warehouse, product, contract and type make 2 + 20 + 10 + 1 = 33 characters. The blank line
    // number after them is left out, so any line number will do.
    return status >= 0 && std::memcmp(&row, key, 33) == 0 ? -1 : 0;
}

// Removes the links of a whole order and returns 0, or a negative status when the file cannot be
// opened or an erase fails. It does not touch the booked quantities, which are the work of
// contract_actuals_update.
int contract_links_delete(const char* order_number) {
    const std::string order = contract_number_key(order_number);
    const int h = FileOpen(POCONPO_FILE, 2);
    if (h < 0) return h;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", order.c_str());
    contract_po_link link{};
    int status = ARead(h, DBI_EQUAL, key, 2, 0, &link, sizeof link);
    if (status == MISSING) status = ARead(h, DBI_NEXT, key, 2, 0, &link, sizeof link);
    for (; status >= 0; status = ARead(h, DBI_NEXT, key, 2, 0, &link, sizeof link)) {
        if (std::memcmp(link.order_number, order.data(), 10) != 0) break;
        // The link is read again by its full 28-character key, this time with a lock, so that the
        // erase hits exactly this record.
        char k1[30] = {};
        std::memcpy(k1, &link, 28);
        contract_po_link held{};
        if (ARead(h, DBI_EQUAL, k1, 1, 1, &held, sizeof held) >= 0 && AErase(h) < 0) return errcode;
        std::snprintf(key, sizeof key, "%-10.10s%-4.4s", order.c_str(), std::string(link.order_line, 4).c_str());
        // That read went through the other index, so the walk by order number is put back to the
        // place of the link just handled before the next one is fetched.
        ARead(h, DBI_EQUAL, key, 2, 0, nullptr, 0);
    }
    return 0;
}

// Use link only when the result is true: the search reads into it directly, so after a miss it may
// hold the link of a neighbouring order line.
bool contract_link_of_order_line(const char* order_line_key, contract_po_link& link) {
    const int h = FileOpen(POCONPO_FILE, 3);
    if (h < 0) return false;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-14.14s", order_line_key);
    char wanted[15];
    // The key is exactly 14 characters, so 15 bytes take the terminator along; the copy is kept
    // for the comparison after the reads.
    std::memcpy(wanted, key, sizeof wanted);
    int status = ARead(h, DBI_EQUAL, key, 2, 0, &link, sizeof link);
    if (status == MISSING) status = ARead(h, DBI_NEXT, key, 2, 0, &link, sizeof link);
    return status >= 0 && std::memcmp(link.order_number, wanted, 14) == 0;
}
