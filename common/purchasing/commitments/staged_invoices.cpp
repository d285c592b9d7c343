// Staged commitment movements of purchase invoices (nlintcom.m): the
// movement an invoice posting would write to the history, kept under the
// invoice line until its staged rows are applied.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/purchasing/commitments/commitment_postings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"

namespace {

constexpr int STAGE_SLOT = 2;

std::string stage_key(const char* source, const char* line_ref, const char* commit_key) {
    const std::string code = source && !rtrim(source).empty() ? std::string(source) : std::string("PIINST");
    char key[80];
    std::snprintf(key, sizeof key, "%-6.6s%-22.22s%-43.43s", code.c_str(), line_ref ? line_ref : "",
                  commit_key ? commit_key : "");
    return key;
}

}  // namespace

int ponlcom_stage_table() { return FileOpen(NLINTCOM_FILE, STAGE_SLOT); }

int ponlcom_stage_write(const char* source, const char* line_ref, const nlcohis_row& movement,
                        const ponlcom_stage_extra& extra) {
    const int table = ponlcom_stage_table();
    if (table < 0) return errcode = table;
    nlintcom_row row{};
    const std::string key = stage_key(source, line_ref, field_text(movement.prcokey_string, 43).data());
    std::memcpy(row.source_code, key.data(), 6);
    std::memcpy(row.line_ref, key.data() + 6, 22);
    std::memcpy(row.commit_key, key.data() + 28, 43);
    std::snprintf(row.document, sizeof row.document, "%.10s", key.c_str() + 28 + 17);
    std::memcpy(row.prcokey2_string, movement.prcokey2_string, sizeof row.prcokey2_string);
    std::memcpy(row.prcokey3_string, movement.prcokey3_string, sizeof row.prcokey3_string);
    std::memcpy(row.prcokey4_string, movement.prcokey4_string, sizeof row.prcokey4_string);
    std::memcpy(row.source, movement.source, sizeof row.source);
    std::memcpy(row.fulfilled, movement.fulfilled, sizeof row.fulfilled);
    std::memcpy(row.po_period, movement.po_period, sizeof row.po_period);
    std::memcpy(row.year, movement.year, sizeof row.year);
    std::memcpy(row.grninvno, movement.grninvno, sizeof row.grninvno);
    std::memcpy(row.description, movement.description, sizeof row.description);
    std::memcpy(row.currency, movement.currency, sizeof row.currency);
    std::snprintf(row.project_code, sizeof row.project_code, "%-20.20s", extra.project ? extra.project : "");
    std::snprintf(row.exprev_code, sizeof row.exprev_code, "%-20.20s", extra.expense ? extra.expense : "");
    std::snprintf(row.period6, sizeof row.period6, "%.6s", extra.period6 ? extra.period6 : "");
    row.exrate = movement.exrate;
    row.transvalue = movement.transvalue;
    row.basevalue = movement.basevalue;
    row.ostransvalue = movement.ostransvalue;
    row.osbasevalue = movement.osbasevalue;
    row.exrate1 = extra.exrate1;
    row.exrate2 = extra.exrate2;
    std::snprintf(row.exop1, sizeof row.exop1, "%.1s", extra.exop1);
    std::snprintf(row.exop2, sizeof row.exop2, "%.1s", extra.exop2);
    std::snprintf(row.reference, sizeof row.reference, "%-14.14s", extra.reference ? extra.reference : "");
    row.decimals = extra.decimals;
    errcode = dbi_write(table, &row, sizeof row, 0);
    // A movement staged before stays as it was: the posting is not doubled.
    if (errcode == DUPLICATE) errcode = 0;
    return errcode;
}

int ponlcom_stage_add(const char* source, const char* line_ref, const char* commit_key, double value,
                      int decimals) {
    const int table = ponlcom_stage_table();
    if (table < 0) return 0;
    const std::string wanted = stage_key(source, line_ref, commit_key);
    nlintcom_row row{};
    char key[80];
    row_lock_policy policy;
    policy.popup = "commitment_locked";
    policy.popup_text = wanted.c_str();
    policy.give_up = [&] { runlog_write(fmsg("commitment_locked", wanted)); };
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", wanted.c_str());
            errcode = dbi_read(table, DBI_EQUAL, key, 1, 1, &row, sizeof row);
            return errcode;
        },
        policy);
    if (status < 0) return 0;
    row.transvalue = pellround(row.transvalue + value, decimals);
    errcode = dbi_rewrt(table, &row, sizeof row, 0);
    dbi_unlock(table, 0);
    return errcode >= 0 ? 1 : 0;
}

bool ponlcom_stage_exists(const char* prefix, int length) {
    const int table = ponlcom_stage_table();
    if (table < 0 || !prefix) return false;
    char key[80];
    std::snprintf(key, sizeof key, "%s", prefix);
    nlintcom_row row{};
    // The first row at or after the prefix: the row of the key itself, or
    // the one after the place where it would stand.
    if (dbi_read(table, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 &&
        dbi_read(table, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0)
        return false;
    return std::strncmp(reinterpret_cast<const char*>(&row), prefix, static_cast<size_t>(length)) == 0;
}
