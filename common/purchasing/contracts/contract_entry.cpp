#include "common/purchasing/contracts/contract_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_browses.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_approval/requisition_approval.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/screens/maintenance/mask_numbers.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/password.h"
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
#include "tables/purchase_orders.h"
#include "tables/user_activity.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int NLUACT_FILE = 574;

posched_line_services services;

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

std::string text(std::string_view field) { return std::string(rtrim(field)); }

void put(const char* form, const char* field, const std::string& value) { putfield(form, field, value); }

std::string money(double v, int decimals) {
    char b[40];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

void lines_not_in_use() { fpopmsg("lines_not_in_use"); }

// The user typed on the key form acts only after his password: a user who
// is not the one logged in must have a login row whose password he gives.
bool acting_user_allowed(const char* typed) {
    const std::string who = text(typed);
    if (who == text(user_id8())) return true;
    nluact_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", who.c_str());
    if (who.empty() || !FileRead(NLUACT_FILE, 1, 'D', 1, key, 0, &row, 0) || errcode < 0) return false;
    char password[64] = {};
    entpass(fmsg("password_txt"), password, sizeof password);
    const bool right = pwcryp_matches(password, std::string(field_text(row.password, sizeof row.password)).c_str());
    std::memset(password, 0, sizeof password);
    return right;
}

void show_header(entry_state& s, const contract_header& h, const contract_header_terms& t) {
    const char* f = s.header_form;
    put(f, "schedule", text(field_text(h.schedule)));
    put(f, "type_msg", fmsg(h.kind == 'A' ? "type_A" : h.kind == 'B' ? "type_B" : "type_C"));
    put(f, "supplier_code", text(field_text(h.supplier_code)));
    put(f, "supplier_ref", text(field_text(h.supplier_ref)));
    put(f, "pl_company", text(field_text(h.pl_company)));
    put(f, "nl_company", text(field_text(h.nl_company)));
    put(f, "suspended", std::string(1, h.suspended));
    put(f, "expiry_date", h.expiry_date ? datconv(h.expiry_date) : "");
    put(f, "description", text(field_text(h.description)));
    put(f, "create_date", h.create_date ? datconv(h.create_date) : "");
    const int vd = contract_value_decimals();
    if (h.kind != 'B') {
        put(f, "max_value", money(h.max_value, vd));
        put(f, "max_value_action", money(h.max_value_action, vd));
        put(f, "value", money(h.value, vd));
    }
    if (h.kind == 'A') {
        put(f, "complete", std::string(1, t.complete[0] ? t.complete[0] : 'N'));
        put(f, "print_status", std::string(1, t.print_status[0] ? t.print_status[0] : 'N'));
        put(f, "payment_terms", text(field_text(t.payment_terms)));
        put(f, "delivery_terms", text(field_text(t.delivery_terms)));
        put(f, "suspended_reason", text(field_text(t.suspended_reason)));
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.*f", text(syskey_get("EXCHROUND", "00")) == "NO" ? 9 : 6, t.contract_rate);
        put(f, "contract_rate", rate);
    }
}

}  // namespace

void posched_set_line_services(const posched_line_services& s) { services = s; }
posched_line_services posched_line_services_now() { return services; }

bool posched_type_valid(char type) { return type == 'B' || type == 'C'; }

bool posched_date_current(long day) { return day == 0 || day >= today(); }

void contract_touch(contract_header_terms& terms) {
    terms.last_activity_date = static_cast<int32_t>(today());
    terms.print_status[0] = 'N';
}

void contract_printed(contract_header_terms& terms) { terms.print_status[0] = 'Y'; }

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
    if (contract_header_read(0, number, 1, header, terms) < 0) {
        fpopmsg(errcode == LOCKED ? "record_locked" : "record_gone", text(number));
        return false;
    }
    return true;
}

bool posched_delete(const contract_header& header) {
    const std::string number = contract_number_key(header.schedule);
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    const int lines = FileOpen(POSCHEDD_FILE, 2);
    if (lines < 0) return false;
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
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 3, -1, 'N', 1, key, 0, &line, &terms, 0, sizeof line, sizeof terms);
    }
    while (errcode >= 0 && std::memcmp(&line, number.data(), 10) == 0) {
        if (terms.line_end_date > header.expiry_date) {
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

std::string posched_header_check(contract_header& header, contract_header_terms& terms, bool is_new,
                                 bool was_suspended, const char** field) {
    auto fail = [&](const char* key, const char* at) {
        if (field) *field = at;
        return std::string(key);
    };
    if (header.suspended != 'Y' && header.suspended != 'N') return fail("invalid_suspend", "suspended");
    if (header.expiry_date != 0 && header.expiry_date < today()) return fail("invalid_expiry", "expiry_date");
    if (contract_mode() && !posched_expiry_check(header)) return fail("", "expiry_date");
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

std::string contract_copy_check(const char* source, const char* target, const char* user) {
    const std::string from = text(source ? source : "");
    const std::string to = text(target ? target : "");
    if (!from.empty() && from == to) return "no_copy_self";
    if (from.empty()) return "contract_blank";
    if (to.empty()) return "to_contract_blank";
    contract_header h{};
    contract_header_terms t{};
    if (contract_header_read(3, to.c_str(), 0, h, t) >= 0) return "to_contract_exists";
    if (contract_header_read(3, from.c_str(), 0, h, t) < 0) return "contract_not_found";
    if (h.kind != 'A') return "not_contract";
    if (text(field_text(h.buyer)) != text(user ? user : "")) return "not_owner";
    return "";
}

bool contract_copy_write(const char* source, const char* target) {
    contract_header h{};
    contract_header_terms t{};
    if (contract_header_read(3, source, 0, h, t) < 0) return false;
    contract_log(3, h, t);
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    std::snprintf(h.schedule, sizeof h.schedule, "%-10.10s", target);
    h.value = 0;
    h.create_date = static_cast<int32_t>(today());
    t.print_status[0] = 'N';
    t.last_activity_date = 0;
    t.complete[0] = 'N';
    FXMarkColumns(POSCHED_FILE, -1);
    FileWritex(POSCHED_FILE, 0, -1, &h, &t, 0, sizeof h, sizeof t);
    if (errcode < 0) return false;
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
            if (mask_next_number("POLASTCON", "POCONFMT", "POFMTCHAR", next, MASK_SCHEDULES))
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
        if (done) std::snprintf(number, 11, "%s", text(target).c_str());
        return done;
    }
}

// The key entry: 1 to leave, else the header is read (locked outside
// enquiry) into header and terms.
int key_entry(entry_state& s, int handle, contract_header& header, contract_header_terms& terms, bool& first) {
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
        allowed.push_back(0);
        usefield(1, "schedule", 0, field_ref(number), "S10");
        int fields = 1;
        if (s.amend || !s.enquiry) usefield(++fields, "user_id", 0, field_ref(s.user), "S8");
        if (!s.contracts && !s.enquiry && !s.amend) usefield(++fields, "type", 0, field_ref(type), "S1");
        if (!s.enquiry) put(s.key_form, "user_name", poreq_user_name(s.user));
        int k;
        if (first && !s.preset.empty()) {
            k = 9;
        } else {
            allowkey(allowed.data());
            k = newget(1, 0);
        }
        first = false;
        if (k == 1) {
            posched_browse_contracts(false);
            return 1;
        }
        const std::string user = text(s.user);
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
            if (!s.contracts && !posched_type_valid(kind)) {
                fpopmsg("enter_type");
                continue;
            }
            char next[32] = {};
            const bool taken = s.contracts ? mask_next_number("POLASTCON", "POCONFMT", "POFMTCHAR", next, handle)
                                           : mask_next_number("POLASTSCH", "POSCHFMT", "POFMTCHAR", next, handle);
            if (!taken) continue;
            std::snprintf(number, sizeof number, "%s", text(next).c_str());
        } else if (k != 9 && k != 0) {
            continue;
        }
        if (text(number).empty()) {
            // A blank number steps through the headers in key order.
            char key[RECORD_KEY_MAX + 1] = {};
            contract_header next{};
            static char last[11] = {};
            std::snprintf(key, sizeof key, "%s", last);
            int status = ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
            for (;;) {
                status = ARead(handle, DBI_NEXT, key, 1, 0, &next, sizeof next);
                if (status < 0 || !s.contracts || next.kind == 'A') break;
            }
            if (status < 0) {
                fpopmsg("end_file");
                last[0] = '\0';
                continue;
            }
            std::memcpy(last, next.schedule, 10);
            std::snprintf(number, sizeof number, "%s", text(field_text(next.schedule)).c_str());
            put(s.key_form, "schedule", number);
            continue;
        }
        contract_header found{};
        contract_header_terms found_terms{};
        const int status = contract_header_read(0, number, 0, found, found_terms);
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
        if (contract_header_read(0, number, s.enquiry ? 0 : 1, header, terms) < 0) {
            fpopmsg(errcode == LOCKED ? "record_locked" : "record_gone", text(number));
            continue;
        }
        s.existing = true;
        put(s.key_form, "last_activity",
            terms.last_activity_date ? datconv(terms.last_activity_date) : std::string());
        put(s.key_form, "print_status", std::string(1, terms.print_status[0] ? terms.print_status[0] : ' '));
        return 9;
    }
}

// The header screen: 9 accepted, 5 delete confirmed, 1 left.
int header_screen(entry_state& s, contract_header& h, contract_header_terms& t) {
    openform(s.header_form);
    const contract_header start = h;
    const contract_header_terms start_terms = t;
    const bool was_suspended = h.suspended == 'Y';
    const bool was_complete = t.complete[0] == 'Y';
    const bool is_new = s.created;
    // A new header buys in the current company unless the form says otherwise.
    if (is_new && text(field_text(h.pl_company)).empty()) field_set(h.pl_company, std::string(_wdname).substr(0, 8));
    show_header(s, h, t);
    const int vd = contract_value_decimals();
    char supplier[9], supplier_ref[21], pl_company[9], nl_company[17], suspended[2] = {h.suspended, 0};
    char expiry[11], description[21], max_value[21], max_action[21];
    char complete[2] = {t.complete[0] ? t.complete[0] : 'N', 0}, print_status[2] = {t.print_status[0] ? t.print_status[0] : 'N', 0};
    char payment[5], delivery[11], reason[11], rate[21];
    std::snprintf(supplier, sizeof supplier, "%s", text(field_text(h.supplier_code)).c_str());
    std::snprintf(supplier_ref, sizeof supplier_ref, "%s", text(field_text(h.supplier_ref)).c_str());
    std::snprintf(pl_company, sizeof pl_company, "%s", text(field_text(h.pl_company)).c_str());
    std::snprintf(nl_company, sizeof nl_company, "%s", text(field_text(h.nl_company)).c_str());
    std::snprintf(expiry, sizeof expiry, "%s", h.expiry_date ? datconv(h.expiry_date).c_str() : "");
    std::snprintf(description, sizeof description, "%s", text(field_text(h.description)).c_str());
    std::snprintf(max_value, sizeof max_value, "%s", money(h.max_value, vd).c_str());
    std::snprintf(max_action, sizeof max_action, "%s", money(h.max_value_action, vd).c_str());
    std::snprintf(payment, sizeof payment, "%s", text(field_text(t.payment_terms)).c_str());
    std::snprintf(delivery, sizeof delivery, "%s", text(field_text(t.delivery_terms)).c_str());
    std::snprintf(reason, sizeof reason, "%s", text(field_text(t.suspended_reason)).c_str());
    std::snprintf(rate, sizeof rate, "%.6f", t.contract_rate);
    // The supplier, companies and rate of a contract that orders were
    // raised against stay as they are.
    const bool open_fields = is_new || (h.kind == 'A' && h.value == 0);
    int start_field = 1;
    for (;;) {
        int n = 0;
        const char* names[24] = {};
        if (open_fields) {
            usefield(++n, "supplier_code", 0, field_ref(supplier), "S8"), names[n] = "supplier_code";
            usefield(++n, "supplier_ref", 0, field_ref(supplier_ref), "S20"), names[n] = "supplier_ref";
            usefield(++n, "pl_company", 0, field_ref(pl_company), "S8"), names[n] = "pl_company";
            usefield(++n, "nl_company", 0, field_ref(nl_company), "S16"), names[n] = "nl_company";
        }
        usefield(++n, "suspended", 0, field_ref(suspended), "U1"), names[n] = "suspended";
        usefield(++n, "expiry_date", 0, field_ref(expiry), "S8"), names[n] = "expiry_date";
        usefield(++n, "description", 0, field_ref(description), "S20"), names[n] = "description";
        if (h.kind != 'B') {
            usefield(++n, "max_value", 0, field_ref(max_value), "S20"), names[n] = "max_value";
            usefield(++n, "max_value_action", 0, field_ref(max_action), "S20"), names[n] = "max_value_action";
        }
        if (h.kind == 'A') {
            if (!was_complete) usefield(++n, "complete", 0, field_ref(complete), "U1"), names[n] = "complete";
            usefield(++n, "print_status", 0, field_ref(print_status), "S1"), names[n] = "print_status";
            if (h.value == 0 || text(syskey_get("POUPDTERMS", "00")) == "YES") {
                usefield(++n, "payment_terms", 0, field_ref(payment), "S4"), names[n] = "payment_terms";
                usefield(++n, "delivery_terms", 0, field_ref(delivery), "S10"), names[n] = "delivery_terms";
            }
            usefield(++n, "suspended_reason", 0, field_ref(reason), "S10"), names[n] = "suspended_reason";
            if (open_fields) usefield(++n, "contract_rate", 0, field_ref(rate), "S10"), names[n] = "contract_rate";
        }
        fkeys(fmsg(s.existing ? "header_keys_5" : "header_keys"));
        if (s.existing)
            allowkey({1, 5, 9, 0});
        else
            allowkey({1, 9, 0});
        const int k = newget(start_field, 0);
        if (k == 1) {
            h = start;
            t = start_terms;
            closform(s.header_form);
            return 1;
        }
        if (k == 5 && s.existing) {
            if (s.contracts && !contract_deletable(h, t)) {
                fpopmsg("active_contract", text(field_text(h.schedule)));
                continue;
            }
            if (fpopmsg("confirm_delete", text(field_text(h.schedule))) != 9) continue;
            closform(s.header_form);
            return 5;
        }
        if (k != 9 && k != 0) continue;
        // The typed fields into the row.
        field_set(h.supplier_code, text(supplier));
        field_set(h.supplier_ref, text(supplier_ref));
        field_set(h.pl_company, text(pl_company));
        field_set(h.nl_company, text(nl_company));
        h.suspended = suspended[0];
        const std::string typed_expiry = text(expiry);
        long day = 0;
        if (!typed_expiry.empty()) {
            day = datchk(typed_expiry);
            if (day <= 0) {
                fpopmsg("invalid_expiry", typed_expiry);
                continue;
            }
        }
        h.expiry_date = static_cast<int32_t>(day);
        field_set(h.description, text(description));
        h.max_value = std::atof(max_value);
        h.max_value_action = std::atof(max_action);
        if (h.kind == 'A') {
            t.complete[0] = complete[0];
            t.print_status[0] = print_status[0];
            field_set(t.payment_terms, text(payment));
            field_set(t.delivery_terms, text(delivery));
            field_set(t.suspended_reason, text(reason));
            if (open_fields) t.contract_rate = std::atof(rate);
        }
        if (open_fields && text(supplier).empty()) {
            fpopmsg("invalid_supplier", text(supplier));
            start_field = 1;
            continue;
        }
        const char* field = nullptr;
        const std::string refusal = posched_header_check(h, t, is_new, was_suspended, &field);
        if (!refusal.empty() || field) {
            if (!refusal.empty())
                fpopmsg(refusal, text(field_text(h.schedule)));
            start_field = 1;
            for (int i = 1; i <= n; ++i)
                if (field && std::strcmp(names[i], field) == 0) start_field = i;
            continue;
        }
        std::snprintf(reason, sizeof reason, "%s", text(field_text(t.suspended_reason)).c_str());
        if (h.kind == 'A' && !was_complete && t.complete[0] == 'Y' && fpopmsg("complete_warning") != 9) {
            t.complete[0] = 'N';
            complete[0] = 'N';
            continue;
        }
        posched_header_changed_set(std::memcmp(&start, &h, sizeof h) != 0 ||
                                   std::memcmp(&start_terms, &t, sizeof t) != 0);
        closform(s.header_form);
        return 9;
    }
}

bool header_changed_flag = false;

// The lines of the header, through the later work.
void lines(entry_state& s, contract_header& h, contract_header_terms& t) {
    openform(s.line_form);
    put(s.line_form, "schedule", text(field_text(h.schedule)));
    put(s.line_form, "description", text(field_text(h.description)));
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

void posched_header_changed_set(bool on) { header_changed_flag = on; }
bool posched_header_changed() { return header_changed_flag; }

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
        contract_lines_changed_set(false);
        posched_header_changed_set(false);
        if (s.enquiry || s.amend) {
            openform(s.header_form);
            show_header(s, h, t);
            fkeys(fmsg("list_19"));
            allowkey({1, 9, 0});
            const int k = getkey();
            closform(s.header_form);
            if (k == 9) {
                if (s.amend && h.kind == 'C') {
                    if (services.schedule_action)
                        services.schedule_action(s.user, h, t, s.po_type.c_str());
                    else
                        fpopmsg("action_not_in_use");
                } else {
                    lines(s, h, t);
                }
            }
        } else {
            const int k = header_screen(s, h, t);
            if (k == 9) {
                lines(s, h, t);
                if (s.contracts && (posched_header_changed() || contract_lines_changed() || s.created)) {
                    contract_log(s.created ? 0 : 5, h, t);
                    contract_touch(t);
                }
                if (s.contracts && services.print_offer && services.print_offer(h, t)) {
                    contract_printed(t);
                    contract_log(4, h, t);
                }
                if (contract_header_rewrite(0, h, t) < 0) fpopmsg("write_failed", text(field_text(h.schedule)));
            } else if (s.created || k == 5) {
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
    return posched_entry(params[0], params[1], params[2], params[3]);
}
