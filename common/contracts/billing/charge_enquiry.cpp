/*
 * Lists the actual or proposed charges that match a selection and shows one of them in full on a
 * form. RBChargeEnquiry trims the caller's codes into a selection, settles which of the two files
 * to list, and derives the key range, title and columns from it. The range only narrows the
 * reading; RBChargeEnquiryRow makes the exact choice row by row. Browse callbacks get just the
 * row, so the selection and the row buffer are kept in file-level variables that must be set
 * before browse() runs. RBChargeDetails needs nothing but a row and can also be called by itself.
 */
#include "common/contracts/billing/charge_enquiry.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

// Length of a row of the actual and proposed charge files, which share one layout here.
// RB_CHARGE_ROW, used further down, is the length of a row of the separate RB_CHARGE file.
constexpr int kRow = RB_CHARGE_ROW_LEN;

// Fields are fixed-width and blank-padded, so trailing blanks go but leading ones stay. Code that
// compares a run relies on that; code that shows one strips the left side as well.
std::string text_at(const char* row, int offset, int width) { return std::string(rtrim(field_text(row + offset, width))); }
std::string left_trimmed(const std::string& text) {
    const size_t at = text.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : text.substr(at);
}
// Days are stored as 32-bit binary numbers. The copy is needed because fields such as the one at
// offset 315 are not aligned for a direct read through a pointer.
long day_at(const char* row, int offset) {
    std::int32_t day = 0;
    std::memcpy(&day, row + offset, sizeof day);
    return day;
}
// Copied byte by byte for the same reason as in day_at: offsets such as 229 are odd.
double number_at(const char* row, int offset) {
    double value = 0;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}
// Shared ending of the column routines. A text too long for the column's buffer is cut to size - 1
// characters and still terminated.
int put(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
    return 0;
}
// A day of zero or less means no date and shows as blank.
std::string date_text(long day) { return day > 0 ? datconv(day) : std::string(); }
// A quantity of exactly 1 shows without decimals.
std::string quantity_text(double value, int decimals) {
    char out[32];
    std::snprintf(out, sizeof out, "%.*f", value == 1 ? 0 : decimals, value);
    return out;
}

rb_charge_selection selection;  // the selection the browse routines read

// The code at offset 53 wins over the one at 63 and is marked, so "PUMP1" there shows as "PUMP1
// (E)". The mark takes 4 characters, hence the 14-wide column for a 10-character code.
// RBChargeEnquiryRow applies the same precedence when it matches a component.
int component_column(char* out, size_t size, const char* row) {
    const std::string equip = text_at(row, 53, 10);
    return put(out, size, equip.empty() ? text_at(row, 63, 10) : equip + " (E)");
}
int run_column(char* out, size_t size, const char* row) { return put(out, size, left_trimmed(text_at(row, 218, 10))); }
int due_column(char* out, size_t size, const char* row) { return put(out, size, date_text(day_at(row, 208))); }
// The list takes its decimals from the RBTIMEDEC system key, while the details form uses those of
// the charge's unit.
int quantity_column(char* out, size_t size, const char* row) {
    return put(out, size, quantity_text(number_at(row, 280), syskey_int("RBTIMEDEC", "00")));
}
int price_column(char* out, size_t size, const char* row) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", rb_value_decimals(), number_at(row, 264));
    return put(out, size, text);
}
// The decimals depend on the usage type of the row at offset 132, so two lines of one list can
// show different numbers of decimals.
int price_per_column(char* out, size_t size, const char* row) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", rb_utype_decimals(text_at(row, 132, 10).c_str()), number_at(row, 272));
    return put(out, size, text);
}
// The column is declared on the invoice number at offset 156, and this routine replaces that text
// with the invoice's date. A row without an invoice skips the lookup and shows a blank.
int invoice_date_column(char* out, size_t size, const char* row) {
    const std::string invoice = text_at(row, 156, 10);
    const int day = invoice.empty() ? 0 : rb_invhist_date(invoice.c_str());
    return put(out, size, date_text(day));
}
int row_filter(const char* row) { return RBChargeEnquiryRow(selection, row) ? 1 : 0; }

// The browse's record buffer: the row under the cursor when a key routine
// runs.
char* charge_enquiry_row = nullptr;

// The pointer is set only while RBChargeEnquiry is in browse(), hence the test before use.
int details_key() {
    if (charge_enquiry_row) RBChargeDetails(charge_enquiry_row);
    return -1;
}

// Whether the selected charge is known to be raised for the contract, its
// users or live sections only: its link and the charge under the link's
// owner say it is not equipment related.
bool charge_not_of_equipment(const rb_charge_selection& s) {
    // Contract, group and charge are all needed to build the two keys. A missing code or a failed
    // read answers false, which keeps the system and component columns in the list.
    if (s.contract.empty() || s.group.empty() || s.charge.empty()) return false;
    char link[RB_CONTRACT_COVERAGE_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", RBKey15_10(s.contract.c_str(), s.group.c_str()));
    if (!FileRead(RB_CONTRACT_COVERAGE, 1, 'D', 1, key, 0, link, 0)) return false;
    char charge[RB_CHARGE_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%s",
                  RBKey15_10_10(text_at(link, 26, 15).c_str(), s.group.c_str(), s.charge.c_str()));
    if (!FileRead(RB_CHARGE, 1, 'D', 1, key, 0, charge, 0)) return false;
    return text_at(charge, 166, 1) == "N";
}

}  // namespace

// Builds the tightest key range the selection allows. The key runs contract, customer, group,
// charge, system, so the first empty code ends the fixed part and high characters fill the next
// field. Contract K1 with customer C1 and no group ends at K1 padded to 15, C1 padded to 8 and ten
// high characters. Codes given after a gap, such as a group without a customer, cannot narrow the
// end and are left to RBChargeEnquiryRow.
void RBChargeEnquiryRange(const rb_charge_selection& s, std::string& start, std::string& end) {
    const std::string high15(15, HighChar()), high10(10, HighChar()), high8(8, HighChar());
    start = s.contract.empty() ? std::string()
                               : RBKey15_8_10x5Num(s.contract.c_str(), s.customer.c_str(), s.group.c_str(),
                                                   s.charge.c_str(), "", "", "", 0);
    char buffer[128];
    // Without a contract the range covers the whole file, even when a customer is given, because
    // the contract is the first part of the key.
    if (s.contract.empty()) {
        end = high15;
    } else if (s.customer.empty()) {
        std::snprintf(buffer, sizeof buffer, "%-15.15s%s", s.contract.c_str(), high8.c_str());
        end = buffer;
    } else if (s.group.empty()) {
        std::snprintf(buffer, sizeof buffer, "%-15.15s%-8.8s%s", s.contract.c_str(), s.customer.c_str(),
                      high10.c_str());
        end = buffer;
    } else if (s.charge.empty()) {
        std::snprintf(buffer, sizeof buffer, "%-15.15s%-8.8s%-10.10s%s", s.contract.c_str(), s.customer.c_str(),
                      s.group.c_str(), high10.c_str());
        end = buffer;
    } else if (!s.system.empty()) {
        // Padding and cutting every code to its width keeps the later fields in their columns; an
        // unpadded short code would shift the rest of the key. The longest end is 63 characters,
        // well within the buffer.
        std::snprintf(buffer, sizeof buffer, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%s", s.contract.c_str(),
                      s.customer.c_str(), s.group.c_str(), s.charge.c_str(), s.system.c_str(), high10.c_str());
        end = buffer;
    } else {
        std::snprintf(buffer, sizeof buffer, "%-15.15s%-8.8s%-10.10s%-10.10s%s", s.contract.c_str(),
                      s.customer.c_str(), s.group.c_str(), s.charge.c_str(), high10.c_str());
        end = buffer;
    }
}

// An empty code matches anything, so an empty selection accepts every row. Row fields are compared
// after their trailing blanks are removed, so the codes in the selection must be trimmed on the
// right too, as RBChargeEnquiry does.
bool RBChargeEnquiryRow(const rb_charge_selection& s, const char* row) {
    const auto given_differs = [row](const std::string& value, int offset, int width) {
        return !value.empty() && text_at(row, offset, width) != value;
    };
    if (given_differs(s.contract, 0, 15) || given_differs(s.customer, 15, 8) || given_differs(s.group, 23, 10) ||
        given_differs(s.charge, 33, 10) || given_differs(s.price_cat, 331, 10) || given_differs(s.system, 43, 10))
        return false;
    if (!s.component.empty()) {
        const std::string equip = text_at(row, 53, 10);
        if ((equip.empty() ? text_at(row, 63, 10) : equip) != s.component) return false;
    }
    // Section level means charges without a system, so a row that names one is dropped.
    if (s.section_level && !text_at(row, 43, 10).empty()) return false;
    if (!s.run.empty()) {
        const bool by_run = text_at(row, 218, 10) == s.run;
        // With letter R a row also matches by the reversal run at offset 304. A charge raised by
        // run 5 and reversed by run 7 is therefore listed for 7 with R, but not with C.
        const bool reversed_by_run = s.letter == 'R' && text_at(row, 304, 10) == s.run;
        if (!by_run && !reversed_by_run) return false;
    }
    return true;
}

std::string RBChargeEnquiryTitle(const rb_charge_selection& s, char kind) {
    std::string list;
    // Adds one part with its separator and skips empty codes. The last separator is cut off at the
    // end, so contract K1 and customer C1 leave the two labelled codes with a single ", " between
    // them.
    const auto item = [&list](const char* key, const std::string& value) {
        if (value.empty()) return;
        char part[160];
        std::snprintf(part, sizeof part, "%s%s, ", fmsg(key).c_str(), value.c_str());
        list += part;
    };
    item("charge_enq_run", left_trimmed(s.run));
    item("charge_enq_contract", s.contract);
    item("charge_enq_customer", s.customer);
    item("charge_enq_cov_group", s.group);
    item("charge_enq_charge", s.charge);
    item("charge_enq_price_cat", s.price_cat);
    item("charge_enq_system", s.system);
    item("charge_enq_component", s.component);
    if (s.section_level) list += fmsg("charge_enq_section") + ", ";
    if (list.size() >= 2) list.resize(list.size() - 2);
    const bool actual = kind == 'A';
    // With nothing selected a separate message is used, so the title has no empty place for the
    // list.
    if (list.empty()) return fmsg(actual ? "actual_charges" : "proposed_charges");
    return fmsg(actual ? "actual_charges_for" : "proposed_charges_for", list);
}

bool RBChargeEnquiry(int details_on_f9, int section_level, char* row_out, const char* kind_text,
                     const char* selection_letter, const char* run, const char* contract, const char* customer,
                     const char* group, const char* charge, const char* price_cat, const char* system,
                     const char* component) {
    // Null counts as empty, and only the right side is trimmed: a run keeps its leading blanks,
    // which the comparison with the row needs.
    const auto code = [](const char* t) { return std::string(rtrim(t ? t : "")); };
    rb_charge_selection s;
    s.run = code(run);
    s.contract = code(contract);
    s.customer = code(customer);
    s.group = code(group);
    s.charge = code(charge);
    s.price_cat = code(price_cat);
    s.system = code(system);
    s.component = code(component);
    // Everything except R is taken as C. An unknown kind becomes a blank below, which means that
    // the kind is still to be settled.
    s.letter = selection_letter && *selection_letter == 'R' ? 'R' : 'C';
    s.section_level = section_level != 0;
    char kind = kind_text && (*kind_text == 'A' || *kind_text == 'P') ? *kind_text : ' ';
    if (kind == ' ') {
        // Counts the matching proposed charges. When there are none, the actual ones are shown
        // without a question; otherwise the clerk chooses, with answer 2 for actual and 3 for
        // proposed. Leaving the question sets gotkey to 1 and ends before any browse is set up.
        const int proposed = HowManyActualCharges('N', s.contract.c_str(), s.customer.c_str(), s.group.c_str(),
                                                  s.charge.c_str(), s.price_cat.c_str(), s.system.c_str(),
                                                  s.component.c_str(), s.component.c_str(), RB_PROPOSED_CHARGE, 1,
                                                  s.section_level ? 1 : 0);
        if (proposed == 0) {
            kind = 'A';
        } else {
            const int choice = pcselbrw({"show_actual", "show_proposed"});
            if (choice != 2 && choice != 3) {
                gotkey = 1;
                return false;
            }
            kind = choice == 2 ? 'A' : 'P';
        }
    }
    // A named system overrides section level, because the row test for section level would reject
    // every row of that system.
    if (!s.system.empty()) s.section_level = false;
    if (!s.section_level && charge_not_of_equipment(s)) s.section_level = true;
    // Must follow the two adjustments above: row_filter reads this copy, while the range, title
    // and columns are made from the local one.
    selection = s;

    std::string start, end;
    RBChargeEnquiryRange(s, start, end);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", start.c_str());
    int column = 0;
    // A code that is fixed by the selection gets no column, as the title already gives it. Each
    // brfmtfld has to follow the brformat of its column, since it refers to the current column
    // number.
    if (s.contract.empty()) brformat(++column, fmsg("contract_number"), BR_TEXT, 15, 0);
    if (s.customer.empty()) brformat(++column, fmsg("customer"), BR_TEXT, 8, 15);
    if (s.group.empty()) brformat(++column, fmsg("coverage_group"), BR_TEXT, 10, 23);
    if (s.charge.empty()) brformat(++column, fmsg("charge_number"), BR_TEXT, 10, 33);
    if (!s.section_level) {
        if (s.system.empty()) brformat(++column, fmsg("system_number"), BR_TEXT, 10, 43);
        if (s.component.empty()) {
            brformat(++column, fmsg("component_number"), BR_TEXT, 14, 53);
            brfmtfld(column, component_column);
        }
    }
    // Reached when contract, customer, group and charge are all given and either section level is
    // on or system and component are given too. The contract then returns as the leading column.
    if (column == 0) brformat(++column, fmsg("contract_number"), BR_TEXT, 15, 0);
    if (s.run.empty()) {
        brformat(++column, fmsg("run"), BR_TEXT, 10, 218);
        brfmtfld(column, run_column);
    }
    brformat(++column, fmsg("due_for_invoicing"), BR_TEXT, 8, 208);
    brfmtfld(column, due_column);
    brformat(++column, fmsg("actual_quantity"), BR_TEXT, 10, 280);
    brfmtfld(column, quantity_column);
    brformat(++column, fmsg("price"), BR_TEXT, 12, 264);
    brfmtfld(column, price_column);
    brformat(++column, fmsg("price_per"), BR_TEXT, 12, 272);
    brfmtfld(column, price_per_column);
    brformat(++column, fmsg("debit_or_credit_2"), BR_TEXT, 1, 216);
    // Invoice number and date are shown for actual charges only.
    if (kind == 'A') {
        brformat(++column, fmsg("invoice"), BR_TEXT, 10, 156);
        brformat(++column, fmsg("date"), BR_TEXT, 8, 156);
        brfmtfld(column, invoice_date_column);
    }
    brrange(start.c_str(), end.c_str());
    BrSelrec(row_filter);
    BrTitle(RBChargeEnquiryTitle(s, kind));
    char row[kRow + 1] = {};
    // The details key reads the cursor row through this pointer, so it has to be set before the
    // browse. It is cleared straight afterwards because the buffer is local to this call.
    charge_enquiry_row = row;
    if (details_on_f9) brfunc(9, details_key);
    const int file = kind == 'A' ? RB_ACTUAL_CHARGE : RB_PROPOSED_CHARGE;
    const int got = browse(column, FileOpen(file, 1), key, 78, 1, row, kRow);
    charge_enquiry_row = nullptr;
    // The caller's buffer must hold kRow bytes and gets no terminator. It is left untouched when
    // F9 shows details or the browse ends with another key.
    if (got == 9 && !details_on_f9 && row_out) std::memcpy(row_out, row, kRow);
    return got == 9;
}

void RBChargeDetails(const char* row) {
    bool switched = false;
    // The form may be missing from the current application, so a second try is made in the system
    // one. Once saveapp has run, each way out must call restapp, or the caller would go on in the
    // wrong application.
    if (openform("charge_enquiry") < 0) {
        saveapp();
        setapp("rb", "system", 0);
        switched = true;
        if (openform("charge_enquiry") < 0) {
            pop_a("Cannot open form 'charge_enquiry' either in this application or 'system'");
            restapp();
            return;
        }
    }
    // The row does not say which file it came from. Its first 78 bytes, up to the end of the
    // actual number (73 + 5), are its key, and finding that key among the actual charges decides
    // the heading.
    const std::string actual_key(row, 78);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", actual_key.c_str());
    const bool actual = FileFindKey(RB_ACTUAL_CHARGE, 3, 'D', 1, key) != 0;
    putfield("charge_enquiry", "file", fmsg(actual ? "actual_charge" : "proposed_charge"));
    // Currency and charge are looked up under the coverage contract at offset 176, which can
    // differ from the contract at offset 0. Without a currency the local decimals apply.
    const std::string coverage_contract = text_at(row, 176, 15), group = text_at(row, 23, 10);
    const std::string currency(rtrim(rb_covgp_currency(coverage_contract.c_str(), group.c_str(), 0)));
    const int amount_decimals =
        currency.empty() ? syskey_int("LOCALDEC", "00") : curr_decimals(currency.c_str());
    char charge_row[RB_CHARGE_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%s",
                  RBKey15_10_10(coverage_contract.c_str(), group.c_str(), text_at(row, 33, 10).c_str()));
    const bool charge_found = FileRead(RB_CHARGE, 1, 'D', 1, key, 0, charge_row, 0) != 0;
    // The unit of the charge decides the decimals of the quantities; if the charge is not on file
    // they are shown as whole numbers.
    const int quantity_decimals = charge_found ? rb_unit_decimals(text_at(charge_row, 155, 10).c_str()) : 0;
    // Kept between calls so that stepping through charges of one customer looks the name up once.
    // Both start empty, so a row without a customer shows no name and needs no lookup.
    static std::string last_customer, last_name;
    const std::string customer = text_at(row, 15, 8);
    if (customer != last_customer) {
        last_customer = customer;
        last_name = rb_cust_name(customer.c_str(), 0);
    }
    const auto field = [](const char* name, const std::string& value) { putfield("charge_enquiry", name, value); };
    // Amounts are right-aligned in 20 characters so that they line up on the form: 1234.5 with 2
    // decimals is "1234.50" after 13 blanks.
    const auto amount = [&](double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%20.*f", amount_decimals, value);
        return std::string(text);
    };
    const auto percent = [](double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*f", rb_perc_decimals(), value);
        return std::string(text);
    };
    field("contract_number", text_at(row, 0, 15));
    field("customer", customer);
    field("customer_name", last_name);
    field("coverage_group", group);
    field("charge_number", text_at(row, 33, 10));
    field("system_number", text_at(row, 43, 10));
    field("equip_component", text_at(row, 53, 10));
    field("actual_number", text_at(row, 73, 5));
    field("usage_contract", text_at(row, 79, 15));
    field("usage_customer", text_at(row, 94, 8));
    field("usage_coverage_grp", text_at(row, 102, 10));
    field("usage_system", text_at(row, 112, 10));
    field("usage_component", text_at(row, 122, 10));
    field("usage_type", text_at(row, 132, 10));
    field("usage_seq_end", text_at(row, 142, 6));
    field("usage_seq_start", text_at(row, 149, 6));
    field("invoice", text_at(row, 156, 10));
    field("bill_to", text_at(row, 167, 8));
    field("coverage_contract", coverage_contract);
    field("from_date", date_text(day_at(row, 192)));
    field("to_date", date_text(day_at(row, 196)));
    field("full_from_date", date_text(day_at(row, 200)));
    field("full_to_date", date_text(day_at(row, 204)));
    field("due_for_invoicing", date_text(day_at(row, 208)));
    field("date_raised", date_text(day_at(row, 212)));
    field("debit_or_credit", text_at(row, 216, 1));
    field("charge_run_id", text_at(row, 218, 10));
    field("charge_amount", amount(number_at(row, 229)));
    field("amount_posted", amount(number_at(row, 237)));
    field("discount_amount", amount(number_at(row, 245)));
    field("gl_rule_code", text_at(row, 253, 10));
    char price[40];
    std::snprintf(price, sizeof price, "%.*f", rb_value_decimals(), number_at(row, 264));
    field("price", price);
    field("price_per", quantity_text(number_at(row, 272), quantity_decimals));
    field("actual_quantity", quantity_text(number_at(row, 280), quantity_decimals));
    field("allowance_taken", quantity_text(number_at(row, 288), quantity_decimals));
    field("discount_percent", percent(number_at(row, 296)));
    field("charge_reversal_id", text_at(row, 304, 10));
    field("date_reversed", date_text(day_at(row, 315)));
    field("rev_actual_number", text_at(row, 325, 5));
    field("retro_number", text_at(row, 319, 5));
    field("price_category", text_at(row, 331, 10));
    field("defer_gl_post", text_at(row, 342, 1));
    field("last_gl_period", text_at(row, 344, 2));
    field("last_gl_year", text_at(row, 347, 2));
    field("charge_type", text_at(row, 350, 10));
    field("real_quantity", quantity_text(number_at(row, 361), quantity_decimals));
    fkeys(fmsg("f9_continue"));
    // F9 is the key allowed while the form is up; the list is reset and the key line cleared
    // before the form closes, so neither carries over to the caller's screen.
    allowkey({9, 0});
    getkey();
    allowkey({0});
    fkeys("");
    closform("charge_enquiry");
    if (switched) restapp();
}
