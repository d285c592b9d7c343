/*
 * Runs the keyed entry of purchase schedules and contracts, from the number typed to the row
 * rewritten. posched_entry loops: key_entry finds or creates a header and locks it outside
 * enquiry, header_screen edits it in memory, lines hands over to the installed hooks, and the
 * header and terms are then written once and the lock released. A new header is on file before its
 * screen opens, so leaving that screen deletes it again. One entry_state carries the mode and
 * acting user through the steps, while file-level values hold the hooks, the stepping position,
 * the user's limit and the change flag.
 */
#include "common/purchasing/contracts/contract_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_browses.h"
#include "common/purchasing/contracts/contract_currency.h"
#include "common/purchasing/contracts/contract_header_view.h"
#include "common/orders/prices/price_entry.h"
#include "common/orders/price_browses/price_browses.h"
#include "common/purchasing/purchase_enquiry/user_location_use.h"
#include "common/orders/browses/common_browses.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_approval/requisition_approval.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/screens/maintenance/mask_numbers.h"
#include "platform/base/dates.h"
#include "platform/base/hooks.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "records/catalogue/company_paths.h"
#include "records/services/narrative_codes.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "common/ledgers/journals/user_activity.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "extensions/purchasing_stock.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/user_activity.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int POLIST_FILE = 11;

// Hooks for the lines, dates, copying, printing and the default location, which other code
// installs. A hook may be null, so the callers here test it before the call.
posched_line_services services;

// The header a blank number last stepped to, where the next blank number
// steps on from. A header of the company open: a company opened anew
// steps from its own first header, as a program starts.
char stepped_to[11] = {};
// The bool exists for its initialiser: the comma expression registers the callback when the
// program's statics are set up and then yields true.
[[maybe_unused]] const bool stepping_forgotten_on_open =
    (db_on_company_open("contract entry stepping", [] { stepped_to[0] = '\0'; }), true);

// Mode flags, preset and form names are set once by posched_entry; user, existing and created are
// set anew by key_entry for each header. created means the row was written in this round, so
// leaving the header screen has to delete it.
struct entry_state {
    bool enquiry = false;
    bool amend = false;
    bool contracts = false;
    bool sub = false;
    std::string preset;
    std::string po_type;
    const char* key_form = "sched_main";
    const char* header_form = "sched_header";
    const char* line_form = "sched_line_header";
    char user[9] = {};
    bool existing = false;
    bool created = false;
};

// Trailing blanks go, so that a fixed-width field and typed text compare equal: a stored K1 padded
// to ten characters equals the typed K1.
std::string text(std::string_view field) { return std::string(rtrim(field)); }

void put(const char* form, const char* field, const std::string& value) { putfield(form, field, value); }

std::string money(double v, int decimals) {
    char b[40];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

void lines_not_in_use() { fpopmsg("lines_not_in_use"); }

// The user typed on the key form acts only after his password: a user who
// is not the one logged in must have a login row whose password he gives
// (one without a password only where the administrator allows it).
bool acting_user_allowed(const char* typed) {
    const std::string who = text(typed);
    if (who == text(user_id8())) return true;
    // A negative kind refuses at once, and a blank id is given one without a look-up. Kind 0 is a
    // user without a password, let in only when blank passwords are allowed; with another kind the
    // password is asked for.
    const int kind = who.empty() ? -1 : nluact_password_kind(who.c_str());
    if (kind < 0) return false;
    if (kind == 0) {
        if (nluact_blank_password_allowed()) return true;
        fpopmsg("no_password_set", who);
        return false;
    }
    char password[64] = {};
    entpass(fmsg("password_txt"), password, sizeof password);
    const bool right = nluact_password_right(who.c_str(), password);
    std::memset(password, 0, sizeof password);
    return right;
}

}  // namespace

void posched_set_line_services(const posched_line_services& s) { hook_note("posched_set_line_services", s.lines_entry != nullptr); services = s; }
posched_line_services posched_line_services_now() { return services; }

// True means that the hook was run, not that its work succeeded, for nothing it answers is passed
// on. Without a hook the user gets a message and header and terms stay untouched.
bool posched_schedule_action(const char* user, contract_header& header, contract_header_terms& terms,
                             const char* po_type) {
    if (!services.schedule_action) {
        fpopmsg("action_not_in_use");
        return false;
    }
    services.schedule_action(user, header, terms, po_type);
    return true;
}

// The next number of the contracts' or schedules' series. Without its
// counter F6 would take nothing and say nothing: the clerk is told which
// key is missing and types the number himself.
static bool next_number(bool contracts, char* next, int handle) {
    const char* counter = contracts ? "POLASTCON" : "POLASTSCH";
    if (!syskey_exists(counter)) {
        fpopmsg("number_key_missing", counter);
        return false;
    }
    return mask_next_number(counter, contracts ? "POCONFMT" : "POSCHFMT", "POFMTCHAR", next, handle) != 0;
}

// Kind A does not pass: contract entry sets it from the mode, so a typed A creates nothing in
// schedule entry.
bool posched_type_valid(char type) { return type == 'B' || type == 'C'; }

bool posched_date_current(long day) { return day == 0 || day >= today(); }

// A change makes an earlier print out of date, so the status goes back to N. posched_entry calls
// this before it offers to print, or the N would overwrite the Y that contract_printed sets.
void contract_touch(contract_header_terms& terms) {
    terms.last_activity_date = static_cast<int32_t>(today());
    terms.print_status[0] = 'N';
}

void contract_printed(contract_header_terms& terms) { terms.print_status[0] = 'Y'; }

// Builds both records from zero, writes them and reads the row back, so the caller edits them as
// stored. number is cut or blank-padded to ten characters and user to eight. On failure a message
// has been shown already.
bool posched_header_create(const char* number, char type, contract_header& header, contract_header_terms& terms,
                           const char* user) {
    std::memset(&header, 0, sizeof header);
    std::memset(&terms, 0, sizeof terms);
    std::snprintf(header.schedule, sizeof header.schedule, "%-10.10s", number);
    header.kind = type;
    header.suspended = 'N';
    header.create_date = static_cast<int32_t>(today());
    std::snprintf(header.buyer, sizeof header.buyer, "%-8.8s", user);
    // Only contracts carry the terms row.
    if (type == 'A') {
        contract_terms_init(terms);
        FXMarkColumns(POSCHED_FILE, POSCHDC_FILE);
    }
    FileWritex(POSCHED_FILE, 0, -1, &header, &terms, 0, sizeof header, sizeof terms);
    if (errcode < 0) {
        fpopmsg("write_failed", text(number));
        return false;
    }
    // The 1 asks for the lock, which is held until posched_entry unlocks the file at the end of
    // the round.
    if (contract_header_read(0, number, 1, header, terms) < 0) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "record_gone", text(number));
        return false;
    }
    return true;
}

// Erases, in one transaction, the lines with their codes and index rows, then the links to orders,
// then the header. A false return before the end leaves without the commit. Of header only the
// number and kind are used, so unsaved typing in other fields plays no part.
bool posched_delete(const contract_header& header) {
    const std::string number = contract_number_key(header.schedule);
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    const int lines = FileOpen(POSCHEDD_FILE, 2);
    if (lines < 0) return false;
    // Each pass starts again from the bare number. That is only the front part of a line's key, so
    // the first read just sets the position and its status is not used; the second takes the first
    // line left. As that line is then erased, the next pass finds the following one, until another
    // number or the end of the file comes up.
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", number.c_str());
        contract_line line{};
        int status = ARead(lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
        status = ARead(lines, DBI_NEXT, key, 1, 1, &line, sizeof line);
        if (status < 0 || std::memcmp(&line, number.data(), 10) != 0) break;
        const std::string line_key = contract_line_key_of(line);
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", line_key.c_str());
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        if (!FileErasex(POSCHEDD_FILE, 0, lines, k, 1) || errcode < 0) return false;
        if (!ponl_codes_delete(line_key.c_str(), 'S', nullptr)) return false;
        if (header.kind == 'A') {
            const int index = FileOpen(POSCHDDM_FILE, 2);
            char ik[RECORD_KEY_MAX + 1] = {};
            std::snprintf(ik, sizeof ik, "%s%c%-4.4s", number.c_str(), line.line_type[0], std::string(line.line_number, 4).c_str());
            contract_line_index row{};
            if (index >= 0 && ARead(index, DBI_EQUAL, ik, 2, 1, &row, sizeof row) >= 0 && AErase(index) < 0) return false;
        }
    }
    const int links = FileOpen(POCONPO_FILE, 2);
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%s", number.c_str());
        contract_po_link link{};
        ARead(links, DBI_EQUAL, key, 1, 0, nullptr, 0);
        if (ARead(links, DBI_NEXT, key, 1, 1, &link, sizeof link) < 0 || std::memcmp(&link, number.data(), 10) != 0)
            break;
        if (AErase(links) < 0) return false;
    }
    char hk[RECORD_KEY_MAX + 1] = {};
    std::snprintf(hk, sizeof hk, "%s", number.c_str());
    contract_header held{};
    contract_header_terms held_terms{};
    if (contract_header_read(0, number.c_str(), 1, held, held_terms) < 0) return false;
    if (!FileErasex(POSCHED_FILE, 0, -1, hk, 1) || errcode < 0) return false;
    return tx.commit() >= 0;
}

// A contract without value can go at once. Otherwise it must be marked complete and the order
// lines linked to it must stand at status C; the first one read with another status stops the
// deletion.
bool contract_deletable(const contract_header& header, const contract_header_terms& terms) {
    if (header.value == 0) return true;
    if (terms.complete[0] != 'Y') return false;
    const std::string number = contract_number_key(header.schedule);
    const int links = FileOpen(POCONPO_FILE, 3);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number.c_str());
    contract_po_link link{};
    int status = ARead(links, DBI_EQUAL, key, 1, 0, &link, sizeof link);
    if (status == MISSING) status = ARead(links, DBI_NEXT, key, 1, 0, &link, sizeof link);
    for (; status >= 0; status = ARead(links, DBI_NEXT, key, 1, 0, &link, sizeof link)) {
        if (std::memcmp(&link, number.data(), 10) != 0) break;
        char pk[RECORD_KEY_MAX + 1] = {};
        std::snprintf(pk, sizeof pk, "%-10s%-4s", std::string(link.order_number, 10).c_str(),
                      std::string(link.order_line, 4).c_str());
        podet_row po{};
        if (FileRead(PODET_FILE, 3, 'D', 1, pk, 0, &po, 0) && errcode >= 0 && po.status[0] != 'C') return false;
    }
    return true;
}

// The action is an index into the table below: 0 add, 1 delete, 2 access, 3 copy, 4 print, 5
// change. Callers pass bare numbers, so the table must keep its order. Another number logs
// nothing.
void contract_log(int action, const contract_header& header, const contract_header_terms& terms) {
    static const char* const actions[] = {"add_contract",  "delete_contract", "access_contract",
                                          "copy_contract", "print_contract",  "change_contract"};
    if (action < 0 || action > 5) return;
    gettime();
    sysopen();
    useprint("system_log");
    printfld("detail", "schedule", text(field_text(header.schedule)), "supplier_code",
             text(field_text(header.supplier_code)), "supplier_ref", text(field_text(header.supplier_ref)),
             "pl_company", text(field_text(header.pl_company)), "nl_company", text(field_text(header.nl_company)),
             "suspended", std::string(1, header.suspended), "expiry_date",
             header.expiry_date ? datconv(header.expiry_date) : "", "description", text(field_text(header.description)),
             "max_value", money(header.max_value, contract_value_decimals()), "max_value_action",
             money(header.max_value_action, contract_value_decimals()), "complete",
             std::string(1, terms.complete[0] ? terms.complete[0] : ' '), "print_status",
             std::string(1, terms.print_status[0] ? terms.print_status[0] : ' '), "user", text(user_id8()), "date",
             std::string(sysdate), "time", std::string(systime), "action", fmsg(actions[action]));
    endprint("system_log");
    sysclose();
}

// Walks the contract's lines in key order and asks the user about the first one that ends after
// the header's expiry: with expiry on day 100, a line ending on day 120 brings up the question,
// one ending on day 100 does not. Key 1 refuses the date; another key lets it stand without
// looking at later lines.
bool posched_expiry_check(const contract_header& header) {
    if (header.expiry_date == 0) return true;
    const std::string number = contract_number_key(header.schedule);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", number.c_str());
    contract_line line{};
    contract_line_terms terms{};
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
    FileReadx(POSCHEDD_FILE, 3, -1, 'D', 1, key, 0, &line, &terms, 0, sizeof line, sizeof terms);
    if (errcode == MISSING) {
        // Where the alias is in use, the mark is set again before each read of this walk, so that
        // the line's terms, and with them the end date compared below, come with the line.
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 3, -1, 'N', 1, key, 0, &line, &terms, 0, sizeof line, sizeof terms);
    }
    while (errcode >= 0 && std::memcmp(&line, number.data(), 10) == 0) {
        if (terms.line_end_date > header.expiry_date) {
            // The pop-up reads a key of its own, so the fnkey of the screen underneath is put back
            // after it.
            const int saved = fnkey;
            const int k = fpopmsg("expiry_before_end", text(field_text(header.schedule)),
                                  std::string(line.line_number, 4));
            fnkey = saved;
            return k != 1;
        }
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 3, -1, 'N', 1, key, 0, &line, &terms, 0, sizeof line, sizeof terms);
    }
    return true;
}

// Answers the message key of the first rule broken, or an empty string. Empty alone does not mean
// passed: the expiry question shows its own pop-up and then returns an empty key with *field set,
// so a caller must look at both. On success *field is left alone and should therefore start as
// null.
std::string posched_header_check(contract_header& header, contract_header_terms& terms, bool is_new,
                                 bool was_suspended, const char** field) {
    auto fail = [&](const char* key, const char* at) {
        if (field) *field = at;
        return std::string(key);
    };
    if (header.suspended != 'Y' && header.suspended != 'N') return fail("invalid_suspend", "suspended");
    if (header.expiry_date != 0 && header.expiry_date < today()) return fail("invalid_expiry", "expiry_date");
    if (contract_mode() && !posched_expiry_check(header)) return fail("", "expiry_date");
    // A maximum of 0 means no ceiling and passes. Otherwise it may lie neither under the action
    // value nor under the header's present value: 100 fails against an action value of 120 or a
    // value of 150.
    if (header.max_value < 0 ||
        (header.max_value != 0 && ((header.max_value_action != 0 && header.max_value < header.max_value_action) ||
                                   (header.value > 0 && header.max_value < header.value))))
        return fail("invalid_value", "max_value");
    if (header.max_value_action < 0) return fail("invalid_value_action", "max_value_action");
    if (header.kind == 'A') {
        if (terms.contract_rate < 0) return fail("inval_contract_rate", "contract_rate");
        if (terms.complete[0] != 'Y' && terms.complete[0] != 'N') return fail("invalid_complete", "complete");
        // A reason belongs to a suspension only, whatever the header was.
        (void)is_new;
        (void)was_suspended;
        if (header.suspended == 'N') field_set(terms.suspended_reason, "");
    }
    return "";
}

// Answers the message key of the refusal, or an empty string when the copy may go ahead.
// contract_copy places the cursor by the key: a to_ prefix or no_copy_self means the target field,
// so a new key about the target needs that prefix.
std::string contract_copy_check(const char* source, const char* target, const char* user) {
    const std::string from = text(source ? source : "");
    const std::string to = text(target ? target : "");
    if (!from.empty() && from == to) return "no_copy_self";
    if (from.empty()) return "contract_blank";
    if (to.empty()) return "to_contract_blank";
    contract_header h{};
    contract_header_terms t{};
    // The target is looked up first because h is shared: after the second read it holds the
    // source, whose kind and buyer the last two tests examine.
    if (contract_header_read(3, to.c_str(), 0, h, t) >= 0) return "to_contract_exists";
    if (contract_header_read(3, from.c_str(), 0, h, t) < 0) return "contract_not_found";
    if (h.kind != 'A') return "not_contract";
    if (text(field_text(h.buyer)) != text(user ? user : "")) return "not_owner";
    return "";
}

// Writes the source's header under the new number and lets the hook copy the lines, both in one
// transaction. contract_copy_check should have passed beforehand, as the owner is not tested
// again. Buyer, supplier and limits are carried over.
bool contract_copy_write(const char* source, const char* target) {
    contract_header h{};
    contract_header_terms t{};
    if (contract_header_read(3, source, 0, h, t) < 0) return false;
    // Logged while h still has the source's number; the add entry at the end carries the target's.
    contract_log(3, h, t);
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    std::snprintf(h.schedule, sizeof h.schedule, "%-10.10s", target);
    // The copy starts unused: no value, created today, not printed, not complete. Value 0 is also
    // what later keeps its supplier and company fields open in header_screen.
    h.value = 0;
    h.create_date = static_cast<int32_t>(today());
    t.print_status[0] = 'N';
    t.last_activity_date = 0;
    t.complete[0] = 'N';
    FXMarkColumns(POSCHED_FILE, -1);
    FileWritex(POSCHED_FILE, 0, -1, &h, &t, 0, sizeof h, sizeof t);
    if (errcode < 0) return false;
    // A negative answer leaves before the commit, so the header is not committed without its
    // lines. Without a hook the header alone is copied, and the user is told so after the commit.
    if (services.lines_copy && services.lines_copy(source, target) < 0) return false;
    if (tx.commit() < 0) return false;
    if (!services.lines_copy) lines_not_in_use();
    contract_log(0, h, t);
    return true;
}

namespace {

// The copy form: the target number (a new one with F6) and the source.
bool contract_copy(entry_state& s, char* number) {
    openform("contract_copy");
    char source[11] = {};
    char target[11] = {};
    std::snprintf(target, sizeof target, "%s", number);
    usefield(1, "source_contract", 0, field_ref(source), "S10");
    usefield(2, "target_contract", 0, field_ref(target), "S10");
    int start = 1;
    for (;;) {
        fkeys(fmsg("copy_keys"));
        allowkey({1, 2, 6, 9, 0});
        const int k = newget(start, 0);
        if (k == 1) {
            closform("contract_copy");
            return false;
        }
        if (k == 2) {
            if (fieldnum == 1) {
                posched_browse_contracts(true);
                po_schedule_browse(source);
            } else {
                fpopmsg("no_browse");
            }
            continue;
        }
        if (k == 6) {
            char next[32] = {};
            if (next_number(true, next, MASK_SCHEDULES))
                std::snprintf(target, sizeof target, "%s", text(next).c_str());
            continue;
        }
        if (k != 9 && k != 0) continue;
        const std::string refusal = contract_copy_check(source, target, s.user);
        if (!refusal.empty()) {
            fpopmsg(refusal, text(source), text(target));
            start = refusal.rfind("to_", 0) == 0 || refusal == "no_copy_self" ? 2 : 1;
            continue;
        }
        const bool done = contract_copy_write(source, target);
        if (!done) fpopmsg("copy_failed", text(target));
        closform("contract_copy");
        // The new number goes back to the key form only after a successful copy, so a failed or
        // abandoned one leaves the number typed there.
        if (done) std::snprintf(number, 11, "%s", text(target).c_str());
        return done;
    }
}

// The key entry: 1 to leave, else the header is read (locked outside
// enquiry) into header and terms.
int key_entry(entry_state& s, int handle, contract_header& header, contract_header_terms& terms, bool& first) {
    // Loops until the user leaves or a header passes the tests, a refusal showing a message and
    // asking again. The lock is taken by the last read, so a refused header is not held. Return 9
    // means header and terms are filled.
    openform(s.key_form);
    char number[11] = {};
    char type[2] = {};
    std::snprintf(s.user, sizeof s.user, "%s", user_id8());
    if (first && !s.preset.empty()) std::snprintf(number, sizeof number, "%s", s.preset.c_str());
    s.existing = false;
    s.created = false;
    for (;;) {
        std::string keys = fmsg("key_keys");
        std::vector<int> allowed = {1, 2, 9};
        if (!s.enquiry && !s.amend) {
            keys += "  " + fmsg("next_number");
            allowed.push_back(6);
        }
        if (s.contracts && !s.enquiry) {
            keys += "  " + fmsg("f4_copy_contract");
            allowed.push_back(4);
        }
        fkeys(keys);
        // The list ends with 0, for allowkey is handed a bare pointer and has no length to go by.
        // This must stay the last entry added.
        allowed.push_back(0);
        usefield(1, "schedule", 0, field_ref(number), "S10");
        int fields = 1;
        if (s.amend || !s.enquiry) usefield(++fields, "user_id", 0, field_ref(s.user), "S8");
        if (!s.contracts && !s.enquiry && !s.amend) usefield(++fields, "type", 0, field_ref(type), "S1");
        if (!s.enquiry) put(s.key_form, "user_name", poreq_user_name(s.user));
        int k;
        // A preset number acts as if F9 had been pressed, on the first pass only. If it is
        // refused, first is already false and the user is asked as usual.
        if (first && !s.preset.empty()) {
            k = 9;
        } else {
            allowkey(allowed.data());
            k = newget(1, 0);
        }
        first = false;
        if (k == 1) {
            // Leaving needs no right, so it is handled before the user is checked; the browse goes
            // back to schedules for whoever uses it next.
            posched_browse_contracts(false);
            return 1;
        }
        const std::string user = text(s.user);
        // The mode picks the right that is asked for: 0 to amend, 5 to keep contracts, 1 to keep
        // schedules. Enquiry asks for none.
        const char right = s.amend ? '0' : s.contracts ? '5' : '1';
        // The right to keep contracts lives in the user's contract columns.
        if (right == '5') FXMarkColumns(26, 556);
        if (!acting_user_allowed(s.user) || (!s.enquiry && !pouser_status_allowed(s.user, right))) {
            fpopmsg("activity_bad", user);
            std::snprintf(s.user, sizeof s.user, "%s", user_id8());
            continue;
        }
        posched_browse_contracts(s.contracts);
        if (k == 2) {
            posched_browse_choice(s.user, number);
            continue;
        }
        if (k == 4) {
            contract_copy(s, number);
            continue;
        }
        if (type[0] >= 'a' && type[0] <= 'z') type[0] = static_cast<char>(type[0] - 'a' + 'A');
        const char kind = s.contracts ? 'A' : type[0];
        if (k == 6) {
            // The type is tested before the counter is drawn on, so a missing type does not use up
            // a number.
            if (!s.contracts && !posched_type_valid(kind)) {
                fpopmsg("enter_type");
                continue;
            }
            char next[32] = {};
            const bool taken = next_number(s.contracts, next, handle);
            if (!taken) continue;
            std::snprintf(number, sizeof number, "%s", text(next).c_str());
            // The number taken stands above the header while it is entered.
            put(s.key_form, "schedule", number);
        } else if (k != 9 && k != 0) {
            continue;
        }
        if (text(number).empty()) {
            // A blank number steps through the headers in key order.
            char key[RECORD_KEY_MAX + 1] = {};
            contract_header next{};
            // The read at stepped_to only sets the position; the next read gives the header after
            // it, so K2 may follow K1, and contract entry passes over rows of other kinds. An
            // empty stepped_to begins at the first header, which is how stepping restarts after
            // the end of the file.
            std::snprintf(key, sizeof key, "%s", stepped_to);
            int status = ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
            for (;;) {
                status = ARead(handle, DBI_NEXT, key, 1, 0, &next, sizeof next);
                if (status < 0 || !s.contracts || next.kind == 'A') break;
            }
            if (status < 0) {
                fpopmsg("end_file");
                stepped_to[0] = '\0';
                continue;
            }
            std::memcpy(stepped_to, next.schedule, 10);
            std::snprintf(number, sizeof number, "%s", text(field_text(next.schedule)).c_str());
            put(s.key_form, "schedule", number);
            continue;
        }
        contract_header found{};
        contract_header_terms found_terms{};
        const int status = contract_header_read(0, number, 0, found, found_terms);
        // A number not on file is a new header in normal entry and a mistake in enquiry and
        // amendment. The new row is written at once, which is why created is noted: posched_entry
        // deletes it if its screen is left.
        if (status == MISSING) {
            if (s.enquiry || s.amend) {
                fpopmsg("record_missing", text(number));
                continue;
            }
            if (!pouser_read(s.user, nullptr)) {
                fpopmsg("user_invalid", user);
                continue;
            }
            if (!s.contracts && !posched_type_valid(kind)) {
                fpopmsg("enter_type");
                continue;
            }
            if (!posched_header_create(number, kind, header, terms, s.user)) continue;
            s.created = true;
            return 9;
        }
        if (status < 0) {
            fpopmsg("record_gone", text(number));
            continue;
        }
        if (s.contracts && found.kind != 'A') {
            fpopmsg("not_contract", text(number));
            continue;
        }
        if (!s.contracts) put(s.key_form, "type", std::string(1, found.kind));
        // Outside enquiry a schedule is open to its own buyer alone. A contract of another buyer
        // is let through when po_user_activity_check answers 1 for the two users.
        if (!s.enquiry && text(field_text(found.buyer)) != user) {
            if (!s.contracts) {
                fpopmsg("amending_bad", text(number));
                continue;
            }
            if (po_user_activity_check(s.user, found.buyer, 1) != 1) {
                fpopmsg("amending_bad_cont", text(number));
                continue;
            }
        }
        // The second read takes the lock and fetches the row afresh, as it may have changed or
        // gone since the first one.
        if (contract_header_read(0, number, s.enquiry ? 0 : 1, header, terms) < 0) {
            fpopmsg(errcode == LOCKED ? "record_locked" : "record_gone", text(number));
            continue;
        }
        s.existing = true;
        // An enquiry reads no user: the line names whose contract it is.
        if (s.enquiry) {
            const std::string owner(rtrim(field_text(header.buyer)));
            put(s.key_form, "user_id", owner);
            put(s.key_form, "user_name", poreq_user_name(owner.c_str()));
        }
        put(s.key_form, "last_activity",
            terms.last_activity_date ? datconv(terms.last_activity_date) : std::string());
        put(s.key_form, "print_status", std::string(1, terms.print_status[0] ? terms.print_status[0] : ' '));
        return 9;
    }
}

// True when code names this company or a purchase company of it.
bool posched_po_company(const std::string& code) {
    if (code.empty()) return false;
    if (code == text(_wdname)) return true;
    char record[WORKDIR_ROW + 1] = {};
    return ReadComp(code.c_str(), record) == 0 && co_is_po_company(record);
}

// F2 on a field of the header screen: the browse of what the field holds.
void header_field_browse(const char* field, contract_header& h, contract_header_terms& t, plsupp_row& supplier) {
    // Works on the header and terms, not on the typed buffers: header_screen stores the typing
    // first and reloads the buffers afterwards, so a choice made here reaches the screen.
    const std::string name = field ? field : "";
    char code[64] = {};
    if (name == "supplier_code") {
        std::snprintf(code, sizeof code, "%.8s", text(field_text(h.supplier_code)).c_str());
        plsupp_row row{};
        // The old code decides about the price list: the chosen supplier's list is taken when the
        // supplier differs or no list was given, so picking the same supplier again keeps a list
        // typed by hand.
        const std::string before = text(field_text(h.supplier_code));
        if (!browse_generic(-1, code, fmsg("suppliers").c_str(), 0, 0, text(field_text(h.pl_company)).c_str(), 1, 0,
                            &row))
            return;
        field_set(h.supplier_code, text(field_text(row.supplier)));
        posched_supplier_read(h, supplier);
        if (text(field_text(h.price_list)).empty() || before != text(field_text(h.supplier_code)))
            field_set(h.price_list, text(field_text(supplier.price_list)));
    } else if (name == "pl_company") {
        std::snprintf(code, sizeof code, "%.8s", text(field_text(h.pl_company)).c_str());
        if (dir_browse(code, co_is_po_company) == -1) field_set(h.pl_company, text(code));
    } else if (name == "price_list") {
        if (plist_browse_po(text(field_text(h.supplier_code)).c_str(), code)) field_set(h.price_list, text(code));
    } else if (name == "delivery_address") {
        if (using_da0769()) {
            posched_delivery_choose(h, t);
        } else {
            std::snprintf(code, sizeof code, "%.10s", text(field_text(t.del_addr_code)).c_str());
            if (gen_addr_browse(code)) field_set(t.del_addr_code, text(code));
        }
    } else if (name == "location_code") {
        std::snprintf(code, sizeof code, "%.10s", text(field_text(t.location)).c_str());
        const posched_header_browses& b = posched_header_browses_in_use();
        if (!b.location) fpopmsg("no_browse");
        else if (b.location(code, "")) field_set(t.location, text(code));
    } else if (name == "suspended_reason" || name == "payment_terms" || name == "delivery_terms") {
        // These narrative types must match those that header_side_checks tests on F9, or a code
        // chosen here could be refused there.
        const char* type = name == "suspended_reason" ? "058" : name == "payment_terms" ? "060" : "059";
        char* target = name == "suspended_reason" ? t.suspended_reason
                       : name == "payment_terms" ? t.payment_terms
                                                 : t.delivery_terms;
        const size_t width = name == "suspended_reason" ? sizeof t.suspended_reason
                             : name == "payment_terms"  ? sizeof t.payment_terms
                                                        : sizeof t.delivery_terms;
        char chosen[16] = {};
        std::snprintf(chosen, sizeof chosen, "%s", text(field_text(target, width)).c_str());
        // Payment terms keep 4 characters of the code.
        if (narr_code_browse(type, chosen, nullptr) == -1) field_set(target, width, text(chosen).substr(0, width - 1));
    } else if (name.rfind("cross_reference_", 0) == 0) {
        // The last digit of the name gives the slot: cross_reference_3 gives 2, which begins at
        // byte 22 of cross_references. Slots are 11 bytes apart and 10 characters are written.
        const int i = name.back() - '1';
        const posched_header_browses& b = posched_header_browses_in_use();
        if (i < 0 || i > 4 || !b.cross_reference) {
            fpopmsg("no_browse");
        } else if (b.cross_reference(code)) {
            field_pad(t.cross_references + 11 * i, 10, text(code).substr(0, 10));
        }
    } else {
        fpopmsg("no_browse");
    }
}

// The checks of F9 beyond the header's own values: delivery address,
// location, stopped supplier, the rate of a supplier without currency and
// the narrative codes of a contract. The message key of the refusal ("" when
// its pop-up was shown already) with *field set; "" and no field when all pass.
std::string header_side_checks(contract_header& h, contract_header_terms& t, const plsupp_row& supplier,
                               std::string& prev_delivery, const char** field) {
    auto fail = [&](const char* key, const char* at) {
        *field = at;
        return std::string(key);
    };
    const std::string code = text(field_text(t.del_addr_code));
    // A new address code makes the old source stale, so the source is blanked and the address
    // filled again before the check. prev_delivery then takes the code, so a further F9 does not
    // fill it again.
    if (using_da0238() && using_da0769() && code != prev_delivery) {
        t.del_addr_source[0] = ' ';
        posched_delivery_fill(h, t);
        prev_delivery = code;
    }
    if (using_da0238()) {
        char source = t.del_addr_source[0] ? t.del_addr_source[0] : ' ';
        if (!poreq_delivery_address(code.c_str(), &source)) return fail("unknown_del_address", "delivery_address");
    }
    const std::string location = text(field_text(t.location));
    if (using_da0361() && !location.empty() && !poreq_location_exists(location.c_str())) {
        fpopmsg("loc_code_not_found", location);
        return fail("", "location_code");
    }
    if (posched_supplier_stopped(supplier)) return fail("supplier_stopped", "supplier_code");
    if (h.kind != 'A') return "";
    // Without a currency there is nothing to convert, yet without DA0659 posched_cost_convert
    // would multiply by a fixed rate all the same. The rate is therefore set to 0 with a message,
    // and the header is not refused for it.
    if (t.contract_rate > 0 && text(field_text(supplier.currency)).empty()) {
        fpopmsg("contract_rate_zero");
        t.contract_rate = 0;
    }
    if (!narr_code_check("058", text(field_text(t.suspended_reason)).c_str(), 1, 1))
        return fail("", "suspended_reason");
    if (!narr_code_check("060", text(field_text(t.payment_terms)).c_str(), 1, 1)) return fail("", "payment_terms");
    if (!narr_code_check("059", text(field_text(t.delivery_terms)).c_str(), 1, 1)) return fail("", "delivery_terms");
    return "";
}

// One entry of a contract's header: the header and terms as they started,
// the supplier, the typed fields the form is bound to (in the order bound,
// names) and what the checks compare with.
struct header_entry {
    // The header and terms are the caller's own records, edited in place; start and start_terms
    // are the copies that leaving restores and the change test compares with. Values reach the
    // form's buffers through header_load and come back through header_take_typed.
    entry_state& s;
    contract_header& h;
    contract_header_terms& t;
    contract_header start{};
    contract_header_terms start_terms{};
    bool was_suspended = false, was_complete = false, is_new = false, delivery_lines = false, by_list = false;
    plsupp_row supplier{};
    std::string prev_supplier{}, prev_company{}, prev_delivery{};
    char location_use[2] = {' ', 0};
    int vd = 0;
    char supplier_code[9] = {}, supplier_ref[21] = {}, pl_company[9] = {}, nl_company[17] = {}, del_code[11] = {};
    char suspended[2] = {};
    char price_list[4] = {}, expiry[11] = {}, description[21] = {}, max_value[21] = {}, max_action[21] = {};
    char location[11] = {}, consolidate[2] = {};
    char complete[2] = {}, print_status[2] = {};
    char payment[5] = {}, delivery[11] = {}, reason[11] = {}, rate[21] = {};
    char xref[5][11] = {};
    // The supplier, companies, delivery address and rate of a contract that
    // orders were raised against stay as they are.
    bool open_fields = false, rate_key = false;
    int start_field = 1;
    // The text as typed is kept because the header can hold a valid day only; a bad date is
    // reported when the header is accepted, not on the other keys.
    std::string typed_expiry{};
    bool typed_expiry_bad = false;
    int n = 0;
    // Indexed by field number from 1, with entry 0 unused. header_bind fills at most 24 entries,
    // so 40 leaves room.
    const char* names[40] = {};
    std::string company{}, code{};  // as accepted by the company and supplier checks
};

// The typed fields from the header and terms.
void header_load(header_entry& e) {
    // Suspended, complete and print_status are not reloaded here: header_screen sets their buffers
    // once, and code that changes them in the records has to change the buffer too, as
    // header_accepted does for complete.
    std::snprintf(e.supplier_code, sizeof e.supplier_code, "%s", text(field_text(e.h.supplier_code)).c_str());
    std::snprintf(e.supplier_ref, sizeof e.supplier_ref, "%s", text(field_text(e.h.supplier_ref)).c_str());
    std::snprintf(e.pl_company, sizeof e.pl_company, "%s", text(field_text(e.h.pl_company)).c_str());
    std::snprintf(e.nl_company, sizeof e.nl_company, "%s", text(field_text(e.h.nl_company)).c_str());
    std::snprintf(e.del_code, sizeof e.del_code, "%s", text(field_text(e.t.del_addr_code)).c_str());
    std::snprintf(e.price_list, sizeof e.price_list, "%s", text(field_text(e.h.price_list)).c_str());
    std::snprintf(e.expiry, sizeof e.expiry, "%s", e.h.expiry_date ? datconv(e.h.expiry_date).c_str() : "");
    std::snprintf(e.description, sizeof e.description, "%s", text(field_text(e.h.description)).c_str());
    std::snprintf(e.max_value, sizeof e.max_value, "%s", money(e.h.max_value, e.vd).c_str());
    std::snprintf(e.max_action, sizeof e.max_action, "%s", money(e.h.max_value_action, e.vd).c_str());
    std::snprintf(e.location, sizeof e.location, "%s", text(field_text(e.t.location)).c_str());
    std::snprintf(e.consolidate, sizeof e.consolidate, "%s", text(field_text(e.t.consolidated)).c_str());
    std::snprintf(e.payment, sizeof e.payment, "%s", text(field_text(e.t.payment_terms)).c_str());
    std::snprintf(e.delivery, sizeof e.delivery, "%s", text(field_text(e.t.delivery_terms)).c_str());
    std::snprintf(e.reason, sizeof e.reason, "%s", text(field_text(e.t.suspended_reason)).c_str());
    std::snprintf(e.rate, sizeof e.rate, "%.*f", posched_rate_decimals(), e.t.contract_rate);
    for (int i = 0; i < 5; ++i)
        std::snprintf(e.xref[i], sizeof e.xref[i], "%s", text(field_text(e.t.cross_references + 11 * i, 11)).c_str());
}

// The form's fields bound, in their order.
void header_bind(header_entry& e) {
    // The set of fields, and with it their numbers, depends on the kind of header, the projects in
    // use and the contract's value; other code therefore finds a field through names, not by a
    // fixed number.
    e.n = 0;
    std::fill(std::begin(e.names), std::end(e.names), nullptr);
    auto use = [&](const char* name, char* buffer, size_t size, const char* format) {
        usefield(++e.n, name, 0, field_ref(buffer, size), format);
        e.names[e.n] = name;
    };
    if (e.open_fields) {
        use("supplier_code", e.supplier_code, sizeof e.supplier_code, "S8");
        use("supplier_ref", e.supplier_ref, sizeof e.supplier_ref, "S20");
        use("pl_company", e.pl_company, sizeof e.pl_company, "S8");
        use("nl_company", e.nl_company, sizeof e.nl_company, "S16");
        if (using_da0238()) use("delivery_address", e.del_code, sizeof e.del_code, "S10");
    }
    use("suspended", e.suspended, sizeof e.suspended, "U1");
    if (e.by_list) use("price_list", e.price_list, sizeof e.price_list, "S3");
    use("expiry_date", e.expiry, sizeof e.expiry, "S8");
    use("description", e.description, sizeof e.description, "S20");
    if (e.h.kind != 'B') {
        use("max_value", e.max_value, sizeof e.max_value, "S20");
        use("max_value_action", e.max_action, sizeof e.max_action, "S20");
    }
    if (using_da0361() && e.location_use[0] == 'A') use("location_code", e.location, sizeof e.location, "S10");
    if (using_da0682()) use("consolidate", e.consolidate, sizeof e.consolidate, "S1");
    if (e.h.kind == 'A') {
        // A contract complete at the start has no field to undo it with; its buffer still says Y,
        // and header_take_typed writes that back.
        if (!e.was_complete) use("complete", e.complete, sizeof e.complete, "U1");
        use("print_status", e.print_status, sizeof e.print_status, "S1");
        // Terms of payment and delivery can be changed while the contract has no value, and later
        // only where POUPDTERMS is YES.
        if (e.h.value == 0 || text(syskey_get("POUPDTERMS", "00")) == "YES") {
            use("payment_terms", e.payment, sizeof e.payment, "S4");
            use("delivery_terms", e.delivery, sizeof e.delivery, "S10");
        }
        use("suspended_reason", e.reason, sizeof e.reason, "S10");
        // Two-leg rates are set on F4 only.
        if (e.open_fields && !using_da0659()) use("contract_rate", e.rate, sizeof e.rate, "S10");
        static const char* const xref_names[] = {"cross_reference_1", "cross_reference_2", "cross_reference_3",
                                                 "cross_reference_4", "cross_reference_5"};
        for (int i = 0; i < 5; ++i) use(xref_names[i], e.xref[i], sizeof e.xref[i], "S10");
    }
}

// The clerk's key, with the cursor where it was left.
int header_ask(header_entry& e) {
    if (e.start_field > e.n) e.start_field = 1;
    std::string keys = fmsg(e.s.existing ? "header_keys_5" : "header_keys");
    std::vector<int> allowed = {1, 8, 9};
    if (e.is_new || e.s.contracts || e.by_list) {
        keys += "  " + fmsg("f2_browse");
        allowed.push_back(2);
    }
    if (e.s.existing) allowed.push_back(5);
    if (e.delivery_lines) {
        keys += "  " + fmsg("f7_delivery_address");
        allowed.push_back(7);
    }
    if (e.rate_key) {
        keys += "  " + fmsg("F4_EMU_Rates");
        allowed.push_back(4);
    }
    fkeys(keys);
    allowed.push_back(0);
    allowkey(allowed.data());
    const int k = newget(e.start_field, 0);
    // The field is kept in start_field, where header_screen looks up which field F2 was pressed
    // on; a number outside the binding counts as field 1.
    const int at = fieldnum >= 1 && fieldnum <= e.n ? fieldnum : 1;
    e.start_field = at;
    return k;
}

// The cursor to the field of that name, where it is bound.
void header_cursor_to(header_entry& e, const char* field) {
    for (int i = 1; i <= e.n; ++i)
        if (field && std::strcmp(e.names[i], field) == 0) e.start_field = i;
}

// The typed fields into the header and terms.
void header_take_typed(header_entry& e) {
    // Buffers without a bound field are written back as well. They hold what was last loaded, so
    // code that changes the header or terms must call header_load before the next question, or the
    // change is overwritten here.
    field_set(e.h.supplier_code, text(e.supplier_code));
    field_set(e.h.supplier_ref, text(e.supplier_ref));
    field_set(e.h.pl_company, text(e.pl_company));
    field_set(e.h.nl_company, text(e.nl_company));
    field_set(e.t.del_addr_code, text(e.del_code));
    e.h.suspended = e.suspended[0];
    field_set(e.h.price_list, text(e.price_list));
    e.typed_expiry = text(e.expiry);
    // An empty date gives day 0, no expiry. A text that datchk does not turn into a positive day
    // sets the flag, and the header keeps the day it had.
    long day = 0;
    e.typed_expiry_bad = false;
    if (!e.typed_expiry.empty()) {
        day = datchk(e.typed_expiry);
        if (day <= 0) e.typed_expiry_bad = true;
    }
    if (!e.typed_expiry_bad) e.h.expiry_date = static_cast<int32_t>(day);
    field_set(e.h.description, text(e.description));
    e.h.max_value = std::atof(e.max_value);
    e.h.max_value_action = std::atof(e.max_action);
    field_set(e.t.location, text(e.location));
    field_set(e.t.consolidated, text(e.consolidate));
    if (e.h.kind == 'A') {
        e.t.complete[0] = e.complete[0];
        e.t.print_status[0] = e.print_status[0];
        field_set(e.t.payment_terms, text(e.payment));
        field_set(e.t.delivery_terms, text(e.delivery));
        field_set(e.t.suspended_reason, text(e.reason));
        // Taken under the same condition that binds the field, since elsewhere the buffer is only
        // a rounded display of the rate.
        if (e.open_fields && !using_da0659()) e.t.contract_rate = std::atof(e.rate);
        for (int i = 0; i < 5; ++i) field_pad(e.t.cross_references + 11 * i, 10, text(e.xref[i]));
    }
}

// The company and supplier, for F8, F9 and F4, and the price list of a
// supplier that changed. False (the cursor on the field) when refused.
bool header_supplier_passes(header_entry& e, int k) {
    e.company = text(field_text(e.h.pl_company));
    // An unchanged company is not tested again, so an existing header is not refused over a
    // company it already has.
    if (e.company != e.prev_company && !posched_po_company(e.company)) {
        fpopmsg("invalid_company", e.company);
        header_cursor_to(e, "pl_company");
        return false;
    }
    e.code = text(field_text(e.h.supplier_code));
    // The supplier is looked up per company, so a change of either one calls for a new look-up. A
    // blank code is refused even when nothing changed.
    const bool supplier_changed = e.code != e.prev_supplier || e.company != e.prev_company;
    if (e.code.empty() || supplier_changed) {
        plsupp_row found{};
        if (e.code.empty() || !supplier_for_company(e.company.c_str(), e.code.c_str(), &found)) {
            fpopmsg("invalid_supplier", e.code);
            header_cursor_to(e, "supplier_code");
            return false;
        }
        e.supplier = found;
        if (e.is_new)
            posched_currency_setup(e.company.c_str(), text(field_text(e.supplier.currency)).c_str(), e.t, e.h, false);
        posched_supplier_show(e.s.header_form, e.supplier);
        putfield(e.s.header_form, "supplier_name", text(field_text(e.supplier.name)));
    }
    if (e.by_list && (k != 4 || using_da0659())) {
        if (supplier_changed && text(field_text(e.h.price_list)).empty())
            field_set(e.h.price_list, text(field_text(e.supplier.price_list)));
        // Noted before the list is checked: after a refusal the supplier no longer counts as
        // changed, so the next try does not fill a blank list from the supplier again.
        e.prev_supplier = e.code;
        e.prev_company = e.company;
        std::snprintf(e.price_list, sizeof e.price_list, "%s", text(field_text(e.h.price_list)).c_str());
        const int lists = FileOpen(POLIST_FILE, 1);
        if (lists >= 0 && !price_list_check(lists, 1, text(field_text(e.h.price_list)).c_str(), e.code.c_str(), 0, 1)) {
            header_cursor_to(e, "price_list");
            return false;
        }
    }
    e.prev_supplier = e.code;
    e.prev_company = e.company;
    return true;
}

// The header accepted: its checks, the complete warning and the change
// noted. True when it stands.
bool header_accepted(header_entry& e) {
    // The bad date is refused first, because the header still holds the previous day and its own
    // checks would judge that one.
    if (e.typed_expiry_bad) {
        fpopmsg("invalid_expiry", e.typed_expiry);
        header_cursor_to(e, "expiry_date");
        return false;
    }
    const char* field = nullptr;
    std::string refusal = posched_header_check(e.h, e.t, e.is_new, e.was_suspended, &field);
    if (refusal.empty() && !field) refusal = header_side_checks(e.h, e.t, e.supplier, e.prev_delivery, &field);
    // A refusal shows itself by a key, a field or both; a field without a key means that the
    // pop-up has been shown.
    if (!refusal.empty() || field) {
        if (!refusal.empty()) fpopmsg(refusal, text(field_text(e.h.schedule)));
        // The checks may have altered the records, such as a blanked suspension reason or a fixed
        // rate set to 0, so the buffers are loaded again before the next question.
        header_load(e);
        header_cursor_to(e, field);
        return false;
    }
    header_load(e);
    // Asked only when a contract not complete at the start is now marked Y, and only key 9
    // confirms. Otherwise N goes into both the terms and the buffer, since header_load does not
    // carry this field.
    if (e.h.kind == 'A' && !e.was_complete && e.t.complete[0] == 'Y' && fpopmsg("complete_warning") != 9) {
        e.t.complete[0] = 'N';
        e.complete[0] = 'N';
        return false;
    }
    // Compared byte by byte with the copies taken when the screen opened, so a default company
    // filled in for a new header counts as a change too.
    posched_header_changed_set(std::memcmp(&e.start, &e.h, sizeof e.h) != 0 ||
                               std::memcmp(&e.start_terms, &e.t, sizeof e.t) != 0);
    fkeys("");
    closform(e.s.header_form);
    // Later cost conversions use the file-level state of the currency code, so it is set up for
    // the supplier and company now accepted. An existing contract whose supplier was changed gets
    // its new factor here.
    if (!using_da0659())
        posched_currency_setup(e.company.c_str(), text(field_text(e.supplier.currency)).c_str(), e.t, e.h, true);
    return true;
}

// The header screen: 9 accepted, 5 delete confirmed, 1 left.
int header_screen(entry_state& s, contract_header& h, contract_header_terms& t) {
    openform(s.header_form);
    // The copies are taken before the defaults below are filled in, so leaving gives back the
    // records as they came.
    header_entry e{.s = s, .h = h, .t = t, .start = h, .start_terms = t};
    e.was_suspended = h.suspended == 'Y';
    e.was_complete = t.complete[0] == 'Y';
    e.is_new = s.created;
    e.delivery_lines = using_da0238() && using_da0769();
    e.by_list = std::string(syskey_get("POPRICING", "00")).substr(0, 1) == "P";
    // A new header buys in the current company unless the form says otherwise.
    if (e.is_new && text(field_text(h.pl_company)).empty()) field_set(h.pl_company, std::string(_wdname).substr(0, 8));
    plsupp_row& supplier = e.supplier;
    // The order matters: the supplier gives the currency, the currency set-up gives the decimals,
    // and header_load formats the amounts with them.
    posched_supplier_read(h, supplier);
    posched_currency_setup(text(field_text(h.pl_company)).c_str(), text(field_text(supplier.currency)).c_str(), t, h,
                           s.existing);
    posched_header_display(s.header_form, h, supplier, t);
    posched_supplier_show(s.header_form, supplier);
    e.prev_supplier = text(field_text(h.supplier_code));
    e.prev_company = text(field_text(h.pl_company));
    e.prev_delivery = text(field_text(t.del_addr_code));
    if (using_da0361()) pouser_location_use(h.buyer, e.location_use);
    e.vd = posched_value_decimals();
    e.suspended[0] = h.suspended;
    e.complete[0] = t.complete[0] ? t.complete[0] : 'N';
    e.print_status[0] = t.print_status[0] ? t.print_status[0] : 'N';
    header_load(e);
    // A new header, or a contract with no value yet, may still change supplier, companies and
    // delivery address; an existing schedule may not.
    e.open_fields = e.is_new || (h.kind == 'A' && h.value == 0);
    e.rate_key = using_da0659() && h.kind == 'A' && e.open_fields;
    for (;;) {
        header_bind(e);
        const int k = header_ask(e);
        if (k == 1) {
            // The typing is dropped in memory, nothing having been written here. For a header just
            // created, posched_entry then deletes the row.
            h = e.start;
            t = e.start_terms;
            fkeys("");
            closform(s.header_form);
            return 1;
        }
        header_take_typed(e);
        if (k == 2) {
            header_field_browse(e.names[e.start_field], h, t, supplier);
            header_load(e);
            posched_header_display(s.header_form, h, supplier, t);
            continue;
        }
        if (k == 5 && s.existing) {
            // The deletion itself is left to posched_entry, which acts on the 5 returned; here the
            // contract is tested and the user asked, with 9 as the confirming key. Schedules skip
            // the test.
            if (s.contracts && !contract_deletable(h, t)) {
                fpopmsg("active_contract", text(field_text(h.schedule)));
                continue;
            }
            if (fpopmsg("confirm_delete", text(field_text(h.schedule))) != 9) continue;
            fkeys("");
            closform(s.header_form);
            return 5;
        }
        if (k == 7 && e.delivery_lines) {
            if (text(field_text(t.del_addr_code)) != e.prev_delivery) {
                t.del_addr_source[0] = ' ';
                posched_delivery_fill(h, t);
                e.prev_delivery = text(field_text(t.del_addr_code));
            }
            hideform(s.header_form);
            posched_delivery_screen(h, t, e.open_fields);
            header_load(e);
            posched_header_display(s.header_form, h, supplier, t);
            continue;
        }
        if (k != 9 && k != 0 && k != 8 && k != 4) continue;
        // F8, F9 and F4 need a valid company and supplier, since the details, the rates and the
        // acceptance rest on the supplier read here.
        if (!header_supplier_passes(e, k)) continue;
        if (k == 8) {
            hideform(s.header_form);
            posched_supplier_details(supplier, text(field_text(h.supplier_ref)).c_str());
            posched_header_display(s.header_form, h, supplier, t);
            posched_supplier_show(s.header_form, supplier);
            continue;
        }
        if (k == 4) {
            if (e.rate_key && posched_rates_key(s.header_form, supplier, t)) header_load(e);
            continue;
        }
        if (header_accepted(e)) return 9;
    }
}

// Set by header_accepted and cleared by posched_entry for each header; it helps decide on the log
// entry and contract_touch.
bool header_changed_flag = false;

// The lines of the header, through the later work.
void lines(entry_state& s, contract_header& h, contract_header_terms& t) {
    openform(s.line_form);
    put(s.line_form, "schedule", text(field_text(h.schedule)));
    put(s.line_form, "description", text(field_text(h.description)));
    // A contract without a maximum shows the total of its lines, so the total is worked out before
    // posched_summary_show reads it.
    if (h.kind == 'A' && h.max_value <= 0) posched_total_recompute(h);
    posched_summary_show(s.line_form, h, t);
    // Kind B goes to the date screen and the other kinds to line entry, both through hooks; a true
    // answer of the line hook marks the contract lines as changed.
    if (h.kind == 'B') {
        if (services.date_lines)
            services.date_lines("sched_dates", h, s.enquiry, s.existing, s.amend, s.user, t, s.po_type.c_str());
        else
            lines_not_in_use();
    } else if (services.lines_entry) {
        const bool contract = h.kind == 'A';
        if (services.lines_entry(contract ? "contract_lines" : "sched_lines", contract ? "contract_lines_2" : "sched_lines",
                                 h, s.enquiry, s.amend, s.user, t))
            contract_lines_changed_set(true);
    } else {
        lines_not_in_use();
    }
    closform(s.line_form);
}

}  // namespace

namespace {

pouser_row authority_user{};
pouser_x authority_ext{};
double load_total = 0;
double load_max_value = 0;

void remember_load_values(const contract_header& h) {
    posched_total_recompute(h);
    posched_load_values_set(contract_total(), h.max_value);
}

}  // namespace

void posched_user_load(const char* user) {
    authority_user = {};
    authority_ext = {};
    FXMarkColumns(26, -1);
    // An answer other than 1 leaves both records zeroed, so a user not found has limit 0 and is
    // over it for a positive value.
    if (pouser_read_ext(user ? user : "", &authority_user, &authority_ext) != 1) {
        authority_user = {};
        authority_ext = {};
    }
}

double posched_user_contract_limit() { return authority_ext.contract_limit; }

// Judges the contract by its maximum when it has one, otherwise by the total of its lines, so
// posched_user_load must have run, and posched_total_recompute too for the total. With limit 400 a
// maximum of 500 is over; a total of 400 is not.
bool posched_over_user_limit(const contract_header& header) {
    const double value = header.max_value > 0 ? header.max_value : contract_total();
    return value > authority_ext.contract_limit;
}

// Adds up the contract's lines into the shared total, leaving out those of type C. The total is
// set to 0 first, so a contract without lines gives 0 and not the last contract's sum.
void posched_total_recompute(const contract_header& header) {
    contract_total_set(0);
    const int h = FileOpen(POSCHEDD_FILE, 2);
    if (h < 0) return;
    const std::string prefix = contract_number_key(header.schedule);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    contract_line line{};
    ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
    while (ARead(h, DBI_NEXT, k, 1, 0, &line, sizeof line) >= 0 && std::memcmp(&line, prefix.data(), 10) == 0)
        if (line.line_type[0] != 'C') contract_total_add(contract_line_value(line));
}

void posched_summary_show(const char* form, const contract_header& header, const contract_header_terms& terms) {
    putfield(form, "suspended_msg", fmsg("suspended_msg"));
    putfield(form, "suspended", std::string(1, header.suspended == 'Y' ? 'Y' : 'N'));
    const bool contract = header.kind == 'A';
    putfield(form, "complete_msg", contract && terms.complete[0] == 'Y' ? fmsg("complete_msg") : "");
    const bool totalled = contract && header.max_value <= 0;
    putfield(form, "total_msg", totalled ? fmsg("total_msg") : "");
    putfield(form, "total", totalled ? money(contract_total(), contract_value_decimals()) : "");
}

// Total and maximum as they were before editing, kept so that they can be set against the new
// ones.
void posched_load_values_set(double total_at_load, double old_max_value) {
    load_total = total_at_load;
    load_max_value = old_max_value;
}
double posched_total_at_load() { return load_total; }
double posched_old_max_value() { return load_max_value; }

void posched_header_changed_set(bool on) { header_changed_flag = on; }
bool posched_header_changed() { return header_changed_flag; }

// Mode E enquires, A amends and another value is normal entry; kind C means contracts. A preset
// number makes it a sub-run: it handles one header at most and returns 1, or 0 when it could not
// start. Without a preset it is the whole program and ends through finish.
int posched_entry(const char* mode, const char* kind, const char* preset, const char* po_type) {
    entry_state s;
    s.enquiry = mode && std::strcmp(mode, "E") == 0;
    s.amend = mode && std::strcmp(mode, "A") == 0;
    s.contracts = kind && std::strcmp(kind, "C") == 0;
    s.preset = text(preset ? preset : "");
    s.po_type = po_type ? po_type : "";
    s.sub = !s.preset.empty();
    std::unique_ptr<app_context_scope> outer;
    if (s.sub) outer = std::make_unique<app_context_scope>("pq", "schedule_entry", 10);
    else setapp("pq", "schedule_entry", 10);
    if (s.contracts && !using_da0534_alias()) {
        fpopmsg("proj_not_installed", "DA0534");
        if (s.sub) return 0;
        finish(1);
    }
    if (s.contracts) {
        s.key_form = "contract_main";
        s.header_form = "contract_header";
        s.line_form = "contract_line_header";
    }
    // posched_header_check reads this mode to decide whether line end dates are tested, so it is
    // set before the loop.
    contract_mode_set(s.contracts);
    gettime();
    if (!s.sub) {
        blkscn();
        header(fmsg(s.contracts ? "contract_title" : "schedule_title"), "1.24");
    }
    const int handle = FileOpen(POSCHED_FILE, 0);
    if (handle < 0) {
        fpopmsg("open_failed", "posched.m");
        if (s.sub) return 0;
        finish(1);
    }
    bool first = true;
    for (;;) {
        contract_header h{};
        contract_header_terms t{};
        if (key_entry(s, handle, h, t, first) == 1) break;
        if (s.contracts) contract_log(2, h, t);
        // Cleared before the work on each header, or a change made to the last one would be logged
        // for this one.
        contract_lines_changed_set(false);
        posched_header_changed_set(false);
        // In amend mode the header cannot change on its screen: what it
        // was is what it is.
        if (s.contracts) remember_load_values(h);
        if (s.enquiry || s.amend) {
            plsupp_row supplier{};
            if (posched_header_view(s.header_form, h, supplier, s.user, s.amend, t, s.po_type.c_str()) == 9)
                lines(s, h, t);
        } else {
            // The default is set before header_screen takes its copies, so it does not count as a
            // change by the user.
            if (using_da0361() && services.location_default) {
                char location[11] = {};
                services.location_default(location, h, t, s.existing, s.user);
                field_set(t.location, location);
            }
            const int k = header_screen(s, h, t);
            if (k == 9) {
                lines(s, h, t);
                // A new contract is logged as added and an existing one as changed; one opened and
                // accepted without a change gets neither entry nor a new activity day.
                if (s.contracts && (posched_header_changed() || contract_lines_changed() || s.created)) {
                    contract_log(s.created ? 0 : 5, h, t);
                    contract_touch(t);
                }
                if (s.contracts && services.print_offer && services.print_offer(h, t)) {
                    contract_printed(t);
                    contract_log(4, h, t);
                }
                // The single write comes after the touch and the print, so that the activity day
                // and print status they set are stored too.
                if (contract_header_rewrite(0, h, t) < 0) fpopmsg("write_failed", text(field_text(h.schedule)));
            } else if (s.created || k == 5) {
                // Reached for a confirmed deletion and for a new header whose screen was left. The
                // log entry comes first and is made for the confirmed deletion only.
                if (k == 5) contract_log(1, h, t);
                if (!posched_delete(h)) fpopmsg("delete_failed", text(field_text(h.schedule)));
            }
        }
        FileUnlock(POSCHED_FILE, 0);
        closform(s.key_form);
        if (s.sub) break;
    }
    closform(s.key_form);
    if (s.sub) return 1;
    finish(0);
}

int posched_entry_program(program_params params) {
    // Started on one number from the command line there is no caller whose
    // header stands on the screen: the program shows its own.
    if (params[2] && *params[2]) {
        setapp("pq", "schedule_entry", 10);
        blkscn();
        header(fmsg(params[1] && std::strcmp(params[1], "C") == 0 ? "contract_title" : "schedule_title"), "1.24");
    }
    // The four parameters are mode, kind, number and order type: A, C and K1 amend contract K1.
    return posched_entry(params[0], params[1], params[2], params[3]);
}
