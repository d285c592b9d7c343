// The discount records of sales orders shared by the order programs.
#include "common/orders/order_discounts/order_discounts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/cost_helpers/cost_sources.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/lists/linked_list.h"
#include "tables/charge_repository.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/sales_bodisc.h"

namespace {
constexpr int LINE_KEY_LEN = 14;
// The order number is the first ten characters of a line key; the remaining four are the line
// number, or "~~~~" for the order itself.
constexpr int ORDER_LEN = 10;
constexpr int HISTORY_SEQ_LEN = 4;
}  // namespace

int opdsc_repos_add_value(const char* repository_key, double amount) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.*s", CG_KEY1_LEN, repository_key ? repository_key : "");
    cgrepos_row row{};
    // A missing entry also returns 0, so the return value does not tell a caller whether anything
    // was added; errcode keeps the status of the read.
    if (!FileRead(CG_REPOS_FILE, 2, 'D', 1, key, 1, &row, 0) || errcode != 0) return 0;
    row.trancurrval += amount;
    FileRewrite(CG_REPOS_FILE, 2, &row);
    return 0;
}

// Finds the next number by reading from the end of the key's rows, not by counting them. With rows
// 0001 and 0002 present, the step back lands on 0002 and the new row becomes 0003; with none, it
// becomes 0001.
int opdsc_deth_append(const char* line_key, const opdeth_row& row) {
    char prefix[LINE_KEY_LEN + 1] = {};
    std::snprintf(prefix, sizeof prefix, "%-14.14s", line_key ? line_key : "");
    // The highest sequence under the key: the last row of the key's rows.
    char probe[RECORD_KEY_MAX + 1] = {};
    std::snprintf(probe, sizeof probe, "%s%s", prefix, std::string(HISTORY_SEQ_LEN, HighChar()).c_str());
    opdeth_row before{};
    int last = 0;
    // The result is ignored on purpose: this read is there to position the file at the probe, from
    // which the 'P' read steps back.
    FileRead(OPDETH_HISTORY_FILE, 2, 'D', 2, probe, 0, &before, 0);
    if (FileRead(OPDETH_HISTORY_FILE, 2, 'P', 2, probe, 0, &before, 0) && errcode == 0 &&
        std::strncmp(before.line_key, prefix, LINE_KEY_LEN) == 0) {
        // The sequence is four characters inside a longer key, so it is copied into a zeroed
        // buffer to give atoi a terminated string.
        char digits[HISTORY_SEQ_LEN + 1] = {};
        std::memcpy(digits, before.line_key + LINE_KEY_LEN, HISTORY_SEQ_LEN);
        last = std::atoi(digits);
    }
    opdeth_row out = row;
    std::snprintf(out.line_key, sizeof out.line_key, "%s%04d", prefix, last + 1);
    errcode = 0;
    if (!FileWrite(OPDETH_HISTORY_FILE, 2, &out, 0) || errcode < 0) return -1;
    return 0;
}

int opdsc_release_line(const char* line_key) {
    char entity[LINE_KEY_LEN + 1] = {};
    // Short keys are padded with blanks to the full 14 characters, and a null key becomes 14
    // blanks.
    std::snprintf(entity, sizeof entity, "%-14.14s", line_key ? line_key : "");
    ll_list* classes = CGCodeListNew();
    if (!classes) {
        errcode = DBI_ERROR;
        return -1;
    }
    CGListAdd(classes, "DISC");
    const int erased = CGRepDeleteMatching('Y', classes, "OPORD", entity);
    CGListFree(classes);
    return erased;
}

int opdsc_delete_discounts(const char* key, int whole) {
    const int width = whole ? ORDER_LEN : LINE_KEY_LEN;
    char prefix[LINE_KEY_LEN + 1] = {};
    // Padding matters as much as cutting: "ORD1" for a whole order becomes "ORD1" and six blanks,
    // which does not match the rows of order ORD12.
    std::snprintf(prefix, sizeof prefix, "%-*.*s", width, width, key ? key : "");
    // Collected first, then erased by key 1.
    std::vector<opheadsc_row> rows;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix);
    opheadsc_row row{};
    int found = FileRead(OPHEADSC_FILE, 1, 'D', 3, k, 0, &row, 0) && errcode == 0;
    // A prefix is shorter than the full key, so the exact read may miss; the next read then gives
    // the first row behind it, and the loop condition decides whether it belongs.
    if (!found) found = FileRead(OPHEADSC_FILE, 1, 'N', 3, k, 0, &row, 0) && errcode == 0;
    // With a width of 14 the comparison runs on from order_number into line_number, so it depends
    // on the two fields being adjacent in the row.
    while (found && std::memcmp(row.order_number, prefix, width) == 0) {
        rows.push_back(row);
        found = FileRead(OPHEADSC_FILE, 1, 'N', 3, k, 0, &row, 0) && errcode == 0;
    }
    int erased = 0;
    for (const opheadsc_row& r : rows) {
        char k1[RECORD_KEY_MAX + 1] = {};
        // Key 1 starts with the scheme, unlike the order-first key 3 used for the search, so it is
        // rebuilt from the collected row's fields.
        std::snprintf(k1, sizeof k1, "%.4s%.10s%.4s%s", r.scheme, r.order_number, r.line_number, r.sequence);
        opheadsc_row current{};
        // A row that can no longer be read is passed over and not counted; a failed erase ends the
        // loop, leaving the earlier erases in place.
        if (!FileRead(OPHEADSC_FILE, 2, 'D', 1, k1, 1, &current, 0) || errcode != 0) continue;
        if (!FileErase(OPHEADSC_FILE, 2) || errcode < 0) return -1;
        ++erased;
    }
    errcode = 0;
    return erased;
}

int opdsc_deth_delete(const char* key) {
    const std::string given(rtrim(key ? key : ""));
    // The trimmed length selects the scope: "ORD1" is an order and takes in its lines' rows and
    // its "~~~~" rows, while "ORD1         1" has 14 characters and means that one line.
    const int width = given.size() > ORDER_LEN ? LINE_KEY_LEN : ORDER_LEN;
    char prefix[LINE_KEY_LEN + 1] = {};
    std::snprintf(prefix, sizeof prefix, "%-*.*s", width, width, given.c_str());
    // Collected first, then erased one by one by their own key 2.
    std::vector<opdeth_row> rows;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix);
    opdeth_row row{};
    int found = FileRead(OPDETH_HISTORY_FILE, 1, 'D', 2, k, 0, &row, 0) && errcode == 0;
    if (!found) found = FileRead(OPDETH_HISTORY_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0;
    while (found && std::strncmp(row.line_key, prefix, width) == 0) {
        rows.push_back(row);
        found = FileRead(OPDETH_HISTORY_FILE, 1, 'N', 2, k, 0, &row, 0) && errcode == 0;
    }
    int erased = 0;
    for (const opdeth_row& r : rows) {
        char k2[RECORD_KEY_MAX + 1] = {};
        // Eighteen characters are the line key plus its four-digit sequence, which picks out one
        // history row.
        std::snprintf(k2, sizeof k2, "%.18s", r.line_key);
        opdeth_row current{};
        if (!FileRead(OPDETH_HISTORY_FILE, 2, 'D', 2, k2, 1, &current, 0) || errcode != 0) continue;
        if (!FileErase(OPDETH_HISTORY_FILE, 2) || errcode < 0) return -1;
        ++erased;
    }
    errcode = 0;
    return erased;
}

// Walks the old order's entries once, building the re-keyed copies and, for a move, the list of
// old ones. The master file is changed after the walk has ended, so the walk cannot meet its own
// new entries.
int opdsc_repos_copy(const char* old_order, const char* new_order, int move) {
    char old_number[ORDER_LEN + 1] = {}, new_number[ORDER_LEN + 1] = {};
    std::snprintf(old_number, sizeof old_number, "%-10.10s", old_order ? old_order : "");
    std::snprintf(new_number, sizeof new_number, "%-10.10s", new_order ? new_order : "");
    // Key 1 to the order number: flag, class, entity type and the number.
    char prefix[21] = {};
    // 1 + 4 + 5 + 10 = 20 characters, the length compared in the loop. The order number therefore
    // starts at offset 10 and the line part at offset 20.
    std::snprintf(prefix, sizeof prefix, "Y%-4.4s%-5.5s%s", "DISC", "OPORD", old_number);
    ll_list* copies = CGRepListNew();
    ll_list* olds = move ? CGRepListNew() : nullptr;
    if (!copies || (move && !olds)) {
        CGRepListFree(copies);
        CGRepListFree(olds);
        errcode = DBI_ERROR;
        return -1;
    }
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix);
    cgrepos_row row{};
    int found = FileRead(CG_REPOS_FILE, 3, 'D', 1, k, 0, &row, 0) && errcode == 0;
    if (!found) found = FileRead(CG_REPOS_FILE, 3, 'N', 1, k, 0, &row, 0) && errcode == 0;
    int copied = 0;
    for (; found && std::strncmp(row.repos_key1, prefix, 20) == 0;
         found = FileRead(CG_REPOS_FILE, 3, 'N', 1, k, 0, &row, 0) && errcode == 0) {
        // The old entry is listed under its own key, for its erase.
        if (olds && ll_write(olds, &row) != -1) {
            // Here -1 from ll_write means the row was listed, and another value leads to this
            // branch. Nothing in the master has been changed yet, so there are just the two lists
            // to release.
            CGRepListFree(copies);
            CGRepListFree(olds);
            errcode = DBI_ERROR;
            return -1;
        }
        // The new number in the entity key, the line part behind it kept.
        cgrepos_row copy = row;
        char entity[CG_ENTITY_LEN + 1] = {};
        // For new order ORD2, the entity "ORD1         1" becomes "ORD2         1", and "ORD1
        // ~~~~" stays an order-level entry.
        std::snprintf(entity, sizeof entity, "%s%.30s", new_number, row.repos_key1 + 20);
        char sequence[CG_SEQUENCE_LEN + 1] = {};
        std::memcpy(sequence, row.repos_key1 + CG_PREFIX_LEN, CG_SEQUENCE_LEN);
        std::snprintf(copy.repos_key1, sizeof copy.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, sequence));
        // Key 3 also contains the entity, so it has to be rebuilt with key 1; the scheme is
        // carried over from its place behind the qualifier and the entity.
        const std::string scheme(row.repos_key3 + CG_QUALIFIER_LEN + CG_ENTITY_LEN, CG_SCHEME_LEN);
        std::snprintf(copy.repos_key3, sizeof copy.repos_key3, "%s", CGEntityKey("OPORD", entity, scheme.c_str()));
        CGListAddNextSequence(copies, &copy);
        ++copied;
    }
    errcode = 0;
    int status = 0;
    // The erase comes first, and if it fails the copies are not added.
    if (olds && CGRepDeleteFromMasterUsingList(olds, 1) < 0) status = -1;
    if (status == 0 && CGRepAddToMaster(copies, 1) < 0) status = -1;
    CGRepListFree(copies);
    CGRepListFree(olds);
    return status < 0 ? -1 : copied;
}

// Mind the argument order: the new order comes first here, while opdsc_repos_copy takes the old
// one first. The rows are collected before the first write, so copies do not enter the walk. In a
// move each row is erased just before its copy is written, so a failure midway leaves the earlier
// rows already moved.
int opdsc_head_schemes_copy(const char* new_order, const char* old_order, int move) {
    char old_number[ORDER_LEN + 1] = {}, new_number[ORDER_LEN + 1] = {};
    std::snprintf(old_number, sizeof old_number, "%-10.10s", old_order ? old_order : "");
    std::snprintf(new_number, sizeof new_number, "%-10.10s", new_order ? new_order : "");
    std::vector<opheadsc_row> rows;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", old_number);
    opheadsc_row row{};
    int found = FileRead(OPHEADSC_FILE, 1, 'D', 3, k, 0, &row, 0) && errcode == 0;
    if (!found) found = FileRead(OPHEADSC_FILE, 1, 'N', 3, k, 0, &row, 0) && errcode == 0;
    for (; found && std::memcmp(row.order_number, old_number, ORDER_LEN) == 0;
         found = FileRead(OPHEADSC_FILE, 1, 'N', 3, k, 0, &row, 0) && errcode == 0)
        rows.push_back(row);
    errcode = 0;
    for (const opheadsc_row& r : rows) {
        if (move) {
            char k1[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k1, sizeof k1, "%.4s%.10s%.4s%.6s", r.scheme, r.order_number, r.line_number, r.sequence);
            opheadsc_row current{};
            // A failed erase stops the copy, but an old row that is no longer found does not: its
            // copy is still written from the collected row.
            if (FileRead(OPHEADSC_FILE, 2, 'D', 1, k1, 1, &current, 0) && errcode == 0 &&
                (!FileErase(OPHEADSC_FILE, 2) || errcode < 0))
                return -1;
            errcode = 0;
        }
        opheadsc_row copy = r;
        // Exactly ten characters are replaced, without a terminator, which would otherwise land on
        // the line number behind them.
        std::memcpy(copy.order_number, new_number, ORDER_LEN);
        if (!FileWrite(OPHEADSC_FILE, 2, &copy, 0) || errcode < 0) return -1;
    }
    return static_cast<int>(rows.size());
}

namespace {
// Shared by the whole program; null selects the built-in rule.
opdsc_discountable_fn discountable_rule = nullptr;
}  // namespace

// A rule that has been set replaces the default entirely, including its free-of-charge check.
bool opdsc_line_discountable(const ophead_row& header, const opdet_row& line) {
    if (discountable_rule) return discountable_rule(header, line);
    // A free-of-charge line (its link row stands for another line) takes
    // no share; product lines outside bundles, services and bundle lines do.
    char key[LINE_KEY_LEN + 1] = {};
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    // Tested before the line type, since a free line may be an ordinary 'P' line that the switch
    // would accept.
    if (opdeth_exists(key)) return false;
    switch (line.line_type[0]) {
        case 'P':
            return rtrim(field_text(line.bundle_link)).empty();
        case 'S':
        case 'B':
            return true;
        default:
            return false;
    }
}

// The rule stays in force for later calls until another one, or null, is set.
void opdsc_set_line_discountable(opdsc_discountable_fn fn) { hook_note("opdsc_set_line_discountable", static_cast<bool>(fn)); discountable_rule = fn; }
