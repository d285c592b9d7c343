// The contract details of sales order lines: defaults, checks and the
// main components of the order's systems.
#include "sales/line_contracts/line_contracts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/contracts/billing/contract_entry.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_templates/line_templates.h"

namespace {

// Gives an order line its contract defaults, checks what the clerk makes of them and watches over
// the main components of the order. opdet_contract_check runs the single checks in a fixed order
// and reports the field of the first refusal. They share opdet_contract_current(), which holds the
// flag last accepted, the contract last seen and the usage kind, so they serve one line at a time.
// The main-component list is a second shared store: it is loaded per order, updated line by line
// and emptied by its final check. Most checks return -1 for valid and 0 for refused, so callers
// test them with "!".
constexpr int READ_SLOT = 3;
constexpr int ORDER_LINE_FILE = 45;
constexpr int MODEL_FLAG_AT = 72;  // the model's default contracted flag

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}
// Clears the field before copying, so nothing of a longer old value remains, and cuts to N - 1: a
// field of 11 keeps 10 characters.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), std::min(value.size(), N - 1));
}
// Folds to upper case and reads an unset flag as blank, so a typed "e" is checked as E.
char flag_of(const opdet_x& x) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(x.contracted[0] ? x.contracted[0] : ' ')));
}
bool is_order_entry(const order_entry_context& context) {
    return (context.mode & OPMODE_ORDER_ENTRY) && (context.mode & OPMODE_SALES_ORDER) &&
           !(context.mode & OPMODE_DIRECT);
}
std::string customer_of(const order_entry_context& context) {
    return context.header ? text_of(context.header->customer) : "";
}
// True when kind and letters share a letter; an empty kind matches nothing.
bool any_of(const char* kind, const char* letters) {
    for (const char* k = kind; *k; ++k)
        if (std::strchr(letters, *k)) return true;
    return false;
}

// The main-component list: line key -> system key with the main flag.
std::map<std::string, std::string>& main_list() {
    static std::map<std::string, std::string> list;
    return list;
}
// Pads each part to its full width, 15 + 10 + 10, so keys compare by position. The same system
// under another contract or coverage group gives a different key.
std::string system_key(const opdet_x& x) {
    char key[48];
    std::snprintf(key, sizeof key, "%-15.15s%-10.10s%-10.10s", text_of(x.contract_number).c_str(),
                  text_of(x.coverage_group).c_str(), text_of(x.temp_system_number).c_str());
    return key;
}
bool read_line(const std::string& line_key, opdet_row& row, opdet_x& x) {
    const int h = FileOpen(ORDER_LINE_FILE, READ_SLOT);
    if (h < 0 || line_key.size() < 14) return false;
    const errcode_kept kept;
    const std::string order(rtrim(line_key.substr(0, 10)));
    return opdet_read(h, order.c_str(), std::atoi(line_key.substr(10, 4).c_str()), 0, row, x) != 0;
}

}  // namespace

opdet_contract_state& opdet_contract_current() {
    static opdet_contract_state state;
    return state;
}

// Starts from N and lets the product's model overrule it. In invoice mode, or when the product has
// no model or the model has no row, N stands.
void opdet_contract_defaults(line_entry_work& work, const char* stock_key, int mode) {
    opdet_x& x = work.line_x;
    opdet_contract_state& st = opdet_contract_current();
    put(x.contracted, "N");
    if (!(mode & OPMODE_INVOICE)) {
        char model[16] = {};
        opdet_stock_ext_code(stock_key, model);
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", model);
        char row[RB_MODEL_ROW + 1] = {};
        const errcode_kept kept;
        if (!text_of(model, 10).empty() && FileRead(RB_MODEL, READ_SLOT, 'D', 1, key, 0, row, 0)) {
            const char flag = row[MODEL_FLAG_AT];
            // V and an unset flag become blank, which turns the entry switch on below: the clerk
            // has to choose the flag himself.
            put(x.contracted, flag == 'V' || flag == '\0' ? " " : std::string(1, flag));
        }
    }
    st.entry_switch = flag_of(x) == ' ';
    st.previous_flag = flag_of(x);
    std::memset(x.usage_type, 0, sizeof x.usage_type);
    st.usage_kind[0] = '\0';
    const char flag = flag_of(x);
    // System and main component have a meaning on E and S lines; they are kept for a blank flag
    // too, as it can still become one of these.
    if (flag != 'E' && flag != 'S' && !st.entry_switch) {
        std::memset(x.main_component, 0, sizeof x.main_component);
        std::memset(x.temp_system_number, 0, sizeof x.temp_system_number);
    }
}

bool opdet_contracted_line(const opdet_x& x) {
    const char flag = flag_of(x);
    return flag != 'N' && flag != ' ';
}

// Holds the permitted changes of the flag, judged from the one last accepted. With the entry
// switch off the flag cannot have been entered and passes unseen.
int opdet_contracted_check(line_entry_work& work) {
    opdet_contract_state& st = opdet_contract_current();
    if (!st.entry_switch) return -1;
    const char now = flag_of(work.line_x);
    const char before = st.previous_flag == '\0' ? ' ' : st.previous_flag;
    const char* allowed = nullptr;
    const char* refusal = nullptr;
    switch (before) {
    // A flag not yet chosen can become any of the four.
    case ' ':
    case 'V':
        allowed = "NCES";
        refusal = "invalid_contracted";
        break;
    // E can turn into N or S, but S allows only S, so there is no way back once that change has
    // been accepted.
    case 'E':
        allowed = "NES";
        refusal = "invalid_contracted_E";
        break;
    case 'C':
        allowed = "NC";
        refusal = "invalid_contracted_C";
        break;
    case 'N':
        allowed = "N";
        refusal = "invalid_amend";
        break;
    case 'S':
        allowed = "S";
        refusal = "invalid_amend";
        break;
    default:
        break;
    }
    if (allowed && (now == ' ' || !std::strchr(allowed, now))) {
        fpopmsg(refusal);
        // The refused flag is replaced by the earlier one, so the line never keeps a flag that did
        // not pass.
        put(work.line_x.contracted, std::string(1, before));
        return 0;
    }
    put(work.line_x.contracted, std::string(1, now));
    // The accepted flag is the base of the next check: a C line changed to N can from then on only
    // stay N.
    st.previous_flag = now;
    return -1;
}

int opdet_contract_number_check(order_entry_context& context, line_entry_work& work) {
    opdet_x& x = work.line_x;
    const char flag = flag_of(x);
    // On an S line the contract is optional; opdet_system_check looks at it later.
    if (flag == 'S') return -1;
    // Other flags cannot carry a contract, so it is emptied without a message.
    if (flag != 'E' && flag != 'C') {
        std::memset(x.contract_number, 0, sizeof x.contract_number);
        return -1;
    }
    const std::string contract = text_of(x.contract_number);
    if (contract.empty()) {
        fpopmsg("file_row_key_blank", "rbconth.m");
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-15.15s", contract.c_str());
    char row[RB_CONTRACT_ROW + 1] = {};
    bool found;
    {
        const errcode_kept kept;
        found = FileRead(RB_CONTRACT, READ_SLOT, 'D', 1, key, 0, row, 0) != 0;
    }
    const std::string customer = customer_of(context);
    if (!found) {
        // An unknown contract is entered there and then; the clerk then
        // confirms the line again.
        const app_context_scope app("rb", "contract_entry", 0);
        static rb_maint_context c;
        c = rb_maint_context{};
        put(c.contract, contract);
        // Entry runs only under the lock, which is released right after. The line is refused even
        // when the contract was entered, so the next check reads the contract and tests the
        // customer too.
        if (RBContractMaintLock('I', &c, RB_CONTRACT)) {
            RBEnterContract(&c, customer.c_str());
            RBContractMaintLock('U', &c, RB_CONTRACT);
        }
        return 0;
    }
    // This key is contract and customer together, and one direct read answers whether the customer
    // may use the contract.
    std::snprintf(key, sizeof key, "%-15.15s%-8.8s", contract.c_str(), customer.c_str());
    char user[RB_AUTH_USER_ROW + 1] = {};
    bool authorised;
    {
        const errcode_kept kept;
        authorised = FileRead(RB_AUTH_USER, READ_SLOT, 'D', 1, key, 0, user, 0) != 0;
    }
    if (!authorised) {
        fpopmsg_list("not_auth_user", {customer, contract});
        return 0;
    }
    // Group, model and serial belong to the former contract and are dropped when it changes.
    // Remembering the new contract at once keeps the next check from wiping the coverage chosen
    // for it.
    if (contract != opdet_contract_current().opened_contract) {
        std::memset(x.coverage_group, 0, sizeof x.coverage_group);
        std::memset(x.model_number, 0, sizeof x.model_number);
        std::memset(x.serial_number, 0, sizeof x.serial_number);
        opdet_contract_current().opened_contract = contract;
    }
    return -1;
}

// E and S lines must answer whether they are the main component; on other lines Y is refused.
int opdet_main_component_check(line_entry_work& work) {
    opdet_x& x = work.line_x;
    const char flag = flag_of(x);
    const char main = static_cast<char>(std::toupper(static_cast<unsigned char>(x.main_component[0])));
    if (flag == 'E' || flag == 'S') {
        if (main == '\0' || main == ' ') {
            fpopmsg("blank_main");
            return 0;
        }
        // Stored in upper case, because opdet_system_check compares with 'Y' without folding; this
        // check therefore has to run before that one.
        put(x.main_component, std::string(1, main));
        return -1;
    }
    if (main == 'Y') {
        fpopmsg("main_comp_invalid");
        return 0;
    }
    return -1;
}

// Looks for another line that is already the main component of the same system. A second main line
// is refused, while a further component only gets a warning when the main line's quantity is
// smaller: with 2 on the main line and 3 here, the message shows and the line still passes.
int opdet_main_component_unique(line_entry_work& work) {
    const std::string own = text_of(work.line.line_key, 14);
    const std::string key = system_key(work.line_x);
    const bool is_main = flag_of(work.line_x) == 'E' &&
                         std::toupper(static_cast<unsigned char>(work.line_x.main_component[0])) == 'Y';
    for (const auto& [line_key, entry] : main_list()) {
        // The line's own entry is skipped, or a main line checked a second time would clash with
        // itself.
        if (line_key == own || entry.substr(0, 35) != key || entry.substr(35) != "Y") continue;
        opdet_row other{};
        opdet_x ox{};
        // An entry whose line can no longer be read does not count against this one.
        if (!read_line(line_key, other, ox)) continue;
        if (is_main) {
            fpopmsg("main_already", text_of(other.line_key, 14));
            return 0;
        }
        if (other.ordered_qty < work.line.ordered_qty) fpopmsg("smaller_main_qty", text_of(other.line_key, 14));
    }
    return -1;
}

// The same comparison from the main line's side: each other component of the system with a larger
// quantity is reported. It only warns and always returns -1.
int opdet_main_component_qty(line_entry_work& work) {
    const std::string own = text_of(work.line.line_key, 14);
    const std::string key = system_key(work.line_x);
    for (const auto& [line_key, entry] : main_list()) {
        if (line_key == own || entry.substr(0, 35) != key || entry.substr(35) == "Y") continue;
        opdet_row other{};
        opdet_x ox{};
        if (!read_line(line_key, other, ox)) continue;
        if (other.ordered_qty > work.line.ordered_qty) fpopmsg("bigger_other_qty", text_of(other.line_key, 14));
    }
    return -1;
}

bool opdet_system_covered(const line_entry_work& work, const char* customer) {
    char row[RB_EQUIPMENT_ROW + 1] = {};
    int first = 1;
    const errcode_kept kept;
    const std::string system = text_of(work.line_x.temp_system_number);
    // Only the first row is read, and it counts only when it names this very system; a row of
    // another system means not covered.
    const bool found = RBNextCoveredEquip(READ_SLOT, text_of(work.line_x.contract_number).c_str(), customer,
                                          text_of(work.line_x.coverage_group).c_str(), system.c_str(), row, &first) &&
                       rb_text(row, 33, 10) == system;
    return found;
}

int opdet_system_check(order_entry_context& context, line_entry_work& work) {
    opdet_x& x = work.line_x;
    const char flag = flag_of(x);
    if (flag == 'E' || flag == 'S') {
        if (text_of(x.temp_system_number).empty()) {
            fpopmsg("blank_system");
            return 0;
        }
        // E and S lines must name a system before this, since the system is part of the key
        // compared here.
        if (!opdet_main_component_unique(work)) return 0;
        if (x.main_component[0] == 'Y') opdet_main_component_qty(work);
    } else if (!text_of(x.temp_system_number).empty()) {
        fpopmsg("system_equip_only");
        return 0;
    }
    // The contract of an S line, passed over by opdet_contract_number_check, is examined here. If
    // it does not cover the system, key 9 keeps it all the same; any other key removes contract
    // and group and refuses the line.
    if (flag == 'S' && !text_of(x.contract_number).empty() && !(context.mode & OPMODE_INVOICE)) {
        if (opdet_system_covered(work, customer_of(context).c_str())) {
            std::memset(x.main_component, 0, sizeof x.main_component);
        } else {
            fpopmsg("confirm_system");
            if (gotkey != 9) {
                std::memset(x.coverage_group, 0, sizeof x.coverage_group);
                std::memset(x.contract_number, 0, sizeof x.contract_number);
                return 0;
            }
        }
    }
    return -1;
}

// Stops at two, so the result means none, exactly one or more than one. Usage types without a row,
// or whose byte 75 is not N, are not counted. The caller's buffer needs 11 bytes and is filled
// only when the count is 1.
int opdet_usage_type_count(const char* model, char* usage_type) {
    char row[RB_MODEL_USAGE_ROW + 1] = {};
    int first = 1, count = 0;
    std::string only;
    const errcode_kept kept;
    while (count < 2 && RBNextModelUsage(READ_SLOT, model, row, &first)) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-10.10s", rb_text(row, 10, 10).c_str());
        char type[RB_USAGE_TYPE_ROW + 1] = {};
        if (!FileRead(RB_USAGE_TYPE, READ_SLOT, 'D', 1, key, 0, type, 0) || type[75] != 'N') continue;
        if (++count == 1) only = rb_text(row, 10, 10);
    }
    if (count == 1 && usage_type) std::snprintf(usage_type, 11, "%s", only.c_str());
    return count;
}

// Makes sure that a C line has a usage type and stores its kind for the coverage steps. A type
// already on the line is kept unless force is set; a single possible type is taken without asking,
// and several are browsed.
int opdet_usage_type_check(line_entry_work& work, bool force) {
    opdet_x& x = work.line_x;
    if (flag_of(x) != 'C') return -1;
    opdet_contract_state& st = opdet_contract_current();
    const std::string model = text_of(x.model_number);
    bool chosen_here = false;
    if (text_of(x.usage_type).empty() || force) {
        char only[12] = {};
        const int count = opdet_usage_type_count(model.c_str(), only);
        if (count == 0) {
            fpopmsg("no_allow_usage_type", model);
            return 0;
        }
        if (count == 1) {
            put(x.usage_type, only);
        } else {
            char chosen_model[12] = {};
            char chosen_type[12] = {};
            put(chosen_model, model);
            // Leaving the browse without a choice refuses the line and changes nothing on it.
            if (!RBModelUsageBrowse(chosen_model, chosen_type)) return 0;
            put(x.usage_type, text_of(chosen_type));
        }
        chosen_here = true;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", text_of(x.usage_type).c_str());
    char type[RB_USAGE_TYPE_ROW + 1] = {};
    if (!FileRead(RB_USAGE_TYPE, READ_SLOT, 'D', 1, key, 0, type, 0)) {
        fpopmsg("file_row_missing", "rbutype.m");
        // A type put on the line just now is taken off again when its row is missing; one that was
        // there before stays for the clerk to see.
        if (chosen_here) std::memset(x.usage_type, 0, sizeof x.usage_type);
        return 0;
    }
    std::snprintf(st.usage_kind, sizeof st.usage_kind, "%s", rb_text(type, 61, 1).c_str());
    return -1;
}

// Counts the customer's contracts and gives the number of the only one. The buffer needs 16 bytes
// and becomes empty for any count but 1: three contracts give 3 and "".
int opdet_user_contract_count(const char* customer, char* contract) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", customer);
    char row[RB_AUTH_USER_ROW + 1] = {};
    int count = 0;
    std::string only;
    const errcode_kept kept;
    // The key is the customer alone, so a missed direct read goes on to the next row; the walk
    // ends where the customer changes.
    for (int ok = FileRead(RB_AUTH_USER, READ_SLOT, 'D', 2, key, 0, row, 0) ||
                  FileRead(RB_AUTH_USER, READ_SLOT, 'N', 2, key, 0, row, 0);
         ok && rb_text(row, 15, 8) == text_of(customer, 8); ok = FileRead(RB_AUTH_USER, READ_SLOT, 'N', 2, key, 0, row, 0))
        if (++count == 1) only = rb_text(row, 0, 15);
    if (contract) std::snprintf(contract, 16, "%s", count == 1 ? only.c_str() : "");
    return count;
}

int opdet_coverage_check(order_entry_context& context, line_entry_work& work) {
    // Comes first because it sets the usage kind that the decisions below read for a C line.
    if (!opdet_usage_type_check(work, false)) return 0;
    opdet_x& x = work.line_x;
    const char* kind = opdet_contract_current().usage_kind;
    const bool covered_product = flag_of(x) == 'C';
    const bool contract = !text_of(x.contract_number).empty();
    // A choice is needed when a contract has no group yet, or when a C line of kind B or C has
    // neither model nor serial number. Kind O is offered models too, but lacking one does not open
    // the browse.
    const bool wants = (contract && text_of(x.coverage_group).empty()) ||
                       (covered_product && any_of(kind, "BC") && text_of(x.model_number).empty() &&
                        text_of(x.serial_number).empty());
    if (!wants || !contract) return -1;
    const bool group_rows = !(covered_product && !any_of(kind, "SEO"));
    const bool model_rows = covered_product && any_of(kind, "BCO");
    // Threshold 1 takes a single candidate without asking. The result is not looked at, so a line
    // for which nothing was chosen still passes this check.
    opdet_coverage_browse(customer_of(context).c_str(), work, group_rows, model_rows, 1, false);
    return -1;
}

bool opdet_contract_check(order_entry_context& context, line_entry_work& work, opdet_contract_field_numbers& fields,
                          int cursor_field) {
    fields.result = 0;
    // Other modes pass untouched, with result 0.
    if (!is_order_entry(context)) return true;
    // The order matters: the flag decides what the other checks demand, and a changed contract
    // clears its coverage before the coverage check fills it again.
    if (!opdet_contracted_check(work)) {
        fields.result = fields.contracted;
        return false;
    }
    if (!opdet_contract_number_check(context, work)) {
        fields.result = fields.contract_number;
        return false;
    }
    if (!opdet_main_component_check(work)) {
        fields.result = fields.main_component;
        return false;
    }
    if (!opdet_coverage_check(context, work)) {
        // Coverage has no entry field of its own, so the cursor goes to the field the caller
        // named.
        fields.result = cursor_field;
        return false;
    }
    if (!opdet_system_check(context, work)) {
        fields.result = fields.temp_system;
        return false;
    }
    opdet_x& x = work.line_x;
    opdet_contract_state& st = opdet_contract_current();
    // Once all checks have passed, values that do not fit the flag are emptied. A C line of kind S
    // keeps its usage type and group but loses model and serial number.
    if (flag_of(x) != 'C') {
        std::memset(x.usage_type, 0, sizeof x.usage_type);
        st.usage_kind[0] = '\0';
    }
    if (text_of(x.contract_number).empty()) std::memset(x.coverage_group, 0, sizeof x.coverage_group);
    // Reads the kind that the step above has just emptied for other flags, so it has to stay after
    // it.
    if (flag_of(x) != 'C' || !any_of(st.usage_kind, "BCO")) {
        std::memset(x.model_number, 0, sizeof x.model_number);
        std::memset(x.serial_number, 0, sizeof x.serial_number);
    }
    return true;
}

// The old entry goes first and only an E line gets a new one, so a line changed from E to S or N
// drops out of the list. An unanswered main component is stored as a blank, which keeps the entry
// at 36 characters.
void opdet_main_component_list_put(const char* line_key, const opdet_x& x) {
    const std::string key = text_of(line_key, 14);
    main_list().erase(key);
    if (flag_of(x) == 'E')
        main_list()[key] =
            system_key(x) +
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(x.main_component[0] ? x.main_component[0] : ' '))));
}

void opdet_main_component_list_load(const char* order_number) {
    // Emptied before the file is opened: if that fails, the list is empty rather than that of the
    // former order.
    main_list().clear();
    const int h = FileOpen(ORDER_LINE_FILE, READ_SLOT);
    if (h < 0) return;
    const errcode_kept kept;
    opdet_row row{};
    opdet_x x{};
    for (int after = 0; opdet_next(h, order_number, after, row, x);) {
        // Moved on before the type is tested; otherwise a skipped line would be read again without
        // end.
        after = opdet_line_number(row);
        if (row.line_type[0] == 'C') continue;
        opdet_main_component_list_put(row.line_key, x);
    }
}

// Reports component lines whose system has no main line, then empties the list, so it has to be
// loaded or filled again before further use.
void opdet_main_component_list_check() {
    std::map<std::string, bool> has_main;
    for (const auto& [line_key, entry] : main_list())
        if (entry.substr(35) == "Y") {
            opdet_row row{};
            opdet_x x{};
            // A main entry counts only while its line can still be read; if that line is gone, the
            // other components of its system are reported.
            if (read_line(line_key, row, x)) has_main[entry.substr(0, 35)] = true;
        }
    for (const auto& [line_key, entry] : main_list()) {
        // Works per entry, so two components of one system without a main line give two messages.
        if (entry.substr(35) == "Y" || has_main.count(entry.substr(0, 35))) continue;
        fpopmsg_list("no_main_component", {std::string(rtrim(entry.substr(0, 15))),
                                           std::string(rtrim(entry.substr(15, 10))),
                                           std::string(rtrim(entry.substr(25, 10)))});
    }
    main_list().clear();
}
