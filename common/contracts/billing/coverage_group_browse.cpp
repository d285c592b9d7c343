/*
 * Runs three pick lists, two over stored coverage group and contract link rows and one over a work
 * table of distinct codes, and copies the chosen code into the caller's buffer. The first two set
 * up columns, key range and row filter and then hand control to browse, which calls back into the
 * small routines here. Those callbacks have no parameter for the caller's choices, so the choices
 * travel in one file-wide state that both browses reset on entry. The third list fills its table
 * first and must drop it again however it ends.
 */
#include "common/contracts/billing/coverage_group_browse.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/dates.h"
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
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"

namespace {

// A group row opens with the contract in bytes 0 to 14 and the code in 15 to 24; the description
// begins at 26, so a key length of 26 takes in the byte between.
constexpr int kBrowseSlot = 3, kGroupKey = 26;
// A pick row is 10 bytes of code and its terminator, 11 in all, then 40 bytes of description and a
// terminator: 11 + 41 = 52.
constexpr int kPickRow = 52, kPickKey = 11;

// Trailing blanks are cut, so a field of spaces comes back empty; the filters and the S/P column
// rely on that to recognise a blank contract.
std::string text_at(const char* row, int offset, int width) {
    return std::string(rtrim(field_text(row + offset, static_cast<size_t>(width))));
}
int put(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
    return 0;
}
// The offset is a template argument because a column routine is handed nothing but the output and
// the row. The day is copied out with memcpy since offsets such as 75 are not aligned for a 32-bit
// integer; zero or less shows as blank.
template <int Offset>
int date_column(char* out, size_t size, const char* row) {
    std::int32_t day = 0;
    std::memcpy(&day, row + Offset, sizeof day);
    return put(out, size, day > 0 ? datconv(day) : std::string());
}

// What the browse and its callbacks share.
struct browse_state {
    int shared_only = 0;
    std::string currency;
    std::string contract_from;
    char search_key[kGroupKey + 1] = {};
    // Set by search_group on F9 alone and cleared before each browse, so the loop can tell a
    // confirmed search from another return with key 2.
    bool searched = false;
};
browse_state state;

// Nonzero keeps the row. With a currency asked for, a group without one is hidden too, because an
// empty text does not equal "EUR"; with none asked for, rows of any currency pass.
int currency_filter(const char* row) {
    if (state.shared_only && !text_at(row, 0, 15).empty()) return 0;
    return state.currency.empty() || text_at(row, 83, 3) == state.currency;
}

// The letter is not stored but derived: a blank contract in the key means shared, anything else
// private.
int private_shared_column(char* out, size_t size, const char* row) {
    return put(out, size, text_at(row, 0, 15).empty() ? "S" : "P");
}

// F2 in the group browse: the group (and, unless shared only, the
// contract) to go to.
int search_group() {
    app_context_scope app("rb", "system", 0);
    const char* form = state.shared_only ? "coverage_search_1" : "coverage_search_2";
    openform(form);
    char group[11] = {}, contract[16] = {};
    allowkey({1, 9});
    int key = 0;
    if (state.shared_only)
        key = getfield(form, 0, {{"coverage_group", "S10", group}});
    else
        key = getfield(form, 0, {{"coverage_group", "S10", group}, {"contract_number", "S15", contract}});
    allowkey({0});
    closform(form);
    if (key == 9) {
        if (state.shared_only) contract[0] = '\0';
        // The key goes into state because this callback cannot reach the browse's own key;
        // RBCoverageGroupBrowse copies it over and starts again.
        std::snprintf(state.search_key, sizeof state.search_key, "%s", RBKey15_10(contract, group));
        state.searched = true;
        BrEnsue(1);
    } else {
        BrEnsue(0);
    }
    return 0;
}

void offer_quick(int quick) {
    if (!quick) return;
    brmsg(2, fmsg("f8_quick_and_arrows"));
    brfunc(8, brhold);
}
// Key 8 counts just when quick was asked for, matching offer_quick, which binds it under the same
// condition.
bool taken(int key, int quick) { return key == 9 || (quick && key == 8); }

// Not empty while a work table may exist. Dropping clears it, so the scope guard and the finish
// routine can both call drop_pick_table and the second call does nothing.
std::string pick_path;
void drop_pick_table() {
    if (!pick_path.empty()) dbi_drop(pick_path.c_str(), 0, 0);
    pick_path.clear();
}

}  // namespace

// group is both the starting code and the result and needs 11 bytes; it and contract_out keep
// their contents when nothing is taken.
bool RBCoverageGroupBrowse(char* group, const char* contract, char* contract_out, const char* currency,
                           int shared_only, int no_range, int quick) {
    state = browse_state{};
    state.shared_only = shared_only;
    state.currency = rtrim(currency ? currency : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", RBKey15_10(shared_only ? "" : contract, group));
    char row[RB_COVERAGE_GROUP_ROW + 1] = {};
    int got = 0;
    for (;;) {
        // Columns are counted rather than fixed because the contract column drops out with
        // shared_only: private_shared is then column 2 instead of 3, and brfmtfld must name the
        // same number.
        int column = 0;
        brformat(++column, fmsg("coverage_group"), BR_TEXT, 10, 15);
        if (!shared_only) brformat(++column, fmsg("contract_number"), BR_TEXT, 15, 0);
        brformat(++column, fmsg("private_shared"), BR_TEXT, 2, 0);
        brfmtfld(column, private_shared_column);
        brformat(++column, fmsg("description"), BR_TEXT, 30, 26);
        brformat(++column, fmsg("currency"), BR_TEXT, 3, 83);
        brformat(++column, fmsg("effective_from_S"), BR_TEXT, 8, 75);
        brfmtfld(column, date_column<75>);
        brformat(++column, fmsg("effective_to_S"), BR_TEXT, 8, 79);
        brfmtfld(column, date_column<79>);
        if (shared_only) {
            // Shared groups have 15 blanks for a contract, so this range ends at blanks plus the
            // highest code; a key that starts with "K1" sorts after it.
            brrange(RBKey15_10("", ""), (std::string(15, ' ') + std::string(10, HighChar())).c_str());
        } else if (!no_range) {
            // The lower bound is the start key itself, so after a search the range begins at the
            // searched key. With no_range the key is merely where the browse opens.
            brrange(key, std::string(15, HighChar()).c_str());
        }
        BrSelrec(currency_filter);
        brfunc(2, search_group);
        offer_quick(quick);
        state.searched = false;
        got = browse(column, FileOpen(RB_COVERAGE_GROUP, kBrowseSlot), key, kGroupKey, 1, row,
                     RB_COVERAGE_GROUP_ROW);
        if (got == 2 && state.searched) {
            std::snprintf(key, sizeof key, "%s", state.search_key);
            continue;
        }
        break;
    }
    const bool chosen = taken(got, quick);
    if (chosen) {
        std::snprintf(group, 11, "%s", text_at(row, 15, 10).c_str());
        if (contract_out) std::snprintf(contract_out, 16, "%s", text_at(row, 0, 15).c_str());
    }
    RBSyncKeys('F');
    return chosen;
}

// The description is looked up under the owner at 26, not under the contract at 0 that uses the
// group: the two differ when a contract takes on a shared group, whose owner is blank. text needs
// 41 bytes.
int RBCoverageGroupDesc(char* text, const char* coverage_row) {
    const std::string owner = text_at(coverage_row, 26, 15), group = text_at(coverage_row, 15, 10);
    std::snprintf(text, 41, "%s", rb_covgp_desc(owner.c_str(), group.c_str(), 0));
    return 1;
}

namespace {

// This compares text, not numbers: from "K2" on, "K10" is left out because "1" sorts before "2".
int contract_from_filter(const char* row) {
    return state.contract_from.empty() || text_at(row, 0, 15) >= state.contract_from;
}
int contract_status_column(char* out, size_t size, const char* row) {
    return put(out, size, rb_contract_status(text_at(row, 0, 15).c_str(), 0));
}
int customer_name_column(char* out, size_t size, const char* row) {
    char header[RB_CONTRACT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    // The contract key is padded to its full 15 bytes before the read; a contract that is not on
    // file gives an empty name instead of ending the browse.
    std::snprintf(key, sizeof key, "%-15.15s", text_at(row, 0, 15).c_str());
    if (!FileRead(RB_CONTRACT, 1, 'D', 1, key, 0, header, 0)) return put(out, size, "");
    return put(out, size, rb_cust_name(text_at(header, 88, 8).c_str(), 0));
}
int group_description_column(char* out, size_t size, const char* row) {
    char text[41] = {};
    RBCoverageGroupDesc(text, row);
    return put(out, size, text);
}

}  // namespace

bool RBCoverageUseBrowse(char* contract, const char* lowest_group, const char* highest_group, int quick) {
    state = browse_state{};
    state.contract_from = rtrim(contract ? contract : "");
    char key[RECORD_KEY_MAX + 1] = {};
    // This browse runs in group, then contract order. Padding the group to 10 puts the contract at
    // byte 10: "G5" and "K2" give "G5", eight blanks, "K2".
    std::snprintf(key, sizeof key, "%-10.10s%s", lowest_group ? lowest_group : "", state.contract_from.c_str());
    char low[16] = {}, high[16] = {};
    std::snprintf(low, sizeof low, "%-10.10s", lowest_group ? lowest_group : "");
    const std::string top(rtrim(highest_group ? highest_group : ""));
    // A blank highest group leaves the range open upwards by using ten of the highest character.
    std::snprintf(high, sizeof high, "%-10.10s", top.empty() ? std::string(10, HighChar()).c_str() : top.c_str());
    brformat(1, fmsg("coverage_group"), BR_TEXT, 10, 15);
    brformat(2, fmsg("contract"), BR_TEXT, 15, 0);
    brformat(3, fmsg("con_stat_br_mess"), BR_TEXT, 3, 0);
    brfmtfld(3, contract_status_column);
    brformat(4, fmsg("name"), BR_TEXT, 32, 0);
    brfmtfld(4, customer_name_column);
    brformat(5, fmsg("description"), BR_TEXT, 40, 0);
    brfmtfld(5, group_description_column);
    brrange(low, high);
    // The range bounds the group alone. The start key skips lower contracts in the first group,
    // but in the next group they would show again without this filter.
    if (!state.contract_from.empty()) BrSelrec(contract_from_filter);
    offer_quick(quick);
    char row[RB_CONTRACT_COVERAGE_ROW + 1] = {};
    const int got = browse(5, FileOpen(RB_CONTRACT_COVERAGE, kBrowseSlot), key, 10, 2, row,
                           RB_CONTRACT_COVERAGE_ROW);
    const bool chosen = taken(got, quick);
    if (chosen && contract) std::snprintf(contract, 16, "%s", text_at(row, 0, 15).c_str());
    RBSyncKeys('F');
    return chosen;
}

bool RBCoverageGroupPick(char* group) {
    static bool registered = false;
    if (!registered) {
        // A fatal end drops the table too.
        onfinish(0, drop_pick_table);
        registered = true;
    }
    // The path is about to be overwritten, so a table it still names has to go first.
    drop_pick_table();
    char name[40];
    std::snprintf(name, sizeof name, "rbv%05ld.t", uniqueno());
    pick_path = buildpath("WORKDD", name);
    if (dbi_create(pick_path.c_str(), 0, kPickRow, 0, 1, {{0, kPickKey}}) != 0) {
        pick_path.clear();
        fpopmsg("no_workfile");
        return false;
    }
    // Declared before the handle, hence destroyed after it: the handle is released first and the
    // table dropped next, on each return from here on.
    struct guard {
        ~guard() { drop_pick_table(); }
    } dropped_at_end;
    const dbi_handle work(dbi_open(pick_path.c_str(), 1, 0, 0));
    if (work.get() < 0) {
        fpopmsg("no_workfile");
        return false;
    }
    fkeys(fmsg("searching"));
    flushscr();
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", RBKey15_10("", group ? group : ""));
    char row[RB_COVERAGE_GROUP_ROW + 1] = {};
    std::set<std::string> written;
    // The row with exactly this key comes first if there is one; otherwise reading starts with the
    // next key. Blank contracts sort first, so a shared group's description wins over a private
    // one of the same code.
    bool more = FileRead(RB_COVERAGE_GROUP, 1, 'D', 1, key, 0, row, 0) != 0 ||
                FileRead(RB_COVERAGE_GROUP, 1, 'N', 1, key, 0, row, 0) != 0;
    for (; more; more = FileRead(RB_COVERAGE_GROUP, 1, 'N', 1, key, 0, row, 0) != 0) {
        char line[kPickRow] = {};
        std::snprintf(line, kPickKey, "%-10.10s", text_at(row, 15, 10).c_str());
        std::snprintf(line + kPickKey, 41, "%-40.40s", text_at(row, 26, 40).c_str());
        if (!written.insert(std::string(line, kPickKey)).second) continue;  // the first row keeps it
        dbi_write(work.get(), line, kPickRow, 0);
    }
    fkeys("");
    char start[RECORD_KEY_MAX + 1] = {};
    std::snprintf(start, sizeof start, "%-10.10s", group ? group : "");
    char picked[kPickRow + 1] = {};
    brformat(1, fmsg("coverage_group"), BR_TEXT, 10, 0);
    brformat(2, fmsg("description"), BR_TEXT, 40, kPickKey);
    const int got = browse(2, work.get(), start, kPickKey, 1, picked, kPickRow);
    // No quick exit is offered here, so key 8 does not count.
    const bool chosen = got == 9;
    if (chosen && group) std::snprintf(group, 11, "%s", text_at(picked, 0, 10).c_str());
    RBSyncKeys('F');
    return chosen;
}
