// The terms entry screen: the header with its choosers, the pages of
// terms and their checks, and the replacement of the document's rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/orders/order_payments/contract_payments.h"
#include "extensions/sales.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"

// The texts of one row of a page as the clerk edits them.
struct payterms_page_row {
    // A row's texts are sized for its widest layout. For terms type 'D' the clerk types month and
    // day, otherwise terms, and the unused ones stay blank.
    char term_no[4] = {};
    char terms[4] = {};
    char month[3] = {};
    char day[3] = {};
    char apport[8] = {};
    char amount[21] = {};
    char balance_ind[2] = {};
    char payment_type[5] = {};
    char status[2] = {};
    // Points into the list behind list_head and does not own the node. It becomes invalid once
    // free_list has run.
    payterm_node* node = nullptr;
};

// One screen page of terms. cm and terms_type together decide which fields a row has, so both must
// be set before fields_of, bind_page or the row tests are used.
struct payterms_page {
    bool cm = false;
    char terms_type = ' ';
    // 5 or 10, so never more than the row array holds.
    int rows = 0;
    // The number of terms the whole list must hold before F9 is accepted, not the number on this
    // page.
    int number_of_terms = 0;
    payterms_page_row row[10];
};

namespace {

constexpr int KEY_F2 = 2;
constexpr int KEY_F3 = 3;
constexpr int KEY_F4 = 4;
constexpr int KEY_F6 = 6;

// Head of the term list being edited. The page check, the F3 jump and the store reach the list
// through this one pointer, so only one document's terms can be in entry at a time.
payterm_node* list_head = nullptr;

bool blank(std::string_view s) { return rtrim(s).empty(); }
// A null pointer counts as blank.
bool blank(const char* s) { return rtrim(s ? s : "").empty(); }
// Blank or non-numeric text gives 0, so callers that must tell "nothing entered" from "0" test
// blank() as well.
double number(const char* s) { return std::atof(s); }

[[noreturn]] void out_of_memory(const char* where) { aborterr(std::string(where) + ": no more memory available"); }

payterm_node* new_node(int sequence, const char* where) {
    auto* n = new (std::nothrow) payterm_node;
    if (!n) out_of_memory(where);
    n->sequence = sequence;
    // The modulo keeps the number to the three digits that term_no can hold: sequence 7 gives
    // "007", and 1000 would wrap to "000".
    std::snprintf(n->record.term_no, sizeof n->record.term_no, "%03u", static_cast<unsigned>(sequence) % 1000u);
    return n;
}

// Leaves list_head null, so it can run on an empty list, as it does at the start of the first
// entry.
void free_list() {
    while (list_head) {
        payterm_node* next = list_head->next;
        delete list_head;
        list_head = next;
    }
}

// Counts the terms in the whole list, not just those on the page shown. A node with blank terms is
// a spare screen row and is left out, by the same test payterms_list_store uses when it writes.
int payterms_list_count() {
    int n = 0;
    for (payterm_node* p = list_head; p; p = p->next)
        if (!blank(p->record.terms)) ++n;
    return n;
}

// The sum of every node's apportionment, rounded to 2 decimals; with the
// letters module -1 when more than one node takes the balance, -2 when one
// does or more than one has an amount.
double payterms_list_total(bool cm) {
    // The negative answers are signals, not sums. With the letters module, a balance term or
    // several fixed amounts mean the percentages alone need not reach 100, so the caller must test
    // the sign before comparing with 100.
    double total = 0;
    int balances = 0, amounts = 0;
    for (payterm_node* p = list_head; p; p = p->next) {
        total += p->record.apportion;
        if (p->record.balance_ind[0] == 'B' || p->record.balance_ind[0] == 'b') ++balances;
        if (p->record.amount > 0) ++amounts;
    }
    if (cm && balances > 1) return -1;
    if (cm && (balances == 1 || amounts > 1)) return -2;
    return pellround(total, 2);
}

// Fields of a page row: their position within the row's entry fields.
struct row_fields {
    // The defaults describe the two-field layout without the letters module. A position of -1
    // means that the layout lacks that field.
    int per_row = 2;
    int terms = 0, month = -1, day = -1, apport = 1, amount = -1, balance = -1, type = -1, status = -1;
};

// Gives the field positions for the page's layout. bind_page numbers the screen fields in this
// same order, so a field added or moved in one must be changed in the other, or the cursor lands
// on the wrong field after a fault.
row_fields fields_of(const payterms_page& page) {
    row_fields f;
    if (!page.cm) return f;
    if (page.terms_type == 'D') {
        // Seven fields in a row: month and day take the place of terms.
        f = {7, -1, 0, 1, 2, 3, 4, 5, 6};
    } else {
        f = {6, 0, -1, -1, 1, 2, 3, 4, 5};
    }
    return f;
}

// Turns a row and a position into the screen's field number, which counts from 1. With terms type
// 'D', the day (position 1) of the third row (row 2) is 2 * 7 + 1 + 1 = 16. A field the layout
// lacks (-1) gives the first field of the row.
int field_no(const payterms_page& page, int row, int within) {
    const row_fields f = fields_of(page);
    return row * f.per_row + (within < 0 ? 0 : within) + 1;
}

bool row_terms_blank(const payterms_page& page, const payterms_page_row& r) {
    if (page.cm && page.terms_type == 'D') return blank(r.month) && blank(r.day);
    return blank(r.terms);
}

// Payment type and status do not count: a row holding nothing but these is still blank and is not
// stored as a term.
bool row_blank(const payterms_page& page, const payterms_page_row& r) {
    if (!row_terms_blank(page, r) || !blank(r.apport)) return false;
    if (!page.cm) return true;
    return blank(r.amount) && blank(r.balance_ind);
}

// Shows the pop-up and places the cursor. It returns false so that a check can leave in one
// statement with "return fail(...)", which becomes 0 in payterms_page_valid.
bool fail(const char* key, int* cursor, int field) {
    fpopmsg(key);
    *cursor = field;
    return false;
}

// Fills the page texts from the nodes from node on.
void page_from_nodes(payterms_page& page, payterm_node* node) {
    for (int i = 0; i < page.rows; ++i) {
        payterms_page_row& r = page.row[i];
        // Cleared first, so a row beyond the end of the list shows nothing left over from an
        // earlier page.
        r = payterms_page_row{};
        if (!node) continue;
        r.node = node;
        const paydet_record& d = node->record;
        std::snprintf(r.term_no, sizeof r.term_no, "%3.3u", static_cast<unsigned>(node->sequence) % 1000u);
        if (page.cm && page.terms_type == 'D') {
            if (!blank(d.terms)) {
                // A month of two digits at most: a damaged value shows as 99/31.
                const int t = std::clamp(std::atoi(d.terms), 0, 99 * 32 + 31);
                // Undoes the packing month * 32 + day: stored terms "47" give month 47 / 32 = 1
                // and day 47 % 32 = 15.
                std::snprintf(r.month, sizeof r.month, "%-2d", t / 32);
                std::snprintf(r.day, sizeof r.day, "%-2d", t % 32);
            }
        } else {
            field_set(r.terms, rtrim(field_text(d.terms)));
        }
        // A zero percentage is shown as a blank field, which keeps unused rows blank for
        // row_blank. The amount below follows the same rule.
        if (d.apportion > 0) std::snprintf(r.apport, sizeof r.apport, "%6.2f", d.apportion);
        if (page.cm) {
            if (d.amount > 0) std::snprintf(r.amount, sizeof r.amount, "%15.2f", d.amount);
            r.balance_ind[0] = d.balance_ind[0] == 'B' || d.balance_ind[0] == 'b' ? 'B' : 0;
            field_set(r.payment_type, field_text(d.payment_type));
            field_set(r.status, field_text(d.status));
        }
        node = node->next;
    }
}

// Binds the row texts as the entry fields, numbered from 1 across the rows. The fields refer
// directly to the texts in page, so page must stay in place while the form is being read.
void bind_page(payterms_page& page) {
    int n = 1;
    for (int i = 0; i < page.rows; ++i) {
        payterms_page_row& r = page.row[i];
        const int e = i + 1;
        putarray("", "term_no", e, r.node ? r.term_no : "");
        // Only the terms fields of the category's terms type are shown.
        if (page.cm && page.terms_type == 'D') putarray("", "terms", e, "");
        else if (page.cm) {
            putarray("", "month", e, "");
            putarray("", "day", e, "");
        }
        if (page.cm && page.terms_type == 'D') {
            usefield(n++, "month", e, field_ref(r.month), "N2");
            usefield(n++, "day", e, field_ref(r.day), "N2");
        } else {
            usefield(n++, "terms", e, field_ref(r.terms), "N3");
        }
        if (page.cm) {
            usefield(n++, "apport", e, field_ref(r.apport), "N6.2");
            usefield(n++, "amount", e, field_ref(r.amount), "N20.2");
            usefield(n++, "balance_ind", e, field_ref(r.balance_ind), "S1");
            usefield(n++, "payment_type", e, field_ref(r.payment_type), "S4");
            usefield(n++, "status_ind", e, field_ref(r.status), "S1");
        } else {
            usefield(n++, "apport", e, field_ref(r.apport), "N20.2");
        }
    }
}

// Compares terms as trimmed text and amounts as numbers, so "50" retyped as "50.00" is no change.
// A new payment type or status alone does not count as a change either.
bool row_changed(const payterms_page& page, const payterms_page_row& a, const payterms_page_row& b) {
    auto differs = [](const char* x, const char* y) { return rtrim(x) != rtrim(y); };
    if (differs(a.terms, b.terms) || differs(a.month, b.month) || differs(a.day, b.day)) return true;
    if (number(a.apport) != number(b.apport)) return true;
    return page.cm && (number(a.amount) != number(b.amount) || differs(a.balance_ind, b.balance_ind));
}

// Replaces the document's rows by the list: erased, then every node with
// terms written in list order, in one transaction.
bool payterms_list_store(int file, const char* document_key, const payterms_header* header) {
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    if (!paydet_delete_all(file, document_key)) return false;
    for (payterm_node* p = list_head; p; p = p->next) {
        // Skips the spare nodes made to fill a page. Their terms are blank, and they must not
        // become rows of the document.
        if (blank(p->record.terms)) continue;
        if (!paydet_write_by_file(file, document_key, header, &p->record)) return false;
    }
    // Reached only after the old rows are erased and the new ones written. An earlier failure
    // returns without the commit.
    return tx.commit() >= 0;
}

}  // namespace

void paydet_save_list(int file, const char* document_key, paydet_saved_list* s) {
    *s = paydet_saved_list{};
    paydet_record record{};
    // Looks for term "001" directly, then falls back to the first row of the document, whatever
    // its number. A document without rows leaves the list empty, and restoring that list simply
    // erases the rows.
    if (!paydet_read(file, 'D', document_key, "001", &s->header, &record)) {
        if (!paydet_first_read(file, document_key, &s->header, &record)) return;
    }
    do {
        s->rows.push_back(record);
    } while (paydet_read(file, 'N', document_key, "", &s->header, &record));
}

int paydet_restore_list(int file, const char* document_key, const paydet_saved_list* s, int write_back) {
    dbi_transaction tx;
    if (tx.status() < 0) return 0;
    if (!paydet_delete_all(file, document_key)) return 0;
    // Without write_back the rows are just erased. That is how a new document, which had no rows
    // before the entry, returns to its former state.
    if (write_back)
        for (const paydet_record& r : s->rows)
            if (!paydet_write_by_file(file, document_key, &s->header, &r)) return 0;
    return tx.commit() >= 0 ? 1 : 0;
}

void payterms_header_show(const payterms_header* header, const char* category_description) {
    const payterms_header& h = *header;
    putfield("", "method", rtrim(field_text(h.method)));
    putfield("", "class", rtrim(field_text(h.terms_class)));
    putfield("", "sales_type", rtrim(field_text(h.sales_type)));
    putfield("", "description", rtrim(field_text(h.description)));
    if (category_description) putfield("", "categ_desc", category_description);
}

namespace {

// The category of the header's method (letters module); its description
// shown when found.
bool read_category(const payterms_header& h, cmpaycat_row* row) {
    *row = cmpaycat_row{};
    // The table is closed again only if it was opened here, so a handle the caller already holds
    // stays usable. The other lookups in these functions keep to the same pattern.
    const bool was_open = cm_paycat_file(CM_HANDLE, 0) >= 0;
    if (!was_open) cm_paycat_file(CM_OPEN, 0);
    const bool found = cm_paycat_read(h.method, 0, row) != 0;
    if (!was_open) cm_paycat_file(CM_CLOSE, 0);
    return found;
}

bool paydet_file_is_open(int file) {
    switch (file) {
    case PAYDET_ORDER_FILE: return oplttrm_file(CM_HANDLE, 0) >= 0;
    case PAYDET_RENTAL_FILE: return rbconp_file(CM_HANDLE, 0) >= 0;
    case PAYDET_SERVICE_FILE: return sbcservp_file(CM_HANDLE, 0) >= 0;
    // An unknown file counts as not open.
    default: return false;
    }
}

// The number of instalments of the payment method, which without the letters module is the count
// F9 demands. It is 0 when the method is not found.
int method_instalments(const payterms_header& h) {
    slpaym_row row{};
    const bool was_open = cm_paycat_file(CM_HANDLE, 0) >= 0;
    if (!was_open) cm_paycat_file(CM_OPEN, 0);
    const bool found = cm_paycat_lookup(h.method, 0, &row) != 0;
    if (!was_open) cm_paycat_file(CM_CLOSE, 0);
    return found ? row.instalments : 0;
}

// Method, class and sales type together identify the terms. Description and charge are left out,
// so changing only those does not cause the rows of an existing document to be made again.
bool same_code(const payterms_header& a, const payterms_header& b) {
    return rtrim(field_text(a.method)) == rtrim(field_text(b.method)) &&
           rtrim(field_text(a.terms_class)) == rtrim(field_text(b.terms_class)) &&
           rtrim(field_text(a.sales_type)) == rtrim(field_text(b.sales_type));
}

}  // namespace

int payterms_confirm_default() {
    openform("confirm_default");
    fkeys(fnkey_prompt({"f9_default", "f1_abandon"}));
    allowkey({KEY_F1, KEY_F9, 0});
    do {
        getkey();
    } while (gotkey != KEY_F1 && gotkey != KEY_F9);
    closform("confirm_default");
    return gotkey == KEY_F9 ? 1 : 0;
}

// ---------------------------------------------------------------- page check

int payterms_page_valid(payterms_page* page_in, int key, int* cursor) {
    // Rows are checked from the top and copied to their nodes as they pass. A fault in row 3
    // therefore leaves rows 1 and 2 already copied; the page stays on screen and is checked again
    // on the next key. F1 discards the list without storing it.
    payterms_page& page = *page_in;
    const row_fields f = fields_of(page);
    const bool type_d = page.cm && page.terms_type == 'D';
    bool seen_blank = false;
    for (int i = 0; i < page.rows; ++i) {
        payterms_page_row& r = page.row[i];
        if (row_blank(page, r)) {
            seen_blank = true;
            // A row the clerk has emptied must also empty its node. Otherwise the old term would
            // still be counted, added to the total and written.
            if (r.node) {
                paydet_record& d = r.node->record;
                d.terms[0] = 0;
                d.apportion = 0;
                d.amount = 0;
                d.balance_ind[0] = 0;
                if (page.cm) {
                    field_set(d.payment_type, field_text(r.payment_type));
                    field_set(d.status, field_text(r.status));
                }
            }
            continue;
        }
        // The three ways to state a term's share exclude each other: a percentage, a fixed amount
        // or the balance. A negative percentage does not count as given here and is caught by the
        // range check further down.
        const bool has_apport = number(r.apport) > 0;
        const bool has_amount = page.cm && number(r.amount) > 0;
        const bool has_balance = page.cm && !blank(r.balance_ind);
        if (page.cm) {
            // When the category has a due rule, the terms must be entered. With terms type ' '
            // they may be left blank, and a blank next to a percentage becomes "0" below.
            if (!type_d && page.terms_type != ' ' && page.terms_type != 0 && blank(r.terms))
                return fail("missing_entries", cursor, field_no(page, i, f.terms));
            if (type_d && (blank(r.month) || blank(r.day)))
                return fail("missing_entries", cursor, field_no(page, i, blank(r.month) ? f.month : f.day));
            if (blank(r.apport) && blank(r.amount) && blank(r.balance_ind))
                return fail("missing_entries", cursor, field_no(page, i, f.apport));
        }
        if (int(has_apport) + int(has_amount) + int(has_balance) > 1)
            return fail("one_type_only", cursor, field_no(page, i, f.apport));
        // For terms type 'A' the terms must be entered, but zero is the only value accepted.
        if (page.cm && page.terms_type == 'A' && !blank(r.terms) && std::atoi(r.terms) != 0)
            return fail("invalid_A", cursor, field_no(page, i, f.terms));
        if (!page.cm && (blank(r.terms) || blank(r.apport)))
            return fail("uneven_entries", cursor, field_no(page, i, blank(r.terms) ? f.terms : f.apport));
        // An earlier row was blank and this one is not. Terms must follow each other without gaps
        // on the page.
        if (seen_blank) return fail("blanks_in_input", cursor, field_no(page, i, 0));
        // A term due after 0 days must say so, because a node with blank terms is not counted and
        // not stored. This must come before the row is tested for having terms, so that its
        // payment type and status are checked too.
        if (!type_d && blank(r.terms) && !blank(r.apport)) field_set(r.terms, "0");
        if (type_d) {
            const int month = std::atoi(r.month), day = std::atoi(r.day);
            // The limit of 30 keeps the packed value within the three digits of the terms field:
            // 30 * 32 + 31 = 991 fits, while month 31 with day 8 would be 1000.
            if (month < 0 || month > 30) return fail("bad_month", cursor, field_no(page, i, f.month));
            if (day < 0 || day > 31) return fail("bad_day", cursor, field_no(page, i, f.day));
        } else if (std::atoi(r.terms) < 0) {
            return fail("invalid_term", cursor, field_no(page, i, f.terms));
        }
        const double apport = number(r.apport);
        if (apport < 0 || apport > 100) return fail("invalid_apport", cursor, field_no(page, i, f.apport));
        const bool with_terms = !row_terms_blank(page, r);
        // A term with the letters module needs a payment type that exists and that passes the
        // ledger check for "R".
        if (page.cm && with_terms) {
            if (blank(r.payment_type)) return fail("pay_type_empty", cursor, field_no(page, i, f.type));
            cmpaytyp_row type{};
            const bool was_open = cm_paytype_file(CM_HANDLE, 0) >= 0;
            if (!was_open) cm_paytype_file(CM_OPEN, 0);
            const bool found = cm_paytype_read(r.payment_type, 0, &type) != 0;
            if (!was_open) cm_paytype_file(CM_CLOSE, 0);
            if (!found) return fail("pay_type_invalid", cursor, field_no(page, i, f.type));
            if (!cm_paytype_ledger_ok(r.payment_type, "R")) {
                fpopmsg("invalid_term_ledger", "R");
                *cursor = field_no(page, i, f.type);
                return 0;
            }
            const char b = r.balance_ind[0];
            if (b && b != ' ' && b != 'B' && b != 'b') return fail("invalid_bal_ind", cursor, field_no(page, i, f.balance));
        }
        // The balance term takes what the others leave, so no term may follow it.
        if (has_balance) {
            const bool last_row = i == page.rows - 1;
            const bool next_has_terms = last_row ? (r.node && r.node->next != nullptr)
                                                 : !row_terms_blank(page, page.row[i + 1]);
            if (next_has_terms) return fail("bal_not_last_term", cursor, field_no(page, i, f.balance));
        }
        if (page.cm && with_terms) {
            // Accepted in either case here and stored in upper case below.
            const char s = r.status[0];
            if (s != 'A' && s != 'a' && s != 'U' && s != 'u')
                return fail("invalid_status", cursor, field_no(page, i, f.status));
        }
        // From here on the row has passed and its values go into the node. A row without a node
        // has nowhere to keep them.
        if (!r.node) continue;
        paydet_record& d = r.node->record;
        d.apportion = apport;
        if (type_d) {
            // Packs month and day into one number: month 1, day 15 gives 1 * 32 + 15 = 47, stored
            // as "47 ". page_from_nodes takes it apart again.
            if (!blank(r.month) || !blank(r.day))
                std::snprintf(d.terms, sizeof d.terms, "%-3d", std::atoi(r.month) * 32 + std::atoi(r.day));
            else d.terms[0] = 0;
        } else {
            field_set(d.terms, rtrim(field_text(r.terms)));
        }
        if (page.cm) {
            d.amount = number(r.amount);
            d.balance_ind[0] = r.balance_ind[0] == 'b' ? 'B' : r.balance_ind[0];
            d.balance_ind[1] = 0;
            field_set(d.payment_type, field_text(r.payment_type));
            d.status[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r.status[0])));
            d.status[1] = 0;
        }
    }
    // Moving on from a page with blank rows would leave a gap in the middle of the list, so F6
    // requires a full page.
    if (key == KEY_F6 && seen_blank) return fail("page_not_full", cursor, 1);
    if (key == KEY_F9) {
        // These checks cover the whole list, earlier pages included. They must come after the
        // loop, once this page's rows are in their nodes.
        const int count = payterms_list_count();
        if (count != page.number_of_terms) {
            fpopmsg("wrong_number_terms", std::to_string(page.number_of_terms));
            *cursor = 1;
            return 0;
        }
        const double total = payterms_list_total(page.cm);
        if (page.cm && total == -1) return fail("use_one_bal_ind", cursor, 1);
        // The percentages must make exactly 100.00 after rounding: three terms of 33.33 add up to
        // 99.99 and are refused, while 33.33, 33.33 and 33.34 pass. With the letters module a
        // total of zero or the signal -2 skips this, since the document is then split by amounts
        // or a balance.
        if (!(page.cm && total <= 0) && pellround(total, 2) != 100.0) {
            char text[32];
            std::snprintf(text, sizeof text, "%20.2f", total);
            fpopmsg("total_apport", std::string(trim(text)));
            *cursor = 1;
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- one page

payterm_node* InputPaymentTerms(payterm_node* node, int* row_counter, char terms_type, int consol_warning,
                                int number_of_terms) {
    payterms_page page;
    page.cm = using_da0417() != 0;
    // A category without a due rule may arrive as a zero character. It is turned into a blank so
    // the later tests meet one form.
    page.terms_type = terms_type ? terms_type : ' ';
    page.rows = page.cm ? 5 : 10;
    page.number_of_terms = number_of_terms;
    // Every row of the page has its node.
    payterm_node* p = node;
    // Extends the list as needed so that the clerk can type into rows that do not exist yet.
    // Afterwards p is the page's last node, from which F6 continues.
    for (int i = 1; i < page.rows; ++i) {
        if (!p->next) p->next = new_node(p->sequence + 1, "InputPaymentTerms");
        p = p->next;
    }
    page_from_nodes(page, node);
    // A copy of the texts before the clerk changes them, kept for the consolidation warning at the
    // end.
    const payterms_page shown = page;
    int cursor = 1;
    for (;;) {
        bind_page(page);
        fkeys(fnkey_prompt(page.cm ? std::initializer_list<std::string_view>{"1", "2", "3", "6", "9"}
                                   : std::initializer_list<std::string_view>{"1", "3", "6", "9"}));
        if (page.cm) allowkey({KEY_F1, KEY_F2, KEY_F3, KEY_F6, KEY_F9, 0});
        else allowkey({KEY_F1, KEY_F3, KEY_F6, KEY_F9, 0});
        newget(cursor, 0);
        const int key = fnkey;
        if (key == KEY_F1) break;
        // The chooser works on the payment type field alone. The field number is split back into
        // row and position, the reverse of field_no: with six fields in a row, field 11 gives 10 /
        // 6 = row 1 and 10 % 6 = 4, the payment type. On other fields F2 does nothing.
        if (key == KEY_F2) {
            const row_fields f = fields_of(page);
            const int at = fieldnum - 1;
            const int row = at / f.per_row;
            cursor = fieldnum;
            if (page.cm && row < page.rows && at % f.per_row == f.type) {
                char description[21] = {};
                const bool was_open = cm_paytype_file(CM_HANDLE, 0) >= 0;
                if (!was_open) cm_paytype_file(CM_OPEN, 0);
                cm_paytype_browse(cm_paytype_file(CM_HANDLE, 0), page.row[row].payment_type, description);
                if (!was_open) cm_paytype_file(CM_CLOSE, 0);
            }
            continue;
        }
        // Other keys are ignored, and the cursor stays on its field.
        if (key != KEY_F3 && key != KEY_F6 && key != KEY_F9) {
            cursor = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        // A refused page is shown again with the clerk's texts and the cursor on the field at
        // fault.
        if (!payterms_page_valid(&page, key, &cursor)) continue;
        break;
    }
    const int key = fnkey;
    if (consol_warning && key != KEY_F1) {
        for (int i = 0; i < page.rows; ++i) {
            // Rows blank both before and now mark the end of the terms, so the comparison stops
            // there.
            if (row_terms_blank(shown, shown.row[i]) && row_terms_blank(page, page.row[i])) break;
            if (row_changed(page, page.row[i], shown.row[i])) {
                fpopmsg("consol_warning");
                break;
            }
        }
    }
    // Set again after the pop-up, because GetPaymentTerms reads fnkey to decide whether to show
    // another page, store or leave.
    fnkey = key;
    if (key == KEY_F6) {
        *row_counter += page.rows;
        // The page was full and a further one is wanted, so its first node is made here when the
        // list ends. The next call adds the rest.
        if (!p->next) p->next = new_node(p->sequence + 1, "InputPaymentTerms");
        return p->next;
    }
    if (key == KEY_F3) {
        *row_counter = 0;
        return list_head;
    }
    return node;
}

// ---------------------------------------------------------------- the term pages

int GetPaymentTerms(int file, const char* document_key, payterms_header* header, char terms_type, int consol_warning,
                    int number_of_terms) {
    // Drops whatever an earlier entry left, then starts with one node, so a document without rows
    // still has a first row to type into.
    free_list();
    list_head = new_node(1, "GetPaymentTerms");
    paydet_record record{};
    // Reading a row may fill the header passed to it. The copy keeps the header the clerk has just
    // entered from being overwritten by the stored one.
    payterms_header scratch = *header;
    if (paydet_read(file, 'D', document_key, "001", &scratch, &record)) {
        list_head->record = record;
        payterm_node* tail = list_head;
        while (paydet_read(file, 'N', document_key, "", &scratch, &record)) {
            // Nodes are numbered by their place in the list, starting from 1 at the head.
            tail->next = new_node(tail->sequence + 1, "GetPaymentTerms");
            tail = tail->next;
            tail->record = record;
        }
    }
    payterm_node* node = list_head;
    int rows = 0;
    int key = 0;
    // Pages follow each other until F1 or F9. F3 and F6 just bring back the node from which the
    // next page starts.
    for (;;) {
        node = InputPaymentTerms(node, &rows, terms_type, consol_warning, number_of_terms);
        key = fnkey;
        if (key == KEY_F1 || key == KEY_F9) break;
    }
    int result = 0;
    if (key == KEY_F9) {
        // Nothing reaches the table before this point, so leaving with F1 keeps the rows as they
        // were when the pages opened.
        if (payterms_list_store(file, document_key, header)) {
            result = -1;
        } else {
            fpopmsg("terms_not_saved", std::to_string(errcode));
        }
    }
    free_list();
    // A failed store is reported to the caller as F1, so terms_edited treats it like an abandoned
    // entry and puts the old rows back.
    fnkey = result ? KEY_F9 : KEY_F1;
    return result;
}

// ---------------------------------------------------------------- showing a page

int paydet_page_show(int file, const char* document_key, const payterms_header* header, int page_no) {
    payterms_page page;
    page.cm = using_da0417() != 0;
    page.rows = page.cm ? 5 : 10;
    payterms_header_show(header, nullptr);
    // The rows are read into a copy, so showing a page does not change the caller's header.
    payterms_header scratch = *header;
    paydet_record record{};
    std::vector<paydet_record> rows;
    if (paydet_read(file, 'D', document_key, "001", &scratch, &record)) {
        do {
            rows.push_back(record);
        } while (paydet_read(file, 'N', document_key, "", &scratch, &record));
    }
    // Page 1, and anything below it, starts at row 0; page 3 with 5 rows to a page starts at row
    // 10.
    const size_t from = static_cast<size_t>(page_no > 1 ? page_no - 1 : 0) * static_cast<size_t>(page.rows);
    for (int i = 0; i < page.rows; ++i) {
        const size_t at = from + static_cast<size_t>(i);
        const int e = i + 1;
        const paydet_record* d = at < rows.size() ? &rows[at] : nullptr;
        char text[24] = {};
        putarray("", "term_no", e, d ? rtrim(field_text(d->term_no)) : "");
        if (d && d->apportion > 0) std::snprintf(text, sizeof text, "%6.2f", d->apportion);
        else text[0] = 0;
        putarray("", "apport", e, text);
        putarray("", "terms", e, d ? rtrim(field_text(d->terms)) : "");
        if (page.cm) {
            if (d && d->amount > 0) std::snprintf(text, sizeof text, "%15.2f", d->amount);
            else text[0] = 0;
            putarray("", "amount", e, text);
            putarray("", "balance_ind", e, d ? rtrim(field_text(d->balance_ind)) : "");
            putarray("", "payment_type", e, d ? rtrim(field_text(d->payment_type)) : "");
            putarray("", "status_ind", e, d ? rtrim(field_text(d->status)) : "");
        }
    }
    return from + static_cast<size_t>(page.rows) <= rows.size() ? 1 : 0;
}

// ---------------------------------------------------------------- the entry

namespace {

// One entry of a document's payment terms: what it was given and the
// header as it stood before the clerk.
struct terms_entry {
    // payterms_entry fills this structure by position, so the order of these fields must match its
    // initializer.
    int file;
    const char* document_key;
    // The caller's header, changed in place during the entry. passed and after_defaults below are
    // what it is put back to.
    payterms_header* header;
    const slcust_row* customer;
    const slcust_x* customer_x;
    const char* document_date;
    int consol_warning;
    // True with the letters module.
    bool cm;
    // True when payment charges are in use, which adds the charge field to the header.
    bool charges;
    // True when the document has no stored terms yet. Its rows are then made even if the code is
    // unchanged, and removed again if the term pages are abandoned.
    bool is_new = false;
    payterms_header passed{};          // as the caller passed it (or read it)
    payterms_header after_defaults{};  // with a new document's defaults
};

// The terms shown a page at a time, F6 to the next and F3 to the first.
void terms_view(const terms_entry& t) {
    int page = 1;
    for (;;) {
        const int more = paydet_page_show(t.file, t.document_key, t.header, page);
        if (more) {
            fkeys(fnkey_prompt({"1", "3", "6"}));
            allowkey({KEY_F1, KEY_F3, KEY_F6, 0});
        } else if (page == 1) {
            fkeys(fnkey_prompt({"1"}));
            allowkey({KEY_F1, 0});
        } else {
            fkeys(fnkey_prompt({"1", "3"}));
            allowkey({KEY_F1, KEY_F3, 0});
        }
        getkey();
        if (gotkey == KEY_F1) break;
        if (gotkey == KEY_F3) page = 1;
        if (gotkey == KEY_F6 && more) ++page;
    }
}

// The header's fields as the clerk types them.
struct header_fields {
    // Works on a copy, so typing does not touch the document's header. terms_edited copies the
    // fields back once they have passed the check.
    explicit header_fields(const payterms_header& h) {
        field_set(method, rtrim(field_text(h.method)));
        field_set(terms_class, rtrim(field_text(h.terms_class)));
        field_set(sales_type, rtrim(field_text(h.sales_type)));
        field_set(description, rtrim(field_text(h.description)));
        field_set(charge, rtrim(field_text(h.charge)));
    }
    char method[5], terms_class[9], sales_type[3], description[21], charge[2];
    // Set by F6 and cleared when the check refuses the header. It makes terms_edited build the
    // rows again even if the code is the same as before.
    bool defaults_taken = false;
    cmpaycat_row category{};
};

// F2: a payment method chosen, its category's description shown.
void terms_method_browse(const terms_entry& t, header_fields& f) {
    const bool was = cm_paycat_file(CM_HANDLE, 0) >= 0;
    if (!was) cm_paycat_file(CM_OPEN, 0);
    const bool chosen = cm_paymeth_choose(cm_paycat_file(CM_HANDLE, 0), f.method) != 0;
    if (!was) cm_paycat_file(CM_CLOSE, 0);
    // Only the letters module has categories, so without it there is no category description to
    // show.
    if (chosen && t.cm) {
        payterms_header h{};
        field_set(h.method, f.method);
        if (read_category(h, &f.category)) putfield("", "categ_desc", rtrim(field_text(f.category.description)));
    }
}

// F4: payment terms chosen, with their description (and category).
void terms_code_browse(const terms_entry& t, header_fields& f) {
    const bool was = cm_payterm_file(CM_HANDLE, 0) >= 0;
    if (!was) cm_payterm_file(CM_OPEN, 0);
    if (cm_payterm_choose(cm_payterm_file(CM_HANDLE, 0), f.method, f.terms_class, f.sales_type)) {
        payterms_header h{};
        field_set(h.method, f.method);
        field_set(h.terms_class, f.terms_class);
        field_set(h.sales_type, f.sales_type);
        char code[20];
        // Builds the key of the terms table with every part padded to full width: 4 + 8 + 2 = 14
        // characters with the letters module, 2 + 8 + 2 = 12 without. Method "AB", class "NET30"
        // and no sales type give "ABNET30" followed by five blanks in the shorter form.
        std::snprintf(code, sizeof code, t.cm ? "%-4.4s%-8.8s%-2.2s" : "%-2.2s%-8.8s%-2.2s", f.method, f.terms_class,
                      f.sales_type);
        // Emptied first, so terms whose line is not found do not keep the previous description.
        f.description[0] = 0;
        if (t.cm) {
            cmpayt_row row{};
            if (payterms_read(code, 0, &row)) field_set(f.description, rtrim(field_text(row.description)));
            read_category(h, &f.category);
        } else {
            slpayt_row row{};
            if (payterms_read_sl(code, 0, &row)) field_set(f.description, rtrim(field_text(row.description)));
        }
        field_set(h.description, f.description);
        // The temporary string lives until the call returns, so its pointer is valid for the whole
        // call. Without the letters module the null pointer leaves the category field alone.
        payterms_header_show(&h, t.cm ? std::string(rtrim(field_text(f.category.description))).c_str() : nullptr);
    }
    if (!was) cm_payterm_file(CM_CLOSE, 0);
}

// F6: the customer's default terms into the fields (asked first where the
// customer has no payment method). False when the clerk declined.
bool terms_defaults(const terms_entry& t, header_fields& f) {
    // The customer's method is the payment category of the extension with the letters module and
    // pay_method otherwise. Without a customer there is none, and the clerk is asked first.
    const bool has_method =
        t.customer && (t.cm ? t.customer_x && !blank(field_text(t.customer_x->payment_category))
                            : !blank(field_text(t.customer->pay_method)));
    if (!has_method && !payterms_confirm_default()) return false;
    payterms_header h = *t.header;
    payterms_header_defaults(&h, t.customer, t.customer_x, 1);
    field_set(f.method, rtrim(field_text(h.method)));
    field_set(f.terms_class, rtrim(field_text(h.terms_class)));
    field_set(f.sales_type, rtrim(field_text(h.sales_type)));
    field_set(f.charge, rtrim(field_text(h.charge)));
    // Minimum amount and due days have no field on this screen, so they go straight into the
    // header. If the clerk later leaves with F1, terms_edit puts the passed header back.
    t.header->minimum_amount = h.minimum_amount;
    std::memcpy(t.header->due_days, h.due_days, sizeof h.due_days);
    f.defaults_taken = true;
    return true;
}

// The header entered until the clerk leaves (F1) or it is valid (F9, or
// F6's defaults); the key that ended it.
int terms_header_entry(const terms_entry& t, header_fields& f) {
    int cursor = 1;
    for (;;) {
        // The numbers given here are the ones the check returns as its cursor position, so the
        // fields must keep this order.
        usefield(1, "method", 0, field_ref(f.method), t.cm ? "S4" : "S2");
        usefield(2, "class", 0, field_ref(f.terms_class), "S8");
        usefield(3, "sales_type", 0, field_ref(f.sales_type), "S2");
        usefield(4, "description", 0, field_ref(f.description), "S20");
        if (t.charges) usefield(5, "charge", 0, field_ref(f.charge), "U1");
        fkeys(fnkey_prompt({"1", "f2_methods", "f4_terms", "f6_default_terms", "9"}));
        allowkey({KEY_F1, KEY_F2, KEY_F4, KEY_F6, KEY_F9, 0});
        newget(cursor, 0);
        int key = fnkey;
        cursor = fieldnum > 0 ? fieldnum : 1;
        if (key == KEY_F1) return key;
        if (key == KEY_F2) {
            terms_method_browse(t, f);
            continue;
        }
        if (key == KEY_F4) {
            terms_code_browse(t, f);
            continue;
        }
        if (key == KEY_F6) {
            if (!terms_defaults(t, f)) continue;
            // The defaults go through the same check as a header typed by hand and, if valid, end
            // the header entry without a further key.
            key = KEY_F9;
        }
        if (key == KEY_F9) {
            // The check runs on a copy that combines the typed fields with the header's minimum
            // amount and due days. The real header stays unchanged until the check has passed.
            payterms_header h = *t.header;
            field_set(h.method, f.method);
            field_set(h.terms_class, f.terms_class);
            field_set(h.sales_type, f.sales_type);
            field_set(h.charge, f.charge);
            int at = 1;
            if (payterms_header_valid(&h, &at, nullptr, &f.category)) return key;
            cursor = at;
            // After a refusal the clerk corrects the fields by hand, so from here they count as
            // typed and no longer as the customer's defaults.
            f.defaults_taken = false;
        }
    }
}

// A header without terms lines: no method clears the terms, a category
// that uses no terms keeps only its default line. False when the header
// has lines to enter.
bool terms_without_lines(const terms_entry& t, header_fields& f, int& result) {
    // A blank method means the document has no terms: the header is blanked and the rows are
    // erased, without going through the term pages.
    if (blank(field_text(t.header->method))) {
        payterms_header_clear(t.header);
        if (paydet_delete_all(t.file, t.document_key)) result = -1;
        else fpopmsg("terms_not_saved", std::to_string(errcode));
        return true;
    }
    if (t.cm) read_category(*t.header, &f.category);
    if (!(t.cm && f.category.uses_terms[0] == 'N' && f.category.instalments == 0)) return false;
    bool ok = paydet_delete_all(t.file, t.document_key) != 0;
    // An order keeps its header in its own record and needs no row. The contract tables hold the
    // header in their rows, so one default row must remain to carry it.
    if (ok && !paydet_header_in_document(t.file)) ok = paydet_write_default(t.file, t.document_key, t.header) != 0;
    if (ok) result = -1;
    else fpopmsg("terms_not_saved", std::to_string(errcode));
    return true;
}

// The entered header stored, its lines made again from the terms where
// the code changed, the defaults were taken or the document is new, and
// the term pages entered. True when the entry ends (result set).
bool terms_edited(const terms_entry& t, header_fields& f, int& result) {
    payterms_header* header = t.header;
    field_set(header->method, f.method);
    field_set(header->terms_class, f.terms_class);
    field_set(header->sales_type, f.sales_type);
    field_set(header->description, f.description);
    // No charge is stored as a blank, not as an empty text.
    field_set(header->charge, f.charge[0] ? f.charge : " ");
    // Must come before the rows are built, since a header without lines has no term pages to
    // enter.
    if (terms_without_lines(t, f, result)) return true;
    // Compared with the header after a new document's defaults, so defaults left as they were are
    // not taken for a change by the clerk.
    const bool code_changed = !same_code(*header, t.after_defaults);
    bool rebuilt = false;
    paydet_saved_list saved;
    if (code_changed || f.defaults_taken || t.is_new) {
        // The old rows must be copied before paydet_from_terms replaces them, or F1 on the term
        // pages could not bring them back. A new document has none to keep.
        if (!t.is_new) paydet_save_list(t.file, t.document_key, &saved);
        // The description from the terms replaces the typed one only if the code changed or the
        // defaults were taken. A new document left on its first code keeps what the clerk typed.
        if (!paydet_from_terms(t.file, t.document_key, header, t.customer ? t.customer->currency : "",
                               t.document_date, code_changed || f.defaults_taken)) {
            fpopmsg("terms_not_saved", std::to_string(errcode));
            return false;
        }
        rebuilt = true;
        paydet_page_show(t.file, t.document_key, header, 1);
    }
    char terms_type = ' ';
    int count;
    if (t.cm) {
        read_category(*header, &f.category);
        // Read again for the final method, since the due rule decides between days and month/day
        // fields and the instalments give the count F9 demands.
        terms_type = f.category.due_rule[0] ? f.category.due_rule[0] : ' ';
        count = f.category.instalments;
    } else {
        count = method_instalments(*header);
    }
    if (GetPaymentTerms(t.file, t.document_key, header, terms_type, t.consol_warning, count)) {
        result = -1;
        return true;
    }
    // The term pages were left without storing. Rows made above are taken back: the saved ones
    // return, or a new document is left with none. If nothing was rebuilt, the table was not
    // touched.
    if (rebuilt && !paydet_restore_list(t.file, t.document_key, &saved, !t.is_new))
        fpopmsg("terms_not_saved", std::to_string(errcode));
    *header = t.after_defaults;
    // The screen still shows the description of the abandoned terms, so it is replaced by the
    // restored one.
    putfield("", "description", rtrim(field_text(header->description)));
    return false;
}

// The header and then the term pages, entered again until stored or left.
int terms_edit(const terms_entry& t) {
    int result = 0;
    for (;;) {
        paydet_page_show(t.file, t.document_key, t.header, 1);
        // Without payment charges, or with the letters module, the charge is forced to blank.
        // Otherwise a blank charge takes the customer's indicator before the fields are filled, so
        // the clerk sees it.
        if (t.cm || !t.charges) field_set(t.header->charge, " ");
        else if (blank(t.header->charge) && t.customer) field_set(t.header->charge, field_text(t.customer->charge_ind));
        header_fields f(*t.header);
        if (terms_header_entry(t, f) == KEY_F1) {
            *t.header = t.passed;
            return result;
        }
        // False brings the clerk back to the header, for example after F1 on the term pages. F1 on
        // the header itself is what leaves the entry.
        if (terms_edited(t, f, result)) return result;
    }
}

}  // namespace

int payterms_entry(int file, const char* document_key, int header_on_file, payterms_header* header,
                   const slcust_row* customer, const slcust_x* customer_x, const char* document_date, int view_only,
                   int consol_warning) {
    const app_context_scope app(file == PAYDET_ORDER_FILE ? "op" : "cm",
                                file == PAYDET_ORDER_FILE ? "order_terms" : "payment_terms", 0);
    terms_entry t{file, document_key, header, customer, customer_x, document_date, consol_warning,
                  using_da0417() != 0, cm_charge_on() != 0};
    const bool was_open = paydet_file_is_open(file);
    if (!was_open) paydet_file_open(file);
    // An order's header comes with the call, so the caller must say whether it is on file. For
    // contracts the first row tells: no row means new, and otherwise the header stored with it
    // replaces the one passed.
    if (paydet_header_in_document(file)) {
        t.is_new = !header_on_file;
    } else {
        payterms_header h{};
        paydet_record r{};
        t.is_new = !paydet_first_read(file, document_key, &h, &r);
        if (!t.is_new) *header = h;
    }
    // Taken after a contract's header has been read but before the defaults go in, so leaving with
    // F1 gives back the stored header without them.
    t.passed = *header;
    if (t.is_new) {
        // When only viewing, a document without terms shows an empty header, not the customer's
        // defaults, which nobody has stored.
        if (view_only) *header = payterms_header{};
        else payterms_header_defaults(header, customer, customer_x, 1);
    }
    // What abandoned term pages return to, and what terms_edited compares the typed code with.
    t.after_defaults = *header;
    const char* form = t.cm ? "pay_dets_417" : "payment_details";
    openform(form);
    if (t.charges) putfield("", "charge_field", fmsg("charge_msg"));
    int result = 0;
    if (view_only) {
        terms_view(t);
        *header = t.passed;
    } else {
        result = terms_edit(t);
    }
    allowkey({0});
    closform(form);
    // Left open if the caller had it open, so the caller's own work on the table can go on.
    if (!was_open) paydet_file_close(file);
    return result;
}
