// Fixed assets in sales and purchase invoice posting: the template checks
// of the invoices of a posting, carrying out each invoice's templates and
// the transfer postings of their values.
#include "common/postings/fixed_assets/invoice_assets.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/fixed_assets/invoice_templates.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "extensions/projects_works.h"
#include "extensions/purchasing.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/current_spool.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/sequence_keys.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "tables/fixed_assets.h"
#include "tables/purchase_ledger_items.h"
#include "tables/sales_invoices.h"

namespace {

// File numbers handed to the record access calls. The offsets below INVOICE_NO_AT to POSTED_AT,
// apart from NOMINAL_AT, are applied to raw bytes of both sales and purchase rows, so the two
// layouts must agree at those places; a change in either table means checking this list.
constexpr int SL_INVOICE_FILE = 156;
constexpr int PL_INVOICE_FILE = 208;
constexpr int SLOTS = 10;
constexpr int INVOICE_NO_AT = 14;      // ten characters
constexpr int INVOICE_DATE_AT = 42;    // eight characters
constexpr int CURRENCY_AT = 106;       // three characters
constexpr int RATE_AT = 110;           // double
constexpr int TOTAL_CURRENCY_AT = 118; // double
constexpr int TOTAL_BASE_AT = 126;     // double
// Used on purchase rows only: ten slots 18 bytes apart, of which 17 are read. Slot 2 therefore
// starts at 142 + 36 = 178. Sales nominals come from slinv_slot_get instead.
constexpr int NOMINAL_AT = 142;        // 10 x 18
constexpr int AMOUNT_AT = 902;         // 10 x 8
constexpr int BASE_AT = 982;           // 10 x 8
constexpr int POSTED_AT = 1080;        // 'N' while not posted
// The purchase row's own fields.
constexpr int PL_CODES_AT = 1106;      // three of 11
// Entries are four bytes apart but purchase_codes takes three characters of each, so slot 2 is
// read from 1208 + 8 = 1216.
constexpr int PL_SLOT_CODE_AT = 1208;  // 10 x 4
constexpr int PL_FLAG_1104 = 1104;
constexpr int PL_FLAG_1255 = 1255;
constexpr int PL_STATUS_1256 = 1256;
constexpr int PL_DATE_AT = 1261;

// Trailing blanks are dropped, so a blank field comes back as an empty string and can be tested
// with empty(). The width has to stay inside the row, as nothing here checks the offset.
std::string text_at(const char* row, int at, int width) { return std::string(rtrim(field_text(row + at, width))); }

// The ten template codes and flags of an invoice row's extension.
struct invoice_slots {
    // Two bytes are kept for each slot's flag and ten for its code: slot 3 has its flag at byte 6
    // and its code at bytes 30 to 39. Callers test an empty code as "no template in this slot".
    char flags[20] = {};
    char codes[100] = {};
    std::string code(int slot) const { return std::string(rtrim(field_text(codes + 10 * slot, 10))); }
    // Lowered so that callers can compare with 'c' or 'y' whatever case is stored; the cast to
    // unsigned char keeps tolower defined for bytes above 127.
    char flag(int slot) const { return static_cast<char>(std::tolower(static_cast<unsigned char>(flags[2 * slot]))); }
};

// The two overloads bring both ledgers' extensions to one type, so the slot loops need not know
// the ledger. The copies take 20 and 100 bytes, so the extension's fields must be at least that
// long.
invoice_slots slots_of(const slinv_x& x) {
    invoice_slots s;
    std::memcpy(s.flags, x.det_fa_flag, sizeof s.flags);
    std::memcpy(s.codes, x.det_fa_tempno, sizeof s.codes);
    return s;
}

invoice_slots slots_of(const plinv_x& x) {
    invoice_slots s;
    std::memcpy(s.flags, x.det_fa_flag, sizeof s.flags);
    std::memcpy(s.codes, x.det_fa_tempno, sizeof s.codes);
    return s;
}

// Reads the invoice rows of a table from key on, with their extensions and
// without lock, while more answers true; rows not awaiting posting are
// passed over when unposted_only is set.
template <class Row, class X>
void invoice_scan(int file, const char* directory_key, const char* view, const std::string& key, bool unposted_only,
                  const std::function<bool(const Row&, const X&)>& more,
                  const std::function<bool(const Row&, const X&)>& each) {
    const char* name = file == SL_INVOICE_FILE ? "slinv.m" : "plinv.m";
    dbi_handle h;
    const std::string path = buildpath(directory_key, name);
    AOpen(path.c_str(), view, 0, h.out(), 0, 0);
    // A table that cannot be opened ends the scan without a call to each, so the callers keep the
    // answer they started with: 1 for the checks, 0 for the searches for templates.
    if (!h.ok()) return;
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    // Positions the handle for the reads below. The result is not tested: whether a row belongs to
    // the scan is left to more, which sees every row read.
    dbi_read(h.get(), DBI_EQUAL, k, 1, 0, nullptr, 0);
    for (;;) {
        // Fresh, zeroed buffers on each turn, so nothing of the previous invoice can remain in the
        // row or extension passed to the callbacks.
        Row row{};
        X x{};
        FXMarkColumns(file, -1);
        if (!FileReadx(file, 1, h.get(), 'N', 1, k, 0, &row, &x, 0, static_cast<int>(sizeof row),
                       static_cast<int>(sizeof x)))
            break;
        // Tested before the posted mark, so the first row outside the range ends the scan even
        // when that row is already posted. The other order would go on reading beyond the batch
        // through posted rows.
        if (!more(row, x)) break;
        const char* bytes = reinterpret_cast<const char*>(&row);
        if (unposted_only && std::toupper(static_cast<unsigned char>(bytes[POSTED_AT])) != 'N') continue;
        // A false answer from each stops the whole scan; a caller that only wants to pass over a
        // row has to answer true.
        if (!each(row, x)) break;
    }
}

// Whether the sales invoice row belongs to the posting: its batch, and
// with single the one invoice.
bool sl_in_posting(const slinv_row& row, const std::string& batch, const std::string& invoice, bool single) {
    // The batch is the first six characters of the row. In single mode the invoice number must
    // also match, cut to ten characters and compared without trailing blanks, so a stored "INV42
    // " equals a given "INV42".
    const char* bytes = reinterpret_cast<const char*>(&row);
    if (std::string(field_text(bytes, 6)) != std::string(field_text(batch.c_str(), 6))) return false;
    if (!single) return true;
    return text_at(bytes, INVOICE_NO_AT, 10) == std::string(rtrim(invoice.substr(0, 10)));
}

// Pads or cuts to exactly six characters, "AB12" becoming "AB12  ", because the batch is compared
// with strncmp over six bytes of a blank-padded key. A null batch gives six blanks.
std::string pad6(const char* batch) {
    char k[16];
    std::snprintf(k, sizeof k, "%-6.6s", batch ? batch : "");
    return k;
}

// The checks shared by both ledgers' templates; messages named by the
// caller's table (the sales side's, or the purchase side's differences).
bool template_check(int templates, int assets, const std::string& invoice_no, const char* code, bool purchase) {
    // Messages are looked up under the fixed asset application while this scope lives. A false
    // answer has always shown one message; the caller only has to record the failure.
    const app_context_scope app("fa", "fa_integration", 10);
    const std::string shown = fa_text(code, 8);
    fatemp_row t{};
    fatemp_x x{};
    if (!fa_template_read(templates, code, &t, 0, &x)) {
        fpopmsg("no_template", invoice_no, shown);
        return false;
    }
    // The template is needed only for its values from here on, so its lock is given up before the
    // checks that may stop at a message.
    dbi_unlock(templates, 0);
    // The ledgers differ in what makes a template usable: a purchase needs status '0', a sale
    // needs approval 'A' in either case and does not look at the status.
    if (purchase) {
        if (t.status[0] != '0') {
            fpopmsg("temp_hist_err", invoice_no, shown);
            return false;
        }
    } else if (std::toupper(static_cast<unsigned char>(x.fat_approved[0])) != 'A') {
        fpopmsg("temp_not_approved", invoice_no, shown);
        return false;
    }
    const std::string number = fa_text(t.asset_no, sizeof t.asset_no);
    // Without an asset number there is no asset to compare with, so the remaining checks do not
    // apply.
    if (number.empty()) return true;
    famast_row a{};
    famast_x ax{};
    // Every purchase template counts as an addition; a sales template does so only with type 'N'.
    // The checks below turn on this together with link_kind.
    const bool addition = purchase || x.fat_template_type[0] == 'N';
    const bool found = fa_read_asset(assets, t.asset_no, &a, &ax, 0) >= 0;
    // A missing asset is acceptable where the template is going to create it: for a purchase when
    // the link kind is FA_LINK_NEW, for a sale when it is an addition. A sales disposal of an
    // unknown asset fails with asset_nonexists.
    if (!found) {
        if (purchase ? t.link_kind == FA_LINK_NEW : addition) return true;
        fpopmsg("asset_nonexists", invoice_no, shown, number);
        return false;
    }
    // The asset exists. Unless this is an addition linked as new, it must not have been disposed
    // of, so a purchase onto an existing asset or a sales disposal needs a blank disposal date. A
    // sales addition with another link kind passes whatever the date.
    if (t.link_kind != FA_LINK_NEW || !addition) {
        if ((!purchase && addition) || fa_blank(field_text(a.disposal_date, sizeof a.disposal_date))) return true;
        fpopmsg("asset_disp", invoice_no, shown, number);
        return false;
    }
    // What is left is an addition linked as new whose asset number is already taken; carrying it
    // out would claim an existing asset as a new one.
    fpopmsg(purchase ? "reserved_exists" : "asset_exists");
    return false;
}

// Opens the templates (reporting) and the assets for a check.
bool check_tables(dbi_handle& templates, dbi_handle& assets, const fa_context& ctx) {
    // Both tables must be open for a true answer; the callers treat false as a failed check rather
    // than as nothing to check. The handles belong to the caller, which keeps them for the whole
    // scan.
    if (!fa_template_open(templates.out(), 0, ctx.fa_dir, 1) || !templates.ok()) return false;
    fa_master_open(assets.out(), 0, ctx.fa_dir, 0);
    return assets.ok();
}

// The divisor of a currency invoice's values.
double exchange_divisor(const char* row) {
    // With this option on, the rate is worked out from the invoice's totals: 120.00 in currency
    // against 100.00 in base gives 1.2. A zero base total gives 0 instead of dividing by zero.
    // With the option off the stored rate is used as it is.
    if (using_da0659()) {
        const double base = row_double_at(row, TOTAL_BASE_AT);
        return base == 0 ? 0 : row_double_at(row, TOTAL_CURRENCY_AT) / base;
    }
    return row_double_at(row, RATE_AT);
}

// The slot's nominal code matches the account as a mask: nothing to
// transfer.
bool slot_matches(const std::string& nominal, const char* account) {
    // The order of the arguments matters: the slot's code is the text and the category's account
    // is the mask. mask_match answers 0 for a match, hence the comparison. Trailing blanks are cut
    // from both so that padding takes no part.
    const std::string code(rtrim(nominal));
    const std::string mask(rtrim(account));
    return mask_match(code.c_str(), mask.c_str()) == 0;
}

// The codes a transfer line carries from its invoice row: the slot's VAT
// code, the invoice's three analysis codes and the transaction date.
struct line_codes {
    // Both ledgers fill this from different places, which lets detail_lines build the line without
    // knowing which kind of row it has. Within one transfer the same codes go on both lines.
    std::string vat;
    std::string analysis[3];
    std::string date;
};

// Reads fixed offsets that hold these fields in a purchase row only. The analysis codes lie 11
// bytes apart, at 1106, 1117 and 1128, with ten characters used of each.
line_codes purchase_codes(const char* row, int slot) {
    line_codes c;
    c.vat = text_at(row, PL_SLOT_CODE_AT + 4 * slot, 3);
    for (int i = 0; i < 3; ++i) c.analysis[i] = text_at(row, PL_CODES_AT + 11 * i, 10);
    c.date = text_at(row, PL_DATE_AT, 8);
    return c;
}

// Goes through the table's own accessors and not the purchase offsets, and cuts the results to the
// same widths: three for VAT, ten for analysis, eight for the date.
line_codes sales_codes(const slinv_row& row, int slot) {
    line_codes c;
    c.vat = std::string(rtrim(slinv_slot_get(row, slot).vat_code)).substr(0, 3);
    for (int i = 0; i < 3; ++i) c.analysis[i] = slinv_tran_code(row, i).substr(0, 10);
    c.date = std::string(rtrim(field_text(row.invoice_date, sizeof row.invoice_date))).substr(0, 8);
    return c;
}

// Writes one side of a transfer; the caller makes the second call with the opposite sign and the
// other account. The answer is that of nlpf_put_posting, where anything but 0 is treated as
// failure. Null texts are written as empty fields.
int detail_lines(nl_posting_writer* file, int slot, const char* account, const char* invoice_no, const char* row,
                 const char* line_field1, const char* line_field2, int sign, const line_codes& codes) {
    nl_posting_line l{};
    field_set(l.nlcode, std::string(account ? account : "").substr(0, 16));
    field_set(l.journal_no, std::string(invoice_no ? invoice_no : "").substr(0, 10));
    field_set(l.journal_date, text_at(row, INVOICE_DATE_AT, 8));
    field_set(l.journal_desc, "FAI additions");
    const std::string currency = text_at(row, CURRENCY_AT, 3);
    const double amount = row_double_at(row, AMOUNT_AT + 8 * slot);
    const double base = row_double_at(row, BASE_AT + 8 * slot);
    // The journal value is in base currency, and a blank currency means the slot's amount already
    // is. For an invoice with a currency, amount 120 and base 100, sign -1 gives a value of -100
    // while journal_tran below carries -120.
    l.journal_value = sign * (currency.empty() ? amount : base);
    field_set(l.direct, "N");
    field_set(l.origin, "PI");
    // The first line field goes to period_to and the second to period_from, two characters each;
    // callers must pass them in that order.
    field_set(l.period_to, std::string(line_field1 ? line_field1 : "").substr(0, 2));
    field_set(l.period_from, std::string(line_field2 ? line_field2 : "").substr(0, 2));
    l.journal_tran = sign * amount;
    l.journal_rept = 0;
    gettime();
    // The option decides between the invoice's own transaction date and the current system date,
    // so gettime is called just before sysdate is read.
    field_set(l.transaction_date, using_da0789() ? codes.date : std::string(sysdate));
    field_set(l.currency, currency);
    field_set(l.currency_type, std::string(syskey_plcurrtype()).substr(0, 2));
    l.rate = row_double_at(row, RATE_AT);
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    field_set(l.vat_code, codes.vat);
    for (int i = 0; i < 3; ++i) field_set(l.analysis[i], codes.analysis[i]);
    l.form = NLPF_LONG;
    return nlpf_put_posting(file, l, nullptr, nullptr);
}


// Tells invoice_post which ledger it works for. The ledger text also serves as the application for
// messages and headings, and purchase switches on the flag test, the fixed addition type and the
// purchase lookup of the category's account.
struct ledger_side {
    const char* ledger;       // "sl" or "pl"
    const char* work_prefix;  // "slfn" or "plfn"
    bool purchase;
};

// Carries out the templates of the slots of one invoice row; -1 when the
// posting must fail.
int invoice_post(const ledger_side& side, int log_print, int templates, int report_print, const char* row,
                 const invoice_slots& slots, const fa_context& ctx, char header_flag, const char* line1,
                 const char* line2, const std::function<std::string(int)>& slot_nominal,
                 const std::function<line_codes(int)>& slot_codes) {
    const app_context_scope app(side.ledger, "invoice_entry", 10);
    // An invoice without templates to carry out has no asset work: no
    // work file and no report headings of its own.
    bool any = false;
    // This must use the same selection as the main loop below: a sales slot counts when it has a
    // code, a purchase slot only when its flag is 'c' as well. Answering 0 here means no asset
    // work, not a failure.
    for (int slot = 0; slot < SLOTS; ++slot)
        any = any || (!slots.code(slot).empty() && (!side.purchase || slots.flag(slot) == 'c'));
    if (!any) return 0;
    const std::string invoice_no = text_at(row, INVOICE_NO_AT, 10);
    const std::string reference(row, 28);

    // The work file of the transfers, named from the run's unique number.
    char name[32];
    // The remainder keeps the name short: a run number of 1234567 gives "plfn34567.t" for a
    // purchase.
    std::snprintf(name, sizeof name, "%s%ld.t", side.work_prefix, uniqueno() % 100000);
    // The runtime's own path of the work directory, so that every step
    // (the posting engine, the removal) finds the same file.
    const std::string path = db_resolve_path(fa_path(ctx.work_dir, name));
    nl_posting_writer file;
    const bool opened = !path.empty() && nlpf_create(&file, path.c_str()) == 0;
    if (!opened) {
        const app_context_scope fa("fa", "fa_integration", 10);
        fpopmsg("cannot_open", path.empty() ? name : path);
        printlog(fmsg("cannot_open", path.empty() ? name : path));
        return -1;
    }
    int headings = 1;
    fa_report_headings(report_print, &headings);
    // The header has to come before any detail line, so it is written before it is known whether a
    // transfer follows. A file left with only its header is removed at the end without being
    // posted.
    if (fa_post_header_line(&file, row, header_flag, side.ledger) != 0) {
        nlpf_finish(&file);
        unlink(path.c_str());
        return -1;
    }
    bool postings = false;
    int count = 0;
    // One divisor serves all slots, since it comes from the invoice as a whole; only the additions
    // use it.
    const double divisor = exchange_divisor(row);
    for (int slot = 0; slot < SLOTS; ++slot) {
        const std::string code = slots.code(slot);
        if (code.empty()) continue;
        if (side.purchase && slots.flag(slot) != 'c') continue;
        char key[16];
        // Templates are keyed on eight characters, blank-padded, although a slot's code field
        // holds ten.
        std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
        fatemp_row t{};
        fatemp_x x{};
        // Read for its type only, without a lock, so that the change below
        // takes the row itself.
        if (fa_read_template(templates, key, &t, &x, 0) < 0) continue;
        // Purchases are handled as additions whatever type the template holds. For sales the
        // template's type chooses between addition, disposal and adjustment; another type is
        // passed over without a report line.
        const char type = side.purchase ? 'n' : static_cast<char>(std::tolower(static_cast<unsigned char>(x.fat_template_type[0])));
        // good and bad are the line kinds given to fa_report_line: 1 or 0 for an addition, 3 or -1
        // for a disposal, 4 or -2 for an adjustment. Kind 2, further down, reports the transfer
        // itself.
        int done = 0, good = 0, bad = 0;
        switch (type) {
        case 'n':
            done = fa_asset_add(key, row, divisor, ctx, log_print);
            good = 1;
            bad = 0;
            break;
        case 'd':
            done = fa_asset_dispose(key, row, ctx, side.ledger, log_print);
            good = 3;
            bad = -1;
            break;
        case 'a':
            done = fa_asset_adjust(key, row, ctx, side.ledger, log_print);
            good = 4;
            bad = -2;
            break;
        default: continue;
        }
        // A template that could not be carried out is reported and left out of the count, but the
        // invoice goes on with its next slot.
        if (!done) {
            fa_report_line(bad, key, templates, invoice_no.c_str(), "", report_print);
            continue;
        }
        fa_report_line(good, key, templates, invoice_no.c_str(), "", report_print);
        ++count;
        // The asset work is done and counted by now; without ledger entry only the transfer is
        // left out, so the count can be above zero with nothing posted.
        if (!ctx.ledger_entry) continue;
        // Reads the template again after the asset call, so the category is taken from the row as
        // it now stands and not from the copy read before the change. The lock is released
        // straight away.
        fatemp_row again{};
        fa_template_read(templates, key, &again, 0);
        dbi_unlock(templates, 0);
        char account[32] = {};
        const std::string category = fa_text(again.nl_category, sizeof again.nl_category);
        const bool have = side.purchase ? fa_category_additions(ctx.fa_dir, category.c_str(), account, 0) == 1
                                        : fa_category_account(ctx.fa_dir, category.c_str(), account, type) == 1;
        // With no account for the category there is nowhere to transfer to, and with a nominal
        // already covered by the account's mask the value is in the right place. Both leave the
        // asset work standing.
        if (!have) continue;
        const std::string nominal = slot_nominal(slot);
        if (slot_matches(nominal, account)) continue;
        const line_codes codes = slot_codes(slot);
        // The pair nets to zero: a slot of 500 puts +500 on the category's account and -500 on the
        // invoice's own nominal. If either line cannot be written, the file is thrown away, so a
        // one-sided transfer never reaches the posting engine.
        if (detail_lines(&file, slot, account, invoice_no.c_str(), row, line1, line2, 1, codes) != 0 ||
            detail_lines(&file, slot, nominal.c_str(), invoice_no.c_str(), row, line1, line2, -1, codes) != 0) {
            nlpf_finish(&file);
            unlink(path.c_str());
            return -1;
        }
        fa_report_line(2, key, templates, invoice_no.c_str(), account, report_print);
        postings = true;
    }
    // Finishing can fail too, and the file must be complete before it is posted, so this comes
    // ahead of nl_post_file.
    if (nlpf_finish(&file) != 0) {
        unlink(path.c_str());
        return -1;
    }
    if (!postings) {
        unlink(path.c_str());
        return count;
    }
    // The count of templates carried out is returned only when the posting engine answers 0;
    // callers tell failure by -1.
    return nl_post_file(path.c_str(), "") == 0 ? count : -1;
}

}  // namespace

// ---------------------------------------------------------------- shared

int fa_posting_enabled(const fa_context& ctx, const char* module) {
    const app_context_scope app("fa", "fa_integration", 10);
    const std::string m(module ? module : "");
    if (using_da0476() && m == "sl" && std::string(rtrim(ctx.sl_invoices)) != "YES") return 0;
    if (!(using_da0476() && m == "sl") && m == "pl" && std::string(rtrim(ctx.pl_invoices)) != "YES") return 0;
    if (std::string(rtrim(ctx.status)) == "NOMA") {
        fpopmsg("noma_run");
        return 0;
    }
    return 1;
}

void fa_posting_abort(const char* form) {
    {
        // The inner block ends the fixed asset context after the message, so the form and the
        // tables are closed under the caller's own context.
        const app_context_scope app("fa", "fa_integration", 10);
        fpopmsg("fa_failure");
    }
    closform(form ? form : "");
    close_all_tables();
}

// Looks up the category's nominal account for a type of 'n', 'a' or 'd', in lower case. The
// account buffer needs at least 17 bytes and is emptied first, so it holds a valid empty string on
// each answer of 0: no table, no category, another type or a blank account.
int fa_category_account(const char* directory, const char* category, char* account, char type) {
    account[0] = '\0';
    dbi_handle h;
    const std::string path = fa_path(directory, "fanlcat.m");
    if (path.empty()) return 0;
    AOpen(path.c_str(), "fa_nl_category", 0, h.out(), 0, 0);
    if (!h.ok()) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    // Categories are keyed on four characters, so "A1" is looked up as "A1  ".
    std::snprintf(key, sizeof key, "%-4.4s", category);
    fanlcat_row row{};
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &row, static_cast<int>(sizeof row)) < 0) return 0;
    const char* field = type == 'n' ? row.additions : type == 'a' ? row.adjustments : type == 'd' ? row.disposals : nullptr;
    if (!field) return 0;
    const std::string code(rtrim(field_text(field, 17)));
    if (code.empty()) return 0;
    std::snprintf(account, 17, "%s", code.c_str());
    return 1;
}

// Opens the work file's batch and must be called before any detail line. The batch reference is
// the first six characters of the invoice row, so the row has to begin with its key. Returns the
// writer's answer, 0 for success.
int fa_post_header_line(nl_posting_writer* file, const char* invoice_row, char flag, const char* ledger) {
    gettime();
    nl_posting_header h{};
    {
        const app_context_scope app(ledger, "invoice_entry", 10);
        field_set(h.description, fmsg("summ_post"));
    }
    char batch[8];
    std::snprintf(batch, sizeof batch, "%-6.6s", invoice_row);
    field_set(h.reference, batch);
    field_set(h.batch_date, sysdate);
    field_set(h.consolidate, "Y");
    // A single character turned into a text; a zero flag becomes a blank so that the field is not
    // left as an empty string.
    const char year[2] = {flag ? flag : ' ', '\0'};
    field_set(h.year_indicator, year);
    field_set(h.journal_on_failure, "Y");
    field_set(h.future_periods, " ");
    const char* group = nl_group_next(ledger);
    field_set(h.batch_reference, group ? group : "");
    return nlpf_put_header(file, h);
}


// The version for callers outside this file. It takes the codes from purchase offsets, so row must
// be a purchase row; sales lines go through detail_lines with sales_codes.
int fa_post_detail_lines(nl_posting_writer* file, int slot, const char* account, const char* invoice_no,
                         const char* row, const char* line_field1, const char* line_field2, int sign) {
    return detail_lines(file, slot, account, invoice_no, row, line_field1, line_field2, sign, purchase_codes(row, slot));
}

// ---------------------------------------------------------------- sales

bool fa_sl_template_check(int templates, int assets, const slinv_row& invoice, const char* code) {
    return template_check(templates, assets, text_at(reinterpret_cast<const char*>(&invoice), INVOICE_NO_AT, 10), code,
                          false);
}

// Answers 1 when no template of the selected invoices fails, which includes a batch without
// templates, and 0 when one fails or the tables cannot be opened.
int fa_sl_batch_templates_check(const char* batch, const char* invoice, int single, const fa_context& ctx) {
    dbi_handle templates, assets;
    if (!check_tables(templates, assets, ctx)) return 0;
    const std::string b = pad6(batch), inv(invoice ? invoice : "");
    int result = 1;
    invoice_scan<slinv_row, slinv_x>(
        SL_INVOICE_FILE, "SLFILESDD", "sl_invoice", b, true,
        [&](const slinv_row& row, const slinv_x&) { return std::strncmp(row.invoice_key, b.c_str(), 6) == 0; },
        [&](const slinv_row& row, const slinv_x& x) {
            if (!sl_in_posting(row, b, inv, single != 0)) return true;
            const invoice_slots s = slots_of(x);
            for (int slot = 0; slot < SLOTS; ++slot) {
                const std::string code = s.code(slot);
                if (code.empty()) continue;
                char key[16];
                std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
                if (!fa_sl_template_check(templates.get(), assets.get(), row, key)) {
                    result = 0;
                    // Leaves only this invoice's slots. The scan goes on, so one run shows the
                    // first faulty template of each invoice instead of stopping at the first
                    // invoice.
                    break;
                }
            }
            return true;
        });
    return result;
}

// Only asks whether a code is present, without opening the templates, and ends the scan at the
// first one found.
int fa_sl_batch_has_templates(const char* batch, const char* invoice, int single) {
    const std::string b = pad6(batch), inv(invoice ? invoice : "");
    int result = 0;
    invoice_scan<slinv_row, slinv_x>(
        SL_INVOICE_FILE, "SLFILESDD", "sl_invoice", b, true,
        [&](const slinv_row& row, const slinv_x&) { return std::strncmp(row.invoice_key, b.c_str(), 6) == 0; },
        [&](const slinv_row& row, const slinv_x& x) {
            if (!sl_in_posting(row, b, inv, single != 0)) return true;
            const invoice_slots s = slots_of(x);
            for (int slot = 0; slot < SLOTS; ++slot)
                if (!s.code(slot).empty()) {
                    result = 1;
                    return false;
                }
            return true;
        });
    return result;
}

int fa_sl_invoice_post(int log_print, int templates, int report_print, const slinv_row& invoice, const fa_context& ctx,
                       fatemp_row* record, char header_flag, const char* line_field1, const char* line_field2,
                       slinv_x* x) {
    (void)record;
    const app_context_scope app("sl", "invoice_entry", 10);
    slinv_row row{};
    slinv_x ext{};
    char key[RECORD_KEY_MAX + 1] = {};
    // Only the key of the caller's row is used. The row is read again with its extension, which
    // holds the template codes; the zeroed buffer leaves the 28 copied bytes terminated.
    std::memcpy(key, invoice.invoice_key, 28);
    FXMarkColumns(SL_INVOICE_FILE, -1);
    if (!FileReadx(SL_INVOICE_FILE, 1, -1, 'D', 1, key, 0, &row, &ext, 0, static_cast<int>(sizeof row),
                   static_cast<int>(sizeof ext)))
        return 0;
    // The caller's extension is filled only after a successful read; on an answer of 0 from the
    // read above it is left as it was.
    if (x) *x = ext;
    return invoice_post({"sl", "slfn", false}, log_print, templates, report_print, reinterpret_cast<const char*>(&row),
                        slots_of(ext), ctx, header_flag, line_field1, line_field2,
                        [&](int slot) { return slinv_slot_get(row, slot).nominal; },
                        [&](int slot) { return sales_codes(row, slot); });
}

// ---------------------------------------------------------------- the posting run's steps

namespace {

// State carried from fa_sl_posting_check to the fa_sl_posting_row calls that follow it. While
// active is false the other fields must not be relied on, and -1 marks a handle that is not open.
struct sl_posting_session {
    bool active = false;   // the asset work of the run is on
    std::string batch;     // the batch it was checked for
    fa_context ctx;
    int templates = -1;
    int report = -1;
};

sl_posting_session& session() {
    static sl_posting_session s;
    return s;
}

// The session's template table stays open across the run's invoices
// until here.
void session_end() {
    // Can be called repeatedly: each handle is set to -1 once closed, so a second call closes
    // nothing. Clearing active makes later rows pass without asset work.
    sl_posting_session& s = session();
    if (s.templates >= 0) dbi_close(s.templates, 0);
    s.templates = -1;
    if (s.report > 0) spoolcl(s.report);
    s.report = -1;
    s.active = false;
}

}  // namespace

// Must run before the rows are posted. It answers 0 when the posting may not go ahead. An earlier
// session is ended first, so a refusal at any step leaves no active session behind.
int fa_sl_posting_check(const char* batch, const char* invoice, int single) {
    session_end();
    sl_posting_session& s = session();
    fa_int_init(s.ctx);
    const app_context_scope app("sl", "invoice_entry", 10);
    // With asset posting off, a batch without templates may still be posted and gets 1, with the
    // session inactive. A batch that has templates is refused, as its asset work would otherwise
    // be skipped.
    if (!fa_posting_enabled(s.ctx, "sl")) return fa_sl_batch_has_templates(batch, invoice, single) ? 0 : 1;
    if (!fa_sl_batch_templates_check(batch, invoice, single, s.ctx)) return 0;
    fa_template_open(&s.templates, 0, s.ctx.fa_dir, 0);
    std::string title;
    {
        const app_context_scope fa("fa", "fa_integration", 10);
        title = fmsg("rprt_hdr_fa");
    }
    // The report gets its own spool, and the spool that was current before is put back, so the
    // run's other printing does not land in the asset report.
    const int kept = print_current_spool();
    s.report = spoolopn(2, title);
    print_use_spool(kept);
    s.active = true;
    // Stored padded to six characters, as fa_sl_posting_row compares it with the key of each row.
    s.batch = pad6(batch);
    return 1;
}

// Answers 0 when there is nothing to do, otherwise the result of the invoice's posting, with -1
// for failure. row must point to a complete slinv_row, because that many bytes are copied.
int fa_sl_posting_row(const void* row) {
    sl_posting_session& s = session();
    if (!s.active || !row) return 0;
    slinv_row invoice{};
    std::memcpy(&invoice, row, sizeof invoice);
    // Only the rows of the batch that was checked carry out templates.
    if (std::strncmp(invoice.invoice_key, s.batch.c_str(), 6) != 0) return 0;
    slinv_x x{};
    return fa_sl_invoice_post(SYSTEM_LOG, s.templates, s.report, invoice, s.ctx, nullptr, ' ', "", "", &x);
}

// ---------------------------------------------------------------- purchase

bool fa_pl_template_check(int templates, int assets, const plinv_row& invoice, const char* code) {
    return template_check(templates, assets, text_at(reinterpret_cast<const char*>(&invoice), INVOICE_NO_AT, 10), code,
                          true);
}

namespace {

// The purchase scans of fa_pl_templates_check and fa_pl_has_templates;
// fn answers false to stop.
void pl_scan(int by_flag, const char* key1, const char* key2, int by_key1,
             const std::function<bool(const plinv_row&, const invoice_slots&)>& fn) {
    // by_key1 chooses the key to start from, but the batch limit always comes from the first six
    // characters of key2, which must therefore hold the batch padded to full width.
    const std::string start(by_key1 ? (key1 ? key1 : "") : (key2 ? key2 : ""));
    const std::string batch = std::string(key2 ? key2 : "").substr(0, 6);
    invoice_scan<plinv_row, plinv_x>(
        PL_INVOICE_FILE, "PLFILESDD", "pl_transaction", start, true,
        [&](const plinv_row& row, const plinv_x&) {
            // With by_flag set there is no batch limit and the scan runs on until the reads give
            // out, the filters below picking the rows.
            return by_flag || std::strncmp(row.document_key, batch.c_str(), 6) == 0;
        },
        [&](const plinv_row& row, const plinv_x& x) {
            const char* bytes = reinterpret_cast<const char*>(&row);
            // Three selections result. By key1, the 1255 mark must be 'y' with status '2' or '3'.
            // Otherwise a row with that mark is passed over, and with by_flag the 1104 mark must
            // be 'y' as well.
            if (by_flag && !by_key1 && bytes[PL_FLAG_1104] != 'y') return true;
            if (by_key1) {
                if (bytes[PL_FLAG_1255] != 'y' || (bytes[PL_STATUS_1256] != '2' && bytes[PL_STATUS_1256] != '3'))
                    return true;
            } else if (bytes[PL_FLAG_1255] == 'y') {
                return true;
            }
            return fn(row, slots_of(x));
        });
}

}  // namespace

// Purchase counterpart of the sales batch check: only slots flagged 'c' with a code are tested,
// the same ones invoice_post carries out, and each faulty invoice shows its first faulty template.
int fa_pl_templates_check(int by_flag, const char* key1, const char* key2, int by_key1, const fa_context& ctx) {
    dbi_handle templates, assets;
    if (!check_tables(templates, assets, ctx)) return 0;
    int result = 1;
    pl_scan(by_flag, key1, key2, by_key1, [&](const plinv_row& row, const invoice_slots& s) {
        for (int slot = 0; slot < SLOTS; ++slot) {
            if (s.flag(slot) != 'c' || s.code(slot).empty()) continue;
            char key[16];
            std::snprintf(key, sizeof key, "%-8.8s", s.code(slot).c_str());
            if (!fa_pl_template_check(templates.get(), assets.get(), row, key)) {
                result = 0;
                break;
            }
        }
        return true;
    });
    return result;
}

int fa_pl_has_templates(int by_flag, const char* key1, const char* key2, int by_key1) {
    int result = 0;
    pl_scan(by_flag, key1, key2, by_key1, [&](const plinv_row&, const invoice_slots& s) {
        for (int slot = 0; slot < SLOTS; ++slot)
            if (s.flag(slot) == 'y') {
                result = 1;
                return false;
            }
        return true;
    });
    return result;
}

int fa_pl_batch_templates_check(const char* key, const fa_context& ctx) {
    char k[32];
    // The key is 24 characters, blank-padded, and the same text both starts the scan and decides
    // where it ends.
    std::snprintf(k, sizeof k, "%-24.24s", key ? key : "");
    dbi_handle templates, assets;
    int result = check_tables(templates, assets, ctx) ? 1 : 0;
    if (result) {
        invoice_scan<plinv_row, plinv_x>(
            PL_INVOICE_FILE, "PLFILESDD", "pl_transaction", k, false,
            [&](const plinv_row& row, const plinv_x&) { return std::strncmp(row.document_key, k, 24) == 0; },
            [&](const plinv_row& row, const plinv_x& x) {
                const invoice_slots s = slots_of(x);
                for (int slot = 0; slot < SLOTS; ++slot) {
                    if (s.flag(slot) != 'c' || s.code(slot).empty()) continue;
                    char code[16];
                    std::snprintf(code, sizeof code, "%-8.8s", s.code(slot).c_str());
                    if (!fa_pl_template_check(templates.get(), assets.get(), row, code)) {
                        result = 0;
                        break;
                    }
                }
                return true;
            });
    }
    // The closing message follows any failure, including tables that could not be opened, in
    // addition to the message of the template concerned.
    if (!result) {
        const app_context_scope app("fa", "fa_integration", 10);
        fpopmsg("fa_failure");
    }
    return result;
}

// Works like the sales version: the row is read again by the first 28 characters of its key, and a
// row that cannot be read gives 0, the same answer as an invoice without asset work.
int fa_pl_invoice_post(int log_print, int templates, int report_print, const plinv_row& invoice, const fa_context& ctx,
                       fatemp_row* record, char header_flag, const char* line_field1, const char* line_field2,
                       plinv_x* x) {
    (void)record;
    const app_context_scope app("pl", "invoice_entry", 10);
    plinv_row row{};
    plinv_x ext{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, invoice.document_key, 28);
    FXMarkColumns(PL_INVOICE_FILE, -1);
    if (!FileReadx(PL_INVOICE_FILE, 1, -1, 'D', 1, key, 0, &row, &ext, 0, static_cast<int>(sizeof row),
                   static_cast<int>(sizeof ext)))
        return 0;
    if (x) *x = ext;
    const char* bytes = reinterpret_cast<const char*>(&row);
    // Nominals are cut from the row by offset here, 17 characters for each slot. bytes points into
    // the local row, which stays alive for the whole call.
    return invoice_post({"pl", "plfn", true}, log_print, templates, report_print, bytes, slots_of(ext), ctx, header_flag,
                        line_field1, line_field2, [&](int slot) { return text_at(bytes, NOMINAL_AT + 18 * slot, 17); },
                        [&](int slot) { return purchase_codes(bytes, slot); });
}
