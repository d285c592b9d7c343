// The project side of a commitment movement: the project row that mirrors
// a history movement, the adjustment of the project commitment when
// receipts or invoices run past what was ordered, the close-out movement
// of a gross commitment, and whether an order comes from a consolidated
// requisition.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "extensions/purchasing.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "extensions/ledgers_cash.h"
#include "tables/po_numbers.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisition_headers.h"

namespace {

// Mirrors history movements into the project tables and lowers the project's commitment to match.
// ponlcom_project_movement reads the history row back by its key, so that row must be written
// first; it writes the project copy and then decides whether ponlcom_project_adjust has to run.
// The adjustment changes the commitment row, sequence 1, and passes the difference in base value
// on to the bill of materials and the project summaries. Gross terms are adjusted by each
// movement's own value, current terms by the total received or invoiced so far. The close-out
// movement is separate and touches only the gross history.
constexpr int PRCO_FILE = 385;
constexpr int PRCOG_FILE = 982;
constexpr int POREQ_FILE = 70;
constexpr int POREQX1_FILE = 451;  // the requisition header's location extension
constexpr int POLOCROS_FILE = 453;
constexpr int PROJECT_SLOT = 2;
// The summing walk has a slot of its own, so it does not move the current row of slot 2, where
// project rows are written.
constexpr int WALK_SLOT = 4;
constexpr int READ_SLOT = 3;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

// The base value of a project commitment row's value: under DA0659 at the
// rates the row keeps (read again with its extension; the row is the
// table's current row and keeps its lock), else by its exchange rate.
double project_base(int file, const char* key, const prco_row& row, double value, int decimals) {
    ponlcom_conversion conversion;
    if (using_da0659() != 0) {
        prco_record kept{};
        char k[80];
        std::snprintf(k, sizeof k, "%s", key);
        // The kept rates lie in the table's extension, so its columns have to be marked before the
        // read or they would not be there to test.
        FXMarkColumns(file, -1);
        // A first rate of zero means the row was stored without rates; the conversion then goes by
        // the plain exchange rate.
        if (FileRead(file, PROJECT_SLOT, 'D', 1, k, 0, &kept, 0) && kept.exrate1 != 0.0) {
            ponlcom_rates stored{};
            stored.exrate1 = kept.exrate1;
            stored.exrate2 = kept.exrate2;
            std::memcpy(stored.exop1, kept.exop1, sizeof stored.exop1);
            std::memcpy(stored.exop2, kept.exop2, sizeof stored.exop2);
            // The rates are used only if ponlcom_rate_kept could work out a rate from them.
            conversion.by_rates = ponlcom_rate_kept(text(row.currency, 4).c_str(), stored, conversion.rate) != 0;
        }
    }
    return conversion.base(value, row.exrate, decimals);
}

}  // namespace

// Writes a closing row to the gross history under the next free key. key_out may be null;
// otherwise it must hold 44 bytes and receives the 43-character key. The result is 1, or 0 when
// the write left a negative errcode.
int ponlcom_close_movement(int table, const char* reference, char* key_out, const char* period,
                           const ponlcode_row& coding, const char* line, const char* header, const podetc_row* link) {
    nlcohis_row close{};
    // The general fill comes first; the type, flag and reference set below replace what it put
    // there.
    ponlcom_row_init(4, header, line, close, period);
    // The close-out carries no value: it records that the line's
    // commitment is done with.
    field_set(close.transtype, "X");
    field_set(close.fulfilled, "y");
    char grn[16];
    std::snprintf(grn, sizeof grn, "%-10.10s", reference ? reference : "");
    field_set(close.grninvno, grn);
    // A row without a currency or with a zero rate gets a rate of 1, so the history never holds a
    // close-out at rate zero.
    if (rtrim(field_text(close.currency)).empty() || close.exrate == 0.0) close.exrate = 1;
    const std::string key = ponlcom_next_key('O', table, text(coding.account, 16).c_str(), coding.coding_key);
    field_set(close.prcokey_string, key);
    ponlcom_row_keys('O', line, link, close);
    if (key_out) std::snprintf(key_out, 44, "%-43.43s", key.c_str());
    // Under DA0659 the close-out keeps rates of 1: it converts nothing.
    ponlcom_rates unit{};
    unit.exrate1 = 1;
    unit.exrate2 = 1;
    ponlcom_history_write(table, PONLCOM_GROSS_FILE, close, using_da0659() != 0 ? &unit : nullptr);
    return errcode >= 0 ? 1 : 0;
}

// Adds up the values of one project line's actual ('A') and receipt ('G') movements in the
// current-terms table. Signs are kept as stored, so the caller has to turn them round. Both
// results are zero when there are no rows, and the return is always 1.
int ponlcom_project_sums(const prco_row& fields, double* actual, double* received) {
    // The first 61 characters are project, expense code, period, kind, document and line. Leaving
    // out the 6-character sequence takes in every movement of the line.
    const std::string prefix = text(fields.prcokey_string, 61);
    char key[80];
    std::snprintf(key, sizeof key, "%-61.61s", prefix.c_str());
    *actual = 0;
    *received = 0;
    prco_record row{};
    FileRead(PRCO_FILE, WALK_SLOT, 'D', 1, key, 0, &row, 0);
    while (FileRead(PRCO_FILE, WALK_SLOT, 'N', 1, key, 0, &row, 0) &&
           std::strncmp(row.row.prcokey_string, prefix.c_str(), 61) == 0) {
        if (row.row.transtype[0] == 'A') *actual += row.row.transvalue;
        if (row.row.transtype[0] == 'G') *received += row.row.transvalue;
    }
    return 1;
}

// Lowers what the project commitment still has outstanding, never below zero. In gross terms value
// and base_value are this one movement's amounts. In current terms value is the whole amount
// received or invoiced so far and base_value is not used. A missing commitment is no failure and
// gives 1.
int ponlcom_project_adjust(const prco_row& fields, char terms, double value, double base_value, int base_decimals) {
    const bool gross = terms == 'G';
    const int file = gross ? PRCOG_FILE : PRCO_FILE;
    char key[80];
    // Sequence 1 is the commitment itself; the movements against it have higher sequences. The
    // rest of the key is the same for both.
    std::snprintf(key, sizeof key, "%-61.61s%6d", fields.prcokey_string, 1);
    prco_record row{};
    const int status = ponlcom_project_row_lock(file, key, row);
    if (status == MISSING) return 1;
    if (status < 0) return 0;
    // Kept before the row is changed, since the summaries need the difference and not the new
    // value.
    const double before = row.row.osbasevalue;
    if (gross) {
        // The sign of the movement does not matter here: 100 outstanding with a movement of -30 or
        // 30 leaves 70, and one of 130 leaves 0.
        row.row.ostransvalue = std::max(0.0, row.row.ostransvalue - std::fabs(value));
        row.row.osbasevalue = std::max(0.0, row.row.osbasevalue - std::fabs(base_value));
    } else {
        // Worked out from the full ordered value each time, not from the last outstanding one.
        // With 100 ordered, totals of 40 and later 70 leave 60 and then 30; taking both from the
        // running figure would count the first 40 twice.
        row.row.ostransvalue = std::max(0.0, row.row.transvalue - value);
        // Needs the outstanding value just set, and has to come before the rewrite so that both go
        // out together.
        row.row.osbasevalue = project_base(file, key, row.row, row.row.ostransvalue, base_decimals);
    }
    const bool rewritten = FileRewrite(file, PROJECT_SLOT, &row) != 0;
    FileUnlock(file, PROJECT_SLOT);
    if (!rewritten) return 0;
    const std::string k(key);
    // The project's bill of materials follows what the order line still
    // commits (document number and line at 47).
    if (using_da0552() != 0 && !ponlcom_pbom_total(k.substr(47, 14).c_str(), row.row.osbasevalue - before))
        return 0;
    // The difference is negative when the outstanding value falls: from 100 to 60 adds -40 to the
    // project and to every project above it.
    return prcom_summary_update(k.substr(0, 20).c_str(), k.substr(20, 20).c_str(), k.substr(40, 6).c_str(), 1,
                                row.row.osbasevalue - before, gross);
}

// Copies the history row under history_key into the project table and then adjusts the commitment.
// A history row that does not exist leaves nothing to mirror and gives 1; other read failures and
// failed writes give 0. kind becomes the type of the project row, and flag only affects how the
// invoiced value is measured.
int ponlcom_project_movement(int table, const ponlcode_row& coding, const ponlext_row& ext, const char* period6,
                             const char* history_key, const char* line, const char* header, const podetc_row* link,
                             char terms, char kind, char flag) {
    const bool gross = terms == 'G';
    char key[64];
    std::snprintf(key, sizeof key, "%s", history_key);
    nlcohis_row movement{};
    nlcohis_x rates{};
    const bool by_rates = using_da0659() != 0;
    if (by_rates) {
        // Without this mark the rates would not be read along with the movement.
        FXMarkColumns(gross ? PONLCOM_GROSS_FILE : PONLCOM_CURRENT_FILE, -1);
        if (!readx(gross ? PONLCOM_GROSS_FILE : PONLCOM_CURRENT_FILE, table, 'D', 1, key, 0, &movement, &rates, 0,
                   sizeof movement, sizeof rates))
            return errcode == MISSING ? 1 : 0;
    } else if (dbi_read(table, DBI_EQUAL, key, 1, 0, &movement, sizeof movement) < 0) {
        return errcode == MISSING ? 1 : 0;
    }
    prco_record pm{};
    prco_row& pr = pm.row;
    // The keys are set before the row is written and are used again afterwards: the sum and the
    // adjustment find the line by the first 61 characters of key 1.
    prcom_next_key('O', coding, ext, pr, period6, gross);
    ponlcom_prco_keys(pr, ext, line, link, period6, header);
    const char type[2] = {kind, 0};
    field_set(pr.transtype, type);
    field_set(pr.gl_code, text(history_key, 16));
    std::memcpy(pr.source, movement.source, sizeof pr.source);
    std::memcpy(pr.fulfilled, movement.fulfilled, sizeof pr.fulfilled);
    std::memcpy(pr.po_period, movement.po_period, sizeof pr.po_period);
    std::memcpy(pr.year, movement.year, sizeof pr.year);
    std::memcpy(pr.grninvno, movement.grninvno, sizeof pr.grninvno);
    std::memcpy(pr.description, movement.description, sizeof pr.description);
    std::memcpy(pr.currency, movement.currency, sizeof pr.currency);
    // The mirror is dated today, whatever date the movement carries.
    pr.transdate = static_cast<int32_t>(today());
    pr.exrate = movement.exrate;
    pr.transvalue = movement.transvalue;
    pr.basevalue = movement.basevalue;
    pr.ostransvalue = movement.ostransvalue;
    pr.osbasevalue = movement.osbasevalue;
    if (by_rates) {
        // The movement's rates go with its project mirror.
        pm.exrate1 = rates.exrate1;
        pm.exrate2 = rates.exrate2;
        std::memcpy(pm.exop1, rates.exop1, sizeof pm.exop1);
        std::memcpy(pm.exop2, rates.exop2, sizeof pm.exop2);
        FXMarkColumns(gross ? PRCOG_FILE : PRCO_FILE, -1);
    }
    if (!FileWrite(gross ? PRCOG_FILE : PRCO_FILE, PROJECT_SLOT, &pm, 0)) return 0;
    const int base_decimals = nl_base_decimals(1);
    // In gross terms each movement takes its own value off the commitment, so no comparison of
    // receipts and invoices is needed.
    if (gross) return ponlcom_project_adjust(pr, 'G', movement.transvalue, movement.basevalue, base_decimals);

    // Current terms: the project commitment follows the larger of what was
    // received and what was invoiced.
    const podet_row& order_line = *reinterpret_cast<const podet_row*>(line + 1);
    double invoiced = 0, received = 0;
    // For an order from a consolidated requisition the totals come from the project's own rows,
    // among them the one just written, and not from the order line. Those rows hold reductions as
    // negative values: receipts of -40 and -30 give 70 received.
    if (using_da0682() != 0 && ponlcom_req_marked(order_line.order_no)) {
        ponlcom_project_sums(pr, &invoiced, &received);
        invoiced = -invoiced;
        received = -received;
    } else {
        // An actual movement without the 'Y' flag uses the invoice value already posted to the
        // line; otherwise it is the invoiced quantity at the line's cost.
        invoiced = pellround(kind == 'A' && flag != 'Y' ? order_line.inv_value_posted
                                                         : order_line.tran_inv_qty * order_line.tran_exp_fcost,
                             base_decimals);
        received = pellround(order_line.tran_recd_qty * order_line.tran_exp_fcost, base_decimals);
    }
    // The commitment moves only when this movement's side is the larger. With 60 received, an
    // invoice total of 50 changes nothing, since the receipts have already brought the commitment
    // down by 60; a total of 70 lowers it to the ordered value less 70. Equal totals change
    // nothing either.
    if ((kind == 'A' && invoiced > received) || (kind == 'G' && received > invoiced))
        return ponlcom_project_adjust(pr, 'C', std::max(invoiced, received), 0, base_decimals);
    return 1;
}

// Finds the document linked to the order, and when that is a requisition looks at its header
// extension for the consolidated mark 'c'. A null order number is searched for as blanks. Anything
// not found along the way gives 0.
int ponlcom_req_marked(const char* order_no) {
    char key[40];
    std::snprintf(key, sizeof key, "%-10.10s", order_no ? order_no : "");
    const std::string order(key, 10);
    polocros_row row{};
    FileRead(POLOCROS_FILE, READ_SLOT, 'D', 2, key, 0, &row, 0);
    // The order number may be just the start of the key, so when no row matches it exactly the
    // next one is taken.
    if (errcode < 0 && (!FileRead(POLOCROS_FILE, READ_SLOT, 'N', 2, key, 0, &row, 0) || errcode < 0)) return 0;
    // That next row may belong to another order, so the number is compared over its full 10
    // characters, padding included.
    if (std::memcmp(row.order_no, order.data(), 10) != 0 || row.kind != 'R') return 0;
    poreq_row head{};
    poreq_x ext{};
    // The document number is copied by its size because the field need not end in a NUL.
    std::snprintf(key, sizeof key, "%-10.10s", std::string(row.doc_number, sizeof row.doc_number).c_str());
    FXMarkColumns(POREQ_FILE, POREQX1_FILE);
    const bool found =
        FileReadx(POREQ_FILE, READ_SLOT, -1, 'D', 1, key, 0, &head, &ext, 0, sizeof head, sizeof ext) != 0 &&
        errcode >= 0;
    return found && ext.consolidated[0] == 'c' ? 1 : 0;
}
