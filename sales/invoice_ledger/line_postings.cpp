/*
 * Turns an order line being invoiced into nominal ledger postings: goods, ICMS, cost of sales,
 * customs duty, excise, surcharge and VAT. The postings built here are invp_posting values handed
 * to invp_dist_add, while job, project, analysis, EC and asset template details travel beside them
 * in the post_ fields of the run context. Those fields must therefore be right before an add, and
 * several steps change or blank them between two adds. Under legal papers invp_contra_accounts has
 * to fill the document's contra accounts before invp_line_postings uses them.
 * invp_line_accounts_check works on the line itself and puts defaults in place of accounts that do
 * not validate. A failed add ends the line with -1.
 */
#include "sales/invoice_ledger/line_postings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/tax/excise/excise.h"
#include "extensions/common_currency.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "sales/invoice_document/invoice_document.h"
#include "records/services/using.h"
#include "sales/invoice_ledger/charge_postings.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/excise.h"
#include "tables/line_codes.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/stock_history.h"
#include "tables/vat.h"

namespace {

// Order line fields.
constexpr int L_TYPE = 16, L_QTY = 218, L_PRICE = 226, L_TRAN = 332, L_SALES_ACC = 365, L_STOCK_ACC = 383,
              L_COST_ACC = 401, L_VAT = 700, L_VAT2 = 704;
constexpr int L_JOB = 563, L_JOB2 = 572, L_JOB3 = 584, L_JOB_COST = 611, L_JOB_COST2 = 620, L_JOB_COST3 = 632;
// Ties these offsets to the row layout: if a field of opdet_row moves, the build stops instead of
// text being read from the wrong bytes.
static_assert(L_TYPE == offsetof(opdet_row, line_type) && L_QTY == offsetof(opdet_row, despatched_qty) &&
              L_PRICE == offsetof(opdet_row, list_price) && L_TRAN == offsetof(opdet_row, tran_code1) &&
              L_SALES_ACC == offsetof(opdet_row, nominal_code1) && L_STOCK_ACC == offsetof(opdet_row, nominal_code2) &&
              L_COST_ACC == offsetof(opdet_row, nominal_code3) && L_VAT == offsetof(opdet_row, vat_code) &&
              L_VAT2 == offsetof(opdet_row, second_vat_code));
constexpr int ACCOUNT = 17;  // a nominal code and its NUL

// Returns an owned copy without trailing blanks, so callers can test a blank field with empty()
// and keep the text after the row changes.
std::string text_at(const void* row, int offset, int width) {
    return std::string(rtrim(field_text(static_cast<const char*>(row) + offset, static_cast<size_t>(width))));
}
// Points into the context's own line, not at a copy, so a later change of order_line is seen
// through the same pointer.
const char* line_bytes(const invoice_run_context& ctx) { return reinterpret_cast<const char*>(&ctx.order_line); }

// The match is exact: "Y" or "yes" count as no. The value must not be null, since strcmp reads it.
bool yes(const char* value) { return std::strcmp(value, "YES") == 0; }

// Validates the account in place; true when it may be posted to.
bool account_valid(char* account, nl_valid_context* context, const char* project) {
    // Without a validation context there is nothing to check against, and every account passes.
    if (!context) return true;
    // The check gets a copy cut to 23 characters, so the caller's account text is unchanged
    // whatever the result.
    char code[24] = {};
    std::snprintf(code, sizeof code, "%s", account);
    unsigned char record[1192] = {};
    return nl_validate_code(code, record, context, project) == NL_VALID;
}

// Replaces the account field of the line by the default and logs it.
void replace_account(opdet_row* line, int offset, const char* by, const char* message) {
    row_text_put(line, offset, 18, by);
    invp_acc_error_log(line, fmsg(message).c_str());
}

// The first job and cost fields are 9 bytes wide, the second and third 12. The offsets show it:
// 563 + 9 = 572 and 572 + 12 = 584 for the jobs, 611 + 9 = 620 and 620 + 12 = 632 for the costs. A
// wrong width would pull in the start of the next field.
void set_job_fields(invoice_run_context& ctx, int job_at, int cost_at) {
    field_set(ctx.post_job_no, text_at(line_bytes(ctx), job_at, job_at == L_JOB ? 9 : 12));
    field_set(ctx.post_job_cost, text_at(line_bytes(ctx), cost_at, cost_at == L_JOB_COST ? 9 : 12));
}

// Reads the line's project record into the posting's project fields; empty
// when it is not on file.
void project_fields(invoice_run_context& ctx) {
    // Cleared first, so that each early return below leaves blanks and not the project of the line
    // before.
    ctx.post_project_code[0] = ctx.post_project_cost[0] = ctx.post_project_row[0] = '\0';
    char path[512];
    if (!buildpath(path, "OPFILESDD", "opdetpr.m")) return;
    dbi_handle h;
    AOpen(path, "order_line_project", 0, h.out(), 0, 0);
    if (!h.ok()) return;
    char key[24];
    // The 14 characters are the order number (10) followed by the line number (4).
    std::snprintf(key, sizeof key, "%.14s", ctx.order_line.line_key);
    opdetpr_row row{};
    if (ARead(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) {
        // Second try: the order number held at offset 652 of the header, with this line's own
        // number. It is padded to 10 characters so that the line number keeps its place: "A12" and
        // line "0001" give "A12", seven blanks, "0001".
        const std::string other = text_at(&ctx.order_header, 652, 11);
        if (other.empty()) return;
        std::snprintf(key, sizeof key, "%-10.10s%.4s", other.c_str(), ctx.order_line.line_key + 10);
        if (ARead(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return;
    }
    field_set(ctx.post_project_code, field_text(row.project));
    field_set(ctx.post_project_cost, field_text(row.exprev_code));
    // Copies as many bytes as post_project_row holds from the front of the record, so that array
    // must not grow larger than opdetpr_row.
    std::memcpy(ctx.post_project_row, &row, sizeof ctx.post_project_row);
}

void empty_project_or_job(invoice_run_context& ctx) {
    ctx.post_project_code[0] = ctx.post_project_cost[0] = '\0';
    ctx.post_job_no[0] = ctx.post_job_cost[0] = '\0';
}

// Posts the VAT of the line on its code (the second code with second).
int post_vat(invoice_run_context& ctx, double amount, const char* code_in) {
    // One call adds up to three postings that share type "V" and the VAT code: the VAT itself, its
    // contra under register kind 'C', and the IPI contra under legal papers. The same vat object
    // is reused, so only account and amount are set again for each.
    const bool registers = ctx.vat_register_on != 0;
    char code[5] = {};
    std::snprintf(code, sizeof code, "%.3s", code_in);
    cevat_row row{};
    cevat_ext x{};
    // The line's code counts as its own only when it is not blank, differs from the default and
    // passes the check. In the other cases the amount goes to the default code and the run's VAT
    // account. x is filled only if the check is reached, which is why the contra account below is
    // read from it only with own.
    const bool own = std::strcmp(code, ctx.default_vat_code) != 0 && code[0] &&
                     vat_code_check(code, &row, VAT_CHECK_SILENT, 0, registers ? "R " : "", &x) != 0;
    char account[ACCOUNT] = {};
    if (own) {
        if (registers && ctx.vat_register_kind == 'P')
            vat_pending_account(code, account, VAT_CHECK_SILENT, "P", ctx.pending_vat_acc);
        else
            vat_nl_code(code, account, VAT_CHECK_SILENT);
    } else {
        std::snprintf(code, sizeof code, "%.3s", ctx.default_vat_code);
        field_set(account, ctx.nl_vat_acc);
    }
    invp_posting vat;
    field_set(vat.nominal, account);
    field_set(vat.vat_code, code);
    field_set(vat.type, "V");
    vat.amount = amount;
    if (invp_dist_add(ctx, vat) < 0) return -1;
    if (registers && ctx.vat_register_kind == 'C') {
        char contra[ACCOUNT] = {};
        if (own && !rtrim(field_text(x.contra_account)).empty())
            field_set(contra, field_text(x.contra_account));
        else
            field_set(contra, ctx.contra_vat_acc);
        field_set(vat.nominal, contra);
        vat.amount = -amount;
        // The total runs with the sign of the contra posting: VAT of 20.00 adds 20.00 on the VAT
        // account, -20.00 on the contra account and -20.00 here.
        ctx.doc_contra_vat_total += -amount;
        if (invp_dist_add(ctx, vat) < 0) return -1;
    }
    // Under legal papers the goods posting already includes the line's VAT, so this entry takes it
    // out again. With net 100 and VAT 18 the goods are 118, the VAT 18 and the contra -18, which
    // leaves the gross of 118.
    if (using_legal_paper_doc()) {
        field_set(vat.nominal, ctx.doc_ipi_contra);
        vat.amount = -amount;
        if (invp_dist_add(ctx, vat) < 0) return -1;
    }
    return 0;
}

// VAT codes with a rounding rule are posted per document under VAT
// registers.
bool vat_per_document(const invoice_run_context& ctx, const char* code) {
    if (!ctx.vat_register_on) return false;
    // No amounts are passed, so the call only asks whether the code has a rule; 1 is taken as yes.
    return round_rule_apply(code, nullptr, 0) == 1;
}

// The document's VAT is rounded by OPVATROUND and posted per slot: a
// document in base currency with the key set.
bool vat_rounded_per_document(const invoice_run_context& ctx) {
    const char* decimals = syskey_value("OPVATROUND");
    return decimals && !trim(decimals).empty() && trim(field_text(ctx.doc_currency)).empty();
}

// The line's templates are posted as assets (fixed-asset integration, the
// assets not created at once): the goods of a "D" template line, else the
// cost side.
bool assets_posted(const invoice_run_context& ctx) {
    // For a line with templates attached this is the exact opposite of the test in
    // invp_line_postings that has the assets created, so a line takes one way or the other. Keep
    // the two conditions in step.
    return using_da0476() && ctx.order_line_x.templates_attached[0] == 'Y' && !ctx.sl_post_on &&
           syskey_yes("OPFAINT", "00") == 0;
}
bool goods_template(const invoice_run_context& ctx) {
    return rtrim(field_text(ctx.order_line_x.template_type, sizeof ctx.order_line_x.template_type)) == "D";
}

// The cost of what the line issued for customs (DA0515): each issue memo of
// the line at its stock layer's customs cost, else at the layer's cost.
// The average per unit goes to the line's cost_for_customs (the line's
// cost price where nothing was issued); the duty is the line's
// customs_rate of the issued cost. Rewritten with the line by the body.
double customs_duty(invoice_run_context& ctx) {
    constexpr int STQUE_FILE = 65;
    constexpr int LAYER_SLOT = 3;  // not the slot of the run's own stock reads
    opdet_x& x = ctx.order_line_x;
    double sum = 0, quantity = 0;
    char path[512];
    dbi_handle memos;
    if (buildpath(path, "OPFILESDD", "opmem.m")) AOpen(path, "sales_issue_memo", 0, memos.out(), 0, 0);
    if (memos.ok()) {
        char line_key[16];
        std::snprintf(line_key, sizeof line_key, "%.14s", ctx.order_line.line_key);
        char key[64];
        std::snprintf(key, sizeof key, "%s", line_key);
        opmem_row memo{};
        int status = ARead(memos.get(), DBI_EQUAL, key, 2, 0, &memo, sizeof memo);
        // Memos are read in key order from the first one of this line; the first document number
        // with other leading 14 characters ends the loop.
        while (status >= 0 && std::strncmp(memo.document_number, line_key, 14) == 0) {
            char layer[32];
            std::snprintf(layer, sizeof layer, "%.28s", memo.layer_key);
            stque_row queue{};
            stque_x queue_x{};
            FXMarkColumns(STQUE_FILE, -1);
            if (FileReadx(STQUE_FILE, LAYER_SLOT, -1, 'D', 1, layer, 0, &queue, &queue_x, 0, sizeof queue,
                          sizeof queue_x)) {
                // Example: 3 units at a customs cost of 10 and 1 unit without one at a unit cost
                // of 14 give a sum of 44 over 4 units, so an average of 11. At a rate of 5 the
                // duty is 2.20. A memo whose layer cannot be read counts neither in the sum nor in
                // the quantity.
                const double cost = queue_x.cost_for_customs > 0 ? queue_x.cost_for_customs : queue.unit_cost;
                sum += cost * memo.quantity;
                quantity += memo.quantity;
            }
            status = ARead(memos.get(), DBI_NEXT, key, 2, 0, &memo, sizeof memo);
        }
    }
    x.cost_for_customs = sum > 0 && quantity > 0 ? sum / quantity : ctx.order_line.unit_cost;
    // Taken from the full sum and not from the average, so the division above adds no error. With
    // nothing issued the sum is 0 and so is the duty, although cost_for_customs has been set.
    const double duty = pellround(sum * x.customs_rate / 100, ctx.doc_decimals);
    // A rate or cost that makes the result infinite or not a number yields no duty, so it cannot
    // spoil the ledger amounts.
    return std::isfinite(duty) ? duty : 0;
}

// The surcharge account of the line's excise code (DA0690); blank when the
// code or its surcharge row is not on file.
std::string surcharge_account(const invoice_run_context& ctx) {
    constexpr int EXCISE_FILE = 191;
    const std::string code(rtrim(field_text(ctx.order_line_x.excise_code, sizeof ctx.order_line_x.excise_code)));
    if (code.empty()) return "";
    char key[8];
    // The key is padded to the full three characters, so a shorter code such as "A" is looked up
    // as "A" and two blanks.
    std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
    ceexcod_row row{};
    ceexcod_x x{};
    FXMarkColumns(EXCISE_FILE, -1);
    if (!FileReadx(EXCISE_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return "";
    return std::string(rtrim(field_text(x.sur_gl_code, sizeof x.sur_gl_code)));
}

// The EC flag and nature of the line into the posting fields (blank while
// EC trade is not in use); the document's first line also gives them to
// ec_slots[10].
void line_ec_fields(invoice_run_context& ctx) {
    field_set(ctx.post_ec_flag, "");
    field_set(ctx.post_ec_nature, "");
    char line_key[16];
    std::snprintf(line_key, sizeof line_key, "%.14s", ctx.order_line.line_key);
    char flag[3] = {}, nature[3] = {};
    if (invp_ec_line_read(ctx, line_key, flag, nature)) {
        field_set(ctx.post_ec_flag, flag);
        field_set(ctx.post_ec_nature, nature);
    }
    const std::string doc = invp_doc_key(ctx);
    // ec_first_doc remembers the document whose first line was seen, so later lines leave the
    // extra slot alone. The slot takes the fields as just read, blanks included; this has to run
    // before the cost and VAT steps overwrite them with "N".
    if (doc != ctx.ec_first_doc) {
        field_set(ctx.ec_first_doc, doc);
        field_set(ctx.ec_slots[INVP_VAT_SLOTS].flag, ctx.post_ec_flag);
        field_set(ctx.ec_slots[INVP_VAT_SLOTS].nature, ctx.post_ec_nature);
    }
}

}  // namespace

// Posts one entry per template of the line and then whatever is needed to reach
// ctx.asset_post_amount, which the caller sets beforehand along with posting.nominal. The caller's
// posting comes back with its type, VAT code and amount changed.
int invp_asset_postings(invoice_run_context& ctx, invp_posting& posting) {
    const opdet_row& line = ctx.order_line;
    field_set(posting.type, "G");
    std::string vat = text_at(line_bytes(ctx), L_VAT, 4);
    if (vat.empty()) vat = ctx.default_vat_code;
    field_set(posting.vat_code, vat);
    // The sign follows the side: goods are posted at plus the list price, cost at minus the unit
    // cost, matching the sign the caller gives asset_post_amount.
    const double each = goods_template(ctx) ? line.list_price : -line.sell_unit_cost;

    double sum = 0;
    char path[512];
    dbi_handle h;
    if (buildpath(path, "OPFILESDD", "opdettp.m")) AOpen(path, "line_templates", 0, h.out(), 0, 0);
    if (h.ok()) {
        char key[24] = {};
        std::snprintf(key, sizeof key, "%-14.14s", line.line_key);
        opdettp_row row{};
        // This read has no row buffer and its result is not tested; it only sets the position from
        // which the loop steps on.
        dbi_read(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
               std::memcmp(row.line_key, line.line_key, sizeof row.line_key) == 0) {
            // The template number must be in the context during its own add. It is cleared after
            // the loop so that the remainder and later postings carry none.
            field_set(ctx.post_asset_template, rtrim(field_text(row.template_no, sizeof row.template_no)));
            posting.amount = each;
            if (invp_dist_add(ctx, posting) < 0) return -1;
            sum += each;
        }
    }
    ctx.post_asset_template[0] = '\0';
    const double whole = pellround(ctx.asset_post_amount, ctx.doc_decimals);
    // Compared after rounding, so tiny binary differences do not cause a posting. Example: 100.00
    // over three templates at 33.33 posts 99.99, and 0.01 follows without a template. If no
    // template is found the sum is 0 and the whole amount is posted here in one entry.
    if (whole == pellround(sum, ctx.doc_decimals)) return 0;
    posting.amount = pellround(ctx.asset_post_amount - sum, ctx.doc_decimals);
    return invp_dist_add(ctx, posting) < 0 ? -1 : 0;
}

void invp_acc_error_log(const opdet_row* line, const char* message) {
    char number[8];
    // The line number is the four characters after the ten of the order number in line_key.
    std::snprintf(number, sizeof number, "%.4s", line->line_key + 10);
    sysopen();
    useprint("sys_form", SYSTEM_LOG);
    printfld("acc_error", "order", std::string(line->line_key, 10), "line", number, "err_msg", message);
    endprint("sys_form");
    sysclose();
}

// Returns -1 when at least one account was replaced by its default, so the caller can tell that
// the line was altered. Filling in blank accounts on a P or S line does not count as a replacement
// and still gives 0.
int invp_line_accounts_check(opdet_row* line, nl_valid_context* context, const char* cos_posting,
                             const char* default_sales, const char* default_goods, const char* default_stock,
                             const char* default_cost, int sysdir_handle, int opcos_handle,
                             const char* service_cost, const char* nl_installed, const char* project) {
    const char type = line->line_type[0];
    const bool cos = yes(cos_posting);
    if (type == 'P' || type == 'S') {
        // Only a blank sales account sets off the defaults; a line that has one keeps its stock
        // and cost accounts as they are, blank or not.
        if (rtrim(field_text(line->nominal_code1)).empty())
            line_nominal_defaults(line, cos, yes(service_cost), cos ? default_sales : default_goods, default_stock,
                                  default_cost, sysdir_handle, opcos_handle, "");
        if (!nl_installed || nl_installed[0] != 'Y') return 0;
    }
    int replaced = 0;
    // Unlike the stock and cost accounts below, this one is validated even when blank, since the
    // goods posting needs it.
    if (!account_valid(line->nominal_code1, context, project)) {
        replace_account(line, L_SALES_ACC, cos ? default_sales : default_goods,
                        cos ? "inval_sales_acc" : "inval_goods_acc");
        replaced = -1;
    }
    // Without cost of sales postings the stock and cost accounts are not used, so they are not
    // checked.
    if (!cos) return replaced;
    // A blank account is passed over and stays blank; for service lines invp_line_postings then
    // takes the run's own stock or cost account.
    if (!rtrim(field_text(line->nominal_code2)).empty() && !account_valid(line->nominal_code2, context, project)) {
        replace_account(line, L_STOCK_ACC, default_stock, "inval_stock_acc");
        replaced = -1;
    }
    if (!rtrim(field_text(line->nominal_code3)).empty() && !account_valid(line->nominal_code3, context, project)) {
        replace_account(line, L_COST_ACC, default_cost, "inval_cost_acc");
        replaced = -1;
    }
    return replaced;
}

void invp_contra_accounts(invoice_run_context& ctx, const char* tax_operation, const char* order_no) {
    // The run's accounts go in first, so a missing file, a missing exception row or a refused
    // account leaves a usable default for the document.
    field_set(ctx.doc_icms_contra, ctx.lp_icms_contra);
    field_set(ctx.doc_disc_contra, ctx.lp_disc_contra);
    field_set(ctx.doc_ipi_contra, ctx.lp_ipi_contra);
    char path[512];
    if (!buildpath(path, "CEFILESDD", "cetaxex.m")) return;
    dbi_handle h;
    AOpen(path, "tax_exception", 0, h.out(), 0, 0);
    if (!h.ok()) return;
    char key[16];
    std::snprintf(key, sizeof key, "%.3s", tax_operation);
    cetaxex_row row{};
    if (ARead(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return;
    struct contra {
        const char* account;
        char* target;
        size_t width;
        const char* message;
    };
    const contra contras[] = {
        {row.icms_contra, ctx.doc_icms_contra, sizeof ctx.doc_icms_contra, "invalid_contra_icms"},
        {row.disc_contra, ctx.doc_disc_contra, sizeof ctx.doc_disc_contra, "invalid_contra_disc"},
        {row.ipi_contra, ctx.doc_ipi_contra, sizeof ctx.doc_ipi_contra, "invalid_contra_ipi"},
    };
    for (const contra& c : contras) {
        char account[ACCOUNT] = {};
        field_set(account, field_text(c.account, ACCOUNT));
        // A blank account in the exception row means no exception for that tax. One that fails
        // validation is logged with the order number, and the default set above stays.
        if (rtrim(account).empty()) continue;
        if (account_valid(account, ctx.nl_check, nullptr))
            field_set(c.target, c.width, account);
        else
            printlog(fmsg(c.message, std::string(rtrim(account)), std::string(rtrim(order_no))));
    }
}

void invp_bank_missing_log(const void* customer_row) {
    // The pointer is untyped, but it must address a slcust_row.
    const auto* customer = static_cast<const slcust_row*>(customer_row);
    gettime();
    sysopen();
    useprint("log_form", SYSTEM_LOG);
    printfld("header", "date", sysdate, "time", systime, "username", ch_getuser(), "custno",
             std::string(rtrim(field_text(customer->customer))), "alpha", std::string(rtrim(field_text(customer->alpha))),
             "name", std::string(rtrim(field_text(customer->name))));
    endprint("log_form");
    sysclose();
}

// Adds the postings of the context's current line and returns 0, or -1 at the first add that
// fails; entries added before that are not taken back here. One posting object is reused
// throughout, so each block must set again whatever an earlier block left in it.
int invp_line_postings(invoice_run_context& ctx, int show_missing) {
    const char* line = line_bytes(ctx);
    const char line_type = ctx.order_line.line_type[0];

    // Type and VAT code of the goods posting.
    const bool zero_goods = syskey_yes("OPZEROGDS", "00") != 0 && ctx.line_net == 0 && ctx.line_cost != 0;
    // The goods carry the second VAT code if the line has one, then the main code, then the run's
    // default.
    std::string vat = text_at(line, L_VAT2, 4);
    if (vat.empty()) vat = text_at(line, L_VAT, 4);
    if (vat.empty()) vat = ctx.default_vat_code;
    invp_posting posting;
    // "Z" marks goods of no value that still have a cost, and only when OPZEROGDS is set. The
    // choice rests on line_net as it stands here, before the list price may replace it below.
    field_set(posting.type, zero_goods ? "Z" : "G");
    field_set(posting.vat_code, vat);

    if (using_da0514()) {
        char key[24];
        std::snprintf(key, sizeof key, "%.14s", ctx.order_line.line_key);
        // The charges work on a copy, so nothing they set reaches the goods posting.
        invp_posting charges = posting;
        if (!opdeth_exists(key) && invp_disc_charge_postings(ctx, key, charges) < 0) return -1;
    }
    const char status = ctx.order_header.status[0];
    if (using_da0263() && status != '8' && status != 'C') {
        if (invp_saut_charge_postings(ctx) < 0) return -1;
        // Once these charges have been posted the goods go out as "G", even where "Z" was chosen
        // above.
        field_set(posting.type, "G");
    }

    // Goods.
    if (ctx.project_installed)
        project_fields(ctx);
    else
        set_job_fields(ctx, L_JOB, L_JOB_COST);
    field_set(posting.nominal, text_at(line, L_SALES_ACC, 18));
    // Three codes of 11 bytes lie side by side at 332, 343 and 354 and end where the sales account
    // begins, at 365. They stay in the context for all postings of the line and are blanked at the
    // end.
    for (int k = 0; k < 3; ++k)
        field_set(ctx.post_analysis[k], ctx.nl_analysis ? text_at(line, L_TRAN + k * 11, 11) : "");
    // Changes the context and not just this posting: 10 units at a list price of 5.00 make
    // line_net 50.00 for whatever reads it afterwards.
    if (using_da0514()) ctx.line_net = ctx.order_line.list_price * ctx.order_line.despatched_qty;
    line_ec_fields(ctx);
    if (using_da0483()) {
        const double assessable =
            pellround(ctx.order_line_x.assess_value * ctx.order_line.despatched_qty, ctx.doc_decimals);
        if (assessable > 0) ctx.post_assess_pending = assessable;
    }
    // Legal papers post the goods with their taxes, and a document not
    // posted in full posts no goods.
    const bool legal = using_legal_paper_doc() != 0;
    // Only 'n' or 'N' holds the goods back; a blank or any other value posts them.
    const char full = ctx.legal_header.full_posting[0];
    const bool goods_posted = !legal || (full != 'n' && full != 'N');
    if (!goods_posted) ctx.invoice_row.gross_amount = 0;
    if (ctx.project_installed && goods_posted) ctx.post_project_pending = -1;
    if (goods_posted && assets_posted(ctx) && goods_template(ctx)) {
        // The total that the template postings must reach; it is the line's net_value, not
        // line_net.
        ctx.asset_post_amount = ctx.order_line.net_value;
        if (invp_asset_postings(ctx, posting) < 0) return -1;
    } else if (goods_posted) {
        posting.amount = ctx.line_net + (legal ? ctx.line_vat + ctx.line_supp_vat : 0);
        if (invp_dist_add(ctx, posting) < 0) return -1;
    }

    // The line's ICMS against the document's ICMS contra account, its ICMS
    // discount against the discount contra account.
    if (legal) {
        const opdetl_row& legal_line = ctx.legal_line;
        const double icms = legal_line.icms_value, icms_discount = legal_line.icms_discount;
        const auto post = [&](const char* account, double amount) {
            field_set(posting.nominal, rtrim(field_text(account, ACCOUNT)));
            posting.amount = amount;
            return invp_dist_add(ctx, posting);
        };
        // Rounding to 6 decimals keeps a computed remainder such as 0.0000001 from making a pair
        // of entries. Each pair adds up to zero, so ICMS moves between accounts without changing
        // the document's total; the discount pair runs with opposite signs.
        if (pellround(icms, 6) != 0 &&
            (post(ctx.legal_header.icms_account, icms) < 0 || post(ctx.doc_icms_contra, -icms) < 0))
            return -1;
        if (icms_discount != 0 && (post(ctx.legal_header.icms_disc_account, -icms_discount) < 0 ||
                                   post(ctx.doc_disc_contra, icms_discount) < 0))
            return -1;
    }

    // The line's fixed assets, where they are made at invoicing: created
    // in the order's transaction from the line's templates.
    if (using_da0476() && ctx.order_line_x.templates_attached[0] == 'Y' &&
        (ctx.sl_post_on || syskey_yes("OPFAINT", "00"))) {
        const invp_document_services* services = invp_document_get_services();
        if (services && services->assets_create) services->assets_create(ctx);
    }

    // Cost of sales, to the stock account and back from the cost account.
    const bool cos = yes(ctx.cos_posting) && ctx.line_cost != 0 && (line_type != 'S' || yes(ctx.service_cost));
    if (cos) {
        // With OPJCACCESS set, the stock entry takes the line's second job and the cost entry its
        // third; otherwise both use the first.
        const bool second_jobs = syskey_yes("OPJCACCESS", "00") != 0;
        std::string stock = text_at(line, L_STOCK_ACC, 18);
        if (line_type == 'S' && stock.empty()) stock = ctx.nl_stock_acc;
        field_set(posting.nominal, stock);
        // Set again because the goods may have been "Z".
        field_set(posting.type, "G");
        if (using_da0483()) {
            const std::string own = text_at(line, L_VAT, 4);
            field_set(posting.vat_code, own.empty() ? std::string(ctx.default_vat_code) : own);
        }
        // The EC details belong to the goods, so they are switched off for the entries that
        // follow.
        field_set(ctx.post_ec_flag, "N");
        field_set(ctx.post_ec_nature, " ");
        if (ctx.project_installed && second_jobs) empty_project_or_job(ctx);
        if (!ctx.project_installed) set_job_fields(ctx, second_jobs ? L_JOB2 : L_JOB, second_jobs ? L_JOB_COST2 : L_JOB_COST);
        // Plus on stock here and minus on cost below: a cost of 60.00 gives 60.00 and -60.00, so
        // the pair leaves the document's total alone.
        posting.amount = ctx.line_cost;
        if (invp_dist_add(ctx, posting) < 0) return -1;

        std::string cost = text_at(line, L_COST_ACC, 18);
        if (line_type == 'S' && cost.empty()) cost = ctx.nl_cost_acc;
        field_set(posting.nominal, cost);
        if (!ctx.project_installed) set_job_fields(ctx, second_jobs ? L_JOB3 : L_JOB, second_jobs ? L_JOB_COST3 : L_JOB_COST);
        if (assets_posted(ctx) && !goods_template(ctx)) {
            ctx.asset_post_amount = -ctx.line_cost;
            if (invp_asset_postings(ctx, posting) < 0) return -1;
        } else {
            posting.amount = -ctx.line_cost;
            if (invp_dist_add(ctx, posting) < 0) return -1;
        }

        // Customs duty on what the line issued moves from its cost account
        // to the line's customs account.
        if (using_da0515()) {
            // posting.nominal still holds the cost account at this point, and the first duty entry
            // relies on that. A step placed in between must not change it.
            const double duty = customs_duty(ctx);
            if (duty != 0) {
                posting.amount = -duty;
                if (invp_dist_add(ctx, posting) < 0) return -1;
                field_set(posting.nominal, rtrim(field_text(ctx.order_line_x.gl_customs_acc,
                                                            sizeof ctx.order_line_x.gl_customs_acc)));
                posting.amount = duty;
                if (invp_dist_add(ctx, posting) < 0) return -1;
            }
        }
    }

    // Project or job fields of the VAT postings.
    if (ctx.project_installed) {
        if (!ctx.jc_vat) ctx.post_project_code[0] = ctx.post_project_cost[0] = '\0';
    } else if (ctx.jc_vat) {
        // The cost entries may have left the second or third job in the context, so the line's
        // first job is put back for the VAT.
        set_job_fields(ctx, L_JOB, L_JOB_COST);
    } else {
        ctx.post_job_no[0] = '\0';
    }

    // Indian excise, to the excise code's account.
    const opdet_x& x = ctx.order_line_x;
    const std::string excise_code(rtrim(field_text(x.excise_code, sizeof x.excise_code)));
    if (using_legal_paper_india() && !excise_code.empty() && ctx.line_excise != 0) {
        ceexcod_row code{};
        // If the code cannot be read, no excise is posted for the line; show_missing is passed on
        // to that read.
        if (excise_code_read(excise_code.c_str(), &code, show_missing)) {
            field_set(posting.type, "G");
            field_set(ctx.post_ec_flag, "N");
            field_set(ctx.post_ec_nature, " ");
            field_set(posting.nominal, rtrim(field_text(code.account, sizeof code.account)));
            posting.amount = ctx.line_excise;
            if (invp_dist_add(ctx, posting) < 0) return -1;
        }
    }

    // The surcharge of the line is income of the document: in its gross and
    // posted to the surcharge account of the line's excise code. Where that
    // account is not on file it goes to the line's sales account, so that
    // the document's postings still add up to its gross.
    if (using_da0690() && x.surcharge != 0) {
        // The surcharge is per unit: 0.15 on 12 units gives 1.80, which goes into both totals and
        // the posting alike.
        const double amount = pellround(x.surcharge * ctx.order_line.despatched_qty, ctx.doc_decimals);
        std::string account = surcharge_account(ctx);
        if (account.empty()) account = text_at(line, L_SALES_ACC, 18);
        ctx.doc_gross_total += amount;
        ctx.doc_surcharge_total += amount;
        field_set(posting.type, "G");
        field_set(posting.nominal, account);
        posting.amount = amount;
        if (invp_dist_add(ctx, posting) < 0) return -1;
    }

    // VAT.
    field_set(ctx.post_ec_flag, "N");
    field_set(ctx.post_ec_nature, " ");
    const std::string main_code = text_at(line, L_VAT, 4);
    if (!vat_per_document(ctx, main_code.empty() ? ctx.default_vat_code : main_code.c_str())) {
        // VAT rounded per document, or left to the sales-tax library, is
        // not posted by line.
        const bool by_line = !vat_rounded_per_document(ctx) && !using_da0263();
        // zero_vat lets an entry of 0 through. A blank main code is fine here, because post_vat
        // turns it into the default code.
        if (by_line && (ctx.line_vat != 0 || ctx.zero_vat) && post_vat(ctx, ctx.line_vat, main_code.c_str()) < 0)
            return -1;
        const std::string second_code = text_at(line, L_VAT2, 4);
        const double second_vat = ctx.order_line.second_vat_amount;
        // The second code is checked before the call because post_vat would otherwise book its VAT
        // under the default code.
        if (by_line && !second_code.empty() && second_vat != 0 &&
            vat_code_check(second_code.c_str(), nullptr, VAT_CHECK_SILENT, 0, "", nullptr) != 0 &&
            post_vat(ctx, second_vat, second_code.c_str()) < 0)
            return -1;
    }

    // Job, project and analysis fields are blanked so that postings added after this line do not
    // inherit them. The returns with -1 above skip this step.
    empty_project_or_job(ctx);
    for (auto& code : ctx.post_analysis) code[0] = '\0';
    return 0;
}
