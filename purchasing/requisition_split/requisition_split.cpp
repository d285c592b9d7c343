/*
 * Moves chosen lines of a requisition to a new one within a single transaction. poreq_split sorts
 * the keys and opens both tables, then has the header written first, because the copied lines are
 * filed under the number it receives. The originals are deleted only after all copies and their
 * coding exist, and the new total is written last. The extended record calls report through the
 * shared errcode, which is tested straight after each of them. The caller's header is changed only
 * once the commit has succeeded.
 */
#include "purchasing/requisition_split/requisition_split.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/maintenance/mask_numbers.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/company_paths.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

// amend_date, buyer_ok, manager_ok, budget_ok, final_ok and commit_date:
// a new requisition has passed no approval yet.
constexpr int APPROVAL_DATES_AT = 530;
// Six dates of four bytes each, bytes 530 to 553 of the row. The compiler does not tie these
// numbers to poreq_row, so a change to its layout must be carried over here.
constexpr int APPROVAL_DATES_LEN = 24;

// The name is joined on directly, so the directory has to end in its own separator.
std::string po_table(const char* name) {
    char dir[512] = "";
    co_path("", "POFILESDD", dir, sizeof dir);
    return std::string(dir) + name;
}

bool blank_key(const char* key) { return trim(field_text(key, POREQD_KEY_LEN)).empty(); }

}  // namespace

bool poreq_split_header(int handle, poreq_row& fresh, const poreq_row& old) {
    char key[POREQ_NUMBER_LEN + 1];
    std::snprintf(key, sizeof key, "%-10.10s", old.requisition_number);
    poreq_row stored{};
    poreq_x ext{};
    FXMarkColumns(POREQ_FILE, -1);
    // Only the extension columns are wanted from this read; the new header is copied from old, so
    // values the caller has changed but not yet stored go into it as well.
    FileReadx(POREQ_FILE, 1, handle, 'D', 1, key, 0, &stored, &ext, 0, sizeof stored, sizeof ext);
    if (errcode < 0) return false;
    fresh = old;
    std::memset(reinterpret_cast<char*>(&fresh) + APPROVAL_DATES_AT, 0, APPROVAL_DATES_LEN);
    char number[64] = {};
    // With the last number at R200 and the format R###, this gives R201.
    if (!mask_next_number("POLASTREQ", "POREQFMT", "POFMTCHAR", number, handle)) return false;
    std::snprintf(fresh.requisition_number, sizeof fresh.requisition_number, "%-*.*s", POREQ_NUMBER_LEN,
                  POREQ_NUMBER_LEN, number);
    FXMarkColumns(POREQ_FILE, -1);
    FileWritex(POREQ_FILE, 1, handle, &fresh, &ext, 0, sizeof fresh, sizeof ext);
    if (errcode < 0) return false;
    // The key still holds the old number and has to be refilled before the new row is read back.
    std::snprintf(key, sizeof key, "%s", fresh.requisition_number);
    FXMarkColumns(POREQ_FILE, -1);
    FileReadx(POREQ_FILE, 1, handle, 'D', 1, key, 1, &fresh, &ext, 0, sizeof fresh, sizeof ext);
    return errcode >= 0;
}

bool poreq_split_lines(int handle, const char (*keys)[POREQ_SPLIT_KEY_LEN], int count, const char* number,
                       double* total) {
    *total = 0;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        if (blank_key(keys[i])) continue;
        char key[POREQD_KEY_LEN + 1];
        std::snprintf(key, sizeof key, "%.14s", keys[i]);
        poreqd_row line{};
        poreqd_x x{};
        FXMarkColumns(POREQD_FILE, -1);
        FileReadx(POREQD_FILE, 1, handle, 'D', 1, key, 0, &line, &x, 0, sizeof line, sizeof x);
        if (errcode < 0) return false;
        *total += line.total_cost;
        char moved[POREQD_KEY_LEN + 1];
        // Only lines really copied advance the number, so blank slots leave no gap. The remainder
        // keeps it to four digits and the key to its fixed length.
        std::snprintf(moved, sizeof moved, "%-10.10s%04u", number, static_cast<unsigned>(++next) % 10000u);
        // Replaces requisition number and line number in one go, as they lie side by side in the
        // row.
        std::memcpy(line.requisition_number, moved, POREQD_KEY_LEN);
        FXMarkColumns(POREQD_FILE, -1);
        FileWritex(POREQD_FILE, 1, handle, &line, &x, 0, sizeof line, sizeof x);
        if (errcode < 0) return false;
        if (!ponl_codes_copy('R', key, 'R', moved)) return false;
    }
    return true;
}

int poreq_split(poreq_row& header, const char (*keys)[POREQ_SPLIT_KEY_LEN], int count) {
    std::vector<std::string> sorted;
    for (int i = 0; i < count; ++i)
        if (!blank_key(keys[i])) sorted.emplace_back(keys[i], POREQD_KEY_LEN);
    // The line numbers are padded with zeros, so text order is line order: 0002 comes before 0004
    // however they were marked.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::array<char, POREQ_SPLIT_KEY_LEN>> list(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) std::snprintf(list[i].data(), POREQ_SPLIT_KEY_LEN, "%s", sorted[i].c_str());

    const dbi_handle heads(dbi_open(po_table("poreq.m").c_str(), 1, 0, 0));
    const dbi_handle lines(dbi_open(po_table("poreqd.m").c_str(), 1, 0, 0));
    if (!heads.ok() || !lines.ok()) return 0;
    poreq_row fresh{};
    double total = 0;
    dbi_transaction tx;
    if (!poreq_split_header(heads.get(), fresh, header)) return 0;
    const auto* as_keys = reinterpret_cast<const char(*)[POREQ_SPLIT_KEY_LEN]>(list.data());
    if (!poreq_split_lines(lines.get(), as_keys, static_cast<int>(list.size()), fresh.requisition_number, &total))
        return 0;
    // From the last key to the first, so that the renumbering of the lines
    // after a deleted one does not move the keys still to be deleted.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (!poreq_line_delete(lines.get(), it->c_str())) return 0;
    // The new header was first written with the old total, as the sum is known only now. Moving
    // lines of 20 and 40 makes it 60.
    fresh.total_cost = total;
    FXMarkColumns(POREQ_FILE, -1);
    poreq_x fresh_ext{};
    {
        char key[POREQ_NUMBER_LEN + 1];
        std::snprintf(key, sizeof key, "%s", fresh.requisition_number);
        poreq_row again{};
        // Fetches the extension columns again for the rewrite below, since poreq_split_header
        // keeps its copy to itself; the row in again is not used.
        FileReadx(POREQ_FILE, 1, heads.get(), 'D', 1, key, 1, &again, &fresh_ext, 0, sizeof again, sizeof fresh_ext);
        if (errcode < 0) return 0;
    }
    FXMarkColumns(POREQ_FILE, -1);
    FileRewritex(POREQ_FILE, 1, heads.get(), &fresh, &fresh_ext, nullptr, sizeof fresh, sizeof fresh_ext);
    if (errcode < 0) return 0;
    dbi_unlock(heads.get(), 0);
    if (tx.commit() < 0) return 0;
    std::snprintf(header.split_requisition, sizeof header.split_requisition, "%s", fresh.requisition_number);
    // The old requisition's value is that of the lines it keeps.
    header.total_cost = pellround(header.total_cost - total, po_settings_load()->local_decimals);
    return 1;
}
