/*
 * Collects a document's postings into ten-slot rows and writes full rows to the work tables.
 * invp_dist_add starts afresh when the document key changes, merges the posting into a matching
 * slot or takes a free one, and calls invp_dist_flush when neither exists. A partly filled row
 * stays in the context until invp_dist_flush is called for it. The post_* fields of the context
 * belong to the posting being added and must be set before it; some are used up by it. Once
 * dist_refused is set, further postings of that document fail until invp_dist_start.
 */
#include "sales/invoice_ledger/invoice_distribution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/vat_register.h"

using namespace invp_dist;

namespace {

constexpr int SLOTS = INVP_VAT_SLOTS;
// The 24 characters of invp_doc_key and the four of the part suffix, as in "/001".
constexpr int KEY_LENGTH = 28;
constexpr int CONSOLIDATE_AT = 158;  // of the run's selection record

// Slot fields are reached by byte offset, not by member, so the row is handled as raw bytes.
char* bytes(slinv_row& row) { return reinterpret_cast<char*>(&row); }
const char* bytes(const slinv_row& row) { return reinterpret_cast<const char*>(&row); }

std::string text_at(const void* row, int offset, int width) {
    return std::string(rtrim(field_text(static_cast<const char*>(row) + offset, static_cast<size_t>(width))));
}

std::string trimmed(const char* text) { return std::string(rtrim(text)); }

// The merge key of VAT code, type, nominal code and EC fields, trailing
// blanks removed; with the fixed-asset integration the template follows.
std::string merge_key(std::string_view vat, std::string_view type, std::string_view nominal, std::string_view ec_flag,
                      std::string_view ec_nature, std::string_view asset) {
    // Each part up to its NUL, cut and blank-padded to its width: the key
    // is built for every slot of every posting.
    std::string k;
    // The parts take 3 + 1 + 16 + 1 + 1 = 22 characters and a template up to 10 more, so the key
    // fits without growing.
    k.reserve(32);
    // Fixed widths keep neighbouring parts from running together: VAT code "1", type "G" and
    // account "4000" give "1  G4000", which no other division of the same letters can produce.
    const auto part = [&k](std::string_view text, size_t width) {
        text = text.substr(0, std::min(text.find('\0'), width));
        k.append(text);
        k.append(width - text.size(), ' ');
    };
    part(vat, 3);
    part(type, 1);
    part(nominal, 16);
    part(ec_flag, 1);
    part(ec_nature, 1);
    // With the template in the key, two postings to account 5100 for templates "T1" and "T2" keep
    // separate slots.
    if (using_da0476()) k += std::string(asset);
    return std::string(rtrim(k));
}

// Rebuilds the key from what the slot holds. It must go through merge_key exactly as the incoming
// posting does, or equal postings would no longer match.
std::string slot_key(const invoice_run_context& ctx, int slot) {
    const char* row = bytes(ctx.invoice_row);
    return merge_key(text_at(row, VAT_AT + slot * 4, 4), text_at(row, TYPE_AT + slot * 2, 2),
                     text_at(row, NOMINAL_AT + slot * 18, 18), trimmed(ctx.ec_slots[slot].flag),
                     trimmed(ctx.ec_slots[slot].nature),
                     text_at(ctx.asset_row, ASSET_TEMPLATE_AT + slot * 10, 10));
}

// The project line reference a slot of the current posting gets.
std::string posting_reference(const invoice_run_context& ctx) {
    // An empty reference means the slot's reference field stays blank.
    if (!ctx.project_installed || !using_project("DA0589", 0)) return "";
    const char* header = reinterpret_cast<const char*>(&ctx.order_header);
    if (!rtrim(field_text(header + 652, 11)).empty()) {
        // The order number is right-aligned in ten characters and followed by characters 10 to 13
        // of the project row, which makes the 14 characters of a line reference.
        char ref[20];
        std::snprintf(ref, sizeof ref, "%10.10s%4.4s", ctx.order_no, ctx.post_project_row + 10);
        return trimmed(ref);
    }
    return std::string(rtrim(field_text(ctx.post_project_row, 14)));
}

// Whether the occupied slot may take the posting.
bool slot_takes(const invoice_run_context& ctx, int slot, const std::string& key, const invp_posting& line) {
    if (ctx.nl_analysis) return false;  // each posting keeps its own analysis codes
    if (slot_key(ctx, slot) != key) return false;
    const char* row = bytes(ctx.invoice_row);
    // Postings equal in account and VAT code still stay apart when they belong to different
    // projects or jobs, since a slot has room for one set of these codes.
    if (ctx.project_installed) {
        if (text_at(ctx.project_row, PROJECT_CODE_AT + slot * 21, 21) != trimmed(ctx.post_project_code) ||
            text_at(ctx.project_row, PROJECT_COST_AT + slot * 21, 21) != trimmed(ctx.post_project_cost) ||
            text_at(row, REF_AT + slot * 32, 32) != posting_reference(ctx))
            return false;
    } else if (text_at(row, JOB_AT + slot * 12, 12) != trimmed(ctx.post_job_no) ||
               text_at(row, JOB_COST_AT + slot * 12, 12) != trimmed(ctx.post_job_cost)) {
        return false;
    }
    // A contra-VAT document keeps VAT of the two signs apart.
    if (ctx.vat_register_on && ctx.vat_register_kind == 'C' && line.type[0] == 'V') {
        // A slot holding -5 refuses +3 and takes -3. A slot that rounds to 0 takes neither sign,
        // only a posting of 0.
        const double held = pellround(row_double_at(row, AMOUNT_AT + slot * 8), ctx.doc_decimals);
        if ((line.amount < 0 && held >= 0) || (line.amount > 0 && held <= 0)) return false;
    }
    return true;
}

// Serves both a free slot and a merge. Texts are simply written again, because a merge has already
// found them equal, while amounts are added to what the slot holds. That needs the zeros row_reset
// leaves in a free slot.
void fill_slot(invoice_run_context& ctx, int slot, const invp_posting& line) {
    char* row = bytes(ctx.invoice_row);
    if (ctx.nl_analysis)
        for (int k = 0; k < 3; ++k)
            row_text_put(ctx.analysis_row, ANALYSIS_AT + slot * 33 + k * 11, 11, ctx.post_analysis[k]);
    char nominal[20];
    std::snprintf(nominal, sizeof nominal, "%-16.16s", line.nominal);
    row_text_put(row, NOMINAL_AT + slot * 18, 18, nominal);
    row_double_put(row, AMOUNT_AT + slot * 8, row_double_at(row, AMOUNT_AT + slot * 8) + line.amount);
    // The reference is blanked first, and a project reference written below replaces the blanks.
    row_text_put(row, REF_AT + slot * 32, 32, std::string(30, ' '));
    if (!ctx.project_installed) {
        row_text_put(row, JOB_AT + slot * 12, 12, ctx.post_job_no);
        row_text_put(row, JOB_COST_AT + slot * 12, 12, ctx.post_job_cost);
    } else if (ctx.post_project_pending) {
        row_text_put(ctx.project_row, PROJECT_CODE_AT + slot * 21, 21, ctx.post_project_code);
        row_text_put(ctx.project_row, PROJECT_COST_AT + slot * 21, 21, ctx.post_project_cost);
        const std::string ref = posting_reference(ctx);
        if (!ref.empty()) row_text_put(row, REF_AT + slot * 32, 32, ref);
        // The project codes are used up by one posting; the flag must be set again before the next
        // that should carry them.
        ctx.post_project_pending = 0;
    }
    char vat[4];
    std::snprintf(vat, sizeof vat, "%-3.3s", line.vat_code);
    row_text_put(row, VAT_AT + slot * 4, 4, vat);
    row_text_put(row, TYPE_AT + slot * 2, 2, std::string_view(line.type, 1));
    // The VAT base is gathered only for VAT postings in "BASE" rounding mode, and only for codes
    // whose rounding rule applies. It adds up across merges as the amount does.
    if (ctx.vat_register_on && line.type[0] == 'V' && std::strcmp(ctx.vat_round_mode, "BASE") == 0) {
        cerrule_row rule{};
        if (round_rule_apply(line.vat_code, &rule, 0) == 1)
            row_double_put(row, BASE_AT + slot * 8, row_double_at(row, BASE_AT + slot * 8) + ctx.post_vat_base);
    }
    field_set(ctx.ec_slots[slot].flag, ctx.post_ec_flag);
    field_set(ctx.ec_slots[slot].nature, ctx.post_ec_nature);
    if (using_da0483() && ctx.post_assess_pending > 0) {
        double values[SLOTS];
        std::memcpy(values, ctx.invoice_row_x.assess_value, sizeof values);
        values[slot] += ctx.post_assess_pending;
        std::memcpy(ctx.invoice_row_x.assess_value, values, sizeof values);
        // Cleared so that the next posting of the document does not count the same value again.
        ctx.post_assess_pending = 0;
    }
    if (using_da0476()) {
        const bool template_given = !rtrim(ctx.post_asset_template).empty();
        // A slot filled without a template gets a blank flag, one with a template "c"; the "n"
        // from row_reset remains only on slots never filled.
        row_text_put(ctx.asset_row, ASSET_FLAG_AT + slot * 2, 2, template_given ? "c" : "");
        row_text_put(ctx.asset_row, ASSET_TEMPLATE_AT + slot * 10, 10, template_given ? ctx.post_asset_template : "");
    }
}

// Empties the current row and the rows beside it.
void row_reset(invoice_run_context& ctx) {
    // The rows beside the invoice row are emptied with it, as they share its slot numbers and old
    // values would otherwise attach to new postings.
    ctx.invoice_row = {};
    std::memset(ctx.invoice_row_x.assess_value, 0, sizeof ctx.invoice_row_x.assess_value);
    std::memset(ctx.project_row, 0, sizeof ctx.project_row);
    std::memset(ctx.asset_row, 0, sizeof ctx.asset_row);
    std::memset(ctx.analysis_row, 0, sizeof ctx.analysis_row);
    // The last entry belongs to the document's first line, not to a row.
    for (int i = 0; i < SLOTS; ++i) {
        ctx.ec_slots[i].flag[0] = '\0';
        ctx.ec_slots[i].nature[0] = '\0';
    }
    // The first four slots, or two without cost-of-sales posting, start with EC flag "N".
    // fill_slot overwrites the flag and nature of any slot it uses.
    const int preset = std::strcmp(ctx.cos_posting, "YES") == 0 ? 4 : 2;
    for (int i = 0; i < preset; ++i) {
        field_set(ctx.ec_slots[i].flag, "N");
        field_set(ctx.ec_slots[i].nature, " ");
    }
    if (using_da0476())
        for (int i = 0; i < SLOTS; ++i) row_text_put(ctx.asset_row, ASSET_FLAG_AT + i * 2, 2, "n");
}

// Only the pointer is kept, so the registered service must outlive its use here.
const invp_ec_service* ec_service = nullptr;
// The invoice key whose EC header was last passed on; it keeps an invoice of several rows from
// sending its header again with each row.
std::string ec_last_key;

// The EC header of the invoice (once per invoice) and the EC lines of the
// row's slots, before the row is emptied.
void ec_rows_save(invoice_run_context& ctx, const std::string& invoice_key, const char* part) {
    if (!ec_service) return;
    if (invoice_key != ec_last_key && ec_service->head_save) {
        ec_service->head_save(ctx, invoice_key.c_str());
        ec_last_key = invoice_key;
    }
    if (!ec_service->line_save) return;
    const char* row = bytes(ctx.invoice_row);
    for (int slot = 0; slot < SLOTS; ++slot) {
        // A slot whose postings cancelled out to 0 gets no EC line, nor does one without VAT code
        // or account.
        if (text_at(row, VAT_AT + slot * 4, 4).empty() || text_at(row, NOMINAL_AT + slot * 18, 18).empty() ||
            row_double_at(row, AMOUNT_AT + slot * 8) == 0)
            continue;
        char key[48];
        // Slot 3 of the first row gets the invoice key followed by "/0013"; slots count from 0.
        std::snprintf(key, sizeof key, "%s%4.4s%d", invoice_key.c_str(), part, slot);
        ec_service->line_save(ctx, key, ctx.ec_slots[slot].flag, ctx.ec_slots[slot].nature);
    }
}

// Refuses the document once: the caller's transaction is to be aborted.
int refuse_document(invoice_run_context& ctx) {
    // Later calls for the same document still return -1 but neither log nor count again.
    if (!ctx.dist_refused) {
        ctx.dist_refused = -1;
        ++ctx.error_count;
        printlog(fmsg("dist_rows_exhausted", trimmed(ctx.order_no), trimmed(ctx.doc_number)));
    }
    return -1;
}

}  // namespace

// Forgetting the last invoice key lets a newly registered service receive the header even of the
// invoice in progress.
void invp_ec_register(const invp_ec_service* service) {
    hook_note("invp_ec_register", static_cast<bool>(service));
    ec_service = service;
    ec_last_key.clear();
}

int invp_ec_line_read(invoice_run_context& ctx, const char* line_key, char* flag, char* nature) {
    flag[0] = nature[0] = '\0';
    if (!ec_service || !ec_service->line_read) return 0;
    // The service may have written to the buffers before answering 0, so they are blanked again.
    if (ec_service->line_read(ctx, line_key, flag, nature) == 0) {
        flag[0] = nature[0] = '\0';
        return 0;
    }
    return 1;
}

// Batch "SI0015", account "C1" and document "OP/0000001" give "SI0015C1      OP/0000001". The
// fixed widths let the part suffix always start at character 24.
std::string invp_doc_key(const invoice_run_context& ctx) {
    const char* header = reinterpret_cast<const char*>(&ctx.order_header);
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s", ctx.batch_ref,
                  std::string(field_text(header + 212, 9)).c_str(), ctx.doc_number);
    return key;
}

// The key is remembered here and compared by invp_dist_add, so a second document needs no explicit
// call. Clearing dist_refused lets it post even when the one before it was refused.
void invp_dist_start(invoice_run_context& ctx) {
    row_reset(ctx);
    ctx.dist_row_count = 0;
    ctx.dist_part = 1;
    ctx.dist_refused = 0;
    ctx.dist_assess.clear();
    field_set(ctx.dist_doc_key, invp_doc_key(ctx));
}

int invp_dist_flush(invoice_run_context& ctx) {
    if (ctx.dist_refused) return -1;
    // Tested before counting up: row 999 is still written when the count is 998, and the next
    // flush is refused because "/1000" would not fit the suffix.
    if (ctx.dist_row_count >= MOST_ROWS) return refuse_document(ctx);
    ++ctx.dist_row_count;
    ctx.dist_part = ctx.dist_row_count;
    char part[16];
    std::snprintf(part, sizeof part, "/%03d", ctx.dist_row_count);
    char key[40];
    std::snprintf(key, sizeof key, "%s%4.4s", invp_doc_key(ctx).c_str(), part);

    char* row = bytes(ctx.invoice_row);
    // The key goes into the row only now, as the part number is not settled until the row is
    // written.
    std::memcpy(row, key, KEY_LENGTH);
    row[KEY_LENGTH] = '\0';
    const char* header = reinterpret_cast<const char*>(&ctx.order_header);
    for (int i = 0; i < 3; ++i)
        row_text_put(row, 1082 + i * 11, 11, std::string(field_text(header + 478 + i * 11, 11)));
    // Both the run's switch and the "Y" in the selection record are needed; the customer reference
    // then comes from a message built with the batch instead of from the order.
    const bool consolidated = ctx.consolidation_on && ctx.invoice_selection[CONSOLIDATE_AT] == 'Y';
    char ref[24];
    if (consolidated)
        std::snprintf(ref, sizeof ref, "%-20.20s", fmsg("consol_cust_ref", trimmed(ctx.batch_ref)).c_str());
    else
        std::snprintf(ref, sizeof ref, "%s", std::string(field_text(header + 282, 21)).c_str());
    row_text_put(row, 1218, 22, ref);
    if (intphase_check()) row_text_put(row, 1240, 4, std::string(field_text(header + 969, 4)));

    // Each write follows only when the one before it succeeded, and the first negative status is
    // carried to the end. The rows already written are not taken back here; that is left to the
    // caller's transaction.
    int status = AWrite(ctx.invoice_work_table, &ctx.invoice_row, INVP_DIST_ROW_BYTES, 0);
    if (status >= 0 && ctx.project_installed) {
        // One byte more than the key, to bring its terminating NUL along.
        std::memcpy(ctx.project_row, key, KEY_LENGTH + 1);
        status = AWrite(ctx.project_work_table, ctx.project_row, INVP_PROJECT_ROW_BYTES, 0);
    }
    if (status >= 0 && ctx.nl_analysis) {
        std::memcpy(ctx.analysis_row, key, KEY_LENGTH + 1);
        status = AWrite(ctx.analysis_work_table, ctx.analysis_row, INVP_ANALYSIS_ROW_BYTES, 0);
    }
    if (status >= 0 && using_da0476()) {
        std::memcpy(ctx.asset_row, key, KEY_LENGTH + 1);
        status = AWrite(ctx.asset_work_table, ctx.asset_row, INVP_ASSET_ROW_BYTES, 0);
    }
    // Must come before row_reset, which clears the slots and EC flags the lines are made from.
    if (status >= 0) ec_rows_save(ctx, invp_doc_key(ctx), part);
    if (status >= 0 && using_da0483()) {
        double values[SLOTS];
        std::memcpy(values, ctx.invoice_row_x.assess_value, sizeof values);
        // Ten values are appended per written row, so slot 2 of the third row is found at index
        // 22.
        ctx.dist_assess.insert(ctx.dist_assess.end(), values, values + SLOTS);
    }
    // The row is emptied on failure too; the refusal set below then stops further postings of the
    // document.
    row_reset(ctx);
    if (status < 0) {
        ctx.dist_refused = -1;
        ++ctx.error_count;
        printlog(fmsg("dist_write_failed", trimmed(ctx.order_no), trimmed(ctx.doc_number), status));
        return -1;
    }
    return 0;
}

int invp_dist_add(invoice_run_context& ctx, const invp_posting& posting) {
    // This check precedes the one for refusal, because starting a new document is what lifts the
    // refusal of the last.
    if (invp_doc_key(ctx) != std::string_view(ctx.dist_doc_key)) invp_dist_start(ctx);
    if (ctx.dist_refused) return -1;
    // A credit note of legal papers not posted in full posts nothing.
    if (ctx.is_credit_note && using_legal_paper_doc() && ctx.legal_header.full_posting[0] == 'n') return 0;
    // Works on a copy, since the company letter replaces the first character of the account and
    // the caller's posting must stay as it was.
    invp_posting line = posting;
    if (ctx.company_letter[0] && ctx.company_letter[0] != ' ') line.nominal[0] = ctx.company_letter[0];
    // Built after the company letter is in place, because the slots hold the account with that
    // letter.
    const std::string key = merge_key(line.vat_code, line.type, line.nominal, ctx.post_ec_flag, ctx.post_ec_nature,
                                      ctx.post_asset_template);
    // Slots fill from the front, so reaching a free one means the occupied ones have already
    // declined. When all ten decline, the flush leaves an empty row and the second pass takes slot
    // 0.
    for (;;) {
        for (int slot = 0; slot < SLOTS; ++slot) {
            const bool free = text_at(&ctx.invoice_row, NOMINAL_AT + slot * 18, 18).empty();
            if (free || slot_takes(ctx, slot, key, line)) {
                fill_slot(ctx, slot, line);
                return 0;
            }
        }
        if (invp_dist_flush(ctx) < 0) return -1;
    }
}

// Splitting -10 over three codes with equal goods gives -3.33 each, a sum of -9.99 and a
// difference of -0.01, so the first code is posted with -3.34 and the total holds.
int invp_vat_split(invoice_run_context& ctx, invp_posting& line) {
    const double amount = line.amount;
    double total = 0;
    for (const invp_vat_slot& s : ctx.vat_slots)
        if (s.vat_code[0] != '}' && s.goods != 0) total += s.goods;
    // Done before the early return, so that no shares of an earlier split remain when there are no
    // goods.
    for (invp_vat_slot& s : ctx.vat_slots) s.share = 0;
    if (total == 0) return 0;
    double sum = 0;
    int largest = -1;
    for (int i = 0; i < SLOTS; ++i) {
        invp_vat_slot& s = ctx.vat_slots[i];
        if (s.vat_code[0] == '}' || s.goods == 0) continue;
        // Goods of a credit and a sale may have opposite signs; the share follows the sign of its
        // goods relative to the total.
        s.share = pellround(amount * s.goods / total, ctx.doc_decimals);
        sum = pellround(sum + s.share, ctx.doc_decimals);
        // Compared by absolute value so that negative shares are ranked by size too; the strict
        // comparison keeps the first on a tie.
        if (largest < 0 || std::fabs(s.share) > std::fabs(ctx.vat_slots[largest].share)) largest = i;
    }
    const double difference = pellround(amount - sum, ctx.doc_decimals);
    for (int i = 0; i < SLOTS; ++i) {
        const invp_vat_slot& s = ctx.vat_slots[i];
        if (s.vat_code[0] == '}' || s.goods == 0 || s.share == 0) continue;
        // The record is reused for each share, which is why the full amount is put back on both
        // ways out.
        line.amount = s.share + (i == largest ? difference : 0);
        if (rtrim(field_text(s.vat_code, sizeof s.vat_code)).empty())
            field_set(line.vat_code, ctx.default_vat_code);
        else
            field_set(line.vat_code, field_text(s.vat_code, sizeof s.vat_code));
        const int status = invp_dist_add(ctx, line);
        if (status < 0) {
            line.amount = amount;
            return status;
        }
    }
    line.amount = amount;
    return 0;
}

std::string invp_slot_nominal(const slinv_row& row, int slot) { return text_at(&row, NOMINAL_AT + slot * 18, 18); }
double invp_slot_amount(const slinv_row& row, int slot) { return row_double_at(&row, AMOUNT_AT + slot * 8); }
char invp_slot_type(const slinv_row& row, int slot) {
    // An unused slot holds a NUL here and is reported as a blank, so callers can compare with a
    // plain character.
    const char c = bytes(row)[TYPE_AT + slot * 2];
    return c ? c : ' ';
}
std::string invp_slot_vat(const slinv_row& row, int slot) { return text_at(&row, VAT_AT + slot * 4, 4); }
