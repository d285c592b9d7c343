/*
 * Offers pick lists over contracts, customers, systems, models, products and other records, and
 * copies the code of the chosen line into the caller's buffer. Most follow one path: build a start
 * key, describe the columns, set a range or filter if needed, run browse, then copy the code if
 * the line was taken. Columns that are not plain row text come from small callbacks. Filters and
 * callbacks receive no caller data, so they read file-level variables, which must be set before
 * browse starts and are overwritten by the next browse that uses them.
 */
#include "common/contracts/billing/browses.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/catalogue/catalogue.h"
#include "platform/base/hooks.h"
#include "records/access/record_access.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"

namespace {

// Most lists here are opened on this slot, while the lookups made by column callbacks in this file
// use slot 1.
constexpr int kBrowseSlot = 3;
constexpr int kCustomerFile = 18, kStockFile = 8, kServiceFile = 7, kQueueFile = 65, kAssetFile = 149,
              kLetterFile = 163, kRuleFile = 139, kRuleExtensionFile = 830, kNarrativeTypeFile = 1;
// The rule row has 46 bytes on file, but callers of RBGLRuleBrowse receive 48: the row, one flag
// byte and a closing zero.
constexpr int kCustomerRow = 1302, kStockRow = 1734, kServiceRow = 204, kQueueRow = 388, kAssetRow = 642,
              kLetterRow = 178, kRuleRow = 46, kRuleRowOut = 48, kNarrativeTypeRow = 20;

// Null until rb_set_attach_system supplies a function; F4 is not offered in the system search
// while it is null.
rb_attach_fn attach_system = nullptr;

std::string text_at(const char* row, int offset, int width) { return std::string(rtrim(field_text(row + offset, width))); }

long day_at(const char* row, int offset) {
    std::int32_t day = 0;
    // Copied bytewise because a day number need not be aligned within a row, as with the
    // neighbouring ones at bytes 106 and 110 of a contract.
    std::memcpy(&day, row + offset, sizeof day);
    return day;
}

// Common ending of the column callbacks: writes the text, cut to fit the column's buffer, and
// returns the zero that they all hand back.
int put(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
    return 0;
}

// A callback is handed the row but not the position of its field. The offset is therefore a
// template argument, which lets one function serve several row layouts.
template <int Offset>
int customer_name_column(char* out, size_t size, const char* row) {
    return put(out, size, rb_cust_name(text_at(row, Offset, 8).c_str(), 0));
}
template <int Offset>
int date_column(char* out, size_t size, const char* row) {
    // A day of zero or less is shown as blank rather than converted to a date.
    const long day = day_at(row, Offset);
    return put(out, size, day > 0 ? datconv(day) : std::string());
}
template <int Offset>
int contract_status_column(char* out, size_t size, const char* row) {
    // The status is looked up for each line shown, since the row holds just the contract number.
    return put(out, size, rb_contract_status(text_at(row, Offset, 15).c_str(), 0));
}
template <int Offset>
int contract_bill_to_column(char* out, size_t size, const char* row) {
    return put(out, size, rb_contract_bill_to(text_at(row, Offset, 15).c_str(), 0));
}
// The name of the customer at the location of a system.
std::string system_location_name(const std::string& system) {
    char row[RB_SYSTEM_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", system.c_str());
    // A system that cannot be found gives a blank name, so the line itself is still shown.
    if (!FileRead(RB_SYSTEM, 1, 'D', 1, key, 0, row, 0)) return "";
    return rb_cust_name(text_at(row, 65, 8).c_str(), 0);
}
template <int Offset>
int system_location_column(char* out, size_t size, const char* row) {
    return put(out, size, system_location_name(text_at(row, Offset, 10)));
}

// Quick mode: F8 takes the line as F9 does.
void offer_quick(int quick) {
    if (!quick) return;
    brmsg(2, fmsg("f8_quick_and_arrows"));
    // Makes F8 end the browse. The caller must pass the same quick value to taken, or the key
    // would close the list without choosing the line.
    brfunc(8, brhold);
}

bool taken(int key, int quick) { return key == 9 || (quick && key == 8); }

// The size counts the terminator, so a 15-character contract needs 16. Trailing blanks are
// dropped, and a null buffer is ignored.
void copy_code(char* out, size_t size, const char* row, int offset, int width) {
    if (out) std::snprintf(out, size, "%s", text_at(row, offset, width).c_str());
}

// The filters of the browses read what the browse set up for them.
std::string filter_currency;
std::string filter_contract_from;
std::string filter_system;

// The currency must match exactly. With a blank filter, just the customers without a currency
// remain.
int currency_filter(const char* row) { return text_at(row, 234, 3) == filter_currency ? 1 : 0; }
// Text comparison on the contract, with the starting contract itself included.
int contract_from_filter_at0(const char* row) { return text_at(row, 0, 15) >= filter_contract_from ? 1 : 0; }

// The covered-system browse shows each contract once per system: the
// first row of it in the order of the system's index. The rows of one
// system are read once, when the browse first comes to that system, so
// that paging back shows the same rows as paging forward.
struct first_rows {
    std::string system;
    std::set<std::string> keys;  // key 1 of each contract's first row
} covered_firsts;

int covered_system_filter(const char* row) {
    const std::string system = text_at(row, 33, 10);
    // Going to another system replaces the remembered keys, so the coverage rows are read once for
    // a run of lines of the same system.
    if (system != covered_firsts.system) {
        covered_firsts.system = system;
        covered_firsts.keys.clear();
        std::set<std::string> seen;
        char other[RB_EQUIPMENT_ROW + 1] = {};
        int first = 1;
        while (RBNextSystemCoverage(1, system.c_str(), other, &first))
            if (seen.insert(text_at(other, 0, 15)).second) covered_firsts.keys.insert(std::string(other, 53));
    }
    // Whole contracts are left out here, so this limit does not change which row counts as the
    // first of a contract.
    if (!filter_contract_from.empty() && text_at(row, 0, 15) < filter_contract_from) return 0;
    return covered_firsts.keys.count(std::string(row, 53)) ? 1 : 0;
}

// Hides an asset that is fitted as a component in some other system. An asset used in no
// component, or just in the system being worked on, stays in the list.
int asset_filter(const char* row) {
    char component[RB_COMPONENT_ROW + 1] = {};
    int first = 1;
    const std::string asset = text_at(row, 0, 15);
    while (RBFindComponentByAsset(1, asset.c_str(), component, &first))
        if (text_at(component, 0, 10) != filter_system) return 0;
    return 1;
}

// The work table of the model browse, removed on every end of the run.
char model_work_path[512];
void remove_model_work() {
    if (model_work_path[0]) wk_remove(model_work_path);
    model_work_path[0] = '\0';
}

// The number of the system F4 entered, for the browse that ran it.
char attached_system[11];

int attach_key() {
    char number[11] = {};
    // A result of 1 with a number ends the browse through BrEnsue. In other cases the number is
    // left alone and the list carries on.
    if (attach_system && attach_system(number) == 1) {
        std::snprintf(attached_system, sizeof attached_system, "%s", number);
        BrEnsue(1);
    }
    return -1;
}

int rule_invoice_only_column(char* out, size_t size, const char* row) {
    char extension[16] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", text_at(row, 0, 10).c_str());
    // The flag is the character at byte 11 of the rule's extension row. A rule without such a row
    // gives an empty text.
    return put(out, size, FileRead(kRuleExtensionFile, 1, 'D', 1, key, 0, extension, 0) ? text_at(extension, 11, 1) : "");
}

int narrative_type_column(char* out, size_t size, const char* row) {
    // The description is a message named after the type: type "040" is shown with the text of
    // "na_type_040".
    return put(out, size, fmsg("na_type_" + text_at(row, 0, 3)));
}

}  // namespace

// Passing null takes the F4 choice away again.
void rb_set_attach_system(rb_attach_fn attach) {
    hook_note("rb_set_attach_system", attach != nullptr);
    attach_system = attach;
}

bool RBContractBrowse(char* contract, const char* range_end, int quick) {
    char row[RB_CONTRACT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", contract ? contract : "");
    brformat(1, fmsg("contract"), BR_TEXT, 15, 0);
    brformat(2, fmsg("con_stat_br_mess"), BR_TEXT, 1, 285);
    brformat(3, fmsg("customer"), BR_TEXT, 8, 88);
    brformat(4, fmsg("name"), BR_TEXT, 32, 88);
    // Name and customer number come from the same eight characters at byte 88; the callback
    // replaces the number with the name.
    brfmtfld(4, customer_name_column<88>);
    brformat(5, fmsg("bill_to"), BR_TEXT, 8, 97);
    brformat(6, fmsg("effective_from_S"), BR_TEXT, 15, 106);
    brfmtfld(6, date_column<106>);
    brformat(7, fmsg("effective_to_S"), BR_TEXT, 15, 110);
    brfmtfld(7, date_column<110>);
    brformat(8, fmsg("description"), BR_TEXT, 40, 47);
    // Without an end the list runs through all contracts and merely opens at the given one. With
    // an end, the given contract also becomes the lower limit.
    if (range_end && !rtrim(range_end).empty()) brrange(key, range_end);
    offer_quick(quick);
    const int got = browse(8, FileOpen(RB_CONTRACT, kBrowseSlot), key, 15, 1, row, RB_CONTRACT_ROW);
    const bool chosen = taken(got, quick);
    if (chosen) copy_code(contract, 16, row, 0, 15);
    RBSyncKeys('F');
    return chosen;
}

bool RBCustomerBrowse(char* customer, int order, int quick, int all_currencies, const char* currency) {
    // An order of -1 asks the user. Menu entries count from 2, so 2 is the alpha list, which
    // happens to be order 2 as well, and the other entry becomes order 1.
    if (order == -1) {
        const int choice = pcselbrw({"br_cust_on_alpha", "br_cust_on_number"});
        if (choice == 0) {
            RBSyncKeys('F');
            return false;
        }
        order = choice == 2 ? 2 : 1;
    }
    char row[kCustomerRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", customer ? customer : "");
    int column = 0;
    // The alpha column appears in alpha order alone. Numbering the columns with a counter keeps
    // the later ones right in both layouts.
    if (order == 2) brformat(++column, fmsg("alpha"), BR_TEXT, 9, 10);
    brformat(++column, fmsg("customer"), BR_TEXT, 9, 0);
    brformat(++column, fmsg("name"), BR_TEXT, 33, 20);
    brformat(++column, fmsg("currency"), BR_TEXT, 3, 234);
    // Four address lines of 34 characters each, at bytes 54, 88, 122 and 156.
    for (int line = 0; line < 4; ++line) brformat(++column, fmsg("address"), BR_TEXT, 34, 54 + 34 * line);
    brformat(++column, fmsg("post_code"), BR_TEXT, 20, 769);
    brformat(++column, fmsg("bill_to"), BR_TEXT, 9, 262);
    if (!all_currencies) {
        // A null currency is treated as blank.
        filter_currency = rtrim(currency ? currency : "");
        BrSelrec(currency_filter);
    }
    offer_quick(quick);
    const int got = browse(column, FileOpen(kCustomerFile, kBrowseSlot), key, 8, order == 2 ? 2 : 1, row, kCustomerRow);
    const bool chosen = taken(got, quick);
    if (chosen) copy_code(customer, 9, row, 0, 8);
    RBSyncKeys('F');
    return chosen;
}

bool RBCustomerContractBrowse(char* contract, const char* customer, const char* range_end, int quick) {
    char row[RB_AUTH_USER_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", customer ? customer : "");
    brformat(1, fmsg("customer"), BR_TEXT, 8, 15);
    brformat(2, fmsg("name"), BR_TEXT, 32, 15);
    brfmtfld(2, customer_name_column<15>);
    brformat(3, fmsg("contract"), BR_TEXT, 15, 0);
    brformat(4, fmsg("con_stat_br_mess"), BR_TEXT, 3, 0);
    brfmtfld(4, contract_status_column<0>);
    brformat(5, fmsg("bill_to"), BR_TEXT, 8, 0);
    brfmtfld(5, contract_bill_to_column<0>);
    // The list starts at the customer. If no end is given, eight high characters let it run on
    // through the customers that follow.
    brrange(key, range_end && !rtrim(range_end).empty() ? range_end : std::string(8, HighChar()).c_str());
    // The file is browsed by customer, so a starting contract cannot be part of the key and is
    // applied as a filter instead.
    filter_contract_from = rtrim(contract ? contract : "");
    if (!filter_contract_from.empty()) BrSelrec(contract_from_filter_at0);
    offer_quick(quick);
    const int got = browse(5, FileOpen(RB_AUTH_USER, kBrowseSlot), key, 8, 2, row, RB_AUTH_USER_ROW);
    const bool chosen = taken(got, quick);
    // The contract alone is handed back, even if the user moved on to a line of another customer.
    if (chosen) copy_code(contract, 16, row, 0, 15);
    RBSyncKeys('F');
    return chosen;
}

bool RBSystemBrowse(char* system, int quick) {
    char row[RB_SYSTEM_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", system ? system : "");
    brformat(1, fmsg("system"), BR_TEXT, 10, 0);
    brformat(2, fmsg("description"), BR_TEXT, 30, 11);
    brformat(3, fmsg("location"), BR_TEXT, 30, 65);
    brfmtfld(3, customer_name_column<65>);
    offer_quick(quick);
    const int got = browse(3, FileOpen(RB_SYSTEM, kBrowseSlot), key, 10, 1, row, RB_SYSTEM_ROW);
    const bool chosen = taken(got, quick);
    if (chosen) copy_code(system, 11, row, 0, 10);
    RBSyncKeys('F');
    return chosen;
}

// Lists components by serial number and returns the system they belong to. F4 can instead return a
// system entered during the browse, and then the serial comes back empty.
bool RBSystemSearchBrowse(char* system_out, char* serial, const char* customer, int with_attach) {
    char row[RB_COMPONENT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", serial ? serial : "");
    brformat(1, fmsg("serial_number"), BR_TEXT, 20, 73);
    brformat(2, fmsg("model_number"), BR_TEXT, 10, 62);
    brformat(3, fmsg("system"), BR_TEXT, 10, 0);
    brformat(4, fmsg("product"), BR_TEXT, 20, 112);
    brformat(5, fmsg("description"), BR_TEXT, 30, 21);
    brformat(6, fmsg("location"), BR_TEXT, 30, 0);
    brfmtfld(6, system_location_column<0>);
    brmsg(1, fmsg("f2_f3_f6_f7") + "  " + fmsg("arrows"));
    // F4 needs both the caller's request and an installed function; the help line is chosen to
    // match.
    const bool attach = with_attach && attach_system;
    brmsg(2, fmsg(attach ? "f1_f4_f9_f10" : "f1_f9_f10"));
    if (attach) {
        char kept[9] = {};
        std::snprintf(kept, sizeof kept, "%s", customer ? customer : "");
        // Stores the customer before F4 becomes available, as attach_key passes no customer on.
        CustomerStore(kept, 'S');
        brfunc(4, attach_key);
    }
    // Cleared first, so that a number left by an earlier browse cannot be taken for a new one.
    attached_system[0] = '\0';
    const int got = browse(6, FileOpen(RB_COMPONENT, kBrowseSlot), key, 20, 2, row, RB_COMPONENT_ROW);
    RBSyncKeys('F');
    // Key 4 counts when a number was really entered; otherwise it falls through to the test for
    // F9.
    if (got == 4 && attached_system[0]) {
        copy_code(system_out, 11, attached_system, 0, 10);
        if (serial) serial[0] = '\0';
        return true;
    }
    if (got != 9) return false;
    copy_code(system_out, 11, row, 0, 10);
    if (serial) copy_code(serial, 21, row, 73, 20);
    return true;
}

bool RBCoveredSystemBrowse(char* contract, char* system, const char* range_end, int quick) {
    char row[RB_EQUIPMENT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", system ? system : "");
    brformat(1, fmsg("system_number"), BR_TEXT, 10, 33);
    brformat(2, fmsg("contract"), BR_TEXT, 15, 0);
    brformat(3, fmsg("con_stat_br_mess"), BR_TEXT, 3, 0);
    brfmtfld(3, contract_status_column<0>);
    brformat(4, fmsg("name"), BR_TEXT, 32, 15);
    brfmtfld(4, customer_name_column<15>);
    // Begins at the given system and, without an end, runs on to the last one.
    brrange(key, range_end && !rtrim(range_end).empty() ? range_end : std::string(10, HighChar()).c_str());
    // Forgets the rows remembered from an earlier browse, since the coverage may have changed in
    // the meantime.
    covered_firsts = first_rows{};
    filter_contract_from = rtrim(contract ? contract : "");
    BrSelrec(covered_system_filter);
    offer_quick(quick);
    const int got = browse(4, FileOpen(RB_EQUIPMENT, kBrowseSlot), key, 10, 2, row, RB_EQUIPMENT_ROW);
    const bool chosen = taken(got, quick);
    if (chosen) {
        // Both codes are returned, because the user may have moved to a line of another system.
        copy_code(contract, 16, row, 0, 15);
        copy_code(system, 11, row, 33, 10);
    }
    RBSyncKeys('F');
    return chosen;
}

int RBModelBrowse(char* model, int quick) {
    char row[RB_MODEL_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", model ? model : "");
    brformat(1, fmsg("model_number"), BR_TEXT, 10, 0);
    brformat(2, fmsg("description"), BR_TEXT, 40, 11);
    offer_quick(quick);
    const int got = browse(2, FileOpen(RB_MODEL, 1), key, 10, 1, row, RB_MODEL_ROW);
    if (!taken(got, quick)) return 0;
    copy_code(model, 11, row, 0, 10);
    // This and the other list functions returning int use -1 for a line taken and 0 for none,
    // unlike the bool ones.
    return -1;
}

// Lists which contracts cover equipment of each model. No single file holds that link, so a
// temporary table is filled from components and their coverage and then browsed.
bool RBModelContractBrowse(char* contract, int quick) {
    // A line holds the model in 10 bytes and the contract in 15, which together are the 25-byte
    // key, and the status at byte 26.
    constexpr int kRow = 33, kKey = 25;
    static bool finish_registered = false;
    // The cleanup is registered once per run, however often this browse is used. It covers a run
    // that ends while the table exists.
    if (!finish_registered) {
        onfinish(0, remove_model_work);
        finish_registered = true;
    }
    remove_model_work();
    if (wk_create(model_work_path, sizeof model_work_path, kRow, kKey) < 0) {
        // Blanked so that a later cleanup does not try to remove a table that was not created.
        model_work_path[0] = '\0';
        fpopmsg("no_workfile");
        return false;
    }
    // Removes the table on each way out from here. The handle is declared after the guard and is
    // therefore destroyed before it, which closes the table ahead of its removal.
    struct guard {
        ~guard() { remove_model_work(); }
    } removed_at_end;
    const dbi_handle work(dbi_open(model_work_path, 1, 0, 0));
    const std::string from(rtrim(contract ? contract : ""));
    std::set<std::string> written;
    char component[RB_COMPONENT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    for (bool more = FileRead(RB_COMPONENT, 1, 'F', 1, key, 0, component, 0) != 0; more;
         more = FileRead(RB_COMPONENT, 1, 'N', 1, key, 0, component, 0) != 0) {
        const std::string model = text_at(component, 62, 10);
        // Components without a model have nothing to be listed under.
        if (model.empty()) continue;
        const std::string system = text_at(component, 0, 10), own = text_at(component, 10, 10);
        char equipment[RB_EQUIPMENT_ROW + 1] = {};
        int first = 1;
        while (RBNextSystemCoverage(2, system.c_str(), equipment, &first)) {
            const std::string covered = text_at(equipment, 43, 10);
            // Coverage with a blank component counts for the whole system. Coverage that names a
            // component counts just for that one.
            if (!covered.empty() && covered != own) continue;
            const std::string covering = text_at(equipment, 0, 15);
            // The starting contract is applied while the table is filled, so the browse further
            // down needs no range or filter.
            if (!from.empty() && covering < from) continue;
            char line[kRow + 1] = {};
            std::snprintf(line, sizeof line, "%-10.10s%-15.15s", model.c_str(), covering.c_str());
            // A contract can cover several components of the same model. The set lets the first
            // through and skips the rest, so the key stays unique.
            if (!written.insert(std::string(line, kKey)).second) continue;
            // Two bytes are allowed, so the first character of the status and a terminator are
            // written.
            std::snprintf(line + 26, 2, "%s", rb_contract_status(covering.c_str(), 0));
            dbi_write(work.get(), line, kRow, 0);
        }
    }
    char row[kRow + 1] = {};
    char start[RECORD_KEY_MAX + 1] = {};
    brformat(1, fmsg("model_number"), BR_TEXT, 10, 0);
    brformat(2, fmsg("contract_number"), BR_TEXT, 15, 10);
    brformat(3, fmsg("con_stat_br_mess"), BR_TEXT, 1, 26);
    offer_quick(quick);
    const int got = browse(3, work.get(), start, kKey, 1, row, kRow);
    const bool chosen = taken(got, quick);
    if (chosen) copy_code(contract, 16, row, 10, 15);
    RBSyncKeys('F');
    return chosen;
}

bool RBComponentHistoryBrowse(const char* system, const char* component) {
    char row[RB_COMPONENT_HISTORY_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", RBKey10_10(system, component));
    brformat(1, fmsg("model_number"), BR_TEXT, 10, 33);
    brformat(2, fmsg("serial_number"), BR_TEXT, 20, 43);
    brformat(3, fmsg("status"), BR_TEXT, 1, 64);
    brformat(4, fmsg("effective_from"), BR_TEXT, 8, 20);
    // The start day is stored as six characters of text at byte 20, unlike the end day, which is a
    // binary number at byte 70. It therefore needs its own conversion.
    brfmtfld(4, [](char* out, size_t size, const char* r) {
        return put(out, size, datconv(std::atol(std::string(r + 20, 6).c_str())));
    });
    brformat(5, fmsg("effective_to"), BR_TEXT, 8, 70);
    brfmtfld(5, date_column<70>);
    // Equal limits keep the list to the one component, whose system and component codes make up
    // the 20 characters of the key.
    brrange(key, key);
    const int got = browse(5, FileOpen(RB_COMPONENT_HISTORY, kBrowseSlot), key, 20, 1, row, RB_COMPONENT_HISTORY_ROW);
    RBSyncKeys('F');
    // Reports whether F9 was pressed; no code is handed back, as the history is just shown.
    return got == 9;
}

bool RBProductBrowse(char* product) {
    const int choice = pcselbrw({"product_browse", "alpha_browse"});
    if (choice == 0) {
        RBSyncKeys('F');
        return false;
    }
    // The first menu entry has number 2 and leads to index 2, by product; the other leads to index
    // 3, by alpha.
    return RBStockBrowse(product, choice == 2 ? 2 : 3);
}

bool RBStockBrowse(char* product, int index) {
    char row[kStockRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    // Index 3 selects the alpha list, and any other value is treated as the product list.
    const bool by_alpha = index == 3;
    if (by_alpha)
        std::snprintf(key, sizeof key, "%-10.10s", product ? product : "");
    else
        std::snprintf(key, sizeof key, "%s", product ? product : "");
    int column = 0;
    if (by_alpha) {
        brformat(++column, fmsg("alpha"), BR_TEXT, 11, 24);
        brformat(++column, fmsg("product"), BR_TEXT, 23, 2);
    } else {
        brformat(++column, fmsg("product"), BR_TEXT, 20, 2);
    }
    brformat(++column, fmsg("description"), BR_TEXT, 41, 36);
    BrNodupl(20);
    const int got = browse(column, FileOpen(kStockFile, kBrowseSlot), key, by_alpha ? 11 : 20, by_alpha ? 3 : 2, row,
                           kStockRow);
    RBSyncKeys('F');
    if (got != 9) return false;
    // The product code is returned in both orders, never the alpha text.
    copy_code(product, 21, row, 2, 20);
    return true;
}

bool RBServiceBrowse(char* service) {
    char row[kServiceRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    // Padded to the full 20 characters of a service code.
    std::snprintf(key, sizeof key, "%-20.20s", service ? service : "");
    brformat(1, fmsg("service_code"), BR_TEXT, 21, 0);
    brformat(2, fmsg("description"), BR_TEXT, 41, 22);
    const int got = browse(2, FileOpen(kServiceFile, kBrowseSlot), key, 20, 1, row, kServiceRow);
    RBSyncKeys('F');
    if (got != 9) return false;
    copy_code(service, 21, row, 0, 20);
    return true;
}

void RBSerialBrowse(char* serial, const char* product) {
    char row[kQueueRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", product ? product : "");
    brformat(1, fmsg("serial_number"), BR_TEXT, 19, 50);
    BrTitle(fmsg("serial_numbers_for", rtrim(product ? product : "")));
    // The limits are the padded product code, so the list stays with that product while the key
    // goes on past it.
    brrange(key, key);
    const int got = browse(1, FileOpen(kQueueFile, kBrowseSlot), key, 40, 2, row, kQueueRow);
    // There is no return value. A caller can tell that nothing was chosen from the serial being
    // unchanged.
    if (got == 9) copy_code(serial, 21, row, 50, 20);
    RBSyncKeys('F');
}

bool RBAssetBrowse(char* asset, const char* system) {
    const int choice = pcselbrw({"asset_browse", "alpha_browse"});
    if (choice == 0) {
        RBSyncKeys('F');
        return false;
    }
    // The menu numbers its entries from 2, so 3 is the second one, the alpha list.
    const bool by_alpha = choice == 3;
    char row[kAssetRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", asset ? asset : "");
    int column = 0;
    if (by_alpha) brformat(++column, fmsg("alpha"), BR_TEXT, 9, 16);
    brformat(++column, fmsg("asset_number"), BR_TEXT, 15, 0);
    brformat(++column, fmsg("description"), BR_TEXT, 21, 26);
    filter_system = rtrim(system ? system : "");
    // Without a system all assets are listed. With one, the title changes and assets fitted in
    // other systems are hidden.
    if (!filter_system.empty()) {
        BrTitle(fmsg("available_assets"));
        BrSelrec(asset_filter);
    }
    const int got = browse(column, FileOpen(kAssetFile, 1), key, by_alpha ? 9 : 15, by_alpha ? 2 : 1, row, kAssetRow);
    RBSyncKeys('F');
    if (got != 9) return false;
    copy_code(asset, 16, row, 0, 15);
    return true;
}

int RBRenewalLetterBrowse(char* code, char* row_out) {
    char row[kLetterRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    brformat(1, fmsg("letter_code"), BR_TEXT, 10, 0);
    brformat(2, fmsg("description"), BR_TEXT, 40, 11);
    if (browse(2, FileOpen(kLetterFile, 1), key, 10, 1, row, kLetterRow) != 9) return 0;
    copy_code(code, 11, row, 0, 10);
    // The caller's buffer must hold 178 bytes. The raw row is copied without an added terminator.
    if (row_out) std::memcpy(row_out, row, kLetterRow);
    return -1;
}

int RBGLRuleBrowse(char* code, char* row_out) {
    char row[kRuleRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code ? code : "");
    brformat(1, fmsg("gl_rule_code"), BR_TEXT, 10, 0);
    // The three criteria stand 11 bytes apart, at bytes 11, 22 and 33.
    for (int n = 1; n <= 3; ++n) brformat(1 + n, fmsg("criterion", n), BR_TEXT, 10, 11 * n);
    brformat(5, fmsg("spread_method"), BR_TEXT, 1, 44);
    int columns = 5;
    // The extra column depends on this setting, but the flag in row_out further down is filled in
    // either way.
    if (using_da0674()) {
        brformat(++columns, fmsg("inv_only_browse"), BR_TEXT, 1, 0);
        brfmtfld(columns, rule_invoice_only_column);
    }
    if (browse(columns, FileOpen(kRuleFile, 1), key, 10, 1, row, kRuleRow) != 9) return 0;
    copy_code(code, 11, row, 0, 10);
    if (row_out) {
        // All 48 bytes are cleared first, so the byte after the flag is zero. The flag itself, at
        // byte 46, is zero too when the rule has no extension row.
        std::memset(row_out, 0, kRuleRowOut);
        std::memcpy(row_out, row, kRuleRow);
        char flag[2] = {};
        rule_invoice_only_column(flag, sizeof flag, row);
        row_out[kRuleRow] = flag[0];
    }
    return -1;
}

int RBNarrativeTypeBrowse(char* type) {
    // The scope lasts until the function returns, so the messages that narrative_type_column asks
    // for while the list is drawn are fetched under it as well.
    const app_context_scope app("ce", "narrative_types", 0);
    char row[kNarrativeTypeRow + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", type ? type : "");
    brformat(1, fmsg("type"), BR_TEXT, 3, 0);
    brformat(2, fmsg("description"), BR_TEXT, 30, 0);
    brfmtfld(2, narrative_type_column);
    if (browse(2, FileOpen(kNarrativeTypeFile, 1), key, 3, 1, row, kNarrativeTypeRow) != 9) return 0;
    copy_code(type, 4, row, 0, 3);
    return -1;
}

bool RBCurrencyBrowse(char* field) {
    char code[4] = {};
    // Works on a copy of three characters and a terminator, so the caller's field changes just
    // when a currency is taken.
    std::snprintf(code, sizeof code, "%s", field ? field : "");
    currency_rec record{};
    if (!currency_browse(FileOpen(FILE_CENCUR, kBrowseSlot), code, &record)) return false;
    if (field) std::snprintf(field, 4, "%s", code);
    return true;
}

// Passes on the result of narr_code_browse unchanged. Callers here test it for -1 or for non-zero
// to see that a code was taken.
int RBNarrativeCode(char* code, const char* type) { return narr_code_browse(type, code, nullptr); }
