/*
 * Takes a clerk through purchase requisitions one after another: number and user first, then the
 * header, then the lines, and last the change of status. The program at the end owns the table
 * handle and the loop, and each round hands a fresh context, header and extension row by reference
 * from screen to screen. Header entry keeps its state in one struct: defaults are set first, the
 * bind functions then number the form's fields, and the key handlers and checks use those numbers
 * to place the cursor. A header is read unlocked to judge it and read again under lock before it
 * is changed. Deleting, and dropping an abandoned new requisition, happen in the program and not
 * in the screens.
 */
#include "purchasing/requisition_entry/requisition_entry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/project_authority/project_authority.h"
#include "common/orders/prices/price_entry.h"
#include "common/orders/price_browses/price_browses.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_budget/requisition_budget.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_approval/requisition_approval.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/rate_screen.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/ledgers/journals/user_activity.h"
#include "common/orders/browses/common_browses.h"
#include "common/screens/maintenance/mask_numbers.h"
#include "common/stock/pallets_lots/lots.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "extensions/purchasing.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "purchasing/requisition_browses/requisition_browses.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/requisition_display/requisition_display.h"
#include "purchasing/requisition_line_entry/requisition_line_entry.h"
#include "purchasing/requisition_status/requisition_status.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/periods/ledger_periods.h"
#include "records/services/narrative_codes.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/consolidation_batches.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"
#include "tables/user_activity.h"

namespace {

// Row fields are padded with blanks while typed ones may not be, so values are compared and tested
// for blank through this: "AB" and "AB" followed by six blanks both give "AB".
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// Pads or cuts a user or supplier code to exactly eight characters, the width used for keys and
// for comparing ids. "JIM" gets five blanks behind it, and a null pointer gives eight blanks.
std::string id8(const char* id) {
    char out[POREQ_USER_LEN + 1];
    std::snprintf(out, sizeof out, "%-8.8s", id ? id : "");
    return out;
}

// Either mark is enough: a context that is read only at another level is treated as an enquiry
// too.
bool enquiry_level(const poreq_context& context) { return context.read_only || context.level == 'E'; }

// Reads the header of key with every extension table: the read's status.
int read_header(int handle, const char* number, int lock, poreq_row& header, poreq_x& ext) {
    char key[POREQ_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    FXMarkColumns(POREQ_FILE, -1);
    FileReadx(POREQ_FILE, 1, handle, 'D', 1, key, lock, &header, &ext, 0, sizeof header, sizeof ext);
    // errcode is shared by the file calls, so it is handed back at once, before another call can
    // replace it. Callers compare it with MISSING, ENDFILE and LOCKED, and take any other negative
    // value as a failed read.
    return errcode;
}

// Another user's id is taken only after his password is checked: the
// clerk types it unseen and it must give the stored form of the user
// activity table. A user without a row there cannot be acted as.
bool may_act_as(const std::string& wanted) {
    // Both ids are padded before they are compared, so the clerk's own id typed without its
    // trailing blanks still needs no password.
    if (id8(wanted.c_str()) == id8(user_id8())) return true;
    const int kind = nluact_password_kind(wanted.c_str());
    if (kind < 0) return false;
    // A user without a password is acted as only where the administrator
    // allows users without one.
    if (kind == 0) {
        if (nluact_blank_password_allowed()) return true;
        fpopmsg("no_password_set", wanted);
        return false;
    }
    char password[64] = {};
    // Leaving the password prompt with a key other than F9 counts as a refusal, even when the
    // password typed so far is right.
    const int answered = entpass(fmsg("password_txt"), password, sizeof password);
    const bool right = answered == 9 && nluact_password_right(wanted.c_str(), password);
    std::memset(password, 0, sizeof password);
    return right;
}

}  // namespace

// Looks at the first character alone, so "Yes" passes as well as "y". A null pointer or an empty
// field is neither answer and gives false.
bool poreq_yes_no(const char* value) {
    const char c = value ? value[0] : '\0';
    return c == 'Y' || c == 'y' || c == 'N' || c == 'n';
}

// Checks the form of an order number, not whether the order exists. The mask comes from the
// settings field urgent, whatever that name suggests, and a blank mask lets every number through.
// The two mask characters are "@#" unless the settings give their own pair.
int poreq_po_number_format_ok(const char* order) {
    const po_settings* s = po_settings_load();
    const std::string format = text(s->urgent, sizeof s->urgent);
    if (format.empty()) return 1;
    char chars[3] = "@#";
    if (s->format_chars[0]) std::snprintf(chars, sizeof chars, "%.2s", s->format_chars);
    char number[POREQ_NUMBER_LEN + 1];
    std::snprintf(number, sizeof number, "%s", text(order ? order : "", POREQ_NUMBER_LEN).c_str());
    return lot_number_check(format.c_str(), chars, number) ? 1 : 0;
}

// Asks for a requisition and the user to act as until one can be worked on. It returns 1 when the
// clerk leaves; otherwise 9 for Enter or F9, or the key itself for F2 and F6. On success header
// and ext hold the row, user holds the eight-character id, and context tells whether the
// requisition is new.
int poreq_number_screen(const char* form, poreq_row& header, int handle, poreq_context& context, poreq_x& ext,
                        char* user) {
    openform(form);
    useform(form);
    const po_settings* s = po_settings_load();
    char number[POREQ_NUMBER_LEN + 1] = "";
    char typed_user[POREQ_USER_LEN + 1];
    // typed_user is the buffer the field is bound to, so it changes as the clerk types.
    // checked_user holds the last id that passed may_act_as, and the checks and reads below go by
    // that one.
    std::snprintf(typed_user, sizeof typed_user, "%s", user_id8());
    std::string checked_user = id8(user_id8());
    poreq_user_show(form, "user", typed_user);
    poreq_user_limit_show(form, typed_user);
    const bool enquiry = enquiry_level(context);
    // F6, a number from the counter, is offered only where a requisition may be raised: not in an
    // enquiry, at level 0, and unless the numbering setting is 'N'.
    const bool offer_new = !enquiry && context.level == '0' && s->req_numbering != 'N';
    usefield(1, "requisition_number", 0, number, "S10");
    usefield(2, "user_id", 0, typed_user, "S8");
    fkeys(fmsg(offer_new ? "list_1269" : "list_129"));
    bool from_counter = false;
    std::string counted;
    for (;;) {
        if (offer_new) allowkey({1, 2, 6, 9, 0});
        else allowkey({1, 2, 9, 0});
        WRecordSourceLocation("GET", "requisition_number_screen");
        newget(1, 0);
        const int key = fnkey;
        allowkey({0});
        const std::string who = text(typed_user, sizeof typed_user);
        if (key == 1) {
            std::snprintf(user, POREQ_USER_LEN + 1, "%s", id8(who.c_str()).c_str());
            return 1;
        }
        poreq_user_show(form, "user", typed_user);
        // A password is asked for only when the id differs from the last one accepted, so staying
        // with the same user does not ask again on each pass. A refusal puts the accepted id back
        // in the field.
        if (id8(who.c_str()) != checked_user) {
            if (!may_act_as(who)) {
                fpopmsg("activity_bad", who, poreq_status_char(context.level));
                std::snprintf(typed_user, sizeof typed_user, "%s", checked_user.c_str());
                poreq_user_show(form, "user", typed_user);
                continue;
            }
            checked_user = id8(who.c_str());
        }
        // A user's limit is shown only once the clerk may act as him.
        poreq_user_limit_show(form, checked_user.c_str());
        // Being allowed to act as a user is not enough: his own record must also permit this
        // level. The test runs on every pass, for the clerk's own id too.
        if (!pouser_status_allowed(checked_user.c_str(), context.level)) {
            fpopmsg("activity_bad", who, poreq_status_char(context.level));
            continue;
        }
        if (key == 2) {
            char chosen[POREQ_NUMBER_LEN + 1] = "";
            if (poreq_browse_choose(chosen, checked_user.c_str(), context.level, false) != 1) continue;
            std::snprintf(number, sizeof number, "%s", chosen);
            from_counter = false;
        } else if (key == 6) {
            char next[64] = {};
            // F6 goes straight on to the read below with the new number. The number is remembered
            // because the screen can come back with it still in the field, for instance when
            // poreq_create fails; entering it again then still counts as a number from the
            // counter.
            if (!mask_next_number("POLASTREQ", "POREQFMT", "POFMTCHAR", next, handle)) continue;
            std::snprintf(number, sizeof number, "%-10.10s", next);
            from_counter = true;
            counted = text(number, sizeof number);
        } else if (key != 9 && key != 0) {
            continue;
        } else {
            // A number typed over one the counter gave is the clerk's own.
            if (from_counter && text(number, sizeof number) != counted) from_counter = false;
        }
        int status;
        // A blank number walks through the file: it takes the header after the one last read, or
        // the first when there is none. With R2 last read it finds the number next in order. At
        // the end of the file the place is forgotten, so the next blank entry starts from the
        // first again.
        if (text(number, sizeof number).empty()) {
            poreq_row next{};
            char at[POREQ_NUMBER_LEN + 1] = {};
            std::snprintf(at, sizeof at, "%s", header.requisition_number);
            status = dbi_read(handle, at[0] ? DBI_NEXT : DBI_FIRST, at, 1, 0, &next, sizeof next);
            if (status < 0) {
                fpopmsg("end_file");
                std::memset(header.requisition_number, 0, sizeof header.requisition_number);
                continue;
            }
            std::snprintf(number, sizeof number, "%s", next.requisition_number);
        }
        putfield(form, "requisition_number", number);
        // This read takes no lock. Whether the requisition exists and whether the user may act on
        // it are settled before anyone else is kept from it.
        status = read_header(handle, number, 0, header, ext);
        const std::string shown = text(number, sizeof number);
        if (status == MISSING || status == ENDFILE) {
            // A missing number becomes a new requisition only at level 0 outside an enquiry. Under
            // numbering 'C' it must also come from the counter: a number the clerk makes up is
            // then refused as missing.
            if (enquiry || context.level != '0' || (s->req_numbering == 'C' && !from_counter)) {
                fpopmsg("record_missing", shown);
                continue;
            }
            if (!pouser_read(checked_user.c_str(), nullptr)) {
                fpopmsg("user_invalid", text(checked_user.c_str(), POREQ_USER_LEN));
                continue;
            }
            if (!poreq_create(handle, number, checked_user.c_str(), header, ext)) continue;
            // The header is already on file at this point, before anything was entered on it. The
            // flag lets the program take it off again when the clerk leaves the header without
            // accepting it.
            context.new_requisition = 1;
        } else if (status < 0) {
            fpopmsg("record_gone", shown);
            continue;
        } else {
            if (!poreq_user_may_act(context.level, checked_user.c_str(), header)) {
                fpopmsg("requisition_user_bad", shown);
                continue;
            }
            if (using_da0682() && (enquiry || header.current_status == '5'))
                poreq_consol_batch_notice(header.requisition_number);
            context.new_requisition = 0;
            // An enquiry normally takes no lock. The exception is a completed requisition where
            // completed ones may be deleted, since F5 in the enquiry can then lead to its
            // deletion.
            const bool lock = !enquiry || (s->delete_complete == 'Y' && header.current_status == '5');
            // Read a second time because the row may have been changed or deleted since the
            // unlocked read. The values handed on are those found under the lock, and a failure
            // here sends the clerk back to the number.
            status = read_header(handle, number, lock ? 1 : 0, header, ext);
            if (status == LOCKED) {
                fpopmsg("record_locked", shown);
                continue;
            }
            if (status < 0) {
                fpopmsg("record_gone", shown);
                continue;
            }
        }
        poreq_acting_user(checked_user.c_str());
        std::snprintf(user, POREQ_USER_LEN + 1, "%s", checked_user.c_str());
        context.amended = 0;
        // Enter is reported as F9, so callers have one value for an accepted number.
        return key == 0 ? 9 : key;
    }
}

namespace {

// plsupp.m: the stop flag and the supplier's price list.
constexpr int SUPPLIER_STOP_AT = 232;
// Zero-based offsets into the raw supplier row. header_supplier_passes tests one character at the
// first and copies three from the second.
constexpr int SUPPLIER_PRICE_LIST_AT = 631;

// Where the clerk's cursor goes after a refusal: the field's number.
struct header_fields {
    // Fields are numbered from 1, and 0 means the field is not on the form at this level or under
    // these settings. Code that uses a number as a cursor position must allow for 0, and many of
    // the checks fall back to field 1.
    int paper = 0, order = 0, pl_company = 0, supplier = 0, price_list = 0, commit_year = 0, department = 0;
    int period = 0, type = 0, delivery = 0, location = 0, consolidate = 0;
    int count = 0;
};

// The own company buys for itself, as in purchase order entry; another
// must be one of its purchase companies.
bool company_is_purchase(const char* code) {
    // The open company passes without its record being read. For another one a failed read counts
    // as a refusal, just as a record that is not a purchase company does.
    if (std::string(trim(code ? code : "")) == _wdname) return true;
    char company[WORKDIR_ROW] = {};
    char key[16];
    std::snprintf(key, sizeof key, "%s", code);
    return ReadComp(key, company) == 0 && co_is_po_company(company);
}

}  // namespace

namespace {

// One entry of the requisition header: what the screen's set-up, the
// clerk's keys and the checks of an accepted screen share. The fields the
// form is bound to live here for the whole entry.
struct header_entry {
    // The rows and the context are references, so keys and checks change the caller's data
    // directly, even when the screen is later left with F1. usefield binds some members by
    // address, so the object must stay in place until entry ends.
    const char* form;
    poreq_row& header;
    poreq_context& context;
    poreq_x& ext;
    const char* user;
    const char* type;
    int* stopped;
    char level = '0';
    bool supplier_level = false;
    bool commit_level = false;
    // Index, 0 to 2, of the analysis code that serves as the department; negative when none does.
    int dept = -1;
    // These point into the header's three analysis fields, so writing through them changes the
    // header.
    char* analysis[3] = {};
    char description_only[2] = "N";
    char buyer_date[9] = "";
    // The values the screen opened with, kept unchanged throughout entry. header_flags_pass needs
    // the old company to move commitments away from it.
    std::string supplier_before{}, company_before{};
    // The supplier and company whose details were last copied into the header. They move on with
    // each copy, and a difference from the header's fields means that the details are out of date.
    std::string remembered_supplier{}, remembered_company{};
    header_fields at{};
    bool periods = false;
    // Chooses which date the clerk enters: true for required_date, held as text, and false for
    // buyer_date, held as a number in the header.
    bool required_as_text = false;
    char type_code[11] = "";
    int date_field = 0;
    bool mrp = false;
    // Number of the first of two planning fields. The firm-planned field must be bound directly
    // after it, because header_flags_pass reaches it as mrp_field + 1.
    int mrp_field = 0;
    bool delivery = false;
    bool delivery_lines = false;
    std::string delivery_before{};
    char consolidate[2] = "N";
    bool consolidation = false;
    bool may_delete = false;
    bool budgets = false;
};

// The values a new or stored requisition starts the screen with.
void header_defaults(header_entry& e) {
    poreq_row& header = e.header;
    // Levels are compared as characters. The letters E, P and R sort after '3', so they open
    // neither the supplier's side nor the commitment fields.
    e.level = e.context.level;
    e.supplier_level = e.level == '0' || e.level == '1';
    e.commit_level = e.level >= '0' && e.level <= '3';
    e.dept = po_dept_mode();
    e.analysis[0] = header.analysis_code_1;
    e.analysis[1] = header.analysis_code_2;
    e.analysis[2] = header.analysis_code_3;
    if (header.buyer_date) std::snprintf(e.buyer_date, sizeof e.buyer_date, "%s", datconv(header.buyer_date).c_str());
    if (e.context.new_requisition && e.dept >= 0) {
        char row[POUSER_ROW] = {};
        // A new requisition takes its department from the ten characters at offset 68 of the
        // user's row. When the user cannot be read the analysis code stays as it is.
        if (pouser_read(e.user, row)) std::snprintf(e.analysis[e.dept], 11, "%-10.10s", row + 68);
    }
    // A zeroed row holds a null here, while header_flags_pass accepts a blank, N or P. The null is
    // turned into the blank that stands for no choice.
    if (header.commit_year[0] == '\0') header.commit_year[0] = ' ';
    if (e.context.new_requisition && std::string(trim(header.pl_company)).empty())
        std::snprintf(header.pl_company, sizeof header.pl_company, "%-8.8s", _wdname);
    e.supplier_before = text(header.supplier_code, 8);
    e.company_before = text(header.pl_company, 8);
    e.remembered_supplier = e.supplier_before;
    e.remembered_company = e.company_before;
}

// The suppliers of the purchase-ledger company; under supplier
// authorities only one the clerk may buy from is taken.
void header_choose_supplier(header_entry& e) {
    poreq_row& header = e.header;
    char code[16] = {};
    // The browse works on a copy, so leaving it, or choosing a supplier the clerk may not buy
    // from, leaves the header's supplier untouched.
    std::snprintf(code, sizeof code, "%s", header.supplier_code);
    plsupp_row row{};  // the browse reads its rows into it
    if (!browse_generic(-1, code, "", 1, 0, header.pl_company, 1, 0, &row)) return;
    if (using_da0555() && !supp_user_authorised(id8(code).c_str())) {
        fpopmsg("supplier_not_auth", text(code, 8));
        return;
    }
    std::snprintf(header.supplier_code, sizeof header.supplier_code, "%-8.8s", code);
    poreq_supplier_fill(header, 1, e.ext);
    // Remembering the pair keeps the later checks from copying the supplier again, which would
    // overwrite any details the clerk then changes for this requisition.
    e.remembered_supplier = text(header.supplier_code, 8);
    e.remembered_company = text(header.pl_company, 8);
}

// The supplier's side of the header: entered up to the buyer, shown above.
void header_bind_supplier_side(header_entry& e, int& n) {
    poreq_row& header = e.header;
    const char* form = e.form;
    header_fields& at = e.at;
    // n runs on through the three bind functions, so the order of the usefield calls fixes the
    // field numbers. Numbers that a browse or a check needs are kept in at, because optional
    // fields shift those that follow.
    if (e.supplier_level) {
        at.paper = ++n;
        usefield(n, "paper_number", 0, header.paper_number, "S10");
        at.order = ++n;
        usefield(n, "purchase_order", 0, header.purchase_order, "S10");
        at.pl_company = ++n;
        usefield(n, "pl_company", 0, header.pl_company, "S8");
        usefield(++n, "nl_company", 0, header.nl_company, "S16");
        at.supplier = ++n;
        usefield(n, "supplier_code", 0, header.supplier_code, "S8");
        usefield(++n, "supplier_name", 0, header.supplier_name, "S32");
        usefield(++n, "supplier_alpha", 0, header.supplier_alpha, "S8");
        usefield(++n, "supplier_ref", 0, header.supplier_ref, "S20");
        usefield(++n, "currency_code", 0, header.currency_code, "S3");
        for (int i = 0; i < 3; ++i) {
            usefield(++n, "analysis", i + 1, field_ref(e.analysis[i], 11), "S10");
            // Fields 1 to 9 run from the paper number to the currency, so the analysis codes are
            // 10 to 12. With e.dept at 1 the department is field 11; with a negative e.dept it
            // stays 0 and has no browse.
            if (i == e.dept) at.department = n;
        }
        if (po_settings_load()->pricing == 'P') {
            at.price_list = ++n;
            usefield(n, "price_list", 0, header.price_list, "S3");
        }
        usefield(++n, "description", 0, header.description, "S20");
        usefield(++n, "next_id", 0, header.next_id, "S8");
        char* lines[5] = {header.address_1, header.address_2, header.address_3, header.address_4, header.address_5};
        for (int i = 0; i < 5; ++i) usefield(++n, "address", i + 1, field_ref(lines[i], 33), "S32");
    }
    if (!e.supplier_level) {
        // Above the buyer the supplier's side is shown, not entered.
        putfield(form, "paper_number", text(header.paper_number, 10), "purchase_order", text(header.purchase_order, 10),
                 "pl_company", text(header.pl_company, 8), "nl_company", text(header.nl_company, 16));
        putfield(form, "supplier_code", text(header.supplier_code, 8), "supplier_name", text(header.supplier_name, 32),
                 "supplier_alpha", text(header.supplier_alpha, 8), "supplier_ref", text(header.supplier_ref, 20));
        putfield(form, "currency_code", text(header.currency_code, 3), "description", text(header.description, 20),
                 "next_id", text(header.next_id, 8));
        for (int i = 0; i < 3; ++i) putarray(form, "analysis", i + 1, text(e.analysis[i], 10));
        const char* lines[5] = {header.address_1, header.address_2, header.address_3, header.address_4,
                                header.address_5};
        for (int i = 0; i < 5; ++i) putarray(form, "address", i + 1, text(lines[i], 32));
    }
}

// The commitment period or year, the memos, the description-only answer,
// the requisition type and the date the goods are wanted by.
void header_bind_commitment_and_dates(header_entry& e, int& n) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    const char* form = e.form;
    e.periods = using_da0585() != 0;
    if (e.commit_level && e.periods) {
        // The commitment period, from the purchase period keys when either
        // part is blank.
        if (text(ext.act_comm_year, 2).empty() || text(ext.act_comm_period, 2).empty()) {
            // Both parts are replaced even when just one was blank, so a typed year is never
            // paired with a period from the keys. The remainder by 100 keeps two digits: 2024
            // gives "24" and period 5 gives "05".
            std::snprintf(ext.act_comm_year, sizeof ext.act_comm_year, "%02u",
                          static_cast<unsigned>(syskey_int("POYEAR", "11")) % 100u);
            std::snprintf(ext.act_comm_period, sizeof ext.act_comm_period, "%02u",
                          static_cast<unsigned>(syskey_int("POPERIOD", "11")) % 100u);
        }
        usefield(++n, "year", 0, ext.act_comm_year, "S2");
        e.at.period = ++n;
        usefield(n, "period", 0, ext.act_comm_period, "S2");
    } else if (e.commit_level) {
        e.at.commit_year = ++n;
        usefield(n, "commit_year", 0, header.commit_year, "S1");
    }
    usefield(++n, "memo", 1, header.memo1, "S10");
    usefield(++n, "memo", 2, header.memo2, "S10");
    if (e.level == '0') {
        putfield(form, "desc_only_prompt", fmsg("description_only"));
        usefield(++n, "description_only", 0, e.description_only, "S1");
    }
    e.required_as_text = po_jump_auth_check(header.current_status, 0) == '1';
    if (using_da0569()) {
        // typenum holds the type in its first ten characters and the requisition number after it,
        // as header_flags_pass writes it, so only ten are taken. A stored type goes before the one
        // the caller passed.
        std::snprintf(e.type_code, sizeof e.type_code, "%.10s",
                      text(ext.typenum, 10).empty() ? (e.type ? e.type : "") : ext.typenum);
        putfield(form, "req_type_prompt", fmsg("req_type_msg"));
        putfield(form, "req_type_desc", text(ext.type_description, 40));
        e.at.type = ++n;
        usefield(n, "req_type", 0, e.type_code, "S10");
    }
    if (e.supplier_level) {
        // A new requisition is wanted by today unless the clerk says when,
        // as a new order is.
        if (e.context.new_requisition && e.required_as_text && text(header.required_date, 8).empty())
            std::snprintf(header.required_date, sizeof header.required_date, "%-8.8s", datconv(today()).c_str());
        e.date_field = ++n;
        if (e.required_as_text) usefield(n, "required_date", 0, header.required_date, "S8");
        else usefield(n, "buyer_date", 0, e.buyer_date, "D8");
    }
}

// Whether the planning run counts the requisition, and as firm; where it
// goes, from which location, and whether it is consolidated.
void header_bind_planning_and_delivery(header_entry& e, int& n) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    const char* form = e.form;
    header_fields& at = e.at;
    e.mrp = syskey_yes("MR_INSTAL", "00") != 0;
    if (e.context.new_requisition) {
        // The flags of a new requisition are set even where planning is not installed, so the row
        // never goes on with them empty. Where it is installed, the form's initial values may
        // replace the N.
        field_set(header.mrp_flag, "N");
        field_set(header.mrp_firm_planned, "N");
        if (e.mrp) {
            getinitval("mrp_flag", header.mrp_flag);
            getinitval("mrp_firm_planned", header.mrp_firm_planned);
        }
    }
    if (e.mrp) {
        putfield(form, "include_mrp", fmsg("include_mrp"));
        putfield(form, "mrp_firm_prompt", fmsg("mrp_firm_prompt"));
        usefield(e.mrp_field = ++n, "mrp_flag", 0, header.mrp_flag, "U1");
        usefield(++n, "mrp_firm_planned", 0, header.mrp_firm_planned, "U1");
    }
    e.delivery = using_da0238() != 0;
    e.delivery_lines = e.delivery && using_da0769();
    // Kept to notice later that another code was typed, since the name and address lines must then
    // be filled again.
    e.delivery_before = text(ext.del_addr_code, 10);
    if (e.delivery) {
        at.delivery = ++n;
        usefield(n, "delivery_address", 0, ext.del_addr_code, "S10");
        if (e.delivery_lines) {
            usefield(++n, "delivery_name", 0, ext.del_addr_name, "S32");
            char* lines[5] = {ext.del_addr_line_0, ext.del_addr_line_1, ext.del_addr_line_2, ext.del_addr_line_3,
                              ext.del_addr_line_4};
            for (int i = 0; i < 5; ++i)
                usefield(++n, ("address_" + std::to_string(i + 1)).c_str(), 0, field_ref(lines[i], 34), "S32");
        }
    }
    if (using_da0361()) {
        char use = ' ';
        // Must run before the field is bound or shown, because it also puts the location into ext.
        // Use 'A' lets the clerk enter a location; with any other value it is only displayed.
        poreq_location_use(e.context, header, ext, &use, e.user);
        putfield(form, "location_code_text", fmsg("loc_code_text"));
        if (use == 'A') {
            at.location = ++n;
            usefield(n, "location_code", 0, ext.location, "S10");
        } else {
            putfield(form, "location_code", text(ext.location, 10));
        }
    }
    e.consolidation = using_da0682() != 0;
    if (e.consolidation) {
        // Both 'y' and 'c' appear as Y. header_answers_pass keeps the 'c' when the clerk leaves
        // the answer at Y, so the difference is not lost by passing through the screen.
        if (ext.consolidated[0] == 'y' || ext.consolidated[0] == 'c') e.consolidate[0] = 'Y';
        putfield(form, "consolidate_text", fmsg("consolidate_text"));
        at.consolidate = ++n;
        usefield(n, "consolidate", 0, e.consolidate, "S1");
    }
}

// F2 on the field the cursor stands on: its browse, where it has one.
void header_browse(header_entry& e, int field) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    // A field missing from the form has number 0, and the cursor's field can be 0 as well. The
    // branches therefore also test that the number is set, or the supplier level, so that 0 does
    // not match an absent field.
    const header_fields& at = e.at;
    if (field == at.supplier && e.supplier_level) {
        header_choose_supplier(e);
    } else if (field == at.type && at.type) {
        char code[11] = {};
        char description[61] = {};
        std::snprintf(code, sizeof code, "%s", e.type_code);
        if (narr_code_browse("061", code, description)) {
            std::snprintf(e.type_code, sizeof e.type_code, "%-10.10s", code);
            putfield(e.form, "req_type_desc", std::string(description).substr(0, 40));
        }
    } else if (field == at.department && at.department) {
        char code[11] = {};
        std::snprintf(code, sizeof code, "%s", e.analysis[e.dept]);
        if (narr_code_browse("009", code, nullptr)) std::snprintf(e.analysis[e.dept], 11, "%-10.10s", code);
    } else if (field == at.delivery && at.delivery) {
        // With address lines on the form the address may come from general addresses, customers or
        // suppliers; otherwise the browse offers general addresses and fills in the code alone.
        if (e.delivery_lines) poreq_delivery_choose(header, ext);
        else gen_addr_browse(ext.del_addr_code);
    } else if (field == at.pl_company && at.pl_company) {
        char code[16] = {};
        std::snprintf(code, sizeof code, "%s", text(header.pl_company, 8).c_str());
        if (dir_browse(code, co_is_po_company))
            std::snprintf(header.pl_company, sizeof header.pl_company, "%-8.8s", code);
    } else if (field == at.price_list && at.price_list) {
        char code[4] = {};
        if (plist_browse_po(text(header.supplier_code, 8).c_str(), code))
            std::snprintf(header.price_list, sizeof header.price_list, "%-3.3s", code);
    } else if (field == at.location && at.location) {
        po_browse_locations(ext.location, nullptr);
    } else {
        fpopmsg("no_browse");
    }
}

// F7: the delivery address page, after the code typed is checked.
void header_delivery_page(header_entry& e, int& start) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    const std::string code = text(ext.del_addr_code, 10);
    if (using_da0555() && !code.empty() && !poreq_delivery_address(ext.del_addr_code, ext.del_addr_source)) {
        fpopmsg("unknown_del_address", code);
        start = e.at.delivery;
        return;
    }
    if (code != e.delivery_before) {
        // The source letter (G, C or S) belongs to the address chosen earlier. It is blanked
        // before the fill, because the code typed now need not come from the same place.
        ext.del_addr_source[0] = ' ';
        poreq_delivery_fill(header, ext);
    }
    // Each page stands where the header stands: the header is off
    // the screen while it is up and comes back when read again.
    hideform(e.form);
    openform("delivery");
    poreq_delivery_show(header, ext);
    fkeys(fmsg("list_29"));
    // F9 alone leaves the page. F2 chooses another address and shows it, F1 just sounds the bell,
    // and Enter is ignored.
    for (;;) {
        allowkey({1, 2, 9, 0});
        const int got = getkey();
        if (got == 2) {
            poreq_delivery_choose(header, ext);
            poreq_delivery_show(header, ext);
            continue;
        }
        if (got == 1) {
            bell();
            continue;
        }
        if (got == 9) break;
    }
    allowkey({0});
    closform("delivery");
    useform(e.form);
}

// F4: the requisition's history, until F9.
void header_history_page(header_entry& e) {
    hideform(e.form);
    openform("history");
    poreq_history_show("history", e.header);
    fkeys(fmsg("list_9"));
    allowkey({9, 0});
    // Enter is let through by allowkey but does not end the page.
    while (getkey() != 9) {
    }
    allowkey({0});
    closform("history");
    useform(e.form);
}

// F4 on the supplier page under kept rates: the requisition's rates, typed
// where the supplier is entered.
void header_supplier_rates(header_entry& e) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    // A blank currency means the requisition is in local money, so there are no rates to show.
    if (text(header.currency_code, 3).empty()) {
        fpopmsg("supplier_local");
        return;
    }
    // The setup works from the requisition's own header and extension row and must come before
    // curr_last_rate, whose record is what the rate screen then shows.
    poreq_rates_setup(header, ext);
    rate_record record = curr_last_rate();
    // The rates stand where the supplier page stands.
    hideform("supplier");
    // The rates are taken over when the screen returns -1 and the supplier is entered at this
    // level; otherwise ext stays as it was. A rate and its operator must be copied together, since
    // 1.6 with "/" and 1.6 with "*" give quite different amounts.
    if (curr_rate_screen(&record, e.supplier_level ? 1 : 0) == -1 && e.supplier_level) {
        ext.exrate1 = record.rate;
        std::memcpy(ext.exop1, record.op, sizeof ext.exop1);
        ext.exrate2 = record.cross_rate;
        std::memcpy(ext.exop2, record.cross_op, sizeof ext.exop2);
    }
    useform("supplier");
    poreq_supplier_show("supplier", header, ext);
}

// F8: the supplier page, after the supplier typed is checked and, when it
// or the company changed, copied in.
void header_supplier_page(header_entry& e, int& start) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    const bool supplier_level = e.supplier_level;
    const std::string supplier = text(header.supplier_code, 8);
    if (using_da0555() && !supplier.empty() && !supp_user_authorised(id8(supplier.c_str()).c_str())) {
        fpopmsg("supplier_not_auth", supplier);
        start = e.at.supplier ? e.at.supplier : 1;
        return;
    }
    // Copying only on a change protects details the clerk altered for this requisition on an
    // earlier visit to the page. When the copy fails the page is not opened and the header stays
    // up.
    if (text(header.pl_company, 8) != e.remembered_company || supplier != e.remembered_supplier) {
        if (!poreq_supplier_fill(header, 1, ext)) return;
        e.remembered_supplier = text(header.supplier_code, 8);
        e.remembered_company = text(header.pl_company, 8);
    }
    // Where the supplier is entered, his details may be changed
    // for this requisition.
    hideform(e.form);
    openform("supplier");
    poreq_supplier_show("supplier", header, ext);
    if (supplier_level) {
        int f = 0;
        usefield(++f, "supplier_name", 0, header.supplier_name, "S32");
        usefield(++f, "supplier_alpha", 0, header.supplier_alpha, "S8");
        usefield(++f, "supplier_ref", 0, header.supplier_ref, "S20");
        char* lines[5] = {header.address_1, header.address_2, header.address_3, header.address_4,
                          header.address_5};
        for (int i = 0; i < 5; ++i) usefield(++f, "address", i + 1, field_ref(lines[i], 33), "S32");
    }
    // Under kept rates (DA0659) F4 shows the requisition's rates, and
    // where the supplier is entered lets them be typed.
    const bool rates = using_da0659() && (supplier_level || !text(header.currency_code, 3).empty());
    if (rates) fkeys(fmsg(supplier_level ? "list_29" : "list_9"), fmsg("F4_EMU_Rates"));
    else fkeys(fmsg(supplier_level ? "list_29" : "list_9"));
    for (;;) {
        if (supplier_level) {
            if (rates) allowkey({1, 2, 4, 9, 0});
            else allowkey({1, 2, 9, 0});
            newget(1, 0);
        } else {
            if (rates) allowkey({4, 9, 0});
            else allowkey({9, 0});
            // The key goes into fnkey, where newget leaves it too, so both ways of reading share
            // the tests below. No fields are bound above the supplier level, hence the plain
            // getkey.
            fnkey = getkey();
        }
        const int answered = fnkey;
        allowkey({0});
        if (answered == 4 && rates) {
            header_supplier_rates(e);
            continue;
        }
        if (answered == 2 && supplier_level) {
            header_choose_supplier(e);
            poreq_supplier_show("supplier", header, ext);
            continue;
        }
        if (answered == 1) {
            bell();
            continue;
        }
        // Enter leaves this page as F9 does, unlike the delivery and history pages.
        if (answered == 9 || answered == 0) break;
    }
    closform("supplier");
    useform(e.form);
}

// The checks of an accepted screen, each of which sends the cursor (start)
// to the field it refuses: true when the step passes.

// a. The commitment period lies in the calendar and not before the
// ledger's current period.
bool header_period_passes(header_entry& e, int& start) {
    poreq_x& ext = e.ext;
    if (!(e.commit_level && e.periods && !text(ext.act_comm_year, 2).empty() && !text(ext.act_comm_period, 2).empty()))
        return true;
    char first_day[16] = {};
    // The call serves as the calendar check: the first day it fills in is not used afterwards.
    if (!cal_period_start(ext.act_comm_period, ext.act_comm_year, first_day, syskey_get("FINPERCAL", "00"))) {
        fpopmsg("comm_date_invalid");
        start = e.at.period;
        return false;
    }
    char entered[8], current[8];
    // With NLPREVPOST on, only the years count, and both periods are set to 00. Take period 3 of
    // 24 against a ledger at period 5 of 24: "2403" lies before "2405" and is refused, but with
    // the switch both become "2400" and it passes.
    const bool years_only = syskey_yes("NLPREVPOST", "00") != 0;
    const auto two = [](int v) { return static_cast<unsigned>(v) % 100u; };
    std::snprintf(entered, sizeof entered, "%02u%02u", two(std::atoi(ext.act_comm_year)),
                  years_only ? 0u : two(std::atoi(ext.act_comm_period)));
    std::snprintf(current, sizeof current, "%02u%02u", two(syskey_int("NLYEAR", "11")),
                  years_only ? 0u : two(syskey_int("NLPERIOD", "11")));
    if (period_compare(entered, current) < 0) {
        fpopmsg("invalid_period_prev");
        start = e.at.period;
        return false;
    }
    return true;
}

// b. The required date as the runtime writes dates. Where the clerk
// gives it, the requisition cannot go without one: its order would
// have no date, and the stock roll and order entry no use of it.
bool header_date_passes(header_entry& e, int& start) {
    poreq_row& header = e.header;
    if (e.required_as_text) {
        // A positive day is a real date and is rewritten in the standard form. Zero blanks the
        // field, so the clerk is told that the date is missing, while a negative result leaves the
        // text standing so that the message can name it. Above the supplier level the step passes
        // in each case.
        const long day = datchk(text(header.required_date, 8));
        if (day > 0) std::snprintf(header.required_date, sizeof header.required_date, "%-8.8s", datconv(day).c_str());
        else if (text(header.required_date, 8).empty() || day == 0)
            std::snprintf(header.required_date, sizeof header.required_date, "%-8.8s", "");
        if (e.supplier_level && day <= 0) {
            const std::string typed = text(header.required_date, 8);
            if (typed.empty()) fpopmsg("required_date_blank");
            else fpopmsg("required_date_invalid", typed);
            start = e.date_field;
            return false;
        }
    } else if (e.supplier_level && datchk(e.buyer_date) <= 0 && datchk(text(header.required_date, 8)) <= 0) {
        // The buyer's date may stay blank only where the requisitioner
        // asked for one: the order then takes that.
        fpopmsg("required_date_blank");
        start = e.date_field;
        return false;
    }
    return true;
}

// c. The purchase-ledger company; d. the order the requisition names.
bool header_company_and_order_pass(header_entry& e, int& start) {
    poreq_row& header = e.header;
    const header_fields& at = e.at;
    // The company comes first because the supplier is looked up in it by the next step.
    if (!company_is_purchase(header.pl_company)) {
        fpopmsg("company_invalid", text(header.pl_company, 8));
        start = at.pl_company ? at.pl_company : 1;
        return false;
    }
    const std::string order = text(header.purchase_order, 10);
    if (order.empty()) return true;
    pohead_row po{};
    char order_key[POREQ_NUMBER_LEN + 1];
    std::snprintf(order_key, sizeof order_key, "%-10.10s", order.c_str());
    // An order on file must not have status '9' and has its say on the supplier below. One that is
    // not on file is accepted as a new number, provided it fits the mask of
    // poreq_po_number_format_ok.
    if (po_order_read(order_key, &po)) {
        if (po.status[0] == '9') {
            fpopmsg("order_number_invalid", order);
            start = at.order ? at.order : 1;
            return false;
        }
        const std::string order_supplier = text(po.supplier_no, 8);
        if (text(header.supplier_code, 8).empty()) {
            // Only the code is set here. It now differs from the remembered supplier, so
            // header_company_change_passes later copies in the name, address and other details.
            std::snprintf(header.supplier_code, sizeof header.supplier_code, "%-8.8s", order_supplier.c_str());
        } else if (order_supplier != text(header.supplier_code, 8)) {
            // The order's supplier replaces the typed one when the clerk answers F4; any other
            // answer goes back to the supplier field with nothing changed.
            if (poplist_keys({fmsg("supplier_mismatch", order_supplier), fmsg("list_14")}, {1, 4}) != 4) {
                start = at.supplier ? at.supplier : 1;
                return false;
            }
            std::snprintf(header.supplier_code, sizeof header.supplier_code, "%-8.8s", order_supplier.c_str());
        }
    } else if (!poreq_po_number_format_ok(order.c_str())) {
        fpopmsg("order_number_invalid", order);
        start = at.order ? at.order : 1;
        return false;
    }
    return true;
}

// e. The supplier of the company; f. a stopped supplier, refused while the
// requisition is being raised and noted for the caller later on; g. the
// price list, the supplier's unless one of his is named.
bool header_supplier_passes(header_entry& e, int& start) {
    poreq_row& header = e.header;
    const header_fields& at = e.at;
    const std::string supplier = text(header.supplier_code, 8);
    char supplier_row[SUPPLIER_ROW] = {};
    // A blank supplier is let through only where the status rule does not answer '5'. Where it
    // does, the blank code goes to the lookup, which must then find a supplier of the company for
    // the step to pass.
    const bool named = po_jump_auth_check(header.current_status, 1) == '5' || !supplier.empty();
    if (named) {
        if (!supplier_for_company(header.pl_company, id8(supplier.c_str()).c_str(), supplier_row)) {
            fpopmsg("supplier_invalid", supplier);
            start = at.supplier ? at.supplier : 1;
            return false;
        }
        if (using_da0555() && !supp_user_authorised(id8(supplier.c_str()).c_str())) {
            fpopmsg("supplier_not_auth", supplier);
            start = at.supplier ? at.supplier : 1;
            return false;
        }
    }
    if (using_da0383_da0421() && !supplier.empty() &&
        (supplier_row[SUPPLIER_STOP_AT] == 'Y' || supplier_row[SUPPLIER_STOP_AT] == 'Z')) {
        // Status 0 or 1 refuses the supplier. Later on the requisition may go ahead, and -1 is
        // left for the caller, which passes it on to poreq_status_change. The pointer may be null
        // when a caller has no use for it.
        if (header.current_status == '0' || header.current_status == '1') {
            fpopmsg("supplier_stopped", supplier);
            start = at.supplier ? at.supplier : 1;
            return false;
        }
        if (e.stopped) *e.stopped = -1;
    }
    if (po_jump_auth_check(header.current_status, 1) == '5' || !supplier.empty()) {
        const char* own = supplier_row + SUPPLIER_PRICE_LIST_AT;
        // A blank list, or one the check refuses, gives way to the supplier's own. Under pricing
        // 'P' the result is checked once more, so an own list that does not hold up still stops
        // the screen.
        if (text(header.price_list, 3).empty() || !price_list_check(-1, 1, header.price_list, supplier.c_str(), 0, 0))
            std::snprintf(header.price_list, sizeof header.price_list, "%.3s", own);
        if (po_settings_load()->pricing == 'P' && !price_list_check(-1, 1, header.price_list, supplier.c_str(), 0, 1)) {
            start = at.price_list ? at.price_list : 1;
            return false;
        }
    }
    return true;
}

// h. With commitments on file the company stays; i. a changed company or
// supplier is copied in again; j. the department is a code of its
// narrative type, stored at its full width; k. the buyer date.
bool header_company_change_passes(header_entry& e, int& start) {
    poreq_row& header = e.header;
    const header_fields& at = e.at;
    if (using_da0269() && ponlcom_mode() != 0 && text(header.pl_company, 8) != e.remembered_company &&
        ponlcom_req_committed(header)) {
        start = at.pl_company ? at.pl_company : 1;
        return false;
    }
    // Also catches a supplier taken from the order in an earlier step. When the copy fails, start
    // is left alone and the cursor returns to the field the clerk was on.
    if (text(header.pl_company, 8) != e.remembered_company || text(header.supplier_code, 8) != e.remembered_supplier) {
        if (!poreq_supplier_fill(header, 1, e.ext)) return false;
        e.remembered_supplier = text(header.supplier_code, 8);
        e.remembered_company = text(header.pl_company, 8);
    }
    if (e.dept >= 0) {
        if (!narr_code_check("009", e.analysis[e.dept], 1, 1)) {
            start = at.department ? at.department : 1;
            return false;
        }
        // The code is copied into a string first because snprintf may not read from the buffer it
        // writes to.
        std::snprintf(e.analysis[e.dept], 11, "%-10.10s", std::string(e.analysis[e.dept]).c_str());
    }
    // A blank buyer date is stored as 0. At the supplier level header_date_passes has already made
    // sure that a valid required date stands in for it.
    if (!e.required_as_text)
        header.buyer_date = static_cast<int32_t>(datchk(e.buyer_date) > 0 ? datchk(e.buyer_date) : 0);
    return true;
}

// l. The planning flags; m. the commitment year; r. commitments follow the
// company when it changed at status 4; n. the requisition type.
bool header_flags_pass(header_entry& e, int& start) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    const header_fields& at = e.at;
    // The test for an empty field is needed because strchr also finds the terminating null and
    // would accept a null as one of the answers.
    if (e.mrp && (!header.mrp_flag[0] || !std::strchr("yYnN", header.mrp_flag[0]))) {
        fpopmsg("include_mrp_invalid");
        start = e.mrp_field;
        return false;
    }
    if (e.mrp && (!header.mrp_firm_planned[0] || !std::strchr("yYnN", header.mrp_firm_planned[0]))) {
        fpopmsg("firm_planned_invalid");
        start = e.mrp_field + 1;
        return false;
    }
    if (e.commit_level) {
        if (header.commit_year[0] == '\0') header.commit_year[0] = ' ';
        const char c = header.commit_year[0];
        if (c != ' ' && c != 'N' && c != 'P') {
            fpopmsg("commit_year_invalid", std::string(1, c));
            start = at.commit_year;
            return false;
        }
    }
    // The old company is taken from company_before and not from remembered_company, which
    // header_company_change_passes has already brought up to the new one. Compared with that, no
    // change would be seen and the commitments would stay behind.
    if (using_da0269() && ponlcom_mode() == PONLCOM_NLCODE && header.current_status == '4' &&
        text(header.pl_company, 8) != e.company_before) {
        if (!ponlcom_req_move(header, e.company_before.c_str())) {
            start = at.pl_company ? at.pl_company : 1;
            return false;
        }
    }
    if (using_da0569()) {
        const std::string code = text(e.type_code, 10);
        if (!code.empty()) {
            char row[80] = {};
            if (!narr_code_read("061", code.c_str(), row)) {
                fpopmsg("invalid_pq_type", code);
                start = at.type;
                return false;
            }
            // Type and requisition number are each padded to ten characters, so the number starts
            // at the eleventh. Without the padding a short type would pull the number forward, and
            // header entry would read part of it as the type.
            std::snprintf(ext.typenum, sizeof ext.typenum, "%-10.10s%-10.10s", code.c_str(), header.requisition_number);
            std::snprintf(ext.type_description, sizeof ext.type_description, "%-40.40s",
                          narr_code_desc("061", code.c_str()));
        }
    }
    return true;
}

// o, p. The description-only answer and whether the header was amended;
// q. the delivery address; s. the location; t. consolidation, never
// together with an order of its own; u. the Brazilian tax fields.
bool header_answers_pass(header_entry& e, int& start) {
    poreq_row& header = e.header;
    poreq_x& ext = e.ext;
    poreq_context& context = e.context;
    const header_fields& at = e.at;
    context.description_only = (e.description_only[0] == 'Y' || e.description_only[0] == 'y') ? 1 : 0;
    // Only a requisition that was already on file can count as amended. The note goes on the
    // number form, which the program hides again before the status change.
    if (!context.new_requisition) {
        context.amended = poreq_header_changed(header, ext);
        if (context.amended) putfield("number_entry", "amended", fmsg("amended"));
    }
    if (e.delivery) {
        // A code typed on the header itself is filled here, in case the clerk never opened the
        // delivery page.
        if (e.delivery_lines && text(ext.del_addr_code, 10) != e.delivery_before) {
            ext.del_addr_source[0] = ' ';
            poreq_delivery_fill(header, ext);
        }
        if (!poreq_delivery_address(ext.del_addr_code, ext.del_addr_source)) {
            fpopmsg("unknown_del_address", text(ext.del_addr_code, 10));
            start = at.delivery;
            return false;
        }
    }
    if (using_da0361() && !text(ext.location, 10).empty() && !poreq_location_exists(ext.location)) {
        fpopmsg("invalid_loc_code", text(ext.location, 10));
        start = at.location ? at.location : 1;
        return false;
    }
    if (e.consolidation) {
        // The cast matters because toupper is undefined for the negative values a plain char can
        // hold.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(e.consolidate[0])));
        if (c != 'Y' && c != 'N') {
            fpopmsg("invalid_cons_code");
            start = at.consolidate;
            return false;
        }
        if (c == 'Y' && !text(header.purchase_order, 10).empty()) {
            fpopmsg("cons_and_po_error");
            start = at.consolidate;
            return false;
        }
        // An answer of Y leaves a stored 'c' alone and turns anything else into 'y'. The answer N
        // writes 'n' over either mark.
        if (c == 'N') ext.consolidated[0] = 'n';
        else if (ext.consolidated[0] != 'c') ext.consolidated[0] = 'y';
    }
    // The tax page takes the header's place. A refusal brings the header back with the cursor on
    // field 1; after acceptance it stays hidden, as this is the last check and the caller hides
    // the form next.
    if (using_legal_paper_doc()) hideform(e.form);
    if (using_legal_paper_doc() && !poreq_legal_tax_entry(e.supplier_level ? 1 : 2, context, ext)) {
        useform(e.form);
        start = 1;
        return false;
    }
    return true;
}

// Every check of an accepted screen in its order, the first refusal ending
// them.
bool header_checks_pass(header_entry& e, int& start) {
    // The order matters: the company is settled before its supplier is looked up, the order may
    // supply a blank supplier, and the details are copied only after the supplier passed. Steps
    // write to the header as they go, so a refusal keeps the earlier changes, and the next accept
    // runs them all again.
    return header_period_passes(e, start) && header_date_passes(e, start) &&
           header_company_and_order_pass(e, start) && header_supplier_passes(e, start) &&
           header_company_change_passes(e, start) && header_flags_pass(e, start) && header_answers_pass(e, start);
}

}  // namespace

int poreq_header_entry(const char* form, poreq_row& header, poreq_context& context, poreq_x& ext,
                       const char* user, const char* type, int* stopped) {
    openform(form);
    useform(form);
    // The defaults must follow before any field is bound: they set the levels that decide which
    // fields appear, and the analysis pointers that usefield needs.
    header_entry e{.form = form, .header = header, .context = context, .ext = ext, .user = user, .type = type,
                   .stopped = stopped};
    header_defaults(e);
    int n = 0;
    header_bind_supplier_side(e, n);
    header_bind_commitment_and_dates(e, n);
    header_bind_planning_and_delivery(e, n);
    e.at.count = n;

    // F5 works on a stored requisition at level 0. A new one is got rid of by leaving the screen,
    // after which the program drops it.
    e.may_delete = !context.new_requisition && e.level == '0';
    e.budgets = using_da0246_po_budget() != 0;
    std::string second = e.may_delete ? fmsg("list_header_5") : std::string();
    if (e.budgets) second += (second.empty() ? "" : "  ") + fmsg("f11_budget_check");
    if (using_da0238() && using_da0769()) second += (second.empty() ? "" : "  ") + fmsg("f7_delivery_address");
    fkeys(fmsg("list_header_entry"), second);
    int start = 1;
    for (;;) {
        poreq_user_show(form, "requester", std::string(header.requisitioner, POREQ_USER_LEN).c_str());
        if (e.budgets && e.delivery_lines) allowkey({1, 2, 4, 5, 7, 8, 9, 11, 0});
        else if (e.budgets) allowkey({1, 2, 4, 5, 8, 9, 11, 0});
        else if (e.delivery_lines) allowkey({1, 2, 4, 5, 7, 8, 9, 0});
        else allowkey({1, 2, 4, 5, 8, 9, 0});
        WRecordSourceLocation("GET", "requisition_header_entry");
        newget(start, 0);
        const int key = fnkey;
        const int field = fieldnum;
        allowkey({0});
        // Entry resumes on the field the clerk left, unless a handler or a failed check below
        // moves start to another one.
        start = field > 0 ? field : 1;
        if (key == 1) return 1;
        if (key == 2) {
            header_browse(e, field);
            continue;
        }
        if (key == 7 && e.delivery_lines) {
            header_delivery_page(e, start);
            continue;
        }
        if (key == 4) {
            header_history_page(e);
            continue;
        }
        if (key == 5) {
            if (!e.may_delete) {
                bell();
                continue;
            }
            // The confirmation names the requisition to be deleted.
            if (confdel(-1, 0, text(header.requisition_number, POREQ_NUMBER_LEN))) return 5;
            continue;
        }
        if (key == 11 && e.budgets) {
            // The check as a clerk who may not commit over budget.
            if (po_budget_check("", header, ext)) fpopmsg("budget_check_ok");
            useform(form);
            continue;
        }
        if (key == 8) {
            header_supplier_page(e, start);
            continue;
        }
        if (key != 9 && key != 0) return key;
        // Enter accepts the screen from the last field only, while F9 accepts it from any. With 20
        // fields, Enter reported on field 12 goes back to entry at field 12.
        if (key == 0 && field < e.at.count) continue;
        if (header_checks_pass(e, start)) return 9;
    }
}

int poreq_location_use(poreq_context& context, const poreq_row& header, poreq_x& ext, char* use, const char* user) {
    char row[POUSER_ROW] = {};
    pouser_x user_ext{};
    // Fills ext.location as well as use, so a caller that only wants the letter still has its
    // location replaced. A user without a record gives a blank use.
    const int found = pouser_read_ext(user, row, &user_ext);
    *use = found ? user_ext.location_use[0] : ' ';
    if (context.new_requisition) {
        // A new requisition starts from the user's own location; without a user record the one
        // already in ext stays.
        if (found) std::snprintf(ext.location, sizeof ext.location, "%s", user_ext.location);
    } else {
        // The location as stored, whatever the screen holds.
        char dir[512] = "";
        co_path("", "POFILESDD", dir, sizeof dir);
        const dbi_handle t(dbi_open((std::string(dir) + "poreq.m").c_str(), 0, 0, 0));
        poreq_row stored{};
        poreq_x stored_ext{};
        // The row is read without a lock through a handle of its own, which closes at the end of
        // the block. If the table or the row cannot be read, the location in ext is kept.
        if (t.ok() && read_header(t.get(), header.requisition_number, 0, stored, stored_ext) >= 0)
            std::snprintf(ext.location, sizeof ext.location, "%s", stored_ext.location);
    }
    return *use;
}

bool poreq_delivery_choose(poreq_row& header, poreq_x& ext) {
    // The choices are numbered from 2 for the first line: 2 is the general addresses, 3 and 4 are
    // customers, 5 and 6 are suppliers. Any other value means that the clerk chose none of them,
    // and the address stays as it was.
    const int choice = pcselbrw({"general_addr", "cust_alpha_browse", "cust_browse", "supp_alpha_browse", "supp_browse"});
    char code[16] = {};
    std::snprintf(code, sizeof code, "%s", text(ext.del_addr_code, 10).c_str());
    bool chosen = false;
    char source = ' ';
    switch (choice) {
        case 2:
            gen_addr_browse(code);
            // This browse is judged by the key that ended it, so fnkey must be read before another
            // screen call; the other two report a choice by returning 1.
            chosen = fnkey == 9;
            source = 'G';
            break;
        case 3:
        case 4:
            chosen = cust_browse(-1, code, fmsg("customers").c_str(), choice == 3 ? 2 : 1, 0, "", 1, 0, 0, nullptr) == 1;
            source = 'C';
            break;
        case 5:
        case 6:
            chosen = supp_browse_in(-1, code, "", choice == 5 ? 2 : 1, 0, header.pl_company, 1, 0, nullptr, 0) == 1;
            source = 'S';
            break;
        default: return false;
    }
    if (!chosen) return false;
    // Code and source are set before the fill, which works from the extension row. A browse that
    // was left changes neither.
    std::snprintf(ext.del_addr_code, sizeof ext.del_addr_code, "%-10.10s", code);
    ext.del_addr_source[0] = source;
    poreq_delivery_fill(header, ext);
    return true;
}

// Shows the tax fields, and lets them be entered unless mode is 2. It returns true for F9 and
// false for F1. In entry F9 must also pass the checks, but values typed before an F1 stay in ext,
// since the fields are bound straight to it.
bool poreq_legal_tax_entry(int mode, poreq_context& context, poreq_x& ext) {
    openform("lp_header_details");
    useform("lp_header_details");
    usefield(1, "delivery_state", 0, ext.delivery_state, "S2");
    usefield(2, "ipi_on_icms", 0, ext.ipi_on_icms, "S1");
    usefield(3, "icms_tax_code", 0, ext.icms_tax_code, "S3");
    usefield(4, "ipi_tax_code", 0, ext.ipi_tax_code, "S3");
    usefield(5, "orig_transit_code", 0, ext.orig_transit_code, "S1");
    usefield(6, "comments", 0, ext.comments, "S30");
    bool accepted = false;
    if (mode == 2) {
        fkeys(fmsg("press_return"));
        for (;;) {
            allowkey({1, 9, 0});
            const int got = getkey();
            if (got == 9) {
                accepted = true;
                break;
            }
            if (got == 1) break;
        }
        allowkey({0});
        closform("lp_header_details");
        return accepted;
    }
    fkeys(fmsg("list_lp_header"));
    int start = 1;
    (void)context;
    for (;;) {
        allowkey({1, 2, 9, 10, 0});
        newget(start, 0);
        const int key = fnkey;
        allowkey({0});
        if (key == 1) break;
        if (key == 2) {
            const int f = fieldnum;
            if (f == 1) lp_state_browse(-1, ext.delivery_state);
            else if (f == 3) lp_tax_op_browse(-1, ext.icms_tax_code, 0);
            else if (f == 4) lp_tax_op_browse(-1, ext.ipi_tax_code, 0);
            else if (f == 5) lp_transit_browse(-1, ext.orig_transit_code);
            else fpopmsg("no_browse");
            start = f > 0 ? f : 1;
            continue;
        }
        // Enter is ignored, so the checks run on F9 alone.
        if (key != 9) continue;
        if (!lp_state_check(-1, ext.delivery_state, 1)) {
            start = 1;
            continue;
        }
        if (!lp_tax_op_check(-1, ext.icms_tax_code, 1)) {
            start = 3;
            continue;
        }
        if (!lp_tax_op_check(-1, ext.ipi_tax_code, 1)) {
            start = 4;
            continue;
        }
        // The transit code is judged together with the delivery state, which is why the state has
        // to pass first.
        if (!lp_transit_check(ext.orig_transit_code[0], ext.delivery_state, 0, 1)) {
            start = 5;
            continue;
        }
        if (!poreq_yes_no(ext.ipi_on_icms)) {
            fpopmsg("yes_or_no");
            start = 2;
            continue;
        }
        ext.ipi_on_icms[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(ext.ipi_on_icms[0])));
        const char o = ext.orig_transit_code[0];
        // Codes 5, 6 and 7 are stored as 1, 2 and 3 and the others unchanged. An original code of
        // 6 gives a transit code of "2", while orig_transit_code keeps the 6.
        ext.transit_code[0] = o == '5' ? '1' : o == '6' ? '2' : o == '7' ? '3' : o;
        ext.transit_code[1] = '\0';
        accepted = true;
        break;
    }
    closform("lp_header_details");
    return accepted;
}

namespace {

// Deletes the requisition the clerk confirmed with F5: its lines with their
// coding and commitments, then the header, in one transaction.
void delete_requisition(int handle, poreq_row& header) {
    const std::string number = text(header.requisition_number, POREQ_NUMBER_LEN);
    dbi_transaction tx;
    // The lines go first, while the header that identifies them is still there. A failure returns
    // before the header is touched and before anything is committed.
    if (poreq_lines_delete_all(header) < 0) return;
    char key[POREQ_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%s", header.requisition_number);
    FileErasex(POREQ_FILE, 1, handle, key, 1);
    if (errcode < 0) {
        // The status is saved before the abort, which may set errcode itself, so that the message
        // names the failure that stopped the deletion.
        const int status = errcode;
        tx.abort();
        fpopmsg("write_failed", number, status);
        return;
    }
    if (tx.commit() < 0) fpopmsg("write_failed", number, DBI_ERROR);
}

// A new requisition the clerk left from its header holds nothing he asked
// to keep: the header the number screen made goes again with its
// extension rows. Its number stays used, as a number the counter gave is
// never given back.
void new_requisition_drop(int handle, const poreq_row& header) {
    const std::string number = text(header.requisition_number, POREQ_NUMBER_LEN);
    char key[POREQ_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%s", header.requisition_number);
    // No lines need deleting here, because line entry starts only after the header has been
    // accepted with F9.
    dbi_transaction tx;
    FileErasex(POREQ_FILE, 1, handle, key, 1);
    if (errcode < 0) {
        const int status = errcode;
        tx.abort();
        fpopmsg("write_failed", number, status);
        return;
    }
    if (tx.commit() < 0) fpopmsg("write_failed", number, DBI_ERROR);
}

}  // namespace

int poreq_header_entry_program(program_params params) {
    const std::string given = params[0];
    const char level = given.empty() ? '0' : given[0];
    // The level is a single character of this list, and no argument means level 0. The length is
    // tested separately so that "12" is not accepted on the strength of its first character.
    if (given.size() > 1 || std::strchr("012345EPR", level) == nullptr) {
        std::fprintf(stderr, "%s\n", fmsg("bad_level", params[0]).c_str());
        finish(1);
    }
    // The company must be open before co_path is asked for the directory of its tables.
    if (getco("PO", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    setapp("pq", "requisition_entry", 10);
    blkscn();
    header(fmsg("entry_title", poreq_status_char(level)), "1.0");
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    const dbi_handle table(dbi_open((std::string(dir) + "poreq.m").c_str(), 1, 0, 1));
    if (!table.ok()) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    for (;;) {
        // A new context for each requisition matters because the foreign total is remembered in
        // it, beside the flags for new and amended. Reusing it would show one requisition's total
        // on the next.
        poreq_context context;
        context.level = level;
        context.read_only = level == 'E' ? 1 : 0;
        poreq_row head{};
        poreq_x ext{};
        char user[POREQ_USER_LEN + 1] = "";
        blkscn();
        header(fmsg("entry_title", poreq_status_char(level)), "1.0");
        // F1 on the number screen is the way out of the program.
        if (poreq_number_screen("number_entry", head, table.get(), context, ext, user) == 1) break;
        int key;
        if (context.read_only) {
            openform("header");
            poreq_header_show("header", head, ext, context);
            key = poreq_header_enquiry("header", head, context, ext);
            if (key == POREQ_ENQUIRY_DELETE) {
                // The number screen has already locked a completed requisition where deletion is
                // allowed, so the row cannot change between the clerk's confirmation and the
                // deletion.
                delete_requisition(table.get(), head);
            } else if (key == 9) {
                hideform("header");
                hideform("number_entry");
                poreq_line_options options;
                options.enquiry = 1;
                options.status = head.current_status;
                poreq_lines_entry(head, options, table.get(), ext);
            }
            dbi_unlock(table.get(), 0);
            closeall_forms();
            continue;
        }
        int stopped = 0;
        // Currency and rate are noted before entry, because header entry can change both in the
        // same row.
        const std::string currency_before = text(head.currency_code, 3);
        const double rate_before = head.currency_rate;
        key = poreq_header_entry("header_entry", head, context, ext, user, "", &stopped);
        // Any key other than F9 or F5 abandons the header. A requisition that was already on file
        // stays there.
        if (key != 9 && key != 5 && context.new_requisition) {
            new_requisition_drop(table.get(), head);
        } else if (key == 5) {
            delete_requisition(table.get(), head);
        } else if (key == 9) {
            poreq_header_relock(table.get(), head, ext);
            hideform("header_entry");
            hideform("number_entry");
            poreq_line_options options;
            options.new_requisition = context.new_requisition;
            options.free_text = context.description_only;
            options.status = head.current_status;
            options.level = context.level;
            options.amended = context.amended;
            // A new currency or rate costs the lines again from their local
            // costs.
            options.recost = text(head.currency_code, 3) != currency_before || head.currency_rate != rate_before;
            poreq_lines_entry(head, options, table.get(), ext);
            // Line entry reports its changes back through options, and a change on either the
            // header or the lines makes the requisition amended for the status change.
            context.amended = context.amended || options.amended;
            // The lines mark an amended requisition on the number screen,
            // which brings it back: it stays off under the status change.
            hideform("number_entry");
            poreq_status_change("header", head, table.get(), context, ext, stopped);
        }
        // Releases the locks of this round before the next number is asked for, so a requisition
        // is not held while the clerk is idle.
        dbi_unlock(table.get(), 0);
        closeall_forms();
    }
    finish(0);
}

namespace {
constexpr int POBDREF_FILE = 641;
constexpr int POBHREF_FILE = 642;
constexpr int BATCH_NUMBER_LEN = 6;
}  // namespace

// Tells the clerk which consolidation batch holds the requisition and waits for F9. The batch
// number comes from the reference table, and the batch's own details from a second one.
void poreq_consol_batch_notice(const char* requisition) {
    char key[64];
    std::snprintf(key, sizeof key, "%-10.10s", requisition);
    pobdref_row reference{};
    {
        const dbi_handle t(dbi_open((std::string(FilePrefix(POBDREF_FILE)) + "pobdref.m").c_str(), 0, 0, 0));
        // A requisition without a reference is in no batch, so nothing is shown. An unreadable
        // table ends the notice just as quietly, and the clerk's work goes on.
        if (t.get() < 0 || dbi_read(t.get(), DBI_EQUAL, key, 3, 0, &reference, sizeof reference) < 0) return;
    }
    char batch[BATCH_NUMBER_LEN + 1];
    // The precision limits the copy to six characters, so it does not run on into the next field
    // of the row when the number fills its field completely.
    std::snprintf(batch, sizeof batch, "%-*.*s", BATCH_NUMBER_LEN, BATCH_NUMBER_LEN, reference.batch_number);
    pobhref_row head{};
    {
        const dbi_handle t(dbi_open((std::string(FilePrefix(POBHREF_FILE)) + "pobhref.m").c_str(), 0, 0, 0));
        // The key buffer is used again, now for the batch number. If the batch header is not
        // found, head stays zeroed and the second message shows blanks for its user, date and
        // status.
        std::snprintf(key, sizeof key, "%s", batch);
        // A reference without its batch header still names the batch.
        if (t.get() >= 0) dbi_read(t.get(), DBI_EQUAL, key, 1, 0, &head, sizeof head);
    }
    openform("req_in_cons_batch");
    putfield("req_in_cons_batch", "req_in_batch_msg",
             fmsg("req_in_cons_batch", text(requisition, 10), text(batch, BATCH_NUMBER_LEN)));
    putfield("req_in_cons_batch", "consol_batch_msg",
             fmsg("consol_batch_msg", text(head.raised_by, 9), text(head.raised_date, 9), text(head.batch_status, 9)));
    fkeys(fmsg("press_label", fmsg("label_9")));
    allowkey({9, 0});
    while (getkey() != 9) {
    }
    allowkey({0});
    closform("req_in_cons_batch");
}
