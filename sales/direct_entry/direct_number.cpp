// The document number screen (form "main_1"): the number typed, drawn with
// F6 or F7 or chosen in the browse, completed with its "CN" or "CR"
// prefix; the blank-number search; the read with lock of an existing
// header and what its status decides.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/document_numbers/document_numbers.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/order_entry/order_entry.h"

namespace {

bool credit(int mode) { return (mode & OPMODE_CREDIT) != 0; }
// Reclaim is tested before credit, or inside the credit branch as in show_number, so a reclaim
// mode may carry both bits. Testing credit first would give a reclaim the "CN" prompt, prefix and
// key.
bool reclaim(int mode) { return (mode & OPMODE_CREDIT_RECLAIM) != 0; }

const char* prompt_key(int mode) {
    if (reclaim(mode)) return "credit_reclaim_num";
    if (credit(mode)) return "cr_note_number";
    return "invoice_number";
}

// Decides both whether F7 is offered and whether a number read from file is examined for the
// demand letter, so the two cannot disagree. A reclaim is never a demand document.
bool demand_offered(const dord_settings& s) { return credit(s.mode) && !reclaim(s.mode) && std::strcmp(s.demand, "OFF") != 0; }

// The part of the number the field shows: credit documents are typed
// without their prefix.
void show_number(const dord_run& r, char* field, const char* number) {
    // The trailing blanks go first, so that the size test sees the real length. In credit mode
    // "CN123456  " is shown as "123456", while a number without the expected prefix is shown
    // whole, up to ten characters.
    const std::string n(rtrim(number));
    if (credit(r.s.mode) && n.size() >= 2 && n.compare(0, 2, reclaim(r.s.mode) ? "CR" : "CN") == 0)
        std::snprintf(field, 11, "%.8s", n.c_str() + 2);
    else
        std::snprintf(field, 11, "%.10s", n.c_str());
}

// True when a header found by the blank-number search is one of the mode.
bool qualifies(int mode, const ophead_row& h) {
    // Status is compared as a character, so the range kept runs from '7' to 'P' inclusive. That
    // takes in '7', '8', '9' and 'C', and leaves out '6' and below as well as 'Q' and above.
    const char status = h.status[0];
    if (status <= '6' || status >= 'Q') return false;
    if (reclaim(mode)) return std::strncmp(h.order_number, "CR", 2) == 0;
    if (credit(mode)) return std::strncmp(h.order_number, "CN", 2) == 0;
    return std::strncmp(h.order_number, "CN", 2) != 0;
}

// The first document of the mode from the search start; false at the end
// of the table.
bool search(dord_run& r, char* found_number) {
    const int mode = r.s.mode;
    // The filter stays set while the walk reads. The loop is left by break alone, so the clear
    // after it is reached whether or not a row was found.
    oi_status_filter_set(mode, r.header);
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", reclaim(mode) ? "CR" : credit(mode) ? "CN" : "");
    ophead_row row{};
    ophead_x x{};
    const bool branches = using_project("DA0744", 0) != 0;
    bool found = false;
    // The read of the start key places the walk; the rows follow it.
    FXMarkColumns(OPHEAD_FILE, -1);
    // The result is not tested, because the start key is a bare prefix padded with blanks to ten
    // characters and serves as a position, not as a document to be found.
    FileReadx(OPHEAD_FILE, 1, r.header, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x);
    for (;;) {
        FXMarkColumns(OPHEAD_FILE, -1);
        if (!FileReadx(OPHEAD_FILE, 1, r.header, 'N', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) break;
        // The branch test comes last and is made only with the project on. A row refused by either
        // test does not end the search; the walk goes on to the next one.
        if (qualifies(mode, row) && (!branches || branch_doc_allowed(row.order_number, "OP"))) {
            found = true;
            break;
        }
    }
    oi_status_filter_clear(mode, r.header);
    // The caller's buffer must hold eleven bytes. It is left as it was when nothing qualifies.
    if (found) std::snprintf(found_number, 11, "%.10s", row.order_number);
    return found;
}

}  // namespace

// Returns the key of the message to show, or null when the number may be used. Invoice modes
// refuse both credit prefixes, so a credit document cannot be opened as an invoice; credit modes
// accept anything here, since dord_number_key completes the prefix afterwards.
const char* dord_typed_refusal(int mode, const char* number) {
    if (credit(mode)) return nullptr;
    if (std::strncmp(number, "CN", 2) == 0) return "cannot_use_CN";
    if (std::strncmp(number, "CR", 2) == 0) return "cannot_use_cr";
    return nullptr;
}

// Builds the ten-character key, padded with blanks; out must hold OPHEAD_KEY_SIZE bytes. For a
// credit note "123456" becomes "CN123456  ", and "CN123456" gets no second prefix. A number
// without its prefix is cut to eight characters to leave room for it.
void dord_number_key(int mode, const char* typed, char* out) {
    char t[11];
    std::snprintf(t, sizeof t, "%.10s", typed);
    if (reclaim(mode) && std::strncmp(t, "CR", 2) != 0)
        std::snprintf(out, OPHEAD_KEY_SIZE, "CR%-8.8s", t);
    else if (credit(mode) && !reclaim(mode) && std::strncmp(t, "CN", 2) != 0)
        std::snprintf(out, OPHEAD_KEY_SIZE, "CN%-8.8s", t);
    else
        std::snprintf(out, OPHEAD_KEY_SIZE, "%-10.10s", t);
}

// The order of the tests matters. A consolidated credit note at '8' is refused before the instant
// test can let it through, whereas an invoice at '8' with flag 'Y' or 'P' goes to the end menu
// even when consolidated, with the message. Status '7' alone leads to the header; whatever matches
// no test is reported as not despatched.
dord_status_result dord_status_decision(int mode, char status, char ship_note_flag, bool consolidated,
                                        bool instant) {
    if (status == '8' && !credit(mode) && (ship_note_flag == 'Y' || ship_note_flag == 'P'))
        return {dord_arrival::end_menu, consolidated ? "order_consolidated" : nullptr};
    if (status == '8' && consolidated) return {dord_arrival::again, "order_consolidated"};
    if ((status == '8' || status == 'C') && instant) return {dord_arrival::end_menu, nullptr};
    if (status == '7') return {dord_arrival::header, nullptr};
    if (status == '9') return {dord_arrival::again, "order_deleted"};
    return {dord_arrival::again, "order_not_despatched"};
}

// Asks until a number leads somewhere. It first drops the locks and the data of the previous
// document, so it must not be called while that document is still needed. Returning header or
// end_menu for an existing document leaves its row locked and the main form open for the next
// step.
dord_next dord_number_screen(dord_run& r) {
    dord_document& d = r.d;
    dbi_unlock(r.header, 0);
    lp_record_unlock(1, 8);
    d = dord_document{};
    if (r.main_open) {
        closform("main");
        r.main_open = false;
    }
    const int mode = r.s.mode;
    char field[11] = "";
    // The field starts with the configured prefix, except for an ordinary credit note without
    // post_prefix, which starts blank.
    if (!credit(mode) || reclaim(mode) || r.s.post_prefix) std::snprintf(field, sizeof field, "%s", r.s.prefix);
    // The order browses serve the documents of this kind.
    std::snprintf(order_letter, sizeof order_letter, "%s", r.s.kind);
    order_browse_set_mode(order_letter);

    for (;;) {
        // What the charge engine took for the last document goes before
        // the next number is read.
        if (using_project("DA0514", 0)) CGFreeAll();
        useform("main_1");
        header(fmsg("title"), DORD_VERSION);
        putfield("main_1", "prompt", fmsg(prompt_key(mode)));
        // Set again on each pass, so that a demand number drawn with F7 and then refused does not
        // mark the next number as demand. Invoices hold -1, credit documents 0 until shown
        // otherwise.
        d.demand = credit(mode) ? 0 : -1;
        if (demand_offered(r.s)) {
            fkeys(fmsg("list_18"), fmsg("list_178"));
            allowkey({1, 2, 6, 7, 9, 0});
        } else {
            fkeys(fmsg(reclaim(mode) ? "cr_list_1" : credit(mode) ? "list_18" : "list_1"));
            allowkey({1, 2, 6, 9, 0});
        }
        usefield(1, "number", 0, field, credit(mode) ? "S8" : "S10");
        dord_log("getfield before");
        const int k = newget(1, 0);
        {
            char after[64];
            std::snprintf(after, sizeof after, "getfield after: %s", field);
            dord_log(after);
        }
        d.new_number = false;
        if (k == 1) return dord_next::quit;
        if (k == 2) {
            // The chosen number is only placed in the field. The clerk still has to accept it, and
            // it then passes the same checks as a typed one.
            char chosen[11] = "";
            std::snprintf(chosen, sizeof chosen, "%s", field);
            order_browse(chosen, r.header);
            show_number(r, field, chosen);
            continue;
        }
        if (k == 6 || k == 7) {
            char number[TRAN_NUMBER_SIZE] = "";
            if (k == 7 && r.s.post_prefix) field[0] = '\0';
            std::snprintf(number, sizeof number, "%s", credit(mode) && !r.s.post_prefix ? "" : field);
            const int type = reclaim(mode) ? TRAN_CR : credit(mode) ? TRAN_CREDIT_NOTE : TRAN_DIRECT_INVOICE;
            // When no number could be drawn the prompt simply comes back, and new_number stays
            // false.
            if (GetTranNo(r.header, type, number) != 0) continue;
            std::snprintf(field, sizeof field, "%.10s", number);
            if (k == 7) {
                // A demand credit note: the six digits of the series, a blank,
                // and the first letter of OPCNDEMAND.
                char demand_number[11];
                // With series number "123456" and a demand setting that begins with D the field
                // becomes "123456 D", and its key "CN123456 D". The separate buffer is needed
                // because snprintf may not read from the buffer it writes.
                std::snprintf(demand_number, sizeof demand_number, "%-6.6s %c", field, r.s.demand[0]);
                std::snprintf(field, sizeof field, "%s", demand_number);
                d.demand = 1;
            } else if (credit(mode)) {
                d.demand = 0;
            }
            // Lets the read below find nothing without an error: a number just drawn is expected
            // to be missing from the file.
            d.new_number = true;
            newput();
        } else if (k != 9 && k != 0) {
            continue;
        }
        if (const char* refusal = dord_typed_refusal(mode, field)) {
            fpopmsg(refusal, rtrim(field));
            continue;
        }
        // A blank field starts the search instead of a read. The number found is shown for the
        // clerk to accept, and is not opened by itself.
        if (rtrim(field).empty()) {
            char found[11] = "";
            if (search(r, found)) show_number(r, field, found);
            continue;
        }
        dord_number_key(mode, field, d.number);
        newput();

        ophead_read(r.header, d.number, 1, d.header, d.x);
        const int status = errcode;
        // With use_next on, a typed number must already exist and new ones come from F6 or F7.
        // With it off, a typed number that is missing starts a new document.
        if (status == MISSING && !d.new_number && r.s.use_next) {
            fpopmsg(credit(mode) ? "invalid_credit" : "invalid_invoice", rtrim(d.number));
            continue;
        }
        if (status == LOCKED) {
            // Never waited for: the clerk types again.
            fpopmsg("order_no_locked", rtrim(d.number));
            show_number(r, field, d.number);
            continue;
        }
        if (status < 0 && status != MISSING) dord_end("order_error", std::to_string(status).c_str(), "Exit Point L7050");
        d.existed = status >= 0;
        if (d.existed) {
            lp_record_read(LP_READ_EQUAL, 1, d.number, 1, &d.legal, LP_ORDER_HEAD);
            audit_sop_keep(0, OPHEAD_FILE, reinterpret_cast<const char*>(&d.header));
            // The read has already locked the header, so a refusal by branch must release it
            // before the clerk is asked again.
            if (using_project("DA0744", 0) && !branch_doc_allowed(d.header.order_number, "OP")) {
                fpopmsg("invalid_det_branches", rtrim(d.number));
                dbi_unlock(r.header, 0);
                continue;
            }
        }

        if (!r.main_open) {
            openform("main");
            r.main_open = true;
        }
        useform("main");
        putfield("main", "number", d.number);
        putfield("main", "prompt", fmsg(prompt_key(mode)));
        putfield("main", "acn_inv_prompt", "");
        dord_link_arrival(r);
        if (!d.existed) return dord_next::header;
        if (demand_offered(r.s)) {
            // With post_prefix the letter counts only after a blank, as in "CN123456 D", where
            // index 8 is the blank and index 9 the letter. The key is padded to ten characters, so
            // both places exist. The cast keeps isupper defined for negative char values.
            const bool demand_form = !r.s.post_prefix || (d.number[8] == ' ' && std::isupper(static_cast<unsigned char>(d.number[9])));
            d.demand = demand_form && d.number[9] == r.s.demand[0] ? 1 : 0;
        }
        const dord_status_result decision =
            dord_status_decision(mode, d.header.status[0], d.header.ship_note_flag[0],
                                 !rtrim(std::string(d.header.consolidated_invoice, 10)).empty(), r.s.instant);
        // The comparison goes through std::string so that texts are compared, not pointers. A
        // consolidated order's message names the invoice that took it in; the others name the
        // document itself.
        if (decision.popup)
            fpopmsg(decision.popup, decision.popup == std::string("order_consolidated")
                                        ? std::string(rtrim(std::string(d.header.consolidated_invoice, 10)))
                                        : std::string(rtrim(d.number)));
        if (decision.next == dord_arrival::header) return dord_next::header;
        if (decision.next == dord_arrival::end_menu) return dord_next::end_menu;
        // The document cannot be worked on: its lock and the main form go, and its number returns
        // to the field for correction.
        dbi_unlock(r.header, 0);
        if (r.main_open) {
            closform("main");
            r.main_open = false;
        }
        show_number(r, field, d.number);
    }
}
