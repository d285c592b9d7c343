// The source header screens of the stock roll: each reads its document
// by number from the module's directory and shows it until a key.
#include "planning/stock_roll/roll_sources.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "planning/stock_roll/stock_roll.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"
#include "tables/sales_orders.h"
#include "tables/works_orders.h"

namespace {

// Shows the header of a sales order, purchase order, requisition or works order on its own form.
// Each show function hands with_document a lambda, which runs only when the document was found; it
// opens the form, fills it and ends in wait_for_key, which closes the form. The roll settings
// decide whether ship dates and planning fields appear. The dates kept here by screen row are
// shared state: they must be stored through mr_roll_set_row_date before the sales and purchase
// headers can show them.
char row_dates[14][11] = {};

// The width comes from the array type, so a field that fills its whole width is bounded without
// the caller stating a size. A pointer does not compile here.
template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// Cuts the message to 30 characters after the argument has been put in, so a long argument can
// lose its end.
std::string status_text(const std::string& key, const std::string& arg = "") {
    return fmsg(key, arg).substr(0, 30);
}

// Opens the table of the directory key, reads the document by key 1 and,
// when found, runs show; the table is closed again either way.
template <class Row, class Show>
void with_document(const char* dirkey, const char* table, const char* number, const char* cannot_open,
                   const char* missing, Show show) {
    char path[512] = {};
    buildpath(path, dirkey, table);
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 0, 0);
    // A table that does not open is reported with its path, a missing document with its number. In
    // both cases show does not run and no form has been opened that would need closing.
    if (handle < 0) {
        fpopmsg(cannot_open, std::string(path));
        return;
    }
    // From here the handle is closed on every way out. As show runs inside this scope, the table
    // stays open until the user leaves the form.
    const dbi_handle held(handle);
    char key[RECORD_KEY_MAX + 1] = {};
    // Key 1 is the number padded to ten characters: "P1" is read as P1 and eight blanks. A null
    // number becomes ten blanks.
    std::snprintf(key, sizeof key, "%-10.10s", number ? number : "");
    Row row{};
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
        fpopmsg(missing, std::string(trim(number ? number : "")));
        return;
    }
    show(row);
}

// Must come last in a show lambda, as it closes the form. Which key was pressed is not looked at,
// so every key that allowkey lets through leaves the screen.
void wait_for_key(const char* form) {
    fkeys(fmsg("list_9"));
    allowkey({9, 31, 0});
    getkey();
    closform(form);
}

void mrp_fields(const char* form, const std::string& firm, const std::string& flag) {
    // mr_roll_init returns the settings already read by the running roll; its argument matters
    // only when nothing has been read yet. Without the planning module the fields are left
    // untouched.
    if (!mr_roll_init(0).mr_installed) return;
    putfield(form, "include_mrp", fmsg("include_mrp"), "mrp_firm_prompt", fmsg("mrp_firm_prompt"));
    putfield(form, "mrp_firm_planned", firm, "mrp_flag", flag);
}

}  // namespace

// A row outside 0 to 13 answers an empty text. The headers ask for row + 1, so row 13 leads to 14
// and shows no date instead of reading past the table.
const char* mr_roll_row_date(int row) { return row >= 0 && row < 14 ? row_dates[row] : ""; }
// Rows out of range are ignored, a null date empties the row, and a text longer than ten
// characters is cut to fit.
void mr_roll_set_row_date(int row, const char* date) {
    if (row >= 0 && row < 14) std::snprintf(row_dates[row], sizeof row_dates[row], "%s", date ? date : "");
}

void mr_so_header_show(const char* order_number, int row, const char* line) {
    with_document<ophead_row>("OPFILESDD", "ophead.m", order_number, "cannot_open_so", "no_so_header",
                              [&](const ophead_row& h) {
        openform("so_header");
        const char status = h.status[0];
        // The order of these names is the mapping: status '1' takes the first, '5' the fifth,
        // awaiting_despatch. A status outside '1' to '8' must not index the table and shows
        // invalid_status with the character itself.
        static const char* const texts[] = {"forward_order",     "credit_stopped",     "credit_stop_border",
                                            "back_order",        "awaiting_despatch",  "despatch_note_sent",
                                            "order_despatched",  "order_invoiced"};
        const std::string status_msg = status >= '1' && status <= '8' ? status_text(texts[status - '1'])
                                                                      : status_text("invalid_status", std::string(1, status));
        putfield("so_header", "order_number", text(h.order_number), "customer_order", text(h.customer_order),
                 "customer_code", text(h.customer), "alpha_code", text(h.cust_alpha));
        putfield("so_header", "date_entered", text(h.date_received), "date_required", text(h.date_required),
                 "status", std::string(1, status), "status_msg", status_msg);
        // An unset hold flag is shown as a blank, since a zero byte would otherwise go into the
        // field; the held text appears for 'H' alone.
        putfield("so_header", "held", std::string(1, h.hold[0] ? h.hold[0] : ' '), "held_msg",
                 h.hold[0] == 'H' ? status_text("held") : std::string());
        putfield("so_header", "address_1", text(h.address1), "address_2", text(h.address2), "address_3",
                 text(h.address3), "address_4", text(h.address4), "address_5", text(h.address5));
        if (mr_roll_init(0).so_ship_dates) {
            std::string date;
            // With a line number the date comes from that order line, and stays empty if the line
            // cannot be read. The date of the screen row is used only when no line was given.
            if (line && !rtrim(line).empty()) {
                char path[512] = {};
                buildpath(path, "OPFILESDD", "opdet.m");
                int lines = -1;
                AOpen(path, nullptr, 0, &lines, 0, 0);
                if (lines >= 0) {
                    const dbi_handle held(lines);
                    char key[RECORD_KEY_MAX + 1] = {};
                    // The precision stops after ten characters of the order number, and the line
                    // is set to the right in four, so "1" becomes "   1" as in the stored line
                    // key.
                    std::snprintf(key, sizeof key, "%10.10s%4s", h.order_number, line);
                    opdet_row l{};
                    if (ARead(lines, DBI_EQUAL, key, 1, 0, &l, sizeof l) >= 0) date = text(l.ship_date);
                }
            } else {
                date = mr_roll_row_date(row + 1);
            }
            putfield("so_header", "crsd_label", fmsg("crsd_date"), "crsd_date", date);
        }
        wait_for_key("so_header");
    });
}

void mr_po_header_show(const char* order_number, int row, const char* line) {
    with_document<pohead_row>("POFILESDD", "pohead.m", order_number, "cannot_open_po", "no_po_header",
                              [&](const pohead_row& h) {
        openform("po_header");
        const char status = h.status[0] ? h.status[0] : ' ';
        // Blank, also standing for a zero byte, means awaiting print. Statuses other than blank,
        // 'C' and 'P' are shown as invalid with their character.
        const std::string status_msg = status == ' '   ? status_text("awaiting_print")
                                       : status == 'C' ? status_text("completed")
                                       : status == 'P' ? status_text("printed")
                                                       : status_text("invalid_status", std::string(1, status));
        putfield("po_header", "order_number", text(h.order_no), "supplier_ref", text(h.reference), "supplier_code",
                 text(h.supplier_no), "alpha_code", text(h.order_alpha));
        putfield("po_header", "date_entered", text(h.order_date), "date_required", text(h.required_date), "status",
                 std::string(1, status), "status_msg", status_msg);
        putfield("po_header", "held", std::string(1, h.hold[0] ? h.hold[0] : ' '), "held_msg",
                 h.hold[0] == 'H' ? status_text("held") : std::string());
        mrp_fields("po_header", text(h.mrp_firm_planned), text(h.mrp_flag));
        putfield("po_header", "address_1", text(h.address_1), "address_2", text(h.address_2), "address_3",
                 text(h.address_3), "address_4", text(h.address_4), "address_5", text(h.address_5));
        if (mr_roll_init(0).po_ship_dates) {
            // Unlike the sales header, this starts from the date of the screen row and replaces it
            // once the order line is found, even when the line's ship date is blank. If the table
            // or the line cannot be read, the row's date stays.
            std::string date = mr_roll_row_date(row + 1);
            char path[512] = {};
            buildpath(path, "POFILESDD", "podet.m");
            int lines = -1;
            AOpen(path, nullptr, 0, &lines, 0, 0);
            if (lines >= 0) {
                const dbi_handle held(lines);
                char key[RECORD_KEY_MAX + 1] = {};
                // The line number is padded on the right, so it has to arrive in its stored form:
                // "   1" finds the line, while a bare "1" would become "1   ". A null line gives
                // four blanks.
                std::snprintf(key, sizeof key, "%-10.10s%-4.4s", h.order_no, line ? line : "");
                podet_row l{};
                if (ARead(lines, DBI_EQUAL, key, 1, 0, &l, sizeof l) >= 0) date = text(l.ship_date);
            }
            putfield("po_header", "ssd_label", fmsg("ssd_date"), "ssd_date", date);
        }
        wait_for_key("po_header");
    });
}

void mr_pq_header_show(const char* requisition_number) {
    with_document<poreq_row>("POFILESDD", "poreq.m", requisition_number, "cannot_open_pq", "no_pq_header",
                             [&](const poreq_row& h) {
        openform("pq_header");
        const char status = h.current_status ? h.current_status : ' ';
        char status_key[16];
        // The message key is built from the status, so 'A' looks for status_A. A new status needs
        // only a message of that name; without one the text stays empty, where the other headers
        // show invalid_status.
        std::snprintf(status_key, sizeof status_key, "status_%c", status);
        putfield("pq_header", "requisition_number", text(h.requisition_number), "supplier_ref",
                 text(h.supplier_ref), "supplier_code", text(h.supplier_code), "alpha_code", text(h.supplier_alpha));
        // The creation date is held as a day number and must be converted, while the required date
        // is already text. Zero or less means no date and is shown empty.
        putfield("pq_header", "date_entered", h.create_date > 0 ? datconv(h.create_date) : std::string(),
                 "date_required", text(h.required_date), "status", std::string(1, status), "status_msg",
                 msg_exists(status_key) ? status_text(status_key) : std::string());
        mrp_fields("pq_header", text(h.mrp_firm_planned), text(h.mrp_flag));
        putfield("pq_header", "address_1", text(h.address_1), "address_2", text(h.address_2), "address_3",
                 text(h.address_3), "address_4", text(h.address_4), "address_5", text(h.address_5));
        wait_for_key("pq_header");
    });
}

void mr_wo_header_show(const char* order_number) {
    with_document<bmwoh_row>("BMFILESDD", "bmwoh.m", order_number, "cannot_open_wo", "no_wo_header",
                             [&](const bmwoh_row& h) {
        openform("wo_header");
        const char status = h.status[0] ? h.status[0] : ' ';
        // A null key marks a status outside the five known ones and leads to the invalid_status
        // text below.
        const char* key = status == 'A'   ? "awaiting_issue"
                          : status == 'C' ? "completed"
                          : status == 'H' ? "held"
                          : status == 'I' ? "in_progress"
                          : status == 'T' ? "trial_kit"
                                          : nullptr;
        // The order carries its own number of decimals as a digit character: with '2' a quantity
        // of 8 is shown as 8.00. Anything but a digit counts as 0 decimals, not as the roll's own
        // setting.
        const int decimals =
            h.quantity_decimals[0] >= '0' && h.quantity_decimals[0] <= '9' ? h.quantity_decimals[0] - '0' : 0;
        char required[32], finished[32];
        std::snprintf(required, sizeof required, "%.*f", decimals, h.quantity_required);
        std::snprintf(finished, sizeof finished, "%.*f", decimals, h.quantity_finished);
        char warehouse[3];
        // The warehouse is copied with a limit of two characters, because the field may hold both
        // without a terminating zero.
        std::snprintf(warehouse, sizeof warehouse, "%-2.2s", h.warehouse);
        putfield("wo_header", "order_number", text(h.order_number), "warehouse", std::string(warehouse), "product",
                 text(h.product), "description", text(h.description));
        putfield("wo_header", "alpha_code", text(h.alpha_code), "quantity_required", std::string(required),
                 "quantity_finished", std::string(finished), "date_entered", text(h.date_entered));
        putfield("wo_header", "date_required", text(h.date_required), "status", std::string(1, status), "customer",
                 text(h.customer), "sales_order", text(h.sales_order));
        putfield("wo_header", "status_msg",
                 key ? status_text(key) : status_text("invalid_status", std::string(1, status)));
        mrp_fields("wo_header", text(h.mrp_firm_planned), text(h.mrp_flag));
        putfield("wo_header", "instruction_1", text(h.instruction_1), "instruction_2", text(h.instruction_2),
                 "instruction_3", text(h.instruction_3), "instruction_4", text(h.instruction_4));
        wait_for_key("wo_header");
    });
}
