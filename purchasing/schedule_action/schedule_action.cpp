/*
 * Turns a purchase schedule, or one delivery date of a blanket schedule, into a requisition and,
 * where its status reaches '5', an order. posched_action drives the work: it takes a number, shows
 * the header form, lets the lines be chosen into memory and hands everything to call_off_store.
 * The schedule row is unlocked while a number is taken and locked again before the form, and most
 * helpers expect that locked row in the caller's slot. The header travels as a pair, poreq_row and
 * poreq_x, which is read and written together. Failures inside a transaction are put in a
 * posched_refusal and told after the rollback, so that no transaction waits on a message.
 */
#include "purchasing/schedule_action/schedule_action.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/purchase_enquiry/user_location_use.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_approval/requisition_approval.h"
#include "common/purchasing/requisition_budget/requisition_budget.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/screens/maintenance/mask_numbers.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "purchasing/order_locations/order_locations.h"
#include "purchasing/requisition_orders/requisition_orders.h"
#include "purchasing/schedule_action/schedule_req_lines.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"

namespace {

constexpr int POSCHX1_FILE = 454;

constexpr int POREQ_SLOT = 1;
constexpr int DATES_SLOT = 2;

// Trims the trailing blanks, so a blank-padded field and an empty one compare alike. The result is
// a copy and stays valid when the row it came from is read again.
std::string text(std::string_view field) { return std::string(rtrim(field)); }
std::string number_of(const poreq_row& h) { return text(field_text(h.requisition_number)); }
std::string schedule_of(const contract_header& s) { return text(field_text(s.schedule)); }

// Reads at most eight characters, so an id that fills its field without a terminator does not run
// on into the next one. Padding blanks are kept; wrap the result in text() to test for a blank id.
std::string id8(const char* field) { return std::string(field, strnlen(field, 8)); }
// Writes eight characters and a terminator, so the field needs nine bytes. "AB" is stored as "AB"
// and six blanks, and a longer id is cut at eight.
void set_id(char* field, const std::string& id) { std::snprintf(field, 9, "%-8.8s", id.c_str()); }

// Comes right before each read, write and rewrite of a requisition header here, because the
// schedule helpers set marks for their own file in between.
int write_header_marks() {
    FXMarkColumns(POREQ_FILE, -1);
    return 1;
}

// The schedule row as it is on file now, read with lock: 1; 0 after
// "record_locked" or "record_gone".
int schedule_relock(int slot, contract_header& schedule, contract_header_terms& terms) {
    // The number is copied first because the read below overwrites the schedule it comes from, and
    // the messages still need it.
    const std::string number = schedule_of(schedule);
    FXMarkColumns(POSCHED_FILE, -1);
    if (contract_header_read(slot, number.c_str(), 1, schedule, terms) < 0) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "record_gone", number);
        return 0;
    }
    return 1;
}

// Writes back the caller's whole copy of the schedule, so whatever that copy holds replaces the
// stored row. A negative result means that the write failed.
int schedule_rewrite(int slot, const contract_header& schedule, const contract_header_terms& terms) {
    FXMarkColumns(POSCHED_FILE, -1);
    return contract_header_rewrite(slot, schedule, terms);
}

// A location typed on the requisition header becomes the schedule's: the
// stored schedule is rewritten with only its location columns, so that
// nothing else of it changes before the call-off is written. A location
// not on file (the clerk left after its refusal) is not kept.
void location_store(int slot, const contract_header& schedule, contract_header_terms& terms, const poreq_x& ext) {
    const std::string location = text(field_text(ext.location));
    // A blank location passes this test on purpose of the rule below: clearing the field on the
    // form clears the schedule's location too.
    if (!location.empty() && !poreq_location_exists(location.c_str())) return;
    // The caller's terms take the location before the stored row is read, so call_off_store copies
    // the right location into the requisition even when no rewrite turns out to be needed.
    field_set(terms.location, location);
    // A second pair receives the stored row. Writing the caller's own copy instead would also
    // store changes to the schedule that belong to the call-off.
    contract_header stored{};
    contract_header_terms stored_terms{};
    FXMarkColumns(POSCHED_FILE, -1);
    if (contract_header_read(slot, schedule_of(schedule).c_str(), 1, stored, stored_terms) < 0) return;
    if (text(field_text(stored_terms.location)) == text(field_text(terms.location))) return;
    std::memcpy(stored_terms.location, terms.location, sizeof stored_terms.location);
    FXMarkColumns(POSCHED_FILE, POSCHX1_FILE);
    if (contract_header_rewrite(slot, stored, stored_terms) < 0) fpopmsg("write_failed", schedule_of(schedule), errcode);
}

}  // namespace

// Gets the number in one of two ways. With POLASTREQ blank the clerk types it, and leaving with
// key 1 returns 0; otherwise the next number is drawn from that system key. Both ways store it
// blank-padded to ten characters, the width of the key used to read the header.
int poreq_number_take(int handle, poreq_row& header) {
    const std::string series = text(syskey_get("POLASTREQ", "00"));
    if (series.empty()) {
        openform("number_entry");
        char number[11] = {};
        for (;;) {
            usefield(1, "requisition_number", 0, field_ref(number), "S10");
            fkeys(fmsg("list_19"));
            allowkey({1, 9, 0});
            const int k = newget(1, 0);
            if (k == 1) {
                closform("number_entry");
                return 0;
            }
            if (text(number).empty()) {
                fpopmsg("requisition_blank");
                continue;
            }
            // A typed number is only checked here, not reserved. The header is written much later
            // by header_store, which reports a write that fails.
            if (po_requisition_read(text(number).c_str(), -1, nullptr)) {
                fpopmsg("requisition_used", text(number));
                continue;
            }
            break;
        }
        closform("number_entry");
        std::snprintf(header.requisition_number, sizeof header.requisition_number, "%-10.10s", number);
        return 1;
    }
    char number[64] = {};
    // The number is used once taken, whatever becomes of the action.
    dbi_discrete_beginx();
    // The commit below comes before the result is tested, so the short transaction is closed
    // whether or not a number was obtained.
    const int taken = mask_next_number("POLASTREQ", "POREQFMT", "POFMTCHAR", number, handle);
    dbi_discrete_commitx();
    if (!taken) return 0;
    std::snprintf(header.requisition_number, sizeof header.requisition_number, "%-10.10s", text(number).c_str());
    return 1;
}

namespace {

// The new header as it is written: the supplier's part, status '0', the
// padded number and the dates. The lines are costed from it.
void header_fill(poreq_row& header, poreq_x& ext) {
    // The supplier's part goes in first; the status, dates and rate set below are then decided
    // here, whatever that call left in them.
    poreq_supplier_fill(header, 1, ext);
    header.current_status = '0';
    char number[11];
    // The padding goes through a local buffer because snprintf must not read from the field it is
    // writing.
    std::snprintf(number, sizeof number, "%-10.10s", header.requisition_number);
    std::memcpy(header.requisition_number, number, sizeof number);
    header.create_date = static_cast<int32_t>(today());
    // The required date is the buyer date as text. A buyer date of 0 means none was given and
    // leaves the text empty.
    std::snprintf(header.required_date, sizeof header.required_date, "%s",
                  header.buyer_date ? datconv(header.buyer_date).c_str() : "");
    // Runs after the supplier fill so that a zero rate left by it is replaced as well: the header
    // goes on to line costing with a rate of at least something other than 0.
    if (header.currency_rate == 0) header.currency_rate = 1;
}

// Writes the filled header and reads it back locked: 1; 0 with the
// refusal ("write_failed", "record_locked", "record_gone") left to tell.
int header_store(int handle, poreq_row& header, poreq_x& ext, posched_refusal& refusal) {
    char number[11];
    // The read back below replaces the whole header, so the number for the key and the messages is
    // saved beforehand.
    std::memcpy(number, header.requisition_number, sizeof number);
    write_header_marks();
    if (FileWritex(POREQ_FILE, POREQ_SLOT, handle, &header, &ext, 0, sizeof header, sizeof ext) < 0 || errcode < 0) {
        refusal = {"write_failed", {text(number), msg_arg(errcode)}};
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, number, 10);
    write_header_marks();
    // Reading the row back gives the caller the header as stored and holds its lock for the
    // rewrite that follows at the end of the status progression.
    FileReadx(POREQ_FILE, POREQ_SLOT, handle, 'D', 1, key, 1, &header, &ext, 0, sizeof header, sizeof ext);
    if (errcode < 0) {
        refusal = {errcode == LOCKED ? "record_locked" : "record_gone", {text(number)}};
        return 0;
    }
    return 1;
}

// An empty refusal shows nothing. poreq_status_progress leaves it empty on two failures: when no
// order number comes back, and when the order's flag cannot be set.
void refusal_tell(const posched_refusal& refusal) {
    if (!refusal.message.empty()) fpopmsg_list(refusal.message, refusal.args);
}

}  // namespace

// Fills, stores and tells in one call. posched_action does not use it: there the fill has to come
// before the lines are chosen, and the message after the transaction has been rolled back.
int poreq_header_write_lock(int handle, poreq_row& header, poreq_x& ext) {
    header_fill(header, ext);
    posched_refusal refusal;
    if (header_store(handle, header, ext, refusal)) return 1;
    refusal_tell(refusal);
    return 0;
}

int posched_has_lines(const contract_header& schedule, const char* date_text) {
    // An empty date, or one that datchk refuses, becomes day 0, so the search key is then the
    // schedule with no date.
    const long day = date_text && *date_text ? datchk(date_text) : 0;
    const std::string key16 = posched_date_key(schedule.schedule, day > 0 ? day : 0);
    const int handle = FileOpen(POSCHEDD_FILE, 3);
    if (handle < 0) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, key16.data(), BLANKET_DATE_KEY);
    contract_line line{};
    // The key holds only the leading part of a line's key, so an exact hit is not required: when
    // there is none, the next row in key order is taken. That row may belong to another schedule
    // or date, which is why its first BLANKET_DATE_KEY bytes are compared with the key before the
    // answer is 1.
    int s = ARead(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (s == MISSING) s = ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line);
    return s >= 0 && std::memcmp(&line, key16.data(), BLANKET_DATE_KEY) == 0 ? 1 : 0;
}

// Refreshes both structures without asking for a lock, unlike schedule_relock, and shows no
// message. Changes in memory that were not stored are overwritten.
int posched_reread(contract_header& schedule, contract_header_terms& terms) {
    const std::string number = schedule_of(schedule);
    FXMarkColumns(POSCHED_FILE, -1);
    return contract_header_read(3, number.c_str(), 0, schedule, terms) >= 0 ? 1 : 0;
}

// Builds the header afresh from the schedule each time it is shown, keeping only the requisition
// number already taken, then asks for the rest until the entries pass. Returns 1 when the clerk
// leaves, 8 to choose lines and 9 to take all of them. user must have at least eight readable
// characters, because exactly eight are copied.
int posched_req_header_form(const char* form, contract_header& schedule, const char* user, poreq_row& header,
                            const char* date_text, bool has_lines, contract_header_terms& terms, poreq_x& ext,
                            const char* po_type) {
    char number[11];
    std::memcpy(number, header.requisition_number, sizeof number);
    header = poreq_row{};
    ext = poreq_x{};
    std::memcpy(header.requisition_number, number, sizeof number);
    field_set(header.pl_company, text(field_text(schedule.pl_company)));
    field_set(header.nl_company, text(field_text(schedule.nl_company)));
    field_set(header.supplier_code, text(field_text(schedule.supplier_code)));
    field_set(header.supplier_ref, text(field_text(schedule.supplier_ref)));
    field_set(header.description, text(field_text(schedule.description)));
    field_set(header.buyer_id, text(field_text(schedule.buyer)));
    field_set(header.price_list, text(field_text(schedule.price_list)));
    std::memcpy(header.requisitioner, user, 8);
    header.currency_rate = 1;
    if (using_da0238()) field_set(ext.del_addr_code, text(field_text(terms.del_addr_code)));
    if (using_da0238() && using_da0769()) {
        std::memcpy(ext.del_addr_source, terms.del_addr_source, sizeof ext.del_addr_source);
        std::memcpy(ext.del_addr_name, terms.del_addr_name, sizeof ext.del_addr_name);
        std::memcpy(ext.del_addr_line_0, terms.del_addr_line_0, sizeof ext.del_addr_line_0);
        std::memcpy(ext.del_addr_line_1, terms.del_addr_line_1, sizeof ext.del_addr_line_1);
        std::memcpy(ext.del_addr_line_2, terms.del_addr_line_2, sizeof ext.del_addr_line_2);
        std::memcpy(ext.del_addr_line_3, terms.del_addr_line_3, sizeof ext.del_addr_line_3);
        std::memcpy(ext.del_addr_line_4, terms.del_addr_line_4, sizeof ext.del_addr_line_4);
    }
    openform(form);
    char paper[11] = {}, analysis[3][11] = {}, commit_year[2] = {}, memo[2][11] = {}, comment[61] = {};
    char price_list[4] = {}, buyer_date[11] = {}, location[11] = {}, consolidate[2] = {}, req_type[11] = {};
    getinitval("commit_year", commit_year);
    const int dept = po_dept_mode();
    // The mode is the index of the analysis code that starts out as the user's department: mode 1
    // fills the second code. Any value outside 0 to 2 leaves all three blank.
    if (dept >= 0 && dept <= 2) {
        pouser_row who{};
        if (pouser_read(user, &who))
            std::snprintf(analysis[dept], sizeof analysis[dept], "%s", text(field_text(who.department)).c_str());
    }
    std::snprintf(price_list, sizeof price_list, "%s", text(field_text(header.price_list)).c_str());
    // A date handed in is shown but not asked for. The buyer_date field is then left out of the
    // form, which moves the numbers of the fields after it.
    const bool dated = date_text && *date_text;
    std::snprintf(buyer_date, sizeof buyer_date, "%s", dated ? date_text : "");
    if (dated) putfield(form, "buyer_date", date_text);
    if (using_da0361()) {
        // The stored row is read again so that the location offered is the one on file, including
        // one that location_store wrote on an earlier showing of this form.
        posched_reread(schedule, terms);
        std::snprintf(location, sizeof location, "%s", text(field_text(terms.location)).c_str());
        putfield(form, "location_code_text", fmsg("location_code_text"));
    }
    char location_use[2] = {};
    if (using_da0361()) pouser_location_use(user, location_use);
    if (using_da0682()) {
        std::snprintf(consolidate, sizeof consolidate, "%s", text(field_text(terms.consolidated)).c_str());
        putfield(form, "consolidate_text", fmsg("consolidate_text"));
    }
    if (using_da0569()) {
        std::snprintf(req_type, sizeof req_type, "%s", po_type ? po_type : "");
        putfield(form, "req_type_msg", fmsg("req_type_msg"));
    }
    const bool price_lists = text(syskey_get("POPRICING", "00")) == "P";
    const bool mrp = syskey_yes("MR_INSTAL", "00") != 0;
    char mrp_flag[2] = {}, firm_planned[2] = {};
    if (mrp) {
        getinitval("mrp_flag", mrp_flag);
        getinitval("mrp_firm_planned", firm_planned);
        putfield(form, "include_mrp", fmsg("include_mrp"));
        putfield(form, "mrp_firm_prompt", fmsg("mrp_firm_prompt"));
    }
    int start = 1;
    int key = 1;
    for (;;) {
        // Fields are numbered afresh on each pass because optional ones shift those behind them.
        // The fixed fields take 1 to 8: paper number 1, analysis codes 2 to 4, commit year 5,
        // memos 6 and 7, comment 8. With price lists on, that field is 9 and the date 10; without
        // them the date is 9.
        int n = 0;
        usefield(++n, "paper_number", 0, field_ref(paper), "S10");
        for (int i = 0; i < 3; ++i) usefield(++n, "analysis", i + 1, field_ref(analysis[i]), "S10");
        const int commit_field = ++n;
        usefield(commit_field, "commit_year", 0, field_ref(commit_year), "S1");
        for (int i = 0; i < 2; ++i) usefield(++n, "memo", i + 1, field_ref(memo[i]), "S10");
        usefield(++n, "comment", 0, field_ref(comment), "S60");
        if (price_lists) usefield(++n, "price_list", 0, field_ref(price_list), "S3");
        int date_field = 0;
        if (!dated) usefield(date_field = ++n, "buyer_date", 0, field_ref(buyer_date), "D8");
        // A field number of 0 means that the field is not on the form. The look-up tests below
        // check for it before comparing with fieldnum.
        int location_field = 0, type_field = 0;
        if (using_da0361()) {
            // Only a location use of 'A' lets the user type the location; with any other value it
            // is displayed.
            if (location_use[0] == 'A') usefield(location_field = ++n, "location_code", 0, field_ref(location), "S10");
            else putfield(form, "location_code", location);
        }
        if (using_da0682()) usefield(++n, "consolidate", 0, field_ref(consolidate), "S1");
        if (using_da0569()) usefield(type_field = ++n, "req_type", 0, field_ref(req_type), "S10");
        int mrp_field = 0;
        if (mrp) {
            // The firm planned field must follow directly: its error below puts the cursor on
            // mrp_field + 1.
            usefield(mrp_field = ++n, "mrp_flag", 0, field_ref(mrp_flag), "U1");
            usefield(++n, "mrp_firm_planned", 0, field_ref(firm_planned), "U1");
        }
        fkeys(fmsg(has_lines ? "list_1289" : "list_129"));
        // Key 8, choosing the lines, is offered only when the schedule has lines for the date;
        // otherwise the clerk can only take all or leave.
        if (has_lines) allowkey({1, 2, 8, 9, 0});
        else allowkey({1, 2, 9, 0});
        key = newget(start, 0);
        if (key == 1) break;
        if (key == 2) {
            // The look-up of the field the cursor was on.
            start = fieldnum > 0 ? fieldnum : 1;
            int looked = 0;
            if (location_field && fieldnum == location_field) {
                po_browse_locations(location, nullptr);
            } else if (posched_analysis_lookup(analysis, 2, start, &looked)) {
                start = looked;
            } else if (type_field && fieldnum == type_field && !using_pl_abc_analysis()) {
                narr_code_browse("061", req_type, nullptr);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (key != 8 && key != 9 && key != 0) continue;
        // Key 0 counts as key 9 from here on, so it also goes through the confirmation at the end
        // of the checks.
        if (key == 0) key = 9;
        if (!posched_analysis_check(analysis, 2, &start)) continue;
        if (!dated && !text(buyer_date).empty() && datchk(text(buyer_date)) <= 0) {
            fpopmsg("invalid_date", text(buyer_date));
            start = date_field;
            continue;
        }
        // A blank date is accepted and stored as 0. For a blanket schedule posched_action then
        // looks for a date line with this value and shows the form again if it finds none.
        header.buyer_date = static_cast<int32_t>(text(buyer_date).empty() ? 0 : datchk(text(buyer_date)));
        // An untouched field is an empty string and is turned into a blank, so that the test below
        // accepts it along with 'N' and 'P'.
        if (commit_year[0] == 0) commit_year[0] = ' ';
        if (commit_year[0] != ' ' && commit_year[0] != 'N' && commit_year[0] != 'P') {
            fpopmsg("commit_year_invalid", std::string(commit_year));
            start = commit_field;
            continue;
        }
        // The location is checked even when it is only displayed. There is no location field to
        // return to in that case, so the cursor goes to the first field.
        if (using_da0361() && !text(location).empty() && !poreq_location_exists(text(location).c_str())) {
            fpopmsg("invalid_loc_code", text(location));
            start = location_field ? location_field : 1;
            continue;
        }
        if (using_da0569() && !text(req_type).empty()) {
            char row[80] = {};
            // Here -1 is the answer that lets the type through, the reverse of the usual
            // convention; any other result refuses it.
            if (narr_code_read("061", text(req_type).c_str(), row) != -1) {
                fpopmsg("invalid_pq_type", text(req_type));
                start = type_field;
                continue;
            }
            char typenum[32];
            // Joins the type, padded to ten characters, with the requisition number: type "URGENT"
            // and number "000125" give "URGENT", four blanks and "000125".
            std::snprintf(typenum, sizeof typenum, "%-10.10s%s", text(req_type).c_str(), text(number).c_str());
            field_set(ext.typenum, typenum);
            field_set(ext.type_description, text(std::string_view(row + 13, 40)));
        }
        // The empty string is tested separately because strchr also finds the terminating zero,
        // and would accept a flag that was never filled in.
        if (mrp && (!mrp_flag[0] || !std::strchr("yYnN", mrp_flag[0]))) {
            fpopmsg("include_mrp_invalid");
            start = mrp_field;
            continue;
        }
        if (mrp && (!firm_planned[0] || !std::strchr("yYnN", firm_planned[0]))) {
            fpopmsg("firm_planned_invalid");
            start = mrp_field + 1;
            continue;
        }
        if (key == 9) {
            allowkey({1, 9, 0});
            // Taking all lines needs a second key 9. Any other answer goes back to the form with
            // the entries kept.
            if (poplist(std::vector<std::string>{fmsg("all_chosen", schedule_of(schedule)), fmsg("all_chosen_fmsg")}) != 9) continue;
        }
        break;
    }
    // Reached on key 1 as well, so the typed values, the location among them, are in the header
    // and its extension even when the clerk leaves.
    field_set(header.paper_number, text(paper));
    field_set(header.analysis_code_1, text(analysis[0]));
    field_set(header.analysis_code_2, text(analysis[1]));
    field_set(header.analysis_code_3, text(analysis[2]));
    header.commit_year[0] = commit_year[0] ? commit_year[0] : ' ';
    header.commit_year[1] = 0;
    field_set(header.memo1, text(memo[0]));
    field_set(header.memo2, text(memo[1]));
    field_set(header.comment, text(comment));
    if (price_lists) field_set(header.price_list, text(price_list));
    // Without MRP the flags were not asked for and are stored as 'N'.
    header.mrp_flag[0] = mrp ? mrp_flag[0] : 'N';
    header.mrp_firm_planned[0] = mrp ? firm_planned[0] : 'N';
    if (using_da0361()) field_set(ext.location, text(location));
    if (using_da0682()) field_set(ext.consolidated, text(consolidate));
    closform(form);
    return key;
}

// Moves a stored requisition from status to status as far as its lines, the value limit, the
// authorisation settings and the budgets allow, creates the order at '5', posts the commitment and
// rewrites the header. Needs the header locked and its lines already written, and runs inside the
// caller's transaction: on 0 the caller must roll back, since an order or a posting may already
// have been made.
int poreq_status_progress(int handle, poreq_row& header, poreq_x& ext, int* stock_failed, posched_refusal& refusal,
                          bool& sent_back) {
    const bool skip = text(syskey_get("POSKIPAUTH", "00")) == "YES";
    const std::string requisitioner = id8(header.requisitioner);
    const std::string number = number_of(header);
    // The requisition's value is the sum of the lines just raised: the
    // header carries it, and the requisitioner's limit is held against it.
    double value = 0;
    char buyer[9] = {};
    int coded = 1;
    // One pass over the lines supplies the value, the buyer used later for the next user, and
    // whether the lines are coded. The limit check below depends on the value and has to follow.
    const int lines = poreq_lines_check(header.requisition_number, &value, buyer, &coded,
                                        using_da0199() ? header.supplier_code : "");
    header.total_cost = value;
    const int limit = skip ? 1 : po_value_limit_check(requisitioner.c_str(), header.total_cost);
    const bool history = using_da0269() != 0;
    // The commitment mode is read only when history is on; without it, the two tests below ask
    // whether the move from '3' crosses the posting status.
    const int mode = history ? ponlcom_mode() : 0;
    const bool at_four = mode == 4 || (!history && ponlcom_status_crosses('3', '4'));
    // With history on, mode 4 sets both at_four and at_five, while mode 5 sets at_five alone.
    const bool at_five = mode >= 4 || (!history && ponlcom_status_crosses('3', '5'));
    const bool budgets = using_da0246_po_budget() != 0;
    const bool consolidating = using_da0682() && ext.consolidated[0] == 'y';
    // The budget check works for the requisitioner (the head of its key).
    int budget_ok = 0;
    // Keeps the answer in budget_ok as well as returning it, because the decision about the order
    // further down looks at it again.
    auto budget = [&] { return budget_ok = po_budget_check(requisitioner.c_str(), header, ext); };
    sent_back = false;
    auto back_to_user = [&] {
        sent_back = true;
        header.current_status = '0';
    };

    char status = po_jump_auth_check(header.current_status, limit);
    header.current_status = status ? status : '0';
    // Stays -1 unless poreq_po_create sets it, which it can do only with history on;
    // ponlcom_req_commit receives it either way.
    int first_line = -1;
    if (lines == POREQ_LINES_INVALID) {
        header.current_status = po_jump_auth_load() != 0 ? '0' : '1';
    } else {
        // With valid lines the authorisation is asked again, now from '1'. No answer leaves the
        // requisition at '2', and exceeding the limit ends the progression with that status.
        status = po_jump_auth_check('1', limit);
        header.current_status = status ? status : '2';
        if (limit) {
            // With the nominal ledger installed, uncoded lines hold the requisition at '3', before
            // any budget check or order.
            if (syskey_yes("NL_INSTAL", "00") && !coded) {
                header.current_status = '3';
            } else {
                if (skip) {
                    if (po_jump_auth_check('4', limit) == '5') {
                        // The budget is asked only when at_four holds, because && stops at the
                        // first false operand. Otherwise status '4' is given without a check.
                        if (at_four && !budget()) back_to_user();
                        else header.current_status = '4';
                    } else if (at_five) {
                        if (!budget()) back_to_user();
                        else header.current_status = '5';
                    }
                } else if ((header.current_status == '4' || header.current_status == '5') && at_five) {
                    budget();
                }
                if (!skip && at_four && budgets && !budget_ok) {
                    // Sending back sets status '0', so the branch that creates an order is not
                    // reached for this requisition.
                    back_to_user();
                } else if (header.current_status == '5' && !consolidating &&
                           ((history ? mode < 4 : !ponlcom_status_crosses('3', '5')) || !budgets || budget_ok)) {
                    set_id(header.final_id, user_id8());
                    header.final_ok = static_cast<int32_t>(today());
                    // Said on the key line: the order is written at once,
                    // without a key to press.
                    allowkey({0});
                    fkeys(fmsg("creating_order", number));
                    flushscr();
                    const char* order =
                        poreq_po_create(header, mode, history ? &first_line : nullptr, ext, 0, stock_failed);
                    fkeys("");
                    // Returns without a refusal, so refusal_tell adds no message. The final id and
                    // date already set in the header are undone by the caller's copies or
                    // rollback.
                    if (!order || !*order) return 0;
                    std::snprintf(header.purchase_order, sizeof header.purchase_order, "%-10.10s", order);
                } else if (!skip && at_five) {
                    back_to_user();
                }
            }
        }
    }
    const std::string acting = user_id8();
    bool posted = false;
    if (history) {
        // With history on, a commitment is posted at one status only: mode 4 posts 'R' at status
        // '4', and mode 5 posts 'O' at status '5'. Mode 5 at status '4' posts nothing yet.
        if ((mode == 4 && header.current_status == '4') || (mode == 5 && header.current_status == '5')) {
            if (!ponlcom_req_commit(header.current_status == '4' ? 'R' : 'O', reinterpret_cast<char*>(&header),
                                    first_line, acting.c_str(), true)) {
                refusal = {"commit_failed", {number}};
                return 0;
            }
            posted = true;
        }
    } else if (ponlcom_status_crosses('0', header.current_status)) {
        if (!ponlcom_req_post(header, 1, acting.c_str())) {
            refusal = {"commit_failed", {number}};
            return 0;
        }
        posted = true;
    }
    // The order is flagged only once the commitment has been posted in this call, the header
    // carries a commit id and an order number exists.
    if (posted && header.current_status == '5' && !text(id8(header.commit_id)).empty() &&
        !text(field_text(header.purchase_order)).empty() && !poreq_po_flag_set(header.purchase_order, 'Y'))
        return 0;
    // The next user is worked out after the last change of status and before the rewrite, so that
    // the stored row names the user for the status it holds.
    set_id(header.next_id, poreq_next_user_default(header, buyer));
    write_header_marks();
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, header.requisition_number, 10);
    if (FileRewritex(POREQ_FILE, POREQ_SLOT, handle, &header, &ext, key, sizeof header, sizeof ext) < 0 ||
        errcode < 0) {
        refusal = {"write_failed", {number, msg_arg(errcode)}};
        return 0;
    }
    if (using_da0361() && !poreq_loc_rebuild(header.requisition_number)) {
        refusal = {"write_failed", {number, msg_arg(errcode)}};
        return 0;
    }
    return 1;
}

namespace {

// What storing a call-off came to.
enum class call_off_result {
    none,         // rolled back: nothing of it is kept
    whole,        // stored and moved through the statuses
    status_zero,  // stored at status '0', the progression rolled back
};

// The requisition header as stored, read again with lock: 1; 0 with the
// refusal.
int header_relock(int handle, poreq_row& header, poreq_x& ext, posched_refusal& refusal) {
    // The key is built before the read, which replaces the header with the stored row.
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, header.requisition_number, 10);
    write_header_marks();
    FileReadx(POREQ_FILE, POREQ_SLOT, handle, 'D', 1, key, 1, &header, &ext, 0, sizeof header, sizeof ext);
    if (errcode >= 0) return 1;
    refusal = {errcode == LOCKED ? "record_locked" : "record_gone", {number_of(header)}};
    return 0;
}

// The header stored at status '0' carries the value of the lines written
// with it: 1; 0 with the refusal.
int header_total_store(int handle, poreq_row& header, poreq_x& ext, posched_refusal& refusal) {
    double value = 0;
    char buyer[9] = {};
    int coded = 1;
    // Only the value is wanted here; buyer and coded are filled because the call returns them too.
    // Under budget control this total is stored with the first transaction, before the progression
    // works it out again.
    poreq_lines_check(header.requisition_number, &value, buyer, &coded, using_da0199() ? header.supplier_code : "");
    header.total_cost = value;
    write_header_marks();
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, header.requisition_number, 10);
    if (FileRewritex(POREQ_FILE, POREQ_SLOT, handle, &header, &ext, key, sizeof header, sizeof ext) < 0 ||
        errcode < 0) {
        refusal = {"write_failed", {number_of(header), msg_arg(errcode)}};
        return 0;
    }
    return 1;
}

// Writes the call-off: the header, the held lines with their coding and
// schedule lines, the date line and the schedule, and the status
// progression (with its order). Without budget control all of it is one
// transaction. Under budget control the progression may show the
// exceeded budgets and wait for the clerk, so the call-off is committed
// first at status '0' and the progression follows in a transaction of
// its own. On none or status_zero the refusal says what stopped it
// (header_refused: the header could not be written, and the header form
// is shown again). sent_back: the progression sent the requisition back
// to its user, told after the commit.
call_off_result call_off_store(int handle, int schedule_slot, contract_header& schedule, contract_header_terms& terms,
                               int dates_handle, blanket_date_line* date, poreq_row& header, poreq_x& ext,
                               const std::vector<posched_held_line>& held, posched_refusal& refusal,
                               bool& header_refused, bool& sent_back) {
    const bool in_steps = using_da0246_po_budget() != 0;
    // The location comes from the schedule's terms, where location_store keeps an accepted one, so
    // a refused location typed on the form does not reach the requisition.
    if (using_da0361()) std::memcpy(ext.location, terms.location, sizeof ext.location);
    if (using_da0682()) std::memcpy(ext.consolidated, terms.consolidated, sizeof ext.consolidated);
    {
        // Each return before the commit leaves this block with the transaction uncommitted, which
        // is what undoes the rows already written.
        dbi_transaction tx;
        if (!header_store(handle, header, ext, refusal)) {
            header_refused = true;
            return call_off_result::none;
        }
        // The lines come after their header and before the status progression or the total, both
        // of which read the stored lines to work out the value.
        if (!posched_req_lines_write(held, header, refusal)) return call_off_result::none;
        if (date) {
            char k[RECORD_KEY_MAX + 1] = {};
            std::memcpy(k, date, BLANKET_DATE_KEY);
            blanket_date_line stored{};
            // This read serves to find and lock the row; its contents are dropped. What is written
            // is the caller's date line, as posched_req_lines left it.
            if (ARead(dates_handle, DBI_EQUAL, k, 1, 1, &stored, sizeof stored) < 0 ||
                ARewrite(dates_handle, date, sizeof *date, 0) < 0) {
                refusal = {"write_failed", {text(k), msg_arg(errcode)}};
                return call_off_result::none;
            }
        }
        int stock_failed = 0;
        if (!in_steps && !poreq_status_progress(handle, header, ext, &stock_failed, refusal, sent_back))
            return call_off_result::none;
        if (in_steps && !header_total_store(handle, header, ext, refusal)) return call_off_result::none;
        if (schedule_rewrite(schedule_slot, schedule, terms) < 0) {
            refusal = {"write_failed", {schedule_of(schedule), msg_arg(errcode)}};
            return call_off_result::none;
        }
        if (tx.commit() < 0) {
            refusal = {"write_failed", {number_of(header), msg_arg(DBI_ERROR)}};
            return call_off_result::none;
        }
        if (!in_steps) return call_off_result::whole;
    }
    // The requisition stands whole at status '0' with its lines and the
    // actioned totals; it stays this clerk's while it moves on.
    const poreq_row stored = header;
    // The progression changes status, ids and order number in memory before it can fail. These
    // copies let the caller report the requisition as it really stands on file.
    const poreq_x stored_ext = ext;
    if (!header_relock(handle, header, ext, refusal)) return call_off_result::status_zero;
    dbi_transaction tx;
    int stock_failed = 0;
    if (!poreq_status_progress(handle, header, ext, &stock_failed, refusal, sent_back) || tx.commit() < 0) {
        // The transaction is ended before the function returns, so the caller's messages do not
        // wait with it open.
        tx.abort();
        header = stored;
        ext = stored_ext;
        // The sending back was rolled back with the rest, so the clerk must not be told of it.
        sent_back = false;
        return call_off_result::status_zero;
    }
    return call_off_result::whole;
}

}  // namespace

// Runs one call-off from start to finish. Expects the schedule locked in schedule_slot with its
// file open. date_text may be null or empty, except for a blanket schedule, which is refused
// without a date. An empty user stands for the one signed on.
void posched_action(const char* user, contract_header& schedule, const char* date_text, int schedule_slot,
                    contract_header_terms& terms, const char* po_type) {
    app_context_scope scope("pq", "schedule_action", 10);
    // Cleared before the first possible return, so a call-off that is refused or abandoned does
    // not leave an earlier total behind.
    posched_action_total_set(0);
    const bool blanket = schedule.kind == 'B';
    const std::string dated = date_text ? text(date_text) : "";
    if (blanket && dated.empty()) {
        fpopmsg("no_date_lines");
        return;
    }
    char requisitioner[9];
    // Padded to eight characters because the header form copies exactly eight.
    std::snprintf(requisitioner, sizeof requisitioner, "%-8.8s",
                  user && !text(user).empty() ? user : user_id8());
    const int handle = FileOpen(POREQ_FILE, POREQ_SLOT);
    if (handle < 0) {
        fpopmsg("open_failed", "poreq.m");
        return;
    }
    // No lock is held while the clerk types.
    schedule_rewrite(schedule_slot, schedule, terms);
    // The rewrite has to come before the unlock: schedule_relock later reads the stored row over
    // schedule and terms, and anything not yet written would be lost.
    FileUnlock(POSCHED_FILE, schedule_slot);
    poreq_row header{};
    poreq_x ext{};
    if (!poreq_number_take(handle, header)) return;
    if (!schedule_relock(schedule_slot, schedule, terms)) return;
    const bool has_lines = posched_has_lines(schedule, dated.c_str()) != 0;
    int dates_handle = -1;
    // Goes round again in two cases, when no date line matches the buyer date and when the header
    // could not be written. The requisition number taken above is used again each time.
    for (;;) {
        const int key = posched_req_header_form("requisition_details", schedule, requisitioner, header, dated.c_str(),
                                                has_lines, terms, ext, po_type);
        // Comes before the test for key 1, so an accepted location is kept on the schedule even
        // when the clerk leaves without a call-off.
        if (using_da0361()) location_store(schedule_slot, schedule, terms, ext);
        if (key == 1) break;
        const bool choose = key == 8;
        blanket_date_line date{};
        if (blanket) {
            // Opened on the first pass that needs it and kept for later ones; the close after the
            // loop depends on the handle being set.
            if (dates_handle < 0) dates_handle = FileOpen(POSCHEDB_FILE, DATES_SLOT);
            if (dates_handle < 0 || !posched_date_line_find(dates_handle, schedule, header.buyer_date, date)) {
                fpopmsg("date_missing", header.buyer_date ? datconv(header.buyer_date) : std::string());
                continue;
            }
        }
        // Choosing and storing lines changes the schedule in memory. These copies put it back when
        // nothing of the call-off is kept, so a second attempt does not count the quantities
        // twice.
        const contract_header schedule_before = schedule;
        const contract_header_terms terms_before = terms;
        // The lines are held as the clerk accepts them and the call-off is
        // written at the end in one short transaction: no write waits on
        // the clerk, and a clerk who leaves or whose program ends leaves
        // nothing of it but the number taken.
        header_fill(header, ext);
        std::vector<posched_held_line> held;
        // A result of 0 or less ends the action before anything is written, so restoring the two
        // copies is all the undoing there is.
        if (posched_req_lines(schedule, blanket ? &date : nullptr, header, choose, handle, ext, held) <= 0) {
            schedule = schedule_before;
            terms = terms_before;
            break;
        }
        posched_refusal refusal;
        bool header_refused = false;
        bool sent_back = false;
        const call_off_result stored = call_off_store(handle, schedule_slot, schedule, terms, dates_handle,
                                                      blanket ? &date : nullptr, header, ext, held, refusal,
                                                      header_refused, sent_back);
        if (stored == call_off_result::none) {
            // Rolled back: the clerk is told what stopped it.
            schedule = schedule_before;
            terms = terms_before;
            dbi_unlock(handle, 0);
            // Told after the rollback and the unlock, so no lock on the requisition file waits for
            // the clerk to answer.
            refusal_tell(refusal);
            // Only a refused header brings the form back; any other failure ends the action.
            if (header_refused) continue;
            fpopmsg("action_failed", number_of(header));
            break;
        }
        if (stored == call_off_result::status_zero) {
            // The requisition stays at status '0' with its lines.
            dbi_unlock(handle, 0);
            refusal_tell(refusal);
            fpopmsg("requisition_created", number_of(header));
            break;
        }
        if (sent_back) fpopmsg("status_0", number_of(header));
        const std::string order = text(field_text(header.purchase_order));
        // An order number is present only when the progression created an order; the clerk then
        // sees both numbers in one list.
        if (!order.empty()) {
            allowkey({31, 9, 0});
            poplist(std::vector<std::string>{fmsg("requisition_created", number_of(header)),
                                             fmsg("order_created", order), fmsg("press_label", getlabel(31))});
        } else {
            fpopmsg("requisition_created", number_of(header));
        }
        dbi_unlock(handle, 0);
        break;
    }
    if (dates_handle >= 0) FileClose(POSCHEDB_FILE, DATES_SLOT);
    // The schedule keeps what the action stored; it stays locked for the caller.
    schedule_relock(schedule_slot, schedule, terms);
}

int posched_date_lines_service(const char* form, contract_header& header, bool enquiry, bool, bool amend,
                               const char* user, contract_header_terms& terms, const char* po_type) {
    return posched_date_lines(form, header, enquiry, amend, user, 0, terms, po_type);
}

// Passes no date, so a blanket schedule is turned away with "no_date_lines". The result is 1
// whatever became of the action.
int posched_action_service(const char* user, contract_header& header, contract_header_terms& terms,
                           const char* po_type) {
    posched_action(user, header, "", 0, terms, po_type);
    return 1;
}

// Runs the action as a program of its own: the first parameter is the schedule number, of one to
// ten characters, and the second the date. The steps after each refusal rely on finish not
// returning.
int posched_action_main(program_params params) {
    setapp("pq", "schedule_action", 10);
    blkscn();
    header(fmsg("action_title"), "1.88.1.1");
    const std::string number = text(params[0]);
    if (number.empty() || number.size() > 10) {
        fpopmsg("schedule_missing", number);
        finish(1);
    }
    if (FileOpen(POSCHED_FILE, 0) < 0) {
        fpopmsg("open_failed", "posched.m");
        finish(1);
    }
    contract_header schedule{};
    contract_header_terms terms{};
    FXMarkColumns(POSCHED_FILE, -1);
    // Read with lock because posched_action starts by rewriting and unlocking this row.
    if (contract_header_read(0, number.c_str(), 1, schedule, terms) < 0) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "record_gone", number);
        finish(1);
    }
    posched_action("", schedule, params[1], 0, terms, "");
    // posched_action locks the schedule again before it ends, so the lock is released here.
    FileUnlock(POSCHED_FILE, 0);
    FileClose(POSCHED_FILE, 0);
    finish(0);
}
