/*
 * Reads the contract-billing tables row by row, counts rows by running the same walks, copies a
 * coverage group with its dependent rows and manages a temporary charge table. The caller sets
 * first to 1 to start a walk and calls again with the same arguments; the step clears it, and sets
 * it back to 1 when the rows run out. Between calls the place in the table is kept by file and
 * slot, so nested walks over one table need different slots, and the counters have a slot of their
 * own. The customer currency caches and the temporary table's handles live on between calls.
 */
#include "common/contracts/billing/records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/contracts/billing/validators.h"
#include "platform/base/strings.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/company_forgets.h"
#include "records/catalogue/catalogue.h"
#include "platform/db/dbi.h"
#include "platform/base/messages.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"

namespace {

// Read buffers have this size and walk copies FileRecLen bytes out of them, so no table read here
// may have a longer record.
constexpr int ROW_MAX = 600;

// Null becomes an empty code and trailing blanks are dropped, so "A1" and "A1" padded to 10
// compare as equal.
std::string code_of(const char* code) { return std::string(rtrim(code ? code : "")); }
bool blank(const char* code) { return code_of(code).empty(); }

// One end condition of a walk: the field of the row at offset and width
// must equal the code; with any set a blank code lets every row pass.
struct end_rule {
    // Null is allowed and counts as blank.
    const char* code;
    int offset;
    int width;
    bool any;
};

// Both sides are compared without trailing blanks. An empty rule list passes every row. A blank
// code without any is a real condition: only rows whose field is blank pass, which is how rows
// with a blank contract are selected.
bool row_passes(const char* row, std::initializer_list<end_rule> rules) {
    for (const end_rule& r : rules) {
        if (r.any && blank(r.code)) continue;
        if (std::string(rtrim(field_text(row + r.offset, static_cast<size_t>(r.width)))) != code_of(r.code))
            return false;
    }
    return true;
}

// Filler for the start key of a backward walk: it stands in for the last key part, so that the
// walk begins behind the real codes.
std::string high(int width) { return std::string(static_cast<size_t>(width), HighChar()); }

// One step of a walk over file on index keyno: on the first call the table
// is positioned on the start key without reading; with exact_first a row
// of exactly that key comes first.
int walk(int file, int keyno, int slot, const std::string& start, char direction,
         std::initializer_list<end_rule> rules, char* row, int* first, bool exact_first = false) {
    // Stays empty on later calls, because the read then goes on from the place the slot holds and
    // not from a key.
    char key[RECORD_KEY_MAX + 1] = {};
    char buffer[ROW_MAX] = {};
    char mode = direction;
    if (*first) {
        std::snprintf(key, sizeof key, "%s", start.c_str());
        // Positions the slot and tells whether a row with exactly this key exists.
        const int found = FileFindKey(file, slot, 'D', keyno, key);
        *first = 0;
        // A step in the walk's direction would pass over the row that equals the start key, so
        // that row is read directly; the following calls use the direction again.
        if (exact_first && found) mode = 'D';
        // FileFindKey was given a writable key, so the start key is set once more before the read.
        std::snprintf(key, sizeof key, "%s", start.c_str());
    }
    // A row that fails the rules ends the walk; it is not skipped. The rules therefore have to
    // follow the leading parts of the index, where matching rows lie together. The caller's row is
    // left as it was.
    if (!FileRead(file, slot, mode, keyno, key, 0, buffer, 0) || !row_passes(buffer, rules)) {
        *first = 1;
        return 0;
    }
    // The whole record is copied, so the caller's buffer must hold the full record length of the
    // file, whatever part it uses.
    std::memcpy(row, buffer, static_cast<size_t>(FileRecLen(file)));
    return 1;
}

// The start key is a lower bound: reading begins with the row after it. Callers leave the last key
// parts blank or zero so that it sorts before the rows they want.
int forward(int file, int slot, const std::string& start, std::initializer_list<end_rule> rules, char* row,
            int* first) {
    return walk(file, 1, slot, start, 'N', rules, row, first);
}
// Mirror of forward: the start key must sort after the wanted rows, so callers end it with high
// characters or a large number.
int backward(int file, int slot, const std::string& start, std::initializer_list<end_rule> rules, char* row,
             int* first) {
    return walk(file, 1, slot, start, 'P', rules, row, first);
}

// The counting rule of every counter.
template <typename Step>
int count_rows(char mode, Step step) {
    // Scratch space only; the rows counted are not handed on.
    char row[ROW_MAX];
    int first = 1, count = 0;
    while (step(row, &first)) {
        ++count;
        // 'N' answers whether there is a row, 'M' whether there are more than two, and other modes
        // count to the end. With ten rows 'N' gives 1, 'M' gives 3 and another mode 10.
        if ((mode == 'N' && count > 0) || (mode == 'M' && count > 2)) break;
    }
    return count;
}

// For backward walks in which a blank code means all codes: a blank in the start key would put the
// walk before them, high characters put it behind them.
std::string or_high(const char* code, int width) { return blank(code) ? high(width) : std::string(code); }

}  // namespace

// ---------------------------------------------------------------- iterators

int RBNextUser(int slot, const char* contract, char* row, int* first) {
    // The blank user sorts first, so the walk starts at the contract's first user and ends at the
    // first row of another contract.
    return forward(RB_AUTH_USER, slot, RBKey15_8(contract, ""), {{contract, 0, 15, false}}, row, first);
}
// The user part is filled with high characters, so the contract's last user comes first.
int RBPrevUser(int slot, const char* contract, char* row, int* first) {
    return backward(RB_AUTH_USER, slot, RBKey15_8(contract, high(8).c_str()), {{contract, 0, 15, false}}, row,
                    first);
}
// No rules, so the walk ends only when the table does.
int RBNextUsageType(int slot, char* row, int* first) { return forward(RB_USAGE_TYPE, slot, "", {}, row, first); }
int RBPrevUsageType(int slot, char* row, int* first) {
    return backward(RB_USAGE_TYPE, slot, high(10), {}, row, first);
}
int RBNextModel(int slot, char* row, int* first) { return forward(RB_MODEL, slot, "", {}, row, first); }
int RBNextModelUsage(int slot, const char* model, char* row, int* first) {
    return forward(RB_MODEL_USAGE, slot, RBKey10_10(model, ""), {{model, 0, 10, false}}, row, first);
}
// With a blank usage type the walk covers all types of the model; with one it ends where the type
// changes.
int RBNextModelItem(int slot, const char* model, const char* usage_type, char* row, int* first) {
    return forward(RB_MODEL_ITEM, slot, RBKey10_10Num(model, usage_type, 0),
                   {{model, 0, 10, false}, {usage_type, 10, 10, true}}, row, first);
}
// The number 99999 puts the start behind the last item of the type, or of the last type when none
// is given.
int RBPrevModelItem(int slot, const char* model, const char* usage_type, char* row, int* first) {
    return backward(RB_MODEL_ITEM, slot, RBKey10_10Num(model, or_high(usage_type, 10).c_str(), 99999),
                    {{model, 0, 10, false}, {usage_type, 10, 10, true}}, row, first);
}
// Rises from number 0. A blank usage type takes in every type of the component, in contrast to
// RBNextUsageRecord.
int RBNextUsageHistory(int slot, const char* contract, const char* user, const char* group, const char* system,
                       const char* component, const char* usage_type, char* row, int* first) {
    return forward(RB_USAGE, slot, RBKey15_8_10x4Num(contract, user, group, system, component, usage_type, 0),
                   {{contract, 0, 15, false},
                    {user, 15, 8, false},
                    {group, 23, 10, false},
                    {system, 33, 10, false},
                    {component, 43, 10, false},
                    {usage_type, 53, 10, true}},
                   row, first);
}
// Goes backward in spite of its name: it starts at number 999999, so the highest number comes
// first. The usage type has to match here even when it is blank.
int RBNextUsageRecord(int slot, const char* contract, const char* user, const char* group, const char* system,
                      const char* component, const char* usage_type, char* row, int* first) {
    return backward(RB_USAGE, slot,
                    RBKey15_8_10x4Num(contract, user, group, system, component, usage_type, 999999),
                    {{contract, 0, 15, false},
                     {user, 15, 8, false},
                     {group, 23, 10, false},
                     {system, 33, 10, false},
                     {component, 43, 10, false},
                     {usage_type, 53, 10, false}},
                    row, first);
}
// A blank coverage contract is matched literally and gives the groups stored without a contract.
int RBNextCoverageGroup(int slot, const char* coverage_contract, char* row, int* first) {
    return forward(RB_COVERAGE_GROUP, slot, RBKey15_10(coverage_contract, ""), {{coverage_contract, 0, 15, false}},
                   row, first);
}
int RBNextContractCoverage(int slot, const char* contract, char* row, int* first) {
    return forward(RB_CONTRACT_COVERAGE, slot, RBKey15_10(contract, ""), {{contract, 0, 15, false}}, row, first);
}
int RBPrevContractCoverage(int slot, const char* contract, char* row, int* first) {
    return backward(RB_CONTRACT_COVERAGE, slot, RBKey15_10(contract, high(10).c_str()), {{contract, 0, 15, false}},
                    row, first);
}
// A blank user lets the walk run through the sections of every user of the contract.
int RBNextLiveSection(int slot, const char* contract, const char* user, char* row, int* first) {
    return forward(RB_SECTION, slot, RBKey15_8_10(contract, user, ""),
                   {{contract, 0, 15, false}, {user, 15, 8, true}}, row, first);
}
// A blank user becomes high characters, so the walk starts at the last section of the contract's
// last user.
int RBPrevLiveSection(int slot, const char* contract, const char* user, char* row, int* first) {
    return backward(RB_SECTION, slot, RBKey15_8_10(contract, or_high(user, 8).c_str(), high(10).c_str()),
                    {{contract, 0, 15, false}, {user, 15, 8, true}}, row, first);
}
// The component and system parts of the start key are blank, so the walk begins ahead of the first
// system of the group.
int RBNextCoveredEquipByGroup(int slot, const char* contract, const char* user, const char* group, char* row,
                              int* first) {
    return forward(RB_EQUIPMENT, slot, RBKey15_8_10x3(contract, user, group, "", ""),
                   {{contract, 0, 15, false}, {user, 15, 8, true}, {group, 23, 10, true}}, row, first);
}
// A row with a blank component has exactly the start key; exact_first returns it before the rows
// with components, where a plain forward walk would pass over it.
int RBNextCoveredEquip(int slot, const char* contract, const char* user, const char* group, const char* system,
                       char* row, int* first) {
    return walk(RB_EQUIPMENT, 1, slot, RBKey15_8_10x3(contract, user, group, system, ""), 'N',
                {{contract, 0, 15, false}, {user, 15, 8, true}, {group, 23, 10, true}, {system, 33, 10, true}},
                row, first, true);
}
// User and group must match even when blank; only the system may be left open, and then the start
// lies behind the last one.
int RBPrevCoveredEquip(int slot, const char* contract, const char* user, const char* group, const char* system,
                       char* row, int* first) {
    return backward(RB_EQUIPMENT, slot,
                    RBKey15_8_10x3(contract, user, group, or_high(system, 10).c_str(), high(10).c_str()),
                    {{contract, 0, 15, false}, {user, 15, 8, false}, {group, 23, 10, false}, {system, 33, 10, true}},
                    row, first);
}
// Uses index 2, which leads with the system, so the rows come from all contracts. The rule still
// looks at offset 33, the place of the system within the row.
int RBNextSystemCoverage(int slot, const char* system, char* row, int* first) {
    return walk(RB_EQUIPMENT, 2, slot, RBKey10_10(system, ""), 'N', {{system, 33, 10, false}}, row, first, true);
}
int RBNextActivity(int slot, const char* coverage_contract, const char* group, char* row, int* first) {
    return forward(RB_ACTIVITY, slot, RBKey15_10_20(coverage_contract, group, ""),
                   {{coverage_contract, 0, 15, false}, {group, 15, 10, false}}, row, first);
}
// Starts behind the group's last activity, whose code is 20 wide.
int RBPrevActivity(int slot, const char* coverage_contract, const char* group, char* row, int* first) {
    return backward(RB_ACTIVITY, slot, RBKey15_10_20(coverage_contract, group, high(20).c_str()),
                    {{coverage_contract, 0, 15, false}, {group, 15, 10, false}}, row, first);
}
int RBNextCharge(int slot, const char* coverage_contract, const char* group, char* row, int* first) {
    return forward(RB_CHARGE, slot, RBKey15_10_10(coverage_contract, group, ""),
                   {{coverage_contract, 0, 15, false}, {group, 15, 10, false}}, row, first);
}
int RBPrevCharge(int slot, const char* coverage_contract, const char* group, char* row, int* first) {
    return backward(RB_CHARGE, slot, RBKey15_10_10(coverage_contract, group, high(10).c_str()),
                    {{coverage_contract, 0, 15, false}, {group, 15, 10, false}}, row, first);
}
// Date 0 sorts before the real dates, so the versions of a category come earliest first. A blank
// charge or category leaves that part open.
int RBNextPriceCat(int slot, const char* coverage_contract, const char* group, const char* charge,
                   const char* price_cat, char* row, int* first) {
    return forward(RB_PRICE_CAT, slot, RBKey15_10x3Seq(coverage_contract, group, charge, price_cat, 0),
                   {{coverage_contract, 0, 15, false},
                    {group, 15, 10, false},
                    {charge, 25, 10, true},
                    {price_cat, 35, 10, true}},
                   row, first);
}
int RBPrevPriceCat(int slot, const char* coverage_contract, const char* group, const char* charge,
                   const char* price_cat, char* row, int* first) {
    // With a category: after its latest date; without: after every category.
    const std::string start = blank(price_cat)
                                  ? RBKey15_10x3Seq(coverage_contract, group, charge, high(10).c_str(), 0)
                                  : RBKey15_10x3Seq(coverage_contract, group, charge, price_cat, 999999);
    // High characters in the category already lie behind every real one, so the date can be 0
    // there. For a given category, date 999999 makes its latest version the first row.
    return backward(RB_PRICE_CAT, slot, start,
                    {{coverage_contract, 0, 15, false},
                     {group, 15, 10, false},
                     {charge, 25, 10, false},
                     {price_cat, 35, 10, true}},
                    row, first);
}
// The bands of one category version when a date is given; with date 0 the versions follow one
// another in one walk.
int RBNextPriceBand(int slot, const char* coverage_contract, const char* group, const char* charge,
                    const char* price_cat, long date, char* row, int* first) {
    const int more = forward(RB_PRICE_BAND, slot, RBKey15_10x3SeqNum(coverage_contract, group, charge, price_cat, date, "0"),
                             {{coverage_contract, 0, 15, false},
                              {group, 15, 10, false},
                              {charge, 25, 10, true},
                              {price_cat, 35, 10, true}},
                             row, first);
    // The date is not among the rules of forward, so it is checked afterwards. By then the foreign
    // row has been copied to the caller, who must not use it once 0 is returned. The walk has
    // cleared first, so it is set again here.
    if (more && date != 0 && ExtractPriceCatDate(row, RB_PRICE_BAND) != date) {
        *first = 1;
        return 0;
    }
    return more;
}
// Charge, category and date must all match; nothing can be left open as in the forward walk.
int RBPrevPriceBand(int slot, const char* coverage_contract, const char* group, const char* charge,
                    const char* price_cat, long date, char* row, int* first) {
    const int more = backward(RB_PRICE_BAND, slot,
                              RBKey15_10x3SeqNum(coverage_contract, group, charge, price_cat, date, high(3).c_str()),
                              {{coverage_contract, 0, 15, false},
                               {group, 15, 10, false},
                               {charge, 25, 10, false},
                               {price_cat, 35, 10, false}},
                              row, first);
    // Date 0 has no special meaning here: it matches only bands whose date is 0.
    if (more && ExtractPriceCatDate(row, RB_PRICE_BAND) != date) {
        *first = 1;
        return 0;
    }
    return more;
}
int RBNextAllowedPriceCat(int slot, const char* coverage_contract, const char* group, char* row, int* first) {
    return forward(RB_ALLOWED_PRICE_CAT, slot, RBKey15_10_10(coverage_contract, group, ""),
                   {{coverage_contract, 0, 15, false}, {group, 15, 10, false}}, row, first);
}
int RBPrevAllowedPriceCat(int slot, const char* coverage_contract, const char* group, char* row, int* first) {
    return backward(RB_ALLOWED_PRICE_CAT, slot, RBKey15_10_10(coverage_contract, group, high(10).c_str()),
                    {{coverage_contract, 0, 15, false}, {group, 15, 10, false}}, row, first);
}
// A blank system walks the components of all systems, while RBPrevComponent would then match only
// rows with a blank system.
int RBNextComponent(int slot, const char* system, char* row, int* first) {
    return forward(RB_COMPONENT, slot, RBKey10_10(system, ""), {{system, 0, 10, true}}, row, first);
}
int RBPrevComponent(int slot, const char* system, char* row, int* first) {
    return backward(RB_COMPONENT, slot, RBKey10_10(system, high(10).c_str()), {{system, 0, 10, false}}, row, first);
}
// Both numbers start at 0, so the component's history is read from its lowest entry upward.
int RBNextComponentHistory(int slot, const char* system, const char* component, char* row, int* first) {
    return forward(RB_COMPONENT_HISTORY, slot, RBKey10_10SeqNum(system, component, 0, 0),
                   {{system, 0, 10, false}, {component, 10, 10, false}}, row, first);
}
int RBPrevComponentHistory(int slot, const char* system, const char* component, char* row, int* first) {
    return backward(RB_COMPONENT_HISTORY, slot, RBKey10_10SeqNum(system, component, -1, 999999),
                    {{system, 0, 10, false}, {component, 10, 10, false}}, row, first);
}
int RBNextWarningLog(int slot, const char* charge_run, char* row, int* first) {
    return forward(RB_WARNING_LOG, slot, RBKey10Num(charge_run, 0), {{charge_run, 0, 10, false}}, row, first);
}
// Starts at 999999, so the warning with the highest number in the run comes first.
int RBPrevWarningLog(int slot, const char* charge_run, char* row, int* first) {
    return backward(RB_WARNING_LOG, slot, RBKey10Num(charge_run, 999999), {{charge_run, 0, 10, false}}, row,
                    first);
}

int RBFindComponentBySerial(int slot, const char* model, const char* serial, char* row, int* first) {
    // Index 2 leads with the serial number. The model is tested outside the rules, because another
    // model with the same serial is to be passed over and must not end the walk: if M1 and M2 both
    // have S9, asking for M2 skips the first row and returns the second.
    while (walk(RB_COMPONENT, 2, slot, code_of(serial), 'N', {{serial, 73, 20, true}}, row, first, true))
        if (blank(model) || std::string(rtrim(field_text(row + 62, 10))) == code_of(model)) return 1;
    return 0;
}
int RBFindComponentByAsset(int slot, const char* asset, char* row, int* first) {
    // Index 3 leads with the asset number, and a row with exactly that number is returned first. A
    // blank asset lets every row pass.
    return walk(RB_COMPONENT, 3, slot, code_of(asset), 'N', {{asset, 94, 14, true}}, row, first, true);
}

namespace {

// The currency of a link's coverage group: the contract's own group when
// it has one of that code, else the shared group.
std::string link_currency(const char* link) {
    // The link row starts with the contract in 15 bytes and the group in 10, the same order as the
    // coverage group's key.
    const std::string contract(field_text(link, 15)), group(field_text(link + 15, 10));
    char key[RECORD_KEY_MAX + 1];
    char buffer[ROW_MAX];
    std::snprintf(key, sizeof key, "%s", RBKey15_10(contract.c_str(), group.c_str()));
    // Only whether the row exists matters; its contents are not used. The read takes slot 1 of the
    // coverage group table, so a walk over that table in slot 1 would be disturbed.
    const bool own = FileRead(RB_COVERAGE_GROUP, 1, 'D', 1, key, 0, buffer, 0) != 0;
    return std::string(rtrim(rb_covgp_currency(own ? contract.c_str() : "", group.c_str(), 0)));
}

template <typename Step>
int in_currency(Step step, char* row, int* first, const char* currency) {
    // Links in other currencies are passed over and do not end the walk. They are still read into
    // row, so row is only meaningful when 1 is returned. The step itself sets first again at the
    // end.
    while (step(row, first))
        if (link_currency(row) == code_of(currency)) return 1;
    return 0;
}

}  // namespace

// The slot holds the place in the link table; the currency is looked up for each link read.
int RBNextCoverageInCurrency(int slot, const char* contract, char* row, int* first, const char* currency) {
    return in_currency([&](char* r, int* f) { return RBNextContractCoverage(slot, contract, r, f); }, row, first,
                       currency);
}
int RBPrevCoverageInCurrency(int slot, const char* contract, char* row, int* first, const char* currency) {
    return in_currency([&](char* r, int* f) { return RBPrevContractCoverage(slot, contract, r, f); }, row, first,
                       currency);
}

namespace {

// The customer's currency, looked up once while the same customer is asked
// again (each walk keeps its own) and read anew from a company opened.
struct currency_cache {
    std::string customer, currency;
    const std::string& of(const char* code) {
        // An empty currency is looked up again every time, so a blank answer is not kept. That
        // test also makes the first call do the look-up when the customer is blank and equals the
        // empty initial value.
        if (code_of(code) != customer || currency.empty()) {
            customer = code_of(code);
            currency = std::string(rtrim(rb_cust_currency(customer.c_str(), 0)));
        }
        return currency;
    }
};
// One cache for each direction and one for counting, so that a count for one customer does not
// displace the entry of a walk for another.
currency_cache next_coverage_currency, prev_coverage_currency, count_coverage_currency;

void forget_coverage_currencies() {
    // Assigning an empty cache clears customer and currency together, so the next call has to look
    // up again.
    for (currency_cache* c : {&next_coverage_currency, &prev_coverage_currency, &count_coverage_currency}) *c = {};
}
// The comma expression registers the callback while static objects are initialised; the bool
// exists only to make that call happen.
[[maybe_unused]] const bool coverage_currencies_forgotten_on_open =
    (db_on_company_open("contract coverage currencies", forget_coverage_currencies), true);

// The step walks the sections and keeps first; each section then leads to its link by contract and
// group. A group found in the sections of several users yields its link once for each of them.
template <typename SectionStep>
int section_link(int slot, const char* contract, char* row, int* first, SectionStep step) {
    char section[ROW_MAX];
    if (!step(section, first)) return 0;
    // Bytes 23 to 32 of the section, after the contract (15) and the user (8), hold the group.
    const std::string group(field_text(section + 23, 10));
    char key[RECORD_KEY_MAX + 1];
    char link[ROW_MAX] = {};
    std::snprintf(key, sizeof key, "%s", RBKey15_10(contract, group.c_str()));
    // The link is read by its full key in another table, so the place of the section walk is kept.
    // A section without a link ends the walk and leaves the caller's row unchanged.
    if (!FileRead(RB_CONTRACT_COVERAGE, slot, 'D', 1, key, 0, link, 0)) {
        *first = 1;
        return 0;
    }
    std::memcpy(row, link, RB_CONTRACT_COVERAGE_ROW);
    return 1;
}

}  // namespace

int RBNextCustomerCoverage(int slot, const char* contract, const char* customer, char* row, int* first,
                           int through_sections) {
    // With sections the customer is taken as the user of the sections; otherwise the contract's
    // links in the customer's currency are given. The choice must stay the same during a walk,
    // because each way keeps its place in a different table.
    if (through_sections)
        return section_link(slot, contract, row, first, [&](char* r, int* f) {
            return RBNextLiveSection(slot, contract, customer, r, f);
        });
    return RBNextCoverageInCurrency(slot, contract, row, first, next_coverage_currency.of(customer).c_str());
}
int RBPrevCustomerCoverage(int slot, const char* contract, const char* customer, char* row, int* first,
                           int through_sections) {
    // The same choice as in the forward walk, with the sections or links taken from the last to
    // the first.
    if (through_sections)
        return section_link(slot, contract, row, first, [&](char* r, int* f) {
            return RBPrevLiveSection(slot, contract, customer, r, f);
        });
    return RBPrevCoverageInCurrency(slot, contract, row, first, prev_coverage_currency.of(customer).c_str());
}

int RBNextMeterCard(int slot, const char* charge_run, const char* card, char* row, int* first) {
    char key[RECORD_KEY_MAX + 1] = {};
    char buffer[ROW_MAX] = {};
    // The run is compared as a number, so leading blanks make no difference; a blank run gives 0
    // and is treated apart below.
    const long run = std::atol(code_of(charge_run).c_str());
    char mode = 'N';
    if (*first) {
        // Card 0 puts the start ahead of the first card of the run.
        const long number = blank(card) ? 0 : std::atol(code_of(card).c_str());
        std::snprintf(key, sizeof key, "%s", RBKeyNumNum(static_cast<double>(run), static_cast<double>(number)));
        // Without a run the key is emptied, so the walk starts at the front of the index and
        // crosses all runs.
        if (blank(charge_run)) key[0] = '\0';
        const int found = FileFindKey(RB_METER, slot, 'D', 2, key);
        // A card that was asked for and exists is itself the first row; otherwise the first read
        // takes the next one.
        if (found && !blank(card)) mode = 'D';
        *first = 0;
    }
    const bool read = FileRead(RB_METER, slot, mode, 2, key, 0, buffer, 0) != 0;
    // The text at offset 37 is converted before the comparison, so "42" and a right-aligned "42"
    // are the same run. With a blank run only the end of the table stops the walk.
    if (!read || (!blank(charge_run) && std::atol(std::string(field_text(buffer + 37, 10)).c_str()) != run)) {
        *first = 1;
        return 0;
    }
    std::memcpy(row, buffer, static_cast<size_t>(FileRecLen(RB_METER)));
    return 1;
}

// ---------------------------------------------------------------- counters

int RBCountUsers(char mode, const char* contract) {
    // All counters read in RB_COUNT_SLOT, so the caller's walks in other slots keep their place. A
    // counter must not be called during a walk that uses that slot itself.
    return count_rows(mode, [&](char* r, int* f) { return RBNextUser(RB_COUNT_SLOT, contract, r, f); });
}
int RBCountContractCoverage(char mode, const char* contract) {
    return count_rows(mode, [&](char* r, int* f) { return RBNextContractCoverage(RB_COUNT_SLOT, contract, r, f); });
}
// A blank user counts the sections of all users.
int RBCountLiveSections(char mode, const char* contract, const char* user) {
    return count_rows(mode, [&](char* r, int* f) { return RBNextLiveSection(RB_COUNT_SLOT, contract, user, r, f); });
}
int RBCountActivities(char mode, const char* coverage_contract, const char* group) {
    return count_rows(mode,
                      [&](char* r, int* f) { return RBNextActivity(RB_COUNT_SLOT, coverage_contract, group, r, f); });
}
int RBCountCharges(char mode, const char* coverage_contract, const char* group) {
    return count_rows(mode,
                      [&](char* r, int* f) { return RBNextCharge(RB_COUNT_SLOT, coverage_contract, group, r, f); });
}
int RBCountPriceCats(char mode, const char* coverage_contract, const char* group, const char* charge,
                     const char* price_cat) {
    return count_rows(mode, [&](char* r, int* f) {
        return RBNextPriceCat(RB_COUNT_SLOT, coverage_contract, group, charge, price_cat, r, f);
    });
}
// Date 0 counts the bands of all versions, as in RBNextPriceBand.
int RBCountPriceBands(char mode, const char* coverage_contract, const char* group, const char* charge,
                      const char* price_cat, long date) {
    return count_rows(mode, [&](char* r, int* f) {
        return RBNextPriceBand(RB_COUNT_SLOT, coverage_contract, group, charge, price_cat, date, r, f);
    });
}
int RBCountAllowedPriceCats(char mode, const char* coverage_contract, const char* group) {
    return count_rows(mode, [&](char* r, int* f) {
        return RBNextAllowedPriceCat(RB_COUNT_SLOT, coverage_contract, group, r, f);
    });
}
int RBCountComponents(char mode, const char* system) {
    return count_rows(mode, [&](char* r, int* f) { return RBNextComponent(RB_COUNT_SLOT, system, r, f); });
}
int RBCountCoveredEquip(char mode, const char* contract, const char* user, const char* group, const char* system) {
    return count_rows(mode, [&](char* r, int* f) {
        return RBNextCoveredEquip(RB_COUNT_SLOT, contract, user, group, system, r, f);
    });
}
// Built on the forward history walk, so a blank usage type counts every type.
int RBCountUsageRecords(char mode, const char* contract, const char* user, const char* group, const char* system,
                        const char* component, const char* usage_type) {
    return count_rows(mode, [&](char* r, int* f) {
        return RBNextUsageHistory(RB_COUNT_SLOT, contract, user, group, system, component, usage_type, r, f);
    });
}
int RBCountCustomerCoverage(char mode, const char* contract, const char* customer, int through_sections) {
    // Counts the sections themselves; the links they lead to are not read here.
    if (through_sections) return RBCountLiveSections(mode, contract, customer);
    return RBCountCoverageInCurrency(mode, contract, count_coverage_currency.of(customer).c_str());
}
int RBCountCoverageInCurrency(char mode, const char* contract, const char* currency) {
    return count_rows(mode, [&](char* r, int* f) {
        return RBNextCoverageInCurrency(RB_COUNT_SLOT, contract, r, f, currency);
    });
}

// ---------------------------------------------------------------- coverage copy

namespace {

// Writes the row under its new key; a row the target already has is kept.
bool copy_row(int file, char* row, const std::string& new_key) {
    // Only the leading contract and group, 25 bytes, are replaced. The rest of the key stays: a
    // charge row keeps its charge code in bytes 25 to 34. The caller's row is changed in place.
    std::memcpy(row, new_key.data(), new_key.size());
    if (FileWrite(file, 2, row, 0)) return true;
    // errcode must be read right after the write. A duplicate counts as success, so copying into a
    // group that already has rows adds the missing ones and leaves the others as they are.
    return errcode == DUPLICATE;
}

}  // namespace

bool RBCopyCoverageGroup(const char* from_contract, const char* from_group, const char* to_contract,
                         const char* to_group) {
    char key[RECORD_KEY_MAX + 1];
    char group_row[ROW_MAX] = {};
    std::snprintf(key, sizeof key, "%s", RBKey15_10(from_contract, from_group));
    // A missing source group is reported before the message is shown or the transaction begins, so
    // there is nothing to undo.
    if (!FileRead(RB_COVERAGE_GROUP, 1, 'D', 1, key, 0, group_row, 0)) return false;
    // The message stands on the key line while the copy runs.
    fkeys(fmsg("copy_coverage_group"));
    flushscr();
    // Covers all the tables written below, so the group arrives complete or not at all.
    dbi_transaction transaction;
    const std::string to = RBKey15_10(to_contract, to_group);
    // The group row goes first; once ok is false, none of the loops below reads or writes another
    // row.
    bool ok = copy_row(RB_COVERAGE_GROUP, group_row, to);
    char row[ROW_MAX];
    // The walk is bound to the source contract and group, so the rows just written under another
    // key do not turn up in it.
    for (int first = 1; ok && RBNextActivity(1, from_contract, from_group, row, &first);)
        ok = copy_row(RB_ACTIVITY, row, to);
    for (int first = 1; ok && RBNextCharge(1, from_contract, from_group, row, &first);) {
        const std::string charge(field_text(row + 25, 10));
        ok = copy_row(RB_CHARGE, row, to);
        // The categories are read in slot 0 and their bands in slot 4, so
        // that the charge walk in slot 1 keeps its place.
        char cat[ROW_MAX];
        // The blank category takes all categories of this charge, each with all its dated
        // versions.
        for (int cat_first = 1;
             ok && RBNextPriceCat(0, from_contract, from_group, charge.c_str(), "", cat, &cat_first);) {
            const std::string category(field_text(cat + 35, 10));
            // The date ties the bands to this version of the category, so each version's bands are
            // copied along with it.
            const long date = ExtractPriceCatDate(cat, RB_PRICE_CAT);
            ok = copy_row(RB_PRICE_CAT, cat, to);
            char band[ROW_MAX];
            for (int band_first = 1;
                 ok && RBNextPriceBand(4, from_contract, from_group, charge.c_str(), category.c_str(), date, band,
                                       &band_first);)
                ok = copy_row(RB_PRICE_BAND, band, to);
        }
    }
    // The allowed categories hang directly from the group, not from a charge, so they have a loop
    // of their own.
    for (int first = 1; ok && RBNextAllowedPriceCat(1, from_contract, from_group, row, &first);)
        ok = copy_row(RB_ALLOWED_PRICE_CAT, row, to);
    // Clears the message on success and on failure alike.
    fkeys("");
    if (!ok) {
        // Takes back the rows written before the failure.
        transaction.abort();
        return false;
    }
    // A negative result from the commit is reported as a failed copy.
    return transaction.commit() >= 0;
}

// ---------------------------------------------------------------- charges

namespace {

// The two stored charge tables; the temporary one is reached by handle and has its own branch in
// charge_step.
bool charge_file_ok(int file) { return file == RB_ACTUAL_CHARGE || file == RB_PROPOSED_CHARGE; }

// Every part may be left blank to mean all. The offsets follow the key: contract, user, group,
// charge, system, equipment, component.
bool charge_passes(const char* row, const char* contract, const char* user, const char* group, const char* charge,
                   const char* system, const char* equip, const char* component) {
    return row_passes(row, {{contract, 0, 15, true},
                            {user, 15, 8, true},
                            {group, 23, 10, true},
                            {charge, 33, 10, true},
                            {system, 43, 10, true},
                            {equip, 53, 10, true},
                            {component, 63, 10, true}});
}

// The counterpart of walk for charges, with the stored and the temporary table behind one
// interface. Reading starts with the row after the start key, and the first row that fails
// charge_passes ends the walk.
int charge_step(int slot, const std::string& start, char direction, const char* contract, const char* user,
                const char* group, const char* charge, const char* system, const char* equip, const char* component,
                char* row, int* first, int file) {
    // An unknown file behaves like an empty table.
    if (!charge_file_ok(file) && file != RB_TEMP_CHARGES) {
        *first = 1;
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    char buffer[ROW_MAX] = {};
    bool read;
    if (file == RB_TEMP_CHARGES) {
        // The slot is the channel of the temporary table, read by handle.
        const int handle = RBTempChargeChannel(slot);
        if (*first) {
            std::snprintf(key, sizeof key, "%s", start.c_str());
            // This read only sets the position; its result is ignored, because an exact match is
            // not needed.
            ARead(handle, 1, key, 1, 0, buffer, RB_TEMP_CHARGE_ROW);
            *first = 0;
        }
        // 2 steps forward and 3 backward from the current position; a negative result means that
        // no row was read.
        read = ARead(handle, direction == 'N' ? 2 : 3, key, 1, 0, buffer, RB_TEMP_CHARGE_ROW) >= 0;
    } else {
        if (*first) {
            std::snprintf(key, sizeof key, "%s", start.c_str());
            FileFindKey(file, slot, 'D', 1, key);
            *first = 0;
        }
        read = FileRead(file, slot, direction, 1, key, 0, buffer, 0) != 0;
    }
    if (!read ||
        !charge_passes(buffer, contract, user, group, charge, system, equip, component)) {
        *first = 1;
        return 0;
    }
    // Only the length of a charge row is copied, for the temporary table too, so callers can use
    // one buffer size for all three files.
    std::memcpy(row, buffer, RB_CHARGE_ROW_LEN);
    return 1;
}

}  // namespace

// The start key has the given codes and number 0, so it lies before the first matching charge.
// Leave codes blank only from the right: a row that differs in a later part ends the walk.
int RBNextActualCharge(int slot, const char* contract, const char* user, const char* group, const char* charge,
                       const char* system, const char* equip_component, const char* component, char* row,
                       int* first, int charge_file) {
    return charge_step(slot, RBKey15_8_10x5Num(contract, user, group, charge, system, equip_component, component, 0),
                       'N', contract, user, group, charge, system, equip_component, component, row, first,
                       charge_file);
}
int RBPrevActualCharge(int slot, const char* contract, const char* user, const char* group, const char* charge,
                       const char* system, const char* equip_component, const char* component, char* row,
                       int* first, int charge_file) {
    // Each blank code becomes high characters and the number 99999, so with only a contract given
    // the walk starts behind that contract's last charge.
    const std::string start =
        RBKey15_8_10x5Num(or_high(contract, 15).c_str(), or_high(user, 8).c_str(), or_high(group, 10).c_str(),
                          or_high(charge, 10).c_str(), or_high(system, 10).c_str(),
                          or_high(equip_component, 10).c_str(), or_high(component, 10).c_str(), 99999);
    return charge_step(slot, start, 'P', contract, user, group, charge, system, equip_component, component, row,
                       first, charge_file);
}

bool RBChargeIsReversed(const char* charge_row) {
    std::int32_t reversed = 0;
    // Copied bytewise, because offset 315 is not aligned for a 32-bit integer.
    std::memcpy(&reversed, charge_row + 315, sizeof reversed);
    // Either sign is enough: a number other than 0 at 315, or text in the five bytes at 325.
    return reversed != 0 || !rtrim(field_text(charge_row + 325, 5)).empty();
}

// Moves the charge file to the given group of the contract's next user and returns false when
// there is none. With users U1, U2 and U3, passing U1 leads to U2, and a blank user leads to U1.
// The caller has to go on with first at 0, or the walk would position itself anew.
bool RBSkipToNextUser(int slot, const char* contract, const char* user, const char* group, int charge_file) {
    if (!charge_file_ok(charge_file)) return false;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", RBKey15_8(contract, user));
    // Sets the count slot of the user table on the current user, whether or not such a row exists.
    FileFindKey(RB_AUTH_USER, RB_COUNT_SLOT, 'D', 1, key);
    char user_row[ROW_MAX];
    int first = 0;  // read on from the position just taken
    // With first at 0 the step reads on from there; with 1 it would go back to the contract's
    // first user.
    if (!RBNextUser(RB_COUNT_SLOT, contract, user_row, &first)) return false;
    const std::string next(field_text(user_row + 15, 8));
    std::snprintf(key, sizeof key, "%s", RBKey15_8_10x5Num(contract, next.c_str(), group, "", "", "", "", 0));
    // The parts after the group are blank and the number is 0, so the next forward read gives the
    // first row behind that point.
    FileFindKey(charge_file, slot, 'D', 1, key);
    return true;
}

int SReadNextActualCharge(int slot, const char* contract, const char* user, const char* group, const char* charge,
                          const char* price_cat, const char* system, const char* equip_component,
                          const char* component, int charge_file, int include_reversed, int only_without_system,
                          char* row, int* first) {
    if (*first) {
        // Asking for a system and for rows without one at the same time is refused with a message.
        // This is checked only when a walk starts.
        if (only_without_system && !blank(system)) {
            const int kept = gotkey;
            poplist({"HowManyActualCharges - parameters mismatch!"});
            // gotkey is put back after the message, so the caller still finds the key it had
            // before.
            gotkey = kept;
            return 0;
        }
        // The temporary table is refused, because RBSkipToNextUser can position only the two
        // stored charge files.
        if (charge_file == RB_TEMP_CHARGES) {
            const int kept = gotkey;
            poplist({"SReadNextActualCharge - won't handle RBCA"});
            gotkey = kept;
            return 0;
        }
    }
    // A group without a user is read user by user: the key leads with the user.
    const char* key_group = blank(user) ? "" : group;
    if (*first && !blank(group) && blank(user)) {
        if (!RBSkipToNextUser(slot, contract, "", group, charge_file)) return 0;
        *first = 0;
    }
    char buffer[ROW_MAX];
    // Only contract, user and group limit the walk. Charge, system and the others are passed blank
    // and tested below, since a row that fails them has to be skipped and must not end the walk.
    while (RBNextActualCharge(slot, contract, user, key_group, "", "", "", "", buffer, first, charge_file)) {
        // The price category is in the row at 331 but not in the key, so it can only be filtered.
        if (!blank(price_cat) && code_of(price_cat) != std::string(rtrim(field_text(buffer + 331, 10)))) continue;
        const std::string row_group(rtrim(field_text(buffer + 23, 10)));
        if (blank(group) || row_group == code_of(group)) {
            const std::string row_system(rtrim(field_text(buffer + 43, 10)));
            if (!blank(charge) && code_of(charge) != std::string(rtrim(field_text(buffer + 33, 10)))) continue;
            // With only_without_system the system is blank, so only rows with a blank system field
            // get through.
            if ((!blank(system) || only_without_system) && row_system != code_of(system)) continue;
            if (!blank(equip_component) && code_of(equip_component) != std::string(rtrim(field_text(buffer + 53, 10))))
                continue;
            if (!blank(component) && code_of(component) != std::string(rtrim(field_text(buffer + 63, 10)))) continue;
            // Reversed charges are passed over unless they are asked for.
            if (include_reversed || !RBChargeIsReversed(buffer)) {
                std::memcpy(row, buffer, RB_CHARGE_ROW_LEN);
                return 1;
            }
            continue;
        }
        const std::string row_user(field_text(buffer + 15, 8));
        if (!RBSkipToNextUser(slot, contract, row_user.c_str(), group, charge_file)) {
            *first = 1;
            return 0;
        }
    }
    return 0;
}

int HowManyActualCharges(char mode, const char* contract, const char* user, const char* group, const char* charge,
                         const char* price_cat, const char* system, const char* equip_component,
                         const char* component, int charge_file, int include_reversed, int only_without_system) {
    // A combination that SReadNextActualCharge refuses counts as 0, after its message.
    return count_rows(mode, [&](char* r, int* f) {
        return SReadNextActualCharge(RB_COUNT_SLOT, contract, user, group, charge, price_cat, system, equip_component,
                                     component, charge_file, include_reversed, only_without_system, r, f);
    });
}

bool RBHasActualCharges(const char* contract, const char* user, const char* group, const char* charge,
                        const char* price_cat, const char* system, const char* equip_component, int include_reversed,
                        int only_without_system) {
    // Mode 'N' stops at the first match, so no more rows are read than the answer needs. The blank
    // component leaves that part open.
    return HowManyActualCharges('N', contract, user, group, charge, price_cat, system, equip_component, "",
                                RB_ACTUAL_CHARGE, include_reversed, only_without_system) > 0;
}

// ---------------------------------------------------------------- temporary charges

namespace {

struct temp_charges {
    // True from the creation of the table until it is dropped; path is meaningful only during that
    // time.
    bool created = false;
    std::string path;
    // One handle for each channel, with channel 1 at index 0; -1 means closed.
    int handles[2] = {-1, -1};
};
temp_charges temp;

// The temporary table's handles stay open across calls until here.
void temp_close_channels() {
    // Setting the handles to -1 makes the next request for a channel open it again.
    for (int& h : temp.handles) {
        if (h >= 0) dbi_close(h, 0);
        h = -1;
    }
}

// Gives the cleanup the plain form onfinish calls; the channel serves only to pass the range
// check, since both are closed.
void temp_drop_at_end() { RBTempChargeTable('D', 1); }

}  // namespace

// Action 'C' empties the table and 'D' drops it; another letter just makes sure that it exists.
// Except after 'D', the result is an open handle for the channel, which the caller must not close.
int RBTempChargeTable(char action, int channel) {
    // The channel minus one is the index into the two handles, so other numbers are stopped before
    // it is used.
    if (channel != 1 && channel != 2) aborterr("program error - invalid channel for temp file rbca");
    int& handle = temp.handles[channel - 1];
    // The table is created at the first use. 'D' is left out, so that dropping does not first
    // create one.
    if (!temp.created && action != 'D') {
        char name[40];
        std::snprintf(name, sizeof name, "ca%ld.t", uniqueno());
        temp.path = buildpath("WORKDD", name);
        // The first pair covers the 78 key bytes at the start of the row: 15 + 8 + five times 10 +
        // 5. This is the key charge_step builds its start from.
        errcode = dbi_create(temp.path.c_str(), 0, RB_TEMP_CHARGE_ROW, 0, 1, {{0, 78}, {369, 66}});
        static bool registered = false;
        // The table can be dropped and created several times in one run, but the cleanup is
        // registered once.
        if (!registered) {
            onfinish(0, temp_drop_at_end);
            registered = true;
        }
        temp.created = true;
        temp.handles[0] = temp.handles[1] = -1;
    }
    if (action == 'C') {
        // Closes both channels before the table is emptied, so walks in either one have to start
        // again.
        temp_close_channels();
        dbi_drop(temp.path.c_str(), 1, 0);
    } else if (action == 'D') {
        // The handle is noted before it is closed; the value returned is just its old number and
        // cannot be read from.
        const int kept = handle;
        if (temp.created) {
            temp_close_channels();
            dbi_drop(temp.path.c_str(), 0, 0);
            // The next request other than 'D' then creates a new table under a new name.
            temp.created = false;
        }
        return kept;
    }
    // Reopens the channel after a clear or at its first use; an open handle is used again, which
    // keeps the place of its walk.
    if (handle < 0) AOpen(temp.path.c_str(), nullptr, 1, &handle, 1, 0);
    return handle;
}

// 'R' has no branch of its own: the table is created if needed and the channel's handle returned.
int RBTempChargeChannel(int channel) { return RBTempChargeTable('R', channel); }
// Channel 1 is opened again at once, channel 2 only when it is next asked for.
int RBTempChargeClear() { return RBTempChargeTable('C', 1); }

// ---------------------------------------------------------------- usage history

int RBLatestUsageRecord(const char* contract, const char* user, const char* group, const char* system,
                        const char* component, const char* usage_type, char* row, int* first, int include_e) {
    char buffer[ROW_MAX];
    // The walk runs from the highest number down, so the first record that passes both tests is
    // the latest one.
    while (RBNextUsageRecord(1, contract, user, group, system, component, usage_type, buffer, first)) {
        // Records without 'Y' at offset 219 are passed over, whatever the caller asks for.
        if (buffer[219] != 'Y') continue;
        // An 'E' at offset 123 counts only when include_e is set.
        if (!include_e && buffer[123] == 'E') continue;
        std::memcpy(row, buffer, RB_USAGE_ROW);
        *first = 1;
        // Found is -1, not 1, so callers should test for nonzero. As first has been set again, the
        // next call searches from the latest record once more.
        return -1;
    }
    return 0;
}
