// The release of an order line delivered to several locations (an order
// of a consolidated requisition): what each location received on a
// receipt, or was invoiced on an invoice line, comes off the line's
// commitment as "G" or "A" rows shared over its coding rows, and the
// outstanding values are then worked out again from the movements.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"
#include "tables/purchasing_order_locations.h"

namespace {

// Turns what each location of an order line received or was invoiced into negative movement rows,
// split over the line's coding rows. The receipt and invoice entry points load the coding rows and
// locations, look up each location's figure, convert it to a value and hand it to location_rows,
// with the facts common to all locations in one location_release. Movements copy the commitment's
// outstanding values as they find them, so the recalculation has to follow the loop. Staged
// invoice movements go to a staging store instead and skip that recalculation. The first failure
// stops further work and aborts the transaction.
constexpr int POLOCROS_FILE = 453;
constexpr int POLOCREC_FILE = 455;
constexpr int POLOCINV_FILE = 456;
constexpr int READ_SLOT = 3;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}

template <class Row>
std::vector<char> prefixed(char letter, const Row& row) {
    std::vector<char> out(1 + sizeof row);
    out[0] = letter;
    std::memcpy(out.data() + 1, &row, sizeof row);
    return out;
}

// The location rows of the order line (key 2 from its 14-character key).
std::vector<polocros_row> line_locations(const podet_row& line) {
    // The rows are collected until the 14-character line key changes; the result of the
    // positioning read is ignored, and a line without locations gives an empty list.
    std::vector<polocros_row> out;
    char key[40];
    std::snprintf(key, sizeof key, "%-14.14s", line.order_no);
    polocros_row row{};
    FileRead(POLOCROS_FILE, READ_SLOT, 'D', 2, key, 0, &row, 0);
    while (FileRead(POLOCROS_FILE, READ_SLOT, 'N', 2, key, 0, &row, 0) &&
           std::memcmp(row.order_no, line.order_no, 14) == 0)
        out.push_back(row);
    return out;
}

// One location's share of a receipt or invoice of the order line.
struct location_release {
    int movement_kind;  // 2 "G", 3 "A"
    // The struct only borrows its pointers, so the reference, header, line and link must outlive
    // the calls that use it. A null link means the order line has no such row.
    const char* reference;
    const pohead_row* header;
    const podet_row* line;
    const podetc_row* link;
    int decimals;
    // When set, each movement is written with fulfilled "y", and under DA0585 the commitment row
    // is marked as well.
    bool finished;
    // Staged rows are handed to ponlcom_stage_write and leave the commitment table, the vote copy
    // and the project rows alone. The source and line_ref pointers are read in that case alone.
    bool staged = false;
    const char* source = nullptr;
    const char* line_ref = nullptr;
};

// The movement rows of one location in table (gross: gross terms): one
// per coding row of the order line, value shares of movement with the
// last coding row taking what is left. 1, or 0 when a commitment row is
// missing or a write failed.
int location_rows(const location_release& a, const polocros_row& location, double movement,
                  const std::vector<ponlcode_row>& codes, int table, int vote, bool gross) {
    const podet_row& line = *a.line;
    const std::vector<char> h = prefixed('O', *a.header);
    const std::vector<char> l = prefixed('O', line);
    char period[8] = {};
    ponlcom_period(po_settings_load(), period);
    const std::string period6 = ponlcom_period6(period);
    const int base_decimals = nl_base_decimals(1);
    const bool projects = key_text("PR_INSTAL") == "YES";
    double total = 0;
    // The coding rows' values are just weights for the split; their sum need not equal the
    // movement.
    for (const ponlcode_row& c : codes) total += c.value;
    double remaining = movement;
    std::string last_key;
    for (size_t i = 0; i < codes.size(); ++i) {
        const ponlcode_row& code = codes[i];
        const bool last = i + 1 == codes.size();
        const std::string nominal = text(code.account, 16);
        // The location's own line names the project its share goes to.
        char location_prefix[24];
        // This gives the 15-character prefix that ponlcom_coding_find expects: the letter, the
        // document padded to 10 and the line padded to 4.
        std::snprintf(location_prefix, sizeof location_prefix, "%c%-10.10s%-4.4s", location.kind == 'R' ? 'R' : 'O',
                      text(location.doc_number, 10).c_str(), text(location.doc_line, 4).c_str());
        ponlcode_row location_code{};
        // The same nominal code is looked for on the location's own line. When it is not there,
        // location_code must not be used, which is why coded_there guards it below.
        const bool coded_there = ponlcom_coding_find(location_prefix, nominal.c_str(), location_code) != 0;
        char first_key[64];
        std::snprintf(first_key, sizeof first_key, "%-16.16s2%-14.14s%6d%6d", nominal.c_str(), line.order_no,
                      std::atoi(text(code.coding_key + 23, 6).c_str()), 1);
        nlcohis_row first{};
        // The usual row is the one with this coding row's number and sequence 1. The fallback
        // drops the number from the key and accepts the first row with the same nominal code and
        // order line, and if that fails too the location cannot be released.
        if (!ponlcom_row_lock(first_key, table, first, false, gross)) {
            // Committed under another coding row number: the line's first
            // row of the nominal code.
            char prefix[40], key[64], found[48] = {};
            std::snprintf(prefix, sizeof prefix, "%-16.16s2%-14.14s", nominal.c_str(), line.order_no);
            std::snprintf(key, sizeof key, "%s", prefix);
            // With no buffer this read merely places the cursor for the locking read that follows.
            dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
            if (!ponlcom_row_next_lock(found, table, prefix, first)) return 0;
        }
        // The row is needed just for its key and outstanding values, which are now in first, so
        // the lock need not be held while the movement is written.
        dbi_unlock(table, 0);
        // The movement converts at the rates its commitment was converted at.
        ponlcom_conversion conversion;
        // The key comes from the row that was found, not from first_key, because the fallback may
        // have picked a row with another coding row number.
        if (!ponlcom_conversion_of(gross ? PONLCOM_GROSS_FILE : PONLCOM_CURRENT_FILE, table,
                                   text(first.prcokey_string, 43).c_str(), text(a.header->currency_code, 3).c_str(),
                                   conversion))
            return 0;
        nlcohis_row release{};
        ponlcom_row_init(a.movement_kind, h.data(), l.data(), release, period);
        char grn[16];
        std::snprintf(grn, sizeof grn, "%-10.10s", a.reference ? a.reference : "");
        field_set(release.grninvno, grn);
        field_set(release.fulfilled, a.finished ? "y" : "n");
        // A movement of -100.00 over three equal coding rows gives -33.33, -33.33 and, for the
        // last, the remaining -33.34, so the rows add up to the movement. If the weights sum to
        // zero, the first row takes everything, which avoids a division by zero, and the later
        // rows get 0.00.
        release.transvalue =
            last || total == 0.0 ? pellround(remaining, a.decimals) : pellround(code.value / total * movement, a.decimals);
        // The base value depends on the rounded transaction value and on the exchange rate set by
        // ponlcom_row_init, so it has to come after both.
        release.basevalue = conversion.base(release.transvalue, release.exrate, base_decimals);
        release.ostransvalue = first.ostransvalue;
        release.osbasevalue = first.osbasevalue;
        field_set(release.prcokey_string, ponlcom_next_key('O', table, nominal.c_str(), code.coding_key));
        ponlcom_row_keys('O', l.data(), a.link, release);
        // What is subtracted is the rounded share, so that each rounding difference ends up in the
        // last row.
        remaining -= release.transvalue;
        ponlext_row ext{};
        // The location's own project is tried first and the order line's coding row second; ext
        // keeps the answer of whichever succeeded and may be read only when has_project is true.
        const bool has_project =
            projects && ((coded_there && ponlcom_line_project(location_code, ext)) || ponlcom_line_project(code, ext));
        if (a.staged) {
            ponlcom_stage_extra extra;
            extra.project = has_project ? ext.project_code : "";
            extra.expense = has_project ? ext.exprev_code : "";
            extra.period6 = period6.c_str();
            extra.reference = "";
            extra.decimals = a.decimals;
            // Rates are handed on only if the conversion kept some, so the pointer has to be
            // tested before its fields are copied.
            if (const ponlcom_rates* kept = conversion.kept()) {
                extra.exrate1 = kept->exrate1;
                extra.exrate2 = kept->exrate2;
                std::memcpy(extra.exop1, kept->exop1, sizeof extra.exop1);
                std::memcpy(extra.exop2, kept->exop2, sizeof extra.exop2);
            }
            if (ponlcom_stage_write(a.source, a.line_ref, release, extra) < 0) return 0;
            last_key = text(release.prcokey_string, 43);
            continue;
        }
        if (ponlcom_history_write(table, gross ? PONLCOM_GROSS_FILE : PONLCOM_CURRENT_FILE, release,
                                  conversion.kept()) < 0)
            return 0;
        // The vote copy belongs to current terms; the calls for gross terms pass -1.
        if (!gross && vote >= 0 && ponlcom_vote_copy('O', l.data(), a.link, release, vote) < 0) return 0;
        if (has_project &&
            !ponlcom_project_movement(table, code, ext, period6.c_str(), text(release.prcokey_string, 43).c_str(),
                                      l.data(), h.data(), a.link, gross ? 'G' : 'C',
                                      a.movement_kind == 2 ? 'G' : 'A', line.log_inv_by_qty[0]))
            return 0;
        if (a.finished && using_da0585() != 0 && !ponlcom_cohis_fulfil(table, first_key)) return 0;
    }
    return 1;
}

}  // namespace

// The key is the receipt in 6 characters and the location in 10. Other documents can share that
// key, so rows are passed over until document and line agree too, and the first match supplies the
// quantity. On 0 the caller's quantity is unchanged.
int ponlcom_loc_received(const char* receipt, const polocros_row& location, double* quantity) {
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-10.10s", receipt ? receipt : "", text(location.location, 11).c_str());
    const std::string wanted(key, 16);
    polocrec_row row{};
    FileRead(POLOCREC_FILE, READ_SLOT, 'D', 1, key, 0, &row, 0);
    while (FileRead(POLOCREC_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0) &&
           std::memcmp(row.receipt, wanted.data(), 16) == 0) {
        if (text(row.doc_no, 11).substr(0, 10) != text(location.doc_number, 10) ||
            text(row.doc_line, 5).substr(0, 4) != text(location.doc_line, 4))
            continue;
        *quantity = row.qty;
        return 1;
    }
    return 0;
}

// The first 22 bytes of invoice_line_key are copied without looking for a terminator, so that many
// must be readable. A match needs the location, the kind letter joined to the document number, and
// the line; amount is then a quantity or a value as by_quantity says, and stays unchanged on 0.
int ponlcom_loc_invoiced(const char* invoice_line_key, const polocros_row& location, bool by_quantity,
                         double* amount) {
    char key[40] = {};
    std::memcpy(key, invoice_line_key, 22);
    const std::string wanted(key, 22);
    char doc[16];
    std::snprintf(doc, sizeof doc, "%c%-10.10s", location.kind, text(location.doc_number, 10).c_str());
    polocinv_row row{};
    FileRead(POLOCINV_FILE, READ_SLOT, 'D', 1, key, 0, &row, 0);
    while (FileRead(POLOCINV_FILE, READ_SLOT, 'N', 1, key, 0, &row, 0) &&
           std::memcmp(row.inv_supplier, wanted.data(), 22) == 0) {
        if (text(row.location, 11) != text(location.location, 11) || text(row.doc_ref, 12) != doc ||
            text(row.doc_line, 5).substr(0, 4) != text(location.doc_line, 4))
            continue;
        *amount = by_quantity ? row.qty : row.value;
        return 1;
    }
    return 0;
}

// Receipts move current terms only; gross terms are left to the invoice release. When current
// commitments are not kept it returns 1 before a transaction is begun.
int ponlcom_loc_receipt_release(const char* receipt, const pohead_row& header, const podet_row& line,
                                const podetc_row* link, int decimals, const cevat_row* vat, const cevat_ext* vat_x) {
    if (!ponlcom_current_kept()) return 1;
    const app_context_scope context("po", "commitment_posting", 0);
    const bool order_level = using_da0585() != 0 && key_text("POCOMMST") == "PORDER";
    // The link's unit price applies unless commitments are held at order level, where the order
    // line's own price is used, as it is when there is no link.
    const double price = link && !order_level ? link->unit_price : line.tran_exp_fcost;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "O%-14.14s", line.order_no);
    const std::vector<ponlcode_row> codes = ponlcom_line_codes(prefix);
    const std::vector<polocros_row> locations = line_locations(line);
    location_release a{2, receipt, &header, &line, link, decimals, line.status[0] == 'C', false, nullptr, nullptr};
    const double grossup = ponlcom_vat_code_grossup(vat, vat_x);
    const std::vector<char> h = prefixed('O', header);
    dbi_transaction tx;
    ponlcom_tables tables;
    tables.open(h.data());
    // A current table that did not open is a failure here, whereas the invoice release passes over
    // tables that are not open.
    int ok = tables.current >= 0 ? 1 : 0;
    for (const polocros_row& location : locations) {
        double received = 0;
        if (!ok || !ponlcom_loc_received(receipt, location, &received) || received == 0.0) continue;
        // The value is rounded before and again after the gross-up: 1 unit at 0.124 gives 0.12,
        // and a factor of 1.2 then gives 0.14. Rounding once would give 0.15, which is how the
        // invoice release does it.
        double value = pellround(received * price, decimals);
        if (grossup != 1.0) value = pellround(value * grossup, decimals);
        if (!location_rows(a, location, -value, codes, tables.current, tables.vote, false))
            ok = 0;
    }
    // One recalculation serves all locations, since it works on the whole order line and needs
    // their movements to be in place.
    if (ok && !ponlcom_os_recalc(tables.current, tables.vote, line.order_no, decimals, nl_base_decimals(1))) ok = 0;
    tables.close();
    if (!ok) {
        tx.abort();
        return 0;
    }
    return tx.commit() >= 0 ? 1 : 0;
}

int ponlcom_loc_invoice_release(const char* reference, const char* invoice_line, const pohead_row& header,
                                const podet_row& line, const podetc_row* link, int decimals,
                                const char* invoice_document, const char* vat_extension) {
    const app_context_scope context("po", "commitment_posting", 0);
    // Under DA0585 staging is the default: a missing or blank POPLPOST differs from "DIRECT" and
    // so counts as staged.
    const bool staged = using_da0585() != 0 && key_text("POPLPOST") != "DIRECT";
    const bool order_level = using_da0585() != 0 && key_text("POCOMMST") == "PORDER";
    const double price = link && !order_level ? link->unit_price : line.tran_exp_fcost;
    // The two flags differ in case: this one is tested for a capital Y and the next for a small y.
    const bool by_quantity = invoice_line[PIL_BY_QUANTITY] == 'Y';
    const bool completes = invoice_line[PIL_COMPLETES] == 'y';
    const double gross_up = ponlcom_vat_grossup(vat_extension);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "O%-14.14s", line.order_no);
    const std::vector<ponlcode_row> codes = ponlcom_line_codes(prefix);
    const std::vector<polocros_row> locations = line_locations(line);
    char source[8], line_ref[24];
    // The keys must be built before the loop, because line_ref serves both as the staging
    // reference and as the invoice line key by which each location is looked up.
    ponlcom_invoice_keys(invoice_document, invoice_line, source, line_ref);
    // The rows count as finished if this invoice line completes the order line or the order line
    // is already fully invoiced.
    location_release a{3, reference, &header, &line, link, decimals,
                       completes || ponlcom_line_invoiced(line, decimals) != 0, false, nullptr, nullptr};
    a.staged = staged;
    a.source = source;
    a.line_ref = line_ref;
    const std::vector<char> h = prefixed('O', header);
    dbi_transaction tx;
    ponlcom_tables tables;
    tables.open(h.data());
    int ok = 1;
    for (const polocros_row& location : locations) {
        double amount = 0;
        if (!ok || !ponlcom_loc_invoiced(line_ref, location, by_quantity, &amount) || amount == 0.0) continue;
        // By quantity, 4 units at 25.00 with a gross-up of 1.2 move -120.00; by value, an amount
        // of 100.00 moves the same without using the price.
        const double movement = -pellround((by_quantity ? amount * price : amount) * gross_up, decimals);
        // Each kind of terms is posted on its own with the same movement, and a failure in current
        // terms keeps the gross rows from being written.
        if (tables.current_kept && tables.current >= 0 &&
            !location_rows(a, location, movement, codes, tables.current, tables.vote, false))
            ok = 0;
        if (ok && tables.gross_kept && tables.gross >= 0 &&
            !location_rows(a, location, movement, codes, tables.gross, -1, true))
            ok = 0;
    }
    const int base_decimals = nl_base_decimals(1);
    // Staged movements have not reached the commitment tables yet, so there is nothing new to work
    // the outstanding values out from.
    if (ok && !staged && tables.current_kept && tables.current >= 0 &&
        !ponlcom_os_recalc(tables.current, tables.vote, line.order_no, decimals, base_decimals))
        ok = 0;
    if (ok && !staged && tables.gross_kept && tables.gross >= 0 &&
        !ponlcom_line_recalc(tables.gross, -1, line.order_no, decimals, base_decimals, false, PONLCOM_GROSS_FILE))
        ok = 0;
    tables.close();
    if (!ok) {
        tx.abort();
        return 0;
    }
    return tx.commit() >= 0 ? 1 : 0;
}
