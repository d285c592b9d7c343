// The asset templates of sales order lines at invoicing: the check of an
// order's templates before the order is selected, and the carrying out of
// an invoiced line's templates during the invoice run.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/orders/order_records/order_records.h"
#include "extensions/projects_works.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/sales_orders.h"

namespace {

constexpr int ORDER_LINE_FILE = 45;
constexpr int LINE_TEMPLATE_FILE = 632;
// Ten characters of order number and four of line number, the same split fa_create_from_invoice
// uses.
constexpr int LINE_KEY_CHARS = 14;

// Walks the template links (opdettp.m) of an order line; fn answers false
// to stop.
template <class Fn>
void line_links(const char* line_key, Fn fn) {
    // If the table does not open, fn is not called, so callers see a line without templates.
    const int h = FileOpen(LINE_TEMPLATE_FILE, 1);
    if (h < 0) return;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    opdettp_row row{};
    // Only places the cursor; the rows come from the reads by DBI_NEXT below.
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // Stops at the first row of another line, which relies on the links of one line standing
    // together in key order. The bytes are compared directly, so line_key must have 14 readable
    // characters.
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &row, static_cast<int>(sizeof row)) >= 0 &&
           std::memcmp(row.line_key, line_key, LINE_KEY_CHARS) == 0) {
        char code[16];
        // The stored number has no terminator of its own, so fn gets a copy padded to 8
        // characters, valid only during the call.
        std::snprintf(code, sizeof code, "%-8.8s", std::string(field_text(row.template_no, 8)).c_str());
        if (!fn(code)) break;
    }
}

}  // namespace

int fa_line_template_count(const char* line_key) {
    int count = 0;
    line_links(line_key, [&](const char*) {
        ++count;
        return true;
    });
    return count;
}

// A template passes when it exists, is approved and fits its asset. Without an asset number there
// is nothing more to check. With one, an asset that is not on file passes only for type N; one on
// file fails for type N with link FA_LINK_NEW, and for other types when it has a disposal date.
bool fa_order_line_template_check(int templates, int assets, const char* order_no, const char* code) {
    const app_context_scope app("fa", "fa_integration", 10);
    const std::string order = std::string(rtrim(std::string(order_no).substr(0, 10)));
    const std::string shown = fa_text(code, 8);
    fatemp_row t{};
    fatemp_x x{};
    if (!fa_template_read(templates, code, &t, 0, &x)) {
        fpopmsg("no_template_op", order, shown);
        return false;
    }
    dbi_unlock(templates, 0);
    if (std::toupper(static_cast<unsigned char>(x.fat_approved[0])) != 'A') {
        fpopmsg("temp_not_approved_op", order, shown);
        return false;
    }
    const std::string number = fa_text(t.asset_no, sizeof t.asset_no);
    if (number.empty()) return true;
    famast_row a{};
    famast_x ax{};
    const bool addition = x.fat_template_type[0] == 'N';
    if (fa_read_asset(assets, t.asset_no, &a, &ax, 0) < 0) {
        if (addition) return true;
        fpopmsg("asset_nonexists_op", order, shown, number);
        return false;
    }
    // From here the asset is on file. What falls through to the last message is an addition meant
    // to create an asset whose number is already taken.
    if (t.link_kind != FA_LINK_NEW || !addition) {
        if (addition || fa_blank(field_text(a.disposal_date, sizeof a.disposal_date))) return true;
        fpopmsg("asset_disp_op", order, shown, number);
        return false;
    }
    fpopmsg("asset_exists");
    return false;
}

// Answers -1 when no template was refused, which includes an order without templates, and 0 on a
// refusal or when a table does not open. Callers must not take -1 for a failure.
int fa_order_templates_check(const char* order_header, const fa_context& ctx) {
    dbi_handle templates;
    dbi_handle assets;
    if (!fa_template_open(templates.out(), 0, ctx.fa_dir, 1) || !templates.ok()) return 0;
    fa_master_open(assets.out(), 0, ctx.fa_dir, 0);
    if (!assets.ok()) return 0;
    const int lines = FileOpen(ORDER_LINE_FILE, 1);
    if (lines < 0) return 0;
    const std::string order(order_header, 10);
    int result = -1;
    opdet_row line{};
    opdet_x x{};
    // Each step asks for the line after the number last read, starting from 0.
    for (int after = 0; opdet_next(lines, order.c_str(), after, line, x); after = opdet_line_number(line)) {
        if (fa_blank(field_text(x.templates_attached, sizeof x.templates_attached))) continue;
        line_links(line.line_key, [&](const char* code) {
            if (fa_order_line_template_check(templates.get(), assets.get(), order.c_str(), code)) return true;
            // Returning false ends the links of this line only. The remaining lines are still
            // checked, so the clerk can get one message per line, and result stays 0.
            result = 0;
            return false;
        });
    }
    return result;
}

int fa_create_from_invoice(int log_print, int templates, int report_print, const char* line_key, const fa_context& ctx,
                           fatemp_row* record, int* headings) {
    (void)record;
    // Comes before the checks, so the headings are asked for even when the line turns out to have
    // no templates.
    fa_report_headings(report_print, headings);
    const int lines = FileOpen(ORDER_LINE_FILE, 1);
    if (lines < 0) return 0;
    opdet_row line{};
    opdet_x x{};
    const std::string order(line_key, 10);
    const int number = std::atoi(std::string(line_key + 10, 4).c_str());
    if (!opdet_read(lines, order.c_str(), number, 0, line, x)) return 0;
    if (std::tolower(static_cast<unsigned char>(x.templates_attached[0])) == 'n') return 0;
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(x.template_type[0])));
    char key[16];
    // The callees get a terminated key of exactly 14 characters, whatever follows them in
    // line_key.
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    int count = 0;
    line_links(key, [&](const char* code) {
        int done = 0, good = 0, bad = 0;
        // Type n adds, d disposes and a adjusts. Each sets its own pair of result numbers for the
        // report line, so a failed disposal is reported with -1 and a failed adjustment with -2.
        switch (type) {
        case 'n':
            done = fa_asset_add(code, key, 1.0, ctx, log_print);
            good = 1;
            bad = 0;
            break;
        case 'd':
            done = fa_asset_dispose(code, key, ctx, "op", log_print);
            good = 3;
            bad = -1;
            break;
        case 'a':
            done = fa_asset_adjust(code, key, ctx, "op", log_print);
            good = 4;
            bad = -2;
            break;
        // Another type is passed over without a report line and without being counted.
        default: return true;
        }
        // Failures are reported too, and the walk goes on to the next template; only successes
        // raise the count.
        fa_report_line(done ? good : bad, code, templates, key, "", report_print);
        if (done) ++count;
        return true;
    });
    return count;
}
